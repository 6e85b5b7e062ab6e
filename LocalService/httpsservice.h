#ifndef HTTPSSERVICE_H
#define HTTPSSERVICE_H

#include "bodyreceiver.h"
#include "heldbody.h"
#include "httprequestparser.h"
#include "servicecertificates.h"
#include "serviceconnection.h"
#include "servicereply.h"
#include "servicerequest.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QQueue>
#include <QString>
#include <QTcpServer>

#include <functional>
#include <memory>

class QSslSocket;
class QTimer;

// An HTTPS/1.1 server on 127.0.0.1 only. It answers each path with the
// handler registered for the path (exact, then the longest prefix), else 404
// (a test's subclass may script replies that come first). Requests are kept in a log (for
// tests: method, path, headers and body) unless keeping is switched off.
// Connections stay open between requests (keep-alive). A request whose head
// or body is larger than the limits is answered 413, a malformed one (request
// line, method, headers, lengths, chunk size) 400, one that is not complete
// within the request time-out 408, and each such connection is closed. No
// connection holds the event loop for long: each turn reads a bounded slice
// of a connection and answers a bounded number of its requests, and a
// connection whose unsent answers pass a bound is not read further until
// they drain. A connection idle for the idle time-out is closed, and so is
// one whose TLS handshake has not ended within the handshake time-out.
//
// Bodies: a path may have a receiver (BodyReceiver) that takes its bodies as
// they arrive and may refuse them early; every other body is held for its
// handler, in memory up to a small share of a budget all bodies share and in
// a temporary file beyond, whose size comes from a disk budget all bodies
// share, and can be no larger than the limit for held bodies. So bodies sent
// by clients nobody knows yet cost a bounded amount of memory and of disk in
// all: a body that does not fit on disk is refused (503), one that declares
// its length at once.
//
// Open connections are limited per peer address and in total. A newcomer
// beyond a limit takes the slot SlotPolicy chooses: at once one without
// progress, after 0.3 s one between requests; when none can be taken it
// waits for one (newcomers in the order they came), longer than any
// connection may stall (3.5 s), and is turned away only then. So no client
// can hold the service, bloat it or lock another client out.
class HttpsService : public QTcpServer
{
    Q_OBJECT
public:
    using Handler = std::function<ServiceReply(const ServiceRequest&)>;
    // Makes the receiver of one request's body once its head is read.
    using ReceiverFactory =
        std::function<std::shared_ptr<BodyReceiver>(const ServiceRequest& head)>;

    explicit HttpsService(const ServiceCertificates& certificates, QObject* parent = nullptr);
    ~HttpsService() override;

    // Listens on 127.0.0.1:port (0: a free port).
    bool start(quint16 port = 0);
    // "https://127.0.0.1:<port>/"
    QString baseUrl() const;

    // Paths are given without the leading "/" (e.g. "register/").
    void setHandler(const QString& path, Handler handler);
    void setPrefixHandler(const QString& prefix, Handler handler);
    // Bodies of requests for path (exact) go to receivers made by factory,
    // which answer them; a scripted reply waiting for the path comes first.
    void setReceiver(const QString& path, ReceiverFactory factory);

    QList<ServiceRequest> requests() const { return log; }
    QList<ServiceRequest> requestsFor(const QString& path) const;
    void clearRequests() { log.clear(); }
    // Off for a long-running service: requests are answered but not kept.
    void setKeepRequests(bool keep);
    // The largest body a receiver takes (default 64 MiB).
    void setMaxBodySize(qint64 bytes);
    qint64 maxBody() const { return maxBodySize; }
    qint64 maxHeldBody() const { return qMin(maxHeldBodySize, maxBodySize); }
    // Memory held bodies use now, and may use in all (4 MiB).
    qint64 heldBodyMemory() const { return bodyBudget.inUse(); }
    qint64 heldBodyBudget() const { return bodyBudget.size(); }
    // Disk the held bodies' temporary files use now, and may use in all
    // (default 256 MiB); past it a new body is refused (503).
    qint64 heldBodyDisk() const { return bodyBudget.diskInUse(); }
    qint64 heldBodyDiskBudget() const { return bodyBudget.diskSize(); }
    void setHeldBodyDiskBudget(qint64 bytes) { bodyBudget.setDiskSize(bytes); }
    // From a request's first byte to its last (default 60 s).
    void setRequestTimeout(int msecs);
    // Between requests, and before the TLS handshake ends (default 120 s).
    void setIdleTimeout(int msecs);
    // From the connection's start to the end of its TLS handshake (default 5 s).
    void setHandshakeTimeout(int msecs);
    // Open connections per peer address (default 64) and in all (default 256).
    void setMaxConnectionsPerPeer(int count) { maxPerPeer = count; }
    void setMaxConnections(int count) { maxTotal = count; }
    int openConnections() const { return connections.size(); }
    // Connections in the middle of a request (read in part, or being answered).
    int requestsInProgress() const;
    // Connections closed to make room for a newcomer.
    int evictedConnections() const { return evictions; }
    // Connections that closed before their TLS handshake completed.
    int failedHandshakes() const { return handshakeFailures; }
    // Runs the event loop until count requests are logged or time runs out.
    bool waitForRequests(int count, int timeoutMs = 5000);

signals:
    void requestReceived(const ServiceRequest& request);
    // One per answered request (a request refused as too large has an empty
    // method and path).
    void requestAnswered(const ServiceRequest& request, const ServiceReply& reply);

protected:
    void incomingConnection(qintptr socketDescriptor) override;
    // A reply a test scripted for the path, answered before any handler or
    // receiver (none here).
    virtual bool holdsScriptedReply(const QString& path) const
    {
        Q_UNUSED(path)
        return false;
    }
    virtual bool takeScriptedReply(const QString& path, ServiceReply* reply)
    {
        Q_UNUSED(path)
        Q_UNUSED(reply)
        return false;
    }

private:
    struct Waiting
    {
        QSslSocket* socket;
        QHostAddress peer;
        QElapsedTimer since;
    };

    void admit(QSslSocket* socket, const QHostAddress& peer);
    void wait(QSslSocket* socket, const QHostAddress& peer);
    // Gives waiting newcomers the slots there are, in the order they came,
    // and turns away those that waited too long.
    void admitWaiting();
    void scheduleAdmitting();
    std::shared_ptr<BodyReceiver> receiverFor(const ServiceRequest& head);
    void readRequests(QSslSocket* socket);
    void scheduleRead(QSslSocket* socket);
    void answersWritten(QSslSocket* socket);
    // Answers the refusal and closes the connection.
    void refuse(QSslSocket* socket, const ServiceReply& refusal);
    void sweepConnections();
    void restartSweep();
    // Closes evictable connections until peer (and everyone) is below its
    // limit; false when not enough of them are evictable.
    // takeBetweenRequests: also a connection between requests or with a body
    // nobody vouched for; takeAnything: when peer's address is full, its
    // oldest connection, whatever it is doing (a request it is in the middle
    // of is answered 503).
    bool makeRoomFor(const QHostAddress& peer, bool takeBetweenRequests, bool takeAnything = false);
    void closeNow(QSslSocket* socket);
    ServiceReply replyFor(const ServiceRequest& request);
    // Writes the answer (ReplyWriter); a file that cannot be sent whole closes the connection.
    void writeReply(QSslSocket* socket, const ServiceReply& reply, bool lastOnConnection = false);
    void socketClosed(QSslSocket* socket);

    ServiceCertificates certificates;
    QHash<QString, Handler> handlers;
    QMap<QString, Handler> prefixHandlers;
    HeldBody::Budget bodyBudget;
    QHash<QString, ReceiverFactory> receivers;
    QHash<QSslSocket*, ServiceConnection> connections;
    // Open connections per address and per range.
    QHash<QHostAddress, int> perAddress;
    QHash<QString, int> perRange;
    QList<Waiting> waiting;
    bool admitting = false;
    bool admittingScheduled = false;
    QList<ServiceRequest> log;
    int handshakeFailures = 0;
    bool keepRequests = true;
    qint64 maxBodySize = 64 * 1024 * 1024;
    qint64 maxHeldBodySize = 8 * 1024 * 1024;
    QTimer* sweep;
    int requestTimeout = 60000;
    int idleTimeout = 120000;
    int handshakeTimeout = 5000;
    int maxPerPeer = 64;
    int maxTotal = 256;
    int evictions = 0;
};

#endif // HTTPSSERVICE_H
