#pragma once
// Record editors over the definition tables kept in the data directory:
// "设置SQL数据表" (SQL-defined tables, SQLMemo.db) and "设置特殊处理"
// (special-processing items, Special.db). Writing a row also writes the
// configuration entries the runtime reads.
#include <QDialog>
#include <QList>

#include "common/sqlmemostore.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tess {

class Connection;

// What "写入" of the SQL-table editor writes beside the row: [SysName]
// system, [system Table] table = "True" (query-only) or "False" (enterable),
// and [SourceTable] for an enterable table.
void writeSqlTableEntries(const SqlTableDef& def);
// The first thing wrong with a definition, as the message shown; empty
// when it can be written. The statement is tried on the connection.
QString checkSqlTable(Connection& c, const SqlTableDef& def);
QString checkSpecial(const SpecialDef& def);

// Shared by both editors: navigation and the 增加/编辑/写入/删除 states.
class TRecordEditor : public QDialog {
    Q_OBJECT
public:
    explicit TRecordEditor(QWidget* parent = nullptr);

    QList<QPushButton*> navigator;   // 开头 上一个 下一个 结尾
    QPushButton* addButton;          // 增加
    QPushButton* editButton;         // 编辑
    QPushButton* postButton;         // 写入
    QPushButton* deleteButton;       // 删除
    QPushButton* closeButton;        // 关闭
    QLabel* position;                // "2/5"
    int current = -1;
    enum class State { Browse, Edit, Insert } state = State::Browse;

    void go(int row);
    void append();
    void edit();
    bool post();
    void remove();

protected:
    void setupButtons(QLayout* into);
    virtual int rowCount() const = 0;
    virtual void showRow(int row) = 0;        // -1: empty controls
    virtual void setEditable(bool on) = 0;
    virtual bool writeRow() = 0;              // from the controls; false when refused
    virtual void deleteRow(int row) = 0;
    virtual void reloadRows() = 0;
    void refreshButtons();
};

class TSQLForm : public TRecordEditor {
    Q_OBJECT
public:
    explicit TSQLForm(Connection* c, QWidget* parent = nullptr);

    QLineEdit* DBEdit1;          // 新数据库表名
    QComboBox* DBComboBox1;      // 信息系统
    QComboBox* DBComboBox2;      // SQL源数据库表名
    QCheckBox* DBCheckBox1;      // 是否可以录入
    QPlainTextEdit* DBMemo1;     // SQL内容
    QList<SqlTableDef> rows;

    SqlTableDef fromControls() const;
    void systemChosen();

protected:
    int rowCount() const override { return int(rows.size()); }
    void showRow(int row) override;
    void setEditable(bool on) override;
    bool writeRow() override;
    void deleteRow(int row) override;
    void reloadRows() override;

private:
    void updateSource();
    Connection* conn;
};

class TSpecialSetForm : public TRecordEditor {
    Q_OBJECT
public:
    explicit TSpecialSetForm(Connection* c, QWidget* parent = nullptr);

    QLineEdit* DBEdit1;          // 处理名称
    QComboBox* DBComboBox1;      // 信息系统
    QComboBox* DBComboBox2;      // 数据库表名
    QCheckBox* DBCheckBox1;      // 可以录入
    QLineEdit* DBEdit2;          // 参数变量
    QPlainTextEdit* DBMemo1;     // SQL内容
    QList<SpecialDef> rows;

    SpecialDef fromControls() const;
    void systemChosen();

protected:
    int rowCount() const override { return int(rows.size()); }
    void showRow(int row) override;
    void setEditable(bool on) override;
    bool writeRow() override;
    void deleteRow(int row) override;
    void reloadRows() override;

private:
    Connection* conn;
};

} // namespace tess
