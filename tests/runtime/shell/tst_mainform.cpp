/*
 * Drives the main window TMainForm through Qt Test slots, many of them data-driven. Each test
 * builds a fresh ShellWorld and writes sys.ini keys or logonState rights before constructing and
 * showing the window. It then checks which subsystem starts, which menus and buttons can be
 * reached, what the grid and status panels show, and what is written back to the ini files. A
 * PromptGuard in each test records message boxes, so their text and caption can be compared
 * without blocking. The anonymous-namespace helpers read menu captions and walk the menu bar and
 * toolbars. reachable() and kEntryFunctions together let rightsThroughSwitches check the rights
 * after every subsystem switch.
 */
#include <QAction>
#include <QAbstractButton>
#include <QButtonGroup>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QTabWidget>
#include <QTableView>
#include <QMenuBar>
#include <QToolBar>
#include <QTreeWidget>
#include <functional>

#include "runtime/query/querycommands.h"
#include "common/desktop.h"
#include "runtime/shell/fieldwindows.h"
#include "common/modal.h"
#include "runtime/shell/mainform.h"
#include "runtime/shell/pageview.h"
#include "shellfixture.h"

using namespace tess;
using namespace tess::test;

namespace {

// Returns the texts of a menu's actions in menu order, skipping separators; hidden and disabled
// items are still listed, so this compares the menu's content, not what a user can reach.
QStringList captions(QMenu* m)
{
    QStringList out;
    for (QAction* a : m->actions())
        if (!a->isSeparator())
            out << a->text();
    return out;
}

// Looks the caption up as an item first and then as a submenu's own action, so both items such as
// 单项查询 and whole menus such as 编辑 can be tested; a caption that names neither gives false.
bool shown(TMainForm& f, const QString& caption)
{
    QAction* a = f.item(caption);
    if (!a && f.menu(caption))
        a = f.menu(caption)->menuAction();
    return a && a->isVisible();
}

// Captions a person can reach: menus and items shown and enabled, from the
// menu bar down, and the toolbar's shown and enabled buttons.
QStringList reachable(TMainForm& f)
{
    QStringList out;
    // Recursive: a hidden or disabled action is skipped together with its whole submenu, because
    // nothing under it can be reached from the menu bar.
    std::function<void(const QList<QAction*>&)> walk = [&](const QList<QAction*>& actions) {
        for (QAction* a : actions) {
            if (a->isSeparator() || !a->isVisible() || !a->isEnabled())
                continue;
            out << a->text();
            if (a->menu())
                walk(a->menu()->actions());
        }
    };
    walk(f.menuBar()->actions());
    // Toolbar buttons get the 按钮 prefix, so they match the 按钮… entries of kEntryFunctions and stay
    // apart from menu items that share a caption.
    for (QToolBar* t : f.findChildren<QToolBar*>())
        for (QAction* a : t->actions())
            if (a->isVisible() && a->isEnabled())
                out << QStringLiteral("按钮") + a->text();
    return out;
}

// What changes records: no user without 录入 may reach any of these.
const QStringList kEntryFunctions{"录入系统", "增加", "插入", "修改", "写入", "删除", "插入图片", "删除图片", "复制记录",
                                  "高级批量修改", "批量修改", "全部删除", "利用SQL编辑", "导入", "导入数据库文件",
                                  "导入Excel文件", "导入文本文件", "从它表中导入数据", "转移记录到它表", "多表操作",
                                  "按钮增加", "按钮插入", "按钮修改", "按钮写入", "按钮删除", "按钮图片", "按钮查找"};

} // namespace

class TestMainForm : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the 录入 and 查询 rights, the [Form] Star value and the expected subsystemMode: 0
    // none, 1 entry, 2 query (the window titles checked below show which is which). With only the
    // query right, Star 1 still ends in mode 2.
    void startSubsystem_data()
    {
        QTest::addColumn<bool>("input");
        QTest::addColumn<bool>("query");
        QTest::addColumn<int>("star");
        QTest::addColumn<int>("mode");
        QTest::newRow("both rights: Star") << true << true << 2 << 2;
        QTest::newRow("both rights, Star 0: none") << true << true << 0 << 0;
        QTest::newRow("query only, whatever Star says") << false << true << 1 << 2;
        QTest::newRow("entry only") << true << false << 2 << 1;
    }
    void startSubsystem()
    {
        QFETCH(bool, input);
        QFETCH(bool, query);
        QFETCH(int, star);
        QFETCH(int, mode);
        ShellWorld w;
        // f.started and the mode are checked right after show(), so Star and the rights have to be
        // in place before the window is built.
        dataIni().writeInteger("Form", "Star", star);
        logonState().FInput = input;
        logonState().FQuery = query;
        PromptGuard p;
        TMainForm f;
        f.show();
        QVERIFY(f.started);
        QCOMPARE(f.subsystemMode, mode);
        QCOMPARE(f.currentTable, QStringLiteral("职工"));
        QCOMPARE(shown(f, "录入系统"), input);
        QCOMPARE(shown(f, "查询系统"), query);
        // ToolButton6 (增加) is shown only in entry mode, while ToolButton5 is shown in both
        // subsystems and reads 查找 in entry mode.
        QCOMPARE(f.ToolButton6->isVisible(), mode == 1);   // 增加
        QCOMPARE(f.ToolButton5->isVisible(), mode != 0);   // 查询 / 查找
        QCOMPARE(shown(f, "编辑"), mode == 1);
        QCOMPARE(shown(f, "单项查询"), mode == 2);
        if (mode == 1) {
            QCOMPARE(f.ToolButton5->text(), QStringLiteral("查找"));
            QCOMPARE(f.windowTitle(), QStringLiteral("人事\\职工\\录入系统"));
        }
        if (mode == 2) {
            QCOMPARE(f.windowTitle(), QStringLiteral("人事\\职工\\查询系统"));
            QVERIFY(f.DBGrid1->editTriggers() == QAbstractItemView::NoEditTriggers);
        }
        // Mode 0 opens no subsystem, so the status count is checked only when one is open; 3 is
        // the number of 职工 records in the fixture.
        if (mode != 0)
            QCOMPARE(f.StatusPanel2->text(), QStringLiteral("当前记录总数为3个！   "));
        // Both layouts are switched in every mode, including mode 0, and each is captured in a
        // screenshot named after the mode.
        f.item("上下结构")->trigger();
        shot(&f, QStringLiteral("mainform-%1-topbottom").arg(mode));
        f.item("左右结构")->trigger();
        shot(&f, QStringLiteral("mainform-%1-leftright").arg(mode));
    }

    void systemsAndTables()
    {
        ShellWorld w;
        IniFile ini = dataIni();
        // With 订单 hidden in TableVisite, its own item leaves 数据库表, but, as checked after
        // chooseSystem, its master-detail item 订单主从表 stays and is the one opened.
        ini.writeBool("TableVisite", "订单", false);
        // 职工's order names a column 订单 does not have: it must not follow
        ini.writeString("OrderField", "职工", "姓名 DESC");
        PromptGuard p;
        TMainForm f;
        f.show();
        // The stored order 姓名 DESC makes 李四 the first record at start.
        QCOMPARE(f.master()->text("姓名"), QStringLiteral("李四"));
        QCOMPARE(captions(f.menu("信息系统")), (QStringList{"人事", "销售管理"}));
        QCOMPARE(captions(f.menu("数据库表")), (QStringList{"职工", "虚表"}));
        f.chooseSystem("销售管理");
        // a hidden table keeps its master-detail item, which opens first
        QCOMPARE(captions(f.menu("数据库表")), (QStringList{"订单主从表", "订单明细"}));
        QCOMPARE(f.currentTable, QStringLiteral("订单"));
        QCOMPARE(f.relationMode, 1);
        QVERIFY(f.master() && f.master()->active());
        // Switching to 销售管理 opens 订单 through its master-detail item; the file-open error must not
        // be among the prompts.
        QVERIFY(!p->texts().contains(QStringLiteral("文件打开出错！  ")));
        f.tableItemClicked("订单明细");
        QCOMPARE(f.currentTable, QStringLiteral("订单明细"));
        // A plain table sets relationMode back to 0; it was 1 while the master-detail item was
        // open.
        QCOMPARE(f.relationMode, 0);
        // a system without tables leaves the menu as it was
        ini.writeString("SysName", "空系统", "");
        f.chooseSystem("空系统");
        QCOMPARE(captions(f.menu("数据库表")), (QStringList{"订单主从表", "订单明细"}));
        QCOMPARE(f.currentTable, QStringLiteral("订单明细"));

        // a virtual table is refused in the entry subsystem; the table stays
        f.chooseSystem("人事");
        f.enterEntry();
        // openTable returns false with a warning, and the table that was open stays active, so a
        // refusal does not leave the window without data.
        QVERIFY(!f.openTable("虚表", 0));
        QCOMPARE(p->lastText(), QStringLiteral("此表只能在查询系统中使用！  "));
        QCOMPARE(p->lastCaption(), QStringLiteral("警告   "));
        QCOMPARE(f.currentTable, QStringLiteral("职工"));
        QVERIFY(f.ADOTable1->active());
        // a table the database does not have: the engine's message, nothing changes
        ini.writeString("人事Table", "没有的表", "没有的表");
        // The ini line lists 没有的表 for 人事, although the database has no such table, so the refusal
        // comes from the engine; only that some message is shown is checked.
        QVERIFY(!f.openTable("没有的表", 0));
        QVERIFY(!p->lastText().isEmpty());
        QCOMPARE(f.currentTable, QStringLiteral("职工"));
        QVERIFY(f.ADOTable1->active());
    }

    void allowedSystems_data()
    {
        QTest::addColumn<bool>("sys");
        QTest::addColumn<QStringList>("rows");   // "system:popedom"
        QTest::addColumn<QStringList>("allowed");
        QTest::addColumn<QString>("table");   // opened at start ([Form] DBSysName is 人事)
        // rows are SysQx entries written as system:popedom for user ADMIN, with the flag converted
        // to the engine's boolean; table is what opens at start.
        QTest::newRow("no restriction") << false << QStringList{"人事:0"} << QStringList{"人事", "销售管理"} << "职工";
        QTest::newRow("empty SysQx lifts it") << true << QStringList{} << QStringList{"人事", "销售管理"} << "职工";
        QTest::newRow("permitted only") << true << QStringList{"销售管理:1", "人事:0"} << QStringList{"销售管理"} << "订单";
        QTest::newRow("none permitted") << true << QStringList{"人事:0"} << QStringList{} << "";
    }
    void allowedSystems()
    {
        QFETCH(bool, sys);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, allowed);
        ShellWorld w;
        Connection& c = w.db.conn();
        for (const QString& r : rows)
            c.exec("INSERT INTO SysQx VALUES (?,?,?)",
                   {"ADMIN", r.section(':', 0, 0), c.toEngine(r.section(':', 1) == "1", ftBoolean)});
        // Sys switches the SysQx restriction on; with it off, as in the first row, the 人事:0 row
        // has no effect and both systems are allowed.
        logonState().Sys = sys;
        PromptGuard p;
        TMainForm f;
        f.show();
        QCOMPARE(f.allowedSystems, allowed);
        QCOMPARE(captions(f.menu("信息系统")), allowed);
        QFETCH(QString, table);
        // With 人事 forbidden, start-up falls to the first allowed system, so 销售管理 opens 订单; with
        // none allowed, no table is opened and the title stays Tessaly.
        if (!allowed.isEmpty()) {
            QCOMPARE(f.currentTable, table);
            QCOMPARE(f.currentSystem, allowed.first());
        }
        if (allowed.isEmpty()) {
            QVERIFY(f.currentTable.isEmpty() || !f.master());
            QCOMPARE(f.windowTitle(), QStringLiteral("Tessaly"));
        }
    }

    // Every user type through every subsystem switch: 导入 in the entry
    // subsystem, 导出/打印 in the query subsystem, each by its right; a user
    // without 录入 reaches no entry function by any menu or button.
    void rightsThroughSwitches_data()
    {
        QTest::addColumn<QString>("rights");   // 录入 查询 导入 导出 统计 打印 备份 恢复 界面调整 系统设置
        QTest::newRow("超级用户") << "1111111111";
        QTest::newRow("一级用户") << "1111111110";
        QTest::newRow("二级用户") << "0101110010";
        QTest::newRow("三级用户") << "0100000010";
        QTest::newRow("录入 only") << "1000000000";
        QTest::newRow("录入 and 导入") << "1010000000";
        const char* names[] = {"导入", "导出", "统计", "打印", "备份", "恢复", "界面调整", "系统设置"};
        // Rows for a query-only user with one extra right each: character i of the string matches
        // names[i - 2], so i = 2 turns "0100000000" into "0110000000", which is 查询员 with 导入.
        for (int i = 2; i < 10; ++i) {
            QString r = "0100000000";
            r[i] = '1';
            QTest::newRow(qPrintable(QStringLiteral("查询员 with ") + QString::fromUtf8(names[i - 2]))) << r;
        }
        QTest::newRow("查询员 with everything but 录入") << "0111111111";
        // Neither 录入 nor 查询: the window must start in mode 0 and still offer no entry function.
        QTest::newRow("no subsystem right") << "0011111111";
    }
    void rightsThroughSwitches()
    {
        QFETCH(QString, rights);
        ShellWorld w;
        LogonState& s = logonState();
        // The pointers are in the same order as the characters of the rights string, so character
        // i sets flags[i].
        bool* flags[] = {&s.FInput, &s.FQuery, &s.FLoad, &s.FDerive, &s.FStat, &s.FPrint, &s.FCopy, &s.FReturn, &s.FForm, &s.FType};
        for (int i = 0; i < 10; ++i)
            *flags[i] = rights.at(i) == '1';
        // Star 1 is written so that a user with 录入 starts in entry mode; the start mode is checked
        // right after the first check call.
        dataIni().writeInteger("Form", "Star", 1);
        PromptGuard p;
        TMainForm f;
        f.show();
        // Runs after every step. The current mode must be one the user has a right to, and each
        // guarded caption must be reachable exactly when both its mode and its right allow it. A
        // user without 录入 must reach none of kEntryFunctions. Every failure message carries the
        // step, the mode and the reachable captions.
        auto check = [&](const QString& step) {
            const QStringList r = reachable(f);
            const int mode = f.subsystemMode;
            const QString at = step + QStringLiteral(" (mode %1): ").arg(mode) + r.join(' ');
            QVERIFY2(mode != 1 || s.FInput, qPrintable(at));
            QVERIFY2(mode != 2 || s.FQuery, qPrintable(at));
            QVERIFY2(r.contains("导入") == (mode == 1 && s.FLoad), qPrintable(at));
            QVERIFY2(r.contains("导出") == (mode == 2 && s.FDerive), qPrintable(at));
            QVERIFY2(r.contains("打印") == (mode == 2 && s.FPrint), qPrintable(at));
            // 统计报表 follows the print right alone, while 一般统计 needs both 打印 and 统计.
            QVERIFY2(r.contains("统计报表") == (mode == 2 && s.FPrint), qPrintable(at));
            QVERIFY2(r.contains("一般统计") == (mode == 2 && s.FPrint && s.FStat), qPrintable(at));
            QVERIFY2(r.contains("系统设置") == s.FType, qPrintable(at));
            QVERIFY2(r.contains("界面调整") == s.FForm, qPrintable(at));
            QVERIFY2(r.contains("录入系统") == s.FInput, qPrintable(at));
            QVERIFY2(r.contains("查询系统") == s.FQuery, qPrintable(at));
            if (!s.FInput)
                for (const QString& e : kEntryFunctions)
                    QVERIFY2(!r.contains(e), qPrintable(e + QStringLiteral(" reachable at ") + at));
        };
        check("start");
        // Start mode: entry if the user has 录入, else query if the user has 查询, else none.
        QCOMPARE(f.subsystemMode, s.FInput ? 1 : s.FQuery ? 2 : 0);
        // The subsystem items are triggered even when hidden: what they do
        // must follow the rights too.
        for (const char* step : {"查询系统", "录入系统", "查询系统", "录入系统"}) {
            f.item(QString::fromUtf8(step))->trigger();
            check(QString::fromUtf8(step));
            // Only the 超级用户 row pops up the 文件 menu under its title on the menu bar and captures
            // it, once after each switch.
            if (QByteArray(QTest::currentDataTag()) == "超级用户") {
                QMenu* file = f.menu("文件");
                file->popup(f.menuBar()->mapToGlobal(f.menuBar()->actionGeometry(file->menuAction()).bottomLeft()));
                shotWithPopup(&f, file, QStringLiteral("file-menu-mode%1").arg(f.subsystemMode));
                file->close();
            }
        }
        // Switching systems opens 订单 under 销售管理 and 职工 under 人事; the rights must still hold after
        // the table changes.
        for (const char* table : {"订单", "职工"}) {
            f.chooseSystem(QString::fromUtf8(table) == QStringLiteral("订单") ? "销售管理" : "人事");
            check(QString::fromUtf8(table));
        }
    }

    // With the program's and the data directory's sys.ini apart, what the
    // settings windows write beside the program is what the next start
    // reads; an installation with the keys only in the data directory's
    // file keeps them.
    void settingsBesideTheProgram_data()
    {
        QTest::addColumn<QString>("exeStar");    // empty: not in the file
        QTest::addColumn<QString>("dataStar");
        QTest::addColumn<int>("mode");
        QTest::newRow("written by 系统启动设置") << "2" << "1" << 2;
        QTest::newRow("only in the data directory") << "" << "2" << 2;
        QTest::newRow("neither: entry") << "" << "" << 1;
        QTest::newRow("none at start") << "0" << "2" << 0;
    }
    void settingsBesideTheProgram()
    {
        QFETCH(QString, exeStar);
        QFETCH(QString, dataStar);
        QFETCH(int, mode);
        // The second argument is expected to put exeIni and dataIni in separate files, which the
        // next line confirms.
        ShellWorld w(QStringLiteral("sqlite"), true);
        QVERIFY(exeIni().fileName() != dataIni().fileName());
        // An empty column leaves the key out of that file. The rows cover the key in both files
        // with the program's file winning, data only, neither (entry, mode 1), and 0 beside the
        // program over 2 in the data directory.
        if (!exeStar.isEmpty())
            exeIni().writeString("Form", "Star", exeStar);
        if (!dataStar.isEmpty())
            dataIni().writeString("Form", "Star", dataStar);
        {
            // The scope closes the first window before the second one is built, so the second
            // start sees the ini files as OkClick left them.
            PromptGuard p;
            TMainForm f;
            f.show();
            QCOMPARE(f.subsystemMode, mode);
            // 系统启动设置 writes beside the program; the next start follows it.
            TStarForm s(&f);
            // Judging by the next start's expected mode, button 1 chooses the query subsystem and
            // button 2 entry, so a start in query switches to entry and any other start switches
            // to query.
            s.RadioGroup1->button(mode == 2 ? 1 : 2)->click();
            s.OkClick();
        }
        PromptGuard p;
        TMainForm f;
        f.show();
        QCOMPARE(f.subsystemMode, mode == 2 ? 1 : 2);
    }

    // When the desktop has no program for a web page, mail or the help
    // document, the user is told so.
    void desktopCannotOpen_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("text");
        QTest::newRow("上网") << "上网" << "没有能打开网页的程序（浏览器）。  ";
        QTest::newRow("发邮件") << "发邮件" << "没有能发送邮件的程序。  ";
        QTest::newRow("使用帮助") << "使用帮助" << "没有能打开此文件的程序，文件在：";
    }
    void desktopCannotOpen()
    {
        QFETCH(QString, item);
        QFETCH(QString, text);
        ShellWorld w;
        // A help file beside the executable lets 使用帮助 get as far as asking the desktop to open it.
        QFile help(executableDir() + "user.html");
        QVERIFY(help.open(QIODevice::WriteOnly));
        help.write("<html></html>");
        help.close();
        QList<QUrl> asked;
        const DesktopOpener previous = setDesktopOpener([&](const QUrl& u) {
            asked << u;
            return false;
        });
        PromptGuard p;
        TMainForm f;
        f.show();
        f.item(item)->trigger();
        setDesktopOpener(previous);
        QCOMPARE(asked.size(), 1);
        // startsWith is used because the 使用帮助 message goes on with the file's path.
        QVERIFY2(p->lastText().startsWith(text), qPrintable(p->lastText()));
    }

    // The stored look of the page view holds from the first page on.
    void storedPageLook_data()
    {
        QTest::addColumn<bool>("edit3D");
        QTest::addColumn<int>("width");   // 0: not stored
        QTest::newRow("flat, 500 wide") << false << 500;
        QTest::newRow("3D, 300 wide") << true << 300;
        QTest::newRow("nothing stored") << false << 0;
    }
    void storedPageLook()
    {
        QFETCH(bool, edit3D);
        QFETCH(int, width);
        ShellWorld w;
        dataIni().writeBool("Form", "Edit3D", edit3D);
        if (width)
            dataIni().writeInteger("Form", "ScrollBoxWidth", width);
        PromptGuard p;
        TMainForm f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QVERIFY(!f.pageView->edits.isEmpty());
        // The flat look puts a style sheet on each edit and 3D leaves it empty, so isEmpty() has
        // to equal edit3D.
        for (QLineEdit* e : f.pageView->edits)
            QCOMPARE(e->styleSheet().isEmpty(), edit3D);
        if (width)
            QVERIFY2(qAbs(f.ScrollBox1->width() - width) <= 4, qPrintable(QString::number(f.ScrollBox1->width())));
        // what is saved at close is what was shown
        f.saveLayout();
        // The default of -1 makes a missing key fail, so saveLayout has to write the width even
        // when none was stored before.
        QCOMPARE(dataIni().readInteger("Form", "ScrollBoxWidth", -1), f.ScrollBox1->width());
    }

    void aboutShowsSystemTitle()
    {
        ShellWorld w;
        // systemTitle() is a shared value, set here for the 关于 message and put back to Tessaly at
        // the end of the test.
        systemTitle() = QStringLiteral("某某公司管理系统");
        PromptGuard p;
        TMainForm f;
        f.show();
        QVERIFY(f.windowTitle().startsWith("人事"));
        f.item("关于")->trigger();
        QCOMPARE(p->lastCaption(), QStringLiteral("关于..."));
        QCOMPARE(p->lastText(), QStringLiteral("某某公司管理系统"));
        systemTitle() = QStringLiteral("Tessaly");
    }

    void categoryTreeAndGrid()
    {
        ShellWorld w;
        PromptGuard p;
        TMainForm f;
        f.show();
        // The root 全部 has one child per category field, and each of those has one child per
        // non-empty option; clicking an option filters the master to 2 records, and clicking the
        // root brings back all 3.
        QTreeWidgetItem* root = f.TreeView1->topLevelItem(0);
        QCOMPARE(root->text(0), QStringLiteral("全部"));
        QCOMPARE(root->childCount(), 2);
        QTreeWidgetItem* dept = root->child(0);
        QCOMPARE(dept->text(0), QStringLiteral("所在部门"));
        QCOMPARE(dept->childCount(), 2);   // empty option lines are skipped
        emit f.TreeView1->itemClicked(dept->child(0), 0);
        QCOMPARE(f.master()->recordCount(), 2);
        QCOMPARE(f.StatusPanel2->text(), QStringLiteral("当前记录总数为2个！   "));
        emit f.TreeView1->itemClicked(root, 0);
        QCOMPARE(f.master()->recordCount(), 3);
        // grid: captions from the definitions, real numbers as "#.##"
        QAbstractItemModel* m = f.DBGrid1->model();
        QCOMPARE(m->headerData(2, Qt::Horizontal).toString(), QStringLiteral("所在部门"));
        // Column 4 is shown through hashFormat: row 0's value shows as an empty cell, 0.5 as .5,
        // and 1234.567 is rounded to 1234.57.
        QCOMPARE(m->data(m->index(0, 4)).toString(), QString());
        QCOMPARE(m->data(m->index(1, 4)).toString(), QStringLiteral(".5"));
        QCOMPARE(m->data(m->index(2, 4)).toString(), QStringLiteral("1234.57"));
        for (int c = 0; c < m->columnCount(); ++c)
            QVERIFY(f.DBGrid1->columnWidth(c) <= 100);
        // StatusPanel1 shows the current record's 编号, 姓名 and 部门 and follows next().
        QCOMPARE(f.StatusPanel1->text(), QStringLiteral("当前记录: 001  张三  销售部"));
        f.master()->next();
        QCOMPARE(f.StatusPanel1->text(), QStringLiteral("当前记录: 002  李四  财务部"));
    }

    void queryCommands()
    {
        ShellWorld w;
        // Star 2 starts in the query subsystem, whose held query the checks below inspect.
        dataIni().writeInteger("Form", "Star", 2);
        dataIni().writeString("OrderField", "职工", "姓名 DESC");
        PromptGuard p;
        TMainForm f;
        f.show();
        QCOMPARE(f.subsystemMode, 2);
        // opened in the default order
        QCOMPARE(f.master()->text("姓名"), QStringLiteral("李四"));
        // a click on a column title sorts by it and keeps the count
        emit f.DBGrid1->horizontalHeader()->sectionClicked(0);
        QCOMPARE(f.master()->text("编号"), QStringLiteral("001"));
        QCOMPARE(f.queryCommands->held().order, QStringLiteral("编号"));
        // 全部记录 runs the held query again without a condition; in query mode the status text reads
        // 当前数据库记录总数.
        f.item("全部记录")->trigger();
        QCOMPARE(f.StatusPanel2->text(), QStringLiteral("当前数据库记录总数为3个！   "));
        // a new table starts with a fresh held query
        f.openTable("职工", 0);
        QVERIFY(f.queryCommands->held().order.isEmpty());
        QCOMPARE(f.queryCommands->held().defaultOrder, QStringLiteral("姓名 DESC"));
        // a default order naming a column that is gone still opens the table
        dataIni().writeString("OrderField", "职工", "没有的列 ASC");
        // The unknown column in the stored order must not stop the table from opening: openTable
        // returns true and all 3 records are there.
        QVERIFY(f.openTable("职工", 0));
        QVERIFY(f.master()->active());
        QCOMPARE(f.master()->recordCount(), 3);
    }

    void hashFormat_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // The rows follow the #.## pattern: no leading zero, at most two decimals, no trailing
        // zeros, and a value that rounds to zero, such as 0.001, shows nothing.
        QTest::newRow("zero") << 0.0 << "";
        QTest::newRow("half") << 0.5 << ".5";
        QTest::newRow("rounded") << 2.345 << "2.35";
        QTest::newRow("whole") << 12.0 << "12";
        QTest::newRow("negative") << -0.25 << "-.25";
        QTest::newRow("tiny") << 0.001 << "";
    }
    void hashFormat()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(TMainForm::hashFormat(value), text);
    }

    // 特殊报表 lists the open table's reports, rebuilt on every table open;
    // an item opens its report file from the data directory.
    void specialReportMenu()
    {
        ShellWorld w;
        IniFile ini = dataIni();
        // Report names are keys of the table's Report section; 职工 has one, 订单 two, and 订单明细 none.
        ini.writeString("职工Report", "花名册", "");
        ini.writeString("订单Report", "乙报表", "");
        ini.writeString("订单Report", "甲报表", "");
        {
            // Only 甲报表 gets a .prn file in the data directory, so its item opens a preview, while
            // 乙报表's item reports the missing file.
            QFile prn(dataDir() + "甲报表.prn");
            QVERIFY(prn.open(QIODevice::WriteOnly));
            prn.write("[ReportSetup]\nTableName=订单\n[Band]\nHasDetail=1\nHasTitle=1\n[DetailBand]\nDetailH=30\n"
                      "[Text4Name]\nA=1\n[Text4A]\nFieldName=订单号\n");
        }
        PromptGuard p;
        TMainForm f;
        f.show();
        QCOMPARE(captions(f.menu("特殊报表")), QStringList{"花名册"});
        f.chooseSystem("销售管理");
        QCOMPARE(captions(f.menu("特殊报表")), (QStringList{"乙报表", "甲报表"}));
        f.tableItemClicked("订单明细");
        // 订单明细 has no Report section, so the rebuilt menu is empty.
        QVERIFY(captions(f.menu("特殊报表")).isEmpty());
        f.tableItemClicked("订单主从表");
        QVERIFY(f.enterQuery());
        QVERIFY(shown(f, "特殊报表"));
        f.menu("特殊报表")->actions().at(0)->trigger();
        QVERIFY(p->lastText().startsWith(QStringLiteral("找不到报表文件“")));
        QVERIFY(p->lastText().endsWith(QStringLiteral("乙报表.prn”！  ")));
        QString caption;
        // The modal runner catches the preview dialog, records its title and rejects it so the
        // test does not wait; the previous runner is put back right after.
        const ModalRunner previous = setModalRunner([&](QDialog& d) {
            caption = d.windowTitle();
            return int(QDialog::Rejected);
        });
        f.menu("特殊报表")->actions().at(1)->trigger();
        setModalRunner(previous);
        QCOMPARE(caption, QStringLiteral("打印预览，共1页，现在是1页"));
    }

    void pluginsAndClose()
    {
        ShellWorld w;
        // nodot has no dot and nosuchlib.Run names a library that cannot be loaded; each has to
        // end in a message naming what failed.
        dataIni().writeString("ToolMenu", "甲工具", "nodot");
        dataIni().writeString("ToolMenu", "乙工具", "nosuchlib.Run");
        PromptGuard p;
        TMainForm f;
        f.show();
        const QStringList tools = captions(f.menu("工具"));
        // The built-in tools come first and the ini entries follow; only the first five captions
        // are compared.
        QCOMPARE(tools.mid(0, 5), (QStringList{"界面设计器", "报表设计器", "修改下拉框选项", "乙工具", "甲工具"}));
        f.runPlugin("甲工具");
        QVERIFY(p->lastText().contains("nodot"));
        f.runPlugin("乙工具");
        QCOMPARE(p->lastText(), QStringLiteral("不能加载libnosuchlib.so"));
        f.runDesigner();
        QCOMPARE(p->lastText(), QStringLiteral("不能加载libtessform.so"));
        f.item("报表设计器")->trigger();
        QCOMPARE(p->lastText(), QStringLiteral("不能加载libtessprint.so"));
        QCOMPARE(p->lastCaption(), QStringLiteral("错误   "));
        // closing writes the layout keys and the table in use
        f.item("上下结构")->trigger();
        f.close();
        QCOMPARE(dataIni().readString("Form", "TableName"), QStringLiteral("职工"));
        QCOMPARE(dataIni().readString("Form", "DBSysName"), QStringLiteral("人事"));
        // 上下结构 was triggered just before close, so layout reads 1.
        QCOMPARE(dataIni().readInteger("Form", "layout", 0), 1);
        // ScrollBoxWidth must come before layout in the [Form] section as written at close.
        QCOMPARE(dataIni().readSection("Form").indexOf("ScrollBoxWidth") < dataIni().readSection("Form").indexOf("layout"), true);
    }

    // Every panel of the window goes with it, whatever layout was shown.
    void panelsBelongToTheWindow()
    {
        ShellWorld w;
        // The form is built on the heap and deleted without being shown, so the QPointer shows
        // whether TopGridPanel was a child destroyed with the form.
        auto* f = new TMainForm;
        QPointer<QWidget> panel = f->TopGridPanel;
        QVERIFY(panel->parent());
        delete f;
        QVERIFY(panel.isNull());
    }
};

QTEST_MAIN(TestMainForm)
#include "tst_mainform.moc"
