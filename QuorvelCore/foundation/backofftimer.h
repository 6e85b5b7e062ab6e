#ifndef BACKOFFTIMER_H
#define BACKOFFTIMER_H

#include "foundation/quorvelcore_export.h"

#include <QObject>
#include <QTimer>

// A timer for back-off waits, as QTimer is used for them, timed on the
// BackOffClock: it fires when its interval has passed on that clock, be it
// by waiting or because the clock was moved forward.
class QUORVELCORE_EXPORT BackOffTimer : public QObject
{
    Q_OBJECT
public:
    explicit BackOffTimer(QObject* parent = nullptr);

    void setSingleShot(bool single) { singleShot = single; }
    bool isSingleShot() const { return singleShot; }
    // A running timer starts its new interval from now.
    void setInterval(int milliseconds);
    int interval() const { return length; }
    bool isActive() const { return active; }
    // Milliseconds left on the clock, -1 when not running.
    int remainingTime() const;

public slots:
    void start(int milliseconds);
    void start();
    void stop();

signals:
    void timeout();

private:
    // Fires when the time has come, otherwise waits for what is left.
    void check();

    QTimer wait;
    qint64 due = 0;
    int length = 0;
    bool singleShot = false;
    bool active = false;
};

#endif // BACKOFFTIMER_H
