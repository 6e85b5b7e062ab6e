#ifndef QUITSIGNALS_H
#define QUITSIGNALS_H

#include "foundation/quorvelcore_export.h"

#include <QObject>

class QSocketNotifier;

// Turns the termination signals a desktop sends at log-out or shutdown
// (SIGTERM, SIGHUP, SIGINT) into quitRequested() on the main thread, so that
// they end the program as its own Quit does: the core closes its stores and
// nothing written is cut off. One per process.
class QUORVELCORE_EXPORT QuitSignals : public QObject
{
    Q_OBJECT
public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

signals:
    void quitRequested(int signalNumber);

private:
    void readSignal();

    QSocketNotifier* notifier = nullptr;
};

#endif // QUITSIGNALS_H
