// XMPPManager: the user's one-to-one messages wait for their recipient's
// confirmation (a delivery receipt or a seen) after the server took them,
// and go again, with the same id, when he was seen active and still has
// not confirmed them; a group's messages wait for their room to hand them
// back, and go again when the room, entered again, has not; the server's
// refusals of messages no longer in flight.

#include "Managers/XMPP/stanzarefusal.h"
#include "Managers/XMPP/xmppmanager.h"
#include "foundation/simpleqtlogger.h"

#include <QDateTime>

#include <climits>

namespace {

// The presences a server hands out right after the user signs in tell of
// contacts who were there already, not of one coming back.
const int kSignInPresencesMs = 5000;

} // namespace

bool XMPPManager::isConfirmedByRoom(const Message& msg)
{
    // What the user writes in a group: its texts and their edits. The
    // group's notices are the service's business, and a member leaving is
    // no longer in the room to see it.
    return msg.getMajorType() == MessageBase::MsgMajorType_GroupChat ||
           (msg.getMajorType() == MessageBase::MsgMajorType_ControlMessage &&
            msg.getMinorType() == MessageBase::MsgMinorType_EditMessage &&
            msg.getGroupControlMessage());
}

void XMPPManager::awaitConfirmation(const Message& msg)
{
    // The user's other devices take a message to his own account without
    // a receipt: nothing would confirm it.
    if ((msg.getMajorType() != MessageBase::MsgMajorType_SimpleChat && !isConfirmedByRoom(msg)) ||
        msg.getChatId().isEmpty() || msg.getChatId() == getUserName())
        return;
    if (!unconfirmed.add(msg, QDateTime::currentMSecsSinceEpoch()))
        L_WARN(QStringLiteral("XMPPManager::awaitConfirmation | %1 waits in memory only")
                   .arg(msg.getMessageId()));
}

void XMPPManager::roomEcho(const Message& msg)
{
    // A room hands every message it takes to each occupant, its sender
    // among them, and keeps it in its history: the group's copy of an own
    // message, under its id, confirms it.
    if (msg.getMessageId().isEmpty())
        return;
    // Only a message that waited for its room: the id of one written in
    // another conversation, or long confirmed, says nothing new.
    if (!unconfirmed.confirm(msg.getChatId(), {msg.getMessageId()}).isEmpty())
        emit messageHandedBack(msg.getChatId(), msg.getMessageId());
}

void XMPPManager::noteArrival(const Message& msg)
{
    const QString sender = msg.getUserId();
    if (sender == getUserName())
        roomEcho(msg);
    if (sender.isEmpty() || sender == getUserName())
        return;
    if (msg.getMajorType() == MessageBase::MsgMajorType_ControlMessage &&
        msg.getMinorType() == MessageBase::MsgMinorType_Seen) {
        const SeenMessage seen = msg.getSeenMessage();
        QStringList ids = seen.getMessageIds();
        ids.append(seen.getMessageId());
        unconfirmed.confirm(sender, ids);
    }
    // Room messages tell of the member as well, when he is also a contact.
    peerActive(sender);
}

void XMPPManager::contactSeen(const QString& userId, int seconds, bool online)
{
    if (!online || seconds != 0)
        return;
    if (QDateTime::currentMSecsSinceEpoch() - connectedAt < kSignInPresencesMs)
        return;
    peerActive(userId);
}

void XMPPManager::roomEnteredAgain(const QString& roomId)
{
    // What the room did not hand back by the time its history is in, goes
    // again: it lost what came while it went away, or the history no longer
    // reaches back to it. Receivers keep each id once.
    peerActive(roomId);
}

void XMPPManager::peerActive(const QString& userId)
{
    if (userId.isEmpty() || !unconfirmed.awaits(userId))
        return;
    // A later sign while a look is pending covers what was written since
    // the first one.
    const bool pending = confirmChecks.contains(userId);
    confirmChecks.insert(userId, QDateTime::currentMSecsSinceEpoch());
    if (!pending)
        scheduleConfirmCheck(userId, confirmWaitMs);
}

void XMPPManager::scheduleConfirmCheck(const QString& userId, qint64 msecs)
{
    // Precise: a coarse timer may fire a twentieth of the wait early.
    QTimer::singleShot(int(qBound<qint64>(1, msecs, INT_MAX)), Qt::PreciseTimer, this,
                       [this, userId] { resendUnconfirmed(userId, confirmChecks.take(userId)); });
}

void XMPPManager::resendUnconfirmed(const QString& userId, qint64 signAt)
{
    if (stopped)
        return;
    if (client.state() != QXmppClient::ConnectedState) {
        // The peer was active, and no later sign of him may come: looked at
        // again once the stream is back.
        checksWhileDown.insert(userId, qMax(signAt, checksWhileDown.value(userId)));
        return;
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // A sign that came right after a message was written is looked at
    // before that message's own wait is over: it goes when it is, not only
    // at a next sign, which may never come (a room is entered once a start).
    const qint64 nextDue = unconfirmed.nextDue(userId, now, signAt, confirmWaitMs);
    const QList<Message> due = unconfirmed.due(userId, now, confirmWaitMs);
    int sent = 0;
    for (const Message& message : due) {
        if (holdsMessage(message.getMessageId()))
            continue;
        Message again = message;
        if (sendMessage(&again))
            ++sent;
    }
    L_DEBUG(QStringLiteral("XMPPManager::resendUnconfirmed | %1: %2 due, %3 sent, next look %4")
                .arg(userId)
                .arg(due.size())
                .arg(sent)
                .arg(nextDue > 0 ? QStringLiteral("in %1 ms").arg(nextDue - now)
                                 : QStringLiteral("at a next sign")));
    if (sent > 0)
        L_INFO(QStringLiteral("XMPPManager::resendUnconfirmed | %1 unconfirmed messages to %2 go "
                              "again")
                   .arg(sent)
                   .arg(userId));
    if (nextDue > 0 && !confirmChecks.contains(userId)) {
        confirmChecks.insert(userId, signAt);
        scheduleConfirmCheck(userId, nextDue - now);
    }
}

void XMPPManager::stanzaRefused(const QString& from, const QString& id, int failure)
{
    Message message;
    if (!unconfirmed.find(id, &message) ||
        !StanzaRefusal::concerns(message, from, client.configuration().domain()))
        return;
    // Taken by the server and refused after: an answer like a refusal in
    // flight, for a one-to-one message as for a group's. Its store keeps a
    // message its recipient has as it is.
    L_WARN(QStringLiteral("XMPPManager::stanzaRefused | %1 refused after it was taken (%2), not "
                          "sent again")
               .arg(id)
               .arg(failure));
    unconfirmed.remove(id);
    dropQueued(id);
    emit messageRefused(message, failure);
}
