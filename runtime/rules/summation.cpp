/*
 * Computes child-record sums and writes them into the current parent record. summationValues reads
 * the summation section and the master-detail relation, then runs one grouped SUM query per
 * configured field, filtered by the parent's key. summarize takes the parent table's write lock
 * and obtains those sums. It puts the parent record into edit state, converts each sum to its
 * target field's kind with sumFor, and posts. On failure it either cancels the edit or restores
 * the prior values, then rethrows.
 */
#include "runtime/rules/summation.h"

#include <cmath>

#include "common/dataset.h"
#include "runtime/rules/rulesql.h"

namespace tess::rules {

QList<std::pair<QString, QVariant>> summationValues(Connection& c, const IniFile& ini, const QString& system,
                                                    const QString& child, const QString& parent, const DataSet& parentDs)
{
    QList<std::pair<QString, QVariant>> out;
    // For example, system "S", child "C" and parent "P" read the section "SCPSummationField".
    const QString section = system + child + parent + QStringLiteral("SummationField");
    const QStringList keys = ini.readSection(section);
    if (keys.isEmpty())
        return out;
    // The relation reads "parentField>childField". The part before '>' names the parent field that
    // holds the key, and the part after it names the child key column.
    const QString relation = ini.readString(system + parent + QStringLiteral("AssoTable"), child);
    const int gt = relation.indexOf(QLatin1Char('>'));
    // With no '>' or no current parent record, no sums are produced at all.
    if (gt < 0 || parentDs.recNo() <= 0)
        return out;
    const QString table = bareName(child);
    const ColumnInfo childKey = columnOf(c, table, bareName(relation.mid(gt + 1)));
    const int parentKey = parentDs.field(relation.left(gt).trimmed());
    // The key compares as a value of the child key's kind, bound.
    const QVariant key = c.toEngine(valueAs(parentDs, parentKey, childKey.kind), childKey.kind);
    for (const QString& f : keys) {
        const QString m = ini.readString(section, f).trimmed();
        if (m.isEmpty())
            continue;
        const QString field = bareName(f);
        const QString target = bareName(m);
        QVariant sum;
        // A null key skips the query but still appends the target with an empty sum, so each
        // non-empty entry yields exactly one pair.
        if (!key.isNull()) {
            QSqlQuery q = c.select(QStringLiteral("SELECT ") + childKey.name + QStringLiteral(",SUM(") + field
                                       + QStringLiteral(") AS ") + target + QStringLiteral(" FROM ") + table
                                       + QStringLiteral(" WHERE ") + childKey.name + QStringLiteral("=? GROUP BY ")
                                       + childKey.name,
                                   {key});
            // A parent with no matching children returns no group row, so its sum stays empty.
            if (q.next())
                sum = q.value(1);
        }
        out.append({target, sum});
    }
    return out;
}

namespace {

// For integer kinds the sum is rounded half away from zero, so 2.5 gives 3 and -2.5 gives -3.
// Other numeric kinds take the double as is. Any other kind goes through numberText and is
// converted as text.
QVariant sumFor(const DataSet& ds, int field, const QVariant& sum)
{
    if (sum.isNull() || !sum.isValid())
        return {};
    const FieldKind k = ds.fieldKind(field);
    if (isIntegerKind(k))
        return qlonglong(std::llround(sum.toDouble()));
    if (isNumericKind(k))
        return sum.toDouble();
    return DataSet::convertText(numberText(sum, ds.fieldName(field)), k);
}

} // namespace

void summarize(const IniFile& ini, const QString& system, const QString& child, const QString& parent, DataSet& parentDs)
{
    Connection* c = parentDs.connection();
    // No connection, a closed set or no current record means nothing is written.
    if (!c || !parentDs.active() || parentDs.recNo() <= 0)
        return;
    c->withWriteLock(bareName(parent), [&] {
        const auto sums = summationValues(*c, ini, system, child, parent, parentDs);
        if (sums.isEmpty())
            return;
        // The prior state decides how a failure is undone: a record that was browsing can simply
        // be cancelled.
        const bool wasEditing = parentDs.state() != DataSetState::Browse;
        QList<std::pair<int, QVariant>> before;
        try {
            parentDs.edit();
            for (const auto& [name, sum] : sums) {
                const int f = parentDs.field(name);
                // Each field's old value is saved before it is overwritten, so a failure can put
                // it back.
                before.append({f, parentDs.value(f)});
                parentDs.setValue(f, sumFor(parentDs, f, sum));
            }
            parentDs.post();
        } catch (...) {
            // A record that was browsing is cancelled outright. One already in edit gets the saved
            // values back in reverse order, so what the user typed stays. Either way the error is
            // rethrown.
            if (!wasEditing) {
                parentDs.cancel();
            } else {
                for (auto it = before.crbegin(); it != before.crend(); ++it)
                    parentDs.setValue(it->first, it->second);
            }
            throw;
        }
    });
}

} // namespace tess::rules
