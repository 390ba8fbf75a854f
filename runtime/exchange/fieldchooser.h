#pragma once
// The drop-down list of the open table's field captions that the import
// windows lay over a cell of their mapping grid (the cell's rectangle and 5
// pixels each way), and the digits-only edits of those windows.
#include <QComboBox>
#include <QObject>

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
