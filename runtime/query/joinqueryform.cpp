/*
 * Runs the join query settings window. The user picks tables listed in the ini section named by
 * sys plus "Table", then moves their columns into a chosen list. Each chosen field is stored as
 * "aN.column", where N is the table's position in tables. statement() builds SELECT, FROM and
 * WHERE lines; each further table is tied to the first through the "k1>kn" value in the section
 * sys + first table + "AssoTable". On 确定 the statement is probed with no rows read, and the
 * result's names and kinds fill a JoinQuery. JoinQuery then offers its fields, with memo and blob
 * columns left out, to the other query windows.
 */
#include "runtime/query/joinqueryform.h"

#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

#include "common/connection.h"
#include "common/definitions.h"
#include "common/errors.h"
#include "common/inifile.h"
#include "common/modal.h"
#include "common/paths.h"
#include "common/prompts.h"
#include "common/sqltext.h"
#include "runtime/query/dialogkit.h"
#include "runtime/query/mainquery.h"

namespace tess::query {

namespace {

// A section of the executable directory's file, or of the data directory's
// where the first does not have it (an installed program keeps its own file
// apart from the shared one).
QStringList sectionKeys(const QString& section)
{
    // The executable's file wins whenever it has any key in the section.
    QStringList keys = exeIni().readSection(section);
    if (keys.isEmpty())
        keys = dataIni().readSection(section);
    return keys;
}

QString sectionValue(const QString& section, const QString& key)
{
    const IniFile exe = exeIni();
    // When the exe file has the section but not the key, the result is empty; the data file is not
    // consulted for that key.
    if (exe.sectionExists(section))
        return exe.readString(section, key);
    return dataIni().readString(section, key);
}

QString alias(int n)
{
    // Aliases count from 1: alias(1) is "a1", matching the WHERE ties that always start with
    // "a1.".
    return QStringLiteral("a") + QString::number(n);
}

} // namespace

FieldKind joinFieldKind(FieldKind k)
{
    // Booleans, wide strings and unknown kinds are treated as text, and the small and large
    // integer kinds as ftInteger, for the query windows.
    switch (k) {
    case ftBoolean:
    case ftWideString:
    case ftUnknown:
        return ftString;
    case ftSmallint:
    case ftWord:
    case ftLargeint:
        return ftInteger;
    default:
        return k;
    }
}

QueryFields JoinQuery::queryFields() const
{
    QueryFields f;
    // Field names are the "aN.column" expressions, which go into SQL; captions are the result's
    // column names.
    for (int i = 0; i < names.size(); ++i)
        if (kinds.at(i) != ftMemo && !isBlobKind(kinds.at(i)))
            f.add(expressions.at(i), names.at(i), kinds.at(i));
    return f;
}

QStringList JoinQuery::queryTables() const
{
    QStringList out;
    // queryTables() and queryColumns() skip exactly the fields queryFields() skips, so the same
    // index names the same field in all three.
    for (int i = 0; i < names.size(); ++i)
        if (kinds.at(i) != ftMemo && !isBlobKind(kinds.at(i)))
            out << tables.at(i);
    return out;
}

QStringList JoinQuery::queryColumns() const
{
    QStringList out;
    for (int i = 0; i < names.size(); ++i)
        if (kinds.at(i) != ftMemo && !isBlobKind(kinds.at(i)))
            out << columns.at(i);
    return out;
}

FieldDefinition JoinQuery::definition() const
{
    FieldDefinition d;
    // Only the first picture field and the first memo field are recorded.
    for (int i = 0; i < names.size(); ++i) {
        const FieldKind k = kinds.at(i);
        d.names << names.at(i);
        d.kinds << k;
        d.captions << names.at(i);
        // No drop-down lists: the page shows every field in a plain box.
        d.styles << 1;
        d.ctypes << QStringLiteral("普通型");
        if (k == ftGraphic && d.pictureField.isEmpty())
            d.pictureField = names.at(i);
        if (k == ftMemo && d.memoCaption.isEmpty())
            d.memoCaption = names.at(i);
    }
    return d;
}

// ---- the chosen-field list ---------------------------------------------------------

void ChosenFieldList::dragEnterEvent(QDragEnterEvent* e)
{
    // Only drags from the source field list are accepted; drops from elsewhere are refused.
    if (source && e->source() == source)
        e->acceptProposedAction();
    else
        e->ignore();
}

void ChosenFieldList::dragMoveEvent(QDragMoveEvent* e)
{
    if (source && e->source() == source)
        e->acceptProposedAction();
    else
        e->ignore();
}

void ChosenFieldList::dropEvent(QDropEvent* e)
{
    if (!source || e->source() != source) {
        e->ignore();
        return;
    }
    // The field is taken as ">" takes it, not copied by the list itself.
    e->setDropAction(Qt::CopyAction);
    e->accept();
    // The handler adds fieldList's current item, not the dragged data.
    emit fieldDropped();
}

// ---- the window ----------------------------------------------------------------------

TJoinQueryForm::TJoinQueryForm(Connection* connection, const QString& system, QWidget* parent)
    : QDialog(parent), conn(connection), sys(system)
{
    applyWindowFont(this);
    setWindowTitle(QStringLiteral("联合查询设置"));
    auto* v = new QVBoxLayout(this);
    auto* h = new QHBoxLayout;

    auto* sourceGroup = new QGroupBox(QStringLiteral("源数据库表"), this);
    auto* sg = new QVBoxLayout(sourceGroup);
    sg->addWidget(new QLabel(QStringLiteral("选择数据库表"), sourceGroup));
    tableBox = newListBox(sourceGroup, sectionKeys(sys + QStringLiteral("Table")));
    sg->addWidget(tableBox);
    sg->addWidget(new QLabel(QStringLiteral("选择字段"), sourceGroup));
    fieldList = new QListWidget(sourceGroup);
    fieldList->setDragEnabled(true);
    fieldList->setDragDropMode(QAbstractItemView::DragOnly);
    sg->addWidget(fieldList, 1);
    h->addWidget(sourceGroup, 1);

    auto* buttons = new QVBoxLayout;
    buttons->addStretch();
    // The loop creates the four move buttons through their member pointers.
    for (auto [b, text] : {std::pair{&addButton, ">"}, {&addAllButton, ">>"}, {&removeButton, "<"}, {&removeAllButton, "<<"}}) {
        *b = new QPushButton(QString::fromLatin1(text), this);
        (*b)->setFixedWidth(40);
        (*b)->setAutoDefault(false);
        // Auto-default is off on each button, so Enter reaches 确定, the default button.
        buttons->addWidget(*b);
    }
    buttons->addStretch();
    h->addLayout(buttons);

    auto* chosenGroup = new QGroupBox(QStringLiteral("选后字段"), this);
    auto* cg = new QVBoxLayout(chosenGroup);
    chosenList = new ChosenFieldList(chosenGroup);
    // Without this link, every drag would be refused.
    chosenList->source = fieldList;
    chosenList->setAcceptDrops(true);
    chosenList->setDragDropMode(QAbstractItemView::DropOnly);
    chosenList->setDropIndicatorShown(true);
    cg->addWidget(chosenList);
    h->addWidget(chosenGroup, 1);

    v->addLayout(h, 1);
    v->addLayout(buttonRow(this, &okButton, &cancelButton));
    resize(460, 340);

    connect(tableBox, &QComboBox::activated, this, &TJoinQueryForm::tablePicked);
    connect(addButton, &QPushButton::clicked, this, &TJoinQueryForm::addClicked);
    connect(addAllButton, &QPushButton::clicked, this, &TJoinQueryForm::addAllClicked);
    connect(removeButton, &QPushButton::clicked, this, &TJoinQueryForm::removeClicked);
    connect(removeAllButton, &QPushButton::clicked, this, &TJoinQueryForm::removeAllClicked);
    connect(fieldList, &QListWidget::itemDoubleClicked, this, &TJoinQueryForm::addClicked);
    connect(chosenList, &ChosenFieldList::fieldDropped, this, &TJoinQueryForm::addClicked);
    connect(okButton, &QPushButton::clicked, this, &TJoinQueryForm::okClicked);
}

void TJoinQueryForm::tablePicked(int index)
{
    if (index < 0)
        return;
    const QString table = tableBox->itemText(index);
    QList<ColumnInfo> cols;
    try {
        // The name is checked before it reaches conn->columns(). A table with no columns is
        // treated as an invalid name too.
        if (!sql::isBareIdentifier(table, nullptr, 1000))
            throw Error(QStringLiteral("对象名“%1”无效。").arg(table));
        cols = conn->columns(table);
        if (cols.isEmpty())
            throw Error(QStringLiteral("对象名“%1”无效。").arg(table));
    } catch (const Error& e) {
        // The table list stays as it was; nothing can be picked from this one.
        fieldList->clear();
        showError(this, e);
        return;
    }
    // Field list reached only when the table gave columns.
    fieldList->clear();
    for (const ColumnInfo& c : cols)
        fieldList->addItem(c.name);
    if (fieldList->count() > 0)
        fieldList->setCurrentRow(0);
    // A new table is appended only after a field was taken from the previous one. Picking A,
    // adding a field, then picking B gives [A, B]. Picking C next, without adding, gives [A, C]:
    // untouched tables are replaced.
    if (lastChangeFlag || tables.isEmpty())
        tables << table;
    else
        tables.last() = table;
    lastChangeFlag = false;
}

void TJoinQueryForm::addField(const QString& field)
{
    chosenList->addItem(field);
    // The alias is that of the most recently picked table. With tables [A, B], field "f" is stored
    // as "a2.f".
    selected << alias(int(tables.size())) + QLatin1Char('.') + field;
    lastChangeFlag = true;
}

void TJoinQueryForm::addClicked()
{
    // Before any table is picked there is nothing to add from.
    if (tables.isEmpty() || !fieldList->currentItem())
        return;
    addField(fieldList->currentItem()->text());
}

void TJoinQueryForm::addAllClicked()
{
    if (tables.isEmpty())
        return;
    for (int i = 0; i < fieldList->count(); ++i)
        addField(fieldList->item(i)->text());
}

void TJoinQueryForm::removeClicked()
{
    const int row = chosenList->currentRow();
    // chosenList and selected are kept in the same order, so a row names the same field in both.
    if (row < 0 || row >= selected.size())
        return;
    delete chosenList->takeItem(row);
    // The table list is not shortened, so a table stays in FROM after its fields are removed.
    selected.removeAt(row);
}

void TJoinQueryForm::removeAllClicked()
{
    chosenList->clear();
    selected.clear();
}

QString TJoinQueryForm::statement(QString* problem) const
{
    if (selected.isEmpty())
        return {};
    // Line 1: the select list; a name already in the result gets one of its own.
    QStringList items;
    QSet<QString> used;
    // A duplicate column name gets a numbered alias. Choosing "a1.id" then "a2.id" gives
    // "a1.id,a2.id AS id_1"; the check ignores case.
    for (const QString& s : selected) {
        const QString name = s.mid(s.indexOf(QLatin1Char('.')) + 1);
        QString unique = name;
        for (int n = 1; used.contains(unique.toLower()); ++n)
            unique = name + QLatin1Char('_') + QString::number(n);
        used.insert(unique.toLower());
        items << (unique == name ? s : s + QStringLiteral(" AS ") + unique);
    }
    QStringList lines{QStringLiteral("SELECT ") + items.join(QLatin1Char(','))};
    // Line 2: every chosen table under its alias.
    QStringList from;
    // Every entry in tables is listed, including a last table no field was taken from. For
    // example, "FROM A a1,B a2".
    for (int n = 1; n <= tables.size(); ++n)
        from << tables.at(n - 1) + QLatin1Char(' ') + alias(n);
    lines << QStringLiteral("FROM ") + from.join(QLatin1Char(','));
    // Line 3: each further table tied to the first by its relation.
    const QString section = sys + tables.first() + QStringLiteral("AssoTable");
    // A relation value "id>mid" for table B gives "(a1.id=a2.mid)". A missing ">", an empty side
    // or a non-bare name stops the whole statement with the reason.
    QStringList ties;
    for (int n = 2; n <= tables.size(); ++n) {
        const QString value = sectionValue(section, tables.at(n - 1));
        const int gt = value.indexOf(QLatin1Char('>'));
        const QString k1 = gt < 0 ? QString() : value.left(gt).trimmed();
        const QString kn = gt < 0 ? QString() : value.mid(gt + 1).trimmed();
        if (k1.isEmpty() || kn.isEmpty() || !sql::isBareIdentifier(k1, nullptr, 1000)
            || !sql::isBareIdentifier(kn, nullptr, 1000)) {
            if (problem)
                *problem = QStringLiteral("“%1”与“%2”之间没有设置主从关联，不能联合查询！  ")
                               .arg(tables.first(), tables.at(n - 1));
            return {};
        }
        ties << QStringLiteral("(a1.") + k1 + QLatin1Char('=') + alias(n) + QLatin1Char('.') + kn + QLatin1Char(')');
    }
    // One table has nothing to tie: no WHERE line at all.
    if (!ties.isEmpty())
        lines << QStringLiteral("WHERE ") + ties.join(QStringLiteral(" and "));
    return lines.join(QLatin1Char('\n'));
}

void TJoinQueryForm::okClicked()
{
    // Cleared first, so cancelling, a refused relation or a failed probe leaves no earlier result
    // behind.
    joined = JoinQuery();
    if (selected.isEmpty()) {
        // Nothing chosen: the main window has nothing to do.
        accept();
        return;
    }
    QString problem;
    const QString text = statement(&problem);
    if (text.isEmpty()) {
        warning(this, problem);
        return;
    }
    JoinQuery j;
    j.statement = text;
    try {
        // The result's names and kinds, without reading a row of it.
        auto cur = conn->cursor(QStringLiteral("SELECT * FROM (") + text + QStringLiteral(") tess_j WHERE 1=0"));
        // Column order follows the select list, so index i matches selected.at(i).
        const QList<ColumnInfo> cols = cur->columns();
        // A count mismatch would misalign names with expressions, so it is refused.
        if (cols.size() != selected.size())
            throw Error(QStringLiteral("联合查询的结果字段与所选字段不符。"));
        QHash<QString, FieldDefinition> defs;
        for (int i = 0; i < cols.size(); ++i) {
            const QString& s = selected.at(i);
            const int dot = s.indexOf(QLatin1Char('.'));
            // The alias digits give the table: "a2.f" reads 2 and so tables.at(1).
            const QString table = tables.at(s.mid(1, dot - 1).toInt() - 1);
            const QString column = s.mid(dot + 1);
            FieldKind kind = joinFieldKind(cols.at(i).kind);
            // Engines report pictures and files alike; the table's
            // definitions tell them apart.
            if (isBlobKind(kind)) {
                // Definitions are loaded once per table and kept in defs for its later blob
                // columns.
                if (!defs.contains(table))
                    defs.insert(table, loadDefinitions(*conn, table, conn->columns(table)));
                const FieldDefinition& d = defs[table];
                const int at = d.indexOf(column);
                // Only a loaded definition naming the column as a picture or a file changes the
                // kind; otherwise the engine's blob kind stays.
                if (d.loaded && at >= 0 && (d.kinds.at(at) == ftGraphic || d.kinds.at(at) == ftBlob))
                    kind = d.kinds.at(at);
            }
            j.names << cols.at(i).name;
            j.kinds << kind;
            j.tables << table;
            j.columns << column;
            j.expressions << s;
        }
    } catch (const Error& e) {
        showError(this, e);
        return;
    }
    // Set only after every column was read without error.
    joined = j;
    accept();
}

} // namespace tess::query
