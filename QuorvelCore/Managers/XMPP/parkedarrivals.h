#ifndef PARKEDARRIVALS_H
#define PARKEDARRIVALS_H

#include "foundation/database.h"
#include "foundation/durablequeue.h"
#include "foundation/quorvelcore_export.h"
#include "model/message.h"

#include <QList>

// Arrived messages whose own store (a conversation's, a group's, a
// channel's) could not take them, kept aside in the chat connection's store
// so that everything else goes on: each is handed on again until its store
// takes it. One record per message, "_parkedEntry<n>" for head <= n < tail,
// holding its JSON, on a DurableQueue: while the list cannot be read,
// nothing is kept aside and nothing in it is lost.
class QUORVELCORE_EXPORT ParkedArrivals
{
public:
    explicit ParkedArrivals(DataBase* store);

    // Reads the parked messages of an earlier run (or of a store that
    // opened only now); false when the list cannot be read now.
    bool load();
    // Keeps the message aside; false when it could not be written.
    bool park(const Message& msg);
    // Whether the list was read; one that was not is read again first.
    bool isOpen() const { return queue.isOpen(); }
    bool isEmpty() const { return entries.isEmpty(); }
    int count() const { return entries.size(); }
    // The parked messages, oldest first, with their positions.
    struct Entry
    {
        qint64 position = 0;
        Message message;
    };
    const QList<Entry>& parked() const { return entries; }
    // Forgets the message at the position (it was stored where it belongs).
    void release(qint64 position);

private:
    // The messages of the queue's entries; one that does not read as a
    // message stays in the store, untouched, and is told.
    void readEntries();

    DurableQueue queue;
    QList<Entry> entries;
};

#endif // PARKEDARRIVALS_H
