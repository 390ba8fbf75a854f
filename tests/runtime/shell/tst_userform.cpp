/*
 * Checks how a row of ten rights maps to a user type, then drives the user administration window
 * and the system permission window against a fresh database. `bits` turns a '0'/'1' string into
 * the rights list, and `addUser` stores it as a UserPopedom row. `administration` works through
 * one window in order: browse, change, add, find, delete, close. Each step relies on the rows and
 * prompts left by the step before it.
 */
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "runtime/shell/userform.h"
#include "shellfixture.h"

using namespace tess;
using namespace tess::test;

namespace {
// Only '1' counts as true, so any other character gives false; the list has one entry per
// character.
QList<bool> bits(const char* s)
{
    QList<bool> r;
    for (const char* p = s; *p; ++p)
        r << (*p == '1');
    return r;
}
// The insert has 13 placeholders: name, password, one engine boolean per rights character, then a
// trailing false. So `rights` must have exactly ten characters.
void addUser(Connection& c, const QString& name, const char* rights)
{
    QVariantList v{name, "pw"};
    for (bool b : bits(rights))
        v << c.toEngine(b, ftBoolean);
    v << c.toEngine(false, ftBoolean);
    c.exec("INSERT INTO UserPopedom VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)", v);
}
} // namespace

class TestUserForm : public QObject {
    Q_OBJECT
private slots:
    void classification_data()
    {
        QTest::addColumn<QString>("rights");   // 录入 查询 导入 导出 统计 打印 备份 恢复 界面调整 系统设置
        QTest::addColumn<int>("type");
        QTest::newRow("super") << "1111111111" << int(SuperUser);
        QTest::newRow("first") << "1111111110" << int(FirstLevel);
        QTest::newRow("second") << "0101110010" << int(SecondLevel);
        // Compared with "0101110010", only the 恢复 bit differs. The second level still applies,
        // while the same bit added to the third level makes a custom user.
        QTest::newRow("second, restore ignored") << "0101110110" << int(SecondLevel);
        QTest::newRow("third") << "0100000010" << int(ThirdLevel);
        QTest::newRow("third plus restore") << "0100000110" << int(CustomUser);
        QTest::newRow("nothing") << "0000000000" << int(CustomUser);
    }
    void classification()
    {
        QFETCH(QString, rights);
        QFETCH(int, type);
        QCOMPARE(classifyUser(bits(rights.toLatin1().constData())), type);
        // Each named type's preset must classify back to that type; a custom user has no preset to
        // check.
        if (type != CustomUser)
            QCOMPARE(classifyUser(userTypePreset(type)), type);
    }

    void administration()
    {
        ShellWorld w;
        Connection& c = w.db.conn();
        addUser(c, "Wang", "0101110110");
        PromptGuard p;
        TUserForm f(&c);
        f.show();
        // The fixture's admin row comes first and is a super user. With nothing being changed, 保存
        // stays disabled.
        QCOMPARE(f.Edit1->text(), QStringLiteral("admin"));
        QVERIFY(f.typeButtons.at(SuperUser)->isChecked());
        QVERIFY(!f.PostButton->isEnabled());
        f.NextButton->click();
        QCOMPARE(f.Edit1->text(), QStringLiteral("Wang"));
        QVERIFY(f.typeButtons.at(SecondLevel)->isChecked());
        // The type is chosen only while adding or changing a user.
        for (auto* r : f.typeButtons)
            QVERIFY(!r->isEnabled());
        // 自定义用户 on a browsed row shows its stored rights; while changing it clears
        f.typeChosen(CustomUser);
        QCOMPARE(f.checks(), bits("0101110110"));
        f.EditClick();
        for (auto* r : f.typeButtons)
            QVERIFY(r->isEnabled());
        f.typeButtons.at(CustomUser)->click();
        QCOMPARE(f.checks(), bits("0000000000"));
        // the check list's dependencies
        f.typeButtons.at(SuperUser)->click();
        f.CheckListBox1->item(1)->setCheckState(Qt::Unchecked);
        // Starting from all ten ticked, clearing 查询 also clears 导出, 统计 and 打印: "1111111111"
        // becomes "1010001111".
        QCOMPARE(f.checks(), bits("1010001111"));
        f.CheckListBox1->item(0)->setCheckState(Qt::Unchecked);
        // Clearing 录入 then also clears 导入, leaving "0000001111".
        QCOMPARE(f.checks(), bits("0000001111"));
        // on every click: 导入 cannot be ticked without 录入, nor 导出/统计/打印 without 查询
        for (int i : {2, 3, 4, 5}) {
            f.CheckListBox1->item(i)->setCheckState(Qt::Checked);
            QCOMPARE(f.checks(), bits("0000001111"));
        }
        // A real mouse click on 导入 is refused too, not only a programmatic check-state change.
        QTest::mouseClick(f.CheckListBox1->viewport(), Qt::LeftButton, {},
                          f.CheckListBox1->visualItemRect(f.CheckListBox1->item(2)).center());
        QCOMPARE(f.checks(), bits("0000001111"));
        f.PostClick();
        for (auto* r : f.typeButtons)
            QVERIFY(!r->isEnabled());
        // The stored row keeps the super type while 录入 was cut off.
        QCOMPARE(c.scalar("Select FType From UserPopedom Where FUser='Wang'").toBool(), true);
        QCOMPARE(c.scalar("Select FInput From UserPopedom Where FUser='Wang'").toBool(), false);

        // refusals when adding
        f.AddClick();
        // Posts with no name, then with a name but no password; each refusal adds one prompt to
        // the list compared below.
        f.PostClick();
        f.Edit1->setText("新用户");
        // `setText` does not emit `textEdited`, so the signal is sent by hand for the window to
        // see the typing.
        emit f.Edit1->textEdited("新用户");
        f.PostClick();
        f.Edit2->setText("123");
        emit f.Edit2->textEdited("123");
        // An exclusive group keeps one button checked, so exclusivity is dropped to clear every
        // type button.
        f.RadioGroup1->setExclusive(false);
        for (auto* r : f.typeButtons)
            r->setChecked(false);
        f.RadioGroup1->setExclusive(true);
        f.PostClick();
        QCOMPARE(p->texts(), (QStringList{"请输入用户名称！  ", "请输入用户密码！  ", "请选择用户类型！  "}));
        QCOMPARE(p->calls.at(2).caption, QStringLiteral("用户类型   "));
        f.typeButtons.at(ThirdLevel)->click();
        f.PostClick();
        // The three rows are admin, Wang and 新用户.
        QCOMPARE(c.scalar("Select count(*) From UserPopedom").toInt(), 3);

        // 查找 is case-sensitive
        p->clear();
        // The planned answer is what the find prompt returns; "WANG" does not match the stored
        // "Wang".
        p->plan(QStringLiteral("WANG"));
        f.FindClick();
        QCOMPARE(p->lastText(), QStringLiteral("没有此用户！  "));
        QCOMPARE(p->calls.first().caption, QStringLiteral("查找用户"));
        p->plan(QStringLiteral("Wang"));
        f.FindClick();
        QCOMPARE(f.Edit1->text(), QStringLiteral("Wang"));

        // the first row cannot be deleted; others after OK
        p->clear();
        f.FirstButton->click();
        f.DeleteClick();
        QVERIFY(p->calls.isEmpty());
        f.LastButton->click();
        p->plan(Answer::Cancel);
        // Cancel keeps the row. The next call has no planned answer and deletes, bringing the
        // count from 3 to 2.
        f.DeleteClick();
        QCOMPARE(p->lastText(), QStringLiteral("确实要删除吗?  "));
        QCOMPARE(c.scalar("Select count(*) From UserPopedom").toInt(), 3);
        f.DeleteClick();
        QCOMPARE(c.scalar("Select count(*) From UserPopedom").toInt(), 2);

        // closing needs a super user somewhere
        c.exec(QString("UPDATE UserPopedom SET FType=%1").arg(w.db.isPostgres() ? "false" : "0"));
        f.CloseClick();
        QCOMPARE(p->lastText(), QStringLiteral("至少应设置一个是超级用户。  "));
        QCOMPARE(p->lastCaption(), QStringLiteral("请设置一个管理员   "));
        QVERIFY(f.isVisible());
        c.exec(QString("UPDATE UserPopedom SET FType=%1 WHERE FUser='admin'").arg(w.db.isPostgres() ? "true" : "1"));
        f.CloseClick();
        QVERIFY(!f.isVisible());
    }

    void systemPermissions()
    {
        ShellWorld w;
        Connection& c = w.db.conn();
        addUser(c, "Wang", "0100000010");
        // The permission row is stored under 'wang', yet choosing "Wang" ticks 销售管理 below.
        c.exec("INSERT INTO SysQx VALUES ('wang','销售管理',?)", {c.toEngine(true, ftBoolean)});
        PromptGuard p;
        TSysQxForm f(&c);
        f.show();
        // The combo box lists the two users, admin and Wang.
        QCOMPARE(f.ComboBox1->count(), 2);
        QCOMPARE(f.CheckListBox1->count(), 2);   // 人事, 销售管理
        f.userChosen("Wang");
        QCOMPARE(f.CheckListBox1->item(0)->checkState(), Qt::Unchecked);
        QCOMPARE(f.CheckListBox1->item(1)->checkState(), Qt::Checked);
        // a user without rows gets one row per listed system
        f.ComboBox1->setCurrentIndex(0);   // admin
        f.CheckListBox1->item(0)->setCheckState(Qt::Checked);
        f.CheckListBox1->item(1)->setCheckState(Qt::Unchecked);
        // admin had no SysQx rows, so posting adds one per listed system and sets admin's Sys flag
        // in UserPopedom.
        f.PostClick();
        QCOMPARE(c.scalar("Select count(*) From SysQx Where FUser='admin'").toInt(), 2);
        QCOMPARE(c.scalar("Select Popedom From SysQx Where FUser='admin' and SysName='人事'").toBool(), true);
        QCOMPARE(c.scalar("Select Sys From UserPopedom Where FUser='admin'").toBool(), true);
    }
};

QTEST_MAIN(TestUserForm)
#include "tst_userform.moc"
