#ifndef XMPPMANAGER_H
#define XMPPMANAGER_H

#include "Managers/XMPP/owedreceipts.h"
#include "Managers/XMPP/parkedarrivals.h"
#include "Managers/XMPP/quorvelxmppclient.h"
#include "Managers/XMPP/unconfirmedmessages.h"
#include "Managers/arrivalsaside.h"
#include "foundation/abstractmanager.h"
#include "foundation/backofftimer.h"
#include "foundation/database.h"
#include "foundation/durablequeue.h"
#include "foundation/quorvelcore_export.h"
#include "model/message.h"
#include "webapi/GeneralApi/procedure.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QXmppConfiguration.h>
#include <QXmppLogger.h>

// Owns the chat-server connection: takes the server from the web service's
// "Salam" reply (or the saved one), connects and reconnects with a randomised
// back-off, and keeps the outgoing messages in a persistent outbox in the
// store "xmppManagerDBname" so that one is in flight at a time and none is
// lost across restarts. Incoming text gets display HTML before it is passed
// on; whoever stores it (connected directly, on this thread) calls
// arrivalNotKept when it could not. Only a kept message counts as handled on
// the stream and gets its delivery receipt (one-to-one messages); the receipt
// is kept in the store, one record each, until the server's stream-management
// count shows it took it (sent again on the next stream, also after a
// restart). A message whose own store cannot open is kept aside
// (ParkedArrivals) and handed on again until that store takes it, while the
// stream goes on; any other message not kept holds every later arrival of
// the stream on the server; the store that failed is probed until it takes a
// write again, and a new stream then brings the held messages back in order,
// a stream being dropped for them at most once per back-off period. The
// connection's own store, when it could not open, is tried again by itself;
// the outbox and the receipts are read once it opens. The outbox, the
// receipts and the arrivals kept aside are durable queues: one that cannot
// be read waits, and nothing in it is written over or passed.
//
// A one-to-one message the server took stays in the connection's care
// until its recipient confirms it, a group's until its room hands it back
// (UnconfirmedMessages); a refusal of the server is an answer too: the
// message leaves the outbox not sent.
//
// The servers and reconnection are in xmppmanager.cpp, the outbox and the
// receipts in xmppoutbox.cpp, the arrivals not kept in xmpparrivals.cpp, the
// recipients' confirmations in xmppconfirmations.cpp.
class QUORVELCORE_EXPORT XMPPManager : public AbstractManager, public ArrivalsAside
{
    Q_OBJECT
public:
    explicit XMPPManager(QObject* parent = nullptr);
    ~XMPPManager() override;

    // Fills in the sender, id and send time of *msg and hands it to the client
    // or the outbox; false when it could not be kept there (nothing is sent).
    bool sendMessage(Message* msg);
    // Whether the message waits in the outbox or is in flight.
    bool holdsMessage(const QString& id) const;
    // The outbox's store, when its open failed, is tried again now rather
    // than at its own next try: messages wait for it.
    void tryStoreAgain();
    void processReply(Procedure procedure, const QJsonObject& reply);
    // The outcome of a web-service procedure: a "Salam" that did not come
    // back with 200 is asked again after the back-off; a 311 of a signed
    // procedure (the session ended) stops the chat as forceUpdate does.
    void result(Procedure procedure, int code);

    void blockUser(const QString& userId, bool block);
    void sendLastSeen(const QString& userId);
    void leaveRoom(const QString& roomId);
    void setXmppRooms(const QStringList& roomIds);
    void setRoomHistorySince(qint64 msecs) { client.setRoomHistorySince(msecs); }
    void forceUpdate();

    // The back-off for reconnect attempt n, in milliseconds.
    static int getReconnectTime(int n);

    // The ids in the outbox: the one in flight first, then the queue.
    QStringList outboxIds() const;
    // The messages the server took that their recipient (or their group's
    // room) has not confirmed yet, oldest first.
    QStringList unconfirmedIds() const { return unconfirmed.ids(); }
    // How long after its recipient was seen active (or its room was
    // entered again) an unconfirmed message goes again (doubled for each
    // further try).
    static const int kConfirmWaitMs = 15000;
    void setConfirmWait(int msecs) { confirmWaitMs = msecs; }
    // The message ids whose receipts the server has not taken yet.
    QStringList owedReceiptIds() const;
    // Called while incommingMessage is being handled: the message could not
    // be stored, failure says where. It gets no receipt. When its store
    // could not open it is kept aside and handed on again later; otherwise
    // it and every later message of this stream are left to the server until
    // that store takes writes again.
    void arrivalNotKept(const Message& msg,
                        const QLevelDB::WriteFailure& failure = QLevelDB::WriteFailure());
    // Keeps a message its conversation's store did not take aside (in the
    // connection's store) and hands it on again later; false when the
    // connection's store did not take it either.
    bool keepAside(const Message& msg, const QLevelDB::WriteFailure& failure) override;
    // Messages kept aside for a store that could not take them.
    int parkedArrivals() const { return parked.count(); }
    bool arrivalsWaitForDisk() const { return waitingForDisk; }
    // Receipts owed within this time of the last ones kept are kept and sent
    // together (and with the answer to the server's request for the count,
    // should that go first): a burst of arrivals writes the connection's
    // store and the stream a few times a second instead of once per message.
    static const int kReceiptGatherMs = 100;
    // Keeps owed receipts in memory only, never in the store (to measure
    // what keeping them costs).
    void setReceiptsInMemoryOnly(bool inMemory) { owed.setInMemoryOnly(inMemory); }

    QuorvelXMPPClient* getClient() { return &client; }
    QXmppClient::State getState() const { return client.state(); }
    // The wait before the next try (a reconnect or a new "Salam"), in
    // milliseconds; -1 when none is planned.
    int reconnectInterval() const;
    // Whether the chat server is still to come from the service.
    bool waitingForServers() const { return serversRequested; }
    // Whether the service is asked again for a chat server after an answer
    // of no use (or a stream error): waiting for the back-off or for the
    // answer to a repeated "Salam".
    bool isRetryingServers() const
    {
        return serversRequested && (serversRetry.isActive() || serverRequestFailures > 0);
    }
    qint64 getLastTimeConnected() const { return lastTimeConnected; }

signals:
    void start(Procedure procedure, QHash<QString, QJsonValue> inputs);
    void incommingMessage(Message msg);
    // A message of a room's replayed history: a hint, its author unknown.
    void roomHistory(Message msg);
    void roomEntered(QString roomId);
    // The room keeper's record of the room is complete since the time.
    void roomRecordComplete(QString roomId, qint64 since);
    // The service's channel account is back: ask again for missed posts.
    void channelAccountBack();
    void messageSent(Message msg);
    void messageDelivered(QString jid, QString id);
    // The group's room handed one of the user's messages back (live or in
    // its history): the room has it and passes it to the members.
    void messageHandedBack(QString roomId, QString id);
    // The chat server will not pass the message on (failure: a
    // MessageBase::SendFailure); it has left the outbox.
    void messageRefused(Message msg, int failure);
    void userBlocked();
    void xmppChatClientConnected(qlonglong time);
    void chatServerStateChanged(QXmppClient::State state);
    // The service gave no usable chat server: it is asked again in msecs.
    void retryingServers(int msecs);
    // New messages wait on the server because the disk is full (true), or
    // are taken again (false).
    void diskFullForArrivals(bool waiting);

public slots:
    // Owes the sender of a stored one-to-one message its delivery receipt.
    void sendDelivery(const Message& msg);
    void startLoading() override;
    void onInitialize();
    void newDeviceIdSet();
    void reconnect();

private slots:
    void chatClientConnected();
    void chatClientDisconnected();
    void error(QXmppClient::Error error);
    void newMessage(const Message& msg);
    void delivery(const QString& jid, const QString& id);
    void receivedBlock();
    void messageSentSLOT(const Message& msg);
    void messageRefusedSLOT(const Message& msg, int failure);
    void stanzaRefused(const QString& from, const QString& id, int failure);
    void contactSeen(const QString& userId, int seconds, bool online);
    void logMessage(QXmppLogger::MessageType type, const QString& text);
    void _chatServerStateChanged(QXmppClient::State state);

private:
    bool createChatXmppConfig(const QJsonObject& server);
    static bool checkServerInfoFields(const QJsonObject& server);
    void initializeClients(const QJsonObject& reply);
    // Asks the service for the chat servers ("Salam").
    void askForServers();
    // The answer gave no usable server: asked again after the back-off.
    void serversNotGiven(const QString& why);
    bool connectToServerUsingCredentials();
    void connectChatServer();
    void startReconnectTimer(int milliseconds);
    void reconnectWithCurrentConfig();
    // Takes a message refused for good out of the queue, with its stored
    // copy, when it waits there to go again: it is never written again.
    void dropQueued(const QString& id);
    // Puts the first readable message of the queue in flight when nothing
    // else is; the store drops the confirmed message (if given) in that write.
    void sendQueue(const QString& confirmedId = QString());
    void sendCurrentMessageOrQueue();
    // A message of the user's the server took: one-to-one ones wait for
    // their recipient's confirmation, a group's for its room's copy.
    void awaitConfirmation(const Message& msg);
    // Whether the message's room confirms it by handing it back.
    static bool isConfirmedByRoom(const Message& msg);
    // A room handed back one of the user's messages (live or in its
    // history): it is confirmed.
    void roomEcho(const Message& msg);
    // The user is in the room again: its unconfirmed messages are looked at
    // once its history had time to come.
    void roomEnteredAgain(const QString& roomId);
    // What an arrival tells of the user's own messages: its sender is
    // active, and a seen confirms the messages it names.
    void noteArrival(const Message& msg);
    // The contact was seen active: his unconfirmed messages are looked at
    // once the wait is over.
    void peerActive(const QString& userId);
    // Looks at the contact's unconfirmed messages in `msecs`.
    void scheduleConfirmCheck(const QString& userId, qint64 msecs);
    // Sends the contact's unconfirmed messages that are due again; those
    // written by `signAt` (the contact's last sign) and not due yet are
    // looked at again once they are.
    void resendUnconfirmed(const QString& userId, qint64 signAt);
    void sendOwedReceipts();
    void receiptsCounted(uint count);
    void loadOwedReceipts();
    // Keeps the receipts owed so far and sends them: at once for the first
    // arrival after a quiet while, then at most every kReceiptGatherMs.
    void scheduleReceipts();
    void keepAndSendReceipts();
    // Forgets the first n owed receipts, in memory and in the store.
    void dropOwedReceipts(int n);
    void probeDisk();
    // Hands the messages kept aside on again; those whose store still
    // cannot take them stay.
    void replayParked();
    void scheduleReplay();
    // Reads what the connection's store keeps (at loading and when it opens
    // again).
    void readStore();
    // The connection's store opened after it could not: what it holds is
    // read, and what waits in it goes out.
    void storeOpenedAgain();
    // How reading a stored message went: a message that is there but cannot
    // be read now is never taken for one that is gone.
    enum class Outcome
    {
        Read,
        Missing,
        Unreadable
    };
    Outcome loadMessage(const QString& id, Message* out);
    // Reads the outbox; false when the message in flight or the queue could
    // not be read, and then nothing may be written to it until a later read
    // works.
    bool loadQueue();
    bool queueReadable();
    QStringList queuedIds() const;
    // Keeps what is owed on the way out.
    void closeOutbox();
    static QString resourceName();

    QuorvelXMPPClient client;
    QXmppConfiguration config;
    QStringList serverIP;
    DataBase db;
    qint64 lastTimeConnected = 0;
    BackOffTimer reconnectTimer;
    int reconnectAttempts = 0;
    bool stopped = false;
    // The chat server is to come from the service: "Salam" is asked (again
    // when serversRetry fires) until an answer names a usable server.
    bool serversRequested = false;
    BackOffTimer serversRetry;
    int serverRequestFailures = 0;
    // The server in use is the one saved by an earlier run, not yet
    // confirmed by the service's "Salam" in this one.
    bool usingSavedServer = false;
    int streamErrors = 0;
    // The outbox as stored: the message in flight (empty when none) and the
    // queue's ids, "_queueEntry<n>".
    QString currentId;
    DurableQueue outbox{&db, QStringLiteral("_queueHead"), QStringLiteral("_queueTail"),
                        QStringLiteral("_queueEntry")};
    // The stored JSON of the first queued messages, by id.
    QHash<QString, QByteArray> queuedJson;
    bool queueKnown = false;
    OwedReceipts owed{&db};
    UnconfirmedMessages unconfirmed{&db};
    int confirmWaitMs = kConfirmWaitMs;
    // Contacts whose unconfirmed messages are to be looked at, with the time
    // of the last sign of them.
    QHash<QString, qint64> confirmChecks;
    // Those whose look fell while the stream was down: at the next stream.
    QHash<QString, qint64> checksWhileDown;
    // When the current stream came up: the presences the server hands out
    // at once tell of no contact coming back.
    qint64 connectedAt = 0;
    // Receipts from this index on are not written on the current stream.
    int firstUnsentReceipt = 0;
    // Keeps the receipts owed meanwhile together, then writes them.
    QTimer receiptKeep;
    QElapsedTimer receiptsKeptAt;
    // Asks the server for its count once the receipts written meanwhile are
    // out.
    QTimer receiptCount;
    // A message could not be stored: arrivals wait on the server.
    bool waitingForDisk = false;
    BackOffTimer diskProbe;
    int diskProbes = 0;
    // The stream ends for the held messages to come again on the next one.
    bool reconnectForHeld = false;
    // The store whose failed write holds the arrivals: the probe asks it.
    QString failedStore;
    // When a stream was last dropped for held messages, and how many times
    // in a row: the next may come only after the back-off for that count.
    qint64 lastHeldReconnectAt = 0;
    int heldReconnects = 0;
    ParkedArrivals parked{&db};
    BackOffTimer parkedReplay;
    int parkedReplays = 0;
    // While a message is handed on: it was kept aside (no receipt yet), or,
    // handed on again, still not kept.
    bool arrivalParked = false;
    bool replaying = false;
    bool replayFailed = false;
};

#endif // XMPPMANAGER_H
