// Incoming stream data reaches QXmpp's parser in whole UTF-8 characters: a
// stanza whose bytes arrive in two reads, split inside a character, keeps its
// text; a character that never completes does not stall the stream. The
// parser gets data only up to a point between stanzas, however the reads cut
// it; a stream that breaks the bounds (size, depth, well-formedness) is found
// broken and its connection dropped. Stanzas that come close together are
// read a few at a time.

#include "../../webapi/capturedlog.h"
#include "Managers/XMPP/quorvelxmppclient.h"
#include "Managers/XMPP/streamreadgate.h"

#include <QDomElement>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QXmppLogger.h>
#include <QXmppOutgoingClient.h>
#include <QXmppStream.h>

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
    // The parts the stream parsed, as it logged them.
    QStringList parts;

protected:
    void handleStanza(const QDomElement& element) override
    {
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
QByteArray stanzaOfSize(int size)
{
    const QByteArray head = "<message type='chat'><body>";
    const QByteArray tail = "</body></message>";
    return head + QByteArray(size - head.size() - tail.size(), 'x') + tail;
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

private:
    void connectStream();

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
    const int max = StreamReadGate::maxElementBytes;
    const QString tooLarge = QStringLiteral("more than 1 MiB in one stanza");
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
    QTest::newRow("stanza of 1 MiB")
        << Parts{head, stanzaOfSize(max), message} << QByteArray() << QString();
    QTest::newRow("stanza of 1 MiB and a byte")
        << Parts{head, message} << stanzaOfSize(max + 1) << tooLarge;
    QTest::newRow("stanza without end")
        << Parts{head} << QByteArray("<message><body>") + QByteArray(3 * max, 'x') << tooLarge;
    QTest::newRow("start tag without end")
        << Parts{head} << QByteArray("<message a='") + QByteArray(max, 'x') << tooLarge;
    QTest::newRow("depth 256") << Parts{head, nestedStanza(256), message} << QByteArray()
                               << QString();
    QTest::newRow("depth 257") << Parts{head} << nestedStanza(257)
                               << QStringLiteral("nested deeper than 256");
    QTest::newRow("nesting without end") << Parts{head} << QByteArray("<a>").repeated(100000)
                                         << QStringLiteral("nested deeper than 256");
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
    StreamReadGate scanner(nullptr);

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
        << QByteArray("<message><body>") + QByteArray(3 * StreamReadGate::maxElementBytes, 'x')
        << QStringLiteral("more than 1 MiB in one stanza");
    QTest::newRow("nesting without end")
        << QByteArray("<a>").repeated(200000) << QStringLiteral("nested deeper than 256");
    QTest::newRow("end tag of another element")
        << QByteArray("<message><b>x</message></b>") << QStringLiteral("not well-formed");
    // Well-formed as far as the scanner sees; the stream's parser refuses it.
    QTest::newRow("bare ampersand") << QByteArray("<message><body>a & b</body></message>")
                                    << QStringLiteral("parser could not read");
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

QTEST_MAIN(StreamReadGateTest)
#include "tst_streamreadgate.moc"
