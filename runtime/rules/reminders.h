#pragma once
// Reminders: [Awoke] names a date field per table, [<table>Awoke] the days
// ahead and the two fields a reminder line shows. At start-up every record
// whose date lies from today to Day days ahead gives a line in "今日提醒".
#include <QDate>
#include <QStringList>

#include "common/connection.h"
#include "common/inifile.h"

namespace tess::rules {

struct Reminder {
    QString table;
    QString dateField;
    QString day;        // days ahead, as stored ("1" when missing)
    QString caption;    // field shown as the subject
    QString memo;       // field shown as the content
};
// The tables of [Awoke] with a date field, in section order.
QList<Reminder> loadReminders(const IniFile& ini);

// Whole days from today at midnight to a date (and time): -1 when it lies
// before today.
int daysToGo(const QDateTime& when, const QDate& today);
// " 还有" + n + "天  " + subject + "  " + content.
QString reminderLine(int days, const QString& subject, const QString& content);

// The lines of every due record, table by table in section order and within
// a table in the table's record order. The engine picks the records of the
// date range. A reminder that cannot be checked (no such table or field, a
// day count that is no integer) adds its reason to *errors and the other
// tables are still checked.
QStringList reminderLines(Connection& c, const IniFile& ini, const QDate& today, QStringList* errors = nullptr);

} // namespace tess::rules
