/*
 * Supplies rows to special reports and lays those reports out page by page. DataSetSpecialData is
 * the SpecialData source: it reads master rows from a DataSet in stretches of 500 and, for each
 * detail-table band, reads detail rows with one SQL statement per stretch of up to 200 master
 * rows. It takes master statistics from the engine and sums detail statistics in memory.
 * SpecialReport::prepare checks fields, then runs layPage with no output page to record the
 * SpecialState at every page start. page(i) later reruns layPage from that state into a
 * ReportPage, so the counting and drawing passes break pages at the same places. drawBand and
 * drawElements emit ReportItems only when an output page is given.
 */
#include "runtime/reports/specialreport.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>
#include <QSqlQuery>

#include "common/dataset.h"
#include "common/errors.h"
#include "common/inifile.h"
#include "runtime/reports/statistics.h"

namespace tess::reports {

// Case-insensitive match on column name; -1 when the row has no column list or no column matches.
int SpecialRow::index(const QString& name) const
{
    if (!columns)
        return -1;
    for (int i = 0; i < columns->size(); ++i)
        if (columns->at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// ---- rows from the database ----------------------------------------------------------

namespace {

// Master rows fetched per DataSet scan in master().
constexpr int kChunk = 500;
// Master rows whose detail rows are read by one statement.
constexpr int kDetailStretch = 200;

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

int columnOf(const QList<ColumnInfo>& cols, const QString& name)
{
    for (int i = 0; i < cols.size(); ++i)
        if (sameName(cols.at(i).name, name))
            return i;
    return -1;
}

} // namespace

// For each detail-table band, reads the relation from section sysName+tableName+"AssoTable" as
// "masterField>detailField". For example, "ID > OrderID" gives ID and OrderID. Without a '>' or a
// band table name, both fields stay empty. relations, detailOrders and detailChunks get one entry
// per detail-table band, so a band index works for all three.
DataSetSpecialData::DataSetSpecialData(Connection* c, DataSet* masters, const SpecialDefinition& d,
                                       const QString& cond, const QString& dataIniPath)
    : conn(c), ds(masters), def(d), condition(cond.trimmed()), iniPath(dataIniPath)
{
    masterCols = std::make_shared<const QList<ColumnInfo>>(ds->fieldList());
    const IniFile ini(iniPath);
    const QString asso = def.sysName + def.tableName + QStringLiteral("AssoTable");
    for (const SpecialBand& b : def.detailTables) {
        Relation r;
        const QString v = ini.readString(asso, b.tableName);
        const int gt = v.indexOf(QLatin1Char('>'));
        if (!b.tableName.isEmpty() && gt >= 0) {
            r.masterField = v.left(gt).trimmed();
            r.detailField = v.mid(gt + 1).trimmed();
        }
        relations << r;
        detailOrders << ini.readString(QStringLiteral("OrderField"), b.tableName);
    }
    detailChunks.resize(def.detailTables.size());
}

int DataSetSpecialData::masterCount()
{
    return ds->recordCount();
}

QList<ColumnInfo> DataSetSpecialData::masterColumns()
{
    return *masterCols;
}

// Results are cached under the lower-case name, including the empty list for a table the
// connection does not report.
QList<ColumnInfo> DataSetSpecialData::tableColumns(const QString& table)
{
    // Only a table the database has goes into a statement.
    const QString key = table.toLower();
    if (auto it = tableCols.constFind(key); it != tableCols.constEnd())
        return *it;
    QList<ColumnInfo> cols;
    for (const QString& t : conn->tableNames())
        if (sameName(t, table))
            cols = conn->columns(t);
    tableCols.insert(key, cols);
    return cols;
}

// Refills the stretch whenever i falls outside [chunkStart, chunkStart + chunk.size()). The scan
// starts at i and the callback stops it at 500 rows. For example, with rows 0–499 held, asking for
// 730 rereads rows 730–1229.
SpecialRow DataSetSpecialData::master(int i)
{
    if (i < chunkStart || i >= chunkStart + chunk.size()) {
        // A stretch from one forward read: the next pages need the rows after it.
        chunk.clear();
        chunkStart = i;
        QList<int> all;
        for (int f = 0; f < masterCols->size(); ++f)
            all << f;
        ds->scan(all, [&](int, const QVector<QVariant>& v) {
            chunk << v;
            return chunk.size() < kChunk;
        }, i);
    }
    SpecialRow r;
    r.columns = masterCols;
    // Past the data's end, the row gets a full-length list of invalid values, so index lookups
    // stay in range.
    if (i - chunkStart < chunk.size())
        r.values = chunk.at(i - chunkStart);
    else
        r.values.resize(masterCols->size());
    return r;
}

QVariant DataSetSpecialData::masterBlob(int i, int field)
{
    // Read from the engine only now, as the grids do.
    return ds->valueAt(i, field);
}

// Throws Error when the relation's master field is not a master column. kind receives that
// column's type so the caller can convert the value for the engine.
QVariant DataSetSpecialData::linkValue(int band, int masterRow, FieldKind* kind)
{
    const SpecialRow m = master(masterRow);
    const int i = m.index(relations.at(band).masterField);
    if (i < 0)
        throw Error(QStringLiteral("主表中没有字段“%1”！  ").arg(relations.at(band).masterField));
    if (kind)
        *kind = masterCols->at(i).kind;
    return m.values.at(i);
}

// Returns the detail rows of band for masterRow. A linked band caches rows for a stretch of master
// rows starting at chunk.first. An unlinked band, or one whose table is unknown, caches one list
// that serves every master row.
QList<SpecialRow> DataSetSpecialData::details(int band, int masterRow)
{
    DetailChunk& chunk = detailChunks[band];
    if (chunk.loaded && (chunk.all || (masterRow >= chunk.first && masterRow < chunk.first + chunk.rows.size())))
        return chunk.all ? chunk.rows.value(0) : chunk.rows.at(masterRow - chunk.first);
    // The old stretch is dropped first. loaded is set at once so the unknown-table case below also
    // counts as cached.
    chunk = DetailChunk();
    chunk.loaded = true;
    const SpecialBand& b = def.detailTables.at(band);
    const QList<ColumnInfo> cols = tableColumns(b.tableName);
    if (cols.isEmpty()) {
        chunk.all = true;
        return {};
    }
    QStringList names;
    for (const ColumnInfo& c : cols)
        names << c.name;
    // Columns are named from the table's own column list rather than "*", so position i matches
    // cols.at(i).
    QString sql = QStringLiteral("SELECT ") + names.join(QLatin1Char(',')) + QStringLiteral(" FROM ") + b.tableName;
    QVariantList binds;
    const Relation& r = relations.at(band);
    const int dc = r.valid() ? columnOf(cols, r.detailField) : -1;
    if (r.valid() && dc < 0)
        throw Error(QStringLiteral("表“%1”中没有字段“%2”！  ").arg(b.tableName, r.detailField));
    // The rows of a stretch of master rows come from one statement, each
    // master row's link value bound; they are parted by that value below.
    QHash<QString, int> slotOf;
    QList<QString> keys;
    // Without a usable relation, or with no master rows, the whole table is read once for all
    // master rows.
    const bool linked = dc >= 0 && masterCount() > 0;
    if (linked) {
        chunk.first = masterRow;
        // A stretch never runs past the last master: masterRow 950 of 1000 gives n = 50.
        const int n = std::min(kDetailStretch, masterCount() - masterRow);
        QStringList marks;
        for (int i = 0; i < n; ++i) {
            FieldKind mk = ftString;
            const QVariant v = linkValue(band, masterRow + i, &mk);
            // Link values are compared as strings, and each distinct non-null value is bound once.
            // Values 7, 7, 8 give keys [7, 7, 8] and "IN (?,?)". Master rows with a null link get
            // no detail rows.
            const QString key = v.isNull() ? QString() : v.toString();
            keys << key;
            if (!v.isNull() && !slotOf.contains(key)) {
                slotOf.insert(key, int(marks.size()));
                marks << QStringLiteral("?");
                binds << conn->toEngine(v, cols.at(dc).kind);
            }
        }
        chunk.rows.resize(n);
        // When every link value in the stretch is null, no statement runs and every row in the
        // stretch has no details.
        if (marks.isEmpty())
            return chunk.rows.at(0);
        sql += QStringLiteral(" WHERE ") + cols.at(dc).name + QStringLiteral(" IN (") + marks.join(QLatin1Char(','))
            + QLatin1Char(')');
    } else {
        chunk.all = true;
    }
    // The table's default order, when every term names one of its columns.
    QStringList order;
    // Each term must be a column name, optionally followed by ASC or DESC. Any other term drops
    // the whole ORDER BY. For example, "qty, date desc" becomes "Qty,Date DESC" with the table's
    // own spelling.
    for (const QString& term : detailOrders.at(band).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList w = term.simplified().split(QLatin1Char(' '));
        const int c = columnOf(cols, w.value(0));
        const QString dir = w.value(1).toUpper();
        if (c < 0 || w.size() > 2 || !(dir.isEmpty() || dir == QLatin1String("ASC") || dir == QLatin1String("DESC"))) {
            order.clear();
            break;
        }
        order << cols.at(c).name + (dir.isEmpty() ? QString() : QLatin1Char(' ') + dir);
    }
    if (!order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + order.join(QLatin1Char(','));
    auto shared = std::make_shared<const QList<ColumnInfo>>(cols);
    QHash<QString, QList<SpecialRow>> byKey;
    QList<SpecialRow> all;
    QSqlQuery q = conn->select(sql, binds);
    while (q.next()) {
        SpecialRow row;
        row.columns = shared;
        row.values.resize(cols.size());
        for (int i = 0; i < cols.size(); ++i)
            row.values[i] = Connection::fromEngine(q.value(i), cols.at(i).kind);
        // Grouping by toString on the detail side matches the string keys built from master
        // values, so an integer 7 meets the key "7".
        if (linked)
            byKey[row.values.at(dc).toString()] << row;
        else
            all << row;
    }
    if (!linked) {
        // Stored as the single list at index 0, where the cache check reads it back.
        chunk.rows = {all};
        return all;
    }
    for (int i = 0; i < keys.size(); ++i)
        if (!keys.at(i).isNull())
            chunk.rows[i] = byKey.value(keys.at(i));
    return chunk.rows.at(masterRow - chunk.first);
}

// Only columns whose kind isStatisticsKind accepts are summarised; without one, no statement runs.
// The engine's own spelling of the table name is put in the statement. Values are keyed as column
// name + 总和, 平均, 最大值 or 最小值, with the count as 个数.
SpecialStats DataSetSpecialData::statistics(const QString& table, const QString& where, const QVariantList& binds)
{
    SpecialStats s;
    const QList<ColumnInfo> cols = tableColumns(table);
    QString name = table;
    for (const QString& t : conn->tableNames())
        if (sameName(t, table))
            name = t;
    for (const ColumnInfo& c : cols)
        if (isStatisticsKind(c.kind))
            s.numeric << c.name;
    if (s.numeric.isEmpty())
        return s;
    QSqlQuery q = conn->select(statisticsSql(s.numeric.first(), s.numeric, name, where), binds);
    if (q.next()) {
        // Read by position: an engine may fold the case of the names given.
        s.values.insert(QStringLiteral("个数"), q.value(0));
        // Reads results by position: column 0 is the count, then four columns per numeric column
        // in this fixed order, which must match what statisticsSql selects.
        int k = 1;
        for (const QString& n : s.numeric)
            for (const char* what : {"总和", "平均", "最大值", "最小值"})
                s.values.insert(n + QString::fromUtf8(what), Connection::fromEngine(q.value(k++), ftFloat));
    }
    return s;
}

SpecialStats DataSetSpecialData::masterStatistics()
{
    // Computed on first use, with the report's condition, and reused for every page.
    if (!masterStats)
        masterStats = std::make_unique<SpecialStats>(statistics(def.tableName, condition, {}));
    return *masterStats;
}

SpecialStats DataSetSpecialData::detailStatistics(int band, int masterRow)
{
    // The rows the band prints are the rows the statement would summarise
    // (the relation's condition, or the whole table without one): they are
    // summarised here instead of asking the engine once per master row.
    SpecialStats s;
    const QList<ColumnInfo> cols = tableColumns(def.detailTables.at(band).tableName);
    QList<int> idx;
    for (int i = 0; i < cols.size(); ++i)
        if (isStatisticsKind(cols.at(i).kind)) {
            s.numeric << cols.at(i).name;
            idx << i;
        }
    if (idx.isEmpty())
        return s;
    // When there are no master rows but the band is linked, there is nothing to sum. A negative
    // master row is clamped to 0.
    const QList<SpecialRow> rows = masterCount() > 0 || relations.at(band).masterField.isEmpty()
        ? details(band, std::max(0, masterRow))
        : QList<SpecialRow>();
    for (int k = 0; k < idx.size(); ++k) {
        qint64 n = 0;
        double sum = 0, lo = 0, hi = 0;
        for (const SpecialRow& r : rows) {
            const QVariant& v = r.values.at(idx.at(k));
            // Nulls are skipped, so the count is the number of non-null values of the first
            // numeric column. For example, 3, null and 5 give 个数 2, 总和 8, 平均 4, 最大值 5 and 最小值 3.
            // With no values, every figure is a null variant.
            if (v.isNull() || !v.isValid())
                continue;
            const double d = v.toDouble();
            lo = n == 0 ? d : std::min(lo, d);
            hi = n == 0 ? d : std::max(hi, d);
            sum += d;
            ++n;
        }
        const QString& name = s.numeric.at(k);
        if (k == 0)
            s.values.insert(QStringLiteral("个数"), n);
        s.values.insert(name + QStringLiteral("总和"), n ? QVariant(sum) : QVariant());
        s.values.insert(name + QStringLiteral("平均"), n ? QVariant(sum / n) : QVariant());
        s.values.insert(name + QStringLiteral("最大值"), n ? QVariant(hi) : QVariant());
        s.values.insert(name + QStringLiteral("最小值"), n ? QVariant(lo) : QVariant());
    }
    return s;
}

// ---- the layout ---------------------------------------------------------------------

SpecialReport::SpecialReport(SpecialDefinition d, SpecialData& source) : def(std::move(d)), data(source) {}

PageFormat SpecialReport::format() const
{
    PageFormat f;
    // Converts pixels to millimetres. ExactMatch keeps the designer's size instead of snapping to
    // the nearest standard paper.
    f.size = QPageSize(QSizeF(def.pageWidth / kPxPerMm, def.pageHeight / kPxPerMm), QPageSize::Millimeter,
                       QString(), QPageSize::ExactMatch);
    // Always portrait: width and height are used exactly as stored, so a landscape design is
    // already wide.
    f.orientation = QPageLayout::Portrait;
    f.marginsMm = QMarginsF(def.leftMargin / kPxPerMm, def.topMargin / kPxPerMm, def.rightMargin / kPxPerMm,
                            def.bottomMargin / kPxPerMm);
    return f;
}

// Floats and BCD go through formatStat, like statistic values. A null value gives empty text,
// which drawElements skips.
QString SpecialReport::valueText(const QVariant& v, FieldKind kind)
{
    if (v.isNull() || !v.isValid())
        return {};
    if (kind == ftFloat || kind == ftBCD)
        return formatStat(v);
    return DataSet::displayText(v, kind);
}

QString SpecialReport::pictureFile(const QString& fileName) const
{
    if (fileName.isEmpty() || QFileInfo(fileName).isAbsolute())
        return fileName;
    // A bare name is looked for beside the report file.
    return QFileInfo(def.fileName).absolutePath() + QLatin1Char('/') + fileName;
}

namespace {

// The decoder a picture file's extension asks for; empty for none.
const char* pictureFormat(const QString& fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toUpper();
    // The extension is compared upper-cased, so "bmp" and "BMP" are the same.
    if (ext == QLatin1String("BMP"))
        return "BMP";
    if (ext == QLatin1String("JPG") || ext == QLatin1String("JPGE"))
        return "JPG";
    return nullptr;
}

} // namespace

// Checks that the field of every field-bound element exists in its table, and loads every file
// picture into pictures, keyed by resolved path. The first failure sets why and returns false.
bool SpecialReport::checkFields()
{
    const QList<ColumnInfo> mcols = data.masterColumns();
    QHash<QString, QList<ColumnInfo>> tables;
    // Each table's columns are fetched once per check and kept under the lower-case name.
    auto columnsOf = [&](const QString& t) -> const QList<ColumnInfo>& {
        auto it = tables.find(t.toLower());
        if (it == tables.end())
            it = tables.insert(t.toLower(), data.tableColumns(t));
        return *it;
    };
    auto checkBand = [&](const SpecialBand& b) {
        for (const SpecialElement& e : b.elements) {
            const bool valueField = e.family == Family::Text || e.family == Family::PMemo
                || (e.family == Family::Pic && e.source == QStringLiteral("数据库"));
            if (valueField && !e.fieldName.isEmpty()) {
                const QList<ColumnInfo>& cols = e.master ? mcols : columnsOf(e.tableName);
                if (columnOf(cols, e.fieldName) < 0) {
                    why = QStringLiteral("报表元素“%1”的字段“%2”在表“%3”中不存在！  ")
                              .arg(e.name, e.fieldName, e.master ? def.tableName : e.tableName);
                    return false;
                }
            }
            if (e.family == Family::Pic && e.source == QStringLiteral("文件")) {
                const QString path = pictureFile(e.fileName);
                const char* fmt = pictureFormat(path);
                // A file with an unrecognised extension is skipped, never loaded, and so later
                // draws nothing.
                if (!fmt || pictures.contains(path))
                    continue;
                QImage img;
                if (!img.load(path, fmt)) {
                    why = QStringLiteral("不能打开图片文件“%1”！  ").arg(QDir::toNativeSeparators(path));
                    return false;
                }
                pictures.insert(path, img);
            }
        }
        return true;
    };
    for (const SpecialBand* b : {&def.pageHeader, &def.title, &def.columnHeader, &def.detail, &def.summary, &def.pageFooter})
        if (!checkBand(*b))
            return false;
    for (const auto* list : {&def.detailTables, &def.detailHeaders, &def.detailEnds})
        for (const SpecialBand& b : *list)
            if (!checkBand(b))
                return false;
    return true;
}

// Sets starts to one SpecialState per page by running the layout without output. progress
// returning false stops it with false. Errors thrown by data access become why and false. A true
// return may still carry a notice in why, with early set when the report was cut short.
bool SpecialReport::prepare(const std::function<bool(int, int)>& progress)
{
    starts.clear();
    cache.clear();
    cacheOrder.clear();
    why.clear();
    early = false;
    try {
        if (!checkFields())
            return false;
        masters = data.masterCount();
        SpecialState s;
        int pageNo = 1;
        for (;;) {
            if (progress && !progress(pageNo, s.master))
                return false;
            starts << s;
            // With a null output page, layPage only works out where the next page starts; master
            // rows are not read.
            const SpecialState next = layPage(pageNo, s, nullptr);
            // Done when every master row is placed; without a detail band
            // nothing is ever placed, so the one page is the whole report.
            if (next.master >= masters || !def.detail.present)
                break;
            if (next == s && pageNo > 1) {
                // This page placed nothing, and every page after the first
                // offers the same room: all further pages would be the same.
                // The report ends before it instead of running forever.
                starts.removeLast();
                early = true;
                why = QStringLiteral("第%1条记录在一页中放不下（带区高于页面可用的高度），报表只生成到第%2页。  ")
                          .arg(s.master + 1)
                          .arg(pageNo - 1);
                break;
            }
            s = next;
            ++pageNo;
        }
    } catch (const Error& e) {
        why = e.text();
        return false;
    }
    // Checked after the loop: a report without a detail band still succeeds, but it is marked
    // early.
    if (!def.detail.present) {
        early = true;
        why = QStringLiteral("报表没有明细带区，只生成一页。  ");
    } else if (masters == 0) {
        why = QStringLiteral("没有可打印的记录。  ");
    }
    return true;
}

ReportPage SpecialReport::page(int i)
{
    // An index outside the prepared pages gives an empty page.
    if (i < 0 || i >= starts.size())
        return {};
    if (auto it = cache.constFind(i); it != cache.constEnd())
        return *it;
    ReportPage p = layOutPage(i);
    cache.insert(i, p);
    cacheOrder << i;
    // At most four pages stay cached. The oldest inserted page goes first, and a cache hit does
    // not renew it: showing pages 0 to 4 drops page 0.
    if (cacheOrder.size() > 4)
        cache.remove(cacheOrder.takeFirst());
    return p;
}

ReportPage SpecialReport::layOutPage(int i)
{
    ReportPage p;
    if (i < 0 || i >= starts.size())
        return p;
    try {
        // Page numbers are 1-based, so page i starts from starts.at(i) as page i+1.
        layPage(i + 1, starts.at(i), &p);
    } catch (const Error& e) {
        // A page is drawn from paint events: what went wrong shows on the page.
        why = e.text();
        p.text(QRectF(def.leftMargin, def.topMargin, def.usableWidth(), 40), why, QFont(QStringLiteral("宋体"), 9),
               Qt::AlignLeft | Qt::AlignTop);
    }
    return p;
}

// Lays out one page from state s and returns the state the next page starts from. s records the
// master index, whether its detail band is drawn, the detail-table band to resume at (resume), the
// rows already placed in it (rowsPlaced), and whether its header or rows are done. out null means
// count only.
SpecialState SpecialReport::layPage(int pageNo, SpecialState s, ReportPage* out)
{
    placedBands.clear();
    Context c;
    c.pageNo = pageNo;
    c.out = out;
    c.state = &s;
    c.detailBand = s.lastDetailBand;
    SpecialRow masterRow;
    // Loads the current master row only when drawing, so the counting pass never reads master rows
    // (though details() still runs).
    auto loadMaster = [&] {
        if (out && s.master < masters) {
            masterRow = data.master(s.master);
            c.masterRow = &masterRow;
        } else {
            c.masterRow = nullptr;
        }
    };
    loadMaster();

    const int top = def.topMargin;
    int y;
    // Page 1 gets the page header only when hasFirstPageHeader is set, then the title. Later pages
    // get the page header alone.
    if (pageNo == 1) {
        int titleTop = top;
        if (def.hasFirstPageHeader) {
            drawBand(def.pageHeader, QStringLiteral("PageHeader"), top, c);
            titleTop = top + def.pageHeader.height;
        }
        drawBand(def.title, QStringLiteral("Title"), titleTop, c);
        y = titleTop + def.title.height;
    } else {
        drawBand(def.pageHeader, QStringLiteral("PageHeader"), top, c);
        y = top + def.pageHeader.height;
    }
    // The column header repeats on a new page only when the last break came before a master's
    // detail band (reset below). A break inside detail-table rows leaves it off.
    if (!s.columnHeaderShown) {
        drawBand(def.columnHeader, QStringLiteral("ColumnHeader"), y, c);
        y += def.columnHeader.height;
        s.columnHeaderShown = true;
    }
    // The footer is anchored to the bottom of the page. For example, page height 1123, footer
    // height 30 and bottom margin 38 give footerTop 1055.
    const int footerTop = def.pageHeight - def.pageFooter.height - def.bottomMargin;
    drawBand(def.pageFooter, QStringLiteral("PageFooter"), footerTop, c);

    if (def.detail.present) {
        while (s.master < masters) {
            if (!s.detailDrawn) {
                // The detail band needs 5 px of room beyond its own height above the footer.
                if (y + def.detail.height + 5 > footerTop) {
                    s.columnHeaderShown = false;
                    return s;
                }
                drawBand(def.detail, QStringLiteral("Detail"), y, c);
                y += def.detail.height;
                s.detailDrawn = true;
            }
            // resume and rowsPlaced let a master row split across pages and continue at the same
            // band and row.
            for (int k = s.resume; k < def.detailTables.size(); ++k) {
                s.resume = k;
                const SpecialBand& band = def.detailTables.at(k);
                const QList<SpecialRow> rows = data.details(k, s.master);
                s.lastDetailBand = k;
                c.detailBand = k;
                if (!rows.isEmpty()) {
                    // A header is drawn only for a band with rows, and only once per master row
                    // across page breaks.
                    if (const SpecialBand* h = def.headerOf(band); h && !s.subHeaderDrawn) {
                        // A header goes only where its first row fits below it.
                        if (y + h->height + band.height > footerTop)
                            return s;
                        drawBand(*h, QStringLiteral("DetailHeader%1").arg(band.headerNo + 1), y, c);
                        y += h->height;
                        s.subHeaderDrawn = true;
                    }
                    if (!s.subRowsDone) {
                        for (int r = s.rowsPlaced; r < rows.size(); ++r) {
                            // A row never runs into the page footer: the first
                            // row below the detail band or a header is tested
                            // too (the others were by the row before).
                            if (y + band.height > footerTop)
                                return s;
                            c.detailRow = &rows.at(r);
                            drawBand(band, QStringLiteral("DetailTable%1").arg(k + 1), y, c);
                            c.detailRow = nullptr;
                            y += band.height;
                            ++s.rowsPlaced;
                            // Also checked after each row, so a page ends as soon as the next row
                            // cannot fit; rowsPlaced then points at that row.
                            if (y + band.height > footerTop)
                                return s;
                        }
                    }
                    s.subRowsDone = true;
                    s.rowsPlaced = 0;
                    if (const SpecialBand* e = def.endOf(band)) {
                        if (y + e->height > footerTop)
                            return s;
                        // detailEnd = true makes this band's Stat elements sum the current
                        // master's detail rows.
                        drawBand(*e, QStringLiteral("DetailEnd%1").arg(band.endNo + 1), y, c, true);
                        y += e->height;
                    }
                }
                // Reset per band, so the next band, or the next master, starts with its header
                // again.
                s.subHeaderDrawn = false;
                s.subRowsDone = false;
            }
            ++s.master;
            s.detailDrawn = false;
            s.resume = 0;
            loadMaster();
        }
    }
    // The summary goes directly below the last content, once all master rows are placed, with no
    // room check.
    if (def.summary.present && (s.master >= masters || !def.detail.present))
        drawBand(def.summary, QStringLiteral("Summary"), y, c);
    return s;
}

namespace {

// 6 (inside frame) and any unknown value fall to a solid line.
Qt::PenStyle penStyle(int style)
{
    switch (style) {
    case 1: return Qt::DashLine;
    case 2: return Qt::DotLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    case 5: return Qt::NoPen;
    default: return Qt::SolidLine;
    }
}

// Only rectangles and ellipses pass withColour; frames and lines are always black. The width is at
// least 1, and a flat cap keeps lines from overrunning their end points.
QPen makePen(const SpecialPen& p, bool withColour)
{
    QPen pen(withColour ? QColor::fromRgb(colorFromInt(p.color)) : QColor(Qt::black));
    pen.setWidthF(std::max(1, p.width));
    pen.setStyle(penStyle(p.style));
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

// A line with no pen is not added at all. The rectangle's two corners hold the line's end points.
void addLine(ReportPage& page, QPointF a, QPointF b, const QPen& pen)
{
    if (pen.style() == Qt::NoPen)
        return;
    ReportItem it;
    it.kind = ReportItem::Line;
    it.rect = QRectF(a, b);
    it.frameWidth = pen.widthF();
    it.penStyle = pen.style();
    it.color = pen.color();
    it.exact = true;
    page.items << it;
}

QFont elementFont(const SpecialElement& e)
{
    // An empty font name falls back to 宋体.
    QFont f(e.fontName.isEmpty() ? QStringLiteral("宋体") : e.fontName);
    // Points on paper; the page is drawn in pixels at 96 per inch.
    f.setPixelSize(std::max(1, qRound(std::max(1, e.fontSize) * 96.0 / 72.0)));
    f.setBold(e.bold);
    f.setItalic(e.italic);
    f.setUnderline(e.underline);
    return f;
}

} // namespace

void SpecialReport::drawBand(const SpecialBand& band, const QString& name, int top, Context& c, bool detailEnd)
{
    if (!band.present)
        return;
    // Recorded in both passes, so placedBands lists the last page laid out, even when nothing was
    // drawn.
    placedBands.append({name, top});
    if (!c.out)
        return;
    // Bands start at the left margin; a band's own width decides where its right and bottom frames
    // fall.
    const qreal L = def.leftMargin, W = band.width, H = band.height, T = top;
    const QPen pen = makePen(band.pen, false);
    const bool isDetail = &band == &def.detail;
    if (band.leftFrame)
        addLine(*c.out, {L, T}, {L, T + H + (isDetail ? 1 : 0)}, pen);
    if (band.rightFrame)
        addLine(*c.out, {L + W - 1, T}, {L + W - 1, T + H}, pen);
    if (band.topFrame)
        addLine(*c.out, {L, T}, {L + W, T}, pen);
    // A detail-end band closes its rows with the bottom line too: the frame
    // it asks for is what the user sees in the designer.
    if (band.bottomFrame)
        addLine(*c.out, {L, T + H}, {L + W, T + H}, pen);
    drawElements(band, top, c, detailEnd);
}

// Runs only while drawing, after prepare has filled starts, so dtPageCount is the final page
// count.
QString SpecialReport::sysValue(const QString& type, const Context& c)
{
    const QLocale loc = QLocale::system();
    if (type == QLatin1String("dtDate"))
        return loc.toString(QDate::currentDate(), QLocale::ShortFormat);
    if (type == QLatin1String("dtDateTime"))
        return loc.toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    if (type == QLatin1String("dtTime"))
        return loc.toString(QTime::currentTime(), QLocale::ShortFormat);
    if (type == QLatin1String("dtPageCount"))
        return QString::number(starts.size());
    if (type == QLatin1String("dtPageNumber"))
        return QString::number(c.pageNo);
    if (type == QLatin1String("dtMTableName"))
        return def.tableName;
    if (type == QLatin1String("dtDTableName"))
        return c.detailBand >= 0 ? def.detailTables.at(c.detailBand).tableName : QString();
    if (type == QLatin1String("dtDetailCount"))
        return QString::number(masters);
    // The 1-based number of the current master row, capped at the last row. With 10 rows, the
    // state after the last shows 10; with no rows it shows 1.
    if (type == QLatin1String("dtDetailNo"))
        return QString::number(std::min(c.state->master, std::max(0, masters - 1)) + 1);
    return {};
}

// Turns a band's elements into ReportItems on c.out, with positions relative to the band's top and
// the left margin.
void SpecialReport::drawElements(const SpecialBand& band, int top, Context& c, bool detailEnd)
{
    ReportPage& page = *c.out;
    const int L = def.leftMargin;
    // Statistics of this band, asked once for all its Stat elements.
    QHash<int, QString> statTexts;
    if (band.hasStat()) {
        // A detail-end band for a current master row uses that row's detail statistics; every
        // other band uses the master statistics.
        const SpecialStats st = detailEnd && c.detailBand >= 0 && c.state->master < masters
            ? data.detailStatistics(c.detailBand, c.state->master)
            : data.masterStatistics();
        for (const QString& n : st.numeric) {
            for (int i = 0; i < band.elements.size(); ++i) {
                const SpecialElement& e = band.elements.at(i);
                // A Stat element gets text only when its field is a numeric column of those
                // statistics and its type is recognised. Otherwise its text stays empty and it is
                // skipped.
                if (e.family != Family::Stat || e.fieldName != n)
                    continue;
                if (e.statType == QLatin1String("stCOUNT"))
                    statTexts[i] = st.values.value(QStringLiteral("个数")).toString();
                else if (e.statType == QLatin1String("stSUM"))
                    statTexts[i] = formatStat(st.values.value(n + QStringLiteral("总和")));
                else if (e.statType == QLatin1String("stAVG"))
                    statTexts[i] = formatStat(st.values.value(n + QStringLiteral("平均")));
                else if (e.statType == QLatin1String("stMAX"))
                    statTexts[i] = formatStat(st.values.value(n + QStringLiteral("最大值")));
                else if (e.statType == QLatin1String("stMIN"))
                    statTexts[i] = formatStat(st.values.value(n + QStringLiteral("最小值")));
            }
        }
    }
    // Detail fields read the row being drawn, which is set only inside a detail-table band;
    // elsewhere they draw nothing.
    auto rowFor = [&](const SpecialElement& e) -> const SpecialRow* { return e.master ? c.masterRow : c.detailRow; };

    for (int i = 0; i < band.elements.size(); ++i) {
        const SpecialElement& e = band.elements.at(i);
        const QRectF r(QPointF(L + e.left, top + e.top), QPointF(L + e.right, top + e.bottom));
        QString text;
        bool isText = true;
        switch (e.family) {
        case Family::Text:
        case Family::PMemo: {
            const SpecialRow* row = rowFor(e);
            if (e.fieldName.isEmpty() || !row)
                continue;
            const int f = row->index(e.fieldName);
            if (f < 0)
                continue;
            text = e.family == Family::Text ? valueText(row->values.at(f), row->columns->at(f).kind)
                                            : DataSet::displayText(row->values.at(f), row->columns->at(f).kind);
            break;
        }
        case Family::Label:
            text = e.text;
            break;
        case Family::SysData:
            text = e.prefix + sysValue(e.dataType, c) + e.postfix;
            break;
        case Family::Stat:
            text = statTexts.value(i);
            break;
        default:
            isText = false;
            break;
        }
        if (isText) {
            if (text.isEmpty())
                continue;
            int flags = Qt::AlignTop | Qt::TextExpandTabs;
            // The text box is inset 2 px from the element's left and top; a memo is also pulled in
            // 2 px on the right.
            QRectF box(r.left() + 2, r.top() + 2, r.width() - 2, r.height() - 2);
            if (e.family == Family::PMemo) {
                box.setRight(r.right() - 2);
                flags |= Qt::AlignLeft | Qt::TextWordWrap;
            } else {
                flags |= Qt::TextSingleLine;
                if (e.alignment == 1)
                    flags |= Qt::AlignHCenter;
                else if (e.alignment == 2)
                    flags |= Qt::AlignRight;
                else
                    flags |= Qt::AlignLeft;
                // Left-aligned field values run on past their box.
                if (e.family == Family::Text && e.alignment != 1 && e.alignment != 2)
                    flags |= Qt::TextDontClip;
            }
            const QFont font = elementFont(e);
            const QColor colour = QColor::fromRgb(colorFromInt(e.fontColor));
            ReportItem it;
            it.rect = box.normalized();
            it.text = text;
            it.font = font;
            it.color = colour;
            it.alignment = flags;
            it.exact = true;
            page.items << it;
            continue;
        }
        switch (e.family) {
        case Family::HLine:
        case Family::BLine:
            // HLine and BLine both run from top-left to bottom-right, so a horizontal line's top
            // and bottom should match.
            addLine(page, r.topLeft(), r.bottomRight(), makePen(e.pen, false));
            break;
        case Family::VLine:
            // The vertical line reaches 1 px below its box.
            addLine(page, r.topLeft(), QPointF(r.right(), r.bottom() + 1), makePen(e.pen, false));
            break;
        case Family::Rect:
        case Family::Ellipse: {
            const QPen pen = makePen(e.pen, true);
            // Rectangles and ellipses are never filled, so with no pen there is nothing to draw.
            if (pen.style() == Qt::NoPen)
                break;
            const bool ellipse = e.family == Family::Ellipse;
            ReportItem it;
            it.kind = ReportItem::Drawing;
            it.rect = r.normalized();
            // The pen is captured by value, so the item draws the same way whenever the page is
            // painted.
            it.draw = [pen, ellipse](QPainter& p, const QRectF& b) {
                p.setPen(pen);
                p.setBrush(Qt::NoBrush);
                if (ellipse)
                    p.drawEllipse(b);
                else
                    p.drawRect(b);
            };
            page.items << it;
            break;
        }
        case Family::Pic: {
            QImage img;
            if (e.source == QStringLiteral("文件")) {
                // Only pictures that checkFields loaded are found; any other file yields a null
                // image and is skipped.
                img = pictures.value(pictureFile(e.fileName));
            } else if (e.source == QStringLiteral("数据库")) {
                const SpecialRow* row = rowFor(e);
                const int f = row ? row->index(e.fieldName) : -1;
                QVariant v = f >= 0 ? row->values.at(f) : QVariant();
                // A master row read in a stretch carries only a mark where a
                // picture is: the picture itself is read now.
                if (e.master && f >= 0)
                    v = data.masterBlob(c.state->master, f);
                // Only a byte-array value is decoded; any other value, or data that does not
                // decode, draws nothing.
                if (v.typeId() == QMetaType::QByteArray)
                    img = QImage::fromData(v.toByteArray());
            }
            if (img.isNull())
                break;
            ReportItem it;
            it.kind = ReportItem::Picture;
            it.rect = r.normalized();
            it.picture = img;
            page.items << it;
            break;
        }
        default:
            break;
        }
    }
}

} // namespace tess::reports
