/*
 * Moves data between tables. importFromTable copies chosen columns from one table into another
 * with a single INSERT…SELECT. transferRecord inserts a data set's current record into another
 * table and deletes it from the source. saveTableAs copies a table, and its definition table named
 * with a trailing 'b', under a new name, and dataTablesOf lists a system's tables from the data
 * ini. TImportTableForm picks a system, a source table and its fields, matches them to the current
 * table's fields through a drop-down over its grid, and calls importFromTable. TTransferForm and
 * TSaveAsForm only collect a target table, or a system and a name, for their caller. Table and
 * field names go through checkBareName before they are spliced into SQL text, and writes run
 * inside Connection::withWriteLock.
 */
#include "runtime/exchange/multitable.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "common/busycursor.h"
#include "common/connection.h"
#include "common/dataset.h"
#include "common/definitions.h"
#include "common/errors.h"
#include "common/inifile.h"
#include "common/modal.h"
#include "common/paths.h"
#include "common/prompts.h"
#include "common/sqltext.h"
#include "runtime/exchange/fieldchooser.h"
#include "runtime/exchange/importrun.h"

namespace tess {

namespace {

// Looks a column up by name, ignoring case; the first match wins. The pointer returned points into
// cols, and nullptr means the name is absent.
const ColumnInfo* columnOf(const QList<ColumnInfo>& cols, const QString& name)
{
    for (const ColumnInfo& c : cols)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// The type names of a table's definition rows, by lower-case field name
// (empty when it has no definition table).
QHash<QString, QString> definedTypes(Connection& c, const QString& table)
{
    // The definition table is the table's name plus 'b'. Keys are trimmed and lower-cased so
    // lookups by column name ignore case, and a later duplicate row overwrites an earlier one.
    QHash<QString, QString> out;
    if (!c.hasTable(table + QLatin1Char('b')))
        return out;
    QSqlQuery q = c.select(QStringLiteral("SELECT FName, DType FROM ") + table + QStringLiteral("b"));
    while (q.next())
        out.insert(q.value(0).toString().trimmed().toLower(), q.value(1).toString().trimmed());
    return out;
}

// Kinds whose values the engine must be made to check on SQLite (which
// stores any value in any column).
enum class Check { None, Number, Date, DateTime, Time };

// A numeric target needs a check unless the source is numeric too. A date, time or datetime target
// needs one unless the source has exactly the same kind; for example, target ftDate from source
// ftDateTime gives Check::Date. All other targets need none.
Check checkFor(FieldKind target, FieldKind source)
{
    if (isNumericKind(target))
        return isNumericKind(source) ? Check::None : Check::Number;
    if (target == ftDate || target == ftDateTime || target == ftTime)
        return source == target ? Check::None : target == ftDate ? Check::Date : target == ftTime ? Check::Time : Check::DateTime;
    return Check::None;
}

// Builds a SQL predicate that is true for a value of the wrong kind. For Number, any storage class
// other than integer or real counts as bad, so a text value '12' fails. For the date kinds, the
// value must be text that SQLite's date/time functions can parse.
QString badValue(Check k, const QString& col)
{
    switch (k) {
    case Check::Number: return QStringLiteral("typeof(") + col + QStringLiteral(") NOT IN ('integer','real')");
    case Check::Date: return QStringLiteral("(typeof(") + col + QStringLiteral(")<>'text' OR date(") + col + QStringLiteral(") IS NULL)");
    case Check::DateTime:
        return QStringLiteral("(typeof(") + col + QStringLiteral(")<>'text' OR datetime(") + col + QStringLiteral(") IS NULL)");
    case Check::Time: return QStringLiteral("(typeof(") + col + QStringLiteral(")<>'text' OR time(") + col + QStringLiteral(") IS NULL)");
    case Check::None: break;
    }
    return {};
}

QString kindWord(Check k)
{
    switch (k) {
    case Check::Number: return QStringLiteral("数值");
    case Check::Date: return QStringLiteral("日期");
    case Check::DateTime: return QStringLiteral("日期时间");
    case Check::Time: return QStringLiteral("时间");
    case Check::None: break;
    }
    return {};
}

} // namespace

// ---- the work itself -------------------------------------------------------------

qint64 importFromTable(Connection& c, const TableImport& job, const QString& numberField)
{
    checkBareName(job.target);
    checkBareName(job.source);
    // Empty or unequal field lists copy nothing and return 0 without raising an error.
    if (job.targetFields.isEmpty() || job.targetFields.size() != job.sourceFields.size())
        return 0;
    const QList<ColumnInfo> targetCols = c.columns(job.target);
    const QList<ColumnInfo> sourceCols = c.columns(job.source);
    const bool sqlite = c.kind() == EngineKind::SQLite;
    QStringList cols, exprs;
    struct Checked {
        QString target, source;
        Check check;
    };
    QList<Checked> checks;
    for (int i = 0; i < job.targetFields.size(); ++i) {
        const ColumnInfo* t = columnOf(targetCols, job.targetFields.at(i));
        const ColumnInfo* s = columnOf(sourceCols, job.sourceFields.at(i));
        if (!t)
            throw Error(QStringLiteral("当前数据表中没有字段“%1”！  ").arg(job.targetFields.at(i)));
        if (!s)
            throw Error(QStringLiteral("源数据表中没有字段“%1”！  ").arg(job.sourceFields.at(i)));
        // The names checked and spliced into the SQL are the catalogue spellings found by
        // columnOf, not the spellings the caller passed.
        checkBareName(t->name);
        checkBareName(s->name);
        cols << t->name;
        const Check k = checkFor(t->kind, s->kind);
        // PostgreSQL takes a text for a number or a date only when told to,
        // and then refuses a value that is none.
        if (!sqlite && k != Check::None && !t->declType.isEmpty())
            exprs << QStringLiteral("CAST(") + s->name + QStringLiteral(" AS ") + t->declType + QLatin1Char(')');
        else
            exprs << s->name;
        // On SQLite no cast is written; the mismatched columns are remembered and their new values
        // are checked after the insert.
        if (sqlite && k != Check::None)
            checks.append({t->name, s->name, k});
    }
    // When a number field is named but not mapped, it is filled as the existing maximum (or 0)
    // plus a row number. For example, with a maximum of 40 and three rows copied, the values are
    // 41, 42 and 43, numbered in job.order when one is given.
    if (!numberField.isEmpty() && !cols.contains(numberField, Qt::CaseInsensitive)) {
        checkBareName(numberField);
        cols.prepend(numberField);
        exprs.prepend(QStringLiteral("(SELECT COALESCE(MAX(") + numberField + QStringLiteral("),0) FROM ") + job.target
                      + QStringLiteral(") + ROW_NUMBER() OVER (")
                      + (job.order.isEmpty() ? QString() : QStringLiteral("ORDER BY ") + job.order) + QLatin1Char(')'));
    }
    // job.condition and job.order are appended as given, so they must be written against the
    // source table's columns.
    QString text = QStringLiteral("INSERT INTO ") + job.target + QLatin1Char('(') + cols.join(QLatin1Char(',')) + QStringLiteral(")\nSELECT ")
                   + exprs.join(QLatin1Char(',')) + QStringLiteral("\nFROM ") + job.source;
    if (!job.condition.trimmed().isEmpty())
        text += QStringLiteral("\nWHERE ") + job.condition;
    if (!job.order.trimmed().isEmpty())
        text += QStringLiteral("\norder by ") + job.order;
    qint64 n = 0;
    // The LongWork guard stays alive for the whole copy, which may cover a whole table.
    const Connection::LongWork longWork(c);   // a whole table may be copied
    c.withWriteLock(job.target, [&] {
        // On SQLite the highest rowid before the insert is kept, so the checks below look only at
        // rows with a larger rowid, the ones just added.
        const qint64 before = sqlite ? c.scalar(QStringLiteral("SELECT COALESCE(MAX(rowid),0) FROM ") + job.target).toLongLong() : 0;
        n = c.exec(text);
        // Each check fetches one offending non-NULL value and throws with the source field, the
        // value, the expected kind and the target field; NULLs always pass.
        for (const Checked& k : std::as_const(checks)) {
            QSqlQuery q = c.select(QStringLiteral("SELECT ") + k.target + QStringLiteral(" FROM ") + job.target
                                       + QStringLiteral(" WHERE rowid > ? AND ") + k.target + QStringLiteral(" IS NOT NULL AND ")
                                       + badValue(k.check, k.target) + QStringLiteral(" LIMIT 1"),
                                   {before});
            if (q.next())
                throw Error(QStringLiteral("源数据表字段“%1”的值“%2”不是%3，不能导入当前数据表字段“%4”，没有导入任何记录！  ")
                                .arg(k.source, q.value(0).toString(), kindWord(k.check), k.target));
        }
    });
    // The count is what exec reported for the INSERT.
    return n;
}

void transferRecord(Connection& c, DataSet& from, const QString& target)
{
    checkBareName(target);
    const QString source = from.tableName();
    checkBareName(source);
    // An inactive or empty data set moves nothing and raises no error.
    if (!from.active() || from.isEmpty())
        return;
    from.checkBrowseMode();
    const QList<ColumnInfo> targetCols = c.columns(target);
    const QHash<QString, QString> targetTypes = definedTypes(c, target);
    const QHash<QString, QString> sourceTypes = definedTypes(c, source);
    QStringList cols;
    QVariantList values;
    QString numbered;   // a first 自动型 field numbered here
    for (int j = 0; j < targetCols.size(); ++j) {
        const ColumnInfo& t = targetCols.at(j);
        const QString tType = targetTypes.value(t.name.toLower());
        // Auto fields are never copied: the engine's own auto-increment columns, and columns whose
        // definition says 自动型. Only a 自动型 column in first place that the engine does not number
        // itself gets a value here.
        if (t.kind == ftAutoInc || tType == QStringLiteral("自动型")) {
            if (j == 0 && t.kind != ftAutoInc)
                numbered = t.name;
            continue;
        }
        // Fields are paired by name, and target columns with no same-named source field are left
        // out.
        const int i = from.fieldIndex(t.name);
        if (i < 0)
            continue;
        checkBareName(t.name);
        const FieldKind sk = from.fieldKind(i);
        const bool sBig = sk == ftMemo || isBlobKind(sk), tBig = t.kind == ftMemo || isBlobKind(t.kind);
        QVariant v = from.value(i);
        // A memo or blob on either side is copied only when both definition types are known and
        // equal, or, lacking either, when the field kinds are equal; otherwise it is silently left
        // out.
        if (sBig || tBig) {
            // Memo and picture fields only between the same data type.
            const QString sType = sourceTypes.value(t.name.toLower());
            const bool same = !sType.isEmpty() && !tType.isEmpty() ? sType == tType : sk == t.kind;
            if (!same)
                continue;
        } else if (!v.isNull() && sk != t.kind && !(isTextKind(sk) && isTextKind(t.kind))) {
            try {
                v = DataSet::convertText(DataSet::displayText(v, sk), t.kind);
            } catch (const Error& e) {
                throw Error(QStringLiteral("字段“%1”：%2，记录没有转移！  ").arg(t.name, e.text()));
            }
        }
        cols << t.name;
        values << c.toEngine(v, t.kind);
    }
    // If no field could be paired, nothing would be inserted, so this case is an error rather than
    // a deleted record.
    if (cols.isEmpty())
        throw Error(QStringLiteral("“%1”中没有与当前数据表同名的字段，记录没有转移！  ").arg(target));
    // Both tables' write locks, always in the same order, so two users moving
    // records each way wait for each other instead of deadlocking.
    QStringList locks{source.toLower(), target.toLower()};
    // Sorting the lower-cased names fixes the order; moving from "orders" to "archive" locks
    // archive first, and so does the move back.
    std::sort(locks.begin(), locks.end());
    bool deleted = false;
    try {
        c.withWriteLock(locks.first(), [&] {
            c.withWriteLock(locks.last(), [&] {
                // The number is read inside both locks, as the maximum plus 1 (1 for an empty
                // table; a maximum of 7 gives 8), so another move cannot take the same number in
                // between.
                if (!numbered.isEmpty()) {
                    checkBareName(numbered);
                    const QVariant top = c.scalar(QStringLiteral("SELECT MAX(") + numbered + QStringLiteral(") FROM ") + target);
                    cols.prepend(numbered);
                    values.prepend(top.isNull() ? 1 : top.toLongLong() + 1);
                }
                QStringList marks;
                for (int k = 0; k < cols.size(); ++k)
                    marks << QStringLiteral("?");
                c.exec(QStringLiteral("INSERT INTO ") + target + QLatin1Char('(') + cols.join(QLatin1Char(',')) + QStringLiteral(") VALUES (")
                           + marks.join(QLatin1Char(',')) + QLatin1Char(')'),
                       values);
                // The delete comes only after the insert succeeded; the flag tells the catch block
                // that the data set was touched.
                from.deleteRecord();
                deleted = true;
            });
        });
    } catch (...) {
        // The delete was undone with the append: the set shows the table again.
        if (deleted)
            from.requery();
        throw;
    }
}

void saveTableAs(Connection& c, const QString& name, const QString& rest, const QString& definitions)
{
    checkBareName(name);
    if (!definitions.isEmpty())
        checkBareName(definitions);
    // The copy's definition table takes the new name plus 'b', matching definedTypes.
    const QString defs = name + QLatin1Char('b');
    const Connection::LongWork longWork(c);   // a whole table may be copied
    c.withWriteLock(name, [&] {
        // An existing table and definition table of the new name are dropped first. The lock
        // covers only the new name.
        if (c.hasTable(name))
            c.exec(QStringLiteral("DROP Table ") + name);
        if (c.hasTable(defs))
            c.exec(QStringLiteral("DROP Table ") + defs);
        // rest must supply the remainder of the statement, starting with its FROM clause.
        c.exec(QStringLiteral("SELECT * INTO ") + name + QLatin1Char(' ') + rest);
        // The definitions are copied only when a definition table is named and exists.
        if (!definitions.isEmpty() && c.hasTable(definitions))
            c.exec(QStringLiteral("SELECT * INTO ") + defs + QStringLiteral(" FROM ") + definitions);
    });
}

QStringList dataTablesOf(const QString& system)
{
    QStringList out;
    const IniFile ini = dataIni();
    const QString section = system + QStringLiteral("Table");
    // The section is "<system>Table", and keys whose value is neither True nor False (in any case)
    // are taken as data tables.
    for (const QString& t : ini.readSection(section)) {
        const QString v = ini.readString(section, t);
        if (v.compare(QStringLiteral("True"), Qt::CaseInsensitive) != 0 && v.compare(QStringLiteral("False"), Qt::CaseInsensitive) != 0)
            out << t;
    }
    return out;
}

// ---- 从其他数据表中导入数据 ------------------------------------------------------------

namespace {
// One caption serves every warning and error in the import dialog.
const QString kImportCaption = QStringLiteral("警告   ");
}

TImportTableForm::TImportTableForm(const ImportFromInput& input, QWidget* parent) : QDialog(parent), in(input)
{
    setWindowTitle(QStringLiteral("从其他数据表中导入数据"));
    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("当前数据表：")));
    currentLabel = new QLabel(in.table);
    top->addWidget(currentLabel);
    top->addStretch();
    v->addLayout(top);

    auto* middle = new QHBoxLayout;
    auto* sourceBox = new QGroupBox(QStringLiteral("源数据表"));
    auto* sv = new QVBoxLayout(sourceBox);
    auto* form = new QFormLayout;
    ComboBox1 = new QComboBox;
    ComboBox2 = new QComboBox;
    form->addRow(QStringLiteral("信息系统"), ComboBox1);
    form->addRow(QStringLiteral("数据库表名"), ComboBox2);
    sv->addLayout(form);
    sv->addWidget(new QLabel(QStringLiteral("选择字段")));
    CheckListBox1 = new QListWidget;
    sv->addWidget(CheckListBox1);
    middle->addWidget(sourceBox);

    auto* matchBox = new QGroupBox(QStringLiteral("字段匹配"));
    auto* mv = new QVBoxLayout(matchBox);
    StringGrid1 = new QTableWidget(0, 2);
    StringGrid1->setHorizontalHeaderLabels({QStringLiteral("源数据表字段"), QStringLiteral("当前数据表字段")});
    StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    StringGrid1->verticalHeader()->hide();
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    fixedColour(StringGrid1);
    mv->addWidget(StringGrid1);
    auto* mb = new QHBoxLayout;
    autoButton = new QPushButton(QStringLiteral("自动匹配"));
    handButton = new QPushButton(QStringLiteral("手工匹配"));
    mb->addWidget(autoButton);
    mb->addWidget(handButton);
    mv->addLayout(mb);
    middle->addWidget(matchBox, 1);
    v->addLayout(middle, 1);

    auto* b = new QHBoxLayout;
    b->addStretch();
    conditionButton = new QPushButton(QStringLiteral("导入条件"));
    importButton = new QPushButton(QStringLiteral("导入"));
    cancelButton = new QPushButton(QStringLiteral("取消"));
    b->addWidget(conditionButton);
    b->addWidget(importButton);
    b->addWidget(cancelButton);
    v->addLayout(b);

    ComboBox3 = new FieldChooser(StringGrid1, in.names);
    // No system is selected at first, so picking one is a real change that fires systemChosen.
    ComboBox1->addItems(dataIni().readSection(QStringLiteral("SysName")));
    ComboBox1->setCurrentIndex(-1);
    connect(ComboBox1, &QComboBox::currentTextChanged, this, &TImportTableForm::systemChosen);
    connect(ComboBox2, &QComboBox::currentTextChanged, this, &TImportTableForm::tableChosen);
    // Changing a check rebuilds the grid in mode 0; 自动匹配 uses mode 1 and 手工匹配 uses mode 2 (see
    // fillGrid).
    connect(CheckListBox1, &QListWidget::itemChanged, this, [this] { fillGrid(0); });
    connect(autoButton, &QPushButton::clicked, this, [this] { fillGrid(1); });
    connect(handButton, &QPushButton::clicked, this, [this] { fillGrid(2); });
    connect(StringGrid1, &QTableWidget::cellClicked, this, &TImportTableForm::cellClicked);
    connect(ComboBox3, qOverload<int>(&QComboBox::activated), this, &TImportTableForm::fieldPicked);
    connect(conditionButton, &QPushButton::clicked, this, &TImportTableForm::conditionClick);
    connect(importButton, &QPushButton::clicked, this, &TImportTableForm::importClick);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    applyWindowFont(this);
    resize(620, 420);
}

void TImportTableForm::systemChosen()
{
    // Blocking the signals keeps the refill of the table list from running tableChosen; the
    // fields, grid, kinds, condition and order of the old table are all dropped.
    const QSignalBlocker block(ComboBox2);
    ComboBox2->clear();
    ComboBox2->addItems(dataTablesOf(ComboBox1->currentText()));
    ComboBox2->setCurrentIndex(-1);
    CheckListBox1->clear();
    StringGrid1->setRowCount(0);
    sourceKinds.clear();
    condition.clear();
    order.clear();
}

void TImportTableForm::tableChosen()
{
    // itemChanged is blocked while the checked items are added, so the grid is built once at the
    // end instead of once per item.
    const QSignalBlocker block(CheckListBox1);
    CheckListBox1->clear();
    sourceKinds.clear();
    // A condition was built over another table's fields.
    condition.clear();
    order.clear();
    const QString t = ComboBox2->currentText();
    // Only bare identifiers are queried. A failure is shown, and the list keeps whatever was added
    // before it. sourceKinds stays parallel to the list items.
    if (!t.isEmpty() && sql::isBareIdentifier(t)) {
        try {
            for (const ColumnInfo& col : in.connection->columns(t)) {
                auto* item = new QListWidgetItem(col.name, CheckListBox1);
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(Qt::Checked);
                sourceKinds << col.kind;
            }
        } catch (const Error& e) {
            warning(this, e.text(), kImportCaption);
        }
    }
    fillGrid(0);
}

QStringList TImportTableForm::checkedFields() const
{
    return checkedTexts(CheckListBox1);
}

QString TImportTableForm::cell(int row, int column) const
{
    const QTableWidgetItem* it = StringGrid1->item(row, column);
    return it ? it->text() : QString();
}

// Mode 0 gives one row per checked field that has a same-named current field, with the second cell
// empty; mode 1 gives the same rows with that name filled in; mode 2 gives every checked field
// with an empty second cell. For example, with "Name" and "X" checked and "name" current: 0 →
// Name/"", 1 → Name/name, 2 → two empty rows. Among names differing only in case, the last match
// wins.
void TImportTableForm::fillGrid(int how)
{
    ComboBox3->hide();
    StringGrid1->setRowCount(0);
    for (const QString& f : checkedFields()) {
        QString same;
        for (const QString& n : std::as_const(in.names))
            if (n.compare(f, Qt::CaseInsensitive) == 0)
                same = n;
        if (how != 2 && same.isEmpty())
            continue;
        const int r = StringGrid1->rowCount();
        StringGrid1->insertRow(r);
        StringGrid1->setItem(r, 0, new QTableWidgetItem(f));
        StringGrid1->setItem(r, 1, new QTableWidgetItem(how == 1 ? same : QString()));
    }
}

void TImportTableForm::cellClicked(int row, int column)
{
    // Only the current-field column opens the chooser; a click elsewhere hides it.
    if (column != 1) {
        ComboBox3->hide();
        return;
    }
    pickRow = row;
    ComboBox3->showOver(row, 1);
}

void TImportTableForm::fieldPicked(int index)
{
    // This ignores an activation with no index or with no valid clicked row.
    if (index < 0 || pickRow < 0 || pickRow >= StringGrid1->rowCount())
        return;
    const QString name = in.names.value(index);
    // taken tells acceptImportField that another row already holds the same current field.
    bool taken = false;
    for (int r = 0; r < StringGrid1->rowCount(); ++r)
        if (r != pickRow && cell(r, 1) == name)
            taken = true;
    // acceptImportField expects an ImportTarget, so one is built here with type names derived from
    // the field kinds.
    ImportTarget t;
    t.names = in.names;
    for (FieldKind k : std::as_const(in.kinds))
        t.typeNames << fieldKindName(k);
    // On refusal, both the chooser and the row's cell are cleared.
    if (!acceptImportField(this, t, index, taken, false, true)) {
        ComboBox3->clearChoice();
        StringGrid1->item(pickRow, 1)->setText(QString());
        return;
    }
    StringGrid1->item(pickRow, 1)->setText(name);
    ComboBox3->hide();
}

void TImportTableForm::conditionClick()
{
    const QString source = ComboBox2->currentText();
    // Choosing a condition is optional and does nothing without a source table or a callback.
    if (source.isEmpty() || !in.askCondition)
        return;
    // All listed fields are passed, not only the checked ones, so they stay parallel to
    // sourceKinds.
    QStringList names;
    for (int i = 0; i < CheckListBox1->count(); ++i)
        names << CheckListBox1->item(i)->text();
    QString c, o;
    // A cancelled condition dialog keeps the previous condition and order.
    if (in.askCondition(this, source, names, sourceKinds, &c, &o)) {
        condition = c;
        order = o;
    }
}

bool TImportTableForm::importClick()
{
    ComboBox3->hide();
    const QString source = ComboBox2->currentText();
    // With nothing to import, this returns false without a message.
    if (source.isEmpty() || checkedFields().isEmpty() || StringGrid1->rowCount() == 0)
        return false;
    // The comparison ignores case, as the engine's table names are compared that way elsewhere
    // here.
    if (source.compare(in.table, Qt::CaseInsensitive) == 0) {
        warning(this, QStringLiteral("源数据表不能是当前数据表！  "), kImportCaption);
        return false;
    }
    TableImport job;
    job.target = in.table;
    job.source = source;
    job.condition = condition;
    job.order = order;
    for (int r = 0; r < StringGrid1->rowCount(); ++r) {
        const QString s = cell(r, 0).trimmed(), t = cell(r, 1).trimmed();
        if (s.isEmpty()) {
            warning(this, QStringLiteral("源数据表字段匹配有空值！  "), kImportCaption);
            return false;
        }
        if (t.isEmpty()) {
            warning(this, QStringLiteral("当前数据表字段匹配有空值！  "), kImportCaption);
            return false;
        }
        // Mapping onto an auto-increment current field is refused.
        const int k = in.names.indexOf(t);
        if (k >= 0 && in.kinds.value(k) == ftAutoInc) {
            warning(this, t + QStringLiteral("字段是自动型，不用匹配！  "), kImportCaption);
            return false;
        }
        job.sourceFields << s;
        job.targetFields << t;
    }
    try {
        const BusyCursor busy;
        // numberField lets importFromTable number the new rows when that field is not mapped.
        imported = importFromTable(*in.connection, job, in.numberField);
    } catch (const Error& e) {
        message(this, e.text(), kImportCaption, Buttons::Ok, Icon::Error);
        return false;
    }
    // On success, imported holds the inserted count and the dialog accepts.
    warning(this, QStringLiteral("导入完毕！  "), kImportCaption);
    accept();
    return true;
}

// ---- 转移记录到其它数据表中 ------------------------------------------------------------

TTransferForm::TTransferForm(const QStringList& systems, const QString& table, QWidget* parent)
    : QDialog(parent), current(table)
{
    setWindowTitle(QStringLiteral("转移记录到其它数据表中"));
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("选择要转移到的据库表所属的信息系统")));
    ComboBox1 = new QComboBox;
    ComboBox1->addItems(systems);
    ComboBox1->setCurrentIndex(-1);
    v->addWidget(ComboBox1);
    v->addWidget(new QLabel(QStringLiteral("选择要转移到的数据库表，然后单击\"转移\"按钮")));
    ListBox1 = new QListWidget;
    v->addWidget(ListBox1, 1);
    auto* b = new QHBoxLayout;
    b->addStretch();
    okButton = new QPushButton(QStringLiteral("确定"));
    cancelButton = new QPushButton(QStringLiteral("取消"));
    b->addWidget(okButton);
    b->addWidget(cancelButton);
    v->addLayout(b);
    connect(ComboBox1, &QComboBox::currentTextChanged, this, &TTransferForm::systemChosen);
    // 确定 accepts only when a table is actually selected.
    connect(okButton, &QPushButton::clicked, this, [this] {
        if (!chosenTable().isEmpty())
            accept();
    });
    connect(ListBox1, &QListWidget::itemDoubleClicked, okButton, &QPushButton::click);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    applyWindowFont(this);
    resize(340, 380);
}

void TTransferForm::systemChosen()
{
    ListBox1->clear();
    // The current table is left out of the list, ignoring case, so a record cannot be moved onto
    // itself.
    for (const QString& t : dataTablesOf(ComboBox1->currentText()))
        if (t.compare(current, Qt::CaseInsensitive) != 0)
            ListBox1->addItem(t);
}

QString TTransferForm::chosenTable() const
{
    const QListWidgetItem* it = ListBox1->currentItem();
    // A current item that is not selected counts as no choice.
    return it && it->isSelected() ? it->text() : QString();
}

// ---- 数据库表另存为 ------------------------------------------------------------------

TSaveAsForm::TSaveAsForm(const QString& table, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("数据库表另存为"));
    auto* v = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    ComboBox1 = new QComboBox;
    ComboBox1->addItems(dataIni().readSection(QStringLiteral("SysName")));
    ComboBox1->setCurrentIndex(-1);
    // The proposed name is the table's name followed by 副本.
    Edit1 = new QLineEdit(table + QStringLiteral("副本"));
    form->addRow(QStringLiteral("信息系统名"), ComboBox1);
    form->addRow(QStringLiteral("数据库表名"), Edit1);
    v->addLayout(form);
    auto* b = new QHBoxLayout;
    b->addStretch();
    okButton = new QPushButton(QStringLiteral("确定"));
    cancelButton = new QPushButton(QStringLiteral("取消"));
    b->addWidget(okButton);
    b->addWidget(cancelButton);
    v->addLayout(b);
    connect(okButton, &QPushButton::clicked, this, &TSaveAsForm::okClicked);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    applyWindowFont(this);
    resize(320, 120);
}

QString TSaveAsForm::system() const
{
    return ComboBox1->currentText().trimmed();
}

QString TSaveAsForm::name() const
{
    return Edit1->text().trimmed();
}

void TSaveAsForm::okClicked()
{
    const QString caption = QStringLiteral("提示信息   ");
    if (system().isEmpty()) {
        warning(this, QStringLiteral("没有输入信息系统名  "), caption);
        return;
    }
    if (name().isEmpty()) {
        warning(this, QStringLiteral("没有输入数据库表名  "), caption);
        return;
    }
    QString why;
    // isBareIdentifier may explain the refusal in why; otherwise a generic message names the
    // rejected text.
    if (!sql::isBareIdentifier(name(), &why)) {
        warning(this, why.isEmpty() ? QStringLiteral("“%1”不能用作名称。  ").arg(name()) : why, caption);
        return;
    }
    accept();
}

} // namespace tess
