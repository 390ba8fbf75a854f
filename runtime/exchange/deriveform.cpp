/*
 * Builds two dialogs for exporting queried records. TAssoDBTypeForm asks which of two tables to
 * export and reports the answer as 0 or 1. TDeriveForm lists the DeriveSource captions as
 * checkable entries; the user checks and reorders them, and the checked positions are stored in
 * and restored from the SetDerive ini section. Either export button runs walk, which yields the
 * header and then one row of display texts per record. buildWord or buildExcel lays those texts
 * into a document, which is then handed to the user.
 */
#include "runtime/exchange/deriveform.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/busycursor.h"
#include "common/dataset.h"
#include "common/inifile.h"
#include "common/modal.h"
#include "common/paths.h"
#include "common/prompts.h"
#include "runtime/exchange/excelworkbook.h"
#include "runtime/exchange/worddocument.h"

namespace tess {

namespace {
// Section name in the executable's ini file; the constructor reads it and saveSettings rewrites
// it, so both use the same keys.
const QString kSetDerive = QStringLiteral("SetDerive");
} // namespace

// ---- 选择数据库表类型 ------------------------------------------------------------

TAssoDBTypeForm::TAssoDBTypeForm(bool masterDetail, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("选择数据库表类型"));
    applyWindowFont(this);
    auto* group = new QGroupBox(QStringLiteral("导出数据库表类型"), this);
    // The first button maps to 0 in choose, whichever pair of captions masterDetail selects.
    first = new QRadioButton(masterDetail ? QStringLiteral("数据库主表") : QStringLiteral("条件数据库表"), group);
    second = new QRadioButton(masterDetail ? QStringLiteral("数据库从表") : QStringLiteral("查询数据库表"), group);
    first->setChecked(true);
    auto* g = new QVBoxLayout(group);
    g->addWidget(first);
    g->addWidget(second);
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* v = new QVBoxLayout(this);
    v->addWidget(group);
    v->addLayout(buttons);
}

// Returns 0 only when the dialog is accepted with the first button checked; the second button and
// any rejection (取消, closing the window) both give 1, so callers cannot tell them apart.
int TAssoDBTypeForm::choose(bool masterDetail, QWidget* parent)
{
    TAssoDBTypeForm f(masterDetail, parent);
    if (runModal(f) != QDialog::Accepted)
        return 1;
    return f.first->isChecked() ? 0 : 1;
}

// ---- 导出到Word或Excel中 -----------------------------------------------------------

TDeriveForm::TDeriveForm(DeriveSource source, QWidget* parent) : QDialog(parent), src(std::move(source))
{
    setWindowTitle(QStringLiteral("导出到Word或Excel中"));
    applyWindowFont(this);
    CheckListBox1 = new QListWidget(this);
    for (const QString& c : src.captions) {
        auto* it = new QListWidgetItem(c, CheckListBox1);
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        it->setCheckState(Qt::Unchecked);
        // The field an entry reads travels with it when the list is reordered.
        it->setData(Qt::UserRole, src.names.value(CheckListBox1->count() - 1));
    }
    // The stored choice: positions of checked entries; one beyond the list
    // ends the reading (the positions read before it stay checked).
    const IniFile ini = exeIni();
    const QStringList keys = ini.readSection(kSetDerive);
    // Keys are read as "1" to "N", where N is the number of keys in the section, matching the
    // unbroken numbering saveSettings writes; a key missing from that run reads as 0.
    for (int i = 1; i <= keys.size(); ++i) {
        const int pos = ini.readInteger(kSetDerive, QString::number(i), 0);
        if (pos < 0 || pos >= CheckListBox1->count())
            break;
        CheckListBox1->item(pos)->setCheckState(Qt::Checked);
    }

    CheckBox0 = new QCheckBox(QStringLiteral("是否需要序号"), this);
    // Numbering is on by default; walk adds a leading 序号 column while this box stays checked.
    CheckBox0->setChecked(true);
    selectAllButton = new QPushButton(QStringLiteral("全选"), this);
    upButton = new QPushButton(QStringLiteral("上移"), this);
    downButton = new QPushButton(QStringLiteral("下移"), this);
    saveButton = new QPushButton(QStringLiteral("保存设置"), this);
    closeButton = new QPushButton(QStringLiteral("关闭"), this);

    auto* word = new QGroupBox(QStringLiteral("把数据表导出到Word中"), this);
    textForm = new QRadioButton(QStringLiteral("文字形式"), word);
    tableForm = new QRadioButton(QStringLiteral("表格形式"), word);
    textForm->setChecked(true);
    wordButton = new QPushButton(QStringLiteral("导 出"), word);
    auto* wl = new QVBoxLayout(word);
    wl->addWidget(new QLabel(QStringLiteral("要求计算机中装有Word"), word));
    wl->addWidget(textForm);
    wl->addWidget(tableForm);
    wl->addWidget(wordButton);

    auto* excel = new QGroupBox(QStringLiteral("把数据表导出到Excel中"), this);
    excelButton = new QPushButton(QStringLiteral("导 出"), excel);
    auto* el = new QVBoxLayout(excel);
    el->addWidget(new QLabel(QStringLiteral("要求计算机中装有Excel"), excel));
    el->addWidget(excelButton);

    auto* g = new QGridLayout(this);
    g->addWidget(new QLabel(QStringLiteral("选择需要导出的字段"), this), 0, 0);
    g->addWidget(CheckListBox1, 1, 0, 6, 1);
    g->addWidget(selectAllButton, 1, 1);
    g->addWidget(upButton, 2, 1);
    g->addWidget(downButton, 3, 1);
    g->addWidget(saveButton, 4, 1);
    g->addWidget(closeButton, 5, 1);
    g->addWidget(CheckBox0, 7, 0);
    g->addWidget(word, 1, 2, 3, 1);
    g->addWidget(excel, 4, 2, 2, 1);

    connect(selectAllButton, &QPushButton::clicked, this, &TDeriveForm::selectAll);
    // Up passes -1 and down passes +1; moveSelected ignores a move past either end.
    connect(upButton, &QPushButton::clicked, this, [this] { moveSelected(-1); });
    connect(downButton, &QPushButton::clicked, this, [this] { moveSelected(1); });
    connect(saveButton, &QPushButton::clicked, this, &TDeriveForm::saveSettings);
    // Close accepts the dialog; nothing here saves settings on close, only the save button does.
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(wordButton, &QPushButton::clicked, this, &TDeriveForm::exportWord);
    connect(excelButton, &QPushButton::clicked, this, &TDeriveForm::exportExcel);
}

// Positions follow the list as currently displayed, so after a move they no longer match the order
// of src.captions.
QList<int> TDeriveForm::checkedEntries() const
{
    QList<int> out;
    for (int i = 0; i < CheckListBox1->count(); ++i)
        if (CheckListBox1->item(i)->checkState() == Qt::Checked)
            out.append(i);
    return out;
}

void TDeriveForm::selectAll()
{
    for (int i = 0; i < CheckListBox1->count(); ++i)
        CheckListBox1->item(i)->setCheckState(Qt::Checked);
}

// Example: with row 2 current and by = -1, the item is taken out and reinserted at row 1, which
// becomes current; from row 0, to is -1 and nothing changes, as when no row is current.
void TDeriveForm::moveSelected(int by)
{
    const int from = CheckListBox1->currentRow();
    const int to = from + by;
    if (from < 0 || to < 0 || to >= CheckListBox1->count())
        return;
    // The same item object is moved, so its check state and its Qt::UserRole field name go with
    // it.
    QListWidgetItem* it = CheckListBox1->takeItem(from);
    CheckListBox1->insertItem(to, it);
    CheckListBox1->setCurrentRow(to);
}

void TDeriveForm::saveSettings()
{
    IniFile ini = exeIni();
    // Erasing first drops keys left over from an earlier, longer selection, which the reading loop
    // would otherwise still count.
    ini.eraseSection(kSetDerive);
    int k = 0;
    // Keys run 1, 2, 3… with no gaps; e.g. checked positions 0 and 3 are stored as 1=0 and 2=3.
    for (int pos : checkedEntries())
        ini.writeInteger(kSetDerive, QString::number(++k), pos);
}

// Exports stop here with a warning when nothing is checked, so walk never runs with an empty
// selection from the buttons.
bool TDeriveForm::anyChecked()
{
    if (!checkedEntries().isEmpty())
        return true;
    message(this, QStringLiteral("没有设置导出字段！  "), QStringLiteral("没有设置导出字段  "), Buttons::Ok, Icon::Warning);
    return false;
}

void TDeriveForm::walk(const std::function<void(int, const QStringList&)>& fn) const
{
    const bool numbered = CheckBox0->isChecked();
    QStringList header;
    QList<int> fields;
    if (numbered)
        header << QStringLiteral("序号");
    for (int pos : checkedEntries()) {
        const QListWidgetItem* it = CheckListBox1->item(pos);
        header << it->text();
        // Each checked entry's field name is resolved to a dataset field index; -1 when there is
        // no dataset or no such field, and that column then stays empty in every row.
        fields << (src.rows ? src.rows->fieldIndex(it->data(Qt::UserRole).toString()) : -1);
    }
    // The header is always passed first, as row 0, even when there are no records; the table form
    // of buildWord relies on at least this one line.
    fn(0, header);
    // Without a dataset, or with one that is not active, only the header is produced.
    if (!src.rows || !src.rows->active())
        return;
    // Only the fields asked for, in one pass; the current record stays.
    QList<int> read;
    for (int f : fields)
        if (f >= 0)
            read << f;
    // Example: checked fields resolve to 3, -1 and 5, so read is [3, 5] and values arrive as [a,
    // c]; with numbering the texts for the first record become ["1", a, "", c].
    src.rows->scan(read, [&](int row, const QVector<QVariant>& values) {
        QStringList texts;
        if (numbered)
            texts << QString::number(row + 1);
        int v = 0;
        for (int f : fields)
            texts << (f >= 0 ? DataSet::displayText(values.at(v++), src.rows->fieldKind(f)) : QString());
        // Records are numbered from 1 so they never clash with the header's row 0.
        fn(row + 1, texts);
        return true;
    });
}

void TDeriveForm::buildWord(WordDocument& doc) const
{
    // Text form: a title, two empty paragraphs, then one paragraph per line with fields separated
    // by tabs.
    if (textForm->isChecked()) {
        doc.typeText(QStringLiteral("数据表"));
        doc.typeParagraph();
        doc.typeParagraph();
        walk([&](int row, const QStringList& texts) {
            // A break goes before each line except the header, which therefore continues straight
            // after the blank paragraphs.
            if (row > 0)
                doc.typeParagraph();
            doc.typeText(texts.join(QLatin1Char('\t')) + QLatin1Char('\t'));
        });
        return;
    }
    // The table form: every row is known before the table is added.
    QList<QStringList> lines;
    walk([&](int, const QStringList& texts) { lines.append(texts); });
    doc.typeParagraph();
    // lines holds the header plus one line per record, so the table gets one Word row per line and
    // as many columns as the header has texts.
    WordTable& t = doc.addTable(int(lines.size()), int(lines.first().size()));
    t.applyGridFormat();
    for (int r = 0; r < lines.size(); ++r)
        for (int c = 0; c < lines.at(r).size(); ++c)
            t.setCell(r + 1, c + 1, lines.at(r).at(c));
}

void TDeriveForm::buildExcel(ExcelWorkbook& book) const
{
    // The title takes the first cell of the sheet, so the lines start one row lower.
    book.setCell(1, 1, QStringLiteral("数据表"));
    walk([&](int row, const QStringList& texts) {
        for (int c = 0; c < texts.size(); ++c)
            book.setCell(row + 2, c + 1, texts.at(c));
    });
}

void TDeriveForm::exportWord()
{
    if (!anyChecked())
        return;
    // The busy cursor is held while the document is built and handed over.
    BusyCursor busy;
    WordDocument doc;
    buildWord(doc);
    // The finished document is passed to handToUser with 数据表 as its name.
    handToUser(doc, QStringLiteral("数据表"), this);
}

void TDeriveForm::exportExcel()
{
    if (!anyChecked())
        return;
    BusyCursor busy;
    ExcelWorkbook book;
    buildExcel(book);
    handToUser(book, QStringLiteral("数据表"), this);
}

} // namespace tess
