#include "slotpolicy.h"

#include <QSslSocket>

#include <algorithm>
#include <tuple>
#include <vector>

#include <sys/ioctl.h>

namespace {

// How long a connection may hold its slot without progress before a
// newcomer may take it: before its TLS handshake begins, before it ends,
// before the first request once it ended, before a request's head is complete,
// before its body is (or while the body is slower than the floor rate,
// measured over a window), or its answers drain; and how long a connection
// that was answered may idle.
constexpr int kSilentGraceMs = 250;
constexpr int kHandshakeGraceMs = 1000;
constexpr int kQuietGraceMs = 1000;
constexpr int kHeadStallMs = 250;
constexpr int kStallMs = 3000;
constexpr int kRefusalGraceMs = 1000;
constexpr qint64 kMinBodyRate = 16 * 1024;
constexpr int kRateWindowMs = 2000;
constexpr int kKeptIdleMs = 10000;
static_assert(SlotPolicy::kMaxWaitMs > kStallMs && SlotPolicy::kMaxWaitMs > kHandshakeGraceMs &&
                  SlotPolicy::kMaxWaitMs > kRefusalGraceMs &&
                  SlotPolicy::kMaxWaitMs > kQuietGraceMs,
              "a newcomer waits longer than any connection may stall");

static_assert(SlotPolicy::kBetweenRequestsWaitMs > kSilentGraceMs,
              "connections without TLS go first");
static_assert(SlotPolicy::kAnythingWaitMs > SlotPolicy::kBetweenRequestsWaitMs,
              "a connection that holds no right to its slot goes before a busy one");

} // namespace

bool SlotPolicy::isEvictable(const ServiceConnection& connection)
{
    // A refusal is left a moment to reach its reader: closing the
    // connection at once, with the rest of the request unread, resets it and
    // can throw the refusal away.
    if (connection.closing)
        return connection.refusedAt.hasExpired(kRefusalGraceMs);
    if (!connection.encrypted)
        return connection.opened.hasExpired(connection.handshaking ? kHandshakeGraceMs
                                                                   : kSilentGraceMs);
    if (connection.busy)
        return false;
    if (connection.paused)
        return connection.pausedAt.hasExpired(kStallMs);
    if (connection.reading)
        return connection.parser.inBody() ? connection.since.hasExpired(kStallMs) && connection.slow
                                          : connection.since.hasExpired(kHeadStallMs);
    return connection.since.hasExpired(connection.served > 0 ? kKeptIdleMs : kQuietGraceMs);
}

bool SlotPolicy::isBetweenRequests(const QSslSocket* socket, const ServiceConnection& connection)
{
    // Its answers all sent and nothing of a next request arrived: closing it
    // loses neither an answer nor a request the client already sent.
    return connection.encrypted && !connection.closing && !connection.busy && !connection.reading &&
           !connection.paused && !connection.streamed && !connection.parser.inProgress() &&
           socket->bytesToWrite() + socket->encryptedBytesToWrite() == 0 &&
           socket->bytesAvailable() == 0;
}

bool SlotPolicy::waitsOnService(const QSslSocket* socket, const ServiceConnection& connection)
{
    if (connection.closing || connection.paused)
        return false;
    // The service went on taking bytes of the request after its first slice
    // and it is still not complete: what waits is more of what the client
    // sends too slowly, however often a byte of it arrives.
    if (connection.reading && connection.windowBytes > 0)
        return false;
    // Once encrypted, unsent answers are the client's to read; before, what
    // is unsent is the service's answer to its hello.
    if (!connection.encrypted && socket->encryptedBytesToWrite() > 0)
        return true;
    if (socket->bytesAvailable() > 0 || socket->encryptedBytesAvailable() > 0)
        return true;
    int unread = 0;
    return ::ioctl(int(socket->socketDescriptor()), FIONREAD, &unread) == 0 && unread > 0;
}

void SlotPolicy::measureRate(ServiceConnection& connection)
{
    if (!connection.reading || !connection.window.hasExpired(kRateWindowMs))
        return;
    connection.slow = connection.windowBytes * 1000 < kMinBodyRate * connection.window.elapsed();
    connection.windowBytes = 0;
    connection.window.start();
}

QHostAddress SlotPolicy::plainAddress(const QHostAddress& address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4) : address;
}

QString SlotPolicy::rangeOf(const QHostAddress& address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4)
        return QHostAddress(v4 & 0xffffff00u).toString();
    Q_IPV6ADDR v6 = address.toIPv6Address();
    for (int i = 8; i < 16; ++i)
        v6[i] = 0;
    return QHostAddress(v6).toString();
}

bool SlotPolicy::isUnvouchedBody(const ServiceConnection& connection)
{
    return connection.encrypted && !connection.closing && !connection.busy && connection.reading &&
           connection.parser.inBody() && !connection.parser.bodyVouched();
}

QSslSocket* SlotPolicy::victim(const QHash<QSslSocket*, ServiceConnection>& connections,
                               const QHash<QHostAddress, int>& perAddress,
                               const QHash<QString, int>& perRange, const QHostAddress& peer,
                               bool peerFull, bool takeBetweenRequests, bool takeAnything)
{
    const int own = perAddress.value(peer);
    int most = 0;
    for (const int held : qAsConst(perAddress))
        most = qMax(most, held);
    // The connection to close: one without progress (closing ones
    // first, then those never answered, then those answered), else one
    // whose body nobody vouched for, else one between requests, neither of
    // which holds a right to its slot in a full house: of the newcomer's
    // own address when that is full, else of the address that holds the
    // most when the newcomer's holds fewer. Of the address, then the range,
    // that holds the most; the longest without progress, or the oldest.
    using Key = std::tuple<int, int, int, qint64>;
    std::vector<std::pair<Key, QSslSocket*>> candidates;
    for (auto it = connections.constBegin(); it != connections.constEnd(); ++it) {
        if (peerFull && it->peer != peer)
            continue;
        const bool mayTake =
            takeBetweenRequests && (peerFull || (own < most && perAddress.value(it->peer) == most));
        int rank = -1;
        if (isEvictable(it.value()))
            rank = it->closing ? 4 : it->served == 0 ? 3 : 2;
        else if (mayTake && isUnvouchedBody(it.value()))
            rank = 1;
        else if (mayTake && isBetweenRequests(it.key(), it.value()))
            rank = 0;
        if (rank < 0)
            continue;
        const qint64 still = rank <= 1        ? it->opened.elapsed()
                             : !it->encrypted ? it->opened.elapsed()
                             : it->paused     ? it->pausedAt.elapsed()
                                              : it->since.elapsed();
        candidates.push_back(
            {Key{rank, perAddress.value(it->peer), perRange.value(it->range), still}, it.key()});
    }
    // Best first; the facts are read only until one holds, so a search
    // costs a system call or two, not one per connection.
    std::sort(candidates.begin(), candidates.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& candidate : candidates) {
        if (!waitsOnService(candidate.second, *connections.constFind(candidate.second)))
            return candidate.second;
    }
    // Neither between requests nor with a body nobody vouched for does a
    // connection hold a right to its slot, even with more of it waiting:
    // else clients that always have some on its way, on a service they keep
    // busy, hold every slot. They only go last.
    for (const auto& candidate : candidates) {
        if (std::get<0>(candidate.first) <= 1)
            return candidate.second;
    }
    // The newcomer's own address holds every slot it may, each one busy:
    // its oldest connection gives way whatever it is doing (those nobody
    // vouched for first), so that no set of connections from one address,
    // however busy, keeps another client of it out.
    if (!peerFull || !takeAnything)
        return nullptr;
    QSslSocket* oldest = nullptr;
    std::pair<bool, qint64> oldestKey{true, -1};
    for (auto it = connections.constBegin(); it != connections.constEnd(); ++it) {
        if (it->peer != peer)
            continue;
        const std::pair<bool, qint64> key{it->parser.bodyVouched(), -it->opened.elapsed()};
        if (!oldest || key < oldestKey) {
            oldest = it.key();
            oldestKey = key;
        }
    }
    return oldest;
}
