/*
 * Main window of the development platform. It shows one table in a grid with a row of navigation
 * buttons and offers menus that open the design, relation and rule windows. `addItem` wraps each
 * menu command in `guarded`, so an `Error` is shown and the window goes on; most commands close
 * the grid first. `openDatabase` tries an outside database on a probe connection before it
 * switches the shared outside connection, rebuilds the table menu and shows the first table.
 * `showTable` keeps `fieldList` in step with the grid for `convertToTemplate`. `currentName` holds
 * the last opened file, database or designed table; it feeds the status bar and "纳入数据库表".
 */
#include "platform/deveform.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/datamodule.h"
#include "common/paths.h"
#include "common/prompts.h"
#include "common/busycursor.h"
#include "common/sqltext.h"
#include "runtime/exchange/accessfile.h"
#include "platform/designrules.h"
#include "platform/relationforms.h"
#include "platform/ruleforms.h"
#include "platform/platformkit.h"
#include "platform/setdbform.h"
#include "platform/sqlforms.h"
#include "platform/sysnameforms.h"
#include "platform/tablemaintenance.h"
#include "runtime/exchange/newtableform.h"

namespace tess {

namespace {

// "文件打开出错！  " and, on the next line, why.
QString openFailure(const QString& why)
{
    // When `why` is blank after trimming, only the headline comes back: "" or "  " gives the
    // headline alone, and " no file " gives the headline, a line break and "no file".
    const QString text = QStringLiteral("文件打开出错！  ");
    return why.trimmed().isEmpty() ? text : text + QLatin1Char('\n') + why.trimmed();
}

const QString kWarn = QStringLiteral("警告  ");

// A maintenance window over the system database, shown modally.
template <class Form>
void showDialog(QWidget* parent)
{
    // The window is built on the system database connection and lives on the stack, so it is
    // destroyed once `runModal` returns.
    Form f(&db(), parent);
    runModal(f);
}

// Runs a command; an error it raises is shown with its text and the window goes on.
void guarded(QWidget* parent, const std::function<void()>& action)
{
    // `Abort` ends the command silently, and `Error` shows its text under the application name.
    // Any other exception type leaves this function unhandled.
    try {
        action();
    } catch (const Abort&) {
    } catch (const Error& e) {
        message(parent, e.text(), QApplication::applicationName(), Buttons::Ok, Icon::Error);
    }
}

// The relation and rule editors: modal, written as they go.
template <class Editor>
void showEditor(QWidget* parent)
{
    // Unlike `showDialog`, these editors get only the parent and no connection.
    Editor f(parent);
    runModal(f);
}


} // namespace

// Builds the grid over `ADOTable1`, then the navigator above it, the status label and the menus,
// and links the dataset's signals to `updateNavigator`.
TDeveForm::TDeveForm(QWidget* parent) : QMainWindow(parent)
{
    applyWindowFont(this);
    setWindowTitle(systemTitle() + QStringLiteral("开发平台"));
    resize(799, 572);
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect g = s->availableGeometry();
        // Centres the window on the primary screen's free area. For a 1920×1040 area at 0,0 this
        // gives x = (1920−799)/2 = 560 and y = (1040−572)/2 = 234.
        move(g.left() + (g.width() - width()) / 2, g.top() + (g.height() - height()) / 2);
    }

    // The grid table starts on the system database.
    ADOTable1 = new DataSet(dataModule() ? dataModule()->ADOConnection1 : nullptr, this);
    ADOTable1->setObjectName(QStringLiteral("ADOTable1"));
    model = new DataSetModel(ADOTable1, this);
    DBGrid1 = new QTableView;
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(model);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->verticalHeader()->setDefaultSectionSize(20);
    // Keeps the row header a thin fixed strip, so the data columns get the width.
    DBGrid1->verticalHeader()->setFixedWidth(14);
    model->follow(DBGrid1->selectionModel());

    buildNavigator();
    auto* central = new QWidget;
    auto* v = new QVBoxLayout(central);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(DBNavigator1);
    v->addWidget(DBGrid1, 1);
    setCentralWidget(central);

    StatusBar1 = new QLabel;
    statusBar()->addWidget(StatusBar1, 1);

    buildMenus();
    // State changes (browse, insert, edit) and moves to another row both change which navigator
    // buttons make sense.
    connect(ADOTable1, &DataSet::stateChanged, this, &TDeveForm::updateNavigator);
    connect(ADOTable1, &DataSet::afterScroll, this, &TDeveForm::updateNavigator);
    // No table is open yet, so this first call disables every button.
    updateNavigator();
}

TDeveForm::~TDeveForm() = default;

// The action is also stored under its caption, so `item(caption)` can find it later, as the hidden
// "纳入数据库表" does. A command with no function shows the not-available notice instead of running.
QAction* TDeveForm::addItem(QMenu* m, const QString& caption, std::function<void()> action, bool closesGrid)
{
    QAction* a = m->addAction(caption);
    items.insert(caption, a);
    if (!action) {
        connect(a, &QAction::triggered, this, [this, caption] { notAvailable(this, caption); });
        return a;
    }
    connect(a, &QAction::triggered, this, [this, action, closesGrid] {
        // Closing the grid runs inside `guarded` as well, so if the close raises an `Error`, its
        // text is shown and the command does not run.
        guarded(this, [&] {
            if (closesGrid)
                closeGrid();
            action();
        });
    });
    return a;
}

// Every top menu is stored under its caption in `menus`, the way `addItem` stores the items.
void TDeveForm::buildMenus()
{
    auto top = [this](const QString& caption) {
        QMenu* m = menuBar()->addMenu(caption);
        menus.insert(caption, m);
        return m;
    };
    QMenu* file = top(QStringLiteral("文件"));
    addItem(file, QStringLiteral("打开数据库"), [this] { openDatabase(); }, false);
    file->addSeparator();
    addItem(file, QStringLiteral("退出"), [this] { close(); }, false);

    QMenu* tables = top(QStringLiteral("创建数据库表"));
    addItem(tables, QStringLiteral("新建数据库表结构"), [this] { newTable(); });
    addItem(tables, QStringLiteral("修改数据库表结构"), [this] { showDialog<TReDBForm>(this); });
    addItem(tables, QStringLiteral("修改字段附加设置"), [this] { showDialog<TReFieldForm>(this); });
    addItem(tables, QStringLiteral("设置SQL数据表"), [this] { showDialog<TSQLForm>(this); });
    addItem(tables, QStringLiteral("设置特殊处理"), [this] { showDialog<TSpecialSetForm>(this); });
    addItem(tables, QStringLiteral("删除或调整数据库表"), [this] { showDialog<TDelTableForm>(this); });
    addItem(tables, QStringLiteral("共用数据库表"), [this] { showEditor<TPublicTableForm>(this); }, false);
    addItem(tables, QStringLiteral("纳入数据库表"), [this] {
        // This uses the last opened or designed name, and does nothing while none is known.
        if (!currentName.isEmpty())
            includeTable(currentName);
    });
    // The item stays hidden but remains reachable through `item()`.
    item(QStringLiteral("纳入数据库表"))->setVisible(false);
    addItem(tables, QStringLiteral("转化成为模板"), [this] { convertToTemplate(); }, false);
    addItem(tables, QStringLiteral("复制旧表结构建新表"), [this] { showDialog<TNewTableForm>(this); });

    QMenu* relations = top(QStringLiteral("设置数据表关联"));
    addItem(relations, QStringLiteral("主从关联"), [this] { showEditor<TAssociateForm>(this); }, false);
    addItem(relations, QStringLiteral("引用关联"), [this] { showEditor<TOrientationForm>(this); }, false);
    addItem(relations, QStringLiteral("汇总关联"), [this] { showEditor<TSummationForm>(this); }, false);
    addItem(relations, QStringLiteral("增减关联"), [this] { showEditor<TAddAllayForm>(this); }, false);
    addItem(relations, QStringLiteral("查询关联"), [this] { showEditor<TQueryAssoForm>(this); }, false);

    QMenu* other = top(QStringLiteral("其它设置"));
    addItem(other, QStringLiteral("设置计算公式"), [this] { showEditor<TFormulaForm>(this); }, false);
    addItem(other, QStringLiteral("设置系统名称"), [this] { setSystemName(); }, false);
    addItem(other, QStringLiteral("设置自动编号"), [this] { showEditor<TAutoIDForm>(this); }, false);
    addItem(other, QStringLiteral("设置重名提示"), [this] { showEditor<TRepeatNameForm>(this); }, false);
    addItem(other, QStringLiteral("设置数据库表显示"), [this] { showEditor<TShowTableForm>(this); }, false);
    addItem(other, QStringLiteral("删除或调整信息系统"), [this] { manageSystems(); });
    other->addSeparator();
    addItem(other, QStringLiteral("保存系统配置"), [this] { saveConfiguration(); }, false);

    // The table menu stays hidden until `openDatabase` has filled it and shown it.
    TablesMenu = top(QStringLiteral("数据库表"));
    TablesMenu->menuAction()->setVisible(false);

    QMenu* help = top(QStringLiteral("帮助"));
    addItem(help, QStringLiteral("帮助"), [this] { openPlatformHelp(this); }, false);
    addItem(help, QStringLiteral("关于"), [this] { aboutBox(); }, false);
}

// ---- grid and navigator ---------------------------------------------------------

void TDeveForm::buildNavigator()
{
    DBNavigator1 = new QWidget;
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    auto* h = new QHBoxLayout(DBNavigator1);
    h->setContentsMargins(2, 2, 2, 2);
    h->setSpacing(0);
    // The order of this list fixes each button's index. `navigate`'s switch and
    // `updateNavigator`'s enabled list depend on it, so reordering the buttons means changing
    // both.
    const QList<QPair<QString, QString>> buttons{
        {QStringLiteral("|◀"), QStringLiteral("开头")}, {QStringLiteral("◀"), QStringLiteral("上一个")},
        {QStringLiteral("▶"), QStringLiteral("下一个")}, {QStringLiteral("▶|"), QStringLiteral("结尾")},
        {QStringLiteral("+"), QStringLiteral("增加")},  {QStringLiteral("−"), QStringLiteral("删除")},
        {QStringLiteral("▲"), QStringLiteral("修改")},  {QStringLiteral("✓"), QStringLiteral("写入")},
        {QStringLiteral("✕"), QStringLiteral("取消")},  {QStringLiteral("↻"), QStringLiteral("刷新")},
    };
    for (int i = 0; i < buttons.size(); ++i) {
        auto* b = new QToolButton(DBNavigator1);
        b->setText(buttons.at(i).first);
        b->setToolTip(buttons.at(i).second);
        b->setFixedSize(26, 22);
        // The index is captured by value, and a failing dataset call is shown by `guarded`.
        connect(b, &QToolButton::clicked, this, [this, i] { guarded(this, [&] { navigate(i); }); });
        navigatorButtons << b;
        h->addWidget(b);
    }
    h->addStretch();
}

// Every button does nothing while no table is open.
void TDeveForm::navigate(int button)
{
    DataSet* t = ADOTable1;
    if (!t->active())
        return;
    switch (button) {
    case 0: t->first(); break;
    case 1: t->prior(); break;
    case 2: t->next(); break;
    case 3: t->last(); break;
    case 4: t->insert(); break;
    case 5:
        // Deletes only when there is a row and the user answers OK.
        if (!t->isEmpty()
            && message(this, QStringLiteral("删除当前记录吗?  "), kWarn, Buttons::OkCancel, Icon::Question) == Answer::Ok)
            t->deleteRecord();
        break;
    case 6: t->edit(); break;
    case 7: t->post(); break;
    case 8: t->cancel(); break;
    case 9: t->refresh(); break;
    default: break;
    }
}

// Example: an open, writable table in browse mode at row 0 enables the four moves, insert and
// refresh. Delete and edit stay off because `recNo()` is not above 0, and post and cancel stay off
// because nothing is being edited.
void TDeveForm::updateNavigator()
{
    const bool open = ADOTable1->active();
    const bool editing = open && ADOTable1->state() != DataSetState::Browse;
    const bool writable = open && ADOTable1->canModify() && !model->readOnly();
    const bool browsing = open && !editing;
    // There is one flag per button in `buildNavigator`'s order, ten in all, and the loop below
    // reads them by index.
    const QList<bool> enabled{browsing, browsing, browsing, browsing,
                              writable && browsing, writable && browsing && ADOTable1->recNo() > 0,
                              writable && browsing && ADOTable1->recNo() > 0,
                              editing, editing, browsing};
    for (int i = 0; i < navigatorButtons.size(); ++i)
        navigatorButtons.at(i)->setEnabled(enabled.at(i));
}

void TDeveForm::closeGrid()
{
    ADOTable1->close();
}

void TDeveForm::showTable(Connection* c, const QString& table)
{
    closeGrid();
    // Any connection other than the system one counts as outside. Without a data module, no table
    // counts as outside.
    const bool outside = dataModule() && c != dataModule()->ADOConnection1;
    ADOTable1->setConnection(c);
    // An outside table may have a name our own tables could not have.
    ADOTable1->setTableName(sql::isBareIdentifier(table, nullptr, 1000)
                                ? table
                                : QLatin1Char('"') + QString(table).replace(QLatin1Char('"'), QLatin1String("\"\""))
                                      + QLatin1Char('"'));
    // Outside databases are read, never written.
    ADOTable1->setReadOnly(outside);
    // The model is made read-only too, so cell editing in the grid and the `writable` test in
    // `updateNavigator` agree with the dataset.
    model->setReadOnly(outside);
    // For an Access copy, the named table is filled before the dataset opens it.
    if (outside && accessCopy) {
        try {
            accessCopy->fill(table);
        } catch (const Error& e) {
            // The table shows without rows; the program goes on.
            warning(this, openFailure(e.text()), kWarn);
        }
    }
    // Outside tables get no edit triggers at all. Own tables open an editor on a double click or a
    // key press.
    DBGrid1->setEditTriggers(outside ? QAbstractItemView::NoEditTriggers
                                     : QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed
                                           | QAbstractItemView::EditKeyPressed);
    ADOTable1->open();
    // The column list is kept for `convertToTemplate`, which builds a template from the table
    // shown last.
    fieldList = c->columns(table);
    // This must run after `open`, because it reads the dataset's field list for each model column.
    capColumnWidths();
    updateNavigator();
}

// Width is the larger of the header's hint and (digit width × characters + 10), capped at 100
// pixels. With a 7-pixel digit, Varchar(10) gives 80, a date gives 80, and a date-time gives
// 7×19+10 = 143, cut to 100.
void TDeveForm::capColumnWidths()
{
    // Characters a column wants to show: its size, or what its kind needs.
    auto chars = [](const ColumnInfo& c) {
        if (c.size > 0)
            return c.size;
        switch (c.kind) {
        case ftDate: return 10;
        case ftDateTime: return 19;
        case ftTime: return 8;
        case ftBoolean: return 5;
        default: return isNumericKind(c.kind) ? 12 : 10;
        }
    };
    // The width of "0" serves as the width of one character.
    const int digit = QFontMetrics(DBGrid1->font()).horizontalAdvance(QLatin1Char('0'));
    for (int i = 0; i < model->columnCount(); ++i) {
        const int wanted = std::max(DBGrid1->horizontalHeader()->sectionSizeHint(i),
                                    digit * chars(ADOTable1->fieldList().at(i)) + 10);
        DBGrid1->setColumnWidth(i, std::min(wanted, 100));
    }
}

void TDeveForm::setStatus(const QString& text)
{
    StatusBar1->setText(text);
}

// ---- outside databases -------------------------------------------------------------

void TDeveForm::openDatabase()
{
    // The kind is stored even when the user cancels at a later step.
    TDBTypeForm kindForm(this);
    runModal(kindForm);
    databaseKind = kindForm.kind;

    // The same connect step runs twice: first on a probe connection, then on the shared outside
    // connection.
    std::function<void(Connection&)> connectTo;
    // The Access copy is made on the first call of `connectTo`, which is the probe. The second
    // call reuses it, and it moves to `accessCopy` only after the probe succeeded. Otherwise it is
    // dropped when this method returns.
    std::unique_ptr<AccessCopy> accessFile;
    switch (databaseKind) {
    case DatabaseKind::Access:
    case DatabaseKind::SQLite: {
        const bool access = databaseKind == DatabaseKind::Access;
        const QString file = prompts().openFile(
            this, QStringLiteral("打开"),
            access ? QStringLiteral("数据库文件(*.mdb)|*.mdb|所有文件(*.*)|*.*")
                   : QStringLiteral("SQLite数据库(*.sqlite;*.sqlite3;*.db)|*.sqlite;*.sqlite3;*.db|所有文件(*.*)|*.*"));
        if (file.isEmpty())
            return;
        currentName = file;
        // "data.sqlite3" gives ".SQLITE3", which is compared in upper case against the list below.
        const QString ext = QLatin1Char('.') + QFileInfo(file).suffix().toUpper();
        const QStringList accepted = access ? QStringList{QStringLiteral(".MDB"), QStringLiteral(".DBI")}
                                            : QStringList{QStringLiteral(".SQLITE"), QStringLiteral(".SQLITE3"), QStringLiteral(".DB")};
        // A file with any other extension ends the command without a message.
        if (!accepted.contains(ext))
            return;
        // Only Access asks for a password. SQLite files are opened with an empty one.
        const QString password =
            access ? inputText(this, QStringLiteral("输入数据库密码"), QStringLiteral("数据库密码")) : QString();
        connectTo = [file, password, access, &accessFile](Connection& c) {
            // An Access file is read through a copy the engine layer can open.
            if (access && AccessCopy::available()) {
                if (!accessFile)
                    accessFile = std::make_unique<AccessCopy>(file);
                // The copy is opened without the password.
                c.openFile(accessFile->copyPath());
            } else {
                c.openFile(file, password);
            }
        };
        break;
    }
    case DatabaseKind::MSSQL:
    case DatabaseKind::PostgreSQL: {
        const bool pg = databaseKind == DatabaseKind::PostgreSQL;
        // The last argument is the user name the form starts with: "postgres" or "sa".
        TMSSQLForm serverForm(this, pg ? QStringLiteral("PostgreSQL数据库") : QStringLiteral("MSSQL数据库"),
                              pg ? QStringLiteral("postgres") : QStringLiteral("sa"));
        runModal(serverForm);
        // An empty server name means the form was left without choosing.
        if (serverForm.server.isEmpty())
            return;
        ConnectionParams p;
        p.databaseName = serverForm.database;
        p.userName = serverForm.user;
        p.password = serverForm.password;
        // PostgreSQL gets the server name with the "pg:" prefix. MSSQL gets an ODBC connection
        // string through FreeTDS carrying server and database: server "db1" and database "Sales"
        // give "…SERVER=db1;DATABASE=Sales;…".
        if (pg)
            p.server = QStringLiteral("pg:") + serverForm.server;
        else
            p.server = QStringLiteral("odbc:DRIVER={FreeTDS};SERVER=%1;DATABASE=%2;TDS_Version=7.3;ClientCharset=UTF-8;")
                           .arg(serverForm.server, serverForm.database);
        currentName = serverForm.database;
        connectTo = [p](Connection& c) { c.open(p); };
        break;
    }
    }

    // The database is tried on a connection of its own first, so that a
    // failure leaves the grid and the table menu as they were.
    QStringList tables;
    // `opened` turns true only after the connection, the table list and the close all succeeded.
    bool opened = false;
    QString why;
    {
        BusyCursor wait;
        Connection probe;
        try {
            connectTo(probe);
            tables = probe.tableNames();
            probe.close();
            opened = true;
        } catch (const Error& e) {
            why = e.text();
        }
    }
    // On failure the grid, the table menu and `accessCopy` are left untouched.
    if (!opened) {
        warning(this, openFailure(why), kWarn);
        return;
    }
    // Access keeps its own system tables beside the user's.
    if (databaseKind == DatabaseKind::Access)
        tables.removeIf([](const QString& t) { return t.startsWith(QLatin1String("MSys"), Qt::CaseInsensitive); });

    BusyCursor wait;
    closeGrid();
    // Only after the probe succeeded is the shared outside connection closed and reopened. An
    // error here is shown by the menu's `guarded`.
    Connection* outside = dataModule()->ADOConnection2;
    outside->close();
    connectTo(*outside);
    // The previous copy is released only now that the new database is open.
    accessCopy = std::move(accessFile);
    rebuildTablesMenu(tables);
    // Without tables, the dataset is only pointed at the outside connection, so a later
    // `pickTable` still finds it.
    if (!tables.isEmpty())
        showTable(outside, tables.first());
    else
        ADOTable1->setConnection(outside);
    // The status reads "name\table". With no tables, `value(0)` is empty and the text ends in the
    // backslash.
    setStatus(currentName + QLatin1Char('\\') + tables.value(0));
    TablesMenu->menuAction()->setVisible(true);
}

// Each action captures its own table name.
void TDeveForm::rebuildTablesMenu(const QStringList& tables)
{
    TablesMenu->clear();
    for (const QString& t : tables) {
        QAction* a = TablesMenu->addAction(t);
        connect(a, &QAction::triggered, this, [this, t] { guarded(this, [&] { pickTable(t); }); });
    }
}

// Keeps the grid's current connection, so the menu stays on the outside database.
void TDeveForm::pickTable(const QString& table)
{
    closeGrid();
    Connection* c = ADOTable1->connection();
    if (!c)
        return;
    showTable(c, table);
    pickedTable = table;
    setStatus(currentName + QLatin1Char('\\') + table);
}

// Converts whatever table the grid shows last, using `fieldList` from `showTable`.
void TDeveForm::convertToTemplate()
{
    if (!ADOTable1->active())
        return;
    const QString name = inputText(this, QStringLiteral("输入数据库模板名称"), QStringLiteral("数据库模板名称")).trimmed();
    if (name.isEmpty())
        return;
    const QString why = templateNameProblem(name);
    if (!why.isEmpty()) {
        warning(this, why, kWarn);
        return;
    }
    Connection& c = db();
    // The template lives as name + "b". The free `convertToTemplate` requires that table not to
    // exist, so an existing one is dropped after confirmation.
    if (c.hasTable(name + QLatin1Char('b'))) {
        if (message(this, QStringLiteral("数据库模板已经存在，是否要重新创建?  "), kWarn, Buttons::OkCancel, Icon::Warning)
            != Answer::Ok)
            return;
        c.exec(QStringLiteral("DROP Table ") + name + QLatin1Char('b'));
    }
    // Calls the namespace-level function, not this member.
    tess::convertToTemplate(c, name, fieldList);
    message(this, QStringLiteral("转化成功  "), QStringLiteral("提示   "));
}

// ---- tables and systems --------------------------------------------------------------

void TDeveForm::newTable()
{
    TSetDBForm designer(this);
    runModal(designer);
    // Nothing changes unless the designer reports that it created a table.
    if (!designer.created)
        return;
    currentName = designer.currentName;
    // Includes the new table in a system first, then shows it from the system database.
    includeTable(currentName);
    showTable(&db(), currentName);
    setStatus(currentName);
}

void TDeveForm::includeTable(const QString& table)
{
    TAddSysNameForm include(table, this);
    runModal(include);
    // This notice appears after the include window closes, whatever was done in it.
    warning(this, QStringLiteral("纳入完毕！  "), kWarn);
}

void TDeveForm::setSystemName()
{
    // The prompt starts with the window title, and an empty answer keeps the old name.
    const QString name = inputText(this, QStringLiteral("输入系统名称"), QStringLiteral("系统名称"), windowTitle());
    if (name.isEmpty())
        return;
    dataIni().writeString(QStringLiteral("Form"), QStringLiteral("SysName"), name);
    message(this, QStringLiteral("系统名称设置完毕！  "), QStringLiteral("设置完毕置   "));
}

void TDeveForm::manageSystems()
{
    TDelSysNameForm systems(this);
    runModal(systems);
}

// Stores the executable's ini text in the single row of `SysIni`. An empty table gets a new row;
// otherwise the first row is overwritten with ID 1.
void TDeveForm::saveConfiguration()
{
    DataSet t(&db());
    t.setTableName(QStringLiteral("SysIni"));
    t.open();
    if (t.isEmpty()) {
        t.append();
    } else {
        t.first();
        t.edit();
    }
    t.setValue(QStringLiteral("ID"), 1);
    t.setValue(QStringLiteral("FName"), QStringLiteral("sys.ini"));
    t.setValue(QStringLiteral("FFile"), exeIni().contents());
    t.post();
    warning(this, QStringLiteral("保存完毕！  "), kWarn);
}

void TDeveForm::aboutBox()
{
    message(this,
            windowTitle() + QStringLiteral("\n\n设计数据库表的结构和模板，把数据库表纳入信息系统，")
                + QStringLiteral("设置数据表之间的关联和字段规则。  "),
            QStringLiteral("关于  "));
}

// An `Error` while closing the grid does not stop the window from closing. Exit code 0 then ends
// the application's event loop.
void TDeveForm::closeEvent(QCloseEvent* e)
{
    try {
        closeGrid();
    } catch (const Error&) {
    }
    e->accept();
    QCoreApplication::exit(0);
}

} // namespace tess
