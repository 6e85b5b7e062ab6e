#ifndef BACKOFFSTEPS_H
#define BACKOFFSTEPS_H

#include "foundation/backoffclock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTest>

#include <functional>

// Moves the back-off clock forward by ms, at most stepMs at a time; after
// each step the back-off timers of this thread have heard of it and what
// they fired has run. A wait of step after step on the clock, as the real
// time would pass, without the time.
inline void moveBackOffClock(qint64 ms, qint64 stepMs)
{
    for (qint64 moved = 0; moved < ms; moved += stepMs) {
        BackOffClock::advance(qMin(stepMs, ms - moved));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }
}

// Moves the back-off clock forward stepMs at a time until done() holds or
// maxMs have passed on it; between steps the event loop runs until done()
// or for a moment (what a step set going on the network takes real time).
// Returns done().
inline bool moveBackOffClockUntil(const std::function<bool()>& done, qint64 maxMs,
                                  qint64 stepMs = 1000)
{
    for (qint64 moved = 0; moved < maxMs; moved += stepMs) {
        if (QTest::qWaitFor(done, 20))
            return true;
        moveBackOffClock(stepMs, stepMs);
    }
    return QTest::qWaitFor(done, 20);
}

#endif // BACKOFFSTEPS_H
