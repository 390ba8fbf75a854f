#pragma once
// A data set over a table or a statement, with the browse/edit/insert
// behaviour the windows are written against: a current record, navigation,
// append/insert/edit/post/cancel/delete, locate, filter, sort, a master link
// and named parameters, and the before/after events the rules attach to.
//
// A record is addressed by the identity it was read with: the table's key on
// PostgreSQL where it has one, else the engine's row identity (SQLite rowid,
// PostgreSQL ctid), always re-checked against the values it was read with.
// Rows are read a block at a time into a bounded cache, by key from the
// nearest row already read (the sort terms, then the identity), so any page
// costs about what the first one does; the record count comes in the
// background. Records written by the set stay where the user saw them until
// the set is read again.
#include <QHash>
#include <QObject>
#include <QVariant>
#include <QVector>
#include <functional>
#include <atomic>
#include <map>
#include <memory>
#include <vector>

#include "common/connection.h"

namespace tess {

// Another user changed or deleted the record since it was read: the set has
// read it again (what the user typed stays in the record) and the text says so.
class RecordChanged : public EngineError {
public:
    using EngineError::EngineError;
};

enum class DataSetState { Inactive, Browse, Edit, Insert };

struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false;
};

class DataSet : public QObject {
    Q_OBJECT
public:
    using Hook = std::function<void(DataSet&)>;

    explicit DataSet(Connection* connection = nullptr, QObject* parent = nullptr);
    ~DataSet() override;

    // ---- source ---------------------------------------------------------
    void setConnection(Connection* c);
    Connection* connection() const { return conn; }
    // A table by name (the set is updatable).
    void setTableName(const QString& table);
    const QString& tableName() const { return table; }
    // A statement; a plain "Select * From T [Where ...] [Order By ...]" stays
    // updatable, anything else is read-only.
    void setSql(const QString& text);
    const QString& sql() const { return sqlText; }
    // Filter text such as "部门 ='销售'", applied while filtered is on.
    void setFilter(const QString& text);
    const QString& filter() const { return filterText; }
    void setFiltered(bool on);
    bool filtered() const { return filterOn; }
    // Sort text "列1 ASC,列2 DESC"; empty for the source's own order.
    void setSort(const QString& text);
    const QString& sort() const { return sortText; }
    // Master link. For a table: the rows whose detail fields (";"-separated)
    // equal the master's current values of the master fields. For a
    // statement: its named parameters take the master's current values of the
    // fields of the same name. The set follows the master's current record.
    void setMasterSource(DataSet* master);
    DataSet* masterSource() const { return master; }
    void setMasterFields(const QString& fields);
    const QString& masterFields() const { return masterFieldText; }
    void setIndexFieldNames(const QString& fields);
    const QString& indexFieldNames() const { return indexFieldText; }
    // A named parameter's value (":Param1"); wins over the master's fields.
    void setParam(const QString& name, const QVariant& value);
    void clearParams() { params.clear(); }
    void setReadOnly(bool on);
    bool readOnly() const { return readOnlyFlag; }
    bool canModify() const;

    // ---- life -------------------------------------------------------------
    void open();
    void close();
    bool active() const { return st != DataSetState::Inactive; }
    // Re-runs the source and goes to the first record.
    void requery();
    // Re-runs the source and keeps the current record where it can be found.
    void refresh();
    DataSetState state() const { return st; }
    bool modified() const { return modifiedFlag; }

    // ---- fields -----------------------------------------------------------
    int fieldCount() const { return int(fields.size()); }
    const QList<ColumnInfo>& fieldList() const { return fields; }
    QString fieldName(int i) const { return fields.at(i).name; }
    FieldKind fieldKind(int i) const { return fields.at(i).kind; }
    int fieldSize(int i) const { return fields.at(i).size; }
    int fieldIndex(const QString& name) const;        // case-insensitive; -1 when absent
    int field(const QString& name) const;             // as fieldIndex, throws when absent
    QStringList fieldNames() const;

    // Values of the current record (pending changes included). Dates are
    // QDate, date-times QDateTime (a QDate when the time of day is 00:00:00),
    // numbers qlonglong or double, blobs QByteArray, null an invalid QVariant.
    QVariant value(int i) const;
    QVariant value(const QString& name) const { return value(field(name)); }
    bool isNull(int i) const { return value(i).isNull(); }
    // The value the record has in the database while it is being edited
    // (as read, or as read again after another user's change); null for a
    // record being inserted; else the value.
    QVariant oldValue(int i) const;
    // Display text of a value (dates yyyy-MM-dd, numbers without trailing zeros).
    QString text(int i) const;
    QString text(const QString& name) const { return text(field(name)); }
    // Setting needs edit or insert state. setText converts by field kind and
    // throws Error with a message when the text does not fit the field.
    void setValue(int i, const QVariant& v);
    void setValue(const QString& name, const QVariant& v) { setValue(field(name), v); }
    void setText(int i, const QString& text);
    void setText(const QString& name, const QString& t) { setText(field(name), t); }
    void clearValue(int i) { setValue(i, QVariant()); }
    // Converts a text for a field of the given kind; throws Error.
    static QVariant convertText(const QString& text, FieldKind kind);
    static QString displayText(const QVariant& v, FieldKind kind);

    // ---- records ------------------------------------------------------------
    int recordCount();                // records seen (a pending insert included); asks the engine when not known
    // The record count when it is known without asking the engine (a short
    // table, or the background count has arrived); -1 otherwise. The set
    // emits recordCountKnown when the count arrives.
    int knownCount() const;
    // Records known to be there: the count when known, else as far as read.
    int loadedCount() const;
    bool isEmpty();
    int recNo() const { return cur + 1; }    // 1-based; 0 when empty
    void setRecNo(int n);
    bool bof() const { return bofFlag; }
    bool eof() const { return eofFlag; }
    void first();
    void last();
    void next();
    void prior();
    void moveBy(int n);

    void append();
    void insert();
    void edit();
    void post();
    void cancel();
    void deleteRecord();
    // Posts a modified record, cancels an untouched insert.
    void checkBrowseMode();
    // Has every bound editor write its pending text into the record; an
    // editor whose text does not fit its field throws Error.
    void updateRecord();
    void addEditor(QObject* editor, std::function<void()> flush) { editors.insert(editor, std::move(flush)); }
    void removeEditor(QObject* editor) { editors.remove(editor); }

    // Many new records in a row (an import). While on, append() starts a
    // record without moving through the rows or telling the controls, post()
    // writes it with one prepared statement and does not keep it among the
    // rows; value() and rowId() give the record last written, so that the
    // after-post rules see it. endBulkAppend() reads the rows again and goes
    // to the last record.
    void beginBulkAppend();
    void endBulkAppend();
    bool bulkAppending() const { return bulk; }

    bool locate(const QString& fieldList, const QVariantList& values, LocateOptions opts = {});
    bool locate(const QString& fieldName, const QVariant& value, LocateOptions opts = {})
    {
        return locate(fieldName, QVariantList{value}, opts);
    }

    // One forward pass over the records from position `from` (0-based) in
    // the current order, reading only the given fields, without moving the
    // current record. fn gets each record's position and values (in the
    // order of `fields`) and returns false to stop. Returns the position
    // where fn stopped, -1 when it never did.
    using ScanFn = std::function<bool(int row, const QVector<QVariant>& values)>;
    int scan(const QList<int>& fields, const ScanFn& fn, int from = 0);

    // Any row by 0-based position in the current order (for grids).
    QVariant valueAt(int row, int field);
    // Row identity of the current record (0 when none or not available).
    qint64 rowId() const;

    // Data-aware controls stop following the set while disabled.
    void disableControls() { ++controlsOff; }
    void enableControls();
    bool controlsDisabled() const { return controlsOff > 0; }

    // Reads a blob field of the current record into a file / from a file.
    void saveToFile(int field, const QString& path);
    void loadFromFile(int field, const QString& path);

    // ---- events -------------------------------------------------------------
    // Before-hooks may throw Abort (or Error) to stop the operation.
    void onBeforePost(Hook h) { beforePostHooks.push_back(std::move(h)); }
    void onBeforeInsert(Hook h) { beforeInsertHooks.push_back(std::move(h)); }
    void onBeforeEdit(Hook h) { beforeEditHooks.push_back(std::move(h)); }
    void onBeforeDelete(Hook h) { beforeDeleteHooks.push_back(std::move(h)); }
    void onBeforeScroll(Hook h) { beforeScrollHooks.push_back(std::move(h)); }
    // Runs when a new record starts, before AfterInsert: set initial values here.
    void onNewRecord(Hook h) { newRecordHooks.push_back(std::move(h)); }
    // Runs when an inserted record is written, inside the transaction that
    // holds the table's write lock (Connection::withWriteLock), just before
    // the INSERT: what a hook reads of the table (the next free number) stays
    // true until the record is stored. Hooks may set values of the record.
    void onLockedInsert(Hook h) { lockedInsertHooks.push_back(std::move(h)); }
    // Runs when a record is written, inside the transaction of the write,
    // just after its INSERT or UPDATE, with the values written: what a hook
    // writes is committed with the record, and when a hook throws all of it
    // is rolled back and the set stays in its editing state with what was
    // typed. Hooks show nothing (the transaction is open).
    void onWritten(Hook h) { writtenHooks.push_back(std::move(h)); }
    // Whether the set is writing its record (its hooks are running).
    bool posting() const { return postDepth > 0; }

signals:
    void afterOpen();
    void afterClose();
    void afterInsert();
    void afterEdit();
    void afterPost();
    void afterCancel();
    void afterDelete();
    void afterScroll();
    void stateChanged();
    void recordCountKnown(int count);
    void fieldChanged(int field);

    // For data-aware controls (quiet while controls are disabled).
    void controlsReset();
    void controlsRowInserted(int row);
    void controlsRowRemoved(int row);
    void controlsRowChanged(int row);
    void controlsCurrentChanged(int row);

private:
    struct Row {
        qint64 id = 0;
        QVector<QVariant> v;
        QVector<QVariant> key;   // values of `terms` as the engine compares them (ordered or keyed sets)
        // A row read for the grid keeps its cells as the engine gave them,
        // packed in one buffer (v empty): a cell becomes a value of its
        // field's kind only when asked for, and a page costs one allocation
        // a row. Anything but a look at one cell unpacks it into v.
        QByteArray packed;
    };
    // One term of the order rows are read in.
    struct Term {
        QString expr;
        bool desc = false;
        bool notNull = false;
    };
    // A row whose place in the order is known.
    struct Anchor {
        qint64 id = 0;
        QVector<QVariant> key;
    };
    // A stretch of the order: rows matching `where` come in order, before
    // the next stretch's.
    struct Stretch {
        QString where;
        QVariantList binds;
    };
    // Rows the engine returns, in order, are read a block at a time into a
    // bounded cache keyed by their position in the engine's order.
    struct Block {
        QVector<Row> rows;
        quint64 used = 0;
    };
    // A record written by this set since it was read: it stays at the
    // position the user saw it at, and the engine's reads leave it out.
    struct Pin {
        int pos = 0;
        Row row;
    };

    void analyseSource();
    QString whereClause(QVariantList* binds, bool withPins = true) const;
    QString orderClause(bool reversed = false) const;
    QString selectList() const;
    QString baseSelect(QVariantList* binds, bool reversed = false) const;
    Row readRow(Cursor& c, bool packed = false) const;
    bool packRow(Cursor& c, int offset, Row* r) const;
    QVariant packedCell(const Row& r, int field) const;
    void decodeAll(const Row& r) const;
    std::unique_ptr<Cursor> run(const QString& text, const QVariantList& binds, bool fewRows = false);
    const Row* rowAt(int viewIndex);
    const Row* rowCells(int viewIndex);
    const Row* engineRow(int e);
    const Row* cachedEngineRow(int e);
    QString keysetOrder(bool descending) const;
    QString limitText(int limit, qint64 offset) const;
    bool anchorFor(int e, Anchor* key, int* at, bool* strict);
    void setupOrder();
    bool nullsAfter(bool desc) const;
    QString afterTerm(int i, const QVector<QVariant>& k, bool strict, bool back, QVariantList* binds) const;
    std::vector<Stretch> stretches(const QVector<QVariant>& k, bool strict, bool back) const;
    void readOrdered(const QVector<QVariant>* from, bool strict, bool back, int limit, qint64 skip, QVector<Row>* out);
    void readRows(const QString& text, const QVariantList& binds, int limit, QVector<Row>* out);
    int positionOf(const Row& r);
    QString identWhere(const Row& r, QVariantList* binds) const;
    bool sameIdentity(const Row& a, const Row& b) const;
    bool samePlace(const Row& a, const Row& b) const;
    void readAround(int e);
    void replaceRow(int view, const Row& r);
    void pinRow(int view, const Row& r);
    void dropRow(int view);
    using RowFn = std::function<bool(int row, qint64 id, const QVector<QVariant>& values)>;
    int scanRows(const QList<int>& fields, const RowFn& fn, int from, bool withIds);
    void countArrived(int generation, int count);
    [[noreturn]] void recordChanged(bool found, const Row& fresh, bool deleting);
    void storeBlock(int start, QVector<Row>&& rows);
    void removeEngineRow(int e);
    int viewToEngine(int view, const Pin** pin) const;
    int engineToView(int e) const;
    int baseCount();
    void startCount();
    void countInBackground(int generation);
    void resetRows();
    bool readById(qint64 id, Row* out, bool forUpdate);
    bool readRecord(const Row& r, Row* out, bool forUpdate);
    bool sameRecord(const Row& a, const Row& b) const;
    bool findMoved(const Row& orig, Row* out);
    void checkSize(int field, const QVariant& v) const;
    QVariant blobValue(Row& r, int field);
    void runHooks(const std::vector<Hook>& hooks);
    void scrollTo(int index);
    void startInsert(int at);
    qint64 postBulk();
    void setState(DataSetState s);
    void followMaster();
    void reopenKeeping(const Row* keep);
    void emitControls(void (DataSet::*sig)(int), int row);
    void emitControlsReset();
    QString paramValueSql(const QString& name, QVariantList* binds) const;
    QVariantList masterLinkValues() const;

    Connection* conn = nullptr;
    QString table;          // table read and written
    QString sqlText;
    QString sqlWhere;       // WHERE of a plain statement
    QString sqlOrder;       // ORDER BY of a plain statement
    bool plainSql = false;  // statement is "Select * From T ..."
    QString filterText;
    bool filterOn = false;
    QString sortText;
    DataSet* master = nullptr;
    QString masterFieldText, indexFieldText;
    QHash<QString, QVariant> params;
    bool readOnlyFlag = false;
    QVariantList followedLink;      // the master's link values the rows were read with
    int postDepth = 0;

    DataSetState st = DataSetState::Inactive;
    QList<ColumnInfo> fields;
    mutable QHash<QString, int> fieldIdx;   // lower-case name -> index, made when first needed
    bool hasRowId = false;
    bool lazyBlobs = false;
    bool keyset = false;            // pages are read by row identity, in the engine's own order
    bool ordered = false;           // pages are read by key in the order of `terms`
    QList<Term> terms;              // the order: sort terms, then the identity
    int sortTerms = 0;              // how many of `terms` come from the sort
    QList<int> keyFields;           // fields of the table's key (PostgreSQL); empty: the row identity

    std::map<int, Block> cache;     // engine position of a block's first row -> block
    std::map<int, Anchor> anchors;  // engine position -> key of the row there
    std::vector<Pin> pins;          // by position
    int engineCount = -1;           // rows the engine returns (pins left out), when known
    int engineSeen = 0;             // engine rows read up to here
    quint64 useClock = 0;
    int countGeneration = 0;
    std::shared_ptr<std::atomic<int>> liveCount = std::make_shared<std::atomic<int>>(0);

    int cur = -1;
    bool bofFlag = true, eofFlag = true;
    Row pending;                 // the record being inserted
    Row editRow;                 // the record as read when the edit began
    int pendingAt = -1;
    int previousCur = -1;           // current record before the insert began
    bool lastInsertPosted = false;
    QVector<QVariant> buffer;    // values of the record being edited
    QVector<bool> changed;
    bool modifiedFlag = false;
    int controlsOff = 0;
    bool controlsDirty = false;

    bool bulk = false;
    bool bulkHasRow = false;
    Row bulkRow;                 // the record last written in bulk
    QVector<bool> bulkColumns;   // the fields bulkQuery writes
    QVariantList bulkBinds;
    std::unique_ptr<QSqlQuery> bulkQuery;

    QHash<QObject*, std::function<void()>> editors;
    std::vector<Hook> beforePostHooks, beforeInsertHooks, beforeEditHooks, beforeDeleteHooks,
        beforeScrollHooks, newRecordHooks, lockedInsertHooks, writtenHooks;
};

} // namespace tess
