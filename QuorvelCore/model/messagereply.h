#ifndef MESSAGEREPLY_H
#define MESSAGEREPLY_H

#include "foundation/quorvelcore_export.h"
#include "model/message.h"
#include "model/messagerequest.h"

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QString>

// The answer to a MessageRequest: a page of messages with the messages that
// the page's replies refer to. The page says which way it runs; messages of
// one moment keep the order they were stored in, in either direction.
class QUORVELCORE_EXPORT MessageReply
{
public:
    enum Order
    {
        NewestFirst,
        OldestFirst
    };

    MessageReply() = default;
    MessageReply(const MessageReply& other) = default;
    MessageReply& operator=(const MessageReply& other) = default;

    // Takes every field of other, the type included.
    void setAll(const MessageReply& other) { *this = other; }

    void addReplyMessage(const Message& message);
    bool getReplyMessage(const QString& messageId, Message* out) const;

    // Ordered by send time, newest first; of one moment, the later in the
    // list (which runs as the messages came) goes first.
    static QList<Message> sortMessages(const QList<Message>& messages);
    // The ordering step of sortMessages: the indices of times, latest time
    // first; of one time, the higher index first.
    static QList<int> sortTimes(const QHash<int, qint64>& times);
    // Sorts as sortMessages; a request number of 0 becomes the number of
    // messages; keeps the newest number messages, newest first.
    void sortAndSetMessages(const QList<Message>& messages);

    MessageBase::MsgMajorType getType() const { return type; }
    void setType(MessageBase::MsgMajorType value) { type = value; }
    MessageRequest getRequest() const { return request; }
    void setRequest(const MessageRequest& value) { request = value; }
    QList<Message> getMsgs() const { return msgs; }
    void setMsgs(const QList<Message>& value) { msgs = value; }
    Order getOrder() const { return order; }
    void setOrder(Order value) { order = value; }
    // The page from its oldest message to its newest, whichever way it runs.
    QList<Message> getMsgsOldestFirst() const;
    QHash<QString, Message> getReplyMessages() const { return replyMessages; }

private:
    MessageBase::MsgMajorType type = MessageBase::MsgMajorType_None;
    MessageRequest request;
    QList<Message> msgs;
    Order order = NewestFirst;
    QHash<QString, Message> replyMessages;
};

Q_DECLARE_METATYPE(MessageReply)

#endif // MESSAGEREPLY_H
