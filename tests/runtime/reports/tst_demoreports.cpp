// The windows on the demo data, as a user meets them: statistics of 订单明细
// with a condition, a summary of 订单明细 by 商品名称 and a chart of 订单 by
// month, on both engines; each printout written to PDF.
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "common/dataset.h"
#include "common/inifile.h"
#include "common/paths.h"
#include "demo/demodata.h"
#include "runtime/reports/statistics.h"
#include "runtime/reports/summary.h"
#include "support/scriptedprompts.h"
#include "support/shots.h"
#include "support/testdb.h"

using namespace tess;
using namespace tess::reports;
using namespace tess::test;

namespace {

// Sets every item's state from the list, so items not named are unchecked and earlier checks are
// cleared; a name with no matching item is passed over.
void check(QListWidget* l, const QStringList& names)
{
    for (int i = 0; i < l->count(); ++i)
        l->item(i)->setCheckState(names.contains(l->item(i)->text()) ? Qt::Checked : Qt::Unchecked);
}

void pickTable(GroupingForm& f, const QString& table)
{
    // findText gives -1 when no entry matches, which fails the test here instead of leaving the
    // selection unchanged.
    const int i = f.ComboBox1->findText(table);
    QVERIFY(i >= 0);
    f.ComboBox1->setCurrentIndex(i);
    // setCurrentIndex does not emit activated, which Qt sends only for a user's pick, so it is
    // emitted by hand to run the form's response to choosing a table.
    emit f.ComboBox1->activated(i);
}

void savePages(PageSource& src, const QString& name)
{
    // Output is written only when TESS_SHOTS names a folder; without it the helper returns and
    // nothing is checked.
    const QString dir = qEnvironmentVariable("TESS_SHOTS");
    if (dir.isEmpty())
        return;
    QVERIFY(writePdf(src, dir + "/" + name + ".pdf"));
    renderPage(src, 0).save(dir + "/" + name + "_page1.png");
}

} // namespace

class TestDemoReports : public QObject {
    Q_OBJECT
private slots:
    void demo_data() { addEngineRows(); }
    void demo()
    {
        QFETCH(QString, engine);
        TestDb db(engine);
        Connection& c = db.conn();
        demo::installDemoTables(c);
        // The executable dir is pointed at this database's folder before dataIni() is read, and
        // set back to empty at the end of the test.
        setExecutableDir(db.dir());
        setNetPath(QString());
        {
            IniFile ini = dataIni();
            demo::writeDemoConfig(ini);
        }
        PromptGuard p;

        // 一般统计 of 订单明细, every numeric field, under a condition.
        StatisticsInput in;
        for (const ColumnInfo& col : c.columns("订单明细")) {
            in.names << col.name;
            in.aliases << col.name;
            in.kinds << col.kind;
        }
        in.table = "订单明细";
        in.condition = "数量 > 5";
        TComForm stat(&c, in);
        stat.CheckBox1->setChecked(true);
        stat.Button21->click();
        const QVariant count = c.scalar("SELECT COUNT(序号) FROM 订单明细 WHERE 数量 > 5");
        // Cell (1, 2) must equal the count from the same condition run directly, which shows the
        // condition was applied.
        QCOMPARE(stat.cellText(1, 2), count.toString());
        QVERIFY(!stat.cellText(1, 3).isEmpty());
        shot(&stat, "demo_statistics_" + engine);

        // 汇总报表: 订单明细 by 商品名称, sums.
        TSumRepForm sum(&c, "销售管理");
        pickTable(sum, "订单明细");
        check(sum.CheckListBox2, {"商品名称"});
        check(sum.CheckListBox1, {"数量", "金额"});
        // The steps run in the order a user would take them: table, checks, listLeft on each list,
        // then start.
        sum.listLeft(sum.CheckListBox2);
        sum.listLeft(sum.CheckListBox1);
        QVERIFY(sum.startClicked());
        // Each summed field comes back as its name plus 总和, after the grouping field.
        QCOMPARE(sum.ADOQuery1->fieldNames(), QStringList({"商品名称", "数量总和", "金额总和"}));
        const int groups = c.scalar("SELECT COUNT(DISTINCT 商品名称) FROM 订单明细").toInt();
        QCOMPARE(sum.ADOQuery1->recordCount(), groups);
        QCOMPARE(sum.footerText(0), QString("合计"));
        sum.resize(820, 560);
        shot(&sum, "demo_summary_" + engine);
        // Set before gridReport, so the printout built from it carries the new footer text.
        sum.pageFooter[2] = "%[Today]";
        std::unique_ptr<PageSource> printout = sum.gridReport();
        savePages(*printout, "demo_summary_print_" + engine);

        // 图表分析: 订单 by month of 订单日期.
        TDBChartForm chart(&c, "销售管理");
        pickTable(chart, "订单");
        check(chart.CheckListBox2, {"订单日期"});
        check(chart.CheckListBox1, {"总金额"});
        chart.periodBox->setCurrentIndex(1);
        QVERIFY(chart.startClicked());
        QCOMPARE(chart.ADOQuery1->fieldName(0), QString("月份"));
        // The key is year-month without padding, e.g. 2026-03-05 and 2026-03-28 both give 2026-3,
        // so this counts distinct months.
        const int months = c.scalar("SELECT COUNT(DISTINCT LTRIM(STR(YEAR(订单日期)))+'-'+LTRIM(STR(MONTH(订单日期)))) "
                                    "FROM 订单").toInt();
        QCOMPARE(chart.ADOQuery1->recordCount(), months);
        auto* bars = qobject_cast<QBarSeries*>(chart.DBChart1->chart()->series().value(0));
        QVERIFY(bars);
        // The bar set holds one bar per month but never more than 200, so 250 months would give
        // 200 bars.
        QCOMPARE(bars->barSets().value(0)->count(), std::min(months, 200));
        chart.resize(900, 680);
        shot(&chart, "demo_chart_" + engine);
        std::unique_ptr<PageSource> chartPage = chart.chartReport();
        savePages(*chartPage, "demo_chart_print_" + engine);
        // Reset so the folder of this engine's database is not used after this test.
        setExecutableDir(QString());
    }
};

QTEST_MAIN(TestDemoReports)
#include "tst_demoreports.moc"
