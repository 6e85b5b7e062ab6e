#ifndef BACKOFFCLOCK_H
#define BACKOFFCLOCK_H

#include "foundation/quorvelcore_export.h"

#include <QObject>

// The clock that back-off waits (reconnects, servers asked again, messages
// sent again) are measured on: the steady clock of the machine, which a test
// may move forward. A back-off of half a minute is then a moment away, and
// every BackOffTimer whose time has come on the moved clock fires.
class QUORVELCORE_EXPORT BackOffClock : public QObject
{
    Q_OBJECT
public:
    static BackOffClock* instance();
    // Milliseconds on this clock (the steady clock, plus how far it was
    // moved); never 0.
    static qint64 now();
    // Moves the clock forward by milliseconds (never back); the timers on
    // it hear of it in their own threads.
    static void advance(qint64 milliseconds);

signals:
    void moved();

private:
    BackOffClock() = default;
};

#endif // BACKOFFCLOCK_H
