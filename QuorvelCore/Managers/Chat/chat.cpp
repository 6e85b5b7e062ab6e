#include "Managers/Chat/chat.h"

#include "Managers/Chat/chatrecords.h"
#include "foundation/simpleqtlogger.h"

#include <QJsonDocument>

#include <algorithm>
#include <climits>

using namespace ChatRecords;

// The chat itself: adding messages, pages, unread counts, states, edits and
// likes. Opening and naming the store are in chatopening.cpp, the position
// index in chatpositions.cpp.

bool Chat::messageExists(const Message& message) const
{
    if (isStored())
        return DataBase::contains(message.getMessageId());
    return messages.contains(message.getMessageId());
}

bool Chat::addMessage(const Message& message, bool* isNewest)
{
    return addMessage(message, isNewest, false);
}

bool Chat::addNewMessage(const Message& message)
{
    return addMessage(message, nullptr, true);
}

bool Chat::addMessage(const Message& message, bool* isNewest, bool onlyNew)
{
    if (isNewest)
        *isNewest = false;
    const QString id = message.getMessageId();
    if (!acceptsMessage(message, "Chat::addMessage"))
        return false;
    if (!storeWritable()) {
        L_WARN(QStringLiteral("Chat::addMessage | store of %1 is not open; refused %2")
                   .arg(chatId, id));
        return writeFailed(positionsUnreadable ? QStringLiteral("its positions cannot be read")
                                               : QStringLiteral("store not open"));
    }
    trimCache();

    Message toStore = message;
    int counter = kNoCounter;
    bool added = false;
    // The message, its position and the counters reach the store in one write.
    if (isStored())
        beginBatch();
    if (!messageExists(message)) {
        // The position first: one that cannot be read closes the
        // conversation before anything is written.
        counter = setCounterForNewMessage(message.getSendTimeInGMT());
        if (counter == kNoCounter)
            return writeFailed(QStringLiteral("its positions cannot be read"));
        if (isStored())
            putUtf8(id, compact(toStore.toDBJson()));
        insertCounter(counter, id);
        added = true;
    } else {
        counter = onlyNew ? kNoCounter : findCounterForMsgId(id);
        if (counter == kNoCounter) {
            if (isStored())
                commitBatch();
            return false;
        }
        Message stored;
        if (getMessage(id, &stored))
            toStore.setDBOnlyFields(stored);
        if (isStored())
            putUtf8(id, compact(toStore.toDBJson()));
    }
    // The positions are always written, the counters only every so often.
    if (added && isStored() && ++unsavedPlacements >= kPlacementsPerChatData)
        saveChatData();
    if (isStored() && !commitBatch()) {
        L_ERROR(QStringLiteral("Chat::addMessage | cannot write %1 of %2: %3")
                    .arg(id, chatId, lastError()));
        // What reached the store is what counts: read the counters back.
        counters.clear();
        counterOfId.clear();
        messages.clear();
        loadChatData();
        return false;
    }
    messages.insert(id, toStore);
    rememberCounter(counter, id);
    if (added)
        countPlaced(toStore, counter);
    else
        unreadCount = kUnknownUnread;
    if (isNewest)
        *isNewest = counter == maxCounter;
    return true;
}

bool Chat::acceptsMessage(const Message& message, const char* caller) const
{
    const QString id = message.getMessageId();
    if (!message.isValid() || message.getChatId() != chatId)
        return false;
    if (id.isEmpty() || isBookkeepingKey(id)) {
        L_WARN(QStringLiteral("%1 | refused message id '%2' of chat %3: it names a record of "
                              "the store")
                   .arg(QLatin1String(caller), id, chatId));
        return false;
    }
    return true;
}

void Chat::trimCache()
{
    if (!isStored() || (messages.size() < kCacheLimit && counters.size() < kCacheLimit))
        return;
    // The newest message stays: chat lists ask for it without reading the
    // store, which may be closed while idle.
    const QString newestId = counters.value(maxCounter);
    const auto newest = messages.constFind(newestId);
    const Message kept = newest != messages.constEnd() ? newest.value() : Message();
    const bool keep = !newestId.isEmpty() && newest != messages.constEnd();
    messages.clear();
    counters.clear();
    counterOfId.clear();
    if (keep) {
        rememberCounter(maxCounter, newestId);
        messages.insert(newestId, kept);
    }
}

bool Chat::readStoredMessage(const QString& messageId, Message* out) const
{
    if (!isStored() || messageId.isEmpty())
        return false;
    QByteArray text;
    if (!getUtf8(messageId, &text))
        return false;
    out->fromDBJson(QJsonDocument::fromJson(text).object());
    return true;
}

Message* Chat::loadedMessage(int counter)
{
    const QString id = getMessageId(counter);
    if (id.isEmpty())
        return nullptr;
    auto it = messages.find(id);
    if (it != messages.end())
        return &it.value();
    Message message;
    if (!readStoredMessage(id, &message))
        return nullptr;
    trimCache();
    rememberCounter(counter, id);
    return &messages.insert(id, message).value();
}

bool Chat::sendTimeAt(int counter, qint64* time)
{
    const Message* message = loadedMessage(counter);
    if (!message)
        return false;
    *time = message->getSendTimeInGMT();
    return true;
}

bool Chat::getMessage(int counter, Message* out)
{
    if (isEmpty() || counter < minCounter || counter > maxCounter)
        return false;
    const Message* message = loadedMessage(counter);
    if (!message)
        return false;
    *out = *message;
    return true;
}

bool Chat::getMessage(const QString& messageId, Message* out)
{
    auto it = messages.constFind(messageId);
    if (it == messages.constEnd() && isStored() && loadMessage(messageId))
        it = messages.constFind(messageId);
    if (it == messages.constEnd())
        return false;
    *out = it.value();
    return true;
}

bool Chat::loadMessage(const QString& messageId)
{
    Message message;
    if (!readStoredMessage(messageId, &message)) {
        L_WARN(QStringLiteral("Chat::loadMessage | could not load ") + messageId);
        return false;
    }
    const int counter = findCounterForMsgId(messageId);
    if (counter == kNoCounter)
        return false;
    rememberCounter(counter, messageId);
    messages.insert(messageId, message);
    return true;
}

bool Chat::loadMessage(int counter)
{
    return loadedMessage(counter) != nullptr;
}

void Chat::loadMessages(int from, int to)
{
    for (int counter = to; counter >= from; --counter)
        loadMessage(counter);
}

void Chat::loadLastMessages(int n)
{
    if (isEmpty())
        return;
    int lowestLoaded = kInitialMinCounter;
    for (auto it = counters.constBegin(); it != counters.constEnd(); ++it)
        lowestLoaded = qMin(lowestLoaded, it.key());
    if (lowestLoaded <= minCounter)
        return;
    if (lowestLoaded > maxCounter) {
        const int from = getNumberOfMessages() > n ? maxCounter - n : minCounter;
        loadMessages(from, maxCounter);
    } else {
        loadMessages(qMax(lowestLoaded - n, minCounter), lowestLoaded);
    }
}

bool Chat::getLastMessage(Message* out)
{
    return getMessage(maxCounter, out);
}

QList<Message> Chat::getLastMessages(int offset, int count)
{
    QList<Message> list;
    const int top = maxCounter - offset;
    for (int counter = top; counter > top - count && counter >= minCounter; --counter) {
        Message message;
        if (getMessage(counter, &message))
            list.append(message);
    }
    return list;
}

bool Chat::getMessagesBefore(const QString& messageId, int count, QList<Message>* out)
{
    const int counter = findCounterForMsgId(messageId);
    if (counter == kNoCounter || counter <= minCounter)
        return false;
    appendDownFrom(counter - 1, count, out);
    return true;
}

bool Chat::getMessagesBefore(qint64 time, int count, QList<Message>* out)
{
    const int counter = findCounterForTime(time);
    if (counter == kNoCounter)
        return false;
    appendDownFrom(counter, count, out);
    return true;
}

void Chat::appendDownFrom(int from, int count, QList<Message>* out)
{
    int taken = 0;
    for (int below = from; below >= minCounter && taken < count; --below) {
        Message message;
        if (getMessage(below, &message)) {
            out->append(message);
            ++taken;
        }
    }
}

int Chat::findMin(const QList<int>& list, int whenEmpty)
{
    return list.isEmpty() ? whenEmpty : *std::min_element(list.cbegin(), list.cend());
}

int Chat::findMax(const QList<int>& list, int whenEmpty)
{
    return list.isEmpty() ? whenEmpty : *std::max_element(list.cbegin(), list.cend());
}

int Chat::getNumberOfMessages() const
{
    return isEmpty() ? 0 : maxCounter - minCounter + 1;
}

void Chat::setUserIdentity(const UserIdentityPtr& value)
{
    if (value)
        identity = value;
}

bool Chat::isOwn(const Message& message) const
{
    return message.getUserId() == identity->getUserName();
}

bool Chat::isUnread(const Message& message) const
{
    return message.getState() != MessageBase::MsgState_Seen && !isOwn(message);
}

int Chat::getUnreadCount()
{
    if (isEmpty())
        return 0;
    if (unreadCount != kUnknownUnread)
        return unreadCount;
    // Walks down from the newest message to the first one that ends the run:
    // after a change of states this is near the top.
    int unread = 0;
    for (int counter = maxCounter; counter >= minCounter; --counter) {
        const Message* message = loadedMessage(counter);
        if (!message)
            continue;
        if (!isUnread(*message))
            break;
        ++unread;
    }
    unreadCount = unread;
    return unread;
}

void Chat::setKnownUnreadCount(int count)
{
    unreadCount = count < 0 ? kUnknownUnread : count;
}

void Chat::countPlaced(const Message& message, int counter)
{
    if (unreadCount == kUnknownUnread)
        return;
    // The unread messages are the run down from the newest one: a message
    // placed right below the run (or on top) lengthens it when it is unread
    // and otherwise ends it there; one placed further down changes nothing.
    const int above = maxCounter - counter;
    if (unreadCount < above)
        return;
    unreadCount = isUnread(message) ? unreadCount + 1 : above;
}

bool Chat::saveMessage(const Message& message)
{
    messages.insert(message.getMessageId(), message);
    if (isStored())
        return putUtf8(message.getMessageId(), compact(message.toDBJson()));
    return true;
}

QStringList Chat::changeMessageState(const QString& messageId, MessageBase::MsgState state,
                                     SeenScope scope)
{
    switch (state) {
    case MessageBase::MsgState_NotSent:
    case MessageBase::MsgState_Sent:
    case MessageBase::MsgState_Delivered: {
        Message message;
        if (!getMessage(messageId, &message) || message.getState() >= state)
            return QStringList();
        message.setState(state);
        if (state > MessageBase::MsgState_NotSent)
            message.setSendFailure(MessageBase::SendFailure_None);
        saveMessage(message);
        return QStringList{messageId};
    }
    case MessageBase::MsgState_Seen:
        unreadCount = kUnknownUnread;
        return markSeenFrom(messageId, scope);
    default:
        return QStringList();
    }
}

bool Chat::inScope(const Message& message, SeenScope scope) const
{
    switch (scope) {
    case SeenScope_PartnerMessages:
        return !isOwn(message);
    case SeenScope_OwnMessages:
        return isOwn(message);
    default:
        return true;
    }
}

QStringList Chat::markSeenFrom(const QString& messageId, SeenScope scope)
{
    QStringList changed;
    const int start = findCounterForMsgId(messageId);
    if (start == kNoCounter)
        return changed;
    for (int counter = start; counter >= minCounter; --counter) {
        Message message;
        if (!getMessage(counter, &message) || !inScope(message, scope))
            continue;
        L_DEBUG(QStringLiteral("Chat::changeMessageState | ") +
                MessageBase::toString(message.getState()) + QLatin1Char(' ') +
                message.getMessageId());
        if (message.getState() == MessageBase::MsgState_Seen)
            break;
        // A notice of the group arrives with no delivery state of its own:
        // read, it is seen like any message another wrote.
        if (message.getState() == MessageBase::MsgState_Delivered || isUnread(message)) {
            message.setState(MessageBase::MsgState_Seen);
            saveMessage(message);
            changed.append(message.getMessageId());
        }
    }
    return changed;
}

QStringList Chat::changeMessageStatesToSeen(const QStringList& ids, SeenScope scope)
{
    unreadCount = kUnknownUnread;
    QStringList changed;
    for (const QString& id : ids) {
        Message message;
        if (!getMessage(id, &message) || !inScope(message, scope))
            continue;
        message.setState(MessageBase::MsgState_Seen);
        message.setSendFailure(MessageBase::SendFailure_None);
        saveMessage(message);
        changed.append(id);
    }
    return changed;
}

bool Chat::setSendFailure(const QString& messageId, MessageBase::SendFailure failure)
{
    Message message;
    if (!getMessage(messageId, &message))
        return false;
    const bool refusedAfterCount =
        message.getState() == MessageBase::MsgState_Sent && MessageBase::isFinal(failure);
    if ((message.getState() != MessageBase::MsgState_NotSent && !refusedAfterCount) ||
        (message.getState() == MessageBase::MsgState_NotSent &&
         message.getSendFailure() == failure))
        return false;
    message.setState(MessageBase::MsgState_NotSent);
    message.setSendFailure(failure);
    return saveMessage(message);
}

bool Chat::editMessage(const QString& messageId, const QString& body)
{
    Message message;
    if (!isStored() || !DataBase::contains(messageId) || !getMessage(messageId, &message))
        return false;
    message.setMessageBody(body);
    message.setEdited(true);
    saveMessage(message);
    return true;
}

void Chat::setLikeCount(const QString& messageId, int likes)
{
    Message message;
    if (!isStored() || !DataBase::contains(messageId) || !getMessage(messageId, &message))
        return;
    message.setLikes(likes);
    saveMessage(message);
}

void Chat::setLiked(const QString& messageId, bool liked)
{
    Message message;
    if (!isStored() || !DataBase::contains(messageId) || !getMessage(messageId, &message))
        return;
    // The user's own like is a state: only a change moves the count.
    if (message.getLiked() == liked)
        return;
    message.setLiked(liked);
    message.setLikes(qMax(0, message.getLikes() + (liked ? 1 : -1)));
    saveMessage(message);
}

void Chat::setFilePathForMessage(const Message& update)
{
    const FileMessage file = update.getFileMessage();
    Message message;
    if (file.isEmpty() || !getMessage(update.getMessageId(), &message))
        return;
    message.setFileMessage(file);
    saveMessage(message);
}
