#pragma once
// Lays a special report (specialdef.h) out on pages of the shared page model:
// one detail band per master row, the rows of each detail-table band under
// it, and the fixed bands around them. A counting pass first finds where
// every page starts (so "dtPageCount" is known on every page); a page is
// then laid out again from its start whenever it is shown, printed or
// written, so no page is kept anywhere but in memory while it is drawn.
#include <QHash>
#include <QImage>
#include <QList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

#include "common/connection.h"
#include "runtime/reports/reportpage.h"
#include "runtime/reports/specialdef.h"

namespace tess {
class DataSet;
}

namespace tess::reports {

// One row of a table: its columns (names and kinds) and values.
struct SpecialRow {
    std::shared_ptr<const QList<ColumnInfo>> columns;
    QVector<QVariant> values;
    // Position of a column, case-insensitive; -1 when absent.
    int index(const QString& name) const;
};

// Statistics of a table: its numeric columns in column order and the values
// of the statement over them ("个数", "<F>总和", "<F>平均", "<F>最大值",
// "<F>最小值").
struct SpecialStats {
    QStringList numeric;
    QHash<QString, QVariant> values;
};

// Where the rows of a report come from.
class SpecialData {
public:
    virtual ~SpecialData() = default;
    virtual int masterCount() = 0;
    virtual SpecialRow master(int i) = 0;
    // A picture (blob) of master row i: the row may carry only a mark that
    // one is there.
    virtual QVariant masterBlob(int i, int field) { return master(i).values.value(field); }
    // Columns of the master rows and of a detail table (to check the fields
    // elements name before anything is laid out).
    virtual QList<ColumnInfo> masterColumns() = 0;
    virtual QList<ColumnInfo> tableColumns(const QString& table) = 0;
    // Rows of detail-table band `band` (0-based) for master row `masterRow`.
    virtual QList<SpecialRow> details(int band, int masterRow) = 0;
    // Statistics of the report's table over the main window's condition, and
    // of a detail-table band's table over the rows of one master row.
    virtual SpecialStats masterStatistics() = 0;
    virtual SpecialStats detailStatistics(int band, int masterRow) = 0;
};

// The rows of the main window's query (an open data set) and detail rows
// read through the master-detail relation of the data directory's sys.ini,
// each bound as a value of its column's kind.
class DataSetSpecialData : public SpecialData {
public:
    // `condition` is the main window's condition text (without "where").
    DataSetSpecialData(Connection* connection, DataSet* masters, const SpecialDefinition& def,
                       const QString& condition, const QString& dataIniPath);

    int masterCount() override;
    SpecialRow master(int i) override;
    QVariant masterBlob(int i, int field) override;
    QList<ColumnInfo> masterColumns() override;
    QList<ColumnInfo> tableColumns(const QString& table) override;
    QList<SpecialRow> details(int band, int masterRow) override;
    SpecialStats masterStatistics() override;
    SpecialStats detailStatistics(int band, int masterRow) override;

private:
    struct Relation {
        QString masterField, detailField;
        bool valid() const { return !masterField.isEmpty() && !detailField.isEmpty(); }
    };
    Connection* conn;
    DataSet* ds;
    SpecialDefinition def;
    QString condition;
    QString iniPath;
    std::shared_ptr<const QList<ColumnInfo>> masterCols;
    int chunkStart = 0;
    QList<QVector<QVariant>> chunk;
    QList<Relation> relations;          // per detail-table band
    QStringList detailOrders;           // per detail-table band
    // Detail rows of a stretch of master rows, per detail-table band.
    struct DetailChunk {
        bool loaded = false;
        bool all = false;           // no relation: every master row gets all rows
        int first = 0;
        QList<QList<SpecialRow>> rows;
    };
    QList<DetailChunk> detailChunks;
    std::unique_ptr<SpecialStats> masterStats;
    QHash<QString, QList<ColumnInfo>> tableCols;    // lower-case name -> columns
    SpecialStats statistics(const QString& table, const QString& where, const QVariantList& binds);
    QVariant linkValue(int band, int masterRow, FieldKind* kind);
};

// The layout state carried from one page to the next.
struct SpecialState {
    int master = 0;                 // current master row
    bool columnHeaderShown = false;
    bool detailDrawn = false;       // detail band of the current master row placed
    int resume = 0;                 // detail-table band the master row goes on with
    bool subHeaderDrawn = false;
    bool subRowsDone = false;
    int rowsPlaced = 0;             // rows of that band placed on earlier pages
    int lastDetailBand = -1;        // detail-table band opened last ("dtDTableName")
    bool operator==(const SpecialState& o) const
    {
        return master == o.master && columnHeaderShown == o.columnHeaderShown && detailDrawn == o.detailDrawn
            && resume == o.resume && subHeaderDrawn == o.subHeaderDrawn && subRowsDone == o.subRowsDone
            && rowsPlaced == o.rowsPlaced;
    }
};

class SpecialReport : public PageSource {
public:
    SpecialReport(SpecialDefinition def, SpecialData& data);

    // Checks the fields the elements name and the picture files, then lays
    // every page out once to find where each starts. `progress` gets the
    // number of the page about to be laid out and the master row reached and
    // may stop the pass (returns false). Returns false when stopped or when
    // the report cannot be laid out (problem() tells why). A report that
    // stops making progress ends there with a problem text and the pages
    // laid out so far.
    bool prepare(const std::function<bool(int page, int master)>& progress = {});
    // Why the report could not be laid out, or why it ended early; empty
    // when all went well.
    const QString& problem() const { return why; }
    bool stoppedEarly() const { return early; }

    PageFormat format() const override;
    int pageCount() override { return int(starts.size()); }
    ReportPage page(int i) override;
    // Lays page i (0-based) out afresh, without the cache.
    ReportPage layOutPage(int i);

    const SpecialDefinition& definition() const { return def; }
    // The state each page starts with (tests).
    const QList<SpecialState>& pageStarts() const { return starts; }
    // Where each band was placed on the page laid out last: band name
    // ("PageHeader", "Title", "ColumnHeader", "Detail", "Summary",
    // "PageFooter", "DetailTable<i>", "DetailHeader<i>", "DetailEnd<i>",
    // 1-based) and its top (tests).
    const QList<std::pair<QString, int>>& placed() const { return placedBands; }

    // "0.##" for a float or BCD value, the plain text for everything else.
    static QString valueText(const QVariant& v, FieldKind kind);

private:
    SpecialDefinition def;
    SpecialData& data;
    QList<SpecialState> starts;
    QString why;
    bool early = false;
    int masters = 0;
    QHash<QString, QImage> pictures;    // picture files by path
    QList<std::pair<QString, int>> placedBands;
    // Pages laid out last (the preview asks for the same page again on
    // every repaint).
    QHash<int, ReportPage> cache;
    QList<int> cacheOrder;

    struct Context {
        int pageNo = 0;
        ReportPage* out = nullptr;
        const SpecialState* state = nullptr;
        const SpecialRow* masterRow = nullptr;
        const SpecialRow* detailRow = nullptr;
        int detailBand = -1;      // band whose rows are drawn / last opened
    };
    SpecialState layPage(int pageNo, SpecialState s, ReportPage* out);
    void drawBand(const SpecialBand& band, const QString& name, int top, Context& c, bool detailEnd = false);
    void drawElements(const SpecialBand& band, int top, Context& c, bool detailEnd);
    QString sysValue(const QString& type, const Context& c);
    QString pictureFile(const QString& fileName) const;
    bool checkFields();
};

} // namespace tess::reports
