/*
 * Builds and runs the program's main window: its data sets, toolbar, menus and status bar, and the
 * splitters that hold the tree, the grids and the page view. The constructor creates the named
 * data sets on the shared connection and wires the scroll and post signals of the two master
 * candidates to the status text. It then hands over to FormCreate, which builds the widgets, reads
 * [Form] from the data directory's file and connects the feature groups before the first arrange.
 * setGridSource binds a grid to a data set through a model cached per set, a GridDelegate and a
 * GridOverlay kept per grid. Layout state lives in layoutSettings and is written back when the
 * window closes.
 */
#include "runtime/shell/mainform.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/modal.h"
#include "common/datamodule.h"
#include "common/paths.h"
#include "common/prompts.h"
#include "runtime/query/querycommands.h"
#include "runtime/rules/reference.h"
#include "runtime/shell/fieldwindows.h"
#include "runtime/shell/griddelegate.h"
#include "runtime/shell/gridoverlay.h"
#include "runtime/shell/pageview.h"
#include "runtime/shell/interfacetemplate.h"
#include "runtime/shell/userform.h"

namespace tess {

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent)
{
    // Without a data module, every set is created with a null connection.
    Connection* c = dataModule() ? dataModule()->ADOConnection1 : nullptr;
    auto make = [&](const char* name) {
        auto* ds = new DataSet(c, this);
        ds->setObjectName(QLatin1String(name));
        return ds;
    };
    ADOTable1 = make("ADOTable1");
    ADOQuery1 = make("ADOQuery1");
    ADOTable2 = make("ADOTable2");
    ADOTable3 = make("ADOTable3");
    ADOQuery2 = make("ADOQuery2");
    ADOQuery3 = make("ADOQuery3");
    ADOQuery21 = make("ADOQuery21");
    TempADOTable = make("TempADOTable");
    TempADOQuery = make("TempADOQuery");
    // Only the three table sets renumber identity on a locked insert.
    for (DataSet* ds : {ADOTable1, ADOTable2, ADOTable3})
        ds->onLockedInsert([this](DataSet& d) { renumberIdentity(d); });
    ADOQuery1->setReadOnly(true);
    ADOQuery2->setReadOnly(true);
    ADOQuery3->setReadOnly(true);
    ADOQuery21->setReadOnly(true);
    // Both master candidates are connected here once. The check against DataSource1 at signal time
    // means only the set now shown as master updates the status text and emits masterScrolled.
    for (DataSet* ds : {ADOTable1, ADOQuery1}) {
        connect(ds, &DataSet::afterScroll, this, [this, ds] {
            if (ds == DataSource1) {
                updateCurrentRecordText();
                emit masterScrolled();
            }
        });
        connect(ds, &DataSet::afterPost, this, [this, ds] {
            if (ds == DataSource1)
                updateCurrentRecordText();
        });
    }
    queryCommands = new query::QueryCommands(c, ADOQuery1, this, this);
    FormCreate();
}

TMainForm::~TMainForm() = default;

DataSet* TMainForm::master() const
{
    // The table wins when both sets are open; null means no master is open.
    if (ADOTable1->active())
        return ADOTable1;
    if (ADOQuery1->active())
        return ADOQuery1;
    return nullptr;
}

QAction* TMainForm::addItem(QMenu* m, const QString& caption, std::function<void()> action)
{
    QAction* a = m->addAction(caption);
    // Each item is recorded by its caption, so a later item with the same caption replaces the
    // earlier entry.
    items.insert(caption, a);
    // An item given no action is still shown, and reports by its caption that the feature is not
    // available.
    if (action)
        connect(a, &QAction::triggered, this, [action] { action(); });
    else
        connect(a, &QAction::triggered, this, [this, caption] { notAvailable(caption); });
    return a;
}

void TMainForm::notAvailable(const QString& feature)
{
    tess::notAvailable(this, feature);
}

void TMainForm::FormCreate()
{
    setFont(QFont(QStringLiteral("宋体"), 9));
    resize(799, 572);
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect g = s->availableGeometry();
        // Centres the window in the available area, taking its height as 26 pixels more than the
        // window's own.
        move(g.left() + (g.width() - width()) / 2, g.top() + (g.height() - (height() + 26)) / 2);
    }

    // ---- central area ------------------------------------------------------
    TreePanel = new QWidget;
    {
        auto* v = new QVBoxLayout(TreePanel);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        auto* title = new QWidget;
        auto* h = new QHBoxLayout(title);
        h->setContentsMargins(4, 1, 1, 1);
        h->addWidget(new QLabel(QStringLiteral("分类查询")));
        h->addStretch();
        auto* closeTree = new QToolButton;
        closeTree->setText(QStringLiteral("×"));
        closeTree->setAutoRaise(true);
        h->addWidget(closeTree);
        TreeView1 = new QTreeWidget;
        TreeView1->setHeaderHidden(true);
        v->addWidget(title);
        v->addWidget(TreeView1);
        // Unchecking the menu item before arrange keeps the item and the tree's visibility in
        // step, since arrange reads the check state.
        connect(closeTree, &QToolButton::clicked, this, [this] {
            item(QStringLiteral("导航栏"))->setChecked(false);
            arrange();
        });
        connect(TreeView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* n) { TreeView1Click(n); });
    }
    TreePanel->setMinimumHeight(60);

    auto makeGrid = [this](const char* name) {
        auto* g = new QTableView;
        g->setObjectName(QLatin1String(name));
        g->setSelectionBehavior(QAbstractItemView::SelectRows);
        g->verticalHeader()->setDefaultSectionSize(20);
        g->verticalHeader()->setFixedWidth(14);
        // These triggers are reset per grid by setGridSource according to whether the grid is
        // read-only.
        g->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
        return g;
    };
    DBGrid1 = makeGrid("DBGrid1");
    DBGrid2 = makeGrid("DBGrid2");
    DBGrid3 = makeGrid("DBGrid3");
    // Owned by the window; a splitter takes it over in the top-bottom layout.
    TopGridPanel = new QWidget(this);
    TopGridPanel->hide();
    new QVBoxLayout(TopGridPanel);
    TopGridPanel->layout()->setContentsMargins(0, 0, 0, 0);

    PageControl1 = new QTabWidget;
    TabSheet1 = new QWidget;
    {
        auto* v = new QVBoxLayout(TabSheet1);
        v->setContentsMargins(0, 0, 0, 0);
        ScrollBox1 = new QScrollArea;
        ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
        // The main window watches this area's resizes in eventFilter to record its width and
        // reflow the page.
        ScrollBox1->installEventFilter(this);
        v->addWidget(ScrollBox1);
    }
    // With related tables the page view sits in this panel above the tabs,
    // and each tab shows the detail area.
    PageHost = new QWidget;
    PageHost->setObjectName(QStringLiteral("PageHost"));
    new QVBoxLayout(PageHost);
    PageHost->layout()->setContentsMargins(0, 0, 0, 0);
    PageHost->hide();
    RelationArea = new QSplitter(Qt::Vertical);
    RelationArea->setObjectName(QStringLiteral("RelationArea"));
    RelationArea->addWidget(DBGrid2);
    SubDetailPanel = new QWidget;
    {
        auto* v = new QVBoxLayout(SubDetailPanel);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        SubDetailCaption = new QLabel;
        v->addWidget(SubDetailCaption);
        v->addWidget(DBGrid3);
    }
    RelationArea->addWidget(SubDetailPanel);
    SubDetailPanel->hide();
    // The relation area starts hidden, holding the second grid above the sub-detail panel.
    RelationArea->hide();
    PageControl1->addTab(TabSheet1, QStringLiteral("页面形式"));

    leftSplitter = new QSplitter(Qt::Vertical);
    rightSplitter = new QSplitter(Qt::Vertical);
    // leftArea and rightArea are the same widgets as the two splitters.
    leftArea = leftSplitter;
    rightArea = rightSplitter;
    mainSplitter = new QSplitter(Qt::Horizontal);
    mainSplitter->addWidget(leftArea);
    mainSplitter->addWidget(rightArea);
    mainSplitter->setChildrenCollapsible(false);
    setCentralWidget(mainSplitter);

    buildToolBar();
    // The menus must exist before the item lookups below, which find the view items by their
    // captions.
    buildMenus();
    buildStatusBar();
    // The engine says here when the connection to the server is lost and
    // restored; painted at once, as the engine may still be waiting. The
    // right panel is too narrow for the sentence, so it is also shown across
    // the whole status bar: for as long as the connection is down, and for a
    // few seconds once it is back.
    if (Connection* c = dataModule() ? dataModule()->ADOConnection1 : nullptr)
        connect(c, &Connection::notice, this, [this](const QString& text) {
            StatusPanel3->setText(text);
            StatusPanel3->setToolTip(text);
            // A restored notice stays in the status bar for 8 seconds; a timeout of 0 keeps any
            // other notice until it is replaced.
            const bool restored = text.endsWith(QStringLiteral("已恢复。"));
            statusBar()->showMessage(text, restored ? 8000 : 0);
            // repaint paints at once rather than waiting for the event loop.
            statusBar()->repaint();
        });

    // ---- settings of the data directory's file ----------------------------
    const IniFile ini = dataIni();
    currentSystem = ini.readString(QStringLiteral("Form"), QStringLiteral("DBSysName"), QStringLiteral("Tessaly"));
    currentTable = ini.readString(QStringLiteral("Form"), QStringLiteral("TableName"), QStringLiteral("system"));
    // The starting subsystem comes from the user's own settings, not the data directory's file.
    startSubsystem = readUserSetting(QStringLiteral("Form"), QStringLiteral("Star"), 1);
    setWindowTitle(ini.readString(QStringLiteral("Form"), QStringLiteral("SysName"), QStringLiteral("Tessaly")));
    layoutSettings = LayoutSettings::read(ini);
    // The page view keeps a pointer to layoutSettings, so later changes here reach it.
    pageView = new PageView(ScrollBox1, &layoutSettings, this);
    PagePanel = pageView->pagePanel();
    // The view items take their check states from the file before the first arrange reads them.
    item(QStringLiteral("页面视图"))->setChecked(layoutSettings.PageVisible);
    item(QStringLiteral("表格视图"))->setChecked(layoutSettings.GridVisible);
    item(QStringLiteral("左右结构"))->setChecked(layoutSettings.layout == 0);
    item(QStringLiteral("上下结构"))->setChecked(layoutSettings.layout == 1);
    item(QStringLiteral("导航栏"))->setChecked(true);
    buildLayoutMenu();
    applyFormColor();

    buildToolMenu();
    connectEditing();
    connectQuery();
    connectRelations();
    connectBatch();
    connectExport();
    connectMultiTable();
    connectTemplates();
    // arrange runs only after every group is connected and the settings are read.
    arrange();
    applySubsystemMenus();
}

void TMainForm::buildToolBar()
{
    ToolBar1 = addToolBar(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar1->setIconSize(QSize(16, 16));
    auto add = [&](const QString& caption, QStyle::StandardPixmap icon) {
        QAction* a = ToolBar1->addAction(style()->standardIcon(icon), caption);
        if (auto* b = qobject_cast<QToolButton*>(ToolBar1->widgetForAction(a)))
            b->setMinimumWidth(36);
        return a;
    };
    ToolButton1 = add(QStringLiteral("开头"), QStyle::SP_MediaSkipBackward);
    ToolButton2 = add(QStringLiteral("上一个"), QStyle::SP_MediaSeekBackward);
    ToolButton3 = add(QStringLiteral("下一个"), QStyle::SP_MediaSeekForward);
    ToolButton4 = add(QStringLiteral("结尾"), QStyle::SP_MediaSkipForward);
    ToolButton5 = add(QStringLiteral("查询"), QStyle::SP_FileDialogContentsView);
    ToolButton6 = add(QStringLiteral("增加"), QStyle::SP_FileIcon);
    ToolButton7 = add(QStringLiteral("插入"), QStyle::SP_FileDialogNewFolder);
    ToolButton8 = add(QStringLiteral("修改"), QStyle::SP_FileDialogDetailedView);
    ToolButton9 = add(QStringLiteral("写入"), QStyle::SP_DialogSaveButton);
    ToolButton10 = add(QStringLiteral("删除"), QStyle::SP_TrashIcon);
    ToolButton11 = add(QStringLiteral("图片"), QStyle::SP_DesktopIcon);
    ToolButton12 = add(QStringLiteral("退出"), QStyle::SP_DialogCloseButton);
    connect(ToolButton1, &QAction::triggered, this, [this] { navigate(0); });
    connect(ToolButton2, &QAction::triggered, this, [this] { navigate(1); });
    connect(ToolButton3, &QAction::triggered, this, [this] { navigate(2); });
    connect(ToolButton4, &QAction::triggered, this, [this] { navigate(3); });
    connect(ToolButton12, &QAction::triggered, this, &QWidget::close);
    // These buttons start hidden.
    for (QAction* a : {ToolButton5, ToolButton6, ToolButton7, ToolButton8, ToolButton9, ToolButton10, ToolButton11})
        a->setVisible(false);
}

void TMainForm::buildMenus()
{
    QMenuBar* bar = menuBar();
    auto top = [&](const QString& caption) {
        QMenu* m = bar->addMenu(caption);
        menus.insert(caption, m);
        return m;
    };
    QMenu* file = top(QStringLiteral("文件"));
    addItem(file, QStringLiteral("数据表另存为"));
    QMenu* imp = file->addMenu(QStringLiteral("导入"));
    menus.insert(QStringLiteral("导入"), imp);
    // The submenus are recorded in both maps, so their menu action can be found by caption like
    // any item.
    items.insert(QStringLiteral("导入"), imp->menuAction());
    addItem(imp, QStringLiteral("导入数据库文件"), [this] { importFile(2); });
    addItem(imp, QStringLiteral("导入Excel文件"), [this] { importFile(1); });
    addItem(imp, QStringLiteral("导入文本文件"), [this] { importFile(0); });
    QMenu* exp = file->addMenu(QStringLiteral("导出"));
    menus.insert(QStringLiteral("导出"), exp);
    items.insert(QStringLiteral("导出"), exp->menuAction());
    addItem(exp, QStringLiteral("导出到Word中"));
    addItem(exp, QStringLiteral("导出到Excel中"));
    addItem(file, QStringLiteral("打印"), [this] { reportCommand(QStringLiteral("打印")); });
    file->addSeparator();
    addItem(file, QStringLiteral("退出"), [this] { close(); });

    systemsMenu = top(QStringLiteral("信息系统"));
    top(QStringLiteral("特殊处理"));
    tablesMenu = top(QStringLiteral("数据库表"));

    QMenu* sub = top(QStringLiteral("子系统"));
    addItem(sub, QStringLiteral("录入系统"), [this] { enterEntry(); });
    addItem(sub, QStringLiteral("查询系统"), [this] { enterQuery(); });

    QMenu* edit = top(QStringLiteral("编辑"));
    for (const char* c : {"增加", "修改", "写入", "删除", "插入图片", "删除图片", "选择多行", "复制记录"})
        addItem(edit, QString::fromUtf8(c));
    edit->addSeparator();
    for (const char* c : {"高级批量修改", "批量修改", "全部删除", "利用SQL编辑"})
        addItem(edit, QString::fromUtf8(c));

    QMenu* multi = top(QStringLiteral("多表操作"));
    for (const char* c : {"利用旧表创建新表", "从它表中导入数据", "转移记录到它表"})
        addItem(multi, QString::fromUtf8(c));

    QMenu* browse = top(QStringLiteral("浏览"));
    addItem(browse, QStringLiteral("开头"), [this] { navigate(0); });
    addItem(browse, QStringLiteral("上一个"), [this] { navigate(1); });
    addItem(browse, QStringLiteral("下一个"), [this] { navigate(2); });
    addItem(browse, QStringLiteral("结尾"), [this] { navigate(3); });

    QMenu* query = top(QStringLiteral("查询"));
    for (const char* c : {"定位查找", "单项查询", "范围查询", "一般查询", "高级查询", "多表查询", "全部记录", "排序"})
        addItem(query, QString::fromUtf8(c));

    QMenu* stat = top(QStringLiteral("统计报表"));
    for (const char* c : {"一般统计", "普通报表", "主从报表", "汇总报表", "图表分析"})
        addItem(stat, QString::fromUtf8(c), [this, c] { reportCommand(QString::fromUtf8(c)); });

    top(QStringLiteral("特殊报表"));

    QMenu* view = top(QStringLiteral("视图"));
    for (const char* c : {"页面视图", "表格视图", "导航栏"}) {
        // The item toggles its check state before arrange runs, so arrange sees the new state.
        QAction* a = addItem(view, QString::fromUtf8(c), [this] { arrange(); });
        a->setCheckable(true);
    }
    view->addSeparator();
    // The group makes the two layout items exclusive.
    auto* group = new QActionGroup(this);
    QAction* lr = addItem(view, QStringLiteral("左右结构"), [this] {
        layoutSettings.layout = 0;
        arrange();
    });
    QAction* tb = addItem(view, QStringLiteral("上下结构"), [this] {
        layoutSettings.layout = 1;
        arrange();
    });
    for (QAction* a : {lr, tb}) {
        a->setCheckable(true);
        group->addAction(a);
    }

    top(QStringLiteral("界面调整"));

    QMenu* settings = top(QStringLiteral("系统设置"));
    addItem(settings, QStringLiteral("系统启动设置"), [this] {
        TStarForm f(this);
        runModal(f);
    });
    addItem(settings, QStringLiteral("查询方式设置"));
    addItem(settings, QStringLiteral("用户权限管理"), [this] {
        TUserForm f(&db(), this);
        runModal(f);
    });
    for (const char* c : {"恢复系统配置", "设置排序字段", "设置系统提醒", "使用自定义界面"})
        addItem(settings, QString::fromUtf8(c));

    QMenu* tools = top(QStringLiteral("工具"));
    addItem(tools, QStringLiteral("界面设计器"), [this] { runDesigner(); });
    addItem(tools, QStringLiteral("报表设计器"), [this] { runReportDesigner(); });
    addItem(tools, QStringLiteral("修改下拉框选项"), [this] {
        TSetComboBoxForm f(&db(), currentSystem, this);
        runModal(f);
        // The category tree is rebuilt after the dialog closes, so changed options show in the
        // tree.
        buildCategoryTree();
    });
    tools->addSeparator();
    for (const char* c : {"计算器", "记事本", "画图", "上网", "发邮件", "万年历"}) {
        const QString caption = QString::fromUtf8(c);
        addItem(tools, caption, [this, caption] { startProgram(caption); });
    }

    QMenu* help = top(QStringLiteral("帮助"));
    addItem(help, QStringLiteral("使用帮助"), [this] { startProgram(QStringLiteral("使用帮助")); });
    addItem(help, QStringLiteral("补充帮助"), [this] { startProgram(QStringLiteral("补充帮助")); });
    addItem(help, QStringLiteral("关于"), [this] { aboutBox(); });
}

void TMainForm::buildStatusBar()
{
    auto make = [this](int width) {
        auto* l = new QLabel;
        l->setMinimumWidth(width);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        // Only the 50-wide third panel gets a stretch factor, so it takes the spare width of the
        // status bar.
        statusBar()->addWidget(l, width == 50 ? 1 : 0);
        return l;
    };
    StatusPanel1 = make(300);
    StatusPanel2 = make(350);
    StatusPanel3 = make(50);
}

void TMainForm::setGridSource(QTableView* grid, DataSet* ds, const FieldDefinition* defs, bool readOnly)
{
    if (!ds) {
        grid->setModel(nullptr);
        return;
    }
    // One model per data set, created on first use and reused when a grid is bound to the same set
    // again.
    DataSetModel* m = models.value(ds);
    if (!m) {
        m = new DataSetModel(ds, this);
        models.insert(ds, m);
    }
    m->setReadOnly(readOnly);
    auto* delegate = qobject_cast<GridDelegate*>(grid->itemDelegate());
    // The dataSet property records which set a delegate was made for; a new delegate is made only
    // when the grid has none or one made for another set.
    if (!delegate || delegate->property("dataSet").value<QObject*>() != ds) {
        // With no definitions given, the window's own fieldDef is used.
        delegate = new GridDelegate(ds, defs ? defs : &fieldDef, grid);
        delegate->setProperty("dataSet", QVariant::fromValue<QObject*>(ds));
        const QString slot = slotOf(ds);
        connect(delegate, &GridDelegate::referenceRequested, this,
                [this, ds, slot](const QString& field) { emit referenceRequested(slot, ds, field); });
        connect(delegate, &GridDelegate::picked, this, [this] { setWriteEnabled(true); });
        delegate->hasReference = [this, slot](const QString& field) {
            // The "…" button needs mode 1 and a reference table configured for the slot's table
            // and this field.
            return subsystemMode == 1 && !rules::referenceTable(dataIni(), currentSystem, slotTable(slot), field).isEmpty();
        };
        grid->setItemDelegate(delegate);
    }
    // Editors act only when the grid is writable and the mode is 1.
    delegate->setActive(!readOnly && subsystemMode == 1);
    if (defs) {
        m->setCaptions(defs->captions);
        // The formatter keeps the defs pointer, so the definitions must stay alive while the model
        // formats values.
        m->setFormatter([this, defs, ds](int field, const QVariant& v) { return gridText(*defs, ds, field, v); });
    }
    // setModel and follow run only when the model changes, so rebinding the same set keeps the
    // grid's selection model.
    if (grid->model() != m) {
        grid->setModel(m);
        m->follow(grid->selectionModel());
    }
    // The reference inserts a null entry on first use, so each grid gets exactly one overlay,
    // created below.
    GridOverlay*& overlay = gridOverlays[grid];
    if (!overlay) {
        overlay = new GridOverlay(grid, this);
        connect(overlay, &GridOverlay::pictureDoubleClicked, this, [this, grid](const QString& field) {
            if (auto* gm = qobject_cast<DataSetModel*>(grid->model())) {
                TShowImageForm w(pictureOf(gm->dataSet()->value(field)), this);
                runModal(w);
            }
        });
        // The rules' moments in the grid; what they write waits until the
        // grid is done with the event.
        connect(overlay, &GridOverlay::cellEntered, this, [this, grid](int column) { gridCellEntered(grid, column); });
        // The slot name comes from the grid: DBGrid2 gives Table2, DBGrid3 gives Table3, and any
        // other grid gives Table1.
        connect(overlay, &GridOverlay::columnLeft, this, [this, grid](int column) {
            if (auto* gm = qobject_cast<DataSetModel*>(grid->model()))
                emit columnLeft(grid == DBGrid2 ? QStringLiteral("Table2") : grid == DBGrid3 ? QStringLiteral("Table3")
                                                                                          : QStringLiteral("Table1"),
                                gm->dataSet(), column);
        }, Qt::QueuedConnection);
        connect(overlay, &GridOverlay::memoDoubleClicked, this, [this, grid](const QString& field) {
            if (auto* gm = qobject_cast<DataSetModel*>(grid->model())) {
                DataSet* d = gm->dataSet();
                // The memo window allows editing only in mode 1 and when the set can modify.
                TShowMemoForm w(d, field, subsystemMode == 1 && d->canModify(), this);
                runModal(w);
            }
        });
    }
    // attach runs on every binding; it hides the boxes and takes the new set and definitions.
    overlay->attach(ds, defs);
    grid->setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                                   : QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed
                                         | QAbstractItemView::EditKeyPressed);
    // Columns wider than 100 pixels are narrowed to 100.
    grid->resizeColumnsToContents();
    // For example, a column sized by its contents to 180 pixels is cut to 100, while one of 60
    // keeps 60.
    for (int c = 0; c < m->columnCount(); ++c)
        if (grid->columnWidth(c) > 100)
            grid->setColumnWidth(c, 100);
}

QString TMainForm::hashFormat(double v)
{
    // Up to two decimals, no padding zeros, no leading zero.
    QString s = QString::number(v, 'f', 2);
    // Example: 3.10 gives "3.10", then "3.1"; 5.00 gives "5"; 0.50 gives ".5"; −0.25 gives "-.25";
    // 0.001 rounds to "0.00" and ends as "0", so the result is empty.
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    if (s.startsWith(QLatin1String("0.")))
        s.remove(0, 1);
    else if (s.startsWith(QLatin1String("-0.")))
        s.remove(1, 1);
    if (s == QLatin1String("0") || s == QLatin1String("-0"))
        return {};
    return s;
}

QString TMainForm::gridText(const FieldDefinition& defs, DataSet* ds, int field, const QVariant& v) const
{
    // The definitions decide the kind for fields they cover; fields past them use the set's own
    // kind.
    const FieldKind k = field < defs.kinds.size() ? defs.kinds.at(field) : ds->fieldKind(field);
    if ((k == ftFloat || k == ftBCD) && v.isValid() && !v.isNull())
        return hashFormat(v.toDouble());
    // The memo marker needs both the definitions and the set to say memo.
    if (k == ftMemo && ds->fieldKind(field) == ftMemo)
        return v.isNull() ? QString() : QStringLiteral("(MEMO)");
    if (isBlobKind(k) || isBlobKind(ds->fieldKind(field)))
        return v.isNull() ? QString() : QStringLiteral("(BLOB)");
    // Date and time kinds from the definitions take precedence; otherwise the set's own kind
    // formats the value.
    return DataSet::displayText(v, k == ftDate || k == ftDateTime || k == ftTime ? k : ds->fieldKind(field));
}

void TMainForm::arrange()
{
    const bool grid = item(QStringLiteral("表格视图"))->isChecked();
    const bool page = item(QStringLiteral("页面视图"))->isChecked();
    const bool tree = item(QStringLiteral("导航栏"))->isChecked();
    const bool related = relationMode != 0;
    // Grid and page visibility are written back into layoutSettings, so they are saved on close.
    layoutSettings.GridVisible = grid;
    layoutSettings.PageVisible = page;
    TreePanel->setVisible(tree);
    DBGrid1->setVisible(grid);
    // With related tables the page view leaves the first tab for the panel
    // above the tabs.
    if (related) {
        // Adding to a layout reparents the page view's scroll area, moving it between the host
        // panel and the first tab.
        PageHost->layout()->addWidget(ScrollBox1);
        PageHost->setVisible(page);
        PageControl1->setVisible(true);
    } else {
        TabSheet1->layout()->addWidget(ScrollBox1);
        PageHost->hide();
        PageControl1->setVisible(page);
    }
    ScrollBox1->show();
    if (layoutSettings.layout == 0) {
        // Left-right: the tree above the grid on the left, the page view right.
        leftSplitter->addWidget(TreePanel);
        leftSplitter->addWidget(DBGrid1);
        rightSplitter->addWidget(PageHost);
        rightSplitter->addWidget(PageControl1);
        TopGridPanel->hide();
        leftSplitter->setSizes({200, std::max(100, height() - 300)});
        leftArea->setVisible(grid || tree);
        rightArea->setVisible(page || related);
        if (grid && (page || related)) {
            // The page view area keeps the width it had when the window last closed.
            int right = 642;
            if (layoutSettings.ScrollBoxWidthStored && layoutSettings.ScrollBoxWidth > 100) {
                // frame is what the right area adds around the scroll box, or 12 while hidden. For
                // example, a stored width of 500 in a 900-wide window gives min(512, 800) = 512,
                // and the sizes are {388, 512}.
                const int frame = rightArea->isVisible() ? std::max(0, rightArea->width() - ScrollBox1->width()) : 12;
                right = std::min(layoutSettings.ScrollBoxWidth + frame, std::max(200, width() - 100));
            }
            mainSplitter->setSizes({std::max(100, width() - right), right});
        }
    } else {
        // Top-bottom: the grid in a panel above the page view; the tree
        // fills the left side.
        TopGridPanel->layout()->addWidget(DBGrid1);
        leftSplitter->addWidget(TreePanel);
        // Inserted at index 0 so that the grid panel sits above the page host and the tabs.
        rightSplitter->insertWidget(0, TopGridPanel);
        rightSplitter->addWidget(PageHost);
        rightSplitter->addWidget(PageControl1);
        TopGridPanel->setVisible(grid);
        leftArea->setVisible(tree);
        rightArea->setVisible(grid || page || related);
        if (tree)
            mainSplitter->setSizes({200, std::max(100, width() - 200)});
    }
    reflowPage();
    if (related) {
        // The page panel's height decides the panel above the tabs, up to a point.
        const int wanted = PagePanel->height() + 2 * layoutSettings.TopMargin;
        QList<int> sizes = rightSplitter->sizes();
        const int host = rightSplitter->indexOf(PageHost), tabs = rightSplitter->indexOf(PageControl1);
        // A template's page decides by its own height.
        const bool templated = pageView->usesTemplate();
        if ((templated || wanted <= 349) && host >= 0 && tabs >= 0) {
            const int total = sizes.at(host) + sizes.at(tabs);
            sizes[host] = templated ? templateHostHeight(PagePanel->height()) : wanted + 5;
            // The tabs keep at least 60 pixels, even if the two sizes then exceed the total.
            sizes[tabs] = std::max(60, total - sizes.at(host));
            rightSplitter->setSizes(sizes);
        }
    } else if (layoutSettings.layout == 1) {
        // These sizes are the grid panel, the hidden page host and the tabs, in that order.
        rightSplitter->setSizes({175, 0, std::max(100, height() - 175)});
    }
}

void TMainForm::reflowPage()
{
    // Fixed columns with a master-detail relation in the left-right layout,
    // otherwise as many rows as the area holds.
    pageView->reflow(relationMode == 1 && layoutSettings.layout == 0);
}

bool TMainForm::eventFilter(QObject* o, QEvent* e)
{
    if (o == ScrollBox1 && e->type() == QEvent::Resize) {
        // Only a width the user sees counts, not those of the building window.
        if (isVisible() && ScrollBox1->isVisible()) {
            layoutSettings.ScrollBoxWidth = ScrollBox1->width();
            layoutSettings.ScrollBoxWidthStored = true;
        }
        reflowPage();
    }
    // On any grid the window filters, a key press reports the current column as entered before the
    // grid handles the key.
    if (e->type() == QEvent::KeyPress)
        for (QTableView* g : {DBGrid1, DBGrid2, DBGrid3})
            if (o == g && g->currentIndex().isValid())
                gridCellEntered(g, g->currentIndex().column());
    return QMainWindow::eventFilter(o, e);
}

void TMainForm::updateCurrentRecordText()
{
    DataSet* ds = DataSource1;
    QString text = QStringLiteral("当前记录: ");
    // recNo() > 0 requires a current record; up to the first three fields are shown, formatted
    // with fieldDef.
    if (ds && ds->active() && ds->recNo() > 0) {
        QStringList v;
        for (int i = 0; i < std::min(3, ds->fieldCount()); ++i)
            v << gridText(fieldDef, ds, i, ds->value(i));
        text += v.join(QStringLiteral("  "));
    }
    StatusPanel1->setText(text);
}

void TMainForm::showCount(const QString& prefix)
{
    DataSet* ds = master();
    // A negative count means not yet known: the panel stays blank and recordCount is 0 until the
    // single recordCountKnown signal arrives.
    const int n = ds ? ds->knownCount() : 0;
    recordCount = std::max(n, 0);
    StatusPanel2->setText(n < 0 ? QString() : prefix + QString::number(n) + QStringLiteral("个！   "));
    // A big table's count arrives after its first page.
    if (n < 0)
        connect(ds, &DataSet::recordCountKnown, this, [this, prefix](int known) {
            recordCount = known;
            StatusPanel2->setText(prefix + QString::number(known) + QStringLiteral("个！   "));
        }, Qt::SingleShotConnection);
}

void TMainForm::navigate(int how)
{
    DataSet* ds = master();
    if (!ds)
        return;
    switch (how) {
    case 0: ds->first(); break;
    case 1: ds->prior(); break;
    case 2: ds->next(); break;
    // Any value other than 0, 1 or 2 goes to the last record.
    default: ds->last(); break;
    }
}

void TMainForm::aboutBox()
{
    // The system title of the logon, not the information system in the caption.
    message(this, systemTitle().isEmpty() ? QStringLiteral("Tessaly") : systemTitle(), QStringLiteral("关于..."));
}

void TMainForm::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    // startUp runs only on a show after logon while started is false.
    if (!started && logonState().loggedOn)
        startUp();
}

void TMainForm::saveLayout()
{
    IniFile ini = dataIni();
    // The scroll box's current width is saved whether or not it is visible.
    layoutSettings.ScrollBoxWidth = ScrollBox1->width();
    layoutSettings.save(ini, currentSystem, currentTable);
}

void TMainForm::closeEvent(QCloseEvent* e)
{
    // Unresolved pending changes cancel the close, and the window stays open.
    if (!resolvePending()) {
        e->ignore();
        return;
    }
    for (DataSet* ds : {ADOTable1, ADOQuery1}) {
        // A failure closing either set is ignored, so the window can still close.
        try {
            ds->close();
        } catch (const Error&) {
        }
    }
    // The layout is saved only while definitionsInUse is set.
    if (definitionsInUse)
        saveLayout();
    e->accept();
    // The event loop is ended with code 0 once the close is accepted.
    QCoreApplication::exit(0);
}

} // namespace tess
