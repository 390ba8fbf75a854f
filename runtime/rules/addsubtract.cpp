/*
 * Carries a saved record's field values into fields of records in other tables, as the Add and
 * Allay sections of the rule file direct. AddSubtract::load keeps each data set's key lists and
 * indexes the object key columns. apply, called while the record is written, runs propagate for
 * the add keys, then for the subtract keys. propagate turns each key's "table.field" target into a
 * propagateKey call. propagateKey holds the object table's write lock while it moves the
 * difference between the record's current and old value onto the object record found by the key,
 * or inserts that record.
 */
#include "runtime/rules/addsubtract.h"

#include <map>

#include "common/dataset.h"
#include "runtime/rules/autonumber.h"
#include "runtime/rules/rulesql.h"

namespace tess::rules {

QString sectionSuffix(Direction d, const QString& part)
{
    // Subtract sections use the word "Allay": Subtract with "Field" gives "AllayField", and Add
    // with "KeyField" gives "AddKeyField".
    return (d == Direction::Add ? QStringLiteral("Add") : QStringLiteral("Allay")) + part;
}

namespace {

// One key: the object record found by the subject's key value gets the
// difference, or is created with the subject's same fields and the value.
void propagateKey(Connection& c, const IniFile& ini, const QString& system, const QString& subject, Direction dir,
                  const QString& object, const QString& objectField, const QString& field, const DataSet& ds)
{
    // The key setting reads "subjectField>objectField": the text before the first '>' names the
    // subject's field, and the rest names the object table's key column.
    const QString keyValue = ini.readString(system + subject + sectionSuffix(dir, QStringLiteral("KeyField")), object);
    const int gt = keyValue.indexOf(QLatin1Char('>'));
    if (gt < 0)
        throw Error(QStringLiteral("没有设置“%1”与“%2”的关联字段！  ").arg(subject, object));
    const QString obj = bareName(object);
    const QString of = bareName(objectField);
    const int subjectKey = ds.field(keyValue.left(gt).trimmed());
    const ColumnInfo objectKey = columnOf(c, obj, bareName(keyValue.mid(gt + 1)));
    // The object field's column is looked up as well, though only the key column's info is kept.
    columnOf(c, obj, of);
    const int f = ds.field(field);
    const QString now = numberText(ds, f);
    // The subject's key value is read as the object key column's kind and converted for the
    // engine, so that it binds to the WHERE comparison as that column's type.
    const QVariant key = c.toEngine(valueAs(ds, subjectKey, objectKey.kind), objectKey.kind);
    const QString where = QStringLiteral(" WHERE ") + objectKey.name + QStringLiteral("=?");
    const QString sign = dir == Direction::Add ? QStringLiteral("+") : QStringLiteral("-");
    const QString back = dir == Direction::Add ? QStringLiteral("-") : QStringLiteral("+");
    auto exists = [&](const QVariant& k) {
        // ODBC counts every matching row, while the other engines count at most one through LIMIT
        // 1 in a derived table; either way a result above 0 means the record exists.
        const QString probe = c.kind() == EngineKind::ODBC
                                  ? QStringLiteral("SELECT COUNT(*) FROM ") + obj + where
                                  : QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 AS x FROM ") + obj + where
                                        + QStringLiteral(" LIMIT 1) tess_o");
        return c.scalar(probe, {k}).toInt() > 0;
    };
    // OF = OF + now - before (add) or OF - now + before (subtract).
    auto change = [&](const QVariant& k, const QString& plus, const QString& minus) {
        // Both amounts are bound parameters and a NULL target counts as 0. For an add with OF 100,
        // now 30 and before 10, the result is 100+30-10 = 120.
        c.exec(QStringLiteral("UPDATE ") + obj + QStringLiteral(" SET ") + of + QStringLiteral("=COALESCE(") + of
                   + QStringLiteral(",0)") + sign + numberMark() + back + numberMark() + where,
               {plus, minus, k});
    };

    // The existence probe, the update and the insert all run inside this one lock, so they see the
    // same state of the object table.
    c.withWriteLock(obj, [&] {
        // A record moved to another key takes its old value back from the
        // object record of its old key first.
        QString before = numberText(ds.oldValue(f), ds.fieldName(f));
        // Only an edited record can have moved to another key; a new record keeps before as its
        // old value.
        if (ds.state() == DataSetState::Edit) {
            const QVariant oldKey = ds.oldValue(subjectKey);
            // The old key is converted the way the new one was (text keys through their display
            // text) so that the two compare; a null old key stays null.
            const QVariant oldEngine = oldKey.isNull() ? QVariant() : c.toEngine(
                isTextKind(objectKey.kind) ? QVariant(DataSet::displayText(oldKey, ds.fieldKind(subjectKey)))
                                           : oldKey, objectKey.kind);
            // When the key changed, change(old, 0, before) takes the whole old value off the old
            // object record (for an add with before 10 that is OF+0-10). before then becomes 0, so
            // the new key's record receives all of now.
            if (oldEngine != key) {
                if (!oldEngine.isNull() && before != QLatin1String("0") && exists(oldEngine))
                    change(oldEngine, QStringLiteral("0"), before);
                before = QStringLiteral("0");
            }
        }
        // An existing object record gets only the difference, and nothing at all when the value is
        // unchanged.
        if (exists(key)) {
            if (now != before)
                change(key, now, before);
            return;
        }
        // A new object record: its same fields from the subject record, then
        // the propagated value (a subtraction stores it negated).
        std::map<QString, std::pair<QString, QVariant>> values;   // lower-case column -> name, value
        // Each key of this section is a subject field and its value is an object column. The map
        // is keyed by lower-case column name, so a column named twice keeps the last value read.
        const QString same = system + subject + obj + sectionSuffix(dir, QStringLiteral("SameField"));
        for (const QString& sf : ini.readSection(same)) {
            const ColumnInfo col = columnOf(c, obj, bareName(ini.readString(same, sf)));
            values[col.name.toLower()] = {col.name, c.toEngine(valueAs(ds, ds.field(sf), col.kind), col.kind)};
        }
        QStringList cols, marks;
        QVariantList binds;
        for (const auto& [lower, nv] : values) {
            // The propagated field is skipped here because it is always appended last, even when a
            // same-field rule targets it.
            if (lower == of.toLower())
                continue;
            cols << nv.first;
            marks << QStringLiteral("?");
            binds << nv.second;
        }
        cols << of;
        // The new record gets 0+now or 0-now, so a subtraction stores the negated amount; before
        // plays no part in an insert.
        marks << QStringLiteral("0") + sign + numberMark();
        binds << now;
        c.exec(QStringLiteral("INSERT INTO ") + obj + QStringLiteral(" (") + cols.join(QLatin1Char(','))
                   + QStringLiteral(") VALUES (") + marks.join(QLatin1Char(',')) + QLatin1Char(')'),
               binds);
    });
}

} // namespace

// Keys are applied in list order; a throw from one key stops the keys after it.
void propagate(Connection& c, const IniFile& ini, const QString& system, const QString& subject, Direction dir,
               const QStringList& keys, const DataSet& ds)
{
    const QString section = system + subject + sectionSuffix(dir, QStringLiteral("Field"));
    for (int i = 0; i < keys.size(); ++i) {
        const QString target = ini.readString(section, keys.at(i));
        if (target.isEmpty())
            return;   // an unfinished rule ends the list
        // The target is split at its first dot: "Stock.Qty" gives object table "Stock" and field
        // "Qty".
        const int dot = target.indexOf(QLatin1Char('.'));
        if (dot < 0)
            throw Error(QStringLiteral("“%1”不是“表.字段”的形式！  ").arg(target));
        propagateKey(c, ini, system, subject, dir, target.left(dot).trimmed(), target.mid(dot + 1).trimmed(), keys.at(i),
                     ds);
    }
}

// The key lists are stored even without a connection; only the index creation below needs one.
void AddSubtract::load(DataSet* ds, const QString& system, const QString& table, const IniFile& ini)
{
    Slot s;
    s.system = system;
    s.table = table;
    s.addKeys = ini.readSection(system + table + QStringLiteral("AddField"));
    s.allayKeys = ini.readSection(system + table + QStringLiteral("AllayField"));
    held.insert(ds, s);
    // Each save looks the object record up by its key: an index keeps that
    // quick on a big object table.
    if (!ds->connection())
        return;
    for (Direction d : {Direction::Add, Direction::Subtract}) {
        const QString section = system + table + sectionSuffix(d, QStringLiteral("Field"));
        for (const QString& k : ini.readSection(section)) {
            // Each target's table name and the column after '>' in its key setting choose the
            // index. Targets whose key setting lacks '>' are skipped here and fail in propagateKey
            // when they run.
            const QString object = ini.readString(section, k).section(QLatin1Char('.'), 0, 0).trimmed();
            const QString key = ini.readString(system + table + sectionSuffix(d, QStringLiteral("KeyField")), object);
            if (!object.isEmpty() && key.contains(QLatin1Char('>')))
                ensureFieldIndex(*ds->connection(), object, key.section(QLatin1Char('>'), 1).trimmed());
        }
    }
}

void AddSubtract::apply(DataSet& ds, const IniFile& ini)
{
    const auto it = held.constFind(&ds);
    // A set that was never loaded, or that has no connection, propagates nothing.
    if (it == held.cend() || !ds.connection())
        return;
    const Slot s = *it;
    // Adds run before subtracts, so a throw in the add pass skips the subtract pass.
    propagate(*ds.connection(), ini, s.system, s.table, Direction::Add, s.addKeys, ds);
    propagate(*ds.connection(), ini, s.system, s.table, Direction::Subtract, s.allayKeys, ds);
}

} // namespace tess::rules
