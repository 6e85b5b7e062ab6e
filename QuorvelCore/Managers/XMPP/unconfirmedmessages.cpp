#include "Managers/XMPP/unconfirmedmessages.h"

#include "foundation/database.h"
#include "foundation/simpleqtlogger.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

const char* const kMessageField = "m";
const char* const kWrittenField = "t";
// Set for an edit of a group's message, which goes to the group's room.
const char* const kRoomControlField = "g";
// How often it went again; absent before it did.
const char* const kTriesField = "n";

} // namespace

UnconfirmedMessages::UnconfirmedMessages(DataBase* store)
    : db(store), queue(store, QStringLiteral("_unconfirmedHead"),
                       QStringLiteral("_unconfirmedTail"), QStringLiteral("_unconfirmedEntry"))
{
}

bool UnconfirmedMessages::load()
{
    if (!queue.load())
        return false;
    // Those added in this run before the store read are kept as well.
    QList<Entry> read;
    for (const DurableQueue::Entry& stored : queue.entries()) {
        const QJsonObject object = QJsonDocument::fromJson(stored.value).object();
        Entry entry;
        entry.position = stored.position;
        entry.bytes = stored.value.size();
        entry.writtenAt = qint64(object.value(QLatin1String(kWrittenField)).toDouble());
        entry.tries = qBound(0, object.value(QLatin1String(kTriesField)).toInt(), int(maxTries));
        if (!entry.message.fromJson(object.value(QLatin1String(kMessageField)).toObject()) ||
            !entry.message.isValid()) {
            L_WARN(QStringLiteral("UnconfirmedMessages::load | an unreadable entry dropped"));
            queue.remove({stored.position});
            continue;
        }
        entry.message.setGroupControlMessage(
            object.value(QLatin1String(kRoomControlField)).toBool());
        if (indexOf(entry.message.getMessageId()) < 0)
            read.append(entry);
    }
    for (const Entry& entry : qAsConst(entries)) {
        if (entry.position < 0)
            read.append(entry);
    }
    entries = read;
    totalBytes = 0;
    for (const Entry& entry : qAsConst(entries))
        totalBytes += entry.bytes;
    trim();
    return true;
}

int UnconfirmedMessages::indexOf(const QString& id) const
{
    for (int i = 0; i < entries.size(); ++i) {
        if (entries.at(i).message.getMessageId() == id)
            return i;
    }
    return -1;
}

QByteArray UnconfirmedMessages::storedForm(const Entry& entry)
{
    QJsonObject object;
    object.insert(QLatin1String(kMessageField), entry.message.toJson());
    object.insert(QLatin1String(kWrittenField), double(entry.writtenAt));
    if (entry.message.getGroupControlMessage())
        object.insert(QLatin1String(kRoomControlField), true);
    if (entry.tries > 0)
        object.insert(QLatin1String(kTriesField), entry.tries);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

bool UnconfirmedMessages::add(const Message& message, qint64 writtenAt)
{
    const int known = indexOf(message.getMessageId());
    if (known >= 0) {
        entries[known].writtenAt = writtenAt;
        return true;
    }
    Entry entry;
    entry.message = message;
    entry.writtenAt = writtenAt;
    const QByteArray json = storedForm(entry);
    entry.bytes = json.size();
    // In memory even when the store did not take it: it is waited for in
    // this run all the same.
    entry.position = queue.ensureOpen() ? queue.append(json) : -1;
    entries.append(entry);
    totalBytes += entry.bytes;
    const bool stored = entry.position >= 0;
    trim();
    return stored;
}

void UnconfirmedMessages::removeAt(int index)
{
    if (entries.at(index).position >= 0)
        queue.remove({entries.at(index).position});
    totalBytes -= entries.at(index).bytes;
    entries.removeAt(index);
}

void UnconfirmedMessages::trim()
{
    while (entries.size() > maxEntries || (totalBytes > maxBytes && entries.size() > 1)) {
        // One that goes no more first: it only waits for a late confirmation.
        int index = 0;
        for (int i = 0; i < entries.size(); ++i) {
            if (entries.at(i).tries >= maxTries) {
                index = i;
                break;
            }
        }
        const QString id = entries.at(index).message.getMessageId();
        L_WARN(QStringLiteral("UnconfirmedMessages | %1 to %2 is no longer sent again: the list "
                              "of unconfirmed messages is full")
                   .arg(id, entries.at(index).message.getChatId()));
        removeAt(index);
    }
}

QStringList UnconfirmedMessages::confirm(const QString& recipient, const QStringList& ids)
{
    QStringList confirmed;
    QList<qint64> positions;
    for (int i = entries.size() - 1; i >= 0; --i) {
        const Entry& entry = entries.at(i);
        if (entry.message.getChatId() != recipient || !ids.contains(entry.message.getMessageId()))
            continue;
        confirmed.prepend(entry.message.getMessageId());
        if (entry.position >= 0)
            positions.append(entry.position);
        totalBytes -= entry.bytes;
        entries.removeAt(i);
    }
    if (!positions.isEmpty())
        queue.remove(positions);
    return confirmed;
}

bool UnconfirmedMessages::find(const QString& id, Message* out) const
{
    const int index = indexOf(id);
    if (index < 0)
        return false;
    *out = entries.at(index).message;
    return true;
}

void UnconfirmedMessages::remove(const QString& id)
{
    const int index = indexOf(id);
    if (index >= 0)
        removeAt(index);
}

qint64 UnconfirmedMessages::dueAt(const Entry& entry, int waitMs)
{
    return entry.tries >= maxTries ? 0 : entry.writtenAt + (qint64(waitMs) << entry.tries);
}

QList<Message> UnconfirmedMessages::due(const QString& recipient, qint64 now, int waitMs)
{
    QList<Message> list;
    QHash<QString, QByteArray> rewritten;
    for (Entry& entry : entries) {
        const qint64 at = dueAt(entry, waitMs);
        if (entry.message.getChatId() != recipient || at == 0 || now < at)
            continue;
        ++entry.tries;
        list.append(entry.message);
        if (entry.position < 0)
            continue;
        const QByteArray json = storedForm(entry);
        totalBytes += json.size() - entry.bytes;
        entry.bytes = json.size();
        rewritten.insert(queue.entryKey(entry.position), json);
    }
    // A store that does not take it leaves the count as it was stored: a
    // start may then give such a message one more try.
    if (!rewritten.isEmpty() && !queue.writeWith([rewritten](DataBase* store) {
            for (auto it = rewritten.cbegin(); it != rewritten.cend(); ++it)
                store->putUtf8(it.key(), it.value());
        }))
        L_WARN(QStringLiteral("UnconfirmedMessages::due | the tries of %1 messages are counted "
                              "in memory only")
                   .arg(rewritten.size()));
    return list;
}

qint64 UnconfirmedMessages::nextDue(const QString& recipient, qint64 now, qint64 writtenBy,
                                    int waitMs) const
{
    qint64 next = 0;
    for (const Entry& entry : entries) {
        const qint64 at = dueAt(entry, waitMs);
        if (entry.message.getChatId() != recipient || entry.writtenAt > writtenBy || at <= now)
            continue;
        next = next == 0 ? at : qMin(next, at);
    }
    return next;
}

bool UnconfirmedMessages::awaits(const QString& recipient) const
{
    for (const Entry& entry : entries) {
        if (entry.message.getChatId() == recipient)
            return true;
    }
    return false;
}

QStringList UnconfirmedMessages::ids() const
{
    QStringList list;
    for (const Entry& entry : entries)
        list.append(entry.message.getMessageId());
    return list;
}
