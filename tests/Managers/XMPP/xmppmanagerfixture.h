#ifndef XMPPMANAGERFIXTURE_H
#define XMPPMANAGERFIXTURE_H

// What the XMPP manager's tests share: the "Salam" entry of a chat server on
// loopback and its answer, a one-to-one text as the window hands it over, and the ids of
// the messages a signal carried.

#include "Managers/XMPP/xmppmanager.h"
#include "model/message.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QStringList>

namespace xmppmanagertest {

inline QJsonObject serverEntry(const QString& host, int port, const QString& user)
{
    return QJsonObject{{"ServerAddress", host},
                       {"PortNo", QString::number(port)},
                       {"Hostname", "localhost"},
                       {"Username", user},
                       {"Password", QStringLiteral("pw-") + user},
                       {"Application", "chat"}};
}

inline Message textTo(const QString& peer, const QString& body)
{
    return Message(MessageBase::MsgMajorType_SimpleChat, QString(), peer, body);
}

inline QStringList idsOf(const QSignalSpy& spy)
{
    QStringList ids;
    for (const QList<QVariant>& call : spy)
        ids.append(call.at(0).value<Message>().getMessageId());
    return ids;
}

// Answers every "Salam" request of the manager with the given servers.
inline void answerSalam(XMPPManager* manager, const QJsonArray& servers)
{
    QObject::connect(
        manager, &XMPPManager::start, manager,
        [manager, servers](Procedure procedure, QHash<QString, QJsonValue>) {
            if (procedure == PROC_Salam)
                manager->processReply(PROC_Salam, QJsonObject{{"Servers", servers}});
        },
        Qt::QueuedConnection);
}

} // namespace xmppmanagertest

#endif // XMPPMANAGERFIXTURE_H
