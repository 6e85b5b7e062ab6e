#include "model/messagereply.h"

#include <algorithm>

void MessageReply::addReplyMessage(const Message& message)
{
    replyMessages.insert(message.getMessageId(), message);
}

bool MessageReply::getReplyMessage(const QString& messageId, Message* out) const
{
    const auto it = replyMessages.constFind(messageId);
    if (it == replyMessages.constEnd())
        return false;
    if (out)
        *out = it.value();
    return true;
}

QList<Message> MessageReply::sortMessages(const QList<Message>& messages)
{
    QList<Message> sorted;
    sorted.reserve(messages.size());
    for (auto it = messages.crbegin(); it != messages.crend(); ++it)
        sorted.append(*it);
    std::stable_sort(sorted.begin(), sorted.end(), [](const Message& a, const Message& b) {
        return a.getSendTimeInGMT() > b.getSendTimeInGMT();
    });
    return sorted;
}

QList<Message> MessageReply::getMsgsOldestFirst() const
{
    if (order == OldestFirst)
        return msgs;
    QList<Message> turned;
    turned.reserve(msgs.size());
    for (auto it = msgs.crbegin(); it != msgs.crend(); ++it)
        turned.append(*it);
    return turned;
}

void MessageReply::sortAndSetMessages(const QList<Message>& messages)
{
    order = NewestFirst;
    const QList<Message> sorted = sortMessages(messages);
    if (request.getNumber() == 0)
        request.setNumber(sorted.size());
    msgs = request.getNumber() < 0 ? QList<Message>() : sorted.mid(0, request.getNumber());
}
