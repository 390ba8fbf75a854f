/*
 * Shows a picture or memo box under a grid's focused cell, and turns the grid's raw mouse and key
 * input into the cellEntered and columnLeft signals. The constructor builds both boxes as hidden
 * children of the grid and filters events on the grid, its viewport and the boxes. The pressing,
 * movedByPress and keying flags set in eventFilter let currentChanged tell a move the user made
 * from one the data set made. attach must be given a data set before any box can show. Each new
 * current cell rebuilds its box through hide, which first deletes the FieldLink bound to the
 * previous box.
 */
#include "runtime/shell/gridoverlay.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableView>

#include "common/dataset.h"
#include "common/datasetmodel.h"
#include "common/definitions.h"
#include "common/fieldlink.h"

namespace tess {

namespace {
// Fixed box sizes handed to place; a box never resizes to fit its content.
const QSize kPicture(200, 182);
const QSize kMemo(240, 146);
}

GridOverlay::GridOverlay(QTableView* g, QObject* parent) : QObject(parent), grid(g)
{
    pictureBox = new QLabel(grid);
    pictureBox->setScaledContents(true);
    pictureBox->setFrameShape(QFrame::Box);
    pictureBox->setAutoFillBackground(true);
    pictureBox->setBackgroundRole(QPalette::Base);
    pictureBox->setToolTip(QStringLiteral("双击放大显示"));
    pictureBox->hide();
    memoBox = new QPlainTextEdit(grid);
    memoBox->setToolTip(QStringLiteral("双击放大显示"));
    memoBox->hide();
    // For the memo box it is the viewport, not the editor, that receives the mouse events, so the
    // double click is caught there.
    pictureBox->installEventFilter(this);
    memoBox->viewport()->installEventFilter(this);
    // The viewport sees mouse presses and the grid sees key presses; eventFilter turns these into
    // the pressing and keying flags.
    grid->viewport()->installEventFilter(this);
    grid->installEventFilter(this);
    // A click on the focused cell enters it again; a click that moved the
    // focus has entered the cell already.
    connect(grid, &QTableView::clicked, this, [this](const QModelIndex& i) {
        // The flag is read and cleared together, so a press that moved the focus suppresses only
        // the click that ends that press.
        const bool moved = movedByPress;
        movedByPress = false;
        if (!moved && i.isValid() && i == grid->currentIndex())
            emit cellEntered(i.column());
    });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // Leaving the grid hides the boxes, unless the focus went into them.
        if (!now || now == grid || grid->isAncestorOf(now))
            return;
        hide();
    });
}

void GridOverlay::attach(DataSet* d, const FieldDefinition* f)
{
    // The old set's FieldLink is deleted before ds is replaced.
    hide();
    ds = d;
    defs = f;
    // UniqueConnection lets attach run again for the same grid without calling currentChanged
    // twice per move. A grid with no model has no selection model, so nothing is connected.
    if (grid->selectionModel())
        connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this, &GridOverlay::currentChanged,
                Qt::UniqueConnection);
}

void GridOverlay::hide()
{
    pictureBox->hide();
    memoBox->hide();
    delete link;
    link = nullptr;
    field.clear();
}

QRect GridOverlay::place(const QRect& cell, const QSize& box, const QSize& area)
{
    // Example: a cell at left 50, top 100, 80×20 in a 400×300 grid, with a 240×146 memo box: top =
    // 120 and 120 + 146 = 266 fits; left = 75 and 75 + 240 = 315 fits. Move the cell to top 200:
    // top = 220, 366 > 300, so top = 200 − 146 = 54.
    int top = cell.bottom() + 1;
    if (top + box.height() > area.height()) {
        top = cell.top() - box.height();
        if (top < 0)
            top = 18;
    }
    int left = cell.left() + 25;
    if (left + box.width() > area.width())
        left = std::max(0, area.width() - box.width());
    return QRect(QPoint(left, top), box);
}

void GridOverlay::currentChanged(const QModelIndex& now, const QModelIndex& before)
{
    // Marks that this press moved the focus, so the clicked handler does not emit cellEntered a
    // second time.
    if (pressing)
        movedByPress = true;
    // The boxes follow every change of the current cell, including navigation by the data set;
    // only the signals below wait for a press or a key.
    showBoxes();
    if (!pressing && !keying)
        return;
    if (before.isValid() && now.isValid() && before.column() != now.column())
        emit columnLeft(before.column());
    if (now.isValid())
        emit cellEntered(now.column());
}

void GridOverlay::showBoxes()
{
    hide();
    const QModelIndex i = grid->currentIndex();
    // No box shows without an open set, or for a column beyond the set's field count.
    if (!ds || !ds->active() || !i.isValid() || i.column() >= ds->fieldCount())
        return;
    const int c = i.column();
    // Picture columns are known only from the definitions, memo columns from the data set's own
    // field kind. A column past the definitions is never a picture.
    const bool picture = defs && c < defs->count() ? defs->kinds.at(c) == ftGraphic : false;
    const bool memo = ds->fieldKind(c) == ftMemo;
    if (!picture && !memo)
        return;
    field = ds->fieldName(c);
    QRect cell = grid->visualRect(i);
    // visualRect is in viewport coordinates while the boxes are children of the grid, so the
    // viewport's offset inside the grid is added.
    cell.translate(grid->viewport()->pos());
    QWidget* box = picture ? static_cast<QWidget*>(pictureBox) : static_cast<QWidget*>(memoBox);
    box->setGeometry(place(cell, picture ? kPicture : kMemo, grid->size()));
    // hide deletes this link on the next cell change, on attach, or when the focus leaves the
    // grid.
    link = new FieldLink(box, ds, field);
    box->show();
    box->raise();
}

bool GridOverlay::eventFilter(QObject* o, QEvent* e)
{
    if (o == grid->viewport()) {
        if (e->type() == QEvent::MouseButtonPress) {
            // movedByPress is cleared at each press, so only a move caused by this press counts.
            pressing = true;
            movedByPress = false;
        } else if (e->type() == QEvent::MouseButtonRelease) {
            pressing = false;
        }
        return false;
    }
    if (o == grid) {
        if (e->type() == QEvent::KeyPress && !keying) {
            keying = true;
            // keying stays set while the key is handled, covering the currentChanged it causes;
            // the queued reset runs once control is back in the event loop.
            QMetaObject::invokeMethod(this, [this] { keying = false; }, Qt::QueuedConnection);
        }
        return false;
    }
    // field is empty while no box is shown, so a double click then passes through untouched.
    if (e->type() == QEvent::MouseButtonDblClick && !field.isEmpty()) {
        if (o == pictureBox) {
            emit pictureDoubleClicked(field);
            // Consumed, so the box itself does not also act on the double click.
            return true;
        }
        if (o == memoBox->viewport()) {
            emit memoDoubleClicked(field);
            return true;
        }
    }
    return false;
}

} // namespace tess
