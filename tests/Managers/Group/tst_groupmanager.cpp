// The group manager against its real stores: loading, the group list, the
// procedures with their pending groups and look-up queues, messages, control
// messages, missed messages, archives and history pages. Replies are handed
// in the way the Manager hands them over: processReply, then result.
#include "Managers/Group/groupmanager.h"
#include "groupfixtures.h"
#include "model/globalconstants.h"
#include "model/messagestate.h"
#include "smalldisk.h"

#include <QDirIterator>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

using namespace GroupFixtures;

namespace {
const QString Me = QStringLiteral("989120000000");
const QString A = QStringLiteral("pri_me_1");
const QString B = QStringLiteral("pri_me_2");
const QString C = QStringLiteral("pri_me_3");
const QStringList AllGroups{A, B, C, QStringLiteral("broken")};

QJsonObject stanzaReply(const QStringList& stanzas, bool encoded = false)
{
    QJsonArray array;
    for (const QString& text : stanzas)
        array.append(encoded ? QString::fromLatin1(text.toUtf8().toBase64()) : text);
    return replyOf({{"Messages", array}, {"MessagesBase64Encoded", encoded ? "1" : "0"}});
}

QStringList idsOf(const QList<Message>& list)
{
    QStringList ids;
    for (const Message& message : list)
        ids.append(message.getMessageId());
    return ids;
}
} // namespace

// A loaded GroupManager with everything it emits recorded.
class Harness
{
public:
    Harness()
    {
        QObject::connect(&manager, &GroupManager::start,
                         [this](Procedure p, const QHash<QString, QJsonValue>& inputs) {
                             sent.append({p, inputs});
                         });
        QObject::connect(&manager, &GroupManager::commandResponse,
                         [this](Command c, const QVariant& v) {
                             answers.append({c, v});
                         });
        QObject::connect(&manager, &GroupManager::notification,
                         [this](const NotificationMessage& n) { notes.append(n); });
        QObject::connect(&manager, &GroupManager::setXmppRooms,
                         [this](const QStringList& ids) { rooms.append(ids); });
        QObject::connect(&manager, &GroupManager::groupRemoved,
                         [this](const QString& id) { removed.append(id); });
        QObject::connect(&manager, &GroupManager::groupCreated,
                         [this](const QString& id) { created.append(id); });
        QObject::connect(&manager, &GroupManager::groupMembersInfoUpdate,
                         [this](const GroupInfoMembers& m) { membersUpdates.append(m); });
        QObject::connect(&manager, &GroupManager::messageReply,
                         [this](const MessageReply& r) { laterPages.append(r); });
        manager.setUserIdentity(UserIdentityPtr::create(Me));
        manager.startLoading();
    }

    // Hands a reply over and reports the outcome, as the Manager does.
    void reply(Procedure p, const QJsonObject& object = replyOf({}))
    {
        manager.processReply(p, object);
        manager.result(p, 200);
    }
    void fail(Procedure p, int code = 100) { manager.result(p, code); }

    QList<QHash<QString, QJsonValue>> sentOf(Procedure p) const
    {
        QList<QHash<QString, QJsonValue>> list;
        for (const auto& request : sent) {
            if (request.first == p)
                list.append(request.second);
        }
        return list;
    }
    QStringList groupsSent(Procedure p) const
    {
        QStringList ids;
        for (const auto& inputs : sentOf(p))
            ids.append(inputs.value("GroupJID").toString());
        return ids;
    }
    QList<QVariant> answersOf(Command c) const
    {
        QList<QVariant> list;
        for (const auto& answer : answers) {
            if (answer.first == c)
                list.append(answer.second);
        }
        return list;
    }
    QStringList listed()
    {
        QStringList ids;
        for (const GroupInfo& info : manager.getGroupListSorted())
            ids.append(info.getJid());
        return ids;
    }
    void clear()
    {
        sent.clear();
        answers.clear();
        notes.clear();
        rooms.clear();
        removed.clear();
        created.clear();
        membersUpdates.clear();
        laterPages.clear();
    }

    GroupManager manager;
    QList<QPair<Procedure, QHash<QString, QJsonValue>>> sent;
    QList<QPair<Command, QVariant>> answers;
    QList<NotificationMessage> notes;
    QList<QStringList> rooms;
    QStringList removed;
    QStringList created;
    QList<GroupInfoMembers> membersUpdates;
    QList<MessageReply> laterPages;
};

class TestGroupManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void loadingSkipsUnreadableRecordsAndOpensNoStore();
    void groupListOpensNoStore();
    void userListMarksRemovedOnceAndNamingAgainRestores();
    void removalAndInvitationAreCheckedWithTheService();
    void groupIdsThatWouldBreakTheStoreAreRefused_data();
    void groupIdsThatWouldBreakTheStoreAreRefused();
    void createThroughLookupsAndSurviveRestart();
    void lookupQueuesRunOneAtATimeAndReleaseOnFailure();
    void memberAddsAreRefreshedInOrder();
    void changesLeaveAndHistoryRemoval();

    void messagesNotificationsAndDuplicates();
    void aCopiedMessageIdTakesNoPlaceOfTheFirst_data();
    void aCopiedMessageIdTakesNoPlaceOfTheFirst();
    void controlMessages_data();
    void controlMessages();
    void editsOnlyByTheirAuthor();
    void replayedHistoryIsOnlyAHint();
    void keepersWordOnlyMakesTheServiceBeAsked();
    void roomsEnteredDuringTheCatchUpAreAskedOnlyForWhatItMissed();
    void messagesBroughtAgainOpenNoClosedStore();
    void roomsAreAskedForOnceTheLastIsIn();
    void whatComesAfterTheLastRoomIsStillAskedFor();
    void aStoreRepairedMeanwhileIsLookedAtAgain();
    void noticesInTheServicesRecordAreOnlyHints();
    void readStaysReadAcrossRestart_data();
    void readStaysReadAcrossRestart();

    void missedMessagesSinceRequestTime();
    void catchUpMarkWaitsForUnstoredMessages();
    void historyPages();
    void historyNeverStaysPending();
};

void TestGroupManager::initTestCase()
{
    GlobalConstants::setUserName(Me);
}

void TestGroupManager::init()
{
    for (const QString& id : AllGroups) {
        Chat chat;
        chat.setChatId(id, Chat::ChatMode_Stored);
        chat.clear();
    }
    DataBase store;
    store.setDBName("groupsDatabase");
    store.remove();
}

void TestGroupManager::loadingSkipsUnreadableRecordsAndOpensNoStore()
{
    {
        DataBase store;
        store.setDBName("groupsDatabase");
        store.put("PrivateGroups", QString(A + ",,broken," + B + "," + C + ","));
        for (const QString& id : {A, B, C}) {
            GroupInfo info(groupJson(id, "group " + id));
            store.put(id, QString::fromUtf8(QJsonDocument(info.toDBJsonObject()).toJson()));
        }
        store.put("broken", QString("{\"GroupJID\":\"broken\""));
        store.put("MEMBERS_" + A,
                  QString::fromUtf8(QJsonDocument(QJsonArray{memberJson("u1")}).toJson()));
        store.put("MEMBERS_" + B, QString("{\"not\":\"an array\"}"));
        Chat a;
        a.setChatId(A, Chat::ChatMode_Stored);
        a.addMessage(groupMessage(A, "a1", 3, "u1"));
        Chat b;
        b.setChatId(B, Chat::ChatMode_Stored);
        b.addMessage(groupMessage(B, "b1", 5, "u1"));
    }
    Harness h;
    QVERIFY(h.manager.contains(A) && h.manager.contains(B) && h.manager.contains(C));
    QVERIFY(!h.manager.contains("broken"));
    QCOMPARE(h.manager.getMembers(A).keys(), QStringList{"u1"});
    QVERIFY(h.manager.getMembers(B).isEmpty());

    // Loading opened no message store: this process can still open one.
    {
        Chat probe;
        probe.setChatId(A, Chat::ChatMode_Stored);
        QVERIFY(probe.dbIsOpen());
    }
    // Newest activity first, groups without messages last, the unreadable
    // record left out but kept in the stored list.
    QCOMPARE(h.listed(), (QStringList{B, A, C}));
    const QList<GroupInfo> infos = h.manager.getGroupListSorted();
    QCOMPARE(infos.first().getLastMessage().getMessageId(), QString("b1"));
    QCOMPARE(infos.first().getUnreadCount(), 1);
}

void TestGroupManager::groupListOpensNoStore()
{
    const auto summary = [](const QList<GroupInfo>& infos) {
        QStringList lines;
        for (const GroupInfo& info : infos)
            lines.append(QStringLiteral("%1 %2 %3")
                             .arg(info.getJid(), info.getLastMessage().getMessageId())
                             .arg(info.getUnreadCount()));
        return lines;
    };
    QStringList before;
    {
        Harness h;
        h.reply(PROC_UserList,
                replyOf({{"PrivateGroups", QJsonArray{groupJson(A), groupJson(B), groupJson(C)}}}));
        QVERIFY(h.manager.storeArrivedMessage(groupMessage(A, "a1", 100, "u1")));
        QVERIFY(h.manager.storeArrivedMessage(groupMessage(A, "a2", 300, "u2")));
        QVERIFY(h.manager.storeArrivedMessage(groupMessage(B, "b1", 200, "u1")));
        QVERIFY(h.manager.storeArrivedMessage(groupMessage(B, "b2", 150, "u1")));
        before = summary(h.manager.getGroupListSorted());
        QCOMPARE(before, (QStringList{A + " a2 2", B + " b1 2", C + "  0"}));
    }
    QCOMPARE(QLevelDB::residentCount(), 0);
    {
        Harness h;
        // The manager's own store is open; no group's store is.
        QCOMPARE(QLevelDB::residentCount(), 1);
        QCOMPARE(summary(h.manager.getGroupListSorted()), before);
        QCOMPARE(QLevelDB::residentCount(), 1);
        // A message read and a new one arriving reach the next start's list.
        QVERIFY(!h.manager.changeMessageStatesToSeen(A, {"a2"}).isEmpty());
        QVERIFY(h.manager.storeArrivedMessage(groupMessage(B, "b3", 400, "u1")));
    }
    Harness h;
    QCOMPARE(summary(h.manager.getGroupListSorted()),
             (QStringList{B + " b3 3", A + " a2 0", C + "  0"}));
    QCOMPARE(QLevelDB::residentCount(), 1);
}

void TestGroupManager::userListMarksRemovedOnceAndNamingAgainRestores()
{
    Harness h;
    h.manager.onInitialize();
    QCOMPARE(h.sentOf(PROC_UserList).size(), 1);
    h.reply(PROC_UserList,
            replyOf({{"PrivateGroups", QJsonArray{groupJson(A), groupJson(B), "junk"}}}));
    QCOMPARE(h.rooms.last(), (QStringList{A, B}));
    QCOMPARE(h.answersOf(CMD_GroupAdded).size(), 2);
    // New groups without messages ask for their newest archived messages.
    QCOMPARE(h.groupsSent(PROC_GroupArchive), (QStringList{A, B}));

    GroupInfo mute;
    mute.setJid(A);
    mute.setMute(true);
    h.manager.updateMute(mute);
    h.clear();
    h.reply(PROC_UserList, replyOf({{"PrivateGroups", QJsonArray{groupJson(A)}}}));
    QCOMPARE(h.answersOf(CMD_GroupGetData).size(), 2); // B marked removed, A refreshed
    GroupInfo info;
    QVERIFY(h.manager.getGroupInfo(B, &info) && info.getRemoved());
    QVERIFY(h.manager.getGroupInfo(A, &info) && info.getMute() && !info.getRemoved());

    h.clear();
    h.reply(PROC_UserList, replyOf({{"PrivateGroups", QJsonArray{groupJson(A)}}}));
    QCOMPARE(h.answersOf(CMD_GroupGetData).size(), 1); // A only: B is not answered again
    QCOMPARE(h.listed().size(), 2);

    // Named again: a member once more, and its room is joined.
    h.clear();
    h.reply(PROC_UserList,
            replyOf({{"PrivateGroups", QJsonArray{groupJson(A), groupJson(B, "back")}}}));
    QVERIFY(h.manager.getGroupInfo(B, &info) && !info.getRemoved());
    QCOMPARE(info.getName(), QString("back"));
    QCOMPARE(h.rooms.last(), (QStringList{A, B}));

    // A reply without the list changes nothing.
    h.clear();
    h.reply(PROC_UserList, replyOf({}));
    QVERIFY(h.answers.isEmpty() && h.rooms.isEmpty());
}

void TestGroupManager::removalAndInvitationAreCheckedWithTheService()
{
    Harness h;
    h.reply(PROC_UserList, replyOf({{"PrivateGroups", QJsonArray{groupJson(A)}}}));
    h.clear();
    const Message removal = controlMessage(A, "rm", MessageBase::MsgMinorType_GroupRemove, "boss",
                                           {{"REMOVED_USER_ID", Me}});
    // Whoever sent it, a removal only makes the service be asked.
    h.manager.processControlMessage(removal);
    GroupInfo info;
    QVERIFY(h.manager.getGroupInfo(A, &info) && !info.getRemoved());
    QCOMPARE(h.sentOf(PROC_UserList).size(), 1);
    // Asked again while the first question is out: one more question after it.
    h.manager.processControlMessage(removal);
    QCOMPARE(h.sentOf(PROC_UserList).size(), 1);
    h.reply(PROC_UserList, replyOf({{"PrivateGroups", QJsonArray{groupJson(A)}}}));
    QVERIFY(h.manager.getGroupInfo(A, &info) && !info.getRemoved());
    QCOMPARE(h.sentOf(PROC_UserList).size(), 2);
    // The service no longer names the group: the removal is real.
    h.reply(PROC_UserList, replyOf({{"PrivateGroups", QJsonArray{}}}));
    QVERIFY(h.manager.getGroupInfo(A, &info) && info.getRemoved());

    // An invitation joins the room only once the service names the user a
    // member of the group; it is not kept.
    h.clear();
    h.manager.processControlMessage(controlMessage(Me, "inv",
                                                   MessageBase::MsgMinorType_GroupInvitation,
                                                   "boss", {{"JID", A}, {"USER_ROLE", "MEMBER"}}));
    QVERIFY(h.rooms.isEmpty());
    QCOMPARE(h.groupsSent(PROC_GroupData), QStringList{A});
    QVERIFY(h.answersOf(CMD_MessagePairAdded).isEmpty());
    h.reply(PROC_GroupData, replyOf(groupJson(A)));
    QVERIFY(h.manager.getGroupInfo(A, &info) && !info.getRemoved());
    QCOMPARE(h.rooms, QList<QStringList>{{A}});

    // A stranger's invitation to a group the service does not give the user
    // joins nothing and adds nothing.
    h.clear();
    h.manager.processControlMessage(controlMessage(
        Me, "inv2", MessageBase::MsgMinorType_GroupInvitation, "stranger", {{"JID", B}}));
    QCOMPARE(h.groupsSent(PROC_GroupData), QStringList{B});
    h.fail(PROC_GroupData, 404);
    QJsonObject notMine = groupJson(C);
    notMine.insert("MyRole", "NONE");
    h.manager.enqueueGroupDataRequest(C);
    h.reply(PROC_GroupData, replyOf(notMine));
    QVERIFY(h.rooms.isEmpty());
    QVERIFY(!h.manager.contains(B) && !h.manager.contains(C));
    QVERIFY(h.answersOf(CMD_GroupAdded).isEmpty());
}

void TestGroupManager::groupIdsThatWouldBreakTheStoreAreRefused_data()
{
    QTest::addColumn<QString>("id");
    QTest::newRow("comma") << "pri_a,pri_b";
    QTest::newRow("the list's key") << "PrivateGroups";
    QTest::newRow("a members key") << "MEMBERS_pri_me_1";
    QTest::newRow("the time key") << "lastTimeNewMessagesCalled";
}

void TestGroupManager::groupIdsThatWouldBreakTheStoreAreRefused()
{
    QFETCH(QString, id);
    {
        Harness h;
        h.reply(PROC_UserList,
                replyOf({{"PrivateGroups", QJsonArray{groupJson(A), groupJson(id)}}}));
        h.manager.enqueueGroupDataRequest(id);
        h.reply(PROC_GroupData, replyOf(groupJson(id)));
        h.manager.processControlMessage(controlMessage(
            Me, "inv", MessageBase::MsgMinorType_GroupInvitation, "boss", {{"JID", id}}));
        QCOMPARE(h.listed(), QStringList{A});
        QCOMPARE(h.rooms.first(), QStringList{A});
        QCOMPARE(h.rooms.size(), 1);
    }
    Harness again;
    QCOMPARE(again.listed(), QStringList{A});
    QVERIFY(!again.manager.contains(id));
    QVERIFY(GroupManager::isValidGroupId(A));
    QVERIFY(!GroupManager::isValidGroupId(id));
}

void TestGroupManager::createThroughLookupsAndSurviveRestart()
{
    QString id;
    {
        Harness h;
        h.manager.startCreateGroup("", "d", "", "", {"a"});
        QVERIFY(h.sent.isEmpty());
        h.manager.startCreateGroup("Friends", "about", "https://f/a", "https://f/t", {"a", "b"});
        QCOMPARE(h.sentOf(PROC_GroupCreate).size(), 1);
        const auto inputs = h.sentOf(PROC_GroupCreate).first();
        id = inputs.value("GroupJID").toString();
        QVERIFY(id.startsWith("pri_" + Me + "_"));
        QCOMPARE(inputs.value("Members").toArray(),
                 (QJsonArray{QJsonObject{{"Username", Me}, {"Role", "ADMIN"}},
                             QJsonObject{{"Username", "a"}, {"Role", "MEMBER"}},
                             QJsonObject{{"Username", "b"}, {"Role", "MEMBER"}}}));
        QCOMPARE(inputs.value("GroupName").toString(), QString("Friends"));
        QCOMPARE(inputs.value("GroupAvatarThumbnailURL").toString(), QString("https://f/t"));

        h.reply(PROC_GroupCreate);
        QCOMPARE(h.created, QStringList{id});
        QCOMPARE(h.groupsSent(PROC_GroupData), QStringList{id});
        QCOMPARE(h.groupsSent(PROC_GroupMembersInfo), QStringList{id});
        // A second create reply with nothing pending does nothing.
        h.reply(PROC_GroupCreate);
        QCOMPARE(h.created.size(), 1);

        h.reply(PROC_GroupData, replyOf(groupJson(id)));
        QCOMPARE(h.answersOf(CMD_GroupAdded).size(), 1);
        QCOMPARE(h.answersOf(CMD_GroupAdded).first().value<GroupInfo>().getJid(), id);
        QCOMPARE(h.groupsSent(PROC_GroupArchive), QStringList{id});
        h.reply(PROC_GroupMembersInfo,
                replyOf({{"Members",
                          QJsonArray{memberJson(Me, "ADMIN"), memberJson("a"), memberJson("b")}}}));
        QCOMPARE(h.membersUpdates.size(), 1);
        QCOMPARE(h.membersUpdates.first().getMembers().size(), 3);
        QVERIFY(h.manager.addMessagePair(groupMessage(id, "m1", 100, "a"), true, true));
        QVERIFY(h.manager.addMessagePair(groupMessage(id, "m2", 200, Me), false, true));
    }
    Harness restarted;
    QCOMPARE(restarted.listed(), QStringList{id});
    QCOMPARE(restarted.manager.getMembers(id).size(), 3);
    QCOMPARE(restarted.manager.getMembers(id).value(Me).getRole(), GroupRole::ADMIN);
    Message last;
    QVERIFY(restarted.manager.getLastMessage(id, &last));
    QCOMPARE(last.getMessageId(), QString("m2"));
    GroupInfo info;
    QVERIFY(restarted.manager.getGroupInfo(id, &info));
    QCOMPARE(info.getName(), QString("Friends"));
}

void TestGroupManager::lookupQueuesRunOneAtATimeAndReleaseOnFailure()
{
    Harness h;
    h.manager.enqueueGroupDataRequest(A);
    h.manager.enqueueGroupDataRequest(A);
    h.manager.enqueueGroupDataRequest(B);
    h.manager.enqueueGroupDataRequest(C);
    h.manager.enqueueGroupDataRequest("");
    QCOMPARE(h.groupsSent(PROC_GroupData), QStringList{A});
    QVERIFY(h.manager.groupDataRequestQueueContains(C));
    // Tries ran out: the next one goes.
    h.fail(PROC_GroupData);
    QCOMPARE(h.groupsSent(PROC_GroupData), (QStringList{A, B}));
    // A reply that cannot be read still ends the request in flight.
    h.reply(PROC_GroupData, replyOf({{"GroupJID", B}}));
    QCOMPARE(h.groupsSent(PROC_GroupData), (QStringList{A, B, C}));
    h.reply(PROC_GroupData, replyOf(groupJson(C)));
    QVERIFY(h.manager.contains(C));
    QVERIFY(!h.manager.groupDataRequestQueueContains(C));
    h.manager.enqueueGroupDataRequest(A);
    QCOMPARE(h.groupsSent(PROC_GroupData).size(), 4);

    h.manager.enqueueMembersInfoRequest(C);
    h.manager.enqueueMembersInfoRequest(C);
    h.manager.enqueueMembersInfoRequest(B);
    QCOMPARE(h.groupsSent(PROC_GroupMembersInfo), QStringList{C});
    h.fail(PROC_GroupMembersInfo, 500);
    QCOMPARE(h.groupsSent(PROC_GroupMembersInfo), (QStringList{C, B}));
    // A members reply for a group not known is dropped and the queue goes on.
    h.manager.enqueueMembersInfoRequest(C);
    h.reply(PROC_GroupMembersInfo, replyOf({{"Members", QJsonArray{memberJson("x")}}}));
    QVERIFY(h.membersUpdates.isEmpty());
    QCOMPARE(h.groupsSent(PROC_GroupMembersInfo), (QStringList{C, B, C}));
    h.reply(PROC_GroupMembersInfo, replyOf({{"Members", QJsonArray{memberJson("x")}}}));
    QCOMPARE(h.membersUpdates.size(), 1);
    QCOMPARE(h.manager.getMembers(C).keys(), QStringList{"x"});
}

void TestGroupManager::memberAddsAreRefreshedInOrder()
{
    Harness h;
    h.manager.startGroupAddMember(A, {"u1", "u2"});
    h.manager.startGroupAddAdmin(B, {"u3"});
    h.manager.startGroupAddMember(C, {"u4"});
    const auto adds = h.sentOf(PROC_GroupAddMember);
    QCOMPARE(adds.size(), 3);
    QCOMPARE(adds.at(0).value("Members").toArray(),
             (QJsonArray{QJsonObject{{"Username", "u1"}, {"Role", "MEMBER"}},
                         QJsonObject{{"Username", "u2"}, {"Role", "MEMBER"}}}));
    QCOMPARE(adds.at(1).value("Members").toArray(),
             (QJsonArray{QJsonObject{{"Username", "u3"}, {"Role", "ADMIN"}}}));
    // The first fails; the others are refreshed by their own replies.
    h.fail(PROC_GroupAddMember, 400);
    h.reply(PROC_GroupAddMember);
    QCOMPARE(h.groupsSent(PROC_GroupMembersInfo), QStringList{B});
    h.reply(PROC_GroupMembersInfo, replyOf({{"Members", QJsonArray{}}}));
    h.reply(PROC_GroupAddMember);
    QCOMPARE(h.groupsSent(PROC_GroupMembersInfo), (QStringList{B, C}));
    h.reply(PROC_GroupMembersInfo, replyOf({{"Members", QJsonArray{}}}));
    // A reply with nothing pending refreshes nothing.
    h.reply(PROC_GroupAddMember);
    QCOMPARE(h.groupsSent(PROC_GroupMembersInfo).size(), 2);

    // Two changes of A while its member list is being fetched: the list may
    // predate them, so it is fetched once more afterwards (and only once).
    h.manager.enqueueMembersInfoRequest(A);
    h.manager.startGroupAddMember(A, {"u5"});
    h.manager.startGroupRemoveMember(A, "u1");
    h.reply(PROC_GroupAddMember);
    h.reply(PROC_GroupRemoveMember);
    QCOMPARE(h.groupsSent(PROC_GroupMembersInfo), (QStringList{B, C, A}));
    h.reply(PROC_GroupMembersInfo, replyOf({{"Members", QJsonArray{}}}));
    QCOMPARE(h.groupsSent(PROC_GroupMembersInfo), (QStringList{B, C, A, A}));
    h.reply(PROC_GroupMembersInfo, replyOf({{"Members", QJsonArray{}}}));
    QCOMPARE(h.groupsSent(PROC_GroupMembersInfo).size(), 4);
}

void TestGroupManager::changesLeaveAndHistoryRemoval()
{
    auto harness = std::make_unique<Harness>();
    Harness& h = *harness;
    h.reply(PROC_UserList,
            replyOf({{"PrivateGroups", QJsonArray{groupJson(A), groupJson(B), groupJson(C)}}}));
    QVERIFY(h.manager.addMessagePair(groupMessage(A, "m1", 100, "u1"), false, false));
    h.clear();

    h.manager.startGroupRemoveMember(A, "u1");
    QCOMPARE(h.sentOf(PROC_GroupRemoveMember).first().value("MemberUsername").toString(),
             QString("u1"));
    h.fail(PROC_GroupRemoveMember, 500);
    h.reply(PROC_GroupRemoveMember);
    QVERIFY(h.sentOf(PROC_GroupMembersInfo).isEmpty());
    h.manager.startGroupRemoveMember(A, "u1");
    h.reply(PROC_GroupRemoveMember);
    QCOMPARE(h.groupsSent(PROC_GroupMembersInfo), QStringList{A});
    h.reply(PROC_GroupMembersInfo, replyOf({{"Members", QJsonArray{}}}));

    h.manager.startGroupChangeRole(B, "u2", GroupRole::ADMIN);
    QCOMPARE(h.sentOf(PROC_GroupChangeRole).first().value("MemberNewRole").toString(),
             QString("ADMIN"));
    h.reply(PROC_GroupChangeRole);
    QCOMPARE(h.groupsSent(PROC_GroupMembersInfo), (QStringList{A, B}));

    GroupInfo change(groupJson(A, "renamed"));
    h.manager.respondGroupChangeData(change);
    QCOMPARE(h.sentOf(PROC_GroupChangeData).first().value("GroupName").toString(),
             QString("renamed"));
    h.reply(PROC_GroupChangeData);
    GroupInfo info;
    QVERIFY(h.manager.getGroupInfo(A, &info));
    QCOMPARE(info.getName(), QString("renamed"));
    QCOMPARE(info.getLastMessage().getMessageId(), QString("m1"));
    QCOMPARE(h.answersOf(CMD_GroupGetData).last().value<GroupInfo>().getName(), QString("renamed"));

    // Leaving removes the group once the service confirms.
    h.manager.startGroupLeave(B);
    QVERIFY(h.manager.contains(B));
    h.reply(PROC_GroupLeave);
    QCOMPARE(h.removed, QStringList{B});
    QVERIFY(!h.manager.contains(B));
    h.reply(PROC_GroupLeave);
    QCOMPARE(h.removed.size(), 1);

    h.manager.removeHistory(A);
    QCOMPARE(h.removed, (QStringList{B, A}));
    QVERIFY(h.sentOf(PROC_GroupLeave).size() == 1);
    QCOMPARE(h.listed(), QStringList{C});
    h.manager.processReply(PROC_GroupData, replyOf({})); // nothing pending: harmless

    harness.reset();
    Harness restarted;
    QCOMPARE(restarted.listed(), QStringList{C});
    Chat probe;
    probe.setChatId(A, Chat::ChatMode_Stored);
    QVERIFY(probe.isEmpty());
}

void TestGroupManager::messagesNotificationsAndDuplicates()
{
    Harness h;
    h.reply(PROC_UserList, replyOf({{"PrivateGroups", QJsonArray{groupJson(A), groupJson(B)}}}));
    h.clear();
    QVERIFY(h.manager.storeArrivedMessage(groupMessage(A, "m1", 100, "u1")));
    QCOMPARE(h.notes.size(), 1);
    QCOMPARE(h.notes.first().getTitle(), QString("Friends"));
    QCOMPARE(h.answersOf(CMD_MessagePairAdded).size(), 1);
    QCOMPARE(h.answersOf(CMD_GroupLastMessageChanged).size(), 1);

    QVERIFY(!h.manager.storeArrivedMessage(groupMessage(A, "m1", 100, "u1")));
    QCOMPARE(h.answersOf(CMD_MessagePairAdded).size(), 1);
    QCOMPARE(h.notes.size(), 1);

    // The user's own message from another device: kept, seen, no notification.
    QVERIFY(h.manager.storeArrivedMessage(groupMessage(A, "m2", 200, Me)));
    QCOMPARE(h.notes.size(), 1);
    Message confirmed;
    QVERIFY(h.manager.getLastMessage(A, &confirmed));
    QCOMPARE(confirmed.getState(), MessageBase::MsgState_Seen);

    // An older message is kept but is not the newest.
    QVERIFY(h.manager.storeArrivedMessage(groupMessage(A, "m0", 50, "u2")));
    QCOMPARE(h.answersOf(CMD_GroupLastMessageChanged).size(), 2);
    QCOMPARE(h.notes.size(), 2);

    // Muted: kept, not notified. Unknown group: dropped.
    h.manager.applyMuteUpdate(B, true);
    QVERIFY(h.manager.storeArrivedMessage(groupMessage(B, "b1", 100, "u1")));
    QCOMPARE(h.notes.size(), 2);
    QVERIFY(!h.manager.storeArrivedMessage(groupMessage("pri_nobody", "x", 100, "u1")));

    // A reply carries the message it answers.
    Message reply = groupMessage(A, "r1", 300, "u2");
    reply.setReplyOnMessageId("m1");
    QVERIFY(reply.isReply());
    QVERIFY(h.manager.storeArrivedMessage(reply));
    QCOMPARE(h.answersOf(CMD_MessagePairAdded)
                 .last()
                 .value<MessagePair>()
                 .getReplyMessage()
                 .getMessageId(),
             QString("m1"));

    // The user's own message: stored, then taken by the server (sent; its
    // room's copy makes it seen, which a later count does not undo).
    Message own = groupMessage(A, "o1", 400, Me);
    own.setState(MessageBase::MsgState_NotSent);
    QVERIFY(h.manager.storeOwnMessage(own));
    QCOMPARE(h.manager.confirmSent(own), MessageBase::MsgState_Sent);
    QCOMPARE(h.manager.changeMessageStatesToSeen(A, {"o1"}), QStringList{"o1"});
    QCOMPARE(h.manager.confirmSent(own), MessageBase::MsgState_Draft);
    Message stored;
    QVERIFY(h.manager.getLastMessage(A, &stored));
    QCOMPARE(stored.getState(), MessageBase::MsgState_Seen);
    QCOMPARE(h.manager.confirmSent(groupMessage("pri_nobody", "o2", 1, Me)),
             MessageBase::MsgState_Draft);
}

void TestGroupManager::aCopiedMessageIdTakesNoPlaceOfTheFirst_data()
{
    QTest::addColumn<int>("procedure");
    QTest::newRow("missed messages") << int(PROC_GroupNewMessages);
    QTest::newRow("archive") << int(PROC_GroupArchive);
}

void TestGroupManager::aCopiedMessageIdTakesNoPlaceOfTheFirst()
{
    // A member who sends another's message id again, with an earlier time
    // and his own text, takes no place of that message for a member who
    // was away: of the copies one answer brings, the service's record holds
    // the first said first.
    QFETCH(int, procedure);
    Harness h;
    h.reply(PROC_UserList, replyOf({{"PrivateGroups", QJsonArray{groupJson(A)}}}));
    h.manager.xmppChatClientConnected(1234);
    h.clear();
    h.reply(Procedure(procedure),
            stanzaReply({roomMessage(A, "u1", "x1", 600000),
                         stanza("u2@chat.test/desktop", A + "@conference.chat.test", "x1",
                                textBodies("not what u1 said", 100))}));
    Message stored;
    QVERIFY(h.manager.storedMessage(A, "x1", &stored));
    QCOMPARE(stored.getUserId(), QString("u1"));
    QCOMPARE(stored.getMessageBody(), QString("text x1"));
    QCOMPARE(h.answersOf(CMD_MessagePairAdded).size(), 1);
}

void TestGroupManager::controlMessages_data()
{
    QTest::addColumn<int>("minor");
    QTest::addColumn<QJsonObject>("fields");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QString>("membersAsked");
    QTest::addColumn<QString>("dataAsked");
    QTest::addColumn<bool>("listAsked");
    // A member who left is shown as having left, and the members are asked
    // again (before, the notice was dropped and nobody saw that they left).
    QTest::newRow("leave other") << int(MessageBase::MsgMinorType_GroupLeave)
                                 << QJsonObject{{"CHANGE_USER_ID", "u9"}} << true << A << A
                                 << false;
    QTest::newRow("leave me") << int(MessageBase::MsgMinorType_GroupLeave)
                              << QJsonObject{{"CHANGE_USER_ID", Me}} << true << ""
                              << "" << true;
    QTest::newRow("created") << int(MessageBase::MsgMinorType_GroupCreated) << QJsonObject{}
                             << false << ""
                             << "" << false;
    QTest::newRow("remove other") << int(MessageBase::MsgMinorType_GroupRemove)
                                  << QJsonObject{{"REMOVED_USER_ID", "u9"}} << true << A << A
                                  << false;
    QTest::newRow("remove me") << int(MessageBase::MsgMinorType_GroupRemove)
                               << QJsonObject{{"REMOVED_USER_ID", Me}} << true << ""
                               << "" << true;
    QTest::newRow("join") << int(MessageBase::MsgMinorType_GroupJoin) << QJsonObject{} << true << A
                          << A << false;
    QTest::newRow("change role") << int(MessageBase::MsgMinorType_GroupChangeRole)
                                 << QJsonObject{{"USER_ROLE", "ADMIN"}, {"CHANGED_USER_ID", "u2"}}
                                 << true << A << A << false;
    QTest::newRow("change metadata") << int(MessageBase::MsgMinorType_GroupChangeMetadata)
                                     << QJsonObject{} << true << "" << A << false;
    QTest::newRow("seen is not for groups")
        << int(MessageBase::MsgMinorType_Seen) << QJsonObject{} << false << ""
        << "" << false;
}

void TestGroupManager::controlMessages()
{
    QFETCH(int, minor);
    QFETCH(QJsonObject, fields);
    QFETCH(bool, kept);
    QFETCH(QString, membersAsked);
    QFETCH(QString, dataAsked);
    QFETCH(bool, listAsked);
    Harness h;
    h.reply(PROC_UserList, replyOf({{"PrivateGroups", QJsonArray{groupJson(A)}}}));
    h.clear();
    const Message control =
        controlMessage(A, "c1", MessageBase::MsgMinorType(minor), "boss", fields);
    h.manager.applyControlMessage(control);
    // Created is kept but handled no further; only kinds with an effect
    // reach the store through this path.
    QCOMPARE(h.answersOf(CMD_MessagePairAdded).size(), kept ? 1 : 0);
    QCOMPARE(h.groupsSent(PROC_GroupMembersInfo),
             membersAsked.isEmpty() ? QStringList() : QStringList{membersAsked});
    QCOMPARE(h.groupsSent(PROC_GroupData),
             dataAsked.isEmpty() ? QStringList() : QStringList{dataAsked});
    QCOMPARE(h.sentOf(PROC_UserList).size(), listAsked ? 1 : 0);
    // Nothing changes before the service answers.
    GroupInfo info;
    QVERIFY(h.manager.getGroupInfo(A, &info));
    QVERIFY(!info.getRemoved());
    QVERIFY(h.answersOf(CMD_GroupGetData).isEmpty());

    // Kinds that are kept arrive through the message path too.
    const bool storable = minor >= MessageBase::MsgMinorType_GroupLeave &&
                          minor <= MessageBase::MsgMinorType_GroupCreated;
    h.clear();
    QCOMPARE(
        h.manager.addMessagePair(
            controlMessage(A, "c2", MessageBase::MsgMinorType(minor), "boss", fields), false, true),
        storable);
}

void TestGroupManager::editsOnlyByTheirAuthor()
{
    Harness h;
    h.reply(PROC_UserList, replyOf({{"PrivateGroups", QJsonArray{groupJson(A)}}}));
    QVERIFY(h.manager.storeArrivedMessage(groupMessage(A, "m1", 100, "u1")));
    h.clear();
    const auto edit = [](const QString& sender, const QString& target) {
        return controlMessage(A, "e-" + sender, MessageBase::MsgMinorType_EditMessage, sender,
                              {{"EDITED_TEXT", "fixed <b>"},
                               {"UPDATE_TIMESTAMP", "500"},
                               {"SECONDARY_MESSAGE_ID", target}});
    };
    h.manager.processControlMessage(edit("u2", "m1"));
    h.manager.processControlMessage(edit("u1", "missing"));
    QVERIFY(h.answers.isEmpty());
    h.manager.processControlMessage(edit("u1", "m1"));
    QCOMPARE(h.answersOf(CMD_MessageEdited).size(), 1);
    Message edited = h.answersOf(CMD_MessageEdited).first().value<Message>();
    QVERIFY(edited.getMessageBody().startsWith("fixed &lt;b&gt;"));
    QVERIFY(h.answersOf(CMD_MessagePairAdded).isEmpty());
}

void TestGroupManager::readStaysReadAcrossRestart_data()
{
    // What arrives in the group, oldest first: "m" a member's text, "r" a
    // rename, "j" a join, "o" the user's own text.
    QTest::addColumn<QString>("arrivals");
    QTest::addColumn<int>("unread");
    QTest::newRow("a rename") << "r" << 1;
    QTest::newRow("a text, then a rename") << "mr" << 2;
    QTest::newRow("a rename, then a text") << "rm" << 2;
    QTest::newRow("two notices") << "jr" << 2;
    QTest::newRow("a notice below one's own text") << "mro" << 0;
}

void TestGroupManager::readStaysReadAcrossRestart()
{
    QFETCH(QString, arrivals);
    QFETCH(int, unread);
    const auto unreadOf = [](Harness& h) {
        GroupInfo info;
        return h.manager.getGroupInfo(A, &info) ? info.getUnreadCount() : -1;
    };
    {
        Harness h;
        h.reply(PROC_UserList, replyOf({{"PrivateGroups", QJsonArray{groupJson(A)}}}));
        qint64 time = 100;
        for (const QChar kind : arrivals) {
            const QString id = QStringLiteral("x%1").arg(time);
            if (kind == 'm') {
                QVERIFY(h.manager.storeArrivedMessage(groupMessage(A, id, time, "u2")));
            } else if (kind == 'o') {
                Message own = groupMessage(A, id, time, Me);
                own.setState(MessageBase::MsgState_NotSent);
                QVERIFY(h.manager.storeOwnMessage(own));
                QCOMPARE(h.manager.confirmSent(own), MessageBase::MsgState_Sent);
            } else {
                const auto minor = kind == 'r' ? MessageBase::MsgMinorType_GroupChangeMetadata
                                               : MessageBase::MsgMinorType_GroupJoin;
                h.manager.applyControlMessage(controlMessage(A, id, minor, "u2", {}, time));
            }
            time += 100;
        }
        QCOMPARE(unreadOf(h), unread);
        // The user reads the group: nothing in it is unread any more, and
        // the store says so.
        h.manager.markSeen(A, nullptr);
        QCOMPARE(unreadOf(h), 0);
    }
    Harness restarted;
    QCOMPARE(unreadOf(restarted), 0);
    QCOMPARE(restarted.manager.getGroupListSorted().value(0).getUnreadCount(), 0);
}

void TestGroupManager::replayedHistoryIsOnlyAHint()
{
    Harness h;
    h.reply(PROC_UserList, replyOf({{"PrivateGroups", QJsonArray{groupJson(A), groupJson(B)}}}));
    QVERIFY(h.manager.storeArrivedMessage(groupMessage(A, "known", 400000, "u1")));
    const qint64 marker = h.manager.getLastTimeNMCalled();
    h.clear();
    // Replayed history is neither kept nor shown nor notified, whoever it
    // names as its author, and a removal in it only makes the service be asked.
    Message forged = groupMessage(A, "forged", 500000, Me);
    forged.setUserId(QString());
    h.manager.processRoomHistory(forged);
    h.manager.processRoomHistory(groupMessage(A, "known", 400000, QString()));
    h.manager.processRoomHistory(controlMessage(A, "rm", MessageBase::MsgMinorType_GroupRemove,
                                                QString(), {{"REMOVED_USER_ID", Me}}));
    h.manager.processRoomHistory(groupMessage("pri_unknown", "x", 1, QString()));
    QVERIFY(h.answers.isEmpty());
    QVERIFY(h.notes.isEmpty());
    QCOMPARE(h.sentOf(PROC_UserList).size(), 1);
    Message stored;
    QVERIFY(!h.manager.getLastMessage(A, &stored) || stored.getMessageId() == "known");
    // A message the store lacks is fetched from the service's record of the
    // room, with the rooms entered meanwhile, in one request.
    h.manager.roomEntered(B);
    QTRY_COMPARE(h.sentOf(PROC_GroupNewMessages).size(), 1);
    const auto inputs = h.sentOf(PROC_GroupNewMessages).first();
    QJsonArray ids = inputs.value("GroupJID").toArray();
    QCOMPARE(ids.size(), 2);
    QVERIFY(ids.contains(A) && ids.contains(B));
    QVERIFY(inputs.value("MessageTimestampMilliSecond").toString().toLongLong() <=
            400000 - GroupManager::kNewMessagesMarginMs + 1);
    // The answer for some rooms does not move the start of the next request
    // for all groups.
    h.manager.processReply(PROC_GroupNewMessages,
                           stanzaReply({roomMessage(A, "u3", "forged", 500000)}, true));
    QCOMPARE(h.manager.getLastTimeNMCalled(), marker);
    QVERIFY(h.manager.getLastMessage(A, &stored));
    QCOMPARE(stored.getMessageId(), QString("forged"));
    QCOMPARE(stored.getUserId(), QString("u3"));
}

void TestGroupManager::roomsEnteredDuringTheCatchUpAreAskedOnlyForWhatItMissed()
{
    Harness h;
    h.reply(PROC_UserList,
            replyOf({{"PrivateGroups", QJsonArray{groupJson(A), groupJson(B), groupJson(C)}}}));
    h.clear();
    h.manager.xmppChatClientConnected(1234);
    QCOMPARE(h.sentOf(PROC_GroupNewMessages).size(), 1);
    // The rooms let the user in and replay what they hold while the request
    // for all groups is on its way; B's b2 was said after the service
    // answered.
    for (const QString& id : {A, B, C})
        h.manager.roomEntered(id);
    h.manager.processRoomHistory(groupMessage(A, "a1", 500000, QString()));
    h.manager.processRoomHistory(groupMessage(B, "b1", 500000, QString()));
    h.manager.processRoomHistory(groupMessage(B, "b2", 600000, QString()));
    QTest::qWait(3 * GroupManager::kRoomFetchDelayMs);
    QCOMPARE(h.sentOf(PROC_GroupNewMessages).size(), 1);
    h.reply(PROC_GroupNewMessages,
            stanzaReply({roomMessage(A, "u1", "a1", 500000), roomMessage(B, "u1", "b1", 500000)}));
    // Only B is asked for again, for what the answer lacked.
    QTRY_COMPARE(h.sentOf(PROC_GroupNewMessages).size(), 2);
    QCOMPARE(h.sentOf(PROC_GroupNewMessages).last().value("GroupJID").toArray(), QJsonArray{B});
    QTest::qWait(3 * GroupManager::kRoomFetchDelayMs);
    QCOMPARE(h.sentOf(PROC_GroupNewMessages).size(), 2);
    // A request for all groups that fails leaves what its rooms replayed to
    // be asked for.
    h.reply(PROC_GroupNewMessages, replyOf({}));
    h.clear();
    h.manager.xmppChatClientConnected(1234);
    h.manager.processRoomHistory(groupMessage(C, "c1", 700000, QString()));
    h.fail(PROC_GroupNewMessages);
    QTRY_COMPARE(h.sentOf(PROC_GroupNewMessages).size(), 2);
    QCOMPARE(h.sentOf(PROC_GroupNewMessages).last().value("GroupJID").toArray(), QJsonArray{C});
}

// The names of the files under the program's data folder: a store opened
// again starts a new log of its own.
QStringList dataFileNames()
{
    QStringList names;
    QDirIterator it(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation), QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names.append(it.next());
    names.sort();
    return names;
}

void TestGroupManager::messagesBroughtAgainOpenNoClosedStore()
{
    // A start brings the same messages up to three times: in the answer for
    // all groups, in each room's replay and in the answers for the rooms
    // the room keeper vouches for. What this connection found in or put
    // into a store is not looked for there again, whose store was closed
    // meanwhile (one group's store stays open here); a new message, or the
    // same id in another group, is still stored and shown.
    const int limit = QLevelDB::idleOpenLimit();
    QLevelDB::setIdleOpenLimit(1);
    Harness h;
    h.reply(PROC_UserList,
            replyOf({{"PrivateGroups", QJsonArray{groupJson(A), groupJson(B), groupJson(C)}}}));
    h.manager.xmppChatClientConnected(1234);
    const QStringList said{roomMessage(A, "u1", "a1", 500000), roomMessage(B, "u2", "b1", 510000),
                           roomMessage(C, "u1", "c1", 520000)};
    h.reply(PROC_GroupNewMessages, stanzaReply(said));
    QCOMPARE(h.answersOf(CMD_MessagePairAdded).size(), 3);
    const QStringList files = dataFileNames();
    h.clear();
    h.manager.processRoomHistory(groupMessage(A, "a1", 500000, QString()));
    h.manager.processRoomHistory(groupMessage(B, "b1", 510000, QString()));
    for (const QString& id : {A, B, C})
        h.manager.roomRecordComplete(id, 400000);
    QTRY_COMPARE(h.sentOf(PROC_GroupNewMessages).size(), 1);
    h.reply(PROC_GroupNewMessages, stanzaReply(said));
    QCOMPARE(h.answersOf(CMD_MessagePairAdded).size(), 0);
    QCOMPARE(dataFileNames(), files);

    h.reply(PROC_GroupNewMessages,
            stanzaReply({roomMessage(B, "u2", "a1", 530000), roomMessage(A, "u1", "a2", 540000)}));
    QStringList added;
    for (const QVariant& pair : h.answersOf(CMD_MessagePairAdded)) {
        const Message m = pair.value<MessagePair>().getMessage();
        added.append(m.getChatId() + " " + m.getMessageId());
    }
    QCOMPARE(added, (QStringList{B + " a1", A + " a2"}));
    Message last;
    QVERIFY(h.manager.getLastMessage(B, &last));
    QCOMPARE(last.getMessageId(), QString("a1"));
    QLevelDB::setIdleOpenLimit(limit);
}

// Flips a byte in the middle of the largest record of the store's log (all
// records in its first block), as a failing disk would: the record no longer
// checks and the repair at the next open drops it.
bool damageLargestLogRecord(const QString& folder)
{
    const QStringList logs = QDir(folder).entryList({QStringLiteral("*.log")}, QDir::Files);
    if (logs.size() != 1)
        return false;
    QFile file(folder + QLatin1Char('/') + logs.first());
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    int largest = -1;
    int largestSize = 0;
    for (int at = 0; at + 7 <= bytes.size();) {
        const int size = quint8(bytes[at + 4]) | quint8(bytes[at + 5]) << 8;
        if (size == 0 || at + 7 + size > bytes.size())
            break;
        if (size > largestSize) {
            largest = at + 7;
            largestSize = size;
        }
        at += 7 + size;
    }
    if (largest < 0)
        return false;
    const int at = largest + largestSize / 2;
    bytes[at] = char(bytes[at] ^ 0x5a);
    return file.seek(0) && file.write(bytes) == bytes.size();
}

void TestGroupManager::aStoreRepairedMeanwhileIsLookedAtAgain()
{
    // A group's store closed meanwhile is found damaged when it opens again
    // and is repaired without a message this connection had put into it:
    // that message, brought again by the service, is stored again rather
    // than taken as held.
    const QString folder = DataBase::pathForName(Chat::storeName(A));
    const auto removeCopies = [folder] {
        const QFileInfo info(folder);
        for (const QFileInfo& left : info.dir().entryInfoList({info.fileName() + ".*"})) {
            if (left.isDir())
                QDir(left.filePath()).removeRecursively();
            else
                QFile::remove(left.filePath());
        }
        QDir(folder + "/lost").removeRecursively();
    };
    removeCopies();
    const int limit = QLevelDB::idleOpenLimit();
    QLevelDB::setIdleOpenLimit(1);
    const auto restore = qScopeGuard([limit, removeCopies] {
        QLevelDB::setIdleOpenLimit(limit);
        removeCopies();
    });
    Harness h;
    h.reply(PROC_UserList, replyOf({{"PrivateGroups", QJsonArray{groupJson(A), groupJson(B)}}}));
    h.manager.xmppChatClientConnected(1234);
    h.reply(PROC_GroupNewMessages,
            stanzaReply({roomMessage(A, "u1", "a1", 500000), roomMessage(B, "u2", "b1", 510000)}));
    QCOMPARE(h.answersOf(CMD_MessagePairAdded).size(), 2);
    // Only B's store is open now: the record of a1 in A's log is damaged.
    QVERIFY(damageLargestLogRecord(folder));
    h.reply(PROC_GroupNewMessages, stanzaReply({roomMessage(A, "u1", "a2", 520000)}));
    const Message a1 = groupMessage(A, "a1", 500000, "u1");
    QVERIFY(h.manager.historyStore(A)->messageExists(groupMessage(A, "a2", 520000, "u1")));
    QVERIFY(!h.manager.historyStore(A)->messageExists(a1));

    h.clear();
    h.manager.roomRecordComplete(A, 400000);
    QTRY_COMPARE(h.sentOf(PROC_GroupNewMessages).size(), 1);
    h.reply(PROC_GroupNewMessages,
            stanzaReply({roomMessage(A, "u1", "a1", 500000), roomMessage(A, "u1", "a2", 520000)}));
    QVERIFY(h.manager.historyStore(A)->messageExists(a1));
}

void TestGroupManager::roomsAreAskedForOnceTheLastIsIn()
{
    // The rooms' entries and the keeper's word gathered at a start are
    // asked for in one request as soon as the last room of the user's
    // groups is in, with nothing left to wait for; a room that is not in
    // lets the gathering run its time.
    Harness h;
    h.reply(PROC_UserList,
            replyOf({{"PrivateGroups", QJsonArray{groupJson(A), groupJson(B), groupJson(C)}}}));
    QVERIFY(h.manager.storeArrivedMessage(groupMessage(A, "a1", 9000000, "u1")));
    for (int start = 0; start < 2; ++start) {
        h.clear();
        h.manager.xmppChatClientConnected(1234);
        h.reply(PROC_GroupNewMessages, replyOf({}));
        const QStringList entering = start == 0 ? AllGroups.mid(0, 3) : AllGroups.mid(0, 2);
        for (const QString& id : entering) {
            h.manager.roomRecordComplete(id, 8000000);
            h.manager.roomEntered(id);
        }
        if (start == 0) {
            QCOMPARE(h.sentOf(PROC_GroupNewMessages).size(), 2);
        } else {
            QCOMPARE(h.sentOf(PROC_GroupNewMessages).size(), 1);
            QTRY_COMPARE(h.sentOf(PROC_GroupNewMessages).size(), 2);
        }
        const auto asked = h.sentOf(PROC_GroupNewMessages).last();
        QStringList ids;
        for (const QJsonValue& id : asked.value("GroupJID").toArray())
            ids.append(id.toString());
        ids.sort();
        QCOMPARE(ids, entering);
        QCOMPARE(asked.value("MessageTimestampMilliSecond").toString(),
                 QString::number(8000000 - GroupManager::kNewMessagesMarginMs));
        h.reply(PROC_GroupNewMessages, replyOf({}));
        QTest::qWait(2 * GroupManager::kRoomFetchDelayMs);
        QCOMPARE(h.sentOf(PROC_GroupNewMessages).size(), 2);
    }
}

void TestGroupManager::whatComesAfterTheLastRoomIsStillAskedFor()
{
    // The rooms awaited at the start are in and asked for at once; what
    // comes after them is still asked for: the last room's replay (which
    // follows its entry), and the room of a group the user was added to
    // during the start.
    Harness h;
    h.reply(PROC_UserList, replyOf({{"PrivateGroups", QJsonArray{groupJson(A), groupJson(B)}}}));
    h.manager.xmppChatClientConnected(1234);
    h.reply(PROC_GroupNewMessages, replyOf({}));
    h.reply(PROC_UserList,
            replyOf({{"PrivateGroups", QJsonArray{groupJson(A), groupJson(B), groupJson(C)}}}));
    h.clear();
    h.manager.roomEntered(A);
    h.manager.roomEntered(B);
    QCOMPARE(h.sentOf(PROC_GroupNewMessages).size(), 1);
    h.reply(PROC_GroupNewMessages, replyOf({}));
    h.manager.processRoomHistory(groupMessage(B, "b9", 9000000, QString()));
    h.manager.roomEntered(C);
    h.manager.processRoomHistory(groupMessage(C, "c9", 9100000, QString()));
    QTRY_COMPARE(h.sentOf(PROC_GroupNewMessages).size(), 2);
    QStringList ids;
    for (const QJsonValue& id : h.sentOf(PROC_GroupNewMessages).last().value("GroupJID").toArray())
        ids.append(id.toString());
    ids.sort();
    QCOMPARE(ids, (QStringList{B, C}));
    h.reply(PROC_GroupNewMessages, stanzaReply({roomMessage(B, "u1", "b9", 9000000),
                                                roomMessage(C, "u2", "c9", 9100000)}));
    Message stored;
    QVERIFY(h.manager.storedMessage(B, "b9", &stored));
    QVERIFY(h.manager.storedMessage(C, "c9", &stored));
}

void TestGroupManager::keepersWordOnlyMakesTheServiceBeAsked()
{
    Harness h;
    h.reply(PROC_UserList, replyOf({{"PrivateGroups", QJsonArray{groupJson(A)}}}));
    QVERIFY(h.manager.storeArrivedMessage(groupMessage(A, "newest", 10000000, "u1")));
    const auto asked = [&h](qint64 since, const QString& groupId) {
        h.clear();
        h.manager.roomRecordComplete(groupId, since);
        QTest::qWait(3 * GroupManager::kRoomFetchDelayMs);
        const auto sent = h.sentOf(PROC_GroupNewMessages);
        // Answered in the order sent, with nothing new.
        for (int i = 0; i < sent.size(); ++i)
            h.reply(PROC_GroupNewMessages, replyOf({}));
        return sent;
    };
    // A group that is not the user's asks nothing.
    QVERIFY(asked(5, QStringLiteral("pri_unknown")).isEmpty());
    // The group's messages since the keeper's time, or since the newest one
    // stored when that is earlier, with the margin.
    auto sent = asked(2000000, A);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().value("GroupJID").toArray(), QJsonArray{A});
    QCOMPARE(sent.first().value("MessageTimestampMilliSecond").toString(),
             QString::number(2000000 - GroupManager::kNewMessagesMarginMs));
    sent = asked(20000000, A);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().value("MessageTimestampMilliSecond").toString(),
             QString::number(10000000 - GroupManager::kNewMessagesMarginMs));

    // A request for all groups that failed goes again, from where it asked.
    h.manager.xmppChatClientConnected(1234);
    h.fail(PROC_GroupNewMessages);
    sent = asked(2000000, A);
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.first().value("GroupJID").toArray(), QJsonArray());
    QCOMPARE(sent.first().value("MessageTimestampMilliSecond").toString(), QString("1234"));
    QCOMPARE(sent.last().value("GroupJID").toArray(), QJsonArray{A});
    // Once, and not after a request for all groups was answered.
    QCOMPARE(asked(2000000, A).size(), 1);
    h.manager.xmppChatClientConnected(1234);
    h.fail(PROC_GroupNewMessages);
    h.manager.xmppChatClientConnected(1234);
    h.reply(PROC_GroupNewMessages, replyOf({}));
    QCOMPARE(asked(2000000, A).size(), 1);
}

void TestGroupManager::noticesInTheServicesRecordAreOnlyHints()
{
    // The service's record of a room holds what its members said there: a
    // member's notice in it, among the missed messages or on a history page,
    // is neither kept nor shown nor made the group's newest; it only makes
    // the service be asked about the group.
    Harness h;
    h.reply(PROC_UserList, replyOf({{"PrivateGroups", QJsonArray{groupJson(A)}}}));
    h.clear();
    const auto notice = [](const QString& id, const QString& kind, const Bodies& fields) {
        Bodies bodies{{"", "forged"},
                      {"MAJOR_TYPE", "CONTROL_MESSAGE"},
                      {"MINOR_TYPE", kind},
                      {"JID", A},
                      {"SEND_TIME_IN_GMT", "600000"}};
        bodies << fields;
        return stanza("u3@chat.test/desktop", A + "@conference.chat.test", id, bodies);
    };
    h.manager.processReply(
        PROC_GroupNewMessages,
        stanzaReply({roomMessage(A, "u3", "said", 500000),
                     notice("rm", "GROUP_REMOVE", {{"REMOVED_USER_ID", "u1"}}),
                     notice("role", "GROUP_CHANGE_ROLE", {{"CHANGE_USER_ID", "u3"}}),
                     notice("left", "GROUP_LEAVE", {})}));
    QCOMPARE(h.answersOf(CMD_MessagePairAdded).size(), 1);
    for (const QVariant& last : h.answersOf(CMD_GroupLastMessageChanged))
        QCOMPARE(last.value<Message>().getMessageId(), QString("said"));
    QCOMPARE(h.groupsSent(PROC_GroupMembersInfo), QStringList{A});
    Message last;
    QVERIFY(h.manager.getLastMessage(A, &last));
    QCOMPARE(last.getMessageId(), QString("said"));

    // A fetch from the record (a history page or the newest of a group):
    // its notices are left out.
    h.clear();
    h.manager.answerHistory(MessageRequest(A, QString(), 20, MessageBase::MsgMajorType_GroupChat));
    h.manager.processReply(PROC_GroupArchive, stanzaReply({roomMessage(A, "u2", "older", 100),
                                                           notice("oldrm", "GROUP_REMOVE",
                                                                  {{"REMOVED_USER_ID", "u1"}})}));
    for (const QVariant& pair : h.answersOf(CMD_MessagePairAdded))
        QCOMPARE(pair.value<MessagePair>().getMessage().getMessageId(), QString("older"));
    // Newer than anything kept, the notice would be the group's newest.
    QVERIFY(h.manager.getLastMessage(A, &last));
    QCOMPARE(last.getMessageId(), QString("said"));
}

void TestGroupManager::missedMessagesSinceRequestTime()
{
    Harness h;
    h.reply(PROC_UserList, replyOf({{"PrivateGroups", QJsonArray{groupJson(A)}}}));
    h.clear();
    h.manager.xmppChatClientConnected(1234);
    auto inputs = h.sentOf(PROC_GroupNewMessages).first();
    QCOMPARE(inputs.value("MessageTimestampMilliSecond").toString(), QString("1234"));
    QCOMPARE(inputs.value("GroupJID").toArray(), QJsonArray());
    const qint64 requested = QDateTime::currentMSecsSinceEpoch();

    const QString own = roomMessage(A, Me, "own", 150);
    h.manager.processReply(
        PROC_GroupNewMessages,
        stanzaReply({roomMessage(A, "u1", "late", 300), own, roomMessage(A, "u2", "early", 100),
                     "<bad/>", roomMessage("pri_unknown", "u1", "x", 5)},
                    true));
    // The next request starts before this one was sent, not when it was answered.
    const qint64 since = h.manager.getLastTimeNMCalled();
    QVERIFY(since <= requested - GroupManager::kNewMessagesMarginMs);
    QVERIFY(since >= requested - GroupManager::kNewMessagesMarginMs - 60000);
    QList<QString> order;
    for (const QVariant& v : h.answersOf(CMD_MessagePairAdded))
        order.append(v.value<MessagePair>().getMessage().getMessageId());
    QCOMPARE(order, (QList<QString>{"early", "own", "late"}));
    QVERIFY(h.notes.isEmpty());
    // The user's own message is read, and with it what came before.
    QStringList seen;
    for (const QVariant& v : h.answersOf(CMD_MessageStateChange))
        seen.append(v.value<MessageState>().getMessageId());
    QVERIFY(seen.contains("own"));
    QVERIFY(!seen.contains("late"));

    h.clear();
    h.manager.xmppChatClientConnected(999999);
    inputs = h.sentOf(PROC_GroupNewMessages).first();
    QCOMPARE(inputs.value("MessageTimestampMilliSecond").toString(), QString::number(since));
    // A failed request leaves the time where it was; a reply without messages moves it.
    h.fail(PROC_GroupNewMessages);
    QCOMPARE(h.manager.getLastTimeNMCalled(), since);
    // On a fast machine all of the above fits in one millisecond; let the clock move.
    QTest::qSleep(5);
    h.manager.xmppChatClientConnected(999999);
    h.reply(PROC_GroupNewMessages, replyOf({}));
    QVERIFY(h.manager.getLastTimeNMCalled() > since);
}

void TestGroupManager::catchUpMarkWaitsForUnstoredMessages()
{
    // The stores on a small disk of their own that runs full.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    SmallDisk small;
    QString why;
    if (!small.mount(data, "4m", &why))
        QSKIP(qPrintable(why));
    const QString filler = data + QStringLiteral("/filler");
    Harness h;
    h.reply(PROC_UserList, replyOf({{"PrivateGroups", QJsonArray{groupJson(A)}}}));
    h.manager.xmppChatClientConnected(1234);
    h.reply(PROC_GroupNewMessages, replyOf({}));
    const qint64 mark = h.manager.getLastTimeNMCalled();
    QVERIFY(mark > 1234);
    h.clear();

    QVERIFY(SmallDisk::fill(filler));
    QTest::qSleep(5);
    h.manager.xmppChatClientConnected(999999);
    QCOMPARE(h.sentOf(PROC_GroupNewMessages).size(), 1);
    QStringList stanzas, ids;
    for (int i = 0; i < 200; ++i) {
        ids << QStringLiteral("full%1").arg(i, 3, 10, QLatin1Char('0'));
        stanzas << roomMessage(A, "u1", ids.last(), 500000 + i);
    }
    const DataBase::WriteOutcome outcome =
        DataBase::outcomeOf([&] { h.reply(PROC_GroupNewMessages, stanzaReply(stanzas)); });
    QVERIFY2(!outcome.written, "the disk took every message");
    // The mark stays before what was not stored.
    QCOMPARE(h.manager.getLastTimeNMCalled(), mark);

    // Space comes back: the same time is asked again, and what comes is kept.
    QFile::remove(filler);
    QTRY_COMPARE_WITH_TIMEOUT(h.sentOf(PROC_GroupNewMessages).size(), 2, 10000);
    QCOMPARE(h.sentOf(PROC_GroupNewMessages).last().value("MessageTimestampMilliSecond"),
             QJsonValue(QString::number(mark)));
    h.reply(PROC_GroupNewMessages, stanzaReply(stanzas));
    QVERIFY(h.manager.getLastTimeNMCalled() > mark);
    // Every message was shown once: stored the first time or the second.
    QStringList added;
    for (const QVariant& v : h.answersOf(CMD_MessagePairAdded))
        added.append(v.value<MessagePair>().getMessage().getMessageId());
    std::sort(added.begin(), added.end());
    QCOMPARE(added, ids);
}

void TestGroupManager::historyPages()
{
    Harness h;
    h.reply(PROC_UserList, replyOf({{"PrivateGroups", QJsonArray{groupJson(A), groupJson(B)}}}));
    // Both new groups asked for their archives; what those replies bring is
    // kept and shown, and the room's copy that comes later is not shown again.
    h.clear();
    h.reply(PROC_GroupArchive, stanzaReply({roomMessage(A, "u1", "a-archived", 10)}));
    h.reply(PROC_GroupArchive, stanzaReply({}));
    QCOMPARE(h.answersOf(CMD_MessagePairAdded).size(), 1);
    QCOMPARE(
        h.answersOf(CMD_MessagePairAdded).first().value<MessagePair>().getMessage().getMessageId(),
        QString("a-archived"));
    Message live = groupMessage(A, "a-archived", 10, "u1");
    QVERIFY(!h.manager.storeArrivedMessage(live));
    QCOMPARE(h.answersOf(CMD_MessagePairAdded).size(), 1);
    for (int i = 1; i <= 20; ++i)
        QVERIFY(h.manager.addMessagePair(
            groupMessage(A, QString("m%1").arg(i, 2, 10, QChar('0')), 100 + i, "u1"), false,
            false));
    QVERIFY(h.manager.addMessagePair(groupMessage(B, "b1", 100, "u1"), false, false));
    QVERIFY(h.manager.addMessagePair(groupMessage(B, "b2", 200, "u1"), false, false));
    h.clear();

    // A full page from the store, no archive.
    const auto group = MessageBase::MsgMajorType_GroupChat;
    h.manager.answerHistory(MessageRequest(A, "", 20, group));
    QCOMPARE(h.laterPages.size(), 1);
    QCOMPARE(h.laterPages.last().getMsgs().size(), 20);
    QCOMPARE(h.laterPages.last().getMsgs().first().getMessageId(), QString("m20"));
    QCOMPARE(h.laterPages.last().getOrder(), MessageReply::NewestFirst);
    QVERIFY(h.sentOf(PROC_GroupArchive).isEmpty());

    // A partial newest page: what is stored at once, the rest from the archive
    // before the oldest message read.
    h.manager.answerHistory(MessageRequest(B, "", 5, group));
    QCOMPARE(h.laterPages.size(), 2);
    QCOMPARE(idsOf(h.laterPages.last().getMsgs()), (QStringList{"b2", "b1"}));
    auto inputs = h.sentOf(PROC_GroupArchive).first();
    QCOMPARE(inputs.value("MessageID").toString(), QString("b1"));
    QCOMPARE(inputs.value("Count").toString(), QString("50"));

    // Two more requests while that fetch is out: each waits its turn and is
    // served, in order, once the archive has answered.
    h.manager.answerHistory(MessageRequest(A, "m10", 5, group));
    h.manager.answerHistory(MessageRequest(A, "m05", 3, group));
    QCOMPARE(h.laterPages.size(), 2);
    h.reply(PROC_GroupArchive,
            stanzaReply({roomMessage(B, "u1", "b0", 50), roomMessage(B, "u2", "b-1", 40)}, true));
    QCOMPARE(h.laterPages.size(), 5);
    QCOMPARE(h.laterPages.at(2).getRequest().getChatId(), B);
    QCOMPARE(idsOf(h.laterPages.at(2).getMsgs()), (QStringList{"b2", "b1", "b0", "b-1"}));
    QCOMPARE(h.laterPages.at(3).getRequest().getMessageId(), QString("m10"));
    QCOMPARE(idsOf(h.laterPages.at(3).getMsgs()), (QStringList{"m09", "m08", "m07", "m06", "m05"}));
    QCOMPARE(h.laterPages.at(4).getRequest().getMessageId(), QString("m05"));
    QCOMPARE(idsOf(h.laterPages.at(4).getMsgs()), (QStringList{"m04", "m03", "m02"}));
    // A page's archived messages come with the page only.
    QVERIFY(h.answersOf(CMD_MessagePairAdded).isEmpty());
    // Archived messages are stored as read.
    Message stored;
    QVERIFY(h.manager.getLastMessage(B, &stored));
    QCOMPARE(stored.getMessageId(), QString("b2"));

    // Before the oldest stored message: the archive answers, before that id.
    h.clear();
    h.manager.answerHistory(MessageRequest(A, "a-archived", 5, group));
    QVERIFY(h.laterPages.isEmpty());
    QCOMPARE(h.sentOf(PROC_GroupArchive).first().value("MessageID").toString(),
             QString("a-archived"));
    // The fetch fails: the request ends without an answer (an empty page
    // would read as the group's start), and the waiting one goes on.
    h.manager.answerHistory(MessageRequest(A, "m03", 2, group));
    h.fail(PROC_GroupArchive);
    QCOMPARE(h.laterPages.size(), 1);
    QCOMPARE(h.laterPages.last().getRequest().getMessageId(), QString("m03"));
    QCOMPARE(idsOf(h.laterPages.last().getMsgs()), (QStringList{"m02", "m01"}));
}

void TestGroupManager::historyNeverStaysPending()
{
    Harness h;
    h.reply(PROC_UserList, replyOf({{"PrivateGroups", QJsonArray{groupJson(A)}}}));
    h.reply(PROC_GroupArchive, stanzaReply({}));
    QVERIFY(h.manager.addMessagePair(groupMessage(A, "m1", 100, "u1"), false, false));
    h.clear();

    // Older history of a group not known: answered empty at once.
    const auto group = MessageBase::MsgMajorType_GroupChat;
    h.manager.answerHistory(MessageRequest("pri_gone", "x", 10, group));
    QCOMPARE(h.laterPages.size(), 1);
    QVERIFY(h.laterPages.last().getMsgs().isEmpty());
    QVERIFY(h.sent.isEmpty());
    // The next request is served at once, not parked behind it.
    h.manager.answerHistory(MessageRequest(A, "", 1, group));
    QCOMPARE(h.laterPages.size(), 2);
    QCOMPARE(idsOf(h.laterPages.last().getMsgs()), QStringList{"m1"});

    // The newest page of a group not known comes from the archive; archived
    // messages of unknown groups are not stored but still answer the page.
    h.manager.answerHistory(MessageRequest("pri_gone", "", 10, group));
    QCOMPARE(h.laterPages.size(), 2);
    QCOMPARE(h.groupsSent(PROC_GroupArchive), QStringList{"pri_gone"});
    h.reply(PROC_GroupArchive, stanzaReply({roomMessage("pri_gone", "u1", "g1", 10)}));
    QCOMPARE(h.laterPages.size(), 3);
    QCOMPARE(idsOf(h.laterPages.last().getMsgs()), QStringList{"g1"});
    QVERIFY(!h.manager.contains("pri_gone"));

    // A request that names no kind of conversation is not answered.
    h.clear();
    h.manager.answerHistory(MessageRequest(A, "", 1, MessageBase::MsgMajorType_None));
    QVERIFY(h.laterPages.isEmpty());
    // Through the Manager's entry a request is answered once, on one path.
    h.manager.answerHistory(MessageRequest(A, "", 1, group));
    QCOMPARE(h.laterPages.size(), 1);
    QVERIFY(h.answersOf(CMD_GetGroupMessages).isEmpty());
}

QTEST_GUILESS_MAIN(TestGroupManager)
#include "tst_groupmanager.moc"
