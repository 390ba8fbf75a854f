// SQL-defined tables and special processing in the runtime window: the
// stored statement is what a SQL table shows, the 特殊处理 menu follows the
// system's section, and an item runs its statement with the typed values
// bound, in a transaction, reporting the count.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSqlQuery>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "common/modal.h"
#include "common/sqlmemostore.h"
#include "runtime/rules/specialprocessing.h"
#include "runtime/shell/mainform.h"
#include "shellfixture.h"
#include "support/typing.h"

using namespace tess;
using namespace tess::test;

namespace {

// Gathers the texts of a menu's actions in menu order and skips separators, so a test can compare
// a menu against a plain list of item captions.
QStringList captions(QMenu* m)
{
    QStringList out;
    for (QAction* a : m->actions())
        if (!a->isSeparator())
            out << a->text();
    return out;
}

// Returns the first action in the menu whose text equals the caption exactly, or nullptr when no
// action matches.
QAction* action(QMenu* m, const QString& caption)
{
    for (QAction* a : m->actions())
        if (a->text() == caption)
            return a;
    return nullptr;
}

// The sales tables and their SQL-defined views in the system 人事.
void addSales(ShellWorld& w)
{
    Connection& c = w.db.conn();
    // Builds the goods table 货品 and its definition table 货品b. The definition rows give the
    // captions 货品名称 and 单价, and give 类别 a single-choice drop-down whose options are 食品 and 用品,
    // separated by CRLF.
    c.exec("Create Table 货品(名称 Varchar(20),售价 Float,类别 Varchar(10))");
    c.exec(definitionTableSql("货品"));
    c.exec("INSERT INTO 货品b(ID,FName,DType,FSize,CType,FAlias,FStyle,FSelect) VALUES "
           "(1,'名称','字符型',20,'普通型','货品名称','文本框',NULL),(2,'售价','实数型',0,'普通型','单价','文本框',NULL),"
           "(3,'类别','字符型',10,'普通型','类别','单选下拉框','食品\r\n用品')");
    // Two of the three goods cost more than 10 (锅 80 and 碗 12), so the 贵货品 statement yields 2
    // rows. Two goods are 用品, so the 涨价 item later touches 2 rows.
    c.exec("INSERT INTO 货品 VALUES ('米',5,'食品'),('锅',80,'用品'),('碗',12,'用品')");
    c.exec("Create Table 销售明细(客户 Varchar(20),数量 Int)");
    c.exec(definitionTableSql("销售明细"));
    c.exec("INSERT INTO 销售明细b(ID,FName,DType,FSize,CType,FAlias,FStyle) VALUES "
           "(1,'客户','字符型',20,'普通型','客户名称','文本框'),(2,'数量','整数型',0,'普通型','数量','文本框')");
    // Customer 甲 has 2+3=5 and 乙 has 5, so 销售汇总 groups these three rows into two rows, each with a
    // total of 5.
    c.exec("INSERT INTO 销售明细 VALUES ('甲',2),('乙',5),('甲',3)");
    IniFile ini = dataIni();
    // As the tests below show, the table flagged True (销售汇总) can only be used in the query
    // subsystem, and the one flagged False (贵货品) can be edited. SourceTable ties 贵货品 to 货品, so its
    // captions and options come from 货品's definitions.
    ini.writeString("人事Table", "销售汇总", "True");
    ini.writeString("人事Table", "贵货品", "False");
    ini.writeString("SourceTable", "贵货品", "货品");
    SqlMemoStore store;
    store.putSqlTable({"销售汇总", "人事", "", "True", "SELECT 客户, SUM(数量) AS 合计 FROM 销售明细 GROUP BY 客户"});
    store.putSqlTable({"贵货品", "人事", "货品", "False", "Select * From 货品 Where 售价>10;"});
}

} // namespace

class TestSqlTables : public QObject {
    Q_OBJECT
private slots:
    // Clears the modal runner before every test, so a runner installed by specialItemRuns cannot
    // answer dialogs in another test.
    void init() { setModalRunner({}); }

    // The test runs once for each engine row that addEngineRows supplies.
    void queryOnlyTableShowsItsStatement_data() { addEngineRows(); }
    void queryOnlyTableShowsItsStatement()
    {
        QFETCH(QString, engine);
        ShellWorld w(engine);
        addSales(w);
        PromptGuard p;
        TMainForm f;
        f.show();
        QCOMPARE(f.currentTable, QStringLiteral("职工"));
        // Refused in the entry subsystem, the previous table stays open.
        f.enterEntry();
        // Opening a query-only table in the entry subsystem is refused with a warning. The table
        // that was already open stays active with its 3 records.
        QVERIFY(!f.openTable("销售汇总", 0));
        QCOMPARE(p->lastText(), QStringLiteral("此表只能在查询系统中使用！  "));
        QCOMPARE(p->lastCaption(), QStringLiteral("警告   "));
        QCOMPARE(f.currentTable, QStringLiteral("职工"));
        QVERIFY(f.ADOTable1->active());
        QCOMPARE(f.ADOTable1->recordCount(), 3);

        QVERIFY(f.enterQuery());
        QVERIFY(f.openTable("销售汇总", 0));
        // Kind 2 is a query-only SQL table.
        QCOMPARE(f.tableKind, 2);
        DataSet* ds = f.master();
        QVERIFY(ds && ds->active());
        // Sorting on 客户 makes the order of the rows checked below fixed.
        ds->setSort("客户");
        QStringList got;
        for (ds->first(); !ds->eof(); ds->next())
            got << ds->text("客户") + "=" + ds->text("合计");
        QCOMPARE(got, (QStringList{"乙=5", "甲=5"}));   // code-point order
        // Captions come from the source table's definitions where it describes the column.
        QCOMPARE(f.fieldDef.caption("客户"), QStringLiteral("客户名称"));
        // 合计 has no definition in the source table, so its caption falls back to the column name.
        QCOMPARE(f.fieldDef.caption("合计"), QStringLiteral("合计"));
        // It cannot enter the entry subsystem.
        QVERIFY(!f.enterEntry());
        shot(&f, "sqltable-query-only");
    }

    void enterableTableIsEdited_data() { addEngineRows(); }
    void enterableTableIsEdited()
    {
        QFETCH(QString, engine);
        ShellWorld w(engine);
        addSales(w);
        PromptGuard p;
        TMainForm f;
        f.show();
        f.enterEntry();
        QVERIFY(f.openTable("贵货品", 0));
        // Kind 1 is an SQL table that can be edited, opened here in the entry subsystem, which is
        // mode 1.
        QCOMPARE(f.tableKind, 1);
        QCOMPARE(f.subsystemMode, 1);
        DataSet* ds = f.master();
        QVERIFY(ds && ds->active());
        QCOMPARE(ds->recordCount(), 2);
        QCOMPARE(f.fieldDef.caption("售价"), QStringLiteral("单价"));
        // The category tree borrows the source's drop-down options.
        QStringList tree;
        // Walks every node of the category tree, at every depth, collecting the first-column
        // texts.
        for (QTreeWidgetItemIterator it(f.TreeView1); *it; ++it)
            tree << (*it)->text(0);
        QVERIFY2(tree.contains("用品"), qPrintable(tree.join(',')));
        QVERIFY(ds->locate("名称", QStringLiteral("锅")));
        ds->edit();
        // Posting through the SQL table writes to the base table 货品, which the direct query then
        // confirms at 99.
        ds->setText("售价", "99");
        ds->post();
        QCOMPARE(w.db.conn().scalar("SELECT 售价 FROM 货品 WHERE 名称='锅'").toDouble(), 99.0);
        // Back in the query subsystem the statement is the source of the queries.
        QVERIFY(f.enterQuery());
        // After the switch to the query subsystem, the dataset still shows only the 2 goods priced
        // above 10.
        QCOMPARE(f.master()->recordCount(), 2);
        shot(&f, "sqltable-enterable");
    }

    void tableWithoutStatement()
    {
        ShellWorld w;
        PromptGuard p;
        TMainForm f;
        f.show();
        f.enterQuery();
        // Without a stored statement it is read as a table (or view) of that name.
        QVERIFY(!f.openTable("虚表", 0));
        QVERIFY(!p->lastText().isEmpty());
        QCOMPARE(f.currentTable, QStringLiteral("职工"));
        QVERIFY(f.master()->active());
        w.db.conn().exec("CREATE VIEW 虚表 AS SELECT 姓名 FROM 职工 WHERE 部门='销售部'");
        QVERIFY(f.openTable("虚表", 0));
        QCOMPARE(f.master()->recordCount(), 2);
    }

    // Three keys show three items in section order; a system without any
    // keeps the items it had.
    void specialMenu()
    {
        ShellWorld w;
        IniFile ini = dataIni();
        ini.writeString("人事Special", "调薪", "职工");
        ini.writeString("人事Special", "改名", "职工");
        ini.writeString("人事Special", "清理", "职工");
        ini.writeString("销售管理Special", "涨价", "订单");
        PromptGuard p;
        TMainForm f;
        f.show();
        // The items follow the order of the keys in the system's Special section.
        QCOMPARE(captions(f.menu("特殊处理")), (QStringList{"调薪", "改名", "清理"}));
        f.chooseSystem("销售管理");
        QCOMPARE(captions(f.menu("特殊处理")), (QStringList{"涨价"}));
        ini.writeString("SysName", "空系统", "");
        f.chooseSystem("空系统");
        // 空系统 has no Special section, so the menu keeps 涨价 from the previous system.
        QCOMPARE(captions(f.menu("特殊处理")), (QStringList{"涨价"}));
    }

    void parameterBinding_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("bound");
        QTest::addColumn<QStringList>("values");   // in marker order
        // Each :name marker becomes ?, and its value is appended to the binds in marker order. The
        // example turns 比例 into ? with the bind 10.
        QTest::newRow("one") << "UPDATE t SET a=a*(1+:比例/100.0)" << "UPDATE t SET a=a*(1+?/100.0)" << QStringList{"10"};
        // :XX binds the value of the key xx, so names match regardless of case.
        QTest::newRow("twice, any case") << "UPDATE t SET a=:新名 WHERE a=:旧名 OR b=:XX" << "UPDATE t SET a=? WHERE a=? OR b=?"
                                         << QStringList{"O'Neil", "O'Brien", "x"};
        // Markers inside a quoted literal or a -- comment are left as written. Only the final :旧名
        // is bound.
        QTest::newRow("literal and comment kept") << "UPDATE t SET a=':新名' -- :旧名\nWHERE b=:旧名"
                                                  << "UPDATE t SET a=':新名' -- :旧名\nWHERE b=?" << QStringList{"O'Brien"};
        // The :: cast is not a marker, so the statement is unchanged and nothing is bound.
        QTest::newRow("cast kept") << "SELECT a::text FROM t" << "SELECT a::text FROM t" << QStringList{};
        // A marker whose name has no value makes bindParameters throw Error. The "!" row marks
        // this case.
        QTest::newRow("unlisted") << "DELETE FROM t WHERE a=:别的" << "!" << QStringList{};
    }
    void parameterBinding()
    {
        QFETCH(QString, sql);
        QFETCH(QString, bound);
        QFETCH(QStringList, values);
        // Names are split on commas, full-width semicolons and spaces, and a leading colon is
        // dropped.
        QCOMPARE(specialParameterNames("新名, 旧名；xx :比例"), (QStringList{"新名", "旧名", "xx", "比例"}));
        const QMap<QString, QString> v{{"比例", "10"}, {"新名", "O'Neil"}, {"旧名", "O'Brien"}, {"xx", "x"}};
        if (bound == "!") {
            QVERIFY_THROWS_EXCEPTION(Error, bindParameters(sql, v));
            return;
        }
        const BoundStatement b = bindParameters(sql, v);
        QCOMPARE(b.sql, bound);
        QStringList got;
        for (const QVariant& x : b.binds)
            got << x.toString();
        QCOMPARE(got, values);
    }

    // The item asks for its parameters, confirms, runs and reports; a value
    // with a quote is a value, not SQL.
    void specialItemRuns_data() { addEngineRows(); }
    void specialItemRuns()
    {
        QFETCH(QString, engine);
        ShellWorld w(engine);
        addSales(w);
        IniFile ini = dataIni();
        ini.writeString("人事Special", "涨价", "货品");
        ini.writeString("人事Special", "改名", "职工");
        SqlMemoStore store;
        store.putSpecial({"涨价", "人事", "货品", "True", "比例", "UPDATE 货品 SET 售价=售价*(1+:比例/100.0) WHERE 类别='用品'"});
        store.putSpecial({"改名", "人事", "职工", "False", "旧名,新名", "UPDATE 职工 SET 姓名=:新名 WHERE 姓名=:旧名"});
        PromptGuard p;
        TMainForm f;
        f.show();
        QCOMPARE(captions(f.menu("特殊处理")), (QStringList{"涨价", "改名"}));

        QStringList typed, seen;   // seen: window title and the labels' texts
        // Acts in place of the modal parameter dialog. It types typed[i] into each edit (an empty
        // string when typed is shorter), records the title and label texts, clicks OK, and returns
        // the dialog's result. Any other dialog is rejected.
        setModalRunner([&](QDialog& d) -> int {
            auto* form = qobject_cast<rules::TSpecialForm*>(&d);
            if (!form)
                return int(QDialog::Rejected);
            seen = QStringList{form->windowTitle()};
            for (int i = 0; i < form->labels.size(); ++i) {
                typeText(form->edits.at(i), typed.value(i));
                seen << form->labels.at(i)->text();
            }
            QTest::mouseClick(form->okButton, Qt::LeftButton);
            return form->result();
        });

        // Cancel at the question changes nothing.
        typed = QStringList{"10"};
        // The parameter dialog still runs, since seen is filled, but Cancel at the confirmation
        // leaves 锅 at 80.
        p->plan(Answer::Cancel);
        action(f.menu("特殊处理"), "涨价")->trigger();
        QCOMPARE(p->calls.last().text, QStringLiteral("确实要执行“涨价”吗?  "));
        QCOMPARE(seen, (QStringList{"特殊处理", "比例"}));
        QCOMPARE(w.db.conn().scalar("SELECT 售价 FROM 货品 WHERE 名称='锅'").toDouble(), 80.0);

        p->plan(Answer::Ok);
        action(f.menu("特殊处理"), "涨价")->trigger();
        QCOMPARE(p->lastText(), QStringLiteral("“涨价”执行完毕，共处理了2条记录！  "));
        // 锅 becomes 80×(1+10/100.0)=88 and 碗 becomes 12×1.1=13.2, which makes 2 records. 米 is 食品
        // and stays at 5.
        QCOMPARE(w.db.conn().scalar("SELECT 售价 FROM 货品 WHERE 名称='锅'").toDouble(), 88.0);
        QCOMPARE(w.db.conn().scalar("SELECT 售价 FROM 货品 WHERE 名称='米'").toDouble(), 5.0);

        // The second value holds a quote and SQL text. It is bound as data, so 职工 keeps its 3 rows
        // and row 003 now carries exactly that text as its name.
        typed = QStringList{"O'Brien", "x');DROP TABLE 职工--"};
        p->plan(Answer::Ok);
        action(f.menu("特殊处理"), "改名")->trigger();
        QCOMPARE(p->lastText(), QStringLiteral("“改名”执行完毕，共处理了1条记录！  "));
        QCOMPARE(seen, (QStringList{"特殊处理", "旧名", "新名"}));
        QCOMPARE(w.db.conn().scalar("SELECT count(*) FROM 职工").toInt(), 3);
        QCOMPARE(w.db.conn().scalar("SELECT 编号 FROM 职工 WHERE 姓名=?", {typed.at(1)}).toString(), QStringLiteral("003"));

        // A failing statement reports and changes nothing.
        store.putSpecial({"涨价", "人事", "货品", "True", "比例", "UPDATE 货品 SET 没有的列=:比例"});
        // The statement names a column that does not exist, so running it reports a message
        // beginning “涨价”执行失败.
        p->plan(Answer::Ok);
        typed = QStringList{"1"};
        action(f.menu("特殊处理"), "涨价")->trigger();
        QVERIFY2(p->lastText().startsWith(QStringLiteral("“涨价”执行失败")), qPrintable(p->lastText()));

        // An item that needs the entry right is refused without it.
        logonState().FInput = false;
        action(f.menu("特殊处理"), "涨价")->trigger();
        QCOMPARE(p->lastText(), QStringLiteral("您没有录入权限，不能执行“涨价”！  "));
        // Removes the runner so later dialogs are not answered by this lambda.
        setModalRunner({});
    }

    // The statement runs in one transaction: a statement the engine stops
    // half-way leaves every row as it was.
    void specialIsAtomic_data() { addEngineRows(); }
    void specialIsAtomic()
    {
        QFETCH(QString, engine);
        ShellWorld w(engine);
        Connection& c = *w.module.ADOConnection1;
        w.db.conn().exec("Create Table 计数(n Int NOT NULL)");
        w.db.conn().exec("INSERT INTO 计数 VALUES (1),(2),(3)");
        // Row n=3 would become NULL and break NOT NULL, so the whole update fails and the sum
        // stays 1+2+3=6.
        const SpecialDef bad{"置空", "人事", "计数", "False", "值", "UPDATE 计数 SET n = CASE WHEN n = 3 THEN NULL ELSE :值 END"};
        QVERIFY_THROWS_EXCEPTION(Error, rules::runSpecial(c, bad, {{"值", "9"}}));
        QCOMPARE(w.db.conn().scalar("SELECT sum(n) FROM 计数").toInt(), 6);
        const SpecialDef good{"加一", "人事", "计数", "False", "", "UPDATE 计数 SET n = n + 1"};
        // runSpecial returns the affected row count, here 3, and the sum becomes 2+3+4=9.
        QCOMPARE(rules::runSpecial(c, good, {}), 3);
        QCOMPARE(w.db.conn().scalar("SELECT sum(n) FROM 计数").toInt(), 9);
        const SpecialDef two{"两句", "人事", "计数", "False", "", "UPDATE 计数 SET n = 0; DROP TABLE 计数"};
        // Running two statements in one item throws Error, and the sum stays at 9, so neither the
        // update nor the drop takes effect.
        QVERIFY_THROWS_EXCEPTION(Error, rules::runSpecial(c, two, {}));
        QCOMPARE(w.db.conn().scalar("SELECT sum(n) FROM 计数").toInt(), 9);
    }
};

// Generates main(), which runs every private slot and calls init before each one.
QTEST_MAIN(TestSqlTables)
#include "tst_sqltables.moc"
