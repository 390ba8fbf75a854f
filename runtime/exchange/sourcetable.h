#pragma once
// A table in an outside database file that records are imported from: a
// Paradox table (.db with its .mb), a dBase III/IV or FoxPro table (.dbf
// with its .dbt or .fpt) or a table of an Access database (.mdb). The file
// is parsed once, in a child process, into a private SQLite copy (a damaged
// file costs the child, never the program: it gives an Error saying why);
// the window shows the copy and the import reads it in source order.
#include <QSqlDatabase>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "runtime/exchange/importrun.h"

namespace tess {

class AccessCopy;
class Connection;

enum class SourceKind { Paradox, Dbase, Foxpro, Access };

class SourceTable {
public:
    // Reads the file (for Access its list of tables, no rows yet); throws
    // Error when it is no file of that kind or cannot be read.
    SourceTable(const QString& path, SourceKind kind);
    ~SourceTable();
    SourceTable(const SourceTable&) = delete;
    SourceTable& operator=(const SourceTable&) = delete;

    SourceKind kind() const { return sourceKind; }
    // The tables the file holds: the user tables of an Access database, the
    // table itself for the other kinds.
    QStringList tables() const;
    // Makes a table current (reads its rows); throws Error.
    void choose(const QString& table);
    QString current() const { return table; }

    // The current table's field names in source order and its record count.
    QStringList fieldNames() const { return names; }
    qint64 recordCount() const { return count; }

    // The copy, for showing the records: a statement giving the fields in
    // source order, the records in source order.
    QSqlDatabase database() const;
    QString selectAll() const;

    // Reads records for importRecords: only the source fields that are
    // wanted (wanted[c] true) are read, the others give no value.
    ImportSource reader(const QVector<bool>& wanted) const;

private:
    QString columnList(const QVector<bool>& wanted) const;

    SourceKind sourceKind;
    QString path;
    std::unique_ptr<AccessCopy> access;
    QTemporaryDir dir;                  // the copy of a single-table file
    std::unique_ptr<Connection> copy;   // opened read-only on the copy
    QString table;                      // current table (in the copy)
    QStringList columns;                // its columns in the copy
    QStringList names;                  // its field names in the source
    QList<bool> dates;                  // columns holding date-times ("… 00:00:00")
    qint64 count = 0;
};

} // namespace tess
