// Many records at once (编辑 ▸ 批量修改, 高级批量修改, 全部删除, 利用SQL编辑)
// and 系统设置 ▸ 恢复系统配置.
#include <QAction>

#include "common/busycursor.h"
#include "common/datamodule.h"
#include "common/dataset.h"
#include "common/inifile.h"
#include "common/modal.h"
#include "common/paths.h"
#include "common/prompts.h"
#include "runtime/query/batchupdate.h"
#include "runtime/query/querycommands.h"
#include "runtime/shell/mainform.h"

namespace tess {

namespace {
const QString kWarning = QStringLiteral("警告  ");
} // namespace

// Each menu caption is routed to its handler through rewire; the captions must match the menu
// items' text exactly.
void TMainForm::connectBatch()
{
    rewire("批量修改", this, &TMainForm::batchUpdate);
    rewire("高级批量修改", this, &TMainForm::advancedBatchUpdate);
    rewire("全部删除", this, &TMainForm::deleteAll);
    rewire("利用SQL编辑", this, &TMainForm::sqlEdit);
    rewire("恢复系统配置", this, &TMainForm::restoreConfig);
}

// Starts from the query commands' source, keeping its field list, then points it at the open entry
// table and the shared connection, so the batch windows act on ADOTable1's table rather than on a
// query result.
query::QuerySource TMainForm::batchSource() const
{
    query::QuerySource src = queryCommands->source();
    src.table = ADOTable1->tableName();
    src.connection = &db();
    return src;
}

// The entry view shows the table afresh, the first record current.
void TMainForm::reopenAfterBatch()
{
    // requery comes first so that rows changed by the statement are shown; first() then makes the
    // first record current before the count and the current-record text are refreshed.
    ADOTable1->requery();
    ADOTable1->first();
    showCount(QStringLiteral("当前记录总数为"));
    updateCurrentRecordText();
}

// Needs an open entry table and resolved pending edits. The window only builds the statement,
// which runs here after the window closes; an empty statement or a failed run leaves the view as
// it was.
void TMainForm::batchUpdate()
{
    if (!ADOTable1->active() || !resolvePending())
        return;
    const query::QuerySource src = batchSource();
    query::TBatchUpForm f(src, this);
    runModal(f);
    const query::BoundStatement st = f.statement();
    if (st.isEmpty() || !query::runOverTable(this, db(), src.table, st))
        return;
    reopenAfterBatch();
}

void TMainForm::advancedBatchUpdate()
{
    if (!ADOTable1->active() || !resolvePending())
        return;
    const query::QuerySource src = batchSource();
    // The window gets a callback that runs each statement itself, with the window as parent of any
    // message, so several statements can run while it is open; the view is reopened however the
    // window closed.
    query::TGjBatchUpForm f(src, [&](const query::BoundStatement& st) { return query::runOverTable(&f, db(), src.table, st); }, this);
    runModal(f);
    reopenAfterBatch();
}

void TMainForm::deleteAll()
{
    // An empty table is left alone. The statement removes every row of the table, not just the
    // rows shown.
    if (!ADOTable1->active() || !resolvePending() || ADOTable1->isEmpty())
        return;
    query::BoundStatement st;
    st.sql = QStringLiteral("DELETE FROM ") + ADOTable1->tableName();
    if (!query::runOverTable(this, db(), ADOTable1->tableName(), st, true))
        return;
    reopenAfterBatch();
}

void TMainForm::sqlEdit()
{
    // Any statement at all: for the super-user only.
    if (!logonState().FType) {
        warning(this, QStringLiteral("只有具有超级用户权限的用户才能利用SQL编辑！  "), kWarning);
        return;
    }
    if (!resolvePending())
        return;
    query::TSQLUPForm f(this);
    runModal(f);
    // Cancelled or blank input does nothing.
    const QString text = f.text().trimmed();
    if (text.isEmpty())
        return;
    // One transaction: a statement the engine rejects changes nothing.
    Connection& c = db();
    // The busy cursor and the long-work guard last until the method returns. The write lock is
    // named after the open table, or "SQL" when no table is open.
    BusyCursor busy;
    Connection::LongWork longWork(c);
    c.withWriteLock(ADOTable1->active() ? ADOTable1->tableName() : QStringLiteral("SQL"), [&] { c.exec(text); });
}

void TMainForm::restoreConfig()
{
    // Only the first row of SysIni is read. Its FFile bytes replace the program's ini contents
    // wholesale, and an empty table gives a warning instead.
    DataSet t(&db());
    t.setTableName(QStringLiteral("SysIni"));
    t.open();
    if (t.isEmpty()) {
        t.close();
        warning(this, QStringLiteral("没有保存，不能恢复！  "), kWarning);
        return;
    }
    t.first();
    const QByteArray bytes = t.value(QStringLiteral("FFile")).toByteArray();
    t.close();
    exeIni().replaceContents(bytes);
    warning(this, QStringLiteral("恢复完毕！  "), kWarning);
}

} // namespace tess
