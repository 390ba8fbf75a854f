/*
 * Evaluates a slot's formula fields for the current record by letting the engine do the
 * arithmetic. evaluateFormulas first writes pending input, then copies that one record into a
 * scratch table through Scratch. It runs each key's expression as an UPDATE on that copy and reads
 * all results back in one SELECT. Then it sets them into the record and posts it. Scratch drops
 * any leftover table when it is built and again when it is destroyed, so the scratch table exists
 * only inside the inner block. resultFor turns each engine value into the field's own kind before
 * it is set.
 */
#include "runtime/rules/formulas.h"

#include <cmath>
#include <optional>

#include "common/dataset.h"
#include "runtime/rules/rulesql.h"

namespace tess::rules {

QStringList formulaKeys(const IniFile& ini, const QString& section)
{
    return ini.readSection(section);
}

namespace {

// The scratch table: a TEMP table, seen only by this connection, so that
// two users evaluating at once never meet in it.
struct Scratch {
    Connection& c;
    QString name;
    explicit Scratch(Connection& conn) : c(conn)
    {
        // The name that drop's default branch looks for in tempdb starts with "#"; the other
        // engines use a plain name that copy creates as a TEMP table.
        name = c.kind() == EngineKind::ODBC ? QStringLiteral("#tess_formula") : QStringLiteral("tess_formula");
        // Dropping first clears a table left by an earlier evaluation on this connection, so copy
        // does not fail on an existing name.
        drop();
    }
    ~Scratch()
    {
        // A destructor must not throw, so a failed drop is swallowed and an Error already on its
        // way out is not replaced.
        try {
            drop();
        } catch (...) {
        }
    }
    void drop()
    {
        switch (c.kind()) {
        case EngineKind::SQLite: c.exec(QStringLiteral("DROP TABLE IF EXISTS temp.tess_formula")); break;
        case EngineKind::PostgreSQL: c.exec(QStringLiteral("DROP TABLE IF EXISTS pg_temp.tess_formula")); break;
        default: c.exec(QStringLiteral("IF OBJECT_ID('tempdb..#tess_formula') IS NOT NULL DROP TABLE #tess_formula")); break;
        }
    }
    void copy(const QString& table, const QString& where, const QVariantList& binds)
    {
        if (c.kind() == EngineKind::ODBC)
            c.exec(QStringLiteral("SELECT * INTO #tess_formula FROM ") + table + where, binds);
        else
            c.exec(QStringLiteral("CREATE TEMP TABLE tess_formula AS SELECT * FROM ") + table + where, binds);
    }
};

QVariant resultFor(const DataSet& ds, int field, const QVariant& v)
{
    // A NULL result clears the field instead of being converted.
    if (v.isNull() || !v.isValid())
        return {};
    const FieldKind k = ds.fieldKind(field);
    // Integer fields round to nearest with halves away from zero: 2.5 becomes 3 and -2.5 becomes
    // -3.
    if (isIntegerKind(k))
        return qlonglong(std::llround(v.toDouble()));
    if (isNumericKind(k))
        return v.toDouble();
    if (isTextKind(k))
        return v.typeId() == QMetaType::Double ? numberText(v, ds.fieldName(field)) : v.toString();
    return DataSet::convertText(v.toString(), k);
}

} // namespace

void evaluateFormulas(DataSet& ds, const QString& table, const QStringList& keys, const IniFile& ini,
                      const QString& section)
{
    Connection* c = ds.connection();
    // With no connection, a closed set or no keys, nothing is done, not even the post.
    if (!c || !ds.active() || keys.isEmpty())
        return;
    // Pending input goes to the database first.
    if (ds.state() != DataSetState::Browse)
        ds.post();
    // After the post, a set with no current record has nothing to evaluate.
    if (ds.recNo() <= 0)
        return;
    // bareName throws for a table name that cannot stand bare, before anything is copied.
    const QString source = bareName(table);
    // The current record, by the identity the set read it with.
    QString where;
    QVariantList binds;
    // A nonzero row id selects the record by the engine's row identity, written as a literal;
    // otherwise the first field serves as the key and is bound as a parameter.
    if (ds.rowId() != 0) {
        where = QStringLiteral(" WHERE ") + c->dialect().rowId + QStringLiteral(" = ") + c->rowIdLiteral(ds.rowId());
    } else {
        where = QStringLiteral(" WHERE ") + ds.fieldName(0) + QStringLiteral("=?");
        binds << c->toEngine(ds.value(0), ds.fieldKind(0));
    }
    QStringList done;
    QList<QVariant> results;
    std::optional<Error> failure;
    {
        // The scratch table lives only in this block, and its destructor drops it before the
        // results are written back through the set.
        Scratch scratch(*c);
        scratch.copy(source, where, binds);
        for (const QString& key : keys) {
            // Each expression is read afresh from the section, so an edited formula takes effect
            // without reopening the table.
            const QString expression = ini.readString(section, key).trimmed();
            if (expression.isEmpty())
                continue;
            try {
                const QString field = bareName(key);
                // Looking the field up in the set makes a key the set does not have fail here,
                // before its UPDATE runs.
                ds.field(field);
                // Each UPDATE sees the columns set by earlier keys, so a later formula can use an
                // earlier result.
                c->exec(QStringLiteral("UPDATE ") + scratch.name + QStringLiteral(" SET ") + field + QLatin1Char('=')
                        + expression);
                done << field;
            } catch (const Error& e) {
                // The first failing key stops the loop; its Error is kept and thrown only after
                // the earlier results are written.
                failure = e;
                break;
            }
        }
        if (!done.isEmpty()) {
            QSqlQuery q = c->select(QStringLiteral("SELECT ") + done.join(QLatin1Char(',')) + QStringLiteral(" FROM ")
                                    + scratch.name);
            // The scratch holds at most the one copied row; if the copy found none, results stays
            // empty and nothing is written.
            if (q.next())
                for (int i = 0; i < done.size(); ++i)
                    results << q.value(i);
        }
    }
    if (!results.isEmpty()) {
        // Writing through edit and post lets the set's save rules run on the results.
        ds.edit();
        try {
            for (int i = 0; i < done.size() && i < results.size(); ++i) {
                const int f = ds.field(done.at(i));
                ds.setValue(f, resultFor(ds, f, results.at(i)));
            }
            ds.post();
        } catch (...) {
            // The results stay in the record for the user to write or drop.
            throw;
        }
    }
    if (failure)
        throw *failure;
}

} // namespace tess::rules
