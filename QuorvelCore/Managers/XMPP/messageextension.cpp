#include "Managers/XMPP/messageextension.h"

#include "Managers/XMPP/messagestanza.h"
#include "Managers/XMPP/mucextention.h"
#include "Managers/XMPP/quorvelxmppmessage.h"
#include "foundation/simpleqtlogger.h"
#include "model/groupnoticekind.h"

#include <QDomElement>
#include <QXmppUtils.h>

namespace {
const QLatin1String kClientNamespace("jabber:client");
} // namespace

bool MessageExtension::handleStanza(const QDomElement& element)
{
    // Where the stream's gate reads the messages, those that reach the
    // stream are the ones it found not to be ours.
    if (readsAtGate || element.tagName() != QLatin1String("message"))
        return false;
    MessageStanza read;
    QuorvelXMPPMessage stanza;
    if (!MessageStanza::read(element, &read) || !stanza.parseStanza(read))
        return false;
    handle(stanza, read.isDelayed());
    return true;
}

bool MessageExtension::readStanza(const QByteArray& streamHeader, const QByteArray& text)
{
    MessageStanza read;
    QuorvelXMPPMessage stanza;
    if (!MessageStanza::read(text, &read, streamHeader) ||
        read.namespaceUri() != kClientNamespace || !stanza.parseStanza(read))
        return false;
    taken = stanza;
    takenDelayed = read.isDelayed();
    hasTaken = true;
    return true;
}

void MessageExtension::handleTaken()
{
    if (!hasTaken)
        return;
    hasTaken = false;
    const QuorvelXMPPMessage stanza = taken;
    taken = QuorvelXMPPMessage();
    handle(stanza, takenDelayed);
}

void MessageExtension::handle(const QuorvelXMPPMessage& stanza, bool delayed)
{
    Message message = stanza.getMessage();
    if (stanza.isFromRoom()) {
        // Taken here whatever the outcome, so nothing else acts on a room
        // message that is not tied to an account.
        switch (bindRoomAuthor(stanza.from(), delayed, &message)) {
        case RoomMessage::Dropped:
            return;
        case RoomMessage::Replayed:
        case RoomMessage::Hint:
            emit receivedRoomHistory(message);
            return;
        case RoomMessage::Live:
            break;
        }
    }
    emit ReceiveQuorvelMessage(message);
}

MessageExtension::RoomMessage MessageExtension::bindRoomAuthor(const QString& occupant,
                                                               bool delayed, Message* message)
{
    const QString roomAddress = QXmppUtils::jidToBareJid(occupant);
    if (!rooms || !rooms->isKnown(roomAddress)) {
        L_WARN(QStringLiteral("MessageExtension | dropped a message of a room we are not in: ") +
               roomAddress.left(120));
        return RoomMessage::Dropped;
    }
    if (delayed) {
        // The nick name may have been anyone's when it was said.
        message->setUserId(QString());
        return RoomMessage::Replayed;
    }
    MUCExtention::Occupant sender;
    const QString realAddress = rooms->occupant(occupant, &sender) ? sender.account : QString();
    const QString author = QXmppUtils::jidToUser(realAddress);
    const QString nick = QXmppUtils::jidToResource(occupant);
    if (author.isEmpty()) {
        L_WARN(QStringLiteral("MessageExtension | dropped a room message whose sender's account "
                              "the room does not show: ") +
               occupant.left(160));
        return RoomMessage::Dropped;
    }
    // Every program enters a room under its own address; another nick name
    // is someone passing for another member.
    if (nick != QXmppUtils::jidToBareJid(realAddress) ||
        QXmppUtils::jidToDomain(realAddress) != QuorvelXMPPMessage::chatDomain()) {
        L_WARN(QStringLiteral("MessageExtension | dropped a room message under the nick name ") +
               nick.left(80) + QStringLiteral(" sent by ") + realAddress.left(120));
        return RoomMessage::Dropped;
    }
    message->setUserId(author);
    // Only the service, which owns every group's room, tells what became of
    // the group; a member saying so is a reason to ask it.
    if (GroupNoticeKind::isNotice(*message) &&
        sender.affiliation != QXmppMucItem::OwnerAffiliation) {
        L_WARN(QStringLiteral("MessageExtension | a group notice of ") + author.left(80) +
               QStringLiteral(", who does not own the room, is taken as a hint"));
        return RoomMessage::Hint;
    }
    return RoomMessage::Live;
}
