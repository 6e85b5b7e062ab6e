#ifndef STREAMREADGATE_H
#define STREAMREADGATE_H

#include "foundation/quorvelcore_export.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QMetaMethod>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <array>
#include <functional>

class QSslSocket;
class QXmppStream;

// Stands between a stream's socket and the stream's parser, and keeps what a
// server sends within bounds.
//
// QXmpp keeps an unfinished stanza in a buffer and parses the whole buffer
// again on every read, and it parses with recursion as deep as the nesting.
// The gate takes the socket's data itself and scans each byte once, keeping
// its state from read to read: tags, attribute values, comments, CDATA, the
// depth and the names of the open elements. It hands data to the stream only
// up to a point between stanzas, so the stream parses each stanza once, and
// the stream never sees a character cut in two (the stream decodes each read
// on its own). A stream that breaks the bounds below, or that is not
// well-formed where the scanner can tell, or a part of which the stream's
// parser then could not read, is broken: a warning is logged and the
// connection is dropped as if it were lost, so the usual reconnection takes
// over.
//
// The stream starts again at a new connection, when TLS starts, and when the
// server opens a new stream after authentication (a "<?xml ...?>" or a
// stream header where a stanza could begin).
//
// Stanzas that come within gatherMs of the last hand-over wait until that
// time is up and go to the stream with what follows meanwhile: a burst of
// stanzas, each in a segment of its own, is parsed a few at a time instead
// of one per read. What comes after a quiet while is handed over at once,
// and so is everything while the owner awaits an answer (data is gathered
// only while setGathers' test holds).
class QUORVELCORE_EXPORT StreamReadGate : public QObject
{
    Q_OBJECT
public:
    static const int holdMs = 1500;
    // One stanza, from its "<" to its last ">".
    static const int maxElementBytes = 1 << 20;
    // Elements open inside each other within a stanza, the stanza counted.
    static const int maxDepth = 256;
    // What may arrive while no stanza ends (white space, comments, the
    // stream header).
    static const int maxBytesWithoutStanza = 8 << 20;
    static const int gatherMs = 10;

    // Takes over the readyRead of the stream's socket (its child); the gate
    // lives as long as the stream. Without a stream it only scans (scan()).
    explicit StreamReadGate(QXmppStream* stream);

    // How many bytes at the end of data begin a UTF-8 character that is not
    // complete yet (0 to 3).
    static int incompleteTail(const QByteArray& data);
    // Stanzas are gathered only while the test holds (never without one).
    void setGathers(const std::function<bool()>& test) { gathers = test; }
    // Whether the data held ends in a part of a character that may still
    // complete; after holdMs the gate stops waiting for it (and logs it).
    bool holding() const { return holdTimer.isActive(); }

    // Scans bytes that follow those scanned before; false once the stream is
    // broken (the rest is not scanned).
    bool scan(const char* data, qint64 size);
    // Bytes scanned since the stream started.
    qint64 scanned() const { return position; }
    // How many of them end between stanzas: the stream may have them.
    qint64 handOverPoint() const { return boundary; }
    bool isBroken() const { return !reason.isEmpty(); }
    // Why the stream is broken ("" while it is not). It stays until a new
    // connection starts.
    QString brokenReason() const { return reason; }
    // A new stream starts: nothing scanned before counts.
    void restart();

private:
    enum class State : quint8
    {
        Text,
        TagOpen,       // after "<"
        StartName,     // the name of a start tag
        InTag,         // a start tag, between attributes
        AttributeName, // an attribute's name
        BeforeEquals,  // after an attribute's name
        AfterEquals,   // waiting for the value's quote
        Value,         // inside a quoted value
        AfterValue,    // after a value's closing quote
        EmptyEnd,      // after "/" in a start tag
        EndName,       // the name of an end tag
        AfterEndName,  // white space before an end tag's ">"
        Bang,          // after "<!"
        CommentOpen,   // after "<!-"
        Comment,
        CommentDash,    // "-" inside a comment
        CommentDashes,  // "--" inside a comment: only ">" may follow
        CdataOpen,      // inside "<![CDATA["
        Cdata,          //
        CdataBracket,   // "]" inside CDATA
        CdataBrackets,  // "]]" inside CDATA
        Instruction,    // after "<?"
        InstructionEnd, // "?" inside an instruction
    };

    bool fail(const char* why, qint64 at);
    bool startTagDone(qint64 end, bool empty);
    bool endTagDone(qint64 end);
    void itemDone(qint64 end, bool stanza);
    void markupDone(qint64 end);
    void updateLimit();
    const char* limitReason() const;

    void socketReadyRead();
    void handOver();
    void dropBroken();
    void newStream();
    void updateHold();

    QPointer<QXmppStream> stream;
    QPointer<QSslSocket> socket;
    QTimer holdTimer;
    QTimer gatherTimer;
    QElapsedTimer handedOverAt;
    std::function<bool()> gathers;
    // The stream's slot that reads its socket.
    QMetaMethod readSlot;
    // Read from the socket, not yet handed to the stream; its first byte is
    // byte pendingStart of the stream.
    QByteArray pending;
    qint64 pendingStart = 0;
    // Set when the stream's parser took a part that was handed over.
    bool parsed = false;
    bool handing = false;

    // The scanner.
    State state = State::Text;
    char quote = 0;
    // Open elements, the stream's own included.
    int depth = 0;
    // The names of the open elements, one after another, and the name being
    // read; where each open one's name starts.
    QByteArray names;
    std::array<int, maxDepth + 2> nameStarts{};
    int nameStart = 0;
    int matched = 0;
    int cdataMatched = 0;
    qint64 position = 0;
    qint64 boundary = 0;
    // Where the stanza (or the markup between stanzas) now being read began,
    // or -1.
    qint64 itemStart = -1;
    qint64 lastStanzaEnd = 0;
    // The first byte that would break a bound, were it read.
    qint64 limit = maxBytesWithoutStanza;
    QString reason;
};

#endif // STREAMREADGATE_H
