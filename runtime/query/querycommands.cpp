/*
 * Routes the main window's query commands to the query windows and applies the conditions they
 * return through the held MainQuery. The subsystem mode (1 entry, 2 query) and the table kind
 * decide which commands run. The query mode decides which window the tool button opens.
 * tableOpened resets the fields and join lists; openJoin replaces them only when MainQuery accepts
 * the join. source() packs the fields, table and connection, plus the per-field tables and columns
 * in multi-table mode, fresh for each window. MainQuery's status and page-view signals are passed
 * on unchanged.
 */
#include "runtime/query/querycommands.h"

#include "common/dataset.h"
#include "common/prompts.h"
#include "runtime/query/advancedqueryform.h"
#include "common/modal.h"
#include "runtime/query/dialogkit.h"
#include "runtime/query/locateform.h"
#include "runtime/query/pinyin.h"
#include "runtime/query/queryforms.h"
#include "runtime/query/querywayforms.h"
#include "runtime/query/sortform.h"

namespace tess::query {

QueryCommands::QueryCommands(Connection* connection, DataSet* adoQuery1, QWidget* w, QObject* parent)
    : QObject(parent), conn(connection), mq(adoQuery1), window(w)
{
    // MainQuery's messages, engine errors included, appear over the main window rather than
    // unparented.
    mq.setMessageParent(window);
    connect(&mq, &MainQuery::statusText, this, &QueryCommands::statusText);
    connect(&mq, &MainQuery::pageViewRefresh, this, &QueryCommands::pageViewRefresh);
}

QuerySource QueryCommands::source() const
{
    QuerySource s;
    s.fields = fields;
    s.table = mq.held().source;
    s.connection = conn;
    // Outside multi-table mode fieldTables stays empty, so QuerySource::values reads every value
    // list from the table.
    if (mq.held().multiTable) {
        s.fieldTables = joinTables;
        s.fieldColumns = joinColumns;
    }
    return s;
}

void QueryCommands::loadQueryWay()
{
    way = readQueryWay();
}

void QueryCommands::tableOpened(const QString& table, const QueryFields& queryFields, const QString& defaultOrder,
                                int tableKind)
{
    // The join lists are cleared so that a previous join's per-field tables cannot steer the value
    // lists of the newly opened table.
    mq.tableOpened(table, defaultOrder);
    fields = queryFields;
    joinTables.clear();
    joinColumns.clear();
    kind = tableKind;
}

void QueryCommands::setEntryView(DataSet* ds, const QueryFields& f)
{
    entry = ds;
    entryFields = f;
}

bool QueryCommands::openJoin(const QString& join, const QueryFields& resultFields, const QStringList& fieldTables,
                             const QStringList& fieldColumns)
{
    // The join selects the result fields by name, comma separated: names {"a1.编号", "a2.名称"} give
    // "a1.编号,a2.名称". State changes only after the engine accepts, so a rejected join leaves fields
    // and lists untouched.
    if (!mq.openJoin(join, resultFields.names.join(QLatin1Char(','))))
        return false;
    fields = resultFields;
    joinTables = fieldTables;
    joinColumns = fieldColumns;
    return true;
}

QString QueryCommands::resultName(const QString& field) const
{
    // In a join the query fields' names are how the join names them; the
    // result shows them under their captions.
    const int i = mq.held().multiTable ? fields.indexOf(field) : -1;
    return i >= 0 ? fields.captions.at(i) : field;
}

bool QueryCommands::inQueryMode()
{
    // Mode 2 is the query subsystem; any other mode gets a warning and false.
    if (subsystem == 2)
        return true;
    warning(window, QStringLiteral("查询状态才能查询！  "));
    return false;
}

// ---- commands ----------------------------------------------------------------

void QueryCommands::queryButtonClicked()
{
    // In the entry subsystem the tool button locates instead, and only while an entry view is set
    // and open.
    if (subsystem == 1) {
        if (entry && entry->active())
            runLocate();
        return;
    }
    if (subsystem != 2 || !mq.dataSet()->active())
        return;
    // Table kinds 1 and 2 refuse every query window here, although the menu commands do not check
    // the kind.
    if (kind == 1 || kind == 2) {
        warning(window, QStringLiteral("此表不能进行查询！  "));
        return;
    }
    // A query mode of 0 or anything outside 1..4 opens the chooser.
    switch (way) {
    case 1: runSingleItem(); break;
    case 2: runRange(); break;
    case 3: runGeneral(); break;
    case 4: runAdvanced(); break;
    default: chooseQueryWay(); break;
    }
}

void QueryCommands::locate()
{
    if (subsystem != 1) {
        warning(window, QStringLiteral("录入状态才能查找！  "));
        return;
    }
    runLocate();
}

void QueryCommands::singleItemQuery()
{
    // Unlike generalQuery, no subsystem check is made before the window opens.
    runSingleItem();
}

void QueryCommands::rangeQuery()
{
    runRange();
}

void QueryCommands::generalQuery()
{
    if (inQueryMode())
        runGeneral();
}

void QueryCommands::advancedQuery()
{
    if (inQueryMode())
        runAdvanced();
}

void QueryCommands::allRecords()
{
    if (inQueryMode())
        mq.showAll();
}

void QueryCommands::sortRecords()
{
    if (subsystem != 2)
        return;
    // Whatever the sort window returns is handed to setOrder.
    mq.setOrder(TSortForm::run(window, fields));
}

bool QueryCommands::sortByColumn(const QString& field, FieldKind k)
{
    // Memo, blob and graphic columns are not sorted; false tells the caller not to lay the grid
    // out again.
    if (subsystem != 2 || !mq.dataSet()->active() || k == ftMemo || k == ftBlob || k == ftGraphic)
        return false;
    // A join's column is sorted by the name the join gives it ("a2.名称"):
    // the plain name may belong to two of its tables.
    if (mq.held().multiTable)
        for (int i = 0; i < fields.count(); ++i)
            if (fields.captions.at(i).compare(field, Qt::CaseInsensitive) == 0)
                return mq.setOrder(fields.names.at(i));
    return mq.setOrder(field);
}

void QueryCommands::queryWaySetting()
{
    way = TSetQueryWayForm::run(window);
}

void QueryCommands::chooseQueryWay()
{
    // Result 5 shows all records, and any other result outside 1..5 does nothing.
    switch (TQueryWayForm::run(window)) {
    case 1: runSingleItem(); break;
    case 2: runRange(); break;
    case 3: runGeneral(); break;
    case 4: runAdvanced(); break;
    case 5: mq.showAll(); break;
    default: break;
    }
}

// ---- the windows ----------------------------------------------------------------

void QueryCommands::runLocate()
{
    if (!entry)
        return;
    QuerySource s;
    s.fields = entryFields;
    s.table = entry->tableName();
    s.connection = conn;
    // rows lets the locate window read value lists from the entry data set when its table name is
    // empty.
    s.rows = entry;
    TLocateForm::run(window, s, *entry);
}

void QueryCommands::runSingleItem()
{
    TSingleQueryForm f(source(), window);
    if (runModal(f) != QDialog::Accepted)
        return;
    // The pinyin path applies no SQL condition. It shows all records and then lets pinyinSearch
    // move through the data set. If showAll fails, nothing further happens.
    if (f.pinyin()) {
        if (mq.showAll())
            pinyinSearch(*mq.dataSet(), resultName(f.fieldName()), f.value(), window);
        return;
    }
    mq.applyCondition(f.condition());
}

void QueryCommands::runRange()
{
    TRangeQueryForm f(source(), window);
    if (runModal(f) != QDialog::Accepted)
        return;
    mq.applyCondition(f.condition());
}

void QueryCommands::runGeneral()
{
    TGeneralQueryForm f(source(), window);
    // An empty condition from the general window leaves the current query as it is.
    if (runModal(f) != QDialog::Accepted || f.condition().isEmpty())
        return;
    if (f.pinyin()) {
        if (mq.showAll())
            pinyinSearch(*mq.dataSet(), resultName(f.pinyinFieldName()), f.pinyinPattern(), window);
        return;
    }
    mq.applyCondition(f.condition(), QString(), false);
}

void QueryCommands::runAdvanced()
{
    AdvancedQuery q(source());
    // A cancelled window or an empty condition leaves the query unchanged; otherwise both the
    // condition and the order are applied.
    if (!q.execute(window) || q.condition.isEmpty())
        return;
    mq.applyCondition(q.condition, q.order, true);
}

} // namespace tess::query
