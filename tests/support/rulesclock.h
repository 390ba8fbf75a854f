#pragma once
// Sets the field rules' clock (numbers by day, reminders) for one test.
#include <QDateTime>

#include "runtime/rules/clock.h"

namespace tess::test {

struct ClockGuard {
    QDate day;
    explicit ClockGuard(QDate d) : day(d)
    {
        rules::setClock([this] { return QDateTime(day, QTime(9, 30)); });
    }
    ~ClockGuard() { rules::setClock({}); }
    ClockGuard(const ClockGuard&) = delete;
    ClockGuard& operator=(const ClockGuard&) = delete;
};

} // namespace tess::test
