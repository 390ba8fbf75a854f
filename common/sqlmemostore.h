#pragma once
// The two definition tables kept in the data directory beside sys.ini:
// "SQLMemo.db" (one row per SQL-defined table) and "Special.db" (one row per
// special-processing item). They are Paradox tables, so that the files of an
// existing installation open unchanged; the SQL text lives in a memo column
// (with its ".mb" blob file). Both programs use this one store.
//
// A file is parsed in a child process: a damaged or truncated file gives an
// Error with a message, never a crash. A missing file is created empty.
// Every change is a read-modify-write of the whole file under a lock file,
// written to fresh files and renamed over the old ones.
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace tess {

struct SqlTableDef {
    QString FTableName;      // the SQL-defined table
    QString FSysName;        // its information system
    QString FSouTableName;   // source table (enterable tables)
    QString FQuerySys;       // "True" query-only, "False" enterable
    QString FSQLMemo;        // the statement
    bool operator==(const SqlTableDef&) const = default;
};

struct SpecialDef {
    QString FName;           // the item's caption
    QString FSysName;        // information system
    QString FTableName;      // table it works on
    QString FInput;          // "True": needs the entry right
    QString FParam;          // parameter names, separated by commas or blanks
    QString FSQLMemo;        // the statement, parameters written :name
    bool operator==(const SpecialDef&) const = default;
};

// The parameter names of FParam: separated by commas, semicolons (also the
// full-width ones) or blanks; a leading ':' is dropped.
QStringList specialParameterNames(const QString& fparam);

struct BoundStatement {
    QString sql;            // with positional markers
    QVariantList binds;     // one value per marker, in text order
};
// Replaces every :name outside literals and comments by a marker bound to
// the value of that name (names compared case-insensitively). A name without
// a value throws Error.
BoundStatement bindParameters(const QString& sql, const QMap<QString, QString>& values);

class SqlMemoStore {
public:
    // dir with a trailing separator; by default the data directory.
    explicit SqlMemoStore(const QString& dir = QString());

    QString sqlMemoPath() const;   // <dir>SQLMemo.db
    QString specialPath() const;   // <dir>Special.db

    // All rows in file order. Throw Error when a file cannot be read.
    QList<SqlTableDef> sqlTables() const;
    QList<SpecialDef> specials() const;

    // The definition of a table of a system (names compared case-insensitively).
    std::optional<SqlTableDef> sqlTable(const QString& system, const QString& table) const;
    // The items of a system, in file order.
    QList<SpecialDef> specialsOf(const QString& system) const;

    // Replaces the row whose table and system are those of key (or appends
    // when there is none) with def.
    void putSqlTable(const SqlTableDef& def, const QString& keyTable = QString(), const QString& keySystem = QString());
    void removeSqlTable(const QString& system, const QString& table);
    void putSpecial(const SpecialDef& def, const QString& keyName = QString(), const QString& keySystem = QString());
    void removeSpecial(const QString& system, const QString& name);

    // Whole-file writes (tests, restore).
    void saveSqlTables(const QList<SqlTableDef>& rows);
    void saveSpecials(const QList<SpecialDef>& rows);

private:
    QString dir;
};

// The parts of a Paradox table file this store needs, usable for other
// definition files: the named columns' texts of every row. Alpha, memo,
// logical and number columns are read; a column the file lacks reads empty.
// Runs in a child process; throws Error for a damaged file.
QList<QStringList> readParadoxRows(const QString& path, const QStringList& columns);

struct ParadoxColumn {
    QString name;
    int width = 0;   // bytes of an alpha column; 0 for a memo column
};
// Writes a new table file (and its blob file when there is a memo column)
// with the given rows; texts are stored in the GBK code page. Throws Error
// when a value does not fit its column or the file cannot be written.
void writeParadoxRows(const QString& path, const QList<ParadoxColumn>& columns, const QList<QStringList>& rows);

} // namespace tess
