#include "rawclient.h"

#include "Managers/XMPP/streamreadgate.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>
#include <QXmppElement.h>
#include <QXmppMucManager.h>
#include <QXmppOutgoingClient.h>
#include <QXmppPresence.h>

RawClient::RawClient(const QXmppConfiguration& config) : muc(new QXmppMucManager)
{
    client.addExtension(muc);
    // Large stanzas of the server's are parsed once, not again on each read.
    new StreamReadGate(client.findChild<QXmppOutgoingClient*>());
    QSignalSpy connected(&client, &QXmppClient::connected);
    client.connectToServer(config);
    connected.wait(20000);
}

bool RawClient::enter(const QString& roomJid, const QString& nick)
{
    room = muc->addRoom(roomJid);
    room->setNickName(nick);
    QSignalSpy joined(room, &QXmppMucRoom::joined);
    // A refusal is an error presence from the room.
    bool refused = false;
    const auto watch = QObject::connect(
        &client, &QXmppClient::presenceReceived, [&refused, roomJid](const QXmppPresence& p) {
            refused = refused || (p.type() == QXmppPresence::Error &&
                                  p.from().startsWith(roomJid + QLatin1Char('/')));
        });
    room->join();
    QElapsedTimer timer;
    timer.start();
    while (joined.isEmpty() && !refused && timer.elapsed() < 20000)
        QTest::qWait(50);
    QObject::disconnect(watch);
    return !joined.isEmpty();
}

void RawClient::leave()
{
    QSignalSpy left(room, &QXmppMucRoom::left);
    room->leave();
    left.wait(10000);
}

void RawClient::setRoomStatus(const QString& status)
{
    QXmppPresence presence(QXmppPresence::Available);
    presence.setTo(room->jid() + QLatin1Char('/') + room->nickName());
    presence.setStatusText(status);
    client.sendPacket(presence);
}

void RawClient::send(const QString& to, QXmppMessage::Type type, const QString& text,
                     const QJsonObject& fields)
{
    QXmppMessage message;
    message.setTo(to);
    message.setType(type);
    message.setId(QUuid::createUuid().toString(QUuid::WithoutBraces));
    message.setBody(text);
    QXmppElementList bodies;
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it) {
        QXmppElement body;
        body.setTagName(QStringLiteral("body"));
        body.setAttribute(QStringLiteral("xml:lang"), it.key());
        body.setValue(it.value().toString());
        bodies.append(body);
    }
    message.setExtensions(bodies);
    client.sendPacket(message);
}
