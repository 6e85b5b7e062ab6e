#ifndef SLOTPOLICY_H
#define SLOTPOLICY_H

#include "serviceconnection.h"

#include <QHash>
#include <QHostAddress>
#include <QString>

class QSslSocket;

// Which open connection gives its slot to a newcomer when the HTTPS server is
// full, and when. A connection without progress is evictable: one that has
// not begun its TLS handshake within 0.25 s, or not ended it within 1 s, one
// with nothing asked a second after its handshake, one whose request's head
// is not complete 0.25 s after its first byte, or whose body is not 3 s after
// it (and arrives slower than 16 KiB/s), one whose unsent answers have not
// drained for 3 s, one that was answered and has been idle for 10 s, and one
// refused a second ago (its refusal had time to reach the client). Failing
// those, a connection between requests holds no right to its slot, however
// busy its client keeps it, nor does one in the middle of a body no account
// vouched for; a connection in the middle of a request that makes progress
// keeps its slot, unless its own address holds every slot it may and a
// newcomer of that address finds nothing else: then the address's oldest
// connection gives way, whatever it is doing.
//
// The times say only how long the service has seen nothing; whether the
// client is the one that is late is a fact read off the connection: while
// what it sent waits unread (in the kernel or in Qt's buffers), or the
// service's handshake answer waits to be written, the service is behind and
// the connection keeps its slot, whatever the times say. So a service slowed
// by load never takes a client's slot for its own delay. Not so for a request
// the service has read more of since its first slice: a client that sends it
// a byte at a time always has one waiting, and is the one that is late. And a
// connection between requests whose next request waits is only taken last.
class SlotPolicy
{
public:
    // How long a newcomer waits for a connection without progress to give
    // up its slot before it takes one between requests: longer than a
    // connection that never starts TLS is given, so a crowd of those opened
    // anew takes their own slots back, not those of clients that are served.
    static constexpr int kBetweenRequestsWaitMs = 300;
    // How long a newcomer waits for a slot at most: longer than any grace
    // above, so that a connection stalled when it came always makes room.
    static constexpr int kMaxWaitMs = 3500;
    // How long a newcomer whose own address holds every slot it may waits
    // before that address's oldest connection gives way, whatever it does.
    static constexpr int kAnythingWaitMs = 500;

    static bool isEvictable(const ServiceConnection& connection);
    // Encrypted, nothing of a request arrived, every answer sent.
    static bool isBetweenRequests(const QSslSocket* socket, const ServiceConnection& connection);
    // Whether what the peer sent waits unread, or the handshake's answer
    // unwritten: the connection waits for the service, not the other way
    // round. Never for connections the service stops reading on purpose
    // (closing, or paused until their answers drain), nor for a request
    // the service has taken more of since its first slice.
    static bool waitsOnService(const QSslSocket* socket, const ServiceConnection& connection);
    // In the middle of a body no account has vouched for (see BodyReceiver).
    static bool isUnvouchedBody(const ServiceConnection& connection);
    // Judges, once per window, whether the body being read is below the floor rate.
    static void measureRate(ServiceConnection& connection);

    // The connection to close for a newcomer from peer (none: nullptr). One
    // without progress first (closing ones, then those never answered, then
    // those answered), of peer's own address when that is full (peerFull),
    // else of the address, then the range, that holds the most, the longest
    // without progress. Failing that, with takeBetweenRequests, one between
    // requests or in a body nobody vouched for (those first): the oldest of
    // peer's own address when that is full, else of the address that holds
    // the most when peer's holds fewer. None whose client waits for the
    // service (waitsOnService), but one of those when nothing else can go;
    // last, when peer's address is full, its oldest connection whatever it
    // is doing (with takeAnything).
    static QSslSocket* victim(const QHash<QSslSocket*, ServiceConnection>& connections,
                              const QHash<QHostAddress, int>& perAddress,
                              const QHash<QString, int>& perRange, const QHostAddress& peer,
                              bool peerFull, bool takeBetweenRequests, bool takeAnything = false);

    // IPv4 peers reached over an IPv6 socket count as the IPv4 address.
    static QHostAddress plainAddress(const QHostAddress& address);
    // The /24 (IPv4) or /64 (IPv6) an address belongs to.
    static QString rangeOf(const QHostAddress& address);
};

#endif // SLOTPOLICY_H
