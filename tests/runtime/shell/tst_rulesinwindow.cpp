// The field rules of an order with its lines, driven in the main window as a
// user does: homology on 增加 and 插入, the formulas when a result cell is
// entered in the grid or a result box in the page view, the total following
// the lines, and the reference pick.
#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>

#include "common/modal.h"
#include "runtime/shell/adddataform.h"
#include "runtime/shell/mainform.h"
#include "runtime/shell/pageview.h"
#include "shellfixture.h"

using namespace tess;
using namespace tess::test;

namespace {

void defRows(Connection& c, const QString& table, const QList<QStringList>& rows)
{
    c.exec(definitionTableSql(table));
    for (int i = 0; i < rows.size(); ++i)
        c.exec("INSERT INTO " + table + "b(ID,FName,DType,FSize,CType,FAlias,FStyle,FSelect,FKey) VALUES (?,?,?,?,?,?,?,?,?)",
               {i + 1, rows[i][0], rows[i][1], 20, rows[i].value(2, "普通型"), rows[i][0], rows[i].value(3, "文本框"),
                rows[i].value(4), "否"});
}

// 单 (an order: its total and its tax are results) with its lines 单行
// (amount and tax are results), picking from 货品.
void makeOrders(ShellWorld& w)
{
    Connection& c = w.db.conn();
    c.exec("Create Table 单(单号 Varchar(20),客户 Varchar(20),总金额 Float,税 Float)");
    defRows(c, "单", {{"单号", "字符型"}, {"客户", "字符型"}, {"总金额", "实数型", "计算型"}, {"税", "实数型", "结果型"}});
    c.exec("Create Table 单行(序号 Integer,单号 Varchar(20),客户 Varchar(20),商品编号 Varchar(10),商品名称 Varchar(20),"
           "数量 Integer,单价 Float,金额 Float,税额 Float)");
    defRows(c, "单行", {{"序号", "自动型"}, {"单号", "字符型"}, {"客户", "字符型"}, {"商品编号", "字符型"},
                        {"商品名称", "字符型"}, {"数量", "整数型", "计算型"}, {"单价", "实数型", "计算型"},
                        {"金额", "实数型", "结果型"}, {"税额", "实数型", "结果型"}});
    c.exec("Create Table 货品(编号 Varchar(10),名称 Varchar(20),类别 Varchar(10),售价 Float)");
    defRows(c, "货品", {{"编号", "字符型"}, {"名称", "字符型"}, {"类别", "字符型", "普通型", "单选下拉框", "文具\r\n电器"},
                        {"售价", "实数型"}});
    c.exec("INSERT INTO 单 VALUES ('D1','甲',0,NULL)");
    c.exec("INSERT INTO 单 VALUES ('D2','乙',0,NULL)");
    c.exec("INSERT INTO 单行 VALUES (1,'D2','乙','SP01','纸',1,5,5,NULL)");
    c.exec("INSERT INTO 货品 VALUES ('SP01','纸','文具',4.25)");
    c.exec("INSERT INTO 货品 VALUES ('SP02','台灯','电器',99)");
    IniFile ini = dataIni();
    ini.writeString("人事Table", "单", "单");
    ini.writeString("人事单AssoTable", "单行", "单号>单号");
    ini.writeString("人事单行Formula", "金额", "数量*单价");
    ini.writeString("人事单行Formula", "税额", "金额*0.17");
    ini.writeString("人事单Formula", "税", "总金额*0.1");
    ini.writeString("人事单行单SummationField", "金额", "总金额");
    ini.writeString("人事单行HomologyField", "客户", "客户");
    ini.writeString("人事单行OrientationField", "商品编号", "货品");
    ini.writeString("人事单行货品CitationField", "商品编号", "编号");
    ini.writeString("人事单行货品CitationField", "商品名称", "名称");
    ini.writeString("人事单行货品CitationField", "单价", "售价");
}

struct Runtime {
    PromptGuard p;
    TMainForm f;
    Runtime()
    {
        f.show();
        f.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f));
    }
};

// Types a value into a grid cell as a user does: focus the cell, type, Enter.
void typeIntoCell(QTableView* g, int row, int column, const QString& text)
{
    g->setFocus();
    g->setCurrentIndex(g->model()->index(row, column));
    QTest::keyClick(g, Qt::Key_F2);
    QWidget* editor = g->indexWidget(g->currentIndex());
    if (!editor)
        editor = QApplication::focusWidget();
    QVERIFY(editor);
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line)
        line = editor->findChild<QLineEdit*>();
    QVERIFY(line);
    line->selectAll();
    QTest::keyClicks(line, text);
    QTest::keyClick(line, Qt::Key_Return);
}

int columnOf(TMainForm& f, const QString& name)
{
    return f.ADOTable2->fieldIndex(name);
}

} // namespace

class TestRulesInWindow : public QObject {
    Q_OBJECT
private slots:
    // A new line inherits the order's customer on 增加 and on 插入; typed
    // quantity and price give amount and tax when the amount cell is
    // entered with a key; the order's total follows its lines.
    void orderLines_data() { addEngineRows(); }
    void orderLines()
    {
        QFETCH(QString, engine);
        ShellWorld w(engine);
        makeOrders(w);
        Connection& c = w.db.conn();
        Runtime r;
        TMainForm& f = r.f;
        QVERIFY(f.openTable("单", 1));
        QCOMPARE(f.master()->value("单号").toString(), QStringLiteral("D1"));
        QTableView* g = f.DBGrid2;
        g->setFocus();
        QTRY_COMPARE(f.activeSlot, QStringLiteral("Table2"));
        f.ToolButton6Click();   // 增加
        QCOMPARE(f.ADOTable2->state(), DataSetState::Insert);
        QCOMPARE(f.ADOTable2->value("客户").toString(), QStringLiteral("甲"));
        QCOMPARE(f.ADOTable2->value("单号").toString(), QStringLiteral("D1"));
        typeIntoCell(g, 0, columnOf(f, "数量"), "3");
        typeIntoCell(g, 0, columnOf(f, "单价"), "4.25");
        // The key that moves into the amount column computes it.
        g->setFocus();
        g->setCurrentIndex(g->model()->index(0, columnOf(f, "单价")));
        QTest::keyClick(g, Qt::Key_Right);
        QTRY_COMPARE(c.scalar("SELECT 金额 FROM 单行 WHERE 单号='D1'").toDouble(), 12.75);
        QCOMPARE(c.scalar("SELECT 税额 FROM 单行 WHERE 单号='D1'").toDouble(), 2.1675);
        QCOMPARE(f.ADOTable2->value("税额").toDouble(), 2.1675);
        // The line was written with its rules: the total follows.
        QCOMPARE(c.scalar("SELECT 总金额 FROM 单 WHERE 单号='D1'").toDouble(), 12.75);
        QCOMPARE(f.master()->value("总金额").toDouble(), 12.75);
        QCOMPARE(c.scalar("SELECT 总金额 FROM 单 WHERE 单号='D2'").toDouble(), 0.0);
        QCOMPARE(f.ADOTable2->recordCount(), 1);
        // 插入 copies the customer too; the second line is typed and written.
        f.activeSlot = "Table2";
        f.ToolButton7Click();
        QCOMPARE(f.ADOTable2->value("客户").toString(), QStringLiteral("甲"));
        const int row = f.ADOTable2->recNo() - 1;
        typeIntoCell(g, row, columnOf(f, "数量"), "2");
        typeIntoCell(g, row, columnOf(f, "单价"), "1");
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(row, columnOf(f, "金额"))).center());
        QTRY_COMPARE(c.scalar("SELECT SUM(金额) FROM 单行 WHERE 单号='D1'").toDouble(), 14.75);
        QTRY_COMPARE(f.master()->value("总金额").toDouble(), 14.75);
        // Leaving a column of the detail grid sums the lines again: another
        // user's change of a line shows in the total.
        c.exec("UPDATE 单行 SET 金额=20 WHERE 单号='D1' AND 数量=2");
        g->setFocus();
        g->setCurrentIndex(g->model()->index(0, columnOf(f, "数量")));
        QTest::keyClick(g, Qt::Key_Right);
        QTRY_COMPARE(f.master()->value("总金额").toDouble(), 32.75);
        QCOMPARE(c.scalar("SELECT 总金额 FROM 单 WHERE 单号='D1'").toDouble(), 32.75);
        // The master's own formula, entering its result box in the page view.
        const int tax = f.fieldDef.indexOf("税");
        f.pageView->edits.at(tax)->setFocus();
        QTRY_VERIFY(qAbs(c.scalar("SELECT 税 FROM 单 WHERE 单号='D1'").toDouble() - 3.275) < 1e-9);
        QTRY_COMPARE(f.pageView->edits.at(tax)->text(), QStringLiteral("3.275"));
        QCOMPARE(f.master()->value("单号").toString(), QStringLiteral("D1"));
        shot(&f, "order-lines");
        QVERIFY2(r.p->calls.isEmpty(), qPrintable(r.p->texts().join("\n")));
    }

    // "…" in the product cell opens the pick window on 货品; 选择 copies
    // number, name and price over what was typed; the line stays to be written.
    void referencePick_data() { addEngineRows(); }
    void referencePick()
    {
        QFETCH(QString, engine);
        ShellWorld w(engine);
        makeOrders(w);
        Runtime r;
        TMainForm& f = r.f;
        QVERIFY(f.openTable("单", 1));
        f.master()->next();   // D2 with one line
        QTableView* g = f.DBGrid2;
        g->setFocus();
        QTRY_COMPARE(f.ADOTable2->recordCount(), 1);
        const QModelIndex cell = g->model()->index(0, columnOf(f, "商品编号"));
        g->setCurrentIndex(cell);
        QTest::keyClick(g, Qt::Key_F2);
        QWidget* editor = g->indexWidget(cell);
        QVERIFY(editor);
        auto* button = editor->findChild<QToolButton*>();
        QVERIFY(button);
        QStringList tree;
        setModalRunner([&](QDialog& d) {
            auto* pick = qobject_cast<TAddDataForm*>(&d);
            if (!pick)
                return int(QDialog::Rejected);
            d.show();
            shot(&d, "reference-pick");
            for (int i = 0; i < pick->TreeView1->topLevelItem(0)->childCount(); ++i)
                tree << pick->TreeView1->topLevelItem(0)->child(i)->text(0);
            // 类别 ▸ 电器 leaves one product; 选择 picks it, 关闭 closes.
            QTreeWidgetItem* kind = pick->TreeView1->topLevelItem(0)->child(0);
            pick->treeClicked(kind->child(1));
            if (pick->ADOTable1->recordCount() != 1)
                return int(QDialog::Rejected);
            pick->item("选择")->trigger();
            pick->item("关闭")->trigger();
            return d.result();
        });
        button->click();
        setModalRunner({});
        QCOMPARE(tree, QStringList{"类别"});
        QCOMPARE(f.ADOTable2->state(), DataSetState::Edit);
        QCOMPARE(f.ADOTable2->value("商品编号").toString(), QStringLiteral("SP02"));
        QCOMPARE(f.ADOTable2->value("商品名称").toString(), QStringLiteral("台灯"));
        QCOMPARE(f.ADOTable2->value("单价").toDouble(), 99.0);
        QVERIFY(f.ToolButton9->isEnabled());
        f.ToolButton9Click();
        QCOMPARE(w.db.conn().scalar("SELECT 商品名称 FROM 单行 WHERE 单号='D2'").toString(), QStringLiteral("台灯"));
        QCOMPARE(w.db.conn().scalar("SELECT 商品编号 FROM 单行 WHERE 单号='D2'").toString(), QStringLiteral("SP02"));
        QVERIFY2(r.p->calls.isEmpty(), qPrintable(r.p->texts().join("\n")));
    }
};

QTEST_MAIN(TestRulesInWindow)
#include "tst_rulesinwindow.moc"
