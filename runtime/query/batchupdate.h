#pragma once
// Changing many records of the open table at once: the batch update
// ("批量修改"), the advanced batch update ("高级批量修改") and the window of
// SQL editing ("输入SQL语句"). Values typed by the user are checked by the
// field's kind and bound, never written into the statement.
#include <QDialog>
#include <QVariantList>
#include <functional>

#include "runtime/query/queryinput.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace tess::query {

// An UPDATE with its bound values; empty when there is nothing to do.
struct BoundStatement {
    QString sql;
    QVariantList values;
    bool hasCondition = false;   // false: every record of the table changes
    bool isEmpty() const { return sql.isEmpty(); }
};

// "UPDATE T SET F=?" (and "WHERE F=?" when an old value is given) for a
// field of the query fields; an empty statement and the reason when a value
// does not fit the field's kind.
BoundStatement batchStatement(const QuerySource& src, int field, const QString& newValue, const QString& oldValue,
                              QString* problem);

// Runs an update or delete of a whole table or of the records a condition
// chooses, in one transaction. Without a condition it first asks, naming
// how many records will change; false when the user declined.
bool runOverTable(QWidget* parent, Connection& c, const QString& table, const BoundStatement& st, bool deleting = false);

class TBatchUpForm : public QDialog {
    Q_OBJECT
public:
    TBatchUpForm(const QuerySource& source, QWidget* parent = nullptr);
    // After 确定: the statement; empty after 取消.
    BoundStatement statement() const { return result; }

    QComboBox* fieldBox;   // 字段
    QComboBox* oldBox;     // 原值
    QLineEdit* newEdit;    // 新值
    QPushButton* okButton;
    QPushButton* cancelButton;

public slots:
    void fieldPicked();
    void okClicked();

private:
    QuerySource src;
    BoundStatement result;
};

class TGjBatchUpForm : public QDialog {
    Q_OBJECT
public:
    // run carries the statement out (asking first where it must); true when
    // it was run, and the window then closes.
    using Runner = std::function<bool(const BoundStatement&)>;
    TGjBatchUpForm(const QuerySource& source, Runner run, QWidget* parent = nullptr);

    QListWidget* fieldList;   // 选择修改字段
    QTableWidget* grid;       // 字段, 新值
    QPushButton* conditionButton;   // 修改条件
    QPushButton* okButton;
    QPushButton* cancelButton;
    QString condition;        // from the advanced query window

    // The statement of the grid and condition; empty with the reason when a
    // row cannot be used.
    BoundStatement statement(QString* problem) const;

public slots:
    void listClicked();
    void conditionClicked();
    void okClicked();

private:
    QuerySource src;
    Runner runner;
};

class TSQLUPForm : public QDialog {
    Q_OBJECT
public:
    explicit TSQLUPForm(QWidget* parent = nullptr);
    // After 确定: the lines typed; empty after 取消 or closing.
    QString text() const { return handed; }

    QPlainTextEdit* Memo1;
    QPushButton* okButton;
    QPushButton* cancelButton;

private:
    QString handed;
};

} // namespace tess::query
