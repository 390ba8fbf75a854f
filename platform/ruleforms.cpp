/*
 * Implements the rule editors and two table-setting dialogs. TRuleForm gives three editors
 * (formulas, automatic numbering and duplicate-value warnings) the same flow: choosing a system
 * refills the table chooser, and choosing a table calls tableChosen. That call lets the editor
 * fill its field chooser, then reloads the list from that editor's section of the data ini. 确定
 * writes one field's entry into the section and reloads the list, while 删除 removes the selected
 * entry's key at once, so nothing waits to be saved. TShowTableForm stores a 1/0 flag per table
 * under TableVisite, and TPublicTableForm copies one table's entry from one system's "Table"
 * section to another's.
 */
#include "platform/ruleforms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "common/paths.h"

namespace tess {

namespace {

const QString kDone = QStringLiteral("设置完成！  ");
const QString kDoneCaption = QStringLiteral("设置完成  ");
const QString kHint = QStringLiteral("提示信息  ");

// Returns an empty string when nothing is selected (index -1), so callers test isEmpty() instead
// of the index; an emptied chooser counts as no choice.
QString chosen(QComboBox* box)
{
    return box->currentIndex() < 0 ? QString() : box->currentText();
}

// Maps a list line back to its ini key: the text before the first "=", or the whole line when it
// has none. For example, "Total=Price*Qty" gives "Total".
QString keyOfLine(const QString& line)
{
    const int eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? line : line.left(eq);
}

} // namespace

// The seven numbering styles offered by the automatic-numbering editor; the chosen style is stored
// as its text, so this order only sets the display order.
QStringList numberingStyles()
{
    return {QStringLiteral("连续编号"),     QStringLiteral("年连续编号"),     QStringLiteral("年月连续编号"),
            QStringLiteral("年月日连续编号"), QStringLiteral("年分类编号"),     QStringLiteral("年月分类编号"),
            QStringLiteral("年月日分类编号")};
}

// ---- the shape of the first three ----------------------------------------------------

TRuleForm::TRuleForm(const QString& caption, const QString& fieldLabel, QWidget* parent) : QDialog(parent)
{
    applyWindowFont(this);
    setWindowTitle(caption);
    SystemBox = new QComboBox(this);
    TableBox = new QComboBox(this);
    FieldBox = new QComboBox(this);
    for (QComboBox* b : {SystemBox, TableBox, FieldBox})
        b->setMinimumWidth(150);
    SystemBox->setAccessibleName(QStringLiteral("选择信息系统"));
    TableBox->setAccessibleName(QStringLiteral("选择数据库表"));
    FieldBox->setAccessibleName(fieldLabel);
    ListBox1 = new QListWidget(this);
    OkButton = new QPushButton(QStringLiteral("确定"), this);
    CloseButton = new QPushButton(QStringLiteral("关闭"), this);
    NewButton = new QPushButton(QStringLiteral("新建"), this);
    DeleteButton = new QPushButton(QStringLiteral("删除"), this);
    refill(SystemBox, informationSystems());

    auto* g = new QGridLayout;
    g->addWidget(new QLabel(QStringLiteral("选择信息系统"), this), 0, 0);
    g->addWidget(SystemBox, 1, 0);
    g->addWidget(new QLabel(QStringLiteral("选择数据库表"), this), 0, 1);
    g->addWidget(TableBox, 1, 1);
    g->addWidget(new QLabel(fieldLabel, this), 2, 0);
    g->addWidget(FieldBox, 3, 0);
    extra = new QGridLayout;
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {OkButton, NewButton, DeleteButton, CloseButton})
        buttons->addWidget(b);
    auto* v = new QVBoxLayout(this);
    v->addLayout(g);
    v->addLayout(extra);
    v->addWidget(ListBox1, 1);
    v->addLayout(buttons);

    // A new system refills the table chooser, and tableChosen is then called so the field chooser
    // and list match the table now shown.
    connect(SystemBox, &QComboBox::currentIndexChanged, this, [this] {
        refill(TableBox, systemTables(system(), false));
        tableChosen();
    });
    connect(TableBox, &QComboBox::currentIndexChanged, this, [this] { tableChosen(); });
    connect(OkButton, &QPushButton::clicked, this, [this] { OkButtonClick(); });
    connect(NewButton, &QPushButton::clicked, this, [this] { NewButtonClick(); });
    connect(DeleteButton, &QPushButton::clicked, this, &TRuleForm::DeleteButtonClick);
    // 关闭 only closes: every entry was already written when 确定 or 删除 was pressed.
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
}

QString TRuleForm::system() const
{
    return chosen(SystemBox);
}

QString TRuleForm::table() const
{
    return chosen(TableBox);
}

QString TRuleForm::field() const
{
    return chosen(FieldBox);
}

// Fields are loaded before the list, because a list's formula lines are matched against the field
// chooser when selected.
void TRuleForm::tableChosen()
{
    loadFields(definedFields(table()));
    loadList();
}

// With no table chosen the list stays empty instead of reading a section built from an empty table
// name.
void TRuleForm::loadList()
{
    ListBox1->clear();
    if (!table().isEmpty())
        ListBox1->addItems(dataIni().readSectionValues(section()));
}

void TRuleForm::DeleteButtonClick()
{
    QListWidgetItem* it = ListBox1->currentItem();
    // Needs a current item that is also selected, and a table, since the section name is built
    // from the table.
    if (!it || !it->isSelected() || table().isEmpty())
        return;
    // The key is removed from the ini, then the row is dropped in place without rereading the
    // section.
    dataIni().deleteKey(section(), keyOfLine(it->text()));
    delete ListBox1->takeItem(ListBox1->row(it));
}

void TRuleForm::done(const QString& text, const QString& caption)
{
    message(this, text, caption);
}

// ---- formulas ---------------------------------------------------------------------

TFormulaForm::TFormulaForm(QWidget* parent) : TRuleForm(QStringLiteral("计算公式设置"), QStringLiteral("结果字段"), parent)
{
    MainMenu1 = new QMenuBar(this);
    FieldMenu = MainMenu1->addMenu(QStringLiteral("插入字段"));
    OperatorMenu = MainMenu1->addMenu(QStringLiteral("插入运算符"));
    BracketMenu = MainMenu1->addMenu(QStringLiteral("插入括号"));
    DigitMenu = MainMenu1->addMenu(QStringLiteral("插入数字"));
    FunctionMenu = MainMenu1->addMenu(QStringLiteral("插入函数"));
    layout()->setMenuBar(MainMenu1);
    // Each menu action appends its fixed text to the end of the expression; the text is captured
    // by value, so it outlives the loop variables.
    auto add = [this](QMenu* m, const QString& caption, const QString& text) {
        connect(m->addAction(caption), &QAction::triggered, this, [this, text] { append(text); });
    };
    // Captions and inserted text differ: the menu shows padded operators, while only the bare
    // symbol is appended.
    const QList<QPair<QString, QString>> operators{
        {QStringLiteral(" + "), QStringLiteral("+")}, {QStringLiteral(" -"), QStringLiteral("-")},
        {QStringLiteral(" *"), QStringLiteral("*")},  {QStringLiteral(" /"), QStringLiteral("/")}};
    for (const auto& [caption, text] : operators)
        add(OperatorMenu, caption, text);
    add(BracketMenu, QStringLiteral("("), QStringLiteral("("));
    add(BracketMenu, QStringLiteral(")"), QStringLiteral(")"));
    for (int d = 0; d <= 9; ++d)
        add(DigitMenu, QString::number(d), QString::number(d));
    // Functions are inserted as templates whose x and y the user must replace by hand.
    const QList<QPair<QString, QString>> functions{
        {QStringLiteral("绝对值"), QStringLiteral("ABS(x)")},   {QStringLiteral("指数"), QStringLiteral("EXP(x)")},
        {QStringLiteral("化整数"), QStringLiteral("FLOOR(x)")}, {QStringLiteral("自然对数"), QStringLiteral("LOG(x)")},
        {QStringLiteral("平方根"), QStringLiteral("SQRT(x)")},  {QStringLiteral("n次方"), QStringLiteral("POWER(x,y)")}};
    for (const auto& [caption, text] : functions)
        add(FunctionMenu, caption, text);

    Expression = new QLineEdit(this);
    Expression->setObjectName(QStringLiteral("Expression"));
    Expression->setAccessibleName(QStringLiteral("表达式"));
    extra->addWidget(new QLabel(QStringLiteral("表达式"), this), 0, 0, 1, 2);
    extra->addWidget(new QLabel(QStringLiteral("="), this), 1, 0);
    extra->addWidget(Expression, 1, 1, Qt::AlignLeft);
    extra->setColumnStretch(1, 1);

    // Another result field starts a new expression; a line of the list
    // brings its formula back for changing.
    connect(FieldBox, &QComboBox::currentIndexChanged, this, [this] { Expression->clear(); });
    // Selecting a line shows its formula again: the key picks the result field and the text after
    // the first "=" fills the expression. For example, "Total=Price*Qty" selects Total and shows
    // "Price*Qty". The blocker keeps FieldBox's handler from clearing the expression just set; a
    // key not in the chooser gives findText -1 and clears the field.
    connect(ListBox1, &QListWidget::currentTextChanged, this, [this](const QString& line) {
        if (line.isEmpty())
            return;
        const int eq = line.indexOf(QLatin1Char('='));
        {
            const QSignalBlocker block(FieldBox);
            FieldBox->setCurrentIndex(FieldBox->findText(keyOfLine(line)));
        }
        Expression->setText(eq < 0 ? QString() : line.mid(eq + 1));
    });
    resize(520, 380);
}

void TFormulaForm::resizeEvent(QResizeEvent* e)
{
    TRuleForm::resizeEvent(e);
    // The expression box follows the dialog width minus 194 pixels, with a floor of 60; at the
    // initial 520 it is 326 wide.
    Expression->setFixedWidth(qMax(60, e->size().width() - 194));
}

QString TFormulaForm::section() const
{
    // Formulas are kept per system and table, while the numbering and duplicate rules use the
    // table name alone, so a table name in two systems shares those two.
    return system() + table() + QStringLiteral("Formula");
}

// Only 结果型 fields can take a formula, but both 结果型 and 计算型 fields can be inserted into one. The
// menu is cleared first so a previous table's fields do not remain.
void TFormulaForm::loadFields(const QList<DefinedField>& rows)
{
    QStringList results;
    FieldMenu->clear();
    for (const DefinedField& r : rows) {
        if (r.ctype == QStringLiteral("结果型"))
            results << r.name;
        if (r.ctype == QStringLiteral("结果型") || r.ctype == QStringLiteral("计算型")) {
            const QString name = r.name;
            connect(FieldMenu->addAction(name), &QAction::triggered, this, [this, name] { append(name); });
        }
    }
    refill(FieldBox, results);
    Expression->clear();
}

void TFormulaForm::append(const QString& text)
{
    Expression->setText(Expression->text() + text);
}

// Checks run in order: result field, non-blank expression, then valid names. Writing the field's
// key replaces any formula it already had, and the list is reloaded to show it.
void TFormulaForm::OkButtonClick()
{
    if (field().isEmpty()) {
        message(this, QStringLiteral("没有设置结果字段！  "), QStringLiteral("没有设置结果字段  "));
        return;
    }
    const QString expression = Expression->text().trimmed();
    if (expression.isEmpty()) {
        message(this, QStringLiteral("没有设置公式！  "), QStringLiteral("没有设置公式  "));
        return;
    }
    if (!configNamesOk(this, {system(), table(), field()}))
        return;
    dataIni().writeString(section(), field(), expression);
    loadList();
    done(kDone, kDoneCaption);
}

void TFormulaForm::NewButtonClick()
{
    Expression->clear();
}

// ---- automatic numbering ----------------------------------------------------------

TAutoIDForm::TAutoIDForm(QWidget* parent) : TRuleForm(QStringLiteral("自动编号设置"), QStringLiteral("自动编号字段"), parent)
{
    StyleBox = new QComboBox(this);
    StyleBox->addItems(numberingStyles());
    PrefixEdit = new QLineEdit(this);
    StyleBox->setAccessibleName(QStringLiteral("自动编号样式"));
    PrefixEdit->setAccessibleName(QStringLiteral("自动编号前缀"));
    extra->addWidget(new QLabel(QStringLiteral("自动编号样式"), this), 0, 0);
    extra->addWidget(StyleBox, 1, 0);
    extra->addWidget(new QLabel(QStringLiteral("自动编号前缀"), this), 0, 1);
    extra->addWidget(PrefixEdit, 1, 1);
    resize(420, 360);
}

QString TAutoIDForm::section() const
{
    return table() + QStringLiteral("AutoID");
}

// Only 字符型 fields can be numbered automatically.
void TAutoIDForm::loadFields(const QList<DefinedField>& rows)
{
    QStringList names;
    for (const DefinedField& r : rows)
        if (r.dtype == QStringLiteral("字符型"))
            names << r.name;
    refill(FieldBox, names);
}

void TAutoIDForm::OkButtonClick()
{
    if (field().isEmpty()) {
        message(this, QStringLiteral("没有设置自动编号字段！  "), kHint);
        return;
    }
    const QString prefix = PrefixEdit->text();
    // The runtime splits the rule at its first "+": a "+" in the prefix
    // would make the rest an unknown style, and the field empty.
    if (prefix.contains(QLatin1Char('+'))) {
        message(this, QStringLiteral("自动编号前缀中不能有“+”！  "), kHint);
        return;
    }
    if (!configNamesOk(this, {table(), field()}))
        return;
    const QString style = StyleBox->currentText();
    // Without a prefix only the style is stored; otherwise prefix, "+" and style. For example,
    // prefix INV with 年连续编号 gives "INV+年连续编号".
    dataIni().writeString(section(), field(), prefix.isEmpty() ? style : prefix + QLatin1Char('+') + style);
    loadList();
    done(kDone, kDoneCaption);
}

void TAutoIDForm::NewButtonClick()
{
    // 新建 clears only the prefix; the field and style stay as chosen.
    PrefixEdit->clear();
}

// ---- duplicate-value warning ------------------------------------------------------

TRepeatNameForm::TRepeatNameForm(QWidget* parent)
    : TRuleForm(QStringLiteral("字段值重名提示设置"), QStringLiteral("重名提示字段"), parent)
{
    resize(420, 340);
}

QString TRepeatNameForm::section() const
{
    return table() + QStringLiteral("RepeatName");
}

void TRepeatNameForm::loadFields(const QList<DefinedField>& rows)
{
    QStringList names;
    for (const DefinedField& r : rows)
        names << r.name;
    refill(FieldBox, names);
}

// Reads the section with readSection rather than readSectionValues; a line without "=" is still
// deleted correctly, because keyOfLine then returns the whole line.
void TRepeatNameForm::loadList()
{
    ListBox1->clear();
    if (!table().isEmpty())
        ListBox1->addItems(dataIni().readSection(section()));
}

void TRepeatNameForm::OkButtonClick()
{
    if (field().isEmpty()) {
        message(this, QStringLiteral("没有设置重名提示字段！  "), kHint);
        return;
    }
    if (!configNamesOk(this, {table(), field()}))
        return;
    // Key and value are both the field name; the entry's presence is the rule.
    dataIni().writeString(section(), field(), field());
    loadList();
    done(kDone, kDoneCaption);
}

void TRepeatNameForm::NewButtonClick()
{
    // 新建 clears the field choice, so 确定 refuses until a field is picked again.
    FieldBox->setCurrentIndex(-1);
}

// ---- table display ----------------------------------------------------------------

TShowTableForm::TShowTableForm(QWidget* parent) : QDialog(parent)
{
    applyWindowFont(this);
    setWindowTitle(QStringLiteral("设置数据库表显示与否"));
    SystemBox = new QComboBox(this);
    SystemBox->setAccessibleName(QStringLiteral("信息系统"));
    refill(SystemBox, informationSystems());
    CheckList = new QListWidget(this);
    CheckList->setAccessibleName(QStringLiteral("数据库表"));
    OkButton = new QPushButton(QStringLiteral("确定"), this);
    CloseButton = new QPushButton(QStringLiteral("关闭"), this);
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("信息系统"), this));
    v->addWidget(SystemBox);
    v->addWidget(new QLabel(QStringLiteral("数据库表"), this));
    v->addWidget(CheckList, 1);
    auto* h = new QHBoxLayout;
    h->addStretch();
    h->addWidget(OkButton);
    h->addWidget(CloseButton);
    v->addLayout(h);
    // Each table shows how it is set now, so that 确定 changes only what
    // the user changed.
    connect(SystemBox, &QComboBox::currentIndexChanged, this, [this] {
        CheckList->clear();
        const IniFile ini = dataIni();
        for (const QString& t : systemTables(chosen(SystemBox), false)) {
            auto* it = new QListWidgetItem(t, CheckList);
            it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
            it->setCheckState(ini.readBool(QStringLiteral("TableVisite"), t, true) ? Qt::Checked : Qt::Unchecked);
        }
    });
    connect(OkButton, &QPushButton::clicked, this, &TShowTableForm::OkButtonClick);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
    resize(300, 360);
}

// Every listed name is checked before anything is written, so a refusal writes nothing.
void TShowTableForm::OkButtonClick()
{
    QStringList names;
    for (int i = 0; i < CheckList->count(); ++i)
        names << CheckList->item(i)->text();
    if (!configNamesOk(this, names))
        return;
    IniFile ini = dataIni();
    // Writes a flag for every listed table, unchanged ones included, with "1" for checked and "0"
    // otherwise.
    for (int i = 0; i < CheckList->count(); ++i)
        ini.writeString(QStringLiteral("TableVisite"), CheckList->item(i)->text(),
                        CheckList->item(i)->checkState() == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0"));
    message(this, QStringLiteral("设置完毕！  "), QStringLiteral("警告  "));
}

// ---- shared tables ----------------------------------------------------------------

TPublicTableForm::TPublicTableForm(QWidget* parent) : QDialog(parent)
{
    applyWindowFont(this);
    setWindowTitle(QStringLiteral("设置共用数据库表"));
    SourceSystem = new QComboBox(this);
    TargetSystem = new QComboBox(this);
    TableBox = new QComboBox(this);
    SourceSystem->setAccessibleName(QStringLiteral("选择原信息系统"));
    TargetSystem->setAccessibleName(QStringLiteral("选择现信息系统"));
    TableBox->setAccessibleName(QStringLiteral("选择共享数据库表"));
    const QStringList systems = informationSystems();
    refill(SourceSystem, systems);
    refill(TargetSystem, systems);
    OkButton = new QPushButton(QStringLiteral("确定"), this);
    CancelButton = new QPushButton(QStringLiteral("取消"), this);
    auto* g = new QGridLayout(this);
    g->addWidget(new QLabel(QStringLiteral("选择原信息系统"), this), 0, 0);
    g->addWidget(SourceSystem, 1, 0);
    g->addWidget(new QLabel(QStringLiteral("选择共享数据库表"), this), 2, 0);
    g->addWidget(TableBox, 3, 0);
    g->addWidget(new QLabel(QStringLiteral("选择现信息系统"), this), 0, 1);
    g->addWidget(TargetSystem, 1, 1);
    auto* h = new QHBoxLayout;
    h->addStretch();
    h->addWidget(OkButton);
    h->addWidget(CancelButton);
    g->addLayout(h, 4, 0, 1, 2);
    // The shared-table chooser lists the source system's tables only.
    connect(SourceSystem, &QComboBox::currentIndexChanged, this,
            [this] { refill(TableBox, systemTables(chosen(SourceSystem), false)); });
    connect(OkButton, &QPushButton::clicked, this, &TPublicTableForm::OkButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    resize(360, 160);
}

void TPublicTableForm::OkButtonClick()
{
    const QString caption = QStringLiteral("注意  ");
    const QString source = chosen(SourceSystem), target = chosen(TargetSystem), table = chosen(TableBox);
    if (source.isEmpty()) {
        message(this, QStringLiteral("原信息系统不能为空！  "), caption);
        return;
    }
    if (table.isEmpty()) {
        message(this, QStringLiteral("共享数据库表不能为空！  "), caption);
        return;
    }
    // Systems are compared case-insensitively, so two names differing only in case count as the
    // same system. An empty target passes this test whenever a source is set, and is refused next.
    if (source.compare(target, Qt::CaseInsensitive) == 0) {
        message(this, QStringLiteral("原信息系统不能与现信息系统是同一信息系统！  "), caption);
        return;
    }
    if (target.isEmpty()) {
        message(this, QStringLiteral("现信息系统不能为空！  "), caption);
        return;
    }
    if (!configNamesOk(this, {target, table}))
        return;
    // A table defined by an SQL statement stays one in the other system.
    IniFile ini = dataIni();
    // A source value of "True" or "False" marks a table defined by an SQL statement and is copied
    // unchanged. Any other value makes the target entry's value the table name itself, e.g.
    // Orders=Orders.
    const QString kind = ini.readString(source + QStringLiteral("Table"), table);
    const bool sqlTable = kind == QLatin1String("True") || kind == QLatin1String("False");
    ini.writeString(target + QStringLiteral("Table"), table, sqlTable ? kind : table);
    // The dialog closes after one table is shared; sharing another means opening it again.
    accept();
}

} // namespace tess
