// The multi-table query (查询 ▸ 多表查询): the join built in "联合查询设置"
// replaces the query subsystem's statement, field lists, grid columns and
// page until a table is opened again.
#include <QAction>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>

#include "common/datamodule.h"
#include "common/modal.h"
#include "runtime/query/joinqueryform.h"
#include "runtime/query/querycommands.h"
#include "runtime/shell/mainform.h"
#include "runtime/shell/pageview.h"

namespace tess {

void TMainForm::joinQueryClick()
{
    if (subsystemMode != 2 || currentTable.isEmpty() || !databaseAnswers())
        return;
    query::TJoinQueryForm f(&db(), currentSystem, this);
    if (runModal(f) != QDialog::Accepted || f.join().isEmpty())
        return;
    const query::JoinQuery& j = f.join();
    // The grid and page let go of the table's fields while the join opens;
    // a join the engine rejects leaves them as they were.
    pageView->bind(nullptr, 2);
    if (!queryCommands->openJoin(j.statement, j.queryFields(), j.queryTables(), j.queryColumns())) {
        pageView->bind(ADOQuery1, 2);
        return;
    }
    multiTableQuery = true;
    // Related tables and the category tree belong to the table, not the join.
    detachDetail();
    relationMode = 0;
    buildRelationTabs();
    RelationArea->hide();
    TreeView1->clear();
    fieldDef = j.definition();
    definitionsInUse = false;
    pageView->build(fieldDef, false);
    pageView->bind(ADOQuery1, 2);
    setGridSource(DBGrid1, ADOQuery1, &fieldDef, true);
    PageControl1->setTabText(0, QStringLiteral("多表查询"));
    arrange();
    updateCurrentRecordText();
    emit masterScrolled();
}

} // namespace tess
