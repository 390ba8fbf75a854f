/*
 * A dialog in which the user adds query conditions one at a time and picks up to four sort fields.
 * Each condition is a field, an operator, a value and, from the second on, a logical word joining
 * it to those before. Every condition is kept as an Added entry holding its SQL fragment and the
 * line shown in the list. fragmentOf and lineOf put the logical word in front of every entry but
 * the first. Each add enables one more sort row. On OK the fragments are joined into the condition
 * and the set sort rows become the order clause, which AdvancedQuery::execute copies out after an
 * accepted run.
 */
#include "runtime/query/advancedqueryform.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "common/prompts.h"
#include "common/modal.h"
#include "runtime/query/dialogkit.h"

namespace tess::query {

namespace {

// The warning for sort row r when row r-1 has no field; sortFieldPicked reads it only for rows 1
// to 3.
const char* const kPreviousRowMissing[] = {
    "",
    "第一排序未设置不能设置第二排序！  ",
    "第二排序未设置不能设置第三排序！  ",
    "第三排序未设置不能设置第四排序！  ",
};

} // namespace

TAdvancedQueryForm::TAdvancedQueryForm(const QuerySource& source, QWidget* parent) : QDialog(parent), src(source)
{
    applyWindowFont(this);
    setWindowTitle(QStringLiteral("高级查询"));
    auto* v = new QVBoxLayout(this);

    auto* preset = new QGroupBox(QStringLiteral("预设条件"), this);
    auto* pg = new QGridLayout(preset);
    pg->addWidget(new QLabel(QStringLiteral("逻辑符"), preset), 0, 0);
    pg->addWidget(new QLabel(QStringLiteral("查询项目"), preset), 0, 1);
    pg->addWidget(new QLabel(QStringLiteral("操作符"), preset), 0, 2);
    pg->addWidget(new QLabel(QStringLiteral("查询值"), preset), 0, 3);
    logicBox = newListBox(preset, logicalCaptions());
    logicBox->setMinimumWidth(70);
    // No logical word is needed until a first condition exists; addClicked enables the box, and
    // deleteClicked or clearClicked turn it off again.
    logicBox->setEnabled(false);
    fieldBox = newFieldBox(preset, src.fields);
    // Filled in fieldPicked, since the operators offered depend on the picked field's kind.
    operatorBox = newListBox(preset, {});
    operatorBox->setMinimumWidth(100);
    valueBox = newValueBox(preset);
    pg->addWidget(logicBox, 1, 0);
    pg->addWidget(fieldBox, 1, 1);
    pg->addWidget(operatorBox, 1, 2);
    pg->addWidget(valueBox, 1, 3);
    pg->setColumnStretch(3, 1);
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    addButton = new QPushButton(QStringLiteral("添加"), preset);
    deleteButton = new QPushButton(QStringLiteral("删除"), preset);
    clearButton = new QPushButton(QStringLiteral("清空"), preset);
    actions->addWidget(addButton);
    actions->addWidget(deleteButton);
    actions->addWidget(clearButton);
    pg->addLayout(actions, 2, 0, 1, 4);
    v->addWidget(preset);

    auto* lower = new QHBoxLayout;
    auto* listColumn = new QVBoxLayout;
    listColumn->addWidget(new QLabel(QStringLiteral("已添加的条件"), this));
    conditionList = new QListWidget(this);
    conditionList->setMinimumWidth(240);
    listColumn->addWidget(conditionList);
    lower->addLayout(listColumn, 1);
    auto* sort = new QGroupBox(QStringLiteral("排序"), this);
    auto* sg = new QGridLayout(sort);
    sg->addWidget(new QLabel(QStringLiteral("排序项目"), sort), 0, 0);
    sg->addWidget(new QLabel(QStringLiteral("方式"), sort), 0, 1);
    for (int r = 0; r < 4; ++r) {
        sortFields[r] = newFieldBox(sort, src.fields);
        sortDirections[r] = newListBox(sort, directionCaptions());
        sortDirections[r]->setMinimumWidth(70);
        sortDirections[r]->setCurrentIndex(0);
        // Sort rows stay disabled until conditions are added; the (k+1)th add enables row k.
        sortFields[r]->setEnabled(false);
        sortDirections[r]->setEnabled(false);
        sg->addWidget(sortFields[r], r + 1, 0);
        sg->addWidget(sortDirections[r], r + 1, 1);
        // The row number is captured, so one handler serves all four rows.
        connect(sortFields[r], &QComboBox::currentIndexChanged, this, [this, r] { sortFieldPicked(r); });
    }
    sg->setRowStretch(5, 1);
    lower->addWidget(sort);
    v->addLayout(lower);

    v->addLayout(buttonRow(this, &okButton, &cancelButton));
    okButton->setDefault(false);
    // OK is not the default button, and it stays off until a condition has been added.
    okButton->setEnabled(false);

    connect(fieldBox, &QComboBox::currentIndexChanged, this, &TAdvancedQueryForm::fieldPicked);
    connect(operatorBox, &QComboBox::currentIndexChanged, this, &TAdvancedQueryForm::operatorPicked);
    connect(addButton, &QPushButton::clicked, this, &TAdvancedQueryForm::addClicked);
    connect(deleteButton, &QPushButton::clicked, this, &TAdvancedQueryForm::deleteClicked);
    connect(clearButton, &QPushButton::clicked, this, &TAdvancedQueryForm::clearClicked);
    connect(okButton, &QPushButton::clicked, this, &TAdvancedQueryForm::okClicked);
}

QString TAdvancedQueryForm::fragmentOf(int i) const
{
    const Added& a = added.at(i);
    return i == 0 ? a.fragment : withLogicalWord(a.logic, a.fragment);
}

QString TAdvancedQueryForm::lineOf(int i) const
{
    const Added& a = added.at(i);
    return i == 0 ? a.shown : logicalCaptions().value(a.logic) + QLatin1Char(' ') + a.shown;
}

QStringList TAdvancedQueryForm::fragments() const
{
    QStringList out;
    for (int i = 0; i < added.size(); ++i)
        out << fragmentOf(i);
    return out;
}

void TAdvancedQueryForm::resetConditionBoxes(bool withValue)
{
    unpick(logicBox);
    unpick(fieldBox);
    unpick(operatorBox);
    if (withValue)
        unpick(valueBox);
}

void TAdvancedQueryForm::fieldPicked()
{
    const int f = fieldBox->currentIndex();
    if (f < 0)
        return;
    // From the second condition on, a field may be picked only after the logical word, so every
    // condition added after the first has one.
    if (!added.isEmpty() && logicBox->currentIndex() < 0) {
        unpick(fieldBox);
        warning(this, QStringLiteral("逻辑关系不能为空！  "));
        return;
    }
    {
        // Blocked so that clearing and refilling the operators does not run operatorPicked.
        const QSignalBlocker block(operatorBox);
        operatorBox->clear();
        operatorBox->addItems(operatorCaptions(src.fields.kinds.at(f)));
        operatorBox->setCurrentIndex(-1);
    }
    fillValueBox(valueBox, src, f, false);
}

void TAdvancedQueryForm::operatorPicked()
{
    if (operatorBox->currentIndex() < 0)
        return;
    if (fieldBox->currentIndex() < 0) {
        unpick(operatorBox);
        warning(this, QStringLiteral("字段名不能为空！  "));
    }
}

void TAdvancedQueryForm::addClicked()
{
    const int f = fieldBox->currentIndex();
    const int op = operatorBox->currentIndex();
    const int logic = logicBox->currentIndex();
    // An incomplete row is ignored without a message.
    if (f < 0 || op < 0 || (!added.isEmpty() && logic < 0))
        return;
    const FieldKind kind = src.fields.kinds.at(f);
    const QString value = boxText(valueBox);
    const bool takesValue = operatorTakesValue(kind, op);
    if (takesValue && value.isEmpty()) {
        warning(this, QStringLiteral("字段值不能为空！  "));
        return;
    }
    // Operators that take no value skip both checks, and their shown line gets no value.
    if (takesValue && !refusedValue(this, kind, value).isEmpty())
        return;
    Added a;
    // The first condition stores no logical word; fragmentOf and lineOf ignore it at index 0 in
    // any case.
    a.logic = added.isEmpty() ? -1 : logic;
    a.fragment = fragmentAt(src.fields.names.at(f), kind, op, value);
    a.shown = src.fields.captions.at(f) + QLatin1Char(' ') + operatorBox->currentText();
    if (takesValue)
        a.shown += QLatin1Char(' ') + value;
    added << a;
    conditionList->addItem(lineOf(int(added.size()) - 1));
    logicBox->setEnabled(true);
    // The value box keeps its text; only the logical word, the field and the operator are cleared.
    resetConditionBoxes(false);
    okButton->setEnabled(true);
    // addCount counts adds, not current conditions. Deletions do not lower it, so after three adds
    // and one delete sort rows 0 to 2 stay enabled. Only clearClicked sets it back to zero.
    if (addCount < 4) {
        sortFields[addCount]->setEnabled(true);
        sortDirections[addCount]->setEnabled(true);
    }
    ++addCount;
}

void TAdvancedQueryForm::deleteClicked()
{
    resetConditionBoxes(true);
    const int row = conditionList->currentRow();
    // Nothing is removed unless a list row is both current and selected.
    if (row < 0 || !conditionList->item(row)->isSelected())
        return;
    added.removeAt(row);
    // The condition that moves up to the first place loses its logical word,
    // so what remains is always a well-formed condition.
    conditionList->clear();
    for (int i = 0; i < added.size(); ++i)
        conditionList->addItem(lineOf(i));
    // The sort rows and the OK button keep their state; okClicked does nothing on an empty list.
    if (added.isEmpty())
        logicBox->setEnabled(false);
}

void TAdvancedQueryForm::clearClicked()
{
    resetConditionBoxes(true);
    // Returns the sort rows, the list and the counter to the state the constructor sets up.
    for (int r = 0; r < 4; ++r) {
        unpick(sortFields[r]);
        pickQuietly(sortDirections[r], 0);
        sortFields[r]->setEnabled(false);
        sortDirections[r]->setEnabled(false);
    }
    added.clear();
    conditionList->clear();
    addCount = 0;
    okButton->setEnabled(false);
    logicBox->setEnabled(false);
}

void TAdvancedQueryForm::sortFieldPicked(int row)
{
    const int f = sortFields[row]->currentIndex();
    // A row with no field needs no check.
    if (f < 0)
        return;
    // A field may key only one sort row.
    for (int r = 0; r < 4; ++r)
        if (r != row && sortFields[r]->currentIndex() == f) {
            unpick(sortFields[row]);
            warning(this, QStringLiteral("此字段已被设置！  "));
            return;
        }
    // Rows must be filled in order: row 2 cannot be set while row 1 has no field.
    if (row > 0 && sortFields[row - 1]->currentIndex() < 0) {
        unpick(sortFields[row]);
        warning(this, QString::fromUtf8(kPreviousRowMissing[row]));
    }
}

void TAdvancedQueryForm::okClicked()
{
    if (added.isEmpty())
        return;
    cond = joinPrefixed(fragments());
    QList<SortKey> keys;
    // Rows without a field are skipped, and the keys keep row order; direction index 1 sets the
    // key's flag.
    for (int r = 0; r < 4; ++r) {
        const int f = sortFields[r]->currentIndex();
        if (f >= 0)
            keys << SortKey{src.fields.names.at(f), sortDirections[r]->currentIndex() == 1};
    }
    ord = orderClause(keys);
    accept();
}

bool AdvancedQuery::execute(QWidget* parent)
{
    TAdvancedQueryForm f(src, parent);
    // The form lives only for this call, so condition and order are copied out on acceptance and
    // left unchanged otherwise.
    if (runModal(f) != QDialog::Accepted)
        return false;
    condition = f.condition();
    order = f.order();
    return true;
}

} // namespace tess::query
