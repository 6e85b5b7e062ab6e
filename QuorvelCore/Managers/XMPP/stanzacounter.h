#ifndef STANZACOUNTER_H
#define STANZACOUNTER_H

#include "foundation/quorvelcore_export.h"

#include <QDomElement>
#include <QPointer>
#include <QXmppClientExtension.h>

class CountingSocket;
class QXmppOutgoingClient;

// Gives the client its own view of the stream for stream management, on an
// unmodified QXmpp:
// - it is inserted as the client's first extension and removes the
//   urn:xmpp:sm:3 advertisement from <stream:features>, so the library never
//   runs its own stream management;
// - it counts the message, presence and iq stanzas received as the library
//   hands them over (as the first extension it sees all of them), and the
//   stand-ins of stanzas the stream's gate skipped, which it takes itself,
//   and the message stanzas the gate took (countTaken);
// - the server's <a/> and <r/> never reach the library: the stream's gate
//   reads them at their place in the stream and hands them here
//   (offerStreamManagement), to be offered to the client's extensions with
//   the received count as it stands there;
// - the stanzas sent are those the stream's socket counted as it wrote them
//   (CountingSocket), whoever wrote them: the library, sendRaw or a batch.
class QUORVELCORE_EXPORT StanzaCounter : public QXmppClientExtension
{
    Q_OBJECT
public:
    StanzaCounter() = default;

    bool handleStanza(const QDomElement& element) override;

    // Writes data as it stands (stanzas in it are counted as sent).
    bool sendRaw(const QByteArray& data);
    void reset();
    // A message stanza taken before the library saw it (read at the
    // stream's gate) counts as received.
    void countTaken() { ++received; }
    void resetReceived()
    {
        received = 0;
        held = false;
    }
    // The stanzas sent on this stream since the last reset().
    unsigned int sentCount() const;
    // Whether the last stream features seen offered stream management.
    bool streamManagementOffered() const { return offered; }
    // The stanza being handled now, and every one after it on this stream,
    // is not counted as handled: the server keeps them (and hands them out
    // again when the stream ends). A new stream counts afresh.
    void holdFromCurrentStanza();
    bool holding() const { return held; }
    // The stanzas handled on this stream, as an answer to the server gives it.
    unsigned int handledCount() const { return held ? heldAt : received; }

public slots:
    // The server's <a/> or <r/> (h null when it has none), offered to the
    // client's extensions.
    void offerStreamManagement(const QString& tag, const QString& h);

protected:
    void setClient(QXmppClient* client) override;

private:
    QPointer<QXmppOutgoingClient> stream;
    QPointer<CountingSocket> socket;
    quint64 sentBefore = 0;
    unsigned int received = 0;
    bool offered = false;
    bool held = false;
    unsigned int heldAt = 0;
};

#endif // STANZACOUNTER_H
