#include "replywriter.h"

#include "servicelog.h"

#include <QFile>
#include <QSslSocket>

namespace {
// What a body sent from a file may have unsent, and the slices it is read in.
constexpr qint64 kStreamAhead = 512 * 1024;
constexpr qint64 kStreamSlice = 64 * 1024;
} // namespace

qint64 ReplyWriter::unsent(const QSslSocket* socket)
{
    return socket->bytesToWrite() + socket->encryptedBytesToWrite();
}

ServiceReply ReplyWriter::statusReply(int status, const QString& reason)
{
    ServiceReply reply = ServiceReply::result(status, {{"ResultMessage", reason}});
    reply.status = status;
    return reply;
}

bool ReplyWriter::write(QSslSocket* socket, QHash<QSslSocket*, ServiceConnection>& connections,
                        const ServiceReply& reply, bool lastOnConnection)
{
    if (reply.writer) {
        reply.writer(socket);
        return true;
    }
    std::shared_ptr<QFile> file;
    qint64 length = reply.body.size();
    QByteArray first;
    if (!reply.bodyFile.isEmpty() && connections.contains(socket)) {
        file = std::make_shared<QFile>(reply.bodyFile);
        const bool opened = file->open(QIODevice::ReadOnly);
        length = opened ? file->size() : 0;
        if (opened && length > 0)
            first = file->read(qMin(kStreamSlice, length));
        if (!opened || (length > 0 && first.isEmpty())) {
            SERVICE_WARN(QStringLiteral("HttpsService | cannot read %1 to answer: %2")
                             .arg(reply.bodyFile, file->errorString()));
            return write(socket, connections,
                         statusReply(500, QStringLiteral("cannot read the file")),
                         lastOnConnection);
        }
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' +
                      ServiceReply::reasonPhrase(reply.status) + "\r\n";
    head += "Content-Type: " + reply.contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    for (auto it = reply.headers.constBegin(); it != reply.headers.constEnd(); ++it)
        head += it.key() + ": " + it.value() + "\r\n";
    head += lastOnConnection ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
    socket->write(head);
    if (!file) {
        socket->write(reply.body);
        return true;
    }
    socket->write(first);
    ServiceConnection& connection = connections[socket];
    connection.streamed = file;
    connection.streamLeft = length - first.size();
    connection.paused = true;
    connection.pausedAt.start();
    const Streamed streamed = stream(socket, connections);
    if (streamed == Streamed::All && connections.contains(socket))
        connections[socket].paused = false;
    return streamed != Streamed::Broken;
}

ReplyWriter::Streamed ReplyWriter::stream(QSslSocket* socket,
                                          QHash<QSslSocket*, ServiceConnection>& connections)
{
    auto it = connections.find(socket);
    if (it == connections.end())
        return Streamed::More;
    if (!it->streamed)
        return Streamed::All;
    while (it->streamLeft > 0 && unsent(socket) < kStreamAhead) {
        const QByteArray slice = it->streamed->read(qMin(kStreamSlice, it->streamLeft));
        if (slice.isEmpty()) {
            SERVICE_WARN(QStringLiteral("HttpsService | %1 ended %2 bytes early while being sent: "
                                        "connection closed")
                             .arg(it->streamed->fileName())
                             .arg(it->streamLeft));
            return Streamed::Broken;
        }
        it->streamLeft -= slice.size();
        // Each slice the client takes is progress: only a client that stops
        // reading becomes evictable, or idle, however long the file takes.
        it->pausedAt.start();
        it->since.start();
        socket->write(slice);
        it = connections.find(socket);
        if (it == connections.end())
            return Streamed::More;
    }
    if (it->streamLeft > 0)
        return Streamed::More;
    it->streamed.reset();
    return Streamed::All;
}
