#ifndef PARKEDARRIVALS_H
#define PARKEDARRIVALS_H

#include "foundation/database.h"
#include "foundation/quorvelcore_export.h"
#include "model/message.h"

#include <QList>

// Arrived messages whose own store (a conversation's, a group's) could not
// be opened, kept aside in the chat connection's store so that the stream
// goes on for every other conversation: each is handed on again until its
// store takes it. One record per message, "_parkedEntry<n>" for
// head <= n < tail, holding its JSON.
class QUORVELCORE_EXPORT ParkedArrivals
{
public:
    explicit ParkedArrivals(DataBase* store) : db(store) {}

    // Reads the parked messages of an earlier run (or of a store that
    // opened only now).
    void load();
    // Keeps the message aside; false when it could not be written.
    bool park(const Message& msg);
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
    static QString entryKey(qint64 position);
    DataBase* db;
    QList<Entry> entries;
    qint64 head = 0;
    qint64 tail = 0;
};

#endif // PARKEDARRIVALS_H
