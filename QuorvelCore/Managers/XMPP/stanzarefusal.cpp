#include "Managers/XMPP/stanzarefusal.h"

#include "Managers/XMPP/quorvelxmppmessage.h"
#include "model/message.h"

#include <QXmppUtils.h>

MessageBase::SendFailure StanzaRefusal::reasonOf(const QXmppStanza::Error& error)
{
    using E = QXmppStanza::Error;
    const QString text = error.text().toLower();
    if (text.contains(QLatin1String("too large")) || text.contains(QLatin1String("too big")) ||
        text.contains(QLatin1String("too long")) || text.contains(QLatin1String("size")))
        return MessageBase::SendFailure_TooLarge;
    switch (error.condition()) {
    case E::ServiceUnavailable:
    case E::RecipientUnavailable:
    case E::ItemNotFound:
    case E::RemoteServerNotFound:
    case E::RemoteServerTimeout:
    case E::Gone:
    case E::Redirect:
        return MessageBase::SendFailure_Unreachable;
    case E::Forbidden:
    case E::NotAllowed:
    case E::NotAuthorized:
    case E::RegistrationRequired:
    case E::SubscriptionRequired:
        return MessageBase::SendFailure_NotAllowed;
    case E::PolicyViolation:
    case E::ResourceConstraint:
        // A server that limits its users' rate says so with one of these,
        // usually asking to wait; one that stores no more for the recipient
        // does not ask to wait.
        return error.type() == E::Wait ? MessageBase::SendFailure_TooFast
                                       : MessageBase::SendFailure_Unreachable;
    default:
        break;
    }
    return error.type() == E::Wait ? MessageBase::SendFailure_TooFast
                                   : MessageBase::SendFailure_Refused;
}

bool StanzaRefusal::concerns(const Message& message, const QString& from,
                             const QString& serverDomain)
{
    const QString bare = QXmppUtils::jidToBareJid(from);
    if (bare.isEmpty() || bare == serverDomain)
        return true;
    const QuorvelXMPPMessage stanza(message, QString());
    if (stanza.to().isEmpty() || bare != QXmppUtils::jidToBareJid(stanza.to()))
        return false;
    // A room answers for itself from its own address; an address with a
    // nickname is one of its occupants, whom the room lets write to us but
    // who has no say over what the room takes.
    return stanza.type() == QXmppMessage::Chat || QXmppUtils::jidToResource(from).isEmpty();
}

QString StanzaRefusal::describe(const QXmppStanza::Error& error)
{
    QString line =
        QStringLiteral("condition %1, type %2").arg(int(error.condition())).arg(int(error.type()));
    if (!error.text().isEmpty())
        line += QStringLiteral(": ") + error.text().left(200);
    return line;
}
