// XMPPManager: the outbox of messages on their way to the chat server and
// the delivery receipts owed for messages kept, both in the connection's
// store on durable queues.

#include "Managers/XMPP/quorvelxmppmessage.h"
#include "Managers/XMPP/xmppmanager.h"
#include "foundation/simpleqtlogger.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const char* const kCurrentKey = "_currentMessageId";
// Earlier versions kept the whole queue in one record of comma-joined ids.
const char* const kQueueKey = "_queueMessageIds";
// What "_currentMessageId" holds when nothing is in flight.
const char* const kNothingInFlight = "true";
// Receipts written within this time share one request for the server's
// count: a burst of arrivals is not answered with a round trip each.
const int kReceiptCountDelayMs = 200;
// How many queued messages are also kept in memory, as their stored JSON,
// so that the next one goes without reading the store back.
const int kQueuedInMemory = 1000;
// Marks the stored form of an edit of a group's message: its JSON form does
// not tell, and it goes to the group's room.
const char* const kRoomControlField = "_roomControl";

} // namespace

// ---- the outbox ----

XMPPManager::Outcome XMPPManager::loadMessage(const QString& id, Message* out)
{
    if (id.isEmpty())
        return Outcome::Missing;
    QByteArray json = queuedJson.value(id);
    if (json.isEmpty() && !db.getUtf8(id, &json))
        return db.lastReadFailed() ? Outcome::Unreadable : Outcome::Missing;
    QJsonObject object = QJsonDocument::fromJson(json).object();
    const bool roomControl = object.take(QLatin1String(kRoomControlField)).toBool();
    if (!object.isEmpty() && out->fromJson(object) && out->isValid()) {
        out->setGroupControlMessage(roomControl);
        return Outcome::Read;
    }
    return Outcome::Missing;
}

bool XMPPManager::loadQueue()
{
    // Until the message in flight and the queue are read, nothing is written
    // in their place: an unread message in flight would be replaced. The
    // queue first: reading it writes what its removals still owe the store,
    // the message moved into flight with them among it, so that the one in
    // flight is read as it stands (read again when the store opens late, a
    // message may be on its way that the store did not name yet).
    queueKnown = false;
    queuedJson.clear();
    currentId.clear();
    if (!outbox.load())
        return false;
    if (!db.get(QLatin1String(kCurrentKey), &currentId)) {
        currentId.clear();
        if (db.lastReadFailed()) {
            L_ERROR(QStringLiteral("XMPPManager::loadQueue | cannot read the message in flight, "
                                   "the outbox waits: ") +
                    db.lastError());
            return false;
        }
    }
    if (currentId == QLatin1String(kNothingInFlight))
        currentId.clear();
    queueKnown = true;
    // The queue in the earlier single record: what the entries do not hold
    // already joins the end, in one write that also removes the record.
    QString saved;
    if (!db.get(QLatin1String(kQueueKey), &saved))
        return true;
    const QStringList held = queuedIds();
    QList<QByteArray> missing;
    for (const QString& id : saved.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (!held.contains(id) && !missing.contains(id.toUtf8()))
            missing.append(id.toUtf8());
    }
    const auto dropRecord = [](DataBase* store) { store->del(QLatin1String(kQueueKey)); };
    const bool rewritten = missing.isEmpty() ? db.del(QLatin1String(kQueueKey))
                                             : outbox.append(missing, dropRecord) >= 0;
    if (!rewritten)
        L_ERROR(QStringLiteral("XMPPManager::loadQueue | cannot rewrite the saved queue"));
    return true;
}

bool XMPPManager::queueReadable()
{
    return queueKnown || loadQueue();
}

QStringList XMPPManager::queuedIds() const
{
    QStringList ids;
    for (const DurableQueue::Entry& entry : outbox.entries())
        ids.append(QString::fromUtf8(entry.value));
    return ids;
}

bool XMPPManager::holdsMessage(const QString& id) const
{
    if (id == currentId)
        return true;
    const QByteArray utf8 = id.toUtf8();
    for (const DurableQueue::Entry& entry : outbox.entries()) {
        if (entry.value == utf8)
            return true;
    }
    return false;
}

QStringList XMPPManager::outboxIds() const
{
    QStringList ids = queuedIds();
    if (!currentId.isEmpty())
        ids.prepend(currentId);
    return ids;
}

void XMPPManager::closeOutbox()
{
    receiptKeep.stop();
    owed.keep();
    // The queue also as the single record of earlier versions, written once
    // on the way out, so that a store left by this version reads the same
    // with them; the next start folds it back into the entries.
    if (!db.isOpen() || !queueKnown)
        return;
    const QStringList ids = queuedIds();
    if (ids.isEmpty())
        db.del(QLatin1String(kQueueKey));
    else
        db.put(QLatin1String(kQueueKey), ids.join(QLatin1Char(',')));
}

bool XMPPManager::sendMessage(Message* msg)
{
    if (!msg)
        return false;
    msg->setUserId(getUserName());
    if (msg->getMessageId().isEmpty())
        msg->generateMessageId();
    // A message the user wrote carries the time it was written, also when it
    // goes out later (it waited for disk space or the connection): the copy
    // that travels is the stored one. Only a message without a time gets one.
    if (msg->getSendTimeInGMT() <= 0)
        msg->setSendTimeInGMT(QDateTime::currentMSecsSinceEpoch());
    const QString id = msg->getMessageId();
    QJsonObject object = msg->toJson();
    if (msg->getGroupControlMessage())
        object.insert(QLatin1String(kRoomControlField), true);
    const QByteArray json = QJsonDocument(object).toJson(QJsonDocument::Compact);
    if (!queueReadable()) {
        L_ERROR(QStringLiteral("XMPPManager::sendMessage | the outbox cannot be read, not "
                               "stored: ") +
                id);
        return false;
    }

    // The message is stored before it can reach the wire, with its place:
    // in flight when nothing else is, otherwise at the end of the queue.
    const bool sendNow =
        currentId.isEmpty() && outbox.isEmpty() && !client.getLastSentMessage().isValid();
    if (!sendNow) {
        const auto storeMessage = [&](DataBase* store) { store->putUtf8(id, json); };
        if (outbox.append(id.toUtf8(), storeMessage) < 0) {
            L_ERROR(QStringLiteral("XMPPManager::sendMessage | cannot store ") + id);
            return false;
        }
        if (queuedJson.size() < kQueuedInMemory)
            queuedJson.insert(id, json);
        return true;
    }
    // After what the queue still owes the store, so that a move into
    // flight written late never lands over this one.
    const bool stored = outbox.writeWith([&](DataBase* store) {
        store->putUtf8(id, json);
        store->put(QLatin1String(kCurrentKey), id);
    });
    if (!stored) {
        L_ERROR(QStringLiteral("XMPPManager::sendMessage | cannot store ") + id);
        return false;
    }
    currentId = id;
    client.SendMessage(msg);
    return true;
}

void XMPPManager::messageSentSLOT(const Message& msg)
{
    const bool seen = msg.getMajorType() == MessageBase::MsgMajorType_ControlMessage &&
                      msg.getMinorType() == MessageBase::MsgMinorType_Seen;
    awaitConfirmation(msg);
    if (!seen)
        emit messageSent(msg);
    if (currentId == msg.getMessageId())
        currentId.clear();
    sendQueue(msg.getMessageId());
}

void XMPPManager::messageRefusedSLOT(const Message& msg, int failure)
{
    // An answer too: the message leaves the outbox, and the next one goes.
    L_WARN(QStringLiteral("XMPPManager::messageRefusedSLOT | %1 refused, not sent again")
               .arg(msg.getMessageId()));
    // One going again that the server took before waits no more either; its
    // store keeps one its recipient has as it is.
    unconfirmed.remove(msg.getMessageId());
    emit messageRefused(msg, failure);
    if (currentId == msg.getMessageId())
        currentId.clear();
    sendQueue(msg.getMessageId());
}

void XMPPManager::dropQueued(const QString& id)
{
    // A copy in flight is the client's: its own answer ends it.
    if (id.isEmpty() || id == currentId || !queueReadable())
        return;
    const QByteArray utf8 = id.toUtf8();
    QList<qint64> positions;
    for (const DurableQueue::Entry& entry : outbox.entries()) {
        if (entry.value == utf8)
            positions.append(entry.position);
    }
    if (positions.isEmpty())
        return;
    queuedJson.remove(id);
    if (!outbox.remove(positions, [id](DataBase* store) { store->del(id); }))
        L_ERROR(QStringLiteral("XMPPManager::dropQueued | cannot store the queue without ") + id);
}

void XMPPManager::sendQueue(const QString& confirmedId)
{
    // Everything is read first, so that the confirmed message leaves the
    // store in the same write that moves the next one from the queue into
    // flight: it is always in one of the two.
    if (!queueReadable())
        return;
    // A shared copy: nothing is copied, however long the queue, when only its
    // head is looked at (or nothing, while a message is in flight).
    const QList<DurableQueue::Entry> queue = outbox.entries();
    QStringList gone;
    Message next;
    bool found = false;
    if (currentId.isEmpty() && client.state() == QXmppClient::ConnectedState &&
        !client.getLastSentMessage().isValid()) {
        while (!found && gone.size() < queue.size()) {
            const QString id = QString::fromUtf8(queue.at(gone.size()).value);
            const Outcome outcome = loadMessage(id, &next);
            // A message that is there but cannot be read now waits in its
            // place, and everything behind it with it.
            if (outcome == Outcome::Unreadable) {
                L_ERROR(QStringLiteral("XMPPManager::sendQueue | cannot read %1, the outbox "
                                       "waits: %2")
                            .arg(id, db.lastError()));
                break;
            }
            found = outcome == Outcome::Read;
            if (!found) {
                L_WARN(QStringLiteral("XMPPManager::sendQueue | skipped missing message ") + id);
                gone.append(id);
            }
        }
    }
    const int taken = gone.size() + (found ? 1 : 0);
    if (confirmedId.isEmpty() && taken == 0)
        return;
    const QString inFlight = found ? next.getMessageId() : currentId;
    for (int i = 0; i < taken; ++i)
        queuedJson.remove(QString::fromUtf8(queue.at(i).value));
    // Written later with the queue's next write when the store refuses it
    // now: the message in flight is the one named here until then.
    const bool written = outbox.removeFirst(taken, [confirmedId, gone, inFlight](DataBase* store) {
        if (!confirmedId.isEmpty())
            store->del(confirmedId);
        for (const QString& id : qAsConst(gone))
            store->del(id);
        store->put(QLatin1String(kCurrentKey),
                   inFlight.isEmpty() ? QLatin1String(kNothingInFlight) : inFlight);
    });
    if (!written)
        L_ERROR(QStringLiteral("XMPPManager::sendQueue | cannot store the queue"));
    if (!found)
        return;
    currentId = next.getMessageId();
    client.SendMessage(&next);
}

void XMPPManager::sendCurrentMessageOrQueue()
{
    if (!queueReadable())
        return;
    Message message;
    const Outcome outcome = loadMessage(currentId, &message);
    if (outcome == Outcome::Read) {
        client.SendMessage(&message); // refused when it is already in flight
        return;
    }
    if (outcome == Outcome::Unreadable) {
        L_ERROR(QStringLiteral("XMPPManager::sendCurrentMessageOrQueue | cannot read %1 in "
                               "flight, the outbox waits: %2")
                    .arg(currentId, db.lastError()));
        return;
    }
    if (!currentId.isEmpty()) {
        L_WARN(QStringLiteral("XMPPManager::sendCurrentMessageOrQueue | skipped missing "
                              "message ") +
               currentId);
        outbox.writeWith([](DataBase* store) {
            store->put(QLatin1String(kCurrentKey), QLatin1String(kNothingInFlight));
        });
        currentId.clear();
    }
    sendQueue();
}

// ---- receipts owed ----

void XMPPManager::sendDelivery(const Message& msg)
{
    // Only a one-to-one message is answered: a group's room has no account
    // that could take a receipt, and its members see the room's copy anyway.
    if (msg.getMajorType() != MessageBase::MsgMajorType_SimpleChat || msg.getChatId().isEmpty())
        return;
    const QString to =
        QuorvelXMPPMessage::userAddress(msg.getChatId(), QuorvelXMPPMessage::chatDomain());
    if (owed.owe(to, msg.getMessageId()) && !receiptKeep.isActive())
        scheduleReceipts();
}

void XMPPManager::scheduleReceipts()
{
    const qint64 since = receiptsKeptAt.isValid() ? receiptsKeptAt.elapsed() : kReceiptGatherMs;
    receiptKeep.start(int(qBound<qint64>(0, kReceiptGatherMs - since, kReceiptGatherMs)));
}

void XMPPManager::keepAndSendReceipts()
{
    receiptKeep.stop();
    if (owed.unkept() > 0)
        receiptsKeptAt.start();
    if (owed.keep())
        firstUnsentReceipt = 0;
    sendOwedReceipts();
}

void XMPPManager::loadOwedReceipts()
{
    receiptKeep.stop();
    owed.load();
    firstUnsentReceipt = 0;
}

void XMPPManager::dropOwedReceipts(int n)
{
    n = qMin(n, owed.count());
    if (n <= 0)
        return;
    owed.drop(n);
    firstUnsentReceipt = qMax(0, firstUnsentReceipt - n);
}

QStringList XMPPManager::owedReceiptIds() const
{
    return owed.ids();
}

void XMPPManager::sendOwedReceipts()
{
    // Only receipts kept in the store go: the others wait for the end of
    // the turn.
    const int kept = owed.count() - owed.unkept();
    if (firstUnsentReceipt >= kept || client.state() != QXmppClient::ConnectedState)
        return;
    const bool counted = client.streamManagementEnabled();
    // Until the stream's management is settled, a count could not be trusted.
    if (!counted && !client.streamManagementRefused() && client.streamManagementOffered())
        return;
    // A receipt tells the sender its message is kept: the messages and the
    // receipts' records reach the disk first, or the receipts wait.
    if (!QLevelDB::syncPending()) {
        L_WARN(QStringLiteral("XMPPManager::sendOwedReceipts | the stores cannot be synced, "
                              "the receipts wait"));
        if (!receiptKeep.isActive())
            scheduleReceipts();
        return;
    }
    const int firstWritten = firstUnsentReceipt;
    while (firstUnsentReceipt < kept) {
        const OwedReceipts::Receipt& receipt = owed.all().at(firstUnsentReceipt);
        if (!client.sendReceipt(receipt.to, receipt.id))
            break;
        owed.setSentAt(firstUnsentReceipt, client.getSentStanzaCount());
        ++firstUnsentReceipt;
    }
    if (firstUnsentReceipt == firstWritten)
        return;
    if (counted) {
        if (!receiptCount.isActive())
            receiptCount.start(kReceiptCountDelayMs);
        return;
    }
    // No count on this stream: written is all that can be known.
    dropOwedReceipts(firstUnsentReceipt);
}

void XMPPManager::receiptsCounted(uint count)
{
    // Receipts are written in their order, so those the count covers are the
    // first ones.
    int covered = 0;
    while (covered < firstUnsentReceipt && owed.all().at(covered).sentAt != 0 &&
           owed.all().at(covered).sentAt <= count)
        ++covered;
    dropOwedReceipts(covered);
}
