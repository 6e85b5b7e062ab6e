// A chat server (or anything on the way to it) that sends nesting without end
// or a stanza without end, through a relay of the test's own between the XMPP
// manager and a real prosody: the program does not crash, its memory stays
// within a bound, the stream is dropped as broken, and once the relay relays
// faithfully again the manager reconnects by itself and the messages a peer
// sent before, during and after arrive exactly once (as far as the server
// delivers them). A stanza of the server's made too large on the way, or one
// with a name the server takes and QXmpp's parser refuses, is skipped without
// a drop and never handed out again; a character reference
// above U+FFFF reaches the manager as the character.

#include "../../webapi/capturedlog.h"
#include "Managers/XMPP/quorvelxmppclient.h"
#include "Managers/XMPP/xmppmanager.h"
#include "foundation/database.h"
#include "model/globalconstants.h"
#include "prosodyserver.h"
#include "residentmemory.h"
#include "streamscanner.h"
#include "testcertificates.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QXmppLogger.h>
#include <QXmppMessage.h>
#include <QXmppOutgoingClient.h>
#include <QXmppPresence.h>

#include <cstdio>
#include <memory>

namespace {

using ClientPtr = std::unique_ptr<QuorvelXMPPClient>;

// How much the process may grow while the relay injects.
const qint64 kMemoryBoundBytes = 48 << 20;
// The relay gives up injecting after this much.
const qint64 kMostInjectedBytes = 256 << 20;
// It keeps at most this much of it waiting to be written.
const qint64 kInjectionBacklog = 512 * 1024;

// Relays streams between clients and the chat server on 127.0.0.1, with TLS
// taken apart on both sides at the STARTTLS step (towards the client with
// the shared test certificate, which the program trusts), so that it can
// write into the server-to-client direction what a hostile server would.
class InjectingRelay : public QTcpServer
{
public:
    enum Injection
    {
        Nesting,
        EndlessStanza
    };

    explicit InjectingRelay(quint16 upstream) : upstreamPort(upstream)
    {
        pump.setInterval(2);
        QObject::connect(&pump, &QTimer::timeout, [this] { topUp(); });
    }

    ~InjectingRelay() override
    {
        pump.stop();
        const QList<QSslSocket*> sockets = findChildren<QSslSocket*>();
        for (QSslSocket* socket : sockets) {
            socket->disconnect();
            delete socket;
        }
    }

    // In what the server sends the latest connection's client from now on,
    // the first marker found becomes the replacement (however the reads cut
    // the marker); later connections are relayed unchanged.
    void rewrite(const QByteArray& from, const QByteArray& to)
    {
        marker = from;
        replacement = to;
        rewritten = latestClient;
        held.clear();
    }
    bool rewriteDone() const { return !rewritten; }
    // The latest connection ends as if the network dropped it.
    void dropLatest()
    {
        if (latestClient)
            latestClient->abort();
    }

    // From now on the latest connection's client gets this instead of what
    // the server sends (which is dropped); later connections are relayed
    // unchanged.
    void inject(Injection what)
    {
        injection = what;
        injected = 0;
        target = latestClient;
        pump.start();
    }
    bool injecting() const { return pump.isActive(); }
    qint64 injectedBytes() const { return injected; }
    int connections() const { return connectionCount; }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        ++connectionCount;
        auto* client = new QSslSocket(this);
        client->setSocketDescriptor(descriptor);
        const TestCertificates& certificates = TestCertificates::shared();
        client->setLocalCertificate(certificates.serverCertificate());
        client->setPrivateKey(certificates.serverKey());
        auto* server = new QSslSocket(this);
        QSslConfiguration tls = server->sslConfiguration();
        tls.setCaCertificates({certificates.caCertificate()});
        server->setSslConfiguration(tls);
        server->setPeerVerifyName(QStringLiteral("localhost"));
        server->connectToHost(QHostAddress::LocalHost, upstreamPort);
        latestClient = client;

        QObject::connect(client, &QIODevice::readyRead, server,
                         [client, server] { server->write(client->readAll()); });
        auto encrypted = std::make_shared<bool>(false);
        QObject::connect(server, &QIODevice::readyRead, client, [this, client, server, encrypted] {
            const QByteArray data = server->readAll();
            // What the server sends into a stream that is being broken is lost
            // with that stream.
            if (target == client && injecting())
                return;
            client->write(rewrite(client, data));
            if (!*encrypted && data.contains("<proceed")) {
                *encrypted = true;
                client->startServerEncryption();
                server->startClientEncryption();
            }
        });
        const auto closeBoth = [this, client, server] {
            if (target == client)
                pump.stop();
            // Neither side is heard of again, however the sockets go.
            client->disconnect();
            server->disconnect();
            client->disconnectFromHost();
            server->disconnectFromHost();
            client->deleteLater();
            server->deleteLater();
        };
        QObject::connect(client, &QAbstractSocket::disconnected, this, closeBoth);
        QObject::connect(server, &QAbstractSocket::disconnected, this, closeBoth);
    }

private:
    QByteArray rewrite(QSslSocket* client, const QByteArray& data)
    {
        if (!rewritten || rewritten != client)
            return data;
        held += data;
        const int at = held.indexOf(marker);
        if (at >= 0) {
            rewritten = nullptr;
            QByteArray all = held;
            held.clear();
            return all.replace(at, marker.size(), replacement);
        }
        // A start of the marker at the end waits for the rest.
        int keep = 0;
        for (int n = qMin(marker.size() - 1, held.size()); n > 0 && keep == 0; --n) {
            if (held.endsWith(marker.left(n)))
                keep = n;
        }
        const QByteArray out = held.left(held.size() - keep);
        held.remove(0, held.size() - keep);
        return out;
    }

    void topUp()
    {
        if (!target || target->state() != QAbstractSocket::ConnectedState ||
            injected >= kMostInjectedBytes) {
            pump.stop();
            return;
        }
        static const QByteArray nesting = QByteArray("<a>").repeated(21845);
        static const QByteArray text(65536, 'x');
        while (target->bytesToWrite() + target->encryptedBytesToWrite() < kInjectionBacklog &&
               injected < kMostInjectedBytes) {
            QByteArray chunk = injection == Nesting ? nesting : text;
            if (injected == 0 && injection == EndlessStanza)
                chunk.prepend("<message from='bob@localhost/x' to='alice@localhost' type='chat' "
                              "id='endless'><body>");
            target->write(chunk);
            injected += chunk.size();
        }
    }

    quint16 upstreamPort;
    Injection injection = Nesting;
    QPointer<QSslSocket> latestClient;
    QPointer<QSslSocket> target;
    QPointer<QSslSocket> rewritten;
    QByteArray marker;
    QByteArray replacement;
    QByteArray held;
    QTimer pump;
    qint64 injected = 0;
    int connectionCount = 0;
};

UserIdentityPtr aliceIdentity()
{
    return UserIdentityPtr::create(QStringLiteral("alice"));
}

int countWithText(const QSignalSpy& spy, const QString& text)
{
    int n = 0;
    for (const QList<QVariant>& call : spy)
        n += call.at(0).value<Message>().getMessageBody().contains(text) ? 1 : 0;
    return n;
}

} // namespace

class XmppEndlessStanzaTest : public QObject
{
    Q_OBJECT

private:
    ClientPtr loginBob();
    bool sendFromBob(QuorvelXMPPClient* bob, const QString& text);
    // Alice's manager signed in through the relay.
    bool startAlice(XMPPManager* alice, InjectingRelay* relay);
    // Keeps the highest count alice's stream answered the server with.
    void watchAnswers(XMPPManager* alice, unsigned int* answered);

    std::unique_ptr<ProsodyServer> server;

private slots:
    void initTestCase();
    void cleanupTestCase();
    void endlessInputIsDropped_data();
    void endlessInputIsDropped();
    void stanzaThatCannotBeTakenIsSkippedOnce_data();
    void stanzaThatCannotBeTakenIsSkippedOnce();
    void referenceAboveU10000IsTheCharacter();
};

void XmppEndlessStanzaTest::initTestCase()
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

void XmppEndlessStanzaTest::cleanupTestCase()
{
    if (server)
        server->stop();
}

ClientPtr XmppEndlessStanzaTest::loginBob()
{
    auto bob = std::make_unique<QuorvelXMPPClient>();
    bob->connectToServer(server->clientConfiguration("bob", "desktopqt_bob"),
                         QXmppPresence(QXmppPresence::Available));
    QuorvelXMPPClient* raw = bob.get();
    if (!QTest::qWaitFor([raw] { return raw->isAuthenticated(); }, 10000))
        return nullptr;
    return bob;
}

bool XmppEndlessStanzaTest::sendFromBob(QuorvelXMPPClient* bob, const QString& text)
{
    // Sent once the server took it.
    QSignalSpy sent(bob, &QuorvelXMPPClient::messageSent);
    Message m(MessageBase::MsgMajorType_SimpleChat, "bob", "alice", text);
    m.generateMessageId();
    return bob->SendMessage(&m) && (sent.wait(10000) || sent.count() == 1);
}

void XmppEndlessStanzaTest::endlessInputIsDropped_data()
{
    QTest::addColumn<int>("injection");
    QTest::addColumn<QString>("reason");
    QTest::newRow("nesting without end")
        << int(InjectingRelay::Nesting) << QStringLiteral("a stanza of more than 32 MiB");
    QTest::newRow("stanza without end")
        << int(InjectingRelay::EndlessStanza) << QStringLiteral("a stanza of more than 32 MiB");
}

void XmppEndlessStanzaTest::endlessInputIsDropped()
{
    QFETCH(int, injection);
    QFETCH(QString, reason);
    CapturedLog log;
    InjectingRelay relay(server->port());
    XMPPManager alice;
    QVERIFY(startAlice(&alice, &relay));
    QCOMPARE(relay.connections(), 1);
    ClientPtr bob = loginBob();
    QVERIFY(bob);
    QSignalSpy incoming(&alice, &XMPPManager::incommingMessage);
    QSignalSpy dropped(alice.getClient(), &QXmppClient::disconnected);

    // The counts alice's stream answers the server with.
    unsigned int answered = 0;
    watchAnswers(&alice, &answered);

    QVERIFY(sendFromBob(bob.get(), QStringLiteral("before")));
    QTRY_COMPARE_WITH_TIMEOUT(countWithText(incoming, QStringLiteral("before")), 1, 10000);
    // The server has the count that includes it: a message still unanswered
    // when a stream breaks is one the server sends again on the next.
    const unsigned int handled = alice.getClient()->getReceivedStanzaCount();
    QTRY_VERIFY_WITH_TIMEOUT(answered >= handled, 10000);

    // The relay writes its endless input; the memory is watched until the
    // stream is dropped.
    const qint64 baseline = residentBytes();
    QVERIFY(baseline > 0);
    qint64 peak = baseline;
    relay.inject(InjectingRelay::Injection(injection));
    QVERIFY(sendFromBob(bob.get(), QStringLiteral("during")));
    QElapsedTimer clock;
    clock.start();
    while (dropped.isEmpty() && peak - baseline <= kMemoryBoundBytes && clock.elapsed() < 60000) {
        QTest::qWait(20);
        peak = qMax(peak, residentBytes());
    }
    // Printed past the captured log.
    std::printf("%s: resident memory %lld MiB before, at most %lld MiB while %lld KiB were "
                "injected (bound: %lld MiB more)\n",
                QTest::currentDataTag(), baseline >> 20, peak >> 20, relay.injectedBytes() >> 10,
                kMemoryBoundBytes >> 20);
    std::fflush(stdout);
    QVERIFY2(peak - baseline <= kMemoryBoundBytes, "the process grew past the bound");
    QVERIFY2(!dropped.isEmpty(), "the stream was not dropped");
    QVERIFY2(log.contains(QStringLiteral("the server's stream is broken (") + reason),
             qPrintable(CapturedLog::lines().filter(QStringLiteral("StreamReadGate")).join('\n')));
    // The relay stops once it sees that connection end.
    QTRY_VERIFY(!relay.injecting());

    // The usual reconnection, through the relay that now relays faithfully.
    QTRY_VERIFY_WITH_TIMEOUT(alice.getState() == QXmppClient::ConnectedState &&
                                 alice.getClient()->streamManagementEnabled(),
                             30000);
    QCOMPARE(relay.connections(), 2);
    QVERIFY(sendFromBob(bob.get(), QStringLiteral("after")));
    QTRY_COMPARE_WITH_TIMEOUT(countWithText(incoming, QStringLiteral("after")), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(countWithText(incoming, QStringLiteral("during")), 1, 10000);
    // Nothing arrives twice once the next message has come through too.
    QVERIFY(sendFromBob(bob.get(), QStringLiteral("last")));
    QTRY_COMPARE_WITH_TIMEOUT(countWithText(incoming, QStringLiteral("last")), 1, 10000);
    QCOMPARE(countWithText(incoming, QStringLiteral("before")), 1);
    QCOMPARE(countWithText(incoming, QStringLiteral("during")), 1);
    QCOMPARE(countWithText(incoming, QStringLiteral("after")), 1);
    QCOMPARE(countWithText(incoming, QStringLiteral("xxxxxxxx")), 0);
    alice.forceUpdate();
}

bool XmppEndlessStanzaTest::startAlice(XMPPManager* alice, InjectingRelay* relay)
{
    QDir(DataBase::pathForName(QStringLiteral("xmppManagerDBname"))).removeRecursively();
    if (!relay->listen(QHostAddress::LocalHost))
        return false;
    alice->setUserIdentity(aliceIdentity());
    alice->startLoading();
    const QJsonObject entry{
        {"ServerAddress", server->host()}, {"PortNo", QString::number(relay->serverPort())},
        {"Hostname", "localhost"},         {"Username", "alice"},
        {"Password", "pw-alice"},          {"Application", "chat"}};
    alice->processReply(PROC_Salam, QJsonObject{{"Servers", QJsonArray{entry}}});
    return QTest::qWaitFor([alice] { return alice->getClient()->streamManagementEnabled(); },
                           15000);
}

void XmppEndlessStanzaTest::watchAnswers(XMPPManager* alice, unsigned int* answered)
{
    auto* stream = alice->getClient()->findChild<QXmppOutgoingClient*>();
    QVERIFY(stream);
    connect(stream, &QXmppLoggable::logMessage, this,
            [answered](QXmppLogger::MessageType type, const QString& text) {
                static const QRegularExpression answer(
                    QStringLiteral("<a [^>]*h=['\"](\\d+)['\"]"));
                const QRegularExpressionMatch match = answer.match(text);
                if (type == QXmppLogger::SentMessage && match.hasMatch())
                    *answered = qMax(*answered, match.captured(1).toUInt());
            });
}

void XmppEndlessStanzaTest::stanzaThatCannotBeTakenIsSkippedOnce_data()
{
    // oversized: the relay makes bob's message grow past the stanza bound on
    // the way; otherwise bob writes the stanza himself and the server relays
    // it as it came.
    QTest::addColumn<bool>("oversized");
    QTest::addColumn<QString>("reason");
    // As a peer's text escaped six-fold would.
    QTest::newRow("over the bound") << true << QStringLiteral("more than 1 MiB in one message");
    // A middle dot goes on a name in XML: the server reads it, QXmpp's parser
    // refuses it.
    QTest::newRow("name the parser refuses")
        << false << QStringLiteral("a name the stream's parser cannot read");
}

void XmppEndlessStanzaTest::stanzaThatCannotBeTakenIsSkippedOnce()
{
    // A message of bob's that alice's stream cannot take is skipped, the
    // connection stays, the stanzas after it arrive, and the server, told it
    // was handled, never hands it out again, not on a new connection either.
    QFETCH(bool, oversized);
    QFETCH(QString, reason);
    CapturedLog log;
    InjectingRelay relay(server->port());
    XMPPManager alice;
    QVERIFY(startAlice(&alice, &relay));
    ClientPtr bob = loginBob();
    QVERIFY(bob);
    QSignalSpy incoming(&alice, &XMPPManager::incommingMessage);
    QSignalSpy dropped(alice.getClient(), &QXmppClient::disconnected);
    // The counts alice's stream answers the server with.
    unsigned int answered = 0;
    watchAnswers(&alice, &answered);
    // Once bob's session is bound.
    QVERIFY(sendFromBob(bob.get(), QStringLiteral("before")));
    if (oversized) {
        relay.rewrite("cannot-take",
                      QByteArray("&apos;").repeated(StreamScanner::maxStanzaBytes / 5));
        QVERIFY(sendFromBob(bob.get(), QStringLiteral("cannot-take")));
    } else {
        auto* bobStream = bob->findChild<QXmppOutgoingClient*>();
        QVERIFY(bobStream);
        QVERIFY(bobStream->sendData("<message to='alice@localhost' type='chat' id='odd-name'>"
                                    "<body>cannot-take</body><x\xc2\xb7y xmlns='urn:example:odd'/>"
                                    "</message>"));
    }
    QVERIFY(sendFromBob(bob.get(), QStringLiteral("after")));
    QTRY_COMPARE_WITH_TIMEOUT(countWithText(incoming, QStringLiteral("after")), 1, 10000);
    QVERIFY(relay.rewriteDone());
    QCOMPARE(incoming.count(), 2);
    QVERIFY2(log.contains(QStringLiteral("a message of ")) &&
                 log.contains(QStringLiteral("was skipped (") + reason + QLatin1Char(')')),
             qPrintable(CapturedLog::lines().filter(QStringLiteral("StreamReadGate")).join('\n')));
    QCOMPARE(dropped.count(), 0);
    // The server learns the count that covers both before the connection goes.
    const unsigned int handled = alice.getClient()->getReceivedStanzaCount();
    QTRY_VERIFY_WITH_TIMEOUT(answered >= handled, 10000);

    relay.dropLatest();
    QTRY_VERIFY_WITH_TIMEOUT(!dropped.isEmpty(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(alice.getState() == QXmppClient::ConnectedState &&
                                 alice.getClient()->streamManagementEnabled(),
                             30000);
    QCOMPARE(relay.connections(), 2);
    QVERIFY(sendFromBob(bob.get(), QStringLiteral("last")));
    QTRY_COMPARE_WITH_TIMEOUT(countWithText(incoming, QStringLiteral("last")), 1, 10000);
    QCOMPARE(countWithText(incoming, QStringLiteral("cannot-take")), 0);
    QCOMPARE(countWithText(incoming, QStringLiteral("after")), 1);
    QCOMPARE(dropped.count(), 1);
    alice.forceUpdate();
}

void XmppEndlessStanzaTest::referenceAboveU10000IsTheCharacter()
{
    // Other servers and relays write such characters as references.
    InjectingRelay relay(server->port());
    XMPPManager alice;
    QVERIFY(startAlice(&alice, &relay));
    ClientPtr bob = loginBob();
    QVERIFY(bob);
    QSignalSpy incoming(&alice, &XMPPManager::incommingMessage);
    relay.rewrite("WAVE", "&#x1f44b;&#128075;");
    QVERIFY(sendFromBob(bob.get(), QStringLiteral("hi WAVE")));
    QTRY_COMPARE_WITH_TIMEOUT(incoming.count(), 1, 10000);
    const QString wave = QString::fromUcs4(U"\U0001F44B");
    QCOMPARE(incoming.first().at(0).value<Message>().getMessageBody(),
             QStringLiteral("hi ") + wave + wave);
    alice.forceUpdate();
}

QTEST_MAIN(XmppEndlessStanzaTest)
#include "tst_xmppendlessstanza.moc"
