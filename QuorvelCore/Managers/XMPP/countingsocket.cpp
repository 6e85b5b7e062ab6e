#include "Managers/XMPP/countingsocket.h"

#include "foundation/simpleqtlogger.h"
#include "stanzabounds.h"

#include <QXmppClient.h>
#include <QXmppOutgoingClient.h>

namespace {

// The connections QXmpp 1.4 makes to its stream's socket beyond those
// QXmppStream::setSocket makes itself: (signal, receiver, slot) by signature.
struct LibraryConnection
{
    const char* signal;
    bool toClient;
    const char* slot;
};

const LibraryConnection kLibraryConnections[] = {
    {SIGNAL(disconnected()), false, SLOT(_q_socketDisconnected())},
    {SIGNAL(sslErrors(QList<QSslError>)), false, SLOT(socketSslErrors(QList<QSslError>))},
    {SIGNAL(errorOccurred(QAbstractSocket::SocketError)), false,
     SLOT(socketError(QAbstractSocket::SocketError))},
    {SIGNAL(stateChanged(QAbstractSocket::SocketState)), true,
     SLOT(_q_socketStateChanged(QAbstractSocket::SocketState))},
};

// QXmppStream::setSocket is protected: reached through a class that makes
// it public, on the stream itself.
struct StreamSocketAccess : QXmppStream
{
    using QXmppStream::setSocket;
};

bool hasSlot(const QObject* receiver, const char* slot)
{
    // SLOT() puts a code digit before the signature.
    return receiver->metaObject()->indexOfSlot(
               QMetaObject::normalizedSignature(slot + 1).constData()) >= 0;
}

} // namespace

CountingSocket::CountingSocket(QObject* parent) : QSslSocket(parent)
{
    // A connection starts a stream of its own; what a lost one left half
    // written is not part of it.
    connect(this, &QAbstractSocket::connected, this, [this] { scanner.restart(); });
}

CountingSocket* CountingSocket::install(QXmppOutgoingClient* stream, QXmppClient* client)
{
    QSslSocket* old = stream ? stream->socket() : nullptr;
    if (!old || !client) {
        L_ERROR(QStringLiteral("CountingSocket | the stream has no socket to replace"));
        return nullptr;
    }
    for (const LibraryConnection& connection : kLibraryConnections) {
        const QObject* receiver = connection.toClient ? static_cast<QObject*>(client) : stream;
        if (!hasSlot(receiver, connection.slot)) {
            L_ERROR(QStringLiteral("CountingSocket | the library has no slot %1")
                        .arg(QLatin1String(connection.slot + 1)));
            return nullptr;
        }
    }
    auto* socket = new CountingSocket(stream);
    // The stream connects its own slots (reading, connecting, TLS, errors).
    void (QXmppStream::*setSocket)(QSslSocket*) = &StreamSocketAccess::setSocket;
    (stream->*setSocket)(socket);
    for (const LibraryConnection& connection : kLibraryConnections) {
        QObject* receiver = connection.toClient ? static_cast<QObject*>(client) : stream;
        connect(socket, connection.signal, receiver, connection.slot);
    }
    delete old;
    return socket;
}

qint64 CountingSocket::writeData(const char* data, qint64 size)
{
    // Every write is one stanza (or a smaller piece of the stream): one the
    // server would end the stream for is not written at all.
    if (size > StanzaBounds::writtenStanzaBytes) {
        L_ERROR(QStringLiteral("CountingSocket | a write of %1 bytes is larger than the chat "
                               "server takes; not written")
                    .arg(size));
        return -1;
    }
    const qint64 written = QSslSocket::writeData(data, size);
    if (written <= 0 || scanner.isBroken())
        return written;
    if (!scanner.scan(data, written)) {
        L_ERROR(QStringLiteral("CountingSocket | the stanzas written are no longer counted: %1")
                    .arg(scanner.brokenReason()));
        return written;
    }
    scanner.take(scanner.readyBytes());
    scanner.takeSkips();
    return written;
}
