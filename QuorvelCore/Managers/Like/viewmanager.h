#ifndef VIEWMANAGER_H
#define VIEWMANAGER_H

#include "foundation/quorvelcore_export.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

// Collects the ids of viewed messages, with a timer that ticks every 2000 ms.
// Views never leave the client: sendViews() sends nothing, so no batch is
// ever taken from the collected ids and the list of views being sent stays
// empty.
class QUORVELCORE_EXPORT ViewManager : public QObject
{
    Q_OBJECT
public:
    static const int kInterval = 2000;

    explicit ViewManager(QObject* parent = nullptr);

    // Duplicates are kept.
    void addView(const QString& messageId) { viewed.append(messageId); }
    void addView(const QStringList& messageIds) { viewed.append(messageIds); }
    QStringList getViews() const { return viewed; }
    QStringList getSendingViews() const { return sending; }
    // Makes the timer repeating, starts it and connects it to sendViews().
    void setup();
    // The same, under its other name.
    void setupTimer() { setup(); }
    bool isTimerActive() const { return timer.isActive(); }
    int timerInterval() const { return timer.interval(); }

public slots:
    void sendViews() {}

private:
    QTimer timer;
    QStringList viewed;
    QStringList sending;
};

#endif // VIEWMANAGER_H
