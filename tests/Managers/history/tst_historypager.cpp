// The history pager on its own, over a conversation kept in memory: which
// requests it counts as asked already, and the replied-to messages it
// attaches to a page.
#include "Managers/Chat/chat.h"
#include "Managers/historypager.h"
#include "model/globalconstants.h"

#include <QtTest>

namespace {
const QString Conversation = QStringLiteral("989121111111");

Message message(const QString& id, qint64 time, const QString& replyOn = QString())
{
    Message m(MessageBase::MsgMajorType_SimpleChat, Conversation, Conversation, "text " + id);
    m.setMessageId(id);
    m.setSendTimeInGMT(time);
    m.setState(MessageBase::MsgState_Delivered);
    m.setReplyOnMessageId(replyOn);
    return m;
}

MessageRequest page(const QString& before, int number)
{
    return MessageRequest(Conversation, before, number, MessageBase::MsgMajorType_SimpleChat);
}

// One conversation in memory; every archive fetch is recorded and left
// unanswered until the test answers it.
class MemorySource : public HistoryPager::Source
{
public:
    MemorySource() { chat.setChatId(Conversation, Chat::ChatMode_Memory); }
    Chat* historyStore(const QString& id) override { return id == Conversation ? &chat : nullptr; }
    bool askArchive(const QString& id, const QString& beforeId) override
    {
        fetches.append(id + QLatin1Char('/') + beforeId);
        return true;
    }
    void answerPage(const MessageReply& reply) override { pages.append(reply); }

    Chat chat;
    QStringList fetches;
    QList<MessageReply> pages;
};
} // namespace

class TestHistoryPager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { GlobalConstants::setUserName(QStringLiteral("989120000000")); }
    void requestsAskedAlready();
    void repliedToMessagesAttached_data();
    void repliedToMessagesAttached();
};

void TestHistoryPager::requestsAskedAlready()
{
    MemorySource source;
    HistoryPager pager(&source, MessageBase::MsgMajorType_SimpleChat);
    QVERIFY(source.chat.addMessage(message("m1", 10)));

    // Short of what it asks: served, and waiting for the archive.
    const MessageRequest first = page(QString(), 5);
    QVERIFY(!pager.messageRequestExists(first));
    pager.request(first);
    QVERIFY(pager.messageRequestExists(first));
    QCOMPARE(source.fetches.size(), 1);

    // Another one waits behind it; a third is not asked yet.
    const MessageRequest second = page(QStringLiteral("m1"), 5);
    pager.request(second);
    QVERIFY(pager.messageRequestExists(second));
    QVERIFY(!pager.messageRequestExists(page(QStringLiteral("m9"), 5)));
    // Asked again: not queued twice, so the archive is asked once for it.
    pager.request(second);

    // The archive answers with nothing: the first ends, the second is
    // served and waits for the archive in its turn.
    pager.proceedToMessageRequests(QList<Message>(), 0);
    QVERIFY(!pager.messageRequestExists(first));
    QVERIFY(pager.messageRequestExists(second));
    QCOMPARE(source.fetches.size(), 2);
    pager.proceedToMessageRequests(QList<Message>(), 0);
    QVERIFY(!pager.messageRequestExists(second));
    QCOMPARE(source.fetches.size(), 2);
}

void TestHistoryPager::repliedToMessagesAttached_data()
{
    QTest::addColumn<QStringList>("pageIds");
    QTest::addColumn<QStringList>("attached");
    // r1 and r2 reply to m1, r3 to a message the store does not hold.
    QTest::newRow("one reply") << QStringList{"r1"} << QStringList{"m1"};
    QTest::newRow("two replies to one message, attached once")
        << QStringList{"r2", "r1"} << QStringList{"m1"};
    QTest::newRow("replied-to message not held") << QStringList{"r3"} << QStringList();
    QTest::newRow("no replies") << QStringList{"m1", "m2"} << QStringList();
}

void TestHistoryPager::repliedToMessagesAttached()
{
    QFETCH(QStringList, pageIds);
    QFETCH(QStringList, attached);

    MemorySource source;
    HistoryPager pager(&source, MessageBase::MsgMajorType_SimpleChat);
    const QList<Message> all{message("m1", 10), message("m2", 20), message("r1", 30, "m1"),
                             message("r2", 40, "m1"), message("r3", 50, "gone")};
    for (const Message& m : all)
        QVERIFY(source.chat.addMessage(m));

    QList<Message> msgs;
    for (const QString& id : pageIds) {
        Message m;
        QVERIFY(source.chat.getMessage(id, &m));
        msgs.append(m);
    }
    MessageReply reply;
    reply.setRequest(page(QString(), msgs.size()));
    reply.setMsgs(msgs);
    pager.addReplyMessages(&reply);
    QStringList ids = reply.getReplyMessages().keys();
    ids.sort();
    QCOMPARE(ids, attached);
    // The page itself is left as it was.
    QCOMPARE(reply.getMsgs().size(), pageIds.size());
}

QTEST_GUILESS_MAIN(TestHistoryPager)
#include "tst_historypager.moc"
