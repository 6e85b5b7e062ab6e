#ifndef ROUNDTRIP_H
#define ROUNDTRIP_H

// Waiting for what a chat-server client has written to have had its effect,
// without waiting a fixed time: the server keeps the order of a stream.

#include <QTest>
#include <QXmppClient.h>
#include <QXmppMessage.h>

// A plain message from client to itself has come back: the server has
// handled everything the client wrote before it, and the client has read
// everything the server wrote to it before.
inline bool roundTrip(QXmppClient* client)
{
    static int markers = 0;
    QXmppMessage marker(QString(), client->configuration().jid(), QStringLiteral("marker"));
    marker.setId(QStringLiteral("marker-%1").arg(++markers));
    bool back = false;
    const QMetaObject::Connection heard =
        QObject::connect(client, &QXmppClient::messageReceived,
                         [&](const QXmppMessage& m) { back = back || m.id() == marker.id(); });
    const bool done = client->sendPacket(marker) && QTest::qWaitFor([&] { return back; }, 10000);
    QObject::disconnect(heard);
    return done;
}

// What from wrote so far has reached to (and whatever the server answered
// from): a copy sent again before now has come if it ever will.
inline bool passedThrough(QXmppClient* from, QXmppClient* to)
{
    return roundTrip(from) && roundTrip(to);
}

#endif // ROUNDTRIP_H
