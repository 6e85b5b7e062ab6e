#include "foundation/backoffclock.h"

#include <QElapsedTimer>

#include <atomic>

namespace {
std::atomic<qint64> movedBy{0};
}

BackOffClock* BackOffClock::instance()
{
    static BackOffClock* clock = new BackOffClock;
    return clock;
}

qint64 BackOffClock::now()
{
    // The machine's steady clock since its start: never 0, so that a
    // moment taken on it is never taken for "not yet".
    QElapsedTimer steady;
    steady.start();
    return steady.msecsSinceReference() + movedBy.load();
}

void BackOffClock::advance(qint64 milliseconds)
{
    if (milliseconds <= 0)
        return;
    movedBy += milliseconds;
    emit instance()->moved();
}
