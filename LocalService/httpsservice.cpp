#include "httpsservice.h"

#include "replywriter.h"
#include "slotpolicy.h"

#include "servicelog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>

#include <limits>

namespace {

// How long a refused peer must stay silent before its connection is closed,
// how long it may go on sending at most, and how often a slice of what it
// sends is dropped.
constexpr int kLingerQuietMs = 200;
constexpr int kLingerMaxMs = 5000;
constexpr int kDrainBeatMs = 50;
// What one turn of the event loop reads off a connection, and answers.
constexpr int kReadSlice = 256 * 1024;
constexpr int kRequestsPerTurn = 32;
// Unsent answers beyond which a connection is not read; reading resumes
// once they are below half of it.
constexpr qint64 kMaxUnsent = 2 * 1024 * 1024;
constexpr int kMaxWaiting = 128;
// What Qt reads ahead of a waiting newcomer (its TLS hello is far smaller).
constexpr int kWaitingReadLimit = 16 * 1024;
// Memory all held bodies may use together.
constexpr qint64 kHeldBodyBudget = 4 * 1024 * 1024;

} // namespace

HttpsService::HttpsService(const ServiceCertificates& certificates, QObject* parent)
    : QTcpServer(parent), certificates(certificates), bodyBudget(kHeldBodyBudget),
      sweep(new QTimer(this))
{
    connect(sweep, &QTimer::timeout, this, &HttpsService::sweepConnections);
    restartSweep();
}

HttpsService::~HttpsService()
{
    QList<QSslSocket*> sockets = connections.keys();
    for (const Waiting& waiter : qAsConst(waiting))
        sockets << waiter.socket;
    waiting.clear();
    connections.clear();
    for (QSslSocket* socket : sockets) {
        socket->disconnect(this);
        socket->abort();
        delete socket;
    }
}

bool HttpsService::start(quint16 port)
{
    return listen(QHostAddress::LocalHost, port);
}

void HttpsService::setRequestTimeout(int msecs)
{
    requestTimeout = msecs;
    restartSweep();
}

void HttpsService::setIdleTimeout(int msecs)
{
    idleTimeout = msecs;
    restartSweep();
}

void HttpsService::setHandshakeTimeout(int msecs)
{
    handshakeTimeout = msecs;
    restartSweep();
}

void HttpsService::setMaxBodySize(qint64 bytes)
{
    maxBodySize = bytes;
    for (ServiceConnection& connection : connections)
        connection.parser.setMaxBodySize(bytes);
}

void HttpsService::setKeepRequests(bool keep)
{
    keepRequests = keep;
    for (ServiceConnection& connection : connections)
        connection.parser.setKeepReceivedBodies(keep);
}

void HttpsService::restartSweep()
{
    // Often enough that a connection outlives its time-out by a quarter at
    // most, and a waiting newcomer hears of an evictable slot soon.
    sweep->start(qBound(20, qMin(qMin(requestTimeout, idleTimeout), handshakeTimeout) / 4, 100));
}

void HttpsService::closeNow(QSslSocket* socket)
{
    if (connections.contains(socket))
        connections[socket].closing = true;
    socket->abort();
    socketClosed(socket);
}

void HttpsService::sweepConnections()
{
    const QList<QSslSocket*> sockets = connections.keys();
    for (QSslSocket* socket : sockets) {
        auto it = connections.find(socket);
        if (it == connections.end())
            continue;
        if (it->closing) {
            // An answer the peer never reads keeps no connection open.
            if (it->refusedAt.hasExpired(qMin(requestTimeout, kLingerMaxMs))) {
                socket->abort();
                socketClosed(socket);
                continue;
            }
            if (socket->bytesAvailable() > 0)
                readRequests(socket);
            it = connections.find(socket);
            if (it != connections.end() && it->since.hasExpired(kLingerQuietMs) &&
                socket->state() == QAbstractSocket::ConnectedState)
                socket->disconnectFromHost();
            continue;
        }
        if (!it->encrypted) {
            if (it->opened.hasExpired(handshakeTimeout))
                closeNow(socket);
            continue;
        }
        if (it->busy)
            continue;
        SlotPolicy::measureRate(*it);
        if (it->reading && it->since.hasExpired(requestTimeout))
            refuse(socket,
                   ReplyWriter::statusReply(408, QStringLiteral("request not finished in time")));
        else if (!it->reading && it->since.hasExpired(idleTimeout))
            closeNow(socket);
    }
    admitWaiting();
}

QString HttpsService::baseUrl() const
{
    return QStringLiteral("https://127.0.0.1:%1/").arg(serverPort());
}

void HttpsService::setHandler(const QString& path, Handler handler)
{
    handlers.insert(path, std::move(handler));
}

void HttpsService::setPrefixHandler(const QString& prefix, Handler handler)
{
    prefixHandlers.insert(prefix, std::move(handler));
}

void HttpsService::setReceiver(const QString& path, ReceiverFactory factory)
{
    receivers.insert(path, std::move(factory));
}

std::shared_ptr<BodyReceiver> HttpsService::receiverFor(const ServiceRequest& head)
{
    if (holdsScriptedReply(head.path))
        return nullptr;
    const auto factory = receivers.constFind(head.path);
    return factory == receivers.constEnd() ? nullptr : factory.value()(head);
}

QList<ServiceRequest> HttpsService::requestsFor(const QString& path) const
{
    QList<ServiceRequest> out;
    for (const ServiceRequest& request : log) {
        if (request.path == path)
            out << request;
    }
    return out;
}

bool HttpsService::waitForRequests(int count, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (log.size() < count && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return log.size() >= count;
}

int HttpsService::requestsInProgress() const
{
    int count = 0;
    for (const ServiceConnection& connection : connections)
        count += !connection.closing && (connection.busy || connection.parser.inProgress()) ? 1 : 0;
    return count;
}

bool HttpsService::makeRoomFor(const QHostAddress& peer, bool takeBetweenRequests,
                               bool takeAnything)
{
    for (;;) {
        const bool peerFull = perAddress.value(peer) >= maxPerPeer;
        if (!peerFull && connections.size() < maxTotal)
            return true;
        QSslSocket* victim = SlotPolicy::victim(connections, perAddress, perRange, peer, peerFull,
                                                takeBetweenRequests, takeAnything);
        if (!victim)
            return false;
        ++evictions;
        // A request it was in the middle of is told why it ends.
        const ServiceConnection& taken = connections[victim];
        if (taken.encrypted && !taken.closing && (taken.busy || taken.parser.inProgress())) {
            const ServiceReply gaveWay =
                ReplyWriter::statusReply(503, QStringLiteral("slot given to a newcomer"));
            emit requestAnswered(ServiceRequest(), gaveWay);
            ReplyWriter::write(victim, connections, gaveWay, true);
            victim->flush();
        }
        closeNow(victim);
    }
}

void HttpsService::incomingConnection(qintptr socketDescriptor)
{
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        delete socket;
        return;
    }
    // A newcomer that waits is not read: what it sends meanwhile stays small.
    socket->setReadBufferSize(kWaitingReadLimit);
    const QHostAddress peer = SlotPolicy::plainAddress(socket->peerAddress());
    if (maxPerPeer <= 0 || maxTotal <= 0) {
        socket->abort();
        delete socket;
        return;
    }
    // Newcomers that already wait come first.
    if (waiting.isEmpty() && makeRoomFor(peer, false)) {
        admit(socket, peer);
        return;
    }
    wait(socket, peer);
    admitWaiting();
}

void HttpsService::wait(QSslSocket* socket, const QHostAddress& peer)
{
    if (waiting.size() >= kMaxWaiting) {
        // The oldest waiter of the address that has the most waiting goes,
        // so one address cannot crowd out the others.
        QHash<QHostAddress, int> perAddress;
        for (const Waiting& waiter : qAsConst(waiting))
            ++perAddress[waiter.peer];
        int most = -1;
        int drop = -1;
        for (int i = 0; i < waiting.size(); ++i) {
            if (perAddress.value(waiting.at(i).peer) > most) {
                most = perAddress.value(waiting.at(i).peer);
                drop = i;
            }
        }
        if (perAddress.value(peer) + 1 > most) {
            socket->abort();
            delete socket;
            return;
        }
        const Waiting dropped = waiting.takeAt(drop);
        dropped.socket->disconnect(this);
        dropped.socket->abort();
        dropped.socket->deleteLater();
    }
    Waiting waiter{socket, peer, QElapsedTimer()};
    waiter.since.start();
    waiting.append(waiter);
    // Nothing is read until the newcomer has a slot; one that leaves meanwhile is forgotten.
    connect(socket, &QSslSocket::disconnected, this, [this, socket] {
        for (int i = 0; i < waiting.size(); ++i) {
            if (waiting.at(i).socket == socket) {
                waiting.removeAt(i);
                socket->deleteLater();
                return;
            }
        }
    });
}

void HttpsService::scheduleAdmitting()
{
    if (waiting.isEmpty() || admittingScheduled)
        return;
    admittingScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            admittingScheduled = false;
            admitWaiting();
        },
        Qt::QueuedConnection);
}

void HttpsService::admitWaiting()
{
    if (admitting)
        return;
    admitting = true;
    // Once no room was found for a newcomer below its address's limit, none
    // is found in this pass for another such newcomer whose address holds as
    // many connections or more.
    int noRoomFrom = std::numeric_limits<int>::max();
    for (int i = 0; i < waiting.size();) {
        const Waiting waiter = waiting.at(i);
        const int own = perAddress.value(waiter.peer);
        const bool ownAddressFull = own >= maxPerPeer;
        if (waiter.socket->state() != QAbstractSocket::ConnectedState) {
            waiting.removeAt(i);
            waiter.socket->disconnect(this);
            waiter.socket->deleteLater();
        } else if ((ownAddressFull || own < noRoomFrom) &&
                   makeRoomFor(waiter.peer,
                               waiter.since.hasExpired(SlotPolicy::kBetweenRequestsWaitMs),
                               waiter.since.hasExpired(SlotPolicy::kAnythingWaitMs))) {
            waiting.removeAt(i);
            waiter.socket->disconnect(this);
            admit(waiter.socket, waiter.peer);
        } else if (waiter.since.hasExpired(SlotPolicy::kMaxWaitMs)) {
            waiting.removeAt(i);
            waiter.socket->disconnect(this);
            waiter.socket->abort();
            waiter.socket->deleteLater();
        } else {
            if (!ownAddressFull)
                noRoomFrom = qMin(noRoomFrom, own);
            ++i;
        }
    }
    admitting = false;
}

void HttpsService::admit(QSslSocket* socket, const QHostAddress& peer)
{
    ServiceConnection connection;
    connection.peer = peer;
    connection.range = SlotPolicy::rangeOf(peer);
    connection.parser.setMaxBodySize(maxBodySize);
    connection.parser.setMaxHeldBodySize(maxHeldBodySize);
    connection.parser.setBodyBudget(&bodyBudget);
    connection.parser.setKeepReceivedBodies(keepRequests);
    connection.parser.setReceiverChooser(
        [this](const ServiceRequest& head) { return receiverFor(head); });
    connection.opened.start();
    connection.since.start();
    connections.insert(socket, connection);
    ++perAddress[connection.peer];
    ++perRange[connection.range];
    // Qt reads no more off the connection than one slice ahead of the reader.
    socket->setReadBufferSize(kReadSlice);
    socket->setLocalCertificate(certificates.serverCertificate());
    socket->setPrivateKey(certificates.serverKey());
    socket->setProtocol(QSsl::TlsV1_2OrLater);
    connect(socket, &QSslSocket::encrypted, this, [this, socket] {
        if (connections.contains(socket)) {
            connections[socket].encrypted = true;
            connections[socket].since.start();
        }
    });
    connect(socket, &QSslSocket::readyRead, this, [this, socket] { readRequests(socket); });
    connect(socket, &QSslSocket::bytesWritten, this, [this, socket] { answersWritten(socket); });
    connect(socket, &QSslSocket::encryptedBytesWritten, this, [this, socket] {
        // The first bytes the service writes are its answer to the client's hello.
        auto it = connections.find(socket);
        if (it != connections.end() && !it->encrypted)
            it->handshaking = true;
        answersWritten(socket);
    });
    connect(socket, &QSslSocket::disconnected, this, [this, socket] { socketClosed(socket); });
    connect(socket, &QSslSocket::errorOccurred, this, [this, socket] {
        if (socket->state() == QAbstractSocket::UnconnectedState)
            socketClosed(socket);
    });
    socket->startServerEncryption();
}

void HttpsService::socketClosed(QSslSocket* socket)
{
    if (!connections.contains(socket))
        return;
    const ServiceConnection connection = connections.take(socket);
    if (--perAddress[connection.peer] <= 0)
        perAddress.remove(connection.peer);
    if (--perRange[connection.range] <= 0)
        perRange.remove(connection.range);
    if (!connection.encrypted)
        ++handshakeFailures;
    if (connection.busy && connection.pendingLogIndex >= 0 &&
        connection.pendingLogIndex < log.size())
        log[connection.pendingLogIndex].closedByClient = true;
    socket->deleteLater();
    scheduleAdmitting();
}

ServiceReply HttpsService::replyFor(const ServiceRequest& request)
{
    ServiceReply scripted;
    if (takeScriptedReply(request.path, &scripted))
        return scripted;
    const auto exact = handlers.constFind(request.path);
    if (exact != handlers.constEnd())
        return exact.value()(request);
    // QMap is sorted: the last matching key is the longest prefix.
    const Handler* best = nullptr;
    int bestLength = -1;
    for (auto it = prefixHandlers.constBegin(); it != prefixHandlers.constEnd(); ++it) {
        if (request.path.startsWith(it.key()) && it.key().size() > bestLength) {
            best = &it.value();
            bestLength = it.key().size();
        }
    }
    if (best)
        return (*best)(request);
    return ServiceReply::result(404,
                                {{QStringLiteral("ResultMessage"), QStringLiteral("no handler")}});
}

void HttpsService::refuse(QSslSocket* socket, const ServiceReply& refusal)
{
    emit requestAnswered(ServiceRequest(), refusal);
    writeReply(socket, refusal, true);
    // Closing now, with the rest of the request unread, would reset the
    // connection and could throw the refusal away before the peer read it.
    if (connections.contains(socket)) {
        ServiceConnection& connection = connections[socket];
        connection.parser.reset();
        connection.busy = true;
        connection.paused = false;
        connection.closing = true;
        connection.since.start();
        connection.refusedAt.start();
    }
}

void HttpsService::scheduleRead(QSslSocket* socket)
{
    ServiceConnection& connection = connections[socket];
    if (connection.scheduled)
        return;
    connection.scheduled = true;
    QPointer<QSslSocket> guard(socket);
    QMetaObject::invokeMethod(
        this,
        [this, guard] {
            if (!guard || !connections.contains(guard.data()))
                return;
            connections[guard.data()].scheduled = false;
            readRequests(guard.data());
        },
        Qt::QueuedConnection);
}

void HttpsService::answersWritten(QSslSocket* socket)
{
    auto it = connections.find(socket);
    if (it == connections.end() || !it->paused || ReplyWriter::unsent(socket) > kMaxUnsent / 2)
        return;
    if (it->streamed) {
        const ReplyWriter::Streamed streamed = ReplyWriter::stream(socket, connections);
        if (streamed == ReplyWriter::Streamed::Broken)
            closeNow(socket);
        if (streamed != ReplyWriter::Streamed::All)
            return;
    }
    it = connections.find(socket);
    if (it == connections.end())
        return;
    it->paused = false;
    scheduleRead(socket);
}

void HttpsService::readRequests(QSslSocket* socket)
{
    if (!connections.contains(socket))
        return;
    if (connections[socket].closing) {
        // What a refused client still sends is dropped a slice per beat at
        // most (the sweep comes back for the rest): however fast it comes,
        // it costs little, and the client's sending slows to match.
        ServiceConnection& closing = connections[socket];
        if (closing.drained.isValid() && !closing.drained.hasExpired(kDrainBeatMs))
            return;
        closing.drained.start();
        if (socket->skip(kReadSlice) > 0)
            closing.since.start();
        return;
    }
    if (connections[socket].busy || connections[socket].paused)
        return;
    // Requests already read come first: the reader never holds much more than a slice.
    ServiceConnection& reader = connections[socket];
    if (reader.parser.unread() < kReadSlice) {
        // No more is asked for than there is: a slice-sized buffer for a few
        // bytes, on hundreds of connections, only scatters the heap.
        const QByteArray bytes = socket->read(
            qMin<qint64>(kReadSlice - reader.parser.unread(), socket->bytesAvailable()));
        reader.windowBytes += bytes.size();
        reader.parser.append(bytes);
    }
    int answered = 0;
    while (connections.contains(socket)) {
        ServiceConnection& connection = connections[socket];
        if (connection.busy || connection.paused)
            return;
        if (answered == kRequestsPerTurn) {
            // The rest waits for the next turn, after the other connections.
            scheduleRead(socket);
            return;
        }
        ServiceRequest request;
        std::shared_ptr<BodyReceiver> receiver;
        const HttpRequestParser::Outcome outcome = connection.parser.next(&request, &receiver);
        if (outcome == HttpRequestParser::Outcome::Incomplete) {
            // The request time-out and the floor rate run from the request's first byte.
            if (connection.parser.inProgress() && !connection.reading) {
                connection.reading = true;
                connection.since.start();
                connection.window.start();
                connection.windowBytes = 0;
                connection.slow = false;
            }
            if (socket->bytesAvailable() > 0)
                scheduleRead(socket);
            return;
        }
        if (outcome == HttpRequestParser::Outcome::Refused) {
            refuse(socket, connection.parser.refusal());
            return;
        }
        ++answered;
        ++connection.served;
        connection.reading = false;
        connection.since.start();
        int logIndex = -1;
        if (keepRequests) {
            log << request;
            logIndex = log.size() - 1;
        }
        emit requestReceived(request);
        const ServiceReply reply = receiver ? receiver->answer(request) : replyFor(request);
        receiver.reset();
        emit requestAnswered(request, reply);
        if (!connections.contains(socket))
            return;
        if (reply.dropConnection) {
            socket->abort();
            return;
        }
        if (reply.delayMs <= 0) {
            writeReply(socket, reply);
            // A file that could not be read to its end closed the connection.
            if (!connections.contains(socket))
                return;
            ServiceConnection& after = connections[socket];
            after.since.start();
            if (ReplyWriter::unsent(socket) > kMaxUnsent) {
                after.paused = true;
                after.pausedAt.start();
            }
            continue;
        }
        connections[socket].busy = true;
        connections[socket].pendingLogIndex = logIndex;
        QPointer<QSslSocket> guard(socket);
        QTimer::singleShot(reply.delayMs, this, [this, guard, reply] {
            if (!guard || !connections.contains(guard.data()))
                return;
            connections[guard.data()].busy = false;
            connections[guard.data()].pendingLogIndex = -1;
            writeReply(guard.data(), reply);
            if (!connections.contains(guard.data()))
                return;
            connections[guard.data()].since.start();
            readRequests(guard.data());
        });
        return;
    }
}

void HttpsService::writeReply(QSslSocket* socket, const ServiceReply& reply, bool lastOnConnection)
{
    if (!ReplyWriter::write(socket, connections, reply, lastOnConnection))
        closeNow(socket);
}
