#include "Managers/XMPP/streamreadgate.h"

#include "Managers/XMPP/smpacket.h"
#include "foundation/simpleqtlogger.h"

#include <QSslSocket>
#include <QXmlStreamReader>
#include <QXmppLogger.h>
#include <QXmppOutgoingClient.h>
#include <QXmppStream.h>

namespace {

// The socket is read in parts of at most this size, so a stream found broken
// early is not read much further.
const qint64 kReadSlice = 256 * 1024;

// A top-level <a/> or <r/> as the scanner marked it, read inside the stream's
// header: its tag and count when it is stream management's.
bool readStreamManagement(const QByteArray& header, const QByteArray& element, QString* tag,
                          QString* h)
{
    QXmlStreamReader reader;
    reader.addData(header.isEmpty() ? QByteArrayLiteral("<s xmlns='jabber:client'>") : header);
    reader.addData(element);
    reader.addData(header.isEmpty() ? QByteArrayLiteral("</s>")
                                    : QByteArrayLiteral("</stream:stream>"));
    if (!reader.readNextStartElement() || !reader.readNextStartElement())
        return false;
    if (reader.namespaceUri() != QLatin1String(SMPacket::ns))
        return false;
    *tag = reader.name().toString(); // the local name
    const QXmlStreamAttributes attributes = reader.attributes();
    *h = attributes.hasAttribute(QStringLiteral("h"))
             ? attributes.value(QStringLiteral("h")).toString()
             : QString();
    return true;
}

} // namespace

StreamReadGate::StreamReadGate(QXmppStream* value)
    : QObject(value), stream(value),
      socket(value ? value->findChild<QSslSocket*>(QString(), Qt::FindDirectChildrenOnly) : nullptr)
{
    holdTimer.setSingleShot(true);
    connect(&holdTimer, &QTimer::timeout, this, [] {
        // The part stays with the stanza it is in; the stream reads it as it
        // can once the stanza ends.
        L_WARN(
            QStringLiteral("StreamReadGate: a character stayed incomplete for %1 ms").arg(holdMs));
    });
    gatherTimer.setSingleShot(true);
    gatherTimer.setTimerType(Qt::PreciseTimer);
    connect(&gatherTimer, &QTimer::timeout, this, &StreamReadGate::handOver);
    if (!socket)
        return;
    const QMetaObject* streamType = stream->metaObject();
    readSlot = streamType->method(streamType->indexOfSlot("_q_socketReadyRead()"));
    // What came last before the server closed goes to the stream before it
    // learns of the close.
    connect(socket, &QIODevice::readChannelFinished, this, &StreamReadGate::handOver);
    // The stream's own reading is started by this gate from now on.
    disconnect(socket, &QIODevice::readyRead, stream, nullptr);
    connect(socket, &QIODevice::readyRead, this, &StreamReadGate::socketReadyRead);
    connect(socket, &QAbstractSocket::connected, this, &StreamReadGate::newStream);
    connect(socket, &QSslSocket::encrypted, this, &StreamReadGate::newStream);
    connect(socket, &QAbstractSocket::disconnected, this, [this] {
        // What was not handed over belongs to a stream that is gone (why it
        // broke, if it did, stays to be read).
        ++generation;
        scanner.restart();
        holdTimer.stop();
        gatherTimer.stop();
    });
    // The stream logs each part it could parse before it handles it.
    connect(stream, &QXmppLoggable::logMessage, this,
            [this](QXmppLogger::MessageType type, const QString&) {
                if (type == QXmppLogger::ReceivedMessage)
                    parsed = true;
            });
}

int StreamReadGate::incompleteTail(const QByteArray& data)
{
    // A character is at most four bytes: look back at most three for the
    // byte that starts the last one.
    const int size = data.size();
    for (int back = 1; back <= 3 && back <= size; ++back) {
        const uchar byte = uchar(data.at(size - back));
        if ((byte & 0xC0) == 0x80)
            continue; // a continuation byte: the start lies further back
        int length = 1;
        if ((byte & 0xE0) == 0xC0)
            length = 2;
        else if ((byte & 0xF0) == 0xE0)
            length = 3;
        else if ((byte & 0xF8) == 0xF0)
            length = 4;
        return length > back ? back : 0;
    }
    // Only continuation bytes (or nothing): nothing waiting would complete them.
    return 0;
}

void StreamReadGate::newStream()
{
    ++generation;
    scanner.restart();
    reason.clear();
    holdTimer.stop();
}

bool StreamReadGate::readSocket()
{
    QByteArray slice;
    while (socket && socket->bytesAvailable() > 0) {
        if (isBroken()) {
            // The connection is on its way down: nothing more is read.
            socket->skip(socket->bytesAvailable());
            return false;
        }
        slice.resize(int(qMin(socket->bytesAvailable(), kReadSlice)));
        const qint64 got = socket->read(slice.data(), slice.size());
        if (got <= 0)
            break;
        if (!scanner.scan(slice.constData(), got)) {
            logSkips();
            dropBroken(scanner.brokenReason());
            return false;
        }
    }
    if (!logSkips()) {
        // Before sign-in all comes from the server itself, and the steps of
        // signing in cannot go on without what was left out.
        dropBroken(QStringLiteral("a stanza left out before sign-in"));
        return false;
    }
    return !isBroken();
}

bool StreamReadGate::logSkips()
{
    const QList<StreamScanner::Skip> skips = scanner.takeSkips();
    for (const StreamScanner::Skip& skip : skips) {
        L_WARN(QStringLiteral("StreamReadGate: a %1 of %2 bytes from the server was skipped (%3); "
                              "it counts as handled")
                   .arg(skip.stanza)
                   .arg(skip.bytes)
                   .arg(skip.reason));
    }
    const auto* client = qobject_cast<const QXmppOutgoingClient*>(stream.data());
    return skips.isEmpty() || !client || client->isAuthenticated();
}

void StreamReadGate::socketReadyRead()
{
    if (!socket || !stream || handing)
        return;
    if (!readSocket())
        return;
    // Soon after the last hand-over, stanzas wait a moment for those
    // that follow them.
    // Read once: read again, it could have passed the wait meanwhile.
    const qint64 since = handedOverAt.isValid() ? handedOverAt.elapsed() : qint64(gatherMs);
    if (since < gatherMs && gathers && gathers()) {
        if (!gatherTimer.isActive())
            gatherTimer.start(int(gatherMs - since));
    } else {
        handOver();
    }
    if (!scanner.output().isEmpty() && incompleteTail(scanner.output()) > 0) {
        if (!holdTimer.isActive())
            holdTimer.start(holdMs);
    } else {
        holdTimer.stop();
    }
}

void StreamReadGate::handOver()
{
    gatherTimer.stop();
    if (!socket || !stream || handing)
        return;
    // What came meanwhile goes with it.
    if (!readSocket())
        return;
    const QPointer<StreamReadGate> self(this);
    const quint64 current = generation;
    // Taken at once: the stanzas are handed on from this copy in order.
    const QList<StreamScanner::Mark> marks = scanner.marks();
    const QByteArray header = scanner.streamHeader();
    const QByteArray ready = scanner.take(scanner.readyBytes());
    // The first byte neither handed to the stream nor taken here.
    int from = 0;
    // Hands what lies before a taken element to the stream; false when
    // nothing more may be handed on.
    const auto passUpTo = [&](int end) {
        const bool passed = pass(ready.mid(from, end - from));
        from = end;
        return passed && self && generation == current;
    };
    for (const StreamScanner::Mark& mark : marks) {
        const QByteArray element =
            QByteArray::fromRawData(ready.constData() + mark.start, mark.end - mark.start);
        if (mark.kind == StreamScanner::Mark::Message) {
            if (!readMessage || !readMessage(header, element))
                continue; // not one the owner reads: the stream has it
            if (!passUpTo(mark.start))
                return;
            from = mark.end;
            handedOverAt.start();
            handing = true;
            emit messageTaken();
            if (!self)
                return;
            handing = false;
            if (generation != current || isBroken())
                return;
            continue;
        }
        QString tag;
        QString h;
        if (!readStreamManagement(header, element, &tag, &h))
            continue; // not stream management's: the stream has it
        // Everything before it is handled: it is taken here.
        if (!passUpTo(mark.start))
            return;
        from = mark.end;
        emit streamManagementRead(tag, h);
        if (!self || generation != current)
            return;
    }
    if (!passUpTo(ready.size()))
        return;
    // Anything that came in meanwhile is read on the next turn.
    if (socket && socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &StreamReadGate::socketReadyRead, Qt::QueuedConnection);
}

bool StreamReadGate::pass(const QByteArray& part)
{
    if (part.isEmpty())
        return true;
    // The stream reads its socket itself: the part goes back there, the
    // last byte first, and the stream is told to read.
    for (int i = part.size() - 1; i >= 0; --i)
        socket->ungetChar(part.at(i));
    parsed = false;
    handing = true;
    handedOverAt.start();
    const QPointer<StreamReadGate> self(this);
    if (readSlot.isValid())
        readSlot.invoke(stream, Qt::DirectConnection);
    else
        QMetaObject::invokeMethod(stream, "_q_socketReadyRead", Qt::DirectConnection);
    if (!self)
        return false;
    handing = false;
    if (!stream || !socket)
        return false;
    // Well-formed as far as the scanner sees, but the parser found fault
    // with it (a bare "&" ...): the parser would keep it and parse it again
    // with everything that follows, forever.
    if (!parsed && !isBroken()) {
        dropBroken(QStringLiteral("not well-formed: the stream's parser could not read it"));
        return false;
    }
    return !isBroken();
}

void StreamReadGate::dropBroken(const QString& why)
{
    reason = why;
    L_WARN(QStringLiteral("StreamReadGate: the server's stream is broken (%1): dropping the "
                          "connection")
               .arg(reason));
    holdTimer.stop();
    gatherTimer.stop();
    if (!socket)
        return;
    // Dropped as a lost connection is, once the socket is out of its own
    // signal.
    QSslSocket* const target = socket.data();
    QMetaObject::invokeMethod(
        target, [target] { target->abort(); }, Qt::QueuedConnection);
}
