/*
 * Helpers for the import grid and its side controls. FieldChooser is a combo box of target aliases
 * placed over one grid cell at a time. RowMapping records each grid row's choice in two
 * neighbouring columns: the alias caption, then the alias position that fields() later reads back.
 * The other functions restrict or read line edits and list widgets and check names.
 */
#include "runtime/exchange/fieldchooser.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpressionValidator>
#include <QTableWidget>

#include "common/errors.h"
#include "common/sqltext.h"

namespace tess {

// Parented to the viewport so the cell rectangle from visualRect is in its coordinates; the box
// starts hidden with no entry selected.
FieldChooser::FieldChooser(QTableWidget* g, const QStringList& aliases) : QComboBox(g->viewport()), grid(g)
{
    setObjectName(QStringLiteral("ComboBox1"));
    addItems(aliases);
    setMaxVisibleItems(20);
    setCurrentIndex(-1);
    hide();
}

void FieldChooser::showOver(int row, int column)
{
    // The box is 5 pixels larger than the cell on every side; the cell's current text selects the
    // matching alias, or none.
    const QRect r = grid->visualRect(grid->model()->index(row, column)).adjusted(-5, -5, 5, 5);
    setGeometry(r);
    const QTableWidgetItem* it = grid->item(row, column);
    setCurrentIndex(it ? findText(it->text()) : -1);
    show();
    raise();
    setFocus();
}

bool RowMapping::map(QWidget* parent, const ImportTarget& target, int row, int alias, bool questionMark) const
{
    if (alias < 0 || row < 0 || row >= grid->rowCount())
        return false;
    const QString name = target.aliases.value(alias);
    bool taken = false;
    // Any row holding the same caption counts as taken, the target row included; acceptImportField
    // decides whether to go on.
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, aliasColumn) && grid->item(r, aliasColumn)->text() == name)
            taken = true;
    if (!acceptImportField(parent, target, alias, taken, questionMark))
        return false;
    set(row, name, alias);
    return true;
}

void RowMapping::set(int row, const QString& caption, int position) const
{
    if (row < 0 || row >= grid->rowCount())
        return;
    grid->setItem(row, aliasColumn, new QTableWidgetItem(caption));
    // A position of -1 writes an empty text, so unmap clears both columns.
    grid->setItem(row, aliasColumn + 1, new QTableWidgetItem(position < 0 ? QString() : QString::number(position)));
}

void RowMapping::unmap(int row) const
{
    set(row, QString(), -1);
}

QVector<int> RowMapping::fields() const
{
    QVector<int> out;
    for (int r = 0; r < grid->rowCount(); ++r) {
        const QTableWidgetItem* it = grid->item(r, aliasColumn + 1);
        bool ok = false;
        // One entry per grid row: -1 for a row with no item or a non-numeric text in the position
        // column.
        const int f = it ? it->text().toInt(&ok) : -1;
        out << (ok ? f : -1);
    }
    return out;
}

void digitsOnly(QLineEdit* edit)
{
    // The pattern also accepts an empty text, so the edit may be left blank.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
}

void fixedColour(QTableWidget* grid)
{
    const QString css = QStringLiteral("QHeaderView::section { background-color: rgb(243, 243, 238); }");
    grid->horizontalHeader()->setStyleSheet(css);
    grid->verticalHeader()->setStyleSheet(css);
}

qint64 editNumber(const QLineEdit* edit, qint64 fallback)
{
    bool ok = false;
    // Surrounding spaces are ignored; an empty or non-numeric text returns fallback.
    const qint64 n = edit->text().trimmed().toLongLong(&ok);
    return ok ? n : fallback;
}

QStringList checkedTexts(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            out << list->item(i)->text();
    return out;
}

void checkBareName(const QString& name)
{
    QString why;
    // Throws with the reason sql::isBareIdentifier gave, or with a general message when it gave
    // none.
    if (!sql::isBareIdentifier(name, &why))
        throw Error(why.isEmpty() ? QStringLiteral("“%1”不能用作名称。  ").arg(name) : why);
}

} // namespace tess
