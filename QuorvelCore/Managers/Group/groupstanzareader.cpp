#include "Managers/Group/groupstanzareader.h"

#include "Managers/XMPP/messagestanza.h"
#include "foundation/htmlmanager.h"
#include "foundation/simpleqtlogger.h"
#include "model/messagekeys.h"

#include <QPair>
#include <QSet>

namespace {
const QLatin1String kMessages("Messages");
const QLatin1String kEncoded("MessagesBase64Encoded");
} // namespace

QString GroupStanzaReader::extractPlainId(const QString& address)
{
    return address.section(QLatin1Char('@'), 0, 0);
}

bool GroupStanzaReader::areMessagesEncoded(const QJsonObject& reply)
{
    return reply.value(kEncoded).toString() == QLatin1String("1");
}

QJsonArray GroupStanzaReader::getMessagesArray(const QJsonObject& reply)
{
    return reply.value(kMessages).toArray();
}

bool GroupStanzaReader::parseMessageTag(const MessageStanza& stanza, QJsonObject* object)
{
    const QString sender = extractPlainId(stanza.from());
    const QString group = extractPlainId(stanza.to());
    if (stanza.name() != QLatin1String("message") || !stanza.isGroupChat() || sender.isEmpty() ||
        group.isEmpty()) {
        L_WARN(QStringLiteral("GroupStanzaReader::parseMessageTag | not a group message stanza"));
        return false;
    }
    object->insert(MessageKeys::UserId, sender);
    object->insert(MessageKeys::From, group);
    object->insert(MessageKeys::MessageId, stanza.id());
    return true;
}

void GroupStanzaReader::parseBodyTags(const MessageStanza& stanza, QJsonObject* object)
{
    // Sender and group come from the stanza's addresses only.
    stanza.addBodyFields(object, {MessageKeys::UserId, MessageKeys::From, MessageKeys::UserName,
                                  MessageKeys::MessageUserName});
    if (object->contains(MessageKeys::MessageBody))
        object->insert(
            MessageKeys::MessageBody,
            HtmlManager::insertHtmlTags(object->value(MessageKeys::MessageBody).toString()));
}

bool GroupStanzaReader::parseWebserviceMessage(const QByteArray& stanza, Message* out)
{
    MessageStanza read;
    if (!MessageStanza::read(stanza, &read)) {
        L_WARN(QStringLiteral("GroupStanzaReader::parseWebserviceMessage | not one well-formed "
                              "element without a document type declaration"));
        return false;
    }
    QJsonObject object;
    if (!parseMessageTag(read, &object))
        return false;
    parseBodyTags(read, &object);
    Message message;
    if (!message.fromJson(object) || message.getChatId().isEmpty())
        return false;
    *out = message;
    return true;
}

QList<Message> GroupStanzaReader::readReply(const QJsonObject& reply, MessageBase::MsgState state)
{
    return extractMessages(getMessagesArray(reply), areMessagesEncoded(reply), state);
}

QList<Message> GroupStanzaReader::extractMessages(const QJsonArray& array, bool encoded,
                                                  MessageBase::MsgState state)
{
    QList<Message> messages;
    // Senders choose their messages' ids: a member who sends another's id
    // again (with an earlier time, say) would otherwise take the place of
    // that message once the answer is ordered by time. The service's record
    // holds what was said first first.
    QSet<QPair<QString, QString>> read;
    for (const QJsonValue& value : array) {
        QByteArray stanza = value.toString().toUtf8();
        if (encoded)
            stanza = QByteArray::fromBase64(stanza);
        Message message;
        if (!parseWebserviceMessage(stanza, &message))
            continue;
        const QPair<QString, QString> key(message.getChatId(), message.getMessageId());
        if (read.contains(key)) {
            L_WARN(QStringLiteral("GroupStanzaReader::extractMessages | skipped a later copy of %1 "
                                  "in %2 from %3")
                       .arg(message.getMessageId(), message.getChatId(), message.getUserId()));
            continue;
        }
        read.insert(key);
        message.setState(state);
        messages.append(message);
    }
    L_DEBUG(QStringLiteral("GroupStanzaReader::extractMessages | %1 of %2 read")
                .arg(messages.size())
                .arg(array.size()));
    return messages;
}
