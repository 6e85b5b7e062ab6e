// GroupManager: group messages, control messages, missed messages, archives
// and history pages.
#include "Managers/Group/groupmanager.h"
#include "Managers/Group/groupstanzareader.h"
#include "model/groupnoticekind.h"

#include "foundation/database.h"
#include "foundation/htmlmanager.h"
#include "foundation/simpleqtlogger.h"
#include "model/messagestate.h"

#include <QDateTime>
#include <QJsonArray>

#include <algorithm>
#include <numeric>

namespace {
// The first pause before messages that could not be stored are asked for
// again, and the longest.
const int kUnstoredRetryMs = 2000;
const int kUnstoredRetryMaxMs = 60000;
} // namespace

// ---- keeping messages ----------------------------------------------------------

bool GroupManager::shouldBeSaved(const Message& message)
{
    return message.getMajorType() == MessageBase::MsgMajorType_GroupChat ||
           GroupNoticeKind::isNotice(message);
}

bool GroupManager::addMessageToGroupDB(const Message& message, bool* isLast)
{
    if (!shouldBeSaved(message))
        return false;
    auto it = groups.find(message.getChatId());
    if (it == groups.end())
        return false;
    // Held already: its store need not be opened to learn it.
    if (heldThisConnection(message.getChatId(), message.getMessageId()))
        return false;
    bool held = false;
    const bool added = it->insertMessage(message, isLast, &held);
    if (held)
        keepHeld(message.getChatId(), message.getMessageId());
    if (added)
        keepSummary(&it.value());
    return added;
}

bool GroupManager::heldThisConnection(const QString& id, const QString& messageId) const
{
    const auto it = heldHere.constFind(id);
    return it != heldHere.constEnd() && it->contains(messageId);
}

void GroupManager::keepHeld(const QString& id, const QString& messageId)
{
    // Bounded: past the limit it starts afresh, which costs only lookups.
    if (++heldHereCount > kHeldHereLimit) {
        heldHere.clear();
        heldHereCount = 1;
    }
    heldHere[id].insert(messageId);
}

bool GroupManager::isStored(Group* group, const QString& messageId)
{
    if (heldThisConnection(group->getId(), messageId))
        return true;
    Message stored;
    if (!group->getMessage(messageId, &stored))
        return false;
    keepHeld(group->getId(), messageId);
    return true;
}

bool GroupManager::addMessage(const Message& message, bool notify)
{
    bool isLast = false;
    if (!addMessageToGroupDB(message, &isLast))
        return false;
    if (notify)
        notifyMessage(message);
    if (isLast)
        groupLastMessageChanged(message);
    return true;
}

void GroupManager::groupLastMessageChanged(const Message& message)
{
    emit groupLastMessage(message);
    emit commandResponse(CMD_GroupLastMessageChanged, QVariant::fromValue(message));
}

bool GroupManager::addMessagePair(const Message& message, bool notify, bool emitPair)
{
    MessagePair pair;
    pair.setMessage(message);
    return addMessagePair(&pair, notify, emitPair);
}

bool GroupManager::addMessagePair(MessagePair* pair, bool notify, bool emitPair)
{
    const Message message = pair->getMessage();
    if (!addMessage(message, notify))
        return false;
    if (message.isReply()) {
        Message replied;
        if (groups[message.getChatId()].getMessage(message.getReplyOnMessageId(), &replied))
            pair->setReplyMessage(replied);
    }
    if (emitPair)
        emitMessagePairAdded(*pair);
    return true;
}

void GroupManager::emitMessagePairAdded(const MessagePair& pair)
{
    emit commandResponse(CMD_MessagePairAdded, QVariant::fromValue(pair));
}

void GroupManager::notifyMessage(const Message& message)
{
    const auto it = groups.constFind(message.getChatId());
    if (it == groups.constEnd() || message.getUserId() == getUserName() || it->getInfo().getMute())
        return;
    NotificationMessage note;
    note.setAvThUrl(it->getInfo().getAvThUrl());
    note.setMessage(message);
    note.setTitle(it->getInfo().getName());
    emit notification(note);
}

void GroupManager::setMessageSentTime(const Message& message)
{
    auto it = groups.find(message.getChatId());
    if (it == groups.end())
        return;
    it->setMessageSentTime(message);
    keepSummary(&it.value());
}

void GroupManager::setFilePathForMessage(const Message& message)
{
    auto it = groups.find(message.getChatId());
    if (it != groups.end())
        it->setFilePathForMessage(message);
}

bool GroupManager::getLastMessage(const QString& chatId, Message* out)
{
    auto it = groups.find(chatId);
    return it != groups.end() && it->getLastMessage(out);
}

QStringList GroupManager::changeMessageState(const QString& chatId, const QString& messageId,
                                             MessageBase::MsgState state)
{
    auto it = groups.find(chatId);
    if (it == groups.end())
        return QStringList();
    const QStringList changed = it->changeMessageState(messageId, state);
    if (!changed.isEmpty())
        keepSummary(&it.value());
    return changed;
}

QStringList GroupManager::changeMessageStatesToSeen(const QString& chatId, const QStringList& ids)
{
    auto it = groups.find(chatId);
    if (it == groups.end())
        return QStringList();
    const QStringList changed = it->changeMessageStatesToSeen(ids);
    if (!changed.isEmpty())
        keepSummary(&it.value());
    return changed;
}

void GroupManager::respondMessageStateChange(const QString& chatId, const QStringList& ids,
                                             MessageBase::MsgState state)
{
    for (const QString& id : ids) {
        L_DEBUG(QStringLiteral("GroupManager::respondMessageStateChange | ") + chatId +
                QStringLiteral(" ") + id);
        emit commandResponse(CMD_MessageStateChange,
                             QVariant::fromValue(MessageState(chatId, id, state)));
    }
}

// ---- missed messages --------------------------------------------------------------

void GroupManager::xmppChatClientConnected(qint64 lastTimeConnected)
{
    L_DEBUG(QStringLiteral("GroupManager::xmppChatClientConnected | %1").arg(lastTimeConnected));
    // What the stores held on the last connection is looked at anew.
    heldHere.clear();
    heldHereCount = 0;
    roomsAwaited.clear();
    for (auto it = groups.constBegin(); it != groups.constEnd(); ++it) {
        if (!it->getRemoved())
            roomsAwaited.insert(it.key());
    }
    startGroupNewMessages(lastTimeConnected);
}

void GroupManager::startGroupNewMessages(qint64 lastTimeConnected)
{
    qint64 time = getLastTimeNMCalled();
    L_DEBUG(QStringLiteral("GroupManager::startGroupNewMessages() | %1").arg(time));
    if (time == 0)
        time = lastTimeConnected;
    startGroupNewMessages(QStringList(), time);
}

void GroupManager::startGroupNewMessages(const QStringList& ids, qint64 time)
{
    // What this request returns ends no later than now; the next one starts a
    // little before, so nothing that reaches the service meanwhile is missed.
    newMessagesFetches.enqueue(
        {QDateTime::currentMSecsSinceEpoch() - kNewMessagesMarginMs, ids.isEmpty(), time});
    QHash<QString, QJsonValue> inputs;
    inputs.insert(QStringLiteral("GroupJID"), QJsonArray::fromStringList(ids));
    inputs.insert(QStringLiteral("MessageTimestampMilliSecond"), QString::number(time));
    emit start(PROC_GroupNewMessages, inputs);
}

void GroupManager::decomposeNewMessages(const QJsonObject& reply)
{
    const NewMessagesFetch fetch =
        newMessagesFetches.isEmpty()
            ? NewMessagesFetch{QDateTime::currentMSecsSinceEpoch() - kNewMessagesMarginMs, true}
            : newMessagesFetches.dequeue();
    QList<Message> messages =
        sortMessages(GroupStanzaReader::readReply(reply, MessageBase::MsgState_Delivered), false);
    // Each group's messages oldest first, one group after the other (the
    // group with the oldest message first): a group's store is opened once
    // for all it gets, rather than once per message when many groups take
    // turns (only so many stores stay open at a time).
    QHash<QString, int> turn;
    for (const Message& message : qAsConst(messages)) {
        if (!turn.contains(message.getChatId()))
            turn.insert(message.getChatId(), turn.size());
    }
    std::stable_sort(messages.begin(), messages.end(), [&turn](const Message& a, const Message& b) {
        return turn.value(a.getChatId()) < turn.value(b.getChatId());
    });
    QSet<QString> kept;
    const bool unkept = !addNewMessages(messages, &kept);
    checkHeldHints(kept);
    if (unkept) {
        // The mark stays before what could not be kept at all.
        askAgainForUnstored(fetch.from);
        return;
    }
    unstoredAnswers = 0;
    // Only an answer for all groups, all of it stored, moves the time the
    // next one starts from.
    if (fetch.allGroups) {
        setLastTimeNMCalled(fetch.since);
        owedNewMessagesFrom = -1;
    }
}

void GroupManager::askAgainForUnstored(qint64 from)
{
    owedNewMessagesFrom = owedNewMessagesFrom < 0 ? from : qMin(owedNewMessagesFrom, from);
    const int wait = qMin(kUnstoredRetryMaxMs, kUnstoredRetryMs << qMin(unstoredAnswers, 5));
    ++unstoredAnswers;
    L_WARN(QStringLiteral("GroupManager::decomposeNewMessages | messages not stored; asked for "
                          "again from %1 in %2 ms")
               .arg(owedNewMessagesFrom)
               .arg(wait));
    if (!unstoredRetry) {
        unstoredRetry = new QTimer(this);
        unstoredRetry->setSingleShot(true);
        connect(unstoredRetry, &QTimer::timeout, this, [this] {
            if (owedNewMessagesFrom < 0)
                return;
            const qint64 owed = owedNewMessagesFrom;
            owedNewMessagesFrom = -1;
            startGroupNewMessages(QStringList(), owed);
        });
    }
    unstoredRetry->start(wait);
}

bool GroupManager::addNewMessages(const QList<Message>& messages, QSet<QString>* kept)
{
    bool all = true;
    for (const Message& message : messages) {
        const DataBase::WriteOutcome outcome = DataBase::outcomeOf([&] { addNewMessage(message); });
        if (outcome.written) {
            kept->insert(message.getMessageId());
            continue;
        }
        // A message its group's store did not take waits aside and is
        // stored when that store takes it: the catch-up moves on.
        if (message.getMajorType() == MessageBase::MsgMajorType_GroupChat && arrivalsAside &&
            arrivalsAside->keepAside(message, outcome.failure))
            continue;
        all = false;
    }
    return all;
}

void GroupManager::addNewMessage(const Message& message)
{
    if (message.getMajorType() == MessageBase::MsgMajorType_GroupChat) {
        if (!addMessagePair(message, false, true) || message.getUserId() != getUserName())
            return;
        respondMessageStateChange(message.getChatId(),
                                  changeMessageState(message.getChatId(), message.getMessageId(),
                                                     MessageBase::MsgState_Seen),
                                  MessageBase::MsgState_Seen);
    } else if (GroupNoticeKind::isNotice(message)) {
        // The service's record holds what members said in the room: a
        // member's notice there is a reason to ask the service again.
        processRoomHistory(message);
    } else if (message.isControlMessage()) {
        processControlMessage(message);
    }
}

// ---- archives and history pages ---------------------------------------------------

Chat* GroupManager::historyStore(const QString& id)
{
    auto it = groups.find(id);
    return it == groups.end() ? nullptr : it->messageStore();
}

bool GroupManager::askArchive(const QString& id, const QString& beforeId)
{
    startGroupArchive(id, beforeId, kArchivePageSize);
    return true;
}

void GroupManager::startGroupArchive(const QString& id, const QString& messageId, int count)
{
    L_DEBUG(QStringLiteral("GroupManager::startGroupArchive | %1 before '%2' (%3)")
                .arg(id, messageId)
                .arg(count));
    // Every fetch asks for a page of 50 messages, whatever the count.
    emit start(PROC_GroupArchive, {{QStringLiteral("GroupJID"), id},
                                   {QStringLiteral("MessageID"), messageId},
                                   {QStringLiteral("Count"), QString::number(kArchivePageSize)}});
}

void GroupManager::answerPage(const MessageReply& reply)
{
    finalizeMessageReply(reply);
}

void GroupManager::finalizeMessageReply(const MessageReply& reply)
{
    // The pager has attached the messages the page's messages reply to.
    emit messageReply(reply);
}

void GroupManager::decomposeArchiveMessages(const QJsonObject& reply)
{
    QList<Message> messages = GroupStanzaReader::readReply(reply, MessageBase::MsgState_Seen);
    L_DEBUG(QStringLiteral("GroupManager::decomposeArchiveMessages | %1").arg(messages.size()));
    // A page's messages reach the GUI with the page. Any other fetch (the
    // newest messages of a group just added) may bring a message before the
    // room does, and the room's copy is then one already kept: each message
    // new to the store is announced here, or it would never be shown.
    const bool forPage = pager.archiveInHandForPage();
    messages = sortMessages(messages, false);
    // Notices in the record are members' words, of changes long past: they
    // are neither kept nor shown.
    messages.erase(std::remove_if(messages.begin(), messages.end(),
                                  [](const Message& m) { return GroupNoticeKind::isNotice(m); }),
                   messages.end());
    // Older than what the page was asked before, also those of its moment.
    Chat* store = historyStore(pager.archiveInHand());
    if (store)
        store->placeOlderThan(pager.archiveInHandBefore());
    const int added = addArchiveMessages(messages, !forPage);
    if (store)
        store->placeOlderThan(QString());
    pager.proceedToMessageRequests(messages, added);
}

int GroupManager::addArchiveMessages(const QList<Message>& messages, bool emitPair)
{
    int added = 0;
    for (const Message& message : messages) {
        if (addMessagePair(message, false, emitPair))
            ++added;
    }
    return added;
}

// ---- the group kind in the Manager's message flow ------------------------------------

bool GroupManager::storeOwnMessage(const Message& message)
{
    return addMessagePair(message, false, true);
}

bool GroupManager::storedMessage(const QString& id, const QString& messageId, Message* out)
{
    auto it = groups.find(id);
    Chat* store = it == groups.end() ? nullptr : it->messageStore();
    return store && store->getMessage(messageId, out);
}

bool GroupManager::markNotSent(const QString& id, const QString& messageId,
                               MessageBase::SendFailure why)
{
    auto it = groups.find(id);
    Chat* store = it == groups.end() ? nullptr : it->messageStore();
    return store && store->setSendFailure(messageId, why);
}

bool GroupManager::storeArrivedMessage(const Message& message)
{
    Message arrived = message;
    // The user's own message from another device is already read.
    if (arrived.getUserId() == getUserName())
        arrived.setState(MessageBase::MsgState_Seen);
    return addMessagePair(arrived, true, true);
}

void GroupManager::answerHistory(const MessageRequest& request)
{
    respondGetMessages(request);
}

void GroupManager::respondGetMessages(const MessageRequest& request)
{
    // Requests that name no kind of conversation are not answered.
    if (request.getChatType() < 1 || request.getChatType() > 5)
        return;
    pager.request(request);
}

MessageBase::MsgState GroupManager::confirmSent(const Message& message)
{
    setMessageSentTime(message);
    // The server took it: sent. It is seen once its room hands it back (the
    // room has it then and passes it on), which no later confirmation undoes.
    if (changeMessageState(message.getChatId(), message.getMessageId(), MessageBase::MsgState_Sent)
            .isEmpty())
        return MessageBase::MsgState_Draft;
    return MessageBase::MsgState_Sent;
}

bool GroupManager::markSeen(const QString& id, SeenMessage*)
{
    Message last;
    if (getLastMessage(id, &last) && last.getUserId() != getUserName())
        changeMessageState(id, last.getMessageId(), MessageBase::MsgState_Seen);
    return false;
}

void GroupManager::applyMuteUpdate(const QString& id, bool mute)
{
    GroupInfo info;
    info.setJid(id);
    info.setMute(mute);
    updateMute(info);
    respondGroupGetData(id);
}

QVector<qint64> GroupManager::getMessageTimes(const QList<Message>& messages)
{
    QVector<qint64> times;
    times.reserve(messages.size());
    for (const Message& message : messages)
        times.append(message.getSendTimeInGMT());
    return times;
}

QList<Message> GroupManager::sortMessages(const QList<Message>& messages, bool anyOrder)
{
    if (anyOrder)
        return messages;
    const QVector<qint64> times = getMessageTimes(messages);
    QVector<int> order(messages.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&times](int a, int b) { return times.at(a) < times.at(b); });
    QList<Message> sorted;
    sorted.reserve(messages.size());
    for (int index : qAsConst(order))
        sorted.append(messages.at(index));
    return sorted;
}
