// The channel manager's own store and small members, without the service:
// the missed-message mark across restarts, the last join and leave asked
// for, the order of categories and of conversations, reading a post of the
// service and posting to a channel not followed.
#include "Managers/Channel/channelmanager.h"
#include "foundation/database.h"
#include "foundation/htmlmanager.h"
#include "model/globalconstants.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QtTest>

namespace {
const QString Me = QStringLiteral("989120000000");

ChannelCategory category(const QString& id)
{
    ChannelCategory c;
    c.setCategoryID(id);
    c.setCategoryName("name " + id);
    return c;
}
} // namespace

class TestChannelStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void newMessagesMarkSurvivesRestart();
    void lastJoinAndLeave();
    void categoriesByIdText();
    void conversationOrder_data();
    void conversationOrder();
    void serviceMessages_data();
    void serviceMessages();
    void postToUnknownChannelIsNotKept();
    void dataOfAGivenDescription();
};

void TestChannelStore::initTestCase()
{
    GlobalConstants::setUserName(Me);
}

void TestChannelStore::init()
{
    QDir(QFileInfo(DataBase::pathForName(QStringLiteral("any"))).path()).removeRecursively();
}

void TestChannelStore::newMessagesMarkSurvivesRestart()
{
    {
        ChannelManager manager;
        manager.startLoading();
        QCOMPARE(manager.getLastTimeNewMessagesCalled(), qint64(0));
        manager.setLastTimeNewMessagesCalled(1700000123);
        QCOMPARE(manager.getLastTimeNewMessagesCalled(), qint64(1700000123));
    }
    ChannelManager again;
    again.startLoading();
    QCOMPARE(again.getLastTimeNewMessagesCalled(), qint64(1700000123));
    // The mark is bookkeeping: it never shows as a channel.
    QVERIFY(again.getChannels().isEmpty());
    QVERIFY(again.getChannelIdsSorted().isEmpty());
}

void TestChannelStore::lastJoinAndLeave()
{
    ChannelManager manager;
    manager.startLoading();
    QSignalSpy started(
        &manager, qOverload<Procedure, const QHash<QString, QJsonValue>&>(&ChannelManager::start));
    QCOMPARE(manager.getJoinedChannel(), QString());
    manager.startChannelJoin("c1");
    manager.startChannelJoin("c2");
    manager.startChannelLeave("c1");
    QCOMPARE(manager.getJoinedChannel(), QString("c2"));
    QCOMPARE(manager.getLeftChannel(), QString("c1"));
    QCOMPARE(started.size(), 3);
    manager.setJoinedChannel("x");
    manager.setLeftChannel("");
    QCOMPARE(manager.getJoinedChannel(), QString("x"));
    QCOMPARE(manager.getLeftChannel(), QString());
    QVERIFY(manager.getChannelCategories().isEmpty());
}

void TestChannelStore::categoriesByIdText()
{
    const QList<ChannelCategory> sorted = ChannelManager::sortCategories(
        {category("2"), category("10"), category("1"), category("2")});
    QStringList ids;
    for (const ChannelCategory& c : sorted)
        ids << c.getCategoryID();
    // By text, not by number: "10" before "2".
    QCOMPARE(ids, (QStringList{"1", "10", "2", "2"}));
    QVERIFY(ChannelManager::sortCategories({}).isEmpty());
}

void TestChannelStore::conversationOrder_data()
{
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QList<qint64>>("times");
    QTest::addColumn<QStringList>("tieOrder");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("newest first") << QStringList{"a", "b", "c"} << QList<qint64>{5, 9, 1}
                                  << QStringList{} << QStringList{"b", "a", "c"};
    QTest::newRow("ties by id") << QStringList{"z", "m", "a"} << QList<qint64>{0, 0, 3}
                                << QStringList{} << QStringList{"a", "m", "z"};
    QTest::newRow("ties in the given order")
        << QStringList{"z", "m", "a"} << QList<qint64>{0, 0, 3} << QStringList{"z", "a", "m"}
        << QStringList{"a", "z", "m"};
    QTest::newRow("order names ids without time, twice")
        << QStringList{"a"} << QList<qint64>{1} << QStringList{"gone", "a", "a"}
        << QStringList{"a"};
    QTest::newRow("none") << QStringList{} << QList<qint64>{} << QStringList{} << QStringList{};
}

void TestChannelStore::conversationOrder()
{
    QFETCH(QStringList, ids);
    QFETCH(QList<qint64>, times);
    QFETCH(QStringList, tieOrder);
    QFETCH(QStringList, expected);
    QHash<QString, qint64> table;
    for (int i = 0; i < ids.size(); ++i)
        table.insert(ids.at(i), times.at(i));
    QCOMPARE(AbstractManager::sortIndexes(table, tieOrder), expected);
}

void TestChannelStore::serviceMessages_data()
{
    QTest::addColumn<QJsonObject>("object");
    QTest::addColumn<bool>("read");
    Message post(MessageBase::MsgMajorType_ChannelChat, "989121111111", "news", "line\nnext");
    post.generateMessageId();
    post.setSendTimeToCurrentTime();
    QTest::newRow("channel post") << post.toJson() << true;
    Message chat(MessageBase::MsgMajorType_SimpleChat, "989121111111", "989120000000", "hi");
    chat.generateMessageId();
    chat.setSendTimeToCurrentTime();
    QTest::newRow("a chat message") << chat.toJson() << false;
    QTest::newRow("no message") << QJsonObject{{"Body", 3}} << false;
}

void TestChannelStore::serviceMessages()
{
    QFETCH(QJsonObject, object);
    QFETCH(bool, read);
    Message message(MessageBase::MsgMajorType_ChannelChat, Me, "kept", "kept");
    QCOMPARE(ChannelManager::decomposeMessage(object, &message), read);
    if (!read) {
        QCOMPARE(message.getMessageBody(), QString("kept"));
        return;
    }
    QCOMPARE(message.getChatId(), QString("news"));
    QCOMPARE(message.getMessageBody(), HtmlManager::insertHtmlTags("line\nnext"));
}

void TestChannelStore::postToUnknownChannelIsNotKept()
{
    ChannelManager manager;
    manager.startLoading();
    QSignalSpy started(
        &manager, qOverload<Procedure, const QHash<QString, QJsonValue>&>(&ChannelManager::start));
    QCOMPARE(manager.sendMessageToChannel("nowhere", "hello"), QString());
    QCOMPARE(manager.pendingSends(), 0);
    QCOMPARE(started.size(), 0);
}

void TestChannelStore::dataOfAGivenDescription()
{
    ChannelManager manager;
    manager.startLoading();
    QSignalSpy answers(&manager, &ChannelManager::commandResponse);
    ChannelInfo info;
    info.setId("c");
    info.setName("Given");
    manager.respondChannelData(info);
    QCOMPARE(answers.size(), 1);
    QCOMPARE(answers.first().at(0).value<Command>(), CMD_ChannelData);
    QCOMPARE(answers.first().at(1).value<ChannelInfo>().getName(), QString("Given"));
    // A changed last message is told through the message: nothing more here.
    manager.respondLastMessageChanged(info);
    QCOMPARE(answers.size(), 1);
    // Unknown ids answer nothing.
    manager.respondChannelData(QString("unknown"));
    QCOMPARE(answers.size(), 1);
}

QTEST_GUILESS_MAIN(TestChannelStore)
#include "tst_channelstore.moc"
