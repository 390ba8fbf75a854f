/*
 * Runs the workbook import window. A sheet read with ExcelReader is copied into StringGrid1: row 0
 * holds column numbers, row 1 the chosen captions, row 2 the field positions, and later rows the
 * sheet's rows. The import reads from that grid, not from the file. "打开" loads the sheet, "设置匹配"
 * checks the edits and turns on mapping, presses on row 1 show the chooser, and "导入" turns row 2
 * into fieldFor. mapping, columns and clickedColumn are shared by these steps, and shrink returns
 * the grid to its empty 2×2 form.
 */
#include "runtime/exchange/loadexcelform.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>

#include "common/errors.h"
#include "common/modal.h"
#include "common/prompts.h"
#include "runtime/exchange/excelreader.h"
#include "runtime/exchange/fieldchooser.h"

namespace tess {

namespace {
// Colour of the header row and the label column, painted by setCell.
const QColor kFixed(243, 243, 238);
}

TLoadExcelForm::TLoadExcelForm(const ImportTarget& t, QWidget* parent) : QDialog(parent), target(t)
{
    setObjectName(QStringLiteral("TLoadExcelForm"));
    setWindowTitle(QStringLiteral("导入Excel文件"));
    applyWindowFont(this);
    resize(800, 560);

    auto* box = new QGroupBox(QStringLiteral("在Excel中"));
    auto* g = new QHBoxLayout(box);
    auto edit = [&](const char* name, const char* label) {
        auto* e = new QLineEdit;
        e->setObjectName(QLatin1String(name));
        e->setFixedWidth(70);
        digitsOnly(e);
        g->addWidget(new QLabel(QString::fromUtf8(label)));
        g->addWidget(e);
        return e;
    };
    Edit1 = edit("Edit1", "字段（列）总数");
    // 50 columns is the column count when the window opens.
    Edit1->setText(QStringLiteral("50"));
    Edit2 = edit("Edit2", "开始导入行序数");
    Edit3 = edit("Edit3", "结束导入行序数");
    g->addStretch();

    auto* gridBox = new QGroupBox(QStringLiteral("Excel表中数据"));
    // Starts in the same empty 2×2 form that shrink restores.
    StringGrid1 = new QTableWidget(2, 2);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->viewport()->installEventFilter(this);
    auto* gv = new QVBoxLayout(gridBox);
    gv->addWidget(StringGrid1);
    ComboBox1 = new FieldChooser(StringGrid1, target.aliases);
    connect(ComboBox1, qOverload<int>(&QComboBox::activated), this, &TLoadExcelForm::pick);

    auto button = [&](const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption));
        b->setAutoDefault(false);
        return b;
    };
    openButton = button("打开");
    matchButton = button("设置匹配");
    importButton = button("导入");
    closeButton = button("关闭");
    clearButton = button("清空");
    deleteButton = button("删除");
    matchButton->setEnabled(false);
    importButton->setEnabled(false);
    connect(openButton, &QPushButton::clicked, this, &TLoadExcelForm::openClick);
    connect(matchButton, &QPushButton::clicked, this, &TLoadExcelForm::matchClick);
    connect(importButton, &QPushButton::clicked, this, &TLoadExcelForm::importClick);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(clearButton, &QPushButton::clicked, this, &TLoadExcelForm::clearClick);
    connect(deleteButton, &QPushButton::clicked, this, &TLoadExcelForm::deleteClick);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {openButton, matchButton, deleteButton, importButton, clearButton, closeButton})
        buttons->addWidget(b);
    auto* all = new QVBoxLayout(this);
    all->addWidget(box);
    all->addWidget(gridBox, 1);
    all->addLayout(buttons);
    shrink();
}

void TLoadExcelForm::setCell(int row, int column, const QString& text)
{
    auto* it = new QTableWidgetItem(text);
    // Any cell in row 0 or column 0 gets the fixed colour, so the headers and row numbers stand
    // apart.
    if (row == 0 || column == 0)
        it->setBackground(kFixed);
    StringGrid1->setItem(row, column, it);
}

QString TLoadExcelForm::cellText(int row, int column) const
{
    const QTableWidgetItem* it = StringGrid1->item(row, column);
    return it ? it->text() : QString();
}

void TLoadExcelForm::shrink()
{
    // clear() removes the items, and setting the counts drops every row and column beyond the
    // first two.
    StringGrid1->clear();
    StringGrid1->setColumnCount(2);
    StringGrid1->setRowCount(2);
}

bool TLoadExcelForm::loadFile(const QString& path)
{
    mapping = false;
    ComboBox1->hide();
    importButton->setEnabled(false);
    // The column count falls back to 0 and is clamped to 0–16384, so "99999" gives 16384.
    const int n = int(std::clamp<qint64>(editNumber(Edit1, 0), 0, 16384));
    // The wait cursor is restored on both the error and the success path.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        const ExcelReader sheet(path);
        StringGrid1->clear();
        StringGrid1->setColumnCount(n + 1);
        // Starts with the three header rows. One grid row is added per sheet row below.
        StringGrid1->setRowCount(3);
        static const int widths[] = {122, 123, 116, 111, 100};
        // Column 0 gets 122 pixels, columns 1–3 get 123, 116 and 111, and every later column 100.
        for (int c = 0; c <= n; ++c)
            StringGrid1->setColumnWidth(c, widths[std::min(c, 4)]);
        setCell(0, 0, QStringLiteral("Excel表中列序号"));
        setCell(1, 0, QStringLiteral("数据库表字段名"));
        setCell(2, 0, QStringLiteral("序号"));
        for (int c = 1; c <= n; ++c) {
            setCell(0, c, QString::number(c));
            setCell(1, c, QString());
            setCell(2, c, QString());
        }
        // Every row of the used range, up to and with the first whose first
        // cell is blank.
        for (int r = 1; r <= sheet.rowCount(); ++r) {
            // Sheet row r goes to grid row r + 2: sheet row 1 to grid row 3, just below the header
            // rows.
            StringGrid1->setRowCount(r + 3);
            setCell(r + 2, 0, QString::number(r));
            for (int c = 1; c <= n; ++c)
                setCell(r + 2, c, sheet.cell(r, c));
            if (sheet.cell(r, 1).trimmed().isEmpty())
                break;
        }
        // columns is set only after a load that succeeds.
        columns = n;
    } catch (const Error& e) {
        QApplication::restoreOverrideCursor();
        message(this, QStringLiteral("文件打开出错！") + QLatin1Char('\n') + e.text(), QStringLiteral("警告  "),
                Buttons::Ok, Icon::Warning);
        return false;
    }
    QApplication::restoreOverrideCursor();
    // Matching can be turned on only after a successful load.
    matchButton->setEnabled(true);
    return true;
}

void TLoadExcelForm::openClick()
{
    if (Edit1->text().isEmpty()) {
        message(this, QStringLiteral("没有设置Excel中列数！  "), QStringLiteral("没有设置字段总数  "));
        return;
    }
    const QString path = prompts().openFile(this, QStringLiteral("打开"), QStringLiteral("Excel文件(*.xls;*.xlsx)|*.xls;*.xlsx"));
    if (path.isEmpty())
        return;
    loadFile(path);
}

void TLoadExcelForm::matchClick()
{
    // Two columns is the empty form that shrink leaves, meaning no sheet is loaded.
    if (StringGrid1->columnCount() <= 2) {
        message(this, QStringLiteral("应先打开Excel文件，才能进行字段对应设置！  "), QStringLiteral("没有转换为数据表  "));
        return;
    }
    if (Edit2->text().isEmpty()) {
        message(this, QStringLiteral("没有设置开始记录序数！  "), QStringLiteral("没有设置开始记录序数  "));
        return;
    }
    if (Edit3->text().isEmpty()) {
        message(this, QStringLiteral("没有设置结束记录序数！  "), QStringLiteral("没有设置结束记录序数  "));
        return;
    }
    if (Edit1->text().isEmpty()) {
        message(this, QStringLiteral("没有设置字段总数！  "), QStringLiteral("没有设置字段总数  "));
        return;
    }
    // Edit1 may have changed since the load, so the count is capped at the loaded columns: 80
    // after loading 50 gives 50.
    columns = std::min(int(editNumber(Edit1, 0)), StringGrid1->columnCount() - 1);
    ComboBox1->clearChoice();
    mapping = true;
    importButton->setEnabled(true);
}

bool TLoadExcelForm::eventFilter(QObject* o, QEvent* e)
{
    if (o == StringGrid1->viewport() && e->type() == QEvent::MouseButtonPress) {
        const QModelIndex at = StringGrid1->indexAt(static_cast<QMouseEvent*>(e)->position().toPoint());
        if (at.isValid())
            clickedColumn = at.column();
        // clickedColumn follows any press on a valid cell. The chooser appears only over row 1 of
        // a loaded column while mapping is on.
        if (mapping && at.isValid() && at.row() == 1 && at.column() >= 1 && at.column() <= columns)
            ComboBox1->showOver(1, at.column());
        else
            ComboBox1->hide();
    }
    return QDialog::eventFilter(o, e);
}

void TLoadExcelForm::pick(int alias)
{
    // Ignores an empty choice or a remembered column outside the data columns.
    if (alias < 0 || clickedColumn < 1 || clickedColumn >= StringGrid1->columnCount())
        return;
    const QString name = target.aliases.value(alias);
    bool taken = false;
    // Only other columns count as taken, so choosing the same field again for this column passes.
    for (int c = 1; c < StringGrid1->columnCount(); ++c)
        if (c != clickedColumn && cellText(1, c) == name)
            taken = true;
    // The workbook window asks its date and time questions with "?".
    if (!acceptImportField(this, target, alias, taken, true)) {
        ComboBox1->clearChoice();
        return;
    }
    setCell(1, clickedColumn, name);
    // Row 2 keeps the field position, which importClick reads back.
    setCell(2, clickedColumn, QString::number(alias));
}

void TLoadExcelForm::deleteClick()
{
    if (clickedColumn >= 1 && clickedColumn < StringGrid1->columnCount()) {
        // Blanks both the caption and the position, so importClick treats the column as unmapped.
        setCell(1, clickedColumn, QString());
        setCell(2, clickedColumn, QString());
    }
    ComboBox1->clearChoice();
}

void TLoadExcelForm::clearClick()
{
    mapping = false;
    ComboBox1->hide();
    importButton->setEnabled(false);
    // shrink drops the copied sheet, so another file has to be opened before matching again.
    shrink();
}

void TLoadExcelForm::importClick()
{
    // Every loaded column is read, not only the first columns. A blank or non-numeric row 2 cell
    // leaves -1.
    const int n = StringGrid1->columnCount() - 1;
    QVector<int> fieldFor(std::max(n, 0), -1);
    bool any = false;
    for (int c = 1; c <= n; ++c) {
        bool ok = false;
        const int f = cellText(2, c).toInt(&ok);
        if (ok) {
            fieldFor[c - 1] = f;
            any = true;
        }
    }
    if (!any) {
        message(this, QStringLiteral("没有设置对应字段！  "), QStringLiteral("没有设置对应字段  "));
        return;
    }
    ImportSource source;
    // Record r is grid row r + 2, so record 1 is the first sheet row. Past the last grid row the
    // source has ended. Values are QStrings, so each mapped field is given text.
    source.read = [&](qint64 r, QVector<QVariant>& values) {
        if (r + 2 >= StringGrid1->rowCount())
            return false;
        for (int c = 1; c <= n; ++c)
            values << cellText(int(r) + 2, c);
        return true;
    };
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // An empty start edit starts at record 1. An empty end edit gives 0, which is below first, so
    // nothing is imported.
    const ImportResult r = importRecords(this, target, fieldFor, editNumber(Edit2, 1), editNumber(Edit3, 0), source);
    QApplication::restoreOverrideCursor();
    if (r.failure.isEmpty() && !r.cancelled)
        message(this, QStringLiteral("导入完毕！  "), QStringLiteral("导入完毕  "));
}

void TLoadExcelForm::done(int r)
{
    // Frees the copied sheet whether the window is accepted or rejected.
    shrink();
    QDialog::done(r);
}

} // namespace tess
