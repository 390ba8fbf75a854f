#pragma once
// Special processing: the named statements of an information system offered
// in the "特殊处理" menu, and SQL-defined tables, whose rows come from a
// stored statement.
//
// A special item's statement names its parameters as :name; the values the
// user types are bound to them, never written into the text. The statement
// runs in one transaction and the number of records it changed is reported.
#include <QDialog>
#include <QList>
#include <QMap>
#include <QVariant>

#include "common/sqlmemostore.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tess {
class Connection;
struct ColumnInfo;
struct FieldDefinition;
}

namespace tess::rules {

// Runs an item's statement with the values in one transaction; returns the
// number of records affected. Throws Error (nothing changed) on failure.
int runSpecial(Connection& c, const SpecialDef& def, const QMap<QString, QString>& values);

// The special-processing dialog (caption "特殊处理"): one label and box per
// parameter, 确定 and 取消. 确定 asks first, runs the item and reports the count.
class TSpecialForm : public QDialog {
    Q_OBJECT
public:
    TSpecialForm(Connection* connection, const SpecialDef& def, QWidget* parent = nullptr);

    QList<QLabel*> labels;      // Label1, Label2, ...
    QList<QLineEdit*> edits;    // Edit1, Edit2, ...
    QPushButton* okButton;      // 确定
    QPushButton* cancelButton;  // 取消
    int affected = -1;          // records changed by the last run

    void okClicked();

private:
    Connection* conn;
    SpecialDef item;
    QStringList names;
};

// Opens the item named in [system + "Special"]: looks up its definition,
// checks the entry right where the item asks for it, and shows the dialog.
// True when the statement ran.
bool openSpecial(Connection& c, const QString& system, const QString& name, QWidget* parent);

// ---- SQL-defined tables --------------------------------------------------------

// What the runtime knows of an SQL-defined table: its statement and the
// table whose definitions, value lists and formulas it borrows.
struct SqlTableSource {
    QString statement;      // FSQLMemo; "Select * From T" when the table has no definition
    QString sourceTable;    // [SourceTable], else the first table after FROM
};
SqlTableSource sqlTableSource(const QString& system, const QString& table);
// The first table named after FROM in a statement ("" when none).
QString firstFromTable(const QString& statement);
// The statement as a source the query windows can add "where" and "order by"
// to: "(statement) T".
QString derivedSource(const QString& statement, const QString& table);
// Field definitions for the result columns of an SQL-defined table: the
// source table's rows matched by column name (captions, kinds, styles);
// columns the source does not describe keep their own name and kind. The
// source's definition table is only read.
FieldDefinition borrowedDefinitions(Connection& c, const QString& source, const QList<ColumnInfo>& columns);

} // namespace tess::rules
