#pragma once
// Formulas: a result field (结果型) computed from other fields of the same
// record by an SQL expression, one key per result field in
// [system+table+"Formula"], evaluated by the engine.
#include <QStringList>

#include "common/inifile.h"

namespace tess {
class DataSet;
}

namespace tess::rules {

// The result fields of a slot's section, in section order (read when the
// slot's table opens).
QStringList formulaKeys(const IniFile& ini, const QString& section);

// Evaluates every formula of the keys, in order, for the current record of
// ds (table `table`): the record is written first, then copied into a
// scratch table private to this connection, where each non-empty expression
// (read afresh from the section) is run as "UPDATE ... SET key=expression",
// so that each sees the results before it; the results are then written
// into the record through the set, so that its save rules run. An expression
// the engine rejects stops the evaluation: the results before it are written,
// then the engine's message is thrown.
void evaluateFormulas(DataSet& ds, const QString& table, const QStringList& keys, const IniFile& ini,
                      const QString& section);

} // namespace tess::rules
