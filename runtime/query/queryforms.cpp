/*
 * Defines three modal windows that each build one condition fragment. The single-item window takes
 * a field, an operator and a value. The range window takes a field and two bounds. The general
 * window takes up to four field/value rows and offers exact or fuzzy matching. Each window keeps
 * its own copy of the QuerySource: field lists come from its fields, and value lists are refilled
 * through dialogkit whenever a field is picked. OK validates the input, builds cond, remembers the
 * choices per table through queryinput and then accepts. A refused value keeps the window open
 * with nothing saved. Saved choices are restored only after the field-change connections exist, so
 * restoring them fills the lists.
 */
#include "runtime/query/queryforms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/prompts.h"
#include "common/modal.h"
#include "runtime/query/dialogkit.h"

namespace tess::query {

// ---- single-item query ------------------------------------------------------------

TSingleQueryForm::TSingleQueryForm(const QuerySource& source, QWidget* parent) : QDialog(parent), src(source)
{
    applyWindowFont(this);
    setWindowTitle(QStringLiteral("单项查询"));
    auto* v = new QVBoxLayout(this);
    auto* g = new QGridLayout;
    g->addWidget(new QLabel(QStringLiteral("查询项目"), this), 0, 0);
    g->addWidget(new QLabel(QStringLiteral("操作符"), this), 0, 1);
    g->addWidget(new QLabel(QStringLiteral("查询值"), this), 0, 2);
    fieldBox = newFieldBox(this, src.fields);
    operatorBox = newListBox(this, {});
    operatorBox->setMinimumWidth(100);
    valueBox = newValueBox(this);
    g->addWidget(fieldBox, 1, 0);
    g->addWidget(operatorBox, 1, 1);
    g->addWidget(valueBox, 1, 2);
    g->setColumnStretch(2, 1);
    v->addLayout(g);
    pinyinBox = new QCheckBox(QStringLiteral("按照拼音首字符查找"), this);
    v->addWidget(pinyinBox);
    v->addLayout(buttonRow(this, &okButton, &cancelButton));
    // This is connected before the saved choice is restored, so that setCurrentIndex below
    // triggers fieldPicked.
    connect(fieldBox, &QComboBox::currentIndexChanged, this, &TSingleQueryForm::fieldPicked);
    connect(okButton, &QPushButton::clicked, this, &TSingleQueryForm::okClicked);

    const SingleChoice saved = readSingleChoice(src.table);
    // The saved position is checked against the current field count because the table's fields may
    // differ from when it was stored; an out-of-range position is ignored.
    if (saved.field >= 0 && saved.field < src.fields.count()) {
        fieldBox->setCurrentIndex(saved.field);   // refills operators and values
        // The saved operator is checked against the operator list just filled for the restored
        // field's kind.
        if (saved.op >= 0 && saved.op < operatorBox->count())
            operatorBox->setCurrentIndex(saved.op);
    }
    // The pinyin box is restored even when the saved field was ignored.
    pinyinBox->setChecked(saved.pinyin);
}

bool TSingleQueryForm::pinyin() const
{
    return pinyinBox->isChecked();
}

int TSingleQueryForm::fieldIndex() const
{
    return fieldBox->currentIndex();
}

QString TSingleQueryForm::fieldName() const
{
    const int f = fieldIndex();
    // With no field picked the name is empty.
    return f >= 0 ? src.fields.names.at(f) : QString();
}

QString TSingleQueryForm::value() const
{
    return boxText(valueBox);
}

void TSingleQueryForm::fieldPicked()
{
    const int f = fieldBox->currentIndex();
    operatorBox->clear();
    // With no field the operator list stays empty, and okClicked then returns on op < 0.
    if (f < 0)
        return;
    operatorBox->addItems(operatorCaptions(src.fields.kinds.at(f)));
    // Each newly picked field starts at its first operator, dropping the previous one.
    operatorBox->setCurrentIndex(0);
    fillValueBox(valueBox, src, f, false);
}

void TSingleQueryForm::okClicked()
{
    const int f = fieldBox->currentIndex();
    const int op = operatorBox->currentIndex();
    // With no field or operator, OK does nothing and the window stays open.
    if (f < 0 || op < 0)
        return;
    const FieldKind kind = src.fields.kinds.at(f);
    // Operators that take no value skip both the empty check and the validity check.
    if (operatorTakesValue(kind, op) && value().isEmpty()) {
        warning(this, QStringLiteral("查询值不能为空！  "));
        return;
    }
    // A non-empty result from refusedValue means the value does not suit the field kind; the
    // window stays open and nothing is saved.
    if (operatorTakesValue(kind, op) && !refusedValue(this, kind, value()).isEmpty())
        return;
    cond = fragmentAt(src.fields.names.at(f), kind, op, value());
    // Choices are written only on success, so cancelled or refused attempts keep the previous
    // saved choice.
    writeSingleChoice(src.table, {f, op, pinyin()});
    accept();
}

// ---- range query ----------------------------------------------------------------------

TRangeQueryForm::TRangeQueryForm(const QuerySource& source, QWidget* parent) : QDialog(parent), src(source)
{
    applyWindowFont(this);
    setWindowTitle(QStringLiteral("范围查询"));
    auto* v = new QVBoxLayout(this);
    auto* g = new QGridLayout;
    g->addWidget(new QLabel(QStringLiteral("查询项目"), this), 0, 0);
    g->addWidget(new QLabel(QStringLiteral("起始值"), this), 0, 1);
    g->addWidget(new QLabel(QStringLiteral("终止值"), this), 0, 2);
    fieldBox = newFieldBox(this, src.fields);
    fromBox = newValueBox(this);
    toBox = newValueBox(this);
    g->addWidget(fieldBox, 1, 0);
    g->addWidget(fromBox, 1, 1);
    g->addWidget(toBox, 1, 2);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(2, 1);
    v->addLayout(g);
    v->addLayout(buttonRow(this, &okButton, &cancelButton));
    connect(fieldBox, &QComboBox::currentIndexChanged, this, &TRangeQueryForm::fieldPicked);
    connect(okButton, &QPushButton::clicked, this, &TRangeQueryForm::okClicked);
    // Only the field comes back; the lists fill when the field is changed.
    pickQuietly(fieldBox, readRangeChoice(src.table));
}

void TRangeQueryForm::fieldPicked()
{
    const int f = fieldBox->currentIndex();
    // The value list is read once and shared by both bound boxes.
    const QStringList values = src.values(f);
    fillValueBox(toBox, values, src, f, false);
    fillValueBox(fromBox, values, src, f, false);
}

void TRangeQueryForm::okClicked()
{
    const int f = fieldBox->currentIndex();
    const QString from = boxText(fromBox);
    const QString to = boxText(toBox);
    // If either bound is empty, OK does nothing.
    if (f < 0 || from.isEmpty() || to.isEmpty())
        return;
    const FieldKind kind = src.fields.kinds.at(f);
    // Both bounds are checked against the field kind, and the first refusal stops OK.
    if (!refusedValue(this, kind, from).isEmpty() || !refusedValue(this, kind, to).isEmpty())
        return;
    cond = rangeFragment(src.fields.names.at(f), src.fields.kinds.at(f), from, to);
    // Only the field position is remembered for the range window.
    writeRangeChoice(src.table, f);
    accept();
}

// ---- general query --------------------------------------------------------------------

TGeneralQueryForm::TGeneralQueryForm(const QuerySource& source, QWidget* parent) : QDialog(parent), src(source)
{
    applyWindowFont(this);
    setWindowTitle(QStringLiteral("可同时查询一个或多个（最多四个）字段"));
    auto* v = new QVBoxLayout(this);
    auto* g = new QGridLayout;
    g->addWidget(new QLabel(QStringLiteral("选择查询字段"), this), 0, 0);
    g->addWidget(new QLabel(QStringLiteral("选择或输入查询数据"), this), 0, 1);
    for (int r = 0; r < 4; ++r) {
        fieldBoxes[r] = newFieldBox(this, src.fields);
        valueBoxes[r] = newValueBox(this);
        g->addWidget(fieldBoxes[r], r + 1, 0);
        g->addWidget(valueBoxes[r], r + 1, 1);
        // Each row's lambda captures its own row number, so fieldPicked refills only that row's
        // value list.
        connect(fieldBoxes[r], &QComboBox::currentIndexChanged, this, [this, r] { fieldPicked(r); });
    }
    g->setColumnStretch(1, 1);
    v->addLayout(g);
    auto* group = new QGroupBox(QStringLiteral("查询方式"), this);
    auto* gh = new QHBoxLayout(group);
    exactButton = new QRadioButton(QStringLiteral("精确查询"), group);
    fuzzyButton = new QRadioButton(QStringLiteral("模糊查询"), group);
    // Exact matching is the default each time; only the field positions are remembered, not the
    // match mode or the pinyin box.
    exactButton->setChecked(true);
    gh->addWidget(exactButton);
    gh->addWidget(fuzzyButton);
    gh->addStretch();
    v->addWidget(group);
    pinyinBox = new QCheckBox(QStringLiteral("按照拼音首字符查找"), this);
    v->addWidget(pinyinBox);
    v->addLayout(buttonRow(this, &okButton, &cancelButton));
    connect(okButton, &QPushButton::clicked, this, &TGeneralQueryForm::okClicked);

    const std::array<int, 4> saved = readGeneralChoice(src.table);
    // A saved position outside the field list, such as -1, leaves that row's box at its default.
    for (int r = 0; r < 4; ++r)
        if (saved[r] >= 0 && saved[r] < src.fields.count())
            fieldBoxes[r]->setCurrentIndex(saved[r]);   // fills the row's value list
}

bool TGeneralQueryForm::pinyin() const
{
    return pinyinBox->isChecked();
}

QString TGeneralQueryForm::pinyinFieldName() const
{
    // Before a successful OK, or when no row had a value, patternField is -1 and the name is
    // empty.
    return patternField >= 0 ? src.fields.names.at(patternField) : QString();
}

void TGeneralQueryForm::fieldPicked(int row)
{
    fillValueBox(valueBoxes[row], src, fieldBoxes[row]->currentIndex(), true);
}

void TGeneralQueryForm::okClicked()
{
    if (rowsEmpty(fieldBoxes, valueBoxes, 4))
        return;
    QStringList fragments;
    // This reset keeps an attempt that was refused midway from leaving an earlier pattern behind.
    patternField = -1;
    pattern.clear();
    bool patternFound = false;
    std::array<int, 4> positions{};
    for (int r = 0; r < 4; ++r) {
        const int f = fieldBoxes[r]->currentIndex();
        const QString value = boxText(valueBoxes[r]);
        positions[r] = f;
        // The pinyin pattern is the first row in row order that has a value. With rows 2 and 4
        // filled, row 2's field and value become the pattern, and row 4 only adds a fragment.
        if (!value.isEmpty() && !patternFound) {
            patternFound = true;
            patternField = f;
            pattern = value;
        }
        if (f < 0 || value.isEmpty())
            continue;
        const QString& name = src.fields.names.at(f);
        const FieldKind kind = src.fields.kinds.at(f);
        // Fuzzy matching applies only to text-class fields. Numbers and dates use equality even
        // when fuzzy is chosen, and only those values are validated.
        if (fuzzyButton->isChecked() && valueClass(kind) == ValueClass::Text) {
            fragments << fuzzyFragment(name, value);
        } else {
            // One refused value aborts the whole OK: cond is not assigned and no positions are
            // saved.
            if (!refusedValue(this, kind, value).isEmpty())
                return;
            fragments << equalityFragment(name, kind, value);
        }
    }
    // The row fragments are joined with AND, so a record must match every filled row.
    cond = joinAnd(fragments);
    // All four positions are stored, including -1 for rows with no field, so empty rows come back
    // empty next time.
    writeGeneralChoice(src.table, positions);
    accept();
}

} // namespace tess::query
