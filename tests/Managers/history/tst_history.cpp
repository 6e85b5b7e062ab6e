// History pages answered one way for one-to-one chats, groups and channels:
// each case runs for the three kinds of conversation, each keeper on its real
// stores, with the service's archive answering in the kind's own wire form
// (the user-chat archive's JSON, the group record's stanzas, channel posts).
// Replies are handed over as the Manager hands them: processReply, then result.
#include "../Group/groupfixtures.h"
#include "Managers/Channel/channelmanager.h"
#include "Managers/Chat/chatmanager.h"
#include "Managers/Group/groupmanager.h"
#include "foundation/database.h"
#include "model/globalconstants.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {
const QString Me = QStringLiteral("989120000000");
const QString Peer = QStringLiteral("989121111111");
const QString GroupId = QStringLiteral("pri_me_1");
const QString News = QStringLiteral("news");

QStringList idsOf(const QList<Message>& list)
{
    QStringList ids;
    for (const Message& message : list)
        ids.append(message.getMessageId());
    return ids;
}

QJsonObject replyOf(const QJsonObject& fields)
{
    QJsonObject reply = fields;
    reply.insert("ResultCode", 200);
    return reply;
}
} // namespace

// One kind's keeper on its stores: its conversation, the pages it answers
// and the archive fetches it starts (each with the message it asks before).
class Keeper
{
public:
    virtual ~Keeper() = default;

    // Starts the keeper on the stores as they are; a first start makes the
    // conversation known.
    virtual void start(bool first) = 0;
    void stop()
    {
        stopKeeper();
        fetched = 0;
        answered = 0;
    }
    virtual Message message(const QString& id, qint64 time) const = 0;
    virtual void store(const Message& message) = 0;
    virtual void ask(const MessageRequest& request) = 0;
    // The service answers the fetch in hand with these messages.
    virtual void archive(const QList<Message>& messages) = 0;
    virtual void failArchive() = 0;
    virtual ConversationKeeper* keeper() = 0;

    MessageRequest request(const QString& before, int number) const
    {
        return MessageRequest(id, before, number, kind);
    }
    // Answers every fetch still out with nothing.
    void settle()
    {
        while (answered < fetched)
            archive({});
    }
    QStringList storedIds(int count) const
    {
        QStringList ids;
        for (int i = 0; i < count; ++i)
            ids << QStringLiteral("m%1").arg(i);
        return ids;
    }
    // The store's folder becomes a file: the store cannot be opened or read.
    void breakStore() const
    {
        const QString path = DataBase::pathForName(Chat::storeName(id));
        QVERIFY(QDir(path).removeRecursively());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a store");
    }

    QString id;
    MessageBase::MsgMajorType kind = MessageBase::MsgMajorType_None;
    QList<MessageReply> pages;
    // The message each fetch asked before, in order (empty: the newest).
    QStringList fetchedBefore;
    int fetched = 0;
    int answered = 0;

protected:
    virtual void stopKeeper() = 0;
    // Records the archive fetches the manager starts, each by the message it
    // asks before (beforeKey of its inputs).
    template <typename M> void watchFetches(M* manager, Procedure archive, const QString& beforeKey)
    {
        QObject::connect(
            manager, &M::start,
            [this, archive, beforeKey](Procedure p, const QHash<QString, QJsonValue>& inputs) {
                if (p != archive)
                    return;
                fetchedBefore << inputs.value(beforeKey).toString();
                ++fetched;
            });
    }
    // The service answers the fetch in hand, with code, and what it holds.
    template <typename M>
    void answerFetch(M* manager, Procedure archive, int code, const QJsonObject& reply = {})
    {
        ++answered;
        if (code == 200)
            manager->processReply(archive, replyOf(reply));
        manager->result(archive, code);
    }
};

class ChatKeeper : public Keeper
{
public:
    ChatKeeper()
    {
        id = Peer;
        kind = MessageBase::MsgMajorType_SimpleChat;
    }
    void start(bool) override
    {
        manager.reset(new ChatManager);
        watchFetches(manager.get(), PROC_UserChatArchive, "MessageId");
        QObject::connect(manager.get(), &ChatManager::commandResponse,
                         [this](Command c, const QVariant& v) {
                             if (c == CMD_GetChatMessages)
                                 pages << v.value<MessageReply>();
                             else if (c == CMD_MessagePairAdded)
                                 announced << v.value<MessagePair>().getMessage().getMessageId();
                         });
        manager->startLoading();
    }
    void stopKeeper() override { manager.reset(); }
    // The messages told to the windows as they came, in order.
    QStringList announced;
    Message message(const QString& messageId, qint64 time) const override
    {
        Message message(MessageBase::MsgMajorType_SimpleChat, Peer, Peer, "text " + messageId);
        message.setMessageId(messageId);
        message.setSendTimeInGMT(time);
        message.setState(MessageBase::MsgState_Delivered);
        return message;
    }
    void store(const Message& message) override { QVERIFY(manager->addMessagePair(message)); }
    void ask(const MessageRequest& request) override { manager->answerHistory(request); }
    void archive(const QList<Message>& messages) override
    {
        QJsonArray array;
        for (const Message& m : messages) {
            array << QJsonObject{
                {"M", QJsonObject{{"MAJOR_TYPE", "SIMPLE_CHAT"},
                                  {"MINOR_TYPE", "TEXT"},
                                  {"SEND_TIME_IN_GMT", QString::number(m.getSendTimeInGMT())},
                                  {"USER_ID", Peer}}},
                {"F", Peer + "@chat.test/desktop"},
                {"I", m.getMessageId()},
                {"B", m.getMessageBody()},
                {"S", "NORMAL"},
                {"MS", "3"}};
        }
        answerFetch(manager.get(), PROC_UserChatArchive, 200, {{"Messages", array}});
    }
    void failArchive() override { answerFetch(manager.get(), PROC_UserChatArchive, 500); }
    ConversationKeeper* keeper() override { return manager.get(); }

    std::unique_ptr<ChatManager> manager;
};

// A keeper that answers pages with its messageReply signal (groups and
// channels), on the archive procedure whose inputs name the message asked
// before "MessageID".
template <typename M> class ReplyKeeper : public Keeper
{
public:
    ReplyKeeper(const QString& conversation, MessageBase::MsgMajorType type, Procedure archive)
        : archive(archive)
    {
        id = conversation;
        kind = type;
    }
    void start(bool first) override
    {
        manager.reset(new M);
        watchFetches(manager.get(), archive, "MessageID");
        QObject::connect(manager.get(), &M::messageReply,
                         [this](const MessageReply& reply) { pages << reply; });
        manager->setUserIdentity(UserIdentityPtr::create(Me));
        manager->startLoading();
        if (first)
            makeKnown();
    }
    void stopKeeper() override { manager.reset(); }
    void ask(const MessageRequest& request) override { manager->answerHistory(request); }
    ConversationKeeper* keeper() override { return manager.get(); }

    std::unique_ptr<M> manager;

protected:
    // The service's list names the conversation.
    virtual void makeKnown() = 0;
    const Procedure archive;
};

class GroupKeeper : public ReplyKeeper<GroupManager>
{
public:
    GroupKeeper() : ReplyKeeper(GroupId, MessageBase::MsgMajorType_GroupChat, PROC_GroupArchive) {}
    void makeKnown() override
    {
        manager->processReply(
            PROC_UserList,
            replyOf({{"PrivateGroups", QJsonArray{GroupFixtures::groupJson(GroupId)}}}));
        manager->result(PROC_UserList, 200);
    }
    Message message(const QString& messageId, qint64 time) const override
    {
        return GroupFixtures::groupMessage(GroupId, messageId, time, "u1");
    }
    void store(const Message& message) override
    {
        QVERIFY(manager->addMessagePair(message, false, false));
    }
    void archive(const QList<Message>& messages) override
    {
        QJsonArray array;
        for (const Message& m : messages)
            array << GroupFixtures::roomMessage(GroupId, "u1", m.getMessageId(),
                                                m.getSendTimeInGMT());
        answerFetch(manager.get(), PROC_GroupArchive, 200,
                    {{"Messages", array}, {"MessagesBase64Encoded", "0"}});
    }
    void failArchive() override { answerFetch(manager.get(), PROC_GroupArchive, 100); }
};

class ChannelKeeper : public ReplyKeeper<ChannelManager>
{
public:
    ChannelKeeper() : ReplyKeeper(News, MessageBase::MsgMajorType_ChannelChat, PROC_ChannelArchive)
    {
    }
    void makeKnown() override
    {
        const QJsonObject channel{
            {"ChannelID", News},   {"Name", "News"},      {"Followed", "1"},
            {"MyRole", "MEMBER"},  {"AvatarURL", ""},     {"AvatarThumbnailURL", ""},
            {"Description", ""},   {"MembersCount", "2"}, {"CreationDate", "1"},
            {"ReplyAllowed", "0"}, {"CategoryId", "1"}};
        manager->processReply(PROC_ChannelList, replyOf({{"Channels", QJsonArray{channel}}}));
        manager->result(PROC_ChannelList, 200);
    }
    Message message(const QString& messageId, qint64 time) const override
    {
        Message message(MessageBase::MsgMajorType_ChannelChat, "989123333333", News,
                        "text " + messageId);
        message.setMessageId(messageId);
        message.setSendTimeInGMT(time);
        message.setState(MessageBase::MsgState_Delivered);
        return message;
    }
    void store(const Message& message) override { QVERIFY(manager->addMessagePair(message)); }
    void archive(const QList<Message>& messages) override
    {
        QJsonArray array;
        for (const Message& m : messages)
            array << m.toJson();
        answerFetch(manager.get(), PROC_ChannelArchive, 200,
                    {{"Messages", array}, {"MessagesCount", array.size()}});
    }
    void failArchive() override { answerFetch(manager.get(), PROC_ChannelArchive, 500); }
};

class TestHistory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // The cases, each for a chat, a group and a channel.
    void newestPage_data() { kinds(); }
    void newestPage();
    void olderPages_data() { kinds(); }
    void olderPages();
    void pagesOfOneMoment_data() { kinds(); }
    void pagesOfOneMoment();
    void momentAcrossTheArchiveSeam_data() { kinds(); }
    void momentAcrossTheArchiveSeam();
    void archiveFetch_data() { kinds(); }
    void archiveFetch();
    void requestWhileAnotherWaits_data() { kinds(); }
    void requestWhileAnotherWaits();
    void storeThatCannotBeRead_data() { kinds(); }
    void storeThatCannotBeRead();

    // A chat whose archive fetch is running is not asked for it again.
    void runningFetchIsNotAskedAgain();

private:
    static void kinds();
    // The keeper of the row's kind, started with its conversation known and
    // nothing fetched.
    Keeper* startKeeper();
    // Stores m0, m1, ... one a second.
    void storeMessages(int count);
    void checkPage(const MessageReply& page, const QStringList& ids);

    std::unique_ptr<Keeper> k;
};

void TestHistory::initTestCase()
{
    GlobalConstants::setUserName(Me);
}

void TestHistory::init()
{
    // A fresh account for every row: no lists, no stores.
    QDir(QFileInfo(DataBase::pathForName(QStringLiteral("any"))).path()).removeRecursively();
}

void TestHistory::cleanup()
{
    if (k)
        k->stop();
    k.reset();
}

void TestHistory::kinds()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("chat") << int(MessageBase::MsgMajorType_SimpleChat);
    QTest::newRow("group") << int(MessageBase::MsgMajorType_GroupChat);
    QTest::newRow("channel") << int(MessageBase::MsgMajorType_ChannelChat);
}

Keeper* TestHistory::startKeeper()
{
    QFETCH(int, kind);
    switch (kind) {
    case MessageBase::MsgMajorType_SimpleChat:
        k.reset(new ChatKeeper);
        break;
    case MessageBase::MsgMajorType_GroupChat:
        k.reset(new GroupKeeper);
        break;
    default:
        k.reset(new ChannelKeeper);
        break;
    }
    k->start(true);
    // A conversation made known asks for its newest messages: none yet.
    k->settle();
    k->pages.clear();
    k->fetchedBefore.clear();
    return k.get();
}

void TestHistory::storeMessages(int count)
{
    for (int i = 0; i < count; ++i)
        k->store(k->message(QStringLiteral("m%1").arg(i), 1000000 + i * 1000));
}

void TestHistory::checkPage(const MessageReply& page, const QStringList& ids)
{
    QCOMPARE(page.getRequest().getChatId(), k->id);
    QCOMPARE(int(page.getType()), int(k->kind));
    // Every page says it runs from the newest message.
    QCOMPARE(page.getOrder(), MessageReply::NewestFirst);
    QCOMPARE(idsOf(page.getMsgs()), ids);
    for (const Message& message : page.getMsgs())
        QCOMPARE(message.getChatId(), k->id);
}

void TestHistory::newestPage()
{
    startKeeper();
    storeMessages(8);
    k->ask(k->request(QString(), 5));
    QCOMPARE(k->pages.size(), 1);
    checkPage(k->pages.first(), {"m7", "m6", "m5", "m4", "m3"});
    QCOMPARE(k->pages.first().getMsgsOldestFirst().first().getMessageId(), QString("m3"));
    QVERIFY(k->fetchedBefore.isEmpty());
}

void TestHistory::olderPages()
{
    startKeeper();
    storeMessages(8);
    k->ask(k->request("m5", 3));
    QCOMPARE(k->pages.size(), 1);
    checkPage(k->pages.last(), {"m4", "m3", "m2"});
    QVERIFY(k->fetchedBefore.isEmpty());

    // Short of the number: what is stored at once, and the archive asked
    // for what comes before the oldest of it.
    k->ask(k->request("m2", 5));
    QCOMPARE(k->pages.size(), 2);
    checkPage(k->pages.last(), {"m1", "m0"});
    QCOMPARE(k->fetchedBefore, QStringList{"m0"});
    k->archive({k->message("a2", 900000), k->message("a1", 800000), k->message("a0", 700000)});
    // The page again, now as far as it reaches.
    QCOMPARE(k->pages.size(), 3);
    checkPage(k->pages.last(), {"m1", "m0", "a2", "a1", "a0"});
    QCOMPARE(k->pages.last().getRequest(), k->request("m2", 5));
    // The archive's messages are stored: the next page comes from the store.
    k->ask(k->request("m0", 2));
    checkPage(k->pages.last(), {"a2", "a1"});
    QCOMPARE(k->fetchedBefore.size(), 1);
}

void TestHistory::pagesOfOneMoment()
{
    startKeeper();
    storeMessages(2);
    // Six messages of one moment (a burst, a long text cut in parts), stored
    // in the order they came.
    const qint64 moment = 5000000;
    QStringList burst;
    for (int i = 0; i < 6; ++i) {
        burst << QStringLiteral("part%1").arg(i);
        k->store(k->message(burst.last(), moment));
    }
    k->ask(k->request(QString(), 6));
    QCOMPARE(k->pages.size(), 1);
    checkPage(k->pages.last(), {"part5", "part4", "part3", "part2", "part1", "part0"});
    QCOMPARE(idsOf(k->pages.last().getMsgsOldestFirst()), burst);
    // A page that begins within the moment.
    k->ask(k->request("part2", 3));
    checkPage(k->pages.last(), {"part1", "part0", "m1"});
    QVERIFY(k->fetchedBefore.isEmpty());
}

void TestHistory::momentAcrossTheArchiveSeam()
{
    // The store holds only the newest three of six messages of one moment
    // (the newest page a fetch brought); the archive brings the older three
    // for a page before them, in the order the kind's archive gives them.
    // They are older than what the page was asked before: below it, in the
    // store and in every page read from it afterwards.
    QFETCH(int, kind);
    startKeeper();
    const qint64 moment = 5000000;
    for (int i = 3; i < 6; ++i)
        k->store(k->message(QStringLiteral("part%1").arg(i), moment));
    k->ask(k->request("part3", 3));
    QCOMPARE(k->fetchedBefore, QStringList{"part3"});
    QList<Message> older;
    for (int i = 0; i < 3; ++i)
        older << k->message(QStringLiteral("part%1").arg(i), moment);
    // The channel archive lists posts newest first, the others oldest first.
    if (kind == MessageBase::MsgMajorType_ChannelChat)
        std::reverse(older.begin(), older.end());
    k->archive(older);
    checkPage(k->pages.last(), {"part2", "part1", "part0"});
    k->ask(k->request(QString(), 6));
    checkPage(k->pages.last(), {"part5", "part4", "part3", "part2", "part1", "part0"});
    k->ask(k->request("part4", 2));
    checkPage(k->pages.last(), {"part3", "part2"});
}

void TestHistory::archiveFetch()
{
    startKeeper();
    // Nothing stored: the page waits for the archive, asked for the newest.
    k->ask(k->request(QString(), 5));
    QVERIFY(k->pages.isEmpty());
    QCOMPARE(k->fetchedBefore, QStringList{QString()});
    k->archive({k->message("a0", 1000), k->message("a2", 3000), k->message("a1", 2000)});
    QCOMPARE(k->pages.size(), 1);
    checkPage(k->pages.last(), {"a2", "a1", "a0"});

    // Stored now: a page before them asks the archive before the oldest. A
    // failed fetch (an archive that does not hold the message, say) is no
    // answer that the conversation starts there: the page is not answered,
    // the next request is served, and the same page may be asked again.
    k->ask(k->request("a0", 5));
    QCOMPARE(k->pages.size(), 1);
    QCOMPARE(k->fetchedBefore.last(), QString("a0"));
    k->ask(k->request(QString(), 2));
    k->failArchive();
    QCOMPARE(k->pages.size(), 2);
    checkPage(k->pages.last(), {"a2", "a1"});
    QCOMPARE(k->pages.last().getRequest(), k->request(QString(), 2));
    k->ask(k->request("a0", 5));
    QCOMPARE(k->fetchedBefore.size(), 3);
    QCOMPARE(k->fetchedBefore.last(), QString("a0"));
    // Answered with nothing only by the archive itself.
    k->archive({});
    QCOMPARE(k->pages.size(), 3);
    checkPage(k->pages.last(), {});
    // A page partly held by the store was answered with it at once; a failed
    // fetch adds nothing to it.
    k->ask(k->request("a2", 5));
    QCOMPARE(k->pages.size(), 4);
    checkPage(k->pages.last(), {"a1", "a0"});
    k->failArchive();
    QCOMPARE(k->pages.size(), 4);
}

void TestHistory::requestWhileAnotherWaits()
{
    startKeeper();
    const MessageRequest first = k->request(QString(), 5);
    const MessageRequest second = k->request(QString(), 2);
    k->ask(first);
    // The same request again is taken once; another one waits its turn.
    k->ask(first);
    k->ask(second);
    QVERIFY(k->pages.isEmpty());
    QCOMPARE(k->fetchedBefore.size(), 1);
    k->archive({k->message("a0", 1000), k->message("a1", 2000), k->message("a2", 3000)});
    QCOMPARE(k->pages.size(), 2);
    QCOMPARE(k->pages.at(0).getRequest(), first);
    checkPage(k->pages.at(0), {"a2", "a1", "a0"});
    QCOMPARE(k->pages.at(1).getRequest(), second);
    checkPage(k->pages.at(1), {"a2", "a1"});
    QCOMPARE(k->fetchedBefore.size(), 1);
}

void TestHistory::storeThatCannotBeRead()
{
    startKeeper();
    storeMessages(3);
    k->stop();
    k->breakStore();
    k->start(false);
    k->settle();
    k->pages.clear();
    k->fetchedBefore.clear();

    // Nothing can be read: the archive answers the page, kept or not.
    const MessageRequest newest = k->request(QString(), 5);
    k->ask(newest);
    QCOMPARE(k->fetchedBefore, QStringList{QString()});
    // A request meanwhile waits, and is not left waiting for ever.
    const MessageRequest older = k->request("b3", 2);
    k->ask(older);
    k->archive({k->message("b3", 9000), k->message("b2", 8000), k->message("b1", 7000),
                k->message("b0", 6000)});
    QVERIFY(!k->pages.isEmpty());
    QCOMPARE(k->pages.first().getRequest(), newest);
    checkPage(k->pages.first(), {"b3", "b2", "b1", "b0"});
    k->settle();
    QCOMPARE(k->pages.last().getRequest(), older);
}

void TestHistory::runningFetchIsNotAskedAgain()
{
    k.reset(new ChatKeeper);
    k->start(true);
    auto* chat = static_cast<ChatKeeper*>(k.get());
    k->store(k->message("m0", 1000));
    SeenMessage receipt;
    QVERIFY(chat->manager->markSeen(Peer, &receipt));
    QCOMPARE(k->fetchedBefore.size(), 1);
    // Read again while the archive is on its way: no second fetch.
    chat->manager->markSeen(Peer, &receipt);
    chat->manager->markSeen(Peer, &receipt);
    QCOMPARE(k->fetchedBefore.size(), 1);
    // What the fetch brings that the store lacked reaches the window as it
    // would have come from the chat server, once, oldest first; the server's
    // own copy of it that follows is not told again.
    const int told = chat->announced.size();
    k->archive({k->message("late", 2000), k->message("m0", 1000), k->message("later", 3000)});
    QCOMPARE(chat->announced.mid(told), (QStringList{"late", "later"}));
    QVERIFY(k->pages.isEmpty());
    QVERIFY(!chat->manager->addMessagePair(k->message("late", 2000)));
    QCOMPARE(chat->announced.size(), told + 2);
    // Once it has ended, the next read asks again.
    chat->manager->markSeen(Peer, &receipt);
    QCOMPARE(k->fetchedBefore.size(), 2);
}

QTEST_GUILESS_MAIN(TestHistory)
#include "tst_history.moc"
