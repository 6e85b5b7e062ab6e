#ifndef COUNTINGSOCKET_H
#define COUNTINGSOCKET_H

#include "foundation/quorvelcore_export.h"
#include "streamscanner.h"

#include <QSslSocket>

class QXmppClient;
class QXmppOutgoingClient;

// The chat stream's socket. Everything the client writes passes through
// writeData(), where the scanner that reads the server's side reads it too
// and counts the message, presence and iq stanzas written: the stream
// management compares that count with the one the server gives for them.
// Library writes, raw writes and batches are counted alike, as the server
// counts them. It is also where every stanza the client writes is held
// under the chat server's input limit: a write larger than
// StanzaBounds::writtenStanzaBytes is refused, so that nothing of the
// client's ends its own stream.
//
// QXmpp makes the stream's socket itself; install() puts a counting socket
// in its place before the stream first connects.
class QUORVELCORE_EXPORT CountingSocket : public QSslSocket
{
    Q_OBJECT
public:
    explicit CountingSocket(QObject* parent = nullptr);

    // Puts a counting socket in place of the stream's own, with every
    // connection the library had made to the old one (the stream's and the
    // client's), and deletes the old one. Null (and logged) when the stream
    // has no socket or a slot the library connects is missing.
    static CountingSocket* install(QXmppOutgoingClient* stream, QXmppClient* client);

    // Stanzas written through this socket since it was made.
    quint64 stanzasWritten() const { return scanner.countedStanzas(); }
    // Why the count stopped ("" while it goes on): what the client wrote is
    // not a stream the scanner can read. A new connection counts again.
    QString brokenReason() const { return scanner.brokenReason(); }

protected:
    qint64 writeData(const char* data, qint64 size) override;

private:
    StreamScanner scanner;
};

#endif // COUNTINGSOCKET_H
