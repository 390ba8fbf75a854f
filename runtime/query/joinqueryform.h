#pragma once
// The multi-table query window ("联合查询设置"): fields picked from several
// tables of the information system, tied to the first picked table through
// its master-detail relations ([S + table 1 + "AssoTable"]), become a
// three-line join:
//
//   SELECT a1.订单号,a1.客户名称,a2.商品名称
//   FROM 订单 a1,订单明细 a2
//   WHERE (a1.订单号=a2.订单号)
//
// Table n of the list is "a" + n. A field name that is already in the
// result gets a name of its own ("订单号_1"), so that every result column
// can be told apart by name. One table alone gives no WHERE line. A table
// the first one has no relation to is refused before anything runs.
#include <QDialog>
#include <QListWidget>

#include "common/fieldkind.h"
#include "runtime/query/condition.h"

class QComboBox;
class QPushButton;

namespace tess {
class Connection;
struct FieldDefinition;
}

namespace tess::query {

// What the window hands the main window.
struct JoinQuery {
    QString statement;        // the three lines, joined by "\n"
    QStringList names;        // result field names, in select-list order
    QList<FieldKind> kinds;   // their kinds
    QStringList tables;       // the table each result field comes from
    QStringList columns;      // its column there
    QStringList expressions;  // how the join names it ("a2.商品名称")

    bool isEmpty() const { return names.isEmpty(); }
    // The fields queries can use (not memo, picture or file): shown by their
    // result names, written into conditions by their expressions, so a name
    // two tables share is never ambiguous.
    QueryFields queryFields() const;
    // Parallel to queryFields(): where each one's value list is read.
    QStringList queryTables() const;
    QStringList queryColumns() const;
    // Every result field, captions equal to names, for the grid and page view.
    FieldDefinition definition() const;
};

// Kind of a result field as the windows treat it: boolean and wide text are
// text, the integer kinds are integers; memo, picture, file, number, date
// and time kinds are kept.
FieldKind joinFieldKind(FieldKind engineKind);

// The chosen-field list: takes fields dragged from the field list.
class ChosenFieldList : public QListWidget {
    Q_OBJECT
public:
    using QListWidget::QListWidget;
    QListWidget* source = nullptr;

signals:
    void fieldDropped();

protected:
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
};

class TJoinQueryForm : public QDialog {
    Q_OBJECT
public:
    // system: the current information system, whose [S + "Table"] keys are offered.
    TJoinQueryForm(Connection* connection, const QString& system, QWidget* parent = nullptr);

    // After 确定 with fields chosen; empty otherwise.
    const JoinQuery& join() const { return joined; }
    // The dialog's state, as the window keeps it.
    const QStringList& tableList() const { return tables; }
    const QStringList& selectList() const { return selected; }
    bool lastChange() const { return lastChangeFlag; }

    // The three lines for the current choice; empty and a message (why) when
    // a table has no relation to the first.
    QString statement(QString* problem = nullptr) const;

    QComboBox* tableBox;          // 选择数据库表
    QListWidget* fieldList;       // 选择字段
    ChosenFieldList* chosenList;  // 选后字段
    QPushButton* addButton;       // >
    QPushButton* addAllButton;    // >>
    QPushButton* removeButton;    // <
    QPushButton* removeAllButton; // <<
    QPushButton* okButton;
    QPushButton* cancelButton;

public slots:
    void tablePicked(int index);
    void addClicked();
    void addAllClicked();
    void removeClicked();
    void removeAllClicked();
    void okClicked();

private:
    void addField(const QString& field);

    Connection* conn;
    QString sys;
    QStringList tables;     // the chosen tables; table n is "a" + n
    QStringList selected;   // "a" + n + "." + field, in the order added
    bool lastChangeFlag = true;
    JoinQuery joined;
};

} // namespace tess::query
