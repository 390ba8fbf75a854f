// The query subsystem's commands: the query windows, sorting, and the order
// a table is shown in.
#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>

#include "common/paths.h"
#include "runtime/query/condition.h"
#include "runtime/query/querycommands.h"
#include "runtime/rules/duplicates.h"
#include "runtime/shell/mainform.h"

namespace tess {

QString TMainForm::defaultOrderOf(const QString& table) const
{
    // The first field of the master's or the detail's definitions decides
    // whether the table is shown in its 自动型 order.
    const FieldDefinition* defs = nullptr;
    // Names are compared without case. A table that is neither the master nor the detail gets an
    // empty first field and ftUnknown.
    if (table.compare(currentTable, Qt::CaseInsensitive) == 0)
        defs = &fieldDef;
    else if (table.compare(detailTable, Qt::CaseInsensitive) == 0)
        defs = &fieldDef2;
    const bool hasFirst = defs && defs->count() > 0;
    return rules::defaultOrder(dataIni(), table, hasFirst ? defs->names.first() : QString(),
                               hasFirst ? defs->kinds.first() : ftUnknown);
}

void TMainForm::connectQuery()
{
    query::QueryCommands* q = queryCommands;
    // The query settings are loaded before any query command is wired to a menu item.
    q->loadQueryWay();
    connect(q, &query::QueryCommands::statusText, StatusPanel2, &QLabel::setText);
    // On a page-view refresh the record count is copied from the held query state, and listeners
    // are told the master moved.
    connect(q, &query::QueryCommands::pageViewRefresh, this, [this] {
        recordCount = queryCommands->held().recordCount;
        updateCurrentRecordText();
        emit masterScrolled();
    });
    connect(&q->mainQuery(), &query::MainQuery::recordCountChanged, this, [this](int n) { recordCount = n; });
    rewire("单项查询", queryCommands, &query::QueryCommands::singleItemQuery);
    rewire("范围查询", queryCommands, &query::QueryCommands::rangeQuery);
    rewire("一般查询", queryCommands, &query::QueryCommands::generalQuery);
    rewire("高级查询", queryCommands, &query::QueryCommands::advancedQuery);
    rewire("全部记录", queryCommands, &query::QueryCommands::allRecords);
    rewire("排序", queryCommands, &query::QueryCommands::sortRecords);
    rewire("查询方式设置", queryCommands, &query::QueryCommands::queryWaySetting);
    QAction* join = item(QStringLiteral("多表查询"));
    // Earlier handlers of "多表查询" that target this window are removed, so joinQueryClick is the
    // only one and runs once per click.
    disconnect(join, &QAction::triggered, this, nullptr);
    connect(join, &QAction::triggered, this, &TMainForm::joinQueryClick);
    // The one toolbar button finds a record in entry mode and runs the query command in any other
    // mode, including mode 0.
    connect(ToolButton5, &QAction::triggered, this, [this] {
        if (subsystemMode == 1)
            locateClick();
        else
            queryCommands->queryButtonClicked();
    });
    // A click on a column title of the query result sorts by that column.
    DBGrid1->horizontalHeader()->setSectionsClickable(true);
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        // A header click sorts only while the query subsystem shows an open ADOQuery1 and the
        // column is one of its fields. The field kind comes from the definitions when they cover
        // the column, otherwise from the dataset. After a successful sort, every column is capped
        // at 100 pixels.
        if (subsystemMode != 2 || DataSource1 != ADOQuery1 || !ADOQuery1->active() || column >= ADOQuery1->fieldCount())
            return;
        const FieldKind kind = column < fieldDef.kinds.size() ? fieldDef.kinds.at(column) : ADOQuery1->fieldKind(column);
        if (queryCommands->sortByColumn(ADOQuery1->fieldName(column), kind))
            for (int c = 0; c < DBGrid1->model()->columnCount(); ++c)
                if (DBGrid1->columnWidth(c) > 100)
                    DBGrid1->setColumnWidth(c, 100);
    });
}

} // namespace tess
