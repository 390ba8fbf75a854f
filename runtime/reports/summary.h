#pragma once
// "汇总报表" (TSumRepForm) and "图表分析" (TDBChartForm): rows of a table of
// the current information system grouped by chosen fields, with the sum,
// average or count of chosen numeric fields, in one statement; shown in a
// grid with a totals footer, printed through the report preview, exported,
// and (the chart window) drawn as bar charts.
#include <QDialog>
#include <QFont>
#include <QList>
#include <QStringList>
#include <functional>

#include "common/connection.h"
#include "common/fieldkind.h"
#include "runtime/reports/columnreport.h"

class QChart;
class QChartView;
class QComboBox;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;
class QTableView;
class QTableWidget;
class QToolBar;

namespace tess {
class Connection;
class DataSet;
class DataSetModel;
}

namespace tess::reports {

enum class Aggregate { Sum, Average, Count };
enum class Period { None, Year, Month };

// "SUM(F) As F总和", "AVG(F) As F均值" joined by ","; "COUNT(*) As 累计个数"
// for a count (empty when no field is given).
QString aggregateList(const QStringList& fields, Aggregate how);
// The name of the result column of a field ("F总和", "F均值", "累计个数").
QString aggregateColumn(const QString& field, Aggregate how);
// The summary report's statement (lines joined by "\n").
QString summarySql(const QString& table, const QStringList& groups, const QStringList& sums, Aggregate how,
                   bool grouped, const QString& condition);
// The period text of a date column: "2005" for a year, "2005-3" for a month.
QString periodExpression(const QString& dateField, Period p);
// The period column's name: 年份 or 月份.
QString periodColumn(Period p);
// The chart's statement. With a period, the source is the table with the
// period column added, read as the derived table Temp (nothing is written),
// and every date group field is replaced by the period column.
QString chartSql(const QString& table, const QStringList& groups, const QList<FieldKind>& groupKinds,
                 const QStringList& sums, Aggregate how, Period period, const QString& condition);
// "%[Today]" replaced by today's date in the short format.
QString withToday(const QString& text);
// Whether a column of this kind can be summed (integers of 32 bits, floats,
// currency, BCD).
bool isSummaryKind(FieldKind k);

// What both windows share: table chooser, field lists, options, condition
// rows, the result grid with its footer.
class GroupingForm : public QDialog {
    Q_OBJECT
public:
    GroupingForm(Connection* connection, const QString& system, bool chart, QWidget* parent);
    ~GroupingForm() override;

    QComboBox* ComboBox1;          // table
    QLineEdit* Edit1;              // 分组字段
    QLineEdit* Edit2;              // 汇总字段
    QListWidget* CheckListBox2;    // group fields
    QListWidget* CheckListBox1;    // summary fields
    QComboBox* modeBox;            // 汇总方式
    QComboBox* rowCombos[3][3];    // ComboBox11 … ComboBox33
    QTableView* DBGridEh1;
    QTableWidget* footer;
    DataSet* ADOQuery1;

    void chooseTable(const QString& table);
    // Writes the checked names of a list into its edit and hides it.
    void listLeft(QListWidget* list);
    QStringList checkedGroups() const;
    QStringList checkedSums() const;
    Aggregate aggregate() const;
    // The condition rows' fragments joined by " and "; a bad value is
    // refused with its message (false).
    bool condition(QString* out);
    void fieldPicked(int row);
    // Runs a statement into the grid; false when the engine refused it.
    bool run(const QString& sql);
    QString footerText(int column) const;
    QString currentTable() const { return table; }
    FieldKind kindOf(const QString& field) const;

    // Page header and footer texts (left, centre, right) and fonts of the
    // grid printout.
    QString pageHeader[3], pageFooter[3];
    QString printTitle = QStringLiteral("标题");
    QFont headerFont{QStringLiteral("宋体"), 12}, contentFont{QStringLiteral("宋体"), 9},
        footerFont{QStringLiteral("宋体"), 9};
    // The grid as a report (fitted to the page width).
    std::unique_ptr<PageSource> gridReport();
    // Opens the preview (tests: previewHook gets the pages instead).
    void previewGrid();
    std::function<void(PageSource&)> previewHook;

protected:
    Connection* conn;
    QString system, table;
    QList<ColumnInfo> columnsOfTable;
    QWidget* optionsRow = nullptr;
    DataSetModel* model = nullptr;
    QStringList lastSums;
    void updateFooter();
    void syncFooter();
};

class TSumRepForm : public GroupingForm {
    Q_OBJECT
public:
    TSumRepForm(Connection* connection, const QString& system, QWidget* parent = nullptr);
    QComboBox* groupedBox;     // 分组汇总 是/否
    // 开始汇总; false when nothing ran.
    bool startClicked();
    void printClicked();
    // 导出: the result as an Excel workbook handed to the desktop; its path.
    QString exportClicked();
    // 报表标题 ▸ 页头/页脚 ▸ 左侧/中央/右侧
    void askPageText(bool header, int part);
};

class TDBChartForm : public GroupingForm {
    Q_OBJECT
public:
    TDBChartForm(Connection* connection, const QString& system, QWidget* parent = nullptr);
    QComboBox* periodBox;      // 按时间汇总 年/月/日
    QChartView* DBChart1;
    bool startClicked();       // 开始分析
    void printChart();         // 打印图表: the chart in the report preview
    std::unique_ptr<PageSource> chartReport();
};

} // namespace tess::reports
