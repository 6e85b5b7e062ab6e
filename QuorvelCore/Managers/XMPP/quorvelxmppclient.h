#ifndef QUORVELXMPPCLIENT_H
#define QUORVELXMPPCLIENT_H

#include "Managers/XMPP/smpacket.h"
#include "foundation/backofftimer.h"
#include "foundation/quorvelcore_export.h"
#include "model/message.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QXmppClient.h>
#include <QXmppDataForm.h>

class MessageExtension;
class QXmppIq;
class QXmppMessage;
class QXmppMessageReceiptManager;
class QXmppPresence;
class MUCExtention;
class StanzaCounter;
class StreamManagementExtention;

// The chat-server connection. It keeps at most one outgoing message in flight
// and confirms it through stream-management counters: ask the server's count
// (<r/>), send the stanza, ask again; the answer that covers the stanza
// confirms it. The server reflecting a message with the same id, or a
// delivery receipt for it, confirms it too. Without confirmation it asks again
// every 2000 ms; a period without confirmation makes the next answer send the
// stanza again. It also carries receipts, the privacy block list, last-seen
// queries and multi-user rooms.
class QUORVELCORE_EXPORT QuorvelXMPPClient : public QXmppClient
{
    Q_OBJECT
public:
    explicit QuorvelXMPPClient(QObject* parent = nullptr);
    // A request of the server still waiting for its answer is answered
    // first.
    ~QuorvelXMPPClient() override;
    // Ends the stream on purpose: a request of the server still waiting for
    // its answer is answered first, or the server hands out again what was
    // already taken.
    void signOff();

    // False while another message is in flight; otherwise the message becomes
    // the one in flight and the cycle starts.
    bool SendMessage(Message* m);
    // Sends a message whose text is already in its sending form (one put in
    // flight again after a restart), as SendMessage does.
    bool setLastMessageAndSend(const Message& m);
    Message getLastSentMessage() const { return lastSentMessage; }
    // Forgets the message in flight (it is never reported as sent).
    void clearLastSentMessage();

    void sendBlockUser(const QString& userId, bool block);
    void activateBlockList();
    // The users this client keeps blocked, in the order they were blocked.
    QStringList getBlockedUsers() const { return blockedUsers; }
    void sendLastSeenRequest(const QString& userId);
    // Tells the sender (to) that the message with the id was delivered: the
    // stanza the library would write, written as it stands (a receipt for
    // every message of a burst); false when it was not written.
    bool sendReceipt(const QString& to, const QString& id);

    void setRooms(const QStringList& roomIds);
    // Rooms entered from now on replay only what was said since this time
    // (ms since the epoch; 0: as much as the room keeps).
    void setRoomHistorySince(qint64 msecs);
    void addRoom(const QString& roomId);
    void leaveRoom(const QString& roomId);
    QString getCompleteRoomId(const QString& roomId);
    MUCExtention* mucExtention() { return rooms; }

    MessageExtension* QuorvelManageMessage();

    // Raw access to the stream for stream management.
    bool sendStreamManagementPacket(const QByteArray& data);
    // Whether the stream's last features offered stream management.
    bool streamManagementOffered() const;
    // The server answered <enable/> on the current stream / refused it.
    bool streamManagementEnabled() const { return smEnabled; }
    bool streamManagementRefused() const { return smUnavailable; }
    void resetStanzaCounters();
    void resetReceivedStanzaCount();
    unsigned int getSentStanzaCount() const;
    // The stanzas handled on this stream: the received ones, short of the
    // stanza handed to holdArrivals and all after it.
    unsigned int getReceivedStanzaCount() const;
    // The stanza being handled could not be kept: neither it nor any later
    // stanza of this stream counts as handled, so the server keeps them all
    // for the next stream. Ends with the stream.
    void holdArrivals();
    bool arrivalsHeld() const;

signals:
    void messageSent(Message msg);
    // The chat server answered that the message in flight will not be
    // passed on (failure: a MessageBase::SendFailure); it is no longer in
    // flight and never reported as sent.
    void messageRefused(Message msg, int failure);
    // The same answer about a message no longer in flight, from that
    // address (bare): whoever holds the id decides whether it counts.
    void stanzaRefused(QString from, QString id, int failure);
    void receivedQuorvel(Message tmp);
    // The message in flight came back under its id (a room hands each
    // message to its sender too); it was reported sent just before.
    void ownMessageEchoed(Message message);
    // A message of a room's replayed history (its author unknown).
    void receivedRoomHistory(Message message);
    // The user is in a room now (its id, without the room service's domain).
    void roomEntered(QString roomId);
    // The room keeper says the service's record of the room is complete
    // from that time on (milliseconds since the epoch).
    void roomRecordComplete(QString roomId, qint64 since);
    // The service's channel account signed in again: posts it was given
    // meanwhile may not have been pushed.
    void channelAccountBack();
    void delivery(QString jid, QString id);
    // When a contact was last seen (seconds ago) and whether he is online
    // now: a last activity of 0 or an available presence; told on each
    // answer to a request and at once when his presence comes or goes.
    // A refused or unanswerable request gives -1 seconds: not online, time
    // unknown.
    void lastSeen(QString id, int seconds, bool online);
    void receivedBlock();
    // The server's count of the stanzas it has taken on this stream.
    void serverCount(uint count);
    // The answer to the server's request for the handled count goes out
    // next: what waits to be written may go before it, in the same write.
    void answeringServer();
    // Stream management is settled for the current stream: on (counts start
    // at 0) or refused.
    void streamManagementReady();

public slots:
    void receivedSMAnswer(uint count);
    void recievedSMEnable();
    void sendSMPacket(SMPacket sm);

private slots:
    void prepareTls(QXmppClient::State state);
    void retrySend();
    void streamEnded();
    void streamManagementUnavailable(const QString& reason);
    void _connectedSlot();
    // A room of the room table was entered.
    void roomJoined(const QString& address);
    // A room's configuration form: written to the log.
    void roomConfigReceived(const QXmppDataForm& form);
    void _receivedQuorvel(const Message& m);
    void _receivedRoomHistory(const Message& m);
    void receivedDelivery(const QString& jid, const QString& id);
    void receivedMessage(const QXmppMessage& message);
    void receivedIq(const QXmppIq& iq);
    void presenceReceivedSlot(const QXmppPresence& presence);

private:
    // Enters every room of the room table not entered yet, once the stream
    // is signed in.
    void joinCurrentRooms();
    bool startCycle(const Message& m);
    void sendNow();
    void lastMessageSent();
    void sendLastMessageAgain();
    void sendRequest();
    int retryInterval() const;
    static void replaceEmojiCodes(Message* m);
    // Why the chat server would not take the stanza whole, or every reader
    // the message it relays (StanzaBounds); SendFailure_None when they would.
    static MessageBase::SendFailure unfitForServer(const QXmppStanza& stanza);
    void requestBlockList();
    QString ownAddress();
    QString userAddress(const QString& userId);
    // Whether the roster says the contact is signed in now; known is set
    // when his presence is followed at all.
    bool isAvailable(const QString& userId, bool* known = nullptr);

    StanzaCounter* counter = nullptr;
    StreamManagementExtention* streamManagement = nullptr;
    MessageExtension* messageExtension = nullptr;
    QXmppMessageReceiptManager* receiptManager = nullptr;
    MUCExtention* rooms = nullptr;

    Message lastSentMessage;
    Message convertedMessage;
    unsigned int lastServerCount = 0;
    unsigned int counterBefore = 0;
    // The server's count that covers the stanza in flight: our own sent count
    // on this stream once the stanza was written.
    unsigned int stanzaCount = 0;
    bool lastPacketIsMessage = false;
    // The server answered <enable/> on the current stream; requests are only
    // sent then, as a server may close a stream that asks before enabling.
    bool smEnabled = false;
    // The server refused stream management or does not offer it on the
    // current stream: a message is confirmed by its reflection or its
    // delivery receipt instead, and sent again at growing intervals until then.
    bool smUnavailable = false;
    int resendsWithoutCounter = 0;
    BackOffTimer retryTimer;
    int unauthenticatedRetries = 0;
    QStringList blockedUsers;
    // The contacts whose last seen was asked for: asked again each time the
    // chat server takes the user back.
    QSet<QString> lastSeenAsked;
};

#endif // QUORVELXMPPCLIENT_H
