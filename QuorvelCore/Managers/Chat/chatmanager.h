#ifndef CHATMANAGER_H
#define CHATMANAGER_H

#include "Managers/Chat/chat.h"
#include "Managers/command.h"
#include "Managers/conversationkeeper.h"
#include "Managers/historypager.h"
#include "foundation/abstractmanager.h"
#include "foundation/database.h"
#include "foundation/quorvelcore_export.h"
#include "model/message.h"
#include "model/messagepair.h"
#include "model/messagereply.h"
#include "model/messagerequest.h"
#include "webapi/GeneralApi/procedure.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QVariant>

// The user's one-to-one chats: the list of chat partners in "chatManagerDB",
// one stored Chat per partner, and the history pages the GUI asks for, paged
// by the HistoryPager from the chats' stores and the web service's user-chat
// archive.
class QUORVELCORE_EXPORT ChatManager : public AbstractManager,
                                       public ConversationKeeper,
                                       private HistoryPager::Source
{
    Q_OBJECT
public:
    explicit ChatManager(QObject* parent = nullptr);
    ~ChatManager() override;

    // Called once the core is initialised; one-to-one chats need nothing then.
    void onInitialize() {}

    // Stores an arriving or outgoing one-to-one message and answers
    // CMD_MessagePairAdded; false (and no answer) when it was not stored.
    bool addMessagePair(const Message& message);
    QStringList changeMessageState(const QString& chatId, const QString& messageId,
                                   MessageBase::MsgState state,
                                   Chat::SeenScope scope = Chat::SeenScope_Everyone);
    QStringList changeMessageStatesToSeen(const QString& chatId, const QStringList& ids,
                                          Chat::SeenScope scope = Chat::SeenScope_Everyone);
    bool contains(const QString& chatId) const;
    bool deleteChat(const QString& chatId);
    // Takes a partner off the saved list of chats; false when the list could
    // not be written.
    bool removeRecipient(const QString& id);
    // Takes every partner off the list and deletes every chat's store.
    bool removeAllRecipients();
    // The messages the chat's store holds before messageId, newest first,
    // without asking the archive; false for an unknown chat or message.
    bool getMessages(const QString& chatId, const QString& messageId, int count,
                     QList<Message>* out);
    // Fetches the chat's newest history from the archive into its store.
    void callMessageArchive(const QString& chatId);
    bool getLastMsg(const QString& chatId, Message* out);
    int getUnreadCount(const QString& chatId);
    QStringList getRecipients() const;
    QStringList getRecipientsSorted();
    void processReply(Procedure procedure, const QJsonObject& reply);
    void processControlMessage(const Message& message);
    void setMessageSentTime(const Message& message);
    void setFilePathForMessage(const Message& message);
    bool shouldBeProcessed(const Message& message) const;

    // The one-to-one kind in the Manager's message flow.
    bool keepsConversation(const QString& id) const override { return contains(id); }
    bool storeOwnMessage(const Message& message) override;
    bool storedMessage(const QString& id, const QString& messageId, Message* out) override;
    bool markNotSent(const QString& id, const QString& messageId,
                     MessageBase::SendFailure why) override;
    bool storeArrivedMessage(const Message& message) override;
    void answerHistory(const MessageRequest& request) override;
    MessageBase::MsgState confirmSent(const Message& message) override;
    bool markSeen(const QString& id, SeenMessage* receipt) override;
    void setFilePath(const Message& message) override { setFilePathForMessage(message); }
    void applyControlMessage(const Message& message) override { processControlMessage(message); }
    void applyMuteUpdate(const QString& id, bool mute) override;

    // Arrivals are told to the window at once when they come alone; those
    // that follow within a short while are gathered and told together, as
    // one CMD_MessagePairAdded carrying the list, so a burst wakes the window
    // a few times a second instead of once per message. Every other answer,
    // and quitting, sends what is gathered first, so the order holds.
    void flushArrivals();
    static const int kArrivalGatherMs = 60;

signals:
    void start(Procedure pro, const QHash<QString, QJsonValue>& inputs);
    void chatRecipientNumbers(const QStringList& chatids);
    void recipientAdded(const QString& number);
    void commandResponse(Command command, const QVariant& output);
    // A partner's message was stored; the contacts raise its notification.
    void arrivedMessageStored(const Message& message);
    // A partner's message kept first from the archive: it is on this device
    // now, so its sender may hear that it was delivered.
    void archivedArrivalStored(const Message& message);
    // The user muted or unmuted a partner on another device.
    void partnerMuteChanged(const QString& number, bool mute);

public slots:
    void startLoading() override;
    void aboutToQuit();
    // The outcome of a web-service request: a failed archive fetch ends the
    // history request that waits for it, so the next one can go on.
    void result(Procedure pro, int resultCode);

private:
    bool addMessage(const Message& message);
    bool addMessagePair(MessagePair* pair);
    bool addRecipient(const QString& id);
    bool saveRecipients(const QStringList& ids);
    Chat* initChat(const QString& chatId);
    // The open chat, or the partner's chat opened now; null for an unknown id.
    Chat* openChat(const QString& chatId);
    void loadChats();
    void rebuildRecipients();
    void setRecipients(const QStringList& ids);
    // The newest message and unread count kept for a chat that is not open,
    // read and parsed once however often they are asked for.
    bool readSummary(const QString& chatId, Message* last, int* unread);
    // A chat's summary as stored, read once.
    struct Summary
    {
        QByteArray text;
        // The text parsed: valid when it names a message of the chat.
        bool parsed = false;
        bool valid = false;
        Message last;
        int unread = 0;
    };
    Summary& storedSummary(const QString& chatId);
    // The summary of an open partner's chat is written a moment later, with
    // every change made meanwhile: a burst of arrivals writes it a few times.
    void refreshSummary(const QString& chatId);
    // Writes the summaries changed since the last write.
    void writeSummaries();
    // Writes the summary of an open partner's chat when it changed.
    void writeSummary(const QString& chatId);
    // Deletes a chat's store and summary.
    void forgetChat(const QString& chatId);
    // The history pager's hooks: a partner's chat, the user-chat archive
    // (200 messages a fetch) and CMD_GetChatMessages.
    Chat* historyStore(const QString& id) override;
    bool askArchive(const QString& id, const QString& beforeId) override;
    void answerPage(const MessageReply& reply) override;
    // A window's history request (CMD_GetChatMessages), served by the pager.
    void respondGetChatMessages(const MessageRequest& request);
    // Asks the user-chat archive for the chat's messages before messageId
    // (its newest ones when empty). Every fetch asks for 200 messages,
    // whatever count the caller wanted.
    void startUserChatArchive(const QString& userId, const QString& messageId, int count = 200);
    // Stores what the archive answer in hand brought for its chat.
    void processUserChatArchive(const QJsonObject& reply);
    // The archive answer's messages for the chat, control messages left out.
    QList<Message> decomposeArchiveMessages(const QJsonObject& reply, const QString& chatId);
    // Answers CMD_GetChatMessages with a page.
    void respondReplyGetChatMessage(const MessageReply& reply);
    void processEditMessage(const Message& message, bool toDisplayText);
    void processSeenMessage(const Message& message);
    QHash<QString, qint64> getLastMessageTimes(const QStringList& ids);

    void respondMessagePairAdded(const MessagePair& pair);
    void respondArrival(const MessagePair& pair);
    void arrivalGatherEnded();
    // Every answer leaves through here, after the gathered arrivals.
    void respond(Command command, const QVariant& output);
    void respondMessageStateChange(const QString& chatId, const QString& messageId,
                                   MessageBase::MsgState state);

    // The chats opened so far.
    QHash<QString, Chat*> chats;
    QStringList recipients;
    QSet<QString> recipientSet;
    // Each summary as last read or written (empty text for none).
    QHash<QString, Summary> summaries;
    // The chats whose summary waits to be written.
    QSet<QString> staleSummaries;
    QTimer summaryWrite;
    // Arrivals waiting to be told to the window, in order; while the timer
    // runs, a new arrival joins them.
    QList<MessagePair> gatheredArrivals;
    QTimer arrivalGather;
    DataBase store;
    HistoryPager pager;
    bool shutDown = false;
};

#endif // CHATMANAGER_H
