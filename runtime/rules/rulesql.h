#pragma once
// Pieces of the statements the field rules build from their sections: names
// checked before they go bare into a statement, and record values converted
// for a column or a number.
#include <QString>
#include <QVariant>

#include "common/connection.h"

namespace tess {
class DataSet;
}

namespace tess::rules {

// The name, when it can stand bare in a statement; throws Error otherwise.
QString bareName(const QString& name);
// A column of a table as the engine reports it; throws Error when missing.
ColumnInfo columnOf(Connection& c, const QString& table, const QString& column);
// A record's value of a field made a value of another kind (through its text
// when the kinds differ); throws Error when the text does not fit the kind.
QVariant valueAs(const DataSet& ds, int field, FieldKind kind);
// A record's value of a field as a number written with "." whatever the
// locale: an empty value is "0"; throws Error for text that is no number.
QString numberText(const DataSet& ds, int field);
QString numberText(const QVariant& v, const QString& field);
// "CAST(? AS DECIMAL(28,8))": a number bound as text, taken exactly.
QString numberMark();

} // namespace tess::rules
