#pragma once
// Add/subtract propagation: saving a record of a subject table adds its value
// of a field to (or subtracts it from) a field of the matching record of an
// object table, creating that record when it is missing. Editing a saved
// record applies only the difference from the value it had when the edit
// began.
#include <QHash>
#include <QStringList>
#include <QVariant>

#include "common/connection.h"
#include "common/inifile.h"

namespace tess {
class DataSet;
}

namespace tess::rules {

enum class Direction { Add, Subtract };

// Section names of a direction: "AddField", "AddKeyField", "AddSameField" or
// the "Allay" ones.
QString sectionSuffix(Direction d, const QString& part);

// Applies the keys of [system+subject+"AddField"] (or "AllayField"), in key
// order, for the record ds is writing: the difference between its values and
// the values it has in the database (DataSet::oldValue; none for a new record,
// and an empty value counts as 0). Call it while the record is written. Each
// object table is changed under its write lock, so two users never lose an
// update nor create the same object record twice. Throws on the first
// failing key; the caller's transaction then takes back what ran before it.
void propagate(Connection& c, const IniFile& ini, const QString& system, const QString& subject, Direction dir,
               const QStringList& keys, const DataSet& ds);

// The add/subtract settings of the table slots. The old value of a key is
// the value the record has in the database when it is written, not one
// remembered when its edit began: a record read again after another user's
// change then adds only its own difference.
class AddSubtract {
public:
    // After a slot's table opens: its key lists.
    void load(DataSet* ds, const QString& system, const QString& table, const IniFile& ini);
    void forget(DataSet* ds) { held.remove(ds); }
    // While the record is written: add, then subtract.
    void apply(DataSet& ds, const IniFile& ini);

private:
    struct Slot {
        QString system, table;
        QStringList addKeys, allayKeys;
    };
    QHash<DataSet*, Slot> held;
};

} // namespace tess::rules
