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
    QJsonObject object;
    object.insert(QLatin1String(kMessageField), message.toJson());
    object.insert(QLatin1String(kWrittenField), double(writtenAt));
    if (message.getGroupControlMessage())
        object.insert(QLatin1String(kRoomControlField), true);
    const QByteArray json = QJsonDocument(object).toJson(QJsonDocument::Compact);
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

QList<Message> UnconfirmedMessages::due(const QString& recipient, qint64 now, int waitMs)
{
    QList<Message> list;
    for (Entry& entry : entries) {
        if (entry.message.getChatId() != recipient || entry.tries >= maxTries)
            continue;
        if (now - entry.writtenAt < qint64(waitMs) << entry.tries)
            continue;
        ++entry.tries;
        list.append(entry.message);
    }
    return list;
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
