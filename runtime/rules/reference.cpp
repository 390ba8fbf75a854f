/*
 * Resolves reference and homology fields from the ini. Section names are built by joining system,
 * table and a suffix. In each section a key names a target field and its value names the source
 * field. copyField moves one value between two sets through valueAs, so the target gets a value of
 * its own kind.
 */
#include "runtime/rules/reference.h"

#include "common/dataset.h"
#include "runtime/rules/rulesql.h"

namespace tess::rules {

QString referenceTable(const IniFile& ini, const QString& system, const QString& subject, const QString& field)
{
    const QString section = system + subject + QStringLiteral("OrientationField");
    // Keys match the field without regard to case; the first match wins, and an unmatched field
    // gives empty text.
    for (const QString& k : ini.readSection(section))
        if (k.compare(field, Qt::CaseInsensitive) == 0)
            return ini.readString(section, k).trimmed();
    return {};
}

namespace {

// to's field t takes from's field f as a value of t's kind.
void copyField(const DataSet& from, const QString& f, DataSet& to, const QString& t)
{
    const int target = to.field(t);
    const int source = from.field(f);
    to.setValue(target, valueAs(from, source, to.fieldKind(target)));
}

} // namespace

void copyCitation(const IniFile& ini, const QString& system, const QString& subject, const QString& object,
                  const DataSet& picked, DataSet& subjectDs)
{
    const QString section = system + subject + object + QStringLiteral("CitationField");
    const QStringList keys = ini.readSection(section);
    // With no mapping or no picked record, the subject record is left untouched and is not put
    // into edit state.
    if (keys.isEmpty() || picked.recNo() <= 0)
        return;
    subjectDs.edit();
    for (const QString& k : keys)
        copyField(picked, ini.readString(section, k).trimmed(), subjectDs, k);
}

bool quantityAllowsPick(const IniFile& ini, const QString& system, const QString& subject, const QString& object,
                        const DataSet& picked)
{
    const QString value = ini.readString(system + subject + QStringLiteral("AllayField1"), object);
    if (value.trimmed().isEmpty())
        return true;
    // Only the text before the first ">" names the quantity field: "Qty>0" gives "Qty".
    const QString field = value.section(QLatin1Char('>'), 0, 0).trimmed();
    const int f = picked.field(field);
    if (picked.recNo() <= 0 || picked.isNull(f))
        return false;
    // A quantity of 0 or below refuses the pick.
    return numberText(picked, f).toDouble() > 0;
}

QStringList homologyKeys(const IniFile& ini, const QString& system, const QString& detail)
{
    return ini.readSection(system + detail + QStringLiteral("HomologyField"));
}

void copyHomology(const IniFile& ini, const QString& system, const QString& detail, const QStringList& keys,
                  const DataSet& master, DataSet& detailDs)
{
    if (!master.active() || master.recNo() <= 0)
        return;
    const QString section = system + detail + QStringLiteral("HomologyField");
    for (const QString& k : keys) {
        const QString m = ini.readString(section, k).trimmed();
        // An empty mapping skips the key instead of failing the copy.
        if (!m.isEmpty())
            copyField(master, m, detailDs, k);
    }
}

} // namespace tess::rules
