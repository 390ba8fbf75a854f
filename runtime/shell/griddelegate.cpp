/*
 * Chooses a grid cell's editor from the field definitions and moves values between the editor and
 * the model. Style 2 gets an editable combo of drop-down options. A date or datetime field gets a
 * DateBox that commits as soon as a date is picked, and a time field gets a QTimeEdit. Style 3 or
 * a reference field gets a line edit with a "…" button, which either opens the option popup or
 * emits referenceRequested. When the delegate is inactive, the definitions are not loaded or the
 * column lies past them, the default editors are used.
 */
#include "runtime/shell/griddelegate.h"

#include <QAbstractItemView>
#include <QScreen>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QTimeEdit>
#include <QToolButton>

#include "common/datebox.h"
#include "runtime/shell/pagelayout.h"

namespace tess {

namespace {

// A line edit with a "…" button at its right end.
class EllipsisEditor : public QWidget {
public:
    // The line edit is the focus proxy, so focusing the editor puts the cursor in the text.
    explicit EllipsisEditor(QWidget* parent) : QWidget(parent)
    {
        auto* h = new QHBoxLayout(this);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(0);
        edit = new QLineEdit(this);
        button = new QToolButton(this);
        button->setText(QStringLiteral("…"));
        h->addWidget(edit);
        h->addWidget(button);
        setFocusProxy(edit);
    }
    QLineEdit* edit;
    QToolButton* button;
};

} // namespace

GridDelegate::GridDelegate(DataSet* d, const FieldDefinition* f, QObject* parent) : QStyledItemDelegate(parent), ds(d), defs(f) {}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int c = index.column();
    // Style is tested before kind, so a style-2 date column gets the combo, not a DateBox.
    if (!active || !defs->loaded || c >= defs->count())
        return QStyledItemDelegate::createEditor(parent, option, index);
    const QString name = defs->names.at(c);
    const FieldKind k = defs->kinds.at(c);
    const int style = defs->styles.at(c);
    if (style == 2) {
        auto* cb = new QComboBox(parent);
        cb->setEditable(true);
        cb->addItems(dropDownOptions(*ds->connection(), ds->tableName(), name));
        return cb;
    }
    if (k == ftDate || k == ftDateTime) {
        auto* e = new DateBox(k, parent);
        // A picked date goes into the record at once, as a picked option does.
        connect(e, &DateBox::picked, this, [this, e] {
            auto* self = const_cast<GridDelegate*>(this);
            emit self->commitData(e);
            emit picked();
        });
        return e;
    }
    if (k == ftTime) {
        auto* e = new QTimeEdit(parent);
        e->setDisplayFormat(QStringLiteral("hh:mm:ss"));
        return e;
    }
    // hasReference is optional and consulted only when set. Style 3 opens the option popup, while
    // a reference field only emits its name for the owner to handle.
    if (style == 3 || (hasReference && hasReference(name))) {
        auto* e = new EllipsisEditor(parent);
        if (style == 3) {
            connect(e->button, &QToolButton::clicked, e, [this, e, name] { showOptions(e, name); });
        } else {
            connect(e->button, &QToolButton::clicked, e, [this, name] { emit referenceRequested(name); });
        }
        return e;
    }
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void GridDelegate::showOptions(QWidget* editor, const QString& name) const
{
    // The cast holds because showOptions is connected only to the button of a style-3
    // EllipsisEditor.
    auto* e = static_cast<EllipsisEditor*>(editor);
    // The option list below the cell, as wide as the cell and its border.
    auto* list = new QListWidget(e);
    list->setObjectName(QStringLiteral("GridOptionList"));
    list->setWindowFlags(Qt::Popup);
    list->setAttribute(Qt::WA_DeleteOnClose);
    for (const QString& o : dropDownOptions(*ds->connection(), ds->tableName(), name))
        if (!o.isEmpty())
            list->addItem(o);
    // Each row is taken as the font height plus 2 pixels. optionList uses this with the row count
    // to place the list against the screen's free area.
    const int rowHeight = list->fontMetrics().height() + 2;
    const QRect cell(e->mapToGlobal(QPoint(0, 0)), e->size());
    QRect area;
    if (const QScreen* s = e->screen())
        area = s->availableGeometry();
    // Without a screen the area stays a null rect and its top and bottom are passed as they are.
    QRect r = tess::optionList(cell, int(list->count()), rowHeight, area.top(), area.bottom());
    r.setWidth(cell.width() + 2);
    list->setGeometry(r);
    connect(list, &QListWidget::itemClicked, e, [this, e, list, name](QListWidgetItem* it) {
        // Options are appended with "、" and the record is written at once.
        const QString option = it->text();
        list->close();
        const QString old = ds->text(name);
        // For example, "A" followed by option "B" gives "A、B", while an empty field gives just
        // "B".
        const QString now = old.isEmpty() ? option : old + QStringLiteral("、") + option;
        // Edit state is entered only from Browse, and the value is posted at once.
        if (ds->state() == DataSetState::Browse)
            ds->edit();
        ds->setText(name, now);
        ds->post();
        e->edit->setText(now);
        e->edit->setFocus();
    });
    list->show();
    list->setFocus();
    emit optionListShown(list);
}

void GridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyledItemDelegate::updateEditorGeometry(editor, option, index);
    // Grid columns are narrow: a date editor shows its whole value.
    if (auto* db = qobject_cast<DateBox*>(editor))
        db->resize(std::max(option.rect.width(), db->fullWidth()), option.rect.height());
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QVariant v = index.data(Qt::EditRole);
    if (auto* cb = qobject_cast<QComboBox*>(editor)) {
        cb->setEditText(index.data(Qt::DisplayRole).toString());
    } else if (auto* te = qobject_cast<QTimeEdit*>(editor)) {
        // Text such as "9:05:00" parses, while text that does not parse, or is empty, shows
        // 00:00:00.
        const QTime t = QTime::fromString(v.toString(), QStringLiteral("h:mm:ss"));
        te->setTime(t.isValid() ? t : QTime(0, 0));
    } else if (auto* db = qobject_cast<DateBox*>(editor)) {
        db->setText(DataSet::displayText(v, db->kind()));
    } else if (auto* ee = dynamic_cast<EllipsisEditor*>(editor)) {
        ee->edit->setText(index.data(Qt::DisplayRole).toString());
    } else {
        QStyledItemDelegate::setEditorData(editor, index);
    }
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* cb = qobject_cast<QComboBox*>(editor)) {
        model->setData(index, cb->currentText());
    } else if (auto* te = qobject_cast<QTimeEdit*>(editor)) {
        // The time is always written as "hh:mm:ss", so 9:05 becomes "09:05:00".
        model->setData(index, te->time().toString(QStringLiteral("hh:mm:ss")));
    } else if (auto* db = qobject_cast<DateBox*>(editor)) {
        // Typed text, converted by the field's kind; empty is no value.
        if (db->isModified() || db->text() != DataSet::displayText(index.data(Qt::EditRole), db->kind()))
            model->setData(index, db->text());
    } else if (auto* ee = dynamic_cast<EllipsisEditor*>(editor)) {
        model->setData(index, ee->edit->text());
    } else {
        QStyledItemDelegate::setModelData(editor, model, index);
    }
}

} // namespace tess
