/*
 * Gives an import row-by-row reading of a table from a Paradox, dBase or Access file. A Paradox or
 * dBase file is copied in a child process into a temporary SQLite file, as table "source" with
 * columns c1 … cn holding text or bytes, and the child hands back the field names. An Access file
 * goes through AccessCopy: no table is readable until choose(name) fills its copy and opens it.
 * reader builds a closure that reads the copy in rowid order from a given record number and gives
 * every value as text, except bytes.
 */
#include "runtime/exchange/sourcetable.h"

#include <QDataStream>
#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTime>
#include <algorithm>

#include "common/childprocess.h"
#include "common/connection.h"
#include "common/errors.h"
#include "common/paradoxfile.h"
#include "runtime/exchange/accessfile.h"
#include "runtime/exchange/dbffile.h"

namespace tess {

namespace {

// Time for the child that copies a table file: a damaged file may make a
// reader loop, so the wait grows with the file's size only (two seconds a
// megabyte beyond the first 20 seconds).
ChildLimits copyLimits(const QString& path)
{
    // The size is taken in whole megabytes: a 50 MB file gets 20 + 2·50 = 120 seconds, and the
    // time stops growing at 900 seconds, from 440 MB up.
    const qint64 mb = QFileInfo(path).size() >> 20;
    return ChildLimits{int(std::min<qint64>(20 + 2 * mb, 900)), qint64(2) << 30};
}
const QString kCopyTable = QStringLiteral("source");

QString quotedName(const QString& name)
{
    // Embedded quotes are doubled, so a"b becomes "a""b".
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

// A value of a Paradox or dBase field as the import gives it: text, or the
// raw bytes of a graphic or binary field.
QVariant asText(const QVariant& v)
{
    // Invalid and null values both become a null QVariant.
    if (!v.isValid() || v.isNull())
        return QVariant();
    switch (v.typeId()) {
    case QMetaType::QByteArray:
    case QMetaType::QString:
        return v;
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate);
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QDateTime: {
        const QDateTime t = v.toDateTime();
        // A date-time at midnight gives only its yyyy-MM-dd date.
        return t.time() == QTime(0, 0) ? t.date().toString(Qt::ISODate)
                                        : t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case QMetaType::Double:
        // Fifteen significant digits, so 0.1 gives "0.1" and not a longer binary expansion.
        return QString::number(v.toDouble(), 'g', 15);
    default:
        return v.toString();
    }
}

// In the child: the table file becomes table "source" of a new SQLite file
// with columns c1 … cn; returns the field names.
QByteArray copyTableFile(const QString& path, SourceKind kind, const QString& copyPath)
{
    Connection copy;
    ConnectionParams p;
    p.server = copyPath;
    p.create = true;
    copy.open(p);
    QSqlDatabase db = copy.database();
    QStringList names;
    QSqlQuery insert;
    QVariantList values;
    // begin runs from the reader's header callback: it creates the table, opens one transaction
    // for every row and prepares the insert that add reuses for each record.
    auto begin = [&](const QStringList& fields, const QList<bool>& binary) {
        names = fields;
        QStringList cols, marks;
        for (int c = 0; c < fields.size(); ++c) {
            cols << QStringLiteral("c%1 %2").arg(c + 1).arg(binary.value(c) ? QStringLiteral("BLOB") : QStringLiteral("TEXT"));
            marks << QStringLiteral("?");
        }
        copy.exec(QStringLiteral("CREATE TABLE ") + kCopyTable + QLatin1Char('(') + cols.join(QLatin1Char(',')) + QLatin1Char(')'));
        db.transaction();
        insert = copy.prepare(QStringLiteral("INSERT INTO ") + kCopyTable + QStringLiteral(" VALUES (")
                              + marks.join(QLatin1Char(',')) + QLatin1Char(')'));
    };
    auto add = [&](const QVector<QVariant>& row) {
        values.clear();
        for (const QVariant& v : row)
            values << asText(v);
        copy.runPrepared(insert, values);
    };
    if (kind == SourceKind::Paradox) {
        readParadoxTable(
            path,
            [&](const QList<ParadoxField>& fields) {
                QStringList n;
                QList<bool> binary;
                for (const ParadoxField& f : fields) {
                    n << f.name;
                    binary << f.binary;
                }
                begin(n, binary);
            },
            add);
    } else {
        readDbf(
            path,
            [&](const DbfTable& t) {
                QList<bool> binary;
                // dBase fields typed G or B are stored as BLOB; every other field is stored as
                // TEXT.
                for (char type : t.types)
                    binary << (type == 'G' || type == 'B');
                begin(t.fields, binary);
            },
            add);
    }
    db.commit();
    // The prepared query is released before the connection closes.
    insert = QSqlQuery();
    copy.close();
    QByteArray out;
    // The names go back through the child's byte result, so they are serialised with QDataStream
    // and read back the same way in the constructor.
    QDataStream s(&out, QIODevice::WriteOnly);
    s << names;
    return out;
}

} // namespace

SourceTable::SourceTable(const QString& file, SourceKind kind) : sourceKind(kind), path(file)
{
    // A missing file throws before anything is copied.
    if (!QFileInfo(file).isFile())
        throw Error(QStringLiteral("文件“%1”不存在").arg(file));
    if (kind == SourceKind::Access) {
        // For Access, copy stays empty until choose, so reader yields no rows before then.
        access = std::make_unique<AccessCopy>(file);
        return;
    }
    if (!dir.isValid())
        throw Error(QStringLiteral("不能建立临时文件"));
    const QString target = dir.filePath(QStringLiteral("source.sqlite"));
    // The copy runs in a child under copyLimits, so a reader that loops on a damaged file is
    // bounded by the time limit.
    const QByteArray bytes = runInChild([&] { return copyTableFile(file, kind, target); }, copyLimits(file));
    QStringList fields;
    QDataStream s(bytes);
    s >> fields;
    copy = std::make_unique<Connection>();
    copy->openFile(target);
    table = kCopyTable;
    names = fields;
    for (int c = 0; c < fields.size(); ++c) {
        columns << QStringLiteral("c%1").arg(c + 1);
        // Every value was stored as text, so no column is treated as a date column.
        dates << false;
    }
    count = copy->scalar(QStringLiteral("SELECT count(*) FROM ") + kCopyTable).toLongLong();
}

SourceTable::~SourceTable()
{
    if (copy)
        copy->close();
}

QStringList SourceTable::tables() const
{
    if (access)
        return access->tables();
    // A single-table file offers one table named after the file; "staff.dbf" gives "staff".
    return {QFileInfo(path).completeBaseName()};
}

void SourceTable::choose(const QString& name)
{
    // This is a no-op for Paradox and dBase files. For Access, an unknown name throws before
    // anything is filled.
    if (!access)
        return;
    if (!access->tables().contains(name))
        throw Error(QStringLiteral("没有数据库表“%1”").arg(name));
    access->fill(name);
    if (!copy) {
        copy = std::make_unique<Connection>();
        copy->openFile(access->copyPath());
    }
    // Cached column information is dropped because fill may have changed the copy's tables.
    copy->forgetColumns();
    table = name;
    columns.clear();
    names.clear();
    dates.clear();
    for (const ColumnInfo& c : copy->columns(name)) {
        columns << c.name;
        names << c.name;
        // A declared type containing DATE, such as DATETIME, marks the column so reader trims a
        // midnight time.
        dates << c.declType.contains(QLatin1String("DATE"), Qt::CaseInsensitive);
    }
    count = copy->scalar(QStringLiteral("SELECT count(*) FROM ") + quotedName(name)).toLongLong();
}

QSqlDatabase SourceTable::database() const
{
    return copy ? copy->database() : QSqlDatabase();
}

QString SourceTable::columnList(const QVector<bool>& wanted) const
{
    QStringList cols;
    for (int c = 0; c < columns.size(); ++c)
        cols << (c < wanted.size() && !wanted.at(c) ? QStringLiteral("NULL") : quotedName(columns.at(c)));
    return cols.join(QLatin1Char(','));
}

QString SourceTable::selectAll() const
{
    return QStringLiteral("SELECT ") + columnList({}) + QStringLiteral(" FROM ") + quotedName(table)
           + QStringLiteral(" ORDER BY rowid");
}

ImportSource SourceTable::reader(const QVector<bool>& wanted) const
{
    ImportSource s;
    s.unit = QStringLiteral("条记录");
    // With no copy or no columns, read reports the end at once.
    if (!copy || columns.isEmpty()) {
        s.read = [](qint64, QVector<QVariant>&) { return false; };
        return s;
    }
    const QString sql = QStringLiteral("SELECT ") + columnList(wanted) + QStringLiteral(" FROM ") + quotedName(table)
                        + QStringLiteral(" ORDER BY rowid LIMIT -1 OFFSET ?");
    // The query and the flag are shared pointers, so every copy of the closure steps the same
    // cursor.
    auto query = std::make_shared<QSqlQuery>(copy->database());
    auto started = std::make_shared<bool>(false);
    const QList<bool> dateColumns = dates;
    const int n = int(columns.size());
    s.read = [=](qint64 number, QVector<QVariant>& values) {
        // Only the first call uses number: record 1 gives OFFSET 0 and record 11 gives OFFSET 10.
        // Later calls ignore number and take the next row; in SQLite, LIMIT -1 means no limit.
        if (!*started) {
            *started = true;
            query->setForwardOnly(true);
            query->prepare(sql);
            query->addBindValue(std::max<qint64>(number - 1, 0));
            if (!query->exec())
                throw Error(query->lastError().text());
        }
        if (!query->next())
            return false;
        values.resize(n);
        for (int c = 0; c < n; ++c) {
            QVariant v = query->value(c);
            if (v.isNull()) {
                values[c] = QVariant();
                continue;
            }
            // Bytes pass through unchanged; a double gets the same fifteen digits that asText
            // uses.
            if (v.typeId() != QMetaType::QByteArray) {
                QString text = v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 15) : v.toString();
                // A date without a time is given as the date alone.
                if (dateColumns.value(c) && text.endsWith(QLatin1String(" 00:00:00")))
                    text.chop(9);
                v = text;
            }
            values[c] = v;
        }
        return true;
    };
    return s;
}

} // namespace tess
