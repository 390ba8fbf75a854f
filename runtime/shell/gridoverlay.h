#pragma once
// The picture and memo boxes a grid shows below its focused cell when that
// cell is a picture or memo column, in both subsystems; and the moments the
// field rules act on in a grid: a cell entered (by mouse or keyboard, or
// clicked again) and a column left.
#include <QModelIndex>
#include <QObject>
#include <QPointer>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QTableView;

namespace tess {

class DataSet;
class FieldLink;
struct FieldDefinition;

class GridOverlay : public QObject {
    Q_OBJECT
public:
    GridOverlay(QTableView* grid, QObject* parent = nullptr);
    // The set the grid shows and its definitions (may be empty).
    void attach(DataSet* ds, const FieldDefinition* defs);
    void hide();
    // Box geometry for a cell rectangle inside a grid of the given width and
    // height: below the cell, above when there is no room, else at top 18;
    // left = cell left + 25 unless that overflows the right edge.
    static QRect place(const QRect& cell, const QSize& box, const QSize& grid);

    QLabel* pictureBox;
    QPlainTextEdit* memoBox;

signals:
    void pictureDoubleClicked(const QString& field);
    void memoDoubleClicked(const QString& field);
    // The user moved the focused cell to another cell (mouse or keys), or
    // clicked the focused cell; the column of that cell. Moves that follow
    // the data set (navigation, requery) do not count.
    void cellEntered(int column);
    // The user moved the focused cell out of a column (to another column).
    void columnLeft(int column);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void currentChanged(const QModelIndex& now, const QModelIndex& before);
    void showBoxes();
    QTableView* grid;
    QPointer<DataSet> ds;
    const FieldDefinition* defs = nullptr;
    FieldLink* link = nullptr;
    QString field;
    bool pressing = false;         // a mouse button is down on the grid
    bool movedByPress = false;     // and it moved the focused cell
    bool keying = false;           // a key is being handled by the grid
};

} // namespace tess
