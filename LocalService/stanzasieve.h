#ifndef STANZASIEVE_H
#define STANZASIEVE_H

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
// stays up. The sieve reads the socket itself, finds where each top-level
// stanza ends, and hands the stream only whole stanzas its parser can read:
// one it cannot (a name or character it refuses, elements nested deeper than
// maxDepth, more than maxAttributes attributes) is left out with a log line,
// and the stream goes on. A stream that is broken as a whole (a stanza over
// maxStanzaBytes, which the chat server never relays, markup out of place),
// or a part the parser still could not read, ends the connection as if it
// were lost: the client's session guard connects again and what was said
// meanwhile is read back from the chat server's archives.
class StanzaSieve : public QObject
{
    Q_OBJECT
public:
    static const int maxStanzaBytes = 1 << 20;
    static const int maxDepth = 64;
    static const int maxAttributes = 2048;

    // Takes over the reading of the stream's socket (its child); the sieve
    // lives as long as the stream.
    explicit StanzaSieve(QXmppStream* stream);

    // Whether the parser the stream uses reads the stanza inside the stream
    // header; the reason when it does not.
    static bool readable(const QByteArray& header, const QByteArray& stanza, QString* why);

private:
    enum State
    {
        Content,
        Markup,
        StartTag,
        EndTag,
        Quoted,
        Comment,
        CData,
        Instruction
    };

    void socketReadyRead();
    // Scans the bytes held from `at` on; false once the stream is broken.
    bool scan();
    bool tagEnded(int end);
    void stanzaEnded(int end);
    void passUpTo(int end);
    void handOver();
    void drop(const QString& why);
    void restart();

    QPointer<QXmppStream> stream;
    QPointer<QSslSocket> socket;
    QMetaMethod readSlot;

    QByteArray held;
    // What the stream gets next.
    QByteArray ready;
    // The start of the current stream as the server sent it.
    QByteArray header;
    int at = 0;
    // Bytes of `held` before this are dealt with.
    int passed = 0;
    State state = Content;
    State quotedIn = StartTag;
    char quote = 0;
    int markupStart = 0;
    QByteArray name;
    bool nameDone = false;
    char lastInTag = 0;
    int depth = 0;
    int stanzaStart = -1;
    int stanzaDepth = 0;
    int attributes = 0;
    bool broken = false;
    bool handing = false;
    bool parsed = false;
};

#endif // STANZASIEVE_H
