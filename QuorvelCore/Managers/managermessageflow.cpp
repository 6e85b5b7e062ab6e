// The Manager's message routing: sending, receiving, state changes, seen
// receipts, mute updates and the chat list.

#include "Managers/Channel/channelmanager.h"
#include "Managers/Chat/chatmanager.h"
#include "Managers/Chat/chatrecipient.h"
#include "Managers/Contact/contactmanager.h"
#include "Managers/Group/groupmanager.h"
#include "Managers/XMPP/xmppmanager.h"
#include "Managers/manager.h"
#include "foundation/database.h"
#include "foundation/datetime.h"
#include "foundation/htmlmanager.h"
#include "foundation/simpleqtlogger.h"
#include "foundation/spacereserve.h"
#include "model/editmessage.h"
#include "model/globalconstants.h"
#include "model/messagebreaker.h"
#include "model/messagepair.h"
#include "model/messagerequest.h"
#include "model/messagestate.h"
#include "model/seenmessage.h"

#include <qleveldbevents.h>

#include <QSet>
#include <QTimer>

#include <algorithm>

namespace {
// How often messages waiting for disk space are tried again.
const int kUnkeptRetryMs = 2000;
} // namespace

void Manager::addMessageCommands(CommandTable* table)
{
    table->insert(CMD_ChatsData, [](Manager& m, const QVariant&) { m.respondChatsData(); });
    table->insert(CMD_GetChatRecipients,
                  [](Manager& m, const QVariant&) { m.respondGetChatRecipients(); });
    table->insert(CMD_SendMessage, [](Manager& m, const QVariant& in) {
        m.respondSendMessage(in.value<Message>());
    });
    // A window names its conversation's kind with the id: a channel's id may
    // be any text, a person's number too.
    table->insert(CMD_SendSeen, [](Manager& m, const QVariant& in) {
        if (in.userType() == qMetaTypeId<MessageRequest>()) {
            const MessageRequest request = in.value<MessageRequest>();
            m.respondSendSeen(request.getChatId(), request.getChatType());
        } else {
            m.respondSendSeen(toString(in), MessageBase::MsgMajorType_None);
        }
    });
    table->insert(CMD_GetChatMessages, [](Manager& m, const QVariant& in) {
        m.chatManager->answerHistory(in.value<MessageRequest>());
    });
    table->insert(CMD_DeleteChat,
                  [](Manager& m, const QVariant& in) { m.respondDeleteChat(toString(in)); });
    table->insert(CMD_SetFilePathForFileMessage, [](Manager& m, const QVariant& in) {
        m.respondSetFilePathForFileMessage(in.value<Message>());
    });
    table->insert(CMD_MessageEdited,
                  [](Manager& m, const QVariant& in) { m.respondMessageEdited(in); });
}

void Manager::respondDeleteChat(const QString& chatId)
{
    if (chatManager->deleteChat(chatId))
        answer(CMD_DeleteChat, chatId);
}

void Manager::respondSetFilePathForFileMessage(const Message& message)
{
    if (ConversationKeeper* keeper = keeperOf(message.getMajorType()))
        keeper->setFilePath(message);
}

// ---- The keeper of each kind of conversation ----

ConversationKeeper* Manager::keeperOf(MessageBase::MsgMajorType type) const
{
    switch (type) {
    case MessageBase::MsgMajorType_SimpleChat:
    case MessageBase::MsgMajorType_ChannelDirect:
        return chatManager;
    case MessageBase::MsgMajorType_GroupChat:
        return groupManager;
    case MessageBase::MsgMajorType_ChannelChat:
    case MessageBase::MsgMajorType_ChannelChatReply:
        return channelManager;
    default:
        return nullptr;
    }
}

ConversationKeeper* Manager::keeperOf(ConversationType::Type type) const
{
    static const QHash<int, MessageBase::MsgMajorType> kinds{
        {ConversationType::USER, MessageBase::MsgMajorType_SimpleChat},
        {ConversationType::GROUP, MessageBase::MsgMajorType_GroupChat},
        {ConversationType::CHANNEL, MessageBase::MsgMajorType_ChannelChat}};
    return keeperOf(kinds.value(type, MessageBase::MsgMajorType_None));
}

QList<ConversationKeeper*> Manager::keepers() const
{
    return {chatManager, groupManager, channelManager};
}

// ---- Sending ----

void Manager::respondSendMessage(const Message& message)
{
    if (!message.isValidForSending())
        return;
    // What the person wrote is stored even on a full disk.
    const SpaceReserve::PersonsWrite persons;
    const QList<Message> parts = MessageBreaker::breakBigMessage(message);
    L_DEBUG(QStringLiteral("Manager::respondSendMessage | %1 parts").arg(parts.size()));
    holdAnswers();
    for (const Message& part : parts)
        sendSingleMessage(part);
    releaseAnswers();
}

void Manager::sendSingleMessage(Message msg)
{
    // Replies to channel messages are written by the channel's members on
    // other clients; this one only receives them.
    ConversationKeeper* keeper = keeperOf(msg.getMajorType());
    if (!keeper || msg.getMajorType() == MessageBase::MsgMajorType_ChannelChatReply)
        return;
    // The message has its id, author and time before it is stored, so the
    // stored copy and the one that travels are the same message.
    msg.setUserId(getUserName());
    if (msg.getMessageId().isEmpty())
        msg.generateMessageId();
    msg.setSendTimeToCurrentTime();
    // Each of the user's messages has a moment of its own: its recipient
    // places messages by it, also one that reaches it again later than those
    // written after it.
    if (msg.getSendTimeInGMT() <= lastOwnSendTime)
        msg.setSendTimeInGMT(lastOwnSendTime + 1);
    lastOwnSendTime = msg.getSendTimeInGMT();
    msg.setState(MessageBase::MsgState_NotSent);
    msg.setSendFailure(MessageBase::SendFailure_None);
    // Messages held earlier go first, when they can.
    if (!unkeptSends.isEmpty())
        retryUnkept();
    switch (outgoingMessage(keeper, msg)) {
    case ConversationKeeper::Keeping::Refused:
        L_WARN(QStringLiteral("Manager::sendSingleMessage | refused ") + msg.getMessageId());
        return;
    case ConversationKeeper::Keeping::NotWritten:
        holdUnkept(keeper, msg, false);
        return;
    case ConversationKeeper::Keeping::Kept:
        break;
    }
    // Behind messages still held, to keep the order they were written in.
    if (!unkeptSends.isEmpty() || !queueOwnMessage(keeper, msg))
        holdUnkept(keeper, msg, true);
    L_DEBUG(QStringLiteral("Manager::sendSingleMessage | ") + msg.getMessageId());
}

ConversationKeeper::Keeping Manager::outgoingMessage(ConversationKeeper* keeper, const Message& msg)
{
    // One rule for every kind: not kept is "not written" when a store failed
    // to write meanwhile, otherwise the keeper refused it.
    bool kept = false;
    const DataBase::WriteOutcome outcome =
        DataBase::outcomeOf([&] { kept = keeper->storeOwnMessage(msg); });
    if (kept)
        return ConversationKeeper::Keeping::Kept;
    return outcome.written ? ConversationKeeper::Keeping::Refused
                           : ConversationKeeper::Keeping::NotWritten;
}

bool Manager::queueOwnMessage(ConversationKeeper* keeper, Message msg)
{
    switch (keeper->postOwnMessage(msg)) {
    case ConversationKeeper::Posting::Queued:
        return true;
    case ConversationKeeper::Posting::NotQueued:
        return false;
    case ConversationKeeper::Posting::ByChatServer:
        break;
    }
    return xmppManager->sendMessage(&msg);
}

void Manager::markOwnMessage(ConversationKeeper* keeper, const Message& msg,
                             MessageBase::SendFailure why)
{
    keeper->markNotSent(msg.getChatId(), msg.getMessageId(), why);
    // Not sent for a reason that can pass: found again at the next start
    // wherever it stands; on its way (or refused for good): no longer.
    if (why == MessageBase::SendFailure_None || MessageBase::isFinal(why))
        unsentIndex.remove(msg.getMessageId());
    else
        unsentIndex.add(msg);
    respondMessageStateChange(msg.getChatId(), msg.getMessageId(), MessageBase::MsgState_NotSent,
                              why);
}

void Manager::showUnkeptMessage(const Message& msg)
{
    // Shown as the keeper shows a kept one: a channel's post on its own, a
    // chat's or group's message as a pair.
    Message shown = msg;
    shown.setSendFailure(MessageBase::SendFailure_NoSpace);
    if (msg.getMajorType() == MessageBase::MsgMajorType_ChannelChat) {
        answer(CMD_MessageAdded, QVariant::fromValue(shown));
        return;
    }
    MessagePair pair;
    pair.setMessage(shown);
    answer(CMD_MessagePairAdded, QVariant::fromValue(pair));
}

void Manager::holdUnkept(ConversationKeeper* keeper, const Message& msg, bool stored)
{
    L_ERROR(
        QStringLiteral("Manager::holdUnkept | %1 could not be %2; held until it can")
            .arg(msg.getMessageId(), stored ? QStringLiteral("queued") : QStringLiteral("stored")));
    if (stored)
        markOwnMessage(keeper, msg, MessageBase::SendFailure_NoSpace);
    else
        showUnkeptMessage(msg);
    unkeptSends.append({msg, stored});
    startUnkeptRetry();
}

void Manager::startUnkeptRetry()
{
    if (!unkeptRetry) {
        unkeptRetry = new QTimer(this);
        unkeptRetry->setInterval(kUnkeptRetryMs);
        connect(unkeptRetry, &QTimer::timeout, this, &Manager::retryUnkept);
        // A store that could not open is tried again on its own back-off:
        // once any opens, what waits goes at once, not at the next tick.
        connect(
            QLevelDB::events(), &QLevelDBEvents::storeOpenedAgain, this,
            [this] {
                if (!unkeptSends.isEmpty())
                    retryUnkept();
            },
            Qt::QueuedConnection);
    }
    unkeptRetry->start();
}

void Manager::retryUnkept()
{
    const SpaceReserve::PersonsWrite persons;
    // The outbox's store is asked itself: waiting for its own next try
    // could hold what was written for half a minute after it can open.
    if (xmppManager)
        xmppManager->tryStoreAgain();
    while (!unkeptSends.isEmpty()) {
        UnkeptSend& next = unkeptSends.first();
        const Message& msg = next.message;
        ConversationKeeper* keeper = keeperOf(msg.getMajorType());
        bool storedNow = false;
        if (keeper && !next.stored) {
            const ConversationKeeper::Keeping kept = outgoingMessage(keeper, msg);
            if (kept == ConversationKeeper::Keeping::NotWritten)
                break;
            next.stored = kept == ConversationKeeper::Keeping::Kept;
            storedNow = next.stored;
        }
        if (!keeper || !next.stored || !keeper->keepsConversation(msg.getChatId())) {
            // Its conversation is gone meanwhile: it will not go out.
            L_WARN(QStringLiteral("Manager::retryUnkept | %1 has nowhere to go")
                       .arg(msg.getMessageId()));
            respondMessageStateChange(msg.getChatId(), msg.getMessageId(),
                                      MessageBase::MsgState_NotSent,
                                      MessageBase::SendFailure_Refused);
            unkeptSends.removeFirst();
            continue;
        }
        if (!queueOwnMessage(keeper, msg)) {
            // Stored at last but not yet on its way: marked, so that the
            // next start finds it should the program end first.
            if (storedNow)
                markOwnMessage(keeper, msg, MessageBase::SendFailure_NoSpace);
            break;
        }
        L_INFO(QStringLiteral("Manager::retryUnkept | %1 is on its way").arg(msg.getMessageId()));
        markOwnMessage(keeper, msg, MessageBase::SendFailure_None);
        unkeptSends.removeFirst();
    }
    if (unkeptSends.isEmpty() && unkeptRetry)
        unkeptRetry->stop();
}

void Manager::resendStoredUnsent()
{
    // Own messages stored as not sent that no outbox holds (the disk was
    // full, a store would not open, the program ended first) go again,
    // oldest first, wherever they stand in their conversations.
    const SpaceReserve::PersonsWrite persons;
    const QString self = getUserName();
    QSet<QString> held;
    for (const UnkeptSend& send : qAsConst(unkeptSends))
        held.insert(send.message.getMessageId());
    QList<Message> unsent;
    // An index whose store opens only now is read first: what it lists
    // goes now, not at the next start.
    unsentIndex.readAgain();
    const QList<UnsentIndex::Entry> entries = unsentIndex.entries();
    for (const UnsentIndex::Entry& entry : entries) {
        if (held.contains(entry.messageId))
            continue;
        ConversationKeeper* keeper = keeperOf(entry.kind);
        if (!keeper) {
            unsentIndex.remove(entry.messageId);
            continue;
        }
        Message msg;
        // One that cannot be read now (its conversation's store, or the
        // list of conversations, would not open) stays for the next try.
        if (!keeper->storedMessage(entry.chatId, entry.messageId, &msg))
            continue;
        if (!ConversationKeeper::isUnsentOwn(msg, self) ||
            xmppManager->holdsMessage(msg.getMessageId())) {
            unsentIndex.remove(entry.messageId);
            continue;
        }
        unsent.append(msg);
    }
    unsent = GroupManager::sortMessages(unsent, false);
    for (const Message& msg : qAsConst(unsent))
        unkeptSends.append({msg, true});
    if (unsent.isEmpty())
        return;
    L_INFO(QStringLiteral("Manager::resendStoredUnsent | %1 stored messages go again")
               .arg(unsent.size()));
    retryUnkept();
    if (!unkeptSends.isEmpty())
        startUnkeptRetry();
}

QList<Message> Manager::unstoredOwnMessages() const
{
    QList<Message> unstored;
    for (const UnkeptSend& send : unkeptSends) {
        if (!send.stored)
            unstored.append(send.message);
    }
    return unstored;
}

// ---- Receiving ----

void Manager::incommingMessage(Message msg)
{
    // The stream counts the message as handled, and its sender hears it was
    // delivered, only when everything it changed reached the disk.
    const DataBase::WriteOutcome outcome = DataBase::outcomeOf([&] {
        if (msg.isControlMessage()) {
            processControlMsg(msg);
        } else {
            msg.setState(MessageBase::MsgState_Delivered);
            if (ConversationKeeper* keeper = keeperOf(msg.getMajorType()))
                keeper->storeArrivedMessage(msg);
        }
    });
    if (!outcome.written)
        xmppManager->arrivalNotKept(msg, outcome.failure);
}

void Manager::processControlMsg(const Message& msg)
{
    if (msg.getMinorType() == MessageBase::MsgMinorType_UpdateConversationMuteStatus) {
        // Only the user's own account (another device, or the copy of this
        // device's own change) decides what the user has muted.
        const QString self = getUserName();
        if (self.isEmpty() || msg.getUserId() != self) {
            L_WARN(QStringLiteral("Manager::processControlMsg | mute update from another "
                                  "account ignored"));
            return;
        }
        if (sentMuteUpdates.remove(msg.getMessageId())) {
            L_DEBUG(QStringLiteral("Manager::processControlMsg | own mute update came back"));
            return;
        }
        processMuteStatusUpdateMessage(msg.getConversationMuteStatusUpdate());
        return;
    }
    for (ConversationKeeper* keeper : keepers())
        keeper->applyControlMessage(msg);
}

void Manager::processSentControlMessages(const Message& msg)
{
    if (msg.getMinorType() != MessageBase::MsgMinorType_EditMessage)
        return;
    // The user's own edit still carries the text as the GUI shows it; a
    // received edit carries plain text. Bring it to plain text first, so the
    // edit is applied, and converted for display, exactly once.
    Message own = msg;
    EditMessage edit = own.getEditMessage();
    edit.setEditedText(HtmlManager::toPlainText(edit.getEditedText()));
    own.addToOtherFields(edit.toJson());
    processControlMsg(own);
}

void Manager::processMuteStatusUpdateMessage(const ConversationMuteStatusUpdate& update)
{
    if (update.isEmpty())
        return;
    if (ConversationKeeper* keeper = keeperOf(update.getConversationType()))
        keeper->applyMuteUpdate(update.getConversationId(), update.getMuteStatus());
}

void Manager::sendConversationMuteStatusChange(ConversationType::Type type,
                                               const QString& conversationId, bool mute)
{
    ConversationMuteStatusUpdate update;
    update.setConversationType(type);
    update.setConversationId(conversationId);
    update.setMuteStatus(mute);
    update.setUpdateTimestamp(DateTime::getDateTimeInMSecs());
    Message message;
    message.setConversationMuteStatusChange(update);
    // The change goes to the user's own other devices: it is addressed to the
    // user's own id.
    message.setChatId(getUserName());
    // Sending gives the message its id; the server's copy comes back with it.
    xmppManager->sendMessage(&message);
    sentMuteUpdates.insert(message.getMessageId());
}

// ---- State changes ----

void Manager::messageSent(Message msg)
{
    if (msg.isControlMessage()) {
        processSentControlMessages(msg);
        return;
    }
    ConversationKeeper* keeper = keeperOf(msg.getMajorType());
    if (!keeper)
        return;
    const MessageBase::MsgState state = keeper->confirmSent(msg);
    if (state != MessageBase::MsgState_Draft)
        respondMessageStateChange(msg.getChatId(), msg.getMessageId(), state);
}

void Manager::messageDelivered(const QString& jid, const QString& mid)
{
    if (!chatManager->changeMessageState(jid, mid, MessageBase::MsgState_Delivered).isEmpty())
        respondMessageStateChange(jid, mid, MessageBase::MsgState_Delivered);
}

void Manager::messageHandedBack(const QString& roomId, const QString& mid)
{
    // A group's text the server took shows sent; its room's copy shows it
    // in the group.
    for (const QString& id : groupManager->changeMessageStatesToSeen(roomId, {mid}))
        respondMessageStateChange(roomId, id, MessageBase::MsgState_Seen);
}

void Manager::messageRefused(Message msg, int failure)
{
    const MessageBase::SendFailure why = MessageBase::isFinal(MessageBase::SendFailure(failure))
                                             ? MessageBase::SendFailure(failure)
                                             : MessageBase::SendFailure_Refused;
    L_WARN(QStringLiteral("Manager::messageRefused | %1 not sent (%2)")
               .arg(msg.getMessageId())
               .arg(int(why)));
    ConversationKeeper* keeper = msg.isControlMessage() ? nullptr : keeperOf(msg.getMajorType());
    if (!keeper)
        return;
    // A copy going again may be refused after its recipient confirmed the
    // first: what he has stays shown as he has it.
    Message stored;
    if (keeper->storedMessage(msg.getChatId(), msg.getMessageId(), &stored) &&
        stored.getState() >= MessageBase::MsgState_Delivered) {
        L_INFO(QStringLiteral("Manager::messageRefused | %1 is with its recipient already")
                   .arg(msg.getMessageId()));
        return;
    }
    markOwnMessage(keeper, msg, why);
}

void Manager::respondSendSeen(const QString& chatId, MessageBase::MsgMajorType kind)
{
    // The asks of one turn of the event loop become one per conversation,
    // for its newest message then, which covers the others.
    const QPair<int, QString> asked(int(kind), chatId);
    if (chatId.isEmpty() || seenAsked.contains(asked))
        return;
    seenAsked.append(asked);
    if (seenAsked.size() == 1)
        QTimer::singleShot(0, this, &Manager::sendAskedSeen);
}

void Manager::sendAskedSeen()
{
    const QList<QPair<int, QString>> asked = seenAsked;
    seenAsked.clear();
    for (const QPair<int, QString>& one : asked)
        sendSeen(one.second, MessageBase::MsgMajorType(one.first));
}

void Manager::sendSeen(const QString& chatId, MessageBase::MsgMajorType kind)
{
    ConversationKeeper* ofKind = keeperOf(kind);
    const QList<ConversationKeeper*> candidates =
        ofKind ? QList<ConversationKeeper*>{ofKind} : keepers();
    for (ConversationKeeper* keeper : candidates) {
        if (!keeper->keepsConversation(chatId))
            continue;
        SeenMessage seen;
        if (keeper->markSeen(chatId, &seen)) {
            Message receipt;
            receipt.setSeenMessage(seen);
            xmppManager->sendMessage(&receipt);
        }
        return;
    }
}

void Manager::respondMessageStateChange(const QString& chatId, const QString& messageId,
                                        MessageBase::MsgState state,
                                        MessageBase::SendFailure failure)
{
    answer(CMD_MessageStateChange,
           QVariant::fromValue(MessageState(chatId, messageId, state, failure)));
}

void Manager::respondMessageEdited(const QVariant& value)
{
    Message message = value.value<Message>();
    L_DEBUG(QStringLiteral("Manager::respondMessageEdited | ") + message.getMessageId());
    // An edit replaces one message's text: one longer than a message is
    // refused with the reason, never broken into edits of its own.
    if (!MessageBreaker::fitsOneMessage(message.getEditMessage().getEditedText())) {
        L_WARN(QStringLiteral("Manager::respondMessageEdited | an edit of %1 characters refused")
                   .arg(message.getEditMessage().getEditedText().size()));
        answer(CMD_ToastMessage, QStringLiteral("_EditTooLong"));
        return;
    }
    xmppManager->sendMessage(&message);
}

void Manager::notification(NotificationMessage msg)
{
    if (!GlobalConstants::getMainSettings().getNotificationsEnabled())
        return;
    Message* message = msg.getMessageRef();
    message->setMessageBody(HtmlManager::toPlainText(message->getMessageBody()));
    answer(CMD_Notification, QVariant::fromValue(msg));
}

QList<ChatRecipient> Manager::getChatRecipients()
{
    QList<ChatRecipient> recipients;
    for (const QString& number : chatManager->getRecipientsSorted()) {
        ChatRecipient recipient;
        Contact contact;
        if (!contactManager->getContact(number, &contact))
            contact.setNumber(number);
        recipient.setContact(contact);
        Message last;
        if (chatManager->getLastMsg(number, &last)) {
            recipient.setLastMsg(last);
            recipient.setUnreadCount(chatManager->getUnreadCount(number));
        }
        recipients.append(recipient);
    }
    return recipients;
}

void Manager::respondGetChatRecipients()
{
    answer(CMD_GetChatRecipients, QVariant::fromValue(getChatRecipients()));
}

QList<ChatWidgetData> Manager::createAndSortChatData(const QList<ChatRecipient>& chats,
                                                     const QList<GroupInfo>& groups)
{
    QList<ChatWidgetData> data;
    for (const ChatRecipient& chat : chats)
        data.append(ChatWidgetData(chat));
    for (const GroupInfo& group : groups)
        data.append(ChatWidgetData(group));
    std::sort(data.begin(), data.end());
    return data;
}

void Manager::respondChatsData()
{
    answer(CMD_ChatsData, QVariant::fromValue(createAndSortChatData(
                              getChatRecipients(), groupManager->getGroupListSorted())));
}

void Manager::recipientAdded(const QString& number)
{
    Contact contact;
    if (!contactManager->getChatRecipientProfile(number, &contact))
        contact.setNumber(number);
    respondChatRecipientAdded(contact);
}

void Manager::chatRecipientData(const Contact& contact)
{
    respondChatRecipientAdded(contact);
}

void Manager::respondChatRecipientAdded(const Contact& contact)
{
    ChatRecipient recipient;
    recipient.setContact(contact);
    Message last;
    chatManager->getLastMsg(contact.getNumber(), &last);
    recipient.setLastMsg(last);
    recipient.setUnreadCount(chatManager->getUnreadCount(contact.getNumber()));
    answer(CMD_ChatRecipientAdded, QVariant::fromValue(recipient));
}
