#pragma once
// "一般统计": count, sum, average, maximum and minimum of chosen numeric
// fields over the rows of the main window's current query, in one statement.
#include <QDialog>
#include <QStringList>

#include "common/fieldkind.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QTableWidget;

namespace tess {

class Connection;

namespace reports {

// "0.##": at most two decimals, no trailing zeros; null or not a number shows 0.
QString formatStat(const QVariant& v);
// Whether a field of this kind takes part in statistics (the type names
// "ftInteger", "ftFloat", "ftCurrency", "ftBCD").
bool isStatisticsKind(FieldKind k);
// The three lines of the statement: "SELECT COUNT(first) AS 个数" and, for
// each field F, ",SUM(F) AS F总和,AVG(F) AS F平均,MAX(F) AS F最大值,MIN(F) AS F最小值";
// "FROM table"; "WHERE condition" when there is one.
QString statisticsSql(const QString& firstField, const QStringList& fields, const QString& table,
                      const QString& condition);

// What the main window hands over.
struct StatisticsInput {
    QStringList names;
    QStringList aliases;
    QList<FieldKind> kinds;
    QString table;
    QString condition;   // without "where"; empty for none
};

class TComForm : public QDialog {
    Q_OBJECT
public:
    TComForm(Connection* connection, const StatisticsInput& input, QWidget* parent = nullptr);

    QTableWidget* StringGrid1;
    QComboBox* ComboBox1;
    QCheckBox* CheckBox1;   // 全选字段
    QPushButton* Button21;  // 统计
    QPushButton* Button23;  // 清空
    QPushButton* Button1;   // 导出到Word
    QPushButton* Button2;   // 导出到Excel
    QPushButton* Button25;  // 退出

    // Numeric fields in field order (names and aliases).
    const QStringList& numericNames() const { return numNames; }
    const QStringList& numericAliases() const { return numAliases; }

    // A press on a cell: the chooser over "字段名称" cells, hidden elsewhere.
    void cellPressed(int row, int column);
    // The user picked an alias in the chooser.
    void ComboBox1Select(int index);
    void Button21Click();   // 统计
    void Button23Click();   // 清空
    // Exports return the path of the document written (empty when none).
    QString Button1Click();   // 导出到Word
    QString Button2Click();   // 导出到Excel
    // The grid's text, header row included.
    QString cellText(int row, int column) const;

private:
    Connection* conn;
    StatisticsInput in;
    QStringList numNames, numAliases;
    int chooserRow = -1;
    void setCell(int row, int column, const QString& text);
};

} // namespace reports
} // namespace tess
