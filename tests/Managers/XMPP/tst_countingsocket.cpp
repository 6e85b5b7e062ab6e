// The stream's counting socket: what the client writes is counted as the
// server counts it (message, presence and iq at the top of the stream, however
// the writes cut them, across a new stream after sign-in and a new
// connection), and putting it in place of the library's own socket keeps
// every connection the library had made to that one.

#include "Managers/XMPP/countingsocket.h"
#include "stanzabounds.h"

#include <QHostAddress>
#include <QSignalSpy>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QXmppClient.h>
#include <QXmppConfiguration.h>
#include <QXmppOutgoingClient.h>

#include <memory>

namespace {

const QByteArray kHeader =
    "<?xml version='1.0'?><stream:stream to='localhost' xmlns='jabber:client' "
    "xmlns:stream='http://etherx.jabber.org/streams' version='1.0'>";

} // namespace

class CountingSocketTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void countsAsTheServerCounts_data();
    void countsAsTheServerCounts();
    void everyCutCountsOnce();
    void newConnectionCountsAfresh();
    void writeLargerThanTheServerTakesIsRefused();
    void libraryWiringIsKept();

private:
    // A counting socket connected to a loopback listener.
    bool connectSocket();

    QTcpServer server;
    std::unique_ptr<CountingSocket> socket;
    QTcpSocket* peer = nullptr;
};

void CountingSocketTest::init()
{
    QVERIFY(server.listen(QHostAddress::LocalHost));
    socket = std::make_unique<CountingSocket>();
    QVERIFY(connectSocket());
}

void CountingSocketTest::cleanup()
{
    socket.reset();
    server.close();
    peer = nullptr;
}

bool CountingSocketTest::connectSocket()
{
    socket->connectToHost(QHostAddress(QHostAddress::LocalHost), server.serverPort());
    if (!socket->waitForConnected(5000) || !server.waitForNewConnection(5000))
        return false;
    peer = server.nextPendingConnection();
    return peer != nullptr;
}

void CountingSocketTest::countsAsTheServerCounts_data()
{
    QTest::addColumn<QList<QByteArray>>("writes");
    QTest::addColumn<int>("stanzas");
    QTest::newRow("three stanzas in one write")
        << QList<QByteArray>{kHeader + "<presence/><iq type='get' id='1'><ping "
                                       "xmlns='urn:xmpp:ping'/></iq><message><body>x</body>"
                                       "</message>"}
        << 3;
    QTest::newRow("stream management and stream elements are not stanzas")
        << QList<QByteArray>{kHeader, "<enable xmlns='urn:xmpp:sm:3'/>",
                             "<r xmlns='urn:xmpp:sm:3'/>", "<a xmlns='urn:xmpp:sm:3' h='4'/>",
                             "<starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>"}
        << 0;
    QTest::newRow("elements named like stanzas inside one count as one")
        << QList<QByteArray>{kHeader, "<iq type='set' id='2'><query><message/><presence>"
                                      "<iq/></presence></query></iq>"}
        << 1;
    QTest::newRow("text that reads like markup")
        << QList<QByteArray>{kHeader, "<message id='a&gt;b'><body>&lt;/message&gt; '/>' "
                                      "&quot;&lt;presence/&gt;&quot; 1 > 0</body></message>"}
        << 1;
    QTest::newRow("a new stream after sign-in")
        << QList<QByteArray>{kHeader,
                             "<auth xmlns='urn:ietf:params:xml:ns:xmpp-sasl' "
                             "mechanism='PLAIN'>AGEAYg==</auth>",
                             kHeader, "<iq type='set' id='bind'/>", "<presence/>"}
        << 2;
    QTest::newRow("names and text beyond ASCII, white space between stanzas")
        << QList<QByteArray>{kHeader,
                             QStringLiteral("<presence><status>\u0633\u0644\u0627\u0645 "
                                            "\U0001F600</status><\u540d\u524d "
                                            "\u540d='\u00b7'/></presence> \n\t ")
                                 .toUtf8(),
                             " <message><body>\u00e9</body></message>\r\n"}
        << 2;
    // Written in pieces each under the server's limit (one write is never
    // larger).
    QList<QByteArray> pieces{kHeader, "<message><body>"};
    const int piece = StanzaBounds::writtenStanzaBytes / 2;
    for (int written = 0; written <= StreamScanner::maxStanzaBytes; written += piece)
        pieces.append(QByteArray(piece, 'x'));
    pieces.append(QByteArray(1000, 'y') + "</body></message><presence/>");
    QTest::newRow("a stanza past the kept-stanza limit counts once") << pieces << 2;
    QByteArray attributes;
    for (int i = 0; i < StreamScanner::maxElementAttributes + 1; ++i)
        attributes += " a" + QByteArray::number(i) + "='1'";
    QTest::newRow("stanzas the reading side would leave out still count")
        << QList<QByteArray>{kHeader, "<message><body" + attributes + ">x</body></message>",
                             "<presence><status>&#0;</status></presence>",
                             "<iq type='set' id='3'>" + QByteArray("<x>").repeated(300) +
                                 QByteArray("</x>").repeated(300) + "</iq>"}
        << 3;
    QTest::newRow("a stanza after the stream's end is not counted")
        << QList<QByteArray>{kHeader, "<presence/>", "</stream:stream>"} << 1;
}

void CountingSocketTest::countsAsTheServerCounts()
{
    QFETCH(QList<QByteArray>, writes);
    QFETCH(int, stanzas);
    for (const QByteArray& write : writes)
        QCOMPARE(socket->write(write), qint64(write.size()));
    QCOMPARE(socket->stanzasWritten(), quint64(stanzas));
    QCOMPARE(socket->brokenReason(), QString());
}

void CountingSocketTest::everyCutCountsOnce()
{
    // The same two stanzas cut into two writes at every byte: each is counted
    // once, when its last byte is written.
    const QByteArray stanzas = "<message to='b@localhost' id='m1'><body>1 &lt; 2</body></message>"
                               "<r xmlns='urn:xmpp:sm:3'/><presence><status>x</status></presence>";
    const int firstEnds = stanzas.indexOf("</message>") + 10;
    quint64 before = 0;
    QCOMPARE(socket->write(kHeader), qint64(kHeader.size()));
    for (int cut = 0; cut <= stanzas.size(); ++cut) {
        socket->write(stanzas.left(cut));
        QCOMPARE(socket->stanzasWritten() - before,
                 quint64((cut >= firstEnds ? 1 : 0) + (cut == stanzas.size() ? 1 : 0)));
        socket->write(stanzas.mid(cut));
        QCOMPARE(socket->stanzasWritten() - before, quint64(2));
        before = socket->stanzasWritten();
    }
    QCOMPARE(socket->brokenReason(), QString());
}

void CountingSocketTest::newConnectionCountsAfresh()
{
    // A connection lost in the middle of a stanza: what it left half written
    // is no part of the next stream.
    socket->write(kHeader + "<presence/><message><body>half");
    QCOMPARE(socket->stanzasWritten(), quint64(1));
    socket->abort();
    // Nothing is written while there is no connection, and nothing counted.
    QCOMPARE(socket->write("</body></message><presence/>"), qint64(-1));
    QCOMPARE(socket->stanzasWritten(), quint64(1));
    QVERIFY(connectSocket());
    socket->write(kHeader + "<presence/>");
    QCOMPARE(socket->stanzasWritten(), quint64(2));
    QCOMPARE(socket->brokenReason(), QString());
    // What is not a stream stops the count (and says why) until the next one.
    socket->write("</body></message>");
    QVERIFY(!socket->brokenReason().isEmpty());
    socket->write("<presence/>");
    QCOMPARE(socket->stanzasWritten(), quint64(2));
    socket->abort();
    QVERIFY(connectSocket());
    socket->write(kHeader + "<presence/>");
    QCOMPARE(socket->stanzasWritten(), quint64(3));
}

void CountingSocketTest::writeLargerThanTheServerTakesIsRefused()
{
    const QByteArray header = "<stream:stream xmlns='jabber:client' "
                              "xmlns:stream='http://etherx.jabber.org/streams'>";
    QCOMPARE(socket->write(header), qint64(header.size()));
    const QByteArray open = "<message><body>";
    const QByteArray close = "</body></message>";
    const int room = StanzaBounds::writtenStanzaBytes - open.size() - close.size();
    const QByteArray largest = open + QByteArray(room, 'x') + close;
    const QByteArray over = open + QByteArray(room + 1, 'x') + close;
    // Refused whole: nothing of it reaches the server, nothing is counted,
    // and the stream goes on.
    QCOMPARE(socket->write(over), qint64(-1));
    QCOMPARE(socket->stanzasWritten(), quint64(0));
    QCOMPARE(socket->write(largest), qint64(largest.size()));
    QCOMPARE(socket->write("<presence/>"), qint64(11));
    QCOMPARE(socket->stanzasWritten(), quint64(2));
    QVERIFY(socket->flush() || socket->bytesToWrite() == 0);
    QByteArray received;
    QTRY_VERIFY((received += peer->readAll()).endsWith("<presence/>"));
    QCOMPARE(received, header + largest + "<presence/>");
}

void CountingSocketTest::libraryWiringIsKept()
{
    qRegisterMetaType<QXmppClient::State>();
    qRegisterMetaType<QXmppClient::Error>();
    QXmppClient client;
    auto* stream = client.findChild<QXmppOutgoingClient*>();
    QVERIFY(stream);
    CountingSocket* counting = CountingSocket::install(stream, &client);
    QVERIFY(counting);
    QCOMPARE(stream->socket(), counting);
    QCOMPARE(client.findChildren<QSslSocket*>().size(), 1);

    // The library hears of the connection, of what the server sends and of
    // the close, through the new socket: a server that takes the connection,
    // reads the stream's header and closes it.
    QXmppConfiguration configuration;
    configuration.setHost(QStringLiteral("127.0.0.1"));
    configuration.setPort(server.serverPort());
    configuration.setDomain(QStringLiteral("localhost"));
    configuration.setUser(QStringLiteral("alice"));
    configuration.setPassword(QStringLiteral("pw"));
    configuration.setAutoReconnectionEnabled(false);
    configuration.setStreamSecurityMode(QXmppConfiguration::TLSDisabled);
    QSignalSpy states(&client, &QXmppClient::stateChanged);
    QSignalSpy errors(&client, &QXmppClient::error);
    QSignalSpy disconnected(&client, &QXmppClient::disconnected);
    client.connectToServer(configuration);
    QVERIFY(server.waitForNewConnection(5000));
    QTcpSocket* other = server.nextPendingConnection();
    QTRY_VERIFY(other->bytesAvailable() > 0 || other->waitForReadyRead(100));
    QVERIFY(other->readAll().contains("<stream:stream"));
    QCOMPARE(counting->stanzasWritten(), quint64(0));
    QTRY_COMPARE(client.state(), QXmppClient::ConnectingState);
    other->write("<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
                 "xmlns:stream='http://etherx.jabber.org/streams' id='s1' from='localhost' "
                 "version='1.0'><stream:error><not-authorized "
                 "xmlns='urn:ietf:params:xml:ns:xmpp-streams'/></stream:error>");
    other->flush();
    other->close();
    QTRY_COMPARE(client.state(), QXmppClient::DisconnectedState);
    // The client tells of each step as its socket takes it.
    QList<QXmppClient::State> told;
    for (const QList<QVariant>& state : qAsConst(states))
        told.append(state.at(0).value<QXmppClient::State>());
    QVERIFY(told.contains(QXmppClient::ConnectingState));
    QTRY_COMPARE(told.last(), QXmppClient::DisconnectedState);
    QTRY_COMPARE(disconnected.count(), 1);

    // An address where nothing listens: the library reports the socket's error.
    const quint16 closedPort = server.serverPort();
    server.close();
    errors.clear();
    configuration.setPort(closedPort);
    client.connectToServer(configuration);
    QTRY_VERIFY(!errors.isEmpty());
    QCOMPARE(errors.first().at(0).value<QXmppClient::Error>(), QXmppClient::SocketError);
    QTRY_COMPARE(client.state(), QXmppClient::DisconnectedState);
}

QTEST_MAIN(CountingSocketTest)
#include "tst_countingsocket.moc"
