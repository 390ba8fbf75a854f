#pragma once
// The duplicate-value warning of [<table>RepeatName] and the default order of
// [OrderField].
#include <QHash>
#include <QStringList>

#include "common/connection.h"
#include "common/inifile.h"

class QWidget;

namespace tess {
class DataSet;
}

namespace tess::rules {

// For each key of the section, in section order, and each field of the
// table, in field order: the field's name when it is the key, else "0".
struct WatchList {
    QStringList markers;
    bool active = false;   // at least one field matched
};
WatchList loadWatchList(const IniFile& ini, const QString& table, const QStringList& fieldNames);

// The watched fields whose value in the current record of ds is held by more
// than one record of the table, in list order. Text fields compare as text
// (an empty value finds the empty ones); other kinds compare by value, and
// an empty number or date repeats nothing. Throws Error for a watched field
// the set does not have.
QStringList repeatedFields(Connection& c, const QString& table, const WatchList& watch, DataSet& ds);

// The watch lists of the table slots.
class DuplicateWatch {
public:
    void load(DataSet* ds, const QString& table, const IniFile& ini);
    void forget(DataSet* ds) { held.remove(ds); }
    // After a save: warns "'<field>' 字段值重复!  " for each repeated field.
    void check(DataSet& ds, QWidget* parent);
    // The repeated watched fields of the record ds holds (see repeatedFields).
    QStringList repeated(DataSet& ds) const;

private:
    struct Slot {
        QString table;
        WatchList watch;
    };
    QHash<DataSet*, Slot> held;
};

// The order a table is shown in when nobody asked for one: its first field
// when that is of the automatic kind (自动型), else its [OrderField] text,
// else its numbered field ascending; empty for the engine's order.
QString defaultOrder(const IniFile& ini, const QString& table, const QString& firstField, FieldKind firstKind);

// The [OrderField] text of checked fields: "name ASC" or "name DESC", joined
// by ",".
struct OrderChoice {
    QString field;
    bool ascending = true;
};
QString orderText(const QList<OrderChoice>& choices);

} // namespace tess::rules
