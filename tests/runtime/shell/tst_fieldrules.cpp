#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

#include <QPlainTextEdit>

#include "common/modal.h"
#include "runtime/rules/clock.h"
#include "runtime/rules/reminderforms.h"
#include "runtime/shell/mainform.h"
#include "runtime/shell/pageview.h"
#include "shellfixture.h"
#include "support/rulesclock.h"
#include "support/typing.h"

using namespace tess;
using namespace tess::test;

namespace {

void defRows(Connection& c, const QString& table, const QList<QStringList>& rows)
{
    c.exec(definitionTableSql(table));
    for (int i = 0; i < rows.size(); ++i)
        c.exec("INSERT INTO " + table + "b(ID,FName,DType,FSize,CType,FAlias,FStyle,FSelect,FKey) VALUES (?,?,?,?,?,?,?,?,?)",
               {i + 1, rows[i][0], rows[i][1], 20, "普通型", rows[i][0], "文本框", "", "否"});
}

// 销售: 单据 (numbered DD+年月日分类编号, names watched) with the detail 单据行
// (numbered 连续编号) and its sub-detail 批次 (first field 自动型).
void makeSales(ShellWorld& w)
{
    Connection& c = w.db.conn();
    c.exec("Create Table 单据(单号 Varchar(20),客户 Varchar(20),金额 Float)");
    defRows(c, "单据", {{"单号", "字符型"}, {"客户", "字符型"}, {"金额", "实数型"}});
    c.exec("Create Table 单据行(单号 Varchar(20),行号 Varchar(10),商品 Varchar(20))");
    defRows(c, "单据行", {{"单号", "字符型"}, {"行号", "字符型"}, {"商品", "字符型"}});
    c.exec("Create Table 批次(序号 Integer,商品 Varchar(20),批号 Varchar(10))");
    defRows(c, "批次", {{"序号", "自动型"}, {"商品", "字符型"}, {"批号", "字符型"}});
    c.exec("INSERT INTO 单据 VALUES ('DD20050317000041','甲',1)");
    c.exec("INSERT INTO 单据行 VALUES ('DD20050317000041','0007','笔')");
    IniFile ini = dataIni();
    ini.writeString("SysName", "销售", "单据");
    ini.writeString("销售Table", "单据", "单据");
    ini.writeString("销售Table", "单据行", "单据行");
    ini.writeString("销售Table", "批次", "批次");
    ini.writeString("销售单据AssoTable", "单据行", "单号>单号");
    ini.writeString("销售单据行AssoTable", "批次", "商品>商品");
    ini.writeString("单据AutoID", "单号", "DD+年月日分类编号");
    ini.writeString("单据行AutoID", "行号", "连续编号");
    ini.writeString("单据RepeatName", "客户", "客户");
    ini.writeString("Form", "DBSysName", "销售");
}

// The sales world on 17 March 2005.
struct Sales {
    ShellWorld w;
    ClockGuard clock{QDate(2005, 3, 17)};
    explicit Sales(const QString& engine) : w(engine) { makeSales(w); }
    Connection& conn() { return w.db.conn(); }
};

struct Runtime {
    PromptGuard p;
    TMainForm f;
    Runtime()
    {
        f.show();
        f.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f));
    }
    // Opens a table with the master slot active and forgets the prompts so far.
    void open(const QString& table, int relation)
    {
        QVERIFY(f.openTable(table, relation));
        p->clear();
        f.activeSlot = "Table1";
    }
    // Types into the master's page-view box of a field, as a user does.
    void type(const QString& field, const QString& text)
    {
        QLineEdit* e = f.pageView->edits.at(f.fieldDef.indexOf(field));
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        typeText(e, text);
    }
};

} // namespace

class TestFieldRules : public QObject {
    Q_OBJECT
private slots:
    // 增加 in each slot: the master and the detail get their numbers, the
    // sub-detail neither a number nor an identity; the day after restarts.
    void numbersPerSlot_data() { addEngineRows(); }
    void numbersPerSlot()
    {
        QFETCH(QString, engine);
        Sales s(engine);
        Runtime r;
        TMainForm& f = r.f;
        r.open("单据", 1);
        f.ToolButton6Click();
        QCOMPARE(f.master()->text("单号"), QStringLiteral("DD20050317000042"));
        r.type("客户", "乙");
        f.ToolButton9Click();
        QCOMPARE(s.conn().scalar("SELECT 客户 FROM 单据 WHERE 单号='DD20050317000042'").toString(), QStringLiteral("乙"));

        // The detail numbers from its whole table, though this master shows no row yet.
        f.activeSlot = "Table2";
        f.ToolButton6Click();
        QCOMPARE(f.ADOTable2->text("行号"), QStringLiteral("0008"));
        QCOMPARE(f.ADOTable2->text("单号"), QStringLiteral("DD20050317000042"));
        f.ADOTable2->setText("商品", "纸");
        f.ToolButton9Click();
        QVERIFY(r.p->calls.isEmpty());

        // The sub-detail: nothing is given, not even its 自动型 identity.
        f.activeSlot = "Table3";
        f.ToolButton6Click();
        QCOMPARE(f.ADOTable3->state(), DataSetState::Insert);
        QVERIFY(f.ADOTable3->isNull(f.ADOTable3->field("序号")));
        f.ADOTable3->cancel();

        s.clock.day = QDate(2005, 3, 18);
        f.activeSlot = "Table1";
        f.ToolButton6Click();
        QCOMPARE(f.master()->text("单号"), QStringLiteral("DD20050318000001"));
        // Another user takes that number before this record is written.
        s.conn().exec("INSERT INTO 单据 VALUES ('DD20050318000001','别人',0)");
        r.type("客户", "丙");
        f.ToolButton9Click();
        QCOMPARE(s.conn().scalar("SELECT 单号 FROM 单据 WHERE 客户='丙'").toString(), QStringLiteral("DD20050318000002"));
        QCOMPARE(f.StatusPanel3->text(), QStringLiteral("编号DD20050318000001已被其他用户使用，本记录的编号为DD20050318000002"));
        // 插入 numbers nothing.
        f.ToolButton7Click();
        QVERIFY(f.master()->isNull(f.master()->field("单号")));
        f.master()->cancel();
        QVERIFY(r.p->calls.isEmpty());
    }

    // An enterable SQL-defined table numbers its records by its own rule.
    void sqlDefinedTable_data() { addEngineRows(); }
    void sqlDefinedTable()
    {
        QFETCH(QString, engine);
        Sales s(engine);
        dataIni().writeString("销售Table", "单据", "False");
        Runtime r;
        TMainForm& f = r.f;
        r.open("单据", 0);
        QCOMPARE(f.master(), f.ADOQuery1);
        f.ToolButton6Click();
        QCOMPARE(f.master()->text("单号"), QStringLiteral("DD20050317000042"));
        s.conn().exec("INSERT INTO 单据 VALUES ('DD20050317000042','别人',0)");
        f.master()->setText("客户", "丁");
        f.ToolButton9Click();
        QCOMPARE(s.conn().scalar("SELECT 单号 FROM 单据 WHERE 客户='丁'").toString(), QStringLiteral("DD20050317000043"));
    }

    // A 自动型 value or a number given by an 增加 that was cancelled does
    // not follow the next record: what the user types there is kept.
    void cancelledAddLeavesNothing_data() { addEngineRows(); }
    void cancelledAddLeavesNothing()
    {
        QFETCH(QString, engine);
        Sales s(engine);
        s.conn().exec("Create Table 日志(序号 Integer,内容 Varchar(20))");
        defRows(s.conn(), "日志", {{"序号", "自动型"}, {"内容", "字符型"}});
        dataIni().writeString("销售Table", "日志", "日志");
        Runtime r;
        TMainForm& f = r.f;
        r.open("日志", 0);
        f.ToolButton6Click();
        QCOMPARE(f.master()->text("序号"), QStringLiteral("1"));
        f.master()->cancel();
        s.conn().exec("INSERT INTO 日志 VALUES (1,'别人')");
        f.ToolButton7Click();
        r.type("序号", "1");
        r.type("内容", "补记");
        f.ToolButton9Click();
        QCOMPARE(s.conn().scalar("SELECT 序号 FROM 日志 WHERE 内容='补记'").toInt(), 1);
    }

    // The first record of empty tables: the master gets a first number and
    // its message, the detail only its message.
    void firstNumbers_data() { addEngineRows(); }
    void firstNumbers()
    {
        QFETCH(QString, engine);
        Sales s(engine);
        s.conn().exec("DELETE FROM 单据");
        s.conn().exec("DELETE FROM 单据行");
        Runtime r;
        TMainForm& f = r.f;
        r.open("单据", 1);
        f.ToolButton6Click();
        QCOMPARE(f.master()->text("单号"), QStringLiteral("20050317000001"));
        QCOMPARE(r.p->texts(), QStringList{"必须设置好第一个自动编号的初始值!  "});
        r.type("单号", "DD20050317000001");
        f.ToolButton9Click();
        f.activeSlot = "Table2";
        f.ToolButton6Click();
        QVERIFY(f.ADOTable2->isNull(f.ADOTable2->field("行号")));
        QCOMPARE(r.p->lastText(), QStringLiteral("必须设置好第一个自动编号的初始值，如“0001”  "));
        QCOMPARE(r.p->lastCaption(), QStringLiteral("警告  "));
    }

    // Writing a watched value that another record holds warns after the
    // save; the record stays written.
    void duplicateWarning_data() { addEngineRows(); }
    void duplicateWarning()
    {
        QFETCH(QString, engine);
        Sales s(engine);
        s.conn().exec("INSERT INTO 单据 VALUES ('DD20050317000001','O''Brien',2)");
        Runtime r;
        TMainForm& f = r.f;
        r.open("单据", 0);
        f.ToolButton6Click();
        r.type("客户", "张三");
        f.ToolButton9Click();
        QVERIFY(r.p->calls.isEmpty());
        f.ToolButton6Click();
        r.type("客户", "O'Brien");
        f.ToolButton9Click();
        QCOMPARE(r.p->texts(), QStringList{"'客户' 字段值重复!  "});
        QCOMPARE(r.p->lastCaption(), QStringLiteral("提示信息   "));
        QCOMPARE(s.conn().scalar("SELECT COUNT(*) FROM 单据 WHERE 客户='O''Brien'").toInt(), 2);
        // An empty watched value is checked like any other.
        r.p->clear();
        for (int i = 0; i < 2; ++i) {
            f.ToolButton6Click();
            r.type("客户", "x");
            QTest::keyClick(f.pageView->edits.at(1), Qt::Key_Backspace);
            f.ToolButton9Click();
        }
        QCOMPARE(r.p->texts(), QStringList{"'客户' 字段值重复!  "});
    }

    // At start-up the due records show in "今日提醒"; with none due no
    // window opens.
    void remindersAtStart_data() { addEngineRows(); }
    void remindersAtStart()
    {
        QFETCH(QString, engine);
        ShellWorld w(engine);
        Connection& c = w.db.conn();
        c.exec("Create Table 合同(合同名称 Varchar(20),客户 Varchar(20),到期日 DateTime)");
        c.exec("INSERT INTO 合同 VALUES ('维护','O''Brien','2005-03-17'),('租赁','北方','2005-03-24'),('旧','南方','2005-03-01')");
        IniFile ini = dataIni();
        ini.writeString("Awoke", "合同", "到期日");
        ini.writeString("合同Awoke", "Day", "7");
        ini.writeString("合同Awoke", "Caption", "合同名称");
        ini.writeString("合同Awoke", "Memo", "客户");
        ClockGuard clock(QDate(2005, 3, 17));
        QStringList shown;
        setModalRunner([&](QDialog& d) {
            if (auto* r = qobject_cast<rules::TRemindForm*>(&d)) {
                shown << d.windowTitle() << r->Memo1->toPlainText();
                shot(&d, "remind-at-start");
            }
            return int(QDialog::Accepted);
        });
        {
            Runtime r;
            QCOMPARE(shown, (QStringList{"今日提醒", " 还有0天  维护  O'Brien\n 还有7天  租赁  北方"}));
            QVERIFY(r.p->calls.isEmpty());
        }
        shown.clear();
        clock.day = QDate(2005, 3, 25);
        {
            Runtime r;
            QVERIFY(shown.isEmpty());
        }
        setModalRunner({});
    }

    // The rules after a write run in one order: the duplicate warning first.
    void afterWriteOrder()
    {
        rules::AfterWrite a;
        QStringList ran;
        a.add(rules::AfterWrite::Summation, [&](const QString&, DataSet*) { ran << "summation"; });
        a.add(rules::AfterWrite::AddSubtract, [&](const QString&, DataSet*) { ran << "add/subtract"; });
        a.add(rules::AfterWrite::DuplicateCheck, [&](const QString&, DataSet*) { ran << "duplicates"; });
        a.run("Table1", nullptr);
        QCOMPARE(ran, (QStringList{"duplicates", "add/subtract", "summation"}));
    }

    // The default order: a first field of kind 自动型 wins; otherwise
    // [OrderField], read again when the table is opened again.
    void defaultOrder_data() { addEngineRows(); }
    void defaultOrder()
    {
        QFETCH(QString, engine);
        Sales s(engine);
        Connection& c = s.conn();
        c.exec("INSERT INTO 批次 VALUES (3,'笔','C'),(1,'纸','B'),(2,'墨','A')");
        c.exec("INSERT INTO 单据 VALUES ('DD20050317000001','丙',3),('DD20050317000002','乙',2)");
        IniFile ini = dataIni();
        ini.writeString("OrderField", "批次", "批号 ASC");
        ini.writeString("OrderField", "单据", "客户 DESC");
        Runtime r;
        TMainForm& f = r.f;
        QVERIFY(f.openTable("批次", 0));
        auto column = [&](const QString& field) {
            QStringList out;
            DataSet* ds = f.master();
            for (int i = 0; i < ds->recordCount(); ++i)
                out << ds->valueAt(i, ds->field(field)).toString();
            return out;
        };
        QCOMPARE(column("序号"), (QStringList{"1", "2", "3"}));
        QVERIFY(f.enterQuery());
        QCOMPARE(column("序号"), (QStringList{"1", "2", "3"}));
        QVERIFY(f.openTable("单据", 0));
        QCOMPARE(column("客户"), (QStringList{"甲", "乙", "丙"}));
        ini.writeString("OrderField", "单据", "金额 DESC");
        QCOMPARE(column("客户"), (QStringList{"甲", "乙", "丙"}));   // read when the table opens
        QVERIFY(f.openTable("单据", 0));
        QCOMPARE(column("客户"), (QStringList{"丙", "乙", "甲"}));
        QVERIFY(f.enterEntry());
        QCOMPARE(column("客户"), (QStringList{"丙", "乙", "甲"}));
    }
};

QTEST_MAIN(TestFieldRules)
#include "tst_fieldrules.moc"
