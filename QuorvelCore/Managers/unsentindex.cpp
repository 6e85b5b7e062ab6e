#include "Managers/unsentindex.h"

#include "foundation/simpleqtlogger.h"

#include <QJsonArray>
#include <QJsonObject>

const QString UnsentIndex::kStoreName = QStringLiteral("unsentIndexDB");

namespace {
const QString kEntriesKey = QStringLiteral("entries");
const QString kKind = QStringLiteral("kind");
const QString kChat = QStringLiteral("chat");
const QString kMessage = QStringLiteral("message");
} // namespace

void UnsentIndex::open()
{
    store.setDBName(kStoreName);
    readStored();
}

void UnsentIndex::close()
{
    store.close();
    read = false;
}

void UnsentIndex::readStored()
{
    QJsonArray stored;
    if (!store.get(kEntriesKey, &stored)) {
        read = !store.lastReadFailed();
        if (!read)
            L_WARN(QStringLiteral("UnsentIndex | cannot read the index: ") + store.lastError());
        return;
    }
    read = true;
    QList<Entry> merged;
    for (const QJsonValue& value : stored) {
        const QJsonObject object = value.toObject();
        Entry entry;
        entry.kind = MessageBase::MsgMajorType(object.value(kKind).toInt());
        entry.chatId = object.value(kChat).toString();
        entry.messageId = object.value(kMessage).toString();
        if (entry.chatId.isEmpty() || entry.messageId.isEmpty())
            continue;
        merged.append(entry);
    }
    // Added while the store could not be read: after what was there.
    for (const Entry& entry : qAsConst(list)) {
        bool known = false;
        for (const Entry& old : qAsConst(merged))
            known = known || old.messageId == entry.messageId;
        if (!known)
            merged.append(entry);
    }
    const bool grew = merged.size() != stored.size();
    list = merged;
    if (grew)
        save();
}

bool UnsentIndex::readAgain()
{
    if (!read)
        readStored();
    return read;
}

int UnsentIndex::indexOf(const QString& messageId) const
{
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).messageId == messageId)
            return i;
    }
    return -1;
}

bool UnsentIndex::contains(const QString& messageId) const
{
    return indexOf(messageId) >= 0;
}

bool UnsentIndex::add(const Message& message)
{
    if (message.getMessageId().isEmpty() || message.getChatId().isEmpty())
        return false;
    if (!read)
        readStored();
    if (indexOf(message.getMessageId()) < 0)
        list.append({message.getMajorType(), message.getChatId(), message.getMessageId()});
    return save();
}

bool UnsentIndex::remove(const QString& messageId)
{
    if (!read)
        readStored();
    const int at = indexOf(messageId);
    if (at < 0)
        return true;
    list.removeAt(at);
    return save();
}

bool UnsentIndex::save()
{
    // An index that could not be read is never written over: its entries
    // would be lost.
    if (!read) {
        readStored();
        if (!read)
            return false;
    }
    QJsonArray entries;
    for (const Entry& entry : qAsConst(list))
        entries.append(QJsonObject{
            {kKind, int(entry.kind)}, {kChat, entry.chatId}, {kMessage, entry.messageId}});
    const bool written = list.isEmpty() ? store.del(kEntriesKey) : store.put(kEntriesKey, entries);
    if (!written)
        L_ERROR(QStringLiteral("UnsentIndex | the index of %1 unsent messages is not written: %2")
                    .arg(list.size())
                    .arg(store.lastError()));
    return written;
}
