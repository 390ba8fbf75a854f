// Table maintenance in the platform: fields added and dropped with the
// definition table kept in step (ID = column position), tables deleted with
// their relation entries, removed from a system and reordered with their
// values, the SQL-table and special-processing editors and the copy-structure
// dialog. Every change is looked at through a second connection.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include "common/definitions.h"
#include "common/sqlmemostore.h"
#include "platform/sqlforms.h"
#include "platform/tablemaintenance.h"
#include "platformworld.h"
#include "support/typing.h"
#include "runtime/exchange/newtableform.h"

using namespace tess;
using namespace tess::test;

namespace {

// 职工 with three described columns, in two systems.
void addStaff(PlatformWorld& w)
{
    // The definition rows get IDs 1 to 3 in the same order as the columns, which is the
    // ID-equals-position rule the add and drop tests check again after each change.
    Connection& c = w.db.conn();
    c.exec("Create Table 职工(编号 Varchar(10),姓名 Varchar(20),部门 Varchar(20))");
    c.exec(definitionTableSql("职工"));
    c.exec("INSERT INTO 职工b(ID,FName,DType,FSize,CType,FAlias,FStyle) VALUES "
           "(1,'编号','字符型',10,'普通型','职工编号','文本框'),(2,'姓名','字符型',20,'普通型','姓名','文本框'),"
           "(3,'部门','字符型',20,'普通型','所在部门','单选下拉框')");
    // The doubled quote stores the name O'Brien, so the table holds a value with a single quote in
    // it.
    c.exec("INSERT INTO 职工 VALUES ('001','张三','销售部'),('002','O''Brien','财务部')");
    // Registers 人事 under SysName and lists 职工 in the 人事Table section; the forms below find the
    // system and its tables through these two entries.
    IniFile ini = dataIni();
    ini.writeString("SysName", "人事", "职工");
    ini.writeString("人事Table", "职工", "职工");
}

// The definition rows as "ID:FName", in ID order, read on the test's own connection.
QStringList definitionRows(PlatformWorld& w, const QString& t)
{
    QStringList out;
    // The definition table is the table name with b appended. Ordering by ID lets the result be
    // compared with numbered() to show that the IDs run 1..n in column order.
    QSqlQuery q = w.db.conn().select("SELECT ID,FName FROM " + t + "b ORDER BY ID");
    while (q.next())
        out << q.value(0).toString() + ":" + q.value(1).toString();
    return out;
}

QStringList columnNames(PlatformWorld& w, const QString& t)
{
    // forgetColumns is called before every read, because the tests read the columns both before
    // and after a form alters the table.
    w.db.conn().forgetColumns();
    QStringList out;
    for (const ColumnInfo& c : w.db.conn().columns(t))
        out << c.name;
    return out;
}

// Builds the expected definitionRows output: {"a","b"} becomes {"1:a","2:b"}.
QStringList numbered(const QStringList& names)
{
    QStringList out;
    for (int i = 0; i < names.size(); ++i)
        out << QString::number(i + 1) + ":" + names.at(i);
    return out;
}

// A click on the box of a check box or radio button (its middle may lie
// beyond its text in a wide row).
void tick(QAbstractButton* b)
{
    // Clicks 6 pixels in from the left at half height, where the box is drawn, instead of at
    // QTest's default point in the widget's centre.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
}

void choose(QComboBox* box, const QString& text)
{
    // findText returns -1 when the text is missing. The QVERIFY2 then fails with the text named,
    // rather than letting setCurrentIndex(-1) leave the box empty without a word.
    const int i = box->findText(text);
    QVERIFY2(i >= 0, qPrintable(text));
    box->setCurrentIndex(i);
}

} // namespace

// Each slot builds its own PlatformWorld and fills it with addStaff, so every test starts from the
// same three-column 职工 in 人事. Slots with a _data twin run once per engine listed by engines().
class TestTableMaintenance : public QObject {
    Q_OBJECT
private slots:
    // Each row fills one more input than the row before, so the message shows the order of the
    // checks: name, type, size (asked only for 字符型; 整数型 passes with none), calculation type,
    // style, then options for a drop-down.
    void checksOfNewField_data()
    {
        QTest::addColumn<QStringList>("field");   // name, type, size, ctype, style, options
        QTest::addColumn<QString>("message");
        QTest::newRow("no name") << QStringList{"", "字符型", "10", "普通型", "文本框", ""} << "字段名称不能为空！  ";
        QTest::newRow("no type") << QStringList{"a", "", "", "", "", ""} << "数据类型不能为空！  ";
        QTest::newRow("no size") << QStringList{"a", "字符型", "", "", "", ""} << "字符型字段大小不能为空！  ";
        QTest::newRow("no ctype") << QStringList{"a", "整数型", "", "", "", ""} << "计算类型不能为空！  ";
        QTest::newRow("no style") << QStringList{"a", "整数型", "", "普通型", "", ""} << "输入框样式不能为空！  ";
        // Options made of a single space count as empty.
        QTest::newRow("no options") << QStringList{"a", "整数型", "", "普通型", "单选下拉框", " "}
                                    << "输入框样式为下拉框时下拉框内容不能为空！  ";
        // A size with text after the number must be refused by the 1 to 8000 integer rule.
        QTest::newRow("size not a number") << QStringList{"a", "字符型", "10) , x INT", "普通型", "文本框", ""}
                                           << "字符型字段大小必须是1到8000之间的整数！  ";
        // The expected message "*" means only that some message must come back, whatever its
        // wording.
        QTest::newRow("name not bare") << QStringList{"a b", "整数型", "", "普通型", "文本框", ""} << "*";
        QTest::newRow("fine") << QStringList{"a", "字符型", "12", "普通型", "文本框", ""} << "";
    }
    void checksOfNewField()
    {
        QFETCH(QStringList, field);
        QFETCH(QString, message);
        // The six items go in the order of the field column: name, type, size, calculation type,
        // style, options.
        const QString got = checkNewField({field.at(0), field.at(1), field.at(2), field.at(3), field.at(4), field.at(5)});
        if (message == "*")
            QVERIFY(!got.isEmpty());
        else
            QCOMPARE(got, message);
    }

    // Each type of "增加字段" on each engine: the column has the kind of its
    // type, takes a value, and the definition row is the last with ID = position.
    void addAndDropEachType_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("dtype");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("kind");
        // Row names start with the engine and a space, so the same type on two engines gives two
        // distinct rows.
        for (const QString& e : engines()) {
            const QByteArray p = e.toLatin1() + ' ';
            QTest::newRow((p + "字符型").constData()) << e << "字符型" << "12" << "O'Brien" << int(ftString);
            QTest::newRow((p + "整数型").constData()) << e << "整数型" << "" << "42" << int(ftInteger);
            QTest::newRow((p + "实数型").constData()) << e << "实数型" << "" << "2.5" << int(ftFloat);
            QTest::newRow((p + "日期型").constData()) << e << "日期型" << "" << "2026-12-13" << int(ftDate);
            QTest::newRow((p + "日期时间型").constData()) << e << "日期时间型" << "" << "2026-12-13 08:30:00" << int(ftDateTime);
        }
    }
    void addAndDropEachType()
    {
        QFETCH(QString, engine);
        QFETCH(QString, dtype);
        QFETCH(QString, size);
        QFETCH(QString, value);
        QFETCH(int, kind);
        PlatformWorld w(engine);
        addStaff(w);
        // The window, driven as a person does.
        PromptGuard p;
        TReDBForm f(&w.conn());
        f.show();
        choose(f.ComboBox1, "人事");
        choose(f.ComboBox2, "职工");
        // Three rows, one for each definition row written by addStaff.
        QCOMPARE(f.DBGrid1->rowCount(), 3);
        // Edit1 offers 4, the next ID after the three existing definition rows.
        QCOMPARE(f.Edit1->text(), QStringLiteral("4"));
        typeText(f.Edit2, "新字段");
        choose(f.ComboBox3, dtype);
        typeText(f.Edit3, size);
        choose(f.ComboBox4, "普通型");
        choose(f.ComboBox5, "文本框");
        // Button1 runs the add. The next two checks look at the table itself and at its definition
        // table.
        QTest::mouseClick(f.Button1, Qt::LeftButton);
        QCOMPARE(p->lastText(), QStringLiteral("增加字段完毕！  "));
        QCOMPARE(f.DBGrid1->rowCount(), 4);

        QCOMPARE(columnNames(w, "职工"), (QStringList{"编号", "姓名", "部门", "新字段"}));
        // The new definition row comes last with ID 4, the position of the new column.
        QCOMPARE(definitionRows(w, "职工"), numbered({"编号", "姓名", "部门", "新字段"}));
        const ColumnInfo col = w.db.conn().columns("职工").last();
        QCOMPARE(int(col.kind), kind);
        // Only 字符型 carries a size, and it must be the 12 typed into Edit3.
        if (dtype == "字符型")
            QCOMPARE(col.size, 12);
        // The value is bound as a parameter after toEngine converts it from a string, and exec
        // must report 1 changed row, the one with 编号 '001'.
        QCOMPARE(w.db.conn().exec("UPDATE 职工 SET 新字段 = ? WHERE 编号 = '001'", {w.db.conn().toEngine(value, ftString)}), 1);
        // The runtime's definitions load without regenerating.
        QVERIFY(loadDefinitions(w.db.conn(), "职工", w.db.conn().columns("职工")).loaded);

        // Dropping the middle column: the rows after it move up.
        f.DBGrid1->selectRow(1);
        // The answer is planned before the click, because the confirmation is asked during the
        // click.
        p->plan(Answer::Ok);
        QTest::mouseClick(f.Button2, Qt::LeftButton);
        QCOMPARE(p->calls.last().text, QStringLiteral("确实要删除吗?  "));
        QCOMPARE(columnNames(w, "职工"), (QStringList{"编号", "部门", "新字段"}));
        // Dropping 姓名 (ID 2) renumbers 部门 and 新字段 from 3 and 4 to 2 and 3.
        QCOMPARE(definitionRows(w, "职工"), numbered({"编号", "部门", "新字段"}));
        QCOMPARE(f.DBGrid1->rowCount(), 3);
        // Row 002 still holds 财务部, so the columns after the dropped one kept their data.
        QCOMPARE(w.db.conn().scalar("SELECT 部门 FROM 职工 WHERE 编号='002'").toString(), QStringLiteral("财务部"));
        // And the new one.
        f.DBGrid1->selectRow(2);
        // After the first drop, row 2 of the grid is 新字段.
        p->plan(Answer::Ok);
        QTest::mouseClick(f.Button2, Qt::LeftButton);
        QCOMPARE(columnNames(w, "职工"), (QStringList{"编号", "部门"}));
        QCOMPARE(definitionRows(w, "职工"), numbered({"编号", "部门"}));
    }

    // An indexed column (the runtime indexes numbered and watched fields)
    // drops with its index; a failed drop keeps the definition row.
    void dropIndexedAndFailed_data() { addEngineRows(); }
    void dropIndexedAndFailed()
    {
        QFETCH(QString, engine);
        PlatformWorld w(engine);
        addStaff(w);
        // An index on 姓名 is created so the drop has to take the index with it.
        w.db.conn().exec("CREATE INDEX tess_ix_0123456789abcdef ON 职工(姓名)");
        // The index is listed through the forms' connection here and through the test's own
        // connection after the drop.
        QCOMPARE(indexesOn(w.conn(), "职工", "姓名"), QStringList{"tess_ix_0123456789abcdef"});
        // dropField is called directly, without the form.
        dropField(w.conn(), "职工", "姓名");
        QCOMPARE(columnNames(w, "职工"), (QStringList{"编号", "部门"}));
        QCOMPARE(indexesOn(w.db.conn(), "职工", "姓名"), QStringList{});
        QCOMPARE(definitionRows(w, "职工"), numbered({"编号", "部门"}));

        // A definition row whose column is gone: the drop fails, nothing changes.
        w.db.conn().exec("INSERT INTO 职工b(ID,FName,DType) VALUES (3,'幽灵','字符型')");
        // The 幽灵 definition row added just above takes ID 3 after 部门, but it has no column in 职工.
        PromptGuard p;
        TReDBForm f(&w.conn());
        f.show();
        choose(f.ComboBox1, "人事");
        choose(f.ComboBox2, "职工");
        // Row 2 is 幽灵, so the drop has no column to remove and fails.
        f.DBGrid1->selectRow(2);
        p->plan(Answer::Ok);
        QTest::mouseClick(f.Button2, Qt::LeftButton);
        // Only the start of the message is compared; more text follows it.
        QVERIFY2(p->lastText().startsWith(QStringLiteral("删除字段失败！  ")), qPrintable(p->lastText()));
        // The failed drop leaves the 幽灵 definition row and the numbering untouched.
        QCOMPARE(definitionRows(w, "职工"), (QStringList{"1:编号", "2:部门", "3:幽灵"}));
        // Cancel at the question drops nothing.
        f.DBGrid1->selectRow(0);
        // Cancel on the row 编号: the column must survive.
        p->plan(Answer::Cancel);
        QTest::mouseClick(f.Button2, Qt::LeftButton);
        QCOMPARE(columnNames(w, "职工"), (QStringList{"编号", "部门"}));

        // A failed add (the column exists) leaves the definition table as it was.
        QVERIFY_THROWS_EXCEPTION(Error, addField(w.conn(), "职工", {"部门", "整数型", "", "普通型", "文本框", ""}));
        // The add throws because 部门 exists, and no fourth definition row is left behind.
        QCOMPARE(definitionRows(w, "职工"), (QStringList{"1:编号", "2:部门", "3:幽灵"}));
    }

    // Deleting a table that is the detail of masters in two systems.
    void deleteTableCleansSections_data() { addEngineRows(); }
    void deleteTableCleansSections()
    {
        QFETCH(QString, engine);
        PlatformWorld w(engine);
        addStaff(w);
        // 明细 is set up as a detail of 职工 in both 人事 and 销售, in 职工's query relations, with master
        // sections and a formula of its own, and with a cyclostyle entry in the exe ini.
        Connection& c = w.db.conn();
        c.exec("Create Table 明细(编号 Varchar(10))");
        c.exec(definitionTableSql("明细"));
        IniFile ini = dataIni();
        // A second system, so relation entries in a system other than the one chosen must be
        // removed too.
        ini.writeString("SysName", "销售", "x");
        ini.writeString("人事Table", "明细", "明细");
        ini.writeString("销售Table", "职工", "职工");
        ini.writeString("人事职工AssoTable", "明细", "编号>编号");
        ini.writeString("销售职工AssoTable", "明细", "编号>编号");
        ini.writeString("职工QueryAsso", "明细", "编号>编号");
        ini.writeString("人事明细AssoTable", "职工", "x");
        ini.writeString("明细QueryAsso", "职工", "x");
        ini.writeString("人事明细Formula", "编号", "1");
        // The cyclostyle entry lives in the exe ini, not the data ini, and must go as well.
        exeIni().writeString("cyclostyle", "明细", "明细b");
        PromptGuard p;
        TDelTableForm f(&w.conn());
        f.show();
        choose(f.ComboBox1, "人事");
        // keys lists the tables of 人事 in section order, so row 1 is 明细.
        QCOMPARE(f.keys, (QStringList{"职工", "明细"}));
        f.ListBox1->setCurrentRow(1);
        // Cancel first: the table must still exist after the question.
        p->plan(Answer::Cancel);
        QTest::mouseClick(f.Button1, Qt::LeftButton);
        QCOMPARE(p->lastText(), QStringLiteral("确实要删除吗?  "));
        QVERIFY(c.hasTable("明细"));
        p->plan(Answer::Ok);
        QTest::mouseClick(f.Button1, Qt::LeftButton);
        QCOMPARE(f.keys, QStringList{"职工"});
        // Both the table and its definition table 明细b are dropped.
        QVERIFY(!c.hasTable("明细") && !c.hasTable("明细b"));
        QVERIFY(c.hasTable("职工"));
        // The data ini is read again after the form's changes.
        ini = dataIni();
        // Entries keyed by 明细 in other tables' sections go, in both systems; the sections named
        // after 明细 go as a whole.
        QVERIFY(!ini.valueExists("人事职工AssoTable", "明细"));
        QVERIFY(!ini.valueExists("销售职工AssoTable", "明细"));
        QVERIFY(!ini.valueExists("职工QueryAsso", "明细"));
        QVERIFY(!ini.sectionExists("人事明细AssoTable"));
        QVERIFY(!ini.sectionExists("明细QueryAsso"));
        QVERIFY(!exeIni().valueExists("cyclostyle", "明细"));
        QCOMPARE(ini.readString("人事明细Formula", "编号"), QStringLiteral("1"));   // formulas stay
        // 明细 has left 人事's table list, and 职工 is still in it.
        QCOMPARE(ini.readSection("人事Table"), QStringList{"职工"});
    }

    // Moves keep every value, also "True"/"False" of SQL-defined tables and after a 移出.
    void moveKeepsValues()
    {
        PlatformWorld w;
        addStaff(w);
        IniFile ini = dataIni();
        // The section now reads 职工, 汇总, 贵货品, 部门, with the values True and False of SQL-defined
        // tables among them.
        ini.writeString("人事Table", "汇总", "True");
        ini.writeString("人事Table", "贵货品", "False");
        ini.writeString("人事Table", "部门", "部门");
        ini.writeString("人事职工AssoTable", "部门", "a>b");
        PromptGuard p;
        TDelTableForm f(&w.conn());
        f.show();
        choose(f.ComboBox1, "人事");
        // Row 3 is 部门, the last entry.
        f.ListBox1->setCurrentRow(3);
        QTest::mouseClick(f.Button4, Qt::LeftButton);   // the last one down: nothing
        QCOMPARE(ini.readSectionValues("人事Table"), (QStringList{"职工=职工", "汇总=True", "贵货品=False", "部门=部门"}));
        // 移出 takes 部门 out of the system and drops its relation entry under 职工. Table 职工 stays, as
        // the next check shows.
        QTest::mouseClick(f.Button2, Qt::LeftButton);   // 移出
        QVERIFY(!ini.valueExists("人事职工AssoTable", "部门"));
        QVERIFY(w.db.conn().hasTable("职工"));
        // With 部门 removed the list is 职工, 汇总, 贵货品, and row 2 is 贵货品.
        f.ListBox1->setCurrentRow(2);
        QTest::mouseClick(f.Button3, Qt::LeftButton);
        // Moving 贵货品 up swaps it with 汇总, each keeping its own value.
        QCOMPARE(dataIni().readSectionValues("人事Table"), (QStringList{"职工=职工", "贵货品=False", "汇总=True"}));
        // The selection follows the moved entry to row 1.
        QCOMPARE(f.ListBox1->currentRow(), 1);
    }

    void fieldExtraSettings()
    {
        PlatformWorld w;
        addStaff(w);
        PromptGuard p;
        TReFieldForm f(&w.conn());
        f.show();
        choose(f.ComboBox1, "人事");
        choose(f.ComboBox2, "职工");
        // One row for each definition row of 职工.
        QCOMPARE(f.DBGrid1->count(), 3);
        // The first row, 编号, is shown, and its type is 字符型.
        QCOMPARE(f.DBEdit1->text(), QStringLiteral("字符型"));
        // The options memo stays disabled while the style is 文本框.
        QVERIFY(!f.DBMemo1->isEnabled());
        QTest::mouseClick(f.Button1, Qt::LeftButton);   // 修改
        choose(f.DBComboBox2, "多选下拉框");
        // Choosing a drop-down style enables the options memo.
        QVERIFY(f.DBMemo1->isEnabled());
        typeText(f.DBMemo1, "A\nB");
        f.DBGrid1->setCurrentRow(1);   // leaving the row stores it
        // Both the style and the options reach 职工b once the row is left.
        QCOMPARE(w.db.conn().scalar("SELECT FStyle FROM 职工b WHERE FName='编号'").toString(), QStringLiteral("多选下拉框"));
        QCOMPARE(w.db.conn().scalar("SELECT FSelect FROM 职工b WHERE FName='编号'").toString(), QStringLiteral("A\nB"));
        // The last row is checked like the others: 部门 is a drop-down without options.
        QVERIFY(!f.Button2Click());
        QCOMPARE(p->lastText(), QStringLiteral("下拉框选项不能为空！  "));
        // Edit row 2 (部门) and give it one option; the same check then passes.
        f.DBGrid1->setCurrentRow(2);
        QTest::mouseClick(f.Button1, Qt::LeftButton);
        typeText(f.DBMemo1, "销售部");
        QVERIFY(f.Button2Click());
        QCOMPARE(w.db.conn().scalar("SELECT FSelect FROM 职工b WHERE FName='部门'").toString(), QStringLiteral("销售部"));
    }

    // The SQL-table editor: the row goes to SQLMemo.db, the entries to sys.ini.
    void sqlTableEditor_data() { addEngineRows(); }
    void sqlTableEditor()
    {
        QFETCH(QString, engine);
        PlatformWorld w(engine);
        addStaff(w);
        PromptGuard p;
        {
            TSQLForm f(&w.conn());
            f.show();
            // A new record whose DBCheckBox1 stays unticked; the source box stays disabled in that
            // state.
            QTest::mouseClick(f.addButton, Qt::LeftButton);
            typeText(f.DBEdit1, "部门人数");
            choose(f.DBComboBox1, "人事");
            QVERIFY(!f.DBComboBox2->isEnabled());
            // The statement has a quoted value with a doubled quote, and it must be accepted.
            typeText(f.DBMemo1, "SELECT 部门, COUNT(*) AS 人数 FROM 职工 GROUP BY 部门 HAVING 部门<>'O''Brien'");
            QTest::mouseClick(f.postButton, Qt::LeftButton);
            // No prompt at all means the record was accepted.
            QVERIFY2(p->calls.isEmpty(), qPrintable(p->lastText()));
            // An enterable one, with its source.
            QTest::mouseClick(f.addButton, Qt::LeftButton);
            typeText(f.DBEdit1, "销售职工");
            choose(f.DBComboBox1, "人事");
            // Ticking the check box enables the source box.
            tick(f.DBCheckBox1);
            QVERIFY(f.DBComboBox2->isEnabled());
            choose(f.DBComboBox2, "职工");
            typeText(f.DBMemo1, "Select * From 职工 Where 部门='销售部'");
            QTest::mouseClick(f.postButton, Qt::LeftButton);
            QVERIFY2(p->calls.isEmpty(), qPrintable(p->lastText()));
            // Refused: a statement that does not run, and a name the database has.
            QTest::mouseClick(f.addButton, Qt::LeftButton);
            typeText(f.DBEdit1, "坏表");
            choose(f.DBComboBox1, "人事");
            typeText(f.DBMemo1, "SELECT 没有 FROM 职工");
            QTest::mouseClick(f.postButton, Qt::LeftButton);
            QVERIFY(p->lastText().startsWith(QStringLiteral("SQL内容不能执行")));
            f.DBMemo1->clear();
            // Two statements joined by a semicolon get their own message. The name check below
            // still finds table 职工.
            typeText(f.DBMemo1, "SELECT * FROM 职工; DROP TABLE 职工");
            QTest::mouseClick(f.postButton, Qt::LeftButton);
            QCOMPARE(p->lastText(), QStringLiteral("SQL内容只能是一条SELECT语句！  "));
            f.DBEdit1->clear();
            typeText(f.DBEdit1, "职工");
            f.DBMemo1->clear();
            typeText(f.DBMemo1, "SELECT * FROM 职工");
            QTest::mouseClick(f.postButton, Qt::LeftButton);
            QCOMPARE(p->lastText(), QStringLiteral("数据库中已有数据库表“职工”，SQL数据表不能与它同名！  "));
            shot(&f, "sqlform-" + engine);
        }
        // Only the two accepted records were stored; the refused 坏表 and 职工 attempts left nothing.
        const QList<SqlTableDef> rows = SqlMemoStore().sqlTables();
        QCOMPARE(rows.size(), 2);
        // The record saved with the box unticked stores FQuerySys "True"; the ticked one stores
        // "False" along with its source 职工.
        QCOMPARE(rows.at(0).FQuerySys, QStringLiteral("True"));
        QCOMPARE(rows.at(1), (SqlTableDef{"销售职工", "人事", "职工", "False", "Select * From 职工 Where 部门='销售部'"}));
        IniFile ini = dataIni();
        // The same True or False goes to the 人事Table section. A SourceTable entry is written only
        // for the record that has a source.
        QCOMPARE(ini.readString("人事Table", "部门人数"), QStringLiteral("True"));
        QVERIFY(!ini.valueExists("SourceTable", "部门人数"));
        QCOMPARE(ini.readString("人事Table", "销售职工"), QStringLiteral("False"));
        QCOMPARE(ini.readString("SourceTable", "销售职工"), QStringLiteral("职工"));
        QVERIFY(ini.valueExists("SysName", "人事"));

        // Editing the first row and deleting the second.
        TSQLForm f(&w.conn());
        f.show();
        // A new form opens on the first stored record.
        QCOMPARE(f.DBEdit1->text(), QStringLiteral("部门人数"));
        QTest::mouseClick(f.editButton, Qt::LeftButton);
        f.DBMemo1->clear();
        typeText(f.DBMemo1, "SELECT 部门 FROM 职工");
        QTest::mouseClick(f.postButton, Qt::LeftButton);
        // The navigator button at index 3 brings the form to the second record.
        QTest::mouseClick(f.navigator.at(3), Qt::LeftButton);
        QCOMPARE(f.DBEdit1->text(), QStringLiteral("销售职工"));
        QTest::mouseClick(f.deleteButton, Qt::LeftButton);
        // The edit kept the name, system, empty source and True of 部门人数, and the delete removed
        // 销售职工.
        QCOMPARE(SqlMemoStore().sqlTables(),
                 (QList<SqlTableDef>{{"部门人数", "人事", "", "True", "SELECT 部门 FROM 职工"}}));
    }

    void specialEditor()
    {
        PlatformWorld w;
        addStaff(w);
        PromptGuard p;
        TSpecialSetForm f(&w.conn());
        f.show();
        QTest::mouseClick(f.addButton, Qt::LeftButton);
        typeText(f.DBEdit1, "改名");
        choose(f.DBComboBox1, "人事");
        choose(f.DBComboBox2, "职工");
        // The ticked box is stored as "True" in the special's record.
        tick(f.DBCheckBox1);
        typeText(f.DBEdit2, "旧名");
        typeText(f.DBMemo1, "UPDATE 职工 SET 姓名=:新名 WHERE 姓名=:旧名");
        QTest::mouseClick(f.postButton, Qt::LeftButton);
        // The post is refused because :新名 appears in the statement but not in the parameter list
        // 旧名.
        QCOMPARE(p->lastText(), QStringLiteral("语句中的参数“新名”没有在参数变量中列出！  "));
        // Typing ",新名" after 旧名 gives the list "旧名,新名", which covers both parameters.
        typeText(f.DBEdit2, ",新名");
        QTest::mouseClick(f.postButton, Qt::LeftButton);
        QCOMPARE(SqlMemoStore().specials(),
                 (QList<SpecialDef>{{"改名", "人事", "职工", "True", "旧名,新名", "UPDATE 职工 SET 姓名=:新名 WHERE 姓名=:旧名"}}));
        // The menu entry in 人事Special maps the special's name to its table.
        QCOMPARE(dataIni().readString("人事Special", "改名"), QStringLiteral("职工"));
        // A rename leaves no dead menu entry.
        QTest::mouseClick(f.editButton, Qt::LeftButton);
        f.DBEdit1->clear();
        typeText(f.DBEdit1, "更名");
        QTest::mouseClick(f.postButton, Qt::LeftButton);
        // The rename replaces the old entry instead of adding a second one.
        QCOMPARE(dataIni().readSection("人事Special"), QStringList{"更名"});
        // Deleting removes both the menu entry and the stored record.
        QTest::mouseClick(f.deleteButton, Qt::LeftButton);
        QCOMPARE(dataIni().readSection("人事Special"), QStringList{});
        QCOMPARE(SqlMemoStore().specials().size(), 0);
    }

    void copyStructure_data()
    {
        QTest::addColumn<QString>("engine");
        // copy false keeps the new table empty (RadioButton1); true ticks RadioButton2 so the
        // records are copied as well.
        QTest::addColumn<bool>("copy");
        for (const QString& e : engines()) {
            QTest::newRow(qPrintable(e + " empty")) << e << false;
            QTest::newRow(qPrintable(e + " records")) << e << true;
        }
    }
    void copyStructure()
    {
        QFETCH(QString, engine);
        QFETCH(bool, copy);
        PlatformWorld w(engine);
        addStaff(w);
        dataIni().writeString("SysName", "销售", "x");
        PromptGuard p;
        TNewTableForm f(&w.conn());
        f.show();
        choose(f.ComboBox1, "人事");
        choose(f.ComboBox2, "职工");
        choose(f.ComboBox3, "销售");
        typeText(f.Edit1, "新职工");
        // Every field of the source starts checked, in column order.
        QCOMPARE(f.checkedFields(), (QStringList{"编号", "姓名", "部门"}));
        QVERIFY(f.RadioButton1->isChecked());
        // Unchecking item 1 leaves 姓名 out of the new table.
        f.CheckListBox1->item(1)->setCheckState(Qt::Unchecked);   // 姓名 left out
        f.CheckListBox1->setCurrentRow(2);
        QTest::mouseClick(f.upButton, Qt::LeftButton);   // 部门 before 编号
        QCOMPARE(f.checkedFields(), (QStringList{"编号", "部门"}));
        // The list was 编号, 姓名, 部门; the first up gave 编号, 部门, 姓名, and this one gives 部门, 编号, 姓名, so
        // the checked order becomes 部门, 编号.
        QTest::mouseClick(f.upButton, Qt::LeftButton);
        QCOMPARE(f.checkedFields(), (QStringList{"部门", "编号"}));
        if (copy)
            tick(f.RadioButton2);
        QTest::mouseClick(f.okButton, Qt::LeftButton);
        QVERIFY2(p->calls.isEmpty(), qPrintable(p->lastText()));
        // The columns follow the checked order, and 姓名 is missing.
        QCOMPARE(columnNames(w, "新职工"), (QStringList{"部门", "编号"}));
        QCOMPARE(definitionRows(w, "新职工"), numbered({"部门", "编号"}));
        // The alias comes over from the source's definition row.
        QCOMPARE(w.db.conn().scalar("SELECT FAlias FROM 新职工b WHERE FName='编号'").toString(), QStringLiteral("职工编号"));
        // Two rows when records are copied (the two from addStaff), none otherwise.
        QCOMPARE(w.db.conn().scalar("SELECT count(*) FROM 新职工").toInt(), copy ? 2 : 0);
        // The new table is registered in the target system 销售, not in 人事.
        QCOMPARE(dataIni().readString("销售Table", "新职工"), QStringLiteral("新职工"));
        QVERIFY(loadDefinitions(w.db.conn(), "新职工", w.db.conn().columns("新职工")).loaded);
        // A second time the name is taken.
        TNewTableForm again(&w.conn());
        again.show();
        choose(again.ComboBox1, "人事");
        choose(again.ComboBox2, "职工");
        choose(again.ComboBox3, "销售");
        typeText(again.Edit1, "新职工");
        // okClicked returns false and the warning names the existing table.
        QVERIFY(!again.okClicked());
        QCOMPARE(p->lastText(), QStringLiteral("此数据库表名已存在！  "));
        QCOMPARE(p->lastCaption(), QStringLiteral("警告!   "));
    }
};

// QTEST_MAIN creates the application object the widgets need and runs every private slot.
QTEST_MAIN(TestTableMaintenance)
#include "tst_tablemaintenance.moc"
