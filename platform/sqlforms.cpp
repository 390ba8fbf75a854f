/*
 * Edits two kinds of stored SQL definitions through one record-editor pattern: SQL data tables (a
 * named SELECT that belongs to an information system) and special processing items (a named
 * statement with parameters). TRecordEditor adds navigation and action buttons and a
 * Browse/Insert/Edit state, and calls the subclass's showRow, setEditable, writeRow, deleteRow and
 * reloadRows. Each subclass keeps its rows as loaded from SqlMemoStore. After a write it reloads
 * them and finds the written row again by name and system. checkSqlTable and checkSpecial return
 * the first problem as a message, or an empty string, and written rows also get entries in the
 * data ini file.
 */
#include "platform/sqlforms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "common/connection.h"
#include "common/errors.h"
#include "common/modal.h"
#include "common/paths.h"
#include "common/prompts.h"
#include "common/sqllex.h"
#include "common/sqltext.h"

namespace tess {

namespace {

// Boolean fields are stored as these exact strings and compared exactly, so any other text such as
// "true" counts as neither.
const QString kTrue = QStringLiteral("True");
const QString kFalse = QStringLiteral("False");

// Only the first token that nextSignificant finds is checked; an empty statement gives -1 and so
// false.
bool isSelect(const QString& statement)
{
    const QList<sql::Token> t = sql::lex(statement);
    const int i = sql::nextSignificant(t, 0);
    return i >= 0 && t.at(i).is("select");
}

// Only semicolons at the very end are removed, one run at a time with trims in between: "select 1
// ;; " becomes "select 1", but "select 1; ;" stops at "select 1; " and comes back as "select 1;".
QString trimmedStatement(QString s)
{
    s = s.trimmed();
    while (s.endsWith(QLatin1Char(';')))
        s.chop(1);
    return s.trimmed();
}

// Signals are blocked so clearing and filling does not fire systemChosen; no system is left
// selected.
void fillSystems(QComboBox* box)
{
    const QSignalBlocker block(box);
    box->clear();
    box->addItems(dataIni().readSection(QStringLiteral("SysName")));
    box->setCurrentIndex(-1);
}

// The text already in the box survives the refill if the new list has it; otherwise an editable
// box keeps it as typed text and a fixed box ends with nothing selected. An empty system gives an
// empty list.
void fillTables(QComboBox* box, const QString& system)
{
    const QString keep = box->currentText();
    const QSignalBlocker block(box);
    box->clear();
    if (!system.isEmpty())
        box->addItems(dataIni().readSection(system + QStringLiteral("Table")));
    box->setCurrentIndex(box->findText(keep));
    if (box->currentIndex() < 0 && box->isEditable())
        box->setEditText(keep);
}

// Selects a listed entry, or in an editable box shows unlisted text as typed; a fixed box with
// unknown text is left blank, all without signals.
void setText(QComboBox* box, const QString& text)
{
    const QSignalBlocker block(box);
    const int i = box->findText(text);
    if (i >= 0)
        box->setCurrentIndex(i);
    else if (box->isEditable())
        box->setEditText(text);
    else
        box->setCurrentIndex(-1);
}

} // namespace

// SysName maps the system to a table name, so each write replaces the table stored for that
// system. The <system>Table entry stores "True" for query-only tables. SourceTable is written only
// for enterable tables that name a source.
void writeSqlTableEntries(const SqlTableDef& def)
{
    IniFile ini = dataIni();
    ini.writeString(QStringLiteral("SysName"), def.FSysName, def.FTableName);
    const bool queryOnly = def.FQuerySys == kTrue;
    ini.writeString(def.FSysName + QStringLiteral("Table"), def.FTableName, queryOnly ? kTrue : kFalse);
    if (!queryOnly && !def.FSouTableName.isEmpty())
        ini.writeString(QStringLiteral("SourceTable"), def.FTableName, def.FSouTableName);
}

// The checks run in order and the first failure is returned. The database checks run only while
// connected. The trial run wraps the statement as a derived table named after the new table and
// asks for no rows: name T1 and "select a from b" give "SELECT * FROM (select a from b) T1 WHERE
// 1=0".
QString checkSqlTable(Connection& c, const SqlTableDef& def)
{
    if (def.FTableName.trimmed().isEmpty())
        return QStringLiteral("新数据库表名不能为空！  ");
    QString why;
    if (!sql::isBareIdentifier(def.FTableName, &why))
        return why.isEmpty() ? QStringLiteral("新数据库表名不合法！  ") : why;
    if (def.FSysName.trimmed().isEmpty())
        return QStringLiteral("信息系统不能为空！  ");
    const QString statement = trimmedStatement(def.FSQLMemo);
    if (statement.isEmpty())
        return QStringLiteral("SQL内容不能为空！  ");
    // Several statements are rejected before the first-token test, which would otherwise see only
    // the first one.
    if (sql::severalStatements(statement) || !isSelect(statement))
        return QStringLiteral("SQL内容只能是一条SELECT语句！  ");
    if (c.connected() && c.hasTable(def.FTableName))
        return QStringLiteral("数据库中已有数据库表“%1”，SQL数据表不能与它同名！  ").arg(def.FTableName);
    if (c.connected()) {
        try {
            c.select(QStringLiteral("SELECT * FROM (") + statement + QStringLiteral(") ") + def.FTableName
                     + QStringLiteral(" WHERE 1=0"));
        } catch (const Error& e) {
            return QStringLiteral("SQL内容不能执行：  \n") + e.text();
        }
    }
    return QString();
}

// The name and system become an ini key and section name in TSpecialSetForm::writeRow, so
// characters that ini syntax uses are refused.
QString checkSpecial(const SpecialDef& def)
{
    if (def.FName.trimmed().isEmpty())
        return QStringLiteral("处理名称不能为空！  ");
    if (def.FName.contains(QLatin1Char('=')) || def.FName.contains(QLatin1Char('[')) || def.FName.contains(QLatin1Char(']')))
        return QStringLiteral("处理名称不能含有“=”“[”“]”！  ");
    if (def.FSysName.trimmed().isEmpty())
        return QStringLiteral("信息系统不能为空！  ");
    if (def.FSQLMemo.trimmed().isEmpty())
        return QStringLiteral("SQL内容不能为空！  ");
    if (sql::severalStatements(def.FSQLMemo))
        return QStringLiteral("SQL内容只能是一条语句！  ");
    // Every :name of the statement must be a listed parameter.
    QMap<QString, QString> values;
    for (const QString& n : specialParameterNames(def.FParam))
        values.insert(n, QString());
    // The binding is done only to see whether it throws; its result is not kept.
    try {
        bindParameters(def.FSQLMemo, values);
    } catch (const Error& e) {
        return e.text();
    }
    return QString();
}

// ---- TRecordEditor ---------------------------------------------------------------------

TRecordEditor::TRecordEditor(QWidget* parent) : QDialog(parent) {}

// The caller must pass a box layout because of the cast below. Each navigator lambda uses its
// index: 0 first, 1 previous, 2 next, 3 last, clamped into range. With 5 rows and current 4,
// "next" gives 5, which is clamped to 4. With no rows the target is 0, and go ignores it.
void TRecordEditor::setupButtons(QLayout* into)
{
    auto* nav = new QHBoxLayout;
    const QList<QPair<QString, QString>> captions{{QStringLiteral("|◀"), QStringLiteral("开头")},
                                                  {QStringLiteral("◀"), QStringLiteral("上一个")},
                                                  {QStringLiteral("▶"), QStringLiteral("下一个")},
                                                  {QStringLiteral("▶|"), QStringLiteral("结尾")}};
    for (int i = 0; i < captions.size(); ++i) {
        auto* b = new QPushButton(captions.at(i).first);
        b->setToolTip(captions.at(i).second);
        b->setFixedWidth(36);
        navigator << b;
        nav->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, i] {
            const int last = rowCount() - 1;
            const int to = i == 0 ? 0 : i == 1 ? current - 1 : i == 2 ? current + 1 : last;
            go(std::clamp(to, 0, std::max(last, 0)));
        });
    }
    position = new QLabel;
    nav->addWidget(position);
    nav->addStretch();
    addButton = new QPushButton(QStringLiteral("增加"));
    editButton = new QPushButton(QStringLiteral("编辑"));
    postButton = new QPushButton(QStringLiteral("写入"));
    deleteButton = new QPushButton(QStringLiteral("删除"));
    closeButton = new QPushButton(QStringLiteral("关闭"));
    for (QPushButton* b : {addButton, editButton, postButton, deleteButton, closeButton})
        nav->addWidget(b);
    static_cast<QBoxLayout*>(into)->addLayout(nav);
    connect(addButton, &QPushButton::clicked, this, &TRecordEditor::append);
    connect(editButton, &QPushButton::clicked, this, &TRecordEditor::edit);
    connect(postButton, &QPushButton::clicked, this, &TRecordEditor::post);
    connect(deleteButton, &QPushButton::clicked, this, &TRecordEditor::remove);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
}

// Navigation, edit and delete work only while browsing, and post only while inserting or editing;
// with current 2 of 10 rows the label reads "3/10".
void TRecordEditor::refreshButtons()
{
    const bool browsing = state == State::Browse;
    for (QPushButton* b : navigator)
        b->setEnabled(browsing && rowCount() > 0);
    editButton->setEnabled(browsing && current >= 0);
    deleteButton->setEnabled(browsing && current >= 0);
    postButton->setEnabled(!browsing);
    position->setText(current >= 0 ? QStringLiteral("%1/%2").arg(current + 1).arg(rowCount()) : QString());
}

// Requests made outside Browse are ignored, so moving can never drop values typed into an
// unfinished insert or edit.
void TRecordEditor::go(int row)
{
    if (state != State::Browse || row < 0 || row >= rowCount())
        return;
    current = row;
    showRow(row);
    setEditable(false);
    refreshButtons();
}

// showRow(-1) shows a blank definition; current stays as it was until writeRow finds the new row.
void TRecordEditor::append()
{
    state = State::Insert;
    showRow(-1);
    setEditable(true);
    refreshButtons();
}

void TRecordEditor::edit()
{
    if (current < 0)
        return;
    state = State::Edit;
    setEditable(true);
    refreshButtons();
}

// writeRow shows its own warning and returns false for invalid input, and errors it throws are
// shown here. On any failure the editor stays in Insert or Edit so the user can correct the
// values. On success reloadRows redisplays the row.
bool TRecordEditor::post()
{
    if (state == State::Browse)
        return false;
    try {
        if (!writeRow())
            return false;
    } catch (const Error& e) {
        message(this, e.text(), QStringLiteral("警告  "), Buttons::Ok, Icon::Error);
        return false;
    }
    state = State::Browse;
    reloadRows();
    refreshButtons();
    return true;
}

// Deleting the last row moves current to the new last index; deleting the only row leaves it at
// -1, which disables edit and delete.
void TRecordEditor::remove()
{
    if (state != State::Browse || current < 0)
        return;
    try {
        deleteRow(current);
    } catch (const Error& e) {
        message(this, e.text(), QStringLiteral("警告  "), Buttons::Ok, Icon::Error);
        return;
    }
    current = std::min(current, rowCount() - 1);
    reloadRows();
    refreshButtons();
}

// ---- TSQLForm ------------------------------------------------------------------------------

TSQLForm::TSQLForm(Connection* c, QWidget* parent) : TRecordEditor(parent), conn(c)
{
    setWindowTitle(QStringLiteral("设置SQL数据表"));
    auto* v = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    DBEdit1 = new QLineEdit;
    DBComboBox1 = new QComboBox;
    DBComboBox1->setEditable(true);   // a new name makes a new system
    DBComboBox2 = new QComboBox;
    DBCheckBox1 = new QCheckBox(QStringLiteral("是否可以录入"));
    DBMemo1 = new QPlainTextEdit;
    DBMemo1->setMinimumHeight(140);
    form->addRow(QStringLiteral("新数据库表名"), DBEdit1);
    form->addRow(QStringLiteral("信息系统"), DBComboBox1);
    form->addRow(QStringLiteral("SQL源数据库表名"), DBComboBox2);
    form->addRow(QString(), DBCheckBox1);
    form->addRow(QStringLiteral("SQL内容"), DBMemo1);
    v->addLayout(form);
    setupButtons(v);
    // The system list is filled before systemChosen is connected, and it starts with no selection.
    fillSystems(DBComboBox1);
    connect(DBComboBox1, &QComboBox::currentTextChanged, this, &TSQLForm::systemChosen);
    connect(DBCheckBox1, &QCheckBox::toggled, this, &TSQLForm::updateSource);
    applyWindowFont(this);
    resize(520, 420);
    reloadRows();
    // With no rows, go(0) is ignored.
    go(0);
    refreshButtons();
}

// A failed load leaves an empty list after a warning. current is clamped to the list: 3 rows and
// current 5 give 2, and no rows give -1. The row is redisplayed only while browsing, so values
// being typed are not overwritten.
void TSQLForm::reloadRows()
{
    try {
        rows = SqlMemoStore().sqlTables();
    } catch (const Error& e) {
        rows.clear();
        warning(this, e.text());
    }
    if (current >= rows.size())
        current = int(rows.size()) - 1;
    if (state == State::Browse) {
        showRow(current);
        setEditable(false);
    }
}

// Reloads the source-table list for whatever system is chosen or typed.
void TSQLForm::systemChosen()
{
    fillTables(DBComboBox2, DBComboBox1->currentText());
}

// The box asks whether the table may be entered; the stored FQuerySys says
// whether it is query-only, so a ticked box stores "False".
void TSQLForm::showRow(int row)
{
    // An out-of-range row, such as the -1 from append, shows an empty definition.
    const SqlTableDef d = row >= 0 && row < rows.size() ? rows.at(row) : SqlTableDef{};
    DBEdit1->setText(d.FTableName);
    setText(DBComboBox1, d.FSysName);
    // The source list is rebuilt for the row's system before the source is selected from it.
    fillTables(DBComboBox2, d.FSysName);
    setText(DBComboBox2, d.FSouTableName);
    DBCheckBox1->setChecked(d.FQuerySys == kFalse);
    DBMemo1->setPlainText(d.FSQLMemo);
    updateSource();
}

void TSQLForm::setEditable(bool on)
{
    DBEdit1->setReadOnly(!on);
    DBComboBox1->setEnabled(on);
    DBCheckBox1->setEnabled(on);
    DBMemo1->setReadOnly(!on);
    updateSource();
}

// A source table can be picked only while editing and only for an enterable (ticked) table.
void TSQLForm::updateSource()
{
    DBComboBox2->setEnabled(state != State::Browse && DBCheckBox1->isChecked());
}

// The source is dropped for query-only tables, and trailing semicolons are removed from the
// statement before it is checked and stored.
SqlTableDef TSQLForm::fromControls() const
{
    SqlTableDef d;
    d.FTableName = DBEdit1->text().trimmed();
    d.FSysName = DBComboBox1->currentText().trimmed();
    d.FQuerySys = DBCheckBox1->isChecked() ? kFalse : kTrue;
    d.FSouTableName = DBCheckBox1->isChecked() ? DBComboBox2->currentText() : QString();
    d.FSQLMemo = trimmedStatement(DBMemo1->toPlainText());
    return d;
}

// An edit passes the old table and system names so the store can replace the record even when they
// were renamed. The written row is found again without regard to case; if it is not found, current
// stays as it was.
bool TSQLForm::writeRow()
{
    const SqlTableDef d = fromControls();
    const QString problem = checkSqlTable(*conn, d);
    if (!problem.isEmpty()) {
        warning(this, problem);
        return false;
    }
    SqlMemoStore store;
    if (state == State::Edit && current >= 0)
        store.putSqlTable(d, rows.at(current).FTableName, rows.at(current).FSysName);
    else
        store.putSqlTable(d);
    writeSqlTableEntries(d);
    // The row written becomes the current one.
    rows = store.sqlTables();
    for (int i = 0; i < rows.size(); ++i)
        if (rows.at(i).FTableName.compare(d.FTableName, Qt::CaseInsensitive) == 0
            && rows.at(i).FSysName.compare(d.FSysName, Qt::CaseInsensitive) == 0)
            current = i;
    return true;
}

void TSQLForm::deleteRow(int row)
{
    // The stored definition is found by system and table name.
    SqlMemoStore().removeSqlTable(rows.at(row).FSysName, rows.at(row).FTableName);
}

// ---- TSpecialSetForm -----------------------------------------------------------------------

TSpecialSetForm::TSpecialSetForm(Connection* c, QWidget* parent) : TRecordEditor(parent), conn(c)
{
    setWindowTitle(QStringLiteral("设置特殊处理"));
    auto* v = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    DBEdit1 = new QLineEdit;
    // This system box is not editable, unlike the one in TSQLForm, so only listed systems can be
    // chosen.
    DBComboBox1 = new QComboBox;
    DBComboBox2 = new QComboBox;
    DBCheckBox1 = new QCheckBox(QStringLiteral("可以录入"));
    DBEdit2 = new QLineEdit;
    DBEdit2->setPlaceholderText(QStringLiteral("多个参数用逗号分开，SQL中写作 :参数名"));
    DBMemo1 = new QPlainTextEdit;
    DBMemo1->setMinimumHeight(140);
    form->addRow(QStringLiteral("处理名称"), DBEdit1);
    form->addRow(QStringLiteral("信息系统"), DBComboBox1);
    form->addRow(QStringLiteral("数据库表名"), DBComboBox2);
    form->addRow(QString(), DBCheckBox1);
    form->addRow(QStringLiteral("参数变量"), DBEdit2);
    form->addRow(QStringLiteral("SQL内容"), DBMemo1);
    v->addLayout(form);
    setupButtons(v);
    fillSystems(DBComboBox1);
    connect(DBComboBox1, &QComboBox::currentTextChanged, this, &TSpecialSetForm::systemChosen);
    applyWindowFont(this);
    resize(520, 440);
    reloadRows();
    go(0);
    refreshButtons();
}

// Reloads the rows, clamps current and redisplays while browsing, the same way as
// TSQLForm::reloadRows.
void TSpecialSetForm::reloadRows()
{
    try {
        rows = SqlMemoStore().specials();
    } catch (const Error& e) {
        rows.clear();
        warning(this, e.text());
    }
    if (current >= rows.size())
        current = int(rows.size()) - 1;
    if (state == State::Browse) {
        showRow(current);
        setEditable(false);
    }
}

void TSpecialSetForm::systemChosen()
{
    fillTables(DBComboBox2, DBComboBox1->currentText());
}

void TSpecialSetForm::showRow(int row)
{
    const SpecialDef d = row >= 0 && row < rows.size() ? rows.at(row) : SpecialDef{};
    DBEdit1->setText(d.FName);
    setText(DBComboBox1, d.FSysName);
    fillTables(DBComboBox2, d.FSysName);
    setText(DBComboBox2, d.FTableName);
    // Here the box is ticked when FInput is "True", with no inversion, unlike the SQL table form.
    DBCheckBox1->setChecked(d.FInput == kTrue);
    DBEdit2->setText(d.FParam);
    DBMemo1->setPlainText(d.FSQLMemo);
}

// The table box follows the editing state directly; it does not depend on the check box.
void TSpecialSetForm::setEditable(bool on)
{
    DBEdit1->setReadOnly(!on);
    DBComboBox1->setEnabled(on);
    DBComboBox2->setEnabled(on);
    DBCheckBox1->setEnabled(on);
    DBEdit2->setReadOnly(!on);
    DBMemo1->setReadOnly(!on);
}

SpecialDef TSpecialSetForm::fromControls() const
{
    SpecialDef d;
    d.FName = DBEdit1->text().trimmed();
    d.FSysName = DBComboBox1->currentText().trimmed();
    d.FTableName = DBComboBox2->currentText().trimmed();
    d.FInput = DBCheckBox1->isChecked() ? kTrue : kFalse;
    d.FParam = DBEdit2->text().trimmed();
    // Only whitespace is trimmed here, so a trailing semicolon stays in the statement that
    // checkSpecial examines.
    d.FSQLMemo = DBMemo1->toPlainText().trimmed();
    return d;
}

bool TSpecialSetForm::writeRow()
{
    const SpecialDef d = fromControls();
    const QString problem = checkSpecial(d);
    if (!problem.isEmpty()) {
        warning(this, problem);
        return false;
    }
    SqlMemoStore store;
    IniFile ini = dataIni();
    if (state == State::Edit && current >= 0) {
        const SpecialDef old = rows.at(current);
        store.putSpecial(d, old.FName, old.FSysName);
        // A renamed item leaves no dead menu entry behind.
        if (old.FName != d.FName || old.FSysName != d.FSysName)
            ini.deleteKey(old.FSysName + QStringLiteral("Special"), old.FName);
    } else {
        store.putSpecial(d);
    }
    // The menu entry is keyed by the item's name under <system>Special and stores the table name;
    // it is rewritten on every post.
    ini.writeString(d.FSysName + QStringLiteral("Special"), d.FName, d.FTableName);
    rows = store.specials();
    // The written row is found again by exact, case-sensitive name and system.
    for (int i = 0; i < rows.size(); ++i)
        if (rows.at(i).FName == d.FName && rows.at(i).FSysName == d.FSysName)
            current = i;
    return true;
}

void TSpecialSetForm::deleteRow(int row)
{
    // Both the stored definition and its menu entry are removed.
    const SpecialDef d = rows.at(row);
    SqlMemoStore().removeSpecial(d.FSysName, d.FName);
    dataIni().deleteKey(d.FSysName + QStringLiteral("Special"), d.FName);
}

} // namespace tess
