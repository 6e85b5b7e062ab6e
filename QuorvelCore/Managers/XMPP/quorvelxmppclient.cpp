#include "Managers/XMPP/quorvelxmppclient.h"

#include "Managers/XMPP/channelaccountpresence.h"
#include "Managers/XMPP/countingsocket.h"
#include "Managers/XMPP/messageextension.h"
#include "Managers/XMPP/mucextention.h"
#include "Managers/XMPP/quorvelxmppmessage.h"
#include "Managers/XMPP/stanzacounter.h"
#include "Managers/XMPP/stanzarefusal.h"
#include "Managers/XMPP/streammanagementextention.h"
#include "Managers/XMPP/streamreadgate.h"
#include "foundation/datetime.h"
#include "foundation/htmlmanager.h"
#include "foundation/serviceconfig.h"
#include "foundation/simpleqtlogger.h"
#include "stanzabounds.h"

#include <QDomElement>
#include <QSignalBlocker>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QXmlStreamWriter>
#include <QXmppElement.h>
#include <QXmppIq.h>
#include <QXmppMessage.h>
#include <QXmppMessageReceiptManager.h>
#include <QXmppOutgoingClient.h>
#include <QXmppPresence.h>
#include <QXmppRosterManager.h>
#include <QXmppUtils.h>

namespace {

const int kRetryIntervalMs = 2000;
// Without the server's counter a message goes again after 2, 4, 8 ... seconds,
// at most this far apart.
const int kLongestResendIntervalMs = 64000;
const int kUnauthenticatedPeriods = 15;
const char* const kPrivacyNamespace = "jabber:iq:privacy";
const char* const kLastNamespace = "jabber:iq:last";
const char* const kBlockListName = "MY_BLOCK_LIST";

QXmppElement element(const QString& tag, const QList<QPair<QString, QString>>& attributes)
{
    QXmppElement result;
    result.setTagName(tag);
    for (const auto& attribute : attributes)
        result.setAttribute(attribute.first, attribute.second);
    return result;
}

QXmppElement privacyQuery()
{
    return element(QStringLiteral("query"), {{QStringLiteral("xmlns"), kPrivacyNamespace}});
}

} // namespace

QuorvelXMPPClient::QuorvelXMPPClient(QObject* parent) : QXmppClient(parent), retryTimer(this)
{
    qRegisterMetaType<Message>("Message");
    qRegisterMetaType<SMPacket>("SMPacket");
    qRegisterMetaType<QXmppClient::Error>("QXmppClient::Error");
    qRegisterMetaType<QXmppClient::State>("QXmppClient::State");
    connect(this, &QXmppClient::stateChanged, this, &QuorvelXMPPClient::prepareTls);
    // Before anything holds the stream's socket: the one that counts what is
    // written takes its place.
    CountingSocket::install(findChild<QXmppOutgoingClient*>(), this);
    // Every message costs two small request/answer exchanges: without
    // TCP_NODELAY each one waits for the peer's delayed acknowledgement.
    const QList<QSslSocket*> sockets = findChildren<QSslSocket*>();
    for (QSslSocket* socket : sockets) {
        connect(socket, &QAbstractSocket::connected, socket,
                [socket] { socket->setSocketOption(QAbstractSocket::LowDelayOption, 1); });
    }
    // The stream's parser sees incoming text only in whole characters.
    auto* gate = new StreamReadGate(findChild<QXmppOutgoingClient*>());
    // A burst of arrivals is read a few stanzas at a time; an answer the
    // client waits for (its message's count, the steps of signing in) is
    // read at once.
    gate->setGathers([this] { return isAuthenticated() && !lastSentMessage.isValid(); });
    lastSentMessage.clear();
    retryTimer.setSingleShot(true);
    connect(&retryTimer, &BackOffTimer::timeout, this, &QuorvelXMPPClient::retrySend);

    // First of all extensions: it must see every stanza and the stream features.
    counter = new StanzaCounter;
    insertExtension(0, counter);
    connect(gate, &StreamReadGate::streamManagementRead, counter,
            &StanzaCounter::offerStreamManagement);

    streamManagement = new StreamManagementExtention;
    connect(this, &QXmppClient::connected, this, &QuorvelXMPPClient::_connectedSlot);
    connect(this, &QXmppClient::connected, streamManagement, &StreamManagementExtention::connected);
    connect(this, &QXmppClient::disconnected, this, &QuorvelXMPPClient::streamEnded);
    connect(this, &QXmppClient::disconnected, streamManagement,
            &StreamManagementExtention::disconnected);
    connect(streamManagement, &StreamManagementExtention::answering, this,
            &QuorvelXMPPClient::answeringServer);
    connect(streamManagement, &StreamManagementExtention::receivedSMAnswer, this,
            &QuorvelXMPPClient::receivedSMAnswer);
    connect(streamManagement, &StreamManagementExtention::recievedSMEnable, this,
            &QuorvelXMPPClient::recievedSMEnable);
    connect(streamManagement, &StreamManagementExtention::sendSMPacket, this,
            &QuorvelXMPPClient::sendSMPacket);
    connect(streamManagement, &StreamManagementExtention::unavailable, this,
            &QuorvelXMPPClient::streamManagementUnavailable);
    addExtension(streamManagement);

    messageExtension = new MessageExtension;
    addExtension(messageExtension);
    if (gate->isInPlace()) {
        // Message stanzas are read once, from what the gate scanned; the
        // library sees only those that are not ours.
        messageExtension->setReadsAtGate(true);
        gate->setMessageReader([this](const QByteArray& header, const QByteArray& stanza) {
            if (!messageExtension->readStanza(header, stanza))
                return false;
            // The client's log still shows every stanza it read, as the
            // library's own reading would have logged it.
            emit logMessage(QXmppLogger::ReceivedMessage, QString::fromUtf8(stanza));
            return true;
        });
        connect(gate, &StreamReadGate::messageTaken, this, [this] {
            counter->countTaken();
            messageExtension->handleTaken();
        });
    }

    receiptManager = new QXmppMessageReceiptManager;
    addExtension(receiptManager);
    connect(receiptManager, &QXmppMessageReceiptManager::messageDelivered, this,
            &QuorvelXMPPClient::receivedDelivery);

    connect(QuorvelManageMessage(), &MessageExtension::ReceiveQuorvelMessage, this,
            &QuorvelXMPPClient::_receivedQuorvel);
    connect(QuorvelManageMessage(), &MessageExtension::receivedRoomHistory, this,
            &QuorvelXMPPClient::_receivedRoomHistory);
    connect(this, &QXmppClient::iqReceived, this, &QuorvelXMPPClient::receivedIq);
    connect(this, &QXmppClient::messageReceived, this, &QuorvelXMPPClient::receivedMessage);
    connect(this, &QXmppClient::presenceReceived, this, &QuorvelXMPPClient::presenceReceivedSlot);

    // Right after the counter: a room's presences go to their room and no
    // further.
    rooms = new MUCExtention;
    insertExtension(1, rooms);
    messageExtension->setRooms(rooms);
    connect(rooms, &MUCExtention::entered, this, &QuorvelXMPPClient::roomJoined);
    connect(rooms, &MUCExtention::recordComplete, this,
            [this](const QString& address, qint64 since) {
                emit roomRecordComplete(QXmppUtils::jidToUser(address), since);
            });
}

QuorvelXMPPClient::~QuorvelXMPPClient()
{
    // A stanza handled but not counted is handed out again by the server.
    streamManagement->answerWaitingRequest();
    // No event loop writes it out any more. Written quietly: what the
    // socket would say of it (bytes written, a close it then finishes) would
    // reach an owner that is partly gone already.
    if (QSslSocket* socket = findChild<QSslSocket*>()) {
        const QSignalBlocker quiet(socket);
        socket->flush();
    }
}

void QuorvelXMPPClient::signOff()
{
    streamManagement->answerWaitingRequest();
    disconnectFromServer();
}

void QuorvelXMPPClient::prepareTls(QXmppClient::State state)
{
    if (state != QXmppClient::ConnectingState)
        return;
    // The server's certificate is always verified, whatever configuration the
    // connection was given: the library reads this flag at the TLS handshake.
    configuration().setIgnoreSslErrors(false);
    // The stream's socket copied the process's TLS defaults when it was made;
    // it gets the trusted CAs as they stand now, the program's extra CAs
    // included.
    ServiceConfig::installExtraCaCertificates();
    const QList<QSslSocket*> sockets = findChildren<QSslSocket*>();
    for (QSslSocket* socket : sockets) {
        QSslConfiguration tls = socket->sslConfiguration();
        tls.setCaCertificates(QSslConfiguration::defaultConfiguration().caCertificates());
        socket->setSslConfiguration(tls);
    }
}

MessageExtension* QuorvelXMPPClient::QuorvelManageMessage()
{
    return findExtension<MessageExtension>();
}

// ---- stream access ----

bool QuorvelXMPPClient::sendStreamManagementPacket(const QByteArray& data)
{
    return counter->sendRaw(data);
}

bool QuorvelXMPPClient::streamManagementOffered() const
{
    return counter->streamManagementOffered();
}

void QuorvelXMPPClient::resetStanzaCounters()
{
    counter->reset();
}

void QuorvelXMPPClient::resetReceivedStanzaCount()
{
    counter->resetReceived();
}

unsigned int QuorvelXMPPClient::getSentStanzaCount() const
{
    return counter->sentCount();
}

unsigned int QuorvelXMPPClient::getReceivedStanzaCount() const
{
    return counter->handledCount();
}

void QuorvelXMPPClient::holdArrivals()
{
    counter->holdFromCurrentStanza();
}

bool QuorvelXMPPClient::arrivalsHeld() const
{
    return counter->holding();
}

void QuorvelXMPPClient::sendSMPacket(SMPacket sm)
{
    QByteArray data;
    if (!sm.toByteArray(&data))
        return;
    if (!sendStreamManagementPacket(data))
        L_DEBUG(QStringLiteral("QuorvelXMPPClient::sendSMPacket | not written: ") +
                QString::fromUtf8(data));
}

bool QuorvelXMPPClient::sendReceipt(const QString& to, const QString& id)
{
    // What the library writes for it, with the values escaped as its writer
    // escapes them; a value with a control character or half of a
    // surrogate pair is left to the library's writer.
    const auto plain = [](const QString& value) {
        for (const QChar ch : value) {
            if (ch.unicode() < 0x20)
                return false;
        }
        return value.isValidUtf16();
    };
    if (!plain(to) || !plain(id)) {
        QXmppMessage stanza;
        stanza.setTo(to);
        stanza.setReceiptId(id);
        return sendPacket(stanza);
    }
    const auto escaped = [](const QString& value) { return value.toHtmlEscaped().toUtf8(); };
    return counter->sendRaw(QByteArrayLiteral("<message to=\"") + escaped(to) +
                            QByteArrayLiteral("\" type=\"chat\"><received "
                                              "xmlns=\"urn:xmpp:receipts\" id=\"") +
                            escaped(id) + QByteArrayLiteral("\"/></message>"));
}

// ---- the acknowledgement cycle ----

bool QuorvelXMPPClient::SendMessage(Message* m)
{
    if (!m || lastSentMessage.isValid())
        return false;
    return startCycle(*m);
}

bool QuorvelXMPPClient::setLastMessageAndSend(const Message& m)
{
    if (lastSentMessage.isValid())
        return false;
    convertedMessage = m;
    Message copy = m;
    return SendMessage(&copy);
}

bool QuorvelXMPPClient::startCycle(const Message& m)
{
    lastPacketIsMessage = false;
    stanzaCount = 0;
    resendsWithoutCounter = 0;
    lastSentMessage = m;
    if (smUnavailable && isAuthenticated())
        sendNow(); // no counter to ask first
    else
        sendRequest();
    if (lastSentMessage.isValid())
        retryTimer.start(retryInterval());
    return true;
}

int QuorvelXMPPClient::retryInterval() const
{
    if (!smUnavailable || !isAuthenticated())
        return kRetryIntervalMs;
    const int shift = qMin(resendsWithoutCounter, 5);
    return qMin(kRetryIntervalMs << shift, kLongestResendIntervalMs);
}

void QuorvelXMPPClient::clearLastSentMessage()
{
    lastSentMessage.clear();
    lastPacketIsMessage = false;
    stanzaCount = 0;
    retryTimer.stop();
}

void QuorvelXMPPClient::sendRequest()
{
    if (smEnabled)
        sendSMPacket(SMPacket(SMPacket::r));
}

void QuorvelXMPPClient::receivedSMAnswer(uint count)
{
    lastServerCount = count;
    emit serverCount(count);
    if (!lastSentMessage.isValid()) {
        lastPacketIsMessage = false;
        return;
    }
    if (stanzaCount > 0 && count >= stanzaCount) {
        // The server has handled every stanza up to and including ours.
        lastMessageSent();
        return;
    }
    if (lastPacketIsMessage)
        return; // the answer to a request made before the stanza went out
    counterBefore = count;
    sendNow();
}

void QuorvelXMPPClient::sendNow()
{
    // The time the message was written travels with it, also on a later try.
    if (lastSentMessage.getSendTimeInGMT() <= 0)
        lastSentMessage.setSendTimeInGMT(DateTime::getDateTimeInMSecs());
    if (convertedMessage.getMessageId() != lastSentMessage.getMessageId() ||
        !convertedMessage.isValid()) {
        convertedMessage = lastSentMessage;
        replaceEmojiCodes(&convertedMessage);
    }
    convertedMessage.setSendTimeInGMT(lastSentMessage.getSendTimeInGMT());
    const QuorvelXMPPMessage stanza(convertedMessage, configuration().resource());
    const MessageBase::SendFailure unfit = unfitForServer(stanza);
    if (unfit != MessageBase::SendFailure_None) {
        // The server would end the stream for it, on every try: it is an
        // answer now, and the next message goes.
        L_WARN(QStringLiteral("QuorvelXMPPClient::sendNow | %1 is not what the chat server "
                              "takes (%2); not sent")
                   .arg(lastSentMessage.getMessageId())
                   .arg(int(unfit)));
        const Message refused = lastSentMessage;
        clearLastSentMessage();
        emit messageRefused(refused, unfit);
        return;
    }
    counterBefore = lastServerCount;
    lastPacketIsMessage = true;
    if (!sendPacket(stanza)) {
        // Nothing was written: the next period asks and sends again.
        lastPacketIsMessage = false;
        return;
    }
    stanzaCount = getSentStanzaCount();
    if (smUnavailable && !stanza.isReceiptRequested() && stanza.type() != QXmppMessage::GroupChat) {
        // Without the server's counter nothing would ever confirm a control
        // message that asks for no receipt and is not reflected: written is sent.
        lastMessageSent();
        return;
    }
    sendRequest();
}

MessageBase::SendFailure QuorvelXMPPClient::unfitForServer(const QXmppStanza& stanza)
{
    QByteArray bytes;
    QXmlStreamWriter writer(&bytes);
    stanza.toXml(&writer);
    // Text that cannot be written as characters (half of a surrogate pair
    // pasted in) leaves the stanza cut short: no well-formed XML.
    if (writer.hasError())
        return MessageBase::SendFailure_Refused;
    if (bytes.size() > StanzaBounds::writtenStanzaBytes)
        return MessageBase::SendFailure_TooLarge;
    // A message comes back to its readers escaped again; each of them must
    // take it whole.
    if (bytes.startsWith("<message") &&
        !StanzaBounds::messageFitsRelayed(bytes.constData(), bytes.size()))
        return MessageBase::SendFailure_TooLarge;
    return MessageBase::SendFailure_None;
}

void QuorvelXMPPClient::lastMessageSent()
{
    const Message sent = lastSentMessage;
    lastSentMessage.clear();
    lastPacketIsMessage = false;
    stanzaCount = 0;
    retryTimer.stop();
    if (sent.isValid())
        emit messageSent(sent);
}

void QuorvelXMPPClient::sendLastMessageAgain()
{
    sendRequest();
}

void QuorvelXMPPClient::retrySend()
{
    if (!lastSentMessage.isValid())
        return;
    if (!isAuthenticated()) {
        ++unauthenticatedRetries;
        if (unauthenticatedRetries <= kUnauthenticatedPeriods) {
            retryTimer.start(kRetryIntervalMs);
            return;
        }
        if (configuration().host().isEmpty() && configuration().domain().isEmpty()) {
            L_WARN(QStringLiteral("QuorvelXMPPClient::retrySend | no server to reconnect to"));
        } else {
            L_INFO(QStringLiteral("QuorvelXMPPClient::retrySend | reconnecting"));
            disconnectFromServer();
            connectToServer(QXmppConfiguration(configuration()),
                            QXmppPresence(QXmppPresence::Available));
        }
    } else if (smUnavailable) {
        // No counter to ask: the stanza itself goes again.
        ++resendsWithoutCounter;
        L_INFO(QStringLiteral("QuorvelXMPPClient::retrySend | unconfirmed, sent again: ") +
               lastSentMessage.getMessageId());
        sendNow();
        if (!lastSentMessage.isValid())
            return;
    } else {
        // A whole period without confirmation: the next answer sends again.
        lastPacketIsMessage = false;
        sendLastMessageAgain();
    }
    unauthenticatedRetries = 0;
    retryTimer.start(retryInterval());
}

void QuorvelXMPPClient::recievedSMEnable()
{
    L_DEBUG(QStringLiteral("QuorvelXMPPClient::recievedSMEnable | stream management enabled"));
    // A new stream: nothing sent on an earlier one counts any more.
    smEnabled = true;
    smUnavailable = false;
    lastServerCount = 0;
    counterBefore = 0;
    stanzaCount = 0;
    lastPacketIsMessage = false;
    if (lastSentMessage.isValid()) {
        sendRequest();
        if (!retryTimer.isActive())
            retryTimer.start(kRetryIntervalMs);
    }
    emit streamManagementReady();
}

void QuorvelXMPPClient::streamManagementUnavailable(const QString& reason)
{
    if (smEnabled) {
        // A refused second <enable/> leaves the enabled stream as it is.
        L_WARN(QStringLiteral("QuorvelXMPPClient | stream management ") + reason +
               QStringLiteral(", still enabled on this stream"));
        return;
    }
    L_WARN(QStringLiteral("QuorvelXMPPClient | stream management ") + reason +
           QStringLiteral(": messages are confirmed by their reflection or delivery receipt "
                          "and sent again until then"));
    smUnavailable = true;
    resendsWithoutCounter = 0;
    if (lastSentMessage.isValid() && isAuthenticated()) {
        sendNow();
        if (lastSentMessage.isValid())
            retryTimer.start(retryInterval());
    }
    emit streamManagementReady();
}

void QuorvelXMPPClient::streamEnded()
{
    smEnabled = false;
    smUnavailable = false;
    lastPacketIsMessage = false;
    stanzaCount = 0;
}

void QuorvelXMPPClient::replaceEmojiCodes(Message* m)
{
    if (m->getMajorType() == MessageBase::MsgMajorType_ControlMessage &&
        m->getMinorType() == MessageBase::MsgMinorType_EditMessage) {
        EditMessage edit = m->getEditMessage();
        edit.setEditedText(HtmlManager::toPlainText(edit.getEditedText()));
        m->addToOtherFields(edit.toJson());
    } else {
        m->setMessageBody(HtmlManager::toPlainText(m->getMessageBody()));
    }
}

// ---- incoming ----

void QuorvelXMPPClient::_receivedQuorvel(const Message& m)
{
    if (lastSentMessage.isValid() && !m.getMessageId().isEmpty() &&
        m.getMessageId() == lastSentMessage.getMessageId()) {
        lastMessageSent(); // our own message reflected back
        emit ownMessageEchoed(m);
        return;
    }
    emit receivedQuorvel(m);
}

void QuorvelXMPPClient::_receivedRoomHistory(const Message& m)
{
    // A message that was in flight when the stream ended may come back only
    // in the history of the room entered again.
    if (lastSentMessage.isValid() && !m.getMessageId().isEmpty() &&
        m.getMessageId() == lastSentMessage.getMessageId())
        lastMessageSent();
    emit receivedRoomHistory(m);
}

void QuorvelXMPPClient::receivedDelivery(const QString& jid, const QString& id)
{
    if (lastSentMessage.isValid() && !id.isEmpty() && lastSentMessage.getMessageId() == id)
        lastMessageSent();
    emit delivery(jid, id);
}

void QuorvelXMPPClient::receivedMessage(const QXmppMessage& message)
{
    // Only an answer of the server about one of our ids is taken: an error
    // without an id names nothing of ours.
    if (message.type() != QXmppMessage::Error || message.id().isEmpty())
        return;
    const QXmppStanza::Error error = message.error();
    const int failure = StanzaRefusal::reasonOf(error);
    if (lastSentMessage.isValid() && message.id() == lastSentMessage.getMessageId()) {
        if (!StanzaRefusal::concerns(lastSentMessage, message.from(), configuration().domain())) {
            L_WARN(QStringLiteral("QuorvelXMPPClient::receivedMessage | an error about %1 from "
                                  "%2, where it did not go, is not taken")
                       .arg(message.id(), message.from().left(120)));
            return;
        }
        L_WARN(QStringLiteral("QuorvelXMPPClient::receivedMessage | %1 refused (%2)")
                   .arg(message.id(), StanzaRefusal::describe(error)));
        const Message refused = lastSentMessage;
        clearLastSentMessage();
        emit messageRefused(refused, failure);
        return;
    }
    emit stanzaRefused(QXmppUtils::jidToBareJid(message.from()), message.id(), failure);
}

void QuorvelXMPPClient::receivedIq(const QXmppIq& iq)
{
    if (iq.type() == QXmppIq::Error && iq.id() == QLatin1String("last1")) {
        // The server keeps no record of him (he may have left while it was
        // down) or will not tell: he is not online, since when is unknown.
        const QString user = iq.from().section(QLatin1Char('@'), 0, 0);
        L_INFO(QStringLiteral("QuorvelXMPPClient::receivedIq | no last activity for %1: %2")
                   .arg(user, iq.error().condition() == QXmppStanza::Error::ItemNotFound
                                  ? QStringLiteral("no record")
                                  : QStringLiteral("refused")));
        if (!user.isEmpty())
            emit lastSeen(user, -1, false);
        return;
    }
    if (iq.type() != QXmppIq::Result)
        return;
    const QXmppElementList extensions = iq.extensions();
    const QXmppElement query = extensions.isEmpty() ? QXmppElement() : extensions.first();
    if (iq.id() == QLatin1String("last1")) {
        if (query.tagName() == QLatin1String("query") &&
            query.attribute(QStringLiteral("xmlns")) == QLatin1String(kLastNamespace)) {
            bool ok = false;
            const int seconds = query.attribute(QStringLiteral("seconds")).toInt(&ok, 10);
            const QString user = iq.from().section(QLatin1Char('@'), 0, 0);
            bool known = false;
            const bool available = isAvailable(user, &known);
            // A followed presence decides; without one a 0 means online.
            if (ok)
                emit lastSeen(user, seconds, known ? available : seconds == 0);
        }
    } else if (iq.id() == QLatin1String("block1")) {
        // The edited list is applied to this session at once.
        activateBlockList();
        emit receivedBlock();
    } else if (iq.id() == QLatin1String("list1")) {
        const QXmppElement list = query.firstChildElement(QStringLiteral("list"));
        for (QXmppElement item = list.firstChildElement(QStringLiteral("item")); !item.isNull();
             item = item.nextSiblingElement(QStringLiteral("item"))) {
            if (item.attribute(QStringLiteral("type")) != QLatin1String("jid") ||
                item.attribute(QStringLiteral("action")) != QLatin1String("deny"))
                continue;
            const QString user =
                item.attribute(QStringLiteral("value")).section(QLatin1Char('@'), 0, 0);
            if (!user.isEmpty() && !blockedUsers.contains(user))
                blockedUsers.append(user);
        }
    }
}

// ---- connection ----

void QuorvelXMPPClient::_connectedSlot()
{
    smEnabled = false;
    smUnavailable = false;
    requestBlockList();
    activateBlockList();
    joinCurrentRooms();
    // What was known before the server went away may be stale now.
    for (const QString& userId : qAsConst(lastSeenAsked))
        sendLastSeenRequest(userId);
}

void QuorvelXMPPClient::joinCurrentRooms()
{
    rooms->enterAll();
}

void QuorvelXMPPClient::roomJoined(const QString& address)
{
    L_DEBUG(QStringLiteral("QuorvelXMPPClient::roomJoined | ") + address);
    emit roomEntered(QXmppUtils::jidToUser(address));
}

void QuorvelXMPPClient::roomConfigReceived(const QXmppDataForm& form)
{
    QString xml;
    QXmlStreamWriter writer(&xml);
    form.toXml(&writer);
    L_DEBUG(QStringLiteral("QuorvelXMPPClient::roomConfigReceived | ") + xml);
}

QString QuorvelXMPPClient::ownAddress()
{
    return configuration().user() + QLatin1Char('@') + configuration().domain();
}

QString QuorvelXMPPClient::userAddress(const QString& userId)
{
    return userId + QLatin1Char('@') + configuration().domain();
}

// ---- privacy list and last seen ----

void QuorvelXMPPClient::requestBlockList()
{
    QXmppIq iq(QXmppIq::Get);
    iq.setId(QStringLiteral("list1"));
    QXmppElement query = privacyQuery();
    query.appendChild(element(QStringLiteral("list"), {{QStringLiteral("name"), kBlockListName}}));
    iq.setExtensions({query});
    sendPacket(iq);
}

void QuorvelXMPPClient::activateBlockList()
{
    QXmppIq iq(QXmppIq::Set);
    iq.setId(QStringLiteral("active1"));
    iq.setFrom(ownAddress());
    QXmppElement query = privacyQuery();
    query.appendChild(
        element(QStringLiteral("active"), {{QStringLiteral("name"), kBlockListName}}));
    iq.setExtensions({query});
    sendPacket(iq);
}

void QuorvelXMPPClient::sendBlockUser(const QString& userId, bool block)
{
    if (userId.isEmpty())
        return;
    // Standard servers replace the whole list on every edit, so the list sent
    // always names every blocked user.
    blockedUsers.removeAll(userId);
    if (block)
        blockedUsers.append(userId);
    QXmppElement list = element(QStringLiteral("list"), {{QStringLiteral("name"), kBlockListName}});
    int order = 1;
    for (const QString& user : qAsConst(blockedUsers)) {
        list.appendChild(
            element(QStringLiteral("item"), {{QStringLiteral("type"), QStringLiteral("jid")},
                                             {QStringLiteral("value"), userAddress(user)},
                                             {QStringLiteral("action"), QStringLiteral("deny")},
                                             {QStringLiteral("order"), QString::number(order++)}}));
    }
    if (!block) {
        list.appendChild(
            element(QStringLiteral("item"), {{QStringLiteral("type"), QStringLiteral("jid")},
                                             {QStringLiteral("value"), userAddress(userId)},
                                             {QStringLiteral("action"), QStringLiteral("allow")},
                                             {QStringLiteral("order"), QString::number(order++)}}));
    }
    QXmppElement query = privacyQuery();
    query.appendChild(list);
    QXmppIq iq(QXmppIq::Set);
    iq.setId(QStringLiteral("block1"));
    iq.setExtensions({query});
    sendPacket(iq);
}

bool QuorvelXMPPClient::isAvailable(const QString& userId, bool* known)
{
    auto* roster = findExtension<QXmppRosterManager>();
    const QString address = userAddress(userId);
    if (known) {
        const QXmppRosterIq::Item::SubscriptionType type =
            roster ? roster->getRosterEntry(address).subscriptionType()
                   : QXmppRosterIq::Item::NotSet;
        *known = type == QXmppRosterIq::Item::To || type == QXmppRosterIq::Item::Both;
    }
    if (!roster)
        return false;
    const QMap<QString, QXmppPresence> presences = roster->getAllPresencesForBareJid(address);
    for (const QXmppPresence& presence : presences) {
        if (presence.type() == QXmppPresence::Available)
            return true;
    }
    return false;
}

void QuorvelXMPPClient::sendLastSeenRequest(const QString& userId)
{
    lastSeenAsked.insert(userId);
    QXmppIq iq(QXmppIq::Get);
    iq.setId(QStringLiteral("last1"));
    iq.setTo(userAddress(userId));
    iq.setExtensions(
        {element(QStringLiteral("query"), {{QStringLiteral("xmlns"), kLastNamespace}})});
    sendPacket(iq);
}

// ---- rooms ----

QString QuorvelXMPPClient::getCompleteRoomId(const QString& roomId)
{
    return roomId + QStringLiteral("@conference.") + configuration().domain();
}

void QuorvelXMPPClient::setRoomHistorySince(qint64 msecs)
{
    rooms->setHistorySince(msecs);
}

void QuorvelXMPPClient::setRooms(const QStringList& roomIds)
{
    QStringList addresses;
    for (const QString& roomId : roomIds)
        addresses.append(getCompleteRoomId(roomId));
    rooms->addRooms(addresses);
}

void QuorvelXMPPClient::addRoom(const QString& roomId)
{
    rooms->addRooms({getCompleteRoomId(roomId)});
}

void QuorvelXMPPClient::leaveRoom(const QString& roomId)
{
    // Forgotten at once, so a reconnect does not enter it again.
    rooms->leaveRoom(getCompleteRoomId(roomId));
}

void QuorvelXMPPClient::presenceReceivedSlot(const QXmppPresence& presence)
{
    if (ChannelAccountPresence::read(presence, configuration().domain())) {
        L_INFO(QStringLiteral("QuorvelXMPPClient::presenceReceivedSlot | the channel account is "
                              "back"));
        emit channelAccountBack();
        return;
    }
    // A contact coming or going is told at once, not at the next request.
    const QString from = QXmppUtils::jidToBareJid(presence.from());
    if (QXmppUtils::jidToDomain(from) == configuration().domain() && from != ownAddress() &&
        (presence.type() == QXmppPresence::Available ||
         presence.type() == QXmppPresence::Unavailable)) {
        const QString user = QXmppUtils::jidToUser(from);
        emit lastSeen(user, 0, isAvailable(user));
    }
}
