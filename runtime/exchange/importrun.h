#pragma once
// What the three import windows share: the open table they append to, the
// questions asked when a source column is given a field, and the import
// itself, which appends through the open table's data set (so that the
// table's save rules run for every record) in batches, each in one
// transaction, with a progress window that can cancel.
#include <QList>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

class QWidget;

namespace tess {

class DataSet;

struct ImportTarget {
    DataSet* dataSet = nullptr;    // the open table, in the entry subsystem
    QStringList names;             // its field names,
    QStringList aliases;           // captions
    QStringList typeNames;         // and field kinds ("ftInteger" ...), in the same order
    // What 增加 does to a new record besides appending it (its number).
    std::function<void(DataSet&)> newRecord;
    bool entryMode = true;         // false: the windows refuse to open

    int count() const { return int(names.size()); }
};

// Asks what picking field `field` (a position in the field list) for a
// source column needs: refused with "此字段已被设置！  " when taken, and the
// numeric, date and time questions by the field's kind. `questionMark`
// gives the date and time questions their "?" (the text and workbook
// windows ask with it, the database window without); `fromTable` asks
// about the "源表" (import from another table) instead of the "原表". True
// when accepted.
bool acceptImportField(QWidget* parent, const ImportTarget& target, int field, bool taken, bool questionMark,
                       bool fromTable = false);

// The warning shown when a window is opened outside the entry subsystem.
bool refuseOutsideEntry(QWidget* parent, const ImportTarget& target);

struct ImportSource {
    // The values of record `number` (from 1), one per source column: a
    // QString is given to the field as text, a QByteArray or the text of a
    // memo as it is; an invalid QVariant leaves the field unset. False when
    // there is no such record (the source ended).
    std::function<bool(qint64 number, QVector<QVariant>& values)> read;
    QString unit = QStringLiteral("行");   // what a record is called in messages
};

struct ImportResult {
    qint64 imported = 0;
    bool cancelled = false;
    QString failure;      // why the import stopped early (shown already)
};

// Appends source records first … last (last < 0: up to the source's end;
// nothing when last < first) to the target's data set. fieldFor[c] is the
// field position for source column c, or -1. A value a field does not take,
// or a record the engine refuses, stops the import with a message naming
// the record and the value; records written before it stay. With a parent,
// a progress window shows and can cancel (at a batch's end). Shows no
// message on success: the windows say "导入完毕！  ".
ImportResult importRecords(QWidget* parent, const ImportTarget& target, const QVector<int>& fieldFor, qint64 first,
                           qint64 last, const ImportSource& source, int batchSize = 1000);

} // namespace tess
