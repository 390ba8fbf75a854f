#pragma once
// A connection to one database: the embedded SQLite file, a PostgreSQL
// database or SQL Server through ODBC. Statements are written in the forms the
// windows build (SQL Server's) and translated by the dialect of the engine in
// use. Every engine error becomes an EngineError carrying the engine's text.
#include <QHash>
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <functional>
#include <memory>

#include "common/errors.h"
#include "common/fieldkind.h"

namespace tess {

enum class EngineKind { None, SQLite, PostgreSQL, ODBC };

// What differs between engines, as data.
struct Dialect {
    EngineKind kind = EngineKind::None;
    QString rowId;              // row identity column: "rowid", "ctid" or empty
    bool selectInto = true;     // SELECT ... INTO runs natively
    bool foldsCase = false;     // unquoted identifiers are folded to lower case
    QString likeOperator = QStringLiteral("LIKE");   // case-insensitive LIKE
    QHash<QString, QString> types;   // lower-case type name -> engine type
};

struct ColumnInfo {
    QString name;
    FieldKind kind = ftUnknown;
    int size = 0;          // declared length of character columns, else 0
    QString declType;      // as the engine reports it
};

struct ConnectionParams {
    QString server;                                   // text of the logon's server box
    QString databaseName = QStringLiteral("sysdb");
    QString userName = QStringLiteral("sa");
    QString password;
    QString dataDir;                                  // for "local"
    bool create = false;                              // create a missing SQLite file (install only)
    // A database server (PostgreSQL): seconds a statement may take before
    // the server is taken for lost (0: no limit), seconds of silence before
    // TCP keepalive probes, and how many attempts reopen a lost connection
    // before the user is asked (重试/取消).
    int statementTimeout = 30;
    int keepAlive = 10;
    int reconnectTries = 5;
};

// A forward-only reader of a statement's rows. On SQLite it steps the
// engine's statement directly (no per-value conversions beyond the one into
// QVariant); elsewhere it wraps QSqlQuery.
class Cursor {
public:
    virtual ~Cursor() = default;
    virtual bool next() = 0;
    virtual QVariant value(int column) = 0;   // as the engine holds it
    virtual QList<ColumnInfo> columns() = 0;
    // A value as the engine holds it, without making a QVariant: a whole
    // number, a double, or UTF-8 text valid until next(). False when this
    // cursor can not give it so (then value() does).
    struct Raw {
        enum Type : quint8 { Null, Integer, Real, Text, Bool };
        Type type = Null;
        qint64 i = 0;
        double d = 0;
        const char* text = nullptr;
        int size = 0;
    };
    virtual bool raw(int column, Raw* out)
    {
        Q_UNUSED(column);
        Q_UNUSED(out);
        return false;
    }
};

class Connection : public QObject {
    Q_OBJECT
public:
    explicit Connection(QObject* parent = nullptr);
    ~Connection() override;

    // Opens from the logon values; throws EngineError.
    //
    // A connection to a server that is lost (server restarted or stopped,
    // network gone, no answer within the statement timeout) is opened again
    // with the same values, a few attempts a second or more apart; after
    // those the user is asked to 重试 or 取消. A read that met the loss is
    // run once more on the new connection. A write is never run again: the
    // caller gets ConnectionLost saying whether the write was surely not
    // done (it was inside a transaction that never committed) or may have
    // been done.
    void open(const ConnectionParams& params);
    // Opens an outside SQLite database file read-only. Access files are not
    // opened here: they are read through a copy (see runtime/exchange/accessfile.h).
    void openFile(const QString& path, const QString& password = {});
    void close();
    bool connected() const;
    // A server connection was lost and is not open again yet.
    bool lostConnection() const { return lost; }
    // Opens a lost server connection again: the attempts, then the question
    // to the user. Throws ConnectionLost when it stays lost.
    void reconnect(const QString& engineText);

    EngineKind kind() const { return d.kind; }
    const Dialect& dialect() const { return d; }
    QSqlDatabase database() const;
    const ConnectionParams& params() const { return p; }

    // The statement as the engine in use takes it.
    QString translate(const QString& sql) const;

    // Runs a command; returns the number of rows affected.
    int exec(const QString& sql, const QVariantList& binds = {});
    // Runs a query, positioned before the first row.
    QSqlQuery select(const QString& sql, const QVariantList& binds = {});
    // Runs a query for reading row after row.
    // fewRows: the caller reads a page at most (PostgreSQL then takes the
    // rows in one answer instead of one answer a row).
    std::unique_ptr<Cursor> cursor(const QString& sql, const QVariantList& binds = {}, bool fewRows = false);
    // A statement prepared once and run many times with other values (the
    // rows of an import): prepare() translates and prepares it, run() binds
    // and runs it; both throw EngineError with the engine's text. On SQLite
    // run() gives the row id of the last row inserted.
    QSqlQuery prepare(const QString& sql);
    qint64 runPrepared(QSqlQuery& q, const QVariantList& binds);
    // First column of the first row (invalid when there is no row).
    QVariant scalar(const QString& sql, const QVariantList& binds = {});

    // Table names exactly as created.
    QStringList tableNames();
    bool hasTable(const QString& name);          // exact, case-sensitive
    // Columns of a table, read once per connection: a statement run through
    // exec() other than INSERT, UPDATE or DELETE (the designer's CREATE,
    // ALTER, DROP) forgets them, as does forgetColumns().
    QList<ColumnInfo> columns(const QString& table);
    void forgetColumns();
    // The columns that tell a table's rows apart (its primary key, else a
    // unique index on NOT NULL columns); empty when it has none or the
    // engine's row identity serves. Read once, forgotten with the columns.
    QStringList keyColumns(const QString& table);
    // Columns of a statement's result.
    QList<ColumnInfo> resultColumns(const QSqlQuery& q, const QString& sql);

    // Values read from the engine, normalised by field kind: dates as QDate/
    // QDateTime, booleans as bool, money and floats as double.
    static QVariant fromEngine(const QVariant& v, FieldKind kind);
    // A value to bind for a column of the given kind.
    QVariant toEngine(const QVariant& v, FieldKind kind) const;

    // Maps an engine's declared type to a field kind and size.
    static FieldKind kindFromDecl(const QString& decl, int* size = nullptr);

    // Row identities: packs what the engine returns into a number and back.
    qint64 packRowId(const QVariant& v) const;
    QString rowIdLiteral(qint64 id) const;
    QString rowIdList(const QList<qint64>& ids) const;   // "col IN (...)"-ready condition on rowId

    // Runs fn in a transaction that holds the engine's write lock for a
    // table, so that what fn reads of the table stays true until fn's own
    // writes are committed (the next free number, say): SQLite's database
    // write lock (BEGIN IMMEDIATE), on PostgreSQL a transaction-level
    // advisory lock keyed on the table's name. A call inside another joins
    // the open transaction. Rolls back and rethrows when fn throws.
    void withWriteLock(const QString& table, const std::function<void()>& fn);

    // Work that may rightly outlast [Form] StatementTimeout: changing or
    // deleting every record of a big table, a statement the super-user
    // typed. While a scope lives its statements have no time limit (a
    // network that is gone is still noticed by the keepalives); the limit
    // comes back when the last scope ends.
    class LongWork {
    public:
        explicit LongWork(Connection& c);
        ~LongWork();
        LongWork(const LongWork&) = delete;
        LongWork& operator=(const LongWork&) = delete;

    private:
        Connection& c;
    };

signals:
    // Texts for the status bar: the connection is lost, being reopened,
    // restored.
    void notice(const QString& text);

private:
    friend class RetryCursor;
    void probe();
    void openAgain();
    bool gone(const QString& sqlstate) const;
    template <class F>
    auto guarded(const QString& text, F&& run) -> decltype(run());
    std::unique_ptr<Cursor> rawCursor(const QString& text, const QVariantList& binds, bool fewRows = false);
    void openSqlite(const QString& file, bool create, bool readOnly);
    void openPostgres(const QString& host, int port);
    void openOdbc(const QString& connect);
    void openOrFail(QSqlDatabase& db);
    void prepareSqlite();
    void preparePostgres();
    [[noreturn]] void fail(const QSqlError& e, const QString& sql = {}) const;
    int execTranslated(const QString& sql, const QVariantList& binds);
    int selectIntoSqlite(const QString& cols, const QString& target, const QString& rest);
    void rememberCase(const QString& sql);
    QList<ColumnInfo> readColumns(const QString& table);

    Dialect d;
    ConnectionParams p;
    ConnectionParams logon;          // as given to open(), for opening again
    QString name;
    QStringList retired;             // connections replaced after a loss (cursors may still point there)
    bool lost = false;               // a server connection that could not be reopened yet
    bool recovering = false;
    int lockDepth = 0;
    // A libpq read in progress holds the server connection: any other use
    // of the connection first reads the rest of its rows into memory for it
    // (a statement run from inside a scan, say).
    mutable Cursor* reader = nullptr;
    void finishReader() const;
    int longWork = 0;                // open LongWork scopes
    int timeLimit() const { return longWork ? 0 : p.statementTimeout; }
    void setServerTimeLimit();
    QHash<QString, QList<ColumnInfo>> columnCache;   // lower-case table name -> columns
    QHash<QString, QStringList> keyCache;            // lower-case table name -> key columns
};

// The pieces of "SELECT <cols> INTO <target> <from ...>"; false for any
// other statement.
bool splitSelectInto(const QString& sql, QString* cols, QString* target, QString* rest);

} // namespace tess
