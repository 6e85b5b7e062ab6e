// XMPPManager: arrivals that could not be kept. A message whose own store
// could not open (or that a catch-up could not store) is kept aside and
// handed on again; any other arrival not kept holds the stream's later
// arrivals on the server until the disk takes writes again.

#include "Managers/XMPP/xmppmanager.h"
#include "foundation/backoffclock.h"
#include "foundation/htmlmanager.h"
#include "foundation/simpleqtlogger.h"

namespace {

// A write the disk must take before held messages are asked for again.
const char* const kDiskProbeKey = "_diskProbe";
const int kDiskProbeBytes = 64 * 1024;
// The disk is tried after 2, 4, 8 ... seconds, at most this far apart.
const int kFirstDiskProbeMs = 2000;
const int kLongestDiskProbeMs = 30000;

} // namespace

// ---- incoming ----

void XMPPManager::newMessage(const Message& msg)
{
    noteArrival(msg);
    // Held on the server with the message that could not be stored before
    // it: taken on a later stream, in order.
    if (client.arrivalsHeld())
        return;
    Message incoming = msg;
    incoming.setMessageBody(HtmlManager::insertHtmlTags(incoming.getMessageBody()));
    arrivalParked = false;
    emit incommingMessage(incoming);
    if (client.arrivalsHeld() || arrivalParked)
        return;
    // Kept: the held messages' back-off starts over.
    heldReconnects = 0;
    if (incoming.getUserId() != getUserName())
        sendDelivery(incoming);
}

void XMPPManager::arrivalNotKept(const Message& msg, const QLevelDB::WriteFailure& failure)
{
    if (replaying) {
        replayFailed = true;
        return;
    }
    // Its own store could not open: the other conversations go on, and this
    // one's messages wait aside until its store opens.
    if (failure.notOpen && keepAside(msg, failure)) {
        arrivalParked = true;
        return;
    }
    failedStore = failure.filename;
    L_ERROR(QStringLiteral("XMPPManager::arrivalNotKept | %1 of %2 not stored: it and what "
                           "follows wait on the server")
                .arg(msg.getMessageId(), msg.getChatId()));
    // Without a count on the stream the server has let go of it: later
    // messages are still taken, as holding them would lose them too.
    if (client.streamManagementEnabled())
        client.holdArrivals();
    else
        L_ERROR(QStringLiteral("XMPPManager::arrivalNotKept | the stream counts nothing: the "
                               "server does not keep ") +
                msg.getMessageId());
    if (!waitingForDisk) {
        waitingForDisk = true;
        diskProbes = 0;
        emit diskFullForArrivals(true);
    }
    if (!diskProbe.isActive())
        diskProbe.start(qMin(kFirstDiskProbeMs << qMin(diskProbes, 4), kLongestDiskProbeMs));
}

bool XMPPManager::keepAside(const Message& msg, const QLevelDB::WriteFailure& failure)
{
    // The connection's own store is where they would be kept.
    if (failure.filename.isEmpty() || failure.filename == db.filename() || !parked.park(msg))
        return false;
    L_ERROR(QStringLiteral("XMPPManager::keepAside | %1 of %2 kept aside: its store did not "
                           "take it (%3)")
                .arg(msg.getMessageId(), msg.getChatId(), failure.reason));
    if (!parkedReplay.isActive())
        scheduleReplay();
    return true;
}

void XMPPManager::probeDisk()
{
    ++diskProbes;
    // The store that failed is asked: its disk must have room to open it
    // again after the failed write (its logs and a margin), and a write of
    // some size, taken and taken back, must go through.
    const bool roomForFailed = failedStore.isEmpty() || QLevelDB::hasRoomToWrite(failedStore);
    if (!roomForFailed || !db.put(QLatin1String(kDiskProbeKey), QByteArray(kDiskProbeBytes, 'p')) ||
        !db.del(QLatin1String(kDiskProbeKey))) {
        L_DEBUG(QStringLiteral("XMPPManager::probeDisk | still full: ") +
                (roomForFailed ? db.lastError() : failedStore));
        diskProbe.start(qMin(kFirstDiskProbeMs << qMin(diskProbes, 4), kLongestDiskProbeMs));
        return;
    }
    // A stream is dropped for held messages at most once per back-off
    // period, whatever made them wait.
    const qint64 now = BackOffClock::now();
    const qint64 spacing = qMin(kFirstDiskProbeMs << qMin(heldReconnects, 4), kLongestDiskProbeMs);
    if (client.arrivalsHeld() && lastHeldReconnectAt > 0 && now - lastHeldReconnectAt < spacing) {
        diskProbe.start(int(spacing - (now - lastHeldReconnectAt)));
        return;
    }
    L_INFO(QStringLiteral("XMPPManager::probeDisk | the disk takes writes again"));
    waitingForDisk = false;
    emit diskFullForArrivals(false);
    // The held messages come again on a new stream: the server keeps what a
    // stream left uncounted for the next one, and groups and channels fetch
    // what they missed when they connect.
    if (client.arrivalsHeld() && client.state() != QXmppClient::DisconnectedState) {
        lastHeldReconnectAt = now;
        ++heldReconnects;
        reconnectForHeld = true;
        client.signOff();
    }
}

void XMPPManager::scheduleReplay()
{
    parkedReplay.start(qMin(kFirstDiskProbeMs << qMin(parkedReplays, 4), kLongestDiskProbeMs));
}

void XMPPManager::replayParked()
{
    ++parkedReplays;
    // A list that could not be read is read again before anything in it is
    // handed on.
    if (!parked.isOpen() && !parked.load()) {
        scheduleReplay();
        return;
    }
    const QList<ParkedArrivals::Entry> waiting = parked.parked();
    for (const ParkedArrivals::Entry& entry : waiting) {
        replaying = true;
        replayFailed = false;
        emit incommingMessage(entry.message);
        replaying = false;
        if (replayFailed)
            continue;
        L_INFO(QStringLiteral("XMPPManager::replayParked | %1 of %2 is stored now")
                   .arg(entry.message.getMessageId(), entry.message.getChatId()));
        parked.release(entry.position);
        if (entry.message.getUserId() != getUserName())
            sendDelivery(entry.message);
    }
    if (parked.isEmpty())
        parkedReplays = 0;
    else
        scheduleReplay();
}
