#ifndef ARRIVALQUEUE_H
#define ARRIVALQUEUE_H

#include "model/message.h"

#include <QHash>
#include <QList>
#include <QVector>

// The messages that came in one turn of the event loop and have no bubble
// yet. At the turn's end only those a board keeping its newest bubbles will
// still hold become bubbles; the others are known to the board by id and send
// time only, as if shown and dropped at once.
class ArrivalQueue
{
public:
    struct Arrival
    {
        Message message;
        bool hasReply = false;
        Message replied;
    };

    // The same message again before its bubble was made (an edit) takes the
    // place of the first; with a new send time it goes last, as a bubble
    // moved to its new time goes after the others of that time.
    void add(const Arrival& arrival);
    bool contains(const QString& msgId) const { return places.contains(msgId); }
    bool isEmpty() const { return queued.isEmpty(); }
    int size() const { return queued.size(); }

    // Empties the queue, in the order the messages came.
    QList<Arrival> takeAll();
    // Empties the queue into what a board keeping at most limit bubbles,
    // its newest ones, holds once every arrival is on it: shownTimes are the
    // send times of the board's bubbles, oldest first, and firstHeld the
    // index of the first of them that never leaves it (or -1). Returns the
    // arrivals to build, in the order they came; dropped gets the others,
    // oldest first.
    QList<Arrival> takeKept(const QList<qint64>& shownTimes, int firstHeld, int limit,
                            QList<Arrival>* dropped);

private:
    QList<Arrival> queued;
    QHash<QString, int> places;
};

#endif // ARRIVALQUEUE_H
