/*
 * Editors that store relations between tables as keys in the data directory's sys.ini.
 * `TRelationForm` lays out a system and table chooser on each side; subclasses add field choosers
 * and lists to its `body` grid. A change of system refills that side's ordinary tables and then
 * calls the side's table-changed hook. The hooks refill the field choosers from the table's
 * columns and reload the lists from ini sections. Section names are built by joining the left
 * system, table names and a fixed suffix. Each add first refuses empty or equal tables, then has
 * `configNamesOk` check every name it writes, then writes and reloads.
 */
#include "platform/relationforms.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/paths.h"

namespace tess {

namespace {

// Caption of every refusal shown by `refuse`.
const QString kNotice = QStringLiteral("注意  ");

// "key=value" into its two parts at the first "=".
QPair<QString, QString> splitLine(const QString& line)
{
    // Only the first "=" splits. "Qty=Total" gives ("Qty", "Total"), "a=b=c" gives ("a", "b=c"),
    // and a line with no "=" is all key with an empty value.
    const int eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? qMakePair(line, QString()) : qMakePair(line.left(eq), line.mid(eq + 1));
}

// Stacks label, system chooser, label and table chooser in four rows of one column.
QWidget* chooserPair(QWidget* parent, const QString& systemLabel, QComboBox* system, const QString& tableLabel,
                     QComboBox* table)
{
    auto* box = new QWidget(parent);
    auto* g = new QGridLayout(box);
    g->setContentsMargins(0, 0, 0, 0);
    g->addWidget(new QLabel(systemLabel, box), 0, 0);
    g->addWidget(system, 1, 0);
    g->addWidget(new QLabel(tableLabel, box), 2, 0);
    g->addWidget(table, 3, 0);
    return box;
}

} // namespace

// ---- the common shape -------------------------------------------------------------

TRelationForm::TRelationForm(const QString& caption, const QString& leftSystemLabel, const QString& leftTableLabel,
                             const QString& rightSystemLabel, const QString& rightTableLabel, QWidget* parent)
    : QDialog(parent)
{
    applyWindowFont(this);
    setWindowTitle(caption);
    LeftSystem = new QComboBox(this);
    LeftTable = new QComboBox(this);
    RightSystem = new QComboBox(this);
    RightTable = new QComboBox(this);
    LeftSystem->setObjectName(QStringLiteral("LeftSystem"));
    LeftTable->setObjectName(QStringLiteral("LeftTable"));
    RightSystem->setObjectName(QStringLiteral("RightSystem"));
    RightTable->setObjectName(QStringLiteral("RightTable"));
    // Gives all four choosers the same minimum width.
    for (QComboBox* b : {LeftSystem, LeftTable, RightSystem, RightTable})
        b->setMinimumWidth(150);
    // Screen readers (and scripts) find each chooser by its label.
    LeftSystem->setAccessibleName(leftSystemLabel);
    LeftTable->setAccessibleName(leftTableLabel);
    RightSystem->setAccessibleName(rightSystemLabel);
    RightTable->setAccessibleName(rightTableLabel);
    // Both sides choose from the same systems.
    const QStringList systems = informationSystems();
    refill(LeftSystem, systems);
    refill(RightSystem, systems);

    auto* choosers = new QHBoxLayout;
    choosers->addWidget(chooserPair(this, leftSystemLabel, LeftSystem, leftTableLabel, LeftTable));
    choosers->addSpacing(24);
    choosers->addWidget(chooserPair(this, rightSystemLabel, RightSystem, rightTableLabel, RightTable));
    // Subclasses place their own choosers and lists in this grid through `addChooser`,
    // `addChooserPair` and `addList`.
    body = new QGridLayout;
    body->setHorizontalSpacing(12);
    CloseButton = new QPushButton(QStringLiteral("关闭"), this);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(CloseButton);
    auto* v = new QVBoxLayout(this);
    v->addLayout(choosers);
    v->addSpacing(6);
    v->addLayout(body, 1);
    v->addLayout(bottom);
    // Closing only accepts, because every change was already written when its button was pressed.
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);

    // The table lists leave out the tables defined by an SQL statement.
    connect(LeftSystem, &QComboBox::currentIndexChanged, this, [this] {
        // The table-changed hook is called directly after the refill, because `refill` leaves no
        // table chosen.
        refill(LeftTable, systemTables(chosen(LeftSystem), true));
        leftTableChanged();
    });
    connect(RightSystem, &QComboBox::currentIndexChanged, this, [this] {
        // The right-hand system only picks the tables offered. Section names always take the left
        // system through `sys()`.
        refill(RightTable, systemTables(chosen(RightSystem), true));
        rightTableChanged();
    });
    // Picking a table refills that side's field choosers and lists through the subclass's hook.
    connect(LeftTable, &QComboBox::currentIndexChanged, this, [this] { leftTableChanged(); });
    connect(RightTable, &QComboBox::currentIndexChanged, this, [this] { rightTableChanged(); });
}

// With nothing chosen (index −1) this returns empty, whatever text the box shows.
QString TRelationForm::chosen(QComboBox* box)
{
    return box->currentIndex() < 0 ? QString() : box->currentText();
}

QString TRelationForm::sys() const
{
    return chosen(LeftSystem);
}

QString TRelationForm::leftTable() const
{
    return chosen(LeftTable);
}

QString TRelationForm::rightTable() const
{
    return chosen(RightTable);
}

// The label goes on `row` and the chooser one row below it. An empty label adds no `QLabel` but
// still names the chooser with it.
QComboBox* TRelationForm::addChooser(const QString& label, int row, int column)
{
    if (!label.isEmpty())
        body->addWidget(new QLabel(label, this), row, column);
    auto* box = new QComboBox(this);
    box->setMinimumWidth(120);
    box->setAccessibleName(label);
    body->addWidget(box, row + 1, column);
    return box;
}

// The label spans both columns of `row`, with the two choosers side by side below it. Each gets
// its own accessible name, since they share one label.
void TRelationForm::addChooserPair(const QString& label, int row, int column, QComboBox** left, const QString& leftName,
                                   QComboBox** right, const QString& rightName)
{
    body->addWidget(new QLabel(label, this), row, column, 1, 2);
    *left = addChooser(QString(), row, column);
    *right = addChooser(QString(), row, column + 1);
    (*left)->setAccessibleName(leftName);
    (*right)->setAccessibleName(rightName);
}

// The list fills the given span, and its two buttons sit in the first row under it, at `row +
// rowSpan`.
QListWidget* TRelationForm::addList(int row, int column, int rowSpan, int columnSpan, const QString& addCaption,
                                    QPushButton** add, const QString& removeCaption, QPushButton** remove)
{
    auto* list = new QListWidget(this);
    body->addWidget(list, row, column, rowSpan, columnSpan);
    auto* buttons = new QGridLayout;
    body->addLayout(buttons, row + rowSpan, column, 1, columnSpan);
    *add = addButton(addCaption, buttons, 0, 0);
    *remove = addButton(removeCaption, buttons, 0, 1);
    return list;
}

QPushButton* TRelationForm::addButton(const QString& caption, QGridLayout* into, int row, int column)
{
    auto* b = new QPushButton(caption, this);
    into->addWidget(b, row, column);
    return b;
}

// Always true, so a check can end with `return refuse(...)`.
bool TRelationForm::refuse(const QString& text)
{
    message(this, text, kNotice);
    return true;
}

// The current item counts only while it is still selected, so a cleared selection gives empty.
QString TRelationForm::selectedText(QListWidget* list)
{
    QListWidgetItem* it = list->currentItem();
    return it && it->isSelected() ? it->text() : QString();
}

// The text before the first "="; for a line without "=", the whole line.
QString TRelationForm::selectedKey(QListWidget* list)
{
    return splitLine(selectedText(list)).first;
}

namespace {

// Removes the selected line of a list.
void dropSelected(QListWidget* list)
{
    // Removes only the list line; the caller deletes the ini key.
    if (QListWidgetItem* it = list->currentItem(); it && it->isSelected())
        delete list->takeItem(list->row(it));
}

} // namespace

// ---- master-detail ----------------------------------------------------------------

TAssociateForm::TAssociateForm(QWidget* parent)
    : TRelationForm(QStringLiteral("数据库表间主从关联设置"), QStringLiteral("选择主表系统"), QStringLiteral("选择主表"),
                    QStringLiteral("选择从表系统"), QStringLiteral("选择从表"), parent)
{
    // The relation pair takes rows 0–1, its list row 2 with buttons on row 3, the match pair rows
    // 4–5, and its list row 6 with buttons on row 7. The order list sits in column 2.
    addChooserPair(QStringLiteral("选择关联字段"), 0, 0, &MasterField, QStringLiteral("主表关联字段"), &DetailField,
                   QStringLiteral("从表关联字段"));
    RelationList = addList(2, 0, 1, 2, QStringLiteral("增加关联"), &AddRelation, QStringLiteral("删除关联"), &DeleteRelation);
    addChooserPair(QStringLiteral("选择匹配字段"), 4, 0, &MasterMatchField, QStringLiteral("主表匹配字段"), &DetailMatchField,
                   QStringLiteral("从表匹配字段"));
    MatchList = addList(6, 0, 1, 2, QStringLiteral("增加匹配"), &AddMatch, QStringLiteral("删除匹配"), &DeleteMatch);
    body->addWidget(new QLabel(QStringLiteral("调整从表顺序"), this), 0, 2);
    OrderList = addList(1, 2, 6, 1, QStringLiteral("向上移动"), &MoveUp, QStringLiteral("向下移动"), &MoveDown);
    // The list shows at most one line, the relation of the chosen pair, so it is kept short.
    RelationList->setMaximumHeight(60);

    connect(AddRelation, &QPushButton::clicked, this, &TAssociateForm::AddRelationClick);
    connect(DeleteRelation, &QPushButton::clicked, this, &TAssociateForm::DeleteRelationClick);
    connect(AddMatch, &QPushButton::clicked, this, &TAssociateForm::AddMatchClick);
    connect(DeleteMatch, &QPushButton::clicked, this, &TAssociateForm::DeleteMatchClick);
    connect(MoveUp, &QPushButton::clicked, this, &TAssociateForm::MoveUpClick);
    connect(MoveDown, &QPushButton::clicked, this, &TAssociateForm::MoveDownClick);
    resize(560, 460);
}

// One section per system and master table. It has one key per detail table with "master>detail" as
// value. System "Stock" and master "Orders" give "StockOrdersAssoTable".
QString TAssociateForm::assoSection() const
{
    return sys() + leftTable() + QStringLiteral("AssoTable");
}

// Keyed by the detail table alone: keys are detail match fields and values master match fields.
QString TAssociateForm::homologySection() const
{
    return sys() + rightTable() + QStringLiteral("HomologyField");
}

// Only the master table decides the order list, so only this hook reloads it.
void TAssociateForm::leftTableChanged()
{
    const QStringList fields = tableColumns(this, leftTable(), ColumnFilter::Plain);
    refill(MasterField, fields);
    refill(MasterMatchField, fields);
    loadLists();
    loadOrder();
}

void TAssociateForm::rightTableChanged()
{
    const QStringList fields = tableColumns(this, rightTable(), ColumnFilter::Plain);
    refill(DetailField, fields);
    refill(DetailMatchField, fields);
    loadLists();
}

// The relation list shows the single value stored for the chosen detail table. The match list
// shows the whole match section as "detail=master" lines.
void TAssociateForm::loadLists()
{
    RelationList->clear();
    MatchList->clear();
    if (sys().isEmpty())
        return;
    const IniFile ini = dataIni();
    if (!leftTable().isEmpty() && !rightTable().isEmpty()) {
        const QString value = ini.readString(assoSection(), rightTable());
        if (!value.isEmpty())
            RelationList->addItem(value);
    }
    if (!rightTable().isEmpty())
        MatchList->addItems(ini.readSectionValues(homologySection()));
}

// The section's keys are the detail tables in file order, which the move buttons rearrange.
void TAssociateForm::loadOrder()
{
    OrderList->clear();
    if (!sys().isEmpty() && !leftTable().isEmpty())
        OrderList->addItems(dataIni().readSection(assoSection()));
}

// Table names are compared without regard to case, so "Orders" and "ORDERS" count as the same
// table.
bool TAssociateForm::pairRefused()
{
    if (leftTable().isEmpty() || rightTable().isEmpty())
        return refuse(QStringLiteral("主表或从表不能为空！  "));
    if (leftTable().compare(rightTable(), Qt::CaseInsensitive) == 0)
        return refuse(QStringLiteral("主表与从表不能是同一数据库表！  "));
    return false;
}

void TAssociateForm::AddRelationClick()
{
    if (pairRefused())
        return;
    const QString m = chosen(MasterField), d = chosen(DetailField);
    if (m.isEmpty() || d.isEmpty()) {
        refuse(QStringLiteral("没有选择关联字段！  "));
        return;
    }
    // All five names end up in a section name, key or value.
    if (!configNamesOk(this, {sys(), leftTable(), rightTable(), m, d}))
        return;
    IniFile ini = dataIni();
    ini.deleteKey(assoSection(), rightTable());
    // The value joins the two fields with ">": master "ID" and detail "OrderID" give "ID>OrderID".
    ini.writeString(assoSection(), rightTable(), m + QLatin1Char('>') + d);
    loadLists();
    loadOrder();
}

// This deletes the chosen pair's relation whether or not its line is selected. The order list is
// reloaded because the detail table's key is gone.
void TAssociateForm::DeleteRelationClick()
{
    if (pairRefused())
        return;
    dataIni().deleteKey(assoSection(), rightTable());
    RelationList->clear();
    loadOrder();
}

void TAssociateForm::AddMatchClick()
{
    if (pairRefused())
        return;
    const QString m = chosen(MasterMatchField), d = chosen(DetailMatchField);
    if (m.isEmpty() || d.isEmpty()) {
        refuse(QStringLiteral("没有选择关联字段！  "));
        return;
    }
    // The master table does not appear in the match section's name, so it is left out of the
    // check.
    if (!configNamesOk(this, {sys(), rightTable(), d, m}))
        return;
    dataIni().writeString(homologySection(), d, m);
    loadLists();
}

// Works without a master table, since the match section depends only on system and detail table.
void TAssociateForm::DeleteMatchClick()
{
    const QString key = selectedKey(MatchList);
    if (key.isEmpty() || rightTable().isEmpty())
        return;
    dataIni().deleteKey(homologySection(), key);
    dropSelected(MatchList);
}

void TAssociateForm::MoveUpClick()
{
    move(-1);
}

void TAssociateForm::MoveDownClick()
{
    move(1);
}

// Swaps the chosen key with its neighbour and rewrites the section in that order. With A, B, C and
// C chosen, moving up gives A, C, B and chooses row 1.
void TAssociateForm::move(int by)
{
    const int i = OrderList->currentRow();
    const int j = i + by;
    // Moving the first row up or the last row down ends here, as does a current row that is no
    // longer selected.
    if (i < 0 || !OrderList->currentItem()->isSelected() || j < 0 || j >= OrderList->count())
        return;
    QStringList keys;
    for (int r = 0; r < OrderList->count(); ++r)
        keys << OrderList->item(r)->text();
    keys.swapItemsAt(i, j);
    // One write: the values stay with their keys and the section where it is.
    dataIni().reorderSection(assoSection(), keys);
    loadOrder();
    // The same key stays chosen after the list is reloaded.
    OrderList->setCurrentRow(j);
}

// ---- reference --------------------------------------------------------------------

TOrientationForm::TOrientationForm(QWidget* parent)
    : TRelationForm(QStringLiteral("数据库表间引用关联设置"), QStringLiteral("主体表系统"), QStringLiteral("选择主体表"),
                    QStringLiteral("客体表系统"), QStringLiteral("选择客体表"), parent)
{
    // The reference chooser and its list take column 0. The match pair takes columns 1–2 with its
    // list below it.
    ReferenceField = addChooser(QStringLiteral("选择引用字段"), 0, 0);
    ReferenceList = addList(2, 0, 1, 1, QStringLiteral("增加引用"), &AddReference, QStringLiteral("删除引用"), &DeleteReference);
    addChooserPair(QStringLiteral("选择匹配字段"), 0, 1, &SubjectMatchField, QStringLiteral("主体表匹配字段"), &ObjectMatchField,
                   QStringLiteral("客体表匹配字段"));
    MatchList = addList(2, 1, 1, 2, QStringLiteral("增加匹配"), &AddMatch, QStringLiteral("删除匹配"), &DeleteMatch);

    connect(AddReference, &QPushButton::clicked, this, &TOrientationForm::AddReferenceClick);
    connect(DeleteReference, &QPushButton::clicked, this, &TOrientationForm::DeleteReferenceClick);
    connect(AddMatch, &QPushButton::clicked, this, &TOrientationForm::AddMatchClick);
    connect(DeleteMatch, &QPushButton::clicked, this, &TOrientationForm::DeleteMatchClick);
    resize(560, 360);
}

// The subject table feeds both the reference chooser and the subject match chooser.
void TOrientationForm::leftTableChanged()
{
    const QStringList fields = tableColumns(this, leftTable(), ColumnFilter::Plain);
    refill(ReferenceField, fields);
    refill(SubjectMatchField, fields);
    loadLists();
}

void TOrientationForm::rightTableChanged()
{
    refill(ObjectMatchField, tableColumns(this, rightTable(), ColumnFilter::Plain));
    loadLists();
}

// References are stored per subject table, as field=object table, and only those aimed at the
// chosen object table are listed, by field name. With "CustID=Customers" and object table
// "customers", "CustID" shows.
void TOrientationForm::loadLists()
{
    ReferenceList->clear();
    MatchList->clear();
    if (sys().isEmpty() || leftTable().isEmpty() || rightTable().isEmpty())
        return;
    const IniFile ini = dataIni();
    for (const QString& line : ini.readSectionValues(sys() + leftTable() + QStringLiteral("OrientationField"))) {
        const auto [key, value] = splitLine(line);
        if (value.compare(rightTable(), Qt::CaseInsensitive) == 0)
            ReferenceList->addItem(key);
    }
    // Matches have a section per table pair, shown as "subject=object" lines.
    MatchList->addItems(ini.readSectionValues(sys() + leftTable() + rightTable() + QStringLiteral("CitationField")));
}

bool TOrientationForm::pairRefused()
{
    if (leftTable().isEmpty() || rightTable().isEmpty())
        return refuse(QStringLiteral("主体表或客体表不能为空！  "));
    if (leftTable().compare(rightTable(), Qt::CaseInsensitive) == 0)
        return refuse(QStringLiteral("主体表或客体表不能是同一数据库表！  "));
    return false;
}

// This checks only that both tables are chosen, with its own message.
void TOrientationForm::AddReferenceClick()
{
    if (leftTable().isEmpty() || rightTable().isEmpty()) {
        refuse(QStringLiteral("没有选择数据库表！  "));
        return;
    }
    const QString field = chosen(ReferenceField);
    if (field.isEmpty()) {
        refuse(QStringLiteral("没有选择引用字段！  "));
        return;
    }
    if (!configNamesOk(this, {sys(), leftTable(), rightTable(), field}))
        return;
    // The key is the subject field, so each field holds a single object table in this section.
    dataIni().writeString(sys() + leftTable() + QStringLiteral("OrientationField"), field, rightTable());
    loadLists();
}

void TOrientationForm::DeleteReferenceClick()
{
    if (pairRefused())
        return;
    // Reference lines are bare field names, so the whole text is the key.
    const QString field = selectedText(ReferenceList);
    if (field.isEmpty())
        return;
    dataIni().deleteKey(sys() + leftTable() + QStringLiteral("OrientationField"), field);
    dropSelected(ReferenceList);
}

void TOrientationForm::AddMatchClick()
{
    if (pairRefused())
        return;
    const QString s = chosen(SubjectMatchField), o = chosen(ObjectMatchField);
    if (s.isEmpty() || o.isEmpty()) {
        refuse(QStringLiteral("没有选择匹配字段！  "));
        return;
    }
    if (!configNamesOk(this, {sys(), leftTable(), rightTable(), s, o}))
        return;
    dataIni().writeString(sys() + leftTable() + rightTable() + QStringLiteral("CitationField"), s, o);
    loadLists();
}

void TOrientationForm::DeleteMatchClick()
{
    // Needs both tables because the section name contains the pair.
    const QString key = selectedKey(MatchList);
    if (key.isEmpty() || leftTable().isEmpty() || rightTable().isEmpty())
        return;
    dataIni().deleteKey(sys() + leftTable() + rightTable() + QStringLiteral("CitationField"), key);
    dropSelected(MatchList);
}

// ---- summation --------------------------------------------------------------------

TSummationForm::TSummationForm(QWidget* parent)
    : TRelationForm(QStringLiteral("数据库表间汇总关联设置"), QStringLiteral("选择总和所在信息系统"),
                    QStringLiteral("选择总和所在数据库表"), QStringLiteral("选择累加所在信息系统"),
                    QStringLiteral("选择累加所在数据库表"), parent)
{
    // Both choosers offer only numeric columns, filled by the table-changed hooks.
    TotalField = addChooser(QStringLiteral("选择总和字段"), 0, 0);
    AccumulatedField = addChooser(QStringLiteral("选择累加字段"), 0, 1);
    PairList = addList(2, 0, 1, 2, QStringLiteral("增加关联"), &AddRelation, QStringLiteral("删除关联"), &DeleteRelation);
    connect(AddRelation, &QPushButton::clicked, this, &TSummationForm::AddRelationClick);
    connect(DeleteRelation, &QPushButton::clicked, this, &TSummationForm::DeleteRelationClick);
    resize(440, 340);
}

QString TSummationForm::section() const
{
    // Accumulating table first, then total table. System "Stock", totals in "Orders" and sums from
    // "Items" give "StockItemsOrdersSummationField".
    return sys() + rightTable() + leftTable() + QStringLiteral("SummationField");
}

void TSummationForm::leftTableChanged()
{
    refill(TotalField, tableColumns(this, leftTable(), ColumnFilter::Numeric));
    loadList();
}

void TSummationForm::rightTableChanged()
{
    refill(AccumulatedField, tableColumns(this, rightTable(), ColumnFilter::Numeric));
    loadList();
}

// Entries are stored as accumulated=total and shown the other way round. "Qty=TotalQty" appears as
// "TotalQty=Qty".
void TSummationForm::loadList()
{
    PairList->clear();
    if (sys().isEmpty() || leftTable().isEmpty() || rightTable().isEmpty())
        return;
    // total field = accumulated field
    for (const QString& line : dataIni().readSectionValues(section())) {
        const auto [key, value] = splitLine(line);
        PairList->addItem(value + QLatin1Char('=') + key);
    }
}

bool TSummationForm::pairRefused()
{
    if (leftTable().isEmpty() || rightTable().isEmpty())
        return refuse(QStringLiteral("总和数据库表或累加数据库表不能为空！  "));
    if (leftTable().compare(rightTable(), Qt::CaseInsensitive) == 0)
        return refuse(QStringLiteral("总和数据库表或累加数据库表不能是同一数据库表！  "));
    return false;
}

void TSummationForm::AddRelationClick()
{
    if (pairRefused())
        return;
    const QString total = chosen(TotalField), accumulated = chosen(AccumulatedField);
    if (total.isEmpty() || accumulated.isEmpty()) {
        refuse(QStringLiteral("没有选择关联字段！  "));
        return;
    }
    // The names are listed in the order they appear in the section name and entry.
    if (!configNamesOk(this, {sys(), rightTable(), leftTable(), accumulated, total}))
        return;
    dataIni().writeString(section(), accumulated, total);
    loadList();
}

void TSummationForm::DeleteRelationClick()
{
    if (pairRefused())
        return;
    const QString line = selectedText(PairList);
    if (line.isEmpty())
        return;
    // The line is total field = accumulated field; the key is the latter.
    dataIni().deleteKey(section(), splitLine(line).second);
    dropSelected(PairList);
}

// ---- add and subtract -------------------------------------------------------------

TAddAllayForm::TAddAllayForm(QWidget* parent)
    : TRelationForm(QStringLiteral("数据库表间增减关联设置"), QStringLiteral("主体表系统"), QStringLiteral("选择主体表"),
                    QStringLiteral("客体表系统"), QStringLiteral("选择客体表"), parent),
      kind(QStringLiteral("Add"))
{
    // The radio pair chooses which kind of section, "Add" or "Allay", every list and write uses.
    auto* type = new QGroupBox(this);
    auto* th = new QHBoxLayout(type);
    AddButton = new QRadioButton(QStringLiteral("增量关联"), type);
    AllayButton = new QRadioButton(QStringLiteral("减量关联"), type);
    AddButton->setChecked(true);
    th->addWidget(AddButton);
    th->addWidget(AllayButton);
    th->addStretch();
    body->addWidget(type, 0, 0, 1, 2);

    // The key pair takes rows 1–2 and the relation pair rows 3–4, with their list on row 5. The
    // match pair and its list fill columns 2–3.
    addChooserPair(QStringLiteral("选择关键字段"), 1, 0, &SubjectKeyField, QStringLiteral("主体表关键字段"), &ObjectKeyField,
                   QStringLiteral("客体表关键字段"));
    addChooserPair(QStringLiteral("选择关联字段"), 3, 0, &SubjectField, QStringLiteral("主体表关联字段"), &ObjectField,
                   QStringLiteral("客体表关联字段"));
    RelationList = addList(5, 0, 1, 2, QStringLiteral("增加关联"), &AddRelation, QStringLiteral("删除关联"), &DeleteRelation);
    addChooserPair(QStringLiteral("选择匹配字段"), 1, 2, &SubjectMatchField, QStringLiteral("主体表匹配字段"), &ObjectMatchField,
                   QStringLiteral("客体表匹配字段"));
    MatchList = addList(3, 2, 3, 2, QStringLiteral("增加匹配"), &AddMatch, QStringLiteral("删除匹配"), &DeleteMatch);

    // The relation type applies at once: the lists show its entries and the
    // next add or delete goes to its sections.
    connect(AddButton, &QRadioButton::toggled, this, [this](bool add) {
        // `toggled` fires on AddButton whether it turns on or off, so picking either radio button
        // switches the kind.
        kind = add ? QStringLiteral("Add") : QStringLiteral("Allay");
        loadLists();
    });
    connect(AddRelation, &QPushButton::clicked, this, &TAddAllayForm::AddRelationClick);
    connect(DeleteRelation, &QPushButton::clicked, this, &TAddAllayForm::DeleteRelationClick);
    connect(AddMatch, &QPushButton::clicked, this, &TAddAllayForm::AddMatchClick);
    connect(DeleteMatch, &QPushButton::clicked, this, &TAddAllayForm::DeleteMatchClick);
    resize(640, 420);
}

QString TAddAllayForm::section(const QString& suffix) const
{
    // System "Stock", subject "Sales" and kind "Add" with suffix "Field" give
    // "StockSalesAddField".
    return sys() + leftTable() + kind + suffix;
}

void TAddAllayForm::leftTableChanged()
{
    const QStringList plain = tableColumns(this, leftTable(), ColumnFilter::Plain);
    refill(SubjectKeyField, plain);
    refill(SubjectMatchField, plain);
    // Relation fields are limited to numeric and date columns. Key and match fields may be any
    // plain column.
    refill(SubjectField, tableColumns(this, leftTable(), ColumnFilter::NumericOrDate));
    loadLists();
}

void TAddAllayForm::rightTableChanged()
{
    const QStringList plain = tableColumns(this, rightTable(), ColumnFilter::Plain);
    refill(ObjectKeyField, plain);
    refill(ObjectMatchField, plain);
    refill(ObjectField, tableColumns(this, rightTable(), ColumnFilter::NumericOrDate));
    loadLists();
}

// Relations are stored per subject table as "field=object.objectfield". Only those whose object
// part matches the chosen object table, case aside, are listed as "field=objectfield".
// "Qty=Store.Amount" with object table "Store" shows "Qty=Amount".
void TAddAllayForm::loadLists()
{
    RelationList->clear();
    MatchList->clear();
    if (sys().isEmpty() || leftTable().isEmpty() || rightTable().isEmpty())
        return;
    const IniFile ini = dataIni();
    for (const QString& line : ini.readSectionValues(section(QStringLiteral("Field")))) {
        const auto [key, value] = splitLine(line);
        const int dot = value.indexOf(QLatin1Char('.'));
        // A value without a dot is compared whole and shown with nothing after "=".
        const QString object = dot < 0 ? value : value.left(dot);
        if (object.compare(rightTable(), Qt::CaseInsensitive) == 0)
            RelationList->addItem(key + QLatin1Char('=') + (dot < 0 ? QString() : value.mid(dot + 1)));
    }
    MatchList->addItems(ini.readSectionValues(sys() + leftTable() + rightTable() + kind + QStringLiteral("SameField")));
}

bool TAddAllayForm::pairRefused()
{
    if (leftTable().isEmpty() || rightTable().isEmpty())
        return refuse(QStringLiteral("主体表或客体表不能为空！  "));
    if (leftTable().compare(rightTable(), Qt::CaseInsensitive) == 0)
        return refuse(QStringLiteral("主体表或客体表不能是同一数据库表！  "));
    return false;
}

// This checks each table on its own with separate messages, and makes no same-table check.
void TAddAllayForm::AddRelationClick()
{
    if (leftTable().isEmpty()) {
        refuse(QStringLiteral("没有选择主体数据库表！  "));
        return;
    }
    if (rightTable().isEmpty()) {
        refuse(QStringLiteral("没有选择客体数据库表！  "));
        return;
    }
    const QString sk = chosen(SubjectKeyField), ok = chosen(ObjectKeyField);
    const QString sf = chosen(SubjectField), of = chosen(ObjectField);
    if (sk.isEmpty() || ok.isEmpty() || sf.isEmpty() || of.isEmpty()) {
        refuse(QStringLiteral("没有选择关联字段！  "));
        return;
    }
    if (!configNamesOk(this, {sys(), leftTable(), rightTable(), sf, of, sk, ok}))
        return;
    IniFile ini = dataIni();
    // Example: subject field "Qty", object "Store" and field "Amount" store "Qty=Store.Amount".
    ini.writeString(section(QStringLiteral("Field")), sf, rightTable() + QLatin1Char('.') + of);
    // Keyed by the object table, so all relations from this subject to that table share one
    // key-field entry, such as "Store=ID>SaleID".
    ini.writeString(section(QStringLiteral("KeyField")), rightTable(), sk + QLatin1Char('>') + ok);
    loadLists();
}

void TAddAllayForm::DeleteRelationClick()
{
    if (pairRefused())
        return;
    const QString key = selectedKey(RelationList);
    if (key.isEmpty())
        return;
    // The key fields towards the object table go with the relation; a
    // remaining relation towards it needs "增加关联" again for its keys.
    IniFile ini = dataIni();
    ini.deleteKey(section(QStringLiteral("Field")), key);
    // This runs under the current kind, so only that kind's key fields go.
    ini.deleteKey(section(QStringLiteral("KeyField")), rightTable());
    dropSelected(RelationList);
}

void TAddAllayForm::AddMatchClick()
{
    if (pairRefused())
        return;
    const QString s = chosen(SubjectMatchField), o = chosen(ObjectMatchField);
    if (s.isEmpty() || o.isEmpty()) {
        refuse(QStringLiteral("没有选择匹配字段！  "));
        return;
    }
    if (!configNamesOk(this, {sys(), leftTable(), rightTable(), s, o}))
        return;
    // Match entries belong to the table pair and the current kind.
    dataIni().writeString(sys() + leftTable() + rightTable() + kind + QStringLiteral("SameField"), s, o);
    loadLists();
}

// Needs both tables because the section name contains the pair and the kind.
void TAddAllayForm::DeleteMatchClick()
{
    const QString key = selectedKey(MatchList);
    if (key.isEmpty() || leftTable().isEmpty() || rightTable().isEmpty())
        return;
    dataIni().deleteKey(sys() + leftTable() + rightTable() + kind + QStringLiteral("SameField"), key);
    dropSelected(MatchList);
}

// ---- query relation ---------------------------------------------------------------

TQueryAssoForm::TQueryAssoForm(QWidget* parent)
    : TRelationForm(QStringLiteral("数据库表间查询关联设置"), QStringLiteral("选择条件数据库表所在信息系统"),
                    QStringLiteral("选择查询条件数据库表"), QStringLiteral("选择查询数据库表所在信息系统"),
                    QStringLiteral("选择查询数据库表"), parent)
{
    // The condition field comes from the condition table. The query table is only chosen, and its
    // fields are not offered.
    ConditionField = addChooser(QStringLiteral("选择查询条件字段"), 0, 0);
    RelationList = addList(2, 0, 1, 2, QStringLiteral("增加关联"), &AddRelation, QStringLiteral("删除关联"), &DeleteRelation);
    connect(AddRelation, &QPushButton::clicked, this, &TQueryAssoForm::AddRelationClick);
    connect(DeleteRelation, &QPushButton::clicked, this, &TQueryAssoForm::DeleteRelationClick);
    resize(440, 340);
}

void TQueryAssoForm::leftTableChanged()
{
    refill(ConditionField, tableColumns(this, leftTable(), ColumnFilter::Plain));
    loadList();
}

// The list depends only on the condition table, so a new query table needs no reload.
void TQueryAssoForm::rightTableChanged() {}

void TQueryAssoForm::loadList()
{
    RelationList->clear();
    // This section name carries no system, so the same condition table shares it across systems.
    if (!leftTable().isEmpty())
        RelationList->addItems(dataIni().readSectionValues(leftTable() + QStringLiteral("QueryAsso")));
}

void TQueryAssoForm::AddRelationClick()
{
    if (leftTable().isEmpty() || rightTable().isEmpty()) {
        refuse(QStringLiteral("条件数据库表或查询数据库表不能为空！  "));
        return;
    }
    if (leftTable().compare(rightTable(), Qt::CaseInsensitive) == 0) {
        refuse(QStringLiteral("条件数据库表与查询数据库表不能是同一数据库表！  "));
        return;
    }
    const QString field = chosen(ConditionField);
    if (field.isEmpty()) {
        refuse(QStringLiteral("没有选择关联字段！  "));
        return;
    }
    // No system is checked, since none goes into the section.
    if (!configNamesOk(this, {leftTable(), rightTable(), field}))
        return;
    // Keyed by the query table, so a condition table holds one condition field per query table.
    dataIni().writeString(leftTable() + QStringLiteral("QueryAsso"), rightTable(), field);
    loadList();
}

// Needs only the condition table, since the key comes from the selected line.
void TQueryAssoForm::DeleteRelationClick()
{
    if (leftTable().isEmpty()) {
        refuse(QStringLiteral("条件数据库表不能为空！  "));
        return;
    }
    const QString key = selectedKey(RelationList);
    if (key.isEmpty())
        return;
    dataIni().deleteKey(leftTable() + QStringLiteral("QueryAsso"), key);
    dropSelected(RelationList);
}

} // namespace tess
