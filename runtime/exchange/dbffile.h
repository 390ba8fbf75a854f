#pragma once
// A dBase III/IV or FoxPro table file (.dbf) with its memo file (.dbt or
// .fpt), read whole: field names in order and each record's values as text
// (memo values as their text), in file order, deleted records left out.
// Text is decoded by the table's language driver byte; a table without one
// is read as GB18030.
#include <QList>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace tess {

struct DbfTable {
    QStringList fields;
    QList<char> types;                 // 'C', 'N', 'D', 'L', 'M' ...
    QList<QVector<QVariant>> records;
    QString codec;                     // the encoding the text was read in
};

// Throws Error with a reason when the file is no table this reads.
DbfTable readDbf(const QString& path);
// The same one record at a time: `header` gets the fields (no records),
// then `record` each record's values in file order.
void readDbf(const QString& path, const std::function<void(const DbfTable&)>& header,
             const std::function<void(const QVector<QVariant>&)>& record);
// The encoding for a language driver byte ("CP936", "windows-1252" ...).
QString dbfCodec(quint8 ldid);

} // namespace tess
