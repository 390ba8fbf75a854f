// Information systems, tables and the two subsystems.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QTableView>
#include <QTreeWidget>

#include "common/datamodule.h"
#include "common/paths.h"
#include "common/prompts.h"
#include "common/sqltext.h"
#include "runtime/query/querycommands.h"
#include "runtime/rules/specialprocessing.h"
#include "runtime/shell/mainform.h"
#include "runtime/shell/pageview.h"

namespace tess {

namespace {
const QString kWarn = QStringLiteral("警告  ");
}

// The menu items each right governs. The rights live in the logon state:
// a hidden item is also disabled, so the widgets cannot tell what is allowed.
static const QList<QPair<bool LogonState::*, QStringList>>& menuRights()
{
    // Each entry pairs a bool member of LogonState with the captions it governs. The list is a
    // function-local static, so it is built once on first use and shared by allowed and
    // applyRights.
    static const QList<QPair<bool LogonState::*, QStringList>> rules{
        {&LogonState::FInput, {QStringLiteral("录入系统")}},
        {&LogonState::FQuery, {QStringLiteral("查询系统")}},
        {&LogonState::FLoad, {QStringLiteral("导入")}},
        {&LogonState::FDerive, {QStringLiteral("导出")}},
        {&LogonState::FPrint, {QStringLiteral("普通报表"), QStringLiteral("主从报表"), QStringLiteral("打印")}},
        {&LogonState::FStat, {QStringLiteral("一般统计"), QStringLiteral("图表分析"), QStringLiteral("汇总报表")}},
        {&LogonState::FType, {QStringLiteral("数据表另存为"), QStringLiteral("用户权限管理"), QStringLiteral("利用旧表创建新表"),
                              QStringLiteral("从它表中导入数据")}},
    };
    return rules;
}

// Returns true for every caption until startUp has set started. After that, the first menuRights
// entry that lists the caption decides, by reading that member of the logon state; for example,
// "汇总报表" follows FStat. The two menus "系统设置" and "界面调整" are not in the table and follow FType and
// FForm. Any other caption is allowed.
bool TMainForm::allowed(const QString& caption) const
{
    // Without a logon through a user row the menus stay as designed.
    if (!started)
        return true;
    const LogonState& s = logonState();
    for (const auto& r : menuRights())
        if (r.second.contains(caption))
            return s.*(r.first);
    if (caption == QStringLiteral("系统设置"))
        return s.FType;
    if (caption == QStringLiteral("界面调整"))
        return s.FForm;
    return true;
}

// Menu items each right enables; an item is shown only when enabled.
void TMainForm::applyRights()
{
    // Enabled and visible always get the same value, so an item the user may not use is never
    // shown greyed out.
    for (const auto& r : menuRights())
        for (const QString& caption : r.second) {
            QAction* a = item(caption);
            a->setEnabled(allowed(caption));
            a->setVisible(allowed(caption));
        }
    // These two are whole menus, not actions, so the right is applied to their menuAction.
    for (const QString& m : {QStringLiteral("系统设置"), QStringLiteral("界面调整")}) {
        menu(m)->menuAction()->setEnabled(allowed(m));
        menu(m)->menuAction()->setVisible(allowed(m));
    }
}

void TMainForm::startUp()
{
    // Must be set before applyRights: while started is false, allowed answers true for everything
    // and no right would take effect.
    started = true;
    applyRights();
    const LogonState& s = logonState();
    // A user with both rights keeps startSubsystem as it was. With only one right the window
    // starts in that subsystem: input only gives 1, query only gives 2, neither gives 0.
    if (!s.FInput || !s.FQuery)
        startSubsystem = s.FInput ? 1 : s.FQuery ? 2 : 0;
    subsystemMode = startSubsystem;
    // Until a subsystem is entered nothing of either is offered.
    applySubsystemMenus();
    item(QStringLiteral("设置系统提醒"))->setVisible(true);
    // Shown only if applyRights left it enabled, which means the FType right.
    item(QStringLiteral("数据表另存为"))->setVisible(item(QStringLiteral("数据表另存为"))->isEnabled());
    menu(QStringLiteral("数据库表"))->menuAction()->setVisible(true);
    menu(QStringLiteral("信息系统"))->menuAction()->setVisible(true);

    // With no permitted system, only the title is reset; the systems, special and table menus are
    // not built and no table is opened.
    buildAllowedSystems();
    if (allowedSystems.isEmpty()) {
        setWindowTitle(QStringLiteral("Tessaly"));
        return;
    }
    // The previous user's system may not be this user's.
    if (!allowedSystems.contains(currentSystem, Qt::CaseInsensitive))
        currentSystem = allowedSystems.first();
    // The systems menu is rebuilt on each startUp. Each action captures its system name by value,
    // so later changes to allowedSystems do not affect actions already built.
    systemsMenu->clear();
    for (const QString& sys : allowedSystems) {
        QAction* a = systemsMenu->addAction(sys);
        connect(a, &QAction::triggered, this, [this, sys] { chooseSystem(sys); });
    }
    menu(QStringLiteral("特殊处理"))->menuAction()->setVisible(true);
    // The special menu and reminders come before buildTableMenu, which opens the system's first
    // table and with it a subsystem.
    buildSpecialMenu(currentSystem);
    showReminders();
    buildTableMenu(currentSystem);
}

void TMainForm::buildAllowedSystems()
{
    // Starts from every key of the SysName section. The list is narrowed only when the user's Sys
    // flag is set and SysQx holds at least one row; an empty SysQx leaves every system permitted.
    allowedSystems = dataIni().readSection(QStringLiteral("SysName"));
    const LogonState& s = logonState();
    if (!s.Sys)
        return;
    Connection& c = db();
    if (c.scalar(QStringLiteral("Select count(*) From SysQx")).toInt() == 0)
        return;
    DataSet qx(&c);
    qx.setTableName(QStringLiteral("SysQx"));
    qx.open();
    QStringList keep;
    // A system is kept only if SysQx has a row for this user and system and that row's Popedom is
    // true. Systems with no row are dropped.
    for (const QString& sys : allowedSystems)
        if (qx.locate(QStringLiteral("FUser;SysName"), {s.user, sys}, {true, false}) && qx.value(QStringLiteral("Popedom")).toBool())
            keep << sys;
    allowedSystems = keep;
}

// Sends a trivial query to check the connection. On an Error it shows the error text and returns
// false, so callers can stop before touching any dataset state.
bool TMainForm::databaseAnswers()
{
    try {
        db().scalar(QStringLiteral("SELECT 1"));
        return true;
    } catch (const Error& e) {
        message(this, e.text(), QApplication::applicationName(), Buttons::Ok, Icon::Error);
        return false;
    }
}

// buildTableMenu opens a different table, so the master's filter must not stay on it. The old
// filter and filtered flag are kept here so they can be put back if the new system cannot be
// opened.
void TMainForm::chooseSystem(const QString& system)
{
    // The filter goes with the table; a switch that fails keeps both.
    const QString filter = ADOTable1->filter();
    const bool filtered = ADOTable1->filtered();
    ADOTable1->setFiltered(false);
    ADOTable1->setFilter(QString());
    if (!buildTableMenu(system)) {
        ADOTable1->setFilter(filter);
        ADOTable1->setFiltered(filtered);
        return;
    }
    // The special menu follows the new system only after its table has opened.
    buildSpecialMenu(system);
}

// Opens the system's first table (or its first related one) and, once that
// succeeded, makes the system current and lists its tables; a failure
// leaves system, table, menu and title as they were.
bool TMainForm::buildTableMenu(const QString& system)
{
    const IniFile ini = dataIni();
    // Each key of the "<system>Table" section is one table of the system. A system with no tables
    // fails before any state changes.
    const QStringList tables = ini.readSection(system + QStringLiteral("Table"));
    if (tables.isEmpty())
        return false;
    QStringList captions;
    QString related;
    int mode = 0;
    // A table gets a plain menu caption unless its TableVisite entry is false (the default is
    // true). It gets a "主从表" caption if it has an AssoTable section and a "查询表" caption if it has
    // a QueryAsso section. The first table with either one becomes the table to open; AssoTable is
    // tested first, so a table with both opens in mode 1. For example, with tables [A, B] where
    // only B has QueryAsso, B opens in mode 2 instead of A.
    for (const QString& t : tables) {
        if (ini.readBool(QStringLiteral("TableVisite"), t, true))
            captions << t;
        if (!ini.readSection(system + t + QStringLiteral("AssoTable")).isEmpty()) {
            captions << t + QStringLiteral("主从表");
            if (related.isEmpty()) {
                related = t;
                mode = 1;
            }
        }
        // Unlike the AssoTable section, the QueryAsso section name has no system prefix.
        if (!ini.readSection(t + QStringLiteral("QueryAsso")).isEmpty()) {
            captions << t + QStringLiteral("查询表");
            // The mode goes with the table it was found for.
            if (related.isEmpty()) {
                related = t;
                mode = 2;
            }
        }
    }
    // currentSystem must change before openTable, because openTable reads the table's kind from
    // the "<currentSystem>Table" section. The previous values are kept so a failed open can
    // restore them.
    const QString previousSystem = currentSystem, previousRelated = relatedTable;
    currentSystem = system;
    relatedTable = related;
    if (!openTable(related.isEmpty() ? tables.first() : related, related.isEmpty() ? 0 : mode)) {
        currentSystem = previousSystem;
        relatedTable = previousRelated;
        return false;
    }
    // The table menu is replaced only after the open succeeded, so on failure the old menu stays.
    tablesMenu->clear();
    for (const QString& caption : std::as_const(captions)) {
        QAction* a = tablesMenu->addAction(caption);
        connect(a, &QAction::triggered, this, [this, caption] { tableItemClicked(caption); });
    }
    return true;
}

void TMainForm::tableItemClicked(const QString& caption)
{
    // The caption's suffix chooses the relation mode, and the table name is the text before the
    // suffix. For example, "X主从表" opens X in mode 1 and "X查询表" opens X in mode 2; any other
    // caption is taken as the table name in mode 0.
    int mode = 0;
    QString table = caption;
    if (caption.contains(QStringLiteral("主从表"))) {
        mode = 1;
        table = caption.left(caption.indexOf(QStringLiteral("主从表")));
    } else if (caption.contains(QStringLiteral("查询表"))) {
        mode = 2;
        table = caption.left(caption.indexOf(QStringLiteral("查询表")));
    }
    // The category-tree filter of the previous table is dropped before the switch.
    ADOTable1->setFiltered(false);
    ADOTable1->setFilter(QString());
    openTable(table, mode);
}

void TMainForm::closeData()
{
    detachDetail();
    // detachDetail first removes the master-detail links. The details and sub-details (Table3,
    // Table2, Query3, Query2, Query21) are then closed before the masters Table1 and Query1.
    for (DataSet* ds : {ADOTable3, ADOTable2, ADOQuery3, ADOQuery2, ADOQuery21, ADOTable1, ADOQuery1})
        ds->close();
}

bool TMainForm::openTable(const QString& table, int relation)
{
    // Asked before the pending record is resolved: a record typed while the
    // server is away is neither written nor dropped by a switch that fails.
    if (!databaseAnswers())
        return false;
    // The table's entry in "<currentSystem>Table" gives its kind. "False" gives kind 1, "True"
    // gives kind 2, and any other value, including the default "system", gives kind 0, an ordinary
    // table.
    const QString kind = dataIni().readString(currentSystem + QStringLiteral("Table"), table, QStringLiteral("system"));
    int newKind = 0;
    if (kind == QLatin1String("False"))
        newKind = 1;
    else if (kind == QLatin1String("True")) {
        // Kind 2 tables may be opened only while the query subsystem is active; the check is made
        // before anything changes.
        if (subsystemMode != 2) {
            warning(this, QStringLiteral("此表只能在查询系统中使用！  "), QStringLiteral("警告   "));
            return false;
        }
        newKind = 2;
    }
    QList<ColumnInfo> columns;
    if (newKind == 0) {
        // Open the table first: a table that cannot be opened leaves the
        // window with the table it had.
        auto* probe = new DataSet(&db(), this);
        // The probe is a separate dataset, so opening it does not disturb ADOTable1. Its column
        // list is kept for openDefinitions below.
        probe->setTableName(table);
        try {
            probe->open();
        } catch (const Error& e) {
            delete probe;
            message(this, e.text(), QApplication::applicationName(), Buttons::Ok, Icon::Error);
            return false;
        }
        columns = probe->fieldList();
        delete probe;
    }
    // The pending record is resolved only after the new table is known to open. If the user
    // cancels, nothing has changed.
    if (!resolvePending())
        return false;
    ADOTable2->close();
    if (newKind == 0) {
        closeData();
        DBGrid1->setModel(nullptr);
        ADOTable1->setTableName(table);
        // definitionsInUse is true only for ordinary tables opened through openDefinitions;
        // enterEntry refuses an ordinary table without it.
        fieldDef = openDefinitions(db(), table, columns, this);
        definitionsInUse = true;
    } else {
        // An SQL-defined table shows the rows of its statement; it must run
        // before the window lets go of the table it has.
        const rules::SqlTableSource src = rules::sqlTableSource(currentSystem, table);
        // The statement comes from sqlTableSource. An empty statement is refused before any
        // dataset is closed.
        if (src.statement.isEmpty()) {
            warning(this, QStringLiteral("没有找到SQL数据表“%1”的SQL内容！  ").arg(table));
            return false;
        }
        QList<ColumnInfo> columns;
        auto* probe = new DataSet(&db(), this);
        probe->setSql(src.statement);
        try {
            probe->open();
            columns = probe->fieldList();
        } catch (const Error& e) {
            delete probe;
            message(this, e.text(), QApplication::applicationName(), Buttons::Ok, Icon::Error);
            return false;
        }
        delete probe;
        closeData();
        DBGrid1->setModel(nullptr);
        // Field definitions are borrowed from the statement's source table and matched to the
        // columns the statement actually returned.
        fieldDef = rules::borrowedDefinitions(db(), src.sourceTable, columns);
        definitionsInUse = false;
        sqlStatement = src.statement;
        sqlSourceTable = src.sourceTable;
    }
    // The new table's state is set only after every step that can fail has passed.
    currentTable = table;
    tableKind = newKind;
    relationMode = relation;
    multiTableQuery = false;
    buildCategoryTree();
    // Ordinary tables are queried by name. SQL-defined tables pass the source that derivedSource
    // builds from the statement, together with the fields, default order and kind.
    queryCommands->tableOpened(newKind == 0 ? table : rules::derivedSource(sqlStatement, table),
                               query::QueryFields::fromDefinition(fieldDef), defaultOrderOf(table), tableKind);
    buildPage();
    // Extra tab pages of the previous table go; related tables get theirs.
    detachDetail();
    buildRelationTabs();
    if (relationMode == 0)
        RelationArea->hide();
    buildSpecialReportMenu();
    emit tableOpened();
    arrange();
    // Re-enters the current subsystem so the new table appears in it. In mode 0 the data stays
    // closed until a subsystem is chosen.
    if (subsystemMode == 1)
        enterEntry();
    else if (subsystemMode == 2)
        enterQuery();
    return true;
}

bool TMainForm::enterEntry()
{
    if (!allowed(QStringLiteral("录入系统")))
        return false;
    // Kind 2 tables and multi-table query results cannot be edited, so entry refuses them with a
    // warning.
    if (tableKind == 2) {
        warning(this, QStringLiteral("当前数据库表是虚表，不能进入录入系统，请重新选择数据库表！  "));
        return false;
    }
    if (multiTableQuery) {
        warning(this, QStringLiteral("现在是多表查询状态，需要重新选择数据库表才能进入录入系统！  "));
        return false;
    }
    // Refused silently when no table is open, or when an ordinary table has no definitions in use.
    if (currentTable.isEmpty() || (!definitionsInUse && tableKind == 0))
        return false;
    if (!databaseAnswers() || !resolvePending())
        return false;
    ADOTable2->close();
    closeData();
    // Nothing of the previous table's reading settings carries over.
    for (DataSet* d : {ADOTable1, ADOQuery1}) {
        d->setFiltered(false);
        d->setFilter(QString());
        d->setSort(QString());
    }
    // Ordinary tables are edited through ADOTable1. Kind 1 tables are edited through ADOQuery1
    // running their statement, after clearing read-only.
    DataSet* ds = tableKind == 0 ? ADOTable1 : ADOQuery1;
    try {
        if (tableKind == 0) {
            ADOTable1->setTableName(currentTable);
        } else {
            ADOQuery1->setReadOnly(false);
            ADOQuery1->setSql(sqlStatement);
        }
        ds->open();
    } catch (const Error& e) {
        warning(this, QStringLiteral("文件打开出错！  ") + QLatin1Char('\n') + e.text());
        return false;
    }
    // A default order the engine cannot follow is reported; the table stays open unsorted.
    try {
        ds->setSort(defaultOrderOf(currentTable));
    } catch (const Error& e) {
        message(this, e.text(), QApplication::applicationName(), Buttons::Ok, Icon::Error);
    }
    // The subsystem changes only after the dataset opened. A failed open leaves subsystemMode as
    // it was, with the data closed.
    subsystemMode = 1;
    queryCommands->setSubsystemMode(1);
    queryCommands->setEntryView(ds, tableKind == 0 ? query::QueryFields::fromDefinition(fieldDef) : query::QueryFields::allOf(*ds));
    DataSource1 = ds;
    setWriteEnabled(false);
    setGridSource(DBGrid1, ds, &fieldDef, false);
    pageView->bind(ds, 1);
    showCount(QStringLiteral("当前记录总数为"));
    updateCurrentRecordText();
    applySubsystemMenus();
    ToolButton5->setText(QStringLiteral("查找"));
    menu(QStringLiteral("查询"))->setTitle(QStringLiteral("查找"));
    if (relationMode == 0)
        PageControl1->setTabText(0, currentTable);
    // The title has the form "<system>\<table>\录入系统".
    setWindowTitle(currentSystem + QStringLiteral("\\") + currentTable + QStringLiteral("\\") + QStringLiteral("录入系统"));
    showTab(PageControl1->currentIndex());
    emit masterScrolled();
    return true;
}

bool TMainForm::enterQuery()
{
    // Unlike entry, the query subsystem accepts tables of every kind.
    if (!allowed(QStringLiteral("查询系统")))
        return false;
    if (currentTable.isEmpty())
        return false;
    if (!databaseAnswers() || !resolvePending())
        return false;
    closeData();
    ADOQuery1->setFiltered(false);
    ADOQuery1->setFilter(QString());
    // In the query subsystem the main query is read-only. enterEntry clears this again for kind 1
    // tables.
    ADOQuery1->setReadOnly(true);
    try {
        // The main query is opened with the table's default order. If that fails, it is retried
        // once with no order; only a second failure aborts, and it clears the status text.
        queryCommands->mainQuery().openSource(defaultOrderOf(currentTable));
    } catch (const Error&) {
        try {
            // The default order may name a column that is gone: show the rows unsorted.
            queryCommands->mainQuery().openSource(QString());
        } catch (const Error& e) {
            message(this, QStringLiteral("文件打开出错！  ") + QLatin1Char('\n') + e.text(), QStringLiteral("错误   "),
                    Buttons::Ok, Icon::Error);
            StatusPanel2->clear();
            return false;
        }
    }
    subsystemMode = 2;
    queryCommands->setSubsystemMode(2);
    DataSource1 = ADOQuery1;
    setGridSource(DBGrid1, ADOQuery1, &fieldDef, true);
    pageView->bind(ADOQuery1, 2);
    showCount(QStringLiteral("当前记录总数为"));
    updateCurrentRecordText();
    // Entering the query subsystem always checks "导航栏".
    item(QStringLiteral("导航栏"))->setChecked(true);
    applySubsystemMenus();
    ToolButton5->setText(QStringLiteral("查询"));
    menu(QStringLiteral("查询"))->setTitle(QStringLiteral("查询"));
    if (relationMode == 0)
        PageControl1->setTabText(0, currentTable);
    setWindowTitle(currentSystem + QStringLiteral("\\") + currentTable + QStringLiteral("\\") + QStringLiteral("查询系统"));
    arrange();
    showTab(PageControl1->currentIndex());
    emit masterScrolled();
    return true;
}

void TMainForm::applySubsystemMenus()
{
    const LogonState& s = logonState();
    const bool entry = subsystemMode == 1, query = subsystemMode == 2;
    // A caption is looked up first as an action and then as a menu. If neither exists, nothing
    // changes.
    auto show = [&](const QString& caption, bool on) {
        if (QAction* a = item(caption))
            a->setVisible(on);
        else if (QMenu* m = menu(caption))
            m->menuAction()->setVisible(on);
    };
    show(QStringLiteral("导入"), entry && allowed(QStringLiteral("导入")));
    show(QStringLiteral("导出"), query && allowed(QStringLiteral("导出")));
    show(QStringLiteral("打印"), query && allowed(QStringLiteral("打印")));
    // Shown in query mode to users with FPrint, or to everyone before the logon has started.
    show(QStringLiteral("统计报表"), query && (s.FPrint || !started));
    // Shown in every mode except query, including mode 0.
    show(QStringLiteral("定位查找"), !query);
    show(QStringLiteral("编辑"), !query && subsystemMode != 0);
    for (const char* c : {"一般查询", "高级查询", "全部记录", "排序", "单项查询", "范围查询", "多表查询"})
        show(QString::fromUtf8(c), query);
    menu(QStringLiteral("特殊报表"))->menuAction()->setVisible(query);
    show(QStringLiteral("转移记录到它表"), !query);
    show(QStringLiteral("多表操作"), entry && s.FType);
    // Picture items are set only on entering entry mode. In other modes they keep their last
    // visibility.
    if (entry) {
        const bool pic = !fieldDef.pictureField.isEmpty();
        show(QStringLiteral("插入图片"), pic);
        show(QStringLiteral("删除图片"), pic);
    }
    // Toolbar: navigation and 退出 always; 查询 in both subsystems; editing
    // buttons in the entry subsystem only.
    ToolButton5->setVisible(entry || query);
    for (QAction* a : {ToolButton6, ToolButton7, ToolButton8, ToolButton9, ToolButton10})
        a->setVisible(entry);
    ToolButton11->setVisible(entry && !fieldDef.pictureField.isEmpty());
}

void TMainForm::buildCategoryTree()
{
    TreeView1->clear();
    auto* root = new QTreeWidgetItem(TreeView1, {QStringLiteral("全部")});
    // SQL-defined tables take their drop-down columns from their source.
    QString source = currentTable;
    // For SQL-defined tables the drop-down columns come from their source table. With no source,
    // the tree holds only the expanded "全部" root.
    if (tableKind != 0)
        source = sqlSourceTable;
    if (source.isEmpty()) {
        root->setExpanded(true);
        return;
    }
    QList<QPair<QString, QString>> columns;   // name, caption
    // Ordinary tables take every defined field whose style is 2 or more.
    if (tableKind == 0) {
        for (int i = 0; i < fieldDef.count(); ++i)
            if (fieldDef.styles.at(i) >= 2)
                columns.append({fieldDef.names.at(i), fieldDef.captions.at(i)});
    } else {
        try {
            // SQL-defined tables read FName, FAlias and FStyle from the source name followed by
            // "b", ordered by ID. An empty alias falls back to the field name. Errors are ignored,
            // which leaves only the root.
            QSqlQuery q = db().select(QStringLiteral("SELECT FName,FAlias,FStyle FROM ") + source + QStringLiteral("b ORDER BY ID"));
            while (q.next())
                if (styleCode(q.value(2).toString()) >= 2)
                    columns.append({q.value(0).toString(), q.value(1).toString().isEmpty() ? q.value(0).toString() : q.value(1).toString()});
        } catch (const Error&) {
        }
    }
    // Each column node keeps its field name under UserRole. Each leaf keeps its option under
    // UserRole+1, which TreeView1Click uses to tell leaves from columns. Blank options get no
    // leaf.
    for (const auto& col : columns) {
        auto* node = new QTreeWidgetItem(root, {col.second});
        node->setData(0, Qt::UserRole, col.first);
        for (const QString& option : dropDownOptions(db(), source, col.first))
            if (!option.trimmed().isEmpty()) {
                auto* leaf = new QTreeWidgetItem(node, {option});
                leaf->setData(0, Qt::UserRole + 1, option);
            }
    }
    root->setExpanded(true);
}

void TMainForm::TreeView1Click(QTreeWidgetItem* node)
{
    DataSet* ds = master();
    if (!ds)
        return;
    ds->setFiltered(false);
    // Only a leaf filters, on "<column> ='<option>'" with the option passed through sql::escaped.
    // A click on the root or on a column node clears the filter and shows every record.
    if (node && node->parent() && node->data(0, Qt::UserRole + 1).isValid()) {
        const QString column = node->parent()->data(0, Qt::UserRole).toString();
        ds->setFilter(column + QStringLiteral(" ='") + sql::escaped(node->data(0, Qt::UserRole + 1).toString()) + QLatin1Char('\''));
        ds->setFiltered(true);
        showCount(QStringLiteral("当前记录总数为"));
    } else {
        ds->setFilter(QString());
        showCount(QStringLiteral("当前记录总数为"));
    }
    updateCurrentRecordText();
    emit masterScrolled();
}

} // namespace tess
