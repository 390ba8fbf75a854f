/*
 * Lays out column reports page by page. Row readers supply rows as lists of display texts: from a
 * data set read in large chunks, from a ready list, or with one extra final row appended.
 * ColumnReport has fixed-height rows, so its pages are counted by arithmetic: the first page also
 * holds the title, and the sign-off follows the last row or takes a page of its own.
 * MasterDetailReport has bands of varying height, so it lays pages out without drawing to record
 * where each page starts, extending that list on demand. The shared Painter draws the title,
 * headers, cells, frames, page header and footer into a ReportPage.
 */
#include "runtime/reports/columnreport.h"

#include <QFontMetricsF>

#include "common/dataset.h"

namespace tess::reports {

ColumnPositions rowBandPositions(bool number, int numberWidth, const QList<int>& widths, int gap)
{
    ColumnPositions p;
    int x = 0;
    if (number) {
        // Example with numbers on, numberWidth 40, gap 4 and widths {100, 80}: numberLeft 5, x 45,
        // lefts 49 and 153. With numbers off the lefts are 5 and 109.
        p.numberLeft = 5;
        x = 5 + numberWidth;
    }
    // Columns beyond kMaxPrintColumns get no position.
    for (int r = 0; r < widths.size() && r < kMaxPrintColumns; ++r) {
        int left;
        if (r == 0 && !number)
            left = 5;
        else
            left = x + gap;
        p.lefts << left;
        x = left + widths.at(r);
    }
    return p;
}

QList<int> detailBandPositions(bool number, const QList<int>& widths, int gap)
{
    QList<int> lefts;
    int x = 60;
    for (int r = 0; r < widths.size() && r < kMaxPrintColumns; ++r) {
        int left;
        // The first detail column sits at 55, or at 60 + gap + 55 with numbers on (gap 4 gives
        // 119); later columns follow at x + gap.
        if (r == 0)
            left = number ? x + gap + 55 : 55;
        else
            left = x + gap;
        lefts << left;
        x = left + widths.at(r);
    }
    return lefts;
}

// ---- row readers ----------------------------------------------------------------

namespace {

class DataSetRows : public RowReader {
public:
    DataSetRows(DataSet* d, const QStringList& fields) : ds(d)
    {
        for (const QString& f : fields) {
            // A field the data set lacks gets index -1 and the string kind and prints empty. read
            // holds only the found indices, so the scanned values line up with read, and k
            // advances only over found columns.
            idx << ds->fieldIndex(f);
            kinds << (idx.last() >= 0 ? ds->fieldKind(idx.last()) : ftString);
        }
        for (int i : idx)
            if (i >= 0)
                read << i;
    }
    int count() override { return ds->recordCount(); }
    QList<QStringList> rows(int first, int n) override
    {
        // The data set is reread only when the asked range is not inside the cached chunk. With
        // rows 0..1999 cached, asking for 1990..2009 rereads 2000 rows from 1990.
        if (first < chunkStart || first + n > chunkStart + chunk.size()) {
            // Read a longer stretch than asked: the next pages follow it.
            const int want = std::max(n, 2000);
            chunk.clear();
            chunkStart = first;
            ds->scan(read, [&](int, const QVector<QVariant>& v) {
                QStringList texts;
                int k = 0;
                for (int c = 0; c < idx.size(); ++c)
                    texts << (idx.at(c) < 0 ? QString() : text(v.at(k++), kinds.at(c)));
                chunk << texts;
                // Returning false once want rows are collected ends the scan.
                return chunk.size() < want;
            }, first);
        }
        // mid clips the result when the data set ends before first + n.
        return chunk.mid(first - chunkStart, n);
    }

private:
    // A double shows as a number (3653.9), also in a column whose kind was
    // taken from an integer first value.
    static QString text(const QVariant& v, FieldKind kind)
    {
        if (v.typeId() == QMetaType::Double)
            return QString::number(v.toDouble(), 'g', 15);
        return DataSet::displayText(v, kind);
    }
    DataSet* ds;
    QList<int> idx, read;
    QList<FieldKind> kinds;
    int chunkStart = 0;
    QList<QStringList> chunk;
};

class ListRows : public RowReader {
public:
    explicit ListRows(QList<QStringList> r) : data(std::move(r)) {}
    int count() override { return int(data.size()); }
    QList<QStringList> rows(int first, int n) override { return data.mid(first, n); }

private:
    QList<QStringList> data;
};

class LastRow : public RowReader {
public:
    LastRow(std::unique_ptr<RowReader> r, QStringList l) : inner(std::move(r)), last(std::move(l)) {}
    int count() override
    {
        // The inner count is read once and cached in n.
        if (n < 0)
            n = inner->count();
        return n + 1;
    }
    QList<QStringList> rows(int first, int k) override
    {
        const int total = count();
        // Inner rows are asked only below n, and the extra row is added when the range reaches the
        // total. With n 10 (total 11), rows(8, 5) gives inner rows 8 and 9 plus the last row.
        QList<QStringList> out = first < n ? inner->rows(first, std::min(k, n - first)) : QList<QStringList>();
        if (first + k >= total && first < total)
            out << last;
        return out;
    }

private:
    std::unique_ptr<RowReader> inner;
    QStringList last;
    int n = -1;
};

// The parts every column report draws.
struct Painter {
    const ColumnReportOptions& o;
    ReportPage& page;
    QRectF area;   // printable area

    QRectF band(qreal y, qreal h) const { return QRectF(area.left(), y, area.width(), h); }

    void title(qreal y)
    {
        const BandText& t = o.title;
        const QRectF b = band(y, t.height);
        QFont f = t.font;
        const QFontMetricsF fm(f);
        // The title box is 1.4 times the text's advance plus 16, capped at the band width, placed
        // by the title's alignment and underlined with a bottom frame.
        const qreal w = std::min(b.width(), fm.horizontalAdvance(t.text) * 1.4 + 16);
        qreal x = b.left();
        if (t.alignment & Qt::AlignHCenter)
            x = b.left() + (b.width() - w) / 2;
        else if (t.alignment & Qt::AlignRight)
            x = b.right() - w;
        page.text(QRectF(x, b.top(), w, b.height()), t.text, f, Qt::AlignHCenter | Qt::AlignVCenter, FrameBottom);
    }
    void cells(qreal y, qreal h, int numberLeft, int numberWidth, const QString& numberText, const QList<int>& lefts,
               const QList<PrintColumn>& cols, const QStringList& texts, const QFont& f, int align)
    {
        // A negative numberLeft skips the number cell; detail bands pass -1.
        if (numberLeft >= 0)
            page.text(QRectF(area.left() + numberLeft, y, numberWidth, h), numberText, f, align);
        for (int c = 0; c < lefts.size() && c < cols.size(); ++c)
            page.text(QRectF(area.left() + lefts.at(c), y, cols.at(c).width, h), texts.value(c), f, align);
    }
    void frame(qreal y, qreal h, int sides)
    {
        // A frame is drawn as an empty text carrying only the frame sides.
        page.text(band(y, h), QString(), QFont(), 0, sides);
    }
    // Page header texts over a double line; returns the height used.
    qreal pageHeader()
    {
        const int h = o.pageHeaderHeight();
        // With no non-blank header text the height is 0 and nothing is drawn.
        if (h == 0)
            return 0;
        const QRectF b = band(area.top(), h - 4);
        const int align[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
        for (int k = 0; k < 3 && k < o.pageHeader.size(); ++k)
            page.text(b, o.pageHeader.at(k), o.pageHeaderFont, align[k] | Qt::AlignVCenter);
        page.line(QPointF(b.left(), b.bottom()), QPointF(b.right(), b.bottom()));
        page.line(QPointF(b.left(), b.bottom() + 2), QPointF(b.right(), b.bottom() + 2));
        return h;
    }
    void footer(int pageNo, const QString& signOff)
    {
        qreal bottom = area.bottom();
        // The footer parts stack upward from the bottom: footer texts, then the page number above
        // them, then the sign-off above that.
        if (const int h = o.pageFooterHeight()) {
            const QRectF b = band(bottom - h, h);
            const int align[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
            for (int k = 0; k < 3 && k < o.pageFooter.size(); ++k)
                page.text(b, o.pageFooter.at(k), o.pageFooterFont, align[k] | Qt::AlignVCenter);
            bottom = b.top();
        }
        if (o.pageNumber) {
            const QRectF b = band(bottom - o.pageNumberText.height, o.pageNumberText.height);
            // pageNo counts from 0, so the first page prints 1.
            page.text(b, QStringLiteral("第 %1 页").arg(pageNo + 1), o.pageNumberText.font,
                      o.pageNumberText.alignment | Qt::AlignVCenter);
            bottom = b.top();
        }
        if (!signOff.isEmpty()) {
            const QRectF b = band(bottom - o.signOff.height, o.signOff.height);
            page.text(b, signOff + QStringLiteral("   "), o.signOff.font, o.signOff.alignment | Qt::AlignVCenter);
        }
    }
};

} // namespace

std::unique_ptr<RowReader> dataSetRows(DataSet* ds, const QStringList& fields)
{
    return std::make_unique<DataSetRows>(ds, fields);
}

std::unique_ptr<RowReader> listRows(QList<QStringList> rows)
{
    return std::make_unique<ListRows>(std::move(rows));
}

std::unique_ptr<RowReader> withLastRow(std::unique_ptr<RowReader> rows, QStringList last)
{
    return std::make_unique<LastRow>(std::move(rows), std::move(last));
}

static bool anyText(const QStringList& l)
{
    for (const QString& s : l)
        if (!s.trimmed().isEmpty())
            return true;
    return false;
}

int ColumnReportOptions::pageHeaderHeight() const
{
    // The page header takes 32 only when some entry holds non-blank text.
    return anyText(pageHeader) ? 32 : 0;
}

int ColumnReportOptions::pageFooterHeight() const
{
    return anyText(pageFooter) ? 24 : 0;
}

// ---- the ordinary report ------------------------------------------------------------

ColumnReport::ColumnReport(const ColumnReportOptions& options, const QList<PrintColumn>& columns,
                           std::unique_ptr<RowReader> rows)
    : opt(options), cols(columns.mid(0, kMaxPrintColumns)), reader(std::move(rows))
{
    QList<int> widths;
    for (const PrintColumn& c : cols)
        widths << c.width;
    pos = rowBandPositions(opt.recordNumber, opt.numberWidth, widths, opt.gap);
}

int ColumnReport::rows()
{
    if (rowCount < 0)
        rowCount = reader->count();
    return rowCount;
}

int ColumnReport::footerHeight() const
{
    // This is the space reserved besides title, column header and rows: the page number, the page
    // header and the page footer.
    return (opt.pageNumber ? opt.pageNumberText.height : 0) + opt.pageHeaderHeight() + opt.pageFooterHeight();
}

int ColumnReport::rowsOnFirstPage() const
{
    // Example: printable height 1000, footerHeight 56, title 40, header 30, rowHeight 24 give
    // (1000-56-40-30)/24 = 36 rows on the first page.
    const qreal h = opt.page.printablePx().height() - footerHeight() - opt.title.height - opt.headerHeight;
    // max(1, …) guards against a zero row height and keeps at least one row per page even when
    // nothing fits.
    return std::max(1, int(h / std::max(1, opt.rowHeight)));
}

int ColumnReport::rowsPerPage() const
{
    const qreal h = opt.page.printablePx().height() - footerHeight() - opt.headerHeight;
    return std::max(1, int(h / std::max(1, opt.rowHeight)));
}

// The sign-off goes after the last row; when that page has no room left it
// takes a page of its own.
bool ColumnReport::signOffOnOwnPage()
{
    if (opt.signOff.text.isEmpty())
        return false;
    const int n = rows();
    const qreal avail = opt.page.printablePx().height() - footerHeight();
    qreal used;
    if (n <= rowsOnFirstPage())
        used = opt.title.height + opt.headerHeight + n * opt.rowHeight;
    else {
        // Continuing the example with 38 rows per later page, 100 rows leave (100-36)%38 = 26 rows
        // on the last page; a remainder of 0 means that page is full.
        const int rest = (n - rowsOnFirstPage()) % rowsPerPage();
        used = opt.headerHeight + (rest == 0 ? rowsPerPage() : rest) * opt.rowHeight;
    }
    return used + opt.signOff.height > avail;
}

int ColumnReport::pageCount()
{
    const int n = rows();
    int pages = 1;
    if (n > rowsOnFirstPage())
        pages += (n - rowsOnFirstPage() + rowsPerPage() - 1) / rowsPerPage();
    return pages + (signOffOnOwnPage() ? 1 : 0);
}

ReportPage ColumnReport::page(int i)
{
    ReportPage out;
    const QRectF area = opt.page.printablePx();
    Painter p{opt, out, area};
    const int n = rows();
    const int pages = pageCount();
    qreal y = area.top() + p.pageHeader();
    int first = 0, count = 0;
    if (i == 0) {
        p.title(y);
        y += opt.title.height;
        count = std::min(n, rowsOnFirstPage());
    } else {
        first = rowsOnFirstPage() + (i - 1) * rowsPerPage();
        // The clamp gives 0 rows on a page holding only the sign-off.
        count = std::clamp(n - first, 0, rowsPerPage());
    }
    // Column header, framed on four sides.
    p.frame(y, opt.headerHeight, FrameAll);
    QStringList captions;
    for (const PrintColumn& c : cols)
        captions << c.caption;
    p.cells(y, opt.headerHeight, pos.numberLeft, opt.numberWidth, QStringLiteral("序号"), pos.lefts, cols, captions,
            opt.headerFont, Qt::AlignCenter);
    y += opt.headerHeight;
    // The reader is not asked at all when the page has no rows.
    const QList<QStringList> data = count > 0 ? reader->rows(first, count) : QList<QStringList>();
    for (int r = 0; r < data.size(); ++r) {
        p.frame(y, opt.rowHeight, FrameLeft | FrameRight | FrameBottom);
        // Record numbers run on across pages from the page's first row index.
        p.cells(y, opt.rowHeight, pos.numberLeft, opt.numberWidth, QString::number(first + r + 1), pos.lefts, cols,
                data.at(r), opt.rowFont, Qt::AlignCenter);
        y += opt.rowHeight;
    }
    // On a sign-off page of its own, the sign-off sits right under the column header because that
    // page has no rows.
    if (i == pages - 1 && !opt.signOff.text.isEmpty()) {
        out.line(QPointF(area.left(), y), QPointF(area.right(), y));
        out.text(QRectF(area.left(), y, area.width(), opt.signOff.height), opt.signOff.text + QStringLiteral("   "),
                 opt.signOff.font, opt.signOff.alignment | Qt::AlignVCenter);
    }
    // The footer gets no sign-off here, because ColumnReport draws its sign-off right after the
    // rows.
    p.footer(i, QString());
    return out;
}

// ---- the master-detail report ---------------------------------------------------------

MasterDetailReport::MasterDetailReport(const ColumnReportOptions& options, const QList<PrintColumn>& masterColumns,
                                       const QList<PrintColumn>& detailColumns, std::unique_ptr<RowReader> m,
                                       DetailReader d)
    : opt(options), mcols(masterColumns.mid(0, kMaxPrintColumns)), dcols(detailColumns.mid(0, kMaxPrintColumns)),
      masters(std::move(m)), details(std::move(d))
{
    QList<int> mw, dw;
    for (const PrintColumn& c : mcols)
        mw << c.width;
    for (const PrintColumn& c : dcols)
        dw << c.width;
    mpos = rowBandPositions(opt.recordNumber, opt.numberWidth, mw, opt.gap);
    dpos = detailBandPositions(opt.recordNumber, dw, opt.gap);
}

int MasterDetailReport::detailHeight() const
{
    // A detail line is half a row high, but never under 18.
    return std::max(18, opt.rowHeight / 2);
}

const QList<QStringList>& MasterDetailReport::detailsOf(int master, const QStringList& row)
{
    // Only the last master's details are cached, because one master is looked up again on each
    // layout pass and again when its details span a page break.
    if (master != cachedMaster) {
        cachedMaster = master;
        cachedRow = row;
        cachedDetails = details ? details(row) : QList<QStringList>();
    }
    return cachedDetails;
}

MasterDetailReport::Mark MasterDetailReport::layPage(int i, ReportPage* out)
{
    if (masterCount < 0)
        masterCount = masters->count();
    ReportPage scratch;
    // With no output page the drawing goes to a discarded scratch page, used only to find where
    // the page ends.
    ReportPage& pg = out ? *out : scratch;
    const QRectF area = opt.page.printablePx();
    Painter p{opt, pg, area};
    const qreal footer = (opt.pageNumber ? opt.pageNumberText.height : 0)
                         + (opt.signOff.text.isEmpty() ? 0 : opt.signOff.height) + opt.pageFooterHeight();
    const qreal bottom = area.bottom() - footer;
    qreal y = area.top() + p.pageHeader();
    if (i == 0) {
        p.title(y);
        y += opt.title.height;
    }
    p.frame(y, opt.headerHeight, FrameAll);
    QStringList captions;
    for (const PrintColumn& c : mcols)
        captions << c.caption;
    p.cells(y, opt.headerHeight, mpos.numberLeft, opt.numberWidth, QStringLiteral("序号"), mpos.lefts, mcols, captions,
            opt.headerFont, Qt::AlignCenter);
    y += opt.headerHeight;

    // starts.value gives a default Mark when page i has no recorded start.
    Mark at = starts.value(i);
    const int dh = detailHeight();
    bool placedSomething = false;
    while (at.master < masterCount) {
        const QList<QStringList> row = masters->rows(at.master, 1);
        if (row.isEmpty()) {
            at.master = masterCount;
            break;
        }
        const QList<QStringList>& ds = detailsOf(at.master, row.first());
        if (at.detail < 0) {
            // The master's band: its values over the detail captions.
            if (y + opt.rowHeight > bottom && placedSomething) {
                pg.line(QPointF(area.left(), y), QPointF(area.right(), y));
                // A Mark with detail -1 makes the next page begin with this master's band.
                return at;
            }
            const qreal half = opt.rowHeight / 2.0;
            pg.text(QRectF(area.left(), y, area.width(), opt.rowHeight), QString(), QFont(), 0,
                    FrameTop | FrameLeft | FrameRight);
            p.cells(y, half, mpos.numberLeft, opt.numberWidth, QString::number(at.master + 1), mpos.lefts, mcols,
                    row.first(), opt.rowFont, Qt::AlignCenter);
            QStringList dcaps;
            for (const PrintColumn& c : dcols)
                dcaps << c.caption;
            p.cells(y + half, half, -1, 0, QString(), dpos, dcols, dcaps, opt.headerFont, Qt::AlignCenter);
            y += opt.rowHeight;
            placedSomething = true;
            // detail 0 records that the master band is drawn, so a break among the details resumes
            // there without repeating the band.
            at.detail = 0;
        }
        while (at.detail < ds.size()) {
            if (y + dh > bottom && placedSomething) {
                pg.line(QPointF(area.left(), y), QPointF(area.right(), y));
                return at;
            }
            pg.text(QRectF(area.left(), y, area.width(), dh), QString(), QFont(), 0, FrameLeft | FrameRight);
            p.cells(y, dh, -1, 0, QString(), dpos, dcols, ds.at(at.detail), opt.rowFont, Qt::AlignCenter);
            y += dh;
            placedSomething = true;
            ++at.detail;
        }
        at.master += 1;
        at.detail = -1;
    }
    // The closing rule is drawn under the last master only when every master has been placed.
    if (at.master >= masterCount)
        pg.line(QPointF(area.left(), y), QPointF(area.right(), y));
    return at;
}

bool MasterDetailReport::hasPage(int i)
{
    if (i < 0)
        return false;
    // Each pass lays out the last recorded page without drawing and records where the next begins.
    // Reaching past the last master marks the report complete.
    while (!done && starts.size() <= i) {
        const Mark next = layPage(int(starts.size()) - 1, nullptr);
        if (next.master >= std::max(masterCount, 0))
            done = true;
        else
            starts << next;
    }
    // Page i itself is laid out so done is known while it is asked for, which lets page() decide
    // whether it carries the sign-off.
    if (!done && starts.size() == i + 1) {
        // Whether page i is the last one is known once it is laid out.
        const Mark next = layPage(i, nullptr);
        if (next.master >= masterCount)
            done = true;
        else
            starts << next;
    }
    return i < starts.size();
}

bool MasterDetailReport::layoutAll(const std::function<bool(int)>& progress)
{
    while (!done) {
        // progress gets the number of page starts found so far. Returning false stops, and the
        // recorded starts stay for a later call.
        hasPage(int(starts.size()));
        if (progress && !progress(int(starts.size())))
            return false;
    }
    return true;
}

ReportPage MasterDetailReport::page(int i)
{
    ReportPage out;
    if (!hasPage(i))
        return out;
    // Each page is laid out twice: once without drawing in hasPage, and once here into out.
    layPage(i, &out);
    const bool last = done && i == starts.size() - 1;
    Painter p{opt, out, opt.page.printablePx()};
    // Only the last page's footer carries the sign-off, in the space layPage reserved on every
    // page.
    p.footer(i, last ? opt.signOff.text : QString());
    return out;
}

} // namespace tess::reports
