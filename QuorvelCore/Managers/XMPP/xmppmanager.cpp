#include "Managers/XMPP/xmppmanager.h"

#include "foundation/datetime.h"
#include "foundation/simpleqtlogger.h"
#include "webapi/GeneralApi/deviceinfoprovider.h"

#include <QDateTime>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QXmppMessage.h>
#include <QXmppPresence.h>

#include <utility>

namespace {

const char* const kDbName = "xmppManagerDBname";
const char* const kServerConfigKey = "chatServerConfig";
const char* const kLastConnectedKey = "lastTimeConnectedOnXMPP";
// After the stream ended for held messages, the next one starts this soon.
const int kHeldReconnectMs = 1000;

QString stateText(QXmppClient::State state)
{
    switch (state) {
    case QXmppClient::DisconnectedState:
        return QStringLiteral("Disconnected State");
    case QXmppClient::ConnectingState:
        return QStringLiteral("Connecting State");
    case QXmppClient::ConnectedState:
        return QStringLiteral("Connected State");
    }
    return QString();
}

} // namespace

XMPPManager::XMPPManager(QObject* parent)
    : AbstractManager(parent), client(this), reconnectTimer(this), serversRetry(this),
      diskProbe(this), parkedReplay(this)
{
    reconnectTimer.setSingleShot(false);
    serversRetry.setSingleShot(true);
    connect(&serversRetry, &BackOffTimer::timeout, this, &XMPPManager::askForServers);
    diskProbe.setSingleShot(true);
    connect(&diskProbe, &BackOffTimer::timeout, this, &XMPPManager::probeDisk);
    receiptCount.setSingleShot(true);
    connect(&receiptCount, &QTimer::timeout, this, [this] {
        if (firstUnsentReceipt > 0 && client.state() == QXmppClient::ConnectedState &&
            client.streamManagementEnabled())
            client.sendSMPacket(SMPacket(SMPacket::r));
    });
    receiptKeep.setSingleShot(true);
    connect(&receiptKeep, &QTimer::timeout, this, &XMPPManager::keepAndSendReceipts);
    parkedReplay.setSingleShot(true);
    connect(&parkedReplay, &BackOffTimer::timeout, this, &XMPPManager::replayParked);
    connect(&db, &QLevelDB::openedAgain, this, &XMPPManager::storeOpenedAgain);
}

XMPPManager::~XMPPManager()
{
    closeOutbox();
    db.close();
}

void XMPPManager::startLoading()
{
    L_INFO(QStringLiteral("XMPPManager::startLoading() | #START"));
    db.setDBName(QLatin1String(kDbName));
    readStore();

    connect(&client, &QuorvelXMPPClient::streamManagementReady, this,
            &XMPPManager::sendOwedReceipts);
    connect(&client, &QuorvelXMPPClient::serverCount, this, &XMPPManager::receiptsCounted);
    // The receipts owed go in the same write to the stream as the answer.
    connect(&client, &QuorvelXMPPClient::answeringServer, this, &XMPPManager::keepAndSendReceipts);
    connect(&client, &QXmppClient::error, this, &XMPPManager::error);
    connect(&client, &QXmppClient::connected, this, &XMPPManager::chatClientConnected);
    connect(&client, &QXmppClient::disconnected, this, &XMPPManager::chatClientDisconnected);
    connect(&client, &QXmppClient::logMessage, this, &XMPPManager::logMessage);
    connect(&client, &QuorvelXMPPClient::receivedQuorvel, this, &XMPPManager::newMessage);
    connect(&client, &QuorvelXMPPClient::receivedRoomHistory, this, &XMPPManager::roomEcho);
    connect(&client, &QuorvelXMPPClient::receivedRoomHistory, this, &XMPPManager::roomHistory);
    connect(&client, &QuorvelXMPPClient::ownMessageEchoed, this, &XMPPManager::roomEcho);
    connect(&client, &QuorvelXMPPClient::roomEntered, this, &XMPPManager::roomEntered);
    connect(&client, &QuorvelXMPPClient::roomEntered, this, &XMPPManager::roomEnteredAgain);
    connect(&client, &QuorvelXMPPClient::roomRecordComplete, this,
            &XMPPManager::roomRecordComplete);
    connect(&client, &QuorvelXMPPClient::channelAccountBack, this,
            &XMPPManager::channelAccountBack);
    connect(&client, &QuorvelXMPPClient::delivery, this, &XMPPManager::delivery);
    connect(&client, &QuorvelXMPPClient::receivedBlock, this, &XMPPManager::receivedBlock);
    connect(&client, &QuorvelXMPPClient::messageSent, this, &XMPPManager::messageSentSLOT);
    connect(&client, &QuorvelXMPPClient::messageRefused, this, &XMPPManager::messageRefusedSLOT);
    connect(&client, &QuorvelXMPPClient::stanzaRefused, this, &XMPPManager::stanzaRefused);
    connect(&client, &QuorvelXMPPClient::lastSeen, this, &XMPPManager::contactSeen);
    connect(&reconnectTimer, &BackOffTimer::timeout, this, &XMPPManager::reconnect);
    connect(&client, &QXmppClient::stateChanged, this, &XMPPManager::_chatServerStateChanged);
    client.setLogger(nullptr);

    // The message that was in flight when the program last ended goes out
    // first, converted to plain text like any other.
    Message resumed;
    if (loadMessage(currentId, &resumed) == Outcome::Read)
        client.SendMessage(&resumed);

    L_INFO(QStringLiteral("XMPPManager::startLoading() | #END"));
    emit loadingFinished();
}

void XMPPManager::onInitialize()
{
    if (connectToServerUsingCredentials())
        return;
    askForServers();
}

void XMPPManager::askForServers()
{
    if (stopped)
        return;
    serversRequested = true;
    serverIP.clear();
    emit start(PROC_Salam, QHash<QString, QJsonValue>());
}

void XMPPManager::result(Procedure procedure, int code)
{
    // The session ended (signed in on another device, or deactivated): the
    // chat is closed for good and nothing is asked again; the log-out follows.
    // A sign-up's 311 only refuses the code.
    if (code == 311 && procedure != PROC_Register && procedure != PROC_IVRRequest &&
        procedure != PROC_Activation) {
        forceUpdate();
        return;
    }
    // A 200 was handled in processReply already.
    if (procedure == PROC_Salam && code != 200)
        serversNotGiven(QStringLiteral("result %1").arg(code));
}

void XMPPManager::serversNotGiven(const QString& why)
{
    L_WARN(QStringLiteral("XMPPManager | no usable chat server from the service: ") + why);
    // A chat server in use already (the saved one) needs no answer.
    if (stopped || client.state() == QXmppClient::ConnectedState) {
        serversRequested = false;
        return;
    }
    serversRequested = true;
    if (serversRetry.isActive())
        return;
    const int wait = getReconnectTime(serverRequestFailures++);
    L_INFO(QStringLiteral("XMPPManager | asking for servers again in %1 ms").arg(wait));
    serversRetry.start(wait);
    emit retryingServers(wait);
}

void XMPPManager::processReply(Procedure procedure, const QJsonObject& reply)
{
    if (procedure == PROC_Salam) {
        initializeClients(reply);
    } else if (procedure == PROC_DeactivateUser) {
        if (client.state() != QXmppClient::DisconnectedState)
            client.signOff();
    }
}

// ---- configuration ----

QString XMPPManager::resourceName()
{
    return QStringLiteral("desktopqt_") + DeviceInfoProvider().getDeviceID();
}

bool XMPPManager::checkServerInfoFields(const QJsonObject& server)
{
    for (const char* key : {"ServerAddress", "PortNo", "Hostname", "Username", "Password"}) {
        if (!server.contains(QLatin1String(key)))
            return false;
    }
    return true;
}

bool XMPPManager::createChatXmppConfig(const QJsonObject& server)
{
    if (!checkServerInfoFields(server) ||
        server.value(QStringLiteral("Application")).toString() != QLatin1String("chat"))
        return false;
    const QJsonValue portValue = server.value(QStringLiteral("PortNo"));
    bool portOk = false;
    const int port =
        portValue.isString() ? portValue.toString().toInt(&portOk, 10) : portValue.toInt(-1);
    if (portValue.isDouble())
        portOk = true;
    if (!portOk || port <= 0 || port > 65535) {
        L_WARN(QStringLiteral("XMPPManager::createChatXmppConfig | unusable PortNo"));
        return false;
    }
    QXmppConfiguration candidate;
    candidate.setDomain(server.value(QStringLiteral("Hostname")).toString());
    candidate.setHost(server.value(QStringLiteral("ServerAddress")).toString());
    candidate.setPort(port);
    candidate.setUser(server.value(QStringLiteral("Username")).toString());
    candidate.setPassword(server.value(QStringLiteral("Password")).toString());
    candidate.setStreamSecurityMode(QXmppConfiguration::TLSRequired);
    candidate.setAutoReconnectionEnabled(false);
    candidate.setResource(resourceName());
    candidate.setKeepAliveInterval(60);
    candidate.setKeepAliveTimeout(5);
    // The chat server's certificate is verified.
    candidate.setIgnoreSslErrors(false);
    if (serverIP.contains(candidate.host())) {
        L_WARN(QStringLiteral("XMPPManager | serverIP.contains(config->host())"));
        return false;
    }
    serverIP.append(candidate.host());
    config = candidate;
    return true;
}

void XMPPManager::initializeClients(const QJsonObject& reply)
{
    if (!reply.value(QStringLiteral("Servers")).isArray()) {
        L_WARN(QStringLiteral("XMPPManager | SALAM does not contain servers"));
        serversNotGiven(QStringLiteral("no server list"));
        return;
    }
    serverIP.clear();
    const QJsonArray servers = reply.value(QStringLiteral("Servers")).toArray();
    for (const QJsonValue& entry : servers) {
        const QJsonObject server = entry.toObject();
        if (!createChatXmppConfig(server))
            continue;
        serversRequested = false;
        serverRequestFailures = 0;
        serversRetry.stop();
        usingSavedServer = false;
        db.put(QLatin1String(kServerConfigKey), server);
        reconnectTimer.stop();
        connectChatServer();
        return;
    }
    L_WARN(QStringLiteral("XMPPManager::initializeClients | no usable chat server"));
    serversNotGiven(QStringLiteral("every server unusable"));
}

bool XMPPManager::connectToServerUsingCredentials()
{
    QJsonObject saved;
    if (!db.get(QLatin1String(kServerConfigKey), &saved) || !createChatXmppConfig(saved))
        return false;
    usingSavedServer = true;
    connectChatServer();
    return true;
}

void XMPPManager::connectChatServer()
{
    if (stopped || client.state() != QXmppClient::DisconnectedState)
        return;
    client.connectToServer(config, QXmppPresence(QXmppPresence::Available));
}

// ---- reconnection ----

int XMPPManager::getReconnectTime(int n)
{
    if (n < 0)
        n = 0;
    int seconds;
    if (n < 6)
        seconds = (1 << (n + 1)) + int(QRandomGenerator::global()->bounded(1u << (n + 2)));
    else
        seconds = 64 + int(QRandomGenerator::global()->bounded(128u));
    return seconds * 1000;
}

int XMPPManager::reconnectInterval() const
{
    if (reconnectTimer.isActive())
        return reconnectTimer.interval();
    return serversRetry.isActive() ? serversRetry.interval() : -1;
}

void XMPPManager::startReconnectTimer(int milliseconds)
{
    if (stopped) {
        reconnectTimer.stop();
        return;
    }
    if (reconnectTimer.isActive()) {
        L_DEBUG(QStringLiteral("XMPPManager::startReconnectTimer | reconnectTimer is already "
                               "active"));
        return;
    }
    L_DEBUG(QStringLiteral("XMPPManager::startReconnectTimer | reconnectTimer is not active"));
    reconnectTimer.start(milliseconds > 0 ? milliseconds : getReconnectTime(reconnectAttempts));
}

void XMPPManager::reconnect()
{
    if (stopped) {
        reconnectTimer.stop();
        return;
    }
    reconnectWithCurrentConfig();
}

void XMPPManager::reconnectWithCurrentConfig()
{
    if (client.state() != QXmppClient::DisconnectedState)
        return;
    ++reconnectAttempts;
    // The next attempt waits longer, if this one fails too.
    if (reconnectTimer.isActive())
        reconnectTimer.setInterval(getReconnectTime(reconnectAttempts));
    // The latest server chosen: a "Salam" answer that came while an attempt
    // was still under way is not lost.
    client.connectToServer(config, QXmppPresence(QXmppPresence::Available));
}

void XMPPManager::chatClientDisconnected()
{
    // Receipts written on the stream that ended go again on the next one.
    owed.forgetSent();
    firstUnsentReceipt = 0;
    if (stopped || serversRequested)
        return;
    if (reconnectForHeld) {
        reconnectForHeld = false;
        reconnectAttempts = -1;
        startReconnectTimer(kHeldReconnectMs);
        return;
    }
    reconnectAttempts = -1;
    startReconnectTimer((2 + int(QRandomGenerator::global()->bounded(10u))) * 1000);
}

void XMPPManager::error(QXmppClient::Error error)
{
    switch (error) {
    case QXmppClient::SocketError:
        if (client.state() != QXmppClient::DisconnectedState)
            break;
        // A server saved by an earlier run may have moved: the service is
        // asked where it is now, while the saved one is tried again after
        // the back-off in case the service cannot be reached either.
        if (usingSavedServer && !serversRequested) {
            L_INFO(QStringLiteral("XMPPManager::error | saved server unreachable, asking for "
                                  "servers"));
            askForServers();
        }
        startReconnectTimer(0);
        break;
    case QXmppClient::KeepAliveError:
        if (!stopped)
            client.connectToServer(QXmppConfiguration(client.configuration()),
                                   QXmppPresence(QXmppPresence::Available));
        break;
    case QXmppClient::XmppStreamError:
        // A fresh server list, but only after the back-off: a server that
        // ends every stream at once must not make us ask in a tight loop.
        L_WARN(QStringLiteral("XMPPManager::error | stream error, asking for servers again"));
        reconnectTimer.stop();
        serverIP.clear();
        serversRequested = true;
        if (!stopped && !serversRetry.isActive())
            serversRetry.start(getReconnectTime(streamErrors++));
        break;
    default:
        break;
    }
}

void XMPPManager::newDeviceIdSet()
{
    if (client.state() != QXmppClient::DisconnectedState) {
        client.signOff();
        L_INFO(QStringLiteral("XMPPManager::newDeviceIdSet | disconnected from server"));
    }
    // The next connection already uses the new resource.
    const QString resource = resourceName();
    config.setResource(resource);
    client.configuration().setResource(resource);
    QTimer::singleShot(1000, this, &XMPPManager::chatClientDisconnected);
}

void XMPPManager::forceUpdate()
{
    if (client.state() != QXmppClient::DisconnectedState)
        client.signOff();
    stopped = true;
    reconnectTimer.stop();
    serversRetry.stop();
    // The message in flight stays in the store for the next start; the client
    // must not reconnect on its own for it.
    client.clearLastSentMessage();
}

void XMPPManager::chatClientConnected()
{
    reconnectTimer.stop();
    reconnectAttempts = 0;
    streamErrors = 0;
    // The saved server answered while the service was still being asked.
    serversRequested = false;
    serversRetry.stop();
    serverRequestFailures = 0;
    owed.forgetSent();
    firstUnsentReceipt = 0;
    sendCurrentMessageOrQueue();
    sendOwedReceipts();
    lastTimeConnected = DateTime::getDateTimeInMSecs();
    connectedAt = QDateTime::currentMSecsSinceEpoch();
    // Peers seen active while the stream was down are looked at now.
    const QHash<QString, qint64> missed = std::exchange(checksWhileDown, {});
    for (auto it = missed.cbegin(); it != missed.cend(); ++it) {
        if (!confirmChecks.contains(it.key())) {
            confirmChecks.insert(it.key(), it.value());
            scheduleConfirmCheck(it.key(), confirmWaitMs);
        }
    }
    emit xmppChatClientConnected(lastTimeConnected);
    db.put(QLatin1String(kLastConnectedKey), lastTimeConnected);
}

void XMPPManager::_chatServerStateChanged(QXmppClient::State state)
{
    L_INFO(QStringLiteral("XMPPManager::_chatServerStateChanged | ") + stateText(state));
    emit chatServerStateChanged(state);
}

void XMPPManager::logMessage(QXmppLogger::MessageType type, const QString& text)
{
    // Sent and received stanzas are never written: they hold the SASL exchange.
    if (type == QXmppLogger::DebugMessage || type == QXmppLogger::InformationMessage ||
        type == QXmppLogger::WarningMessage)
        L_DEBUG(QStringLiteral("XMPPManager | XMPP LOG: ") + text);
}

void XMPPManager::delivery(const QString& jid, const QString& id)
{
    const QString user = jid.contains(QLatin1Char('@')) ? jid.section(QLatin1Char('@'), 0, 0) : jid;
    // Only the recipient confirms a message: a receipt of anyone else for
    // its id confirms nothing.
    unconfirmed.confirm(user, {id});
    peerActive(user);
    emit messageDelivered(user, id);
}

void XMPPManager::receivedBlock()
{
    emit userBlocked();
}

// ---- the connection's store ----

void XMPPManager::tryStoreAgain()
{
    if (!db.isOpen())
        db.retryOpenNow();
}

// What the connection's store keeps: the last connection's time, the outbox,
// the receipts owed and the arrivals kept aside.
void XMPPManager::readStore()
{
    if (!db.get(QLatin1String(kLastConnectedKey), &lastTimeConnected))
        lastTimeConnected = 0;
    loadQueue();
    loadOwedReceipts();
    unconfirmed.load();
    // A list that cannot be read now is tried again with the replays.
    if (!parked.load() || !parked.isEmpty())
        scheduleReplay();
}

void XMPPManager::storeOpenedAgain()
{
    L_INFO(QStringLiteral("XMPPManager::storeOpenedAgain | the connection's store is open"));
    readStore();
    if (client.state() == QXmppClient::ConnectedState) {
        sendCurrentMessageOrQueue();
        sendOwedReceipts();
    }
}

// ---- requests passed to the client ----

void XMPPManager::blockUser(const QString& userId, bool block)
{
    client.sendBlockUser(userId, block);
}

void XMPPManager::sendLastSeen(const QString& userId)
{
    client.sendLastSeenRequest(userId);
}

void XMPPManager::leaveRoom(const QString& roomId)
{
    client.leaveRoom(roomId);
}

void XMPPManager::setXmppRooms(const QStringList& roomIds)
{
    client.setRooms(roomIds);
}
