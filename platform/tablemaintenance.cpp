/*
 * Changes tables that already exist and the configuration entries that describe them, through free
 * functions and three dialogs that call them. The free functions do the work: they edit the data
 * ini's sections, whose names are built as system + table + suffix, and run DDL on the connection
 * while keeping the definition table t + "b" in step, with ID equal to the column's 1-based
 * position. Each dialog reads its controls, calls a function, then reloads what it shows from the
 * ini or the "b" table. Most handlers run through guardedRun, so a thrown Error becomes a message
 * box and the dialog stays open.
 */
#include "platform/tablemaintenance.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>

#include "common/connection.h"
#include "common/definitions.h"
#include "common/errors.h"
#include "common/modal.h"
#include "common/paths.h"
#include "common/prompts.h"
#include "common/sqllex.h"
#include "common/sqltext.h"

namespace tess {

namespace {

// Section listing the systems; each system s keeps its tables as keys of section s + "Table".
const QString kSysName = QStringLiteral("SysName");

// Splits at the first '=': "Orders=x" gives "Orders", "a=b=c" gives "a", and a line with no '=' is
// its own key.
QString keyOf(const QString& line)
{
    const int eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? line : line.left(eq);
}

// The part after the first '=': "a=b=c" gives "b=c"; a line with no '=' gives an empty value.
QString valueOf(const QString& line)
{
    const int eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.mid(eq + 1);
}

// Table and column names are spliced into statement text because they cannot be bound, so each one
// passes this first; the lexer's reason is thrown when it gives one, otherwise a generic message
// naming the value.
void checkIdentifier(const QString& name)
{
    QString why;
    if (!sql::isBareIdentifier(name, &why))
        throw Error(why.isEmpty() ? QStringLiteral("“%1”不能用作名称。  ").arg(name) : why);
}

// The two styles whose field needs option text; every options check and the memo's enabled state
// go through this.
bool isDropDown(const QString& style)
{
    return style == QStringLiteral("单选下拉框") || style == QStringLiteral("多选下拉框");
}

// Guards a handler: an Error becomes the engine's message, the window stays.
template <typename F>
void guardedRun(QWidget* w, F&& f)
{
    try {
        f();
    } catch (const Error& e) {
        // Only Error is caught here; any other exception leaves the handler.
        message(w, e.text(), QStringLiteral("警告  "), Buttons::Ok, Icon::Error);
    }
}

// Each constructor calls this before it connects currentTextChanged, so filling the box runs no
// handler; index -1 leaves no system chosen until the user picks one.
void fillSystems(QComboBox* box)
{
    box->clear();
    box->addItems(dataIni().readSection(kSysName));
    box->setCurrentIndex(-1);
}

// The table chooser after a system was chosen: its tables, none chosen.
void fillTables(QComboBox* tables, const QString& system)
{
    // Blocked so that neither clear() nor the first item that addItems makes current reaches the
    // table handler; each caller resets its own view after this.
    const QSignalBlocker block(tables);
    tables->clear();
    tables->addItems(dataIni().readSection(system + QStringLiteral("Table")));
    tables->setCurrentIndex(-1);
}

} // namespace

// ---- operations ------------------------------------------------------------------

void deleteTable(Connection& c, const QString& sys, const QString& t)
{
    // The database first: when a drop fails, the configuration still names
    // what is there.
    const bool hasData = c.hasTable(t), hasDefs = c.hasTable(t + QLatin1Char('b'));
    // Only when something will be dropped is the name checked; a table missing from the database
    // still has its entries removed below.
    if (hasData || hasDefs) {
        checkIdentifier(t);
        // Both drops run inside the connection's write lock for t, so the data table and its "b"
        // definitions table go together.
        c.withWriteLock(t, [&] {
            if (hasData)
                c.exec(QStringLiteral("DROP Table ") + t);
            if (hasDefs)
                c.exec(QStringLiteral("DROP Table ") + t + QLatin1Char('b'));
        });
    }
    IniFile ini = dataIni();
    // Sections keyed by this system and table; QueryAsso is keyed by the table alone.
    ini.eraseSection(sys + t + QStringLiteral("AssoTable"));
    ini.eraseSection(sys + t + QStringLiteral("HomologyField"));
    ini.eraseSection(t + QStringLiteral("QueryAsso"));
    // Walks every table of every system and takes t out of their AssoTable and QueryAsso sections,
    // so no other table keeps naming it.
    for (const QString& s : ini.readSection(kSysName))
        for (const QString& other : ini.readSection(s + QStringLiteral("Table"))) {
            if (ini.valueExists(s + other + QStringLiteral("AssoTable"), t))
                ini.deleteKey(s + other + QStringLiteral("AssoTable"), t);
            if (ini.valueExists(other + QStringLiteral("QueryAsso"), t))
                ini.deleteKey(other + QStringLiteral("QueryAsso"), t);
        }
    // Last, the key that lists t among sys's tables.
    ini.deleteKey(sys + QStringLiteral("Table"), t);
    // The cyclostyle key is removed from both the data ini and the executable's ini.
    for (IniFile f : {ini, exeIni()})
        if (f.valueExists(QStringLiteral("cyclostyle"), t))
            f.deleteKey(QStringLiteral("cyclostyle"), t);
}

// Touches only the configuration: the database tables, QueryAsso and cyclostyle entries stay, and
// other systems' AssoTable sections keep t.
void removeFromSystem(const QString& sys, const QString& t)
{
    IniFile ini = dataIni();
    for (const QString& other : ini.readSection(sys + QStringLiteral("Table")))
        if (ini.valueExists(sys + other + QStringLiteral("AssoTable"), t))
            ini.deleteKey(sys + other + QStringLiteral("AssoTable"), t);
    ini.deleteKey(sys + QStringLiteral("Table"), t);
}

// The section is erased and rewritten so the keys are written in list order; an entry with no '='
// is written with an empty value.
void writeTableList(const QString& sys, const QStringList& entries)
{
    IniFile ini = dataIni();
    const QString section = sys + QStringLiteral("Table");
    ini.eraseSection(section);
    for (const QString& e : entries)
        ini.writeString(section, keyOf(e), valueOf(e));
}

// Only 字符型 uses the size, trimmed: size " 20 " gives "VARCHAR(20)". Any type not listed here, such
// as 备注型 or 图像型, gives an empty string, which checkNewField turns into a refusal.
QString addedColumnType(const QString& dtype, const QString& size)
{
    if (dtype == QStringLiteral("字符型"))
        return QStringLiteral("VARCHAR(") + size.trimmed() + QLatin1Char(')');
    if (dtype == QStringLiteral("整数型"))
        return QStringLiteral("INT");
    if (dtype == QStringLiteral("实数型"))
        return QStringLiteral("FLOAT(13)");
    if (dtype == QStringLiteral("日期型"))
        return QStringLiteral("DATE");
    if (dtype == QStringLiteral("时间型"))
        return QStringLiteral("TIME");
    if (dtype == QStringLiteral("日期时间型"))
        return QStringLiteral("DATETIME");
    return QString();
}

// Checks run in this order and the first failure is returned, so the user sees one message at a
// time.
QString checkNewField(const NewField& f)
{
    if (f.name.trimmed().isEmpty())
        return QStringLiteral("字段名称不能为空！  ");
    if (f.dtype.isEmpty())
        return QStringLiteral("数据类型不能为空！  ");
    if (f.dtype == QStringLiteral("字符型") && f.size.trimmed().isEmpty())
        return QStringLiteral("字符型字段大小不能为空！  ");
    if (f.ctype.isEmpty())
        return QStringLiteral("计算类型不能为空！  ");
    // 备注型 and 图像型 are exempt from needing a style.
    if (f.dtype != QStringLiteral("备注型") && f.dtype != QStringLiteral("图像型") && f.style.isEmpty())
        return QStringLiteral("输入框样式不能为空！  ");
    if (isDropDown(f.style) && f.options.trimmed().isEmpty())
        return QStringLiteral("输入框样式为下拉框时下拉框内容不能为空！  ");
    // The size and the name become part of the statement.
    if (f.dtype == QStringLiteral("字符型")) {
        // "abc", "0" and "9000" fail here; "255" passes and becomes VARCHAR(255).
        bool ok = false;
        const int n = f.size.trimmed().toInt(&ok);
        if (!ok || n <= 0 || n > 8000)
            return QStringLiteral("字符型字段大小必须是1到8000之间的整数！  ");
    }
    if (addedColumnType(f.dtype, f.size).isEmpty())
        return QStringLiteral("数据类型“%1”不能用于增加字段！  ").arg(f.dtype);
    QString why;
    // The trimmed name is checked, the same text addField later splices into ALTER TABLE.
    if (!sql::isBareIdentifier(f.name.trimmed(), &why))
        return why.isEmpty() ? QStringLiteral("字段名称不合法！  ") : why;
    return QString();
}

// Repeats the checks so callers other than the dialog are held to the same rules before any
// statement runs.
void addField(Connection& c, const QString& t, const NewField& f)
{
    checkIdentifier(t);
    const QString problem = checkNewField(f);
    if (!problem.isEmpty())
        throw Error(problem);
    const QString name = f.name.trimmed();
    c.withWriteLock(t, [&] {
        c.exec(QStringLiteral("ALTER TABLE ") + t + QStringLiteral(" ADD ") + name + QLatin1Char(' ')
               + addedColumnType(f.dtype, f.size));
        // Read after the ALTER, so the count includes the new column: a table with 4 columns gives
        // ID 5, its 1-based position.
        const int position = int(c.columns(t).size());
        bool ok = false;
        // A blank or non-numeric size is stored as NULL; a number typed for a non-string type is
        // still stored.
        const int size = f.size.trimmed().toInt(&ok);
        // FAlias starts equal to the name, and FSelect is filled only for a drop-down style, NULL
        // otherwise.
        c.exec(QStringLiteral("INSERT INTO ") + t
                   + QStringLiteral("b(ID,FName,DType,FSize,CType,FAlias,FStyle,FSelect) VALUES (?,?,?,?,?,?,?,?)"),
               {position, name, f.dtype, ok ? QVariant(size) : QVariant(), f.ctype, name, f.style,
                isDropDown(f.style) ? QVariant(f.options) : QVariant()});
    });
}

QStringList indexesOn(Connection& c, const QString& t, const QString& field)
{
    QString text;
    QVariantList binds;
    // SQLite: origin 'c' keeps only indexes made by CREATE INDEX, leaving out the automatic ones
    // behind UNIQUE and PRIMARY KEY constraints; NOCASE matches the column however its name is
    // cased.
    if (c.kind() == EngineKind::SQLite) {
        text = QStringLiteral("SELECT DISTINCT il.name FROM pragma_index_list(?) AS il, pragma_index_info(il.name) AS ii "
                              "WHERE ii.name = ? COLLATE NOCASE AND il.origin = 'c'");
        binds = {t, field};
    } else if (c.kind() == EngineKind::PostgreSQL) {
        text = QStringLiteral("SELECT DISTINCT i.relname FROM pg_index x JOIN pg_class i ON i.oid = x.indexrelid "
                              "JOIN pg_class r ON r.oid = x.indrelid JOIN pg_attribute a ON a.attrelid = r.oid "
                              "AND a.attnum = ANY(x.indkey) WHERE r.relname = ? AND a.attname = ?");
        // Both names go through sql::foldCase before being compared with the catalog's stored
        // names.
        binds = {sql::foldCase(t), sql::foldCase(field)};
    } else {
        // Any other engine reports no indexes, so dropField goes straight to DROP COLUMN.
        return {};
    }
    QStringList out;
    QSqlQuery q = c.select(text, binds);
    while (q.next())
        out << q.value(0).toString();
    return out;
}

void dropField(Connection& c, const QString& t, const QString& field)
{
    checkIdentifier(t);
    checkIdentifier(field);
    c.withWriteLock(t, [&] {
        // SQLite refuses to drop an indexed column: the indexes go first (the
        // runtime makes them again where it still needs them).
        for (const QString& ix : indexesOn(c, t, field)) {
            // Index names also come back from the catalog into statement text, so they are checked
            // like table names.
            checkIdentifier(ix);
            c.exec(QStringLiteral("DROP INDEX ") + ix);
        }
        c.exec(QStringLiteral("ALTER TABLE ") + t + QStringLiteral(" DROP COLUMN ") + field);
        // Without a definitions table the column drop is all there is to do.
        if (!c.hasTable(t + QLatin1Char('b')))
            return;
        c.exec(QStringLiteral("DELETE FROM ") + t + QStringLiteral("b WHERE FName = ?"), {field});
        // The rows after it move up one place, as the columns did.
        const QList<ColumnInfo> cols = c.columns(t);
        for (int i = 0; i < cols.size(); ++i)
            c.exec(QStringLiteral("UPDATE ") + t + QStringLiteral("b SET ID = ? WHERE FName = ?"), {i + 1, cols.at(i).name});
    });
}

// ---- TDelTableForm ---------------------------------------------------------------------

TDelTableForm::TDelTableForm(Connection* c, QWidget* parent) : QDialog(parent), conn(c)
{
    setWindowTitle(QStringLiteral("剔除或调整数据库表"));
    auto* v = new QVBoxLayout(this);
    auto* choose = new QFormLayout;
    ComboBox1 = new QComboBox;
    choose->addRow(QStringLiteral("选择要删除数据库表所在的信息系统"), ComboBox1);
    v->addLayout(choose);
    v->addWidget(new QLabel(QStringLiteral("请选择要删除的数据库表，然后按“删除”按钮")));
    auto* h = new QHBoxLayout;
    ListBox1 = new QListWidget;
    h->addWidget(ListBox1, 1);
    auto* buttons = new QVBoxLayout;
    Button1 = new QPushButton(QStringLiteral("删除"));
    Button2 = new QPushButton(QStringLiteral("移出"));
    Button3 = new QPushButton(QStringLiteral("向上移动"));
    Button4 = new QPushButton(QStringLiteral("向下移动"));
    Button5 = new QPushButton(QStringLiteral("关闭"));
    for (QPushButton* b : {Button1, Button2, Button3, Button4, Button5})
        buttons->addWidget(b);
    buttons->addStretch();
    h->addLayout(buttons);
    v->addLayout(h);
    // Filled before the connects below, so no handler runs for it.
    fillSystems(ComboBox1);
    connect(ComboBox1, &QComboBox::currentTextChanged, this, [this] { guardedRun(this, [&] { systemChosen(); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { guardedRun(this, [&] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { guardedRun(this, [&] { Button2Click(); }); });
    connect(Button3, &QPushButton::clicked, this, [this] { guardedRun(this, [&] { move(-1); }); });
    connect(Button4, &QPushButton::clicked, this, [this] { guardedRun(this, [&] { move(1); }); });
    // 关闭 only closes; every change has already been written when its button was pressed.
    connect(Button5, &QPushButton::clicked, this, &QDialog::accept);
    applyWindowFont(this);
    resize(380, 340);
}

// keys, entries and the list's rows stay index-aligned: row i of ListBox1 is keys[i] and
// entries[i], and every handler below changes all three together.
void TDelTableForm::systemChosen()
{
    const QString sys = ComboBox1->currentText();
    entries = dataIni().readSectionValues(sys + QStringLiteral("Table"));
    keys.clear();
    for (const QString& e : entries)
        keys << keyOf(e);
    ListBox1->clear();
    ListBox1->addItems(keys);
}

// currentRow can stay set after its item is deselected, so a row counts only while its item is
// also selected; otherwise -1.
int TDelTableForm::selected() const
{
    const int i = ListBox1->currentRow();
    return i >= 0 && ListBox1->currentItem() && ListBox1->currentItem()->isSelected() ? i : -1;
}

void TDelTableForm::Button1Click()
{
    const int i = selected();
    if (i < 0)
        return;
    if (prompts().box(this, QStringLiteral("确实要删除吗?  "), QStringLiteral("警告  "), Buttons::OkCancel, Icon::Question)
        != Answer::Ok)
        return;
    // The tables are deleted before the local lists change; if deleteTable throws, guardedRun
    // shows the message and the list still matches the file.
    deleteTable(*conn, ComboBox1->currentText(), keys.at(i));
    keys.removeAt(i);
    entries.removeAt(i);
    delete ListBox1->takeItem(i);
}

void TDelTableForm::Button2Click()
{
    const int i = selected();
    if (i < 0)
        return;
    removeFromSystem(ComboBox1->currentText(), keys.at(i));
    keys.removeAt(i);
    entries.removeAt(i);
    delete ListBox1->takeItem(i);
}

// by is -1 for up and 1 for down; moving past either end does nothing. With keys A,B,C and C
// selected, up gives A,C,B, writes the section at once and selects row 1.
void TDelTableForm::move(int by)
{
    const int i = selected();
    const int j = i + by;
    if (i < 0 || j < 0 || j >= keys.size())
        return;
    keys.swapItemsAt(i, j);
    entries.swapItemsAt(i, j);
    writeTableList(ComboBox1->currentText(), entries);
    ListBox1->clear();
    ListBox1->addItems(keys);
    ListBox1->setCurrentRow(j);
}

// ---- TReDBForm -------------------------------------------------------------------------

TReDBForm::TReDBForm(Connection* c, QWidget* parent) : QDialog(parent), conn(c)
{
    setWindowTitle(QStringLiteral("修改数据库表结构"));
    auto* v = new QVBoxLayout(this);
    auto* choose = new QFormLayout;
    ComboBox1 = new QComboBox;
    ComboBox2 = new QComboBox;
    choose->addRow(QStringLiteral("选择信息系统"), ComboBox1);
    choose->addRow(QStringLiteral("选择数据库表"), ComboBox2);
    v->addLayout(choose);
    auto* h = new QHBoxLayout;
    DBGrid1 = new QTableWidget(0, 3);
    DBGrid1->setHorizontalHeaderLabels({QStringLiteral("字段序数"), QStringLiteral("字段名称"), QStringLiteral("数据类型")});
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->verticalHeader()->hide();
    h->addWidget(DBGrid1, 1);
    auto* group = new QGroupBox(QStringLiteral("增加字段"));
    auto* form = new QFormLayout(group);
    Edit1 = new QLineEdit;
    // The position shown is only reload's count + 1.
    Edit1->setReadOnly(true);   // a new column always comes last
    Edit2 = new QLineEdit;
    ComboBox3 = new QComboBox;
    // The data types offered for a new field; 时间型 is left out here although addedColumnType
    // accepts it.
    ComboBox3->addItems({QStringLiteral("字符型"), QStringLiteral("整数型"), QStringLiteral("实数型"), QStringLiteral("日期型"),
                         QStringLiteral("日期时间型")});
    ComboBox3->setCurrentIndex(-1);
    Edit3 = new QLineEdit;
    ComboBox4 = new QComboBox;
    ComboBox4->addItems(computationTypes());
    ComboBox4->setCurrentIndex(-1);
    ComboBox5 = new QComboBox;
    ComboBox5->addItems(styleNames());
    ComboBox5->setCurrentIndex(-1);
    Memo1 = new QPlainTextEdit;
    form->addRow(QStringLiteral("字段序数"), Edit1);
    form->addRow(QStringLiteral("字段名称"), Edit2);
    form->addRow(QStringLiteral("数据类型"), ComboBox3);
    form->addRow(QStringLiteral("字段大小"), Edit3);
    form->addRow(QStringLiteral("计算类型"), ComboBox4);
    form->addRow(QStringLiteral("输入框样式"), ComboBox5);
    form->addRow(QStringLiteral("下拉框选项"), Memo1);
    h->addWidget(group);
    v->addLayout(h);
    auto* b = new QHBoxLayout;
    b->addStretch();
    Button1 = new QPushButton(QStringLiteral("增加字段"));
    Button2 = new QPushButton(QStringLiteral("删除字段"));
    Button3 = new QPushButton(QStringLiteral("关闭"));
    for (QPushButton* p : {Button1, Button2, Button3})
        b->addWidget(p);
    v->addLayout(b);
    fillSystems(ComboBox1);
    connect(ComboBox1, &QComboBox::currentTextChanged, this, [this] { guardedRun(this, [&] { systemChosen(); }); });
    connect(ComboBox2, &QComboBox::currentTextChanged, this, [this] { guardedRun(this, [&] { tableChosen(); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { guardedRun(this, [&] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { guardedRun(this, [&] { Button2Click(); }); });
    connect(Button3, &QPushButton::clicked, this, &QDialog::accept);
    applyWindowFont(this);
    resize(640, 420);
}

// fillTables blocks the table box's signals, so tableChosen does not run; the grid and the next
// position are cleared here instead.
void TReDBForm::systemChosen()
{
    fillTables(ComboBox2, ComboBox1->currentText());
    DBGrid1->setRowCount(0);
    Edit1->clear();
}

void TReDBForm::tableChosen()
{
    reload();
}

void TReDBForm::reload()
{
    DBGrid1->setRowCount(0);
    Edit1->clear();
    const QString t = ComboBox2->currentText();
    // The name is checked before it is spliced into the SELECT; a table with no definitions table
    // leaves the grid and Edit1 empty.
    if (t.isEmpty() || !sql::isBareIdentifier(t) || !conn->hasTable(t + QLatin1Char('b')))
        return;
    QSqlQuery q = conn->select(QStringLiteral("SELECT ID,FName,DType FROM ") + t + QStringLiteral("b ORDER BY ID"));
    while (q.next()) {
        const int r = DBGrid1->rowCount();
        DBGrid1->insertRow(r);
        for (int i = 0; i < 3; ++i)
            DBGrid1->setItem(r, i, new QTableWidgetItem(q.value(i).toString()));
    }
    // Next position = rows + 1: 4 definition rows show "5", which is what addField assigns when
    // the rows match the columns.
    Edit1->setText(QString::number(DBGrid1->rowCount() + 1));
}

void TReDBForm::Button1Click()
{
    const QString t = ComboBox2->currentText();
    if (t.isEmpty())
        return;
    const NewField f{Edit2->text(), ComboBox3->currentText(), Edit3->text(), ComboBox4->currentText(),
                     ComboBox5->currentText(), Memo1->toPlainText()};
    // Checked here to warn with the plain message; addField checks again before any statement
    // runs.
    const QString problem = checkNewField(f);
    if (!problem.isEmpty()) {
        warning(this, problem);
        return;
    }
    // Errors are caught here rather than by guardedRun so the message can say that adding the
    // field failed.
    try {
        addField(*conn, t, f);
    } catch (const Error& e) {
        message(this, QStringLiteral("增加字段失败！  \n") + e.text(), QStringLiteral("警告  "), Buttons::Ok, Icon::Warning);
        return;
    }
    warning(this, QStringLiteral("增加字段完毕！  "));
    // Reloading shows the new definition row and moves the next position on by one.
    reload();
}

void TReDBForm::Button2Click()
{
    const QString t = ComboBox2->currentText();
    const int r = DBGrid1->currentRow();
    if (t.isEmpty() || r < 0)
        return;
    // Column 1 of the chosen grid row holds the field name.
    const QString field = DBGrid1->item(r, 1)->text();
    if (prompts().box(this, QStringLiteral("确实要删除吗?  "), QStringLiteral("警告  "), Buttons::OkCancel, Icon::Question)
        != Answer::Ok)
        return;
    try {
        dropField(*conn, t, field);
    } catch (const Error& e) {
        message(this, QStringLiteral("删除字段失败！  \n") + e.text(), QStringLiteral("警告  "), Buttons::Ok, Icon::Warning);
        return;
    }
    reload();
}

// ---- TReFieldForm ----------------------------------------------------------------------

TReFieldForm::TReFieldForm(Connection* c, QWidget* parent) : QDialog(parent), conn(c)
{
    setWindowTitle(QStringLiteral("修改字段附加设置"));
    // Kept above the other windows while open.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("可修改字段计算类型、输入框样式和下拉框选项")));
    auto* choose = new QFormLayout;
    ComboBox1 = new QComboBox;
    ComboBox2 = new QComboBox;
    choose->addRow(QStringLiteral("选择信息系统"), ComboBox1);
    choose->addRow(QStringLiteral("选择数据库表"), ComboBox2);
    v->addLayout(choose);
    auto* h = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("字段名")));
    DBGrid1 = new QListWidget;
    left->addWidget(DBGrid1);
    h->addLayout(left, 1);
    auto* form = new QFormLayout;
    DBEdit1 = new QLineEdit;
    DBEdit1->setReadOnly(true);
    DBComboBox1 = new QComboBox;
    DBComboBox1->addItems(computationTypes());
    DBComboBox2 = new QComboBox;
    DBComboBox2->addItems(styleNames());
    DBMemo1 = new QPlainTextEdit;
    form->addRow(QStringLiteral("数据类型"), DBEdit1);
    form->addRow(QStringLiteral("计算类型"), DBComboBox1);
    form->addRow(QStringLiteral("输入框样式"), DBComboBox2);
    form->addRow(QStringLiteral("下拉框选项"), DBMemo1);
    h->addLayout(form, 2);
    v->addLayout(h);
    auto* b = new QHBoxLayout;
    b->addStretch();
    Button1 = new QPushButton(QStringLiteral("修改"));
    Button2 = new QPushButton(QStringLiteral("确定"));
    Button3 = new QPushButton(QStringLiteral("取消"));
    for (QPushButton* p : {Button1, Button2, Button3})
        b->addWidget(p);
    v->addLayout(b);
    fillSystems(ComboBox1);
    // The setting controls stay disabled until 修改 is pressed for a chosen field.
    for (QWidget* w : std::initializer_list<QWidget*>{DBComboBox1, DBComboBox2, DBMemo1})
        w->setEnabled(false);
    connect(ComboBox1, &QComboBox::currentTextChanged, this, [this] { guardedRun(this, [&] { systemChosen(); }); });
    connect(ComboBox2, &QComboBox::currentTextChanged, this, [this] { guardedRun(this, [&] { tableChosen(); }); });
    connect(DBGrid1, &QListWidget::currentRowChanged, this, [this](int r) { guardedRun(this, [&] { rowChosen(r); }); });
    // After a click the memo's state is refreshed, and a drop-down field with no options gets a
    // warning at once.
    connect(DBGrid1, &QListWidget::itemClicked, this, [this] {
        updateMemo();
        if (current >= 0 && isDropDown(DBComboBox2->currentText()) && DBMemo1->toPlainText().trimmed().isEmpty())
            warning(this, QStringLiteral("下拉框选项不能为空！  "));
    });
    connect(DBComboBox1, &QComboBox::currentTextChanged, this, &TReFieldForm::updateMemo);
    connect(DBComboBox2, &QComboBox::currentTextChanged, this, &TReFieldForm::updateMemo);
    // 修改 puts the current field into editing; updateMemo then enables the memo only for a
    // drop-down style.
    connect(Button1, &QPushButton::clicked, this, [this] {
        if (current < 0)
            return;
        editing = true;
        DBComboBox1->setEnabled(true);
        DBComboBox2->setEnabled(true);
        updateMemo();
    });
    connect(Button2, &QPushButton::clicked, this, [this] { guardedRun(this, [&] { Button2Click(); }); });
    // 取消 only discards the field being edited; fields stored while switching rows or tables are
    // already in the database.
    connect(Button3, &QPushButton::clicked, this, &QDialog::reject);
    applyWindowFont(this);
    resize(520, 400);
}

void TReFieldForm::systemChosen()
{
    // Only the table box is refilled, with its signals blocked, so the field list is left as it
    // was until a table is chosen.
    fillTables(ComboBox2, ComboBox1->currentText());
}

void TReFieldForm::tableChosen()
{
    // Must run before table is reassigned: store writes to the old table's "b" table.
    if (editing)
        store();
    rows.clear();
    current = -1;
    editing = false;
    table = ComboBox2->currentText();
    {
        // Blocked so clearing the list does not call rowChosen(-1) for the table being left.
        const QSignalBlocker block(DBGrid1);
        DBGrid1->clear();
    }
    if (table.isEmpty() || !sql::isBareIdentifier(table) || !conn->hasTable(table + QLatin1Char('b')))
        return;
    QSqlQuery q = conn->select(QStringLiteral("SELECT ID,FName,FAlias,DType,CType,FStyle,FSelect FROM ") + table
                               + QStringLiteral("b ORDER BY ID"));
    while (q.next())
        rows.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                     q.value(4).toString(), q.value(5).toString(), q.value(6).toString()});
    for (const Row& r : rows)
        DBGrid1->addItem(r.name);
    // Selecting row 0 emits currentRowChanged, so rowChosen shows the first field.
    if (!rows.isEmpty())
        DBGrid1->setCurrentRow(0);
}

// store runs while current still names the row being left, because showRow changes current only
// afterwards.
void TReFieldForm::rowChosen(int row)
{
    if (editing)
        store();
    editing = false;
    showRow(row);
}

// An out-of-range row shows an empty Row; findText returns -1 for text not in a list, which leaves
// that box empty.
void TReFieldForm::showRow(int row)
{
    current = row;
    const bool valid = row >= 0 && row < rows.size();
    const Row r = valid ? rows.at(row) : Row();
    DBEdit1->setText(r.dtype);
    DBComboBox1->setCurrentIndex(DBComboBox1->findText(r.ctype));
    DBComboBox2->setCurrentIndex(DBComboBox2->findText(r.style));
    DBMemo1->setPlainText(r.options);
    // Showing a row always ends editing mode for the controls, even if they were enabled.
    DBComboBox1->setEnabled(false);
    DBComboBox2->setEnabled(false);
    updateMemo();
}

void TReFieldForm::updateMemo()
{
    // The memo is editable only while editing a field whose current style is a drop-down.
    DBMemo1->setEnabled(editing && isDropDown(DBComboBox2->currentText()));
}

void TReFieldForm::store()
{
    // A row out of range, such as -1 after a table change, is skipped.
    if (current < 0 || current >= rows.size())
        return;
    Row& r = rows[current];
    r.ctype = DBComboBox1->currentText();
    r.style = DBComboBox2->currentText();
    // A style that is not a drop-down keeps the row's earlier options, and those are written back
    // unchanged.
    r.options = isDropDown(r.style) ? DBMemo1->toPlainText() : r.options;
    // Empty options are stored as NULL. The table name passed isBareIdentifier in tableChosen
    // before any rows were loaded.
    conn->exec(QStringLiteral("UPDATE ") + table + QStringLiteral("b SET CType = ?, FStyle = ?, FSelect = ? WHERE FName = ?"),
               {r.ctype, r.style, r.options.isEmpty() ? QVariant() : QVariant(r.options), r.name});
    editing = false;
}

// Each row is checked with the unsaved edits laid over the one being edited; the first failing row
// stops with a warning before anything is stored and the dialog stays open.
bool TReFieldForm::Button2Click()
{
    if (rows.isEmpty())
        return false;
    for (int i = 0; i < rows.size(); ++i) {
        Row r = rows.at(i);
        if (i == current && editing) {
            r.style = DBComboBox2->currentText();
            r.options = DBMemo1->toPlainText();
        }
        // The alias comes from the definition table, which this dialog never changes.
        if (r.alias.trimmed().isEmpty()) {
            warning(this, QStringLiteral("字段名称不能有空值！  "));
            return false;
        }
        if (isDropDown(r.style) && r.options.trimmed().isEmpty()) {
            warning(this, QStringLiteral("下拉框选项不能为空！  "));
            return false;
        }
    }
    // Only the row being edited needs writing; the others were stored when they were left.
    if (editing)
        store();
    accept();
    return true;
}

} // namespace tess
