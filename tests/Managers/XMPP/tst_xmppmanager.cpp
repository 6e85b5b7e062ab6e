// The XMPP manager against a real prosody on loopback: the server from
// "Salam" or the saved configuration, the persistent outbox (order, exactly
// once, across an outage and across a restart of the sending process),
// receipts and HTML conversion, the back-off, stream errors, a new device id
// and a forced update. Alice's manager has an identity of its own while the
// process's shared name is bob's, as with two users' cores in one process: a
// manager that read the shared name would write bob's messages and keep the
// receipts of bob's messages to itself.

#include "Managers/XMPP/quorvelxmppclient.h"
#include "Managers/XMPP/streammanagementextention.h"
#include "Managers/XMPP/xmppmanager.h"
#include "backoffsteps.h"
#include "foundation/database.h"
#include "foundation/htmlmanager.h"
#include "model/globalconstants.h"
#include "prosodyserver.h"
#include "roundtrip.h"
#include "storefiles.h"
#include "testcertificates.h"
#include "webapi/GeneralApi/deviceinfoprovider.h"
#include "xmppmanagerfixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QStorageInfo>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QXmppMessage.h>
#include <QXmppOutgoingClient.h>
#include <QXmppPresence.h>

#include <memory>
#include <unistd.h>

namespace {

using namespace xmppmanagertest;

const char* const kChildVariable = "QUORVEL_OUTBOX_CHILD";
const char* const kReceiptChildVariable = "QUORVEL_RECEIPT_CHILD";
// Text as the chat window hands it over (display HTML) and as a peer sends it.
const char* const kDisplay = "hi <img src=\":/emojis/png/1f600.png\" /> <a "
                             "href=\"https://example.com/a\">https://example.com/a</a>";
const char* const kPeerText = "a & b <c> https://example.com/a";

using ClientPtr = std::unique_ptr<QuorvelXMPPClient>;

UserIdentityPtr aliceIdentity()
{
    return UserIdentityPtr::create(QStringLiteral("alice"));
}

// The sending half of the restart test, run as a separate process: queues
// three messages while the server is down, prints their ids and ends without
// any clean-up.
int runOutboxChild()
{
    const QJsonObject entry = QJsonDocument::fromJson(qgetenv(kChildVariable)).object();
    XMPPManager manager;
    manager.setUserIdentity(aliceIdentity());
    manager.startLoading();
    answerSalam(&manager, QJsonArray{entry});
    manager.onInitialize();
    QTest::qWait(300);
    QStringList ids;
    for (int i = 1; i <= 3; ++i) {
        Message m = textTo(QStringLiteral("bob"), QStringLiteral("restart %1 ").arg(i) + kDisplay);
        manager.sendMessage(&m);
        ids.append(m.getMessageId());
    }
    const QByteArray line = ids.join(QLatin1Char(',')).toUtf8() + '\n';
    ::write(1, line.constData(), size_t(line.size()));
    ::_exit(0);
}

// The receiving half of the receipt test, run as a separate process: signs in,
// prints "ready", and ends without any clean-up the moment the first message
// was handed over (stored, as far as the manager knows) and the receipt it
// owes for it reached the store, before the receipt could be written.
int runReceiptChild()
{
    const QJsonObject entry = QJsonDocument::fromJson(qgetenv(kReceiptChildVariable)).object();
    XMPPManager manager;
    manager.setUserIdentity(aliceIdentity());
    manager.startLoading();
    answerSalam(&manager, QJsonArray{entry});
    static bool handedOver = false;
    QObject::connect(&manager, &XMPPManager::incommingMessage, [](const Message& message) {
        const QByteArray line = message.getMessageId().toUtf8() + '\n';
        ::write(1, line.constData(), size_t(line.size()));
        handedOver = true;
    });
    const QString managerStore = DataBase::pathForName(QStringLiteral("xmppManagerDBname"));
    QLevelDB::setWriteObserver([managerStore](const QLevelDB& database) {
        if (handedOver && database.filename() == managerStore)
            ::_exit(0);
    });
    manager.onInitialize();
    if (!QTest::qWaitFor([&] { return manager.getClient()->streamManagementEnabled(); }, 20000))
        return 1;
    ::write(1, "ready\n", 6);
    QTest::qWait(30000);
    return 2;
}

} // namespace

class XmppManagerTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<XMPPManager> newManager(bool connect = true);
    ClientPtr loginBob();
    QJsonObject entry(const QString& user = QStringLiteral("alice")) const
    {
        return serverEntry(server->host(), server->port(), user);
    }

    std::unique_ptr<ProsodyServer> server;

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void reconnectBackOff_data();
    void reconnectBackOff();
    void serverChoice_data();
    void serverChoice();
    void uselessServerAnswerIsAskedAgain_data();
    void uselessServerAnswerIsAskedAgain();
    void endedSessionIsNotAskedAgain();
    void savedConfigurationIsUsed();
    void savedServerThatMovedIsAskedForAgain();

    void messagesReceiptsAndHtml();
    void burstOfArrivalsSharesCountRequests();
    void receiptsOfOneTurnAreKeptInOneWriteBeforeTheyGo();
    void burstOfArrivalsIsAnsweredAFewTimesASecond();
    void clientEndedBeforeItsAnswerAnswersFirst();
    void outboxWhileServerDown();
    void outboxSurvivesProcessRestart();
    void unreadableQueueEntryIsSkipped();
    void killBetweenAnyTwoWritesLosesNothing();
    void streamErrorGoesThroughBackOff();
    void newDeviceIdUpdatesResource();
    void forceUpdateStopsReconnecting();
    void receiptOwedAtAKillArrivesAfterRestart();
    void messageNotKeptWaitsOnTheServerAndComesAgain();
    void receiptsOwedInAnEarlierStoreAreSent();
    void heldArrivalsWaitForTheStoreThatFailed();
    void streamsAreDroppedForHeldArrivalsAtMostOncePerBackOff();
};

void XmppManagerTest::initTestCase()
{
    if (!ProsodyServer::isAvailable())
        QSKIP("prosody is not installed");
    qputenv("QUORVEL_CHAT_DOMAIN", "localhost");
    GlobalConstants::setUserName(QStringLiteral("bob"));
    QVERIFY(!TestCertificates::trustSharedCa().isEmpty());
    server = std::make_unique<ProsodyServer>();
    QVERIFY2(server->addUser("alice", "pw-alice"), qPrintable(server->errorString()));
    QVERIFY2(server->addUser("bob", "pw-bob"), qPrintable(server->errorString()));
    QVERIFY2(server->start(), qPrintable(server->errorString()));
}

void XmppManagerTest::init()
{
    // Every case starts from an empty outbox.
    QDir(DataBase::pathForName(QStringLiteral("xmppManagerDBname"))).removeRecursively();
    if (server && !server->isRunning())
        QVERIFY2(server->start(), qPrintable(server->errorString()));
}

void XmppManagerTest::cleanupTestCase()
{
    if (server)
        server->stop();
}

std::unique_ptr<XMPPManager> XmppManagerTest::newManager(bool connect)
{
    auto manager = std::make_unique<XMPPManager>();
    manager->setUserIdentity(aliceIdentity());
    manager->startLoading();
    answerSalam(manager.get(), QJsonArray{entry()});
    if (connect) {
        manager->onInitialize();
        XMPPManager* raw = manager.get();
        if (!QTest::qWaitFor([raw] { return raw->getState() == QXmppClient::ConnectedState; },
                             10000))
            return nullptr;
    }
    return manager;
}

ClientPtr XmppManagerTest::loginBob()
{
    auto bob = std::make_unique<QuorvelXMPPClient>();
    bob->connectToServer(server->clientConfiguration("bob", "desktopqt_bob"),
                         QXmppPresence(QXmppPresence::Available));
    QuorvelXMPPClient* raw = bob.get();
    if (!QTest::qWaitFor([raw] { return raw->isAuthenticated(); }, 10000))
        return nullptr;
    return bob;
}

void XmppManagerTest::reconnectBackOff_data()
{
    QTest::addColumn<int>("attempt");
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
    QTest::newRow("first") << 0 << 2000 << 5000;
    QTest::newRow("after a disconnect") << -1 << 2000 << 5000;
    QTest::newRow("third") << 2 << 8000 << 23000;
    QTest::newRow("sixth") << 5 << 64000 << 191000;
    QTest::newRow("later") << 12 << 64000 << 191000;
}

void XmppManagerTest::reconnectBackOff()
{
    QFETCH(int, attempt);
    QFETCH(int, low);
    QFETCH(int, high);
    QSet<int> seen;
    for (int i = 0; i < 3000; ++i) {
        const int ms = XMPPManager::getReconnectTime(attempt);
        QVERIFY2(ms >= low && ms <= high, qPrintable(QString::number(ms)));
        QCOMPARE(ms % 1000, 0);
        seen.insert(ms);
    }
    QCOMPARE(seen.size(), (high - low) / 1000 + 1); // every whole second is drawn
}

void XmppManagerTest::serverChoice_data()
{
    QTest::addColumn<QJsonArray>("servers");
    QTest::addColumn<QString>("expectedUser");
    QJsonObject noPassword = serverEntry("127.0.0.9", 1, "nopass");
    noPassword.remove("Password");
    QJsonObject otherApplication = serverEntry("127.0.0.8", 1, "other");
    otherApplication["Application"] = "file";
    QJsonObject badPort = serverEntry("127.0.0.7", 1, "badport");
    badPort["PortNo"] = "52x";
    const QJsonObject good = serverEntry("127.0.0.6", 1, "good");
    QTest::newRow("first lacks Password") << QJsonArray{noPassword, good} << "good";
    QTest::newRow("other application") << QJsonArray{otherApplication, good} << "good";
    QTest::newRow("unusable port") << QJsonArray{badPort, good} << "good";
    QTest::newRow("nothing usable") << QJsonArray{noPassword, badPort} << QString();
}

void XmppManagerTest::serverChoice()
{
    QFETCH(QJsonArray, servers);
    QFETCH(QString, expectedUser);
    XMPPManager manager;
    manager.setUserIdentity(aliceIdentity());
    manager.startLoading();
    manager.processReply(PROC_Salam, QJsonObject{{"Servers", servers}});
    QXmppConfiguration& config = manager.getClient()->configuration();
    QCOMPARE(config.user(), expectedUser);
    if (expectedUser.isEmpty())
        return;
    QCOMPARE(config.host(), QStringLiteral("127.0.0.6"));
    QCOMPARE(config.port(), 1);
    QCOMPARE(config.domain(), QStringLiteral("localhost"));
    QCOMPARE(config.resource(), "desktopqt_" + DeviceInfoProvider().getDeviceID());
    QCOMPARE(config.streamSecurityMode(), QXmppConfiguration::TLSRequired);
    QVERIFY(!config.ignoreSslErrors());
    QVERIFY(!config.autoReconnectionEnabled());
    QCOMPARE(config.keepAliveInterval(), 60);
    QCOMPARE(config.keepAliveTimeout(), 5);
    manager.forceUpdate();
}

void XmppManagerTest::uselessServerAnswerIsAskedAgain_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QJsonObject>("reply");
    QJsonObject noPassword = serverEntry("127.0.0.9", 1, "nopass");
    noPassword.remove("Password");
    QTest::newRow("not JSON") << 0 << QJsonObject();
    QTest::newRow("server error") << 500 << QJsonObject();
    QTest::newRow("reply keys missing") << 100 << QJsonObject();
    QTest::newRow("every server unusable")
        << 200 << QJsonObject{{"Servers", QJsonArray{noPassword}}};
    QTest::newRow("servers not a list") << 200 << QJsonObject{{"Servers", "127.0.0.1"}};
}

void XmppManagerTest::uselessServerAnswerIsAskedAgain()
{
    // However the first "Salam" fails, it is asked again after the back-off,
    // and the window hears that a new try is coming.
    QFETCH(int, code);
    QFETCH(QJsonObject, reply);
    XMPPManager manager;
    manager.setUserIdentity(aliceIdentity());
    manager.startLoading();
    QSignalSpy requests(&manager, &XMPPManager::start);
    QSignalSpy retrying(&manager, &XMPPManager::retryingServers);
    manager.onInitialize();
    QCOMPARE(requests.count(), 1);
    if (code == 200)
        manager.processReply(PROC_Salam, reply);
    manager.result(PROC_Salam, code);
    QVERIFY(manager.waitingForServers());
    QCOMPARE(retrying.count(), 1);
    const int interval = manager.reconnectInterval();
    QVERIFY2(interval >= 2000 && interval <= 5000, qPrintable(QString::number(interval)));
    QCOMPARE(retrying.at(0).at(0).toInt(), interval);
    // The results of other procedures change nothing.
    manager.result(PROC_ChannelList, 0);
    QCOMPARE(retrying.count(), 1);
    moveBackOffClock(5000, 1000);
    QTRY_COMPARE_WITH_TIMEOUT(requests.count(), 2, 6000);
    QCOMPARE(requests.at(1).at(0).value<Procedure>(), PROC_Salam);
    // A second failure waits longer.
    manager.result(PROC_Salam, code == 200 ? 0 : code);
    const int second = manager.reconnectInterval();
    QVERIFY2(second >= 4000 && second <= 11000, qPrintable(QString::number(second)));
    manager.forceUpdate();
    QCOMPARE(manager.reconnectInterval(), -1);
}

void XmppManagerTest::endedSessionIsNotAskedAgain()
{
    // A "Salam" answered 311 (the session was replaced by a sign-in on
    // another device) is not asked again: no back-off, no reconnect, while a
    // sign-up's refused code (also 311) stops nothing.
    XMPPManager manager;
    manager.setUserIdentity(aliceIdentity());
    manager.startLoading();
    QSignalSpy requests(&manager, &XMPPManager::start);
    QSignalSpy retrying(&manager, &XMPPManager::retryingServers);
    manager.onInitialize();
    QCOMPARE(requests.count(), 1);
    manager.result(PROC_Activation, 311);
    manager.result(PROC_Salam, 500);
    QCOMPARE(retrying.count(), 1);
    QVERIFY(manager.reconnectInterval() >= 2000);
    manager.result(PROC_Salam, 311);
    QCOMPARE(manager.reconnectInterval(), -1);
    manager.onInitialize();
    QCOMPARE(requests.count(), 1);
    QCOMPARE(retrying.count(), 1);
}

void XmppManagerTest::savedConfigurationIsUsed()
{
    {
        auto first = newManager();
        QVERIFY(first);
    }
    XMPPManager second;
    second.setUserIdentity(aliceIdentity());
    QSignalSpy requests(&second, &XMPPManager::start);
    second.startLoading();
    second.onInitialize();
    QTRY_COMPARE_WITH_TIMEOUT(second.getState(), QXmppClient::ConnectedState, 10000);
    QCOMPARE(requests.count(), 0);
    QVERIFY(second.getLastTimeConnected() > 0);
}

// A server saved by an earlier run that no longer answers (the service moved
// its chat server) makes the manager ask the service again, and it connects
// where the service now says.
void XmppManagerTest::savedServerThatMovedIsAskedForAgain()
{
    QTcpServer gone;
    QVERIFY(gone.listen(QHostAddress::LocalHost));
    const int gonePort = gone.serverPort();
    gone.close();
    {
        XMPPManager first;
        first.setUserIdentity(aliceIdentity());
        first.startLoading();
        first.processReply(
            PROC_Salam,
            QJsonObject{{"Servers", QJsonArray{serverEntry(server->host(), gonePort, "alice")}}});
        QCOMPARE(first.getClient()->configuration().port(), gonePort);
        first.forceUpdate();
    }
    XMPPManager second;
    second.setUserIdentity(aliceIdentity());
    QSignalSpy requests(&second, &XMPPManager::start);
    second.startLoading();
    answerSalam(&second, QJsonArray{entry()});
    second.onInitialize();
    QTRY_COMPARE_WITH_TIMEOUT(second.getState(), QXmppClient::ConnectedState, 20000);
    QCOMPARE(second.getClient()->configuration().port(), server->port());
    QCOMPARE(requests.count(), 1);
    QCOMPARE(requests.at(0).at(0).value<Procedure>(), PROC_Salam);
}

void XmppManagerTest::messagesReceiptsAndHtml()
{
    auto alice = newManager();
    QVERIFY(alice);
    ClientPtr bob = loginBob();
    QVERIFY(bob);
    QSignalSpy sent(alice.get(), &XMPPManager::messageSent);
    QSignalSpy incoming(alice.get(), &XMPPManager::incommingMessage);
    QSignalSpy atBob(bob.get(), &QuorvelXMPPClient::receivedQuorvel);
    QSignalSpy receiptsAtBob(bob.get(), &QuorvelXMPPClient::delivery);

    // Outgoing: a seen message is confirmed but not reported; the text goes
    // out as plain text.
    Message seen(MessageBase::MsgMajorType_ControlMessage, QString());
    seen.setMinorType(MessageBase::MsgMinorType_Seen);
    seen.setChatId("bob");
    seen.addToOtherFields("MESSAGE_ID", "des_bob_1_abcd");
    const QString display = QString::fromUtf8(kDisplay);
    Message text = textTo("bob", display);
    // Written a while ago and held (the disk was full): it keeps that time.
    const qint64 written = QDateTime::currentMSecsSinceEpoch() - 90000;
    text.setSendTimeInGMT(written);
    // Both are kept in the outbox before they go.
    QVERIFY(alice->sendMessage(&seen));
    QVERIFY(alice->sendMessage(&text));
    QCOMPARE(text.getSendTimeInGMT(), written);
    QVERIFY(seen.getSendTimeInGMT() > written);
    QCOMPARE(text.getUserId(), QStringLiteral("alice"));
    QVERIFY(!text.getMessageId().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(idsOf(atBob), QStringList({seen.getMessageId(), text.getMessageId()}),
                              10000);
    QTRY_COMPARE(idsOf(sent), QStringList{text.getMessageId()});
    const Message atPeer = atBob.at(1).at(0).value<Message>();
    QCOMPARE(atPeer.getSendTimeInGMT(), written);
    QCOMPARE(atPeer.getMessageBody(), HtmlManager::replaceHtmlTags(display));
    QVERIFY(atPeer.getMessageBody() != display);

    // Incoming: a receipt goes back and the text becomes display HTML.
    QSignalSpy bobSent(bob.get(), &QuorvelXMPPClient::messageSent);
    Message reply(MessageBase::MsgMajorType_SimpleChat, "bob", "alice", QLatin1String(kPeerText));
    reply.generateMessageId();
    QVERIFY(bob->SendMessage(&reply));
    QTRY_COMPARE(incoming.count(), 1);
    const Message got = incoming.at(0).at(0).value<Message>();
    QCOMPARE(got.getMessageBody(), HtmlManager::insertHtmlTags(QLatin1String(kPeerText)));
    QVERIFY(got.getMessageBody() != QLatin1String(kPeerText));
    QCOMPARE(got.getChatId(), QStringLiteral("bob"));
    QTRY_VERIFY(receiptsAtBob.count() >= 1);
    QCOMPARE(receiptsAtBob.last().at(1).toString(), reply.getMessageId());
    QCOMPARE(bobSent.count(), 1);

    // A receipt from the peer reaches the manager as a delivery.
    QSignalSpy delivered(alice.get(), &XMPPManager::messageDelivered);
    QXmppMessage receipt;
    receipt.setTo(alice->getClient()->configuration().jid());
    receipt.setReceiptId(text.getMessageId());
    bob->sendPacket(receipt);
    QTRY_COMPARE(delivered.count(), 1);
    QCOMPARE(delivered.at(0).at(0).toString(), QStringLiteral("bob"));
    QCOMPARE(delivered.at(0).at(1).toString(), text.getMessageId());

    // Receipts are written as they stand: an id of any characters comes
    // to the sender as it was, also one the library's writer takes instead.
    const QStringList ids = {QStringLiteral("q\"<&'>") +
                                 QString::fromUtf8("\xD8\xB3 \xF0\x9F\x91\x8B"),
                             QStringLiteral("tab\tid")};
    receiptsAtBob.clear();
    for (const QString& id : ids)
        QVERIFY(alice->getClient()->sendReceipt(bob->configuration().jidBare(), id));
    QTRY_COMPARE(receiptsAtBob.count(), ids.size());
    for (int i = 0; i < ids.size(); ++i)
        QCOMPARE(receiptsAtBob.at(i).at(1).toString(), ids.at(i));
}

// Every arrival gets its receipt at once, but the receipts of a burst share
// the request for the server's count that tells they were taken: not one
// round trip per message.
void XmppManagerTest::burstOfArrivalsSharesCountRequests()
{
    auto alice = newManager();
    QVERIFY(alice);
    QTRY_VERIFY_WITH_TIMEOUT(alice->getClient()->streamManagementEnabled(), 10000);
    ClientPtr bob = loginBob();
    QVERIFY(bob);
    auto* stream = alice->getClient()->findChild<QXmppOutgoingClient*>();
    QVERIFY(stream);
    int requests = 0;
    connect(stream, &QXmppLoggable::logMessage, this,
            [&requests](QXmppLogger::MessageType type, const QString& text) {
                if (type == QXmppLogger::SentMessage && text.startsWith(QLatin1String("<r ")))
                    ++requests;
            });
    QSignalSpy receiptsAtBob(bob.get(), &QuorvelXMPPClient::delivery);
    QSignalSpy incoming(alice.get(), &XMPPManager::incommingMessage);
    // Sent as a peer's program sends: each once the one before was taken.
    const int burst = 30;
    int sentByBob = 0;
    const auto sendNext = [&bob, &sentByBob] {
        Message m(MessageBase::MsgMajorType_SimpleChat, "bob", "alice",
                  QStringLiteral("burst %1").arg(sentByBob++));
        m.generateMessageId();
        return bob->SendMessage(&m);
    };
    connect(bob.get(), &QuorvelXMPPClient::messageSent, this, [&] {
        if (sentByBob < burst)
            sendNext();
    });
    QVERIFY(sendNext());
    QTRY_COMPARE_WITH_TIMEOUT(incoming.count(), burst, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(receiptsAtBob.count(), burst, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(alice->owedReceiptIds().isEmpty(), 10000);
    QVERIFY2(requests >= 1 && requests <= burst / 5, qPrintable(QString::number(requests)));
}

// A burst of arrivals, each followed by the server's request for the count,
// gets an answer and a write of the receipts owed a few times a second, not
// one for every message; every receipt still arrives, and the answers count
// every message.
void XmppManagerTest::burstOfArrivalsIsAnsweredAFewTimesASecond()
{
    auto alice = newManager();
    QVERIFY(alice);
    QTRY_VERIFY_WITH_TIMEOUT(alice->getClient()->streamManagementEnabled(), 10000);
    ClientPtr bob = loginBob();
    QVERIFY(bob);
    auto* stream = alice->getClient()->findChild<QXmppOutgoingClient*>();
    QVERIFY(stream);
    QSignalSpy receiptsAtBob(bob.get(), &QuorvelXMPPClient::delivery);
    QSignalSpy incoming(alice.get(), &XMPPManager::incommingMessage);
    const int burst = 60;
    int answers = 0;
    int writes = 0;
    uint lastAnswered = 0;
    connect(stream, &QXmppLoggable::logMessage, this,
            [&](QXmppLogger::MessageType type, const QString& text) {
                if (type != QXmppLogger::SentMessage || !text.startsWith(QLatin1String("<a ")))
                    return;
                lastAnswered = text.section(QLatin1Char('"'), -2, -2).toUInt();
                if (incoming.count() < burst)
                    ++answers;
            });
    const QString store = DataBase::pathForName(QStringLiteral("xmppManagerDBname"));
    QLevelDB::setWriteObserver([&](const QLevelDB& database) {
        if (database.filename() == store && incoming.count() < burst)
            ++writes;
    });
    int sentByBob = 0;
    const auto sendNext = [&bob, &sentByBob] {
        Message m(MessageBase::MsgMajorType_SimpleChat, "bob", "alice",
                  QStringLiteral("gathered %1").arg(sentByBob++));
        m.generateMessageId();
        return bob->SendMessage(&m);
    };
    connect(bob.get(), &QuorvelXMPPClient::messageSent, this, [&] {
        if (sentByBob < burst)
            sendNext();
    });
    QElapsedTimer took;
    took.start();
    QVERIFY(sendNext());
    QTRY_COMPARE_WITH_TIMEOUT(incoming.count(), burst, 20000);
    // One answer and one write of receipts at the start, then at most one
    // each per period (a timer may fire a little early, hence the margin);
    // the server's count of the receipts may forget some of them in a write
    // of its own every other period.
    const int periods =
        int(took.elapsed() * 10 / (9 * StreamManagementExtention::kAnswerGatherMs)) + 2;
    QVERIFY2(answers <= periods,
             qPrintable(QStringLiteral("%1 answers in %2 periods").arg(answers).arg(periods)));
    QVERIFY2(writes <= 2 * periods,
             qPrintable(QStringLiteral("%1 writes in %2 periods").arg(writes).arg(periods)));
    QTRY_COMPARE_WITH_TIMEOUT(receiptsAtBob.count(), burst, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(alice->owedReceiptIds().isEmpty(), 10000);
    QLevelDB::setWriteObserver(nullptr);
    // The last request of the burst is answered too, with every stanza.
    QTRY_COMPARE_WITH_TIMEOUT(lastAnswered, alice->getClient()->getReceivedStanzaCount(), 5000);
    QVERIFY(lastAnswered >= uint(burst));
}

// A client that ends while the server's request for the count waits for its
// gathered answer answers it first: the server hands out nothing again on
// the next stream.
void XmppManagerTest::clientEndedBeforeItsAnswerAnswersFirst()
{
    auto alice = newManager();
    QVERIFY(alice);
    ClientPtr bob = loginBob();
    QVERIFY(bob);
    QTRY_VERIFY_WITH_TIMEOUT(bob->streamManagementEnabled(), 10000);
    QSignalSpy atBob(bob.get(), &QuorvelXMPPClient::receivedQuorvel);
    // The second comes right after the answer to the first, so its answer
    // waits for the gathering time.
    Message first = textTo("bob", QStringLiteral("first"));
    Message second = textTo("bob", QStringLiteral("second"));
    QVERIFY(alice->sendMessage(&first));
    QVERIFY(alice->sendMessage(&second));
    QTRY_COMPARE_WITH_TIMEOUT(atBob.count(), 2, 10000);
    bob.reset();
    bob = loginBob();
    QVERIFY(bob);
    QSignalSpy again(bob.get(), &QuorvelXMPPClient::receivedQuorvel);
    Message third = textTo("bob", QStringLiteral("third"));
    QVERIFY(alice->sendMessage(&third));
    QTRY_VERIFY_WITH_TIMEOUT(idsOf(again).contains(third.getMessageId()), 10000);
    QCOMPARE(idsOf(again), QStringList{third.getMessageId()});
}

// The receipts owed for the arrivals handled in one turn of the event loop
// reach the connection's store in one write, and none goes out before it.
void XmppManagerTest::receiptsOfOneTurnAreKeptInOneWriteBeforeTheyGo()
{
    auto alice = newManager();
    QVERIFY(alice);
    QTRY_VERIFY_WITH_TIMEOUT(alice->getClient()->streamManagementEnabled(), 10000);
    ClientPtr bob = loginBob();
    QVERIFY(bob);
    QSignalSpy receiptsAtBob(bob.get(), &QuorvelXMPPClient::delivery);
    auto* stream = alice->getClient()->findChild<QXmppOutgoingClient*>();
    QVERIFY(stream);
    int receiptsSent = 0;
    connect(stream, &QXmppLoggable::logMessage, this,
            [&receiptsSent](QXmppLogger::MessageType type, const QString& text) {
                if (type == QXmppLogger::SentMessage &&
                    text.contains(QLatin1String("urn:xmpp:receipts")))
                    ++receiptsSent;
            });
    const QString store = DataBase::pathForName(QStringLiteral("xmppManagerDBname"));
    int writes = 0;
    int sentBeforeFirstWrite = -1;
    QLevelDB::setWriteObserver([&](const QLevelDB& database) {
        if (database.filename() != store)
            return;
        if (writes++ == 0)
            sentBeforeFirstWrite = receiptsSent;
    });
    const int burst = 20;
    QStringList ids;
    for (int i = 0; i < burst; ++i) {
        Message m(MessageBase::MsgMajorType_SimpleChat, "bob", "bob",
                  QStringLiteral("turn %1").arg(i));
        m.generateMessageId();
        ids << m.getMessageId();
        QVERIFY(QMetaObject::invokeMethod(alice.get(), "newMessage", Qt::DirectConnection,
                                          Q_ARG(Message, m)));
    }
    QCOMPARE(alice->owedReceiptIds(), ids);
    QCOMPARE(writes, 0);
    QCOMPARE(receiptsSent, 0);
    QTRY_VERIFY(writes > 0);
    QCOMPARE(writes, 1);
    QCOMPARE(sentBeforeFirstWrite, 0);
    QCOMPARE(receiptsSent, burst);
    QTRY_COMPARE_WITH_TIMEOUT(receiptsAtBob.count(), burst, 10000);
    for (int i = 0; i < burst; ++i)
        QCOMPARE(receiptsAtBob.at(i).at(1).toString(), ids.at(i));
    QTRY_VERIFY_WITH_TIMEOUT(alice->owedReceiptIds().isEmpty(), 10000);
    QLevelDB::setWriteObserver(nullptr);
}

void XmppManagerTest::outboxWhileServerDown()
{
    auto alice = newManager();
    QVERIFY(alice);
    QSignalSpy sent(alice.get(), &XMPPManager::messageSent);
    QVERIFY(server->stop());
    QTRY_COMPARE(alice->getState(), QXmppClient::DisconnectedState);

    QStringList ids;
    for (int i = 0; i < 5; ++i) {
        Message m = textTo("bob", QStringLiteral("queued %1").arg(i));
        alice->sendMessage(&m);
        ids.append(m.getMessageId());
    }
    QTest::qWait(500);
    QCOMPARE(sent.count(), 0);

    QVERIFY2(server->start(), qPrintable(server->errorString()));
    ClientPtr bob = loginBob();
    QVERIFY(bob);
    QSignalSpy atBob(bob.get(), &QuorvelXMPPClient::receivedQuorvel);
    QTRY_COMPARE_WITH_TIMEOUT(idsOf(sent), ids, 60000);
    QTRY_COMPARE_WITH_TIMEOUT(idsOf(atBob), ids, 10000);
    moveBackOffClock(2500, 500);
    QVERIFY(passedThrough(alice->getClient(), bob.get()));
    QCOMPARE(idsOf(sent), ids);
    QCOMPARE(idsOf(atBob), ids);
}

void XmppManagerTest::outboxSurvivesProcessRestart()
{
    QVERIFY(server->stop());
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kChildVariable,
                       QString::fromUtf8(QJsonDocument(entry()).toJson(QJsonDocument::Compact)));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitCode(), 0);
    const QStringList ids =
        QString::fromUtf8(child.readAllStandardOutput()).trimmed().split(QLatin1Char(','));
    QCOMPARE(ids.size(), 3);

    QVERIFY2(server->start(), qPrintable(server->errorString()));
    ClientPtr bob = loginBob();
    QVERIFY(bob);
    QSignalSpy atBob(bob.get(), &QuorvelXMPPClient::receivedQuorvel);

    auto alice = newManager(false);
    QSignalSpy sent(alice.get(), &XMPPManager::messageSent);
    QSignalSpy requests(alice.get(), &XMPPManager::start);
    alice->onInitialize(); // the configuration the first process saved
    QTRY_COMPARE_WITH_TIMEOUT(idsOf(atBob), ids, 15000);
    QTRY_COMPARE(idsOf(sent), ids);
    QCOMPARE(requests.count(), 0);
    moveBackOffClock(2500, 500);
    QVERIFY(passedThrough(alice->getClient(), bob.get()));
    QCOMPARE(idsOf(atBob), ids);
    for (int i = 0; i < 3; ++i) {
        const QString input = QStringLiteral("restart %1 ").arg(i + 1) + kDisplay;
        QCOMPARE(atBob.at(i).at(0).value<Message>().getMessageBody(),
                 HtmlManager::replaceHtmlTags(input));
        QVERIFY(atBob.at(i).at(0).value<Message>().getMessageBody() != input);
    }
}

void XmppManagerTest::unreadableQueueEntryIsSkipped()
{
    Message stored = textTo("bob", "after the ghost");
    stored.setUserId("alice");
    stored.generateMessageId();
    {
        DataBase db;
        db.setDBName("xmppManagerDBname");
        QVERIFY(db.isOpen());
        QVERIFY(db.put("chatServerConfig", entry()));
        QVERIFY(db.put("_queueMessageIds", "ghost,," + stored.getMessageId()));
        QVERIFY(db.put("broken", "{not json"));
        QVERIFY(db.put("_currentMessageId", "broken"));
        QVERIFY(db.put(stored.getMessageId(),
                       QString::fromUtf8(QJsonDocument(stored.toJson()).toJson())));
        db.close();
    }
    ClientPtr bob = loginBob();
    QVERIFY(bob);
    QSignalSpy atBob(bob.get(), &QuorvelXMPPClient::receivedQuorvel);
    auto alice = newManager(false);
    QSignalSpy sent(alice.get(), &XMPPManager::messageSent);
    alice->onInitialize();
    QTRY_COMPARE_WITH_TIMEOUT(idsOf(atBob), QStringList{stored.getMessageId()}, 15000);
    QTRY_COMPARE(idsOf(sent), QStringList{stored.getMessageId()});
}

void XmppManagerTest::killBetweenAnyTwoWritesLosesNothing()
{
    // A burst goes out while a copy of the outbox's files is taken after
    // every write. Each copy, opened as the next start would open it, must
    // hold every message that was handed over or had reached the wire and
    // was not yet confirmed, in the order they were handed over.
    const QString storePath = DataBase::pathForName(QStringLiteral("xmppManagerDBname"));
    QTemporaryDir copies;
    struct Step
    {
        QString copy;
        QStringList mustKeep;
    };
    QList<Step> steps;
    QStringList handed, onWire, confirmed;
    const auto pending = [&] {
        QStringList ids;
        for (const QStringList* list : {&handed, &onWire}) {
            for (const QString& id : *list) {
                if (!confirmed.contains(id) && !ids.contains(id))
                    ids.append(id);
            }
        }
        return ids;
    };
    struct ObserverReset
    {
        ~ObserverReset() { QLevelDB::setWriteObserver(nullptr); }
    } observerReset;
    QLevelDB::setWriteObserver([&](const QLevelDB& db) {
        if (db.filename() != storePath)
            return;
        const QString copy = copies.path() + QStringLiteral("/%1").arg(steps.size());
        copyStoreFiles(storePath, copy);
        steps.append({copy, pending()});
    });

    auto alice = newManager();
    QVERIFY(alice);
    ClientPtr bob = loginBob();
    QVERIFY(bob);
    connect(alice.get(), &XMPPManager::messageSent, this,
            [&](const Message& m) { confirmed.append(m.getMessageId()); });
    auto* stream = alice->getClient()->findChild<QXmppOutgoingClient*>();
    QVERIFY(stream);
    connect(stream, &QXmppLoggable::logMessage, this,
            [&](QXmppLogger::MessageType type, const QString& text) {
                if (type != QXmppLogger::SentMessage)
                    return;
                for (const QString& id :
                     handed +
                         QStringList{alice->getClient()->getLastSentMessage().getMessageId()}) {
                    if (!id.isEmpty() && text.contains(id) && !onWire.contains(id))
                        onWire.append(id);
                }
            });
    const int writesBefore = steps.size();
    for (int i = 0; i < 6; ++i) {
        Message m = textTo("bob", QStringLiteral("burst %1").arg(i));
        m.generateMessageId();
        const QString id = m.getMessageId();
        alice->sendMessage(&m);
        handed.append(id);
    }
    QTRY_COMPARE_WITH_TIMEOUT(confirmed.size(), 6, 60000);
    QCOMPARE(confirmed, handed);
    QLevelDB::setWriteObserver(nullptr);
    alice.reset();

    QVERIFY(steps.size() > writesBefore);
    for (int i = 0; i < steps.size(); ++i) {
        QDir(storePath).removeRecursively();
        copyStoreFiles(steps[i].copy, storePath);
        XMPPManager restarted;
        restarted.setUserIdentity(aliceIdentity());
        restarted.startLoading();
        const QStringList outbox = restarted.outboxIds();
        QStringList kept;
        for (const QString& id : outbox) {
            if (steps[i].mustKeep.contains(id))
                kept.append(id);
        }
        QVERIFY2(kept == steps[i].mustKeep,
                 qPrintable(QStringLiteral("after write %1 the outbox holds %2, not %3")
                                .arg(i)
                                .arg(outbox.join(','), steps[i].mustKeep.join(','))));
        restarted.forceUpdate();
    }
    // Taking a message in, out and confirming it: a few writes each,
    // whatever the queue's length.
    QVERIFY2(steps.size() - writesBefore <= 3 * 6,
             qPrintable(QString::number(steps.size() - writesBefore)));
}

void XmppManagerTest::streamErrorGoesThroughBackOff()
{
    auto alice = newManager();
    QVERIFY(alice);
    QSignalSpy requests(alice.get(), &XMPPManager::start);
    // A second login with the same resource ends the manager's stream.
    QuorvelXMPPClient intruder;
    intruder.connectToServer(
        server->clientConfiguration("alice", alice->getClient()->configuration().resource()),
        QXmppPresence(QXmppPresence::Available));
    QTRY_COMPARE_WITH_TIMEOUT(alice->getState(), QXmppClient::DisconnectedState, 10000);
    QTest::qWait(1000);
    QCOMPARE(requests.count(), 0);
    const int interval = alice->reconnectInterval();
    QVERIFY2(interval >= 2000 && interval <= 5000, qPrintable(QString::number(interval)));
    QTRY_COMPARE_WITH_TIMEOUT(requests.count(), 1, 6000);
    QCOMPARE(requests.at(0).at(0).value<Procedure>(), PROC_Salam);
    intruder.disconnectFromServer();
    QTRY_COMPARE_WITH_TIMEOUT(alice->getState(), QXmppClient::ConnectedState, 10000);
}

void XmppManagerTest::newDeviceIdUpdatesResource()
{
    auto alice = newManager();
    QVERIFY(alice);
    DeviceInfoProvider().writeDeviceId(QStringLiteral("0fedcba987654321"));
    alice->newDeviceIdSet();
    QTRY_COMPARE(alice->getState(), QXmppClient::DisconnectedState);
    QCOMPARE(alice->getClient()->configuration().resource(),
             QStringLiteral("desktopqt_0fedcba987654321"));
    QTRY_COMPARE_WITH_TIMEOUT(alice->getState(), QXmppClient::ConnectedState, 20000);
    QCOMPARE(alice->getClient()->configuration().resource(),
             QStringLiteral("desktopqt_0fedcba987654321"));
}

void XmppManagerTest::forceUpdateStopsReconnecting()
{
    auto alice = newManager();
    QVERIFY(alice);
    Message pending = textTo("bob", "stays in the outbox");
    QVERIFY(server->stop());
    QTRY_COMPARE(alice->getState(), QXmppClient::DisconnectedState);
    alice->sendMessage(&pending);
    QVERIFY2(server->start(), qPrintable(server->errorString()));
    alice->forceUpdate();
    QCOMPARE(alice->reconnectInterval(), -1);
    QTest::qWait(3000);
    QCOMPARE(alice->getState(), QXmppClient::DisconnectedState);
    QCOMPARE(alice->reconnectInterval(), -1);
    QVERIFY(!alice->getClient()->getLastSentMessage().isValid());
}

void XmppManagerTest::receiptOwedAtAKillArrivesAfterRestart()
{
    ClientPtr bob = loginBob();
    QVERIFY(bob);
    QSignalSpy receiptsAtBob(bob.get(), &QuorvelXMPPClient::delivery);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kReceiptChildVariable,
                       QString::fromUtf8(QJsonDocument(entry()).toJson(QJsonDocument::Compact)));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    QTRY_VERIFY_WITH_TIMEOUT(child.canReadLine() || child.state() == QProcess::NotRunning, 30000);
    QCOMPARE(child.readLine().trimmed(), QByteArray("ready"));

    // Alice's process ends the moment the receipt it owes for Bob's message
    // is kept: it was never written.
    Message hello(MessageBase::MsgMajorType_SimpleChat, "bob", "alice", "are you there?");
    hello.generateMessageId();
    QVERIFY(bob->SendMessage(&hello));
    // Bob's client needs the event loop to send: no blocking wait here.
    QTRY_COMPARE_WITH_TIMEOUT(child.state(), QProcess::NotRunning, 30000);
    QCOMPARE(child.exitCode(), 0);
    QCOMPARE(child.readAllStandardOutput().trimmed(), hello.getMessageId().toUtf8());

    // Whatever the server still holds for Alice (it may hand the message out
    // again) goes to another client of hers that sends no receipts, so only
    // the receipt her store kept can reach Bob.
    auto drain = std::make_unique<QuorvelXMPPClient>();
    QSignalSpy drained(drain.get(), &QuorvelXMPPClient::receivedQuorvel);
    drain->connectToServer(server->clientConfiguration("alice", "drain"),
                           QXmppPresence(QXmppPresence::Available));
    QTRY_VERIFY_WITH_TIMEOUT(drain->isAuthenticated(), 10000);
    QTest::qWaitFor([&] { return drained.count() > 0; }, 5000);
    drain->disconnectFromServer();
    QTRY_COMPARE(drain->state(), QXmppClient::DisconnectedState);
    QCOMPARE(receiptsAtBob.count(), 0);

    // Alice starts again: the receipt goes out and reaches Bob, and the store
    // forgets it once the server took it.
    auto alice = newManager();
    QVERIFY(alice);
    QTRY_VERIFY_WITH_TIMEOUT(receiptsAtBob.count() >= 1, 20000);
    QCOMPARE(receiptsAtBob.first().at(1).toString(), hello.getMessageId());
    QTRY_VERIFY_WITH_TIMEOUT(alice->owedReceiptIds().isEmpty(), 10000);
}

void XmppManagerTest::messageNotKeptWaitsOnTheServerAndComesAgain()
{
    auto alice = newManager();
    QVERIFY(alice);
    QTRY_VERIFY_WITH_TIMEOUT(alice->getClient()->streamManagementEnabled(), 10000);
    ClientPtr bob = loginBob();
    QVERIFY(bob);
    QSignalSpy receiptsAtBob(bob.get(), &QuorvelXMPPClient::delivery);
    // What alice's side saw, in order; her store "fails" the first arrival.
    QStringList seen;
    bool failFirst = true;
    XMPPManager* raw = alice.get();
    connect(raw, &XMPPManager::incommingMessage, raw, [&](const Message& message) {
        seen << QStringLiteral("in ") + message.getMessageBody();
        if (failFirst) {
            failFirst = false;
            raw->arrivalNotKept(message);
        }
    });
    connect(raw, &XMPPManager::diskFullForArrivals, raw,
            [&](bool waiting) { seen << (waiting ? "waiting" : "room again"); });

    QStringList ids;
    QSignalSpy bobSent(bob.get(), &QuorvelXMPPClient::messageSent);
    for (int i = 1; i <= 3; ++i) {
        Message m(MessageBase::MsgMajorType_SimpleChat, "bob", "alice",
                  QStringLiteral("held %1").arg(i));
        m.generateMessageId();
        ids << m.getMessageId();
        QVERIFY(bob->SendMessage(&m));
        QTRY_COMPARE_WITH_TIMEOUT(bobSent.count(), i, 10000);
    }
    // Nothing after the message not kept is taken on that stream, and no
    // receipt goes for any of them; the disk takes writes again, and a new
    // stream brings all three, once each, in order.
    QTRY_COMPARE_WITH_TIMEOUT(seen.filter("in ").size(), 4, 30000);
    QTest::qWait(1000);
    QCOMPARE(seen, QStringList({"in held 1", "waiting", "room again", "in held 1", "in held 2",
                                "in held 3"}));
    QVERIFY(!alice->arrivalsWaitForDisk());
    QTRY_COMPARE_WITH_TIMEOUT(receiptsAtBob.count(), 3, 10000);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(receiptsAtBob.at(i).at(1).toString(), ids.at(i));
    QTRY_VERIFY_WITH_TIMEOUT(alice->owedReceiptIds().isEmpty(), 10000);
}

void XmppManagerTest::receiptsOwedInAnEarlierStoreAreSent()
{
    // The single record an earlier version kept all owed receipts in.
    {
        DataBase store(QStringLiteral("xmppManagerDBname"));
        QVERIFY(store.put(QStringLiteral("_owedReceipts"),
                          QJsonArray{QJsonObject{{"To", "bob@localhost"}, {"Id", "earlier-1"}},
                                     QJsonObject{{"To", "bob@localhost"}, {"Id", "earlier-2"}},
                                     QJsonObject{{"To", "bob@localhost"}, {"Id", "earlier-1"}},
                                     QJsonObject{{"To", ""}, {"Id", "no address"}}}));
    }
    ClientPtr bob = loginBob();
    QVERIFY(bob);
    QSignalSpy receiptsAtBob(bob.get(), &QuorvelXMPPClient::delivery);
    {
        auto alice = newManager(false);
        QVERIFY(alice);
        QCOMPARE(alice->owedReceiptIds(), QStringList({"earlier-1", "earlier-2"}));
    }
    {
        // Read back from their own records; the single record is gone.
        auto alice = newManager();
        QVERIFY(alice);
        QTRY_COMPARE_WITH_TIMEOUT(receiptsAtBob.count(), 2, 10000);
        QCOMPARE(receiptsAtBob.at(0).at(1).toString(), QStringLiteral("earlier-1"));
        QCOMPARE(receiptsAtBob.at(1).at(1).toString(), QStringLiteral("earlier-2"));
        QTRY_VERIFY_WITH_TIMEOUT(alice->owedReceiptIds().isEmpty(), 10000);
    }
    auto alice = newManager(false);
    QVERIFY(alice);
    QVERIFY(alice->owedReceiptIds().isEmpty());
}

void XmppManagerTest::heldArrivalsWaitForTheStoreThatFailed()
{
    // The store whose write failed has no room to open again (its log is
    // larger than the disk's free space), while the connection's own store
    // takes writes: the held messages wait, and no stream is dropped for
    // them, until that store has room.
    QTemporaryDir failedStore;
    QVERIFY(failedStore.isValid());
    QFile log(failedStore.filePath(QStringLiteral("000003.log")));
    QVERIFY(log.open(QIODevice::WriteOnly));
    // Sparse, it takes none of the disk's space. Larger than the whole disk,
    // not just its free space: others on the machine may free room while the
    // message waits, and the store must stay without room until the log goes.
    QVERIFY(log.resize(QStorageInfo(failedStore.path()).bytesTotal() + (qint64(1) << 30)));
    log.close();

    auto alice = newManager();
    QVERIFY(alice);
    QTRY_VERIFY_WITH_TIMEOUT(alice->getClient()->streamManagementEnabled(), 10000);
    ClientPtr bob = loginBob();
    QVERIFY(bob);
    QStringList seen;
    bool failFirst = true;
    XMPPManager* raw = alice.get();
    QLevelDB::WriteFailure failure;
    failure.filename = failedStore.path();
    failure.reason = QStringLiteral("No space left on device");
    connect(raw, &XMPPManager::incommingMessage, raw, [&](const Message& message) {
        seen << QStringLiteral("in ") + message.getMessageBody();
        if (failFirst) {
            failFirst = false;
            raw->arrivalNotKept(message, failure);
        }
    });
    connect(raw, &XMPPManager::diskFullForArrivals, raw,
            [&](bool waiting) { seen << (waiting ? "waiting" : "room again"); });
    QSignalSpy disconnects(alice->getClient(), &QXmppClient::disconnected);

    Message m(MessageBase::MsgMajorType_SimpleChat, "bob", "alice", QStringLiteral("held"));
    m.generateMessageId();
    QVERIFY(bob->SendMessage(&m));
    QTRY_COMPARE_WITH_TIMEOUT(seen, QStringList({"in held", "waiting"}), 10000);
    // The disk is probed again and again meanwhile.
    moveBackOffClock(7000, 1000);
    QCOMPARE(seen, QStringList({"in held", "waiting"}));
    QCOMPARE(disconnects.count(), 0);

    // Room for it again: the held message comes once more.
    QVERIFY(QFile::remove(log.fileName()));
    moveBackOffClockUntil([&] { return seen.size() >= 4; }, 60000);
    QTRY_COMPARE_WITH_TIMEOUT(seen, QStringList({"in held", "waiting", "room again", "in held"}),
                              40000);
    QCOMPARE(disconnects.count(), 1);
}

void XmppManagerTest::streamsAreDroppedForHeldArrivalsAtMostOncePerBackOff()
{
    // A message that is never kept, though the disk has room: each new
    // stream brings it again and it fails again. The streams are dropped for
    // it further and further apart, never more often than the back-off.
    auto alice = newManager();
    QVERIFY(alice);
    QTRY_VERIFY_WITH_TIMEOUT(alice->getClient()->streamManagementEnabled(), 10000);
    ClientPtr bob = loginBob();
    QVERIFY(bob);
    XMPPManager* raw = alice.get();
    connect(raw, &XMPPManager::incommingMessage, raw,
            [&](const Message& message) { raw->arrivalNotKept(message); });
    // When the streams were dropped, on the back-off's clock.
    QList<qint64> dropped;
    const qint64 started = BackOffClock::now();
    connect(alice->getClient(), &QXmppClient::disconnected, raw,
            [&] { dropped << BackOffClock::now() - started; });

    Message m(MessageBase::MsgMajorType_SimpleChat, "bob", "alice", QStringLiteral("never kept"));
    m.generateMessageId();
    QVERIFY(bob->SendMessage(&m));
    moveBackOffClockUntil([] { return false; }, 20000, 250);
    QVERIFY2(dropped.size() >= 2, "the held message was never asked for again");
    QVERIFY2(dropped.size() <= 4,
             qPrintable(QStringLiteral("%1 streams dropped in 20 s").arg(dropped.size())));
    for (int i = 1; i < dropped.size(); ++i) {
        const qint64 apart = dropped.at(i) - dropped.at(i - 1);
        QVERIFY2(apart >= 2000 << (i - 1),
                 qPrintable(QStringLiteral("streams %1 and %2 dropped %3 ms apart")
                                .arg(i)
                                .arg(i + 1)
                                .arg(apart)));
    }
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kChildVariable))
        return runOutboxChild();
    if (qEnvironmentVariableIsSet(kReceiptChildVariable))
        return runReceiptChild();
    XmppManagerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_xmppmanager.moc"
