#ifndef MANAGER_H
#define MANAGER_H

#include "Managers/Chat/chatwidgetdata.h"
#include "Managers/Contact/contact.h"
#include "Managers/command.h"
#include "Managers/conversationkeeper.h"
#include "Managers/unsentindex.h"
#include "foundation/abstractmanager.h"
#include "foundation/quorvelcore_export.h"
#include "model/browsecategoryresult.h"
#include "model/channelcategory.h"
#include "model/channelmemberrole.h"
#include "model/channelmessagecondition.h"
#include "model/conversationmutestatusupdate.h"
#include "model/conversationtype.h"
#include "model/groupinfo.h"
#include "model/groupinfomembers.h"
#include "model/likepair.h"
#include "model/lvreply.h"
#include "model/lvrequest.h"
#include "model/members.h"
#include "model/message.h"
#include "model/messagereply.h"
#include "model/notificationmessage.h"
#include "webapi/GeneralApi/procedure.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <QXmppClient.h>

#include <functional>

class ChannelManager;
class ChatManager;
class ChatRecipient;
class ContactManager;
class GroupManager;
class LikeManager;
class QTimer;
class XMPPManager;

// The core's central object: it owns the six conversation and service
// managers, loads them one after another, dispatches the GUI's commands to
// them, routes messages between the chat server and the stores, and answers
// the GUI through commandResponse.
class QUORVELCORE_EXPORT Manager : public AbstractManager
{
    Q_OBJECT
public:
    explicit Manager(QObject* parent = nullptr);

    void onInitialize();
    void aboutToQuit();
    // The messages the user wrote that could not be stored at all: they are
    // lost when the program ends now.
    QList<Message> unstoredOwnMessages() const;

    QString getToken() const { return token; }
    void setToken(const QString& value) { token = value; }
    void setHashMethod(const QString& value) { hashMethod = value; }

    XMPPManager* getXmppManager() const { return xmppManager; }
    LikeManager* getLikeManager() const { return likeManager; }
    ChatManager* getChatManager() const { return chatManager; }
    ContactManager* getContactManager() const { return contactManager; }
    ChannelManager* getChannelManager() const { return channelManager; }
    GroupManager* getGroupManager() const { return groupManager; }

    static Contact toContact(const QVariant& value);
    static QString toString(const QVariant& value);
    // The payload's list; an empty list when it holds another type.
    static QStringList toStringList(const QVariant& value);
    // The state reported to the GUI for a chat-server connection state.
    static int chatServerStateValue(QXmppClient::State state);
    // The state reported while the service is asked again for a chat server.
    static const int kChatServerRetrying = 4;
    // The state the GUI is told: a disconnected client while the service is
    // asked again for a chat server is trying again, not waiting for the
    // network, however the report comes (a state change, the start-up report).
    int reportedChatServerState(QXmppClient::State state) const;

signals:
    void start(Procedure procedure, const QHash<QString, QJsonValue>& inputs);
    void removeAllSettings();
    void commandResponse(Command command, const QVariant& output);

public slots:
    void startLoading() override;
    void command(Command command, const QVariant& inputs);
    void replyReport(Procedure procedure, const QJsonObject& reply);
    void result(Procedure procedure, int resultCode);
    void chatServerStateChanged(QXmppClient::State state);

    // Messages between the chat server and the stores.
    void incommingMessage(Message msg);
    void messageSent(Message msg);
    void messageDelivered(const QString& jid, const QString& mid);
    void messageHandedBack(const QString& roomId, const QString& mid);
    // The chat server will not pass one of the user's messages on: it is
    // not sent, with the reason (a MessageBase::SendFailure), also when the
    // server took it before; one its recipient has stays as it is.
    void messageRefused(Message msg, int failure);
    void notification(NotificationMessage msg);
    void recipientAdded(const QString& number);
    void chatRecipientData(const Contact& contact);
    void lastSeen(const QString& number, int seconds, bool online);

protected:
    void connectNotify(const QMetaMethod& signal) override;

private slots:
    // The chat server's stream is up; the managers hear it through the
    // XMPP manager's own signals, so nothing is done here.
    void xmppConnected() {}
    // Answers relayed from the managers.
    void quorvelIDGet(const QString& id);
    void respondRunMembers(const Members& members);
    void channelMessageReply(const MessageReply& reply);
    void groupMessageReply(const MessageReply& reply);
    void respondMessageAdded(const Message& message);
    void loadingFinishedSLOT();
    // Every manager's procedure goes out through here: one asked for before
    // the web service listens (a command kept during loading runs before it
    // is wired) waits for it, in order, instead of vanishing.
    void relayStart(Procedure procedure, const QHash<QString, QJsonValue>& inputs);
    void releaseHeldStarts();
    void userBlocked();
    // The like counts the like manager got: kept with the channel's
    // messages, then answered as CMD_LikeGet.
    void likeGetResults(const LVReply& reply);

private:
    // One command's handler; the table is filled by the files of each area.
    using CommandHandler = std::function<void(Manager&, const QVariant&)>;
    using CommandTable = QHash<int, CommandHandler>;
    static const CommandTable& commandTable();
    static void addGeneralCommands(CommandTable* table);
    static void addContactCommands(CommandTable* table);
    static void addChannelCommands(CommandTable* table);
    static void addGroupCommands(CommandTable* table);
    static void addMessageCommands(CommandTable* table);

    void loadMainSettings();
    void setupConnections();
    void setupContactConnections();
    void setupChannelConnections();
    void setupGroupConnections();
    void setupXmppStateReporting();
    void answer(Command command, const QVariant& output);
    // While the person's message is kept and queued, the answers about it
    // wait: it is shown as written only once every record that sends it is
    // on the disk (a power cut in between would leave it shown, stored and
    // never sent).
    void holdAnswers() { ++answersHeld; }
    void releaseAnswers();
    void errorHandler(Procedure procedure, int resultCode);
    void lookup(const QString& key);
    void processLookup(const QJsonObject& reply);
    void saveMainSettings();
    void respondGetSettings();
    // CMD_LikeGet and CMD_LikeSend.
    void respondLikeGet(const LVRequest& request);
    void respondLikeSend(const LikePair& pair);

    // Contacts.
    void respondGetUserProfile();
    void respondUpdateContact(const Contact& contact);
    void respondGetContacts();
    void respondGetContact(const QString& number);

    // Channels and groups.
    void respondChannelList();
    void respondChannelUpdateMute(const ChannelInfo& info);
    void respondGroupList();

    // Message flow: the keeper of a message's kind of conversation.
    ConversationKeeper* keeperOf(MessageBase::MsgMajorType type) const;
    ConversationKeeper* keeperOf(ConversationType::Type type) const;
    QList<ConversationKeeper*> keepers() const;
    void respondSendMessage(const Message& message);
    // Commands handed on to the managers.
    void respondDeleteContact(const Contact& contact);
    void respondUpdateMuteStatus(const Contact& contact);
    void respondBlockUser(const Contact& contact);
    void respondReSyncContacts();
    void respondGroupCreate(const GroupInfoMembers& info);
    void respondGroupUpdateGetNotif(const GroupInfo& info);
    void respondGetChannelMessages(const MessageRequest& request);
    void respondDeleteChat(const QString& chatId);
    void respondSetFilePathForFileMessage(const Message& message);
    void sendSingleMessage(Message msg);
    // Own messages that could not be stored or queued (the disk is full, a
    // store unwritable) are shown as not sent with the reason and tried
    // again, in order, until each is on its way.
    bool queueOwnMessage(ConversationKeeper* keeper, Message msg);
    // Stores an own message through its keeper and says what became of it.
    ConversationKeeper::Keeping outgoingMessage(ConversationKeeper* keeper, const Message& msg);
    // Writes why a stored own message is not sent (none: on its way) and
    // tells the GUI.
    void markOwnMessage(ConversationKeeper* keeper, const Message& msg,
                        MessageBase::SendFailure why);
    // Shows an own message that could not be stored, with its reason.
    void showUnkeptMessage(const Message& msg);
    void holdUnkept(ConversationKeeper* keeper, const Message& msg, bool stored);
    void startUnkeptRetry();
    void retryUnkept();
    // Own messages stored as not sent that no outbox holds go again: at
    // start, and when a store that could not open opens.
    void resendStoredUnsent();
    void processControlMsg(const Message& msg);
    void processSentControlMessages(const Message& msg);
    void processMuteStatusUpdateMessage(const ConversationMuteStatusUpdate& update);
    void sendConversationMuteStatusChange(ConversationType::Type type,
                                          const QString& conversationId, bool mute);
    // The seen of a conversation of the kind (or, of none, of the first kept
    // with the id).
    void respondSendSeen(const QString& chatId, MessageBase::MsgMajorType kind);
    void sendAskedSeen();
    void sendSeen(const QString& chatId, MessageBase::MsgMajorType kind);
    void respondMessageEdited(const QVariant& value);
    QList<ChatRecipient> getChatRecipients();
    static QList<ChatWidgetData> createAndSortChatData(const QList<ChatRecipient>& chats,
                                                       const QList<GroupInfo>& groups);
    void respondChatsData();
    void respondGetChatRecipients();
    void respondChatRecipientAdded(const Contact& contact);
    void
    respondMessageStateChange(const QString& chatId, const QString& messageId,
                              MessageBase::MsgState state,
                              MessageBase::SendFailure failure = MessageBase::SendFailure_None);

    LikeManager* likeManager = nullptr;
    XMPPManager* xmppManager = nullptr;
    ChatManager* chatManager = nullptr;
    ContactManager* contactManager = nullptr;
    GroupManager* groupManager = nullptr;
    ChannelManager* channelManager = nullptr;
    // Commands that arrived before loading had finished, in order.
    QList<QPair<Command, QVariant>> pendingCommands;
    bool loaded = false;
    // Procedures asked for before anyone listened to start(), in order.
    QList<QPair<Procedure, QHash<QString, QJsonValue>>> heldStarts;
    // Ids of the mute updates this device sent to the user's own account:
    // their copies coming back are already applied.
    QSet<QString> sentMuteUpdates;
    // Conversations whose seen was asked for in this turn, in order, each
    // by its kind and id.
    QList<QPair<int, QString>> seenAsked;
    struct UnkeptSend
    {
        Message message;
        bool stored = false;
    };
    QList<UnkeptSend> unkeptSends;
    // The send time of the last message the user wrote: no two share one.
    qint64 lastOwnSendTime = 0;
    UnsentIndex unsentIndex;
    // Made on the core thread with the first message held.
    QTimer* unkeptRetry = nullptr;
    QString token;
    QString hashMethod;
    Contact userContact;
    int answersHeld = 0;
    // The service said the session ended (another device signed in): told
    // once, however many answers in flight say it again.
    bool sessionEnded = false;
    QList<QPair<Command, QVariant>> heldAnswers;
};

#endif // MANAGER_H
