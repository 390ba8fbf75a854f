/*
 * Builds the shared widgets of the query windows: caption-showing field boxes, editable value
 * boxes, and a 确定/取消 row. Filling and picking go through QSignalBlocker, so the windows' change
 * handlers fire only on the user's own actions. A value list that reached kValueListMax gets a
 * single-shot timer that refetches values by the typed prefix after each pause in typing.
 */
#include "runtime/query/dialogkit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QDialog>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTimer>

#include "common/prompts.h"
#include "runtime/query/condition.h"
#include "runtime/query/queryinput.h"

namespace tess::query {

QComboBox* newListBox(QWidget* parent, const QStringList& items)
{
    auto* box = new QComboBox(parent);
    box->addItems(items);
    // Starting unpicked lets the windows treat index -1 as "no field or operator chosen".
    box->setCurrentIndex(-1);
    box->setMinimumWidth(120);
    return box;
}

QComboBox* newFieldBox(QWidget* parent, const QueryFields& fields)
{
    QComboBox* box = newListBox(parent, fields.captions);
    box->setMaxVisibleItems(16);
    return box;
}

QComboBox* newValueBox(QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMinimumWidth(150);
    box->setMaxVisibleItems(16);
    return box;
}

void fillValueBox(QComboBox* box, const QStringList& values, bool keepText)
{
    const QString text = keepText ? box->currentText() : QString();
    // Blocked so that clearing and refilling do not fire the box's change handlers.
    const QSignalBlocker block(box);
    box->clear();
    box->addItems(values);
    box->setCurrentIndex(-1);
    // Restored last, because clear() and setCurrentIndex(-1) both wipe the edit text.
    box->setEditText(text);
}

void fillValueBox(QComboBox* box, const QuerySource& src, int field, bool keepText)
{
    fillValueBox(box, src.values(field), src, field, keepText);
}

void fillValueBox(QComboBox* box, const QStringList& values, const QuerySource& src, int field, bool keepText)
{
    fillValueBox(box, values, keepText);
    // Removes a timer left by an earlier fill, so refills never stack or run for an old field.
    delete box->findChild<QTimer*>(QStringLiteral("valueRefill"));
    // A list shorter than the cap is already complete and needs no refill.
    if (values.size() < kValueListMax || !box->lineEdit())
        return;
    auto* timer = new QTimer(box);
    timer->setObjectName(QStringLiteral("valueRefill"));
    timer->setSingleShot(true);
    // Each key restarts the 250 ms wait, so the query runs only after a pause in typing.
    timer->setInterval(250);
    // textEdited fires only on user edits, so the refill's own setEditText does not restart the
    // timer.
    QObject::connect(box->lineEdit(), &QLineEdit::textEdited, timer, [timer] { timer->start(); });
    QObject::connect(timer, &QTimer::timeout, box, [box, src, field] {
        const int pos = box->lineEdit()->cursorPosition();
        // Uses the two-list overload, so this timer survives the refill and keeps serving later
        // keys.
        fillValueBox(box, src.values(field, box->currentText()), true);
        // The cursor is put back because setEditText moves it to the end.
        box->lineEdit()->setCursorPosition(pos);
    });
}

void unpick(QComboBox* box)
{
    const QSignalBlocker block(box);
    box->setCurrentIndex(-1);
    if (box->isEditable())
        box->setEditText(QString());
}

void pickQuietly(QComboBox* box, int index)
{
    const QSignalBlocker block(box);
    // Out-of-range positions unpick instead of leaving the old pick in place.
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
}

QString boxText(const QComboBox* box)
{
    return box->currentText();
}

bool rowsEmpty(QComboBox* const* fieldBoxes, QComboBox* const* valueBoxes, int rows)
{
    // Both arrays must hold at least rows boxes.
    for (int r = 0; r < rows; ++r)
        if (fieldBoxes[r]->currentIndex() >= 0 || !boxText(valueBoxes[r]).isEmpty())
            return false;
    return true;
}

QHBoxLayout* buttonRow(QDialog* w, QPushButton** ok, QPushButton** cancel)
{
    auto* h = new QHBoxLayout;
    h->addStretch();
    *ok = new QPushButton(QStringLiteral("确定"), w);
    *cancel = new QPushButton(QStringLiteral("取消"), w);
    (*ok)->setDefault(true);
    h->addWidget(*ok);
    h->addWidget(*cancel);
    // Only 取消 is wired here; each window connects 确定 itself.
    QObject::connect(*cancel, &QPushButton::clicked, w, &QDialog::reject);
    return h;
}

QString refusedValue(QWidget* parent, FieldKind kind, const QString& value)
{
    // Uses valueProblem()'s default wording, "查询值".
    const QString problem = valueProblem(kind, value);
    if (!problem.isEmpty())
        warning(parent, problem);
    return problem;
}

} // namespace tess::query
