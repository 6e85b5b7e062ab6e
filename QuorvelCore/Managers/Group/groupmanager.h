#ifndef GROUPMANAGER_H
#define GROUPMANAGER_H

#include "Managers/Group/group.h"
#include "Managers/Group/grouplookupqueue.h"
#include "Managers/arrivalsaside.h"
#include "Managers/command.h"
#include "Managers/conversationkeeper.h"
#include "Managers/historypager.h"
#include "foundation/abstractmanager.h"
#include "foundation/database.h"
#include "foundation/pendingreplies.h"
#include "foundation/quorvelcore_export.h"
#include "model/groupinfo.h"
#include "model/groupinfomembers.h"
#include "model/grouprole.h"
#include "model/message.h"
#include "model/messagepair.h"
#include "model/messagereply.h"
#include "model/messagerequest.h"
#include "model/notificationmessage.h"
#include "webapi/GeneralApi/procedure.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QQueue>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <QVector>

// The user's private groups. The list of group ids, each group's description
// and its members live in "groupsDatabase"; each group's messages in a store
// of its own, opened when first needed. Changes go to the web service as
// procedures whose replies carry no echo of the request: the group each one
// concerns is remembered until its reply; the group-data and members look-ups
// run one at a time. Group messages arrive live through the group rooms and
// are filled in from the service's stanza archives.
class QUORVELCORE_EXPORT GroupManager : public AbstractManager,
                                        public ConversationKeeper,
                                        private HistoryPager::Source
{
    Q_OBJECT
public:
    explicit GroupManager(QObject* parent = nullptr);

    // How far before the missed-messages request the next one starts, so that
    // nothing sent around a request's time is lost between two requests.
    static const qint64 kNewMessagesMarginMs = 5 * 60 * 1000;
    // How long rooms entered or replaying unknown messages are gathered
    // before their messages are asked for in one request (less when the
    // last room of the user's groups is entered meanwhile).
    static const int kRoomFetchDelayMs = 500;
    // The messages every archive fetch asks for.
    static const int kArchivePageSize = 50;

    void onInitialize();
    // Where the catch-up's messages that their group's store did not take
    // are kept (none: they are asked for again).
    void setArrivalsAside(ArrivalsAside* aside) { arrivalsAside = aside; }
    void processReply(Procedure procedure, const QJsonObject& reply);

    // ---- the group list ----
    QList<GroupInfo> getGroupListSorted();
    // The ids of the groups that loaded, newest last message first (equal
    // times by id).
    QStringList getGroupIdsSorted();
    bool contains(const QString& id) const { return groups.contains(id); }
    // The readable groups of a group list of the service ("PrivateGroups").
    static QList<Group> extractGroups(const QJsonArray& array);
    // A batch's send times in GMT, in the batch's order.
    static QVector<qint64> getMessageTimes(const QList<Message>& messages);
    // A batch by send time, oldest first, equal times in the order they came;
    // with anyOrder it is left as it came. Every message stays, once.
    static QList<Message> sortMessages(const QList<Message>& messages, bool anyOrder);
    bool getGroupInfo(const QString& id, GroupInfo* out) const;
    QHash<QString, GroupMember> getMembers(const QString& id) const;
    void updateMute(const GroupInfo& info);
    void removeHistory(const QString& id) { removeGroup(id); }
    void respondGroupGetData(const QString& id);
    void respondGroupGetData(const GroupInfo& info);
    void respondGroupAdded(const GroupInfo& info);
    // Ids that the store's list may hold: no "," (the list's separator) and
    // none of the store's own keys.
    static bool isValidGroupId(const QString& id);

    // ---- procedures ----
    void startCreateGroup(const QString& name, const QString& description, const QString& avUrl,
                          const QString& avThUrl, const QStringList& members);
    void startGroupAddMember(const QString& id, const QStringList& userIds);
    void startGroupAddAdmin(const QString& id, const QStringList& userIds);
    void startGroupRemoveMember(const QString& id, const QString& userId);
    void startGroupChangeRole(const QString& id, const QString& userId, GroupRole::Role role);
    void respondGroupChangeData(const GroupInfo& info) { startGroupChangeData(info); }
    void startGroupChangeData(const GroupInfo& info);
    void startGroupLeave(const QString& id);
    void startGroupData(const QString& id);
    void startGroupMembersInfo(const QString& id);
    void startUserList();
    // The group's member list, and the user's leaving the service's groups;
    // their replies are not read.
    void startGroupMembers(const QString& id);
    void startUserUnsubscribe();
    void enqueueGroupDataRequest(const QString& id);
    void enqueueMembersInfoRequest(const QString& id);
    bool groupDataRequestQueueContains(const QString& id) const;
    bool membersInfoRequestQueueContains(const QString& id) const;

    // ---- messages ----
    bool addMessagePair(const Message& message, bool notify, bool emitPair);
    void processControlMessage(const Message& message);
    // A message of a room's replayed history: a hint only.
    void processRoomHistory(const Message& message);
    // The user is in the group's room now.
    void roomEntered(const QString& id);
    // The room keeper's word that the service's record of the group's room
    // is complete since a time: what was said since then is asked for again.
    void roomRecordComplete(const QString& id, qint64 since);
    void setMessageSentTime(const Message& message);
    void setFilePathForMessage(const Message& message);
    bool getLastMessage(const QString& chatId, Message* out);
    // The store of a group's messages; null for a group not known.
    Chat* historyStore(const QString& id) override;
    QStringList changeMessageState(const QString& chatId, const QString& messageId,
                                   MessageBase::MsgState state);
    QStringList changeMessageStatesToSeen(const QString& chatId, const QStringList& ids);

    // ---- missed messages ----
    void startGroupNewMessages(qint64 lastTimeConnected);
    void startGroupNewMessages(const QStringList& ids, qint64 time);
    qint64 getLastTimeNMCalled() const;
    // Asks the archive for a group's messages before messageId (its newest
    // when empty); a fetch always asks for a page of kArchivePageSize.
    void startGroupArchive(const QString& id, const QString& messageId, int count);

    // The group kind in the Manager's message flow.
    bool keepsConversation(const QString& id) const override { return contains(id); }
    bool storeOwnMessage(const Message& message) override;
    bool storedMessage(const QString& id, const QString& messageId, Message* out) override;
    bool markNotSent(const QString& id, const QString& messageId,
                     MessageBase::SendFailure why) override;
    bool storeArrivedMessage(const Message& message) override;
    void answerHistory(const MessageRequest& request) override;
    // A window's history request (CMD_GetGroupMessages), served by the pager.
    void respondGetMessages(const MessageRequest& request);
    MessageBase::MsgState confirmSent(const Message& message) override;
    bool markSeen(const QString& id, SeenMessage* receipt) override;
    void setFilePath(const Message& message) override { setFilePathForMessage(message); }
    void applyControlMessage(const Message& message) override { processControlMessage(message); }
    void applyMuteUpdate(const QString& id, bool mute) override;

public slots:
    void startLoading() override;
    void xmppChatClientConnected(qint64 lastTimeConnected);
    void result(Procedure procedure, int resultCode);

signals:
    void commandResponse(Command command, const QVariant& output);
    void notification(const NotificationMessage& message);
    void start(Procedure procedure, const QHash<QString, QJsonValue>& inputs);
    void groupMembersInfoUpdate(const GroupInfoMembers& info);
    void groupRemoved(const QString& jid);
    void groupCreated(const QString& jid);
    void groupLeft(const QString& jid);
    // A group's newest message changed.
    void groupLastMessage(const Message& message);
    void messageReply(const MessageReply& reply);
    void setXmppRooms(const QStringList& jidList);
    // Rooms need replay no more than what was said since this time: what
    // came before was fetched by a complete catch-up of all groups.
    void roomHistorySince(qint64 msecs);
    // The user is no member of the group any more: its room is left.
    void leaveXmppRoom(const QString& jid);

private:
    // Store and list.
    void loadAllGroups();
    bool loadGroup(const QString& id);
    // Each group's newest message and unread count, read at loading and
    // written as they change while its store is open.
    void readSummary(Group* group);
    void keepSummary(Group* group);
    void loadGroupMembersInfo(const QString& id);
    QStringList getGroupIds() const;
    bool readGroupIds(QStringList* out) const;
    bool readGroupInfo(const QString& id, GroupInfo* out) const;
    bool addGroup(Group group, bool keepLocalFlags, bool namedForUser);
    void insertGroup(const Group& group);
    bool addGroupId(const QString& id);
    bool addGroupInfo(const GroupInfo& info);
    bool addGroupMembersInfo(const Group& group);
    bool setGroupInfo(const GroupInfo& info);
    bool removeGroup(const QString& id);
    bool removeGroupId(const QString& id);
    // Delete the group's stored description and its stored members.
    bool removeGroupInfo(const QString& id);
    bool removeGroupMembersInfo(const QString& id);
    // Drops the group and its message store from the table.
    void removeGroupFromHash(const QString& id);
    void markRemoved(const QString& id);
    static QString getMembersDBKey(const QString& id);
    void processUserList(const QJsonObject& reply);
    void analyzeRemovedGroups(const QList<Group>& named);
    // The stored ids that no group of the service's list has.
    QStringList findRemovedGroups(const QList<Group>& named) const;
    QString generateJID();

    // Replies of the procedures.
    void processGroupData(const QJsonObject& reply);
    void processGroupMembersInfo(const QJsonObject& reply);
    // Refreshes the group the reply in hand answers, taken from its queue.
    void refreshAnswered(PendingReplies<QString>* pending);
    // Look-ups after a change of the group: run again when one is out.
    void refreshGroupData(const QString& id);
    void refreshMembers(const QString& id);
    void refreshMembersAndData(const QString& id);
    void nextGroupDataRequest();
    void nextMembersInfoRequest();
    static QJsonArray membersArray(const QStringList& userIds, GroupRole::Role role);

    // Messages.
    bool addMessage(const Message& message, bool notify);
    bool addMessagePair(MessagePair* pair, bool notify, bool emitPair);
    bool addMessageToGroupDB(const Message& message, bool* isLast);
    static bool shouldBeSaved(const Message& message);
    static bool shouldControlMessageBeProcessed(const Message& message);
    void notifyMessage(const Message& message);
    // A group's newest message changed: told the GUI.
    void groupLastMessageChanged(const Message& message);
    void changeGroupDataOnControlMessage(const Message& message);
    // Whether a group's notice tells what the user did himself (he added
    // someone, he changed the group's details).
    bool isOwnNotice(const Message& message);
    // Asks the service for the user's groups, one request at a time.
    void checkMembership();
    void userListAnswered();
    // Asks for the room's messages since its newest stored one (or since
    // an earlier time, when given), together with other rooms asked for
    // within kRoomFetchDelayMs.
    void fetchRoomMessages(const QString& id, qint64 since = -1);
    // Asks for the rooms gathered so far in one request.
    void sendRoomFetches();
    // Whether a request for all groups waits for its answer.
    bool allGroupsAsked() const;
    // Whether the group's store holds the message (known on this connection
    // or read from the store).
    bool isStored(Group* group, const QString& messageId);
    bool heldThisConnection(const QString& id, const QString& messageId) const;
    void keepHeld(const QString& id, const QString& messageId);
    // Forgets what is held in the group store at the folder (repaired).
    void forgetHeldOfStore(const QString& folder);
    // Once no request for all groups waits: the rooms whose replayed
    // messages are neither among those answered (and kept) nor stored are
    // asked for.
    void checkHeldHints(const QSet<QString>& answered = QSet<QString>());
    void processEditMessage(const Message& message, bool convertText);
    void respondMessageStateChange(const QString& chatId, const QStringList& ids,
                                   MessageBase::MsgState state);
    void emitMessagePairAdded(const MessagePair& pair);

    // Missed messages, archives and pages: the history pager's hooks are a
    // group's store, the group archive (50 messages a fetch) and messageReply.
    bool askArchive(const QString& id, const QString& beforeId) override;
    void answerPage(const MessageReply& reply) override;
    void finalizeMessageReply(const MessageReply& reply);
    // Stores an archive's messages without notifying; how many were new.
    int addArchiveMessages(const QList<Message>& messages, bool emitPair);
    // Stores missed messages in order; false when one could be neither
    // stored nor kept aside. The ids stored go into kept.
    bool addNewMessages(const QList<Message>& messages, QSet<QString>* kept);
    void decomposeNewMessages(const QJsonObject& reply);
    // Stores what the archive answer in hand brought.
    void decomposeArchiveMessages(const QJsonObject& reply);
    void addNewMessage(const Message& message);
    void setLastTimeNMCalled(qint64 time);
    // Owes a request for all groups from the given time, asked again soon.
    void askAgainForUnstored(qint64 from);

    DataBase store;
    QHash<QString, Group> groups;
    // The summaries as stored, by group id.
    QHash<QString, QByteArray> summaries;
    // The groups of the procedures in flight, oldest first, per kind (add-member
    // and add-admin share one procedure).
    PendingReplies<QString> pendingCreates;
    PendingReplies<QString> pendingMemberAdds;
    PendingReplies<QString> pendingMemberRemovals;
    PendingReplies<QString> pendingRoleChanges;
    PendingReplies<GroupInfo> pendingDataChanges;
    // Per group, the user's own changes of its details whose room notice has
    // not come yet.
    QHash<QString, int> ownDetailChanges;
    // The user's own removals of members (group, member), oldest first:
    // those asked and not refused whose room notice has not come yet, and
    // those whose answer has not come yet.
    QList<QPair<QString, QString>> ownRemovals;
    QList<QPair<QString, QString>> removalsAsked;
    PendingReplies<QString> pendingLeaves;
    qint64 lastGroupStamp = 0;
    bool loading = false;
    GroupLookupQueue membersInfoQueue;
    GroupLookupQueue groupDataQueue;
    HistoryPager pager;
    // Each missed-messages request in flight: the time the next request of
    // all groups may start from, and whether it asked for all groups.
    struct NewMessagesFetch
    {
        qint64 since = 0;
        bool allGroups = true;
        // The time the request asked from.
        qint64 from = 0;
    };
    QQueue<NewMessagesFetch> newMessagesFetches;
    // The time a request for all groups that failed asked from (-1 when
    // none is owed): asked again when the service is heard of next.
    qint64 owedNewMessagesFrom = -1;
    // Asks again, after a pause that grows with each answer that could not
    // all be stored, for messages an answer brought that the disk did not
    // take: the time the next request starts from stays before them.
    QTimer* unstoredRetry = nullptr;
    int unstoredAnswers = 0;
    ArrivalsAside* arrivalsAside = nullptr;
    // Rooms whose messages are to be asked for, each with the earliest time
    // it was asked from (-1: since its newest stored message).
    QHash<QString, qint64> roomFetches;
    QTimer roomFetchTimer;
    // The rooms of the user's groups not entered yet on this connection.
    QSet<QString> roomsAwaited;
    // Messages rooms replayed while a request for all groups was on its
    // way, by group: looked for again once it is answered.
    QHash<QString, QStringList> heldHints;
    // The messages found in or put into the groups' stores on this
    // connection, by group: the rooms' replays and the service's answers
    // bring the same messages again at a start (an answer for all groups,
    // then one for each room the keeper vouches for), and each would open
    // every group's store again to learn what is known. Forgotten with the
    // group, and at each new connection.
    QHash<QString, QSet<QString>> heldHere;
    // The ids in heldHere, all groups together.
    int heldHereCount = 0;
    static const int kHeldHereLimit = 100000;
    bool userListOut = false;
    bool userListAgain = false;
};

#endif // GROUPMANAGER_H
