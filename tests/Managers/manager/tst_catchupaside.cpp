// A group's or a channel's catch-up of missed messages while that one
// conversation's store cannot be written (the preload library fails its
// writes in this very process): what its store did not take is kept aside
// with the chat connection's arrivals and stored once the store takes writes
// again, the catch-up's mark moves on, nothing is asked for again without
// end, and nothing is stored twice. One core's managers in this process; no
// web service or chat server answers, so the catch-up's answers are handed
// over as the web service would.

#include "Managers/Channel/channelmanager.h"
#include "Managers/Chat/chat.h"
#include "Managers/Group/groupmanager.h"
#include "Managers/XMPP/xmppmanager.h"
#include "Managers/command.h"
#include "Managers/manager.h"
#include "Managers/quorveldesktopcore.h"
#include "failfs.h"
#include "foundation/database.h"
#include "groupfixtures.h"
#include "model/messagepair.h"

#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace GroupFixtures;

namespace {
const QString kMe = QStringLiteral("989120000001");
const QString kBrokenGroup = QStringLiteral("brokengroup");
const QString kGroup = QStringLiteral("finegroup");
const QString kBrokenChannel = QStringLiteral("brokennews");
const QString kChannel = QStringLiteral("finenews");

QJsonObject channelJson(const QString& id)
{
    return {{"ChannelID", id},        {"Name", "News " + id}, {"Followed", "1"},
            {"MyRole", "MEMBER"},     {"AvatarURL", ""},      {"AvatarThumbnailURL", ""},
            {"Description", "about"}, {"MembersCount", "2"},  {"CreationDate", "0"},
            {"ReplyAllowed", "0"},    {"CategoryId", "1"}};
}

QJsonObject channelPost(const QString& channel, const QString& id, qint64 time)
{
    Message post(MessageBase::MsgMajorType_ChannelChat, QStringLiteral("989120000009"), channel,
                 QStringLiteral("post ") + id);
    post.setMinorType(MessageBase::MsgMinorType_Text);
    post.setMessageId(id);
    post.setSendTimeInGMT(time);
    return post.toJson();
}

// A file whose presence makes the faults hold.
QString faultSwitch();

// Writes under the conversation's store fail while the switch is there; its
// files are followed from their next open on.
bool failWritesOf(const QString& conversation)
{
    return FailFs(QFileInfo(DataBase::pathForName(QStringLiteral("any"))).path())
        .operations(QStringLiteral("write"))
        .error(QStringLiteral("EIO"))
        .matching(QFileInfo(DataBase::pathForName(Chat::storeName(conversation))).fileName())
        .whileExists(faultSwitch())
        .applyHere();
}

QString faultSwitch()
{
    return QDir::temp().filePath(
        QStringLiteral("catchupaside-%1").arg(QCoreApplication::applicationPid()));
}

bool setSwitch(bool on)
{
    if (!on)
        return QFile::remove(faultSwitch());
    QFile flag(faultSwitch());
    return flag.open(QIODevice::WriteOnly);
}
} // namespace

class TestCatchUpAside : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void groupCatchUpKeepsAsideAndMovesOn();
    void channelCatchUpKeepsAsideAndMovesOn();

private:
    // The ids of the pairs shown for a conversation, in order.
    QStringList shown(const QString& chatId) const;
    int asked(Procedure procedure) const;
    // The ids a group holds, oldest first.
    QStringList storedIds(const QString& groupId) const;

    std::unique_ptr<Manager> manager;
    QList<QPair<Procedure, QHash<QString, QJsonValue>>> requests;
    QList<QPair<QString, QString>> pairs;
};

void TestCatchUpAside::initTestCase()
{
    QCoreApplication::setOrganizationName("Quorvel");
    QCoreApplication::setApplicationName("Quorvel Desktop");
    QuorvelDesktopCore::registerMetaTypes();
    // Writes under the two broken conversations' stores fail while the switch
    // is there; their files are followed from the first open on.
    QVERIFY(setSwitch(false) || !QFile::exists(faultSwitch()));
    QVERIFY2(failWritesOf(kBrokenGroup), "the failing-file library is not loaded");

    manager = std::make_unique<Manager>();
    manager->setUserIdentity(UserIdentityPtr::create(kMe));
    QSignalSpy loaded(manager.get(), &AbstractManager::loadingFinished);
    manager->startLoading();
    QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 15000);
    const auto keepPair = [this](Command command, const QVariant& value) {
        if (command != CMD_MessagePairAdded)
            return;
        const Message message = value.value<MessagePair>().getMessage();
        pairs.append({message.getChatId(), message.getMessageId()});
    };
    connect(manager->getGroupManager(), &GroupManager::commandResponse, this, keepPair);
    connect(manager->getChannelManager(), &ChannelManager::commandResponse, this, keepPair);
    connect(manager->getGroupManager(), &GroupManager::start, this,
            [this](Procedure p, const QHash<QString, QJsonValue>& in) {
                requests.append({p, in});
            });
    connect(manager->getChannelManager(), &ChannelManager::start, this,
            [this](Procedure p, const QHash<QString, QJsonValue>& in) {
                requests.append({p, in});
            });
}

void TestCatchUpAside::cleanupTestCase()
{
    setSwitch(false);
    FailFs::clearHere();
    manager.reset();
}

QStringList TestCatchUpAside::shown(const QString& chatId) const
{
    QStringList ids;
    for (const auto& pair : pairs) {
        if (pair.first == chatId)
            ids.append(pair.second);
    }
    return ids;
}

QStringList TestCatchUpAside::storedIds(const QString& groupId) const
{
    GroupManager* groups = manager->getGroupManager();
    Message newest;
    if (!groups->getLastMessage(groupId, &newest))
        return {};
    QList<Message> older;
    if (Chat* store = groups->historyStore(groupId))
        store->getMessagesBefore(newest.getMessageId(), 100, &older);
    QStringList ids{newest.getMessageId()};
    for (const Message& message : qAsConst(older))
        ids.prepend(message.getMessageId());
    return ids;
}

int TestCatchUpAside::asked(Procedure procedure) const
{
    return int(std::count_if(requests.cbegin(), requests.cend(),
                             [procedure](const auto& r) { return r.first == procedure; }));
}

void TestCatchUpAside::groupCatchUpKeepsAsideAndMovesOn()
{
    GroupManager* groups = manager->getGroupManager();
    XMPPManager* xmpp = manager->getXmppManager();
    groups->processReply(
        PROC_UserList,
        replyOf({{"PrivateGroups", QJsonArray{groupJson(kGroup), groupJson(kBrokenGroup)}}}));
    groups->xmppChatClientConnected(1234);
    groups->processReply(PROC_GroupNewMessages, replyOf({}));
    groups->result(PROC_GroupNewMessages, 200);
    const qint64 mark = groups->getLastTimeNMCalled();
    QVERIFY(mark > 1234);

    // The broken group's store takes no writes; the other's does.
    QVERIFY(setSwitch(true));
    QTest::qSleep(5);
    const int askedBefore = asked(PROC_GroupNewMessages);
    groups->xmppChatClientConnected(999999);
    QCOMPARE(asked(PROC_GroupNewMessages), askedBefore + 1);
    QStringList stanzas, brokenIds, fineIds;
    for (int i = 0; i < 5; ++i) {
        brokenIds << QStringLiteral("broken%1").arg(i);
        fineIds << QStringLiteral("fine%1").arg(i);
        stanzas << roomMessage(kBrokenGroup, "u1", brokenIds.last(), 500000 + 2 * i)
                << roomMessage(kGroup, "u2", fineIds.last(), 500001 + 2 * i);
    }
    QJsonArray messages;
    for (const QString& text : qAsConst(stanzas))
        messages.append(text);
    const QJsonObject answer = replyOf({{"Messages", messages}, {"MessagesBase64Encoded", "0"}});
    const DataBase::WriteOutcome outcome = DataBase::outcomeOf([&] {
        groups->processReply(PROC_GroupNewMessages, answer);
        groups->result(PROC_GroupNewMessages, 200);
    });
    QVERIFY2(!outcome.written, "the broken store took the messages");

    // Kept aside, and the mark moved past them: the catch-up is over.
    QCOMPARE(xmpp->parkedArrivals(), brokenIds.size());
    QVERIFY(groups->getLastTimeNMCalled() > mark);
    QCOMPARE(shown(kGroup), fineIds);
    QVERIFY(shown(kBrokenGroup).isEmpty());
    // Nothing is asked for again meanwhile (a retry would come within 2 s).
    QTest::qWait(3000);
    QCOMPARE(asked(PROC_GroupNewMessages), askedBefore + 1);

    // The store takes writes again: what waited aside is stored, once.
    QVERIFY(setSwitch(false));
    QTRY_COMPARE_WITH_TIMEOUT(xmpp->parkedArrivals(), 0, 20000);
    QCOMPARE(shown(kBrokenGroup), brokenIds);
    QCOMPARE(storedIds(kBrokenGroup), brokenIds);

    // The next catch-up overlaps this one: nothing is shown or stored twice.
    groups->xmppChatClientConnected(999999);
    groups->processReply(PROC_GroupNewMessages, answer);
    groups->result(PROC_GroupNewMessages, 200);
    QCOMPARE(shown(kGroup), fineIds);
    QCOMPARE(shown(kBrokenGroup), brokenIds);
    QCOMPARE(storedIds(kBrokenGroup), brokenIds);
}

void TestCatchUpAside::channelCatchUpKeepsAsideAndMovesOn()
{
    ChannelManager* channels = manager->getChannelManager();
    XMPPManager* xmpp = manager->getXmppManager();
    // The broken channel's store fails as the broken group's did.
    QVERIFY2(failWritesOf(kBrokenChannel), "the failing-file library is not loaded");
    channels->processReply(
        PROC_ChannelList,
        replyOf({{"Channels", QJsonArray{channelJson(kChannel), channelJson(kBrokenChannel)}}}));
    QTRY_VERIFY(channels->contains(kBrokenChannel));

    // The mark the first catch-up starts from is a second older than the
    // one it leaves.
    QTest::qSleep(1100);
    QVERIFY(setSwitch(true));
    const int askedBefore = asked(PROC_ChannelNewMessages);
    channels->channelAccountBack();
    QCOMPARE(asked(PROC_ChannelNewMessages), askedBefore + 1);
    const QString since = requests.last().second.value("MessageTimestamp").toString();
    QJsonArray posts;
    QStringList brokenIds, fineIds;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (int i = 0; i < 4; ++i) {
        brokenIds << QStringLiteral("bpost%1").arg(i);
        fineIds << QStringLiteral("fpost%1").arg(i);
        posts.append(channelPost(kBrokenChannel, brokenIds.last(), now + 2 * i));
        posts.append(channelPost(kChannel, fineIds.last(), now + 2 * i + 1));
    }
    const QJsonObject answer = replyOf({{"Messages", posts}});
    const DataBase::WriteOutcome posted = DataBase::outcomeOf([&] {
        channels->processReply(PROC_ChannelNewMessages, answer);
        channels->result(PROC_ChannelNewMessages, 200);
    });
    QVERIFY2(!posted.written, "the broken store took the posts");
    QCOMPARE(xmpp->parkedArrivals(), brokenIds.size());
    QCOMPARE(shown(kChannel), fineIds);

    // Not asked again by itself; asked again on the service's word, it asks
    // from a later time: the mark moved.
    QTest::qWait(3000);
    QCOMPARE(asked(PROC_ChannelNewMessages), askedBefore + 1);
    channels->channelAccountBack();
    QCOMPARE(asked(PROC_ChannelNewMessages), askedBefore + 2);
    QVERIFY(requests.last().second.value("MessageTimestamp").toString().toLongLong() >
            since.toLongLong());
    channels->processReply(PROC_ChannelNewMessages, answer);
    channels->result(PROC_ChannelNewMessages, 200);
    QCOMPARE(xmpp->parkedArrivals(), brokenIds.size());

    QVERIFY(setSwitch(false));
    QTRY_COMPARE_WITH_TIMEOUT(xmpp->parkedArrivals(), 0, 20000);
    QCOMPARE(shown(kBrokenChannel), brokenIds);
    QCOMPARE(shown(kChannel), fineIds);
}

int main(int argc, char** argv)
{
    FailFs::preloadIntoSelf(argv);
    QCoreApplication app(argc, argv);
    TestCatchUpAside test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_catchupaside.moc"
