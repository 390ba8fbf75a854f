/*
 * Builds and runs UPDATE statements with bound values for the batch-change dialogs. bindValue
 * checks one typed value against a field kind and appends its engine value. batchStatement and
 * TGjBatchUpForm::statement both use it, so each ? in the SQL lines up in order with one value.
 * TBatchUpForm sets one field, optionally only where it holds an old value, and hands the
 * statement back. TGjBatchUpForm sets several fields under a condition from the advanced query and
 * passes the statement to its runner, while TSQLUPForm only collects typed SQL text. runOverTable
 * asks before a statement with no condition touches every record, then runs it under the table's
 * write lock.
 */
#include "runtime/query/batchupdate.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "common/busycursor.h"
#include "common/connection.h"
#include "common/modal.h"
#include "common/prompts.h"
#include "runtime/query/advancedqueryform.h"
#include "runtime/query/dialogkit.h"

namespace tess::query {

namespace {

// A typed value bound for a field of the kind, or the reason it cannot be.
QString bindValue(Connection* c, FieldKind kind, const QString& typed, const QString& what, QVariantList* values)
{
    // Integers are checked here with their own message, before the general check; a blank value
    // skips this check.
    if (isIntegerKind(kind) && !typed.trimmed().isEmpty()) {
        bool ok = false;
        typed.trimmed().toLongLong(&ok);
        if (!ok)
            return what + QStringLiteral("必须是整数！  ");
    }
    // An empty value of a text field empties it; of any other kind it
    // clears the field.
    if (typed.trimmed().isEmpty() && valueClass(kind) != ValueClass::Text) {
        values->append(QVariant());
        return {};
    }
    // valueProblem gives a non-empty reason for a value the kind cannot take; nothing is appended
    // then.
    const QString problem = valueProblem(kind, typed, what);
    if (!problem.isEmpty())
        return problem;
    const QVariant v = typedValue(kind, typed);
    // Without a connection the converted value is bound as it is, without the engine's own form.
    values->append(c ? c->toEngine(v, kind) : v);
    return {};
}

} // namespace

BoundStatement batchStatement(const QuerySource& src, int field, const QString& newValue, const QString& oldValue,
                              QString* problem)
{
    BoundStatement st;
    const QString f = src.fields.names.value(field);
    const FieldKind k = src.fields.kinds.value(field);
    // The new value is bound first and the old one second, matching SET f=? before WHERE f=?. The
    // old value is checked only when it is given and the new value has passed.
    QString why = bindValue(src.connection, k, newValue, QStringLiteral("新值"), &st.values);
    if (why.isEmpty() && !oldValue.isEmpty())
        why = bindValue(src.connection, k, oldValue, QStringLiteral("原值"), &st.values);
    // On any problem the caller gets an empty statement and the reason through problem.
    if (!why.isEmpty()) {
        *problem = why;
        return {};
    }
    st.sql = QStringLiteral("UPDATE ") + src.table + QStringLiteral(" SET ") + f + QStringLiteral("=?");
    if (!oldValue.isEmpty()) {
        // An old value that stands for "empty" matches the empty records.
        if (st.values.last().isNull()) {
            st.values.removeLast();
            st.sql += QStringLiteral("\nWHERE ") + f + QStringLiteral(" IS NULL");
        } else {
            st.sql += QStringLiteral("\nWHERE ") + f + QStringLiteral("=?");
        }
        // Only a statement with an old value counts as conditioned; without one, runOverTable asks
        // before changing every record.
        st.hasCondition = true;
    }
    return st;
}

bool runOverTable(QWidget* parent, Connection& c, const QString& table, const BoundStatement& st, bool deleting)
{
    if (!st.hasCondition) {
        // The count only fills the warning text; deleting only chooses its wording.
        const int n = c.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
        const QString text = deleting ? QStringLiteral("将删除全部%1个记录，是否继续？  ").arg(n)
                                      : QStringLiteral("将修改全部%1个记录，是否继续？  ").arg(n);
        // A cancel returns false before anything runs.
        if (message(parent, text, QStringLiteral("警告  "), Buttons::OkCancel, Icon::Warning) != Answer::Ok)
            return false;
    }
    // Every record of a big table may take longer than an ordinary statement may.
    BusyCursor busy;
    // The busy cursor and long-work mode last until the function returns, so they cover just the
    // statement.
    Connection::LongWork longWork(c);
    // The statement runs inside the table's write lock, with its values in ? order.
    c.withWriteLock(table, [&] { c.exec(st.sql, st.values); });
    return true;
}

// ---- 批量修改 -----------------------------------------------------------------

TBatchUpForm::TBatchUpForm(const QuerySource& source, QWidget* parent) : QDialog(parent), src(source)
{
    setWindowTitle(QStringLiteral("批量修改"));
    applyWindowFont(this);
    auto* group = new QGroupBox(QStringLiteral("设置"), this);
    auto* g = new QGridLayout(group);
    g->addWidget(new QLabel(QStringLiteral("字段"), group), 0, 0);
    g->addWidget(new QLabel(QStringLiteral("原值"), group), 0, 1);
    g->addWidget(new QLabel(QStringLiteral("新值"), group), 0, 2);
    fieldBox = newFieldBox(group, src.fields);
    oldBox = newValueBox(group);
    newEdit = new QLineEdit(group);
    g->addWidget(fieldBox, 1, 0);
    g->addWidget(oldBox, 1, 1);
    g->addWidget(newEdit, 1, 2);
    auto* v = new QVBoxLayout(this);
    v->addWidget(group);
    v->addLayout(buttonRow(this, &okButton, &cancelButton));
    // activated fires only on the user's pick, not on index changes made by code.
    connect(fieldBox, &QComboBox::activated, this, &TBatchUpForm::fieldPicked);
    connect(okButton, &QPushButton::clicked, this, &TBatchUpForm::okClicked);
}

void TBatchUpForm::fieldPicked()
{
    const int i = fieldBox->currentIndex();
    if (i < 0)
        return;
    // Picking a field fills the old-value box with that field's values and clears both values, so
    // values typed for another field are not kept.
    fillValueBox(oldBox, src, i, false);
    newEdit->clear();
    oldBox->setEditText(QString());
}

void TBatchUpForm::okClicked()
{
    const int i = fieldBox->currentIndex();
    // An empty new value does nothing here, and the form stays open.
    if (i < 0 || newEdit->text().isEmpty())
        return;
    QString problem;
    BoundStatement st = batchStatement(src, i, newEdit->text(), boxText(oldBox), &problem);
    if (st.isEmpty()) {
        warning(this, problem);
        return;
    }
    // The caller takes result and runs it; the form itself executes nothing.
    result = st;
    accept();
}

// ---- 高级批量修改 ---------------------------------------------------------------

TGjBatchUpForm::TGjBatchUpForm(const QuerySource& source, Runner run, QWidget* parent)
    : QDialog(parent), src(source), runner(std::move(run))
{
    setWindowTitle(QStringLiteral("高级批量修改"));
    applyWindowFont(this);
    fieldList = new QListWidget(this);
    for (const QString& caption : src.fields.captions) {
        auto* item = new QListWidgetItem(caption, fieldList);
        // Items can only be ticked, not edited or selected; list row i stands for field i.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    grid = new QTableWidget(8, 2, this);
    grid->setHorizontalHeaderLabels({QStringLiteral("字段"), QStringLiteral("新值")});
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    conditionButton = new QPushButton(QStringLiteral("修改条件"), this);
    okButton = new QPushButton(QStringLiteral("确定"), this);
    cancelButton = new QPushButton(QStringLiteral("取消"), this);

    auto* g = new QGridLayout(this);
    g->addWidget(new QLabel(QStringLiteral("选择修改字段"), this), 0, 0);
    g->addWidget(fieldList, 1, 0);
    g->addWidget(grid, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(conditionButton);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    g->addLayout(buttons, 2, 0, 1, 2);
    g->setColumnStretch(1, 1);
    resize(520, 320);

    connect(fieldList, &QListWidget::itemChanged, this, &TGjBatchUpForm::listClicked);
    connect(conditionButton, &QPushButton::clicked, this, &TGjBatchUpForm::conditionClicked);
    connect(okButton, &QPushButton::clicked, this, &TGjBatchUpForm::okClicked);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TGjBatchUpForm::listClicked()
{
    // The grid is rebuilt on every tick change, so any new values typed before are lost; the
    // ticked names appear in field order.
    grid->clearContents();
    QStringList ticked;
    for (int i = 0; i < fieldList->count(); ++i)
        if (fieldList->item(i)->checkState() == Qt::Checked)
            ticked.append(src.fields.names.value(i));
    // At least one empty row remains, so the grid never has zero rows.
    grid->setRowCount(std::max<int>(1, int(ticked.size())));
    for (int r = 0; r < ticked.size(); ++r)
        grid->setItem(r, 0, new QTableWidgetItem(ticked.at(r)));
}

void TGjBatchUpForm::conditionClicked()
{
    // A copy whose fields come from namesAsCaptions, so the source itself is untouched; a
    // cancelled query keeps the earlier condition.
    QuerySource names = src;
    names.fields = src.fields.namesAsCaptions();
    AdvancedQuery q(names);
    if (q.execute(this))
        condition = q.condition;
}

BoundStatement TGjBatchUpForm::statement(QString* problem) const
{
    auto cell = [this](int r, int c) { return grid->item(r, c) ? grid->item(r, c)->text() : QString(); };
    // Without a first field or its new value the statement is empty and no problem is set, so
    // okClicked does nothing.
    if (cell(0, 0).trimmed().isEmpty() || cell(0, 1).isEmpty())
        return {};
    BoundStatement st;
    QStringList sets;
    for (int r = 0; r < grid->rowCount(); ++r) {
        const QString f = cell(r, 0).trimmed();
        // The first row without a field ends the list: with rows A, empty, B, only A is set.
        if (f.isEmpty())
            break;
        // Only the table's own query fields may be named: a typed name goes
        // into the statement as it stands.
        const int i = src.fields.indexOf(f);
        if (i < 0) {
            *problem = QStringLiteral("“%1”不是可修改的字段！  ").arg(f);
            return {};
        }
        // An empty cell in a later row binds null for a non-text field.
        const QString why = bindValue(src.connection, src.fields.kinds.at(i), cell(r, 1), f, &st.values);
        if (!why.isEmpty()) {
            *problem = why;
            return {};
        }
        sets.append(src.fields.names.at(i) + QStringLiteral("=?"));
    }
    st.sql = QStringLiteral("UPDATE ") + src.table + QStringLiteral(" SET ") + sets.join(QLatin1Char(','));
    // The condition is the text the advanced query returned, appended as it stands.
    if (!condition.isEmpty()) {
        st.sql += QStringLiteral("\nWHERE ") + condition;
        st.hasCondition = true;
    }
    return st;
}

void TGjBatchUpForm::okClicked()
{
    QString problem;
    const BoundStatement st = statement(&problem);
    // A problem is shown, but the statement, which is empty then, is not run.
    if (!problem.isEmpty())
        warning(this, problem);
    // A statement the engine rejects leaves the window open as it is.
    if (!st.isEmpty() && runner(st))
        accept();
}

// ---- 输入SQL语句 ----------------------------------------------------------------

TSQLUPForm::TSQLUPForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("输入SQL语句"));
    applyWindowFont(this);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* v = new QVBoxLayout(this);
    v->addWidget(Memo1);
    v->addLayout(buttonRow(this, &okButton, &cancelButton));
    okButton->setDefault(false);
    connect(okButton, &QPushButton::clicked, this, [this] {
        handed = Memo1->toPlainText();
        accept();
    });
    // Cancel empties the typed text; handed is set only by OK.
    connect(cancelButton, &QPushButton::clicked, Memo1, &QPlainTextEdit::clear);
    resize(520, 300);
}

} // namespace tess::query
