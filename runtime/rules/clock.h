#pragma once
// The date and time the rules work with. Numbers that restart each day,
// month or year and reminders counted in days ask this clock, so that tests
// can set the day.
#include <QDateTime>
#include <functional>

namespace tess::rules {

QDateTime currentDateTime();
inline QDate currentDate() { return currentDateTime().date(); }

// Replaces the clock (an empty function restores the system clock) and
// returns the previous one.
using Clock = std::function<QDateTime()>;
Clock setClock(Clock clock);

} // namespace tess::rules
