#include "foundation/backofftimer.h"

#include "foundation/backoffclock.h"

BackOffTimer::BackOffTimer(QObject* parent) : QObject(parent), wait(this)
{
    wait.setSingleShot(true);
    wait.setTimerType(Qt::PreciseTimer);
    connect(&wait, &QTimer::timeout, this, &BackOffTimer::check);
    // Queued: a clock moved from another thread, or from inside a slot of
    // this timer's owner, is heard at the next turn of this thread's loop.
    connect(BackOffClock::instance(), &BackOffClock::moved, this, &BackOffTimer::check,
            Qt::QueuedConnection);
}

void BackOffTimer::setInterval(int milliseconds)
{
    length = qMax(0, milliseconds);
    if (active)
        start();
}

int BackOffTimer::remainingTime() const
{
    return active ? int(qMax<qint64>(0, due - BackOffClock::now())) : -1;
}

void BackOffTimer::start(int milliseconds)
{
    length = qMax(0, milliseconds);
    start();
}

void BackOffTimer::start()
{
    active = true;
    due = BackOffClock::now() + length;
    wait.start(length);
}

void BackOffTimer::stop()
{
    active = false;
    wait.stop();
}

void BackOffTimer::check()
{
    if (!active)
        return;
    const qint64 left = due - BackOffClock::now();
    if (left > 0) {
        wait.start(int(left));
        return;
    }
    if (singleShot) {
        active = false;
        wait.stop();
    } else {
        start();
    }
    emit timeout();
}
