/*
 * Dialogs for choosing which fields a column report prints, and how wide, and for setting its
 * layout, ending in a ColumnReport or MasterDetailReport shown in preview. A ColumnGrid keeps the
 * choice as a four-column table (row number, field name, width, field position). A name cell is
 * filled from a combo box laid over it, and the choice is loaded from and stored to the program's
 * ini file. PrintSetup builds the shared option panel and button row and turns the edit texts into
 * ColumnReportOptions. TPrintForm and TPrintForm2 add the grids and wire the buttons. On preview
 * they read the options and columns, map each column to a data set field, and hand the report a
 * reader of only those fields.
 */
#include "runtime/reports/printforms.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "common/dataset.h"
#include "common/errors.h"
#include "common/inifile.h"
#include "common/modal.h"
#include "common/paths.h"
#include "common/prompts.h"
#include "runtime/reports/reportkit.h"
#include "runtime/reports/reportpreview.h"

namespace tess::reports {

namespace {

// Trims surrounding blanks before parsing, so " 12 " gives 12; "12mm" or an empty box throws an
// Error quoting the untrimmed text.
int wholeNumber(const QLineEdit* e)
{
    bool ok = false;
    const int v = e->text().trimmed().toInt(&ok);
    if (!ok)
        throw Error(QStringLiteral("“%1”不是有效的整数值").arg(e->text()));
    return v;
}

// The width caps the box's width in pixels; most option boxes keep the default of 48.
QLineEdit* edit(const char* name, const QString& text, int width = 48)
{
    auto* e = new QLineEdit(text);
    e->setObjectName(QLatin1String(name));
    e->setMaximumWidth(width);
    return e;
}

// readOptions turns the selected caption back into a flag with alignmentOf, so these items must be
// the captions that alignmentOf knows.
QComboBox* alignBox(const char* name)
{
    auto* c = new QComboBox;
    c->setObjectName(QLatin1String(name));
    c->addItems(alignmentCaptions());
    return c;
}

} // namespace

// ---- the column grid ------------------------------------------------------------------

ColumnGrid::ColumnGrid(const QStringList& aliases, QWidget* parent) : QObject(parent), names(aliases)
{
    // One table row per alias, so no more columns can be chosen than there are fields; columns 0
    // to 3 hold the row number, field name, width and field position.
    grid = new QTableWidget(int(aliases.size()), 4, parent);
    grid->setHorizontalHeaderLabels({QStringLiteral("序号"), QStringLiteral("字段名"), QStringLiteral("宽度"),
                                     QStringLiteral("字段号")});
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(18);
    grid->setStyleSheet(QStringLiteral("QHeaderView::section { background-color: rgb(243,243,238); }"));
    const int w[] = {34, 104, 46, 40};
    for (int c = 0; c < 4; ++c)
        grid->setColumnWidth(c, w[c]);
    // Minimum width is the four column widths plus 22 pixels.
    grid->setMinimumWidth(34 + 104 + 46 + 40 + 22);
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                          | QAbstractItemView::AnyKeyPressed);
    // The combo box is a child of the viewport, so the viewport coordinates from
    // columnViewportPosition can be used directly as its geometry; it stays hidden until a name
    // cell is pressed.
    chooser = new QComboBox(grid->viewport());
    chooser->addItems(aliases);
    // Starting with no current item means nothing is preselected; choose runs only on activated,
    // which fires only when the user picks an item.
    chooser->setCurrentIndex(-1);
    chooser->hide();
    connect(chooser, &QComboBox::activated, this, [this](int i) { choose(i); });
    connect(grid, &QTableWidget::cellPressed, this, [this](int r, int c) { cellPressed(r, c); });
}

// Grid rows are 1-based here; a missing item or an out-of-range row reads as an empty string,
// which chosenCount takes as the end of the list.
QString ColumnGrid::text(int row, int column) const
{
    const QTableWidgetItem* it = grid->item(row - 1, column);
    return it ? it->text() : QString();
}

// Rows outside 1 .. rowCount are ignored, so a deleteRow(0) from a grid with no current row does
// nothing; items are created on first write.
void ColumnGrid::setText(int row, int column, const QString& t)
{
    if (row < 1 || row > grid->rowCount())
        return;
    auto* it = grid->item(row - 1, column);
    if (!it) {
        it = new QTableWidgetItem;
        grid->setItem(row - 1, column, it);
    }
    it->setText(t);
}

// Stores the pressed row 1-based for choose; pressing any cell except the name column only hides
// the chooser.
void ColumnGrid::cellPressed(int row, int column)
{
    lastRow = row + 1;
    if (column != 1) {
        chooser->hide();
        return;
    }
    const QRect cell(grid->columnViewportPosition(column), grid->rowViewportPosition(row), grid->columnWidth(column),
                     grid->rowHeight(row));
    // The chooser covers the pressed cell and reaches 5 pixels further right and down.
    chooser->setGeometry(cell.adjusted(0, 0, 5, 5));
    // findText gives -1 for an empty cell, which leaves the chooser with no current item.
    chooser->setCurrentIndex(chooser->findText(text(lastRow, 1)));
    chooser->show();
    chooser->raise();
}

void ColumnGrid::choose(int index)
{
    // Guards against a pick before any cell was pressed and against an index outside the alias
    // list.
    if (lastRow < 1 || index < 0 || index >= names.size())
        return;
    // The whole name column is handed to checkChoice so the new name is judged against every other
    // row.
    QStringList column;
    for (int r = 1; r <= grid->rowCount(); ++r)
        column << text(r, 1);
    switch (checkChoice(column, lastRow, names.at(index))) {
    case ChoiceCheck::GapAbove:
        chooser->setCurrentIndex(-1);
        return;
    // The row's name cell is cleared as well, so that row now counts as empty.
    case ChoiceCheck::AlreadySet:
        chooser->setCurrentIndex(-1);
        setText(lastRow, 1, QString());
        warning(grid->window(), QStringLiteral("此字段已被设置！  "));
        return;
    case ChoiceCheck::Accepted:
        break;
    }
    // An accepted pick fills the row with its number, the alias, width 100 and the alias index as
    // field position; picking the third alias on row 2 writes "2", the alias, "100", "2".
    setText(lastRow, 0, QString::number(lastRow));
    setText(lastRow, 1, names.at(index));
    setText(lastRow, 2, QStringLiteral("100"));
    setText(lastRow, 3, QString::number(index));
}

void ColumnGrid::selectAll()
{
    // Overwrites every row: row r gets alias r - 1 and field position r - 1, with width 100.
    for (int r = 1; r <= names.size(); ++r) {
        setText(r, 0, QString::number(r));
        setText(r, 1, names.at(r - 1));
        setText(r, 2, QStringLiteral("100"));
        setText(r, 3, QString::number(r - 1));
    }
}

void ColumnGrid::clearAll()
{
    // Removes the items but keeps the row count, so all rows read as empty afterwards.
    grid->clearContents();
    chooser->hide();
}

void ColumnGrid::deleteRow(int row)
{
    // Only blanks the four cells; lower rows are not moved up, and since chosenCount stops at the
    // first blank name they no longer count as chosen.
    for (int c = 0; c < 4; ++c)
        setText(row, c, QString());
}

int ColumnGrid::chosenCount() const
{
    int n = 0;
    // Counts leading rows that have a name: with names in rows 1, 2 and 4 the result is 2.
    while (n < grid->rowCount() && !text(n + 1, 1).isEmpty())
        ++n;
    return n;
}

QList<PrintColumn> ColumnGrid::chosen() const
{
    QList<PrintColumn> out;
    const int n = chosenCount();
    for (int r = 1; r <= n; ++r) {
        PrintColumn c;
        c.caption = text(r, 1);
        bool ok = false;
        // A width that is not an integer throws, so a bad width stops the whole build before any
        // state changes.
        c.width = text(r, 2).trimmed().toInt(&ok);
        if (!ok)
            throw Error(QStringLiteral("“%1”不是有效的整数值").arg(text(r, 2)));
        // A field position that is not a number or lies outside the alias list is replaced by the
        // caption's index among the aliases.
        c.field = text(r, 3).toInt(&ok);
        if (!ok || c.field < 0 || c.field >= names.size())
            c.field = int(names.indexOf(c.caption));
        out << c;
    }
    return out;
}

void ColumnGrid::load(const QString& numberSection, const QString& widthSection)
{
    const IniFile ini = exeIni();
    // Keys are the row numbers "1", "2", …; reading stops at the first empty entry, so stored rows
    // must be consecutive.
    for (int r = 1; r <= names.size(); ++r) {
        const QString key = QString::number(r);
        const QString no = ini.readString(numberSection, key);
        if (no.isEmpty())
            break;
        bool ok = false;
        const int f = no.toInt(&ok);
        // A stored position the field list no longer has ends the list.
        if (!ok || f < 0 || f >= names.size())
            break;
        setText(r, 3, no);
        // The width defaults to "100" when none was stored, and the name shown is taken from the
        // stored position, not from stored text.
        setText(r, 2, ini.readString(widthSection, key, QStringLiteral("100")));
        setText(r, 0, key);
        setText(r, 1, names.at(f));
    }
}

void ColumnGrid::store(const QString& numberSection, const QString& widthSection) const
{
    IniFile ini = exeIni();
    // Both sections are erased first so that a shorter list leaves no stale keys from an earlier,
    // longer one.
    ini.eraseSection(numberSection);
    ini.eraseSection(widthSection);
    const int n = chosenCount();
    for (int r = 1; r <= n; ++r) {
        // Only the leading named rows are written, position and width under the same row key, as
        // the texts stand in the cells.
        ini.writeString(numberSection, QString::number(r), text(r, 3));
        ini.writeString(widthSection, QString::number(r), text(r, 2));
    }
}

// ---- options ---------------------------------------------------------------------------

PrintSetup::PrintSetup(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("预览及打印"));
    applyWindowFont(this);
    const QFont base(QStringLiteral("宋体"), 9);
    // Title in size 16 and the other bands in size 9, as in the ColumnReportOptions defaults;
    // these members are edited in place by the font buttons and copied into the options by
    // readOptions.
    titleFont = QFont(QStringLiteral("宋体"), 16);
    headerFont = rowFont = signOffFont = pageNumberFont = base;
}

// Creates the option widgets and stores them in members that readOptions reads, so it must run
// before the first readOptions call.
QWidget* PrintSetup::optionsPanel()
{
    auto* panel = new QWidget;
    auto* g = new QGridLayout(panel);
    g->setContentsMargins(0, 0, 0, 0);
    auto fontButton = [this](QFont* target) {
        auto* b = new QPushButton(QStringLiteral("字体"));
        // The font is edited on a copy and written back to the member only when the font prompt is
        // accepted.
        connect(b, &QPushButton::clicked, this, [this, target] {
            QFont f = *target;
            if (prompts().font(this, f))
                *target = f;
        });
        return b;
    };
    auto group = [](const QString& title) {
        auto* box = new QGroupBox(title);
        auto* f = new QFormLayout(box);
        f->setContentsMargins(6, 4, 6, 4);
        f->setVerticalSpacing(2);
        return std::make_pair(box, f);
    };

    {
        auto [box, f] = group(QStringLiteral("序号及宽度"));
        CheckBox0 = new QCheckBox(QStringLiteral("序号"));
        CheckBox0->setChecked(true);
        xhEdit = edit("xhEdit", QStringLiteral("50"));
        f->addRow(CheckBox0, xhEdit);
        g->addWidget(box, 0, 0);
    }
    {
        // These boxes are read-only and readOptions does not read them; the page size comes from
        // built.page.size, which each form sets in its constructor.
        auto [box, f] = group(QStringLiteral("页面尺寸"));
        ComboBox1 = new QComboBox;
        ComboBox1->addItem(QStringLiteral("A4 210*297 mm"));
        kdEdit = edit("kdEdit", QStringLiteral("210"));
        dEdit = edit("dEdit", QStringLiteral("297"));
        kdEdit->setReadOnly(true);
        dEdit->setReadOnly(true);
        f->addRow(ComboBox1);
        auto* h = new QHBoxLayout;
        h->addWidget(kdEdit);
        h->addWidget(new QLabel(QStringLiteral("×")));
        h->addWidget(dEdit);
        f->addRow(h);
        g->addWidget(box, 1, 0);
    }
    {
        auto [box, f] = group(QStringLiteral("纸张方向"));
        portrait = new QRadioButton(QStringLiteral("纵向"));
        landscape = new QRadioButton(QStringLiteral("横向"));
        portrait->setChecked(true);
        auto* h = new QHBoxLayout;
        h->addWidget(portrait);
        h->addWidget(landscape);
        f->addRow(h);
        g->addWidget(box, 2, 0);
    }
    {
        auto [box, f] = group(QStringLiteral("页边距"));
        topEdit = edit("topEdit", QStringLiteral("10"));
        bottomEdit = edit("bottomEdit", QStringLiteral("10"));
        leftEdit = edit("leftEdit", QStringLiteral("10"));
        rightEdit = edit("rightEdit", QStringLiteral("10"));
        f->addRow(QStringLiteral("上"), topEdit);
        f->addRow(QStringLiteral("下"), bottomEdit);
        f->addRow(QStringLiteral("左"), leftEdit);
        f->addRow(QStringLiteral("右"), rightEdit);
        g->addWidget(box, 3, 0);
    }
    {
        // Only the page number's height, alignment and font are taken from here; readOptions
        // leaves its text empty.
        auto [box, f] = group(QStringLiteral("页码"));
        ymCheckBox = new QCheckBox(QStringLiteral("有无"));
        ymEdit = edit("ymEdit", QStringLiteral("30"));
        ymComboBox = alignBox("ymComboBox");
        f->addRow(ymCheckBox, fontButton(&pageNumberFont));
        f->addRow(QStringLiteral("高度"), ymEdit);
        f->addRow(QStringLiteral("对齐方式"), ymComboBox);
        // The page-number, title and sign-off groups each span two grid rows; the grid has three
        // columns.
        g->addWidget(box, 0, 1, 2, 1);
    }
    {
        auto [box, f] = group(QStringLiteral("表头"));
        btEdit = edit("btEdit", QStringLiteral("数据表"), 160);
        btgdEdit = edit("btgdEdit", QStringLiteral("40"));
        btdqComboBox = alignBox("btdqComboBox");
        f->addRow(QStringLiteral("内容"), btEdit);
        f->addRow(QStringLiteral("高度"), btgdEdit);
        f->addRow(QStringLiteral("对齐方式"), btdqComboBox);
        f->addRow(QString(), fontButton(&titleFont));
        g->addWidget(box, 2, 1, 2, 1);
    }
    {
        auto [box, f] = group(QStringLiteral("落款"));
        lkEdit = edit("lkEdit", QString(), 160);
        lkgdEdit = edit("lkgdEdit", QStringLiteral("30"));
        lkComboBox = alignBox("lkComboBox");
        f->addRow(QStringLiteral("内容"), lkEdit);
        f->addRow(QStringLiteral("高度"), lkgdEdit);
        f->addRow(QStringLiteral("对齐方式"), lkComboBox);
        f->addRow(QString(), fontButton(&signOffFont));
        g->addWidget(box, 0, 2, 2, 1);
    }
    {
        auto [box, f] = group(QStringLiteral("字段标题"));
        zdEdit1 = edit("zdEdit1", QStringLiteral("30"));
        zdComboBox1 = alignBox("zdComboBox1");
        f->addRow(QStringLiteral("高度"), zdEdit1);
        f->addRow(QStringLiteral("对齐方式"), zdComboBox1);
        f->addRow(QString(), fontButton(&headerFont));
        g->addWidget(box, 2, 2);
    }
    {
        auto [box, f] = group(QStringLiteral("字段内容"));
        zdEdit2 = edit("zdEdit2", QStringLiteral("50"));
        ljjEdit = edit("ljjEdit", QStringLiteral("5"));
        zdComboBox2 = alignBox("zdComboBox2");
        f->addRow(QStringLiteral("高度"), zdEdit2);
        f->addRow(QStringLiteral("列间距"), ljjEdit);
        f->addRow(QStringLiteral("对齐方式"), zdComboBox2);
        f->addRow(QString(), fontButton(&rowFont));
        g->addWidget(box, 3, 2);
    }
    return panel;
}

// Only preview and close are connected here; the form that uses this panel connects select-all,
// clear, delete and save.
QWidget* PrintSetup::buttonsPanel()
{
    auto* panel = new QWidget;
    auto* h = new QHBoxLayout(panel);
    h->setContentsMargins(0, 0, 0, 0);
    allButton = new QPushButton(QStringLiteral("全选"));
    clearButton = new QPushButton(QStringLiteral("清空"));
    deleteButton = new QPushButton(QStringLiteral("删除"));
    saveButton = new QPushButton(QStringLiteral("保存设置"));
    previewButton = new QPushButton(QStringLiteral("预览及打印"));
    closeButton = new QPushButton(QStringLiteral("关闭"));
    h->addStretch();
    for (QPushButton* b : {allButton, clearButton, deleteButton, saveButton, previewButton, closeButton})
        h->addWidget(b);
    connect(previewButton, &QPushButton::clicked, this, [this] { previewClicked(); });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    return panel;
}

bool PrintSetup::readOptions(ColumnReportOptions& o) const
{
    // An empty margin box makes the read fail without a message, and the caller then keeps its
    // previous options.
    for (const QLineEdit* m : {leftEdit, rightEdit, topEdit, bottomEdit})
        if (m->text().trimmed().isEmpty())
            return false;
    // Parsing works on a copy, and o is assigned only at the end, so a throw from wholeNumber
    // leaves o as it was; page size and page header and footer texts pass through unchanged.
    ColumnReportOptions n = o;
    // QMarginsF takes left, top, right, bottom, which differs from the order of the boxes in the
    // panel (top, bottom, left, right).
    n.page.marginsMm = QMarginsF(wholeNumber(leftEdit), wholeNumber(topEdit), wholeNumber(rightEdit),
                                 wholeNumber(bottomEdit));
    n.page.orientation = landscape->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait;
    n.recordNumber = CheckBox0->isChecked();
    n.numberWidth = wholeNumber(xhEdit);
    n.gap = wholeNumber(ljjEdit);
    n.title = BandText{btEdit->text(), wholeNumber(btgdEdit), alignmentOf(btdqComboBox->currentText()), titleFont};
    n.signOff = BandText{lkEdit->text(), wholeNumber(lkgdEdit), alignmentOf(lkComboBox->currentText()), signOffFont};
    n.pageNumber = ymCheckBox->isChecked();
    n.pageNumberText = BandText{QString(), wholeNumber(ymEdit), alignmentOf(ymComboBox->currentText()), pageNumberFont};
    n.headerHeight = wholeNumber(zdEdit1);
    n.headerFont = headerFont;
    n.rowHeight = wholeNumber(zdEdit2);
    n.rowFont = rowFont;
    o = n;
    return true;
}

void PrintSetup::showPreview(PageSource& src)
{
    // When previewHook is set, it receives the page source and no preview window is opened.
    if (previewHook) {
        previewHook(src);
        return;
    }
    // The preview window is titled with the report title text and is destroyed when this call
    // returns.
    ReportPreview preview(src, btEdit->text(), this);
    runModal(preview);
}

// ---- 普通报表 -------------------------------------------------------------------------------

TPrintForm::TPrintForm(const PrintInput& input, QWidget* parent) : PrintSetup(parent), in(input)
{
    // The ordinary report always uses A4 pages; orientation and margins come from the panel.
    built.page.size = QPageSize(QPageSize::A4);
    columns = new ColumnGrid(in.aliases, this);
    auto* v = new QVBoxLayout(this);
    auto* h = new QHBoxLayout;
    h->addWidget(columns->grid);
    h->addWidget(optionsPanel(), 1);
    v->addLayout(h, 1);
    v->addWidget(buttonsPanel());
    connect(allButton, &QPushButton::clicked, this, [this] { columns->selectAll(); });
    connect(clearButton, &QPushButton::clicked, this, [this] { columns->clearAll(); });
    connect(deleteButton, &QPushButton::clicked, this, [this] {
        columns->deleteRow(columns->grid->currentRow() + 1);
    });
    connect(saveButton, &QPushButton::clicked, this, [this] {
        columns->store(QStringLiteral("Printm1"), QStringLiteral("Printm2"));
    });
    // Loads from the same two sections the save button writes.
    columns->load(QStringLiteral("Printm1"), QStringLiteral("Printm2"));
    resize(900, 520);
}

std::unique_ptr<ColumnReport> TPrintForm::buildReport()
{
    ColumnReportOptions o = built;
    // Options and columns are committed together, and only after both have been read; an exception
    // from chosen() leaves the previous build. If readOptions returns false, the last committed
    // options and columns are reused.
    if (readOptions(o)) {
        const QList<PrintColumn> chosen = columns->chosen();
        built = o;
        builtColumns = chosen;
        haveBuilt = true;
    }
    QStringList fields;
    // At most kMaxPrintColumns (17) columns are printed; further chosen columns are dropped here.
    QList<PrintColumn> cols = builtColumns.mid(0, kMaxPrintColumns);
    for (int c = 0; c < cols.size(); ++c) {
        fields << in.names.value(cols.at(c).field);
        // The reader returns only the listed fields, in list order, so each column's field becomes
        // its index in that list: columns on fields 4 and 1 read names 4 and 1 and get fields 0
        // and 1.
        cols[c].field = c;
    }
    return std::make_unique<ColumnReport>(built, cols, dataSetRows(in.rows, fields));
}

bool TPrintForm::previewClicked()
{
    // At least one chosen field and an active data set are needed; parsing errors are shown in a
    // message, and the return value tells whether a preview was shown.
    if (columns->chosenCount() == 0) {
        message(this, QStringLiteral("没有设置打印字段！  "), QStringLiteral("没有设置打印字段  "), Buttons::Ok, Icon::Warning);
        return false;
    }
    if (!in.rows || !in.rows->active())
        return false;
    std::unique_ptr<ColumnReport> r;
    try {
        r = buildReport();
    } catch (const Error& e) {
        showReportError(this, e);
        return false;
    }
    showPreview(*r);
    return true;
}

// ---- 主从报表 -------------------------------------------------------------------------------

TPrintForm2::TPrintForm2(const MasterDetailInput& input, QWidget* parent) : PrintSetup(parent), in(input)
{
    // The master-detail report uses Letter pages.
    built.page.size = QPageSize(QPageSize::Letter);
    masterColumns = new ColumnGrid(in.masterAliases, this);
    detailColumns = new ColumnGrid(in.detailTitles, this);
    // Delete acts on the grid that was pressed last, starting with the master grid; this
    // connection runs alongside the grid's own cellPressed handler.
    lastClicked = masterColumns;
    for (ColumnGrid* g : {masterColumns, detailColumns})
        connect(g->grid, &QTableWidget::cellPressed, this, [this, g] { lastClicked = g; });
    auto* v = new QVBoxLayout(this);
    auto* h = new QHBoxLayout;
    auto* grids = new QVBoxLayout;
    grids->addWidget(new QLabel(QStringLiteral("主表字段")));
    grids->addWidget(masterColumns->grid);
    grids->addWidget(new QLabel(QStringLiteral("明细字段：") + in.detailCaption));
    grids->addWidget(detailColumns->grid);
    h->addLayout(grids);
    h->addWidget(optionsPanel(), 1);
    v->addLayout(h, 1);
    v->addWidget(buttonsPanel());
    connect(allButton, &QPushButton::clicked, this, [this] {
        masterColumns->selectAll();
        detailColumns->selectAll();
    });
    connect(clearButton, &QPushButton::clicked, this, [this] {
        masterColumns->clearAll();
        detailColumns->clearAll();
    });
    connect(deleteButton, &QPushButton::clicked, this, [this] {
        lastClicked->deleteRow(lastClicked->grid->currentRow() + 1);
    });
    connect(saveButton, &QPushButton::clicked, this, [this] {
        // Master and detail choices are kept in separate ini sections, named by section().
        masterColumns->store(section("Printm1"), section("Printm2"));
        detailColumns->store(section("Printd1"), section("Printd2"));
    });
    masterColumns->load(section("Printm1"), section("Printm2"));
    detailColumns->load(section("Printd1"), section("Printd2"));
    resize(900, 600);
}

std::unique_ptr<MasterDetailReport> TPrintForm2::buildReport()
{
    ColumnReportOptions o = built;
    if (readOptions(o)) {
        const QList<PrintColumn> m = masterColumns->chosen();
        const QList<PrintColumn> d = detailColumns->chosen();
        // As in the ordinary form, both grids and the options are committed only after all of them
        // were read without error.
        built = o;
        builtMaster = m;
        builtDetail = d;
        haveBuilt = true;
    }
    QStringList mfields, dfields;
    QList<PrintColumn> mc = builtMaster.mid(0, kMaxPrintColumns), dc = builtDetail.mid(0, kMaxPrintColumns);
    for (int c = 0; c < mc.size(); ++c) {
        mfields << in.masterNames.value(mc.at(c).field);
        mc[c].field = c;
    }
    for (int c = 0; c < dc.size(); ++c) {
        // Detail field positions index detailTitles, the list the detail grid was built from, and
        // the title itself is passed on as the field.
        dfields << in.detailTitles.value(dc.at(c).field);
        dc[c].field = c;
    }
    // The link field is read after the printed master fields, so with three master columns the
    // link value sits at index 3 of each master row.
    const int linkAt = int(mfields.size());
    mfields << in.masterLink;
    // The lambda captures a copy of the detail source, not the dialog; it yields no rows when
    // there is no source or no detail column was chosen.
    auto rowsOf = in.detailRows;
    DetailReader reader = [rowsOf, dfields, linkAt](const QStringList& master) {
        if (!rowsOf || dfields.isEmpty())
            return QList<QStringList>();
        return rowsOf(dfields, master.value(linkAt));
    };
    return std::make_unique<MasterDetailReport>(built, mc, dc, dataSetRows(in.masters, mfields), reader);
}

bool TPrintForm2::previewClicked()
{
    // Either grid may be empty, but not both.
    if (masterColumns->chosenCount() == 0 && detailColumns->chosenCount() == 0) {
        message(this, QStringLiteral("没有设置打印字段！  "), QStringLiteral("没有设置打印字段  "), Buttons::Ok, Icon::Warning);
        return false;
    }
    if (!in.masters || !in.masters->active())
        return false;
    std::unique_ptr<MasterDetailReport> r;
    try {
        r = buildReport();
    } catch (const Error& e) {
        showReportError(this, e);
        return false;
    }
    // Nothing is printed when there are no master rows.
    if (in.masters->recordCount() == 0)
        return false;
    showPreview(*r);
    return true;
}

} // namespace tess::reports
