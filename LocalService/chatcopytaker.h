#ifndef CHATCOPYTAKER_H
#define CHATCOPYTAKER_H

#include <QObject>
#include <QString>
#include <QTimer>

class QDomElement;
class QXmppClient;
class ServiceStore;

// Takes the one-to-one copies the chat server hands the keeper's account
// (ChatCopyModule) into the service's archive (UserChatArchive), and tells
// the server each one it stored or had no use for, so that the server
// forgets it. A copy that cannot be stored (the disk is full) stays with the
// server, and so does every later one until it is stored, so that no copy is
// stored before an earlier one; the taker asks for the kept copies again
// (after a second at first, then less often, a minute at most) until the
// first of them is stored, so that what the disk refused comes back within
// the same session, in the order it came.
class ChatCopyTaker : public QObject
{
    Q_OBJECT
public:
    ChatCopyTaker(QXmppClient* client, ServiceStore* store, QObject* parent = nullptr);

    void setDomain(const QString& domain) { this->domain = domain; }
    // Asks for every copy the server keeps, oldest first, and for the new
    // ones as they come; at the start of each session.
    void ask();
    // A stanza of the keeper's stream; true when it was a copy.
    bool take(const QDomElement& element);

private:
    void askAgain();
    void tellStored(const QString& key);

    QXmppClient* client;
    ServiceStore* store;
    QString domain;
    QTimer retry;
    // The number of the first copy not stored (-1: none), whether it came
    // again since the last ask, and the least later copy held back since then.
    qint64 firstUnstored = -1;
    bool firstCameAgain = false;
    qint64 leastHeldBack = -1;
};

#endif // CHATCOPYTAKER_H
