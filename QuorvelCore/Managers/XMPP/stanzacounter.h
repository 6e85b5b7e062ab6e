#ifndef STANZACOUNTER_H
#define STANZACOUNTER_H

#include "foundation/quorvelcore_export.h"

#include <QDomElement>
#include <QPointer>
#include <QXmppClientExtension.h>
#include <QXmppLogger.h>

class QXmppOutgoingClient;

// Gives the client its own view of the stream for stream management, on an
// unmodified QXmpp:
// - it is inserted as the client's first extension and removes the
//   urn:xmpp:sm:3 advertisement from <stream:features>, so the library never
//   runs its own stream management;
// - it counts the message, presence and iq stanzas received as the library
//   hands them over (as the first extension it sees all of them) and,
//   through the stream's log signal, the ones sent; raw writes through
//   sendRaw are not counted;
// - the library consumes incoming <a/> and <r/> itself; they are siblings,
//   in the library's own parsed chunk, of the elements it hands over, so
//   they are taken from there and offered to the client's extensions at
//   their place in the chunk, with the received count as it stands there.
//   A chunk of nothing but <a/> and <r/> hands nothing over: only such a
//   chunk is read from the stream's log.
class QUORVELCORE_EXPORT StanzaCounter : public QXmppClientExtension
{
    Q_OBJECT
public:
    StanzaCounter() = default;

    bool handleStanza(const QDomElement& element) override;

    bool sendRaw(const QByteArray& data);
    void reset();
    void resetReceived()
    {
        received = 0;
        held = false;
    }
    unsigned int sentCount() const { return sent; }
    // Whether the last stream features seen offered stream management.
    bool streamManagementOffered() const { return offered; }
    unsigned int receivedCount() const { return received; }
    // The stanza being handled now, and every one after it on this stream,
    // is not counted as handled: the server keeps them (and hands them out
    // again when the stream ends). A new stream counts afresh.
    void holdFromCurrentStanza();
    bool holding() const { return held; }
    // The stanzas handled on this stream, as an answer to the server gives it.
    unsigned int handledCount() const { return held ? heldAt : received; }

protected:
    void setClient(QXmppClient* client) override;

private slots:
    void streamLog(QXmppLogger::MessageType type, const QString& text);

private:
    // The <a/> and <r/> of the current chunk from the one after `from` (its
    // first element when from is null) up to, not including, `to` (to its
    // end when null).
    void offerBetween(const QDomElement& from, const QDomElement& to, const QDomNode& chunk);
    // Reads the short chunk of which the library handed nothing over.
    void finishChunk();
    void queueFinish();
    void readChunk(const QString& chunk);
    void offerPacket(const QString& tag, const QString& h);
    void offer(const QDomElement& element);

    QPointer<QXmppOutgoingClient> stream;
    unsigned int sent = 0;
    unsigned int received = 0;
    bool offered = false;
    bool held = false;
    unsigned int heldAt = 0;
    // The current chunk's root element and the last of its elements handed
    // over, until its last one was. (The handle on the root keeps its
    // children alive should the library's document go first.)
    QDomNode chunkRoot;
    QDomElement lastHandled;
    // A short chunk with stream-management elements among others, kept until
    // it is known whether the library hands any of it over.
    QString chunkText;
    bool finishQueued = false;
};

#endif // STANZACOUNTER_H
