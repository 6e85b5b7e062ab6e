// Which connection gives its slot to a newcomer, judged on real loopback
// connections: the times a connection has been seen doing nothing count only
// while nothing it sent waits for the service.

#include "serviceconnection.h"
#include "slotpolicy.h"

#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// Accepts loopback connections as the service does, as QSslSockets that have
// not started TLS.
class Acceptor : public QTcpServer
{
public:
    std::vector<std::unique_ptr<QSslSocket>> accepted;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto socket = std::make_unique<QSslSocket>();
        if (socket->setSocketDescriptor(descriptor))
            accepted.push_back(std::move(socket));
    }
};

// Takes any body; vouched for or not as told.
class TestReceiver : public BodyReceiver
{
public:
    explicit TestReceiver(bool vouchedFor) : vouchedFor(vouchedFor) {}
    bool receive(const char*, qint64) override { return true; }
    ServiceReply refusal() const override { return ServiceReply::result(400); }
    ServiceReply answer(const ServiceRequest&) override { return ServiceReply::result(200); }
    bool vouched() const override { return vouchedFor; }

private:
    bool vouchedFor;
};

// A connection in the middle of a body that arrives faster than the floor,
// vouched for or not.
void readingBody(ServiceConnection* connection, bool vouched)
{
    connection->encrypted = true;
    connection->reading = true;
    connection->parser.setReceiverChooser(
        [vouched](const ServiceRequest&) { return std::make_shared<TestReceiver>(vouched); });
    connection->parser.append("POST /upload_file HTTP/1.1\r\nContent-Length: 100000\r\n\r\nab");
    ServiceRequest request;
    connection->parser.next(&request);
    connection->windowBytes = 2;
    connection->since.start();
}

// Bytes a client might send first: the policy never reads them.
const QByteArray kHello(517, '\x16');

// Connects the clients to the acceptor one after another (accepted in that
// order) and records each accepted socket as the service would, all from
// the loopback address, each opened gapMs after the one before: the first is
// the oldest. Between requests, each has been served one request over TLS.
bool connectInOrder(Acceptor& acceptor, std::initializer_list<QTcpSocket*> clients, int gapMs,
                    bool betweenRequests, QHash<QSslSocket*, ServiceConnection>& connections)
{
    for (QTcpSocket* client : clients) {
        const size_t before = acceptor.accepted.size();
        client->connectToHost(QHostAddress::LocalHost, acceptor.serverPort());
        if (!client->waitForConnected(5000) ||
            !QTest::qWaitFor([&] { return acceptor.accepted.size() > before; }, 5000))
            return false;
    }
    const QHostAddress home(QHostAddress::LocalHost);
    for (const auto& accepted : acceptor.accepted) {
        ServiceConnection connection;
        connection.peer = home;
        connection.range = SlotPolicy::rangeOf(home);
        if (betweenRequests) {
            connection.encrypted = true;
            connection.served = 1;
            connection.since.start();
        }
        connection.opened.start();
        connections.insert(accepted.get(), connection);
        QTest::qWait(gapMs);
    }
    return true;
}

} // namespace

class TestSlotPolicy : public QObject
{
    Q_OBJECT

private slots:
    void slotGoesOnlyWhenTheClientIsLate_data();
    void slotGoesOnlyWhenTheClientIsLate();
    void searchPassesOverConnectionsWaitingForTheService();
    void betweenRequestsOneWithARequestWaitingGoesLast();
    void fullAddressGivesWayWhateverItsConnectionsDo();
};

void TestSlotPolicy::slotGoesOnlyWhenTheClientIsLate_data()
{
    // state: what the service knows of the connection; sent: what the client
    // sent after that, "" for nothing; where: "kernel" when the service's
    // loop has not run since, "buffer" when Qt has read it but the service
    // has not; taken: whether a newcomer of its address takes its slot;
    // waits: whether the connection is seen to wait for the service.
    QTest::addColumn<QString>("state");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("settleMs");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<bool>("waits");
    QTest::newRow("silent: nothing sent") << "new" << QByteArray() << "" << 400 << true << false;
    // Before, a client whose hello the busy service had not read yet was
    // taken as silent after 0.25 s and reset.
    QTest::newRow("hello unread in the kernel")
        << "new" << kHello << "kernel" << 400 << false << true;
    QTest::newRow("hello read by Qt, not by the service")
        << "new" << kHello << "buffer" << 400 << false << true;
    QTest::newRow("between requests, nothing sent")
        << "served" << QByteArray() << "" << 0 << true << false;
    // Between requests a connection holds no right to its slot: one whose
    // next request waits goes last (see below), but it goes. Before, it never
    // did, so clients that always had a request on its way, on a service
    // they kept busy, held every slot and newcomers were turned away.
    QTest::newRow("between requests, next request unread")
        << "served" << QByteArray("GET / HTTP/1.1\r\n\r\n") << "kernel" << 0 << true << true;
    QTest::newRow("head stalled") << "reading" << QByteArray() << "" << 400 << true << false;
    QTest::newRow("head stalled, its rest unread")
        << "reading" << QByteArray("Host: x\r\n") << "kernel" << 400 << false << true;
    // A client that sends its head a byte at a time, faster than the
    // service's turns come round, always has a byte unread: the service has
    // taken more of the head since its first slice, so the rest is the
    // client's to finish. Before, such heads held their slots until the
    // request's time-out while newcomers were turned away.
    QTest::newRow("head trickled, more of it taken")
        << "trickling" << QByteArray("a") << "kernel" << 400 << true << false;
    // The same for a body sent below the floor rate a few bytes at a time.
    QTest::newRow("body trickled, more of it taken")
        << "body" << QByteArray("a") << "kernel" << 3100 << true << false;
    QTest::newRow("quiet after its handshake")
        << "quiet" << QByteArray() << "" << 1200 << true << false;
    QTest::newRow("quiet, a request unread")
        << "quiet" << QByteArray("GET / HTTP/1.1\r\n\r\n") << "buffer" << 1200 << false << true;
    // What a refused client still sends is dropped on purpose: unread bytes
    // do not keep its slot.
    QTest::newRow("refused, still sending")
        << "closing" << QByteArray(4096, 'x') << "kernel" << 1200 << true << false;
}

void TestSlotPolicy::slotGoesOnlyWhenTheClientIsLate()
{
    QFETCH(QString, state);
    QFETCH(QByteArray, sent);
    QFETCH(QString, where);
    QFETCH(int, settleMs);
    QFETCH(bool, taken);
    QFETCH(bool, waits);

    Acceptor acceptor;
    QVERIFY(acceptor.listen(QHostAddress::LocalHost));
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, acceptor.serverPort());
    QVERIFY(client.waitForConnected(5000));
    QTRY_COMPARE(int(acceptor.accepted.size()), 1);
    QSslSocket* socket = acceptor.accepted.front().get();

    ServiceConnection connection;
    connection.peer = QHostAddress(QHostAddress::LocalHost);
    connection.range = SlotPolicy::rangeOf(connection.peer);
    connection.opened.start();
    connection.since.start();
    if (state != "new")
        connection.encrypted = true;
    if (state == "served")
        connection.served = 1;
    connection.reading = state == "reading" || state == "trickling";
    if (state == "trickling")
        connection.windowBytes = 1;
    if (state == "body") {
        // Its head and the first bytes of its body read, slower than the floor.
        connection.reading = true;
        connection.parser.append("POST /upload HTTP/1.1\r\nContent-Length: 100000\r\n\r\nab");
        ServiceRequest request;
        QCOMPARE(connection.parser.next(&request), HttpRequestParser::Outcome::Incomplete);
        QVERIFY(connection.parser.inBody());
        connection.slow = true;
        connection.windowBytes = 2;
    }
    if (state == "closing") {
        connection.closing = true;
        connection.refusedAt.start();
    }
    QTest::qWait(settleMs);

    if (!sent.isEmpty()) {
        client.write(sent);
        QVERIFY(client.waitForBytesWritten(5000));
        if (where == "buffer")
            QTRY_VERIFY(socket->bytesAvailable() >= sent.size());
        else
            QTest::qSleep(50); // across the loopback, this loop not running
    }
    if (where == "kernel")
        QCOMPARE(socket->bytesAvailable(), 0);

    const QHash<QSslSocket*, ServiceConnection> connections{{socket, connection}};
    const QHash<QHostAddress, int> perAddress{{connection.peer, 1}};
    const QHash<QString, int> perRange{{connection.range, 1}};
    QSslSocket* victim =
        SlotPolicy::victim(connections, perAddress, perRange, connection.peer, true, true);
    QCOMPARE(victim == socket, taken);
    QCOMPARE(SlotPolicy::waitsOnService(socket, connection), waits);
}

void TestSlotPolicy::searchPassesOverConnectionsWaitingForTheService()
{
    // Of two connections that look silent, the one whose hello waits for
    // the service is passed over however long it has looked so.
    Acceptor acceptor;
    QVERIFY(acceptor.listen(QHostAddress::LocalHost));
    QTcpSocket waitingClient;
    QTcpSocket silentClient;
    QHash<QSslSocket*, ServiceConnection> connections;
    QVERIFY(connectInOrder(acceptor, {&waitingClient, &silentClient}, 100, false, connections));
    const QHostAddress home(QHostAddress::LocalHost);
    QTest::qWait(300);
    // Which accepted socket is whose: the hello shows on one of them.
    waitingClient.write(kHello);
    QVERIFY(waitingClient.waitForBytesWritten(5000));
    QTest::qSleep(50);
    QSslSocket* waiting = nullptr;
    for (const auto& accepted : acceptor.accepted) {
        if (SlotPolicy::waitsOnService(accepted.get(), connections.value(accepted.get())))
            waiting = accepted.get();
    }
    QVERIFY(waiting);
    // The one waiting is the one the times alone would take.
    for (auto it = connections.constBegin(); it != connections.constEnd(); ++it)
        QVERIFY(it.key() == waiting ||
                it->opened.elapsed() < connections[waiting].opened.elapsed());
    const QHash<QHostAddress, int> perAddress{{home, 2}};
    const QHash<QString, int> perRange{{SlotPolicy::rangeOf(home), 2}};
    QSslSocket* victim = SlotPolicy::victim(connections, perAddress, perRange, home, true, false);
    QVERIFY(victim);
    QVERIFY(victim != waiting);
}

void TestSlotPolicy::betweenRequestsOneWithARequestWaitingGoesLast()
{
    // Two connections between requests: the older, which the times alone
    // would take, has its next request waiting, so the other goes; alone, it
    // goes all the same.
    Acceptor acceptor;
    QVERIFY(acceptor.listen(QHostAddress::LocalHost));
    QTcpSocket asking;
    QTcpSocket idle;
    QHash<QSslSocket*, ServiceConnection> connections;
    QVERIFY(connectInOrder(acceptor, {&asking, &idle}, 50, true, connections));
    const QHostAddress home(QHostAddress::LocalHost);
    QSslSocket* older = acceptor.accepted.front().get();
    QSslSocket* younger = acceptor.accepted.back().get();
    asking.write("GET / HTTP/1.1\r\n\r\n");
    QVERIFY(asking.waitForBytesWritten(5000));
    QTest::qSleep(50);
    QVERIFY(SlotPolicy::waitsOnService(older, connections.value(older)));
    QVERIFY(!SlotPolicy::waitsOnService(younger, connections.value(younger)));

    const QHash<QString, int> perRange{{SlotPolicy::rangeOf(home), 2}};
    QCOMPARE(SlotPolicy::victim(connections, {{home, 2}}, perRange, home, true, true), younger);
    connections.remove(younger);
    QCOMPARE(SlotPolicy::victim(connections, {{home, 1}}, perRange, home, true, true), older);
    // Never without a newcomer's leave to take one between requests.
    QCOMPARE(SlotPolicy::victim(connections, {{home, 1}}, perRange, home, true, false), nullptr);
}

void TestSlotPolicy::fullAddressGivesWayWhateverItsConnectionsDo()
{
    // Three connections of one address, all making progress: an older body
    // an account vouched for, a younger one nobody did, and the oldest a
    // request whose rest waits unread. Before, none of them ever gave way,
    // so 64 bodies sent above the floor rate from the client's own address
    // kept it out.
    Acceptor acceptor;
    QVERIFY(acceptor.listen(QHostAddress::LocalHost));
    QTcpSocket waitingClient, vouchedClient, unvouchedClient;
    QHash<QSslSocket*, ServiceConnection> connections;
    QVERIFY(connectInOrder(acceptor, {&waitingClient, &vouchedClient, &unvouchedClient}, 30, false,
                           connections));
    const QHostAddress home(QHostAddress::LocalHost);
    QSslSocket* waiting = acceptor.accepted.at(0).get();
    QSslSocket* vouched = acceptor.accepted.at(1).get();
    QSslSocket* unvouched = acceptor.accepted.at(2).get();
    connections[waiting].encrypted = true;
    connections[waiting].reading = true;
    connections[waiting].since.start();
    readingBody(&connections[vouched], true);
    readingBody(&connections[unvouched], false);
    QVERIFY(connections[vouched].parser.bodyVouched());
    QVERIFY(!connections[unvouched].parser.bodyVouched());
    waitingClient.write("Host: x\r\n");
    QVERIFY(waitingClient.waitForBytesWritten(5000));
    QTest::qSleep(50);
    QVERIFY(SlotPolicy::waitsOnService(waiting, connections.value(waiting)));
    for (QSslSocket* socket : {waiting, vouched, unvouched})
        QVERIFY(!SlotPolicy::isEvictable(connections.value(socket)));

    const QHash<QString, int> perRange{{SlotPolicy::rangeOf(home), 3}};
    // Nothing at first; then the body nobody vouched for, however young.
    QCOMPARE(SlotPolicy::victim(connections, {{home, 3}}, perRange, home, true, false), nullptr);
    QCOMPARE(SlotPolicy::victim(connections, {{home, 3}}, perRange, home, true, true), unvouched);
    connections.remove(unvouched);
    // Then nothing until the newcomer may take anything: the oldest then,
    // whatever it does, but one nobody vouched for before one vouched for.
    QCOMPARE(SlotPolicy::victim(connections, {{home, 2}}, perRange, home, true, true), nullptr);
    QCOMPARE(SlotPolicy::victim(connections, {{home, 2}}, perRange, home, true, true, true),
             waiting);
    connections.remove(waiting);
    QCOMPARE(SlotPolicy::victim(connections, {{home, 1}}, perRange, home, true, true, true),
             vouched);
    // Another address's newcomer, with room left for it, never takes one of
    // these: only an address that holds every slot it may gives one up.
    const QHostAddress elsewhere(QStringLiteral("127.0.0.9"));
    QCOMPARE(SlotPolicy::victim(connections, {{home, 1}}, perRange, elsewhere, false, true, true),
             nullptr);
}

QTEST_GUILESS_MAIN(TestSlotPolicy)
#include "tst_slotpolicy.moc"
