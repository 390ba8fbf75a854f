/*
 * Gives the program a readable copy of an Access database file. When built with libmdb, the
 * constructor runs a child process that creates one empty table in the copy for each readable user
 * table of the Access file and hands back their names. fill later copies one table's rows on
 * demand, again in a child. The program itself only opens the copy, through the connection kept in
 * copy, and each table is filled at most once, whether or not the fill succeeded. Without libmdb,
 * available is false and the constructor always throws.
 */
#include "platform/accessfile.h"

#include <QDataStream>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlDatabase>

#include "common/childprocess.h"
#include "common/connection.h"
#include "common/errors.h"

#ifdef TESS_HAVE_LIBMDB
#include <mdbtools.h>
#endif

namespace tess {

#ifdef TESS_HAVE_LIBMDB

namespace {

// Column values are read into buffers of this size; longer memo texts are
// cut there (the copy is for looking at the rows and converting the columns).
constexpr size_t kBindSize = 64 * 1024;

// Wraps a name in double quotes and doubles any quote inside, so Access names with spaces or
// quotes become valid identifiers in the copy; for example a"b becomes "a""b".
QString quotedName(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

QString fromLibrary(const char* s)
{
    return QString::fromUtf8(s);
}

// The declared type of an Access column in the copy, chosen so that the
// engine layer reads back the kind the column has in Access.
QString declaredType(MdbHandle* h, const MdbColumn* col, bool* autoKey)
{
    // autoKey is shared by all columns of one table and reset per table in copyCatalog. So only
    // the first autonumber long column becomes INTEGER PRIMARY KEY, and any later one stays a
    // plain INTEGER.
    switch (col->col_type) {
    case MDB_BOOL: return QStringLiteral("BOOLEAN");
    case MDB_BYTE: return QStringLiteral("TINYINT");
    case MDB_INT: return QStringLiteral("SMALLINT");
    case MDB_LONGINT:
        if (col->is_long_auto && !*autoKey) {
            *autoKey = true;
            return QStringLiteral("INTEGER PRIMARY KEY");
        }
        return QStringLiteral("INTEGER");
    case MDB_MONEY: return QStringLiteral("MONEY");
    case MDB_FLOAT: return QStringLiteral("REAL");
    case MDB_DOUBLE: return QStringLiteral("DOUBLE");
    case MDB_DATETIME: return QStringLiteral("DATETIME");
    // Jet 4 gives the text size in bytes of two-byte characters, so it is halved, while Jet 3 uses
    // one byte per character; a Jet 4 col_size of 100 gives VARCHAR(50).
    case MDB_TEXT: return QStringLiteral("VARCHAR(%1)").arg(IS_JET3(h) ? col->col_size : col->col_size / 2);
    case MDB_MEMO: return QStringLiteral("TEXT");
    case MDB_OLE:
    case MDB_BINARY: return QStringLiteral("BLOB");
    case MDB_REPID: return QStringLiteral("VARCHAR(38)");
    case MDB_NUMERIC: return QStringLiteral("DECIMAL(%1,%2)").arg(col->col_prec).arg(col->col_scale);
    // Column types not listed fall back to text of up to 255 characters.
    default: return QStringLiteral("VARCHAR(255)");
    }
}

// Linear search of the catalog for a user table with exactly this name; system tables are skipped,
// and nullptr means no such table.
MdbCatalogEntry* findTable(MdbHandle* h, const QString& name)
{
    for (unsigned i = 0; i < h->num_catalog; ++i) {
        auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(h->catalog, i));
        if (e->object_type == MDB_TABLE && !mdb_is_system_table(e) && fromLibrary(e->object_name) == name)
            return e;
    }
    return nullptr;
}

// libmdb trusts the file: a damaged one can crash it, make it loop or eat
// memory. Everything that reads the file runs in a child process (see
// runInChild) that writes into the copy; the program only opens the copy.
const ChildLimits kCatalogLimits{30, qint64(1) << 30};
// Reading the catalog gets the smaller limits, 1 << 30 = 1073741824 in the second field; copying
// rows gets 2 << 30 = 2147483648.
const ChildLimits kRowLimits{180, qint64(2) << 30};

// Owns one libmdb handle with its table catalog read; the constructor throws EngineError with the
// given text when the file cannot be opened or its catalog cannot be read.
struct MdbFile {
    MdbHandle* h = nullptr;
    explicit MdbFile(const QString& path, const QString& fail)
    {
        h = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
        if (!h)
            throw EngineError(fail);
        // Dates come out as ISO-style text and booleans as digits, so the texts written into the
        // copy read back as dates and numbers.
        mdb_set_date_fmt(h, "%Y-%m-%d %H:%M:%S");
        mdb_set_boolean_fmt_numbers(h);
        // Must match the buffers copyRows binds, which are kBindSize plus one byte each.
        mdb_set_bind_size(h, kBindSize);
        if (!mdb_read_catalog(h, MDB_TABLE))
            throw EngineError(fail);
    }
    ~MdbFile()
    {
        if (h)
            mdb_close(h);
    }
};

// In the child: the user tables' columns become tables of the copy.
QStringList copyCatalog(const QString& accessFile, const QString& copyPath, const QString& fail)
{
    MdbFile file(accessFile, fail);
    MdbHandle* h = file.h;
    Connection copy;
    ConnectionParams p;
    p.server = copyPath;
    // Only this first child creates the copy file; copyRows and the constructor open the existing
    // file.
    p.create = true;
    copy.open(p);
    QStringList names;
    for (unsigned i = 0; i < h->num_catalog; ++i) {
        auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(h->catalog, i));
        if (e->object_type != MDB_TABLE || mdb_is_system_table(e))
            continue;
        MdbTableDef* t = mdb_read_table(e);
        // Tables libmdb cannot read are left out without an error.
        if (!t)
            continue;
        mdb_read_columns(t);
        QStringList cols;
        bool autoKey = false;
        for (unsigned c = 0; c < t->num_cols; ++c) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, c));
            cols << quotedName(fromLibrary(col->name)) + QLatin1Char(' ') + declaredType(h, col, &autoKey);
        }
        mdb_free_tabledef(t);
        const QString name = fromLibrary(e->object_name);
        // Tables without columns and repeated names are skipped, so names holds exactly the tables
        // created, and fill checks against it.
        if (cols.isEmpty() || names.contains(name))
            continue;
        copy.exec(QStringLiteral("CREATE TABLE ") + quotedName(name) + QLatin1Char('(') + cols.join(QLatin1Char(','))
                  + QLatin1Char(')'));
        names << name;
    }
    copy.close();
    return names;
}

// In the child: the rows of one table go into its table in the copy.
void copyRows(const QString& accessFile, const QString& copyPath, const QString& table)
{
    MdbFile file(accessFile, QStringLiteral("“%1”不是能读的ACCESS数据库文件").arg(accessFile));
    MdbHandle* h = file.h;
    MdbCatalogEntry* e = findTable(h, table);
    MdbTableDef* t = e ? mdb_read_table(e) : nullptr;
    if (!t)
        throw EngineError(QStringLiteral("不能读ACCESS数据库表“%1”").arg(table));
    // Frees the table definition on every exit, including an exception thrown by an insert.
    const auto freeTable = qScopeGuard([t] { mdb_free_tabledef(t); });
    mdb_read_columns(t);
    const unsigned n = t->num_cols;
    std::vector<std::vector<char>> buffers(n, std::vector<char>(kBindSize + 1));
    std::vector<int> lengths(n, 0);
    for (unsigned c = 0; c < n; ++c)
        mdb_bind_column(t, int(c) + 1, buffers[c].data(), &lengths[c]);
    QStringList marks;
    for (unsigned c = 0; c < n; ++c)
        marks << QStringLiteral("?");
    const QString insert = QStringLiteral("INSERT INTO ") + quotedName(table) + QStringLiteral(" VALUES (")
                           + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    Connection copy;
    ConnectionParams p;
    p.server = copyPath;
    copy.open(p);
    QSqlDatabase db = copy.database();
    // All rows of the table go into one transaction, committed only after the last row, so a child
    // that dies part-way leaves the table empty.
    db.transaction();
    mdb_rewind_table(t);
    while (mdb_fetch_row(t)) {
        QVariantList values;
        for (unsigned c = 0; c < n; ++c) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, c));
            // Clamps to 0..kBindSize, so a longer memo is cut at the buffer size and a negative
            // length counts as empty.
            const int len = std::clamp(lengths[c], 0, int(kBindSize));
            if (col->col_type == MDB_OLE) {
                size_t size = 0;
                // OLE data is read whole through mdb_ole_read_full instead of the bound buffer, so
                // it is not cut. It is copied into a QByteArray before the bytes are freed.
                void* bytes = lengths[c] > 0 ? mdb_ole_read_full(h, col, &size) : nullptr;
                values << (bytes ? QVariant(QByteArray(static_cast<const char*>(bytes), qsizetype(size))) : QVariant());
                free(bytes);
            } else if (len <= 0) {
                values << QVariant();
            } else if (col->col_type == MDB_BINARY) {
                values << QByteArray(buffers[c].data(), len);
            } else {
                values << QString::fromUtf8(buffers[c].data(), len);
            }
        }
        copy.exec(insert, values);
    }
    db.commit();
    copy.close();
}

// The reason a child gave, after the message every caller shows first.
[[noreturn]] void childFailed(const Error& e)
{
    // Rethrows as EngineError carrying the text the child reported.
    throw EngineError(e.text());
}

} // namespace

bool AccessCopy::available()
{
    return true;
}

AccessCopy::AccessCopy(const QString& accessFile) : source(accessFile), copy(std::make_unique<Connection>())
{
    // Text of Jet 3 files is in the code page of the Windows that wrote them.
    if (qEnvironmentVariableIsEmpty("MDB_JET3_CHARSET"))
        qputenv("MDB_JET3_CHARSET", "CP936");
    const QString fail = QStringLiteral("“%1”不是能读的ACCESS数据库文件").arg(accessFile);
    // The file must exist as a regular file and dir must be valid, or the constructor throws.
    if (!QFileInfo(accessFile).isFile() || !dir.isValid())
        throw EngineError(fail);
    const QString target = copyPath();
    QByteArray bytes;
    try {
        // The child's table names reach this process only as bytes, written with QDataStream there
        // and read back with QDataStream below.
        bytes = runInChild(
            [&] {
                QByteArray out;
                QDataStream stream(&out, QIODevice::WriteOnly);
                stream << copyCatalog(accessFile, target, fail);
                return out;
            },
            kCatalogLimits);
    } catch (const Error& e) {
        childFailed(e);
    }
    QDataStream stream(bytes);
    stream >> names;
    ConnectionParams p;
    p.server = target;
    // Opened only after the child has finished writing and closed the file.
    copy->open(p);
}

AccessCopy::~AccessCopy()
{
    copy->close();
}

void AccessCopy::fill(const QString& table)
{
    // Unknown tables and tables already tried are ignored; marking the table before the child runs
    // means a failed fill is not retried.
    if (filled.contains(table) || !names.contains(table))
        return;
    // Rows a child wrote before it failed were never committed.
    filled.insert(table);
    const QString target = copyPath();
    try {
        runInChild(
            [&] {
                copyRows(source, target, table);
                return QByteArray("1");
            },
            kRowLimits);
    } catch (const Error& e) {
        childFailed(e);
    }
}

#else

bool AccessCopy::available()
{
    return false;
}

// In this build any attempt to open an Access file throws.
AccessCopy::AccessCopy(const QString& accessFile) : source(accessFile)
{
    throw EngineError(QStringLiteral("本程序不能读ACCESS数据库文件"));
}

AccessCopy::~AccessCopy() = default;

void AccessCopy::fill(const QString&) {}

#endif

QString AccessCopy::copyPath() const
{
    // The copy lives inside dir as access.sqlite.
    return dir.filePath(QStringLiteral("access.sqlite"));
}

} // namespace tess
