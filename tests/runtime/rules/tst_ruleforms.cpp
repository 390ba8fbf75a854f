#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "common/paths.h"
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
        setExecutableDir(db.dir());
        setNetPath(QString());
        db.conn().exec("Create Table 学生(学号 Varchar(10),姓名 Varchar(20),成绩 Float,照片 Image,简历 Text,入学 DateTime)");
        IniFile ini = dataIni();
        ini.writeString("SysName", "教务", "教务");
        ini.writeString("SysName", "人事", "人事");
        ini.writeString("教务Table", "学生", "学生");
        ini.writeString("教务Table", "视图", "True");
        ini.writeString("教务Table", "录入视图", "False");
    }
    ~World() { setExecutableDir(QString()); }
};

// Picks an entry of a drop-down box with the keyboard, as a user does.
void pick(QComboBox* box, const QString& text)
{
    box->setFocus();
    const int want = box->findText(text);
    QVERIFY2(want >= 0, qPrintable(text));
    while (box->currentIndex() < want)
        QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(box->currentText(), text);
}

// Toggles the check mark of a list row with the space bar.
void toggle(QListWidget* list, int row)
{
    list->setFocus();
    list->setCurrentRow(row);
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
        QCOMPARE(f.ComboBox1->count(), 2);
        pick(f.ComboBox1, "教务");
        QCOMPARE(f.ComboBox2->count(), 1);   // SQL-defined tables are not offered
        pick(f.ComboBox2, "学生");
        // Pictures, memos and files cannot be sorted by.
        QCOMPARE(texts(f.CheckListBox1), (QStringList{"学号", "姓名", "成绩", "入学"}));
        QCOMPARE(texts(f.CheckListBox2), texts(f.CheckListBox1));
        // Only the third field, descending.
        toggle(f.CheckListBox1, 2);
        QCOMPARE(f.CheckListBox2->item(2)->checkState(), Qt::Checked);
        toggle(f.CheckListBox2, 2);
        shot(&f, "setorderform");
        QTest::mouseClick(f.okButton, Qt::LeftButton);
        QCOMPARE(dataIni().readString("OrderField", "学生"), QStringLiteral("成绩 DESC"));
        QCOMPARE(p->texts(), QStringList{"设置完毕！  "});
        QCOMPARE(p->lastCaption(), QStringLiteral("警告  "));
        QVERIFY(f.isVisible());   // stays open until 关闭
        // A field chosen later starts ascending; 成绩 stays descending.
        toggle(f.CheckListBox1, 0);
        QTest::mouseClick(f.okButton, Qt::LeftButton);
        QCOMPARE(dataIni().readString("OrderField", "学生"), QStringLiteral("学号 ASC,成绩 DESC"));
        // Nothing checked writes an empty order.
        toggle(f.CheckListBox1, 0);
        toggle(f.CheckListBox1, 2);
        QTest::mouseClick(f.okButton, Qt::LeftButton);
        QVERIFY(dataIni().valueExists("OrderField", "学生"));
        QCOMPARE(dataIni().readString("OrderField", "学生", "x"), QString());
        QTest::mouseClick(f.closeButton, Qt::LeftButton);
        QVERIFY(!f.isVisible());
    }
};

QTEST_MAIN(TestRuleForms)
#include "tst_ruleforms.moc"
