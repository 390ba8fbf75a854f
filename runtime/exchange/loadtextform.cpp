/*
 * Shows a text file in an editable box and lets the user choose how each line is cut into columns
 * and which lines to take. It also builds a mapping grid with one row per text column, whose
 * second cell receives a field picked from a drop-down laid over the clicked cell. Control runs
 * from open/loadFile, to matchClick (which builds the rows and turns mapping on), to
 * pick/deleteClick (which edit rows through RowMapping), to importClick, which packs the settings
 * into a TextImportPlan for importText. importText turns the text into a record reader for
 * importRecords: CSV records are split once up front, while the other modes split each line when
 * it is asked for. The mapping flag and clickedRow are shared by the event filter, pick and
 * deleteClick.
 */
#include "runtime/exchange/loadtextform.h"

#include <QApplication>
#include <algorithm>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include "common/dataset.h"
#include "common/modal.h"
#include "common/prompts.h"
#include "runtime/exchange/fieldchooser.h"
#include "runtime/exchange/textsplit.h"

namespace tess {

ImportResult importText(QWidget* parent, const ImportTarget& target, const QString& text, const TextImportPlan& plan)
{
    // Padded with -1, or cut, to exactly plan.columns entries, so every text column has a field
    // position even when the mapping list is shorter.
    QVector<int> fieldFor = plan.fieldFor;
    fieldFor.resize(plan.columns, -1);
    // These containers live outside the branches because the read lambdas capture them by
    // reference and are only called later, inside importRecords.
    ImportSource source;
    QStringList lines;
    QList<QStringList> records;
    QList<bool> wide;
    if (plan.split == TextSplit::Csv) {
        records = splitCsv(text);
        // n counts records from 1, and returning false past the end stops the reading; with 3
        // records, n = 4 returns false. Only the first plan.columns values of a record are passed
        // on, and a short record gives fewer values.
        source.read = [&](qint64 n, QVector<QVariant>& values) {
            if (n > records.size())
                return false;
            const QStringList& r = records.at(n - 1);
            for (int c = 0; c < plan.columns && c < r.size(); ++c)
                values << r.at(c);
            return true;
        };
    } else {
        lines = textLines(text);
        // One flag per column, set when the mapped field's type is memo, graphic or blob; an
        // unmapped column has an empty type and gets false. splitAtWidths receives these flags
        // with the widths.
        if (plan.split == TextSplit::Widths) {
            for (int c = 0; c < plan.columns; ++c) {
                const int f = fieldFor.at(c);
                const QString type = f >= 0 ? target.typeNames.value(f) : QString();
                wide << (type == QLatin1String("ftMemo") || type == QLatin1String("ftGraphic")
                         || type == QLatin1String("ftBlob"));
            }
        }
        source.read = [&](qint64 n, QVector<QVariant>& values) {
            if (n > lines.size())
                return false;
            const QString& line = lines.at(n - 1);
            // Blanks mode hands splitAtBlanks the column count; Widths mode hands splitAtWidths
            // the widths and the per-column flags.
            const QStringList v = plan.split == TextSplit::Blanks ? splitAtBlanks(line, plan.columns)
                                                                  : splitAtWidths(line, plan.widths, wide);
            values.reserve(v.size());
            for (const QString& s : v)
                values << s;
            return true;
        };
    }
    // plan.first and plan.last bound the lines (records for CSV) that the reader is asked for.
    return importRecords(parent, target, fieldFor, plan.first, plan.last, source);
}

TLoadTextForm::TLoadTextForm(const ImportTarget& t, QWidget* parent) : QDialog(parent), target(t)
{
    setObjectName(QStringLiteral("TLoadTextForm"));
    setWindowTitle(QStringLiteral("导入文本文件"));
    applyWindowFont(this);
    resize(820, 760);

    Memo1 = new QPlainTextEdit;
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto* splitBox = new QGroupBox(QStringLiteral("字段分隔方式"));
    RadioButton1 = new QRadioButton(QStringLiteral("空格分隔"));
    RadioButton2 = new QRadioButton(QStringLiteral("固定宽度"));
    RadioButton3 = new QRadioButton(QStringLiteral("逗号或制表符分隔(CSV)"));
    RadioButton1->setChecked(true);
    auto* sv = new QVBoxLayout(splitBox);
    sv->addWidget(RadioButton1);
    sv->addWidget(RadioButton2);
    sv->addWidget(RadioButton3);

    auto* widthBox = new QGroupBox(QStringLiteral("字段宽度设置"));
    auto* wg = new QGridLayout(widthBox);
    wg->setHorizontalSpacing(4);
    wg->setVerticalSpacing(2);
    // Twenty width boxes are laid out as two columns of ten label/edit pairs; for example, i = 13
    // lands on grid row 3, columns 2 and 3. Fixed-width import therefore handles at most 20
    // columns, which importClick enforces.
    for (int i = 0; i < 20; ++i) {
        auto* e = new QLineEdit;
        e->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
        e->setFixedWidth(40);
        digitsOnly(e);
        widthEdits << e;
        const int row = i % 10, col = (i / 10) * 2;
        wg->addWidget(new QLabel(QStringLiteral("第%1字段").arg(i + 1)), row, col);
        wg->addWidget(e, row, col + 1);
    }

    auto* countBox = new QGroupBox(QStringLiteral("在文本文件中"));
    auto* cg = new QGridLayout(countBox);
    auto lineEdit = [&](const char* name) {
        auto* e = new QLineEdit;
        e->setObjectName(QLatin1String(name));
        e->setFixedWidth(70);
        digitsOnly(e);
        return e;
    };
    Editz1 = lineEdit("Editz1");
    Editz2 = lineEdit("Editz2");
    Editz3 = lineEdit("Editz3");
    cg->addWidget(new QLabel(QStringLiteral("字段（列）总数")), 0, 0);
    cg->addWidget(Editz1, 0, 1);
    cg->addWidget(new QLabel(QStringLiteral("开始导入行序数")), 1, 0);
    cg->addWidget(Editz2, 1, 1);
    cg->addWidget(new QLabel(QStringLiteral("结束导入行序数")), 2, 0);
    cg->addWidget(Editz3, 2, 1);

    auto* mapBox = new QGroupBox(QStringLiteral("字段对应设置"));
    StringGrid2 = new QTableWidget(0, 3);
    StringGrid2->setObjectName(QStringLiteral("StringGrid2"));
    StringGrid2->setHorizontalHeaderLabels(
        {QStringLiteral("文本文件中列序号"), QStringLiteral("本系统数据库表字段名"), QStringLiteral("本系统数据库表字段序号")});
    StringGrid2->setColumnWidth(0, 197);
    StringGrid2->setColumnWidth(1, 214);
    StringGrid2->setColumnWidth(2, 192);
    StringGrid2->verticalHeader()->hide();
    StringGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid2->setSelectionMode(QAbstractItemView::SingleSelection);
    fixedColour(StringGrid2);
    // Mouse presses arrive at the viewport rather than the table, so the filter is installed there
    // to learn the clicked cell.
    StringGrid2->viewport()->installEventFilter(this);
    // Room for five mapping rows whatever the settings column needs.
    StringGrid2->setMinimumHeight(StringGrid2->horizontalHeader()->sizeHint().height()
                                  + 5 * StringGrid2->verticalHeader()->defaultSectionSize() + 2 * StringGrid2->frameWidth());
    auto* mv = new QVBoxLayout(mapBox);
    mv->addWidget(StringGrid2);
    // The chooser lists the target's field aliases over StringGrid2; its activated index goes to
    // pick.
    ComboBox1 = new FieldChooser(StringGrid2, target.aliases);
    connect(ComboBox1, qOverload<int>(&QComboBox::activated), this, &TLoadTextForm::pick);

    auto button = [&](const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption));
        return b;
    };
    openButton = button("打开");
    matchButton = button("匹配");
    importButton = button("导入");
    clearButton = button("清空");
    closeButton = button("关闭");
    deleteButton = button("删除");
    deleteButton->setEnabled(false);
    connect(openButton, &QPushButton::clicked, this, &TLoadTextForm::openClick);
    connect(matchButton, &QPushButton::clicked, this, &TLoadTextForm::matchClick);
    connect(importButton, &QPushButton::clicked, this, &TLoadTextForm::importClick);
    // 清空 empties only the text box; the mapping grid stays as it was.
    connect(clearButton, &QPushButton::clicked, Memo1, &QPlainTextEdit::clear);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(deleteButton, &QPushButton::clicked, this, &TLoadTextForm::deleteClick);
    // Without auto-default, pressing Enter in an entry box does not click one of these buttons.
    for (QPushButton* b : {openButton, matchButton, importButton, clearButton, closeButton, deleteButton})
        b->setAutoDefault(false);

    auto* right = new QVBoxLayout;
    right->addWidget(splitBox);
    right->addWidget(countBox);
    right->addWidget(widthBox);
    right->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(Memo1, 1);
    top->addLayout(right);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {openButton, matchButton, deleteButton, importButton, clearButton, closeButton})
        buttons->addWidget(b);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top, 3);
    all->addWidget(mapBox, 2);
    all->addLayout(buttons);
}

TextSplit TLoadTextForm::split() const
{
    if (RadioButton2->isChecked())
        return TextSplit::Widths;
    if (RadioButton3->isChecked())
        return TextSplit::Csv;
    return TextSplit::Blanks;
}

bool TLoadTextForm::loadFile(const QString& path)
{
    // Any earlier grid stops opening the chooser until 匹配 is pressed again; on a failed open the
    // state is already reset.
    columns = 1;
    mapping = false;
    ComboBox1->hide();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        message(this, QStringLiteral("文件打开出错！"), QStringLiteral("警告  "), Buttons::Ok, Icon::Warning);
        return false;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The raw bytes are decoded by decodeImportText, and the wait cursor covers both the reading
    // and the filling of the box.
    const QString text = decodeImportText(f.readAll());
    Memo1->setPlainText(text);
    QApplication::restoreOverrideCursor();
    return true;
}

void TLoadTextForm::openClick()
{
    const QString path = prompts().openFile(this, QStringLiteral("打开"), QStringLiteral("文本文件(*.txt)|*.txt|逗号分隔文件(*.csv)|*.csv"));
    // An empty path means the dialog was cancelled: the state is reset the way loadFile does, but
    // the text is left as it was.
    if (path.isEmpty()) {
        columns = 1;
        mapping = false;
        return;
    }
    loadFile(path);
}

void TLoadTextForm::matchClick()
{
    // The checks run in order and stop at the first missing item, so only one message is shown.
    if (Memo1->document()->isEmpty()) {
        message(this, QStringLiteral("应先打开文本文件，才能进行设置！  "), QStringLiteral("没有打开文本文件  "));
        return;
    }
    if (Editz1->text().isEmpty()) {
        message(this, QStringLiteral("没有设置字段总数！  "), QStringLiteral("没有设置字段总数  "));
        return;
    }
    if (Editz2->text().isEmpty()) {
        message(this, QStringLiteral("没有设置开始记录序数！  "), QStringLiteral("没有设置开始记录序数  "));
        return;
    }
    if (Editz3->text().isEmpty()) {
        message(this, QStringLiteral("没有设置结束记录序数！  "), QStringLiteral("没有设置结束记录序数  "));
        return;
    }
    // The column count is clamped to 0…10000; for example, 20000 gives 10000 mapping rows and 0
    // gives an empty grid.
    columns = int(std::clamp<qint64>(editNumber(Editz1, 1), 0, 10000));
    ComboBox1->hide();
    // Rebuilding the grid throws away every earlier mapping; the rows start with their 1-based
    // column number and two empty cells.
    StringGrid2->clearContents();
    StringGrid2->setRowCount(columns);
    for (int k = 0; k < columns; ++k) {
        StringGrid2->setItem(k, 0, new QTableWidgetItem(QString::number(k + 1)));
        StringGrid2->setItem(k, 1, new QTableWidgetItem);
        StringGrid2->setItem(k, 2, new QTableWidgetItem);
    }
    // The row remembered from the old grid is forgotten, so pick and delete cannot act on a stale
    // row.
    clickedRow = -1;
    deleteButton->setEnabled(true);
    mapping = true;
}

bool TLoadTextForm::eventFilter(QObject* o, QEvent* e)
{
    if (o == StringGrid2->viewport() && e->type() == QEvent::MouseButtonPress) {
        // Any click on a cell records its row for delete. The chooser appears only over column 1,
        // and only once matchClick has built the grid.
        const QModelIndex at = StringGrid2->indexAt(static_cast<QMouseEvent*>(e)->position().toPoint());
        if (at.isValid())
            clickedRow = at.row();
        if (mapping && at.isValid() && at.column() == 1)
            ComboBox1->showOver(at.row(), 1);
        else
            ComboBox1->hide();
    }
    // The event is passed on, so the table still selects the clicked cell.
    return QDialog::eventFilter(o, e);
}

void TLoadTextForm::pick(int alias)
{
    // The choice is written into column 1 of the clicked row; when RowMapping refuses it, the
    // chooser's shown choice is cleared.
    if (!RowMapping{StringGrid2, 1}.map(this, target, clickedRow, alias, true))
        ComboBox1->clearChoice();
}

void TLoadTextForm::deleteClick()
{
    RowMapping{StringGrid2, 1}.unmap(clickedRow);
    ComboBox1->clearChoice();
}

void TLoadTextForm::importClick()
{
    TextImportPlan plan;
    plan.split = split();
    // The column count comes from the grid rows, not from Editz1. Without a prior 匹配 the grid has
    // no rows, so nothing is mapped and the message below appears.
    plan.columns = StringGrid2->rowCount();
    plan.fieldFor = RowMapping{StringGrid2, 1}.fields();
    const bool any = std::any_of(plan.fieldFor.begin(), plan.fieldFor.end(), [](int f) { return f >= 0; });
    if (!any) {
        message(this, QStringLiteral("没有设置对应字段！  "), QStringLiteral("没有设置对应字段  "));
        return;
    }
    // In fixed-width mode every column needs a width; a plan with more than 20 columns is always
    // refused.
    if (plan.split == TextSplit::Widths) {
        for (int k = 0; k < plan.columns; ++k) {
            if (k >= widthEdits.size() || widthEdits.at(k)->text().isEmpty()) {
                message(this, QStringLiteral("没有设置字段宽度！  "), QStringLiteral("没有设置字段宽度  "));
                return;
            }
            plan.widths << int(editNumber(widthEdits.at(k), 0));
        }
    }
    // editNumber is given the defaults 1 and 0 for the first and last line.
    plan.first = editNumber(Editz2, 1);
    plan.last = editNumber(Editz3, 0);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ImportResult r = importText(this, target, Memo1->toPlainText(), plan);
    QApplication::restoreOverrideCursor();
    // The completion message appears only when the result has no failure text and was not
    // cancelled.
    if (r.failure.isEmpty() && !r.cancelled)
        message(this, QStringLiteral("导入完毕！  "), QStringLiteral("导入完毕  "));
}

void TLoadTextForm::done(int r)
{
    // Closing in any way empties the widths, counts and text; the mapping grid and the mapping
    // flag are left as they are.
    for (QLineEdit* e : widthEdits)
        e->clear();
    Editz1->clear();
    Editz2->clear();
    Editz3->clear();
    Memo1->clear();
    QDialog::done(r);
}

} // namespace tess
