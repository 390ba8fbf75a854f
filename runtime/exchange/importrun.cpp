/*
 * Decides whether an import window may open and whether a source column may take a field, and runs
 * the import. importRecords reads source records in batches and writes each batch to the open
 * table's data set under the connection's write lock, counting what was written. A record whose
 * value or save is refused ends the run, and the records before it are kept. An engine refusal,
 * which rolls the batch back, is answered by writing the batch's good prefix again. Bulk append
 * and disabled controls are set for the whole loop and undone once it ends or an Error is caught.
 */
#include "runtime/exchange/importrun.h"

#include <QApplication>
#include <QProgressDialog>
#include <memory>

#include "common/dataset.h"
#include "common/prompts.h"

namespace tess {

bool refuseOutsideEntry(QWidget* parent, const ImportTarget& target)
{
    // Refused unless the window is in entry mode and the data set exists, is open and can be
    // modified. True means refused, after the warning.
    if (target.entryMode && target.dataSet && target.dataSet->active() && target.dataSet->canModify())
        return false;
    warning(parent, QStringLiteral("录入状态才能导入！  "));
    return true;
}

bool acceptImportField(QWidget* parent, const ImportTarget& target, int field, bool taken, bool questionMark, bool fromTable)
{
    // A position outside the field list, such as -1 from a chooser with nothing chosen, is refused
    // silently, before the taken check can warn.
    if (field < 0 || field >= target.count())
        return false;
    if (taken) {
        warning(parent, QStringLiteral("此字段已被设置！  "));
        return false;
    }
    // value() gives an empty kind when typeNames is shorter than the list, and such a field then
    // asks nothing.
    const QString type = target.typeNames.value(field);
    const QString mark = questionMark ? QStringLiteral("?") : QString();
    const QString table = fromTable ? QStringLiteral("源表") : QStringLiteral("原表");
    QString question;
    // Only integer, float, currency, date and time kinds ask a question. Any other kind is
    // accepted at once.
    if (type == QLatin1String("ftInteger") || type == QLatin1String("ftFloat") || type == QLatin1String("ftCurrency"))
        question = table + QStringLiteral("此字段内容是数值吗？否则不能导入！  ");
    else if (type == QLatin1String("ftDate"))
        question = table + QStringLiteral("此字段内容是日期吗？并且格式类似为\"2000-10-12\"吗") + mark + QStringLiteral("  ");
    else if (type == QLatin1String("ftTime"))
        question = table + QStringLiteral("此字段内容是时间吗？并且格式类似为\"12:29:10\"吗") + mark + QStringLiteral("  ");
    if (question.isEmpty())
        return true;
    return prompts().box(parent, question, QStringLiteral("警告  "), Buttons::YesNo, Icon::Question) == Answer::Yes;
}

namespace {

// A record that could not be written: its place in the batch and why.
struct Rejected {
    // Position of the record within its batch, counted from 0, which is also how many records of
    // the batch came before it.
    int index;
    QString text;
};

// Shows a value in a message: a byte array by its size, any other value cut to 60 characters. A
// 100-character text becomes its first 60 characters plus "…".
QString shown(const QVariant& v)
{
    if (v.typeId() == QMetaType::QByteArray)
        return QStringLiteral("（%1字节）").arg(v.toByteArray().size());
    QString s = v.toString();
    if (s.size() > 60)
        s = s.left(60) + QStringLiteral("…");
    return s;
}

} // namespace

ImportResult importRecords(QWidget* parent, const ImportTarget& target, const QVector<int>& fieldFor, qint64 first,
                           qint64 last, const ImportSource& source, int batchSize)
{
    ImportResult result;
    DataSet* ds = target.dataSet;
    // A missing or closed data set, or last < first, returns an all-zero result and shows nothing.
    // The check comes before first is clamped, so first 0 with last 0 passes, becomes 1, and the
    // loop reads nothing.
    if (!ds || !ds->active() || (last >= 0 && last < first))
        return result;
    // Source records are numbered from 1, so a first of 0 or below starts at record 1.
    first = std::max<qint64>(first, 1);
    Connection* conn = ds->connection();

    std::unique_ptr<QProgressDialog> progress;
    if (parent) {
        // The maximum is the size of the range: first 3 and last 10 give 8. An open end (last < 0)
        // gives 0, a busy bar with no end.
        progress = std::make_unique<QProgressDialog>(QStringLiteral("正在导入……"), QStringLiteral("取消"), 0,
                                                     last >= 0 ? int(std::min<qint64>(last - first + 1, INT_MAX)) : 0,
                                                     parent);
        progress->setWindowTitle(QStringLiteral("导入"));
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(300);
        // Reaching the maximum neither resets nor hides the window. It lives until
        // progress.reset() below.
        progress->setAutoReset(false);
        progress->setAutoClose(false);
    }

    // Field positions in the data set of the mapped columns.
    QVector<int> dsField(fieldFor.size(), -1);
    // Source columns whose position is -1 or outside the field list keep -1 and are skipped.
    // Mapped ones are looked up in the data set by field name.
    for (int c = 0; c < fieldFor.size(); ++c) {
        const int f = fieldFor.at(c);
        if (f >= 0 && f < target.count())
            dsField[c] = ds->fieldIndex(target.names.at(f));
    }

    // Writes one record; a value the field refuses throws Rejected before
    // anything reaches the engine, a refusal of the engine comes as EngineError.
    qint64 number = first;
    // at is the source record number used in messages, index the record's place in the batch. A
    // byte array, a blob field or a memo gets the value as is, and any other field gets text so
    // that the field's own conversion applies.
    auto writeOne = [&](const QVector<QVariant>& values, qint64 at, int index) {
        ds->append();
        if (target.newRecord)
            target.newRecord(*ds);
        for (int c = 0; c < dsField.size() && c < values.size(); ++c) {
            const int f = dsField.at(c);
            const QVariant& v = values.at(c);
            if (f < 0 || !v.isValid())
                continue;
            try {
                const FieldKind k = ds->fieldKind(f);
                if (v.typeId() == QMetaType::QByteArray || isBlobKind(k) || k == ftMemo)
                    ds->setValue(f, v);
                else
                    ds->setText(f, v.toString());
            } catch (const Error& e) {
                // Cancels the half-filled appended record before throwing, so the data set does
                // not stay in append state.
                ds->cancel();
                throw Rejected{index, QStringLiteral("第%1%2的值“%3”不能写入字段“%4”：%5")
                                          .arg(at)
                                          .arg(source.unit, shown(v), target.aliases.value(fieldFor.at(c)),
                                               e.text().trimmed())};
            }
        }
        try {
            ds->post();
        } catch (const Abort&) {
            ds->cancel();
            throw Rejected{index, QStringLiteral("第%1%2没有写入").arg(at).arg(source.unit)};
        } catch (const EngineError&) {
            ds->cancel();
            throw;
        } catch (const Error& e) {
            ds->cancel();
            throw Rejected{index, QStringLiteral("第%1%2不能写入：%3").arg(at).arg(source.unit, e.text().trimmed())};
        }
    };

    ds->disableControls();
    ds->beginBulkAppend();
    bool ended = false;
    QVector<QVector<QVariant>> rows;
    rows.reserve(batchSize);
    try {
        // Each pass fills one batch of up to batchSize records. It stops at last or at the
        // source's end. With batchSize 1000 and 2500 records, the batches hold 1000, 1000 and 500,
        // and reading record 2501 ends the run.
        while (!ended && (last < 0 || number <= last)) {
            rows.clear();
            const qint64 batchFirst = number;
            while (rows.size() < batchSize && (last < 0 || number <= last)) {
                QVector<QVariant> values;
                if (!source.read(number, values)) {
                    ended = true;
                    break;
                }
                rows << values;
                ++number;
            }
            if (rows.isEmpty())
                break;
            int written = 0;
            QString failure;
            // written restarts at 0 and counts records as they go in, so after an EngineError it
            // is the batch position of the refused record.
            auto writeBatch = [&](int upTo) {
                written = 0;
                for (int i = 0; i < upTo; ++i) {
                    writeOne(rows.at(i), batchFirst + i, i);
                    ++written;
                }
            };
            try {
                // A Rejected is caught inside the lock, so the records before it are committed
                // with the lock. An EngineError leaves the lock and reaches the handler below.
                conn->withWriteLock(ds->tableName(), [&] {
                    try {
                        writeBatch(int(rows.size()));
                    } catch (const Rejected& r) {
                        // Nothing of this record reached the engine: the
                        // records before it are kept.
                        failure = r.text;
                    }
                });
            } catch (const EngineError& e) {
                // The engine refused record `written` and the batch was
                // rolled back: the records before it are written again.
                const int bad = written;
                // Example: batchFirst 2001 and bad 5 name record 2006. The five records before it
                // are written again under a new lock, and with bad 0 nothing of this batch is
                // kept.
                failure = QStringLiteral("第%1%2不能写入：%3").arg(batchFirst + bad).arg(source.unit, e.text().trimmed());
                if (bad > 0)
                    conn->withWriteLock(ds->tableName(), [&] { writeBatch(bad); });
                else
                    written = 0;
            }
            result.imported += written;
            if (!failure.isEmpty()) {
                // The failure text gives the total written, and the run stops at this batch.
                result.failure = failure + QStringLiteral("\n已导入%1条记录，导入到此为止。  ").arg(result.imported);
                break;
            }
            if (progress) {
                if (last >= 0)
                    progress->setValue(int(std::min<qint64>(number - first, INT_MAX)));
                progress->setLabelText(QStringLiteral("已导入%1条记录……").arg(result.imported));
                QApplication::processEvents();
                // A cancel is only seen here, after a whole batch is written and events are
                // processed.
                if (progress->wasCanceled()) {
                    result.cancelled = true;
                    break;
                }
            }
        }
    } catch (const Error& e) {
        // Any other Error, for example from the source's read or from the second write after an
        // engine refusal, ends the run with its text and the count so far.
        result.failure = e.text().trimmed() + QStringLiteral("\n已导入%1条记录，导入到此为止。  ").arg(result.imported);
    }
    ds->endBulkAppend();
    ds->enableControls();
    // The progress window is destroyed before the warning or message below is shown.
    progress.reset();
    // Only a failure or a cancellation is reported here. On success the calling window shows its
    // own message.
    if (!result.failure.isEmpty())
        warning(parent, result.failure);
    else if (result.cancelled)
        message(parent, QStringLiteral("导入已取消，已导入%1条记录。  ").arg(result.imported), QStringLiteral("导入  "));
    return result;
}

} // namespace tess
