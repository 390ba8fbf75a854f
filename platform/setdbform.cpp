/*
 * Edits the field-definition table of one data table, named after it with "b" added, in a grid
 * with one row per column to be created, and finally creates that data table. Templates are listed
 * as keys of the executable's "cyclostyle" ini section and in the 模板 menu; opening, creating or
 * copying one sets currentName, which every later command works on. Menu and toolbar commands run
 * through a wrapper that ignores Abort and shows any other Error. A floating text editor over the
 * grid edits the options column of drop-down rows. createTable validates every row, drops an
 * existing table after one confirmation, renumbers the rows and creates the table from them.
 */
#include "platform/setdbform.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include "common/datamodule.h"
#include "common/definitions.h"
#include "common/paths.h"
#include "common/prompts.h"
#include "platform/platformkit.h"

namespace tess {

namespace {

const QString kWarn = QStringLiteral("警告  ");
// Section of the executable's ini holding the templates: each key is a template name and its value
// is the name of its definition table.
const QString kCyclostyle = QStringLiteral("cyclostyle");

// The eight columns of a row the move commands exchange.
const QStringList& gridFields()
{
    // Built once and shared; swapWith reads and writes the values by position in this list, so the
    // order only has to stay the same between its two passes.
    static const QStringList f{QStringLiteral("ID"),    QStringLiteral("FName"),  QStringLiteral("DType"),
                               QStringLiteral("FSize"), QStringLiteral("CType"),  QStringLiteral("FStyle"),
                               QStringLiteral("FSelect"), QStringLiteral("FKey")};
    return f;
}

bool isDropDown(const QString& style)
{
    // Trimmed, so a stored style with surrounding blanks still counts; only these two styles make
    // updateOptionEditor show the options editor.
    const QString s = style.trimmed();
    return s == QStringLiteral("单选下拉框") || s == QStringLiteral("多选下拉框");
}

// Choice lists for some columns; no cell editor for the options column,
// which has its own editor over the grid.
class DesignDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Choice lists keyed by column index; openDelegate-free until openDefinitionTable fills them
    // for the table just opened.
    QMap<int, QStringList> lists;
    // Starts at -1, which matches no column, so every column gets an editor until a table has been
    // opened.
    int optionsColumn = -1;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // No editor opens in the grid for the options column; the dialog's own text editor takes
        // its place.
        if (index.column() == optionsColumn)
            return nullptr;
        if (!lists.contains(index.column()))
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto* box = new QComboBox(parent);
        box->addItems(lists.value(index.column()));
        auto* self = const_cast<DesignDelegate*>(this);
        // The choice is committed as soon as it is made, so the model has it without the user
        // leaving the cell; const_cast is needed because createEditor is const while the signal is
        // emitted on the delegate.
        connect(box, &QComboBox::activated, self, [self, box] { emit self->commitData(box); });
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            const QString text = index.data(Qt::EditRole).toString();
            // A value from elsewhere (a converted template's "BCD数型") stays choosable.
            if (!text.isEmpty() && box->findText(text) < 0)
                box->addItem(text);
            // For an empty value findText gives -1, since no list holds an empty item, and the box
            // then has no current item.
            box->setCurrentIndex(box->findText(text));
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            // The model is only written when the choice differs, so opening and closing the box on
            // a cell leaves the record untouched.
            if (box->currentText() != index.data(Qt::EditRole).toString())
                model->setData(index, box->currentText());
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }
};

// A name the designer may use for a data table: the general rules, and
// never a table the system itself keeps (the users, the rights per system,
// the saved configuration) nor the field-definition table of another table,
// since re-creating would drop it.
QString designNameProblem(Connection& c, const QString& name)
{
    // The general name rules come first and their message wins.
    QString why = tableNameProblem(name);
    if (!why.isEmpty())
        return why;
    // Compared without case, so "sysini" is refused like "SysIni".
    for (const char* system : {"UserPopedom", "SysQx", "SysIni"})
        if (name.compare(QLatin1String(system), Qt::CaseInsensitive) == 0)
            return QStringLiteral("“%1”是系统表，不能作为数据库表名称！  ").arg(name);
    // The length test keeps the single name "b" out, whose owner would be empty. Example: "Orderb"
    // is refused while a table "Order" exists, and accepted when none does.
    if (name.size() > 1 && name.endsWith(QLatin1Char('b'))) {
        const QString owner = name.chopped(1);
        if (c.hasTable(owner))
            return QStringLiteral("“%1”是数据库表“%2”的字段定义表，不能作为数据库表名称！  ").arg(name, owner);
    }
    return {};
}

// The question before an existing table is dropped and made again; it says
// how many records go with it.
QString recreateQuestion(Connection& c, const QString& table, bool hasTable)
{
    // A count that fails is ignored and leaves 0, so the shorter question without a record count
    // is asked; an empty table gets the same question.
    qint64 records = 0;
    if (hasTable) {
        try {
            records = c.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toLongLong();
        } catch (const EngineError&) {
        }
    }
    if (records <= 0)
        return QStringLiteral("数据库文件已经存在，是否要重新创建?  ");
    return QStringLiteral("数据库文件已经存在，重新创建将删除其中的%1条记录，是否要重新创建?  ").arg(records);
}

} // namespace

TSetDBForm::TSetDBForm(QWidget* parent) : QDialog(parent)
{
    applyWindowFont(this);
    // The title stays empty until a template is opened or created; it then shows the template's
    // name.
    setWindowTitle(QString());
    ADOTable1 = new DataSet(&db(), this);
    ADOTable1->setObjectName(QStringLiteral("ADOTable1"));
    // A new row: "字符型" of size 20, "普通型", "文本框".
    ADOTable1->onNewRecord([](DataSet& d) {
        d.setValue(QStringLiteral("DType"), QStringLiteral("字符型"));
        d.setValue(QStringLiteral("CType"), QStringLiteral("普通型"));
        d.setValue(QStringLiteral("FStyle"), QStringLiteral("文本框"));
        d.setValue(QStringLiteral("FSize"), 20);
    });

    model = new DataSetModel(ADOTable1, this);
    // The options column is shown on one line in the grid: stored options "A\r\nB" display as "A
    // B".
    model->setFormatter([this](int field, const QVariant& v) {
        QString text = DataSet::displayText(v, ADOTable1->fieldKind(field));
        if (field == column(QStringLiteral("FSelect")))
            text.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
        return text;
    });
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(model);
    DBGrid1->setItemDelegate(new DesignDelegate(DBGrid1));
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->verticalHeader()->setDefaultSectionSize(20);
    DBGrid1->verticalHeader()->setFixedWidth(14);
    DBGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed
                             | QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    // Passes the grid's selection model to the data model, which the current-record handling
    // relies on.
    model->follow(DBGrid1->selectionModel());

    // Child of the dialog, not of the grid, so updateOptionEditor maps the cell position into
    // dialog coordinates; it stays hidden until an options cell of a drop-down row is current.
    DBMemo1 = new QPlainTextEdit(this);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    DBMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    DBMemo1->hide();
    connect(DBMemo1, &QPlainTextEdit::textChanged, this, [this] {
        // loadingOptions is set while loadOptionEditor fills the editor, so text put there by code
        // is not written back; recNo 0 means there is no current row to write to.
        if (loadingOptions || !DBMemo1->isVisible() || !ADOTable1->active() || ADOTable1->recNo() == 0)
            return;
        if (ADOTable1->state() == DataSetState::Browse)
            ADOTable1->edit();
        QString text = DBMemo1->toPlainText();
        // One option per line, lines ended the Windows way as stored everywhere.
        text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        // Keeps the fieldChanged handler below from reloading the editor while the user types in
        // it, which would reset its text.
        loadingOptions = true;
        ADOTable1->setValue(QStringLiteral("FSelect"), text);
        loadingOptions = false;
    });

    // Every event that can change the current cell, its position on screen or the current record
    // re-places, refills or hides the options editor.
    auto follow = [this] { updateOptionEditor(); };
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this, follow);
    connect(DBGrid1->horizontalScrollBar(), &QScrollBar::valueChanged, this, follow);
    connect(DBGrid1->verticalScrollBar(), &QScrollBar::valueChanged, this, follow);
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionResized, this, follow);
    connect(ADOTable1, &DataSet::afterScroll, this, follow);
    connect(ADOTable1, &DataSet::afterClose, this, follow);
    connect(ADOTable1, &DataSet::afterCancel, this, follow);
    connect(ADOTable1, &DataSet::fieldChanged, this, [this](int field) {
        // The hidden FAlias column is skipped; a change to any other field, such as the style
        // turning into a drop-down, may show or hide the editor.
        if (!loadingOptions && field != column(QStringLiteral("FAlias")))
            updateOptionEditor();
    });

    buildMenus();
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->setMenuBar(MainMenu1);
    v->addWidget(ToolBar1);
    v->addWidget(DBGrid1, 1);

    resize(799, 572);
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect g = s->geometry();
        // Centres the dialog on the primary screen, the vertical room reduced by 26 before
        // halving.
        move(g.left() + (g.width() - width()) / 2, g.top() + (g.height() - height() - 26) / 2);
    }
}

TSetDBForm::~TSetDBForm() = default;

void TSetDBForm::buildMenus()
{
    // Wraps a member command for a menu or tool action: Abort ends it without a message, any other
    // Error is shown in a box, so those errors never leave the slot.
    auto run = [this](void (TSetDBForm::*command)()) {
        return [this, command] {
            try {
                (this->*command)();
            } catch (const Abort&) {
            } catch (const Error& e) {
                message(this, e.text(), QApplication::applicationName(), Buttons::Ok, Icon::Error);
            }
        };
    };
    MainMenu1 = new QMenuBar(this);
    // Menu actions are kept by caption in items, tool actions in tools; the two maps are separate
    // because several captions appear in both.
    auto item = [&](QMenu* m, const QString& caption, std::function<void()> action) {
        QAction* a = m->addAction(caption);
        items.insert(caption, a);
        connect(a, &QAction::triggered, this, [action] { action(); });
    };
    QMenu* file = MainMenu1->addMenu(QStringLiteral("文件"));
    item(file, QStringLiteral("新建模板"), run(&TSetDBForm::newTable));
    item(file, QStringLiteral("模板另存为"), run(&TSetDBForm::saveAs));
    item(file, QStringLiteral("删除模板"), run(&TSetDBForm::deleteTemplate));
    file->addSeparator();
    // 退出 goes through reject, which keeps the row being typed.
    item(file, QStringLiteral("退出"), [this] { reject(); });
    QMenu* edit = MainMenu1->addMenu(QStringLiteral("编辑"));
    item(edit, QStringLiteral("增加"), run(&TSetDBForm::addRow));
    item(edit, QStringLiteral("插入"), run(&TSetDBForm::insertRow));
    item(edit, QStringLiteral("修改"), run(&TSetDBForm::editRow));
    item(edit, QStringLiteral("删除"), run(&TSetDBForm::deleteRow));
    item(edit, QStringLiteral("上移"), run(&TSetDBForm::moveUp));
    item(edit, QStringLiteral("下移"), run(&TSetDBForm::moveDown));
    edit->addSeparator();
    item(edit, QStringLiteral("自动排序号"), run(&TSetDBForm::renumber));
    TemplateMenu = MainMenu1->addMenu(QStringLiteral("模板"));
    fillTemplateMenu();
    QMenu* help = MainMenu1->addMenu(QStringLiteral("帮助"));
    item(help, QStringLiteral("帮助"), [this] { openPlatformHelp(this); });

    ToolBar1 = new QToolBar(this);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto tool = [&](const QString& caption, std::function<void()> action) {
        QAction* a = ToolBar1->addAction(caption);
        tools.insert(caption, a);
        connect(a, &QAction::triggered, this, [action] { action(); });
    };
    tool(QStringLiteral("新建"), run(&TSetDBForm::newTable));
    tool(QStringLiteral("另存为"), run(&TSetDBForm::saveAs));
    ToolBar1->addSeparator();
    tool(QStringLiteral("增加"), run(&TSetDBForm::addRow));
    tool(QStringLiteral("插入"), run(&TSetDBForm::insertRow));
    tool(QStringLiteral("修改"), run(&TSetDBForm::editRow));
    tool(QStringLiteral("删除"), run(&TSetDBForm::deleteRow));
    tool(QStringLiteral("上移"), run(&TSetDBForm::moveUp));
    tool(QStringLiteral("下移"), run(&TSetDBForm::moveDown));
    ToolBar1->addSeparator();
    // 确定 runs createTable, which closes the dialog as accepted only when the table was created.
    tool(QStringLiteral("确定"), run(&TSetDBForm::createTable));
    tool(QStringLiteral("取消"), [this] { reject(); });
}

void TSetDBForm::fillTemplateMenu()
{
    // Cleared first so refilling does not add every template twice.
    TemplateMenu->clear();
    for (const QString& name : exeIni().readSection(kCyclostyle))
        addTemplateItem(name);
}

void TSetDBForm::addTemplateItem(const QString& name)
{
    // A name already in the menu is not added again, so creating or copying to an existing
    // template name keeps one item.
    for (QAction* a : TemplateMenu->actions())
        if (a->text() == name)
            return;
    QAction* a = TemplateMenu->addAction(name);
    connect(a, &QAction::triggered, this, [this, name] {
        try {
            openTemplate(name);
        } catch (const Error& e) {
            message(this, e.text(), QApplication::applicationName(), Buttons::Ok, Icon::Error);
        }
    });
}

int TSetDBForm::column(const QString& field) const
{
    // Gives -1 while no table is open, so comparisons against a column index then match nothing.
    return ADOTable1->active() ? ADOTable1->fieldIndex(field) : -1;
}

bool TSetDBForm::exists(const QString& table)
{
    return db().hasTable(table);
}

void TSetDBForm::openDefinitionTable(const QString& name)
{
    // Rows in the order of their numbers: an engine may keep changed rows
    // elsewhere in its own order.
    ADOTable1->setSql(QStringLiteral("Select * From ") + name + QStringLiteral("b Order By ID"));
    ADOTable1->open();
    // Keyed by lower-case field name so the case of the stored names does not matter; a field
    // without a title keeps its own name as caption.
    static const QMap<QString, QString> titles{
        {QStringLiteral("id"), QStringLiteral("字段序号")},      {QStringLiteral("fname"), QStringLiteral("字段名称")},
        {QStringLiteral("dtype"), QStringLiteral("数据类型")},   {QStringLiteral("fsize"), QStringLiteral("字段大小")},
        {QStringLiteral("ctype"), QStringLiteral("计算类型")},   {QStringLiteral("fstyle"), QStringLiteral("输入框样式")},
        {QStringLiteral("fselect"), QStringLiteral("下拉框内容")}, {QStringLiteral("fkey"), QStringLiteral("关键字段")},
    };
    QStringList captions;
    for (int i = 0; i < ADOTable1->fieldCount(); ++i)
        captions << titles.value(ADOTable1->fieldName(i).toLower(), ADOTable1->fieldName(i));
    model->setCaptions(captions);
    for (int i = 0; i < ADOTable1->fieldCount(); ++i)
        DBGrid1->setColumnHidden(i, i == column(QStringLiteral("FAlias")));
    auto* delegate = static_cast<DesignDelegate*>(DBGrid1->itemDelegate());
    // Rebuilt on every open because the column positions come from the opened table.
    delegate->lists = {{column(QStringLiteral("DType")), designerTypeNames()},
                       {column(QStringLiteral("CType")), computationTypes()},
                       {column(QStringLiteral("FStyle")), styleNames()},
                       {column(QStringLiteral("FKey")), {QStringLiteral("是"), QStringLiteral("否")}}};
    delegate->optionsColumn = column(QStringLiteral("FSelect"));
    // Widths by column position; a 0 keeps the grid's default width, and columns past the ninth
    // keep it too.
    const QList<int> widths{60, 110, 90, 70, 80, 0, 90, 150, 70};
    for (int i = 0; i < ADOTable1->fieldCount() && i < widths.size(); ++i)
        if (widths.at(i) > 0)
            DBGrid1->setColumnWidth(i, widths.at(i));
    if (model->rowCount() > 0)
        DBGrid1->setCurrentIndex(model->index(ADOTable1->recNo() - 1, 0));
}

void TSetDBForm::closeDefinitionTable()
{
    // Hidden before closing so it never shows options of a table that is gone.
    DBMemo1->hide();
    ADOTable1->close();
}

void TSetDBForm::commitGridEditor()
{
    // An open cell editor is a focused child of the grid; pushing commitData and then closeEditor
    // writes its text into the model before a command reads the row. With focus on the grid itself
    // or outside it there is nothing to push.
    QWidget* w = QApplication::focusWidget();
    if (!w || w == DBGrid1 || !DBGrid1->isAncestorOf(w))
        return;
    QAbstractItemDelegate* d = DBGrid1->itemDelegate();
    emit d->commitData(w);
    emit d->closeEditor(w, QAbstractItemDelegate::NoHint);
}

void TSetDBForm::keepTypedRow()
{
    commitGridEditor();
    if (ADOTable1->active() && ADOTable1->state() != DataSetState::Browse)
        ADOTable1->checkBrowseMode();
}

// ---- templates -------------------------------------------------------------

void TSetDBForm::newTable()
{
    commitGridEditor();
    // A cancelled or blank entry ends the command with nothing changed.
    const QString name = inputText(this, QStringLiteral("输入数据库表名称"), QStringLiteral("数据库表名称")).trimmed();
    if (name.isEmpty())
        return;
    const QString why = designNameProblem(db(), name);
    if (!why.isEmpty()) {
        warning(this, why, kWarn);
        return;
    }
    // The row being typed in the previous template is settled before that template is closed.
    keepTypedRow();
    closeDefinitionTable();
    const bool hasTable = exists(name);
    const bool hasDefinition = exists(name + QLatin1Char('b'));
    // Either table existing, the data table or its definition table, asks once before both are
    // dropped.
    if (hasTable || hasDefinition) {
        if (message(this, recreateQuestion(db(), name, hasTable), kWarn, Buttons::OkCancel, Icon::Warning)
            != Answer::Ok)
            return;
        if (hasTable)
            db().exec(QStringLiteral("DROP Table ") + name);
        if (hasDefinition)
            db().exec(QStringLiteral("DROP Table ") + name + QLatin1Char('b'));
        // Records the agreement, so createTable does not ask again about dropping the same table.
        confirmedName = name;
    }
    db().exec(definitionTableSql(name));
    currentName = name;
    openDefinitionTable(name);
    // A fresh template starts with one row numbered 1, filled with the new-record defaults.
    ADOTable1->append();
    ADOTable1->setValue(QStringLiteral("ID"), 1);
    validation.reset();
    // Registers the template in the ini as name = name plus "b", and in the menu.
    exeIni().writeString(kCyclostyle, name, name + QLatin1Char('b'));
    addTemplateItem(name);
    setWindowTitle(name);
    DBGrid1->setFocus();
    // Focus goes to the name cell of the first row so typing can start there.
    DBGrid1->setCurrentIndex(model->index(0, column(QStringLiteral("FName"))));
}

void TSetDBForm::openTemplate(const QString& name)
{
    commitGridEditor();
    // Only a template that is there becomes the current one: the rows in the
    // grid and the name "确定" creates must belong together.
    if (!exists(name + QLatin1Char('b'))) {
        warning(this, QStringLiteral(" 模板不存在！ "), kWarn);
        return;
    }
    keepTypedRow();
    closeDefinitionTable();
    currentName = name;
    openDefinitionTable(name);
    validation.reset();
    setWindowTitle(name);
}

void TSetDBForm::saveAs()
{
    if (!ADOTable1->active())
        return;
    commitGridEditor();
    const QString name = inputText(this, QStringLiteral("输入数据库表名称"), QStringLiteral("数据库表名称")).trimmed();
    if (name.isEmpty())
        return;
    // Only the general name rules are applied here.
    const QString why = tableNameProblem(name);
    if (!why.isEmpty()) {
        warning(this, why, kWarn);
        return;
    }
    // Overwriting the template with itself would drop the rows it copies.
    if (name.compare(currentName, Qt::CaseInsensitive) == 0) {
        warning(this, QStringLiteral("“%1”就是当前模板，请输入另一个名称！  ").arg(name), kWarn);
        return;
    }
    // The typed row is settled first so it is part of the copy.
    keepTypedRow();
    const QString target = name + QLatin1Char('b');
    if (exists(target)) {
        if (message(this, QStringLiteral("数据库表已经存在，是否要覆盖?  "), kWarn, Buttons::OkCancel, Icon::Warning)
            != Answer::Ok)
            return;
        db().exec(QStringLiteral("DROP Table ") + target);
    }
    // Copies the current definition rows into the new definition table, which then becomes the
    // current template; the old template keeps its rows.
    db().exec(QStringLiteral("SELECT * INTO ") + target + QStringLiteral(" FROM ") + currentName + QLatin1Char('b'));
    closeDefinitionTable();
    currentName = name;
    openDefinitionTable(name);
    validation.reset();
    exeIni().writeString(kCyclostyle, name, target);
    addTemplateItem(name);
    setWindowTitle(name);
}

void TSetDBForm::deleteTemplate()
{
    if (currentName.isEmpty())
        return;
    // A data table with the template's name exists, so the template is refused deletion.
    if (exists(currentName)) {
        message(this, QStringLiteral("此模板已被系统使用，不能删除！  "), QStringLiteral("文件打开出错   "), Buttons::Ok,
                Icon::Warning);
        return;
    }
    if (message(this, QStringLiteral("确实要删除模板吗?  "), kWarn, Buttons::OkCancel, Icon::Warning) != Answer::Ok)
        return;
    // The definition table and the menu item stay: choosing it opens the rows again.
    exeIni().deleteKey(kCyclostyle, currentName);
    // Only the ini key is removed; currentName keeps its value.
    setWindowTitle(QString());
}

// ---- rows ---------------------------------------------------------------------

DefinitionRow TSetDBForm::currentRowValues() const
{
    // Reads the current record; ID and FSize stay as variants, so a null there reaches the
    // validation unchanged.
    auto text = [this](const char* f) { return ADOTable1->value(QLatin1String(f)).toString(); };
    DefinitionRow r;
    r.id = ADOTable1->value(QStringLiteral("ID"));
    r.fname = text("FName");
    r.dtype = text("DType");
    r.fsize = ADOTable1->value(QStringLiteral("FSize"));
    r.ctype = text("CType");
    r.falias = text("FAlias");
    r.fstyle = text("FStyle");
    r.fselect = text("FSelect");
    r.fkey = text("FKey");
    return r;
}

QStringList TSetDBForm::earlierFieldNames()
{
    // The rows before the current one: of two rows with one name, the
    // second is the one refused.
    QStringList out;
    // recNo is one-based: with the third row current, here is 2 and the names of the first two
    // rows are returned; with no current row the list is empty.
    const int here = ADOTable1->recNo() - 1;
    const int f = column(QStringLiteral("FName"));
    for (int i = 0; i < here; ++i)
        out << ADOTable1->valueAt(i, f).toString();
    return out;
}

QList<DefinitionRow> TSetDBForm::rows()
{
    QList<DefinitionRow> out;
    if (!ADOTable1->active())
        return out;
    // Reads every row by index without moving the current record, so the grid position stays where
    // it was.
    auto at = [this](int row, const char* f) { return ADOTable1->valueAt(row, column(QLatin1String(f))); };
    const int n = ADOTable1->recordCount();
    for (int i = 0; i < n; ++i) {
        DefinitionRow r;
        r.id = at(i, "ID");
        r.fname = at(i, "FName").toString();
        r.dtype = at(i, "DType").toString();
        r.fsize = at(i, "FSize");
        r.ctype = at(i, "CType").toString();
        r.falias = at(i, "FAlias").toString();
        r.fstyle = at(i, "FStyle").toString();
        r.fselect = at(i, "FSelect").toString();
        r.fkey = at(i, "FKey").toString();
        out << r;
    }
    return out;
}

bool TSetDBForm::validateCurrentRow()
{
    // Without an open table or a current row there is nothing to check, and false is returned.
    if (!ADOTable1->active() || ADOTable1->recNo() == 0)
        return false;
    commitGridEditor();
    const DefinitionRow r = currentRowValues();
    // The row is checked against the names of the rows above it only.
    const QString problem = validation.check(r, earlierFieldNames());
    if (!problem.isEmpty()) {
        warning(this, problem, kWarn);
        return false;
    }
    if (ADOTable1->state() == DataSetState::Browse)
        ADOTable1->edit();
    // The name as the column will carry it, and the caption from it.
    const QString name = r.fname.trimmed();
    // Example: " Price " is written back as "Price" and FAlias becomes "Price"; FAlias is set on
    // every successful check, FName only when trimming changed it.
    if (r.fname != name)
        ADOTable1->setValue(QStringLiteral("FName"), name);
    ADOTable1->setValue(QStringLiteral("FAlias"), name);
    ADOTable1->post();
    return true;
}

void TSetDBForm::addRow()
{
    if (currentName.isEmpty())
        return;
    commitGridEditor();
    // A template closed earlier is opened again before the row is added.
    if (!ADOTable1->active())
        openDefinitionTable(currentName);
    // With no row at all there is nothing to validate.
    if (!ADOTable1->isEmpty() && !validateCurrentRow())
        return;
    const int n = ADOTable1->recordCount();
    ADOTable1->append();
    // The new row is numbered after the last: with 4 rows it gets ID 5.
    ADOTable1->setValue(QStringLiteral("ID"), n + 1);
    // std::max keeps the column valid when the table has no FName field.
    DBGrid1->setCurrentIndex(model->index(ADOTable1->recNo() - 1, std::max(0, column(QStringLiteral("FName")))));
}

void TSetDBForm::insertRow()
{
    if (!ADOTable1->active())
        return;
    keepTypedRow();
    const int n = ADOTable1->recordCount();
    // The row goes in at the current position but is numbered count+1 like an appended one; 自动排序号
    // and 确定 later number rows by position.
    ADOTable1->insert();
    ADOTable1->setValue(QStringLiteral("ID"), n + 1);
}

void TSetDBForm::editRow()
{
    if (!ADOTable1->active() || ADOTable1->recNo() == 0)
        return;
    // Puts the record in edit state and opens the grid's editor on the current cell.
    ADOTable1->edit();
    const QModelIndex at = DBGrid1->currentIndex();
    if (at.isValid()) {
        DBGrid1->setFocus();
        DBGrid1->edit(at);
    }
}

void TSetDBForm::deleteRow()
{
    if (!ADOTable1->active() || ADOTable1->recNo() == 0)
        return;
    commitGridEditor();
    if (message(this, QStringLiteral("确实要删除吗?  "), kWarn, Buttons::OkCancel, Icon::Warning) != Answer::Ok)
        return;
    // The IDs after the deleted row keep their values, with a gap, until renumber.
    ADOTable1->deleteRecord();
}

void TSetDBForm::moveUp()
{
    swapWith(-1);
}

void TSetDBForm::moveDown()
{
    swapWith(1);
}

void TSetDBForm::swapWith(int by)
{
    if (!ADOTable1->active())
        return;
    keepTypedRow();
    const int here = ADOTable1->recNo();
    const int there = here + by;
    // Moves past either end do nothing: moving up on row 1 gives there = 0.
    if (here < 1 || there < 1 || there > ADOTable1->recordCount())
        return;
    QVariantList mine, theirs;
    // ID is among the exchanged fields: after moving row 2 up, position 1 holds ID 2 and position
    // 2 holds ID 1 until renumber sets IDs by position.
    for (const QString& f : gridFields())
        mine << ADOTable1->value(f);
    ADOTable1->setRecNo(there);
    for (const QString& f : gridFields())
        theirs << ADOTable1->value(f);
    auto write = [this](const QVariantList& values) {
        ADOTable1->edit();
        for (int i = 0; i < gridFields().size(); ++i)
            ADOTable1->setValue(gridFields().at(i), values.at(i));
        ADOTable1->post();
    };
    write(mine);
    ADOTable1->setRecNo(here);
    write(theirs);
    // Ends on the moved row so repeated moves keep carrying the same row.
    ADOTable1->setRecNo(there);
}

void TSetDBForm::renumber()
{
    if (!ADOTable1->active())
        return;
    keepTypedRow();
    const int keep = ADOTable1->recNo();
    const int n = ADOTable1->recordCount();
    for (int i = 1; i <= n; ++i) {
        ADOTable1->setRecNo(i);
        const QVariant id = ADOTable1->value(QStringLiteral("ID"));
        // Only rows whose ID differs from their position are written: IDs 1, 3, 4 become 1, 2, 3
        // with the first row left alone; a blank-padded " 2" on row 2 counts as equal.
        if (id.isNull() || id.toString().trimmed() != QString::number(i)) {
            ADOTable1->edit();
            ADOTable1->setValue(QStringLiteral("ID"), i);
            ADOTable1->post();
        }
    }
    // The row current before numbering is current again afterwards.
    if (keep > 0)
        ADOTable1->setRecNo(keep);
}

// ---- creating the table ---------------------------------------------------------

void TSetDBForm::createTable()
{
    commitGridEditor();
    validation.reset();
    // Reset at the start, so any return before the end reports the table as not created.
    created = false;
    if (!ADOTable1->active() || currentName.isEmpty())
        return;
    // The name is checked again because a template opened from the menu never passed this check.
    const QString why = designNameProblem(db(), currentName);
    if (!why.isEmpty()) {
        warning(this, why, kWarn);
        return;
    }
    keepTypedRow();
    const int n = ADOTable1->recordCount();
    if (n == 0) {
        warning(this, QStringLiteral("没有字段，不能创建数据库表！  "), kWarn);
        return;
    }
    // Every row is checked before anything is dropped: a row that fails must
    // not cost the existing table.
    for (int i = 1; i <= n; ++i) {
        ADOTable1->setRecNo(i);
        if (!validateCurrentRow()) {
            // The grid points at the failing row, keeping the column the user was in.
            DBGrid1->setCurrentIndex(model->index(i - 1, std::max(0, DBGrid1->currentIndex().column())));
            return;
        }
    }
    if (exists(currentName)) {
        // No question when newTable already got the user's agreement for this name.
        if (confirmedName != currentName
            && message(this, recreateQuestion(db(), currentName, true), kWarn, Buttons::OkCancel, Icon::Warning)
                   != Answer::Ok)
            return;
        confirmedName = currentName;
        db().exec(QStringLiteral("DROP Table ") + currentName);
    }
    // Row i describes column i: the numbers follow the rows.
    renumber();
    try {
        db().exec(createTableSql(currentName, rows()));
    } catch (const EngineError& e) {
        message(this, e.text(), QApplication::applicationName(), Buttons::Ok, Icon::Error);
        return;
    }
    warning(this, QStringLiteral("数据库表创建成功！  "), kWarn);
    created = true;
    accept();
}

// ---- option editor ----------------------------------------------------------------

QRect TSetDBForm::optionEditorRect(const QRect& cell)
{
    // Placed to the left of the cell: a cell at (400, 50) gives an editor of 200 by 104 at (140,
    // 52), in the grid viewport's coordinates.
    return QRect(cell.left() - 260, cell.top() + 2, 200, 104);
}

void TSetDBForm::loadOptionEditor()
{
    QString text = ADOTable1->value(QStringLiteral("FSelect")).toString();
    // Stored lines end with CRLF; the editor gets plain LF lines.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // Same text leaves the editor alone, so the cursor keeps its place while the user types.
    if (DBMemo1->toPlainText() == text)
        return;
    loadingOptions = true;
    DBMemo1->setPlainText(text);
    loadingOptions = false;
}

void TSetDBForm::updateOptionEditor()
{
    const QModelIndex at = DBGrid1->currentIndex();
    // Shown only on a current row, in the options column, and when that row's style is a
    // drop-down.
    const bool show = ADOTable1->active() && ADOTable1->recNo() > 0 && at.isValid()
                      && at.column() == column(QStringLiteral("FSelect"))
                      && isDropDown(ADOTable1->value(QStringLiteral("FStyle")).toString());
    if (!show) {
        DBMemo1->hide();
        return;
    }
    const QRect r = optionEditorRect(DBGrid1->visualRect(at));
    // The cell rectangle is in viewport coordinates; mapped into the dialog, which is the editor's
    // parent.
    DBMemo1->setGeometry(QRect(DBGrid1->viewport()->mapTo(this, r.topLeft()), r.size()));
    loadOptionEditor();
    DBMemo1->show();
    // Raised so it stays above the grid.
    DBMemo1->raise();
}

void TSetDBForm::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    // Resizing moves the grid's cells, so the editor follows.
    updateOptionEditor();
}

void TSetDBForm::reject()
{
    // Closing keeps the rows as typed: they are the template.
    try {
        keepTypedRow();
    } catch (const Error& e) {
        message(this, e.text(), QApplication::applicationName(), Buttons::Ok, Icon::Error);
        // A row that cannot be kept is discarded, and the dialog closes all the same.
        ADOTable1->cancel();
    }
    QDialog::reject();
}

} // namespace tess
