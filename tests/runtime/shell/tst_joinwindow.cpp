// The multi-table query in the main window: 查询 ▸ 多表查询 replaces the
// query subsystem's grid, page and field lists by the join's, conditions and
// sorting keep it, the entry subsystem is refused, and opening a table ends it.
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTableView>
#include <QTabWidget>
#include <QTableWidget>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>

#include "../query/joinsteps.h"
#include "common/modal.h"
#include "runtime/query/condition.h"
#include "runtime/query/querycommands.h"
#include "runtime/reports/statistics.h"
#include "runtime/shell/mainform.h"
#include "runtime/shell/pageview.h"
#include "shellfixture.h"

using namespace tess;
using namespace tess::test;

namespace {

QStringList headers(QTableView* grid)
{
    QStringList out;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        out << grid->model()->headerData(c, Qt::Horizontal).toString();
    return out;
}

QStringList column(QTableView* grid, int c)
{
    QStringList out;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        out << grid->model()->index(r, c).data().toString();
    return out;
}

// The window opened by 多表查询 gets these steps, then 确定.
struct JoinRunner {
    QStringList steps;
    int shown = 0;
    QStringList statRow;   // the statistics window's first row
    JoinRunner()
    {
        setModalRunner([this](QDialog& d) {
            if (auto* stat = qobject_cast<reports::TComForm*>(&d)) {
                // 全选字段, 统计: what the statistics window shows.
                stat->show();
                QTest::mouseClick(stat->CheckBox1, Qt::LeftButton);
                QTest::mouseClick(stat->Button21, Qt::LeftButton);
                for (int c = 1; c < stat->StringGrid1->columnCount(); ++c)
                    statRow << (stat->StringGrid1->item(0, c) ? stat->StringGrid1->item(0, c)->text() : QString());
                return int(QDialog::Rejected);
            }
            auto* f = qobject_cast<query::TJoinQueryForm*>(&d);
            if (!f)
                return int(QDialog::Rejected);
            ++shown;
            f->show();
            for (const QString& s : steps)
                act(*f, s);
            shot(f, "join-dialog");
            QTest::mouseClick(f->okButton, Qt::LeftButton);
            return static_cast<QDialog*>(f)->result() == QDialog::Accepted ? int(QDialog::Accepted) : int(QDialog::Rejected);
        });
    }
    ~JoinRunner() { setModalRunner({}); }
};

} // namespace

class TestJoinWindow : public QObject {
    Q_OBJECT
private slots:
    void joinInWindow_data() { addEngineRows(); }
    void joinInWindow()
    {
        QFETCH(QString, engine);
        ShellWorld w(engine);
        Connection& c = w.db.conn();
        c.exec("INSERT INTO 订单 VALUES ('DD2','乙')");
        c.exec("ALTER TABLE 订单明细 ADD 数量 Integer");
        c.exec("INSERT INTO 订单明细 VALUES ('DD1','笔',2)");
        c.exec("INSERT INTO 订单明细 VALUES ('DD1','纸',5)");
        c.exec("INSERT INTO 订单明细 VALUES ('DD2','墨',7)");
        PromptGuard p;
        TMainForm f;
        f.resize(800, 572);
        f.show();
        f.chooseSystem("销售管理");
        QVERIFY(f.enterQuery());
        QCOMPARE(f.relationMode, 1);
        QVERIFY(f.item("多表查询")->isVisible());
        p->clear();

        JoinRunner run;
        run.steps = {"T:订单", "F:订单号", ">", "F:客户", ">", "T:订单明细", ">>"};
        f.item("多表查询")->trigger();
        QCOMPARE(run.shown, 1);
        QCOMPARE(p->texts(), QStringList());
        QVERIFY(f.multiTableQuery);
        QVERIFY(f.queryCommands->held().multiTable);
        QCOMPARE(f.ADOQuery1->sql(), QStringLiteral("SELECT a1.订单号,a1.客户,a2.订单号 AS 订单号_1,a2.商品,a2.数量\n"
                                                     "FROM 订单 a1,订单明细 a2\nWHERE (a1.订单号=a2.订单号)"));
        QCOMPARE(headers(f.DBGrid1), (QStringList{"订单号", "客户", "订单号_1", "商品", "数量"}));
        // The engine's own order: each line once.
        QStringList lines = column(f.DBGrid1, 3);
        lines.sort();
        QCOMPARE(lines, (QStringList{"墨", "笔", "纸"}));
        QCOMPARE(f.pageView->edits.size(), 5);
        QCOMPARE(f.pageView->labels.at(2)->text(), QStringLiteral("订单号_1"));
        QCOMPARE(f.pageView->edits.at(3)->text(), column(f.DBGrid1, 3).first());
        QCOMPARE(f.StatusPanel2->text(), QStringLiteral("当前数据库记录总数为3个！   "));
        QVERIFY(!f.RelationArea->isVisibleTo(&f));
        QCOMPARE(f.PageControl1->count(), 1);
        shot(&f, "join-window");

        // A condition goes onto the join's WHERE line; a column title sorts
        // and keeps it.
        const query::QueryFields& qf = f.queryCommands->queryFields();
        QCOMPARE(qf.names, (QStringList{"a1.订单号", "a1.客户", "a2.订单号", "a2.商品", "a2.数量"}));
        QVERIFY(f.queryCommands->mainQuery().applyCondition(query::fragmentAt("a1.订单号", ftString, 0, "DD1")));
        QCOMPARE(f.StatusPanel2->text(), QStringLiteral("当前数据库记录总数为2个！   "));
        QTest::mouseClick(f.DBGrid1->horizontalHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(f.DBGrid1->horizontalHeader()->sectionViewportPosition(3) + 5, 5));
        QCOMPARE(f.queryCommands->held().order, QStringLiteral("a2.商品"));
        QCOMPARE(column(f.DBGrid1, 3), (QStringList{"笔", "纸"}));
        QVERIFY(f.ADOQuery1->sql().startsWith("SELECT a1.订单号"));
        // Statistics count what the join shows: 2 lines of DD1, 7 pieces.
        f.reportCommand("一般统计");
        QCOMPARE(run.statRow.mid(0, 4), (QStringList{"数量", "2", "7", "3.5"}));

        // The entry subsystem is refused; the query subsystem keeps the join.
        p->clear();
        QVERIFY(!f.enterEntry());
        QCOMPARE(p->texts(), QStringList{"现在是多表查询状态，需要重新选择数据库表才能进入录入系统！  "});
        QVERIFY(f.enterQuery());
        QCOMPARE(headers(f.DBGrid1), (QStringList{"订单号", "客户", "订单号_1", "商品", "数量"}));
        QCOMPARE(column(f.DBGrid1, 3), (QStringList{"笔", "纸"}));

        // 确定 with nothing chosen changes nothing.
        run.steps = {"T:订单"};
        f.item("多表查询")->trigger();
        QCOMPARE(run.shown, 2);
        QCOMPARE(column(f.DBGrid1, 3), (QStringList{"笔", "纸"}));

        // Opening the table again ends multi-table mode.
        f.tableItemClicked("订单");
        QVERIFY(!f.multiTableQuery);
        QVERIFY(!f.queryCommands->held().multiTable);
        QCOMPARE(f.ADOQuery1->sql(), QStringLiteral("Select * From 订单"));
        QCOMPARE(f.pageView->edits.size(), 2);
        QVERIFY(f.enterEntry());
    }
};

QTEST_MAIN(TestJoinWindow)
#include "tst_joinwindow.moc"
