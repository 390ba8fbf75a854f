/*
 * Finds field values of a record that another record of its table already holds, and picks default
 * sort orders. loadWatchList turns the RepeatName section into markers against the set's field
 * names. DuplicateWatch::load keeps those markers per data set and indexes the watched fields.
 * check shows a message for each repeated field that repeatedFields finds.
 */
#include "runtime/rules/duplicates.h"

#include "common/dataset.h"
#include "common/prompts.h"
#include "common/sqltext.h"
#include "runtime/rules/autonumber.h"

namespace tess::rules {

WatchList loadWatchList(const IniFile& ini, const QString& table, const QStringList& fieldNames)
{
    WatchList w;
    for (const QString& key : ini.readSection(table + QStringLiteral("RepeatName")))
        for (const QString& f : fieldNames) {
            const bool match = f.compare(key, Qt::CaseInsensitive) == 0;
            w.markers << (match ? f : QStringLiteral("0"));
            w.active = w.active || match;
        }
    return w;
}

QStringList repeatedFields(Connection& c, const QString& table, const WatchList& watch, DataSet& ds)
{
    QStringList repeated;
    if (!watch.active)
        return repeated;
    QString why;
    if (!sql::isBareIdentifier(table, &why))
        throw Error(QStringLiteral("“%1”不能用作表名：%2").arg(table, why));
    for (const QString& field : watch.markers) {
        if (field == QLatin1String("0"))
            continue;
        const int f = ds.field(field);
        const FieldKind kind = ds.fieldKind(f);
        QVariant value;
        // Text fields are compared by their text even when it is empty, while a null non-text
        // value is never counted as repeated.
        if (isTextKind(kind))
            value = ds.text(f);
        else if (ds.isNull(f))
            continue;
        else
            value = c.toEngine(ds.value(f), kind);
        const QString name = ds.fieldName(f);
        // Outside ODBC the count stops at 2. A count above 1 marks the field, which takes the
        // record being checked to be one of the matching rows.
        const QString text = QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 AS x FROM ") + table + QStringLiteral(" WHERE ") + name
                             + (c.kind() == EngineKind::ODBC ? QStringLiteral("=?) tess_d") : QStringLiteral("=? LIMIT 2) tess_d"));
        if (c.scalar(text, {value}).toInt() > 1)
            repeated << field;
    }
    return repeated;
}

void DuplicateWatch::load(DataSet* ds, const QString& table, const IniFile& ini)
{
    Slot s;
    s.table = table;
    s.watch = loadWatchList(ini, table, ds->fieldNames());
    if (ds->connection())
        for (const QString& f : s.watch.markers)
            if (f != QLatin1String("0"))
                ensureFieldIndex(*ds->connection(), table, f);
    held.insert(ds, s);
}

QStringList DuplicateWatch::repeated(DataSet& ds) const
{
    const auto it = held.constFind(&ds);
    if (it == held.cend() || !it->watch.active)
        return {};
    return repeatedFields(*ds.connection(), it->table, it->watch, ds);
}

void DuplicateWatch::check(DataSet& ds, QWidget* parent)
{
    for (const QString& field : repeated(ds))
        message(parent, QStringLiteral("'") + field + QStringLiteral("' 字段值重复!  "), QStringLiteral("提示信息   "));
}

QString defaultOrder(const IniFile& ini, const QString& table, const QString& firstField, FieldKind firstKind)
{
    // An auto-increment first field comes first, then the table's key in the OrderField section,
    // then the numbered field ascending; otherwise the order is empty.
    if (firstKind == ftAutoInc && !firstField.isEmpty())
        return firstField;
    const QString order = ini.readString(QStringLiteral("OrderField"), table, QString());
    if (!order.isEmpty())
        return order;
    const NumberRule numbered = loadNumberRule(ini, table);
    return numbered.active() ? numbered.field + QStringLiteral(" ASC") : QString();
}

QString orderText(const QList<OrderChoice>& choices)
{
    QStringList parts;
    for (const OrderChoice& c : choices)
        parts << c.field + (c.ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
    return parts.join(QLatin1Char(','));
}

} // namespace tess::rules
