#ifndef STREAMREADGATE_H
#define STREAMREADGATE_H

#include "foundation/quorvelcore_export.h"
#include "streamscanner.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QMetaMethod>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

class QSslSocket;
class QXmppStream;

// Stands between a stream's socket and the stream's parser, and keeps what a
// server sends within bounds.
//
// QXmpp keeps an unfinished stanza in a buffer and parses the whole buffer
// again on every read, and it parses with recursion as deep as the nesting.
// The gate takes the socket's data itself and has a StreamScanner read each
// byte once. It hands data to the stream only up to a point between stanzas,
// so the stream parses each stanza once, and the stream never sees a
// character cut in two (the stream decodes each read on its own). A stanza
// the scanner skipped (too large, nested too deep, too many attributes or
// namespace declarations, a reference to no
// character) reaches the stream as the scanner's small stand-in and is
// logged; the stream goes on (before sign-in it is dropped: all comes from
// the server then, and signing in cannot go on without it). A stream that is
// broken as a whole, or a part
// of which the stream's parser then could not read, is dropped: a warning is
// logged and the connection is dropped as if it were lost, so the usual
// reconnection takes over.
//
// The server's <a/> and <r/> of stream management never reach the stream
// (which would take them itself): they are told through
// streamManagementRead() at their place in the stream, after every stanza
// before them was handed to the stream.
//
// The message stanzas are offered to the owner's reader (setMessageReader)
// as the scanner kept them, inside the stream's header: one the reader takes
// never reaches the stream (which would build a document of it and hand it
// to every extension), and messageTaken() tells the owner when its place in
// the stream has come. One it does not take goes to the stream as before.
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
    static const int gatherMs = 10;

    // Takes over the readyRead of the stream's socket (its child); the gate
    // lives as long as the stream.
    explicit StreamReadGate(QXmppStream* stream);

    // How many bytes at the end of data begin a UTF-8 character that is not
    // complete yet (0 to 3).
    static int incompleteTail(const QByteArray& data);
    // Reads one message stanza (the stream's header gives its namespaces);
    // true when the owner takes it.
    using MessageReader = std::function<bool(const QByteArray& header, const QByteArray& stanza)>;
    void setMessageReader(const MessageReader& reader) { readMessage = reader; }
    // Stanzas are gathered only while the test holds (never without one).
    void setGathers(const std::function<bool()>& test) { gathers = test; }
    // Whether the data held ends in a part of a character that may still
    // complete; after holdMs the gate stops waiting for it (and logs it).
    bool holding() const { return holdTimer.isActive(); }
    bool isBroken() const { return !reason.isEmpty(); }
    // Whether the gate reads the stream's socket (it found one).
    bool isInPlace() const { return !socket.isNull(); }
    // Why the stream was dropped ("" while it was not). It stays until a new
    // connection starts.
    QString brokenReason() const { return reason; }

signals:
    // The server's <a/> or <r/> in urn:xmpp:sm:3; h is null without one.
    void streamManagementRead(const QString& tag, const QString& h);
    // The message the reader took last is due: every stanza before it was
    // handed to the stream.
    void messageTaken();

private:
    void socketReadyRead();
    // Reads and scans what the socket has; false once the stream is broken.
    bool readSocket();
    void handOver();
    // Gives one part to the stream's parser; false when the gate or the
    // stream is gone or the parser could not read it.
    bool pass(const QByteArray& part);
    // Logs the stanzas the scanner left out; false when one was left out
    // before the stream signed in.
    bool logSkips();
    void dropBroken(const QString& why);
    void newStream();

    QPointer<QXmppStream> stream;
    QPointer<QSslSocket> socket;
    QTimer holdTimer;
    QTimer gatherTimer;
    QElapsedTimer handedOverAt;
    std::function<bool()> gathers;
    MessageReader readMessage;
    // Counts the streams: what was taken from an earlier one is not handed on.
    quint64 generation = 0;
    // The stream's slot that reads its socket.
    QMetaMethod readSlot;
    StreamScanner scanner;
    QString reason;
    // Set when the stream's parser took a part that was handed over.
    bool parsed = false;
    bool handing = false;
};

#endif // STREAMREADGATE_H
