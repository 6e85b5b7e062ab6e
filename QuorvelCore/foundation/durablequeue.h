#ifndef DURABLEQUEUE_H
#define DURABLEQUEUE_H

#include "foundation/quorvelcore_export.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>

class DataBase;

// A list kept in a store so that it outlives the program: one record per
// entry ("<prefix><n>" for head <= n < tail) and two records for the
// positions, so that taking an entry in or out writes the same few records
// however long the list is. Entries leave from anywhere; the head moves past
// those gone from the front, and a record missing between head and tail is
// one taken out of the middle.
//
// A record that is there but cannot be read is never taken for one that is
// absent: until every position and entry reads, the queue is closed. Nothing
// is written to a closed queue (a tail taken for the head would put a new
// entry over a waiting one) and nothing in it is passed over; every use of
// it tries to read it again, so it opens once the store reads.
class QUORVELCORE_EXPORT DurableQueue
{
public:
    struct Entry
    {
        qint64 position = 0;
        QByteArray value;
    };
    // Writes a caller adds to the queue's own write, so that both reach the
    // store together or not at all.
    using AlsoWrite = std::function<void(DataBase*)>;

    DurableQueue(DataBase* store, const QString& headKey, const QString& tailKey,
                 const QString& entryPrefix);

    // Reads the positions and every entry; false (and the queue closed) when
    // any of them could not be read. Entries taken out in this run whose
    // removal the store did not take stay out, and their removal is written
    // again.
    bool load();
    bool isOpen() const { return open; }
    // Whether the queue reads: a closed one is read again first.
    bool ensureOpen() { return open || load(); }

    const QList<Entry>& entries() const { return list; }
    bool isEmpty() const { return list.isEmpty(); }
    qint64 head() const { return headPosition; }
    qint64 tail() const { return tailPosition; }

    // Appends the values in one write (with alsoWrite's); the position of
    // the first, or -1 (nothing kept) when the queue is closed or the store
    // did not take the write.
    qint64 append(const QList<QByteArray>& values, const AlsoWrite& alsoWrite = AlsoWrite());
    qint64 append(const QByteArray& value, const AlsoWrite& alsoWrite = AlsoWrite())
    {
        return append(QList<QByteArray>{value}, alsoWrite);
    }
    // Takes the entries at the positions out, in one write with alsoWrite's.
    // They are out at once in memory; when the store does not take the write
    // it is tried again, alsoWrite's records with it, with the next write or
    // load of the queue, so an entry taken out is never handed out again in
    // this run and never leaves the store without what was written with it.
    // alsoWrite may thus run later: it holds what it writes by value. False
    // when the write failed (or waits for a closed queue).
    bool remove(const QList<qint64>& positions, const AlsoWrite& alsoWrite = AlsoWrite());
    bool removeFirst(int n, const AlsoWrite& alsoWrite = AlsoWrite());
    // Writes alsoWrite's records after what of the queue still waits to reach
    // the store, in one write, for records a caller also writes with the
    // queue's removals: an earlier removal's records never land over them.
    // Unlike remove(), alsoWrite is not kept when the store does not take it.
    bool writeWith(const AlsoWrite& alsoWrite);
    // Whether removals still wait to reach the store.
    bool removalsPending() const { return !pendingRemovals.isEmpty() || !pendingWrites.isEmpty(); }

    QString entryKey(qint64 position) const;

private:
    // Adds the pending removals, the head they move to and the records
    // written with them to the open batch.
    void writeRemovals();
    bool commit(const AlsoWrite& alsoWrite, bool keepOnFailure);
    // Moves the tail past entries stored where the next count entries would
    // go; false (and the queue closed) when one cannot be read.
    bool passStoredEntries(int count);
    bool unreadable(const QString& what);

    DataBase* db;
    QString headKey;
    QString tailKey;
    QString prefix;
    QList<Entry> list;
    qint64 headPosition = 0;
    qint64 tailPosition = 0;
    // Positions taken out whose removal the store has not taken yet, and the
    // records to write with them, oldest first.
    QSet<qint64> pendingRemovals;
    QList<AlsoWrite> pendingWrites;
    bool open = false;
    QString error;
};

#endif // DURABLEQUEUE_H
