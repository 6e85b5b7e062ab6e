// Incoming stream data reaches QXmpp's parser in whole UTF-8 characters: a
// stanza whose bytes arrive in two reads, split inside a character, keeps its
// text; a character that never completes does not stall the stream. The
// parser gets data only up to a point between stanzas, however the reads cut
// it. A stanza that cannot be taken (too large, nested too deep, a reference
// to no character) is skipped and stands as a small element of its own; a
// character reference above U+FFFF reaches the parser as the character; a
// stream broken as a whole (not well-formed, a stanza that never ends) is
// dropped. The server's <a/> and <r/> are told at their place, never parsed
// by the stream. Stanzas that come close together are read a few at a time.

#include "../../webapi/capturedlog.h"
#include "Managers/XMPP/mucextention.h"
#include "Managers/XMPP/quorvelxmppclient.h"
#include "Managers/XMPP/smpacket.h"
#include "Managers/XMPP/streamreadgate.h"
#include "streamscanner.h"

#include <QDomElement>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QXmppClientExtension.h>
#include <QXmppLogger.h>
#include <QXmppOutgoingClient.h>
#include <QXmppStream.h>

#include <memory>

namespace {

// A bare stream over a plain loopback socket that keeps the bodies of the
// messages it parses.
class BodyStream : public QXmppStream
{
public:
    BodyStream() : QXmppStream(nullptr)
    {
        auto* socket = new QSslSocket(this);
        setSocket(socket);
    }
    QSslSocket* plainSocket() const { return socket(); }
    QStringList bodies;
    // The top-level elements handed over, by name.
    QStringList elements;
    // The parts the stream parsed, as it logged them.
    QStringList parts;

protected:
    void handleStanza(const QDomElement& element) override
    {
        if (element.isNull())
            return;
        elements << element.tagName();
        if (element.tagName() == QLatin1String("message"))
            bodies << element.firstChildElement(QStringLiteral("body")).text();
    }
    void handleStream(const QDomElement&) override {}
};

const char* const kStreamHead =
    "<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
    "xmlns:stream='http://etherx.jabber.org/streams' id='s1' from='chat.test' version='1.0'>";

QByteArray messageStanza(const QString& body)
{
    return "<message from='peer@chat.test/r' to='me@chat.test' type='chat' id='m1'><body>" +
           body.toUtf8() + "</body></message>";
}

// A message stanza of exactly size bytes.
QByteArray stanzaOfSize(int size, const QByteArray& name = "message")
{
    const QByteArray head = "<" + name + " type='chat'><body>";
    const QByteArray tail = "</body></" + name + ">";
    return head + QByteArray(size - head.size() - tail.size(), 'x') + tail;
}

// The stand-in of a skipped stanza.
QByteArray skipped(const char* stanza)
{
    return QByteArray("<skipped xmlns='") + StreamScanner::skippedNamespace + "' stanza='" +
           stanza + "'/>";
}

// A stanza with elements open inside each other, levels deep in all.
QByteArray nestedStanza(int levels)
{
    return "<message>" + QByteArray("<a>").repeated(levels - 1) +
           QByteArray("</a>").repeated(levels - 1) + "</message>";
}

// A comment of exactly size bytes.
QByteArray commentOfSize(int size)
{
    return "<!--" + QByteArray(size - 7, 'c') + "-->";
}

// The scanner after the first n bytes: the last point up to n where a part
// the stream may have ends.
qint64 pointAt(const QList<qint64>& points, qint64 n)
{
    qint64 last = 0;
    for (qint64 point : points) {
        if (point <= n)
            last = point;
    }
    return last;
}

// Notes each stream-management element the client's counter offers to the
// client's extensions, with the received count at that point; notes the
// message with the id "end" as the end of a test's data.
class OfferedPackets : public QXmppClientExtension
{
public:
    explicit OfferedPackets(QuorvelXMPPClient* client) : owner(client) {}
    bool handleStanza(const QDomElement& element) override
    {
        if (element.tagName() == QLatin1String("message") &&
            element.attribute(QStringLiteral("id")) == QLatin1String("end"))
            ended = true;
        if (element.namespaceURI() != QLatin1String(SMPacket::ns) ||
            (element.tagName() != QLatin1String("a") && element.tagName() != QLatin1String("r")))
            return false;
        QString note = element.tagName();
        if (element.hasAttribute(QStringLiteral("h")))
            note += QLatin1Char('=') + element.attribute(QStringLiteral("h"));
        offered.append(note + QStringLiteral(" @%1").arg(owner->getReceivedStanzaCount()));
        return true;
    }
    QuorvelXMPPClient* const owner;
    QStringList offered;
    bool ended = false;
};

// Notes the id of every message stanza that reaches the client's extensions
// (that the library built a document of).
class SeenMessages : public QXmppClientExtension
{
public:
    bool handleStanza(const QDomElement& element) override
    {
        if (element.tagName() == QLatin1String("message"))
            ids << element.attribute(QStringLiteral("id"));
        return false;
    }
    QStringList ids;
};

// A message of ours from peer@chat.test (or another sender), with extra
// elements after its fields.
QByteArray ownMessage(const QString& id, const QString& body, const QString& extra = QString(),
                      const QString& from = QStringLiteral("peer@chat.test/r"),
                      const QString& type = QStringLiteral("chat"))
{
    return QStringLiteral("<message from='%1' to='me@chat.test' type='%2' id='%3'>"
                          "<body>%4</body><body xml:lang='MAJOR_TYPE'>%5</body>"
                          "<body xml:lang='MINOR_TYPE'>TEXT</body>%6</message>")
        .arg(from, type, id, body,
             type == QLatin1String("groupchat") ? QStringLiteral("GROUP_CHAT")
                                                : QStringLiteral("SIMPLE_CHAT"),
             extra)
        .toUtf8();
}

} // namespace

class StreamReadGateTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void incompleteTail_data();
    void incompleteTail();
    void stanzaSplitInsideCharacter_data();
    void stanzaSplitInsideCharacter();
    void characterThatNeverCompletesDoesNotStall();
    void stanzasCloseTogetherAreReadTogether();
    void clientStreamIsGated();
    void awkwardSplits_data();
    void awkwardSplits();
    void lastOfBurstIsNotLeftWaiting();
    void elementBounds_data();
    void elementBounds();
    void streamGetsWholeStanzasOnce();
    void brokenStreamIsDropped_data();
    void brokenStreamIsDropped();
    void stanzasThatCannotBeTaken_data();
    void stanzasThatCannotBeTaken();
    void skippedStanzaLeavesStreamGoing_data();
    void skippedStanzaLeavesStreamGoing();
    void streamManagementToldInPlace();
    void clientOffersAnswersAndRequestsInPlace_data();
    void clientOffersAnswersAndRequestsInPlace();
    void skipBeforeSignInDrops();
    void clientReadsItsMessagesAtTheGate_data();
    void clientReadsItsMessagesAtTheGate();

private:
    void connectStream();
    // The chat client's stream on a plain connection to the test's server;
    // the server's side of it (null when it did not connect).
    std::unique_ptr<QTcpSocket> connectClient(QuorvelXMPPClient* client);

    QTcpServer server;
    QTcpSocket* peer = nullptr;
    BodyStream* stream = nullptr;
    StreamReadGate* gate = nullptr;
};

void StreamReadGateTest::init()
{
    QVERIFY(server.listen(QHostAddress::LocalHost));
    stream = new BodyStream;
    gate = new StreamReadGate(stream);
    connect(stream, &QXmppLoggable::logMessage, stream,
            [this](QXmppLogger::MessageType type, const QString& text) {
                if (type == QXmppLogger::ReceivedMessage)
                    stream->parts << text;
            });
    connectStream();
}

void StreamReadGateTest::cleanup()
{
    delete stream;
    stream = nullptr;
    delete peer;
    peer = nullptr;
    server.close();
}

void StreamReadGateTest::connectStream()
{
    stream->plainSocket()->connectToHost(QHostAddress::LocalHost, server.serverPort());
    QVERIFY(server.waitForNewConnection(30000));
    peer = server.nextPendingConnection();
    QVERIFY(peer);
    QTRY_COMPARE_WITH_TIMEOUT(stream->plainSocket()->state(), QAbstractSocket::ConnectedState,
                              30000);
    peer->write(kStreamHead);
    QVERIFY(peer->waitForBytesWritten(30000));
}

void StreamReadGateTest::incompleteTail_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("tail");
    const QByteArray alef = QStringLiteral("\u0627").toUtf8();         // two bytes
    const QByteArray euro = QStringLiteral("\u20ac").toUtf8();         // three bytes
    const QByteArray face = QString::fromUcs4(U"\U0001F600").toUtf8(); // four bytes
    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("ascii") << QByteArray("<body>a") << 0;
    QTest::newRow("whole two-byte") << QByteArray("a" + alef) << 0;
    QTest::newRow("half two-byte") << QByteArray("a" + alef.left(1)) << 1;
    QTest::newRow("two of three") << QByteArray("a" + euro.left(2)) << 2;
    QTest::newRow("whole three-byte") << QByteArray("a" + euro) << 0;
    QTest::newRow("one of four") << QByteArray("a" + face.left(1)) << 1;
    QTest::newRow("three of four") << QByteArray("a" + face.left(3)) << 3;
    QTest::newRow("whole four-byte") << QByteArray("a" + face) << 0;
    QTest::newRow("stray continuations") << QByteArray("\x80\x80\x80\x80") << 0;
}

void StreamReadGateTest::incompleteTail()
{
    QFETCH(QByteArray, data);
    QFETCH(int, tail);
    QCOMPARE(StreamReadGate::incompleteTail(data), tail);
}

void StreamReadGateTest::stanzaSplitInsideCharacter_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("splitBefore");
    QTest::addColumn<int>("bytesOfIt");
    QTest::newRow("Persian letter, 1 of 2 bytes")
        << QStringLiteral("\u0633\u0644\u0627\u0645 \u062f\u0648\u0633\u062a")
        << QStringLiteral("\u0627") << 1;
    QTest::newRow("emoji, 2 of 4 bytes")
        << QStringLiteral("hi ") + QString::fromUcs4(U"\U0001F600") + QStringLiteral(" there")
        << QString::fromUcs4(U"\U0001F600") << 2;
    QTest::newRow("emoji, 3 of 4 bytes")
        << QString::fromUcs4(U"\U0001F44D\U0001F600") << QString::fromUcs4(U"\U0001F600") << 3;
}

void StreamReadGateTest::stanzaSplitInsideCharacter()
{
    QFETCH(QString, body);
    QFETCH(QString, splitBefore);
    QFETCH(int, bytesOfIt);
    const QByteArray stanza = messageStanza(body);
    const int at = stanza.indexOf(splitBefore.toUtf8()) + bytesOfIt;
    peer->write(stanza.left(at));
    QVERIFY(peer->waitForBytesWritten(30000));
    // The first half is on the client's side and held there, not parsed.
    QTRY_VERIFY_WITH_TIMEOUT(gate->holding(), 30000);
    QCOMPARE(stream->bodies.size(), 0);
    peer->write(stanza.mid(at));
    QVERIFY(peer->waitForBytesWritten(30000));
    QTRY_COMPARE_WITH_TIMEOUT(stream->bodies.size(), 1, 30000);
    QCOMPARE(stream->bodies.first(), body);
    QVERIFY(!gate->holding());
}

void StreamReadGateTest::characterThatNeverCompletesDoesNotStall()
{
    QByteArray broken = "<message type='chat' id='b1'><body>a";
    broken += QStringLiteral("\u0627").toUtf8().left(1);
    peer->write(broken);
    QVERIFY(peer->waitForBytesWritten(30000));
    QTRY_VERIFY_WITH_TIMEOUT(gate->holding(), 30000);
    // After the hold the stream reads what there is; the stanza completes.
    QTRY_VERIFY_WITH_TIMEOUT(!gate->holding(), 30000);
    peer->write("z</body></message>");
    QVERIFY(peer->waitForBytesWritten(30000));
    QTRY_COMPARE_WITH_TIMEOUT(stream->bodies.size(), 1, 30000);
    QVERIFY(stream->bodies.first().startsWith(QLatin1Char('a')));
    QVERIFY(stream->bodies.first().endsWith(QLatin1Char('z')));
}

void StreamReadGateTest::stanzasCloseTogetherAreReadTogether()
{
    gate->setGathers([] { return true; });
    QElapsedTimer clock;
    clock.start();
    QList<qint64> reads;
    connect(stream, &QXmppLoggable::logMessage, this,
            [&](QXmppLogger::MessageType type, const QString&) {
                if (type == QXmppLogger::ReceivedMessage)
                    reads << clock.elapsed();
            });
    // A stanza every 2 ms, each written on its own.
    const int count = 40;
    int written = 0;
    QTimer writer;
    writer.setTimerType(Qt::PreciseTimer);
    connect(&writer, &QTimer::timeout, this, [&] {
        peer->write(messageStanza(QString::number(written++)));
        peer->flush();
        if (written == count)
            writer.stop();
    });
    writer.start(2);
    QTRY_COMPARE_WITH_TIMEOUT(stream->bodies.size(), count, 30000);
    QStringList expected;
    for (int i = 0; i < count; ++i)
        expected << QString::number(i);
    QCOMPARE(stream->bodies, expected);
    // After the first, each read waits for the gathering time since the one
    // before (the clock counts whole milliseconds).
    for (int i = 1; i < reads.size(); ++i)
        QVERIFY2(reads.at(i) - reads.at(i - 1) >= StreamReadGate::gatherMs - 1,
                 qPrintable(QStringLiteral("read %1 came %2 ms after the one before")
                                .arg(i)
                                .arg(reads.at(i) - reads.at(i - 1))));
}

void StreamReadGateTest::awkwardSplits_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QStringList>("bodies");
    QTest::newRow("'>' in an attribute")
        << QByteArray("<message id='a>b' to='me@chat.test'><body>one</body></message>"
                      "<message id=\"c>/d\"><body>two</body></message>")
        << QStringList({"one", "two"});
    QTest::newRow("CDATA holding ']]' and '>'")
        << QByteArray("<message><body><![CDATA[x]>]]y<z>]]></body></message>"
                      "<message><body>two</body></message>")
        << QStringList({"x]>]]y<z>", "two"});
}

void StreamReadGateTest::awkwardSplits()
{
    // Every byte in a read of its own.
    QFETCH(QByteArray, data);
    QFETCH(QStringList, bodies);
    QTRY_COMPARE_WITH_TIMEOUT(stream->parts.size(), 1, 30000); // the header
    for (int i = 0; i < data.size(); ++i) {
        peer->write(data.mid(i, 1));
        QVERIFY2(peer->waitForBytesWritten(30000),
                 qPrintable(QStringLiteral("at byte %1: %2").arg(i).arg(gate->brokenReason())));
        QTest::qWait(1);
    }
    QTRY_COMPARE_WITH_TIMEOUT(stream->bodies.size(), bodies.size(), 5000);
    QCOMPARE(stream->bodies, bodies);
    QVERIFY(!gate->isBroken());
}

void StreamReadGateTest::lastOfBurstIsNotLeftWaiting()
{
    // The last stanza of a burst, held for the gathering time, goes to the
    // stream when that time is up though nothing follows it.
    gate->setGathers([] { return true; });
    QTRY_COMPARE_WITH_TIMEOUT(stream->parts.size(), 1, 30000);
    peer->write(messageStanza(QStringLiteral("first")));
    QVERIFY(peer->waitForBytesWritten(30000));
    QTRY_COMPARE_WITH_TIMEOUT(stream->bodies.size(), 1, 30000);
    QElapsedTimer clock;
    clock.start();
    peer->write(messageStanza(QStringLiteral("last")));
    QVERIFY(peer->waitForBytesWritten(30000));
    while (stream->bodies.size() < 2 && clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
    QCOMPARE(stream->bodies.size(), 2);
    QVERIFY2(clock.elapsed() <= 5 * StreamReadGate::gatherMs,
             qPrintable(QStringLiteral("the last came after %1 ms").arg(clock.elapsed())));
}

void StreamReadGateTest::clientStreamIsGated()
{
    // The chat client's own stream reads through a gate of its own.
    QuorvelXMPPClient client;
    auto* outgoing = client.findChild<QXmppOutgoingClient*>();
    QVERIFY(outgoing);
    QVERIFY(outgoing->findChild<StreamReadGate*>());
}

void StreamReadGateTest::elementBounds_data()
{
    // handed: the parts the stream may have, each ending where the scanner is
    // between stanzas; rest: scanned after them and never handed over;
    // broken: part of the reason the stream is broken for ("" when it is not).
    QTest::addColumn<QList<QByteArray>>("handed");
    QTest::addColumn<QByteArray>("rest");
    QTest::addColumn<QString>("broken");
    const QByteArray head = kStreamHead;
    const QByteArray message = messageStanza(QStringLiteral("hi"));
    const int max = StreamScanner::maxStanzaBytes;
    const int skipMax = StreamScanner::maxSkippedBytes;
    const QString neverEnds = QStringLiteral("a stanza of more than 32 MiB");
    const QString notWellFormed = QStringLiteral("not well-formed");
    using Parts = QList<QByteArray>;

    QTest::newRow("stanzas") << Parts{head, message,
                                      "<presence from='a@b/c'><show>away</show>"
                                      "<status>out</status></presence>",
                                      "<iq type='result' id='1'/>"}
                             << QByteArray() << QString();
    QTest::newRow("self-closing") << Parts{head, "<presence/>", "<r xmlns='urn:xmpp:sm:3'/>",
                                           "<a xmlns=\"urn:xmpp:sm:3\" h = '3' />"}
                                  << QByteArray() << QString();
    QTest::newRow("> and quotes in attribute values")
        << Parts{head, "<message id='a>b\"' to=\"x/>'y\"><body a='/>'>1 &gt; 0"
                       "</body ></message>"}
        << QByteArray() << QString();
    QTest::newRow("multi-byte text and names")
        << Parts{head, QStringLiteral("<message><body>\u0633\u0644\u0627\u0645 ").toUtf8() +
                           QString::fromUcs4(U"\U0001F600").toUtf8() +
                           QStringLiteral("</body><\u00fc\u0633 \u00e9='\u0627'>x</\u00fc\u0633>"
                                          "</message>")
                               .toUtf8()}
        << QByteArray() << QString();
    QTest::newRow("comments") << Parts{head, "<!-- between <stanzas> - -->",
                                       "<message><!-- inside <b> -> --><body>x</body></message>"}
                              << QByteArray() << QString();
    QTest::newRow("CDATA") << Parts{head, "<message><body><![CDATA[<b></body>] ]] ]]]></body>"
                                          "</message>"}
                           << QByteArray() << QString();
    QTest::newRow("white space between stanzas")
        << Parts{head, " ", "\n", message, "\r", "\t", message, " "} << QByteArray() << QString();
    QTest::newRow("unfinished stanza")
        << Parts{head, message} << QByteArray("<message><body>never") << QString();
    QTest::newRow("unfinished tag") << Parts{head} << QByteArray("<message id='a>b") << QString();
    QTest::newRow("stream header alone") << Parts{head} << QByteArray() << QString();
    QTest::newRow("unfinished stream header")
        << Parts() << QByteArray("<?xml version='1.0'?><stream:stream xmlns='jabber:client'")
        << QString();
    QTest::newRow("stream end") << Parts{head, message, "</stream:stream>"} << QByteArray()
                                << QString();
    QTest::newRow("new stream after authentication")
        << Parts{head, "<success xmlns='urn:ietf:params:xml:ns:xmpp-sasl'/>",
                 "<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
                 "xmlns:stream='http://etherx.jabber.org/streams' id='s2'>",
                 "<stream:features><bind/></stream:features>"}
        << QByteArray() << QString();
    QTest::newRow("new stream header without declaration")
        << Parts{head, "<stream:stream xmlns='jabber:client' id='s3'>", message} << QByteArray()
        << QString();
    QTest::newRow("stanza of 4 MiB")
        << Parts{head, stanzaOfSize(max, "iq"), message} << QByteArray() << QString();
    QTest::newRow("message of 1 MiB")
        << Parts{head, stanzaOfSize(StreamScanner::maxMessageBytes), message} << QByteArray()
        << QString();
    QTest::newRow("stanza without end")
        << Parts{head} << QByteArray("<message><body>") + QByteArray(skipMax, 'x') << neverEnds;
    QTest::newRow("start tag without end")
        << Parts{head} << QByteArray("<message a='") + QByteArray(skipMax, 'x') << neverEnds;
    QTest::newRow("depth 256") << Parts{head, nestedStanza(256), message} << QByteArray()
                               << QString();
    QTest::newRow("nesting without end")
        << Parts{head} << QByteArray("<a>").repeated(skipMax / 3 + 1) << neverEnds;
    Parts comments{head};
    for (int i = 0; i < 8; ++i)
        comments << commentOfSize(1000000);
    QTest::newRow("8 MiB without a stanza ending")
        << comments << commentOfSize(1000000) << QStringLiteral("8 MiB without a stanza ending");
    QTest::newRow("end tag of another element")
        << Parts{head} << QByteArray("<a><b>x</a></b>") << notWellFormed;
    QTest::newRow("end tag longer than its start tag")
        << Parts{head} << QByteArray("<a>x</ab>") << notWellFormed;
    QTest::newRow("end tag shorter than its start tag")
        << Parts{head} << QByteArray("<ab>x</a>") << notWellFormed;
    QTest::newRow("text between stanzas")
        << Parts{head, message} << QByteArray("hello") << notWellFormed;
    QTest::newRow("< in an attribute value")
        << Parts{head} << QByteArray("<a b='<'/>") << notWellFormed;
    QTest::newRow("value without quotes") << Parts{head} << QByteArray("<a b=c/>") << notWellFormed;
    QTest::newRow("stanza before the stream header")
        << Parts() << QByteArray("<message/>") << notWellFormed;
    QTest::newRow("document type") << Parts{head} << QByteArray("<!DOCTYPE x>") << notWellFormed;
    QTest::newRow("CDATA between stanzas")
        << Parts{head} << QByteArray("<![CDATA[x]]>") << notWellFormed;
    QTest::newRow("-- in a comment")
        << Parts{head} << QByteArray("<!-- a -- b -->") << notWellFormed;
    QTest::newRow("end tag after the stream's end")
        << Parts{head, "</stream:stream>"} << QByteArray("</stream:stream>") << notWellFormed;
}

void StreamReadGateTest::elementBounds()
{
    QFETCH(QList<QByteArray>, handed);
    QFETCH(QByteArray, rest);
    QFETCH(QString, broken);
    QByteArray data;
    QList<qint64> points;
    for (const QByteArray& part : qAsConst(handed)) {
        data += part;
        points << data.size();
    }
    const qint64 handedSize = data.size();
    data += rest;
    const bool fine = broken.isEmpty();
    StreamScanner scanner;

    // However the reads cut the data, the scanner ends in the same place.
    const auto checkEnd = [&](const QString& how) {
        QVERIFY2(scanner.isBroken() != fine,
                 qPrintable(how + QLatin1String(": ") + scanner.brokenReason()));
        QVERIFY2(scanner.brokenReason().contains(broken),
                 qPrintable(how + QLatin1String(": ") + scanner.brokenReason()));
        QCOMPARE(scanner.handOverPoint(), handedSize);
        if (fine)
            QCOMPARE(scanner.scanned(), qint64(data.size()));
    };

    // In one read.
    scanner.restart();
    QCOMPARE(scanner.scan(data.constData(), data.size()), fine);
    checkEnd(QStringLiteral("one read"));

    // A byte at a time: the stream may have each part as soon as it is
    // complete, and nothing of what follows.
    scanner.restart();
    for (int i = 0; i < data.size(); ++i) {
        if (!scanner.scan(data.constData() + i, 1)) {
            QVERIFY2(i >= handedSize, qPrintable(QString::number(i)));
            break;
        }
        if (scanner.handOverPoint() != pointAt(points, i + 1))
            QFAIL(qPrintable(
                QStringLiteral("after %1 bytes: %2").arg(i + 1).arg(scanner.handOverPoint())));
    }
    checkEnd(QStringLiteral("byte by byte"));

    // In two reads cut at every byte (short data), or in reads of an odd size.
    if (data.size() < 4096) {
        for (int cut = 1; cut < data.size(); ++cut) {
            scanner.restart();
            if (scanner.scan(data.constData(), cut))
                QCOMPARE(scanner.handOverPoint(), pointAt(points, cut));
            scanner.scan(data.constData() + cut, data.size() - cut);
            checkEnd(QStringLiteral("cut at %1").arg(cut));
        }
    } else {
        scanner.restart();
        const int read = 4099;
        for (int at = 0;
             at < data.size() && scanner.scan(data.constData() + at, qMin(read, data.size() - at));
             at += read) {
        }
        checkEnd(QStringLiteral("reads of %1").arg(read));
    }
}

void StreamReadGateTest::streamGetsWholeStanzasOnce()
{
    // Three stanzas and the first half of a fourth in one write, its second
    // half in another: the stream parses the three at once, the fourth once
    // it is whole; nothing is parsed twice.
    QTRY_COMPARE_WITH_TIMEOUT(stream->parts.size(), 1, 30000); // the header
    const QByteArray first = messageStanza(QStringLiteral("one")) + "\n" +
                             messageStanza(QStringLiteral("two")) +
                             messageStanza(QStringLiteral("three"));
    const QByteArray fourth = messageStanza(QStringLiteral("four"));
    const int cut = fourth.indexOf("fo");
    peer->write(first + fourth.left(cut));
    QVERIFY(peer->waitForBytesWritten(30000));
    QTRY_COMPARE_WITH_TIMEOUT(stream->bodies.size(), 3, 30000);
    QCOMPARE(stream->parts.size(), 2);
    QCOMPARE(stream->parts.at(1).toUtf8(), first);
    peer->write(fourth.mid(cut));
    QVERIFY(peer->waitForBytesWritten(30000));
    QTRY_COMPARE_WITH_TIMEOUT(stream->bodies.size(), 4, 30000);
    QCOMPARE(stream->bodies, QStringList({QStringLiteral("one"), QStringLiteral("two"),
                                          QStringLiteral("three"), QStringLiteral("four")}));
    QCOMPARE(stream->parts.size(), 3);
    QCOMPARE(stream->parts.at(2).toUtf8(), fourth);
    QVERIFY(!gate->isBroken());
    QCOMPARE(peer->state(), QAbstractSocket::ConnectedState);
}

void StreamReadGateTest::brokenStreamIsDropped_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("reason");
    QTest::newRow("stanza without end")
        << QByteArray("<message><body>") + QByteArray(StreamScanner::maxSkippedBytes, 'x')
        << QStringLiteral("a stanza of more than 32 MiB");
    QTest::newRow("nesting without end")
        << QByteArray("<a>").repeated(StreamScanner::maxSkippedBytes / 3 + 1)
        << QStringLiteral("a stanza of more than 32 MiB");
    QTest::newRow("end tag of another element")
        << QByteArray("<message><b>x</message></b>") << QStringLiteral("not well-formed");
    // Well-formed as far as the scanner sees; the stream's parser refuses it.
    QTest::newRow("]]> in text") << QByteArray("<message><body>]]></body></message>")
                                 << QStringLiteral("parser could not read");
}

void StreamReadGateTest::brokenStreamIsDropped()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, reason);
    CapturedLog log;
    QSignalSpy dropped(peer, &QAbstractSocket::disconnected);
    peer->write(messageStanza(QStringLiteral("before")));
    QTRY_COMPARE_WITH_TIMEOUT(stream->bodies.size(), 1, 30000);
    peer->write(data);
    QTRY_VERIFY_WITH_TIMEOUT(!dropped.isEmpty(), 30000);
    QVERIFY2(gate->brokenReason().contains(reason), qPrintable(gate->brokenReason()));
    QVERIFY2(log.contains(QStringLiteral("StreamReadGate: the server's stream is broken (") +
                          gate->brokenReason()),
             qPrintable(CapturedLog::lines().join(QLatin1Char('\n'))));
    QCOMPARE(stream->bodies, QStringList{QStringLiteral("before")});
    QCOMPARE(stream->plainSocket()->state(), QAbstractSocket::UnconnectedState);
}

void StreamReadGateTest::stanzasThatCannotBeTaken_data()
{
    // data: what follows the stream header; parsed: what the parser gets
    // after the header; skips: the skipped stanzas' kinds, in order.
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("parsed");
    QTest::addColumn<QStringList>("skips");
    const QByteArray before = messageStanza(QStringLiteral("before"));
    const QByteArray after = messageStanza(QStringLiteral("after"));
    const int max = StreamScanner::maxStanzaBytes;
    const QByteArray wave = QString::fromUcs4(U"\U0001F44B").toUtf8();
    const QByteArray text = QByteArray(max, 'x');
    const auto row = [&](const char* name, const QByteArray& stanza, const QByteArray& stand,
                         const QStringList& skips) {
        QTest::newRow(name) << before + stanza + after << before + stand + after << skips;
    };
    const QStringList none;
    const QStringList message{QStringLiteral("message")};

    const int maxMessage = StreamScanner::maxMessageBytes;
    row("stanza of 4 MiB", stanzaOfSize(max, "iq"), stanzaOfSize(max, "iq"), none);
    row("stanza of 4 MiB and a byte", stanzaOfSize(max + 1, "iq"), skipped("iq"),
        {QStringLiteral("iq")});
    // A message is a person's text: its bound is smaller.
    row("message of 1 MiB", stanzaOfSize(maxMessage), stanzaOfSize(maxMessage), none);
    row("message of 1 MiB and a byte", stanzaOfSize(maxMessage + 1), skipped("message"), message);
    row("prefixed message of 1 MiB and a byte",
        stanzaOfSize(maxMessage + 1, "c:message")
            .replace("<c:message", "<c:message xmlns:c='jabber:client'"),
        skipped("message"), message);
    row("presence of 1 MiB and a byte", stanzaOfSize(maxMessage + 1, "presence"),
        stanzaOfSize(maxMessage + 1, "presence"), none);
    // A server writes each apostrophe of a peer's text as "&apos;".
    row("escaped text six times its size",
        "<message><body>" + QByteArray("&apos;").repeated(max / 5) + "</body></message>",
        skipped("message"), message);
    row("room presence with a large status",
        "<presence from='room@conference.localhost/x'><status>" + text + "</status></presence>",
        skipped("presence"), {QStringLiteral("presence")});
    row("large attribute of an empty iq", "<iq type='get' id='" + text + "'/>", skipped("iq"),
        {QStringLiteral("iq")});
    row("large element of another kind", "<stream:features>" + text + "</stream:features>",
        skipped("other"), {QStringLiteral("other")});
    // A prefix bound to the client namespace names the same stanza, which
    // the server counts.
    row("prefixed iq nested too deep",
        "<c:iq xmlns:c='jabber:client' type='result' id='q'>" + QByteArray("<x>").repeated(300) +
            QByteArray("</x>").repeated(300) + "</c:iq>",
        skipped("iq"), {QStringLiteral("iq")});
    row("depth 257", nestedStanza(257), skipped("message"), message);
    row("depth 100000", nestedStanza(100000), skipped("message"), message);
    row("two skipped in a row", stanzaOfSize(max + 1) + nestedStanza(300),
        skipped("message") + skipped("message"),
        {QStringLiteral("message"), QStringLiteral("message")});
    row("reference above U+FFFF in text", messageStanza(QStringLiteral("hi &#x1f44b;!")),
        messageStanza(QStringLiteral("hi ")).replace("</body>", wave + "!</body>"), none);
    row("decimal reference above U+FFFF in an attribute",
        "<message id='&#128075;&#x1F44B;'><body>x</body></message>",
        "<message id='" + wave + wave + "'><body>x</body></message>", none);
    row("references up to U+FFFD kept",
        messageStanza(QStringLiteral("&#x41;&#65;&amp;&lt;&gt;&quot;&apos;&#xFFFD;&#x0000000041;")),
        messageStanza(QStringLiteral("&#x41;&#65;&amp;&lt;&gt;&quot;&apos;&#xFFFD;&#x0000000041;")),
        none);
    row("highest character", messageStanza(QStringLiteral("&#x10FFFF;")),
        messageStanza(QString::fromUcs4(U"\U0010FFFF")), none);
    // References to no character, or no reference at all.
    row("surrogate", messageStanza(QStringLiteral("a&#xD800;b")), skipped("message"), message);
    row("above U+10FFFF", messageStanza(QStringLiteral("&#x110000;")), skipped("message"), message);
    row("far above U+10FFFF", messageStanza(QStringLiteral("&#99999999999999999999999;")),
        skipped("message"), message);
    row("nul", messageStanza(QStringLiteral("&#0;")), skipped("message"), message);
    row("control character", messageStanza(QStringLiteral("&#x1B;")), skipped("message"), message);
    row("U+FFFE", messageStanza(QStringLiteral("&#xFFFE;")), skipped("message"), message);
    row("no digits", messageStanza(QStringLiteral("&#x;&#;")), skipped("message"), message);
    row("undeclared name", messageStanza(QStringLiteral("&nbsp;")), skipped("message"), message);
    row("bare ampersand", messageStanza(QStringLiteral("a & b")), skipped("message"), message);
    row("reference without end", messageStanza(QStringLiteral("&#x1F44B")), skipped("message"),
        message);
    row("surrogate in an attribute", "<message id='&#xDFFF;'/>", skipped("message"), message);
    // Names other readers (the chat server's among them) take and the
    // stream's parser refuses: a middle dot, a character above U+FFFF, a
    // digit of another script first.
    row("middle dot in an element name",
        "<message><body>x</body><x\xc2\xb7y xmlns='urn:a'/></message>", skipped("message"),
        message);
    row("middle dot in an attribute name", "<message a\xc2\xb7='1'><body>x</body></message>",
        skipped("message"), message);
    row("element name above U+FFFF", "<message><\xf0\x90\x80\x80 xmlns='urn:a'/></message>",
        skipped("message"), message);
    row("element name beginning with a digit",
        "<message><\xd9\xa0"
        "a xmlns='urn:a'/></message>",
        skipped("message"), message);
    row("refused name in a presence", "<presence><x xmlns='urn:a' \xe2\x84\xae='1'/></presence>",
        skipped("presence"), {QStringLiteral("presence")});
    const QByteArray takenNames = "<message><\xc3\xa9l\xcc\x81 xmlns='urn:a' xmlns:p='urn:b' "
                                  "p:\xcc\x81"
                                  "a='1' a\xd9\xa0='2'/></message>";
    row("names the parser takes", takenNames, takenNames, none);

    // Shapes the stream's parser pays for by more than their size: an
    // element's attributes (each compared with every one before it) and the
    // namespace declarations in force at each element are bounded; long
    // values, many references and many children cost as their bytes do and
    // are taken up to the stanza's size.
    const int perElement = StreamScanner::maxElementAttributes;
    const int inScope = StreamScanner::maxDeclarationsInScope;
    const auto attributes = [](int count, const char* prefix) {
        QByteArray list;
        for (int i = 0; i < count; ++i)
            list += ' ' + QByteArray(prefix) + 'a' + QByteArray::number(i) + "='v'";
        return list;
    };
    // Prefixes p<from>..p<from + count - 1> declared.
    const auto declarations = [](int from, int count) {
        QByteArray list;
        for (int i = from; i < from + count; ++i)
            list += " xmlns:p" + QByteArray::number(i) + "='urn:p'";
        return list;
    };
    const QByteArray fullElement =
        "<message" + attributes(perElement, "") + "><body>x</body></message>";
    row("attributes on the stanza's element at the bound", fullElement, fullElement, none);
    row("one attribute more on the stanza's element",
        "<message" + attributes(perElement + 1, "") + "><body>x</body></message>",
        skipped("message"), message);
    row("20000 attributes on a group message",
        "<message type='groupchat' from='room@conference.localhost/m'" + attributes(20000, "") +
            "><body>x</body></message>",
        skipped("message"), message);
    row("attributes over the bound on an element inside",
        "<message><body>x</body><x xmlns='urn:a' xmlns:p='urn:p'" +
            attributes(perElement - 1, "p:") + "/></message>",
        skipped("message"), message);
    // A roster of 3000 contacts: 9000 attributes, a few on each element.
    QByteArray roster = "<iq type='result' id='r1'><query xmlns='jabber:iq:roster'>";
    for (int i = 0; i < 3000; ++i)
        roster += "<item jid='c" + QByteArray::number(i) +
                  "@localhost' subscription='both' name='c'><group>g</group></item>";
    roster += "</query></iq>";
    row("roster of 3000 contacts", roster, roster, none);
    // Declarations in force: the element's own and those around it, in the
    // stanza; siblings' do not add up.
    const QByteArray fullScope = "<message xmlns='jabber:client'" + declarations(1, 7) +
                                 "><x xmlns='urn:x'" + declarations(8, inScope - 9) +
                                 "><y/></x><x xmlns='urn:x'" + declarations(8, inScope - 9) + "/>" +
                                 QByteArray("<z xmlns='urn:z'/>").repeated(3000) + "</message>";
    row("declarations in force at the bound, many declaring children", fullScope, fullScope, none);
    row("one declaration more in force inside",
        "<message xmlns='jabber:client'" + declarations(1, 7) + "><x" +
            declarations(8, inScope - 8) + "><y xmlns='urn:y'/></x></message>",
        skipped("message"), message);
    row("declarations over the bound on the stanza's element",
        "<presence" + declarations(0, inScope + 1) + "/>", skipped("presence"),
        {QStringLiteral("presence")});
    row("declarations over the bound, nested one by one",
        "<message>" + QByteArray("<x xmlns='urn:x'>").repeated(inScope + 1) +
            QByteArray("</x>").repeated(inScope + 1) + "</message>",
        skipped("message"), message);
    row("declarations counted in each stanza afresh",
        fullScope.left(fullScope.indexOf("<y/>")) + "</x></message>" + fullScope,
        fullScope.left(fullScope.indexOf("<y/>")) + "</x></message>" + fullScope, none);
    // Stanzas of other kinds than message up to their bound, which costs the
    // stream's parser most.
    const QByteArray longValue = "<iq id='" + QByteArray(max - 64, 'v') + "'/>";
    row("attribute value of nearly 4 MiB", longValue, longValue, none);
    const QByteArray manyChildren =
        "<iq><body>x</body>" + QByteArray("<x/>").repeated(max / 4 - 16) + "</iq>";
    row("children of one name up to 4 MiB", manyChildren, manyChildren, none);
    const QByteArray manyReferences = "<iq id='" + QByteArray("&#x41;").repeated(max / 12) +
                                      "'><body>" + QByteArray("&amp;").repeated(max / 12) +
                                      "</body></iq>";
    row("character references up to 4 MiB", manyReferences, manyReferences, none);
}

void StreamReadGateTest::stanzasThatCannotBeTaken()
{
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, parsed);
    QFETCH(QStringList, skips);
    const QByteArray all = kStreamHead + data;
    StreamScanner scanner;
    // However the reads cut the data, the parser gets the same.
    const auto run = [&](int read) {
        scanner.restart();
        QByteArray got;
        for (int at = 0; at < all.size(); at += read) {
            if (!scanner.scan(all.constData() + at, qMin(read, all.size() - at)))
                return QByteArray("broken: ") + scanner.brokenReason().toUtf8();
            got += scanner.take(scanner.readyBytes());
        }
        QStringList kinds;
        const QList<StreamScanner::Skip> taken = scanner.takeSkips();
        for (const StreamScanner::Skip& skip : taken) {
            if (skip.reason.isEmpty() || skip.bytes <= 0)
                return QByteArray("a skip without its reason or size");
            kinds << skip.stanza;
        }
        if (kinds != skips)
            return "skipped: " + kinds.join(QLatin1Char(',')).toUtf8();
        return got;
    };
    const QByteArray expected = kStreamHead + parsed;
    const auto shown = [](const QByteArray& text) { return text.left(300); };
    QCOMPARE(shown(run(all.size())), shown(expected));
    QCOMPARE(run(all.size()), expected);
    if (all.size() < 4096) {
        QCOMPARE(run(1), expected);
        QCOMPARE(run(7), expected);
    } else {
        QCOMPARE(run(4099), expected);
    }
}

void StreamReadGateTest::skippedStanzaLeavesStreamGoing_data()
{
    QTest::addColumn<QByteArray>("stanza");
    QTest::addColumn<QString>("reason");
    QTest::newRow("too large") << "<message><body>" +
                                      QByteArray("&apos;").repeated(StreamScanner::maxStanzaBytes /
                                                                    5) +
                                      "</body></message>"
                               << QStringLiteral("more than 1 MiB in one message");
    QTest::newRow("too large for any stanza")
        << stanzaOfSize(StreamScanner::maxStanzaBytes + 1, "iq")
        << QStringLiteral("more than 4 MiB in one stanza");
    QTest::newRow("nested too deep")
        << nestedStanza(300) << QStringLiteral("elements nested deeper than 256");
    QTest::newRow("surrogate") << messageStanza(QStringLiteral("&#xD800;"))
                               << QStringLiteral("a character reference to no character");
    QTest::newRow("name the parser refuses")
        << QByteArray("<message><x\xc2\xb7y xmlns='urn:a'/><body>z</body></message>")
        << QStringLiteral("a name the stream's parser cannot read");
    QTest::newRow("bare ampersand") << messageStanza(QStringLiteral("a & b"))
                                    << QStringLiteral("a character reference to no character");
    QByteArray attributes;
    for (int i = 0; i < 20000; ++i)
        attributes += " a" + QByteArray::number(i) + "=''";
    QTest::newRow("20000 attributes") << "<message" + attributes + "><body>z</body></message>"
                                      << QStringLiteral("more than 64 attributes on one element");
    QTest::newRow("namespace declarations")
        << "<message>" + QByteArray("<x xmlns='urn:x'>").repeated(20) +
               QByteArray("</x>").repeated(20) + "<body>z</body></message>"
        << QStringLiteral("more than 16 namespace declarations in force at an element");
}

void StreamReadGateTest::skippedStanzaLeavesStreamGoing()
{
    // The stanza is left out, logged, and stands as one element the stream
    // hands on; the stanzas around it arrive; the connection stays.
    QFETCH(QByteArray, stanza);
    QFETCH(QString, reason);
    CapturedLog log;
    QTRY_COMPARE_WITH_TIMEOUT(stream->parts.size(), 1, 30000); // the header
    peer->write(messageStanza(QStringLiteral("before")) + stanza +
                messageStanza(QStringLiteral("after &#x1F44B;")));
    QTRY_COMPARE_WITH_TIMEOUT(stream->bodies.size(), 2, 30000);
    QCOMPARE(stream->bodies,
             QStringList({QStringLiteral("before"),
                          QStringLiteral("after ") + QString::fromUcs4(U"\U0001F44B")}));
    QCOMPARE(stream->elements, QStringList({QStringLiteral("message"), QStringLiteral("skipped"),
                                            QStringLiteral("message")}));
    QVERIFY2(log.contains(QStringLiteral("from the server was skipped (") + reason),
             qPrintable(CapturedLog::lines().join(QLatin1Char('\n'))));
    QVERIFY(!gate->isBroken());
    QTest::qWait(50);
    QCOMPARE(peer->state(), QAbstractSocket::ConnectedState);
    QCOMPARE(stream->plainSocket()->state(), QAbstractSocket::ConnectedState);
}

void StreamReadGateTest::streamManagementToldInPlace()
{
    // <a/> and <r/> are told between the stanzas they stand between, however
    // the reads cut them, and the stream's parser never gets them.
    QStringList events;
    connect(gate, &StreamReadGate::streamManagementRead, this,
            [&](const QString& tag, const QString& h) {
                events << QStringLiteral("bodies %1, %2 %3").arg(stream->bodies.size()).arg(tag, h);
            });
    QTRY_COMPARE_WITH_TIMEOUT(stream->parts.size(), 1, 30000);
    const QByteArray data = "<r xmlns='urn:xmpp:sm:3'/>" + messageStanza(QStringLiteral("one")) +
                            messageStanza(QStringLiteral("two")) +
                            "<a xmlns='urn:xmpp:sm:3' h='7'/><r xmlns=\"urn:xmpp:sm:3\"></r>" +
                            messageStanza(QStringLiteral("three")) +
                            // Not stream management's: the stream has it.
                            "<a xmlns='urn:other'/>" + "<a h='9' xmlns='urn:xmpp:sm:3' />";
    for (int at = 0; at < data.size(); at += 5) {
        peer->write(data.mid(at, 5));
        QVERIFY(peer->waitForBytesWritten(30000));
        QTest::qWait(1);
    }
    QTRY_COMPARE_WITH_TIMEOUT(events.size(), 4, 30000);
    QCOMPARE(events,
             QStringList({QStringLiteral("bodies 0, r "), QStringLiteral("bodies 2, a 7"),
                          QStringLiteral("bodies 2, r "), QStringLiteral("bodies 3, a 9")}));
    QTRY_COMPARE_WITH_TIMEOUT(stream->elements.size(), 4, 30000);
    QCOMPARE(stream->elements.last(), QStringLiteral("a"));
    for (const QString& part : qAsConst(stream->parts))
        QVERIFY2(!part.contains(QLatin1String("urn:xmpp:sm:3")), qPrintable(part));
}

void StreamReadGateTest::clientOffersAnswersAndRequestsInPlace_data()
{
    QTest::addColumn<QString>("chunk");
    QTest::addColumn<QStringList>("offered");
    const QStringList none;
    QTest::newRow("answer") << "<a xmlns='urn:xmpp:sm:3' h='12'/>" << QStringList{"a=12 @0"};
    QTest::newRow("answer, h first, double quotes, spaces")
        << "  <a  h=\"7\" xmlns=\"urn:xmpp:sm:3\" />\n"
        << QStringList{"a=7 @0"};
    QTest::newRow("request") << "<r xmlns='urn:xmpp:sm:3'/>" << QStringList{"r @0"};
    QTest::newRow("answer and request")
        << "<a xmlns='urn:xmpp:sm:3' h='2'/> <r xmlns='urn:xmpp:sm:3'/>"
        << QStringList{"a=2 @0", "r @0"};
    QTest::newRow("count as a character reference")
        << "<a xmlns='urn:xmpp:sm:3' h='&#49;2'/>" << QStringList{"a=12 @0"};
    QTest::newRow("bad count is offered as it is")
        << "<a xmlns='urn:xmpp:sm:3' h='x'/>" << QStringList{"a=x @0"};
    QTest::newRow("other attribute")
        << "<a xmlns='urn:xmpp:sm:3' h='3' x='y'/>" << QStringList{"a=3 @0"};
    QTest::newRow("after two stanzas")
        << "<message xmlns='jabber:client' to='a@b'/><iq xmlns='jabber:client' type='get' "
           "id='1'/><a xmlns='urn:xmpp:sm:3' h='5'/><r xmlns='urn:xmpp:sm:3'/>"
        << QStringList{"a=5 @2", "r @2"};
    QTest::newRow("between stanzas")
        << "<message to='a@b'/><r xmlns='urn:xmpp:sm:3'/><message to='a@b'/><presence/>"
           "<a xmlns='urn:xmpp:sm:3' h='9'/>"
        << QStringList{"r @1", "a=9 @3"};
    QTest::newRow("before the first stanza")
        << "<a xmlns='urn:xmpp:sm:3' h='4'/><message to='a@b'/>" << QStringList{"a=4 @0"};
    // A namespace prefix the server declared in its stream header.
    QTest::newRow("prefix of the stream header")
        << "<message to='a@b'/><sm:a h='6'/><sm:r/>" << QStringList{"a=6 @1", "r @1"};
    QTest::newRow("after enabled") << "<enabled xmlns='urn:xmpp:sm:3' id='s'/><r "
                                      "xmlns='urn:xmpp:sm:3'/>"
                                   << QStringList{"r @0"};
    QTest::newRow("inside a message")
        << "<message to='a@b'><r xmlns='urn:xmpp:sm:3'/><body>&lt;r xmlns='urn:xmpp:sm:3'/&gt;"
           "</body></message>"
        << none;
    QTest::newRow("other namespace") << "<a xmlns='urn:xmpp:sm:2' h='1'/>" << none;
    QTest::newRow("enabled") << "<enabled xmlns='urn:xmpp:sm:3' id='s'/>" << none;
}

void StreamReadGateTest::clientOffersAnswersAndRequestsInPlace()
{
    // The chat client's stream, its gate and its counter: the server's <a/>
    // and <r/> are offered to the client's extensions between the stanzas
    // they stand between, with the count of those handled before them.
    QFETCH(QString, chunk);
    QFETCH(QStringList, offered);
    QuorvelXMPPClient client;
    auto* packets = new OfferedPackets(&client);
    client.insertExtension(1, packets);
    std::unique_ptr<QTcpSocket> serverSide = connectClient(&client);
    QVERIFY(serverSide);
    // The header declares a prefix for stream management, as a server may.
    serverSide->write("<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
                      "xmlns:stream='http://etherx.jabber.org/streams' "
                      "xmlns:sm='urn:xmpp:sm:3' id='s1' from='chat.test' version='1.0'>");
    serverSide->write(chunk.toUtf8());
    serverSide->write("<message id='end'/>");
    QTRY_VERIFY_WITH_TIMEOUT(packets->ended, 30000);
    QCOMPARE(packets->offered, offered);
}

std::unique_ptr<QTcpSocket> StreamReadGateTest::connectClient(QuorvelXMPPClient* client)
{
    auto* outgoing = client->findChild<QXmppOutgoingClient*>();
    if (!outgoing)
        return nullptr;
    outgoing->socket()->connectToHost(QHostAddress::LocalHost, server.serverPort());
    if (!server.waitForNewConnection(30000))
        return nullptr;
    std::unique_ptr<QTcpSocket> serverSide(server.nextPendingConnection());
    if (!QTest::qWaitFor(
            [outgoing] { return outgoing->socket()->state() == QAbstractSocket::ConnectedState; },
            30000))
        return nullptr;
    return serverSide;
}

void StreamReadGateTest::skipBeforeSignInDrops()
{
    // Before sign-in all comes from the server itself: a stanza it cannot
    // take makes the stream broken, not one to go on without.
    CapturedLog log;
    QuorvelXMPPClient client;
    std::unique_ptr<QTcpSocket> serverSide = connectClient(&client);
    QVERIFY(serverSide);
    QSignalSpy dropped(serverSide.get(), &QAbstractSocket::disconnected);
    serverSide->write(QByteArray(kStreamHead) + "<stream:features>" +
                      QByteArray("<x>").repeated(300) + QByteArray("</x>").repeated(300) +
                      "</stream:features>");
    QTRY_VERIFY_WITH_TIMEOUT(!dropped.isEmpty(), 30000);
    QVERIFY2(log.contains(QStringLiteral("the server's stream is broken (a stanza left out "
                                         "before sign-in)")),
             qPrintable(CapturedLog::lines().join(QLatin1Char('\n'))));
}

void StreamReadGateTest::clientReadsItsMessagesAtTheGate_data()
{
    // What arrives; the messages the client took as its own (id: body, user),
    // the ids of the message stanzas the library saw, and what the counter
    // offered of the server's <r/> with the received count there.
    QTest::addColumn<QByteArray>("chunk");
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QStringList>("library");
    QTest::addColumn<QStringList>("offered");
    const QByteArray r = "<r xmlns='urn:xmpp:sm:3'/>";
    const QStringList none;
    QTest::newRow("ours") << ownMessage("o1", "hi") + r << QStringList{"o1: hi, peer"} << none
                          << QStringList{"r @1"};
    QTest::newRow("ours among other stanzas, in order")
        << "<presence from='x@chat.test/r'/>" + ownMessage("o1", "one") +
               "<iq type='result' id='q1'/>" + ownMessage("o2", "two") + r +
               ownMessage("o3", "three") + r
        << QStringList{"o1: one, peer", "o2: two, peer", "o3: three, peer"} << none
        << QStringList{"r @4", "r @5"};
    QTest::newRow("a receipt is the library's")
        << "<message from='peer@chat.test/r' id='rc'><received xmlns='urn:xmpp:receipts' "
           "id='o1'/></message>" +
               r
        << none << QStringList{"rc"} << QStringList{"r @1"};
    QTest::newRow("an error bounce is the library's")
        << ownMessage("e1", "x", "<error type='cancel'/>", "peer@chat.test/r", "error") + r << none
        << QStringList{"e1"} << QStringList{"r @1"};
    QTest::newRow("another domain's is the library's")
        << ownMessage("d1", "x", QString(), "peer@elsewhere.test/r") + r << none
        << QStringList{"d1"} << QStringList{"r @1"};
    QTest::newRow("plain text without fields is the library's")
        << "<message from='peer@chat.test/r' type='chat' id='p1'><body>x</body></message>" + r
        << none << QStringList{"p1"} << QStringList{"r @1"};
    QTest::newRow("another namespace is not a client stanza")
        << "<message xmlns='urn:other' from='peer@chat.test/r' type='chat' id='n1'>"
           "<body>x</body><body xml:lang='MAJOR_TYPE'>SIMPLE_CHAT</body>"
           "<body xml:lang='MINOR_TYPE'>TEXT</body></message>" +
               r
        << none << QStringList{"n1"} << QStringList{"r @0"};
    QTest::newRow("bodies naming another sender count for nothing")
        << ownMessage("h1", "hi",
                      "<body xml:lang='USER_ID'>me</body><body xml:lang='FROM'>carol</body>") +
               r
        << QStringList{"h1: hi, peer"} << none << QStringList{"r @1"};
    QTest::newRow("references, CDATA and a character above U+FFFF")
        << ownMessage("c1", "a &amp;lt; &#x1F44B; <![CDATA[<b>]]>") + r
        << QStringList{QStringLiteral("c1: a &lt; ") + QString::fromUcs4(U"\U0001F44B") +
                       QStringLiteral(" <b>, peer")}
        << none << QStringList{"r @1"};
    QTest::newRow("another body namespace and nested bodies are not the text")
        << ownMessage("b1", "hi", "<body xmlns='urn:other'>no</body><x><body>no</body></x>") + r
        << QStringList{"b1: hi, peer"} << none << QStringList{"r @1"};
    // A prefix bound to the client namespace names the same stanza: it is
    // read as the library would have handed it over, not acknowledged unread.
    QByteArray prefixed = ownMessage("x1", "hi");
    prefixed.replace("<message ", "<c:message xmlns:c='jabber:client' ");
    prefixed.replace("</message>", "</c:message>");
    QTest::newRow("a prefixed message is ours too")
        << prefixed + r << QStringList{"x1: hi, peer"} << none << QStringList{"r @1"};
    QTest::newRow("the stream's prefix names no message")
        << QByteArray("<stream:message from='peer@chat.test/r' type='chat' id='s1'>"
                      "<body>x</body><body xml:lang='MAJOR_TYPE'>SIMPLE_CHAT</body>"
                      "<body xml:lang='MINOR_TYPE'>TEXT</body></stream:message>") +
               r
        << none << QStringList{"s1"} << QStringList{"r @0"};
    // h@conference is in the client's table of rooms: an occupant is known
    // from the room's presence, which the library reads before the message
    // that follows it.
    const auto occupantPresence = [](const QString& nick, const QString& account) {
        return QStringLiteral("<presence from='h@conference.chat.test/%1'><x "
                              "xmlns='http://jabber.org/protocol/muc#user'><item jid='%2' "
                              "affiliation='member' role='participant'/></x></presence>")
            .arg(nick, account)
            .toUtf8();
    };
    const QByteArray roomMessage =
        ownMessage("m1", "x", QString(), "h@conference.chat.test/peer@chat.test", "groupchat");
    QTest::newRow("a room's presence, then a message in it, in stream order")
        << occupantPresence("peer@chat.test", "peer@chat.test/r") + roomMessage + r
        << QStringList{"m1: x, peer"} << none << QStringList{"r @2"};
    QTest::newRow("a message before its sender's presence is dropped")
        << roomMessage + occupantPresence("peer@chat.test", "peer@chat.test/r") + r << none << none
        << QStringList{"r @2"};
    QTest::newRow("a nick name that is not the sender's address is dropped")
        << occupantPresence("peer@chat.test", "mallory@chat.test/r") + roomMessage + r << none
        << none << QStringList{"r @2"};
    QTest::newRow("a room we are not in: taken and dropped")
        << ownMessage("g1", "x", QString(), "g@conference.chat.test/peer@chat.test", "groupchat") +
               r
        << none << none << QStringList{"r @1"};
}

void StreamReadGateTest::clientReadsItsMessagesAtTheGate()
{
    // The chat client's own messages are read at the gate, once: the library
    // never builds a document of them, and the counter counts them in their
    // place. Every other message goes to the library as before.
    QFETCH(QByteArray, chunk);
    QFETCH(QStringList, taken);
    QFETCH(QStringList, library);
    QFETCH(QStringList, offered);
    qputenv("QUORVEL_CHAT_DOMAIN", "chat.test");
    QuorvelXMPPClient client;
    auto* packets = new OfferedPackets(&client);
    client.insertExtension(1, packets);
    auto* seen = new SeenMessages;
    client.insertExtension(1, seen);
    client.mucExtention()->addRooms({QStringLiteral("h@conference.chat.test")});
    QStringList got;
    connect(&client, &QuorvelXMPPClient::receivedQuorvel, this, [&got](const Message& m) {
        got << QStringLiteral("%1: %2, %3")
                   .arg(m.getMessageId(), m.getMessageBody(), m.getUserId());
    });
    std::unique_ptr<QTcpSocket> serverSide = connectClient(&client);
    QVERIFY(serverSide);
    serverSide->write(kStreamHead);
    serverSide->write(chunk);
    serverSide->write("<message id='end'/>");
    QTRY_VERIFY_WITH_TIMEOUT(packets->ended, 30000);
    qunsetenv("QUORVEL_CHAT_DOMAIN");
    QCOMPARE(got, taken);
    seen->ids.removeAll(QStringLiteral("end"));
    QCOMPARE(seen->ids, library);
    QCOMPARE(packets->offered, offered);
}

QTEST_MAIN(StreamReadGateTest)
#include "tst_streamreadgate.moc"
