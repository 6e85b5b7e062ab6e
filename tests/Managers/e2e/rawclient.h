#ifndef RAWCLIENT_H
#define RAWCLIENT_H

#include <QJsonObject>
#include <QString>
#include <QXmppClient.h>
#include <QXmppMessage.h>

class QXmppMucManager;
class QXmppMucRoom;

// A chat client of its own for an account of the chat server, as a peer or
// a stranger uses one, outside any program of ours.
class RawClient
{
public:
    // Signs in and waits (up to 20 s) until the server took it.
    explicit RawClient(const QXmppConfiguration& config);
    bool isConnected() const { return client.isConnected(); }

    // Enters a room under a nick name; true once the room has let it in.
    bool enter(const QString& roomJid, const QString& nick);
    void leave();
    // Its presence in the room it entered, with a status text.
    void setRoomStatus(const QString& status);

    // A message of our form: its kind and fields as extra bodies.
    void send(const QString& to, QXmppMessage::Type type, const QString& text,
              const QJsonObject& fields);

    QXmppClient client;
    QXmppMucManager* muc;
    QXmppMucRoom* room = nullptr;
};

#endif // RAWCLIENT_H
