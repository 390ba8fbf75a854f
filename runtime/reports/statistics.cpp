/*
 * Runs the general statistics dialog over the numeric columns of the given input. The user picks a
 * field for each grid row through a combo box laid over the field-name column, or ticks "select
 * all". One SELECT then yields a COUNT over the first input field and SUM, AVG, MAX and MIN for
 * each chosen field, and these fill the grid. The grid can then be exported to Word or Excel.
 * cellText and setCell count rows from 1 with row 0 as the header, and the exports depend on that
 * to write the header and the data together.
 */
#include "runtime/reports/statistics.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

#include "common/connection.h"
#include "common/modal.h"
#include "common/prompts.h"
#include "runtime/exchange/excelworkbook.h"
#include "runtime/exchange/worddocument.h"
#include "runtime/reports/reportkit.h"

namespace tess::reports {

// Null, invalid, non-numeric or infinite values all show as "0". Otherwise the value is rounded to
// two decimals and trailing zeros are cut: 3.50 gives "3.5", 2.00 gives "2", and -0.001 gives
// "-0.00", then "-0", which becomes "0".
QString formatStat(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return QStringLiteral("0");
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return QStringLiteral("0");
    QString s = QString::number(d, 'f', 2);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

// Only integer, float, currency and BCD columns take part in the statistics.
bool isStatisticsKind(FieldKind k)
{
    return k == ftInteger || k == ftFloat || k == ftCurrency || k == ftBCD;
}

// The result columns come out as the count first, then four per field in the order SUM, AVG, MAX,
// MIN. Button21Click reads them at index 1+4k+j and relies on that order; fields {a,b} give 9
// columns. The condition is added only when it is not blank, and the names and condition are
// spliced into the text as they stand.
QString statisticsSql(const QString& firstField, const QStringList& fields, const QString& table,
                      const QString& condition)
{
    QString sel = QStringLiteral("SELECT COUNT(%1) AS 个数").arg(firstField);
    for (const QString& f : fields)
        sel += QStringLiteral(",SUM(%1) AS %1总和,AVG(%1) AS %1平均,MAX(%1) AS %1最大值,MIN(%1) AS %1最小值").arg(f);
    QString sql = sel + QStringLiteral("\nFROM ") + table;
    if (!condition.trimmed().isEmpty())
        sql += QStringLiteral("\nWHERE ") + condition;
    return sql;
}

TComForm::TComForm(Connection* connection, const StatisticsInput& input, QWidget* parent)
    : QDialog(parent), conn(connection), in(input)
{
    setWindowTitle(QStringLiteral("一般统计"));
    applyWindowFont(this);
    // A name with no matching kind is skipped, and when the aliases list is shorter than the names
    // the column name serves as its alias.
    for (int i = 0; i < in.names.size(); ++i) {
        if (i < in.kinds.size() && isStatisticsKind(in.kinds.at(i))) {
            numNames << in.names.at(i);
            numAliases << in.aliases.value(i, in.names.at(i));
        }
    }

    // The grid has one row per numeric field and seven columns, so at most that many fields can be
    // chosen.
    StringGrid1 = new QTableWidget(int(numNames.size()), 7);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setHorizontalHeaderLabels({QStringLiteral("序号"), QStringLiteral("字段名称"), QStringLiteral("数据个数"),
                                            QStringLiteral("数据总和"), QStringLiteral("平均值"), QStringLiteral("最大值"),
                                            QStringLiteral("最小值")});
    StringGrid1->verticalHeader()->hide();
    StringGrid1->verticalHeader()->setDefaultSectionSize(18);
    StringGrid1->horizontalHeader()->setSectionsMovable(true);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setStyleSheet(QStringLiteral("QHeaderView::section { background-color: rgb(243,243,238); }"));
    const int widths[] = {64, 92, 86, 89, 84, 90, 100};
    int total = 0;
    for (int c = 0; c < 7; ++c) {
        StringGrid1->setColumnWidth(c, widths[c]);
        total += widths[c];
    }
    StringGrid1->setMinimumWidth(total + 4);

    // The combo box is a child of the viewport, so the viewport coordinates worked out in
    // cellPressed place it directly over the cell.
    ComboBox1 = new QComboBox(StringGrid1->viewport());
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems(numAliases);
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->hide();
    connect(ComboBox1, &QComboBox::activated, this, [this](int i) { ComboBox1Select(i); });
    connect(StringGrid1, &QTableWidget::cellPressed, this, [this](int r, int c) { cellPressed(r, c); });

    auto* hint = new QLabel(QStringLiteral("单击字段名列，从下拉框中选择字段"));
    CheckBox1 = new QCheckBox(QStringLiteral("全选字段"));
    Button21 = new QPushButton(QStringLiteral("统计"));
    Button23 = new QPushButton(QStringLiteral("清空"));
    Button1 = new QPushButton(QStringLiteral("导出到Word"));
    Button2 = new QPushButton(QStringLiteral("导出到Excel"));
    Button25 = new QPushButton(QStringLiteral("退出"));
    connect(Button21, &QPushButton::clicked, this, [this] { Button21Click(); });
    connect(Button23, &QPushButton::clicked, this, [this] { Button23Click(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Button25, &QPushButton::clicked, this, &QDialog::reject);

    auto* v = new QVBoxLayout(this);
    v->addWidget(StringGrid1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(hint);
    bottom->addWidget(CheckBox1);
    bottom->addStretch();
    for (QPushButton* b : {Button21, Button23, Button1, Button2, Button25})
        bottom->addWidget(b);
    v->addLayout(bottom);
    resize(total + 30, 330);
    setFixedSize(sizeHint().expandedTo(QSize(total + 30, 330)));
}

// Row 0 returns the header text, and row r reads grid row r-1. A cell that has no item yet reads
// as empty.
QString TComForm::cellText(int row, int column) const
{
    if (row == 0)
        return StringGrid1->horizontalHeaderItem(column)->text();
    const QTableWidgetItem* it = StringGrid1->item(row - 1, column);
    return it ? it->text() : QString();
}

// The row must be 1 or more, because row 0 is the header and has no grid item. An item is created
// on first write.
void TComForm::setCell(int row, int column, const QString& text)
{
    auto* it = StringGrid1->item(row - 1, column);
    if (!it) {
        it = new QTableWidgetItem;
        StringGrid1->setItem(row - 1, column, it);
    }
    it->setText(text);
}

// A press outside the field-name column hides the chooser. Otherwise chooserRow is stored 1-based,
// and the box is placed 5 px larger than the cell with the cell's current alias preselected;
// findText gives -1 for an empty cell, so nothing is selected.
void TComForm::cellPressed(int row, int column)
{
    if (column != 1) {
        ComboBox1->hide();
        chooserRow = -1;
        return;
    }
    chooserRow = row + 1;
    QRect cell(StringGrid1->columnViewportPosition(column), StringGrid1->rowViewportPosition(row),
               StringGrid1->columnWidth(column), StringGrid1->rowHeight(row));
    ComboBox1->setGeometry(cell.adjusted(0, 0, 5, 5));
    ComboBox1->setCurrentIndex(ComboBox1->findText(cellText(chooserRow, 1)));
    ComboBox1->show();
    ComboBox1->raise();
}

void TComForm::ComboBox1Select(int index)
{
    // Nothing is done unless a row is active and the index names a numeric alias.
    if (chooserRow < 1 || index < 0 || index >= numAliases.size())
        return;
    const QString alias = numAliases.at(index);
    QStringList column;
    for (int r = 1; r <= StringGrid1->rowCount(); ++r)
        column << cellText(r, 1);
    // On GapAbove the cell keeps its old text. On AlreadySet the cell is cleared before the
    // warning is shown. Only Accepted writes the row number and the alias.
    switch (checkChoice(column, chooserRow, alias)) {
    case ChoiceCheck::GapAbove:
        ComboBox1->setCurrentIndex(-1);
        return;
    case ChoiceCheck::AlreadySet:
        ComboBox1->setCurrentIndex(-1);
        setCell(chooserRow, 1, QString());
        warning(this, QStringLiteral("此字段已被设置！  "));
        return;
    case ChoiceCheck::Accepted:
        break;
    }
    setCell(chooserRow, 0, QString::number(chooserRow));
    setCell(chooserRow, 1, alias);
}

void TComForm::Button21Click()
{
    QStringList fields, aliases;
    if (CheckBox1->isChecked()) {
        fields = numNames;
        aliases = numAliases;
    } else {
        // Fields are read from the top and stop at the first empty or unknown alias, so a gap ends
        // the list and later rows are ignored.
        for (int r = 1; r <= StringGrid1->rowCount(); ++r) {
            const QString a = cellText(r, 1);
            if (a.isEmpty())
                break;
            const int i = int(numAliases.indexOf(a));
            if (i < 0)
                break;
            fields << numNames.at(i);
            aliases << a;
        }
    }
    ComboBox1->hide();
    // Without input names or a connection no query runs. The first input name is always the one
    // counted.
    if (in.names.isEmpty() || !conn)
        return;
    const QString sql = statisticsSql(in.names.first(), fields, in.table, in.condition);
    QVariantList values;
    try {
        BusyCursor busy;
        QSqlQuery q = conn->select(sql);
        // A query that returns no row leaves the grid as it was.
        if (!q.next())
            return;
        for (int i = 0; i < 1 + 4 * fields.size(); ++i)
            values << q.value(i);
    } catch (const Error& e) {
        showReportError(this, e);
        return;
    }
    // The one count is written on every row, and a null count shows as "0".
    const QString count = values.value(0).isNull() ? QStringLiteral("0") : values.value(0).toString();
    // Rows are filled in field order, up to the number of grid rows.
    for (int k = 0; k < fields.size() && k < StringGrid1->rowCount(); ++k) {
        const int row = k + 1;
        setCell(row, 0, QString::number(row));
        setCell(row, 1, aliases.at(k));
        setCell(row, 2, count);
        for (int j = 0; j < 4; ++j)
            setCell(row, 3 + j, formatStat(values.value(1 + 4 * k + j)));
    }
}

void TComForm::Button23Click()
{
    // clearContents removes the items but keeps the headers and the row count, so every cell then
    // reads as empty.
    StringGrid1->clearContents();
    ComboBox1->hide();
}

QString TComForm::Button1Click()
{
    BusyCursor busy;
    try {
        WordDocument doc;
        // One extra row carries the header. Table rows n map to cellText row n-1, so table row 1
        // is the header and the data follows.
        const int rows = StringGrid1->rowCount() + 1;
        doc.typeParagraph();
        doc.typeText(QStringLiteral("数据统计表"));
        WordTable& t = doc.addTable(rows, 7);
        t.applyGridFormat();
        for (int n = 1; n <= rows; ++n)
            for (int c = 1; c <= 7; ++c)
                t.setCell(n, c, cellText(n - 1, c - 1));
        return handToUser(doc, QStringLiteral("数据统计表"), this);
    } catch (const Error& e) {
        showReportError(this, e);
    }
    return {};
}

QString TComForm::Button2Click()
{
    BusyCursor busy;
    try {
        ExcelWorkbook book;
        // The title goes in sheet row 1, the header row (n = 0) in row 2, and data row n in row
        // n+2.
        book.setCell(1, 1, QStringLiteral("数据统计表"));
        for (int n = 0; n <= StringGrid1->rowCount(); ++n)
            for (int c = 1; c <= 7; ++c)
                book.setCell(n + 2, c, cellText(n, c - 1));
        return handToUser(book, QStringLiteral("数据统计表"), this);
    } catch (const Error& e) {
        showReportError(this, e);
    }
    return {};
}

} // namespace tess::reports
