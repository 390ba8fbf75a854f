#pragma once
// Summation: fields of a parent record hold the sums of fields over its child
// records ([system+child+parent+"SummationField"], child field = parent field),
// the two tied by the master-detail relation [system+parent+"AssoTable"].
#include <QList>
#include <QString>
#include <QVariant>
#include <utility>

#include "common/connection.h"
#include "common/inifile.h"

namespace tess {
class DataSet;
}

namespace tess::rules {

// The sums for the parent's current record, parent field -> sum, in section
// order: one "SELECT CK,SUM(F) AS M FROM child WHERE CK=? GROUP BY CK" per
// key with the parent's key value bound as a value of the child key's kind
// (a date compares as a date). A parent without children gets empty sums.
// Empty when the section or the relation is missing.
QList<std::pair<QString, QVariant>> summationValues(Connection& c, const IniFile& ini, const QString& system,
                                                    const QString& child, const QString& parent, const DataSet& parentDs);

// Writes the sums into the parent's current record through the parent set
// (so that its save rules run), together with what the user typed into it.
// Runs under the parent table's write lock, joining a write in progress. A
// failure leaves the parent as it was (its typed values kept) and is thrown.
void summarize(const IniFile& ini, const QString& system, const QString& child, const QString& parent, DataSet& parentDs);

} // namespace tess::rules
