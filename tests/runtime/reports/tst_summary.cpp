// 汇总报表 and 图表分析: the statements, grouped and ungrouped results with
// their footer, condition rows, month grouping without a shared scratch
// table, the grid printout and the chart, on both engines.
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include "common/dataset.h"
#include "common/inifile.h"
#include "common/paths.h"
#include "runtime/reports/summary.h"
#include "support/scriptedprompts.h"
#include "support/shots.h"
#include "support/testdb.h"

using namespace tess;
using namespace tess::reports;
using namespace tess::test;

namespace {

// Four rows over three departments, one of them named with a quote, with dates in three months
// across two years.
void makeSales(TestDb& db)
{
    Connection& c = db.conn();
    c.exec("Create Table 销售(部门 Varchar(20),日期 DateTime,金额 Money,数量 Integer,备注 Varchar(20))");
    const char* rows[] = {"'一部','2005-03-09 10:00:00',100,1,'a'", "'一部','2005-03-20',50.5,2,'b'",
                          "'二部','2005-12-01',200,3,'O''Brien'", "'O''Brien','2006-01-15',10,4,NULL"};
    for (const char* r : rows)
        c.exec(QStringLiteral("INSERT INTO 销售 VALUES (%1)").arg(QString::fromUtf8(r)));
    // The data ini is found through the executable dir, which is pointed at the test database's
    // directory. The two entries under 销售管理Table become the forms' table list, although only 销售
    // exists as a table.
    setExecutableDir(db.dir());
    setNetPath(QString());
    IniFile ini = dataIni();
    ini.writeString("销售管理Table", "销售", "1");
    ini.writeString("销售管理Table", "空表", "1");
}

// Checks each item whose text is in names and unchecks every other one, so each call replaces the
// previous selection instead of adding to it.
void check(QListWidget* l, const QStringList& names)
{
    for (int i = 0; i < l->count(); ++i)
        l->item(i)->setCheckState(names.contains(l->item(i)->text()) ? Qt::Checked : Qt::Unchecked);
}

QStringList columnTexts(DataSet* ds, int field)
{
    QStringList out;
    for (int r = 0; r < ds->recordCount(); ++r)
        out << DataSet::displayText(ds->valueAt(r, field), ds->fieldKind(field));
    // Sorting makes the check independent of the order in which each engine returns groups. The
    // sort is textual, so "10" comes before "150.5" and "2005-12" before "2005-3".
    out.sort();
    return out;
}

} // namespace

class TestSummary : public QObject {
    Q_OBJECT

private slots:
    void statements_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        QTest::newRow("grouped sum") << summarySql("销售", {"部门"}, {"金额"}, Aggregate::Sum, true, {})
                                     << "SELECT 部门,SUM(金额) As 金额总和\nFROM 销售\nGROUP BY 部门";
        QTest::newRow("average, two groups, condition")
            << summarySql("销售", {"部门", "备注"}, {"金额", "数量"}, Aggregate::Average, true, "金额 > 10")
            << "SELECT 部门,备注,AVG(金额) As 金额均值,AVG(数量) As 数量均值\nFROM 销售\nWHERE 金额 > 10\nGROUP BY 部门,备注";
        // Count ignores how many fields are chosen and yields a single COUNT(*) column.
        QTest::newRow("count of two fields") << summarySql("销售", {"部门"}, {"金额", "数量"}, Aggregate::Count, true, {})
                                             << "SELECT 部门,COUNT(*) As 累计个数\nFROM 销售\nGROUP BY 部门";
        // Ungrouped selects every column of the matched rows, dropping the group and summary
        // fields.
        QTest::newRow("ungrouped") << summarySql("销售", {"部门"}, {"金额"}, Aggregate::Sum, false, "部门 = '一部'")
                                   << "SELECT *\nFROM 销售\nWHERE 部门 = '一部'";
        // The month column is built inside a derived table named Temp, so no scratch table is
        // created. STR and LTRIM give unpadded months such as 2005-3.
        QTest::newRow("chart by month")
            << chartSql("销售", {"日期"}, {ftDateTime}, {"金额"}, Aggregate::Sum, Period::Month, {})
            << "SELECT 月份,SUM(金额) As 金额总和\nFROM (SELECT *,LTRIM(STR(YEAR(日期)))+'-'+LTRIM(STR(MONTH(日期))) "
               "AS 月份 FROM 销售) Temp\nGROUP BY 月份";
        // The only group field is text, so no period column is added even though a period is
        // passed.
        QTest::newRow("chart by day: no period")
            << chartSql("销售", {"部门"}, {ftString}, {"金额"}, Aggregate::Sum, Period::Year, {})
            << "SELECT 部门,SUM(金额) As 金额总和\nFROM 销售\nGROUP BY 部门";
    }
    void statements()
    {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        QCOMPARE(sql, expected);
    }

    void summary_data() { addEngineRows(); }
    void summary()
    {
        QFETCH(QString, engine);
        TestDb db(engine);
        makeSales(db);
        PromptGuard p;
        TSumRepForm f(&db.conn(), "销售管理");
        // Both ini entries are listed, including 空表.
        QCOMPARE(f.ComboBox1->count(), 2);
        f.ComboBox1->setCurrentIndex(0);
        emit f.ComboBox1->activated(0);
        // Summary fields: the numeric columns, all checked.
        QCOMPARE(f.Edit2->text(), QString("金额,数量"));
        QCOMPARE(f.CheckListBox2->count(), 5);
        // Nothing happens while 分组字段 is empty.
        QVERIFY(!f.startClicked());

        check(f.CheckListBox2, {"部门"});
        check(f.CheckListBox1, {"金额"});
        // Moves the checked items into the edit fields, so the grouping edit becomes 部门.
        f.listLeft(f.CheckListBox2);
        f.listLeft(f.CheckListBox1);
        QCOMPARE(f.Edit1->text(), QString("部门"));
        QVERIFY(f.startClicked());
        QCOMPARE(f.ADOQuery1->fieldNames(), QStringList({"部门", "金额总和"}));
        // Sums per 部门: 一部 100+50.5 = 150.5, 二部 200, O'Brien 10.
        QCOMPARE(columnTexts(f.ADOQuery1, 1), QStringList({"10", "150.5", "200"}));
        // No result column is named 金额: 合计 and no sum.
        QCOMPARE(f.footerText(0), QString("合计"));
        // The footer only sums a column whose name matches a table field, and 金额总和 does not.
        QCOMPARE(f.footerText(1), QString());

        // Count with two fields: one column.
        check(f.CheckListBox1, {"金额", "数量"});
        // Index 2 selects count, matching the 累计个数 column.
        f.modeBox->setCurrentIndex(2);
        QVERIFY(f.startClicked());
        QCOMPARE(f.ADOQuery1->fieldNames(), QStringList({"部门", "累计个数"}));

        // Ungrouped with a condition row: every row, sums under the fields.
        f.modeBox->setCurrentIndex(0);
        // Index 1 of groupedBox switches to the ungrouped form of the statement.
        f.groupedBox->setCurrentIndex(1);
        f.rowCombos[0][0]->setCurrentText("部门");
        // Emits activated by hand to run the handler that fills this row's operator and value
        // lists.
        emit f.rowCombos[0][0]->activated(f.rowCombos[0][0]->currentIndex());
        QCOMPARE(f.rowCombos[0][1]->currentText(), QString("等于"));
        QVERIFY(f.rowCombos[0][2]->count() >= 3);
        f.rowCombos[0][1]->setCurrentText("不等于");
        // The value holds a quote. Getting three rows back shows it was matched as text rather
        // than breaking the statement.
        f.rowCombos[0][2]->lineEdit()->insert("O'Brien");
        QVERIFY(f.startClicked());
        QCOMPARE(f.ADOQuery1->recordCount(), 3);
        QCOMPARE(f.footerText(0), QString("合计"));
        // Footer columns follow the table: 金额 is 100+50.5+200 = 350.5 and 数量 is 1+2+3 = 6.
        QCOMPARE(f.footerText(2), QString("350.5"));
        QCOMPARE(f.footerText(3), QString("6"));
        shot(&f, "summary_" + engine);

        // A value of the wrong form for a number is refused before it runs.
        f.rowCombos[1][0]->setCurrentText("数量");
        emit f.rowCombos[1][0]->activated(f.rowCombos[1][0]->currentIndex());
        f.rowCombos[1][2]->lineEdit()->insert("x");
        // A non-number for an Integer field fails before the query runs, leaving the earlier three
        // rows in place.
        QVERIFY(!f.startClicked());
        QCOMPARE(p->lastText(), QString("查询值必须是数字！  "));
        QCOMPARE(f.ADOQuery1->recordCount(), 3);

        // The printout: page header, "%[Today]", the totals row.
        f.pageFooter[2] = "打印日期：%[Today]";
        std::unique_ptr<PageSource> src = f.gridReport();
        QCOMPARE(src->pageCount(), 1);
        QStringList t;
        for (const ReportItem& it : src->page(0).items)
            t << it.text;
        QVERIFY(t.contains("数据报表"));
        QVERIFY(t.contains("标题"));
        QVERIFY(t.contains("O'Brien"));
        QVERIFY(t.contains("350.5"));
        QVERIFY(t.contains("打印日期：" + QLocale().toString(QDate::currentDate(), QLocale::ShortFormat)));
        // The page image is saved only when TESS_SHOTS names a directory.
        if (!qEnvironmentVariable("TESS_SHOTS").isEmpty())
            renderPage(*src, 0).save(qEnvironmentVariable("TESS_SHOTS") + "/summary_print_" + engine + ".png");
        // Clears the global executable dir so later tests do not read this database's ini.
        setExecutableDir(QString());
    }

    void chart_data() { addEngineRows(); }
    void chart()
    {
        QFETCH(QString, engine);
        TestDb db(engine);
        makeSales(db);
        PromptGuard p;
        TDBChartForm f(&db.conn(), "销售管理");
        f.ComboBox1->setCurrentIndex(0);
        emit f.ComboBox1->activated(0);
        check(f.CheckListBox2, {"日期"});
        check(f.CheckListBox1, {"金额", "数量"});
        // Index 1 of periodBox groups by month.
        f.periodBox->setCurrentIndex(1);
        QVERIFY(f.startClicked());
        QCOMPARE(f.ADOQuery1->fieldNames(), QStringList({"月份", "金额总和", "数量总和"}));
        // Months are not zero-padded. March 2005 has two rows, which combine into one group.
        QCOMPARE(columnTexts(f.ADOQuery1, 0), QStringList({"2005-12", "2005-3", "2006-1"}));
        // No table is left behind in the database.
        QVERIFY(!db.conn().hasTable("Temp"));
        QChart* chart = f.DBChart1->chart();
        // The title is compared exactly as the form writes it.
        QCOMPARE(chart->title(), QString("销售拄状分析图"));
        QCOMPARE(chart->series().size(), 1);
        auto* bars = qobject_cast<QBarSeries*>(chart->series().first());
        // Two summed fields give one bar series with two sets, 金额 first.
        QCOMPARE(bars->count(), 2);
        QCOMPARE(bars->barSets().at(0)->label(), QString("金额"));
        // Count: one series.
        f.modeBox->setCurrentIndex(2);
        // Index 0 groups by year, giving 2005 and 2006.
        f.periodBox->setCurrentIndex(0);
        QVERIFY(f.startClicked());
        QCOMPARE(f.ADOQuery1->fieldNames(), QStringList({"年份", "累计个数"}));
        QCOMPARE(columnTexts(f.ADOQuery1, 0), QStringList({"2005", "2006"}));
        // Fetched again instead of reusing the earlier pointer, since a run may rebuild the
        // chart's series.
        bars = qobject_cast<QBarSeries*>(chart->series().first());
        QCOMPARE(bars->count(), 1);
        f.modeBox->setCurrentIndex(0);
        f.periodBox->setCurrentIndex(1);
        // Runs the month sum again so the screenshot and the page show the two-set chart.
        f.startClicked();
        f.resize(860, 640);
        shot(&f, "chart_" + engine);
        std::unique_ptr<PageSource> page = f.chartReport();
        QCOMPARE(page->pageCount(), 1);
        if (!qEnvironmentVariable("TESS_SHOTS").isEmpty())
            renderPage(*page, 0).save(qEnvironmentVariable("TESS_SHOTS") + "/chart_page_" + engine + ".png");
        // The same reset as in summary(), since this test also pointed the executable dir at its
        // database.
        setExecutableDir(QString());
    }
};

QTEST_MAIN(TestSummary)
#include "tst_summary.moc"
