// Both programs on one description: the platform's editors set up a new
// system as a designer does, and the runtime opens it and applies what was
// written on a new record: numbering, the detail's link and homology, the
// formula, the total, the stock lowered by an issue note, the duplicate
// warning and the query table. The reference is checked by the lines the
// pick window reads.
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QDate>

#include "common/logon.h"
#include "editorkit.h"
#include "platform/relationforms.h"
#include "platform/ruleforms.h"
#include "platform/sysnameforms.h"
#include "runtime/shell/mainform.h"

using namespace tess;
using namespace tess::test;

namespace {

// The tables as the designer leaves them, with their definitions.
void designTables(PlatformWorld& w)
{
    // The tables are created by plain SQL and only then described with defineFields, which records
    // each column's type and kind (普通型, 计算型, 结果型) for the platform's editors to offer.
    Connection& c = w.conn();
    c.exec("Create Table 订单(订单号 Varchar(20),客户 Varchar(20),日期 DateTime,总金额 Money,条件 Varchar(200))");
    c.exec("Create Table 订单明细(订单号 Varchar(20),日期 DateTime,商品编号 Varchar(10),商品名称 Varchar(20),"
           "数量 Integer,单价 Float,金额 Money)");
    c.exec("Create Table 商品(编号 Varchar(10),名称 Varchar(20),售价 Float,条件 Varchar(200))");
    c.exec("Create Table 库存(商品编号 Varchar(10),商品名称 Varchar(20),库存数量 Integer)");
    c.exec("Create Table 出库明细(单号 Varchar(10),商品编号 Varchar(10),商品名称 Varchar(20),数量 Integer)");
    defineFields(w, "订单", {{"订单号", "字符型", "普通型"}, {"客户", "字符型", "普通型"}, {"日期", "日期型", "普通型"},
                             {"总金额", "货币型", "普通型"}, {"条件", "字符型", "普通型"}});
    // 数量 and 单价 are marked 计算型 and 金额 结果型: these are the same three columns that the formula
    // 金额=数量*单价, written later, works on.
    defineFields(w, "订单明细", {{"订单号", "字符型", "普通型"}, {"日期", "日期型", "普通型"}, {"商品编号", "字符型", "普通型"},
                                 {"商品名称", "字符型", "普通型"}, {"数量", "整数型", "计算型"}, {"单价", "实数型", "计算型"},
                                 {"金额", "货币型", "结果型"}});
    defineFields(w, "商品", {{"编号", "字符型", "普通型"}, {"名称", "字符型", "普通型"}, {"售价", "实数型", "普通型"},
                             {"条件", "字符型", "普通型"}});
    defineFields(w, "库存", {{"商品编号", "字符型", "普通型"}, {"商品名称", "字符型", "普通型"}, {"库存数量", "整数型", "普通型"}});
    defineFields(w, "出库明细", {{"单号", "字符型", "普通型"}, {"商品编号", "字符型", "普通型"}, {"商品名称", "字符型", "普通型"},
                                 {"数量", "整数型", "普通型"}});
    // DD0007 is the only order number present, so continuous numbering with the prefix DD gives
    // the new order DD0008. The doubled quotes store the condition text 商品编号='P1'.
    c.exec("INSERT INTO 订单(订单号,客户,日期,条件) VALUES ('DD0007','甲','2024-05-01','商品编号=''P1''')");
    // This row's 条件 is what the query relation later applies to 库存. It keeps P1's stock row and
    // leaves out P2 and the P9 row that the issue note adds.
    c.exec("INSERT INTO 商品 VALUES ('P1','笔',2.5,'商品编号=''P1''')");
    // P1 starts at 10, so an issue of 3 leaves 7. P2 is there only to be filtered out by the
    // condition above.
    c.exec("INSERT INTO 库存 VALUES ('P1','笔',10)");
    c.exec("INSERT INTO 库存 VALUES ('P2','纸',20)");
}

// Builds a fresh editor on the stack, shows it, runs the designer's steps on it and closes it with
// its own close button. The editor is destroyed when this returns, so each call starts from what
// sys.ini holds at that moment.
template <class Editor>
void runEditor(const std::function<void(Editor&)>& steps)
{
    Editor f;
    f.show();
    steps(f);
    click(f.CloseButton);
}

// Returns the display text of one column for every row of the grid's model, top to bottom. A grid
// without a model gives an empty list, because the loop condition checks the model before each
// row.
QStringList columnTexts(QTableView* g, int column)
{
    QStringList out;
    for (int r = 0; g->model() && r < g->model()->rowCount(); ++r)
        out << g->model()->data(g->model()->index(r, column)).toString();
    return out;
}

} // namespace

// A single data-driven test, run once per database engine row. It designs a system with the
// platform's editors and then works it in the runtime's main form.
class TestPlatformToRuntime : public QObject {
    Q_OBJECT
private slots:
    void newSystem_data() { addEngineRows(); }
    void newSystem()
    {
        QFETCH(QString, engine);
        PlatformWorld w(engine);
        designTables(w);
        // The prompt guard records every message shown from here on, so the checks below can
        // compare the exact texts, trailing spaces included.
        PromptGuard p;

        // ---- the platform ----------------------------------------------------------
        {
            // "纳入数据库表": the first table makes the new system, the others join it
            TAddSysNameForm first("订单");
            // Typing a name into the first form and confirming creates the system 进销存 with 订单 as
            // its first table. Each later form picks that existing name from the list instead, so
            // the section lists the tables in the order they joined.
            first.show();
            typeText(first.Edit1, "进销存");
            click(first.Button1);
            for (const char* t : {"订单明细", "商品", "库存", "出库明细"}) {
                TAddSysNameForm more(QString::fromUtf8(t));
                more.show();
                QVERIFY(clickLine(more.ListBox1, "进销存"));
                click(more.Button1);
            }
        }
        QCOMPARE(dataIni().readSection("进销存Table"), (QStringList{"订单", "订单明细", "商品", "库存", "出库明细"}));

        // Each runEditor call below sets one kind of relation or rule; the sections they leave are
        // all checked together further down.
        runEditor<TAssociateForm>([](TAssociateForm& f) {
            QVERIFY(pick(f.LeftSystem, "进销存") && pick(f.LeftTable, "订单"));
            QVERIFY(pick(f.RightSystem, "进销存") && pick(f.RightTable, "订单明细"));
            QVERIFY(pick(f.MasterField, "订单号") && pick(f.DetailField, "订单号"));
            click(f.AddRelation);
            // The 日期 match pair becomes the homology field, which lets a new detail line take the
            // master's date.
            QVERIFY(pick(f.MasterMatchField, "日期") && pick(f.DetailMatchField, "日期"));
            click(f.AddMatch);
        });
        runEditor<TOrientationForm>([](TOrientationForm& f) {
            QVERIFY(pick(f.LeftSystem, "进销存") && pick(f.LeftTable, "订单明细"));
            QVERIFY(pick(f.RightSystem, "进销存") && pick(f.RightTable, "商品"));
            QVERIFY(pick(f.ReferenceField, "商品编号"));
            click(f.AddReference);
            for (const auto& [s, o] : QList<QPair<QString, QString>>{{"商品编号", "编号"}, {"商品名称", "名称"}, {"单价", "售价"}}) {
                QVERIFY(pick(f.SubjectMatchField, s) && pick(f.ObjectMatchField, o));
                click(f.AddMatch);
            }
        });
        runEditor<TSummationForm>([](TSummationForm& f) {
            QVERIFY(pick(f.LeftSystem, "进销存") && pick(f.LeftTable, "订单"));
            QVERIFY(pick(f.RightSystem, "进销存") && pick(f.RightTable, "订单明细"));
            QVERIFY(pick(f.TotalField, "总金额") && pick(f.AccumulatedField, "金额"));
            click(f.AddRelation);
        });
        // The subtract set is chosen first because the editor opens with the add set checked.
        // Without this click the relation would land in the AddField sections instead of the Allay
        // ones.
        runEditor<TAddAllayForm>([](TAddAllayForm& f) {
            QTest::mouseClick(f.AllayButton, Qt::LeftButton);
            QVERIFY(pick(f.LeftSystem, "进销存") && pick(f.LeftTable, "出库明细"));
            QVERIFY(pick(f.RightSystem, "进销存") && pick(f.RightTable, "库存"));
            QVERIFY(pick(f.SubjectKeyField, "商品编号") && pick(f.ObjectKeyField, "商品编号"));
            QVERIFY(pick(f.SubjectField, "数量") && pick(f.ObjectField, "库存数量"));
            click(f.AddRelation);
            for (const char* m : {"商品编号", "商品名称"}) {
                QVERIFY(pick(f.SubjectMatchField, QString::fromUtf8(m)) && pick(f.ObjectMatchField, QString::fromUtf8(m)));
                click(f.AddMatch);
            }
        });
        runEditor<TQueryAssoForm>([](TQueryAssoForm& f) {
            QVERIFY(pick(f.LeftSystem, "进销存") && pick(f.LeftTable, "商品"));
            QVERIFY(pick(f.RightSystem, "进销存") && pick(f.RightTable, "库存"));
            QVERIFY(pick(f.ConditionField, "条件"));
            click(f.AddRelation);
        });
        runEditor<TFormulaForm>([](TFormulaForm& f) {
            QVERIFY(pick(f.SystemBox, "进销存") && pick(f.TableBox, "订单明细") && pick(f.FieldBox, "金额"));
            typeText(f.Expression, "数量*单价");
            click(f.OkButton);
        });
        runEditor<TAutoIDForm>([](TAutoIDForm& f) {
            QVERIFY(pick(f.SystemBox, "进销存") && pick(f.TableBox, "订单") && pick(f.FieldBox, "订单号"));
            QVERIFY(pick(f.StyleBox, "连续编号"));
            typeText(f.PrefixEdit, "DD");
            click(f.OkButton);
        });
        runEditor<TRepeatNameForm>([](TRepeatNameForm& f) {
            QVERIFY(pick(f.SystemBox, "进销存") && pick(f.TableBox, "商品") && pick(f.FieldBox, "编号"));
            click(f.OkButton);
        });
        // Only the three rule editors confirm with a message, one 设置完成 each. The relation editors
        // stay silent on success, so exactly three texts are expected.
        QCOMPARE(p->texts(), (QStringList{"设置完成！  ", "设置完成！  ", "设置完成！  "}));
        p->clear();

        // What the rules of other windows read, in the forms they read.
        const IniFile ini = dataIni();
        // Section names join system, table and kind, and for citation and summation also the
        // second table; QueryAsso, AutoID and RepeatName carry no system. The AutoID value is the
        // prefix and the style joined by '+'.
        const QList<QPair<QString, QStringList>> written{
            {"进销存订单AssoTable", {"订单明细=订单号>订单号"}},
            {"进销存订单明细HomologyField", {"日期=日期"}},
            {"进销存订单明细OrientationField", {"商品编号=商品"}},
            {"进销存订单明细商品CitationField", {"商品编号=编号", "商品名称=名称", "单价=售价"}},
            {"进销存订单明细订单SummationField", {"金额=总金额"}},
            {"进销存出库明细AllayField", {"数量=库存.库存数量"}},
            {"进销存出库明细AllayKeyField", {"库存=商品编号>商品编号"}},
            {"进销存出库明细库存AllaySameField", {"商品编号=商品编号", "商品名称=商品名称"}},
            {"商品QueryAsso", {"库存=条件"}},
            {"进销存订单明细Formula", {"金额=数量*单价"}},
            {"订单AutoID", {"订单号=DD+连续编号"}},
            {"商品RepeatName", {"编号=编号"}},
        };
        for (const auto& [section, lines] : written)
            QCOMPARE(ini.readSectionValues(section), lines);

        // ---- the runtime -----------------------------------------------------------
        logonState() = LogonState();
        logonState().user = QStringLiteral("admin");
        logonState().loggedOn = true;
        for (bool* b : {&logonState().FInput, &logonState().FQuery, &logonState().FLoad, &logonState().FDerive,
                        &logonState().FStat, &logonState().FPrint, &logonState().FForm, &logonState().FType})
            *b = true;
        TMainForm f;
        f.show();
        // Choosing the system opens the master-detail pair first: relation mode 1, with 订单 as
        // master and the detail's name on the first tab.
        f.chooseSystem("进销存");
        // the master-detail pair opens first, with the detail's tab
        QCOMPARE(f.currentTable, QStringLiteral("订单"));
        QCOMPARE(f.relationMode, 1);
        QCOMPARE(f.PageControl1->tabText(0), QStringLiteral("订单明细"));
        QCOMPARE(f.detailTable, QStringLiteral("订单明细"));
        // the link and homology columns are the runtime's to fill: hidden
        QVERIFY(f.DBGrid2->isColumnHidden(0));
        QVERIFY(f.DBGrid2->isColumnHidden(1));
        QVERIFY(!f.DBGrid2->isColumnHidden(2));

        // numbering on a new master record
        QVERIFY(f.enterEntry());
        // activeSlot picks which table the tool buttons act on, and Table1 is the master here.
        // ToolButton6 starts a new record and ToolButton9 posts it, as the SQL check after it
        // shows.
        f.activeSlot = "Table1";
        f.ToolButton6Click();
        QCOMPARE(f.master()->text("订单号"), QStringLiteral("DD0008"));
        f.master()->setText("客户", "乙");
        f.master()->setText("日期", "2024-06-01");
        f.ToolButton9Click();
        QCOMPARE(w.conn().scalar("SELECT 客户 FROM 订单 WHERE 订单号='DD0008'").toString(), QStringLiteral("乙"));
        // a new detail line follows its master through the relation and
        // takes its date through the homology pair
        f.activeSlot = "Table2";
        f.ToolButton6Click();
        QCOMPARE(f.ADOTable2->text("订单号"), QStringLiteral("DD0008"));
        QCOMPARE(f.ADOTable2->value("日期").toDate(), QDate(2024, 6, 1));
        f.ADOTable2->setText("商品编号", "P1");
        f.ADOTable2->setText("数量", "3");
        f.ADOTable2->setText("单价", "2.5");
        f.ToolButton9Click();
        QCOMPARE(w.conn().scalar("SELECT 订单号 FROM 订单明细 WHERE 商品编号='P1'").toString(), QStringLiteral("DD0008"));
        // entering the result cell computes the formula; the order's total follows
        QTableView* g = f.DBGrid2;
        // Focus is put on the 单价 cell and moved right into 金额, the next column. Entering that
        // result cell runs 金额=数量*单价, so 3 × 2.5 = 7.5.
        const int price = f.ADOTable2->fieldIndex("单价");
        g->setFocus();
        g->setCurrentIndex(g->model()->index(0, price));
        QTest::keyClick(g, Qt::Key_Right);
        // QTRY_COMPARE retries until the value matches or it times out. 总金额 becomes 7.5 because
        // this line is the only detail of DD0008 and the summation carries its 金额 into the master.
        QTRY_COMPARE(w.conn().scalar("SELECT 金额 FROM 订单明细 WHERE 商品编号='P1'").toDouble(), 7.5);
        QTRY_COMPARE(w.conn().scalar("SELECT 总金额 FROM 订单 WHERE 订单号='DD0008'").toDouble(), 7.5);
        shot(&f, "platform-to-runtime-" + engine);

        // an issue note lowers the stock; an unstocked item gets a stock record
        QVERIFY(f.openTable("出库明细", 0));
        f.activeSlot = "Table1";
        const QList<QStringList> lines{{"C1", "P1", "笔", "3"}, {"C2", "P9", "墨", "4"}};
        for (const QStringList& l : lines) {
            f.ToolButton6Click();
            f.master()->setText("单号", l[0]);
            f.master()->setText("商品编号", l[1]);
            f.master()->setText("商品名称", l[2]);
            f.master()->setText("数量", l[3]);
            f.ToolButton9Click();
        }
        QCOMPARE(w.conn().scalar("SELECT 库存数量 FROM 库存 WHERE 商品编号='P1'").toInt(), 7);
        QCOMPARE(w.rows("SELECT 商品编号,商品名称,库存数量 FROM 库存 WHERE 商品编号='P9'"), QStringList{"P9|墨|-4"});
        // QVERIFY2 prints the collected texts if any message appeared during the issue notes.
        QVERIFY2(p->texts().isEmpty(), qPrintable(p->texts().join(',')));

        // the duplicate warning on 商品, after writing a second P1
        p->clear();
        // 商品 already holds P1 from the seed rows, so posting another P1 raises the RepeatName
        // warning for 编号.
        QVERIFY(f.openTable("商品", 0));
        QVERIFY(f.enterEntry());
        f.activeSlot = "Table1";
        f.ToolButton6Click();
        f.master()->setText("编号", "P1");
        f.master()->setText("名称", "另一支笔");
        f.ToolButton9Click();
        QCOMPARE(p->texts(), QStringList{"'编号' 字段值重复!  "});

        // the query relation: 商品 as its query-table form, rows by the condition field
        p->clear();
        // Mode 2 opens 商品 with its query relation: 库存 on the tab and 条件 as the condition field.
        // Locating 笔 makes its 条件 商品编号='P1' the filter, so column 0 of 库存 shows only P1, not P2 or
        // P9.
        QVERIFY(f.openTable("商品", 2));
        QCOMPARE(f.relationMode, 2);
        QCOMPARE(f.PageControl1->tabText(0), QStringLiteral("库存"));
        QCOMPARE(f.conditionField, QStringLiteral("条件"));
        QVERIFY(f.master()->locate("名称", "笔"));
        QCOMPARE(columnTexts(f.DBGrid2, 0), QStringList{"P1"});
        QVERIFY2(p->texts().isEmpty(), qPrintable(p->texts().join(',')));
    }
};

// QTEST_MAIN supplies main. The .moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestPlatformToRuntime)
#include "tst_platform_to_runtime.moc"
