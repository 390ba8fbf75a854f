#pragma once
// Moving records between tables of the database: records of another table
// appended to the open one field by field ("从其他数据表中导入数据"), the
// current record moved to another table ("转移记录到其它数据表中"), and a
// copy of the open table or of the query's result under a new name
// ("数据库表另存为"). The copy-create window is TNewTableForm
// (newtableform.h).
//
// Table and field names go bare into the statements; each is one the
// database or the stored description lists and is checked to be a bare
// identifier first. Values are bound (transfer) or move inside the engine
// (import, save as); an import whose values do not fit the matched field's
// kind is refused as a whole.
#include <QDialog>
#include <QList>
#include <QStringList>
#include <functional>

#include "common/fieldkind.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace tess {

class Connection;
class DataSet;
class FieldChooser;

// ---- the work itself -------------------------------------------------------------

struct TableImport {
    QString target;            // the open table
    QString source;            // the other table
    QStringList targetFields;  // C1, C2, … (matched pairs in row order)
    QStringList sourceFields;  // S1, S2, …
    QString condition;         // WHERE fragment over the source ("" none)
    QString order;             // ORDER BY list ("" none)
};

// One statement: INSERT INTO target(C…) SELECT S… FROM source [WHERE]
// [ORDER BY], inside the target's write lock. A first field of kind 自动型
// that the engine does not number itself (numberField) is numbered on from
// the table's largest value, in the import's order. A value that does not
// fit its field's kind (a text that is no number for a number field, no date
// for a date field) refuses the whole import with a message naming field
// and value: PostgreSQL converts and refuses itself, on SQLite the new rows
// are checked before the commit. Returns the number of records appended;
// throws Error/EngineError and leaves the table as it was.
qint64 importFromTable(Connection& c, const TableImport& job, const QString& numberField = {});

// Moves the current record of `from` (an open table) to table `target`:
// the fields whose names the target also has, except its 自动型 fields
// (a first field of kind 自动型 is numbered on as 增加 numbers it), memo and
// picture fields only between the same data type, every other value
// converted to the target field's kind. Append and delete are one
// transaction: a failure of either (a value the target does not take,
// another user changed or deleted the record) leaves the record where it was
// and the target as it was, and throws.
void transferRecord(Connection& c, DataSet& from, const QString& target);

// Creates table `name` as "SELECT * INTO name " + rest (rest: "FROM …" with
// its WHERE and ORDER BY lines) and its definition table name + "b" as a copy
// of `definitions` (the source's Tb; none when empty: opening the new table
// makes it from the columns). An existing name and name + "b" are dropped
// first, in the same transaction: a statement that fails leaves both as they
// were. Throws.
void saveTableAs(Connection& c, const QString& name, const QString& rest, const QString& definitions);

// ---- 从其他数据表中导入数据 ------------------------------------------------------------

struct ImportFromInput {
    Connection* connection = nullptr;
    QString table;                // the open table
    QStringList names;            // its fields,
    QList<FieldKind> kinds;       // their kinds as its definitions give them
    QString numberField;          // a first field of kind 自动型 the engine does not number
    // 导入条件: the advanced query over the source table's fields (name,
    // kind); true and the condition and order texts after 确定.
    std::function<bool(QWidget* parent, const QString& source, const QStringList& names, const QList<FieldKind>& kinds,
                       QString* condition, QString* order)>
        askCondition;
};

class TImportTableForm : public QDialog {
    Q_OBJECT
public:
    explicit TImportTableForm(const ImportFromInput& in, QWidget* parent = nullptr);

    QLabel* currentLabel;          // 当前数据表：
    QComboBox* ComboBox1;          // 信息系统
    QComboBox* ComboBox2;          // 数据库表名
    QListWidget* CheckListBox1;    // 选择字段
    QTableWidget* StringGrid1;     // 源数据表字段 / 当前数据表字段
    FieldChooser* ComboBox3;       // the current table's fields over a cell
    QPushButton* autoButton;       // 自动匹配
    QPushButton* handButton;       // 手工匹配
    QPushButton* conditionButton;  // 导入条件
    QPushButton* importButton;     // 导入
    QPushButton* cancelButton;     // 取消

    QString condition;             // from 导入条件
    QString order;
    qint64 imported = -1;          // records appended by 导入 (-1: none run)

    void systemChosen();
    void tableChosen();
    void fillGrid(int how);        // 0 same names left open, 1 自动匹配, 2 手工匹配
    void cellClicked(int row, int column);
    void fieldPicked(int index);
    void conditionClick();
    bool importClick();

private:
    QStringList checkedFields() const;
    QString cell(int row, int column) const;

    ImportFromInput in;
    QList<FieldKind> sourceKinds;
    int pickRow = -1;
};

// ---- 转移记录到其它数据表中 ------------------------------------------------------------

class TTransferForm : public QDialog {
    Q_OBJECT
public:
    // systems: those the user may open; current: the open table (not offered).
    TTransferForm(const QStringList& systems, const QString& current, QWidget* parent = nullptr);

    QComboBox* ComboBox1;      // 选择要转移到的据库表所属的信息系统
    QListWidget* ListBox1;     // the system's tables
    QPushButton* okButton;     // 确定
    QPushButton* cancelButton; // 取消

    QString chosenTable() const;
    void systemChosen();

private:
    QString current;
};

// ---- 数据库表另存为 ------------------------------------------------------------------

class TSaveAsForm : public QDialog {
    Q_OBJECT
public:
    TSaveAsForm(const QString& table, QWidget* parent = nullptr);

    QComboBox* ComboBox1;      // 信息系统名
    QLineEdit* Edit1;          // 数据库表名
    QPushButton* okButton;     // 确定
    QPushButton* cancelButton; // 取消

    // Checks the boxes; the caller runs the copy on accept().
    void okClicked();
    QString system() const;
    QString name() const;
};

// Keys of [system + "Table"] of the data directory's sys.ini that name real
// tables (not the "True"/"False" entries of SQL-defined tables).
QStringList dataTablesOf(const QString& system);

} // namespace tess
