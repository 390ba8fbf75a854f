#pragma once
// What the platform's windows share beyond common/: the help document, the
// lists of systems, tables and fields the editors offer, and the check of
// names before they go into sys.ini.
#include <QDialog>
#include <QStringList>

#include "common/modal.h"
#include "common/prompts.h"

class QComboBox;

namespace tess {

// Opens the platform's help document "sys.chm" (or an HTML copy beside it)
// in the executable directory with the desktop's viewer.
void openPlatformHelp(QWidget* parent);

// The information systems: keys of [SysName] of the data directory's sys.ini.
QStringList informationSystems();
// The tables of a system: keys of [<system>Table] in file order. With
// ordinaryOnly the tables defined by an SQL statement (value "True" or
// "False") are left out.
QStringList systemTables(const QString& system, bool ordinaryOnly);

// Which columns a field chooser offers.
enum class ColumnFilter {
    Plain,           // every column except blob, memo and graphic columns
    Numeric,         // integer, float, currency and BCD columns
    NumericOrDate,   // the numeric ones and date, date-time and time columns
};
// Column names of a table of the system database, in table order. A table
// that cannot be opened gives none, after the engine's text was shown.
QStringList tableColumns(QWidget* parent, const QString& table, ColumnFilter filter);

// One row of a table's field-definition table, as the rule editors use it.
struct DefinedField {
    QString name;    // FName
    QString dtype;   // DType
    QString ctype;   // CType
};
// The rows of <table>b in row order; none when it cannot be read.
QList<DefinedField> definedFields(const QString& table);

// Refills a chooser with items and leaves nothing chosen.
void refill(QComboBox* box, const QStringList& items);

// Shows the message for the first name that sys.ini cannot carry in a
// section name or key (caption "注意  "); true when all can go in.
bool configNamesOk(QWidget* parent, const QStringList& names);

} // namespace tess
