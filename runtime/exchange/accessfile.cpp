#include "runtime/exchange/accessfile.h"

#include <QDataStream>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QStringDecoder>
#include <cstring>
#include <vector>

#include "common/childprocess.h"
#include "common/connection.h"
#include "common/errors.h"

#ifdef TESS_HAVE_LIBMDB
#include <mdbtools.h>
#endif

namespace tess {

#ifdef TESS_HAVE_LIBMDB

namespace {

// Values other than memos and OLE objects are read into buffers of this
// size (texts hold at most 255 characters); memos and OLE objects are read
// whole from their pages, since the library cuts memo texts at 16 KiB.
constexpr size_t kBindSize = 16 * 1024;
// A memo or OLE value larger than this is taken for a damaged file.
constexpr size_t kLongValueLimit = size_t(1) << 30;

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
    case MDB_TEXT: return QStringLiteral("VARCHAR(%1)").arg(IS_JET3(h) ? col->col_size : col->col_size / 2);
    case MDB_MEMO: return QStringLiteral("TEXT");
    case MDB_OLE:
    case MDB_BINARY: return QStringLiteral("BLOB");
    case MDB_REPID: return QStringLiteral("VARCHAR(38)");
    case MDB_NUMERIC: return QStringLiteral("DECIMAL(%1,%2)").arg(col->col_prec).arg(col->col_scale);
    default: return QStringLiteral("VARCHAR(255)");
    }
}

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
const ChildLimits kRowLimits{180, qint64(2) << 30};

struct MdbFile {
    MdbHandle* h = nullptr;
    explicit MdbFile(const QString& path, const QString& fail)
    {
        h = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
        if (!h)
            throw EngineError(fail);
        mdb_set_date_fmt(h, "%Y-%m-%d %H:%M:%S");
        mdb_set_boolean_fmt_numbers(h);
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
    p.create = true;
    copy.open(p);
    QStringList names;
    for (unsigned i = 0; i < h->num_catalog; ++i) {
        auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(h->catalog, i));
        if (e->object_type != MDB_TABLE || mdb_is_system_table(e))
            continue;
        MdbTableDef* t = mdb_read_table(e);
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
        if (cols.isEmpty() || names.contains(name))
            continue;
        copy.exec(QStringLiteral("CREATE TABLE ") + quotedName(name) + QLatin1Char('(') + cols.join(QLatin1Char(','))
                  + QLatin1Char(')'));
        names << name;
    }
    copy.close();
    return names;
}

// The whole content of the memo or OLE value of `col` in the row just
// fetched: inline in the row, on one page or on a chain of pages.
QByteArray longValue(MdbHandle* h, MdbColumn* col, bool* present)
{
    *present = false;
    if (col->cur_value_len < MDB_MEMO_OVERHEAD || col->cur_value_start < 0
        || size_t(col->cur_value_start) + MDB_MEMO_OVERHEAD > size_t(h->fmt->pg_size))
        return {};
    *present = true;
    char head[MDB_MEMO_OVERHEAD];
    memcpy(head, static_cast<const char*>(static_cast<const void*>(h->pg_buf)) + col->cur_value_start, MDB_MEMO_OVERHEAD);
    const quint32 declared = quint32(mdb_get_int32(head, 0)) & 0x3fffffffu;
    std::vector<char> chunk(std::max<size_t>(kBindSize, size_t(h->fmt->pg_size)) + 16);
    col->bind_ptr = chunk.data();
    const auto unbind = qScopeGuard([col] { col->bind_ptr = nullptr; });
    QByteArray out;
    size_t len = mdb_ole_read(h, col, head, chunk.size() - 16);
    out.append(chunk.data(), qsizetype(std::min(len, chunk.size())));
    while ((len = mdb_ole_read_next(h, col, head)) > 0) {
        out.append(chunk.data(), qsizetype(std::min(len, chunk.size())));
        if (size_t(out.size()) > kLongValueLimit || size_t(out.size()) > size_t(declared) + chunk.size())
            throw EngineError(QStringLiteral("备注或OLE字段“%1”的内容已损坏").arg(fromLibrary(col->name)));
    }
    return out;
}

// A memo's bytes as text: Jet 3 files in the code page of the system that
// wrote them, Jet 4 in UTF-16, where a leading FF FE marks the compressed
// form (runs of one-byte characters and UTF-16 pairs, a zero byte switching
// between them).
QString memoText(MdbHandle* h, const QByteArray& bytes)
{
    if (IS_JET3(h)) {
        QByteArray charset = qgetenv("MDB_JET3_CHARSET").toUpper();
        if (charset.isEmpty() || charset == "CP936" || charset == "GBK")
            charset = "GB18030";
        QStringDecoder decode(charset.constData());
        if (decode.isValid())
            return decode.decode(bytes);
        return QString::fromLatin1(bytes);
    }
    const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    QString out;
    if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        out.reserve(n);
        bool compressed = true;
        for (qsizetype i = 2; i < n;) {
            if (b[i] == 0) {
                compressed = !compressed;
                ++i;
            } else if (compressed) {
                out += QChar(b[i]);
                ++i;
            } else {
                if (i + 1 >= n)
                    break;
                out += QChar(char16_t(b[i] | (b[i + 1] << 8)));
                i += 2;
            }
        }
        return out;
    }
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), n / 2);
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
    const auto freeTable = qScopeGuard([t] { mdb_free_tabledef(t); });
    mdb_read_columns(t);
    const unsigned n = t->num_cols;
    std::vector<std::vector<char>> buffers(n);
    std::vector<int> lengths(n, 0);
    for (unsigned c = 0; c < n; ++c) {
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, c));
        // Long values stay unbound: their place in the row is read after
        // each fetch (cur_value_start/len).
        if (col->col_type == MDB_MEMO || col->col_type == MDB_OLE)
            continue;
        buffers[c].assign(kBindSize + 1, 0);
        mdb_bind_column(t, int(c) + 1, buffers[c].data(), &lengths[c]);
    }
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
    db.transaction();
    mdb_rewind_table(t);
    while (mdb_fetch_row(t)) {
        QVariantList values;
        for (unsigned c = 0; c < n; ++c) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, c));
            if (col->col_type == MDB_MEMO || col->col_type == MDB_OLE) {
                bool present = false;
                const QByteArray bytes = longValue(h, col, &present);
                if (!present)
                    values << QVariant();
                else if (col->col_type == MDB_OLE)
                    values << bytes;
                else
                    values << memoText(h, bytes);
                continue;
            }
            const int len = std::clamp(lengths[c], 0, int(kBindSize));
            if (len <= 0) {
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
    if (!QFileInfo(accessFile).isFile() || !dir.isValid())
        throw EngineError(fail);
    const QString target = copyPath();
    QByteArray bytes;
    try {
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
    copy->open(p);
}

AccessCopy::~AccessCopy()
{
    copy->close();
}

void AccessCopy::fill(const QString& table)
{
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

AccessCopy::AccessCopy(const QString& accessFile) : source(accessFile)
{
    throw EngineError(QStringLiteral("本程序不能读ACCESS数据库文件"));
}

AccessCopy::~AccessCopy() = default;

void AccessCopy::fill(const QString&) {}

#endif

QString AccessCopy::copyPath() const
{
    return dir.filePath(QStringLiteral("access.sqlite"));
}

} // namespace tess
