/*
 * Reads dBase and FoxPro tables. The file is mapped and its header and 32-byte field descriptors
 * are parsed. When a memo, general or binary field exists, the memo file beside the table is
 * loaded. The fixed-size records are then walked, and each field becomes a QVariant according to
 * its type letter. The callback form of readDbf hands over the header first and then each
 * undeleted record; the other form collects both into one DbfTable.
 */
#include "runtime/exchange/dbffile.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QtEndian>

#include "common/errors.h"

namespace tess {

// Turns the language driver byte, taken from header byte 29, into a codec name; any byte not
// listed, zero included, falls back to GB18030.
QString dbfCodec(quint8 ldid)
{
    switch (ldid) {
    case 0x4D: case 0x7A: return QStringLiteral("GB18030");
    case 0x4E: case 0x79: return QStringLiteral("CP949");
    case 0x4F: case 0x78: return QStringLiteral("Big5");
    case 0x4C: case 0x7B: return QStringLiteral("Shift_JIS");
    case 0x01: return QStringLiteral("IBM437");
    case 0x02: return QStringLiteral("IBM850");
    case 0x03: case 0x57: case 0x58: case 0x59: return QStringLiteral("windows-1252");
    case 0x64: return QStringLiteral("IBM852");
    case 0x65: return QStringLiteral("IBM866");
    case 0x66: return QStringLiteral("IBM865");
    case 0xC8: return QStringLiteral("windows-1250");
    case 0xC9: return QStringLiteral("windows-1251");
    case 0xCB: return QStringLiteral("windows-1253");
    case 0xCA: return QStringLiteral("windows-1254");
    default: return QStringLiteral("GB18030");
    }
}

namespace {

// The memo file beside a table: .dbt (dBase) or .fpt (FoxPro), any case.
QString memoPath(const QString& table, bool fox)
{
    const QFileInfo fi(table);
    // FoxPro tables try .fpt before .dbt and others the reverse, each in lower then upper case;
    // the first path that exists wins, and an empty result means no memo file.
    for (const QString& ext : fox ? QStringList{"fpt", "FPT", "dbt", "DBT"} : QStringList{"dbt", "DBT", "fpt", "FPT"}) {
        const QString p = fi.path() + QLatin1Char('/') + fi.completeBaseName() + QLatin1Char('.') + ext;
        if (QFileInfo::exists(p))
            return p;
    }
    return {};
}

// The whole memo file in memory; a record stores a block number, so block 3 with 512-byte blocks
// starts at byte 1536.
struct Memo {
    QByteArray data;
    bool fox = false;
    bool dbase4 = false;
    quint32 block = 512;

    QByteArray at(quint64 n) const
    {
        // Block 0 means the record has no memo; an empty result is stored as null by the caller.
        if (n == 0)
            return {};
        const quint64 off = n * block;
        if (off >= quint64(data.size()))
            return {};
        const char* p = data.constData() + off;
        const quint64 left = quint64(data.size()) - off;
        // A FoxPro block starts with an 8-byte header whose bytes 4 to 7 hold the big-endian
        // length; the length is cut to what the file still holds.
        if (fox) {
            if (left < 8)
                return {};
            const quint32 len = qFromBigEndian<quint32>(p + 4);
            return QByteArray(p + 8, qsizetype(std::min<quint64>(len, left - 8)));
        }
        // A dBase IV block marked FF FF 08 00 holds a little-endian length that counts its own
        // 8-byte header, hence len - 8.
        if (dbase4 && left >= 8 && quint8(p[0]) == 0xFF && quint8(p[1]) == 0xFF && p[2] == 0x08 && p[3] == 0) {
            const quint32 len = qFromLittleEndian<quint32>(p + 4);
            return QByteArray(p + 8, qsizetype(std::min<quint64>(len >= 8 ? len - 8 : 0, left - 8)));
        }
        // dBase III: the text runs to the end marker 0x1A.
        const QByteArray rest = QByteArray::fromRawData(p, qsizetype(left));
        qsizetype end = rest.indexOf('\x1A');
        if (end < 0)
            end = rest.size();
        return QByteArray(p, end);
    }
};

} // namespace

void readDbf(const QString& path, const std::function<void(const DbfTable&)>& header,
             const std::function<void(const QVector<QVariant>&)>& record)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("不能打开文件“%1”").arg(path));
    // Mapped, not read: a table of a million records is walked in place.
    const qint64 fileSize = f.size();
    // Only files from 1 byte up to 2^40 bytes are mapped; otherwise, or when mapping fails, the
    // file is read into memory.
    const uchar* mapped = fileSize > 0 && fileSize < (qint64(1) << 40) ? f.map(0, fileSize) : nullptr;
    const QByteArray d = mapped ? QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), qsizetype(fileSize))
                                : f.readAll();
    if (d.size() < 32)
        throw Error(QStringLiteral("“%1”不是dBase或FoxPro表文件").arg(path));
    const auto* u = reinterpret_cast<const uchar*>(d.constData());
    const quint8 version = u[0];
    const quint32 count = qFromLittleEndian<quint32>(u + 4);
    const quint16 headerSize = qFromLittleEndian<quint16>(u + 8);
    const quint16 recordSize = qFromLittleEndian<quint16>(u + 10);
    // 33 bytes is the 32-byte header plus at least the descriptor terminator.
    if (headerSize < 33 || recordSize < 1 || headerSize > d.size())
        throw Error(QStringLiteral("“%1”不是dBase或FoxPro表文件").arg(path));
    DbfTable t;
    t.codec = dbfCodec(u[29]);
    QStringDecoder decode(t.codec.toLatin1().constData());
    auto text = [&](const char* p, qsizetype n) { return QString(decode.decode(QByteArrayView(p, n))); };
    struct Field {
        char type;
        int offset, length, decimals;
    };
    QList<Field> fields;
    // Byte 0 of each record is the deletion flag, so field data begins at offset 1.
    int offset = 1;
    for (int at = 32; at + 32 <= headerSize && u[at] != 0x0D; at += 32) {
        // A name fills at most 11 bytes and is NUL-terminated when shorter.
        const qsizetype nameLen = qstrnlen(d.constData() + at, 11);
        Field fd{char(u[at + 11]), offset, u[at + 16], u[at + 17]};
        fields << fd;
        t.fields << text(d.constData() + at, nameLen).trimmed();
        t.types << fd.type;
        offset += fd.length;
    }
    // The fields may overrun the record size by one byte: with recordSize 10 and fields of 4 and 6
    // bytes, offset reaches 11 and is accepted, and the second field is later clipped to 10 - 5 =
    // 5 bytes.
    if (fields.isEmpty() || offset > recordSize + 1)
        throw Error(QStringLiteral("“%1”不是dBase或FoxPro表文件").arg(path));
    Memo memo;
    bool hasMemo = false;
    for (const Field& fd : fields)
        hasMemo = hasMemo || fd.type == 'M' || fd.type == 'G' || fd.type == 'B';
    if (hasMemo) {
        const bool fox = version == 0xF5 || version == 0x30 || version == 0x31;
        const QString mp = memoPath(path, fox);
        QFile m(mp);
        if (!mp.isEmpty() && m.open(QIODevice::ReadOnly)) {
            memo.data = m.readAll();
            // The memo format follows the extension actually found, not the version byte.
            memo.fox = mp.endsWith(QLatin1String("fpt"), Qt::CaseInsensitive);
            memo.dbase4 = version == 0x8B || version == 0x8E;
            // The block size is read from the memo file's header, with a floor of 1 so a zero size
            // cannot collapse every offset to 0.
            if (memo.fox && memo.data.size() >= 8)
                memo.block = std::max<quint32>(1, qFromBigEndian<quint16>(memo.data.constData() + 6));
            else if (memo.dbase4 && memo.data.size() >= 24)
                memo.block = std::max<quint32>(1, qFromLittleEndian<quint16>(memo.data.constData() + 20));
        }
    }
    // The header reaches the caller before any record, even when the table has none.
    header(t);
    QVector<QVariant> values;
    for (quint32 r = 0; r < count; ++r) {
        const qint64 at = qint64(headerSize) + qint64(r) * recordSize;
        // A record count larger than the file holds ends the walk instead of reading past the end.
        if (at + recordSize > d.size())
            break;
        const char* rec = d.constData() + at;
        if (rec[0] == '*')
            continue;
        values.clear();
        values.reserve(fields.size());
        for (Field fd : fields) {
            // Some writers count the deletion flag into the record size and
            // leave the last field a byte short.
            fd.length = std::max(0, std::min(fd.length, int(recordSize) - fd.offset));
            const char* p = rec + fd.offset;
            const QByteArray raw(p, fd.length);
            switch (fd.type) {
            case 'M': case 'G': case 'B': {
                quint64 block = 0;
                // A 4-byte memo field holds the block number in binary; other widths hold it as
                // ASCII digits.
                if (fd.length == 4)
                    block = qFromLittleEndian<quint32>(p);
                else
                    block = raw.trimmed().toULongLong();
                const QByteArray bytes = memo.at(block);
                if (fd.type == 'M')
                    values << (bytes.isEmpty() ? QVariant() : QVariant(text(bytes.constData(), bytes.size())));
                else
                    values << (bytes.isEmpty() ? QVariant() : QVariant(bytes));
                break;
            }
            case 'D': {
                const QDate date = QDate::fromString(QString::fromLatin1(raw), QStringLiteral("yyyyMMdd"));
                // An invalid or blank date becomes an empty string, not null.
                values << (date.isValid() ? QVariant(date.toString(Qt::ISODate)) : QVariant(QString()));
                break;
            }
            case 'L': {
                // T, t, Y or y gives "1" and F, f, N or n gives "0"; any other byte gives an empty
                // string.
                const char c = fd.length > 0 ? p[0] : '?';
                values << QVariant(QString(QStringLiteral("TtYy").contains(QLatin1Char(c)) ? QStringLiteral("1")
                                          : QStringLiteral("FfNn").contains(QLatin1Char(c)) ? QStringLiteral("0")
                                                                                          : QString()));
                break;
            }
            case 'I':
                // Only a 4-byte integer field is read; any other width gives "0".
                values << QString::number(fd.length == 4 ? qFromLittleEndian<qint32>(p) : 0);
                break;
            case 'N': case 'F':
                // Numbers stay as trimmed text and are not parsed.
                values << QString::fromLatin1(raw).trimmed();
                break;
            default:
                values << text(p, fd.length).trimmed();
            }
        }
        record(values);
    }
}

DbfTable readDbf(const QString& path)
{
    DbfTable t;
    // Keeps the header and appends each record in file order.
    readDbf(path, [&](const DbfTable& h) { t = h; }, [&](const QVector<QVariant>& values) { t.records << values; });
    return t;
}

} // namespace tess
