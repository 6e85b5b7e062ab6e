// The channel manager's messages: the send queue, missed messages, archive
// pages, history requests, edits, likes, file paths and polls.

#include "Managers/Channel/channelmanager.h"
#include "Managers/XMPP/quorvelxmppmessage.h"
#include "foundation/datetime.h"
#include "foundation/htmlmanager.h"
#include "foundation/simpleqtlogger.h"
#include "model/messagestate.h"

#include <QJsonArray>

#include <algorithm>

namespace {
const QString kChannelId = QStringLiteral("ChannelID");
const QString kMessageId = QStringLiteral("MessageID");
// The first pause before posts that could not be stored are asked for again,
// and the longest.
const int kNewMessagesRetryMs = 2000;
const int kNewMessagesRetryMaxMs = 60000;
} // namespace

// ---- Sending, one message at a time ----

bool ChannelManager::storeOwnMessage(const Message& message)
{
    if (message.getMajorType() != MessageBase::MsgMajorType_ChannelChat ||
        !addMessage(message, false))
        return false;
    emit messageAdded(message);
    return true;
}

bool ChannelManager::storedMessage(const QString& id, const QString& messageId, Message* out)
{
    auto it = channels.find(id);
    return it != channels.end() && it->getMessage(messageId, out);
}

ConversationKeeper::Posting ChannelManager::postOwnMessage(const Message& message)
{
    Message outgoing = message;
    return sendMessage(&outgoing) ? Posting::Queued : Posting::NotQueued;
}

bool ChannelManager::markNotSent(const QString& id, const QString& messageId,
                                 MessageBase::SendFailure why)
{
    auto it = channels.find(id);
    return it != channels.end() && it->setSendFailure(messageId, why);
}

bool ChannelManager::sendMessage(Message* message)
{
    if (!contains(message->getChatId()))
        return false;
    if (message->getMessageId().isEmpty())
        message->generateMessageId();
    if (!addToMessageQueue(*message))
        return false;
    sendNextMessageOnQueue();
    return true;
}

bool ChannelManager::addToMessageQueue(const Message& message)
{
    // Kept before it can reach the wire; a post already kept is not doubled.
    if (outbox.contains(message.getMessageId()))
        return true;
    if (!outbox.append(message)) {
        L_ERROR(QStringLiteral("ChannelManager::addToMessageQueue | post %1 not kept for sending")
                    .arg(message.getMessageId()));
        return false;
    }
    return true;
}

QString ChannelManager::sendMessageToChannel(const QString& id, const QString& text)
{
    Message message(MessageBase::MsgMajorType_ChannelChat, getUserName(), id, text);
    message.generateMessageId();
    message.setSendTimeToCurrentTime();
    message.setState(MessageBase::MsgState_NotSent);
    return sendMessage(&message) ? message.getMessageId() : QString();
}

void ChannelManager::setCurrentMessage(const Message& message)
{
    currentMessage = message;
}

void ChannelManager::sendCurrentMessage()
{
    if (currentMessage.isValid())
        startSendMessage(currentMessage);
}

void ChannelManager::startSendMessage(const Message& message)
{
    emitStart(PROC_ChannelSendMessage,
              {{kMessageId, message.getMessageId()},
               {QStringLiteral("MessageBody"), HtmlManager::toPlainText(message.getMessageBody())},
               {QStringLiteral("MessageParams"), message.getMessageParams()},
               {kChannelId, message.getChatId()}});
}

void ChannelManager::finishSend(int resultCode)
{
    if (!currentMessage.isValid())
        return;
    const QString id = currentMessage.getChatId();
    const QString messageId = currentMessage.getMessageId();
    currentMessage = Message();
    // Refused for good: no right to post there, or no such channel.
    const bool refused = resultCode == 403 || resultCode == 404;
    if (resultCode != 200 && !refused) {
        // Kept, and tried again later; a new connection tries at once.
        ++sendFailures;
        const int wait = ChannelOutbox::retryDelay(sendFailures);
        L_WARN(QStringLiteral("ChannelManager::finishSend | post %1 not taken (%2), again in %3 ms")
                   .arg(messageId)
                   .arg(resultCode)
                   .arg(wait));
        retryTimer.start(wait);
        return;
    }
    sendFailures = 0;
    outbox.takeHead();
    if (refused) {
        L_WARN(QStringLiteral("ChannelManager::finishSend | the service refused post %1 (%2)")
                   .arg(messageId)
                   .arg(resultCode));
        // Kept as refused, so that it shows so after a restart too.
        if (contains(id)) {
            markNotSent(id, messageId, MessageBase::SendFailure_Refused);
            emit commandResponse(
                CMD_MessageStateChange,
                QVariant::fromValue(MessageState(id, messageId, MessageBase::MsgState_NotSent,
                                                 MessageBase::SendFailure_Refused)));
        }
    } else if (contains(id)) {
        changeMessageStatesToSeen(id, {messageId});
        respondMessageStateChange(id, messageId, MessageBase::MsgState_Seen);
    }
    sendNextMessageOnQueue();
}

void ChannelManager::sendNextMessageOnQueue()
{
    if (!loaded || currentMessage.isValid() || retryTimer.isActive() || !outbox.ensureRead())
        return;
    // Posts to a channel the user no longer follows have nowhere to go.
    while (!outbox.isEmpty() && !contains(outbox.head().getChatId())) {
        L_WARN(QStringLiteral("ChannelManager | dropped a post to a channel no longer followed"));
        outbox.takeHead();
    }
    if (outbox.isEmpty())
        return;
    setCurrentMessage(outbox.head());
    sendCurrentMessage();
}

// ---- Storing ----

bool ChannelManager::addMsgToChannel(Message* message, bool* isLast)
{
    auto it = channels.find(message->getChatId());
    if (it == channels.end() || message->getMessageId().isEmpty())
        return false;
    Message stored;
    if (it->getMessage(message->getMessageId(), &stored)) {
        // Known already; a copy whose poll was lost on the way is mended by
        // a later copy of the same post that carries it.
        if (stored.getMinorType() == MessageBase::MsgMinorType_Poll &&
            message->getMinorType() == MessageBase::MsgMinorType_Poll &&
            stored.getPollData().isEmpty() && !message->getPollData().isEmpty()) {
            L_INFO(QStringLiteral("ChannelManager | poll of %1 mended from a fuller copy")
                       .arg(message->getMessageId()));
            if (it->insertMessage(message, nullptr))
                saveMessagingFields(*it);
        }
        return false;
    }
    bool newest = false;
    if (!it->insertMessage(message, &newest))
        return false;
    if (isLast)
        *isLast = newest;
    saveMessagingFields(*it);
    if (newest)
        channelLastMessageChanged(*message);
    return true;
}

void ChannelManager::channelLastMessageChanged(const Message& message)
{
    considerNewest(message);
    emit commandResponse(CMD_ChannelLastMessageChanged, QVariant::fromValue(message));
}

bool ChannelManager::addMessage(const Message& message, bool notify)
{
    Message stored = message;
    if (!addMsgToChannel(&stored, nullptr))
        return false;
    if (notify)
        sendNotification(stored);
    return true;
}

bool ChannelManager::addMessagePair(const Message& message)
{
    L_DEBUG(QStringLiteral("ChannelManager::addMessagePair | ") + message.getMessageId());
    MessagePair pair;
    pair.setMessage(message);
    if (!addMessagePair(&pair))
        return false;
    emit commandResponse(CMD_MessagePairAdded, QVariant::fromValue(pair));
    return true;
}

bool ChannelManager::addMessagePair(MessagePair* pair)
{
    Message message = pair->getMessage();
    if (!addMsgToChannel(&message, nullptr))
        return false;
    pair->setMessage(message);
    Message replied;
    if (message.isReply() &&
        channels[message.getChatId()].getMessage(message.getReplyOnMessageId(), &replied))
        pair->setReplyMessage(replied);
    return true;
}

bool ChannelManager::storeArrivedMessage(const Message& message)
{
    if (!addMessagePair(message))
        return false;
    sendNotification(message);
    return true;
}

void ChannelManager::sendNotification(const Message& message)
{
    ChannelInfo info;
    if (!getChannelInfo(message.getChatId(), &info) || info.getMute())
        return;
    NotificationMessage note;
    note.setMessage(message);
    note.setTitle(info.getName());
    note.setAvThUrl(info.getAvatarThumbnailUrl());
    emit notification(note);
}

// ---- States ----

QStringList ChannelManager::changeMessageState(const QString& id, const QString& messageId,
                                               MessageBase::MsgState state)
{
    auto it = channels.find(id);
    if (it == channels.end())
        return {};
    const QStringList changed = it->changeMessageState(messageId, state);
    if (!changed.isEmpty())
        saveMessagingFields(*it);
    return changed;
}

QStringList ChannelManager::changeMessageStatesToSeen(const QString& id, const QStringList& ids)
{
    auto it = channels.find(id);
    if (it == channels.end())
        return {};
    const QStringList changed = it->changeMessageStateToSeen(ids);
    if (!changed.isEmpty())
        saveMessagingFields(*it);
    return changed;
}

void ChannelManager::resetUnreadCount(const QString& id)
{
    auto it = channels.find(id);
    if (it == channels.end())
        return;
    it->resetUnreadCount();
    saveMessagingFields(*it);
}

MessageBase::MsgState ChannelManager::confirmSent(const Message&)
{
    // Channel messages travel through the web service, never the chat server.
    return MessageBase::MsgState_Draft;
}

bool ChannelManager::markSeen(const QString& id, SeenMessage*)
{
    resetUnreadCount(id);
    Message last;
    if (getLastMessage(id, &last) && last.getUserId() != getUserName())
        changeMessageState(id, last.getMessageId(), MessageBase::MsgState_Seen);
    return false;
}

void ChannelManager::respondMessageStateChange(const QString& id, const QString& messageId,
                                               MessageBase::MsgState state)
{
    emit commandResponse(CMD_MessageStateChange,
                         QVariant::fromValue(MessageState(id, messageId, state)));
}

// ---- Missed messages ----

void ChannelManager::xmppChatClientConnected(qint64 lastTimeConnected)
{
    L_DEBUG(QStringLiteral("ChannelManager::xmppChatClientConnected | %1").arg(lastTimeConnected));
    startChannelNewMessages();
    // Back on the network: a post waiting for its next try goes now.
    if (retryTimer.isActive()) {
        retryTimer.stop();
        sendNextMessageOnQueue();
    }
}

void ChannelManager::channelAccountBack()
{
    // One pull at a time: a word that comes while one travels is answered by
    // one more pull once it ends, so that the answer is the service's as it
    // now stands.
    if (newMessagesInFlight) {
        newMessagesAgain = true;
        return;
    }
    startChannelNewMessages();
}

void ChannelManager::newMessagesEnded()
{
    newMessagesInFlight = false;
    if (!newMessagesAgain)
        return;
    newMessagesAgain = false;
    startChannelNewMessages();
}

void ChannelManager::startChannelNewMessages()
{
    if (!newMessagesPageAfterId.isEmpty()) {
        // The next page of a pull whose answer was full: from its last post,
        // under the pull's own mark.
        newMessagesInFlight = true;
        newMessagesAskedAfter = newMessagesPageAfterId;
        emitStart(PROC_ChannelNewMessages, {{kChannelId, QString()},
                                            {kMessageId, newMessagesPageAfterId},
                                            {QStringLiteral("MessageTimestamp"),
                                             QString::number(newMessagesPageAfterSeconds)}});
        return;
    }
    qint64 since = getLastTimeNewMessagesCalled();
    L_DEBUG(QStringLiteral("ChannelManager::startChannelNewMessages | lastTimeNMCalled: %1")
                .arg(since));
    QString messageId;
    if (since == 0 && newestMessage.isValid()) {
        messageId = newestMessage.getMessageId();
        since = newestMessage.getSendTimeInGMT() / 1000;
    }
    if (since == 0)
        return;
    // The next pull starts where this one was asked, less a margin, so
    // nothing posted while it travels is skipped.
    newMessagesSince = qint64(DateTime::getDateTime()) - kSinceMarginSeconds;
    newMessagesInFlight = true;
    newMessagesAskedAfter = messageId;
    emitStart(PROC_ChannelNewMessages,
              {{kChannelId, QString()},
               {kMessageId, messageId},
               {QStringLiteral("MessageTimestamp"), QString::number(since)}});
}

QList<Message> ChannelManager::readMessages(const QJsonObject& reply,
                                            MessageBase::MsgState state) const
{
    QList<Message> read;
    for (const QJsonValue& value : reply.value(QStringLiteral("Messages")).toArray()) {
        Message message;
        if (!value.isObject() || !decomposeMessage(value.toObject(), &message)) {
            L_WARN(QStringLiteral("ChannelManager::readMessages | unreadable message skipped"));
            continue;
        }
        message.setState(state);
        read << message;
    }
    return read;
}

bool ChannelManager::decomposeMessage(const QJsonObject& object, Message* message)
{
    Message read;
    if (!read.fromJson(object) ||
        (read.getMajorType() != MessageBase::MsgMajorType_ChannelChat &&
         read.getMajorType() != MessageBase::MsgMajorType_ChannelChatReply))
        return false;
    read.setMessageBody(HtmlManager::insertHtmlTags(read.getMessageBody()));
    *message = read;
    return true;
}

void ChannelManager::decomposeNewMessages(const QJsonObject& reply)
{
    // The mark moves past the posts only once they are all kept: a post its
    // channel's store did not take waits aside and is stored when that
    // store takes it; one that could not be kept at all is asked for again,
    // never skipped.
    bool unkept = false;
    const QList<Message> read = readMessages(reply, MessageBase::MsgState_Delivered);
    for (const Message& message : read) {
        const DataBase::WriteOutcome outcome =
            DataBase::outcomeOf([&] { addMessagePair(message); });
        if (outcome.written)
            continue;
        const bool post = message.getMajorType() == MessageBase::MsgMajorType_ChannelChat ||
                          message.getMajorType() == MessageBase::MsgMajorType_ChannelChatReply;
        if (post && arrivalsAside && arrivalsAside->keepAside(message, outcome.failure))
            continue;
        unkept = true;
    }
    newMessagesPageAfterId.clear();
    if (unkept) {
        const int wait =
            qMin(kNewMessagesRetryMaxMs, kNewMessagesRetryMs << qMin(newMessagesUnstored, 5));
        ++newMessagesUnstored;
        L_WARN(QStringLiteral("ChannelManager::decomposeNewMessages | posts not stored; "
                              "asked for again in %1 ms")
                   .arg(wait));
        newMessagesRetry.start(wait);
        return;
    }
    newMessagesUnstored = 0;
    // A full answer: more may wait, asked for from its last post (oldest
    // first, so its newest) once this pull ends. A service that answers
    // everything at once, whatever it is asked after, ends with the same
    // last post again. Full and last are the answer's as sent: a post this
    // program cannot read still counts, or the rest would be left behind.
    const QJsonArray answered = reply.value(QStringLiteral("Messages")).toArray();
    QString lastId;
    qint64 lastTime = 0;
    for (int i = answered.size() - 1; i >= 0 && lastId.isEmpty(); --i) {
        const QJsonObject post = answered.at(i).toObject();
        lastId = post.value(QStringLiteral("MESSAGE_ID")).toString();
        lastTime = qint64(post.value(QStringLiteral("SEND_TIME_IN_GMT")).toDouble());
    }
    if (answered.size() >= kNewMessagesFullAnswer && !lastId.isEmpty() &&
        lastId != newMessagesAskedAfter) {
        newMessagesPageAfterId = lastId;
        newMessagesPageAfterSeconds = lastTime / 1000;
        newMessagesAgain = true;
        return;
    }
    if (newMessagesInFlight && newMessagesSince > 0)
        setLastTimeNewMessagesCalled(newMessagesSince);
}

// ---- History ----

Chat* ChannelManager::historyStore(const QString& id)
{
    auto it = channels.find(id);
    return it == channels.end() ? nullptr : it->messageStore();
}

bool ChannelManager::askArchive(const QString& id, const QString& beforeId)
{
    return startChannelArchive(id, beforeId);
}

bool ChannelManager::startChannelArchive(const QString& id, const QString& beforeId)
{
    // Nothing to fetch for a channel the user does not follow.
    if (!contains(id))
        return false;
    emitStart(PROC_ChannelArchive,
              {{kChannelId, id},
               {QStringLiteral("Offset"), beforeId.isEmpty() ? QStringLiteral("0") : QString()},
               {QStringLiteral("Count"), QString::number(kArchivePageSize)},
               {kMessageId, beforeId}});
    return true;
}

void ChannelManager::answerPage(const MessageReply& reply)
{
    finalizeMessageReply(reply);
}

void ChannelManager::finalizeMessageReply(const MessageReply& reply)
{
    // The pager has attached the messages the page's messages reply to.
    emit messageReply(reply);
}

void ChannelManager::answerHistory(const MessageRequest& request)
{
    respondMessageRequest(request);
}

void ChannelManager::respondMessageRequest(const MessageRequest& request)
{
    if (contains(request.getChatId()))
        historyShown.insert(request.getChatId());
    pager.request(request);
}

void ChannelManager::storeArchive(const QJsonObject& reply)
{
    // Pages come back in the order they were asked for.
    const QString id = pager.archiveInHand();
    if (id.isEmpty())
        return;
    const bool forPage = pager.archiveInHandForPage();
    Message newestBefore;
    const bool hadNewest = getLastMessage(id, &newestBefore);
    QList<Message> brought;
    QList<Message> stored;
    QList<Message> read = readMessages(reply, MessageBase::MsgState_Seen);
    // The archive lists posts newest first: placed oldest first, below what
    // the page was asked before, also those of its moment.
    std::reverse(read.begin(), read.end());
    Chat* store = historyStore(id);
    if (store)
        store->placeOlderThan(pager.archiveInHandBefore());
    for (Message message : qAsConst(read)) {
        if (message.getChatId() != id)
            continue;
        brought << message;
        if (addMsgToChannel(&message, nullptr))
            stored << message;
    }
    if (store)
        store->placeOlderThan(QString());
    if (!forPage && !stored.isEmpty()) {
        // Nobody waits for this channel's history, but it was shown: posts
        // newer than anything shown came while the page was on its way (the
        // live copy of such a post is then a known one) and arrive as they
        // would have live, oldest first. A page being served takes them in.
        if (!pager.isServing(id) && historyShown.contains(id)) {
            std::sort(stored.begin(), stored.end(), [](const Message& a, const Message& b) {
                return a.getSendTimeInGMT() < b.getSendTimeInGMT();
            });
            for (const Message& message : qAsConst(stored)) {
                if (hadNewest && message.getSendTimeInGMT() <= newestBefore.getSendTimeInGMT())
                    continue;
                MessagePair pair;
                pair.setMessage(message);
                Message replied;
                if (message.isReply() &&
                    channels[id].getMessage(message.getReplyOnMessageId(), &replied))
                    pair.setReplyMessage(replied);
                emit commandResponse(CMD_MessagePairAdded, QVariant::fromValue(pair));
            }
        }
        Message last;
        if (getLastMessage(id, &last))
            emit channelLastLastMsg(last);
    }
    pager.proceedToMessageRequests(brought, stored.size());
}

// ---- Edits, likes, file paths ----

void ChannelManager::processControlMessage(const Message& message)
{
    switch (message.getMinorType()) {
    case MessageBase::MsgMinorType_ChannelMessageEdited:
        processChannelEditMessage(message.getChannelEditMessage());
        break;
    case MessageBase::MsgMinorType_ChannelMembershipAdd:
    case MessageBase::MsgMinorType_ChannelMembershipChangeRole:
    case MessageBase::MsgMinorType_ChannelMembershipRemove:
        processMembershipChange(message);
        break;
    case MessageBase::MsgMinorType_ChannelChangeMetadata:
        processDetailsChange(message);
        break;
    default:
        break;
    }
}

void ChannelManager::processMembershipChange(const Message& message)
{
    // Only the service's channel account speaks of memberships (the XMPP
    // layer refuses such messages from anyone else).
    const QString channelId =
        message.getOtherFields().value(QStringLiteral("CHANNEL_ID")).toString();
    if (channelId.isEmpty() || message.getChatId() != QuorvelXMPPMessage::channelAccount())
        return;
    if (message.getUserId() != getUserName()) {
        // Someone else came or went in a channel the user runs: its count
        // and panels are asked for as they now stand.
        if (contains(channelId))
            startChannelData(channelId);
        return;
    }
    L_INFO(QStringLiteral("ChannelManager | membership of %1 changed: %2")
               .arg(channelId, MessageBase::toString(message.getMinorType())));
    if (message.getMinorType() == MessageBase::MsgMinorType_ChannelMembershipRemove) {
        if (contains(channelId))
            removeChannel(channelId);
        return;
    }
    // Added, or given another role: the channel as it now stands, with the
    // panel that goes with the role.
    startChannelDataAndAdd(channelId);
}

void ChannelManager::processDetailsChange(const Message& message)
{
    // A channel the user follows was renamed or given another picture: it
    // is asked for as it now stands, and every list shows that at once.
    const QString channelId =
        message.getOtherFields().value(QStringLiteral("CHANNEL_ID")).toString();
    if (channelId.isEmpty() || message.getChatId() != QuorvelXMPPMessage::channelAccount() ||
        !contains(channelId))
        return;
    startChannelData(channelId);
}

void ChannelManager::processChannelEditMessage(const ChannelEditMessage& edit)
{
    L_DEBUG(QStringLiteral("ChannelManager::processChannelEditMessage | ") + edit.getMessageId());
    auto it = channels.find(edit.getChannelId());
    if (edit.isEmpty() || it == channels.end())
        return;
    const QString id = edit.getMessageId();
    if (!it->editMessage(id, HtmlManager::insertHtmlTags(edit.getMessageContent())))
        return;
    saveMessagingFields(*it);
    Message edited;
    if (it->getMessage(id, &edited))
        emit commandResponse(CMD_MessageEdited, QVariant::fromValue(edited));
}

void ChannelManager::likeGetResults(const LVReply& reply)
{
    auto it = channels.find(reply.getChatId());
    if (it != channels.end())
        it->setLikeCount(reply);
}

void ChannelManager::likeSetStatus(const LikePair& pair)
{
    auto it = channels.find(pair.getChannelId());
    if (it != channels.end())
        it->setLiked(pair);
}

void ChannelManager::setFilePathForMessage(const Message& message)
{
    auto it = channels.find(message.getChatId());
    if (it != channels.end())
        it->setFilePathForMessage(message);
}

// ---- Polls ----

void ChannelManager::sendPollToChannel(const PollData& poll)
{
    if (poll.isEmpty() || poll.getChannelId().isEmpty())
        return;
    pendingPolls.append(poll);
    emitStart(PROC_PollCreate, {{QStringLiteral("PollViewResultStatus"),
                                 poll.getViewResults() ? QStringLiteral("1") : QStringLiteral("0")},
                                {QStringLiteral("PollData"), poll.toJsonObject()}});
}

void ChannelManager::decomposePollCreate(const QJsonObject& reply)
{
    PollData poll;
    if (!pendingPolls.takeAnswered(&poll))
        return;
    const QString pollId = reply.value(QStringLiteral("PollID")).toString();
    if (pollId.isEmpty())
        return;
    poll.setPollId(pollId);
    Message message(MessageBase::MsgMajorType_ChannelChat, getUserName(), poll.getChannelId(),
                    poll);
    message.generateMessageId();
    message.setSendTimeToCurrentTime();
    message.setState(MessageBase::MsgState_NotSent);
    // Kept like any other own message, so a failed send stays visible.
    addMessage(message, false);
    sendMessage(&message);
    emit messageAdded(message);
}
