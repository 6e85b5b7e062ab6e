#include "Managers/XMPP/quorvelxmppmessage.h"

#include "Managers/XMPP/messagestanza.h"
#include "foundation/serviceconfig.h"
#include "foundation/simpleqtlogger.h"
#include "model/groupnoticekind.h"

#include <QDomElement>
#include <QJsonObject>
#include <QXmppElement.h>
#include <QXmppUtils.h>

namespace {

QString beforeAt(const QString& address)
{
    return address.section(QLatin1Char('@'), 0, 0);
}

bool isRoomStanzaType(QXmppMessage::Type type)
{
    return type == QXmppMessage::GroupChat;
}

// Body fields that would name the author or the conversation: the stanza's
// addresses give them ("FROM" first).
const QStringList kAddressFields = {QStringLiteral("FROM"), QStringLiteral("USER_ID"),
                                    QStringLiteral("CHANNEL_ID")};

// A one-to-one stanza carries a one-to-one or a control message other than a
// group notice, a room stanza a group or a control message; channel posts, the edits of channel
// posts, the news of a member's place in a channel and of a channel's new
// details come only from the service's own channel account.
bool isKindAllowed(const QString& majorType, const QString& minorType, bool roomMessage,
                   bool fromChannels)
{
    const MessageBase::MsgMajorType major = MessageBase::toMsgMajorType(majorType);
    const MessageBase::MsgMinorType minor = MessageBase::toMsgMinorType(minorType);
    const bool channelControl = major == MessageBase::MsgMajorType_ControlMessage &&
                                (minor == MessageBase::MsgMinorType_ChannelMessageEdited ||
                                 minor == MessageBase::MsgMinorType_ChannelMembershipAdd ||
                                 minor == MessageBase::MsgMinorType_ChannelMembershipRemove ||
                                 minor == MessageBase::MsgMinorType_ChannelMembershipChangeRole ||
                                 minor == MessageBase::MsgMinorType_ChannelChangeMetadata);
    if (fromChannels)
        return major == MessageBase::MsgMajorType_ChannelChat ||
               major == MessageBase::MsgMajorType_ChannelChatReply || channelControl;
    // What became of a group is told in its room, never one-to-one.
    if (major == MessageBase::MsgMajorType_ControlMessage)
        return !channelControl && (roomMessage || !GroupNoticeKind::isNoticeKind(major, minor));
    return major == (roomMessage ? MessageBase::MsgMajorType_GroupChat
                                 : MessageBase::MsgMajorType_SimpleChat);
}

} // namespace

QuorvelXMPPMessage::QuorvelXMPPMessage(const QString& from, const QString& to, const QString& body,
                                       const QString& thread)
    : QXmppMessage(from, to, body, thread)
{
}

void QuorvelXMPPMessage::setToString()
{
    const QXmppMessage::Type type = getMessageXmppType(message);
    setType(type);
    if (type == QXmppMessage::Chat)
        setTo(userAddress(message.getChatId(), chatDomain()));
    else if (isRoomStanzaType(type))
        setTo(roomAddress(message.getChatId(), chatDomain()));
}

void QuorvelXMPPMessage::setFromString(const QString& resource)
{
    setFrom(userAddress(message.getUserId(), chatDomain()) + QLatin1Char('/') + resource);
}

QuorvelXMPPMessage::QuorvelXMPPMessage(const Message& source, const QString& resource)
    : message(source)
{
    setToString();
    setFromString(resource);
    setBody(message.getMessageBody().isEmpty() ? QStringLiteral(" ") : message.getMessageBody());
    setId(message.getMessageId());
    const bool control = message.getMajorType() == MessageBase::MsgMajorType_ControlMessage;
    setReceiptRequested(!control ||
                        message.getMinorType() == MessageBase::MsgMinorType_EditMessage);
    setLang(QStringLiteral("en"));
    setMessageExtentions();
}

QXmppMessage::Type QuorvelXMPPMessage::getMessageXmppType(const Message& message)
{
    switch (message.getMajorType()) {
    case MessageBase::MsgMajorType_SimpleChat:
        return QXmppMessage::Chat;
    case MessageBase::MsgMajorType_GroupChat:
        return QXmppMessage::GroupChat;
    case MessageBase::MsgMajorType_ControlMessage:
        switch (message.getMinorType()) {
        case MessageBase::MsgMinorType_Seen:
        case MessageBase::MsgMinorType_GroupInvitation:
        case MessageBase::MsgMinorType_UpdateConversationMuteStatus:
            return QXmppMessage::Chat;
        case MessageBase::MsgMinorType_GroupLeave:
        case MessageBase::MsgMinorType_GroupRemove:
        case MessageBase::MsgMinorType_GroupJoin:
        case MessageBase::MsgMinorType_GroupChangeRole:
        case MessageBase::MsgMinorType_GroupChangeMetadata:
        case MessageBase::MsgMinorType_GroupCreated:
            return QXmppMessage::GroupChat;
        case MessageBase::MsgMinorType_EditMessage:
            return message.getGroupControlMessage() ? QXmppMessage::GroupChat : QXmppMessage::Chat;
        default:
            return QXmppMessage::Normal;
        }
    default:
        return QXmppMessage::Normal;
    }
}

QString QuorvelXMPPMessage::userAddress(const QString& userId, const QString& domain)
{
    return userId + QLatin1Char('@') + domain;
}

QString QuorvelXMPPMessage::roomAddress(const QString& roomId, const QString& domain)
{
    return roomId + QStringLiteral("@conference.") + domain;
}

bool QuorvelXMPPMessage::isRoomAddress(const QString& address)
{
    return isRoomAddress(address, chatDomain());
}

bool QuorvelXMPPMessage::isRoomAddress(const QString& address, const QString& domain)
{
    const QString bare = QXmppUtils::jidToBareJid(address);
    return !QXmppUtils::jidToUser(bare).isEmpty() &&
           QXmppUtils::jidToDomain(bare) == QStringLiteral("conference.") + domain;
}

QString QuorvelXMPPMessage::channelAccount()
{
    return QStringLiteral("channels");
}

QString QuorvelXMPPMessage::chatDomain()
{
    return ServiceConfig::chatDomain();
}

void QuorvelXMPPMessage::setMessageExtentions()
{
    QJsonObject params = message.getMessageParams();
    const auto major = message.getMajorType();
    if (major == MessageBase::MsgMajorType_GroupChat ||
        major == MessageBase::MsgMajorType_ControlMessage) {
        params.remove(QStringLiteral("USER_ID"));
        params.remove(QStringLiteral("USERNAME"));
    }
    QXmppElementList fields;
    for (auto it = params.constBegin(); it != params.constEnd(); ++it) {
        QXmppElement field;
        field.setTagName(QStringLiteral("body"));
        const QString key = it.key() == QLatin1String("SECONDARY_MESSAGE_ID")
                                ? QStringLiteral("MESSAGE_ID")
                                : it.key();
        field.setAttribute(QStringLiteral("xml:lang"), key);
        field.setValue(it.value().toVariant().toString());
        fields.append(field);
    }
    setExtensions(fields);
}

bool QuorvelXMPPMessage::parseElement(const QDomElement& element)
{
    MessageStanza stanza;
    return MessageStanza::read(element, &stanza) && parseStanza(stanza);
}

bool QuorvelXMPPMessage::parseStanza(const MessageStanza& stanza)
{
    if (stanza.name() != QLatin1String("message") || stanza.isError())
        return false;
    setFrom(stanza.from());
    setTo(stanza.to());
    setId(stanza.id());
    setType(stanza.isGroupChat() ? QXmppMessage::GroupChat : QXmppMessage::Chat);
    const QString sender = stanza.from();
    // A room's stanza by its bare address only: a resource that looks like a
    // room address is still the sending account's.
    // Read once: it is the program's setting, looked up each time.
    const QString domain = chatDomain();
    const bool roomMessage = isRoomAddress(sender, domain);
    fromRoom = roomMessage;
    if (roomMessage && !stanza.isGroupChat()) {
        // Rooms carry our messages to everyone; private room messages are not ours.
        L_DEBUG(QStringLiteral("QuorvelXMPPMessage::parseStanza | not a room message: ") +
                stanza.id().left(80));
        return false;
    }
    if (!roomMessage && QXmppUtils::jidToDomain(sender) != domain) {
        // Accounts are ours only on our own domain.
        L_WARN(QStringLiteral("QuorvelXMPPMessage::parseStanza | refused a stanza from another "
                              "domain, id ") +
               stanza.id().left(80));
        return false;
    }
    // The service stamps a channel post's channel and author itself.
    const bool fromChannels = !roomMessage && QXmppUtils::jidToBareJid(sender) ==
                                                  channelAccount() + QLatin1Char('@') + domain;

    QJsonObject object;
    object.insert(QStringLiteral("FROM"), beforeAt(sender));
    object.insert(QStringLiteral("MESSAGE_USERNAME"), beforeAt(stanza.to()));
    if (!roomMessage) {
        object.insert(QStringLiteral("USER_ID"), QXmppUtils::jidToUser(sender));
    } else {
        // The nick name, until the author is bound to the occupant's real
        // account.
        const QString nick = QXmppUtils::jidToResource(sender);
        if (nick.isEmpty())
            return false;
        object.insert(QStringLiteral("USER_ID"), beforeAt(nick));
    }
    message.setChatId(beforeAt(sender));
    object.insert(QStringLiteral("MESSAGE_ID"), stanza.id());
    // Who sent it and whose chat it is come from the server-stamped address
    // only (the service's channel account names the channel and author).
    stanza.addBodyFields(&object,
                         fromChannels ? QStringList(kAddressFields.first()) : kAddressFields);
    if (!isKindAllowed(object.value(QStringLiteral("MAJOR_TYPE")).toString(),
                       object.value(QStringLiteral("MINOR_TYPE")).toString(), roomMessage,
                       fromChannels)) {
        L_WARN(QStringLiteral("QuorvelXMPPMessage::parseStanza | refused a ") +
               (roomMessage ? QStringLiteral("room") : QStringLiteral("one-to-one")) +
               QStringLiteral(" stanza of kind ") +
               object.value(QStringLiteral("MAJOR_TYPE")).toString().left(40) +
               QStringLiteral(", id ") + stanza.id().left(80));
        return false;
    }
    return message.fromJson(object);
}
