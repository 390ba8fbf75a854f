/*
 * Builds grouped summary and bar-chart statements and shows their results in two dialogs that
 * share one base window. GroupingForm holds the table chooser, two checkable pop-up field lists,
 * an aggregate mode, three condition rows and a read-only result grid with a totals footer;
 * chooseTable must run before the lists and condition rows hold anything. TSumRepForm adds a
 * grouped yes/no choice, page-text and font menus, printing and a spreadsheet export, while
 * TDBChartForm adds a period choice and a bar chart under the grid. Both start actions collect
 * groups, summed fields, mode and condition, build SQL with summarySql or chartSql and pass it to
 * run, which refreshes column widths and the footer. gridReport and ChartPage turn the grid or the
 * chart into pages for preview, printing or previewHook.
 */
#include "runtime/reports/summary.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDate>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QSqlQuery>
#include <QTableView>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QValueAxis>
#include <QVBoxLayout>

#include "common/dataset.h"
#include "common/datasetmodel.h"
#include "common/errors.h"
#include "common/inifile.h"
#include "common/modal.h"
#include "common/paths.h"
#include "common/prompts.h"
#include "runtime/exchange/excelworkbook.h"
#include "runtime/query/condition.h"
#include "runtime/query/dialogkit.h"
#include "runtime/query/queryinput.h"
#include "runtime/reports/reportkit.h"
#include "runtime/reports/reportpreview.h"
#include "runtime/reports/statistics.h"

namespace tess::reports {

// Names the result column of one aggregated field: Sum gives field+"总和", Average gives field+"均值",
// and Count ignores the field and gives "累计个数". TDBChartForm::startClicked finds its bars by these
// names, so they must stay in step with the aliases written by aggregateList.
QString aggregateColumn(const QString& field, Aggregate how)
{
    switch (how) {
    case Aggregate::Sum:
        return field + QStringLiteral("总和");
    case Aggregate::Average:
        return field + QStringLiteral("均值");
    case Aggregate::Count:
        break;
    }
    return QStringLiteral("累计个数");
}

// Builds the comma-separated aggregate part of a SELECT. No fields gives an empty string even for
// Count. Count gives one COUNT(*) column whatever the number of fields; otherwise each field gets
// one SUM or AVG, e.g. {"金额","数量"} with Sum gives "SUM(金额) As 金额总和,SUM(数量) As 数量总和".
QString aggregateList(const QStringList& fields, Aggregate how)
{
    if (fields.isEmpty())
        return {};
    if (how == Aggregate::Count)
        return QStringLiteral("COUNT") + QStringLiteral("(*)") + QStringLiteral(" As 累计个数");
    QStringList items;
    for (const QString& f : fields)
        items << (how == Aggregate::Sum ? QStringLiteral("SUM(") : QStringLiteral("AVG(")) + f + QStringLiteral(") As ")
                     + aggregateColumn(f, how);
    return items.join(QLatin1Char(','));
}

// Ungrouped, only the table and the condition count: groups, sums and how are ignored and every
// column is selected. Grouped, e.g. groups {"部门"}, sums {"金额"}, Sum, condition "x>1": "SELECT
// 部门,SUM(金额) As 金额总和", "FROM t", "WHERE x>1", "GROUP BY 部门", joined by newlines. The same group
// list goes into both SELECT and GROUP BY.
QString summarySql(const QString& table, const QStringList& groups, const QStringList& sums, Aggregate how,
                   bool grouped, const QString& condition)
{
    const QString g = groups.join(QLatin1Char(','));
    QStringList lines;
    lines << (grouped ? QStringLiteral("SELECT ") + g + QLatin1Char(',') + aggregateList(sums, how)
                      : QStringLiteral("SELECT *"));
    lines << QStringLiteral("FROM ") + table;
    if (!condition.isEmpty())
        lines << QStringLiteral("WHERE ") + condition;
    if (grouped)
        lines << QStringLiteral("GROUP BY ") + g;
    return lines.join(QLatin1Char('\n'));
}

// Alias of the derived period column; chartSql selects and groups by it, and the chart looks it up
// by this name for its category labels.
QString periodColumn(Period p)
{
    return p == Period::Year ? QStringLiteral("年份") : QStringLiteral("月份");
}

// SQL that turns the date expression d into text. STR right-aligns the number with leading spaces,
// which LTRIM removes. Year gives the year alone; Month appends "-" and the month number with no
// leading zero, so month 3 ends in "-3".
QString periodExpression(const QString& d, Period p)
{
    const QString year = QStringLiteral("LTRIM(STR(YEAR(%1)))").arg(d);
    if (p == Period::Year)
        return year;
    return year + QStringLiteral("+'-'+") + QStringLiteral("LTRIM(STR(MONTH(%1)))").arg(d);
}

// Always grouped. With Year or Month and at least one date-kind grouping field, the table is
// wrapped in a subquery that adds the period column, and every date-kind grouping field is
// replaced by that column. E.g. groups {"日期","部门"}, kinds {ftDate, ftString}, Month: "FROM (SELECT
// *,<expr> AS 月份 FROM t) Temp" with "月份,部门" selected and grouped. kinds is read by the same index
// as groups, and value() yields a default kind for missing entries.
QString chartSql(const QString& table, const QStringList& groups, const QList<FieldKind>& kinds,
                 const QStringList& sums, Aggregate how, Period period, const QString& condition)
{
    QStringList g = groups;
    QString from = QStringLiteral("FROM ") + table;
    if (period != Period::None) {
        // The loop does not stop at the first match, so the last date-kind grouping field feeds
        // the period expression.
        int date = -1;
        for (int i = 0; i < groups.size(); ++i)
            if (kinds.value(i) == ftDateTime || kinds.value(i) == ftDate)
                date = i;
        if (date >= 0) {
            from = QStringLiteral("FROM (SELECT *,%1 AS %2 FROM %3) Temp")
                       .arg(periodExpression(groups.at(date), period), periodColumn(period), table);
            for (int i = 0; i < g.size(); ++i)
                if (kinds.value(i) == ftDateTime || kinds.value(i) == ftDate)
                    g[i] = periodColumn(period);
            // Two date fields would both have become the period column; without this, it would
            // appear twice in SELECT and GROUP BY.
            g.removeDuplicates();
        }
    }
    const QString gl = g.join(QLatin1Char(','));
    // The WHERE line follows the Temp alias, so the condition filters the subquery's rows, which
    // still carry every original column through SELECT *.
    QStringList lines{QStringLiteral("SELECT ") + gl + QLatin1Char(',') + aggregateList(sums, how), from};
    if (!condition.isEmpty())
        lines << QStringLiteral("WHERE ") + condition;
    lines << QStringLiteral("GROUP BY ") + gl;
    return lines.join(QLatin1Char('\n'));
}

// Replaces every "%[Today]" in a page header or footer text with the current date in the locale's
// short format; text without the marker comes back unchanged.
QString withToday(const QString& text)
{
    QString t = text;
    return t.replace(QStringLiteral("%[Today]"), QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
}

// Kinds offered as summed fields; next to isStatisticsKind this set also admits ftSmallint and
// ftWord.
bool isSummaryKind(FieldKind k)
{
    return k == ftInteger || k == ftSmallint || k == ftWord || k == ftFloat || k == ftCurrency || k == ftBCD;
}

// ---- the shared window --------------------------------------------------------------------

GroupingForm::GroupingForm(Connection* c, const QString& sys, bool chart, QWidget* parent)
    : QDialog(parent), conn(c), system(sys)
{
    applyWindowFont(this);
    pageHeader[1] = QStringLiteral("数据报表");
    // One read-only dataset holds the result of every run; the grid model, the footer, the report
    // and the export all read from it.
    ADOQuery1 = new DataSet(conn, this);
    ADOQuery1->setReadOnly(true);

    ComboBox1 = new QComboBox;
    // activated fires only on a user choice and the index starts at -1, so no table is loaded
    // until the user picks one.
    ComboBox1->addItems(dataIni().readSection(system + QStringLiteral("Table")));
    ComboBox1->setCurrentIndex(-1);
    connect(ComboBox1, &QComboBox::activated, this, [this](int) { chooseTable(ComboBox1->currentText()); });

    // Builds a read-only edit plus a button that opens the list as a pop-up window just below the
    // edit; the reference parameters store the new widgets in the members. The form filters the
    // list's events.
    auto makeList = [this](QLineEdit*& edit, QListWidget*& list, const QString& caption) {
        edit = new QLineEdit;
        edit->setReadOnly(true);
        edit->setPlaceholderText(caption);
        list = new QListWidget(this);
        list->setWindowFlags(Qt::Popup);
        list->setMinimumSize(160, 200);
        list->installEventFilter(this);
        auto* button = new QToolButton;
        button->setText(QStringLiteral("▼"));
        QListWidget* l = list;
        QLineEdit* e = edit;
        connect(button, &QToolButton::clicked, this, [l, e] {
            l->move(e->mapToGlobal(QPoint(0, e->height())));
            l->resize(std::max(e->width() + 20, 160), 220);
            l->show();
        });
        // Each check change rewrites the paired edit: CheckListBox1 (summed fields) feeds Edit2,
        // CheckListBox2 (grouping fields) feeds Edit1. The members are compared when a signal
        // arrives, after both lists exist.
        connect(list, &QListWidget::itemChanged, this, [this, l] {
            (l == CheckListBox1 ? Edit2 : Edit1)->setText(
                (l == CheckListBox1 ? checkedSums() : checkedGroups()).join(QLatin1Char(',')));
        });
        auto* box = new QWidget;
        auto* h = new QHBoxLayout(box);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(0);
        h->addWidget(edit);
        h->addWidget(button);
        return box;
    };
    // The pairing crosses: grouping uses Edit1 with CheckListBox2, summing uses Edit2 with
    // CheckListBox1. The start actions test these edits for emptiness, so they must mirror the
    // checked items.
    QWidget* groupBox = makeList(Edit1, CheckListBox2, QStringLiteral("分组字段"));
    QWidget* sumBox = makeList(Edit2, CheckListBox1, QStringLiteral("汇总字段"));
    modeBox = new QComboBox;
    // The order matters: aggregate() maps index 0 to Sum, 1 to Average and 2 to Count.
    modeBox->addItems({QStringLiteral("总和"), QStringLiteral("平均"), QStringLiteral("个数")});

    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("数据表")), 0, 0);
    top->addWidget(ComboBox1, 0, 1);
    top->addWidget(new QLabel(QStringLiteral("分组字段")), 0, 2);
    top->addWidget(groupBox, 0, 3);
    top->addWidget(new QLabel(QStringLiteral("汇总字段")), 0, 4);
    top->addWidget(sumBox, 0, 5);
    top->addWidget(new QLabel(QStringLiteral("汇总方式")), 1, 0);
    top->addWidget(modeBox, 1, 1);
    // An empty row that each subclass fills with its own option through this widget's layout.
    optionsRow = new QWidget;
    auto* optH = new QHBoxLayout(optionsRow);
    optH->setContentsMargins(0, 0, 0, 0);
    top->addWidget(optionsRow, 1, 2, 1, 2);
    // Three condition rows of field, operator and value boxes, named ComboBox11 to ComboBox33 by
    // row and column; picking a field refills that row's operators and values.
    for (int r = 0; r < 3; ++r) {
        rowCombos[r][0] = new QComboBox;
        rowCombos[r][1] = new QComboBox;
        rowCombos[r][2] = query::newValueBox(this);
        for (int k = 0; k < 3; ++k)
            rowCombos[r][k]->setObjectName(QStringLiteral("ComboBox%1%2").arg(r + 1).arg(k + 1));
        rowCombos[r][0]->setMinimumWidth(110);
        rowCombos[r][2]->setMinimumWidth(140);
        connect(rowCombos[r][0], &QComboBox::activated, this, [this, r](int) { fieldPicked(r); });
        auto* h = new QHBoxLayout;
        h->addWidget(new QLabel(r == 0 ? QStringLiteral("查询项目") : QString()));
        h->addWidget(rowCombos[r][0]);
        h->addWidget(new QLabel(r == 0 ? QStringLiteral("操作符") : QString()));
        h->addWidget(rowCombos[r][1]);
        h->addWidget(new QLabel(r == 0 ? QStringLiteral("查询值") : QString()));
        h->addWidget(rowCombos[r][2]);
        h->addStretch();
        top->addLayout(h, 2 + r, 0, 1, 6);
    }

    DBGridEh1 = new QTableView;
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    model = new DataSetModel(ADOQuery1, this);
    DBGridEh1->setModel(model);
    // Sums and averages read as doubles show as numbers, not as their binary
    // expansion (3653.9, not 3653.9000000000001).
    model->setFormatter([this](int field, const QVariant& v) {
        // 15 significant digits.
        if (v.typeId() == QMetaType::Double)
            return QString::number(v.toDouble(), 'g', 15);
        return DataSet::displayText(v, ADOQuery1->fieldKind(field));
    });
    DBGridEh1->verticalHeader()->setDefaultSectionSize(20);
    // A one-row table under the grid for totals; syncFooter keeps its column widths in line and
    // the grid's horizontal scroll bar drives its own.
    footer = new QTableWidget(1, 0);
    footer->horizontalHeader()->hide();
    footer->verticalHeader()->hide();
    footer->setFixedHeight(24);
    footer->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    footer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    footer->setStyleSheet(QStringLiteral("QTableWidget { background-color: rgb(243,243,238); }"));
    connect(DBGridEh1->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { syncFooter(); });
    connect(DBGridEh1->horizontalScrollBar(), &QScrollBar::valueChanged, footer->horizontalScrollBar(),
            &QScrollBar::setValue);

    auto* v = new QVBoxLayout(this);
    v->setObjectName(QStringLiteral("mainLayout"));
    v->addLayout(top);
    auto* gridBox = new QWidget;
    gridBox->setObjectName(QStringLiteral("gridBox"));
    auto* gv = new QVBoxLayout(gridBox);
    gv->setContentsMargins(0, 0, 0, 0);
    gv->setSpacing(0);
    gv->addWidget(DBGridEh1, 1);
    gv->addWidget(footer);
    // With a chart the grid box is only parented; TDBChartForm finds it by the object name
    // "gridBox" to put it into a splitter, so that name must not change.
    if (!chart)
        v->addWidget(gridBox, 1);
    else
        gridBox->setParent(this);
}

GroupingForm::~GroupingForm() = default;

// Case-insensitive lookup in the columns of the last loaded table; a name not found counts as
// ftString.
FieldKind GroupingForm::kindOf(const QString& field) const
{
    for (const ColumnInfo& c : columnsOfTable)
        if (c.name.compare(field, Qt::CaseInsensitive) == 0)
            return c.kind;
    return ftString;
}

// Resets the lists, edits and condition rows for a new table. If reading the columns fails, the
// error is shown and everything is left empty. Every column enters the grouping list unchecked;
// only summary kinds enter the summed list, all checked, with Edit2 preset to them, while Edit1
// stays empty until a grouping field is checked.
void GroupingForm::chooseTable(const QString& t)
{
    table = t;
    CheckListBox1->clear();
    CheckListBox2->clear();
    Edit1->clear();
    Edit2->clear();
    try {
        columnsOfTable = conn->columns(t);
    } catch (const Error& e) {
        columnsOfTable.clear();
        showReportError(this, e);
    }
    QStringList sums;
    for (const ColumnInfo& c : columnsOfTable) {
        auto* it = new QListWidgetItem(c.name, CheckListBox2);
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(Qt::Unchecked);
        if (isSummaryKind(c.kind)) {
            auto* s = new QListWidgetItem(c.name, CheckListBox1);
            s->setFlags(s->flags() | Qt::ItemIsUserCheckable);
            s->setCheckState(Qt::Checked);
            sums << c.name;
        }
    }
    Edit2->setText(sums.join(QLatin1Char(',')));
    // Field boxes are refilled with no selection, so condition() skips every row until a field is
    // picked.
    for (auto& row : rowCombos) {
        row[0]->clear();
        for (const ColumnInfo& c : columnsOfTable)
            row[0]->addItem(c.name);
        row[0]->setCurrentIndex(-1);
        row[1]->clear();
        row[2]->clear();
        row[2]->setEditText(QString());
    }
}

// Same edit sync as the itemChanged handler, then closes the pop-up.
void GroupingForm::listLeft(QListWidget* list)
{
    (list == CheckListBox1 ? Edit2 : Edit1)
        ->setText((list == CheckListBox1 ? checkedSums() : checkedGroups()).join(QLatin1Char(',')));
    list->hide();
}

// Texts of checked items in list order, so fields reach the SQL in table column order, not in the
// order they were checked.
static QStringList checkedOf(const QListWidget* l)
{
    QStringList out;
    for (int i = 0; i < l->count(); ++i)
        if (l->item(i)->checkState() == Qt::Checked)
            out << l->item(i)->text();
    return out;
}

QStringList GroupingForm::checkedGroups() const
{
    return checkedOf(CheckListBox2);
}

QStringList GroupingForm::checkedSums() const
{
    return checkedOf(CheckListBox1);
}

Aggregate GroupingForm::aggregate() const
{
    return modeBox->currentIndex() == 1 ? Aggregate::Average
                                        : modeBox->currentIndex() == 2 ? Aggregate::Count : Aggregate::Sum;
}

// Refills the operators for the field's kind and selects "等于" when the list has it; setCurrentText
// on a non-editable box changes nothing otherwise. A QuerySource over all columns lets
// fillValueBox offer that field's values.
void GroupingForm::fieldPicked(int r)
{
    const QString f = rowCombos[r][0]->currentText();
    const FieldKind k = kindOf(f);
    rowCombos[r][1]->clear();
    rowCombos[r][1]->addItems(query::operatorCaptions(k == ftString ? ftString : k));
    rowCombos[r][1]->setCurrentText(QStringLiteral("等于"));
    query::QuerySource src;
    src.table = table;
    src.connection = conn;
    for (const ColumnInfo& c : columnsOfTable)
        src.fields.add(c.name, c.name, c.kind);
    query::fillValueBox(rowCombos[r][2], src, src.fields.indexOf(f), false);
}

// Rows with no field or no value are skipped. When the operator takes a value, a value problem is
// shown and false is returned with *out untouched. The remaining fragments go to query::joinAnd;
// true is returned even when no row was used.
bool GroupingForm::condition(QString* out)
{
    QStringList parts;
    for (auto& row : rowCombos) {
        const QString f = row[0]->currentText();
        const QString v = query::boxText(row[2]);
        if (f.isEmpty() || row[0]->currentIndex() < 0 || v.isEmpty())
            continue;
        const FieldKind k = kindOf(f);
        const int op = row[1]->currentIndex();
        if (query::operatorTakesValue(k, op)) {
            const QString problem = query::valueProblem(k, v);
            if (!problem.isEmpty()) {
                warning(this, problem);
                return false;
            }
        }
        parts << query::fragmentAt(f, k, op, v);
    }
    *out = query::joinAnd(parts);
    return true;
}

// Runs a statement into the grid. On failure the previous statement is reopened so the grid keeps
// its prior result; errors while restoring are swallowed and false is returned.
bool GroupingForm::run(const QString& sql)
{
    const QString before = ADOQuery1->sql();
    try {
        BusyCursor busy;
        ADOQuery1->close();
        ADOQuery1->setSql(sql);
        ADOQuery1->open();
    } catch (const Error& e) {
        showReportError(this, e);
        // The grid keeps its previous result.
        try {
            ADOQuery1->close();
            ADOQuery1->setSql(before);
            if (!before.isEmpty())
                ADOQuery1->open();
        } catch (const Error&) {
        }
        return false;
    }
    // Each column is sized to its contents but kept at most 100 pixels wide.
    for (int c = 0; c < ADOQuery1->fieldCount(); ++c) {
        DBGridEh1->resizeColumnToContents(c);
        if (DBGridEh1->columnWidth(c) > 100)
            DBGridEh1->setColumnWidth(c, 100);
    }
    // The summed fields are taken at run time, so the footer follows the statement that ran and
    // not later check changes.
    lastSums = checkedSums();
    updateFooter();
    return true;
}

// One footer cell per result column, with "合计" in the first. From column 1 on, a column gets a
// total only when its name equals a summed field name, ignoring case; the aliases "总和" and "均值"
// differ from field names, so this matches the ungrouped SELECT * result. E.g. lastSums {"金额"} and
// columns 部门, 金额 give "SELECT SUM(金额) FROM (<sql>) Result".
void GroupingForm::updateFooter()
{
    const int n = ADOQuery1->fieldCount();
    footer->setColumnCount(n);
    QStringList sums;
    QList<int> at;
    for (int c = 1; c < n; ++c) {
        if (lastSums.contains(ADOQuery1->fieldName(c), Qt::CaseInsensitive)) {
            sums << QStringLiteral("SUM(%1)").arg(ADOQuery1->fieldName(c));
            at << c;
        }
    }
    for (int c = 0; c < n; ++c)
        footer->setItem(0, c, new QTableWidgetItem(c == 0 ? QStringLiteral("合计") : QString()));
    if (!sums.isEmpty()) {
        // One statement over the result, whatever its length.
        try {
            QSqlQuery q = conn->select(QStringLiteral("SELECT ") + sums.join(QLatin1Char(','))
                                       + QStringLiteral(" FROM (") + ADOQuery1->sql() + QStringLiteral(") Result"));
            if (q.next())
                for (int i = 0; i < at.size(); ++i)
                    footer->item(0, at.at(i))->setText(formatStat(q.value(i)));
        } catch (const Error& e) {
            showReportError(this, e);
        }
    }
    syncFooter();
}

// Keeps each footer column as wide as the grid column above it and matches the scroll offset.
void GroupingForm::syncFooter()
{
    // The footer's first cell sits under the row markers and the first column.
    footer->verticalHeader()->setVisible(DBGridEh1->verticalHeader()->isVisible());
    footer->verticalHeader()->setFixedWidth(DBGridEh1->verticalHeader()->width());
    for (int c = 0; c < footer->columnCount(); ++c)
        footer->setColumnWidth(c, DBGridEh1->columnWidth(c));
    footer->horizontalScrollBar()->setValue(DBGridEh1->horizontalScrollBar()->value());
}

QString GroupingForm::footerText(int column) const
{
    // Columns with no item read as empty text.
    const QTableWidgetItem* it = footer->item(0, column);
    return it ? it->text() : QString();
}

// Builds an A4 column report of the grid with its footer as a last row and %[Today] filled in page
// texts. Each width is the widest of caption, first 200 rows and footer text plus 12 pixels, then
// scaled to the printable width less 10, at least 8. E.g. widths 100 and 300 with 790 available
// scale to 197 and 592.
std::unique_ptr<PageSource> GroupingForm::gridReport()
{
    ColumnReportOptions o;
    o.page.size = QPageSize(QPageSize::A4);
    o.recordNumber = false;
    o.title = BandText{printTitle, 40, Qt::AlignHCenter, headerFont};
    o.headerHeight = 24;
    o.rowHeight = 20;
    o.rowFont = contentFont;
    o.headerFont = contentFont;
    o.gap = 0;
    for (int k = 0; k < 3; ++k) {
        o.pageHeader << withToday(pageHeader[k]);
        o.pageFooter << withToday(pageFooter[k]);
    }
    o.pageHeaderFont = headerFont;
    o.pageFooterFont = footerFont;
    // Optimal widths (captions and the first rows), fitted to the page width.
    const int n = ADOQuery1->active() ? ADOQuery1->fieldCount() : 0;
    QStringList names;
    QList<qreal> widths;
    QFont f = contentFont;
    // Points become pixels at 96 per inch, with 9 points if the font has no point size: 9 × 96 /
    // 72 gives 12 pixels.
    f.setPixelSize(qRound((f.pointSizeF() > 0 ? f.pointSizeF() : 9) * 96 / 72.0));
    const QFontMetricsF fm(f);
    for (int c = 0; c < n; ++c) {
        names << ADOQuery1->fieldName(c);
        widths << fm.horizontalAdvance(names.last()) + 12;
    }
    const int sample = std::min(ADOQuery1->active() ? ADOQuery1->recordCount() : 0, 200);
    for (int r = 0; r < sample; ++r)
        for (int c = 0; c < n; ++c)
            widths[c] = std::max(widths[c], fm.horizontalAdvance(
                                                DataSet::displayText(ADOQuery1->valueAt(r, c), ADOQuery1->fieldKind(c))) + 12);
    for (int c = 0; c < n; ++c)
        widths[c] = std::max(widths[c], fm.horizontalAdvance(footerText(c)) + 12);
    qreal total = 0;
    for (qreal w : widths)
        total += w;
    const qreal avail = o.page.printablePx().width() - 10;
    QList<PrintColumn> cols;
    for (int c = 0; c < n; ++c)
        cols << PrintColumn{names.at(c), c, std::max(8, int(widths.at(c) * avail / std::max<qreal>(total, 1)))};
    QStringList totals;
    for (int c = 0; c < n; ++c)
        totals << footerText(c);
    // With no open result there are no columns and the report gets an empty row list and no totals
    // row.
    std::unique_ptr<RowReader> rows = n ? dataSetRows(ADOQuery1, names) : listRows({});
    return std::make_unique<ColumnReport>(o, cols, n ? withLastRow(std::move(rows), totals) : std::move(rows));
}

void GroupingForm::previewGrid()
{
    std::unique_ptr<PageSource> src = gridReport();
    // When previewHook is set it receives the pages instead of the modal preview.
    if (previewHook) {
        previewHook(*src);
        return;
    }
    ReportPreview preview(*src, windowTitle(), this);
    runModal(preview);
}

// ---- 数据汇总报表 ------------------------------------------------------------------------

TSumRepForm::TSumRepForm(Connection* connection, const QString& sys, QWidget* parent)
    : GroupingForm(connection, sys, false, parent)
{
    setWindowTitle(QStringLiteral("数据汇总报表"));
    groupedBox = new QComboBox;
    // Index 0, "是", means grouped; startClicked reads it that way.
    groupedBox->addItems({QStringLiteral("是"), QStringLiteral("否")});
    auto* h = static_cast<QHBoxLayout*>(optionsRow->layout());
    h->addWidget(new QLabel(QStringLiteral("分组汇总")));
    h->addWidget(groupedBox);
    h->addStretch();

    auto* bar = new QMenuBar;
    QMenu* file = bar->addMenu(QStringLiteral("文件"));
    file->addAction(QStringLiteral("退出"), this, &QDialog::reject);
    QMenu* titles = bar->addMenu(QStringLiteral("报表标题"));
    // hf 0 edits page headers and 1 footers; k picks the left, centre or right part, the same
    // index as pageHeader and pageFooter.
    for (int hf = 0; hf < 2; ++hf) {
        QMenu* m = titles->addMenu(hf == 0 ? QStringLiteral("页头") : QStringLiteral("页脚"));
        const char* parts[] = {"左侧", "中央", "右侧"};
        for (int k = 0; k < 3; ++k)
            m->addAction(QString::fromUtf8(parts[k]), this, [this, hf, k] { askPageText(hf == 0, k); });
    }
    QMenu* fonts = bar->addMenu(QStringLiteral("报表字体"));
    auto pickFont = [this](QFont* target, bool nameOnly) {
        QFont f = *target;
        if (!prompts().font(this, f))
            return;
        // The content font takes only the chosen family, keeping its size; title and footnote
        // fonts take the whole font.
        if (nameOnly)
            target->setFamily(f.family());
        else
            *target = f;
    };
    fonts->addAction(QStringLiteral("标题字体"), this, [this, pickFont] { pickFont(&headerFont, false); });
    fonts->addAction(QStringLiteral("内容字体"), this, [this, pickFont] { pickFont(&contentFont, true); });
    fonts->addAction(QStringLiteral("脚注字体"), this, [this, pickFont] { pickFont(&footerFont, false); });

    auto* tools = new QToolBar;
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tools->addAction(QStringLiteral("开始汇总"), this, [this] { startClicked(); });
    tools->addAction(QStringLiteral("打印预览"), this, [this] { previewGrid(); });
    tools->addAction(QStringLiteral("打印"), this, [this] { printClicked(); });
    tools->addAction(QStringLiteral("导出"), this, [this] { exportClicked(); });
    tools->addAction(QStringLiteral("退出"), this, &QDialog::reject);
    auto* v = static_cast<QVBoxLayout*>(layout());
    v->setMenuBar(bar);
    v->insertWidget(0, tools);
    resize(820, 560);
}

// Nothing runs without a table. Grouped needs both a grouping and a summed field; ungrouped runs
// SELECT * with just the condition. Returns run's result.
bool TSumRepForm::startClicked()
{
    if (table.isEmpty())
        return false;
    const bool grouped = groupedBox->currentIndex() == 0;
    if (grouped && (Edit1->text().isEmpty() || Edit2->text().isEmpty()))
        return false;
    QString cond;
    if (!condition(&cond))
        return false;
    return run(summarySql(table, checkedGroups(), checkedSums(), aggregate(), grouped, cond));
}

// Builds a preview without showing it and starts its print at once.
void TSumRepForm::printClicked()
{
    std::unique_ptr<PageSource> src = gridReport();
    ReportPreview preview(*src, windowTitle(), this);
    preview.printClicked();
}

// Writes field names to row 1 and display texts from row 2. Progress is checked every 1000 rows;
// cancelling before the row cap sets stopped and nothing is handed over, while reaching the cap
// only ends the scan. Returns handToUser's path, or empty.
QString TSumRepForm::exportClicked()
{
    if (!ADOQuery1->active())
        return {};
    BusyCursor busy;
    try {
        ExcelWorkbook book;
        const int n = ADOQuery1->fieldCount();
        QList<int> all;
        for (int c = 0; c < n; ++c) {
            book.setCell(1, c + 1, ADOQuery1->fieldName(c));
            all << c;
        }
        // Excel's sheet ends at row 1,048,576.
        const int rows = std::min(ADOQuery1->recordCount(), 1048575);
        Progress progress(this, QStringLiteral("正在导出…"), rows);
        bool stopped = false;
        ADOQuery1->scan(all, [&](int r, const QVector<QVariant>& v) {
            if (r >= rows || (r % 1000 == 0 && !progress.step(r))) {
                stopped = r < rows;
                return false;
            }
            for (int c = 0; c < n; ++c)
                book.setCell(r + 2, c + 1, DataSet::displayText(v.at(c), ADOQuery1->fieldKind(c)));
            return true;
        });
        if (stopped)
            return {};
        return handToUser(book, windowTitle(), this);
    } catch (const Error& e) {
        showReportError(this, e);
    }
    return {};
}

// An empty answer keeps the old text, so a part cannot be cleared here.
void TSumRepForm::askPageText(bool header, int part)
{
    const QString t = prompts().input(this, QStringLiteral("输入文本"), QStringLiteral("输入文本"),
                                      header ? pageHeader[part] : pageFooter[part]);
    if (t.isEmpty())
        return;
    (header ? pageHeader : pageFooter)[part] = t;
}

// ---- 统计分析图表 -------------------------------------------------------------------------

TDBChartForm::TDBChartForm(Connection* connection, const QString& sys, QWidget* parent)
    : GroupingForm(connection, sys, true, parent)
{
    setWindowTitle(QStringLiteral("统计分析图表"));
    periodBox = new QComboBox;
    // Index 2, "日", maps to Period::None, so dates are grouped by their own values; it is the
    // default.
    periodBox->addItems({QStringLiteral("年"), QStringLiteral("月"), QStringLiteral("日")});
    periodBox->setCurrentIndex(2);
    auto* h = static_cast<QHBoxLayout*>(optionsRow->layout());
    h->addWidget(new QLabel(QStringLiteral("按时间汇总")));
    h->addWidget(periodBox);
    h->addStretch();

    auto* tools = new QToolBar;
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tools->addAction(QStringLiteral("开始分析"), this, [this] { startClicked(); });
    tools->addAction(QStringLiteral("打印报表"), this, [this] { previewGrid(); });
    tools->addAction(QStringLiteral("打印图表"), this, [this] { printChart(); });
    tools->addAction(QStringLiteral("退出"), this, &QDialog::reject);

    // The chart sits under the grid in a splitter, with twice the grid's stretch.
    DBChart1 = new QChartView(new QChart);
    DBChart1->setRenderHint(QPainter::Antialiasing);
    DBChart1->setMinimumHeight(260);
    auto* split = new QSplitter(Qt::Vertical);
    split->addWidget(findChild<QWidget*>(QStringLiteral("gridBox")));
    split->addWidget(DBChart1);
    split->setStretchFactor(1, 2);
    auto* v = static_cast<QVBoxLayout*>(layout());
    v->insertWidget(0, tools);
    v->addWidget(split, 1);
    resize(860, 640);
}

// Needs grouping and summed fields even for Count. After run, the category label is the period
// column when a date field was grouped by a period, otherwise the first grouping field; other
// grouping fields do not label bars. Each summed field becomes one bar set named after it, or one
// set "累计个数" for Count.
bool TDBChartForm::startClicked()
{
    if (table.isEmpty() || Edit1->text().isEmpty() || Edit2->text().isEmpty())
        return false;
    QString cond;
    if (!condition(&cond))
        return false;
    const QStringList groups = checkedGroups();
    QList<FieldKind> kinds;
    for (const QString& g : groups)
        kinds << kindOf(g);
    const Period period = periodBox->currentIndex() == 0 ? Period::Year
                        : periodBox->currentIndex() == 1 ? Period::Month : Period::None;
    const Aggregate how = aggregate();
    const QStringList sums = checkedSums();
    if (!run(chartSql(table, groups, kinds, sums, how, period, cond)))
        return false;

    bool timed = false;
    if (period != Period::None)
        for (FieldKind k : kinds)
            timed = timed || k == ftDateTime || k == ftDate;
    QChart* chart = DBChart1->chart();
    // Series and axes from the last analysis are removed before new ones are added.
    chart->removeAllSeries();
    for (QAbstractAxis* a : chart->axes())
        chart->removeAxis(a);
    chart->setTitle(table + QStringLiteral("拄状分析图"));
    QFont tf = chart->titleFont();
    tf.setPointSize(11);
    chart->setTitleFont(tf);
    auto* series = new QBarSeries;
    series->setLabelsVisible(true);
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    const QString labelColumn = timed ? periodColumn(period) : groups.value(0);
    const int labelAt = ADOQuery1->fieldIndex(labelColumn);
    QStringList valueColumns;
    if (how == Aggregate::Count)
        valueColumns << aggregateColumn(QString(), how);
    else
        for (const QString& s : sums)
            valueColumns << aggregateColumn(s, how);
    QStringList categories;
    QList<QBarSet*> sets;
    QList<int> at;
    for (int i = 0; i < valueColumns.size(); ++i) {
        sets << new QBarSet(how == Aggregate::Count ? valueColumns.at(i) : sums.at(i));
        at << ADOQuery1->fieldIndex(valueColumns.at(i));
    }
    // A chart shows a readable number of bars; the grid holds every group.
    const int rows = std::min(ADOQuery1->recordCount(), 200);
    double maxValue = 0;
    for (int r = 0; r < rows; ++r) {
        categories << (labelAt >= 0 ? DataSet::displayText(ADOQuery1->valueAt(r, labelAt), ADOQuery1->fieldKind(labelAt))
                                    : QString::number(r + 1));
        for (int i = 0; i < sets.size(); ++i) {
            // A value column not found in the result gives bars of 0.
            const double v = at.at(i) >= 0 ? ADOQuery1->valueAt(r, at.at(i)).toDouble() : 0;
            *sets[i] << v;
            maxValue = std::max(maxValue, v);
        }
    }
    for (QBarSet* s : sets)
        series->append(s);
    chart->addSeries(series);
    auto* x = new QBarCategoryAxis;
    x->append(categories);
    x->setTitleText(groups.join(QLatin1Char(',')));
    // Many groups: labels stand upright so that each stays readable.
    if (categories.size() > 8)
        x->setLabelsAngle(-90);
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    auto* y = new QValueAxis;
    // 15% headroom above the tallest bar leaves space for labels outside the bar ends; with no
    // positive value the axis spans 0 to 1.
    y->setRange(0, maxValue > 0 ? maxValue * 1.15 : 1);
    y->setTitleText(how == Aggregate::Count ? QStringLiteral("累计个数") : sums.join(QStringLiteral("、")));
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
    return true;
}

namespace {

// One landscape page holding a single drawing that fills the printable area with the chart's scene
// rectangle, keeping its aspect ratio. It keeps the raw chart pointer, so the chart must outlive
// the page source; a chart with no scene draws nothing.
class ChartPage : public PageSource {
public:
    explicit ChartPage(QChart* c) : chart(c) {}
    PageFormat format() const override
    {
        PageFormat f;
        f.orientation = QPageLayout::Landscape;
        return f;
    }
    int pageCount() override { return 1; }
    ReportPage page(int) override
    {
        ReportPage p;
        ReportItem it;
        it.kind = ReportItem::Drawing;
        it.rect = format().printablePx();
        QChart* c = chart;
        it.draw = [c](QPainter& painter, const QRectF& r) {
            QGraphicsScene* scene = c->scene();
            if (!scene)
                return;
            painter.setRenderHint(QPainter::Antialiasing);
            scene->render(&painter, r, c->sceneBoundingRect(), Qt::KeepAspectRatio);
        };
        p.items << it;
        return p;
    }

private:
    QChart* chart;
};

} // namespace

std::unique_ptr<PageSource> TDBChartForm::chartReport()
{
    // Prints the live chart shown in the window.
    return std::make_unique<ChartPage>(DBChart1->chart());
}

void TDBChartForm::printChart()
{
    std::unique_ptr<PageSource> src = chartReport();
    // As in previewGrid, previewHook takes the pages when set.
    if (previewHook) {
        previewHook(*src);
        return;
    }
    ReportPreview preview(*src, QStringLiteral("统计分析图表"), this);
    runModal(preview);
}

} // namespace tess::reports
