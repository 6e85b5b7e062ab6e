// The chat-server client against a real prosody on loopback: verified TLS,
// one-to-one round trips with extra fields, confirmation exactly once,
// receipts, privacy blocking, last seen, the stream-management counters and
// a reconnect with a message in flight. (Rooms: tst_xmpprooms.)

#include "../../webapi/capturedlog.h"
#include "Managers/XMPP/quorvelxmppclient.h"
#include "Managers/XMPP/quorvelxmppclientextension.h"
#include "Managers/XMPP/streammanagementextention.h"
#include "backoffsteps.h"
#include "xmppclientfixture.h"

#include <QDomDocument>
#include <QSignalSpy>
#include <QTest>
#include <QXmppDiscoveryIq.h>
#include <QXmppDiscoveryManager.h>
#include <QXmppLogger.h>
#include <QXmppMessage.h>
#include <QXmppMessageReceiptManager.h>
#include <QXmppPresence.h>

#include <memory>

#include <signal.h>

using namespace xmpptest;

class XmppClientTest : public QObject
{
    Q_OBJECT

private:
    ClientPtr login(const QString& user, const QString& resource = QStringLiteral("desktopqt_t"),
                    ProsodyServer* on = nullptr)
    {
        return xmpptest::login(on ? on : server.get(), user, resource);
    }

    std::unique_ptr<ProsodyServer> server;

private slots:
    void initTestCase();
    void cleanupTestCase();

    void untrustedCertificateIsRefused();
    void inFlightRulesWithoutServer();
    void oneToOneRoundTripConfirmedOnce();
    void emptyExtensionLeavesStanzasToTheOthers();
    void countersMatchTheServer_data();
    void countersMatchTheServer();
    void countersMatchTheServerOnEveryNewStream();
    void destroyedAtAnyStepOfTheConnection_data();
    void destroyedAtAnyStepOfTheConnection();
    void failedEnableDoesNotLoop();
    void refusedEnableIsReported();
    void withoutStreamManagementReceiptsConfirm();
    void receiptsArrive();
    void blockingKeepsEveryBlockedUser();
    void lastSeenAnswers();
    void lastSeenWithoutAnAnswerIsNotOnline();
    void messageInFlightSurvivesReconnect();
    void stanzaLostInServerCrashIsSentAgain();
    void reconnectsAfterSixteenUnauthenticatedPeriods();
};

void XmppClientTest::initTestCase()
{
    if (!ProsodyServer::isAvailable())
        QSKIP("prosody is not installed");
    const QString failed = startChatServer(server);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
}

void XmppClientTest::cleanupTestCase()
{
    if (!server)
        return;
    const QString log = overAcknowledged(server.get());
    QVERIFY2(log.isEmpty(), qPrintable(log));
    server->stop();
}

void XmppClientTest::untrustedCertificateIsRefused()
{
    ProsodyServer untrusted(QStringLiteral("localhost"), false);
    QVERIFY(untrusted.addUser(QStringLiteral("alice"), QStringLiteral("pw")));
    QVERIFY2(untrusted.start(), qPrintable(untrusted.errorString()));
    QuorvelXMPPClient client;
    QSignalSpy errors(&client, &QXmppClient::error);
    QSignalSpy connected(&client, &QXmppClient::connected);
    QXmppConfiguration config =
        untrusted.clientConfiguration(QStringLiteral("alice"), QStringLiteral("r"));
    config.setIgnoreSslErrors(true); // the client must verify all the same
    client.connectToServer(config, QXmppPresence(QXmppPresence::Available));
    QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), 10000);
    QTest::qWait(300);
    QCOMPARE(connected.count(), 0);
    QVERIFY(!client.isAuthenticated());
}

void XmppClientTest::inFlightRulesWithoutServer()
{
    QuorvelXMPPClient client;
    QSignalSpy sent(&client, &QuorvelXMPPClient::messageSent);
    QSignalSpy incoming(&client, &QuorvelXMPPClient::receivedQuorvel);
    QSignalSpy delivered(&client, &QuorvelXMPPClient::delivery);

    Message first = textMessage(QStringLiteral("alice"), QStringLiteral("bob"), "one");
    Message second = textMessage(QStringLiteral("alice"), QStringLiteral("bob"), "two");
    QVERIFY(client.SendMessage(&first));
    QVERIFY(!client.SendMessage(&second));
    QCOMPARE(client.getLastSentMessage().getMessageId(), first.getMessageId());

    // An incoming message with another id is a message, not a confirmation.
    QVERIFY(QMetaObject::invokeMethod(&client, "_receivedQuorvel", Q_ARG(Message, second)));
    QCOMPARE(incoming.count(), 1);
    QCOMPARE(sent.count(), 0);

    // A receipt for the message in flight confirms it, and is passed on.
    QVERIFY(QMetaObject::invokeMethod(&client, "receivedDelivery",
                                      Q_ARG(QString, QStringLiteral("bob@localhost/x")),
                                      Q_ARG(QString, first.getMessageId())));
    QCOMPARE(sent.count(), 1);
    QCOMPARE(delivered.count(), 1);
    QVERIFY(!client.getLastSentMessage().isValid());

    // Our reflection confirms only while the message is in flight.
    QVERIFY(client.SendMessage(&second));
    QVERIFY(QMetaObject::invokeMethod(&client, "_receivedQuorvel", Q_ARG(Message, second)));
    QCOMPARE(sent.count(), 2);
    QCOMPARE(incoming.count(), 1);
    QVERIFY(QMetaObject::invokeMethod(&client, "_receivedQuorvel", Q_ARG(Message, second)));
    QCOMPARE(sent.count(), 2);
    QCOMPARE(incoming.count(), 2);

    // Empty ids never match.
    Message noId(MessageBase::MsgMajorType_SimpleChat, "alice", "bob", "x");
    QVERIFY(client.SendMessage(&noId));
    QVERIFY(QMetaObject::invokeMethod(&client, "_receivedQuorvel", Q_ARG(Message, noId)));
    QCOMPARE(sent.count(), 2);
    QCOMPARE(incoming.count(), 3);

    // An answer while nothing was sent on an enabled stream confirms nothing.
    client.receivedSMAnswer(7);
    QCOMPARE(sent.count(), 2);
}

void XmppClientTest::oneToOneRoundTripConfirmedOnce()
{
    ClientPtr alice = login(QStringLiteral("alice"));
    QVERIFY(alice);
    ClientPtr bob = login(QStringLiteral("bob"));
    QVERIFY(bob);
    QSignalSpy sent(alice.get(), &QuorvelXMPPClient::messageSent);
    QSignalSpy received(bob.get(), &QuorvelXMPPClient::receivedQuorvel);

    Message m = textMessage(QStringLiteral("alice"), QStringLiteral("bob"),
                            QStringLiteral("salam <done> & \"more\""));
    m.setReplyOnMessageId(QStringLiteral("des_bob_1_abcd"));
    m.addToOtherFields(QStringLiteral("SECONDARY_MESSAGE_ID"), QStringLiteral("second-1"));
    m.addToOtherFields(QStringLiteral("CUSTOM_KEY"), QStringLiteral("custom value"));
    m.addToOtherFields(QStringLiteral("COUNT"), 42);
    QVERIFY(alice->SendMessage(&m));

    QTRY_COMPARE_WITH_TIMEOUT(sent.count(), 1, 8000);
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, 5000);
    // Two more retry periods: no second confirmation, no second copy.
    moveBackOffClock(4500, 500);
    QVERIFY(passedThrough(alice.get(), bob.get()));
    QCOMPARE(sent.count(), 1);
    QCOMPARE(countWithId(received, m.getMessageId()), 1);

    const Message confirmed = sent.at(0).at(0).value<Message>();
    const Message got = received.at(0).at(0).value<Message>();
    QCOMPARE(confirmed.getMessageId(), m.getMessageId());
    QCOMPARE(got.getMessageId(), m.getMessageId());
    QCOMPARE(got.getMessageBody(), m.getMessageBody());
    QCOMPARE(got.getMajorType(), MessageBase::MsgMajorType_SimpleChat);
    QCOMPARE(got.getMinorType(), MessageBase::MsgMinorType_Text);
    QCOMPARE(got.getChatId(), QStringLiteral("alice"));
    QCOMPARE(got.getUserId(), QStringLiteral("alice"));
    QCOMPARE(got.getMessageUserName(), QStringLiteral("bob"));
    QCOMPARE(got.getReplyOnMessageId(), m.getReplyOnMessageId());
    QCOMPARE(got.getSendTimeInGMT(), confirmed.getSendTimeInGMT());
    const QJsonObject other = got.getOtherFields();
    QCOMPARE(other.value(QStringLiteral("SECONDARY_MESSAGE_ID")).toString(),
             QStringLiteral("second-1"));
    QCOMPARE(other.value(QStringLiteral("CUSTOM_KEY")).toString(), QStringLiteral("custom value"));
    QCOMPARE(other.value(QStringLiteral("COUNT")).toString(), QStringLiteral("42"));
}

void XmppClientTest::emptyExtensionLeavesStanzasToTheOthers()
{
    ClientPtr alice = login(QStringLiteral("alice"));
    QVERIFY(alice);
    ClientPtr bob = login(QStringLiteral("bob"));
    QVERIFY(bob);
    // First in line: every stanza passes it and reaches the extensions after.
    auto* empty = new QuorvelXMPPClientExtension;
    bob->insertExtension(0, empty);
    QDomDocument document;
    QVERIFY(document.setContent(QStringLiteral("<message to='bob'><body>x</body></message>")));
    QVERIFY(!empty->handleStanza(document.documentElement()));

    QSignalSpy sent(alice.get(), &QuorvelXMPPClient::messageSent);
    QSignalSpy received(bob.get(), &QuorvelXMPPClient::receivedQuorvel);
    Message m = textMessage(QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("past"));
    QVERIFY(alice->SendMessage(&m));
    QTRY_COMPARE_WITH_TIMEOUT(sent.count(), 1, 8000);
    QTRY_COMPARE_WITH_TIMEOUT(countWithId(received, m.getMessageId()), 1, 5000);
}

void XmppClientTest::countersMatchTheServer_data()
{
    // Every road by which a stanza reaches the wire: the client's own sends,
    // raw writes, writes cut anywhere, and the library's own answers to a
    // peer, which no code of ours sees.
    QTest::addColumn<QString>("road");
    QTest::newRow("presences through the client") << "client";
    QTest::newRow("stanzas written raw, one write") << "raw";
    QTest::newRow("a stanza cut over three writes") << "cut";
    QTest::newRow("the library answers an iq nobody handles") << "unhandled iq";
    QTest::newRow("the library answers a discovery query") << "disco";
    QTest::newRow("the library answers a receipt request") << "receipt";
    QTest::newRow("the library sends the presence set on the client") << "presence set";
}

void XmppClientTest::countersMatchTheServer()
{
    QFETCH(QString, road);
    ClientPtr alice = login(QStringLiteral("alice"));
    QVERIFY(alice);
    QVERIFY(waitForStreamManagement(alice.get()));
    auto* sm = alice->findExtension<StreamManagementExtention>();
    QSignalSpy answers(sm, &StreamManagementExtention::receivedSMAnswer);
    const unsigned int start = alice->getSentStanzaCount();
    if (road == QLatin1String("client")) {
        for (int i = 0; i < 3; ++i)
            alice->sendPacket(QXmppPresence(QXmppPresence::Available));
    } else if (road == QLatin1String("raw")) {
        QVERIFY(alice->sendStreamManagementPacket(
            "<presence/><iq type='get' id='raw-1'><ping xmlns='urn:xmpp:ping'/></iq>"
            "<presence><status>&lt;/presence&gt; '/>' "
            "&quot;&lt;presence&gt;&quot;</status></presence>"
            "<message to='nobody@localhost' id='a&gt;b'><body>1 &lt; 2 > 0</body></message>"));
    } else if (road == QLatin1String("presence set")) {
        alice->setClientPresence(QXmppPresence(QXmppPresence::Available));
        QXmppPresence away(QXmppPresence::Available);
        away.setAvailableStatusType(QXmppPresence::Away);
        alice->setClientPresence(away);
    } else if (road == QLatin1String("receipt")) {
        // A peer's message asks for a receipt; the library sends it.
        ClientPtr bob = login(QStringLiteral("bob"));
        QVERIFY(bob);
        QSignalSpy receipts(bob->findExtension<QXmppMessageReceiptManager>(),
                            &QXmppMessageReceiptManager::messageDelivered);
        QVERIFY(bob->sendStreamManagementPacket(
            QStringLiteral("<message type='chat' id='ask-receipt' to='%1'><body>x</body>"
                           "<request xmlns='urn:xmpp:receipts'/></message>")
                .arg(alice->configuration().jid())
                .toUtf8()));
        QTRY_COMPARE(receipts.count(), 1);
    } else if (road == QLatin1String("cut")) {
        for (const char* part : {"<pres", "ence><status>x</st", "atus></presence>"})
            QVERIFY(alice->sendStreamManagementPacket(part));
    } else {
        // A peer asks alice's session; the library answers it on its own.
        ClientPtr bob = login(QStringLiteral("bob"));
        QVERIFY(bob);
        int answered = 0;
        connect(bob.get(), &QXmppClient::iqReceived, this, [&answered](const QXmppIq& iq) {
            if (iq.id() == QLatin1String("ask-1") && iq.type() == QXmppIq::Error)
                ++answered;
        });
        connect(bob->findExtension<QXmppDiscoveryManager>(), &QXmppDiscoveryManager::infoReceived,
                this, [&answered](const QXmppDiscoveryIq& iq) {
                    if (iq.id() == QLatin1String("ask-1"))
                        ++answered;
                });
        const QString query =
            road == QLatin1String("disco")
                ? QStringLiteral("<query xmlns='http://jabber.org/protocol/disco#info'/>")
                : QStringLiteral("<query xmlns='urn:quorvel:test:nobody'/>");
        QVERIFY(bob->sendStreamManagementPacket(
            QStringLiteral("<iq type='get' id='ask-1' to='%1'>%2</iq>")
                .arg(alice->configuration().jid(), query)
                .toUtf8()));
        QTRY_COMPARE(answered, 1);
    }
    QVERIFY(alice->getSentStanzaCount() > start);
    QVERIFY(alice->sendStreamManagementPacket("<r xmlns='urn:xmpp:sm:3'/>"));
    QTRY_COMPARE(answers.count(), 1);
    QCOMPARE(answers.at(0).at(0).toUInt(), alice->getSentStanzaCount());
    // Stream management's own elements are not stanzas.
    const unsigned int before = alice->getSentStanzaCount();
    QVERIFY(alice->sendStreamManagementPacket("<r xmlns='urn:xmpp:sm:3'/>"));
    QCOMPARE(alice->getSentStanzaCount(), before);
    QTRY_COMPARE(answers.count(), 2);
    QCOMPARE(answers.at(1).at(0).toUInt(), before);
    QVERIFY(alice->isConnected());
}

// Whether the server's count of what the client wrote on this stream is the
// client's own: asked with <r/>, compared with the count at the answer.
bool serverCountMatches(QuorvelXMPPClient* client)
{
    auto* sm = client->findExtension<StreamManagementExtention>();
    QSignalSpy answers(sm, &StreamManagementExtention::receivedSMAnswer);
    if (!client->sendStreamManagementPacket("<r xmlns='urn:xmpp:sm:3'/>"))
        return false;
    if (!answers.wait(5000) && answers.isEmpty())
        return false;
    const unsigned int h = answers.at(0).at(0).toUInt();
    if (h != client->getSentStanzaCount())
        qWarning() << "the server counted" << h << "the client" << client->getSentStanzaCount();
    return h == client->getSentStanzaCount();
}

void XmppClientTest::countersMatchTheServerOnEveryNewStream()
{
    // One client object through the roads by which a stream ends and a new
    // one begins on the same socket: each new stream is counted from its own
    // start, and the socket keeps what the client set on it.
    ClientPtr alice = login(QStringLiteral("alice"));
    QVERIFY(alice);
    const QXmppConfiguration config =
        server->clientConfiguration(QStringLiteral("alice"), QStringLiteral("desktopqt_t"));
    const auto closed = [&] {
        const QSslSocket* socket = alice->findChild<QSslSocket*>();
        return alice->state() == QXmppClient::DisconnectedState && socket &&
               socket->state() == QAbstractSocket::UnconnectedState;
    };
    const auto signIn = [&](const QXmppConfiguration& with) {
        alice->connectToServer(with, QXmppPresence(QXmppPresence::Available));
        return QTest::qWaitFor([&] { return alice->isConnected(); }, 10000) &&
               waitForStreamManagement(alice.get());
    };
    const auto socketKept = [&] {
        const QList<QSslSocket*> sockets = alice->findChildren<QSslSocket*>();
        return sockets.size() == 1 && sockets.first()->isEncrypted() &&
               sockets.first()->socketOption(QAbstractSocket::LowDelayOption).toInt() == 1;
    };
    QVERIFY(waitForStreamManagement(alice.get()));
    QVERIFY(socketKept());
    QVERIFY(serverCountMatches(alice.get()));

    // Text and names beyond ASCII, white space between stanzas.
    QVERIFY(alice->sendStreamManagementPacket(
        QStringLiteral("<presence><status>\u0633\u0644\u0627\u0645 \u00e9\U0001F600</status>"
                       "<x xmlns='urn:quorvel:test'><\u540d\u524d>\u00b7</\u540d\u524d></x>"
                       "</presence>  \n\t <presence/>")
            .toUtf8()));
    QVERIFY(serverCountMatches(alice.get()));

    for (int round = 0; round < 3; ++round) {
        // The client closes its stream, and signs in again.
        alice->disconnectFromServer();
        QTRY_VERIFY(closed());
        QVERIFY(signIn(config));
        QVERIFY(socketKept());
        QVERIFY(serverCountMatches(alice.get()));
    }

    // A refused sign-in, then one that is let in.
    alice->disconnectFromServer();
    QTRY_VERIFY(closed());
    QXmppConfiguration wrong = config;
    wrong.setPassword(QStringLiteral("not the password"));
    QSignalSpy errors(alice.get(), &QXmppClient::error);
    alice->connectToServer(wrong, QXmppPresence(QXmppPresence::Available));
    QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), 10000);
    QTRY_VERIFY(closed());
    QVERIFY(signIn(config));
    QVERIFY(socketKept());
    QVERIFY(serverCountMatches(alice.get()));

    // The library's own keepalive pings are counted as the server counts them.
    QXmppConfiguration pinging = config;
    pinging.setKeepAliveInterval(1);
    alice->disconnectFromServer();
    QTRY_VERIFY(closed());
    QVERIFY(signIn(pinging));
    int pings = 0;
    connect(alice.get(), &QXmppLoggable::logMessage, this,
            [&pings](QXmppLogger::MessageType type, const QString& text) {
                if (type == QXmppLogger::SentMessage &&
                    text.contains(QLatin1String("urn:xmpp:ping")))
                    ++pings;
            });
    QTRY_VERIFY_WITH_TIMEOUT(pings >= 2, 10000);
    QVERIFY(serverCountMatches(alice.get()));

    // The server ends abruptly and comes back.
    const qint64 pid = server->processId();
    QVERIFY(pid > 0);
    QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
    server->stop();
    QTRY_VERIFY(closed());
    QVERIFY2(server->start(), qPrintable(server->errorString()));
    QVERIFY(signIn(config));
    QVERIFY(socketKept());
    QVERIFY(serverCountMatches(alice.get()));
}

void XmppClientTest::destroyedAtAnyStepOfTheConnection_data()
{
    QTest::addColumn<QString>("step");
    QTest::newRow("looking up the host") << "connecting";
    QTest::newRow("connected, before encryption") << "connected";
    QTest::newRow("encrypted, before sign-in") << "encrypted";
    QTest::newRow("signed in") << "signed in";
    QTest::newRow("a large write still going out") << "writing";
}

void XmppClientTest::destroyedAtAnyStepOfTheConnection()
{
    // The client goes away at each step of its connection, with what it
    // wrote still on its way: nothing it leaves behind is used after it.
    QFETCH(QString, step);
    auto client = std::make_unique<QuorvelXMPPClient>();
    QSslSocket* socket = client->findChild<QSslSocket*>();
    QVERIFY(socket);
    bool reached = false;
    if (step == QLatin1String("connecting")) {
        connect(client.get(), &QXmppClient::stateChanged, this,
                [&reached](QXmppClient::State state) {
                    reached = reached || state == QXmppClient::ConnectingState;
                });
    } else if (step == QLatin1String("connected")) {
        connect(socket, &QAbstractSocket::connected, this, [&reached] { reached = true; });
    } else if (step == QLatin1String("encrypted")) {
        connect(socket, &QSslSocket::encrypted, this, [&reached] { reached = true; });
    } else {
        connect(client.get(), &QXmppClient::connected, this, [&reached] { reached = true; });
    }
    client->connectToServer(
        server->clientConfiguration(QStringLiteral("carol"), QStringLiteral("gone")),
        QXmppPresence(QXmppPresence::Available));
    QTRY_VERIFY_WITH_TIMEOUT(reached, 10000);
    if (step == QLatin1String("writing")) {
        const QByteArray text(200 * 1024, 'x');
        QVERIFY(client->sendStreamManagementPacket("<presence><status>" + text +
                                                   "</status></presence><presence/>"));
        QVERIFY(socket->bytesToWrite() > 0 || socket->encryptedBytesToWrite() > 0);
    }
    client.reset();
    QTest::qWait(100);
    // The server still serves the account.
    ClientPtr again = login(QStringLiteral("carol"), QStringLiteral("gone"));
    QVERIFY(again);
    QVERIFY(waitForStreamManagement(again.get()));
    QVERIFY(serverCountMatches(again.get()));
}

void XmppClientTest::failedEnableDoesNotLoop()
{
    ClientPtr alice = login(QStringLiteral("alice"));
    QVERIFY(alice);
    QVERIFY(waitForStreamManagement(alice.get()));
    QSignalSpy connected(alice.get(), &QXmppClient::connected);
    QSignalSpy disconnected(alice.get(), &QXmppClient::disconnected);
    // A second <enable/> on the same stream is answered with <failed/>.
    QVERIFY(alice->sendStreamManagementPacket("<enable xmlns='urn:xmpp:sm:3'/>"));
    // The answer has come and been acted on, and what that set going too.
    QVERIFY(roundTrip(alice.get()));
    QVERIFY(roundTrip(alice.get()));
    QCOMPARE(connected.count(), 0);
    QCOMPARE(disconnected.count(), 0);
    QVERIFY(alice->isAuthenticated());
    QVERIFY(waitForStreamManagement(alice.get()));
}

void XmppClientTest::refusedEnableIsReported()
{
    // The server's <failed/> answer to <enable/>, as a server that refuses it sends.
    StreamManagementExtention extension;
    QSignalSpy unavailable(&extension, &StreamManagementExtention::unavailable);
    QDomDocument document;
    const QDomElement failed =
        document.createElementNS(QStringLiteral("urn:xmpp:sm:3"), QStringLiteral("failed"));
    QVERIFY(extension.handleStanza(failed));
    QCOMPARE(unavailable.count(), 1);
    QVERIFY(unavailable.first().at(0).toString().contains(QLatin1String("refused")));
}

void XmppClientTest::withoutStreamManagementReceiptsConfirm()
{
    // A server that offers no stream management: no message may wait forever
    // for a counter that never comes.
    ProsodyServer plain;
    for (const char* user : {"alice", "bob", "carol"})
        QVERIFY(plain.addUser(QLatin1String(user), QStringLiteral("pw-") + user));
    QVERIFY(plain.setStreamManagement(false));
    QVERIFY2(plain.start(), qPrintable(plain.errorString()));
    CapturedLog log;
    ClientPtr alice = login(QStringLiteral("alice"), QStringLiteral("pa"), &plain);
    QVERIFY(alice);
    ClientPtr bob = login(QStringLiteral("bob"), QStringLiteral("pb"), &plain);
    QVERIFY(bob);
    QVERIFY(!alice->streamManagementOffered());
    QVERIFY(log.contains(QStringLiteral("stream management not offered by the server")));
    QSignalSpy sent(alice.get(), &QuorvelXMPPClient::messageSent);
    QSignalSpy disconnected(alice.get(), &QXmppClient::disconnected);
    QSignalSpy received(bob.get(), &QuorvelXMPPClient::receivedQuorvel);
    answerReceipts(bob.get(), plain.domain());

    // Bob's delivery receipt confirms the message.
    Message toBob = textMessage(QStringLiteral("alice"), QStringLiteral("bob"), "no counter");
    QVERIFY(alice->SendMessage(&toBob));
    QTRY_COMPARE_WITH_TIMEOUT(sent.count(), 1, 8000);
    QCOMPARE(sent.at(0).at(0).value<Message>().getMessageId(), toBob.getMessageId());
    QCOMPARE(countWithId(received, toBob.getMessageId()), 1);

    // A control message that asks for no receipt is sent once written.
    Message control(MessageBase::MsgMajorType_ControlMessage, QStringLiteral("alice"),
                    QStringLiteral("bob"), QString());
    control.setMinorType(MessageBase::MsgMinorType_CallRequest);
    control.generateMessageId();
    QVERIFY(alice->SendMessage(&control));
    QTRY_COMPARE_WITH_TIMEOUT(sent.count(), 2, 5000);

    // Carol is away: the message goes again until she comes and her receipt
    // confirms it; the outbox never stalls.
    Message toCarol = textMessage(QStringLiteral("alice"), QStringLiteral("carol"), "later");
    QVERIFY(alice->SendMessage(&toCarol));
    moveBackOffClock(2500, 500);
    QVERIFY(passedThrough(alice.get(), bob.get()));
    QCOMPARE(sent.count(), 2);
    auto carol = std::make_unique<QuorvelXMPPClient>();
    answerReceipts(carol.get(), plain.domain());
    carol->connectToServer(plain.clientConfiguration(QStringLiteral("carol"), QStringLiteral("pc")),
                           QXmppPresence(QXmppPresence::Available));
    QTRY_COMPARE_WITH_TIMEOUT(sent.count(), 3, 15000);
    QCOMPARE(sent.at(2).at(0).value<Message>().getMessageId(), toCarol.getMessageId());
    QCOMPARE(disconnected.count(), 0);
    QVERIFY(alice->isAuthenticated());
    plain.stop();
}

void XmppClientTest::receiptsArrive()
{
    ClientPtr alice = login(QStringLiteral("alice"), QStringLiteral("ra"));
    QVERIFY(alice);
    ClientPtr bob = login(QStringLiteral("bob"), QStringLiteral("rb"));
    QVERIFY(bob);
    QSignalSpy delivered(alice.get(), &QuorvelXMPPClient::delivery);
    QXmppMessage receipt;
    receipt.setTo(QStringLiteral("alice@localhost/ra"));
    receipt.setReceiptId(QStringLiteral("des_alice_5_wxyz"));
    QVERIFY(bob->sendPacket(receipt));
    QTRY_COMPARE(delivered.count(), 1);
    QVERIFY(delivered.at(0).at(0).toString().startsWith(QLatin1String("bob@localhost")));
    QCOMPARE(delivered.at(0).at(1).toString(), QStringLiteral("des_alice_5_wxyz"));
}

void XmppClientTest::blockingKeepsEveryBlockedUser()
{
    ClientPtr alice = login(QStringLiteral("alice"));
    QVERIFY(alice);
    ClientPtr bob = login(QStringLiteral("bob"));
    QVERIFY(bob);
    ClientPtr carol = login(QStringLiteral("carol"));
    QVERIFY(carol);
    QSignalSpy blocked(alice.get(), &QuorvelXMPPClient::receivedBlock);
    QSignalSpy incoming(alice.get(), &QuorvelXMPPClient::receivedQuorvel);

    // How many times alice got the message; a blocked sender's is refused
    // by the server (kRefused), which the sender is told and takes as its
    // answer.
    const int kRefused = -2;
    auto sendAndCount = [&](QuorvelXMPPClient* from, const QString& name) {
        QSignalSpy sent(from, &QuorvelXMPPClient::messageSent);
        QSignalSpy refused(from, &QuorvelXMPPClient::messageRefused);
        Message m = textMessage(name, QStringLiteral("alice"), QStringLiteral("knock"));
        if (!from->SendMessage(&m) ||
            !QTest::qWaitFor([&] { return sent.count() + refused.count() > 0; }, 8000))
            return -1;
        // A second copy would have come by now.
        if (!passedThrough(from, alice.get()))
            return -1;
        const int got = countWithId(incoming, m.getMessageId());
        if (refused.count() == 1 && sent.isEmpty() && got == 0)
            return kRefused;
        return got;
    };

    QCOMPARE(sendAndCount(bob.get(), QStringLiteral("bob")), 1);

    alice->sendBlockUser(QStringLiteral("bob"), true);
    QTRY_COMPARE(blocked.count(), 1);
    QVERIFY(roundTrip(alice.get()));
    QCOMPARE(sendAndCount(bob.get(), QStringLiteral("bob")), kRefused);

    alice->sendBlockUser(QStringLiteral("carol"), true);
    QTRY_COMPARE(blocked.count(), 2);
    QVERIFY(roundTrip(alice.get()));
    QCOMPARE(alice->getBlockedUsers(), QStringList({"bob", "carol"}));
    QCOMPARE(sendAndCount(bob.get(), QStringLiteral("bob")), kRefused);
    QCOMPARE(sendAndCount(carol.get(), QStringLiteral("carol")), kRefused);

    alice->sendBlockUser(QStringLiteral("bob"), false);
    QTRY_COMPARE(blocked.count(), 3);
    QVERIFY(roundTrip(alice.get()));
    QCOMPARE(sendAndCount(bob.get(), QStringLiteral("bob")), 1);
    QCOMPARE(sendAndCount(carol.get(), QStringLiteral("carol")), kRefused);

    // A new session learns the list from the server and keeps it whole.
    alice.reset();
    alice = login(QStringLiteral("alice"));
    QVERIFY(alice);
    QTRY_COMPARE(alice->getBlockedUsers(), QStringList({"carol"}));
    QSignalSpy blockedAgain(alice.get(), &QuorvelXMPPClient::receivedBlock);
    alice->sendBlockUser(QStringLiteral("carol"), false);
    QTRY_COMPARE(blockedAgain.count(), 1);
    QVERIFY(alice->getBlockedUsers().isEmpty());
}

void XmppClientTest::lastSeenAnswers()
{
    ClientPtr alice = login(QStringLiteral("alice"));
    QVERIFY(alice);
    {
        ClientPtr carol = login(QStringLiteral("carol"));
        QVERIFY(carol);
        carol->disconnectFromServer();
        QTRY_VERIFY(!carol->isConnected());
    }
    // Her leaving may still be on its way: the answer is the last word.
    QTest::qWait(200);
    QSignalSpy seen(alice.get(), &QuorvelXMPPClient::lastSeen);
    alice->sendLastSeenRequest(QStringLiteral("carol"));
    QTRY_COMPARE(seen.count(), 1);
    QCOMPARE(seen.at(0).at(0).toString(), QStringLiteral("carol"));
    QVERIFY(seen.at(0).at(1).toInt() >= 0);
    QVERIFY(seen.at(0).at(1).toInt() < 60);
    // Seen a moment ago is not online.
    QVERIFY(!seen.at(0).at(2).toBool());

    // She comes back: online at once and in the answer, whatever her last
    // activity says; she leaves: no longer online, without being asked.
    seen.clear();
    ClientPtr back = login(QStringLiteral("carol"), QStringLiteral("again"));
    QVERIFY(back);
    QTRY_VERIFY(!seen.isEmpty() && seen.last().at(2).toBool());
    QCOMPARE(seen.last().at(0).toString(), QStringLiteral("carol"));
    seen.clear();
    alice->sendLastSeenRequest(QStringLiteral("carol"));
    QTRY_COMPARE(seen.count(), 1);
    QVERIFY(seen.at(0).at(2).toBool());
    seen.clear();
    back->disconnectFromServer();
    QTRY_VERIFY_WITH_TIMEOUT(!seen.isEmpty(), 5000);
    QCOMPARE(seen.last().at(0).toString(), QStringLiteral("carol"));
    QVERIFY(!seen.last().at(2).toBool());
}

// A question the server does not answer with a time (no record of him, or
// not one of ours) is still an answer: not online, since when unknown.
void XmppClientTest::lastSeenWithoutAnAnswerIsNotOnline()
{
    ClientPtr alice = login(QStringLiteral("alice"));
    QVERIFY(alice);
    QSignalSpy seen(alice.get(), &QuorvelXMPPClient::lastSeen);
    // Others' presences may be told meanwhile.
    const auto answerFor = [&seen](const QString& user) {
        for (const QList<QVariant>& one : qAsConst(seen)) {
            if (one.at(0).toString() == user)
                return one;
        }
        return QList<QVariant>();
    };
    alice->sendLastSeenRequest(QStringLiteral("nobodyhere"));
    QTRY_VERIFY(!answerFor(QStringLiteral("nobodyhere")).isEmpty());
    QVERIFY(answerFor(QStringLiteral("nobodyhere")).at(1).toInt() < 0);
    QVERIFY(!answerFor(QStringLiteral("nobodyhere")).at(2).toBool());

    // The answer of a server that lost its record of him (he left while it
    // was down), as it reaches the client.
    seen.clear();
    QXmppIq lost(QXmppIq::Error);
    lost.setId(QStringLiteral("last1"));
    lost.setFrom(QStringLiteral("carol@localhost"));
    lost.setError(QXmppStanza::Error(QXmppStanza::Error::Cancel, QXmppStanza::Error::ItemNotFound));
    emit alice->iqReceived(lost);
    QCOMPARE(answerFor(QStringLiteral("carol")).value(1).toInt(), -1);
    QVERIFY(!answerFor(QStringLiteral("carol")).at(2).toBool());
}

void XmppClientTest::messageInFlightSurvivesReconnect()
{
    ClientPtr alice = login(QStringLiteral("alice"));
    QVERIFY(alice);
    ClientPtr bob = login(QStringLiteral("bob"));
    QVERIFY(bob);
    QVERIFY(waitForStreamManagement(alice.get()));
    QSignalSpy sent(alice.get(), &QuorvelXMPPClient::messageSent);
    QSignalSpy received(bob.get(), &QuorvelXMPPClient::receivedQuorvel);

    QVERIFY(server->stop());
    QTRY_VERIFY(!alice->isConnected());
    QTRY_VERIFY(!bob->isConnected());
    Message m = textMessage(QStringLiteral("alice"), QStringLiteral("bob"), "while away");
    QVERIFY(alice->SendMessage(&m));
    moveBackOffClock(2500, 2000);
    QCOMPARE(sent.count(), 0);

    QVERIFY2(server->start(), qPrintable(server->errorString()));
    bob->connectToServer(server->clientConfiguration("bob", "desktopqt_t"),
                         QXmppPresence(QXmppPresence::Available));
    QTRY_VERIFY_WITH_TIMEOUT(bob->isAuthenticated(), 10000);
    alice->connectToServer(server->clientConfiguration("alice", "desktopqt_t"),
                           QXmppPresence(QXmppPresence::Available));
    QTRY_COMPARE_WITH_TIMEOUT(sent.count(), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(countWithId(received, m.getMessageId()), 1, 5000);
    moveBackOffClock(2500, 500);
    QVERIFY(passedThrough(alice.get(), bob.get()));
    QCOMPARE(sent.count(), 1);
    QCOMPARE(countWithId(received, m.getMessageId()), 1);
}

void XmppClientTest::stanzaLostInServerCrashIsSentAgain()
{
    ClientPtr alice = login(QStringLiteral("alice"));
    QVERIFY(alice);
    QVERIFY(waitForStreamManagement(alice.get()));
    QSignalSpy sent(alice.get(), &QuorvelXMPPClient::messageSent);

    // The server freezes: the request goes unanswered, so the answer that
    // releases the stanza is played in by hand; stanza and request then sit
    // unread in the frozen server's socket, and the server dies.
    const qint64 pid = server->processId();
    QVERIFY(pid > 0);
    QCOMPARE(::kill(pid_t(pid), SIGSTOP), 0);
    Message m = textMessage(QStringLiteral("alice"), QStringLiteral("bob"), "lost once");
    QVERIFY(alice->SendMessage(&m));
    const unsigned int before = alice->getSentStanzaCount();
    alice->receivedSMAnswer(before);
    QCOMPARE(alice->getSentStanzaCount(), before + 1);
    QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
    server->stop();
    QTRY_COMPARE(alice->state(), QXmppClient::DisconnectedState);
    QCOMPARE(sent.count(), 0);

    QVERIFY2(server->start(), qPrintable(server->errorString()));
    ClientPtr bob = login(QStringLiteral("bob"));
    QVERIFY(bob);
    QSignalSpy received(bob.get(), &QuorvelXMPPClient::receivedQuorvel);
    alice->connectToServer(server->clientConfiguration("alice", "desktopqt_t"),
                           QXmppPresence(QXmppPresence::Available));
    QTRY_COMPARE_WITH_TIMEOUT(countWithId(received, m.getMessageId()), 1, 10000);
    QTRY_COMPARE(sent.count(), 1);
    moveBackOffClock(2500, 500);
    QVERIFY(passedThrough(alice.get(), bob.get()));
    QCOMPARE(sent.count(), 1);
    QCOMPARE(countWithId(received, m.getMessageId()), 1);
}

void XmppClientTest::reconnectsAfterSixteenUnauthenticatedPeriods()
{
    ClientPtr alice = login(QStringLiteral("alice"));
    QVERIFY(alice);
    QVERIFY(waitForStreamManagement(alice.get()));
    QSignalSpy sent(alice.get(), &QuorvelXMPPClient::messageSent);
    QVERIFY(server->stop());
    QTRY_COMPARE(alice->state(), QXmppClient::DisconnectedState);
    Message m = textMessage(QStringLiteral("alice"), QStringLiteral("bob"), "on my own");
    QVERIFY(alice->SendMessage(&m));
    QVERIFY2(server->start(), qPrintable(server->errorString()));
    ClientPtr bob = login(QStringLiteral("bob"));
    QVERIFY(bob);
    QSignalSpy received(bob.get(), &QuorvelXMPPClient::receivedQuorvel);
    // Sixteen periods of 2000 ms pass before the client reconnects by itself:
    // thirteen are not enough, the sixteenth is.
    moveBackOffClock(26000, 2000);
    QCOMPARE(alice->state(), QXmppClient::DisconnectedState);
    moveBackOffClock(6000, 2000);
    QTRY_COMPARE_WITH_TIMEOUT(sent.count(), 1, 15000);
    QTRY_COMPARE(countWithId(received, m.getMessageId()), 1);
}

QTEST_MAIN(XmppClientTest)
#include "tst_xmppclient.moc"
