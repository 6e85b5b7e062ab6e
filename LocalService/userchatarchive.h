#ifndef USERCHATARCHIVE_H
#define USERCHATARCHIVE_H

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

class QDomElement;
class ServiceStore;

// The history of every one-to-one conversation, kept as the service keeps a
// group's: the chat server hands the room keeper's account a copy of each
// message one account of the domain sends another (ChatCopyModule), wrapped
// and sent from the server's own address, so no client can pass a copy off as
// another's; the sender is the address the server routed the message from.
// Each message is one record of the store, written (and synced) as it comes,
// in the order it came; a page is read back from the record before a given
// message. Control messages are not history and are not kept; an edit by a
// message's author changes the kept message's text and marks it edited.
class UserChatArchive
{
public:
    UserChatArchive(ServiceStore* store, const QString& domain);

    enum class Recorded
    {
        // Kept now, or before (a copy given again is not doubled).
        Kept,
        // Nothing of it to keep: not a copy the chat server sent, not
        // history (a control message), or an edit of no kept message.
        Passed,
        // It could not be written: it is to be given again.
        Failed
    };
    // A copy the chat server sent.
    Recorded record(const QDomElement& copy, qint64 nowMs);
    // Whether the message id is kept in user's conversation with peer.
    bool contains(const QString& user, const QString& peer, const QString& id) const;
    // Up to count messages of user's conversation with peer, before the
    // message beforeId (the newest when empty; none when that message is not
    // kept in the conversation: contains() tells it from the chat's first
    // message), oldest first, each in the archive form the
    // program reads: "F" the sender's address, "I" its id, "B" its text, "M"
    // its other fields, "S" and "MS" its state.
    QJsonArray page(const QString& user, const QString& peer, const QString& beforeId,
                    int count) const;

private:
    static QString conversation(const QString& a, const QString& b);
    // An edit of a kept message of the conversation, by the message's author.
    Recorded applyEdit(const QString& pair, const QString& author, const QJsonObject& fields);

    ServiceStore* store;
    QString domain;
};

#endif // USERCHATARCHIVE_H
