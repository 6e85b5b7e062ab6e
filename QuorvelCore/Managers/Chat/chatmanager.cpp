#include "Managers/Chat/chatmanager.h"

#include "Managers/Chat/conversationedits.h"
#include "Managers/Chat/conversationstorefinder.h"
#include "foundation/datetime.h"
#include "foundation/htmlmanager.h"
#include "foundation/simpleqtlogger.h"
#include "model/messagestate.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace {
const QString kStoreName = QStringLiteral("chatManagerDB");
const QString kRecipients = QStringLiteral("chatRecipientNumbers");
// One small record per chat with its newest message and unread count, so the
// chat list is drawn without opening the chats' stores.
const QString kSummaryPrefix = QStringLiteral("chatSummary/");
const QString kSummaryLast = QStringLiteral("lastMessage");
const QString kSummaryUnread = QStringLiteral("unreadCount");
// A chat's summary is written this long after the change that made it
// stale: a burst of arrivals, each in its own turn of the event loop, writes
// it a few times a second instead of once per message. A run ended without
// quitting may leave it that much behind, which the chat mends when it is
// next opened.
const int kSummaryWriteDelayMs = 250;
} // namespace

ChatManager::ChatManager(QObject* parent)
    : AbstractManager(parent), pager(this, MessageBase::MsgMajorType_SimpleChat)
{
    summaryWrite.setSingleShot(true);
    summaryWrite.setInterval(kSummaryWriteDelayMs);
    connect(&summaryWrite, &QTimer::timeout, this, &ChatManager::writeSummaries);
    arrivalGather.setSingleShot(true);
    arrivalGather.setInterval(kArrivalGatherMs);
    connect(&arrivalGather, &QTimer::timeout, this, &ChatManager::arrivalGatherEnded);
    // The chat list's store could not open at start and opens now: its
    // conversations are read and shown.
    connect(&store, &QLevelDB::openedAgain, this, [this] {
        loadChats();
        L_INFO(QStringLiteral("ChatManager | the chat list opened again with %1 chats")
                   .arg(recipients.size()));
        const QStringList ids = recipients;
        for (const QString& id : ids)
            emit recipientAdded(id);
    });
}

ChatManager::~ChatManager()
{
    if (!shutDown)
        writeSummaries();
    qDeleteAll(chats);
}

void ChatManager::startLoading()
{
    L_DEBUG(QStringLiteral("ChatManager::startLoading | start"));
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                &ChatManager::aboutToQuit, Qt::UniqueConnection);
    store.setDBName(kStoreName);
    loadChats();
    emit loadingFinished();
    L_DEBUG(QStringLiteral("ChatManager::startLoading | end"));
}

void ChatManager::aboutToQuit()
{
    // Both the application's quit signal and the Manager's shut-down reach
    // here; the stores are closed once.
    if (shutDown)
        return;
    shutDown = true;
    L_DEBUG(QStringLiteral("ChatManager::aboutToQuit"));
    arrivalGather.stop();
    flushArrivals();
    writeSummaries();
    store.close();
    for (Chat* chat : qAsConst(chats))
        chat->close();
}

void ChatManager::loadChats()
{
    // Only the partner list is read: a chat's store opens when it is first
    // needed, and the chat list comes from the summaries.
    QString text;
    QStringList ids;
    if (store.get(kRecipients, &text)) {
        const QJsonArray array = QJsonDocument::fromJson(text.toUtf8()).array();
        for (const QJsonValue& value : array) {
            if (value.isString() && !value.toString().isEmpty())
                ids.append(value.toString());
        }
    }
    const bool unreadable = store.lastReadFailed();
    setRecipients(ids);
    // A list that lost entries to damage never hides a conversation whose
    // own store is whole: the list is rebuilt from the stores on disk.
    if (store.isOpen() && (store.repairedAtOpen() || unreadable))
        rebuildRecipients();
}

void ChatManager::rebuildRecipients()
{
    QStringList ids = recipients;
    const QStringList found = ConversationStoreFinder::find();
    for (const QString& id : found) {
        if (!ids.contains(id))
            ids.append(id);
    }
    if (ids.size() == recipients.size())
        return;
    L_WARN(QStringLiteral("ChatManager::rebuildRecipients | the chat list lost %1 "
                          "conversations; they are listed again from their stores")
               .arg(ids.size() - recipients.size()));
    if (!saveRecipients(ids))
        setRecipients(ids);
}

Chat* ChatManager::initChat(const QString& chatId)
{
    Chat* chat = new Chat;
    chat->setUserIdentity(getUserIdentity());
    chat->setChatId(chatId, Chat::ChatMode_Stored);
    chats.insert(chatId, chat);
    // A summary written for the same newest message spares counting the
    // unread messages again; one left stale by an interrupted run is mended.
    Message summaryLast;
    int summaryUnread = 0;
    Message last;
    if (readSummary(chatId, &summaryLast, &summaryUnread) && chat->getLastMessage(&last) &&
        last.getMessageId() == summaryLast.getMessageId() &&
        last.getState() == summaryLast.getState())
        chat->setKnownUnreadCount(summaryUnread);
    refreshSummary(chatId);
    return chat;
}

Chat* ChatManager::openChat(const QString& chatId)
{
    if (Chat* chat = chats.value(chatId))
        return chat;
    return recipientSet.contains(chatId) ? initChat(chatId) : nullptr;
}

// ---- summaries ------------------------------------------------------------

ChatManager::Summary& ChatManager::storedSummary(const QString& chatId)
{
    auto known = summaries.find(chatId);
    if (known == summaries.end()) {
        Summary read;
        store.getUtf8(kSummaryPrefix + chatId, &read.text);
        known = summaries.insert(chatId, read);
    }
    return known.value();
}

bool ChatManager::readSummary(const QString& chatId, Message* last, int* unread)
{
    Summary& summary = storedSummary(chatId);
    if (!summary.parsed) {
        summary.parsed = true;
        const QJsonObject object = QJsonDocument::fromJson(summary.text).object();
        if (object.value(kSummaryLast).isObject()) {
            summary.last.fromDBJson(object.value(kSummaryLast).toObject());
            summary.unread = qMax(0, object.value(kSummaryUnread).toInt());
            summary.valid =
                summary.last.getChatId() == chatId && !summary.last.getMessageId().isEmpty();
        }
    }
    if (!summary.valid)
        return false;
    *last = summary.last;
    *unread = summary.unread;
    return true;
}

void ChatManager::refreshSummary(const QString& chatId)
{
    if (!chats.contains(chatId) || !recipientSet.contains(chatId))
        return;
    staleSummaries.insert(chatId);
    if (!summaryWrite.isActive())
        summaryWrite.start();
}

void ChatManager::writeSummaries()
{
    summaryWrite.stop();
    const QSet<QString> ids = staleSummaries;
    staleSummaries.clear();
    for (const QString& id : ids)
        writeSummary(id);
}

void ChatManager::writeSummary(const QString& chatId)
{
    Chat* chat = chats.value(chatId);
    if (!chat || !recipientSet.contains(chatId))
        return;
    Message last;
    QByteArray text;
    if (chat->getLastMessage(&last)) {
        const QJsonObject summary{{kSummaryLast, last.toDBJson()},
                                  {kSummaryUnread, chat->getUnreadCount()}};
        text = QJsonDocument(summary).toJson(QJsonDocument::Compact);
    }
    if (storedSummary(chatId).text == text)
        return;
    const bool ok = text.isEmpty() ? store.del(kSummaryPrefix + chatId)
                                   : store.putUtf8(kSummaryPrefix + chatId, text);
    if (ok) {
        Summary written;
        written.text = text;
        summaries.insert(chatId, written);
    } else
        L_WARN(QStringLiteral("ChatManager::refreshSummary | cannot write the summary of ") +
               chatId);
}

void ChatManager::forgetChat(const QString& chatId)
{
    Chat* chat = chats.take(chatId);
    if (!chat && recipientSet.contains(chatId)) {
        chat = new Chat;
        chat->setChatId(chatId, Chat::ChatMode_Stored);
    }
    if (chat) {
        chat->clear();
        delete chat;
    }
    store.del(kSummaryPrefix + chatId);
    summaries.remove(chatId);
    staleSummaries.remove(chatId);
}

// ---- the recipient list ---------------------------------------------------

QStringList ChatManager::getRecipients() const
{
    return recipients;
}

void ChatManager::setRecipients(const QStringList& ids)
{
    recipients = ids;
    recipientSet = QSet<QString>(ids.begin(), ids.end());
}

bool ChatManager::saveRecipients(const QStringList& ids)
{
    if (!store.put(kRecipients,
                   QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(ids)).toJson())))
        return false;
    setRecipients(ids);
    return true;
}

bool ChatManager::contains(const QString& chatId) const
{
    return recipientSet.contains(chatId);
}

bool ChatManager::addRecipient(const QString& id)
{
    if (recipientSet.contains(id))
        return true;
    if (!saveRecipients(recipients + QStringList{id}))
        return false;
    emit recipientAdded(id);
    return true;
}

bool ChatManager::deleteChat(const QString& chatId)
{
    if (!chats.contains(chatId) && !recipientSet.contains(chatId))
        return false;
    forgetChat(chatId);
    if (!recipientSet.contains(chatId))
        return true;
    return removeRecipient(chatId);
}

bool ChatManager::removeRecipient(const QString& id)
{
    QStringList ids = recipients;
    ids.removeAll(id);
    return saveRecipients(ids);
}

bool ChatManager::removeAllRecipients()
{
    QSet<QString> ids = recipientSet;
    for (auto it = chats.cbegin(); it != chats.cend(); ++it)
        ids.insert(it.key());
    for (const QString& id : qAsConst(ids))
        forgetChat(id);
    return saveRecipients(QStringList());
}

QHash<QString, qint64> ChatManager::getLastMessageTimes(const QStringList& ids)
{
    QHash<QString, qint64> times;
    for (const QString& id : ids) {
        Message last;
        times.insert(id, getLastMsg(id, &last) ? last.getSendTimeInGMT() : 0);
    }
    return times;
}

QStringList ChatManager::getRecipientsSorted()
{
    const QStringList ids = getRecipients();
    return sortIndexes(getLastMessageTimes(ids), ids);
}

// ---- messages -------------------------------------------------------------

bool ChatManager::addMessagePair(const Message& message)
{
    MessagePair pair;
    pair.setMessage(message);
    if (!addMessagePair(&pair))
        return false;
    L_DEBUG(QStringLiteral("ChatManager::addMessagePair | added ") + message.getMessageId());
    respondMessagePairAdded(pair);
    return true;
}

bool ChatManager::addMessagePair(MessagePair* pair)
{
    const Message message = pair->getMessage();
    L_DEBUG(QStringLiteral("ChatManager::addMessagePair | ") + message.getMessageId());
    if (!addMessage(message))
        return false;
    Chat* chat = openChat(message.getChatId());
    if (message.isReply() && chat) {
        Message replied;
        if (chat->getMessage(message.getReplyOnMessageId(), &replied))
            pair->setReplyMessage(replied);
    }
    return true;
}

bool ChatManager::addMessage(const Message& message)
{
    if (message.getMajorType() != MessageBase::MsgMajorType_SimpleChat)
        return true;
    const QString chatId = message.getChatId();
    if (chatId.isEmpty()) {
        L_WARN(QStringLiteral("ChatManager::addMessage | refused %1: no chat id")
                   .arg(message.getMessageId()));
        return false;
    }
    if (Chat* chat = openChat(chatId)) {
        if (!chat->addNewMessage(message))
            return false;
        refreshSummary(chatId);
        return true;
    }
    Chat* chat = initChat(chatId);
    if (!chat->addMessage(message)) {
        // Nothing was stored: no chat and no partner come of it.
        chats.remove(chatId);
        delete chat;
        return false;
    }
    addRecipient(chatId);
    refreshSummary(chatId);
    return true;
}

QStringList ChatManager::changeMessageState(const QString& chatId, const QString& messageId,
                                            MessageBase::MsgState state, Chat::SeenScope scope)
{
    L_DEBUG(QStringLiteral("ChatManager::changeMessageState | ") + messageId + QLatin1Char(' ') +
            MessageBase::toString(state));
    Chat* chat = openChat(chatId);
    if (!chat || !chat->contains(messageId))
        return QStringList();
    const QStringList changed = chat->changeMessageState(messageId, state, scope);
    refreshSummary(chatId);
    return changed;
}

QStringList ChatManager::changeMessageStatesToSeen(const QString& chatId, const QStringList& ids,
                                                   Chat::SeenScope scope)
{
    Chat* chat = openChat(chatId);
    if (!chat)
        return QStringList();
    const QStringList changed = chat->changeMessageStatesToSeen(ids, scope);
    refreshSummary(chatId);
    return changed;
}

bool ChatManager::getLastMsg(const QString& chatId, Message* out)
{
    if (Chat* chat = chats.value(chatId))
        return chat->getLastMessage(out);
    int unread = 0;
    if (recipientSet.contains(chatId) && readSummary(chatId, out, &unread))
        return true;
    Chat* chat = openChat(chatId);
    return chat && chat->getLastMessage(out);
}

int ChatManager::getUnreadCount(const QString& chatId)
{
    if (Chat* chat = chats.value(chatId))
        return chat->getUnreadCount();
    Message last;
    int unread = 0;
    if (recipientSet.contains(chatId) && readSummary(chatId, &last, &unread))
        return unread;
    Chat* chat = openChat(chatId);
    return chat ? chat->getUnreadCount() : 0;
}

void ChatManager::setMessageSentTime(const Message& message)
{
    if (Chat* chat = openChat(message.getChatId())) {
        chat->setMessageSentTime(message);
        refreshSummary(message.getChatId());
    }
}

void ChatManager::setFilePathForMessage(const Message& message)
{
    if (Chat* chat = openChat(message.getChatId())) {
        chat->setFilePathForMessage(message);
        refreshSummary(message.getChatId());
    }
}

bool ChatManager::shouldBeProcessed(const Message& message) const
{
    return message.getMinorType() == MessageBase::MsgMinorType_Seen ||
           message.getMinorType() == MessageBase::MsgMinorType_EditMessage;
}

// ---- history pages and the archive ---------------------------------------

Chat* ChatManager::historyStore(const QString& id)
{
    return openChat(id);
}

bool ChatManager::askArchive(const QString& id, const QString& beforeId)
{
    startUserChatArchive(id, beforeId);
    return true;
}

void ChatManager::callMessageArchive(const QString& chatId)
{
    L_DEBUG(QStringLiteral("ChatManager::callMessageArchive | ") + chatId);
    pager.refresh(chatId);
}

void ChatManager::startUserChatArchive(const QString& userId, const QString& messageId, int count)
{
    Q_UNUSED(count)
    emit start(PROC_UserChatArchive, {{QStringLiteral("UserId"), userId},
                                      {QStringLiteral("MessageId"), messageId},
                                      {QStringLiteral("Count"), QStringLiteral("200")}});
}

void ChatManager::answerPage(const MessageReply& reply)
{
    respondReplyGetChatMessage(reply);
}

void ChatManager::respondReplyGetChatMessage(const MessageReply& reply)
{
    L_DEBUG(QStringLiteral("ChatManager::respondReplyGetChatMessage | %1 / ReplySize: %2 | %3 %4")
                .arg(reply.getMsgs().size())
                .arg(reply.getReplyMessages().size())
                .arg(reply.getRequest().getChatId(), reply.getRequest().getMessageId()));
    respond(CMD_GetChatMessages, QVariant::fromValue(reply));
}

bool ChatManager::getMessages(const QString& chatId, const QString& messageId, int count,
                              QList<Message>* out)
{
    Chat* chat = openChat(chatId);
    return chat && chat->getMessagesBefore(messageId, count, out);
}

void ChatManager::processReply(Procedure procedure, const QJsonObject& reply)
{
    if (procedure == PROC_UserChatArchive)
        processUserChatArchive(reply);
}

void ChatManager::result(Procedure pro, int resultCode)
{
    if (pro != PROC_UserChatArchive || resultCode == 200 || pager.archiveInHand().isEmpty())
        return;
    L_WARN(QStringLiteral("ChatManager::result | archive fetch of %1 failed with %2")
               .arg(pager.archiveInHand())
               .arg(resultCode));
    pager.archiveFailed();
}

QList<Message> ChatManager::decomposeArchiveMessages(const QJsonObject& reply,
                                                     const QString& chatId)
{
    QList<Message> decoded;
    const QJsonArray elements = reply.value(QStringLiteral("Messages")).toArray();
    for (const QJsonValue& element : elements) {
        Message message;
        if (message.fromUserChatArchiveJson(element.toObject(), chatId, getUserName()) &&
            !message.isControlMessage())
            decoded.append(message);
    }
    L_DEBUG(QStringLiteral("ChatManager::decomposeArchiveMessages | %1 out of %2 read")
                .arg(decoded.size())
                .arg(elements.size()));
    return decoded;
}

void ChatManager::processUserChatArchive(const QJsonObject& reply)
{
    const QString chatId = pager.archiveInHand();
    if (chatId.isEmpty()) {
        L_WARN(QStringLiteral("ChatManager::processUserChatArchive | no fetch is on its way; "
                              "reply ignored"));
        return;
    }
    QList<Message> decoded = decomposeArchiveMessages(reply, chatId);
    // Newest first, so that each older message lands below the ones stored.
    std::stable_sort(decoded.begin(), decoded.end(), [](const Message& a, const Message& b) {
        return a.getSendTimeInGMT() > b.getSendTimeInGMT();
    });

    // Messages already stored keep what the store holds; the others are
    // placed as one page.
    Chat* chat = openChat(chatId);
    const int before = chat ? chat->getNumberOfMessages() : 0;
    QList<Message> fresh;
    for (Message& message : decoded) {
        message.setMessageBody(HtmlManager::insertHtmlTags(message.getMessageBody()));
        if (message.getMajorType() == MessageBase::MsgMajorType_SimpleChat &&
            (!chat || !chat->contains(message.getMessageId())))
            fresh.append(message);
    }
    // A page's messages reach the GUI with the page. Any other fetch (the
    // newest messages, asked while the chat is read) may bring a message
    // before the chat server does, and the server's copy is then one already
    // kept: each message new to the store is announced here, oldest first,
    // or it would never be shown.
    if (!pager.archiveInHandForPage()) {
        int added = 0;
        for (auto it = fresh.crbegin(); it != fresh.crend(); ++it) {
            if (!addMessagePair(*it))
                continue;
            ++added;
            if (it->getUserId() != getUserName())
                emit archivedArrivalStored(*it);
        }
        if (Chat* stored = openChat(chatId)) {
            for (const Message& message : qAsConst(decoded))
                stored->changeMessageState(message.getMessageId(), message.getState());
            refreshSummary(chatId);
        }
        pager.proceedToMessageRequests(decoded, added);
        return;
    }
    // A chat that is not stored yet starts with the newest that is accepted.
    while (!chat && !fresh.isEmpty()) {
        addMessage(fresh.takeFirst());
        chat = chats.value(chatId);
    }
    int added = 0;
    if (chat) {
        // Older than what the page was asked before, also those of its moment.
        chat->placeOlderThan(pager.archiveInHandBefore());
        chat->addMessages(fresh);
        chat->placeOlderThan(QString());
        for (const Message& message : qAsConst(decoded))
            chat->changeMessageState(message.getMessageId(), message.getState());
        added = chat->getNumberOfMessages() - before;
        refreshSummary(chatId);
    }
    pager.proceedToMessageRequests(decoded, added);
}

// ---- control messages -----------------------------------------------------

void ChatManager::processControlMessage(const Message& message)
{
    if (!message.isControlMessage())
        return;
    if (message.getMinorType() == MessageBase::MsgMinorType_EditMessage) {
        L_DEBUG(QStringLiteral("ChatManager::processControlMessage | edit"));
        processEditMessage(message, true);
    } else if (message.getMinorType() == MessageBase::MsgMinorType_Seen) {
        processSeenMessage(message);
    }
}

void ChatManager::processEditMessage(const Message& message, bool toDisplayText)
{
    const QString chatId = message.getChatId();
    if (!contains(chatId))
        return;
    Message edited;
    if (ConversationEdits::apply(openChat(chatId), message, toDisplayText, &edited)) {
        refreshSummary(chatId);
        respond(CMD_MessageEdited, QVariant::fromValue(edited));
    }
}

void ChatManager::processSeenMessage(const Message& message)
{
    const QString chatId = message.getChatId();
    const SeenMessage seen = message.getSeenMessage();
    if (!contains(chatId) || seen.isEmpty())
        return;
    L_DEBUG(QStringLiteral("ChatManager::processSeenMessage | %1 ids")
                .arg(seen.getMessageIds().size()));
    // The partner's receipt covers the user's own messages only.
    const QStringList changed =
        seen.getMessageIds().isEmpty()
            ? changeMessageState(chatId, seen.getMessageId(), MessageBase::MsgState_Seen,
                                 Chat::SeenScope_OwnMessages)
            : changeMessageStatesToSeen(chatId, seen.getMessageIds(), Chat::SeenScope_OwnMessages);
    L_DEBUG(QStringLiteral("ChatManager::processSeenMessage | changed: ") +
            changed.join(QLatin1Char(',')));
    for (const QString& id : changed)
        respondMessageStateChange(chatId, id, MessageBase::MsgState_Seen);
}

// ---- answers --------------------------------------------------------------

void ChatManager::respondMessagePairAdded(const MessagePair& pair)
{
    respond(CMD_MessagePairAdded, QVariant::fromValue(pair));
}

void ChatManager::respondArrival(const MessagePair& pair)
{
    if (!arrivalGather.isActive() && gatheredArrivals.isEmpty()) {
        // Alone: told at once, and the ones right after it are gathered.
        respond(CMD_MessagePairAdded, QVariant::fromValue(pair));
        arrivalGather.start();
        return;
    }
    gatheredArrivals.append(pair);
    if (!arrivalGather.isActive())
        arrivalGather.start();
}

void ChatManager::arrivalGatherEnded()
{
    if (gatheredArrivals.isEmpty())
        return;
    flushArrivals();
    // More may follow: they gather for another while.
    arrivalGather.start();
}

void ChatManager::flushArrivals()
{
    if (gatheredArrivals.isEmpty())
        return;
    const QList<MessagePair> told = gatheredArrivals;
    gatheredArrivals.clear();
    L_DEBUG(QStringLiteral("ChatManager::flushArrivals | %1 arrivals").arg(told.size()));
    emit commandResponse(CMD_MessagePairAdded, QVariant::fromValue(told));
}

void ChatManager::respond(Command command, const QVariant& output)
{
    flushArrivals();
    emit commandResponse(command, output);
}

void ChatManager::respondMessageStateChange(const QString& chatId, const QString& messageId,
                                            MessageBase::MsgState state)
{
    respond(CMD_MessageStateChange, QVariant::fromValue(MessageState(chatId, messageId, state)));
}

// ---- The one-to-one kind in the Manager's message flow ----

bool ChatManager::storeOwnMessage(const Message& message)
{
    return addMessagePair(message);
}

bool ChatManager::storedMessage(const QString& id, const QString& messageId, Message* out)
{
    Chat* chat = keepsConversation(id) ? openChat(id) : nullptr;
    return chat && chat->getMessage(messageId, out);
}

bool ChatManager::markNotSent(const QString& id, const QString& messageId,
                              MessageBase::SendFailure why)
{
    Chat* chat = openChat(id);
    return chat && chat->setSendFailure(messageId, why);
}

bool ChatManager::storeArrivedMessage(const Message& message)
{
    MessagePair pair;
    pair.setMessage(message);
    if (!addMessagePair(&pair))
        return false;
    L_DEBUG(QStringLiteral("ChatManager::storeArrivedMessage | added ") + message.getMessageId());
    respondArrival(pair);
    emit arrivedMessageStored(message);
    return true;
}

void ChatManager::answerHistory(const MessageRequest& request)
{
    respondGetChatMessages(request);
}

void ChatManager::respondGetChatMessages(const MessageRequest& request)
{
    pager.request(request);
}

MessageBase::MsgState ChatManager::confirmSent(const Message& message)
{
    setMessageSentTime(message);
    if (changeMessageState(message.getChatId(), message.getMessageId(), MessageBase::MsgState_Sent)
            .isEmpty())
        return MessageBase::MsgState_Draft;
    return MessageBase::MsgState_Sent;
}

bool ChatManager::markSeen(const QString& id, SeenMessage* receipt)
{
    Message last;
    bool answer = false;
    if (getLastMsg(id, &last) && last.getUserId() != getUserName()) {
        // Reading the chat marks the partner's messages; the user's own wait
        // for the partner's receipt.
        QStringList ids = changeMessageState(id, last.getMessageId(), MessageBase::MsgState_Seen,
                                             Chat::SeenScope_PartnerMessages);
        if (ids.isEmpty())
            ids << last.getMessageId();
        receipt->setSeenVariables(id, last.getMessageId(), ids);
        answer = true;
    }
    // The archive may hold what this device missed; one fetch at a time.
    pager.refresh(id);
    return answer;
}

void ChatManager::applyMuteUpdate(const QString& id, bool mute)
{
    emit partnerMuteChanged(id, mute);
}
