#include "foundation/durablequeue.h"

#include "foundation/database.h"
#include "foundation/simpleqtlogger.h"

namespace {
// How far past the recorded end loading looks for entries.
const qint64 kLookPastTail = 64;
} // namespace

DurableQueue::DurableQueue(DataBase* store, const QString& head, const QString& tail,
                           const QString& entryPrefix)
    : db(store), headKey(head), tailKey(tail), prefix(entryPrefix)
{
}

QString DurableQueue::entryKey(qint64 position) const
{
    return prefix + QString::number(position);
}

bool DurableQueue::unreadable(const QString& what)
{
    // Only a store that is open and says the record is not there has no
    // record: anything else may be one that is there.
    if (db->isOpen() && db->lastReadStatus() == QLevelDB::NotFound)
        return false;
    error =
        QStringLiteral("cannot read %1 of %2: %3")
            .arg(what, db->dbName(), db->isOpen() ? db->lastError() : QStringLiteral("not open"));
    L_ERROR(QStringLiteral("DurableQueue | ") + error + QStringLiteral("; the list waits"));
    open = false;
    return true;
}

bool DurableQueue::load()
{
    open = false;
    list.clear();
    qint64 head = 0;
    qint64 tail = 0;
    if (!db->get(headKey, &head)) {
        if (unreadable(headKey))
            return false;
        head = 0;
    }
    if (!db->get(tailKey, &tail)) {
        if (unreadable(tailKey))
            return false;
        tail = head;
    }
    if (tail < head) {
        L_ERROR(QStringLiteral("DurableQueue | the end of %1 lies before its start (%2 < %3)")
                    .arg(prefix)
                    .arg(tail)
                    .arg(head));
        tail = head;
    }
    // A repair can bring back an older tail (the block with the newest one
    // dropped while an older table still holds an earlier one): the entries
    // stored past it are the queue's, and are read on until a stretch of
    // positions holds none.
    QList<Entry> read;
    qint64 end = tail;
    for (qint64 position = head; position < tail || position < end + kLookPastTail; ++position) {
        QByteArray value;
        if (db->getUtf8(entryKey(position), &value)) {
            end = qMax(end, position + 1);
            if (!pendingRemovals.contains(position))
                read.append({position, value});
        } else if (unreadable(entryKey(position))) {
            return false;
        }
    }
    if (end > tail) {
        L_ERROR(QStringLiteral("DurableQueue | %1 holds entries past its end (%2): it ends at %3")
                    .arg(prefix)
                    .arg(tail)
                    .arg(end));
        tail = end;
    }
    list = read;
    headPosition = head;
    tailPosition = tail;
    error.clear();
    open = true;
    // Removals this run made while the store did not take them.
    for (auto it = pendingRemovals.begin(); it != pendingRemovals.end();) {
        if (*it < head || *it >= tail)
            it = pendingRemovals.erase(it);
        else
            ++it;
    }
    if (removalsPending())
        remove({});
    return true;
}

void DurableQueue::writeRemovals()
{
    for (qint64 position : qAsConst(pendingRemovals))
        db->del(entryKey(position));
    const qint64 newHead = list.isEmpty() ? tailPosition : list.first().position;
    if (newHead != headPosition)
        db->put(headKey, newHead);
    for (const AlsoWrite& write : qAsConst(pendingWrites))
        write(db);
}

bool DurableQueue::passStoredEntries(int count)
{
    // Entries stored where the queue would write next (past a tail a repair
    // brought back to an older value, beyond what loading looked at) are
    // the queue's own: they are taken in and passed, never written over.
    for (qint64 position = tailPosition; position < tailPosition + count; ++position) {
        QByteArray value;
        if (!db->getUtf8(entryKey(position), &value)) {
            if (unreadable(entryKey(position)))
                return false;
            continue;
        }
        L_ERROR(QStringLiteral("DurableQueue | %1 holds an entry at %2, past its end: taken in")
                    .arg(prefix)
                    .arg(position));
        if (!pendingRemovals.contains(position))
            list.append({position, value});
        tailPosition = position + 1;
    }
    return true;
}

qint64 DurableQueue::append(const QList<QByteArray>& values, const AlsoWrite& alsoWrite)
{
    if (!ensureOpen() || !passStoredEntries(values.size()))
        return -1;
    db->beginBatch();
    writeRemovals();
    for (int i = 0; i < values.size(); ++i)
        db->putUtf8(entryKey(tailPosition + i), values.at(i));
    db->put(tailKey, tailPosition + values.size());
    if (alsoWrite)
        alsoWrite(db);
    if (!db->commitBatch()) {
        L_ERROR(
            QStringLiteral("DurableQueue | cannot append to %1: %2").arg(prefix, db->lastError()));
        return -1;
    }
    pendingRemovals.clear();
    pendingWrites.clear();
    const qint64 first = tailPosition;
    for (const QByteArray& value : values)
        list.append({tailPosition++, value});
    headPosition = list.isEmpty() ? tailPosition : list.first().position;
    return first;
}

bool DurableQueue::remove(const QList<qint64>& positions, const AlsoWrite& alsoWrite)
{
    for (qint64 position : positions) {
        pendingRemovals.insert(position);
        for (int i = 0; i < list.size(); ++i) {
            if (list.at(i).position == position) {
                list.removeAt(i);
                break;
            }
        }
    }
    return commit(alsoWrite, true);
}

bool DurableQueue::writeWith(const AlsoWrite& alsoWrite)
{
    return commit(alsoWrite, false);
}

bool DurableQueue::commit(const AlsoWrite& alsoWrite, bool keepOnFailure)
{
    // What goes with a removal goes with it, also when that waits.
    if (keepOnFailure && alsoWrite)
        pendingWrites.append(alsoWrite);
    if (!ensureOpen())
        return false;
    const qint64 newHead = list.isEmpty() ? tailPosition : list.first().position;
    db->beginBatch();
    writeRemovals();
    if (!keepOnFailure && alsoWrite)
        alsoWrite(db);
    if (!db->commitBatch()) {
        L_ERROR(QStringLiteral("DurableQueue | cannot take %1 entries out of %2 (tried again "
                               "with its next write): %3")
                    .arg(pendingRemovals.size())
                    .arg(prefix, db->lastError()));
        return false;
    }
    pendingRemovals.clear();
    pendingWrites.clear();
    headPosition = newHead;
    return true;
}

bool DurableQueue::removeFirst(int n, const AlsoWrite& alsoWrite)
{
    QList<qint64> positions;
    for (int i = 0; i < qMin(n, list.size()); ++i)
        positions.append(list.at(i).position);
    return remove(positions, alsoWrite);
}
