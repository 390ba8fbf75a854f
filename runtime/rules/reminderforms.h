#pragma once
// The reminder windows: "今日提醒" lists the due records, "设置提醒" sets the
// reminder of a table.
#include <QDialog>

class QComboBox;
class QPlainTextEdit;
class QPushButton;

namespace tess {
class Connection;
}

namespace tess::rules {

class TRemindForm : public QDialog {
    Q_OBJECT
public:
    explicit TRemindForm(const QStringList& lines, QWidget* parent = nullptr);
    QPlainTextEdit* Memo1;
};

class TSetRemindForm : public QDialog {
    Q_OBJECT
public:
    explicit TSetRemindForm(Connection* connection, QWidget* parent = nullptr);

    QComboBox* ComboBox1;   // 所在信息系统
    QComboBox* ComboBox2;   // 所在数据库表
    QComboBox* ComboBox3;   // 提醒日期字段
    QComboBox* ComboBox4;   // 提醒主题字段
    QComboBox* ComboBox5;   // 提醒内容字段
    QComboBox* ComboBox6;   // 提前提醒天数
    QPushButton* okButton;
    QPushButton* cancelButton;

    void systemChosen();
    void tableChosen();
    void okClicked();

private:
    Connection* conn;
};

} // namespace tess::rules
