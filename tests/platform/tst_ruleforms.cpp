// The rule editors, driven as a designer does, checked by what they say and
// by the sections they leave in the data directory's sys.ini.
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

#include "editorkit.h"
#include "platform/ruleforms.h"

using namespace tess;
using namespace tess::test;

namespace {

QStringList entries(const QString& section)
{
    return dataIni().readSectionValues(section);
}

// Builds the sales system, then gives 订单明细 and 订单 their fields as name, data type and computation
// type. The formula test relies on the third value: only 结果型 fields are offered as targets, while
// 计算型 and 结果型 fields both go into the field menu.
void defineSales(PlatformWorld& w)
{
    makeSalesSystem(w);
    defineFields(w, "订单明细", {{"序号", "整数型", "普通型"}, {"订单号", "字符型", "普通型"}, {"数量", "整数型", "计算型"},
                                 {"单价", "实数型", "计算型"}, {"金额", "货币型", "结果型"}, {"税额", "货币型", "结果型"}});
    defineFields(w, "订单", {{"订单号", "字符型", "普通型"}, {"客户", "字符型", "普通型"}, {"总金额", "货币型", "普通型"}});
}

// Matches the caption exactly, spaces included, so operator captions such as " *" must be passed
// with their leading space. Returns null when no action carries that text.
QAction* menuItem(QMenu* m, const QString& caption)
{
    for (QAction* a : m->actions())
        if (a->text() == caption)
            return a;
    return nullptr;
}

// Captions in the order the menu holds its actions, so comparisons against it also check the
// order.
QStringList captions(QMenu* m)
{
    QStringList out;
    for (QAction* a : m->actions())
        out << a->text();
    return out;
}

} // namespace

// Each slot builds its own PlatformWorld and PromptGuard. Messages the forms show are therefore
// read back from the guard, and sections are read back from the data directory's ini, with nothing
// carried over between slots.
class TestRuleForms : public QObject {
    Q_OBJECT
private slots:
    // Adds one row per database engine, so formulas runs once against each engine.
    void formulas_data() { addEngineRows(); }
    void formulas()
    {
        QFETCH(QString, engine);
        PlatformWorld w(engine);
        defineSales(w);
        // Collects the texts and captions of the messages the form shows. The checks below read
        // those back instead of waiting on a dialog.
        PromptGuard p;
        TFormulaForm f;
        f.show();
        QCOMPARE(f.windowTitle(), QStringLiteral("计算公式设置"));
        QStringList menus;
        for (QAction* a : f.MainMenu1->actions())
            menus << a->text();
        QCOMPARE(menus, (QStringList{"插入字段", "插入运算符", "插入括号", "插入数字", "插入函数"}));
        // The captions differ in spacing (" + " against " -"), and the comparison holds them to
        // it.
        QCOMPARE(captions(f.OperatorMenu), (QStringList{" + ", " -", " *", " /"}));
        QCOMPARE(captions(f.FunctionMenu), (QStringList{"绝对值", "指数", "化整数", "自然对数", "平方根", "n次方"}));
        QVERIFY(pick(f.SystemBox, "销售"));
        // every table of the system, the SQL-defined ones too
        QCOMPARE(itemsOf(f.TableBox), (QStringList{"订单", "订单明细", "商品", "库存", "出库明细", "视图", "虚表"}));

        // a table without result fields offers none
        QVERIFY(pick(f.TableBox, "订单"));
        // 订单 has only 普通型 fields, so there is no result field to choose. OK then refuses, even
        // though an expression is typed.
        QCOMPARE(f.FieldBox->count(), 0);
        QVERIFY(f.FieldMenu->isEmpty());
        typeText(f.Expression, "1");
        click(f.OkButton);
        // Messages and captions end in two spaces, and QCOMPARE is exact, so those spaces are part
        // of what is checked.
        QCOMPARE(p->lastText(), QStringLiteral("没有设置结果字段！  "));
        QCOMPARE(p->lastCaption(), QStringLiteral("没有设置结果字段  "));

        QVERIFY(pick(f.TableBox, "订单明细"));
        // Targets are the 结果型 fields only, while the menu adds the 计算型 ones. The 普通型 序号 and 订单号
        // appear in neither.
        QCOMPARE(itemsOf(f.FieldBox), (QStringList{"金额", "税额"}));
        QCOMPARE(captions(f.FieldMenu), (QStringList{"数量", "单价", "金额", "税额"}));
        QVERIFY(f.Expression->text().isEmpty());
        QVERIFY(pick(f.FieldBox, "金额"));
        click(f.OkButton);
        QCOMPARE(p->lastText(), QStringLiteral("没有设置公式！  "));
        QCOMPARE(p->lastCaption(), QStringLiteral("没有设置公式  "));
        // "绝对值" into an empty expression leaves its placeholder
        menuItem(f.FunctionMenu, "绝对值")->trigger();
        QCOMPARE(f.Expression->text(), QStringLiteral("ABS(x)"));
        click(f.NewButton);
        QVERIFY(f.Expression->text().isEmpty());
        // Field, operator and field are inserted in turn. The operator caption " *" goes in
        // without its spaces, so the expression reads "数量*单价".
        menuItem(f.FieldMenu, "数量")->trigger();
        menuItem(f.OperatorMenu, " *")->trigger();
        menuItem(f.FieldMenu, "单价")->trigger();
        QCOMPARE(f.Expression->text(), QStringLiteral("数量*单价"));
        // Emptied so that texts() below holds only the message of this OK.
        p->clear();
        click(f.OkButton);
        QCOMPARE(p->texts(), QStringList{"设置完成！  "});
        QCOMPARE(p->lastCaption(), QStringLiteral("设置完成  "));
        // another result field starts afresh; typed text goes in as typed
        QVERIFY(pick(f.FieldBox, "税额"));
        QVERIFY(f.Expression->text().isEmpty());
        // The typed "金额*0.1" followed by the digit item "7" gives "金额*0.17". The section name is
        // system, table and "Formula": "销售" + "订单明细" + "Formula".
        typeText(f.Expression, "金额*0.1");
        menuItem(f.DigitMenu, "7")->trigger();
        click(f.OkButton);
        QCOMPARE(entries("销售订单明细Formula"), (QStringList{"金额=数量*单价", "税额=金额*0.17"}));
        QCOMPARE(linesOf(f.ListBox1), (QStringList{"金额=数量*单价", "税额=金额*0.17"}));
        // a line of the list comes back for changing
        QVERIFY(clickLine(f.ListBox1, "金额=数量*单价"));
        QCOMPARE(f.FieldBox->currentText(), QStringLiteral("金额"));
        QCOMPARE(f.Expression->text(), QStringLiteral("数量*单价"));
        // the expression edit follows the window's width
        f.resize(600, 400);
        QCoreApplication::processEvents();
        QCOMPARE(f.Expression->width(), 600 - 194);
        shotWithPopup(&f, nullptr, "rule-formula");
        QVERIFY(clickLine(f.ListBox1, "税额=金额*0.17"));
        // Deleting the selected line removes only that entry, so the 金额 formula stays in the
        // section.
        click(f.DeleteButton);
        QCOMPARE(entries("销售订单明细Formula"), QStringList{"金额=数量*单价"});
    }

    // When a prefix is given, "+" joins it to the style in the stored value, as in "DD+年连续编号".
    // Without a prefix the style is stored alone. A prefix that contains "+" is refused, and the
    // row expects nothing stored.
    void numbering_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("style");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("said");
        QTest::newRow("prefix") << "DD" << "年连续编号" << "DD+年连续编号" << "设置完成！  ";
        QTest::newRow("no prefix") << "" << "年连续编号" << "年连续编号" << "设置完成！  ";
        QTest::newRow("daily") << "出" << "年月日分类编号" << "出+年月日分类编号" << "设置完成！  ";
        QTest::newRow("plus in prefix") << "A+B" << "连续编号" << "" << "自动编号前缀中不能有“+”！  ";
    }
    void numbering()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, style);
        QFETCH(QString, stored);
        QFETCH(QString, said);
        PlatformWorld w;
        defineSales(w);
        PromptGuard p;
        TAutoIDForm f;
        f.show();
        QCOMPARE(itemsOf(f.StyleBox), (QStringList{"连续编号", "年连续编号", "年月连续编号", "年月日连续编号", "年分类编号",
                                                   "年月分类编号", "年月日分类编号"}));
        // OK before any choice refuses with the missing-field message.
        click(f.OkButton);
        QCOMPARE(p->lastText(), QStringLiteral("没有设置自动编号字段！  "));
        QCOMPARE(p->lastCaption(), QStringLiteral("提示信息  "));
        QVERIFY(pick(f.SystemBox, "销售"));
        QVERIFY(pick(f.TableBox, "订单明细"));
        // only 字符型 fields: never the 整数型 序号
        QCOMPARE(itemsOf(f.FieldBox), QStringList{"订单号"});
        QVERIFY(pick(f.FieldBox, "订单号"));
        QVERIFY(pick(f.StyleBox, style));
        typeText(f.PrefixEdit, prefix);
        p->clear();
        click(f.OkButton);
        QCOMPARE(p->texts(), QStringList{said});
        // no system in the section name
        QCOMPARE(dataIni().readString("订单明细AutoID", "订单号"), stored);
        // The section exists only when something was stored, so the refused prefix must leave none
        // behind.
        QCOMPARE(dataIni().sectionExists("订单明细AutoID"), !stored.isEmpty());
        if (!stored.isEmpty())
            QCOMPARE(linesOf(f.ListBox1), QStringList{"订单号=" + stored});
        // NewButton clears the prefix for the next definition.
        click(f.NewButton);
        QVERIFY(f.PrefixEdit->text().isEmpty());
        if (QTest::currentDataTag() == QByteArray("prefix"))
            shot(&f, "rule-autoid");
    }

    // One entry per table, whichever system it was set from.
    void duplicateWarning()
    {
        PlatformWorld w;
        defineSales(w);
        // This entry lists 订单 under the 人事 system as well, so the second form can reach the same
        // table from there.
        dataIni().writeString("人事Table", "订单", "订单");
        PromptGuard p;
        {
            TRepeatNameForm f;
            f.show();
            click(f.OkButton);
            QCOMPARE(p->texts(), QStringList{"没有设置重名提示字段！  "});
            QCOMPARE(p->lastCaption(), QStringLiteral("提示信息  "));
            QVERIFY(pick(f.SystemBox, "销售"));
            QVERIFY(pick(f.TableBox, "订单"));
            QCOMPARE(itemsOf(f.FieldBox), (QStringList{"订单号", "客户", "总金额"}));
            QVERIFY(pick(f.FieldBox, "订单号"));
            click(f.OkButton);
            QVERIFY(pick(f.FieldBox, "客户"));
            click(f.OkButton);
            shot(&f, "rule-repeatname");
        }
        {
            TRepeatNameForm f;
            f.show();
            QVERIFY(pick(f.SystemBox, "人事"));
            QVERIFY(pick(f.TableBox, "订单"));
            // Opened from 人事, the form still lists what was set from 销售, because the section is
            // keyed by table alone.
            QCOMPARE(linesOf(f.ListBox1), (QStringList{"订单号", "客户"}));
            QVERIFY(pick(f.FieldBox, "订单号"));
            click(f.OkButton);
            click(f.NewButton);
            QCOMPARE(f.FieldBox->currentIndex(), -1);
            QVERIFY(clickLine(f.ListBox1, "客户"));
            // Deleting shows no message. The four texts checked below are one refusal, the two OKs
            // of the first form and the one OK of the second.
            click(f.DeleteButton);
        }
        QCOMPARE(entries("订单RepeatName"), QStringList{"订单号=订单号"});
        QVERIFY(!dataIni().sectionExists("销售订单RepeatName") && !dataIni().sectionExists("人事订单RepeatName"));
        QCOMPARE(p->texts(), (QStringList{"没有设置重名提示字段！  ", "设置完成！  ", "设置完成！  ", "设置完成！  "}));
    }

    // The display settings of one system leave other systems' tables alone,
    // and a table hidden before shows as hidden.
    void tableDisplay()
    {
        PlatformWorld w;
        makeSalesSystem(w);
        IniFile ini = dataIni();
        // 职工 is not a table of 销售, so its entry must survive. 库存 is one of them, and it starts out
        // hidden.
        ini.writeString("TableVisite", "职工", "0");
        ini.writeString("TableVisite", "库存", "0");
        PromptGuard p;
        TShowTableForm f;
        f.show();
        QCOMPARE(f.windowTitle(), QStringLiteral("设置数据库表显示与否"));
        QVERIFY(pick(f.SystemBox, "销售"));
        QCOMPARE(linesOf(f.CheckList), (QStringList{"订单", "订单明细", "商品", "库存", "出库明细", "视图", "虚表"}));
        // Item 3 is 库存, hidden by the entry written above.
        QCOMPARE(f.CheckList->item(3)->checkState(), Qt::Unchecked);
        QCOMPARE(f.CheckList->item(0)->checkState(), Qt::Checked);
        // a click on the box of 订单明细 hides it
        QListWidgetItem* detail = f.CheckList->item(1);
        const QRect r = f.CheckList->visualItemRect(detail);
        // The click lands 8 pixels in from the row's left edge, where most styles draw the check
        // box.
        QTest::mouseClick(f.CheckList->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 8, r.center().y()));
        if (detail->checkState() == Qt::Checked)   // the box sits elsewhere in this style: the space bar then
            QTest::keyClick(f.CheckList, Qt::Key_Space);
        QCOMPARE(detail->checkState(), Qt::Unchecked);
        shot(&f, "rule-showtable");
        click(f.OkButton);
        QCOMPARE(p->texts(), QStringList{"设置完毕！  "});
        QCOMPARE(p->lastCaption(), QStringLiteral("警告  "));
        // The entries written before keep their places. The other 销售 tables are appended in list
        // order, and only 订单明细 is 0 among them.
        QCOMPARE(entries("TableVisite"), (QStringList{"职工=0", "库存=0", "订单=1", "订单明细=0", "商品=1", "出库明细=1",
                                                      "视图=1", "虚表=1"}));
    }

    void sharedTables()
    {
        PlatformWorld w;
        makeSalesSystem(w);
        PromptGuard p;
        // Returns -1 when a wanted entry cannot be picked, so a missing system or table fails the
        // comparison instead of clicking OK with a wrong choice. Otherwise it returns the dialog's
        // result.
        auto run = [&](const QString& source, const QString& table, const QString& target) {
            TPublicTableForm f;
            f.show();
            if ((!source.isEmpty() && !pick(f.SourceSystem, source)) || (!table.isEmpty() && !pick(f.TableBox, table))
                || (!target.isEmpty() && !pick(f.TargetSystem, target)))
                return -1;
            click(f.OkButton);
            if (source == "销售" && table == "视图")
                shot(&f, "rule-publictable");
            return f.result();
        };
        // The three refusals come in this order: no source system, no table, then source equal to
        // target.
        QCOMPARE(run("", "", "人事"), int(QDialog::Rejected));
        QCOMPARE(run("销售", "", "人事"), int(QDialog::Rejected));
        QCOMPARE(run("销售", "商品", "销售"), int(QDialog::Rejected));
        QCOMPARE(p->texts(), (QStringList{"原信息系统不能为空！  ", "共享数据库表不能为空！  ",
                                          "原信息系统不能与现信息系统是同一信息系统！  "}));
        QCOMPARE(p->lastCaption(), QStringLiteral("注意  "));
        // None of the refused runs wrote to 人事Table.
        QCOMPARE(entries("人事Table"), QStringList{"职工=职工"});
        p->clear();
        QCOMPARE(run("销售", "商品", "人事"), int(QDialog::Accepted));
        QCOMPARE(run("销售", "商品", "人事"), int(QDialog::Accepted));   // only rewrites its entry
        QCOMPARE(run("销售", "视图", "人事"), int(QDialog::Accepted));   // stays an SQL-defined table
        QVERIFY(p->texts().isEmpty());
        // 商品 appears once despite two runs. 视图 is stored as "False" instead of its own name.
        QCOMPARE(entries("人事Table"), (QStringList{"职工=职工", "商品=商品", "视图=False"}));
        // Sharing leaves the source system's seven entries as they were.
        QCOMPARE(entries("销售Table").size(), 7);
    }
};

QTEST_MAIN(TestRuleForms)
#include "tst_ruleforms.moc"
