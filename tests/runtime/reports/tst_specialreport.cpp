// Special reports: the report file reader (defaults, "$" numbers, GB18030),
// the page builder's fit and continuation rules on rows held in memory, the
// termination guard, element boxes and system values, and statistics,
// value formats and detail rows over a real database on both engines.
#include <QBuffer>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include "common/dataset.h"
#include "common/inifile.h"
#include "common/paths.h"
#include "demo/demodata.h"
#include "runtime/reports/printreporform.h"
#include "runtime/reports/specialdef.h"
#include "runtime/reports/specialreport.h"
#include "runtime/reports/statistics.h"
#include "support/scriptedprompts.h"
#include "support/shots.h"
#include "support/testdb.h"

using namespace tess;
using namespace tess::reports;
using namespace tess::test;

namespace {

using Placed = QList<std::pair<QString, int>>;

// Rows held in memory: master rows with one column "号", and per master row
// the number of rows of each detail-table band.
class MemoryData : public SpecialData {
public:
    // Row counts per master row and band; masterCount() is the number of inner lists, and a band
    // index past the end of an inner list reads as 0 rows through value().
    QList<QList<int>> detailRows;     // [master][band] -> row count
    int asked = 0;
    int masterCount() override { return int(detailRows.size()); }
    SpecialRow master(int i) override
    {
        SpecialRow r;
        r.columns = cols();
        // The single value is the row's 1-based number, so master 0 shows "1"; elementBoxes looks
        // for that text.
        r.values = {QString::number(i + 1)};
        return r;
    }
    QList<ColumnInfo> masterColumns() override { return *cols(); }
    QList<ColumnInfo> tableColumns(const QString&) override { return *cols(); }
    // Builds the rows anew on each call, valued master-band-row counting from 1, e.g. "2-1-3" for
    // the third row of band 0 under master 1.
    QList<SpecialRow> details(int band, int m) override
    {
        ++asked;
        QList<SpecialRow> rows;
        for (int i = 0; i < detailRows.at(m).value(band); ++i) {
            SpecialRow r;
            r.columns = cols();
            r.values = {QStringLiteral("%1-%2-%3").arg(m + 1).arg(band + 1).arg(i + 1)};
            rows << r;
        }
        return rows;
    }
    SpecialStats masterStatistics() override { return {}; }
    SpecialStats detailStatistics(int, int) override { return {}; }

private:
    // One column list made once and shared by every row and by both column queries, so all rows
    // point at the same object.
    static std::shared_ptr<const QList<ColumnInfo>> cols()
    {
        static auto c = std::make_shared<const QList<ColumnInfo>>(QList<ColumnInfo>{ColumnInfo{"号", ftString, 10, {}}});
        return c;
    }
};

// Marks the band present; the width is 300 unless given.
SpecialBand band(int height, int width = 300)
{
    SpecialBand b;
    b.present = true;
    b.height = height;
    b.width = width;
    return b;
}

// A page 400 high with margins 20 and a page footer of 30: the footer's top
// is at 350. Title 30, page header 20, column header 20, detail 40; two
// detail-table bands of 20 per row, the first with header and end of 20.
SpecialDefinition twoBandReport()
{
    // Only one detail header and one end exist, used by the first detail-table band through
    // hasHeader and hasFooter; the second band has neither, so its rows follow each other with
    // nothing around them.
    SpecialDefinition d;
    d.pageWidth = 400;
    d.pageHeight = 400;
    d.leftMargin = d.rightMargin = d.topMargin = d.bottomMargin = 20;
    d.tableName = "主";
    d.pageHeader = band(20);
    d.title = band(30);
    d.columnHeader = band(20);
    d.detail = band(40);
    d.summary = band(25);
    d.pageFooter = band(30);
    SpecialBand t1 = band(20);
    t1.tableName = "明细";
    t1.hasHeader = true;
    t1.hasFooter = true;
    SpecialBand t2 = band(20);
    t2.tableName = "明细二";
    d.detailTables = {t1, t2};
    d.detailHeaders = {band(20)};
    d.detailEnds = {band(20)};
    return d;
}

// Lays out each page in turn and copies placed() right after, since placed() reflects the page
// laid out last.
QList<Placed> layOutAll(SpecialReport& r)
{
    QList<Placed> pages;
    for (int i = 0; i < r.pageCount(); ++i) {
        r.layOutPage(i);
        pages << r.placed();
    }
    return pages;
}

QString describe(const Placed& p)
{
    QStringList s;
    // Each band becomes name@top, e.g. Title@20, in the order the builder placed them; PageFooter
    // is listed before the detail bands even though it sits lower on the page.
    for (const auto& [name, top] : p)
        s << QStringLiteral("%1@%2").arg(name).arg(top);
    return s.join(' ');
}

// Texts of a page's items, in drawing order.
QStringList texts(const ReportPage& p)
{
    QStringList out;
    // Items with empty text are skipped, so positions in the result count only items that show
    // text; overDatabase relies on that when it reads the cell after a known one.
    for (const ReportItem& it : p.items)
        if (!it.text.isEmpty())
            out << it.text;
    return out;
}

const ReportItem* itemWithText(const ReportPage& p, const QString& t)
{
    // The pointer refers into p.items and is usable only while that page lives; null when no item
    // matches exactly.
    for (const ReportItem& it : p.items)
        if (it.text == t)
            return &it;
    return nullptr;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Bytes are written as given, so each test picks the encoding; a file that cannot be opened
    // fails the test before anything is written.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QString pdfText(const QString& pdf)
{
    // Without pdftotext on the path the text is empty, and callers then skip their PDF checks.
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        return {};
    QProcess p;
    // -layout keeps the text in page position and - sends it to standard output, read once the
    // process ends or 30 seconds pass.
    p.start("pdftotext", {"-layout", pdf, "-"});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TestSpecialReport : public QObject {
    Q_OBJECT
private slots:
    // ---- the reader ---------------------------------------------------------------

    void missingFileReadsAsDefaults()
    {
        QTemporaryDir dir;
        const SpecialDefinition d = readSpecialReport(dir.filePath("没有.prn"));
        QVERIFY(!d.fileFound);
        // A missing file gives a page of 794 by 1123 with margins of 38, so the usable width is
        // 794 - 38 - 38 = 718.
        QCOMPARE(d.pageWidth, 794);
        QCOMPARE(d.pageHeight, 1123);
        QCOMPARE(d.leftMargin, 38);
        QCOMPARE(d.rightMargin, 38);
        QCOMPARE(d.topMargin, 38);
        QCOMPARE(d.bottomMargin, 38);
        QCOMPARE(d.usableWidth(), 718);
        for (const SpecialBand* b : {&d.pageHeader, &d.title, &d.columnHeader, &d.detail, &d.summary, &d.pageFooter}) {
            QVERIFY(!b->present);
            QCOMPARE(b->height, 0);
            QVERIFY(b->elements.isEmpty());
        }
        QVERIFY(d.detailTables.isEmpty());
    }

    void everyKeyMissingTakesItsDefault()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("r.prn");
        // Bands flagged but without their keys; elements holding only Name
        // (or nothing at all for a figure).
        writeFile(path, "[ReportSetup]\nDetailTableCount=1\nDetailHeaderCount=1\nDetailEndCount=1\n"
                        "[Band]\nHasDetail=1\nHasTitle=1\nHasColumnHeader=1\n"
                        "[Text4Name]\nA=1\n[Text4A]\nName=A\n"
                        "[HLine4Name]\nx=1\ny=1\n"
                        "[Pic2Name]\np=1\n"
                        "[PMemo3Name]\nm=1\n[Label3Name]\nl=1\n"
                        "[DetailTableBand1]\nBandID=7\n[DetailHeaderBand1]\n[DetailEndBand1]\n"
                        "[Stat7Name]\ns=1\n");
        // Section numbers pick the band: 4 the detail band, 2 the title, 3 the column header, and
        // a detail-table band's BandID (7 here) its own elements.
        const SpecialDefinition d = readSpecialReport(path);
        QVERIFY(d.fileFound);
        QVERIFY(d.detail.present && d.title.present && !d.summary.present);
        QCOMPARE(d.detail.height, 0);
        QCOMPARE(d.detail.width, 718);          // DetailW: the usable width
        QCOMPARE(d.detail.pen.width, 1);
        QVERIFY(!d.detail.leftFrame && !d.detail.bottomFrame);
        // HLine4Name holds two keys with no sections of their own, so the detail band gets the
        // text element plus two lines.
        QCOMPARE(d.detail.elements.size(), 3);
        const SpecialElement& t = d.detail.elements.at(0);
        QCOMPARE(t.family, Family::Text);
        QCOMPARE(QRect(QPoint(t.left, t.top), QPoint(t.right, t.bottom)), QRect(QPoint(15, 15), QPoint(100, 60)));
        QCOMPARE(t.right - t.left, 85);
        QCOMPARE(t.bottom - t.top, 45);
        QCOMPARE(t.fontName, QString("宋体"));
        QCOMPARE(t.fontSize, 9);
        QCOMPARE(t.fontColor, 0);
        QCOMPARE(t.alignment, 0);
        QVERIFY(t.fieldName.isEmpty() && t.master);
        // Figures are named by their place in the band's name section.
        QCOMPARE(d.detail.elements.at(1).name, QString("横线1"));
        QCOMPARE(d.detail.elements.at(2).name, QString("横线2"));
        QCOMPARE(d.title.elements.at(0).name, QString("图片1"));
        // The column header draws no memo.
        QCOMPARE(d.columnHeader.elements.size(), 1);
        QCOMPARE(d.columnHeader.elements.at(0).family, Family::Label);
        QCOMPARE(d.detailTables.size(), 1);
        QCOMPARE(d.detailTables.at(0).width, 718);
        QCOMPARE(d.detailTables.at(0).elements.size(), 1);
        // Detail headers and ends read without keys get width 0, unlike detail-table bands, which
        // take the usable width 718.
        QCOMPARE(d.detailHeaders.at(0).width, 0);
        QCOMPARE(d.detailEnds.at(0).width, 0);
        QVERIFY(!d.headerOf(d.detailTables.at(0)));    // HasHeader false
    }

    void numbersAndNames()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("r.prn");
        // Section and key names are read whatever their case; "$" and "0x" mark hexadecimal, so $2
        // is 2, $28 is 40 and 0x10 is 16.
        writeFile(path, "[reportsetup]\nTABLENAME=订单\nDetailTableCount=$2\nDetailHeaderCount=2\n"
                        "[PageSetup]\nPageWidth=$31A\nLeftMargins=0x10\n"
                        "[band]\nhasdetail=$1\n"
                        "[DetailBand]\nDetailH=$28\nPenStyle=2\n"
                        "[Label4Name]\nL=1\n[Label4L]\nName=L\nFontColor=$00FF0000\nAlignment=2\nfsBold=7\n"
                        "[SysData4Name]\nS=1\n[SysData4S]\nDataType=dtdate\nPrefix=前\nPostfix=后\n"
                        "[DetailTableBand1]\nHasHeader=1\nHeaderNo=1\nBandID=7\n"
                        "[DetailTableBand2]\nHasHeader=1\nHeaderNo=0\nBandID=8\n"
                        "[DetailHeaderBand1]\nDetailHeaderH=11\n[DetailHeaderBand2]\nDetailHeaderH=22\n");
        const SpecialDefinition d = readSpecialReport(path);
        QCOMPARE(d.tableName, QString("订单"));
        QCOMPARE(d.pageWidth, 794);
        QCOMPARE(d.leftMargin, 16);
        QCOMPARE(d.detail.height, 40);
        QCOMPARE(d.detail.pen.style, 2);
        QCOMPARE(d.detailTables.size(), 2);
        const SpecialElement& l = d.detail.elements.at(0);
        QCOMPARE(l.fontColor, 0xFF0000);     // blue in the 0x00BBGGRR layout
        // fsBold=7 is not 1 yet still sets bold.
        QVERIFY(l.bold);
        QCOMPARE(l.alignment, 2);
        QCOMPARE(d.headerOf(d.detailTables.at(0))->height, 22);   // HeaderNo 1: the second
        QCOMPARE(d.headerOf(d.detailTables.at(1))->height, 11);   // HeaderNo 0: the first

        // "dtdate" is not a system value: only prefix and postfix show.
        MemoryData data;
        // One master row with no detail rows in either band.
        data.detailRows = {{0, 0}};
        SpecialReport r(d, data);
        QVERIFY(r.prepare());
        QVERIFY(texts(r.page(0)).contains("前后"));
    }

    void gb18030File()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("国标.prn");
        // CRLF line ends and Chinese section, key and value text, all to be read back from GB18030
        // bytes.
        const QString text = "[ReportSetup]\r\nTableName=职工\r\n[Band]\r\nHasTitle=1\r\n[TitleBand]\r\nTitleH=50\r\n"
                             "[Label2Name]\r\n标题=1\r\n[Label2标题]\r\nName=标题\r\nText=职工花名册\r\nFontName=黑体\r\n";
        QStringEncoder gb("GB18030");
        const QByteArray bytes = gb.encode(text);
        // The bytes must not read as UTF-8 text, so the reader passes only by decoding GB18030.
        QVERIFY(!QString::fromUtf8(bytes).contains("职工"));
        writeFile(path, bytes);
        const SpecialDefinition d = readSpecialReport(path);
        QCOMPARE(d.tableName, QString("职工"));
        QCOMPARE(d.title.height, 50);
        QCOMPARE(d.title.elements.size(), 1);
        QCOMPARE(d.title.elements.at(0).text, QString("职工花名册"));
        QCOMPARE(d.title.elements.at(0).fontName, QString("黑体"));
    }

    // ---- the page builder ------------------------------------------------------------

    // Three master rows with two detail-table bands each; page 1 breaks
    // inside the second band of row 1.
    void threeMastersTwoBands()
    {
        MemoryData data;
        data.detailRows = {{2, 10}, {2, 3}, {2, 1}};
        SpecialReport r(twoBandReport(), data);
        QVERIFY(r.prepare());
        QVERIFY(r.problem().isEmpty());
        QCOMPARE(r.pageCount(), 3);
        const QList<Placed> pages = layOutAll(r);
        // Page 1: title 20-50, column header to 70, detail 70-110, header 110, band-0 rows 130 and
        // 150, end 170, then band-1 rows every 20 from 190 to 330; eight fit because the next
        // would start at 350, the footer's top.
        QCOMPARE(describe(pages.at(0)),
                 QString("Title@20 ColumnHeader@50 PageFooter@350 Detail@70 DetailHeader1@110 DetailTable1@130 "
                         "DetailTable1@150 DetailEnd1@170 DetailTable2@190 DetailTable2@210 DetailTable2@230 "
                         "DetailTable2@250 DetailTable2@270 DetailTable2@290 DetailTable2@310 DetailTable2@330"));
        // Page 2 goes on with the rest of row 1's second band: no column
        // header, no detail band, no detail header again.
        QCOMPARE(describe(pages.at(1)),
                 QString("PageHeader@20 PageFooter@350 DetailTable2@40 DetailTable2@60 Detail@80 DetailHeader1@120 "
                         "DetailTable1@140 DetailTable1@160 DetailEnd1@180 DetailTable2@200 DetailTable2@220 "
                         "DetailTable2@240 Detail@260 DetailHeader1@300 DetailTable1@320"));
        // The summary follows the last band placed.
        QCOMPARE(describe(pages.at(2)),
                 QString("PageHeader@20 PageFooter@350 DetailTable1@40 DetailEnd1@60 DetailTable2@80 Summary@100"));
        // Page 2 starts at 40 with row 1's two band-1 rows left over; row 3's detail at 260 needs
        // 40 + 5, 305 ≤ 350, and its header and one row reach 340, where no row of 20 fits; page 1
        // placed 8 of the 10 rows of row 1's second band.
        QCOMPARE(r.pageStarts().at(1).rowsPlaced, 8);
        QCOMPARE(r.pageStarts().at(1).resume, 1);
    }

    // Where the page ends: a master row needs its detail band plus 5, a
    // detail header or end exactly its height, and after every row one more
    // row must fit.
    void fitRules_data()
    {
        // Each row gives the detail height, a detail header height (0 for none), the number of
        // band rows, the end height (0 for none) and the expected first two pages, an empty page2
        // meaning one page only.
        QTest::addColumn<int>("detailH");
        QTest::addColumn<int>("headerH");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("endH");
        QTest::addColumn<QString>("page1");
        QTest::addColumn<QString>("page2");
        // After the column header y = 70; the footer's top is 350.
        QTest::newRow("detail with 5 to spare fits") << 275 << 0 << 0 << 0 << "Title@20 ColumnHeader@50 PageFooter@350 Detail@70" << "";
        QTest::newRow("detail one pixel short of 5") << 276 << 0 << 0 << 0 << "Title@20 ColumnHeader@50 PageFooter@350"
                                                     << "PageHeader@20 ColumnHeader@40 PageFooter@350 Detail@60";
        // Detail 200 -> y 270. A header needs room for its first row too,
        // and no row goes below the footer's top: the page ends instead.
        // (After that row no further row fits: the page ends there, and the
        // next one has nothing left but its fixed bands.)
        QTest::newRow("header with its first row fits") << 200 << 60 << 1 << 0
            << "Title@20 ColumnHeader@50 PageFooter@350 Detail@70 DetailHeader1@270 DetailTable1@330"
            << "PageHeader@20 PageFooter@350";
        // Header 60 from 270 ends at 330 and its row at 350, exactly the footer's top; header 80
        // would end at 350 with no room for a row, so it opens page 2 at 40 and its row follows at
        // 120.
        QTest::newRow("header without room for a row") << 200 << 80 << 1 << 0
            << "Title@20 ColumnHeader@50 PageFooter@350 Detail@70"
            << "PageHeader@20 PageFooter@350 DetailHeader1@40 DetailTable1@120";
        // Detail 270 ends at 340, and a row of 20 would end at 360, past 350.
        QTest::newRow("first row that would reach into the footer") << 270 << 0 << 1 << 0
            << "Title@20 ColumnHeader@50 PageFooter@350 Detail@70"
            << "PageHeader@20 PageFooter@350 DetailTable1@40";
        // Rows of 20 from y 270: after the fourth row y = 350 and no further
        // row fits, so the page ends even though it was the last row; the end
        // band opens page 2.
        QTest::newRow("end band after a full page") << 200 << 0 << 4 << 20
            << "Title@20 ColumnHeader@50 PageFooter@350 Detail@70 DetailTable1@270 DetailTable1@290 DetailTable1@310 DetailTable1@330"
            << "PageHeader@20 PageFooter@350 DetailEnd1@40";
        // Two rows end at 310, where a third would still fit (330 ≤ 350), so the page goes on; an
        // end of 40 ends at 350 and fits, one of 41 ends at 351 and moves.
        QTest::newRow("end band fits exactly") << 200 << 0 << 2 << 40
            << "Title@20 ColumnHeader@50 PageFooter@350 Detail@70 DetailTable1@270 DetailTable1@290 DetailEnd1@310" << "";
        QTest::newRow("end band one too high") << 200 << 0 << 2 << 41
            << "Title@20 ColumnHeader@50 PageFooter@350 Detail@70 DetailTable1@270 DetailTable1@290"
            << "PageHeader@20 PageFooter@350 DetailEnd1@40";
    }
    void fitRules()
    {
        QFETCH(int, detailH);
        QFETCH(int, headerH);
        QFETCH(int, rows);
        QFETCH(int, endH);
        QFETCH(QString, page1);
        QFETCH(QString, page2);
        // The summary and the second detail-table band are dropped so only the first band's rows,
        // header and end matter; header and end are switched on only when given a height.
        SpecialDefinition d = twoBandReport();
        d.summary.present = false;
        d.detail.height = detailH;
        d.detailTables.removeLast();
        d.detailTables[0].hasHeader = headerH > 0;
        d.detailHeaders[0].height = headerH;
        d.detailTables[0].hasFooter = endH > 0;
        d.detailEnds[0].height = endH;
        MemoryData data;
        // Cases with a header always get at least one row.
        data.detailRows = {{headerH > 0 ? std::max(rows, 1) : rows}};
        SpecialReport r(d, data);
        QVERIFY(r.prepare());
        const QList<Placed> pages = layOutAll(r);
        QCOMPARE(describe(pages.at(0)), page1);
        if (page2.isEmpty()) {
            QCOMPARE(r.pageCount(), 1);
        } else {
            // Page 2 is compared only when expected; later pages, such as one left with only fixed
            // bands, are not.
            QVERIFY(r.pageCount() >= 2);
            QCOMPARE(describe(pages.at(1)), page2);
        }
    }

    void pageHeaderOnFirstPage()
    {
        SpecialDefinition d = twoBandReport();
        // With hasFirstPageHeader the page header leads page 1: 20-40, title to 70, column header
        // to 90, detail 90-130, summary at 130; the zero-row detail-table bands place neither
        // their header nor their end.
        d.hasFirstPageHeader = true;
        MemoryData data;
        data.detailRows = {{0, 0}};
        SpecialReport r(d, data);
        QVERIFY(r.prepare());
        r.layOutPage(0);
        QCOMPARE(describe(r.placed()), QString("PageHeader@20 Title@40 ColumnHeader@70 PageFooter@350 Detail@90 Summary@130"));
    }

    // A page starting with a new master row repeats the column header.
    void columnHeaderBeforeMasterRow()
    {
        SpecialDefinition d = twoBandReport();
        // Detail 100 with no detail tables: rows at 70 and 170; the third would need 270 + 105 =
        // 375 > 350, so page 2 takes it below the page header and column header, and the summary
        // follows at 260.
        d.detail.height = 100;
        d.detailTables.clear();
        MemoryData data;
        data.detailRows = {{}, {}, {}, {}};
        SpecialReport r(d, data);
        QVERIFY(r.prepare());
        const QList<Placed> pages = layOutAll(r);
        QCOMPARE(pages.size(), 2);
        QCOMPARE(describe(pages.at(0)), QString("Title@20 ColumnHeader@50 PageFooter@350 Detail@70 Detail@170"));
        QCOMPARE(describe(pages.at(1)),
                 QString("PageHeader@20 ColumnHeader@40 PageFooter@350 Detail@60 Detail@160 Summary@260"));
    }

    // ---- the termination guard ------------------------------------------------------------

    void neverLoops_data()
    {
        // Each case puts one part beyond the page or removes the data; every case must finish with
        // one page and the given problem text rather than keep adding pages.
        QTest::addColumn<int>("case_");
        QTest::addColumn<int>("pages");
        QTest::addColumn<QString>("problem");
        QTest::newRow("detail band taller than the page") << 0 << 1 << "第1条记录在一页中放不下";
        QTest::newRow("detail header that never fits") << 2 << 1 << "第1条记录在一页中放不下";
        QTest::newRow("detail end that never fits") << 3 << 1 << "第1条记录在一页中放不下";
        QTest::newRow("detail row taller than the page") << 6 << 1 << "第1条记录在一页中放不下";
        QTest::newRow("no detail band") << 4 << 1 << "报表没有明细带区";
        QTest::newRow("no master rows") << 5 << 1 << "没有可打印的记录";
    }
    void neverLoops()
    {
        QFETCH(int, case_);
        QFETCH(int, pages);
        QFETCH(QString, problem);
        SpecialDefinition d = twoBandReport();
        d.detailTables.removeLast();
        MemoryData data;
        // Two master rows, each with one row in the single detail-table band.
        data.detailRows = {{1}, {1}};
        switch (case_) {
        // 400 is the whole page height, more than the 330 between the top margin and the footer's
        // top.
        case 0: d.detail.height = 400; break;
        case 2: d.detailHeaders[0].height = 400; break;
        case 3: d.detailEnds[0].height = 400; break;
        case 4: d.detail.present = false; break;
        case 5: data.detailRows.clear(); break;
        // The header is turned off so the row alone is what cannot fit.
        case 6: d.detailTables[0].height = 400; d.detailTables[0].hasHeader = false; break;
        }
        SpecialReport r(d, data);
        // prepare() still succeeds; the trouble is reported through problem().
        QVERIFY(r.prepare());
        QCOMPARE(r.pageCount(), pages);
        QVERIFY2(r.problem().contains(problem), qPrintable(r.problem()));
        // Laying out every page must also come back.
        for (int i = 0; i < r.pageCount(); ++i)
            r.page(i);
    }

    // ---- element boxes and system values -------------------------------------------------

    void elementBoxes()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("r.prn");
        // Left margin 50 and top 30 with a title 60 high put the detail band at 90; band 6 is the
        // page footer, holding page number, page count, master table name and master row number.
        writeFile(path, "[ReportSetup]\nTableName=主\n[PageSetup]\nLeftMargins=50\nTopMargins=30\n"
                        "[Band]\nHasTitle=1\nHasDetail=1\nHasPageFooter=1\n[TitleBand]\nTitleH=60\n"
                        "[DetailBand]\nDetailH=40\nHasLeftFrame=1\nHasRightFrame=1\nHasTopFrame=1\nHasBottomFrame=1\nDetailW=200\n"
                        "[Label2Name]\na=1\nb=1\nc=1\n"
                        "[Label2a]\nText=左\nLeft=10\nTop=5\nRight=110\nBottom=25\n"
                        "[Label2b]\nText=中\nLeft=10\nTop=5\nRight=110\nBottom=25\nAlignment=1\n"
                        "[Label2c]\nText=右\nLeft=10\nTop=5\nRight=110\nBottom=25\nAlignment=2\n"
                        "[Text4Name]\nv=1\n[Text4v]\nFieldName=号\nLeft=0\nTop=0\nRight=40\nBottom=20\n"
                        "[VLine4Name]\nx=1\n[VLine4x]\nLeft=5\nTop=2\nRight=5\nBottom=30\n"
                        "[PageFooterBand]\nPageFooterH=20\n"
                        "[SysData6Name]\nn=1\nc=1\nt=1\nd=1\n"
                        "[SysData6n]\nDataType=dtPageNumber\nPrefix=第\nPostfix=页\n"
                        "[SysData6c]\nDataType=dtPageCount\nPrefix=共\nPostfix=页\n"
                        "[SysData6t]\nDataType=dtMTableName\n"
                        "[SysData6d]\nDataType=dtDetailNo\nPrefix=No.\n");
        MemoryData data;
        // 60 master rows of 40 each; 24 fit on page 1, at 90 to 1010, since a row at 1050 would
        // need 1050 + 45 > 1065.
        for (int i = 0; i < 60; ++i)
            data.detailRows << QList<int>{};
        SpecialReport r(readSpecialReport(path), data);
        QVERIFY(r.prepare());
        // 1123 - 38 - 20 = 1065 is the footer's top; from 90 on 40 a row.
        QCOMPARE(r.pageCount(), 3);
        const ReportPage p1 = r.layOutPage(0);
        // The three labels share one box and differ only in alignment, so each gets the same rect:
        // 50 + 10 + 2 = 62, 30 + 5 + 2 = 37, width 160 - 62 = 98, height 55 - 37 = 18.
        for (const char* t : {"左", "中", "右"}) {
            const ReportItem* it = itemWithText(p1, QString::fromUtf8(t));
            QVERIFY(it);
            QCOMPARE(it->rect, QRectF(62, 37, 98, 18));   // (L+Left+2, T+Top+2) to (L+Right, T+Bottom)
        }
        // Frames of the detail band at 90: the left line one longer.
        QList<QRectF> lines;
        for (const ReportItem& it : p1.items)
            if (it.kind == ReportItem::Line)
                lines << it.rect;
        // The detail band spans x 50 to 250 (DetailW 200) and y 90 to 130; the right frame sits at
        // 249, while top and bottom run the full 50-250.
        QVERIFY(lines.contains(QRectF(QPointF(50, 90), QPointF(50, 131))));
        QVERIFY(lines.contains(QRectF(QPointF(249, 90), QPointF(249, 130))));
        QVERIFY(lines.contains(QRectF(QPointF(50, 90), QPointF(250, 90))));
        QVERIFY(lines.contains(QRectF(QPointF(50, 130), QPointF(250, 130))));
        // The vertical line reaches one past its bottom.
        QVERIFY(lines.contains(QRectF(QPointF(55, 92), QPointF(55, 121))));
        // The field box (0, 0)-(40, 20) of the first master row starts at 50 + 2, 90 + 2 and ends
        // at 90, 110, giving 38 by 18 around its value 1; the vertical line with Left 5 is at x 55
        // from 92 to 121.
        const ReportItem* v = itemWithText(p1, "1");
        QVERIFY(v);
        QCOMPARE(v->rect, QRectF(52, 92, 38, 18));
        // Every page shows its own number, the total of 3 and the master table's name 主.
        for (int i = 0; i < 3; ++i) {
            const QStringList t = texts(r.layOutPage(i));
            QVERIFY(t.contains(QStringLiteral("第%1页").arg(i + 1)));
            QVERIFY(t.contains("共3页"));
            QVERIFY(t.contains("主"));
        }
        // The row number on page 2 is the 0-based master index where that page starts, plus 1.
        QVERIFY(texts(r.layOutPage(1)).contains(QStringLiteral("No.%1").arg(r.pageStarts().at(1).master + 1)));
    }

    // ---- over a database ---------------------------------------------------------------------

    void overDatabase_data() { addEngineRows(); }
    void overDatabase()
    {
        QFETCH(QString, engine);
        TestDb db(engine);
        Connection& c = db.conn();
        // Column types cover text, integer, float, money, date and image, each checked for its
        // printed form below.
        c.exec("Create Table 单(单号 Varchar(10),甲 Integer,乙 Float,价 Money,日 DateTime,图 Image)");
        c.exec("Create Table 行(单号 Varchar(10),品 Varchar(20),量 Integer,额 Float)");
        QImage red(4, 4, QImage::Format_RGB32);
        red.fill(Qt::red);
        QByteArray png;
        {
            QBuffer b(&png);
            red.save(&b, "PNG");
        }
        // The key A'1 holds a quote and its detail rows must still be found; B2 has a null 甲 and
        // no picture.
        c.exec("INSERT INTO 单 VALUES (?,?,?,?,?,?)", {"A'1", 1, 1234.5, 12.5, QDate(2026, 3, 5), png});
        c.exec("INSERT INTO 单 VALUES (?,?,?,?,?,?)", {"B2", QVariant(), 3.0, 7, QDate(2026, 3, 6), QVariant()});
        c.exec("INSERT INTO 单 VALUES (?,?,?,?,?,?)", {"C3", 4, 0.125, 0, QDate(2026, 3, 7), QVariant()});
        for (int i = 0; i < 3; ++i)
            c.exec("INSERT INTO 行 VALUES (?,?,?,?)", {"A'1", QStringLiteral("品%1").arg(i), i + 1, 0.5 * (i + 1)});
        c.exec("INSERT INTO 行 VALUES (?,?,?,?)", {"C3", "独", 7, 2.25});

        setExecutableDir(db.dir());
        setNetPath(QString());
        IniFile ini = dataIni();
        // The section name joins the report's SysName 系统 and TableName 单; the value pairs 行's 单号
        // with 单's 单号.
        ini.writeString("系统单AssoTable", "行", "单号>单号");
        // Sorted by 量 descending, 品2 (量 3) comes before 品0 (量 1).
        ini.writeString("OrderField", "行", "量 DESC");
        const QString path = db.dir() + "单报表.prn";
        writeFile(path, "[ReportSetup]\nSysName=系统\nTableName=单\nDetailTableCount=1\nDetailEndCount=1\n"
                        "[Band]\nHasDetail=1\nHasSummary=1\n[DetailBand]\nDetailH=30\n"
                        "[Text4Name]\n号=1\n乙=1\n价=1\n日=1\n"
                        "[Text4号]\nFieldName=单号\n[Text4乙]\nFieldName=乙\n[Text4价]\nFieldName=价\n[Text4日]\nFieldName=日\n"
                        "[Pic4Name]\n图=1\n[Pic4图]\nSource=数据库\nFieldName=图\n"
                        "[DetailTableBand1]\nTableName=行\nDetailTableH=20\nBandID=7\nHasFooter=1\nEndNo=0\n"
                        "[Text7Name]\n品=1\n[Text7品]\nTableName=行\nFieldName=品\n"
                        "[DetailEndBand1]\nDetailEndH=20\nBandID=8\n"
                        "[Stat8Name]\n个=1\n和=1\n[Stat8个]\nStatType=stCOUNT\nFieldName=额\n[Stat8和]\nStatType=stSUM\nFieldName=额\n"
                        "[SummaryBand]\nSummaryH=30\n"
                        "[Stat5Name]\n个=1\n和=1\n均=1\n小=1\n[Stat5个]\nStatType=stCOUNT\nFieldName=乙\n"
                        "[Stat5和]\nStatType=stSUM\nFieldName=乙\n[Stat5均]\nStatType=stAVG\nFieldName=甲\n"
                        "[Stat5小]\nStatType=stMIN\nFieldName=乙\n");
        // Master rows come from an open DataSet in 单号 order; DataSetSpecialData supplies the
        // detail rows and statistics for the report.
        DataSet ds(&c);
        ds.setSql("Select * From 单 Order By 单号");
        ds.open();
        const SpecialDefinition def = readSpecialReport(path);
        DataSetSpecialData data(&c, &ds, def, QString(), dataIni().fileName());
        SpecialReport r(def, data);
        QVERIFY2(r.prepare(), qPrintable(r.problem()));
        QCOMPARE(r.pageCount(), 1);
        const ReportPage p = r.layOutPage(0);
        const QStringList t = texts(p);
        // Values: "0.##" for floats, the plain text for money and dates.
        for (const char* want : {"A'1", "1234.5", "12.5", "2026-03-05", "3", "0.13", "C3"})
            QVERIFY2(t.contains(QString::fromUtf8(want)), qPrintable(t.join('|') + " lacks " + want));
        // Detail rows in the table's default order, bound to each master row.
        const int p2 = int(t.indexOf("品2")), p0 = int(t.indexOf("品0"));
        QVERIFY(p2 >= 0 && p0 > p2);
        QVERIFY(t.contains("独"));
        // The end band counts the first numeric column (量) of the master's rows.
        const int sum1 = int(t.indexOf("3", t.indexOf("品0")));
        QVERIFY(sum1 > 0);
        QCOMPARE(t.at(sum1 + 1), QString("3"));      // 0.5 + 1 + 1.5
        const int sum3 = int(t.indexOf("独"));
        // C3 has one row, with 额 2.25.
        QCOMPARE(t.at(sum3 + 1), QString("1"));
        QCOMPARE(t.at(sum3 + 2), QString("2.25"));
        // The summary: COUNT of 甲 (the first numeric column, one null) for
        // stCOUNT on 乙; SUM 1237.625 -> "1237.63"; AVG of 甲 2.5; MIN 0.125 -> "0.13".
        const int s = int(t.indexOf("1237.63"));
        QVERIFY2(s > 0, qPrintable(t.join('|')));
        // The count sits just before the sum, then AVG and MIN follow in the order the summary
        // lists them.
        QCOMPARE(t.at(s - 1), QString("2"));
        QCOMPARE(t.at(s + 1), QString("2.5"));
        QCOMPARE(t.at(s + 2), QString("0.13"));
        // The picture field of row 1.
        int pictures = 0;
        // Only A'1 has an image; the null images of B2 and C3 add no Picture item, and the 4 by 4
        // red PNG must decode back to red.
        for (const ReportItem& it : p.items)
            if (it.kind == ReportItem::Picture) {
                ++pictures;
                QCOMPARE(it.picture.pixelColor(1, 1), QColor(Qt::red));
            }
        QCOMPARE(pictures, 1);

        // The PDF keeps text as text.
        QTemporaryDir out;
        // Written in any case; the text check runs only when pdftotext gives output.
        QVERIFY(writePdf(r, out.filePath("r.pdf")));
        const QString pdf = pdfText(out.filePath("r.pdf"));
        if (!pdf.isEmpty())
            QVERIFY2(pdf.contains("1237.63") && pdf.contains("品1"), qPrintable(pdf));
    }

    // The demo's report of 订单: every band kind, two detail-table bands
    // with headers and ends, statistics, system values and a picture.
    void demoReport_data() { addEngineRows(); }
    void demoReport()
    {
        QFETCH(QString, engine);
        TestDb db(engine);
        Connection& c = db.conn();
        demo::installDemoTables(c);
        setExecutableDir(db.dir());
        setNetPath(QString());
        {
            IniFile ini = dataIni();
            demo::writeDemoConfig(ini);
        }
        // The demo report files go into dataDir(), and the data ini lists 订单报表 under 订单Report.
        QVERIFY(demo::writeDemoReports(dataDir()));
        QCOMPARE(dataIni().readSection("订单Report"), QStringList{"订单报表"});
        const SpecialDefinition def = readSpecialReport(dataDir() + "订单报表.prn");
        QCOMPARE(def.detailTables.size(), 2);
        QCOMPARE(def.title.elements.at(0).fontColor, 0x800000);   // "$00800000"
        DataSet ds(&c);
        ds.setSql("Select * From 订单 Order By 订单号");
        ds.open();
        DataSetSpecialData data(&c, &ds, def, QString(), dataIni().fileName());
        SpecialReport r(def, data);
        QVERIFY2(r.prepare(), qPrintable(r.problem()));
        QVERIFY2(r.problem().isEmpty(), qPrintable(r.problem()));
        QVERIFY(r.pageCount() > 3);
        const QStringList first = texts(r.page(0));
        const int orders = c.scalar("SELECT COUNT(*) FROM 订单").toInt();
        QVERIFY(first.contains("订 单 报 表"));
        QVERIFY(first.contains(QStringLiteral("共%1张订单").arg(orders)));
        QVERIFY(first.contains("主表：订单"));
        QVERIFY(first.contains("第1页"));
        // Page 1 already prints the final page count.
        QVERIFY(first.contains(QStringLiteral("，共%1页").arg(r.pageCount())));
        QVERIFY(first.contains("本单合计："));
        QVERIFY(first.contains("（订单明细）"));
        QVERIFY(!first.contains("不画"));
        int pictures = 0;
        for (const ReportItem& it : r.page(0).items)
            pictures += it.kind == ReportItem::Picture && !it.picture.isNull();
        QCOMPARE(pictures, 1);
        // Page 2 on has the page header, never the title.
        const QStringList second = texts(r.page(1));
        QVERIFY(second.contains("销售管理 · 订单报表（续）"));
        QVERIFY(!second.contains("订 单 报 表"));
        // The summary on the last page: the total of every order.
        const QStringList last = texts(r.page(r.pageCount() - 1));
        QVERIFY(last.contains("全部订单合计"));
        // formatStat gives the text the report uses for a statistic, here for SUM(总金额) over every
        // order.
        QVERIFY(last.contains(formatStat(c.scalar("SELECT SUM(总金额) FROM 订单"))));

        {
            TPrintReporForm form(r);
            form.showNormal();
            form.resize(900, 700);
            // lastPage() moves to the last page, so the caption shows the page count twice.
            form.lastPage();
            QCOMPARE(form.windowTitle(), QStringLiteral("打印预览，共%1页，现在是%1页").arg(r.pageCount()));
            shot(&form, "special_demo_preview_" + engine);
        }
        QTemporaryDir out;
        // The PDF goes to TESS_SHOTS when set, otherwise to the temporary folder, so it is always
        // written and checked.
        const QString dir = qEnvironmentVariable("TESS_SHOTS", out.path());
        const QString pdf = dir + "/special_demo_" + engine + ".pdf";
        QVERIFY(writePdf(r, pdf));
        renderPage(r, 0, 96).save(dir + "/special_demo_" + engine + "_page1.png");
        const QString text = pdfText(pdf);
        if (!text.isEmpty()) {
            QVERIFY(text.contains("全部订单合计"));
            QVERIFY(text.contains(QStringLiteral("第%1页").arg(r.pageCount())));
        }
    }

    // Picture files: the extension picks the decoder (".BMP", ".JPG",
    // ".JPGE" in any case); others draw nothing; a file that cannot be read
    // is told before anything is laid out. A bare name is looked for beside
    // the report file.
    void pictureFiles_data()
    {
        // Each row gives the file name, the format it is saved in (empty: not written, text: plain
        // bytes), whether a picture is drawn, and the expected problem text.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<bool>("drawn");
        QTest::addColumn<QString>("problem");
        QTest::newRow("bitmap") << "标志.bmp" << QByteArray("BMP") << true << "";
        QTest::newRow("jpeg as .Jpg") << "标志.Jpg" << QByteArray("JPG") << true << "";
        QTest::newRow(".jpeg draws nothing") << "标志.jpeg" << QByteArray("JPG") << false << "";
        QTest::newRow("missing file") << "没有.bmp" << QByteArray() << false << "不能打开图片文件";
        QTest::newRow("not a picture") << "坏.bmp" << QByteArray("text") << false << "不能打开图片文件";
    }
    void pictureFiles()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, format);
        QFETCH(bool, drawn);
        QFETCH(QString, problem);
        QTemporaryDir dir;
        // Only the text case writes bytes that are no picture; an empty format leaves the file
        // missing.
        if (format == "text") {
            writeFile(dir.filePath(file), "no picture here");
        } else if (!format.isEmpty()) {
            QImage img(8, 8, QImage::Format_RGB32);
            img.fill(Qt::blue);
            QVERIFY(img.save(dir.filePath(file), format.constData()));
        }
        const QString path = dir.filePath("r.prn");
        // The picture names a bare file, which sits beside r.prn in the same folder.
        writeFile(path, ("[ReportSetup]\nTableName=主\n[Band]\nHasTitle=1\nHasDetail=1\n[TitleBand]\nTitleH=80\n"
                         "[DetailBand]\nDetailH=20\n[Pic2Name]\np=1\n[Pic2p]\nSource=文件\nFileName=" + file + "\n")
                            .toUtf8());
        MemoryData data;
        data.detailRows = {{}};
        SpecialReport r(readSpecialReport(path), data);
        // prepare() fails exactly when a problem is expected, and then there is nothing drawn to
        // check.
        QCOMPARE(r.prepare(), problem.isEmpty());
        QVERIFY2(r.problem().contains(problem), qPrintable(r.problem()));
        if (!problem.isEmpty())
            return;
        int pictures = 0;
        for (const ReportItem& it : r.page(0).items)
            if (it.kind == ReportItem::Picture) {
                ++pictures;
                QCOMPARE(it.rect, QRectF(QPointF(53, 53), QPointF(138, 98)));   // (15,15)-(100,60) from the margins
            }
        QCOMPARE(pictures, drawn ? 1 : 0);
    }

    // A field an element names that the table lacks stops the report before
    // anything is laid out.
    void unknownFieldIsTold()
    {
        MemoryData data;
        data.detailRows = {{}};
        SpecialDefinition d = twoBandReport();
        // An element naming a field absent from MemoryData's single column 号.
        SpecialElement e;
        e.family = Family::Text;
        e.name = "甲";
        e.fieldName = "没有的字段";
        d.detail.elements << e;
        SpecialReport r(d, data);
        QVERIFY(!r.prepare());
        // The message names element, field and table, and ends with two spaces.
        QCOMPARE(r.problem(), QString("报表元素“甲”的字段“没有的字段”在表“主”中不存在！  "));
    }

    // The preview's caption and page-by-page printing with the question: No
    // for page 2 prints page 1 only.
    void printOneJobPerPage()
    {
        MemoryData data;
        data.detailRows = {{2, 10}, {2, 3}, {2, 1}};
        // The same three-page data as threeMastersTwoBands.
        SpecialReport r(twoBandReport(), data);
        QVERIFY(r.prepare());
        PromptGuard prompts;
        TPrintReporForm form(r);
        // The caption counts pages from 1 and follows nextPage().
        QCOMPARE(form.windowTitle(), QString("打印预览，共3页，现在是1页"));
        form.nextPage();
        QCOMPARE(form.windowTitle(), QString("打印预览，共3页，现在是2页"));
        form.showNormal();
        form.resize(700, 560);
        shot(&form, "special_preview");
        QTemporaryDir dir;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("p.pdf"));
        // Answers are used in order: Yes for page 1, No for page 2, so printing stops after one
        // page.
        prompts->plan(Answer::Yes);
        prompts->plan(Answer::No);
        QCOMPARE(form.printPages(printer), 1);
        QCOMPARE(prompts->texts().at(0), QString("共3页，现在要打印第1页"));
        QCOMPARE(prompts->texts().at(1), QString("共3页，现在要打印第2页"));
        QCOMPARE(prompts->calls.at(1).caption, QString("警告  "));
        QCOMPARE(prompts->calls.at(1).buttons, Buttons::YesNo);
        // Each printed page goes to its own file, the output name with -page number added, so only
        // p-1.pdf exists.
        QVERIFY(QFileInfo::exists(dir.filePath("p-1.pdf")));
        QVERIFY(!QFileInfo::exists(dir.filePath("p-2.pdf")));
        QCOMPARE(form.currentPage(), 1);
    }
};

QTEST_MAIN(TestSpecialReport)
#include "tst_specialreport.moc"
