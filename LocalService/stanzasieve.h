#ifndef STANZASIEVE_H
#define STANZASIEVE_H

#include "streamscanner.h"

#include <QByteArray>
#include <QMetaMethod>
#include <QObject>
#include <QPointer>
#include <QString>

class QSslSocket;
class QXmppStream;

// Stands between the socket of one of the service's chat clients and the
// client's XML parser, so that nothing a chat server relays from its users
// stops the client.
//
// The library's parser keeps what it cannot parse and parses it again with
// everything that follows, forever: one stanza the chat server took from a
// member (its parser judges names and characters differently) and relayed
// would leave the client deaf to every later stanza while its connection
// stays up. The sieve reads the socket itself through the stream scanner the
// program reads its own stream with, with the same bounds (StanzaBounds), and
// hands the stream only what ends between stanzas: a stanza the parser
// cannot take (too large, nested too deep, too many attributes, a name or a
// character it refuses) is skipped as it streams, with one log line, and
// stands as a small element of the scanner's own namespace that nothing
// reads; the connection stays. A stream that is broken as a whole (markup
// out of place, a stanza that never ends), or a part the parser still could
// not read, ends the connection as if it were lost: the client's session
// guard connects again and what was said meanwhile is read back from the chat
// server's archives.
class StanzaSieve : public QObject
{
    Q_OBJECT
public:
    // Takes over the reading of the stream's socket (its child); the sieve
    // lives as long as the stream.
    explicit StanzaSieve(QXmppStream* stream);

    // Stanzas skipped since the sieve was made.
    int skipped() const { return skippedCount; }

private:
    void socketReadyRead();
    void handOver(const QByteArray& part);
    void drop(const QString& why);
    void restart();

    QPointer<QXmppStream> stream;
    QPointer<QSslSocket> socket;
    QMetaMethod readSlot;
    StreamScanner scanner;
    int skippedCount = 0;
    bool broken = false;
    bool handing = false;
    bool parsed = false;
};

#endif // STANZASIEVE_H
