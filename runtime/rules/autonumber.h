#pragma once
// Automatic numbering: the [<table>AutoID] rule, the numbers it makes, and
// the numbering of the records the user adds.
//
// A number is PREFIX, a date part (yyyy, yyyymm or yyyymmdd by kind) and a
// zero-padded counter that follows the greatest stored number. The greatest
// number is asked of the engine (ORDER BY the field DESC, first row, helped by
// an index), never by reading the table. A number given when the record was
// added is checked again while the record is written, under the table's
// write lock: when another user stored it meanwhile, the record takes the
// next free one.
#include <QDate>
#include <QHash>
#include <QStringList>
#include <functional>
#include <optional>

#include "common/connection.h"
#include "common/inifile.h"

class QWidget;

namespace tess {
class DataSet;
}

namespace tess::rules {

// The seven numbering kinds, 1 "连续编号" … 7 "年月日分类编号".
const QStringList& numberKindCaptions();

struct NumberRule {
    QString field;    // numbered field; empty: no rule
    QString prefix;
    int kind = 0;     // 1..7; 0 for a value that names no kind (the field is emptied)
    bool active() const { return !field.isEmpty(); }
    bool operator==(const NumberRule&) const = default;
};

// A rule value "KIND" or "PREFIX+KIND", split at the first "+".
NumberRule parseNumberRule(const QString& field, const QString& value);
// The first key of [<table>AutoID]; later keys do not count.
NumberRule loadNumberRule(const IniFile& ini, const QString& table);

// Width of the date part: 0, 4 (yyyy), 6 (yyyymm) or 8 (yyyymmdd).
int datePartWidth(int kind);
QString datePart(int kind, const QDate& day);

// The number that follows a stored one. Kinds 5 to 7 restart the counter
// when the stored date part is not today's; the counter keeps the stored
// width (999 is followed by 000). Throws Error when the stored counter is
// not an integer.
QString nextNumber(const NumberRule& rule, const QString& stored, const QDate& today);
// The number of the first record of an empty table: the date part and
// "000001", without the prefix (the user is asked to set it by hand).
QString firstNumber(const NumberRule& rule, const QDate& today);

// The greatest non-empty value of a field in the engine's ascending order of
// that field; nothing when no record holds a value.
std::optional<QString> greatestValue(Connection& c, const QString& table, const QString& field);
bool tableIsEmpty(Connection& c, const QString& table);
bool valueTaken(Connection& c, const QString& table, const QString& field, const QString& value);
// An index on a rule's field (numbered or watched for duplicates), so that
// the greatest value or a repeated one is one step of the engine; made once
// per table and field, named "tess_ix_" + a hash, on short text, number and
// date columns only. Where the engine refuses (read-only file, no rights)
// the rules are still right, only slower.
void ensureFieldIndex(Connection& c, const QString& table, const QString& field);
QString fieldIndexName(const QString& table, const QString& field);

// The numbering of the data sets of the table held.
class Numbering {
public:
    // Where the window says that a record received another number than the
    // one it showed.
    std::function<void(const QString&)> notice;

    // Hooks the set: a new record forgets the number given to the one before
    // (an 增加 that was cancelled), and an insert confirms its number (below).
    void attach(DataSet* ds);
    // Reads the rule of the table a set shows; a detail table shows its own
    // first-number message.
    void load(DataSet* ds, const QString& table, const IniFile& ini, bool detail);
    void forget(DataSet* ds) { held.remove(ds); }
    NumberRule rule(DataSet* ds) const { return held.value(ds).rule; }

    // 增加: gives the new record of ds its number (or the first number of an
    // empty table, with its message). Throws Error when the stored number
    // has no integer counter or the field does not exist.
    void number(DataSet& ds, QWidget* parent);
    // Runs inside the insert's write lock: a generated number that another
    // user stored meanwhile gives way to the next free one. A number the user
    // typed is left alone.
    void confirm(DataSet& ds);

private:
    struct Slot {
        QString table;
        NumberRule rule;
        bool detail = false;
        std::optional<QString> generated;
    };
    QHash<DataSet*, Slot> held;
};

} // namespace tess::rules
