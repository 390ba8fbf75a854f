// Column reports: band positions, pagination, stored column choices, the
// setup window's refusals, and reports over real rows on both engines,
// written to PDF.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include "common/dataset.h"
#include "common/inifile.h"
#include "common/paths.h"
#include "runtime/reports/columnreport.h"
#include "runtime/reports/printforms.h"
#include "runtime/reports/reportpreview.h"
#include "support/scriptedprompts.h"
#include "support/shots.h"
#include "support/testdb.h"

using namespace tess;
using namespace tess::reports;
using namespace tess::test;

namespace {

// Builds n two-cell rows: "张" plus the 1-based index, then i*10. For example, n = 3 gives 张1/0,
// 张2/10, 张3/20. pageCount relies on the last row's text being 张n.
QList<QStringList> numberedRows(int n)
{
    QList<QStringList> rows;
    for (int i = 0; i < n; ++i)
        rows << QStringList{QStringLiteral("张%1").arg(i + 1), QString::number(i * 10)};
    return rows;
}

// Two columns over the two cells that numberedRows gives each row, 100 and 80 wide.
QList<PrintColumn> twoColumns()
{
    return {PrintColumn{"姓名", 0, 100}, PrintColumn{"工资", 1, 80}};
}

// Keeps only non-empty Text items, in page order. Tests can then check captions and find cells by
// their offset from a heading, as reportOfRows does with indexOf("序号") + 6.
QStringList texts(const ReportPage& p)
{
    QStringList out;
    for (const ReportItem& it : p.items)
        if (it.kind == ReportItem::Text && !it.text.isEmpty())
            out << it.text;
    return out;
}

// Returns an empty string when pdftotext is not on the path, and callers then skip their text
// checks. "-" sends the text to standard output, and pdftotext separates pages with form feeds.
QString pdfText(const QString& pdf)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        return {};
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// 职工 with five fields and n rows.
void makeStaff(Connection& c, int n)
{
    // Odd ids get 销售部 and even ids get a name with an apostrophe, passed as a bound value. Salary
    // is 1000.5 + i, so row 19 holds 1019.5. The birthday day is 1 + i % 28, zero-padded: i = 27
    // gives 1990-01-28 and i = 28 gives 1990-01-01.
    c.exec("Create Table 职工(编号 Integer,姓名 Varchar(20),部门 Varchar(20),工资 Money,生日 DateTime)");
    c.withWriteLock("职工", [&] {
        for (int i = 1; i <= n; ++i)
            c.exec("INSERT INTO 职工 VALUES (?,?,?,?,?)",
                   {i, QStringLiteral("职工%1").arg(i), i % 2 ? QStringLiteral("销售部") : QStringLiteral("O'Brien部"),
                    1000.5 + i, QStringLiteral("1990-01-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0'))});
    });
}

// Field names and captions are in the same order, and two captions differ from their fields, which
// lets storedChoice tell caption from field. ds is null where only the setup window's storage is
// exercised.
PrintInput staffInput(DataSet* ds)
{
    return PrintInput{{"编号", "姓名", "部门", "工资", "生日"}, {"编号", "姓名", "所在部门", "工资", "出生日期"}, ds};
}

} // namespace

class TestColumnReport : public QObject {
    Q_OBJECT

private slots:
    // The row band starts at the gap and steps by width plus gap: without 序号, lefts are 5, 5+100+5
    // = 110 and 110+80+5 = 195. With 序号, the 50-wide number column sits at 5 and the data columns
    // start at 5+50+5 = 60. Detail lefts keep the same steps from further right: 55 without 序号,
    // 120 with it.
    void positions_data()
    {
        QTest::addColumn<bool>("number");
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<int>("numberLeft");
        QTest::addColumn<QList<int>>("lefts");
        QTest::addColumn<QList<int>>("detailLefts");
        QTest::newRow("without 序号") << false << QList<int>{100, 80, 60} << -1 << QList<int>{5, 110, 195}
                                     << QList<int>{55, 160, 245};
        QTest::newRow("with 序号") << true << QList<int>{100, 80, 60} << 5 << QList<int>{60, 165, 250}
                                  << QList<int>{120, 225, 310};
        QTest::newRow("one column") << true << QList<int>{30} << 5 << QList<int>{60} << QList<int>{120};
    }
    void positions()
    {
        QFETCH(bool, number);
        QFETCH(QList<int>, widths);
        QFETCH(int, numberLeft);
        QFETCH(QList<int>, lefts);
        QFETCH(QList<int>, detailLefts);
        const ColumnPositions p = rowBandPositions(number, 50, widths, 5);
        QCOMPARE(p.numberLeft, numberLeft);
        QCOMPARE(p.lefts, lefts);
        QCOMPARE(detailBandPositions(number, widths, 5), detailLefts);
    }

    // Twenty columns are offered but only kMaxPrintColumns positions come back. On the built page
    // 列17 is still shown and 列18 is not.
    void seventeenColumns()
    {
        QList<int> widths(20, 30);
        QCOMPARE(rowBandPositions(false, 50, widths, 5).lefts.size(), kMaxPrintColumns);
        QList<PrintColumn> cols;
        for (int i = 0; i < 20; ++i)
            cols << PrintColumn{QStringLiteral("列%1").arg(i + 1), 0, 30};
        ColumnReport r(ColumnReportOptions(), cols, listRows(numberedRows(1)));
        const QStringList t = texts(r.page(0));
        QVERIFY(t.contains("列17"));
        QVERIFY(!t.contains("列18"));
    }

    void pageCount_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("signOff");
        QTest::addColumn<bool>("pageNumber");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<int>("pages");
        // A4 portrait inside 10 mm margins: 1046.9 px; title 40, header 30,
        // rows 50: 19 rows on the first page, 20 on the others.
        QTest::newRow("empty") << 0 << QString() << false << false << 1;
        QTest::newRow("first page full") << 19 << QString() << false << false << 1;
        QTest::newRow("one more") << 20 << QString() << false << false << 2;
        // Page one holds 40 + 30 + 19*50 = 1020 px, which fits in 1046.9, while a 20th row would
        // need 1070. Later pages take 30 + 20*50 = 1030. So 100 rows give 19 + 4*20 = 99 on five
        // pages, with the last row on a sixth.
        QTest::newRow("hundred") << 100 << QString() << false << false << 6;
        // The sign-off line needs room after the last row: 19 rows fill page one, so it moves to
        // page two, while 18 rows leave space. The page number behaves the same way.
        QTest::newRow("sign-off needs a page") << 19 << "制表：张三" << false << false << 2;
        QTest::newRow("sign-off fits") << 18 << "制表：张三" << false << false << 1;
        QTest::newRow("page numbers") << 19 << QString() << true << false << 2;
        QTest::newRow("landscape") << 100 << QString() << false << true << 8;
    }
    void pageCount()
    {
        QFETCH(int, rows);
        QFETCH(QString, signOff);
        QFETCH(bool, pageNumber);
        QFETCH(bool, landscape);
        QFETCH(int, pages);
        ColumnReportOptions o;
        o.signOff.text = signOff;
        o.pageNumber = pageNumber;
        o.page.orientation = landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
        ColumnReport r(o, twoColumns(), listRows(numberedRows(rows)));
        QCOMPARE(r.pageCount(), pages);
        // Every row is on exactly one page, numbered in order.
        QStringList numbers;
        // Collects every cell starting with 张 across all pages, so a duplicated or dropped row
        // changes the count or the last value.
        for (int i = 0; i < r.pageCount(); ++i) {
            const ReportPage p = r.page(i);
            for (const ReportItem& it : p.items)
                if (it.text.startsWith("张"))
                    numbers << it.text;
        }
        QCOMPARE(numbers.size(), rows);
        // Skipped for zero rows, where numbers is empty.
        if (rows)
            QCOMPARE(numbers.last(), QStringLiteral("张%1").arg(rows));
        const QStringList last = texts(r.page(pages - 1));
        // The sign-off is printed with three trailing spaces and only on the last page. An empty
        // sign-off must not appear at all.
        QCOMPARE(last.contains(signOff + "   "), !signOff.isEmpty());
        QCOMPARE(last.contains(QStringLiteral("第 %1 页").arg(pages)), pageNumber);
    }

    // Grid column 1 holds the caption and column 2 the width. Printm1 maps 1-based keys to 0-based
    // field positions, and Printm2 maps them to widths. The executable directory points at a
    // temporary directory here and is cleared at the end.
    void storedChoice()
    {
        QTemporaryDir dir;
        setExecutableDir(dir.path() + "/");
        PromptGuard p;
        {
            // Scoped so the IniFile object is destroyed before the form reads the file.
            IniFile ini = exeIni();
            for (int k = 1; k <= 5; ++k) {
                ini.writeString("Printm1", QString::number(k), "0");
                ini.writeString("Printm2", QString::number(k), "100");
            }
        }
        {
            // Deleting row 4 leaves three chosen rows to save. Row 2 gets width 120 and the rest
            // keep 100.
            TPrintForm f(staffInput(nullptr));
            f.columns->clearAll();
            f.columns->selectAll();
            f.columns->deleteRow(4);
            f.columns->setText(2, 2, "120");
            f.saveButton->click();
        }
        IniFile ini = exeIni();
        QCOMPARE(ini.readSection("Printm1"), QStringList({"1", "2", "3"}));
        QCOMPARE(ini.readSectionValues("Printm1"), QStringList({"1=0", "2=1", "3=2"}));
        QCOMPARE(ini.readSectionValues("Printm2"), QStringList({"1=100", "2=120", "3=100"}));
        {
            TPrintForm f(staffInput(nullptr));
            QCOMPARE(f.columns->chosenCount(), 3);
            QCOMPARE(f.columns->text(2, 1), QString("姓名"));
            QCOMPARE(f.columns->text(2, 2), QString("120"));
            QCOMPARE(f.columns->text(3, 1), QString("所在部门"));
        }
        // A stored position the table no longer has ends the list there.
        ini.writeString("Printm1", "2", "9");
        {
            TPrintForm f(staffInput(nullptr));
            QCOMPARE(f.columns->chosenCount(), 1);
        }
        // The master-detail sections are named after the table and the tab.
        {
            // Sections are named table + detail caption + suffix, here 订单订单明细Printd1 and
            // 订单订单明细Printm2.
            MasterDetailInput in;
            in.masterNames = {"单号", "客户"};
            in.masterAliases = {"单号", "客户"};
            in.table = "订单";
            in.detailCaption = "订单明细";
            in.detailTitles = {"商品", "数量"};
            TPrintForm2 f(in);
            f.allButton->click();
            f.saveButton->click();
            QCOMPARE(exeIni().readSectionValues("订单订单明细Printd1"), QStringList({"1=0", "2=1"}));
            QCOMPARE(exeIni().readSectionValues("订单订单明细Printm2"), QStringList({"1=100", "2=100"}));
        }
        setExecutableDir(QString());
    }

    // previewHook records where 工资 falls in page 0's texts, or -1 when it is absent. shown counts
    // how many previews opened.
    void setupRefusals()
    {
        QTemporaryDir dir;
        setExecutableDir(dir.path() + "/");
        TestDb db;
        makeStaff(db.conn(), 5);
        DataSet ds(&db.conn());
        ds.setSql("Select * From 职工");
        ds.open();
        PromptGuard p;
        TPrintForm f(staffInput(&ds));
        int shown = 0;
        QList<int> columnsShown;
        f.previewHook = [&](PageSource& src) {
            ++shown;
            columnsShown << texts(src.page(0)).indexOf("工资");
        };
        f.previewButton->click();
        // The trailing spaces are part of the expected prompt text.
        QCOMPARE(p->lastText(), QString("没有设置打印字段！  "));
        QCOMPARE(p->lastCaption(), QString("没有设置打印字段  "));
        QCOMPARE(shown, 0);

        f.columns->selectAll();
        f.columns->setText(2, 2, "abc");
        f.previewButton->click();
        // A width that is not an integer is refused with a prompt, and no preview opens.
        QCOMPARE(p->lastText(), QString("“abc”不是有效的整数值"));
        QCOMPARE(shown, 0);

        f.columns->setText(2, 2, "100");
        f.previewButton->click();
        QCOMPARE(shown, 1);
        QVERIFY(columnsShown.last() >= 0);
        // An empty margin: the report shows without the new column choice.
        f.columns->deleteRow(4);
        f.columns->deleteRow(5);
        // Ctrl+A then Delete empties the left margin through the keyboard.
        QTest::keyClick(f.leftEdit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(f.leftEdit, Qt::Key_Delete);
        f.previewButton->click();
        QCOMPARE(shown, 2);
        QVERIFY(columnsShown.last() >= 0);
        QTest::keyClicks(f.leftEdit, "20");
        f.previewButton->click();
        // With margin 20 the new choice applies and 工资 is gone. With the empty margin before, the
        // previous all-five choice was still shown.
        QCOMPARE(columnsShown.last(), -1);
        setExecutableDir(QString());
    }

    // addEngineRows supplies the engine column, so each case runs once per database engine.
    void reportOfRows_data() { addEngineRows(); }
    void reportOfRows()
    {
        QFETCH(QString, engine);
        QTemporaryDir dir;
        setExecutableDir(dir.path() + "/");
        TestDb db(engine);
        // 45 rows with the page number on: 18 + 19 fill two pages and 8 remain for the third.
        makeStaff(db.conn(), 45);
        DataSet ds(&db.conn());
        ds.setSql("Select * From 职工 order by 编号");
        ds.open();
        PromptGuard p;
        TPrintForm f(staffInput(&ds));
        f.columns->selectAll();
        f.ymCheckBox->setChecked(true);
        // Chinese arrives through the input method as committed text.
        f.lkEdit->insert("制表：");
        // The Latin part with the apostrophe is typed key by key after the inserted Chinese.
        QTest::keyClicks(f.lkEdit, "O'Brien");
        f.btEdit->clear();
        f.btEdit->insert("职工名册");
        shot(&f, "printform_" + engine);
        std::unique_ptr<ColumnReport> r = f.buildReport();
        QCOMPARE(r->pageCount(), 3);   // 18 rows, then 19 per page with the page number
        const QStringList second = texts(r->page(1));
        // The header is 序号 plus five captions, so six items on is the first row's number. On page
        // two that is 19, since page one held 18.
        QCOMPARE(second.at(second.indexOf("序号") + 6), QString("19"));
        QVERIFY(second.contains("职工19"));
        QVERIFY(second.contains("O'Brien部"));
        QVERIFY(second.contains("1019.5"));
        QVERIFY(second.contains("第 2 页"));
        // The sign-off keeps its three trailing spaces and lands on the last page.
        QVERIFY(texts(r->page(2)).contains("制表：O'Brien   "));
        const QString pdf = dir.filePath("职工.pdf");
        QVERIFY(writePdf(*r, pdf));
        const QString text = pdfText(pdf);
        // Empty when pdftotext is missing, and the PDF checks are then skipped.
        if (!text.isEmpty()) {
            // Text stays text, Chinese included.
            QVERIFY(text.contains("职工名册"));
            QVERIFY(text.contains("职工45"));
            // One form feed per page, giving three for three pages.
            QCOMPARE(text.count("\f"), 3);
        }
        if (!qEnvironmentVariable("TESS_SHOTS").isEmpty())
            renderPage(*r, 0, 96).save(qEnvironmentVariable("TESS_SHOTS") + "/report_page1_" + engine + ".png");
        // The preview: navigation keeps to the pages there are.
        ReportPreview preview(*r, "职工名册");
        // currentPage is 0-based and stays within 0..2 when moving past either end. pageText shows
        // the 1-based page and the total.
        preview.lastPage();
        QCOMPARE(preview.currentPage(), 2);
        preview.nextPage();
        QCOMPARE(preview.currentPage(), 2);
        QCOMPARE(preview.pageText(), QString("第 3 页 / 共 3 页"));
        preview.firstPage();
        preview.priorPage();
        QCOMPARE(preview.currentPage(), 0);
        shot(&preview, "preview_" + engine);
        setExecutableDir(QString());
    }

    void masterDetail_data() { addEngineRows(); }
    void masterDetail()
    {
        QFETCH(QString, engine);
        QTemporaryDir dir;
        setExecutableDir(dir.path() + "/");
        TestDb db(engine);
        Connection& c = db.conn();
        c.exec("Create Table 订单(单号 Varchar(10),客户 Varchar(20))");
        c.exec("Create Table 订单明细(单号 Varchar(10),商品 Varchar(20),数量 Integer)");
        // Orders D1, D2 and D3 get 0, 2 and 60 detail lines, and D2's customer has an apostrophe.
        const int lines[] = {0, 2, 60};
        for (int m = 0; m < 3; ++m) {
            const QString no = QStringLiteral("D%1").arg(m + 1);
            c.exec("INSERT INTO 订单 VALUES (?,?)", {no, m == 1 ? QString("O'Brien") : QStringLiteral("客户%1").arg(m)});
            for (int l = 0; l < lines[m]; ++l)
                c.exec("INSERT INTO 订单明细 VALUES (?,?,?)", {no, QStringLiteral("商品%1").arg(l + 1), l + 1});
        }
        DataSet masters(&c);
        masters.setSql("Select * From 订单 order by 单号");
        masters.open();
        MasterDetailInput in;
        in.masterNames = {"单号", "客户"};
        in.masterAliases = {"订单号", "客户"};
        in.table = "订单";
        in.detailCaption = "订单明细";
        in.detailTitles = {"单号", "商品", "数量"};
        in.masters = &masters;
        in.masterLink = "单号";
        int queries = 0;
        // Returns the requested fields, as strings in the order asked, for one order's link value.
        // queries counts the calls so repeated fetching can be bounded.
        in.detailRows = [&](const QStringList& fields, const QString& link) {
            ++queries;
            QList<QStringList> out;
            QSqlQuery q = c.select("SELECT " + fields.join(',') + " FROM 订单明细 WHERE 单号 = ? ORDER BY 数量", {link});
            while (q.next()) {
                QStringList r;
                for (int i = 0; i < fields.size(); ++i)
                    r << q.value(i).toString();
                out << r;
            }
            return out;
        };
        PromptGuard p;
        TPrintForm2 f(in);
        f.masterColumns->selectAll();
        f.detailColumns->selectAll();
        // The grid is rebuilt by hand below: rows 1 and 2 give captions 商品 and 数量 with widths 100
        // and 60.
        f.detailColumns->deleteRow(1);   // rows from row 1 only: none printed
        f.detailColumns->clearAll();
        f.detailColumns->setText(1, 0, "1");
        f.detailColumns->setText(1, 1, "商品");
        f.detailColumns->setText(1, 2, "100");
        f.detailColumns->setText(1, 3, "1");
        f.detailColumns->setText(2, 0, "2");
        f.detailColumns->setText(2, 1, "数量");
        f.detailColumns->setText(2, 2, "60");
        f.detailColumns->setText(2, 3, "2");
        std::unique_ptr<MasterDetailReport> r = f.buildReport();
        // -1 means the count is not known yet, because pages are laid out only as they are asked
        // for.
        QCOMPARE(r->pageCount(), -1);   // laid out as the pages are asked for
        QVERIFY(r->hasPage(0));
        const QStringList first = texts(r->page(0));
        QVERIFY(first.contains("订单号"));
        QVERIFY(first.contains("D1"));
        QVERIFY(first.contains("O'Brien"));
        // D1 has no lines, so D2's two lines already appear on page 0.
        QVERIFY(first.contains("商品2"));
        // After laying out everything the count is known, and the pages must hold every detail
        // line once.
        QVERIFY(r->layoutAll({}));
        const int pages = r->pageCount();
        QVERIFY(pages >= 2);
        QStringList all;
        for (int i = 0; i < pages; ++i)
            all += texts(r->page(i));
        QCOMPARE(all.count("商品60"), 1);
        // 0 + 2 + 60 = 62 product cells in all, with 商品60 printed once, so no line is repeated
        // across a page break.
        QCOMPARE(all.filter(QRegularExpression("^商品\\d+$")).size(), 62);
        // Detail fetching may repeat, but it stays within three queries per page plus a small
        // allowance.
        QVERIFY(queries <= 3 * (pages + 2));
        const QString pdf = dir.filePath("订单.pdf");
        QVERIFY(writePdf(*r, pdf));
        if (!qEnvironmentVariable("TESS_SHOTS").isEmpty())
            renderPage(*r, 0, 96).save(qEnvironmentVariable("TESS_SHOTS") + "/masterdetail_" + engine + ".png");
        setExecutableDir(QString());
    }
};

// QTEST_MAIN makes the test binary's main and runs each private slot in turn, with its _data rows.
QTEST_MAIN(TestColumnReport)
#include "tst_columnreport.moc"
