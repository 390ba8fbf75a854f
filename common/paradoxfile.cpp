/*
 * Reads a Paradox table into Qt values. readParadoxTable creates a PxDoc, which boots pxlib once
 * per process and routes pxlib errors into its error string, opens the table, loads the whole blob
 * file into memory, checks the header against the file length and reports the fields through
 * header. Each record is then fetched into one buffer, and each field is converted by its type
 * into a QVariant, with memo and blob fields resolved by paradoxBlob from the loaded blob bytes,
 * before row is called. Text is decoded with the codec paradoxCodec picks from the header's code
 * page.
 */
#include "common/paradoxfile.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTime>
#include <QtEndian>
#include <vector>

#include "common/errors.h"

namespace tess {

namespace {

void pxError(pxdoc_t*, int type, const char* msg, void* data)
{
    // Only the first error message is kept; warnings and later errors are dropped, and nothing is
    // stored without the QString passed as data.
    if (type == PX_Warning || !data)
        return;
    auto* e = static_cast<QString*>(data);
    if (e->isEmpty())
        *e = QString::fromLocal8Bit(msg);
}

// Paradox counts days from 1 January of the year 1 as day 1.
QDate paradoxDate(long days)
{
    int y = 0, m = 0, d = 0;
    // Callers test the result with isValid before using it.
    PX_SdnToGregorian(days + 1721425, &y, &m, &d);
    const QDate date(y, m, d);
    return date;
}

} // namespace

PxDoc::PxDoc()
{
    // A function-local static, so PX_boot runs once per process on the first PxDoc, and C++ runs
    // this initialisation only once even across threads.
    static const bool booted = [] {
        PX_boot();
        return true;
    }();
    (void)booted;
    // The address of error is the handler's data, which is how pxError fills it; copying is
    // deleted so that address stays the one pxlib holds.
    doc = PX_new3(pxError, nullptr, nullptr, nullptr, &error);
    if (!doc)
        throw Error(QStringLiteral("内存不足"));
}

PxDoc::~PxDoc()
{
    // PX_close only after a successful open, as marked by readParadoxTable; PX_delete always,
    // since a failed allocation throws before reaching here.
    if (opened)
        PX_close(doc);
    PX_delete(doc);
}

QString paradoxBlobFile(const QString& path, bool mustExist)
{
    const QFileInfo fi(path);
    const QString base = fi.completeBaseName();
    // Scans the directory because the extension's case may differ ("T.MB" beside "T.db"); the base
    // name must match exactly, and the first match in listing order wins.
    if (mustExist) {
        const QDir d = fi.dir();
        for (const QString& e : d.entryList(QDir::Files))
            if (QFileInfo(e).completeBaseName() == base
                && QFileInfo(e).suffix().compare(QLatin1String("mb"), Qt::CaseInsensitive) == 0)
                return d.filePath(e);
        return QString();
    }
    return fi.dir().filePath(base + QStringLiteral(".mb"));
}

// The record keeps a memo that fits its leading part; a longer one lives in
// the blob file, whose place the last ten bytes give (offset with the slot
// in its low byte, length, modification count). A blob block is either one
// memo (slot 0xff: type 2, then chunk count, length and count, the bytes
// after 9 header bytes) or up to 64 small ones (type 3: 12 header bytes,
// then per slot 5 bytes: start and length in 16-byte units, count, length
// of the last unit).
QByteArray paradoxBlob(const char* field, int len, const QByteArray& mb, const QString& path)
{
    // Fewer than 10 bytes cannot hold the trailing locator, so the field counts as empty.
    if (len < 10)
        return QByteArray();
    const int inl = len - 10;
    const quint32 where = qFromLittleEndian<quint32>(field + inl);
    const quint32 size = qFromLittleEndian<quint32>(field + inl + 4);
    if (size == 0)
        return QByteArray();
    // A value that fits is taken straight from the record: a 20-byte field has 10 leading bytes,
    // so a memo of size 7 is the first 7 of them.
    if (size <= quint32(inl))
        return QByteArray(field, int(size));
    const auto broken = [&] {
        return Error(QStringLiteral("备注文件%1缺失或损坏").arg(QFileInfo(paradoxBlobFile(path, false)).fileName()));
    };
    // The low byte is the slot: where 0x1203 gives block 0x1200 (4608) and slot 3.
    const qint64 block = where & 0xffffff00u;
    const int slot = int(where & 0xffu);
    if (mb.isEmpty() || block <= 0 || block + 12 > mb.size())
        throw broken();
    const auto* b = reinterpret_cast<const uchar*>(mb.constData() + block);
    if (slot == 0xff) {
        if (b[0] != 2 || block + 9 + qint64(size) > mb.size())
            throw broken();
        return mb.mid(block + 9, size);
    }
    if (b[0] != 3 || slot >= 64 || block + 12 + (slot + 1) * 5 > mb.size())
        throw broken();
    const uchar* e = b + 12 + slot * 5;
    const qint64 start = block + qint64(e[0]) * 16;
    // For an entry with e[0]=2, e[1]=3, e[4]=5 the memo starts 32 bytes into the block and has
    // (3−1)·16+5 = 37 bytes, which must equal the size the record states.
    const qint64 got = e[1] == 0 ? 0 : qint64(e[1] - 1) * 16 + e[4];
    if (got != qint64(size) || start + got > mb.size() || e[0] == 0)
        throw broken();
    return mb.mid(start, got);
}

QString paradoxCodec(int codepage)
{
    switch (codepage) {
    case 932: return QStringLiteral("Shift_JIS");
    case 949: return QStringLiteral("CP949");
    case 950: return QStringLiteral("Big5");
    case 1250: case 1251: case 1252: case 1253: case 1254: case 1255: case 1256: case 1257:
        return QStringLiteral("windows-%1").arg(codepage);
    case 852: return QStringLiteral("IBM852");
    case 866: return QStringLiteral("IBM866");
    default:
        // 936 and the DOS code pages the engine writes by default on any
        // system, Chinese ones included.
        return QStringLiteral("GB18030");
    }
}

void readParadoxTable(const QString& path, const std::function<void(const QList<ParadoxField>&)>& header,
                      const std::function<void(const QVector<QVariant>&)>& row)
{
    PxDoc px;
    const QByteArray file = QFile::encodeName(path);
    if (PX_open_file(px.doc, file.constData()) < 0)
        throw Error(px.error.isEmpty() ? QStringLiteral("不是Paradox表文件") : px.error);
    px.opened = true;
    QByteArray blobBytes;
    const QString blob = paradoxBlobFile(path, true);
    if (!blob.isEmpty()) {
        QFile f(blob);
        // A blob file above 512 MiB is refused before reading, since the whole file is held in
        // memory.
        if (f.size() > (qint64(512) << 20) || !f.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("备注文件%1不能读取").arg(QFileInfo(blob).fileName()));
        blobBytes = f.readAll();
    }
    const int nf = PX_get_num_fields(px.doc);
    const int nr = PX_get_num_records(px.doc);
    const int rs = PX_get_recordsize(px.doc);
    pxfield_t* f = PX_get_fields(px.doc);
    const qint64 size = QFileInfo(path).size();
    // A header whose records would need more bytes than the file has is rejected before any record
    // is read.
    if (nf <= 0 || nr < 0 || rs <= 0 || !f || qint64(nr) * rs > size)
        throw Error(QStringLiteral("文件头与文件长度不符"));
    QStringDecoder decode(paradoxCodec(px.doc->px_head ? px.doc->px_head->px_doscodepage : 0).toLatin1().constData());
    auto text = [&](const char* p, int n) { return QString(decode.decode(QByteArrayView(p, n))); };

    QList<ParadoxField> fields;
    std::vector<int> offset(nf);
    int off = 0;
    for (int i = 0; i < nf; ++i) {
        offset[i] = off;
        off += f[i].px_flen;
        ParadoxField pf;
        const char* name = f[i].px_fname ? f[i].px_fname : "";
        // Names are cut at the first NUL, at most 64 bytes, and decoded with the table's codec.
        pf.name = text(name, int(qstrnlen(name, 64)));
        pf.type = f[i].px_ftype;
        pf.length = f[i].px_flen;
        pf.binary = pf.type == pxfBLOb || pf.type == pxfOLE || pf.type == pxfGraphic || pf.type == pxfBytes;
        fields << pf;
    }
    // The summed field lengths give each field's offset within the record and must fit inside the
    // record size.
    if (off > rs)
        throw Error(QStringLiteral("字段长度与记录长度不符"));
    header(fields);

    std::vector<char> rec(rs);
    // One values vector serves every row; each field is assigned, an invalid QVariant included, so
    // nothing carries over from the previous record.
    QVector<QVariant> values(nf);
    for (int r = 0; r < nr; ++r) {
        if (!PX_get_record(px.doc, r, rec.data()))
            throw Error(QStringLiteral("第%1条记录不能读取").arg(r + 1));
        for (int i = 0; i < nf; ++i) {
            char* data = rec.data() + offset[i];
            const int len = f[i].px_flen;
            QVariant v;
            switch (f[i].px_ftype) {
            case pxfAlpha: {
                char* s = nullptr;
                if (PX_get_data_alpha(px.doc, data, len, &s) > 0 && s) {
                    v = text(s, int(qstrnlen(s, len)));
                    // The string pxlib allocated is released through the document's own free
                    // function.
                    px.doc->free(px.doc, s);
                }
                break;
            }
            case pxfMemoBLOb:
            case pxfFmtMemoBLOb: {
                const QByteArray b = paradoxBlob(data, len, blobBytes, path);
                if (!b.isEmpty())
                    v = text(b.constData(), int(qstrnlen(b.constData(), b.size())));
                break;
            }
            case pxfBLOb:
            case pxfOLE:
            case pxfGraphic: {
                const QByteArray b = paradoxBlob(data, len, blobBytes, path);
                if (!b.isEmpty())
                    v = b;
                break;
            }
            case pxfBytes:
                v = QByteArray(data, len);
                break;
            case pxfLogical: {
                char b = 0;
                if (PX_get_data_byte(px.doc, data, len, &b) > 0)
                    v = b != 0;
                break;
            }
            case pxfShort: {
                short s = 0;
                if (PX_get_data_short(px.doc, data, len, &s) > 0)
                    v = qint64(s);
                break;
            }
            case pxfLong:
            case pxfAutoInc: {
                long l = 0;
                if (PX_get_data_long(px.doc, data, len, &l) > 0)
                    v = qint64(l);
                break;
            }
            case pxfNumber:
            case pxfCurrency: {
                double d = 0;
                if (PX_get_data_double(px.doc, data, len, &d) > 0)
                    v = d;
                break;
            }
            case pxfDate: {
                long l = 0;
                if (PX_get_data_long(px.doc, data, len, &l) > 0) {
                    const QDate d = paradoxDate(l);
                    if (d.isValid())
                        v = d;
                }
                break;
            }
            case pxfTime: {
                long l = 0;
                // Times are milliseconds since midnight; a value outside one day leaves the field
                // empty.
                if (PX_get_data_long(px.doc, data, len, &l) > 0 && l >= 0 && l < 86400000L)
                    v = QTime(0, 0).addMSecs(int(l));
                break;
            }
            case pxfTimestamp: {
                double d = 0;
                if (PX_get_data_double(px.doc, data, len, &d) > 0 && d > 0 && d < 1e15) {
                    // Timestamps are milliseconds: 2·86400000+3600000 splits into day 2 and
                    // 01:00:00 of that day.
                    const qint64 ms = qint64(d);
                    const QDate day = paradoxDate(long(ms / 86400000));
                    if (day.isValid())
                        v = QDateTime(day, QTime(0, 0).addMSecs(int(ms % 86400000)));
                }
                break;
            }
            case pxfBCD: {
                char* s = nullptr;
                if (PX_get_data_bcd(px.doc, reinterpret_cast<unsigned char*>(data), f[i].px_fdc, &s) > 0 && s) {
                    v = QString::fromLatin1(s);
                    px.doc->free(px.doc, s);
                }
                break;
            }
            // Any type not listed leaves the field as an invalid QVariant.
            default:
                break;
            }
            values[i] = v;
        }
        row(values);
    }
}

} // namespace tess
