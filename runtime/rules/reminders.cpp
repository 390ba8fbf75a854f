/*
 * Produces the start-up reminder lines. loadReminders reads [Awoke] and each table's section.
 * reminderLines runs linesOf for each reminder, which checks the day count and every name, looks
 * up the column kinds and selects the records whose date lies in the range. Each record is
 * formatted through daysToGo and reminderLine. An Error from one reminder is collected, and the
 * next reminder still runs.
 */
#include "runtime/rules/reminders.h"

#include "common/dataset.h"
#include "common/sqltext.h"

namespace tess::rules {

QList<Reminder> loadReminders(const IniFile& ini)
{
    QList<Reminder> out;
    for (const QString& table : ini.readSection(QStringLiteral("Awoke"))) {
        Reminder r;
        r.table = table;
        r.dateField = ini.readString(QStringLiteral("Awoke"), table, QString());
        // A table listed with an empty date field is skipped, not reported.
        if (r.dateField.isEmpty())
            continue;
        const QString section = table + QStringLiteral("Awoke");
        r.day = ini.readString(section, QStringLiteral("Day"), QStringLiteral("1"));
        r.caption = ini.readString(section, QStringLiteral("Caption"), QString());
        r.memo = ini.readString(section, QStringLiteral("Memo"), QString());
        out << r;
    }
    return out;
}

int daysToGo(const QDateTime& when, const QDate& today)
{
    if (!when.isValid() || when.date() < today)
        return -1;
    // The time of day is ignored: a date-time tomorrow at 23:00 gives 1.
    return int(today.daysTo(when.date()));
}

QString reminderLine(int days, const QString& subject, const QString& content)
{
    return QStringLiteral(" 还有") + QString::number(days) + QStringLiteral("天  ") + subject + QStringLiteral("  ") + content;
}

namespace {

QStringList linesOf(Connection& c, const Reminder& r, const QDate& today)
{
    bool ok = false;
    const int day = r.day.trimmed().toInt(&ok);
    if (!ok)
        throw Error(QStringLiteral("“%1”的提前提醒天数“%2”不是整数").arg(r.table, r.day));
    // A negative day count yields no lines and no error.
    if (day < 0)
        return {};
    QString why;
    for (const QString& name : {r.table, r.dateField, r.caption, r.memo})
        if (!name.isEmpty() && !sql::isBareIdentifier(name, &why))
            throw Error(QStringLiteral("“%1”不能用作表名或字段名：%2").arg(name, why));
    QHash<QString, FieldKind> kinds;
    for (const ColumnInfo& col : c.columns(r.table))
        kinds.insert(col.name.toLower(), col.kind);
    auto kindOf = [&](const QString& f) {
        if (!kinds.contains(f.toLower()))
            throw Error(QStringLiteral("表“%1”没有字段“%2”").arg(r.table, f));
        return kinds.value(f.toLower());
    };
    const FieldKind dateKind = kindOf(r.dateField);
    // An empty field name shows as empty text.
    const QString subject = r.caption.isEmpty() ? QStringLiteral("''") : r.caption;
    const QString content = r.memo.isEmpty() ? QStringLiteral("''") : r.memo;
    const FieldKind subjectKind = r.caption.isEmpty() ? ftString : kindOf(r.caption);
    const FieldKind contentKind = r.memo.isEmpty() ? ftString : kindOf(r.memo);
    QString text = QStringLiteral("SELECT ") + r.dateField + QLatin1Char(',') + subject + QLatin1Char(',') + content
                   + QStringLiteral(" FROM ") + r.table + QStringLiteral(" WHERE ") + r.dateField + QStringLiteral(">=? AND ")
                   + r.dateField + QStringLiteral("<?");
    // Ordering by the engine's row identity gives the table's record order when the dialect has
    // one.
    if (!c.dialect().rowId.isEmpty())
        text += QStringLiteral(" ORDER BY ") + c.dialect().rowId;
    // The upper bound is exclusive: with Day 3 on the 10th the range runs from the 10th to before
    // the 14th, that is the 10th to the 13th. The cap keeps a huge count from pushing the date out
    // of range.
    const QDate last = today.addDays(std::min(day, 100000) + 1);
    auto cursor = c.cursor(text, {c.toEngine(today, ftDate), c.toEngine(last, ftDate)});
    QStringList lines;
    while (cursor->next()) {
        const QVariant d = Connection::fromEngine(cursor->value(0), dateKind);
        const QDateTime when = d.typeId() == QMetaType::QDate ? d.toDate().startOfDay() : d.toDateTime();
        const int n = daysToGo(when, today);
        // The range is checked again on the converted value, and invalid or out-of-range dates are
        // dropped.
        if (n < 0 || n > day)
            continue;
        lines << reminderLine(n, DataSet::displayText(Connection::fromEngine(cursor->value(1), subjectKind), subjectKind),
                              DataSet::displayText(Connection::fromEngine(cursor->value(2), contentKind), contentKind));
    }
    return lines;
}

} // namespace

QStringList reminderLines(Connection& c, const IniFile& ini, const QDate& today, QStringList* errors)
{
    QStringList lines;
    for (const Reminder& r : loadReminders(ini)) {
        try {
            lines << linesOf(c, r, today);
        } catch (const Error& e) {
            // errors is optional; without it a failing reminder is skipped without a word.
            if (errors)
                *errors << e.text();
        }
    }
    return lines;
}

} // namespace tess::rules
