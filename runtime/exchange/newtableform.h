#pragma once
// "复制创建数据库表": a new table from chosen fields of an existing one, with
// its field definitions, records copied or not. Both programs open it (the
// runtime's multi-table operations and the platform's table maintenance).
#include <QDialog>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace tess {

class Connection;

// Creates table name from the fields of source in the given order, with
// every record when copyRecords is set (else none), its definition table
// holding the source's rows of those fields numbered by their new positions,
// and lists it in [targetSystem Table]. One transaction for the database
// part. Throws Error; "此数据库表名已存在！  " when name (or name + "b") exists.
void copyTableStructure(Connection& c, const QString& source, const QString& name, const QStringList& fields,
                        bool copyRecords, const QString& targetSystem);

class TNewTableForm : public QDialog {
    Q_OBJECT
public:
    explicit TNewTableForm(Connection* c, QWidget* parent = nullptr);

    QComboBox* ComboBox1;          // 原数据库表所在信息系统
    QComboBox* ComboBox2;          // 原数据库表名称
    QComboBox* ComboBox3;          // 新数据库表纳入的信息系统
    QLineEdit* Edit1;              // 新数据库表名称
    QListWidget* CheckListBox1;    // 选择新表需要的字段
    QPushButton* upButton;         // 向上移动
    QPushButton* downButton;       // 向下移动
    QRadioButton* RadioButton1;    // 不复制 (checked at first)
    QRadioButton* RadioButton2;    // 复制
    QPushButton* okButton;         // 确定
    QPushButton* cancelButton;     // 取消

    void systemChosen();
    void tableChosen();
    void move(int by);
    bool okClicked();
    QStringList checkedFields() const;

private:
    Connection* conn;
};

} // namespace tess
