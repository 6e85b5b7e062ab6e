#include "Managers/XMPP/streammanagementextention.h"

#include "Managers/XMPP/quorvelxmppclient.h"
#include "foundation/simpleqtlogger.h"

#include <QDomElement>

#include <qleveldb.h>

StreamManagementExtention::StreamManagementExtention()
{
    answerTimer.setSingleShot(true);
    connect(&answerTimer, &QTimer::timeout, this, &StreamManagementExtention::answer);
}

bool StreamManagementExtention::handleStanza(const QDomElement& element)
{
    if (element.namespaceURI() != QLatin1String(SMPacket::ns))
        return false;
    if (element.tagName() == QLatin1String("failed")) {
        emit unavailable(QStringLiteral("refused by the server"));
        return true;
    }
    SMPacket packet;
    if (!packet.parse(element)) {
        L_WARN(QStringLiteral("StreamManagementExtention::handleStanza | not acted on: <") +
               element.tagName() + QLatin1Char('>'));
        return true;
    }
    switch (packet.getType()) {
    case SMPacket::enabled:
        if (auto* owner = qobject_cast<QuorvelXMPPClient*>(client()))
            owner->resetReceivedStanzaCount();
        emit recievedSMEnable();
        break;
    case SMPacket::r:
        receivedSMRequest();
        break;
    case SMPacket::a:
        _receivedSMAnswer(packet);
        break;
    default:
        break;
    }
    return true;
}

void StreamManagementExtention::connected()
{
    // An answer planned on the stream before would tell the new one a count
    // it did not ask for.
    answerTimer.stop();
    answeredAt.invalidate();
    auto* owner = qobject_cast<QuorvelXMPPClient*>(client());
    if (owner)
        owner->resetStanzaCounters();
    // An <enable/> the stream did not offer may make the server close it.
    if (owner && !owner->streamManagementOffered()) {
        emit unavailable(QStringLiteral("not offered by the server"));
        return;
    }
    emit sendSMPacket(SMPacket(SMPacket::enable));
}

void StreamManagementExtention::answerWaitingRequest()
{
    if (!answerTimer.isActive())
        return;
    answerTimer.stop();
    auto* owner = qobject_cast<QuorvelXMPPClient*>(client());
    // Unanswered when what it counts is not on the disk: the server keeps
    // those stanzas for the next stream.
    if (owner && QLevelDB::syncPending())
        emit sendSMPacket(SMPacket(SMPacket::a, owner->getReceivedStanzaCount()));
}

void StreamManagementExtention::disconnected()
{
    answerTimer.stop();
}

void StreamManagementExtention::receivedSMRequest()
{
    // A request is read before the stanzas of its chunk are handled: it is
    // answered once they have been (each handled on this turn of the event
    // loop, a message only once it is stored), with the count of those
    // handled then, so a stanza counts only after its handler kept it. An
    // answer already planned covers this request too.
    if (answerTimer.isActive())
        return;
    const qint64 since = answeredAt.isValid() ? answeredAt.elapsed() : kAnswerGatherMs;
    answerTimer.start(int(qBound<qint64>(0, kAnswerGatherMs - since, kAnswerGatherMs)));
}

void StreamManagementExtention::answer()
{
    auto* owner = qobject_cast<QuorvelXMPPClient*>(client());
    if (!owner)
        return;
    // The count tells the server it may forget what it counts: the stores
    // that keep those stanzas reach the disk first (one sync each for all
    // the turn wrote), or the answer waits and is tried again.
    if (!QLevelDB::syncPending()) {
        L_WARN(QStringLiteral("StreamManagementExtention::answer | the stores cannot be synced, "
                              "the count waits"));
        answerTimer.start(kAnswerRetryMs);
        return;
    }
    answeredAt.start();
    emit answering();
    emit sendSMPacket(SMPacket(SMPacket::a, owner->getReceivedStanzaCount()));
}

void StreamManagementExtention::_receivedSMAnswer(const SMPacket& packet)
{
    if (packet.getType() == SMPacket::a)
        emit receivedSMAnswer(packet.getH());
}
