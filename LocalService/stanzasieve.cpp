#include "stanzasieve.h"

#include "servicelog.h"

#include <QSslSocket>
#include <QXmppLogger.h>
#include <QXmppStream.h>

StanzaSieve::StanzaSieve(QXmppStream* value)
    : QObject(value), stream(value),
      socket(value ? value->findChild<QSslSocket*>(QString(), Qt::FindDirectChildrenOnly) : nullptr)
{
    if (!socket)
        return;
    const QMetaObject* streamType = stream->metaObject();
    readSlot = streamType->method(streamType->indexOfSlot("_q_socketReadyRead()"));
    if (!readSlot.isValid()) {
        SERVICE_WARN(
            QStringLiteral("StanzaSieve | the stream reads its socket in a way not known here"));
        return;
    }
    // The stream reads only what the sieve hands it from now on.
    disconnect(socket, &QIODevice::readyRead, stream, nullptr);
    connect(socket, &QIODevice::readyRead, this, &StanzaSieve::socketReadyRead);
    // Each of these starts a stream of its own.
    connect(socket, &QAbstractSocket::connected, this, &StanzaSieve::restart);
    connect(socket, &QSslSocket::encrypted, this, &StanzaSieve::restart);
    connect(socket, &QAbstractSocket::disconnected, this, &StanzaSieve::restart);
    // The stream logs each part it parsed before it handles it.
    connect(stream, &QXmppLoggable::logMessage, this,
            [this](QXmppLogger::MessageType type, const QString&) {
                if (type == QXmppLogger::ReceivedMessage)
                    parsed = true;
            });
}

void StanzaSieve::restart()
{
    scanner.restart();
    broken = false;
}

void StanzaSieve::socketReadyRead()
{
    if (!socket || !stream || handing)
        return;
    if (broken) {
        // The connection is on its way down.
        socket->skip(socket->bytesAvailable());
        return;
    }
    const QByteArray data = socket->readAll();
    const bool whole = scanner.scan(data.constData(), data.size());
    const QList<StreamScanner::Skip> skips = scanner.takeSkips();
    for (const StreamScanner::Skip& skip : skips) {
        ++skippedCount;
        SERVICE_WARN(
            QStringLiteral("StanzaSieve | a <%1> of %2 bytes from the chat server skipped (%3)")
                .arg(skip.stanza)
                .arg(skip.bytes)
                .arg(skip.reason));
    }
    if (!whole) {
        drop(scanner.brokenReason());
        return;
    }
    handOver(scanner.take(scanner.readyBytes()));
}

void StanzaSieve::handOver(const QByteArray& part)
{
    if (part.isEmpty() || !socket || !stream)
        return;
    // The stream reads its socket itself: the part goes back there, the
    // last byte first, and the stream is told to read.
    for (int i = part.size() - 1; i >= 0; --i)
        socket->ungetChar(part.at(i));
    parsed = false;
    handing = true;
    const QPointer<StanzaSieve> self(this);
    readSlot.invoke(stream, Qt::DirectConnection);
    if (!self)
        return;
    handing = false;
    // The parser would keep what it could not read and read it again with
    // all that follows, forever.
    if (!parsed && stream && !broken && !part.trimmed().isEmpty())
        drop(QStringLiteral("the parser could not read what was handed to it"));
    // Anything that came in meanwhile is read on the next turn.
    if (socket && socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &StanzaSieve::socketReadyRead, Qt::QueuedConnection);
}

void StanzaSieve::drop(const QString& why)
{
    broken = true;
    SERVICE_WARN(
        QStringLiteral("StanzaSieve | the chat server's stream is broken (%1): connecting again")
            .arg(why));
    if (!socket)
        return;
    // Dropped as a lost connection is, once the socket is out of its signal.
    QSslSocket* const target = socket.data();
    QMetaObject::invokeMethod(
        target, [target] { target->abort(); }, Qt::QueuedConnection);
}
