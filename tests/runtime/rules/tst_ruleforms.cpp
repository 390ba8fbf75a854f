/*
 * Drives the rule-setting windows through their widgets, the way a user does. TSetOrderForm writes
 * a table's sort order to [OrderField] in the data sys.ini. TSetRemindForm writes the [Awoke] and
 * "<table>Awoke" entries. TRemindForm shows the day's reminder lines. World creates the tables and
 * the two systems' sys.ini entries before each form is built. pick and toggle use the keyboard,
 * and PromptGuard records the message boxes so the tests can check their text and caption.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "common/paths.h"
#include "runtime/rules/reminderforms.h"
#include "runtime/rules/setorderform.h"
#include "support/scriptedprompts.h"
#include "support/shots.h"
#include "support/testdb.h"

using namespace tess;
using namespace tess::rules;
using namespace tess::test;

namespace {

// Two systems; 学生 is an ordinary table, 视图 an SQL-defined one.
struct World {
    TestDb db;
    explicit World(const QString& engine) : db(engine)
    {
        // The test's directory becomes the program directory and the net path is cleared, so the
        // sys.ini written below is the one dataIni() returns.
        setExecutableDir(db.dir());
        setNetPath(QString());
        db.conn().exec("Create Table 学生(学号 Varchar(10),姓名 Varchar(20),成绩 Float,照片 Image,简历 Text,入学 DateTime)");
        IniFile ini = dataIni();
        ini.writeString("SysName", "教务", "教务");
        ini.writeString("SysName", "人事", "人事");
        ini.writeString("教务Table", "学生", "学生");
        // 视图 is marked as SQL-defined; of these three entries the order form offers only 学生.
        ini.writeString("教务Table", "视图", "True");
        ini.writeString("教务Table", "录入视图", "False");
        db.conn().exec("Create Table 合同(合同名称 Varchar(20),客户 Varchar(20),到期日 DateTime,签订 DateTime,"
                       "金额 Float,备注 Text,附件 Image)");
        ini.writeString("人事Table", "合同", "合同");
    }
    // Resets the program directory so a later test does not read this one's sys.ini.
    ~World() { setExecutableDir(QString()); }
};

// Picks an entry of a drop-down box with the keyboard, as a user does.
void pick(QComboBox* box, const QString& text)
{
    box->setFocus();
    const int want = box->findText(text);
    // QVERIFY2 returns only from this helper, so a missing entry fails the test but the caller
    // keeps running.
    QVERIFY2(want >= 0, qPrintable(text));
    // Each Down key moves one entry. The loop only moves forward, so an entry above the current
    // one is never reached and the QCOMPARE fails.
    while (box->currentIndex() < want)
        QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(box->currentText(), text);
}

// Toggles the check mark of a list row with the space bar.
void toggle(QListWidget* list, int row)
{
    list->setFocus();
    list->setCurrentRow(row);
    // Space on the viewport toggles the check mark of the current row.
    QTest::keyClick(list->viewport(), Qt::Key_Space);
}

QStringList texts(QListWidget* l)
{
    QStringList out;
    for (int i = 0; i < l->count(); ++i)
        out << l->item(i)->text();
    return out;
}

} // namespace

class TestRuleForms : public QObject {
    Q_OBJECT
private slots:
    void orderForm_data() { addEngineRows(); }
    void orderForm()
    {
        QFETCH(QString, engine);
        World w(engine);
        PromptGuard p;
        TSetOrderForm f(&w.db.conn());
        f.show();
        QCOMPARE(f.windowTitle(), QStringLiteral("设置排序字段"));
        // One entry for each of the two systems.
        QCOMPARE(f.ComboBox1->count(), 2);
        pick(f.ComboBox1, "教务");
        QCOMPARE(f.ComboBox2->count(), 1);   // SQL-defined tables are not offered
        pick(f.ComboBox2, "学生");
        // Pictures, memos and files cannot be sorted by.
        QCOMPARE(texts(f.CheckListBox1), (QStringList{"学号", "姓名", "成绩", "入学"}));
        // The second list holds a sort direction for the same fields, row for row.
        QCOMPARE(texts(f.CheckListBox2), texts(f.CheckListBox1));
        // Only the third field, descending.
        toggle(f.CheckListBox1, 2);
        // Checking a field also checks its row in the second list. A check there means ascending,
        // so unchecking it at the next step makes the order descending.
        QCOMPARE(f.CheckListBox2->item(2)->checkState(), Qt::Checked);
        toggle(f.CheckListBox2, 2);
        shot(&f, "setorderform");
        QTest::mouseClick(f.okButton, Qt::LeftButton);
        // Only 成绩 is checked, and its direction row is unchecked, so "成绩 DESC" is written.
        QCOMPARE(dataIni().readString("OrderField", "学生"), QStringLiteral("成绩 DESC"));
        QCOMPARE(p->texts(), QStringList{"设置完毕！  "});
        QCOMPARE(p->lastCaption(), QStringLiteral("警告  "));
        QVERIFY(f.isVisible());   // stays open until 关闭
        // A field chosen later starts ascending; 成绩 stays descending.
        toggle(f.CheckListBox1, 0);
        QTest::mouseClick(f.okButton, Qt::LeftButton);
        // Fields are written in list order, not in the order they were checked, so 学号 comes first.
        QCOMPARE(dataIni().readString("OrderField", "学生"), QStringLiteral("学号 ASC,成绩 DESC"));
        // Nothing checked writes an empty order.
        toggle(f.CheckListBox1, 0);
        toggle(f.CheckListBox1, 2);
        QTest::mouseClick(f.okButton, Qt::LeftButton);
        QVERIFY(dataIni().valueExists("OrderField", "学生"));
        // The default "x" is not returned, so the key exists and holds an empty value.
        QCOMPARE(dataIni().readString("OrderField", "学生", "x"), QString());
        QTest::mouseClick(f.closeButton, Qt::LeftButton);
        QVERIFY(!f.isVisible());
    }

    void remindForm_data() { addEngineRows(); }
    void remindForm()
    {
        QFETCH(QString, engine);
        World w(engine);
        PromptGuard p;
        TSetRemindForm f(&w.db.conn());
        f.show();
        QCOMPARE(f.windowTitle(), QStringLiteral("设置提醒"));
        // The day count box starts with 10 entries.
        QCOMPARE(f.ComboBox6->count(), 10);
        // Nothing chosen yet.
        QTest::mouseClick(f.okButton, Qt::LeftButton);
        QCOMPARE(p->texts(), QStringList{"请选择！  "});
        QCOMPARE(p->lastCaption(), QStringLiteral("注意  "));
        QVERIFY(f.isVisible());
        pick(f.ComboBox1, "人事");
        pick(f.ComboBox2, "合同");
        auto items = [](QComboBox* b) {
            QStringList out;
            for (int i = 0; i < b->count(); ++i)
                out << b->itemText(i);
            return out;
        };
        // Only the DateTime fields can be the date to watch. The caption and memo boxes leave out
        // the Image field 附件 but keep the Text field 备注, which the order form leaves out.
        QCOMPARE(items(f.ComboBox3), (QStringList{"到期日", "签订"}));
        QCOMPARE(items(f.ComboBox4), (QStringList{"合同名称", "客户", "到期日", "签订", "金额", "备注"}));
        QCOMPARE(items(f.ComboBox5), items(f.ComboBox4));
        pick(f.ComboBox3, "到期日");
        pick(f.ComboBox4, "合同名称");
        pick(f.ComboBox5, "客户");
        // The day count may be typed; it has to be a number.
        f.ComboBox6->setFocus();
        QTest::keyClicks(f.ComboBox6, "x");
        QTest::mouseClick(f.okButton, Qt::LeftButton);
        QCOMPARE(p->lastText(), QStringLiteral("提前提醒天数必须是整数！  "));
        // The refused count writes nothing, so the [Awoke] section is still absent.
        QVERIFY(!dataIni().sectionExists("Awoke"));
        // The typed "x" is selected so that "14" replaces it instead of being appended to it.
        f.ComboBox6->lineEdit()->selectAll();
        QTest::keyClicks(f.ComboBox6, "14");
        shot(&f, "setremindform");
        QTest::mouseClick(f.okButton, Qt::LeftButton);
        QCOMPARE(f.result(), int(QDialog::Accepted));
        const IniFile ini = dataIni();
        QCOMPARE(ini.readString("Awoke", "合同"), QStringLiteral("到期日"));
        QCOMPARE(ini.readString("合同Awoke", "Day"), QStringLiteral("14"));
        QCOMPARE(ini.readString("合同Awoke", "Caption"), QStringLiteral("合同名称"));
        QCOMPARE(ini.readString("合同Awoke", "Memo"), QStringLiteral("客户"));
    }

    void todayWindow()
    {
        TRemindForm f({" 还有0天  年度维护合同  O'Brien", " 还有3天  办公室租赁合同  北方物业有限公司"});
        f.show();
        QCOMPARE(f.windowTitle(), QStringLiteral("今日提醒"));
        QVERIFY(f.Memo1->isReadOnly());
        // The lines are joined with newlines, in the order they were given.
        QCOMPARE(f.Memo1->toPlainText(), QStringLiteral(" 还有0天  年度维护合同  O'Brien\n 还有3天  办公室租赁合同  北方物业有限公司"));
        shot(&f, "remindform");
    }
};

QTEST_MAIN(TestRuleForms)
#include "tst_ruleforms.moc"
