/*
 * Holds one replaceable clock in a function-local static; an empty one makes currentDateTime use
 * the system time.
 */
#include "runtime/rules/clock.h"

namespace tess::rules {

namespace {
Clock& installed()
{
    static Clock c;
    return c;
}
} // namespace

QDateTime currentDateTime()
{
    const Clock& c = installed();
    return c ? c() : QDateTime::currentDateTime();
}

Clock setClock(Clock clock)
{
    Clock previous = std::move(installed());
    installed() = std::move(clock);
    return previous;
}

} // namespace tess::rules
