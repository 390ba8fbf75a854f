#pragma once
// Paradox table files (.db with the blob file .mb beside it), read through
// pxlib except for the memos and blobs, which are read from the blob file
// here (pxlib's own reader overruns its stack on blocks that hold several
// small memos). Nothing here guards against a hostile file beyond bounds
// checks: callers run it in a child process (see childprocess.h).
#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>

extern "C" {
#include <paradox.h>
}

namespace tess {

// One pxlib document, deleted on every path out; the first error pxlib
// reports is kept in `error`.
class PxDoc {
public:
    PxDoc();
    ~PxDoc();
    PxDoc(const PxDoc&) = delete;
    PxDoc& operator=(const PxDoc&) = delete;
    pxdoc_t* doc = nullptr;
    bool opened = false;
    QString error;
};

// The blob file beside a table file, whatever the case of its extension;
// with mustExist false the name a new one gets.
QString paradoxBlobFile(const QString& path, bool mustExist);

// The bytes of a memo or blob field of `len` bytes at `field`: the record
// keeps a value that fits its leading part, a longer one lives in the blob
// file (its bytes in `mb`). Throws Error when the blob file is missing or
// does not hold what the record points at.
QByteArray paradoxBlob(const char* field, int len, const QByteArray& mb, const QString& path);

struct ParadoxField {
    QString name;
    int type = 0;        // pxfAlpha ...
    int length = 0;
    bool binary = false; // graphic, OLE, binary blob or bytes: raw content
};

// Reads a whole table in file order: `header` once with the fields, then
// `row` once per record. Values: texts as QString (alpha and memo fields,
// decoded by the file's code page, GB18030 when it names none or a DOS
// one), numbers as qint64 or double, logical as bool, dates as QDate, times
// as QTime, timestamps as QDateTime, BCD as its text, raw contents as
// QByteArray; an empty field is an invalid QVariant. Throws Error.
void readParadoxTable(const QString& path, const std::function<void(const QList<ParadoxField>&)>& header,
                      const std::function<void(const QVector<QVariant>&)>& row);

// The text encoding for a Paradox code page number.
QString paradoxCodec(int codepage);

} // namespace tess
