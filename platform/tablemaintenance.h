#pragma once
// Maintaining tables that exist: deleting a table with its relation entries,
// removing it from a system, reordering a system's tables, adding and
// dropping fields with the field-definition table kept in step (ID = column
// position), and the extra settings of existing fields.
#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace tess {

class Connection;

// ---- what the windows do, without windows --------------------------------------

// Deletes table t of system sys: its relation sections, its entries in every
// system's relation sections, its key in [sys Table] and [cyclostyle], then
// drops t and t + "b" where the database has them.
void deleteTable(Connection& c, const QString& sys, const QString& t);
// Takes t out of system sys only (its master-detail entries in sys go too).
void removeFromSystem(const QString& sys, const QString& t);
// Writes [sys Table] anew with the entries (key=value lines) in this order.
void writeTableList(const QString& sys, const QStringList& entries);

// The column type "增加字段" declares for a data type ("" for a type it does
// not offer).
QString addedColumnType(const QString& dtype, const QString& size);

struct NewField {
    QString name, dtype, size, ctype, style, options;
};
// The first check a new field fails, as the message the user sees; empty when
// it passes.
QString checkNewField(const NewField& f);
// Adds the column at the end of t and its definition row with ID = the
// column's position, both in one transaction. Throws Error.
void addField(Connection& c, const QString& t, const NewField& f);
// Drops a column (with the indexes on it first) and its definition row, and
// renumbers the rows after it, in one transaction. Throws Error.
void dropField(Connection& c, const QString& t, const QString& field);
// Names of the indexes on a column of t.
QStringList indexesOn(Connection& c, const QString& t, const QString& field);

// ---- windows ------------------------------------------------------------------------

// "删除或调整数据库表" (caption "剔除或调整数据库表").
class TDelTableForm : public QDialog {
    Q_OBJECT
public:
    explicit TDelTableForm(Connection* c, QWidget* parent = nullptr);

    QComboBox* ComboBox1;     // 选择要删除数据库表所在的信息系统
    QListWidget* ListBox1;    // the system's tables
    QPushButton* Button1;     // 删除
    QPushButton* Button2;     // 移出
    QPushButton* Button3;     // 向上移动
    QPushButton* Button4;     // 向下移动
    QPushButton* Button5;     // 关闭
    QStringList keys;         // [sys Table] keys in file order
    QStringList entries;      // the same as key=value lines

    void systemChosen();
    void Button1Click();
    void Button2Click();
    void move(int by);

private:
    int selected() const;
    Connection* conn;
};

// "修改数据库表结构".
class TReDBForm : public QDialog {
    Q_OBJECT
public:
    explicit TReDBForm(Connection* c, QWidget* parent = nullptr);

    QComboBox* ComboBox1;        // 选择信息系统
    QComboBox* ComboBox2;        // 选择数据库表
    QTableWidget* DBGrid1;       // 字段序数 字段名称 数据类型
    QLineEdit* Edit1;            // 字段序数 (the next position)
    QLineEdit* Edit2;            // 字段名称
    QComboBox* ComboBox3;        // 数据类型
    QLineEdit* Edit3;            // 字段大小
    QComboBox* ComboBox4;        // 计算类型
    QComboBox* ComboBox5;        // 输入框样式
    QPlainTextEdit* Memo1;       // 下拉框选项
    QPushButton* Button1;        // 增加字段
    QPushButton* Button2;        // 删除字段
    QPushButton* Button3;        // 关闭

    void systemChosen();
    void tableChosen();
    void Button1Click();
    void Button2Click();

private:
    void reload();
    Connection* conn;
};

// "修改字段附加设置".
class TReFieldForm : public QDialog {
    Q_OBJECT
public:
    explicit TReFieldForm(Connection* c, QWidget* parent = nullptr);

    QComboBox* ComboBox1;        // 选择信息系统
    QComboBox* ComboBox2;        // 选择数据库表
    QListWidget* DBGrid1;        // 字段名
    QLineEdit* DBEdit1;          // 数据类型 (read-only)
    QComboBox* DBComboBox1;      // 计算类型
    QComboBox* DBComboBox2;      // 输入框样式
    QPlainTextEdit* DBMemo1;     // 下拉框选项
    QPushButton* Button1;        // 修改
    QPushButton* Button2;        // 确定
    QPushButton* Button3;        // 取消

    struct Row {
        qint64 id = 0;
        QString name, alias, dtype, ctype, style, options;
    };
    QList<Row> rows;             // the definition rows in ID order
    int current = -1;

    void systemChosen();
    void tableChosen();
    void rowChosen(int row);
    bool Button2Click();         // 确定: checks every row, stores, closes

private:
    void store();                // the controls into the current row, written to Tb
    void showRow(int row);
    void updateMemo();
    Connection* conn;
    QString table;
    bool editing = false;
};

} // namespace tess
