// Between tables: 利用旧表创建新表, 从它表中导入数据, 转移记录到它表 and
// 数据表另存为, run from the main window's menus as a user does, the result
// read on a second connection, on both engines.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableWidget>

#include "common/modal.h"
#include "runtime/exchange/fieldchooser.h"
#include "runtime/exchange/multitable.h"
#include "runtime/exchange/newtableform.h"
#include "runtime/query/advancedqueryform.h"
#include "runtime/query/querycommands.h"
#include "runtime/shell/mainform.h"
#include "shellfixture.h"
#include "support/modalscript.h"
#include "support/typing.h"

using namespace tess;
using namespace tess::test;

namespace {

// Focuses the box, then picks the item with exactly this text; a missing text fails the test with
// the text in the message instead of leaving the index at -1.
void choose(QComboBox* box, const QString& text)
{
    box->setFocus();
    const int i = box->findText(text);
    QVERIFY2(i >= 0, qPrintable(text));
    box->setCurrentIndex(i);
}

void click(QPushButton* b)
{
    QTest::mouseClick(b, Qt::LeftButton);
}

// What another user sees: the rows of a statement, fields joined by "|".
QStringList seen(TestDb& db, const QString& sql)
{
    // Each call opens its own Connection with the test database's parameters, so the result is
    // read apart from the window's connection.
    Connection other;
    other.open(db.params());
    QStringList out;
    QSqlQuery q = other.select(sql);
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << q.value(i).toString();
        out << row.join(QLatin1Char('|'));
    }
    return out;
}

qlonglong countOf(TestDb& db, const QString& table)
{
    // seen gives one row holding the count; if no row came back, value(0) is empty and converts to
    // 0.
    return seen(db, "SELECT COUNT(*) FROM " + table).value(0).toLongLong();
}

bool otherHasTable(TestDb& db, const QString& table)
{
    Connection other;
    other.open(db.params());
    return other.hasTable(table);
}

// A source table for imports: 工资 kept as text, one value no number.
void addSourceTable(ShellWorld& w)
{
    // 工资 is Varchar here, so the values 300.5, abc and 200 exercise number conversion on import,
    // and O''Hara exercises quoting; the ini line lists 新职工 among 人事's tables so the import window
    // offers it.
    Connection& c = w.db.conn();
    c.exec("Create Table 新职工(编号 Varchar(10),姓名 Varchar(20),工资 Varchar(20),备注 Varchar(20))");
    c.exec("INSERT INTO 新职工 VALUES ('101','王五','300.5','甲')");
    c.exec("INSERT INTO 新职工 VALUES ('102','赵六','abc','乙')");
    c.exec("INSERT INTO 新职工 VALUES ('103','O''Hara','200','丙')");
    dataIni().writeString("人事Table", "新职工", "新职工");
}

// The main window on 职工 in the entry subsystem.
bool openEntry(TMainForm& f)
{
    // Returns false if either opening 职工 or entering the entry subsystem is refused.
    f.show();
    return f.openTable("职工", 0) && f.enterEntry();
}

} // namespace

class TestMultiTable : public QObject {
    Q_OBJECT
private slots:
    // 复制 copies the records, 不复制 makes the empty table; the columns in
    // the order left after 向下移动; listed in the chosen system.
    void copyCreate_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("copy");
        QTest::addColumn<qlonglong>("rows");
        for (const QString& e : engines()) {
            QTest::newRow(qPrintable(e + "/复制")) << e << true << 3LL;
            QTest::newRow(qPrintable(e + "/不复制")) << e << false << 0LL;
        }
    }
    void copyCreate()
    {
        QFETCH(QString, engine);
        QFETCH(bool, copy);
        QFETCH(qlonglong, rows);
        ShellWorld w(engine);
        PromptGuard p;
        TMainForm f;
        QVERIFY(openEntry(f));
        {
            // ModalScript answers the dialog that the menu item opens; it must be the new-table
            // form with 不复制 preselected.
            ModalScript script([&](QDialog& d) {
                auto* form = qobject_cast<TNewTableForm*>(&d);
                QVERIFY(form);
                QVERIFY(form->RadioButton1->isChecked());
                choose(form->ComboBox1, "人事");
                choose(form->ComboBox2, "职工");
                choose(form->ComboBox3, "销售管理");
                typeText(form->Edit1, "职工复制");
                // Unchecking item 5, 照片, leaves five of 职工's six columns, matching the five names
                // checked in 职工复制b.
                form->CheckListBox1->item(5)->setCheckState(Qt::Unchecked);   // 照片
                form->CheckListBox1->setCurrentRow(0);
                // With row 0 selected, 向下移动 swaps 编号 and 姓名, which gives the 姓名,编号,部门,性别,工资 order
                // checked below.
                click(form->downButton);   // 编号 after 姓名
                QRadioButton* r = copy ? form->RadioButton2 : form->RadioButton1;
                // The click lands at x = 8, on the radio circle rather than on its label.
                QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(8, r->height() / 2));   // on the button's circle
                QCOMPARE(form->RadioButton2->isChecked(), copy);
                shot(form, "newtableform");
                click(form->okButton);
            });
            f.item("利用旧表创建新表")->trigger();
        }
        QCOMPARE(p->texts(), QStringList());
        QCOMPARE(countOf(w.db, "职工复制"), rows);
        // 职工复制b holds the column definitions by ID, so their order shows the list after the move
        // and without 照片.
        QCOMPARE(seen(w.db, "SELECT FName FROM 职工复制b ORDER BY ID").join(","), QStringLiteral("姓名,编号,部门,性别,工资"));
        if (copy)
            QCOMPARE(seen(w.db, "SELECT 姓名,编号 FROM 职工复制 WHERE 编号='003'"), QStringList{"O'Brien|003"});
        // The new table is listed under the chosen system 销售管理, not under the source's 人事.
        QCOMPARE(dataIni().readString("销售管理Table", "职工复制"), QStringLiteral("职工复制"));
    }

    // Picking the source fills the grid with the same-named fields; 自动匹配
    // pairs them; a condition built in 导入条件 picks the source records; the
    // open table shows the new count.
    void importWithCondition_data() { addEngineRows(); }
    void importWithCondition()
    {
        QFETCH(QString, engine);
        ShellWorld w(engine);
        addSourceTable(w);
        PromptGuard p;
        TMainForm f;
        QVERIFY(openEntry(f));
        {
            ModalScript script([&](QDialog& d) {
                // The condition dialog opened by 导入条件 comes through the same script; it builds 备注
                // 不等于 乙 and returns before the import-form checks.
                if (auto* q = qobject_cast<query::TAdvancedQueryForm*>(&d)) {
                    choose(q->fieldBox, "备注");
                    q->operatorBox->setCurrentIndex(1);   // 不等于
                    q->valueBox->setEditText("乙");
                    click(q->addButton);
                    QCOMPARE(q->conditionList->count(), 1);
                    shot(q, "importcondition");
                    click(q->okButton);
                    return;
                }
                auto* form = qobject_cast<TImportTableForm*>(&d);
                QVERIFY(form);
                QCOMPARE(form->currentLabel->text(), QStringLiteral("职工"));
                choose(form->ComboBox1, "人事");
                QVERIFY(form->ComboBox2->findText("虚表") < 0);   // SQL-defined tables are not offered
                choose(form->ComboBox2, "新职工");
                QCOMPARE(form->CheckListBox1->count(), 4);
                // Only the fields 新职工 shares with 职工 get grid rows: 编号, 姓名 and 工资; 备注 has no
                // match.
                QCOMPARE(form->StringGrid1->rowCount(), 3);   // 编号 姓名 工资
                QCOMPARE(form->StringGrid1->item(2, 0)->text(), QStringLiteral("工资"));
                // 工资's target cell is empty until 自动匹配 fills it.
                QCOMPARE(form->StringGrid1->item(2, 1)->text(), QString());
                click(form->autoButton);
                QCOMPARE(form->StringGrid1->item(2, 1)->text(), QStringLiteral("工资"));
                click(form->conditionButton);
                QVERIFY(form->condition.contains("备注"));
                shot(form, "importtableform");
                click(form->importButton);
                QVERIFY(!form->isVisible());
            });
            f.item("从它表中导入数据")->trigger();
        }
        // Only 导入完毕 is shown: 赵六's row, whose 工资 is abc, has 备注 乙 and is left out by the
        // condition, so no value fails conversion.
        QCOMPARE(p->texts(), QStringList{"导入完毕！  "});
        QCOMPARE(p->lastCaption(), QStringLiteral("警告   "));
        QCOMPARE(seen(w.db, "SELECT 编号,姓名,工资 FROM 职工 WHERE 编号 > '100' ORDER BY 编号"),
                 (QStringList{"101|王五|300.5", "103|O'Hara|200"}));
        // The 3 old records plus the 2 imported give 5.
        QCOMPARE(f.StatusPanel2->text(), QStringLiteral("当前记录总数为5个！   "));
    }

    // What 导入 refuses, each with its message, importing nothing.
    void importRefusals_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("how");   // 0 as filled, 1 自动匹配, 2 手工匹配
        QTest::addColumn<QString>("message");
        for (const QString& e : engines()) {
            QTest::newRow(qPrintable(e + "/itself")) << e << "职工" << 1 << "源数据表不能是当前数据表！  ";
            QTest::newRow(qPrintable(e + "/unmatched")) << e << "新职工" << 2 << "当前数据表字段匹配有空值！  ";
            QTest::newRow(qPrintable(e + "/left open")) << e << "新职工" << 0 << "当前数据表字段匹配有空值！  ";
            // On sqlite the check names the field and the value; on the other engines the message
            // only has to contain abc.
            QTest::newRow(qPrintable(e + "/no number")) << e << "新职工" << 1
                                                        << (e == "sqlite" ? "源数据表字段“工资”的值“abc”不是数值，不能导入当前数据表字段“工资”，没有导入任何记录！  "
                                                                          : "abc");
        }
    }
    void importRefusals()
    {
        QFETCH(QString, engine);
        QFETCH(QString, source);
        QFETCH(int, how);
        QFETCH(QString, message);
        ShellWorld w(engine);
        addSourceTable(w);
        PromptGuard p;
        TMainForm f;
        QVERIFY(openEntry(f));
        {
            ModalScript script([&](QDialog& d) {
                // Every dialog here is the import form; after import is clicked the form stays
                // open with its warning and is then rejected.
                auto& form = static_cast<TImportTableForm&>(d);
                choose(form.ComboBox1, "人事");
                choose(form.ComboBox2, source);
                if (how == 1)
                    click(form.autoButton);
                else if (how == 2)
                    click(form.handButton);
                click(form.importButton);
                QVERIFY(form.isVisible());
                form.reject();
            });
            f.item("从它表中导入数据")->trigger();
        }
        // Exactly one message box, and 职工 keeps its 3 records.
        QCOMPARE(p->calls.size(), 1);
        QVERIFY2(p->lastText().contains(message), qPrintable(p->lastText()));
        QCOMPARE(p->lastCaption(), QStringLiteral("警告   "));
        QCOMPARE(countOf(w.db, "职工"), 3LL);
    }

    // The drop-down of the current table's fields over a cell: a field used
    // by another row is refused, a number field asks first (No leaves the
    // cell empty), a 自动型 field is refused at 导入 with its name.
    void importChooser_data() { addEngineRows(); }
    void importChooser()
    {
        QFETCH(QString, engine);
        ShellWorld w(engine);
        addSourceTable(w);
        // Marking 编号 as 自动型 in 职工b makes the import refuse any pairing for it.
        w.db.conn().exec("UPDATE 职工b SET DType='自动型' WHERE FName='编号'");
        PromptGuard p;
        TMainForm f;
        QVERIFY(openEntry(f));
        {
            ModalScript script([&](QDialog& d) {
                auto& form = static_cast<TImportTableForm&>(d);
                choose(form.ComboBox1, "人事");
                choose(form.ComboBox2, "新职工");
                click(form.handButton);
                // 手工匹配 gives one grid row per field of 新职工, 4 in all.
                QCOMPARE(form.StringGrid1->rowCount(), 4);
                // Clicks the target cell so that ComboBox3 appears over it, then selects a field
                // and emits activated as a user's choice would; setCurrentIndex alone does not
                // emit activated.
                auto pick = [&](int row, const QString& field) {
                    QTest::mouseClick(form.StringGrid1->viewport(), Qt::LeftButton, {},
                                      form.StringGrid1->visualItemRect(form.StringGrid1->item(row, 1)).center());
                    QVERIFY(form.ComboBox3->isVisible());
                    const int i = form.ComboBox3->findText(field);
                    form.ComboBox3->setCurrentIndex(i);
                    emit form.ComboBox3->activated(i);
                };
                pick(1, "姓名");
                QCOMPARE(form.StringGrid1->item(1, 1)->text(), QStringLiteral("姓名"));
                // 姓名 is already paired in row 1, so row 3 is refused and stays empty.
                pick(3, "姓名");
                QCOMPARE(p->lastText(), QStringLiteral("此字段已被设置！  "));
                QCOMPARE(p->lastCaption(), QStringLiteral("警告  "));
                QCOMPARE(form.StringGrid1->item(3, 1)->text(), QString());
                // The planned No answers the question about numeric content, so row 2 stays empty.
                p->plan(Answer::No);
                pick(2, "工资");
                QCOMPARE(p->lastText(), QStringLiteral("源表此字段内容是数值吗？否则不能导入！  "));
                QCOMPARE(form.StringGrid1->item(2, 1)->text(), QString());
                pick(3, "部门");
                pick(2, "性别");
                // 编号 is paired last, so that import hits the 自动型 refusal.
                pick(0, "编号");
                shot(&form, "importchooser");
                click(form.importButton);
                QCOMPARE(p->lastText(), QStringLiteral("编号字段是自动型，不用匹配！  "));
                QCOMPARE(p->lastCaption(), QStringLiteral("警告   "));
                form.reject();
            });
            f.item("从它表中导入数据")->trigger();
        }
        // Nothing was imported.
        QCOMPARE(countOf(w.db, "职工"), 3LL);
    }

    // A 自动型 first field the engine does not number is numbered on from
    // the table's largest value, in the import's order.
    void importNumbers_data() { addEngineRows(); }
    void importNumbers()
    {
        QFETCH(QString, engine);
        TestDb db(engine);
        Connection& c = db.conn();
        c.exec("Create Table 甲(序号 Integer,名称 Varchar(20))");
        c.exec("Create Table 乙(名称 Varchar(20),数量 Integer)");
        c.exec("INSERT INTO 甲 VALUES (7,'旧')");
        for (const char* n : {"c", "a", "b"})
            c.exec("INSERT INTO 乙 VALUES (?,1)", {QString::fromUtf8(n)});
        // 乙's rows c, a and b are numbered on from 甲's largest 序号, 7, in 名称 order: a gets 8, b 9
        // and c 10; the 3 returned is the number of rows imported.
        TableImport job{"甲", "乙", {"名称"}, {"名称"}, "", "名称"};
        QCOMPARE(importFromTable(c, job, "序号"), 3LL);
        QCOMPARE(seen(db, "SELECT 序号,名称 FROM 甲 ORDER BY 序号"), (QStringList{"7|旧", "8|a", "9|b", "10|c"}));
    }

    // The record goes to the other table with the fields both have; the
    // target's 自动型 first field is numbered; a field of another kind is
    // converted.
    void transfer_data() { addEngineRows(); }
    void transfer()
    {
        QFETCH(QString, engine);
        ShellWorld w(engine);
        Connection& c = w.db.conn();
        // 离职's 序号 is 自动型 in its definitions and already holds 4, so the moved record gets 5; 工资 is
        // Varchar here, so 职工's 1234.567 is converted to text.
        c.exec("Create Table 离职(序号 Integer,姓名 Varchar(20),编号 Varchar(10),工资 Varchar(20),原因 Varchar(20))");
        c.exec(definitionTableSql("离职"));
        c.exec("INSERT INTO 离职b(ID,FName,DType,FSize) VALUES (1,'序号','自动型',4)");
        c.exec("INSERT INTO 离职 VALUES (4,'前任','000',NULL,NULL)");
        dataIni().writeString("销售管理Table", "离职", "离职");
        PromptGuard p;
        TMainForm f;
        QVERIFY(openEntry(f));
        // The record at 003 is the one 转移记录到它表 moves.
        QVERIFY(f.ADOTable1->locate("编号", "003"));
        {
            ModalScript script([&](QDialog& d) {
                auto& form = static_cast<TTransferForm&>(d);
                choose(form.ComboBox1, "人事");
                QCOMPARE(form.ListBox1->count(), 0);   // only 职工 itself, and the SQL table
                choose(form.ComboBox1, "销售管理");
                QCOMPARE(form.ListBox1->count(), 3);
                // Row 2 of 销售管理's three tables is 离职, as chosenTable confirms.
                form.ListBox1->setCurrentRow(2);
                QCOMPARE(form.chosenTable(), QStringLiteral("离职"));
                shot(&form, "transferform");
                click(form.okButton);
            });
            f.item("转移记录到它表")->trigger();
        }
        QCOMPARE(p->texts(), QStringList());
        // 序号 5 is one above 4, and 原因, which 职工 lacks, stays NULL and reads empty.
        QCOMPARE(seen(w.db, "SELECT 序号,姓名,编号,工资,原因 FROM 离职 ORDER BY 序号"),
                 (QStringList{"4|前任|000||", "5|O'Brien|003|1234.567|"}));
        // 003 has left 职工, so 001 and 002 remain and the window's count follows.
        QCOMPARE(seen(w.db, "SELECT 编号 FROM 职工 ORDER BY 编号"), (QStringList{"001", "002"}));
        QCOMPARE(f.StatusPanel2->text(), QStringLiteral("当前记录总数为2个！   "));
    }

    // Append and delete are one transaction: when either fails, the record
    // is where it was and the target as it was.
    void transferRollsBack_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("meanwhile");   // another user's statement before the transfer
        QTest::addColumn<QString>("message");
        for (const QString& e : engines()) {
            // 离职甲's NOT NULL 原因 gets no value, so the append fails with a message naming 原因; 离职乙's
            // Integer 工资 cannot take 1234.567; 离职丙 would take the record, but another user changes
            // or deletes it first, and there any message is accepted.
            QTest::newRow(qPrintable(e + "/append refused")) << e << "离职甲" << "" << "原因";
            QTest::newRow(qPrintable(e + "/no integer")) << e << "离职乙" << "" << "字段“工资”：“1234.567”不是有效的整数值，记录没有转移！  ";
            QTest::newRow(qPrintable(e + "/changed by another user")) << e << "离职丙"
                                                                    << "UPDATE 职工 SET 姓名='X' WHERE 编号='003'" << "";
            QTest::newRow(qPrintable(e + "/deleted by another user")) << e << "离职丙" << "DELETE FROM 职工 WHERE 编号='003'" << "";
        }
    }
    void transferRollsBack()
    {
        QFETCH(QString, engine);
        QFETCH(QString, target);
        QFETCH(QString, meanwhile);
        QFETCH(QString, message);
        ShellWorld w(engine);
        Connection& c = w.db.conn();
        c.exec("Create Table 离职甲(编号 Varchar(10),姓名 Varchar(20),原因 Varchar(20) NOT NULL)");
        c.exec("Create Table 离职乙(编号 Varchar(10),姓名 Varchar(20),工资 Integer)");
        c.exec("Create Table 离职丙(编号 Varchar(10),姓名 Varchar(20))");
        // mine reads 职工 on the test's own connection and is positioned on 003 before the other
        // user acts.
        DataSet mine(&c);
        mine.setTableName("职工");
        mine.open();
        QVERIFY(mine.locate("编号", "003"));
        // another user, on a connection of his own
        if (!meanwhile.isEmpty()) {
            Connection other;
            other.open(w.db.params());
            other.exec(meanwhile);
        }
        bool failed = false;
        try {
            transferRecord(c, mine, target);
        } catch (const Error& e) {
            failed = true;
            QVERIFY2(e.text().contains(message), qPrintable(e.text()));
        }
        QVERIFY(failed);
        QCOMPARE(countOf(w.db, target), 0LL);
        // After another user's DELETE only 2 records remain; otherwise all 3 do, so the delete was
        // undone together with the append.
        const bool stillThere = meanwhile.isEmpty() || meanwhile.startsWith("UPDATE");
        QCOMPARE(countOf(w.db, "职工"), stillThere ? 3LL : 2LL);
        // the connection is usable and not left inside a transaction
        c.exec("INSERT INTO 离职丙(编号) VALUES ('z')");
        QCOMPARE(countOf(w.db, "离职丙"), 1LL);
    }

    // Two users move the same record at once: it lands in the target once.
    void transferTwice_data() { addEngineRows(); }
    void transferTwice()
    {
        QFETCH(QString, engine);
        ShellWorld w(engine);
        w.db.conn().exec("Create Table 离职(编号 Varchar(10),姓名 Varchar(20))");
        Connection second;
        second.open(w.db.params());
        // a and b are two users' views of 职工, each on its own connection and both on 002.
        DataSet a(&w.db.conn()), b(&second);
        for (DataSet* s : {&a, &b}) {
            s->setTableName("职工");
            s->open();
            QVERIFY(s->locate("编号", "002"));
        }
        transferRecord(w.db.conn(), a, "离职");
        // The second transfer must throw because its record is gone, so 002 is appended only once.
        QVERIFY_THROWS_EXCEPTION(Error, transferRecord(second, b, "离职"));
        QCOMPARE(seen(w.db, "SELECT 编号,姓名 FROM 离职"), QStringList{"002|李四"});
        QCOMPARE(countOf(w.db, "职工"), 2LL);
    }

    // 数据表另存为: the open table or the query's result with its condition,
    // its definitions, the system's table list and the template list; an
    // existing name is asked about; the boxes are checked.
    void saveAs_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("query");
        QTest::addColumn<QString>("rows");
        for (const QString& e : engines()) {
            // Entry copies the whole table and is compared in 编号 order; the query copies 部门='销售部'
            // with 编号 DESC and is compared in the order the engine returns it.
            QTest::newRow(qPrintable(e + "/entry")) << e << false << "001,002,003";
            QTest::newRow(qPrintable(e + "/query with condition")) << e << true << "003,001";
        }
    }
    void saveAs()
    {
        QFETCH(QString, engine);
        QFETCH(bool, query);
        QFETCH(QString, rows);
        ShellWorld w(engine);
        PromptGuard p;
        TMainForm f;
        f.show();
        QVERIFY(f.openTable("职工", 0));
        if (query) {
            QVERIFY(f.enterQuery());
            QVERIFY(f.queryCommands->mainQuery().applyCondition("部门='销售部'", "编号 DESC", false));
        } else {
            QVERIFY(f.enterEntry());
        }
        {
            ModalScript script([&](QDialog& d) {
                auto& form = static_cast<TSaveAsForm&>(d);
                // The proposed name is the table name with 副本 added; with no system chosen, OK
                // warns about that first.
                QCOMPARE(form.Edit1->text(), QStringLiteral("职工副本"));
                click(form.okButton);
                QCOMPARE(p->lastText(), QStringLiteral("没有输入信息系统名  "));
                QCOMPARE(p->lastCaption(), QStringLiteral("提示信息   "));
                choose(form.ComboBox1, "销售管理");
                form.Edit1->clear();
                click(form.okButton);
                QCOMPARE(p->lastText(), QStringLiteral("没有输入数据库表名  "));
                // A name with a space is refused and the form stays open.
                typeText(form.Edit1, "职工 x");
                click(form.okButton);
                QVERIFY(form.isVisible());
                form.Edit1->clear();
                typeText(form.Edit1, "职工存档");
                shot(&form, "saveasform");
                click(form.okButton);
                QVERIFY(!form.isVisible());
            });
            p->clear();
            f.item("数据表另存为")->trigger();
        }
        QCOMPARE(p->lastText(), QStringLiteral("保存完毕！  "));
        QCOMPARE(p->lastCaption(), QStringLiteral("警告  "));
        const QString order = query ? "" : " ORDER BY 编号";
        QCOMPARE(seen(w.db, "SELECT 编号 FROM 职工存档" + order).join(","), rows);
        // 职工存档b holds the 6 definitions copied from 职工's; the new table joins 销售管理's list and the
        // cyclostyle list in the program's sys.ini.
        QCOMPARE(countOf(w.db, "职工存档b"), 6LL);
        QCOMPARE(dataIni().readString("销售管理Table", "职工存档"), QStringLiteral("职工存档"));
        QCOMPARE(exeIni().readString("cyclostyle", "职工存档"), QStringLiteral("职工存档b"));

        // Again: asked; Cancel keeps the copy, OK replaces it.
        w.db.conn().exec("DELETE FROM 职工 WHERE 编号='001'");
        for (Answer a : {Answer::Cancel, Answer::Ok}) {
            ModalScript script([&](QDialog& d) {
                auto& form = static_cast<TSaveAsForm&>(d);
                choose(form.ComboBox1, "销售管理");
                form.Edit1->clear();
                typeText(form.Edit1, "职工存档");
                click(form.okButton);
            });
            p->clear();
            p->plan(a);
            f.item("数据表另存为")->trigger();
            QCOMPARE(p->calls.first().text, QStringLiteral("数据库表已经存在，是否要覆盖?  "));
            // Cancel keeps the old copy with commas + 1 rows, and Ok replaces it with one row
            // fewer: 3 and 2 for the entry row, 2 and 1 for the query row.
            QCOMPARE(countOf(w.db, "职工存档"), a == Answer::Cancel ? qlonglong(rows.count(',') + 1) : qlonglong(rows.count(',')));
        }
    }

    // Replacing a table with a copy that fails keeps the old one and its
    // definitions: drop and copy are one transaction.
    void saveAsFailureKeepsOld_data() { addEngineRows(); }
    void saveAsFailureKeepsOld()
    {
        QFETCH(QString, engine);
        TestDb db(engine);
        Connection& c = db.conn();
        c.exec("Create Table 存档(a Varchar(5))");
        c.exec("Create Table 存档b(ID Integer)");
        c.exec("INSERT INTO 存档 VALUES ('keep')");
        // The copy's FROM names a table that does not exist, so saveTableAs throws, and the old 存档
        // row and 存档b must still be there.
        QVERIFY_THROWS_EXCEPTION(Error, saveTableAs(c, "存档", "FROM 没有这个表", ""));
        QCOMPARE(seen(db, "SELECT a FROM 存档"), QStringList{"keep"});
        QVERIFY(otherHasTable(db, "存档b"));
        // A target name containing a semicolon is refused with an Error as well.
        QVERIFY_THROWS_EXCEPTION(Error, saveTableAs(c, "存档;DROP", "FROM 存档", ""));
    }
};

QTEST_MAIN(TestMultiTable)
#include "tst_multitable.moc"
