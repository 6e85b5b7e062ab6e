// XMPPManager: the user's one-to-one messages wait for their recipient's
// confirmation (a delivery receipt or a seen) after the server took them,
// and go again, with the same id, when he was seen active and still has
// not confirmed them; the server's refusals of messages no longer in flight.

#include "Managers/XMPP/stanzarefusal.h"
#include "Managers/XMPP/xmppmanager.h"
#include "foundation/simpleqtlogger.h"

#include <QDateTime>

namespace {

// The presences a server hands out right after the user signs in tell of
// contacts who were there already, not of one coming back.
const int kSignInPresencesMs = 5000;

} // namespace

void XMPPManager::awaitConfirmation(const Message& msg)
{
    // The user's other devices take a message to his own account without
    // a receipt: nothing would confirm it.
    if (msg.getMajorType() != MessageBase::MsgMajorType_SimpleChat || msg.getChatId().isEmpty() ||
        msg.getChatId() == getUserName())
        return;
    if (!unconfirmed.add(msg, QDateTime::currentMSecsSinceEpoch()))
        L_WARN(QStringLiteral("XMPPManager::awaitConfirmation | %1 waits in memory only")
                   .arg(msg.getMessageId()));
}

void XMPPManager::noteArrival(const Message& msg)
{
    const QString sender = msg.getUserId();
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

void XMPPManager::peerActive(const QString& userId)
{
    if (userId.isEmpty() || confirmChecks.contains(userId) || !unconfirmed.awaits(userId))
        return;
    confirmChecks.insert(userId);
    QTimer::singleShot(confirmWaitMs, this, [this, userId] {
        confirmChecks.remove(userId);
        resendUnconfirmed(userId);
    });
}

void XMPPManager::resendUnconfirmed(const QString& userId)
{
    if (stopped || client.state() != QXmppClient::ConnectedState)
        return;
    const QList<Message> due =
        unconfirmed.due(userId, QDateTime::currentMSecsSinceEpoch(), confirmWaitMs);
    int sent = 0;
    for (const Message& message : due) {
        if (holdsMessage(message.getMessageId()))
            continue;
        Message again = message;
        if (sendMessage(&again))
            ++sent;
    }
    if (sent > 0)
        L_INFO(QStringLiteral("XMPPManager::resendUnconfirmed | %1 unconfirmed messages to %2 go "
                              "again")
                   .arg(sent)
                   .arg(userId));
}

void XMPPManager::stanzaRefused(const QString& from, const QString& id, int failure)
{
    Message message;
    if (!unconfirmed.find(id, &message) ||
        !StanzaRefusal::concerns(message, from, client.configuration().domain()))
        return;
    // Taken by the server and refused after: shown as it was taken, but not
    // sent again.
    L_WARN(QStringLiteral("XMPPManager::stanzaRefused | %1 refused after it was taken (%2), not "
                          "sent again")
               .arg(id)
               .arg(failure));
    unconfirmed.remove(id);
}
