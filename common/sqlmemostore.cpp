/*
 * Keeps the definition tables SQLMemo.db and Special.db as Paradox files and binds :name
 * parameters of their statements. Reads go through readParadoxRows, which parses the file in a
 * child process and brings the rows back as QDataStream bytes. Each change goes through
 * changeStore: it takes a lock file, rereads the rows, applies the change and passes the whole
 * list to writeParadoxRows. That function encodes and width-checks every value first and builds
 * temporary table and blob files. It then renames the blob file into place, and the table file
 * after it. Rows are QStringLists in column order, and toRow/sqlTableOf/specialOf convert between
 * them and the structs.
 */
#include "common/sqlmemostore.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QtEndian>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "common/childprocess.h"
#include "common/errors.h"
#include "common/paradoxfile.h"
#include "common/paths.h"
#include "common/sqllex.h"

namespace tess {

namespace {

const QString sqlMemoFile = QStringLiteral("SQLMemo.db");
const QString specialFile = QStringLiteral("Special.db");

const QList<ParadoxColumn>& sqlMemoColumns()
{
    // Widths are byte widths of alpha columns; 0 marks the memo column that holds the statement.
    static const QList<ParadoxColumn> c{{QStringLiteral("FTableName"), 64},   {QStringLiteral("FSysName"), 64},
                                        {QStringLiteral("FSouTableName"), 64}, {QStringLiteral("FQuerySys"), 5},
                                        {QStringLiteral("FSQLMemo"), 0}};
    return c;
}

const QList<ParadoxColumn>& specialColumns()
{
    static const QList<ParadoxColumn> c{{QStringLiteral("FName"), 64},   {QStringLiteral("FSysName"), 64},
                                        {QStringLiteral("FTableName"), 64}, {QStringLiteral("FInput"), 5},
                                        {QStringLiteral("FParam"), 255},  {QStringLiteral("FSQLMemo"), 0}};
    return c;
}

QStringList namesOf(const QList<ParadoxColumn>& cols)
{
    QStringList n;
    for (const ParadoxColumn& c : cols)
        n << c.name;
    return n;
}

// Inline part of a memo column in the record; longer texts go to the blob file.
constexpr int memoInline = 40;

QString decodeText(const char* bytes, int len)
{
    // GB18030 is a superset of GBK, so it decodes the GBK bytes that the files hold.
    QStringDecoder gbk("GB18030");
    return gbk.decode(QByteArrayView(bytes, len));
}

QString decodeText(const QByteArray& bytes)
{
    // Only the bytes before the first NUL are decoded, which drops the zero padding of a
    // fixed-width field.
    return decodeText(bytes.constData(), int(qstrnlen(bytes.constData(), bytes.size())));
}

QList<QStringList> readRowsHere(const QString& path, const QStringList& columns)
{
    std::vector<int> wanted;
    QList<QStringList> rows;
    readParadoxTable(
        path,
        [&](const QList<ParadoxField>& fields) {
            // Maps each file field to the requested column with the same name, ignoring case;
            // fields nobody asked for get -1 and are skipped.
            wanted.assign(fields.size(), -1);
            for (int i = 0; i < fields.size(); ++i)
                for (int c = 0; c < columns.size(); ++c)
                    if (columns.at(c).compare(fields.at(i).name, Qt::CaseInsensitive) == 0)
                        wanted[i] = c;
        },
        [&](const QVector<QVariant>& values) {
            QStringList row;
            // Every requested column starts empty, so a column the file lacks reads as an empty
            // text.
            for (int c = 0; c < columns.size(); ++c)
                row << QString();
            for (int i = 0; i < values.size() && i < int(wanted.size()); ++i) {
                const QVariant& v = values.at(i);
                if (wanted[i] < 0 || !v.isValid())
                    continue;
                QString text;
                switch (v.typeId()) {
                case QMetaType::QString: text = v.toString(); break;
                case QMetaType::QByteArray: text = decodeText(v.toByteArray()); break;
                // Logical fields become "True"/"False", the same texts that FQuerySys and FInput
                // hold.
                case QMetaType::Bool: text = v.toBool() ? QStringLiteral("True") : QStringLiteral("False"); break;
                case QMetaType::LongLong: text = QString::number(v.toLongLong()); break;
                case QMetaType::Double: text = QString::number(v.toDouble()); break;
                default: break;   // dates and times: no definition file has them
                }
                row[wanted[i]] = text;
            }
            rows << row;
        });
    return rows;
}

QByteArray encodeText(const QString& s)
{
    QStringEncoder gbk("GB18030");
    return gbk.encode(s);
}

// Creates an empty file where there is none; a directory that cannot be
// written keeps it missing, which reads as no rows.
void createWhenMissing(const QString& path, const QList<ParadoxColumn>& cols)
{
    if (QFileInfo::exists(path))
        return;
    // A failed create is ignored; readStore then finds no file and returns no rows.
    try {
        writeParadoxRows(path, cols, {});
    } catch (const Error&) {
    }
}

QList<QStringList> readStore(const QString& path, const QList<ParadoxColumn>& cols)
{
    createWhenMissing(path, cols);
    if (!QFileInfo::exists(path))
        return {};
    return readParadoxRows(path, namesOf(cols));
}

// Read-modify-write of one file under its lock.
void changeStore(const QString& path, const QList<ParadoxColumn>& cols,
                 const std::function<void(QList<QStringList>&)>& change)
{
    QLockFile lock(path + QStringLiteral(".lock"));
    // A lock older than 30 s counts as stale and can be taken over; tryLock waits up to 10 s
    // before giving up with the error.
    lock.setStaleLockTime(30000);
    if (!lock.tryLock(10000))
        throw Error(QStringLiteral("文件%1正被其他程序写入，请稍后再试！  ").arg(QDir::toNativeSeparators(path)));
    // A missing file starts from no rows, so the first put creates it.
    QList<QStringList> rows = QFileInfo::exists(path) ? readParadoxRows(path, namesOf(cols)) : QList<QStringList>();
    change(rows);
    writeParadoxRows(path, cols, rows);
}

QStringList toRow(const SqlTableDef& d)
{
    return {d.FTableName, d.FSysName, d.FSouTableName, d.FQuerySys, d.FSQLMemo};
}

SqlTableDef sqlTableOf(const QStringList& r)
{
    // value() gives an empty text for a position the row does not have.
    return {r.value(0), r.value(1), r.value(2), r.value(3), r.value(4)};
}

QStringList toRow(const SpecialDef& d)
{
    return {d.FName, d.FSysName, d.FTableName, d.FInput, d.FParam, d.FSQLMemo};
}

SpecialDef specialOf(const QStringList& r)
{
    return {r.value(0), r.value(1), r.value(2), r.value(3), r.value(4), r.value(5)};
}

bool same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

QList<QStringList> readParadoxRows(const QString& path, const QStringList& columns)
{
    try {
        // Parsing runs in a child process, so a damaged file that crashes the parser becomes an
        // Error here. The rows cross back as serialised bytes and are read with the same type.
        const QByteArray bytes = runInChild(
            [&] {
                QByteArray out;
                QDataStream s(&out, QIODevice::WriteOnly);
                s << readRowsHere(path, columns);
                return out;
            },
            ChildLimits{10, qint64(256) << 20});
        QList<QStringList> rows;
        QDataStream s(bytes);
        s >> rows;
        return rows;
    } catch (const Error& e) {
        // Any Error, including one from runInChild itself, is rethrown with the path added in
        // front of its text.
        throw Error(QStringLiteral("文件%1已损坏，不能读取：%2  ").arg(QDir::toNativeSeparators(path), e.text()));
    }
}

void writeParadoxRows(const QString& path, const QList<ParadoxColumn>& columns, const QList<QStringList>& rows)
{
    // Values are checked before anything is written.
    QList<QList<QByteArray>> encoded;
    // All rows are encoded and checked before any file is touched, so an over-long value leaves
    // the existing files unchanged. For example, 33 Chinese characters take 66 GBK bytes and fail
    // a 64-byte column.
    for (const QStringList& r : rows) {
        QList<QByteArray> e;
        for (int c = 0; c < columns.size(); ++c) {
            QByteArray b = encodeText(r.value(c));
            if (columns.at(c).width > 0 && b.size() > columns.at(c).width)
                throw Error(QStringLiteral("“%1”太长：%2最多容纳%3个字节。  ")
                                .arg(r.value(c), columns.at(c).name)
                                .arg(columns.at(c).width));
            e << b;
        }
        encoded << e;
    }
    const QFileInfo fi(path);
    // For /d/SQLMemo.db the temporary file is /d/.SQLMemo.new.db. It sits in the same directory so
    // that the final rename stays on one filesystem.
    const QString tmpDb = fi.dir().filePath(QStringLiteral(".") + fi.completeBaseName() + QStringLiteral(".new.db"));
    const QString tmpMb = paradoxBlobFile(tmpDb, false);
    const QString finalMb = paradoxBlobFile(path, false);
    // Leftovers from an earlier failed write are removed before the new files are created.
    QFile::remove(tmpDb);
    QFile::remove(tmpMb);
    bool hasMemo = false;
    {
        PxDoc px;
        auto* f = static_cast<pxfield_t*>(px.doc->malloc(px.doc, sizeof(pxfield_t) * columns.size(), "fields"));
        for (int c = 0; c < columns.size(); ++c) {
            const QByteArray n = columns.at(c).name.toLatin1();
            f[c].px_fname = static_cast<char*>(px.doc->malloc(px.doc, n.size() + 1, "name"));
            std::memcpy(f[c].px_fname, n.constData(), n.size() + 1);
            // A width of 0 makes a memo field whose record part is memoInline bytes; any other
            // width makes an alpha field of exactly that width.
            f[c].px_ftype = columns.at(c).width > 0 ? pxfAlpha : pxfMemoBLOb;
            f[c].px_flen = columns.at(c).width > 0 ? columns.at(c).width : memoInline;
            f[c].px_fdc = 0;
            hasMemo = hasMemo || columns.at(c).width == 0;
        }
        if (PX_create_file(px.doc, f, int(columns.size()), QFile::encodeName(tmpDb).constData(), pxfFileTypNonIndexDB) < 0)
            throw Error(QStringLiteral("不能建立文件%1：%2").arg(QDir::toNativeSeparators(tmpDb), px.error));
        px.opened = true;
        PX_set_parameter(px.doc, "tablename", fi.completeBaseName().toLatin1().constData());
        // Code page 936 is GBK, matching the GB18030 encoding done in encodeText.
        PX_set_value(px.doc, "codepage", 936);
        if (hasMemo && PX_set_blob_file(px.doc, QFile::encodeName(tmpMb).constData()) < 0)
            throw Error(QStringLiteral("不能建立文件%1：%2").arg(QDir::toNativeSeparators(tmpMb), px.error));
        std::vector<char> rec(PX_get_recordsize(px.doc));
        for (const QList<QByteArray>& e : encoded) {
            // The buffer is cleared for each row, so an empty value stays as zero bytes.
            std::fill(rec.begin(), rec.end(), 0);
            // Offsets follow the column order. For SQLMemo.db they are 0, 64, 128 and 192, and the
            // memo part sits at 197.
            int off = 0;
            for (int c = 0; c < columns.size(); ++c) {
                QByteArray v = e.at(c);
                if (columns.at(c).width > 0) {
                    if (!v.isEmpty())
                        PX_put_data_alpha(px.doc, rec.data() + off, columns.at(c).width, v.data());
                    off += columns.at(c).width;
                } else {
                    if (!v.isEmpty())
                        PX_put_data_blob(px.doc, rec.data() + off, memoInline, v.data(), int(v.size()));
                    off += memoInline;
                }
            }
            if (PX_put_record(px.doc, rec.data()) < 0)
                throw Error(QStringLiteral("不能写入文件%1：%2").arg(QDir::toNativeSeparators(tmpDb), px.error));
        }
        // px.error can be set by calls whose return values are not checked, so it is checked once
        // more before the block ends.
        if (!px.error.isEmpty())
            throw Error(QStringLiteral("不能写入文件%1：%2").arg(QDir::toNativeSeparators(tmpDb), px.error));
    }
    // The blob file first: a table file never points into a blob file older than itself.
    if (hasMemo) {
        // An existing blob file under a name other than finalMb is removed, so the table does not
        // end up with two blob files.
        const QString oldMb = paradoxBlobFile(path, true);
        if (!oldMb.isEmpty() && oldMb != finalMb)
            QFile::remove(oldMb);
        if (std::rename(QFile::encodeName(tmpMb).constData(), QFile::encodeName(finalMb).constData()) != 0)
            throw Error(QStringLiteral("不能写入文件%1").arg(QDir::toNativeSeparators(finalMb)));
    }
    if (std::rename(QFile::encodeName(tmpDb).constData(), QFile::encodeName(path).constData()) != 0)
        throw Error(QStringLiteral("不能写入文件%1").arg(QDir::toNativeSeparators(path)));
}

QStringList specialParameterNames(const QString& fparam)
{
    // Separators are ASCII and full-width commas and semicolons, the enumeration comma and
    // whitespace. For example, "a, :B；A" gives ["a", "B"], because the first spelling of a name
    // wins and duplicates are compared ignoring case.
    static const QRegularExpression sep(QStringLiteral("[,;，；、\\s]+"));
    QStringList out;
    for (QString n : fparam.split(sep, Qt::SkipEmptyParts)) {
        if (n.startsWith(QLatin1Char(':')))
            n.remove(0, 1);
        if (!n.isEmpty() && !out.contains(n, Qt::CaseInsensitive))
            out << n;
    }
    return out;
}

BoundStatement bindParameters(const QString& text, const QMap<QString, QString>& values)
{
    BoundStatement b;
    // Working on tokens leaves any :name inside a string literal or comment untouched.
    QList<sql::Token> t = sql::lex(text);
    for (sql::Token& k : t) {
        if (k.type != sql::Token::Param)
            continue;
        const QString name = k.text.mid(1);
        bool found = false;
        // QMap keys are ordered case-sensitively. When two keys differ only by case, the first one
        // in map order supplies the value.
        for (auto it = values.constBegin(); it != values.constEnd() && !found; ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
                // Each occurrence adds its own value. "a=:x or b=:x" gets two markers and two
                // binds, in text order.
                b.binds << it.value();
                found = true;
            }
        if (!found)
            throw Error(QStringLiteral("语句中的参数“%1”没有在参数变量中列出！  ").arg(name));
        k.text = QStringLiteral("?");
    }
    b.sql = sql::join(t);
    return b;
}

SqlMemoStore::SqlMemoStore(const QString& directory) : dir(directory.isEmpty() ? dataDir() : directory)
{
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')) && !dir.endsWith(QLatin1Char('\\')))
        dir += QLatin1Char('/');
}

QString SqlMemoStore::sqlMemoPath() const { return dir + sqlMemoFile; }
QString SqlMemoStore::specialPath() const { return dir + specialFile; }

QList<SqlTableDef> SqlMemoStore::sqlTables() const
{
    QList<SqlTableDef> out;
    for (const QStringList& r : readStore(sqlMemoPath(), sqlMemoColumns()))
        out << sqlTableOf(r);
    return out;
}

QList<SpecialDef> SqlMemoStore::specials() const
{
    QList<SpecialDef> out;
    for (const QStringList& r : readStore(specialPath(), specialColumns()))
        out << specialOf(r);
    return out;
}

std::optional<SqlTableDef> SqlMemoStore::sqlTable(const QString& system, const QString& table) const
{
    const QList<SqlTableDef> all = sqlTables();
    for (const SqlTableDef& d : all)
        if (same(d.FTableName, table) && same(d.FSysName, system))
            return d;
    // A table shared into another system keeps the definition it was made with.
    for (const SqlTableDef& d : all)
        if (same(d.FTableName, table))
            return d;
    return std::nullopt;
}

QList<SpecialDef> SqlMemoStore::specialsOf(const QString& system) const
{
    QList<SpecialDef> out;
    for (const SpecialDef& d : specials())
        if (same(d.FSysName, system))
            out << d;
    return out;
}

void SqlMemoStore::putSqlTable(const SqlTableDef& def, const QString& keyTable, const QString& keySystem)
{
    // With no key the row is found by def's own names, and keySystem is ignored. Passing the old
    // names lets a rename replace its row where it stands in the file.
    const QString kt = keyTable.isEmpty() ? def.FTableName : keyTable;
    const QString ks = keyTable.isEmpty() ? def.FSysName : keySystem;
    changeStore(sqlMemoPath(), sqlMemoColumns(), [&](QList<QStringList>& rows) {
        for (QStringList& r : rows)
            if (same(r.value(0), kt) && same(r.value(1), ks)) {
                r = toRow(def);
                return;
            }
        rows << toRow(def);
    });
}

void SqlMemoStore::removeSqlTable(const QString& system, const QString& table)
{
    changeStore(sqlMemoPath(), sqlMemoColumns(), [&](QList<QStringList>& rows) {
        // Every matching row is removed, duplicates included.
        rows.removeIf([&](const QStringList& r) { return same(r.value(0), table) && same(r.value(1), system); });
    });
}

void SqlMemoStore::putSpecial(const SpecialDef& def, const QString& keyName, const QString& keySystem)
{
    const QString kn = keyName.isEmpty() ? def.FName : keyName;
    const QString ks = keyName.isEmpty() ? def.FSysName : keySystem;
    changeStore(specialPath(), specialColumns(), [&](QList<QStringList>& rows) {
        for (QStringList& r : rows)
            if (same(r.value(0), kn) && same(r.value(1), ks)) {
                r = toRow(def);
                return;
            }
        rows << toRow(def);
    });
}

void SqlMemoStore::removeSpecial(const QString& system, const QString& name)
{
    changeStore(specialPath(), specialColumns(), [&](QList<QStringList>& rows) {
        rows.removeIf([&](const QStringList& r) { return same(r.value(0), name) && same(r.value(1), system); });
    });
}

void SqlMemoStore::saveSqlTables(const QList<SqlTableDef>& rows)
{
    // The rows read under the lock are discarded, and the file is rewritten with exactly the given
    // list, in that order.
    changeStore(sqlMemoPath(), sqlMemoColumns(), [&](QList<QStringList>& r) {
        r.clear();
        for (const SqlTableDef& d : rows)
            r << toRow(d);
    });
}

void SqlMemoStore::saveSpecials(const QList<SpecialDef>& rows)
{
    changeStore(specialPath(), specialColumns(), [&](QList<QStringList>& r) {
        r.clear();
        for (const SpecialDef& d : rows)
            r << toRow(d);
    });
}

} // namespace tess
