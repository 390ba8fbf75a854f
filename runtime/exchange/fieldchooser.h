#pragma once
// The drop-down list of the open table's field captions that the import
// windows lay over a cell of their mapping grid (the cell's rectangle and 5
// pixels each way), and the digits-only edits of those windows.
#include <QComboBox>
#include <QObject>
#include <QVector>

#include "runtime/exchange/importrun.h"

class QLineEdit;
class QListWidget;
class QTableWidget;

namespace tess {

class FieldChooser : public QComboBox {
    Q_OBJECT
public:
    FieldChooser(QTableWidget* grid, const QStringList& aliases);
    // Shows the chooser over a cell with the cell's text chosen.
    void showOver(int row, int column);
    // Chooses nothing.
    void clearChoice() { setCurrentIndex(-1); }

private:
    QTableWidget* grid;
};

// A mapping grid with one row per source column: the chosen field's
// caption in `aliasColumn`, its position in the field list in the column
// after it.
struct RowMapping {
    QTableWidget* grid = nullptr;
    int aliasColumn = 1;

    // Gives `row` the field at position `alias` after the checks of
    // acceptImportField (a caption already in any row, this one included,
    // is refused). False when refused.
    bool map(QWidget* parent, const ImportTarget& target, int row, int alias, bool questionMark) const;
    // Sets a row's two cells as they are (no questions).
    void set(int row, const QString& caption, int position) const;
    void unmap(int row) const;
    // The field position of each row, -1 where none is set.
    QVector<int> fields() const;
};

// An edit that takes the digits 0-9 only.
void digitsOnly(QLineEdit* edit);
// A grid's fixed cells in the colour RGB(243, 243, 238).
void fixedColour(QTableWidget* grid);
// The whole number in an edit; `fallback` when it is empty or not a number.
qint64 editNumber(const QLineEdit* edit, qint64 fallback = -1);
// The texts of a check list's ticked entries, in list order.
QStringList checkedTexts(const QListWidget* list);
// Throws Error unless a table or field name can go bare into a statement.
void checkBareName(const QString& name);

} // namespace tess
