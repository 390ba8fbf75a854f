#include "runtime/exchange/fieldchooser.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpressionValidator>
#include <QTableWidget>

#include "common/errors.h"
#include "common/sqltext.h"

namespace tess {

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
    const QRect r = grid->visualRect(grid->model()->index(row, column)).adjusted(-5, -5, 5, 5);
    setGeometry(r);
    const QTableWidgetItem* it = grid->item(row, column);
    setCurrentIndex(it ? findText(it->text()) : -1);
    show();
    raise();
    setFocus();
}

void digitsOnly(QLineEdit* edit)
{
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
    if (!sql::isBareIdentifier(name, &why))
        throw Error(why.isEmpty() ? QStringLiteral("“%1”不能用作名称。  ").arg(name) : why);
}

} // namespace tess
