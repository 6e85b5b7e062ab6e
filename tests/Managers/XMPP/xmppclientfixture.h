#ifndef XMPPCLIENTFIXTURE_H
#define XMPPCLIENTFIXTURE_H

// What the chat-server client's tests share: a prosody on loopback with
// alice, bob and carol, signing in, waiting until stream management is on,
// and the messages the clients pass.

#include "Managers/XMPP/quorvelxmppclient.h"
#include "model/message.h"
#include "prosodyserver.h"
#include "roundtrip.h"
#include "testcertificates.h"

#include <QSignalSpy>
#include <QTest>
#include <QXmppLogger.h>
#include <QXmppMessage.h>
#include <QXmppPresence.h>

#include <memory>

namespace xmpptest {

using ClientPtr = std::unique_ptr<QuorvelXMPPClient>;

Message textMessage(const QString& from, const QString& to, const QString& body)
{
    Message m(MessageBase::MsgMajorType_SimpleChat, from, to, body);
    m.generateMessageId();
    return m;
}

QList<Message> messagesOf(const QSignalSpy& spy)
{
    QList<Message> result;
    for (const QList<QVariant>& call : spy)
        result.append(call.at(0).value<Message>());
    return result;
}

int countWithId(const QSignalSpy& spy, const QString& id)
{
    int n = 0;
    for (const Message& m : messagesOf(spy))
        n += m.getMessageId() == id ? 1 : 0;
    return n;
}

// Answers each arriving message with a delivery receipt to the sender's
// account, as the XMPP manager above the client does.
void answerReceipts(QuorvelXMPPClient* client, const QString& domain)
{
    QObject::connect(client, &QuorvelXMPPClient::receivedQuorvel, client,
                     [client, domain](const Message& m) {
                         QXmppMessage receipt;
                         receipt.setTo(m.getChatId() + QLatin1Char('@') + domain);
                         receipt.setReceiptId(m.getMessageId());
                         client->sendPacket(receipt);
                     });
}

// Starts a chat server with alice, bob and carol (passwords "pw-" and the
// name); "" when it runs, otherwise why not.
inline QString startChatServer(std::unique_ptr<ProsodyServer>& server)
{
    qputenv("QUORVEL_CHAT_DOMAIN", "localhost");
    if (TestCertificates::trustSharedCa().isEmpty())
        return QStringLiteral("the test CA cannot be trusted");
    server = std::make_unique<ProsodyServer>();
    for (const char* user : {"alice", "bob", "carol"}) {
        if (!server->addUser(QLatin1String(user), QStringLiteral("pw-") + user))
            return server->errorString();
    }
    return server->start() ? QString() : server->errorString();
}

// A signed-in client of user on the server (null when signing in failed).
// With QUORVEL_XMPP_TRACE set, the stream is written to standard output.
inline ClientPtr login(ProsodyServer* server, const QString& user,
                       const QString& resource = QStringLiteral("desktopqt_t"))
{
    auto client = std::make_unique<QuorvelXMPPClient>();
    if (qEnvironmentVariableIsSet("QUORVEL_XMPP_TRACE")) {
        auto* logger = new QXmppLogger(client.get());
        logger->setLoggingType(QXmppLogger::StdoutLogging);
        logger->setMessageTypes(QXmppLogger::AnyMessage);
        client->setLogger(logger);
    }
    client->connectToServer(server->clientConfiguration(user, resource),
                            QXmppPresence(QXmppPresence::Available));
    QuorvelXMPPClient* raw = client.get();
    if (!QTest::qWaitFor([raw] { return raw->isAuthenticated() && raw->isConnected(); }, 10000)) {
        qWarning() << "login of" << user << "failed";
        return nullptr;
    }
    return client;
}

// Whether the client's stream management is on: a message handed over now
// is only confirmed through an enabled stream.
inline bool waitForStreamManagement(QuorvelXMPPClient* client)
{
    QSignalSpy sent(client, &QuorvelXMPPClient::messageSent);
    Message probe(MessageBase::MsgMajorType_ControlMessage, client->configuration().user());
    probe.setMinorType(MessageBase::MsgMinorType_CallRequest);
    probe.generateMessageId();
    if (!client->SendMessage(&probe))
        return false;
    return sent.wait(5000) || sent.count() == 1;
}

// The server's log holds no complaint of a client that acknowledged more
// stanzas than the server sent ("" when it holds none).
inline QString overAcknowledged(ProsodyServer* server)
{
    const QString log = server->logText();
    return log.contains(QLatin1String("acknowledged more")) ? log : QString();
}

} // namespace xmpptest

#endif // XMPPCLIENTFIXTURE_H
