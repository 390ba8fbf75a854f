/*
 * Keeps the main data set's statement in step with the held query state. tableOpened resets the
 * state. Each re-run (applyCondition, showAll, setOrder, reorder) saves the state, builds a
 * statement with singleTableStatement or, in multi-table mode, joinStatement on the current SQL,
 * and passes it to run. run opens it and, on failure, restores the earlier statement and state.
 * The record count is reported through whenCounted, either at once or when the data set later
 * signals it.
 */
#include "runtime/query/mainquery.h"

#include "common/dataset.h"
#include "common/errors.h"
#include "common/prompts.h"

namespace tess::query {

QString recordCountText(int count)
{
    return QStringLiteral("当前数据库记录总数为") + QString::number(count) + QStringLiteral("个！   ");
}

void showError(QWidget* parent, const Error& e)
{
    message(parent, e.text(), QStringLiteral("错误   "), Buttons::Ok, Icon::Error);
}

QString singleTableStatement(const QString& source, const QString& condition, const QString& order)
{
    QStringList lines{QStringLiteral("Select * From ") + source};
    if (!condition.isEmpty())
        lines << QStringLiteral("where ") + condition;
    if (!order.isEmpty())
        lines << QStringLiteral("order by ") + order;
    return lines.join(QLatin1Char('\n'));
}

QString joinStatement(const QString& current, const QString& condition, const QString& order)
{
    // Example: a join ending "WHERE (a1.订单号=a2.订单号)" with condition "a2.数量>5" gives "WHERE
    // (a1.订单号=a2.订单号) and a2.数量>5". Conditions add up on the SQL itself, since each call starts
    // from the current statement.
    QStringList lines = current.split(QLatin1Char('\n'));
    lines.removeIf([](const QString& l) { return l.trimmed().startsWith(QLatin1String("order by"), Qt::CaseInsensitive); });
    // takeAt(2) moves the third line out so it can be put back after any other lines, then the
    // order line goes last.
    QString where = lines.size() > 2 ? lines.takeAt(2) : QString();
    // A join of one table has no WHERE line until its first condition.
    if (!condition.isEmpty())
        where = where.isEmpty() ? QStringLiteral("WHERE ") + condition : where + QStringLiteral(" and ") + condition;
    if (!where.isEmpty())
        lines << where;
    if (!order.isEmpty())
        lines << QStringLiteral("order by ") + order;
    return lines.join(QLatin1Char('\n'));
}

MainQuery::MainQuery(DataSet* adoQuery1, QObject* parent) : QObject(parent), ds(adoQuery1) {}

void MainQuery::tableOpened(const QString& table, const QString& defaultOrder)
{
    h = HeldQuery();
    tieBreak.clear();
    h.source = table;
    h.defaultOrder = defaultOrder;
}

void MainQuery::openSource(const QString& sort)
{
    ds->close();
    if (h.multiTable) {
        // The join stays, with the conditions and order gathered on it.
        ds->setSql(joinStatement(ds->sql(), QString(), joinOrder(h.order)));
        ds->setSort(QString());
    } else {
        ds->setSql(QStringLiteral("Select * From ") + h.source);
        ds->setSort(sort);
    }
    ds->open();
    whenCounted([this](int n) { emit recordCountChanged(n); });
}

// The count of a big result arrives after its first page is shown.
void MainQuery::whenCounted(const std::function<void(int)>& fn)
{
    // A negative count means not yet known; the held count stays 0 until the signal arrives.
    const int n = ds->knownCount();
    h.recordCount = std::max(n, 0);
    if (n >= 0) {
        fn(n);
        return;
    }
    // Dropping any pending connection means only the latest callback receives a late count.
    disconnect(countConnection);
    countConnection = connect(ds, &DataSet::recordCountKnown, this, [this, fn](int known) {
        disconnect(countConnection);
        h.recordCount = known;
        fn(known);
    });
}

bool MainQuery::run(const QString& statement, Sort sort, const HeldQuery& before)
{
    const QString previousSql = ds->sql();
    // The table name is used for restoring only when the data set had no SQL.
    const QString previousTable = previousSql.isEmpty() ? ds->tableName() : QString();
    const QString previousSort = ds->sort();
    const bool wasActive = ds->active();
    // Only Sort::Default applies a sort, and then only the table's default order.
    const QString sortText = sort == Sort::Default ? h.defaultOrder : QString();

    ds->close();
    ds->setSql(statement);
    ds->setSort(sortText);
    QString failure;
    try {
        ds->open();
        return true;
    } catch (const Error& e) {
        failure = e.text();
    }
    // The retry without a sort is only worth making when a sort was set.
    if (!sortText.isEmpty()) {
        // The statement may be fine and the default order name a field the
        // result does not have: show the records unsorted. A join's result
        // is not the table, so its missing sort fields are not worth a word.
        ds->setSort(QString());
        try {
            ds->open();
            if (!h.multiTable)
                showError(messageParent, Error(failure));
            return true;
        } catch (const Error& e) {
            failure = e.text();
        }
    }
    // The held state goes back to what the caller saved before it changed anything.
    h = before;
    if (previousTable.isEmpty())
        ds->setSql(previousSql);
    else
        ds->setTableName(previousTable);
    ds->setSort(previousSort);
    // The old statement is reopened only if it was open before.
    if (wasActive) {
        try {
            ds->open();
        } catch (const Error&) {
            // What opened a moment ago no longer does; the error below says why.
        }
    }
    showError(messageParent, Error(failure));
    return false;
}

void MainQuery::counted(bool refreshPageView, bool warnWhenEmpty)
{
    whenCounted([this](int n) {
        emit recordCountChanged(n);
        emit statusText(recordCountText(n));
    });
    if (refreshPageView)
        emit pageViewRefresh();
    if (warnWhenEmpty && ds->isEmpty())
        warning(messageParent, QStringLiteral("数据库中没有您要查找的记录  "));
}

bool MainQuery::openJoin(const QString& join, const QString& tieBreakTerms)
{
    const HeldQuery before = h;
    h.multiTable = true;
    // The table's default order names the table's columns, not the join's.
    h.defaultOrder.clear();
    if (!run(join, Sort::None, before))
        return false;
    // The tie-break terms are stored only once the join has opened.
    tieBreak = tieBreakTerms;
    counted(true, false);
    return true;
}

QString MainQuery::joinOrder(const QString& order) const
{
    if (order.isEmpty() || tieBreak.isEmpty())
        return order;
    // Columns the order already names are left out.
    QStringList ordered;
    // Example: order "a1.客户名称 desc" and tie-break "a1.订单号,a1.客户名称" give "a1.客户名称 desc,a1.订单号". The
    // first word of each term is compared in lower case.
    for (const QString& term : order.split(QLatin1Char(',')))
        ordered << term.trimmed().section(QLatin1Char(' '), 0, 0).toLower();
    QStringList terms{order};
    for (const QString& t : tieBreak.split(QLatin1Char(',')))
        if (!ordered.contains(t.toLower()))
            terms << t;
    return terms.join(QLatin1Char(','));
}

bool MainQuery::applyCondition(const QString& condition, bool refreshPageView)
{
    // This overload keeps the held order text.
    return applyCondition(condition, h.order, refreshPageView);
}

bool MainQuery::applyCondition(const QString& condition, const QString& order, bool refreshPageView)
{
    const HeldQuery before = h;
    h.condition = condition;
    h.order = order;
    const QString statement = h.multiTable ? joinStatement(ds->sql(), condition, joinOrder(order))
                                           : singleTableStatement(h.source, condition, order);
    // With no order text, the table's default order sorts the result.
    if (!run(statement, order.isEmpty() ? Sort::Default : Sort::None, before))
        return false;
    counted(refreshPageView, true);
    return true;
}

bool MainQuery::showAll()
{
    const HeldQuery before = h;
    QString statement;
    if (h.multiTable) {
        // Every condition applied so far already sits on the join's WHERE
        // line; adding the held one again would only repeat it.
        statement = joinStatement(ds->sql(), QString(), QString());
    } else {
        // In multi-table mode h.condition is kept; only a single table clears it.
        h.condition.clear();
        statement = singleTableStatement(h.source, QString(), QString());
    }
    if (!run(statement, Sort::Default, before))
        return false;
    counted(true, false);
    return true;
}

bool MainQuery::setOrder(const QString& order)
{
    // An empty order only clears the held text. Nothing re-runs, and the result is true.
    if (order.isEmpty()) {
        h.order.clear();
        return true;
    }
    const HeldQuery before = h;
    h.order = order;
    const QString statement = h.multiTable ? joinStatement(ds->sql(), QString(), joinOrder(order))
                                           : singleTableStatement(h.source, h.condition, order);
    return run(statement, Sort::None, before);
}

bool MainQuery::reorder()
{
    const HeldQuery before = h;
    const QString statement = h.multiTable ? joinStatement(ds->sql(), QString(), joinOrder(h.order))
                                           : singleTableStatement(h.source, h.condition, h.order);
    return run(statement, h.order.isEmpty() ? Sort::Default : Sort::None, before);
}

} // namespace tess::query
