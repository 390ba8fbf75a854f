#pragma once
// The reference pick window ("选择数据"): the object table of a reference
// field in a grid, with a category tree of its drop-down columns, its own
// editing buttons and 选择, which copies the mapped fields of the current row
// into the subject record.
#include <QDialog>

#include "common/dataset.h"
#include "common/definitions.h"

class QAction;
class QTableView;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace tess {

class DataSetModel;

class TAddDataForm : public QDialog {
    Q_OBJECT
public:
    // Opens the object table; throws Error when it cannot be opened.
    TAddDataForm(Connection* c, DataSet* subject, const QString& subjectTable, const QString& objectTable,
                 const QString& system, QWidget* parent = nullptr);

    DataSet* ADOTable1;          // the object table
    FieldDefinition definitions;
    QToolBar* ToolBar1;
    QTableView* DBGrid1;
    QTreeWidget* TreeView1;
    QAction* item(const QString& caption) const;

    // 选择: copies the current row's mapped fields into the subject record
    // (which stays in edit state); false when the pick was refused.
    bool choose();
    void treeClicked(QTreeWidgetItem* node);

private:
    void buildTree();
    void loadPicture();
    Connection* conn;
    DataSet* subject;
    QString subjectTable, objectTable, system;
    DataSetModel* model;
    QList<QAction*> actions;
};

} // namespace tess
