#ifndef HTTPREQUESTPARSER_H
#define HTTPREQUESTPARSER_H

#include "bodyreceiver.h"
#include "heldbody.h"
#include "servicereply.h"
#include "servicerequest.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

// Reads the HTTP/1.1 requests of one connection, one at a time, within
// limits: a head of at most 64 KiB and a body (plain or chunked) of at most
// the given size. It keeps its place between reads: the head is searched
// from where the last search stopped and body bytes move into the request as
// they arrive, so each byte is looked at a bounded number of times however
// the request is cut into reads. A request that breaks the rules is refused
// with the status to answer (400 for a malformed head, method, length or
// chunk size, conflicting lengths or a length beside chunked encoding, 413
// for one that is too large) instead of being waited for.
//
// Once a head is read, a chooser may give a BodyReceiver that takes the body
// as it arrives (bodies up to the limit for received bodies); every other
// body is held (HeldBody: memory up to a small share of a budget, a
// temporary file beyond) and handed whole to the request, up to the limit
// for held bodies.
class HttpRequestParser
{
public:
    using ReceiverChooser = std::function<std::shared_ptr<BodyReceiver>(const ServiceRequest&)>;

    enum class Outcome
    {
        Incomplete,
        Complete,
        Refused
    };

    explicit HttpRequestParser(qint64 maxBodySize = 64 * 1024 * 1024)
        : maxBody(maxBodySize), maxHeld(maxBodySize)
    {
    }
    // The largest body a receiver takes.
    void setMaxBodySize(qint64 bytes) { maxBody = bytes; }
    // The largest body held and handed whole to the request (at most maxBodySize).
    void setMaxHeldBodySize(qint64 bytes) { maxHeld = bytes; }
    qint64 maxHeldBodySize() const { return qMin(maxHeld, maxBody); }
    // The memory budget held bodies share (none: each keeps its own allowance).
    void setBodyBudget(HeldBody::Budget* budget) { bodyBudget = budget; }
    void setReceiverChooser(ReceiverChooser chooser) { choose = std::move(chooser); }
    // A received body is also kept in the request (for a log of requests).
    void setKeepReceivedBodies(bool keep) { keepReceived = keep; }

    // Bytes as they came off the connection.
    void append(const QByteArray& bytes);
    // Complete: the next request is filled in and what follows it stays for
    // the next call; receiver, when given, is set to the receiver that took
    // its body (none when the body was held). Refused: refusalStatus(),
    // refusalReason() and refusal() say why, and the parser takes nothing more
    // until reset().
    Outcome next(ServiceRequest* request, std::shared_ptr<BodyReceiver>* receiver = nullptr);
    // Some bytes of a request have been read but not the whole request.
    bool inProgress() const { return stage != Stage::Head || unread() > 0; }
    // Bytes appended and not yet taken into a request.
    int unread() const { return buffer.size() - position; }
    void reset();

    // The head of the request being read has been read; its body has not ended.
    bool inBody() const { return stage != Stage::Head && stage != Stage::Refused; }
    // The body being read has been vouched for by an account (its receiver
    // checked a signed part of it).
    bool bodyVouched() const { return inBody() && receiver && receiver->vouched(); }

    // The answer to a refused request: the receiver's refusal, or the status
    // with the reason as its ResultMessage.
    ServiceReply refusal() const;

    static const int kMaxHeadSize = 64 * 1024;

private:
    enum class Stage
    {
        Head,
        Body,
        ChunkSize,
        ChunkData,
        ChunkEnd,
        Trailer,
        Refused
    };

    Outcome refuse(int code, const QString& why);
    // Body bytes to the receiver or the held body; Refused when either says no.
    Outcome takeBody(qint64 size);
    Outcome finishBody();
    Outcome readHead();
    Outcome readChunked();
    // The next line (without its CRLF) into line; false when it has not ended yet.
    bool readLine(int limit, bool* tooLong, bool* bareNewline);
    void compact();

    qint64 maxBody;
    qint64 maxHeld;
    HeldBody::Budget* bodyBudget = nullptr;
    ReceiverChooser choose;
    bool keepReceived = false;
    std::shared_ptr<BodyReceiver> receiver;
    std::shared_ptr<HeldBody> held;
    qint64 bodyRead = 0;
    ServiceReply receiverRefusal;
    bool refusedByReceiver = false;
    QByteArray buffer;
    int position = 0;
    int headScanned = 0;
    Stage stage = Stage::Head;
    ServiceRequest current;
    qint64 remaining = 0;
    QByteArray line;
    int trailerBytes = 0;
    int status = 0;
    QString reason;
};

#endif // HTTPREQUESTPARSER_H
