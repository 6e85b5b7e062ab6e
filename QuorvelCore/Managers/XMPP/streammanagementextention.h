#ifndef STREAMMANAGEMENTEXTENTION_H
#define STREAMMANAGEMENTEXTENTION_H

#include "Managers/XMPP/smpacket.h"
#include "foundation/quorvelcore_export.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QXmppClientExtension.h>

// The client side of the stream-management exchange (urn:xmpp:sm:3): enables
// it on every new stream, answers the server's requests with the client's
// handled-stanza count and reports the server's answers. Every element of
// the namespace is consumed here, also <failed/> and <resumed/>, so the
// library never acts on them.
//
// A request is answered once the stanzas read with it were handled: at once
// when the last answer is at least kAnswerGatherMs old, otherwise that long
// after the last answer, so a burst of arrivals, each followed by the
// server's request, is answered a few times a second instead of once per
// stanza. The server waits for an answer before it asks again. An answer
// goes only once every store written meanwhile is synced: a count tells the
// server it may forget the stanzas it counts.
class QUORVELCORE_EXPORT StreamManagementExtention : public QXmppClientExtension
{
    Q_OBJECT
public:
    StreamManagementExtention();

    static const int kAnswerGatherMs = 100;
    // An answer held back because the stores could not be synced is tried
    // again this much later.
    static const int kAnswerRetryMs = 1000;

    bool handleStanza(const QDomElement& element) override;
    // A request still waiting for its answer is answered now, before the
    // stream ends: what the server has not been told of it hands out again.
    void answerWaitingRequest();

signals:
    void receivedSMAnswer(uint count);
    void recievedSMEnable();
    void sendSMPacket(SMPacket sm);
    // An answer to the server's request goes out next: what else waits to be
    // written may join it.
    void answering();
    // The server refused <enable/> (<failed/>) or the new stream does not
    // offer stream management; the reason, for the log.
    void unavailable(const QString& reason);

public slots:
    // A new stream is up: the counters start again and <enable/> goes out.
    void connected();
    // The stream ended: a planned answer is dropped.
    void disconnected();

private:
    void receivedSMRequest();
    void answer();
    void _receivedSMAnswer(const SMPacket& packet);

    QTimer answerTimer;
    QElapsedTimer answeredAt;
};

#endif // STREAMMANAGEMENTEXTENTION_H
