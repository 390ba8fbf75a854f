#pragma once
// "设置排序字段": the default order of a table, written to [OrderField].
#include <QDialog>

class QComboBox;
class QListWidget;
class QPushButton;

namespace tess {
class Connection;
}

namespace tess::rules {

class TSetOrderForm : public QDialog {
    Q_OBJECT
public:
    explicit TSetOrderForm(Connection* connection, QWidget* parent = nullptr);

    QComboBox* ComboBox1;          // 信息系统
    QComboBox* ComboBox2;          // 数据库表
    QListWidget* CheckListBox1;    // 排序字段
    QListWidget* CheckListBox2;    // 排序方式（升序）
    QPushButton* okButton;         // 确定
    QPushButton* closeButton;      // 关闭

    void systemChosen();
    void tableChosen();
    void okClicked();

private:
    Connection* conn;
};

} // namespace tess::rules
