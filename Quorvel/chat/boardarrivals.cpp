#include "chat/boardarrivals.h"

#include "chat/chatmessagewidget.h"
#include "chat/messageboard.h"
#include "foundation/backoffclock.h"
#include "widgets/currentuser.h"

#include <algorithm>

bool BoardArrivals::arrive(const Message& msg, bool hasReply, const Message& replied)
{
    const QString id = msg.getMessageId();
    if (queue.contains(id)) {
        // Again before its bubble was made: it is made as it is now.
        queue.add({msg, hasReply, replied});
        return true;
    }
    if (board->holds(id)) {
        // The core's word on a message sent from here: its upload is over.
        board->unpin(id);
    } else {
        // Not on the board, and not next to what it shows (known above or
        // below it, whatever its send time): the core has it, and it shows
        // when the view gets there.
        if (board->isLater(id) || board->isEarlier(id))
            return true;
        const ChatMessageWidget* newest = board->newestBubble();
        if (board->hasLater() && (!newest || msg.getSendTimeInGMT() >= newest->getSendTime())) {
            board->addLater(id, msg.getSendTimeInGMT());
            return true;
        }
        const ChatMessageWidget* oldest = board->oldestBubble();
        if (board->hasEarlier() && oldest && msg.getSendTimeInGMT() < oldest->getSendTime())
            return true;
    }
    // Whatever arrives in this turn of the event loop is laid out once at
    // its end; a new message becomes a bubble then, if the board keeps it.
    if (!board->batchOpen())
        board->beginBatch();
    if (!msg.getUserId().isEmpty() && msg.getUserId() == ownUserName && !board->holds(id))
        own = true;
    view->endTurnSoon();
    if (board->holds(id))
        return view->placeBubble(msg, hasReply, replied);
    queue.add({msg, hasReply, replied});
    return true;
}

int BoardArrivals::holdBack()
{
    // Messages that come close behind the last ones wait for more: a flood
    // becomes bubbles for what the board keeps of it, a few times a second.
    const qint64 since = BackOffClock::now() - lastPlaced;
    const int longest = own ? qMin(wait, int(pace)) : wait;
    if (queue.isEmpty() || lastPlaced == 0 || since >= longest)
        return 0;
    heldBack = true;
    return int(longest - since);
}

bool BoardArrivals::takeShortCheck()
{
    const bool check = shortCheck;
    shortCheck = false;
    return check;
}

void BoardArrivals::place(bool aroundUnseen)
{
    if (queue.isEmpty())
        return;
    // Many close behind the last ones: a flood. So are the arrivals of a
    // burst that has gone on for as many, each lot come while the last was
    // still held back by the pace (a burst spread over many turns). A few
    // messages in quick succession leave the board as it was. The time the
    // last placement took (on a busy machine, long) is not a pause.
    const bool close = lastPlaced != 0 && BackOffClock::now() - lastPlaced < 2 * wait;
    const bool goesOn = heldBack;
    burstSize = goesOn ? burstSize + queue.size() : queue.size();
    wait = goesOn ? qMin(2 * wait, int(longestPace)) : int(pace);
    heldBack = false;
    own = false;
    const bool flood = (goesOn || close) && burstSize >= floodLimit;
    placeQueued(aroundUnseen, flood);
    lastPlaced = BackOffClock::now();
}

void BoardArrivals::placeQueued(bool aroundUnseen, bool flood)
{
    QList<ArrivalQueue::Arrival> dropped;
    QList<ArrivalQueue::Arrival> built;
    // A hidden window's first unseen message may be among them, or a window
    // opening at it: the board is trimmed around it once it is on the board.
    const QString unseen = view->firstUnseen();
    const bool keepsNewest = !view->trimPivot() && ((view->shown() && !aroundUnseen) ||
                                                    unseen.isEmpty() || !queue.contains(unseen));
    const bool keepsFill = flood && keepsNewest;
    shortCheck = shortCheck || keepsFill;
    const int limit = keepsFill ? view->floodKeep() : view->trimLimit();
    if (keepsNewest) {
        int firstHeld = -1;
        const QList<qint64> times = board->sendTimes(&firstHeld);
        built = queue.takeKept(times, firstHeld, limit, &dropped);
    } else {
        built = keepBelowAnchor(queue.takeAll());
    }
    if (!board->batchOpen())
        board->beginBatch();
    for (const ArrivalQueue::Arrival& arrival : qAsConst(built))
        view->placeBubble(arrival.message, arrival.hasReply, arrival.replied);
    if (dropped.isEmpty())
        return;
    // The board drops its own from the top first; what never had a bubble
    // goes among them by send time.
    view->trimToNewest(limit);
    for (const ArrivalQueue::Arrival& arrival : qAsConst(dropped))
        board->addEarlier(arrival.message.getMessageId(), arrival.message.getSendTimeInGMT());
}

QList<ArrivalQueue::Arrival> BoardArrivals::keepBelowAnchor(QList<ArrivalQueue::Arrival> all)
{
    // The view is up the board, or a hidden window keeps the first message
    // the user has not seen: the board keeps its bubbles around that one, so
    // arrivals past what it holds wait below it as data, as those that come
    // once it no longer reaches the newest message do.
    const ChatMessageWidget* newest = board->newestBubble();
    const int limit = view->trimLimit();
    int room = limit - board->bubbleCount();
    // The first unseen message among them: the board is trimmed around it
    // once it is a bubble.
    const bool unseenAmong = !view->trimPivot();
    if (!unseenAmong && (!newest || all.size() <= room))
        return all;
    // One older than the board's newest bubble goes among its bubbles. (On
    // an empty board the first unseen message starts the board.)
    for (const ArrivalQueue::Arrival& arrival : qAsConst(all)) {
        if (newest && arrival.message.getSendTimeInGMT() < newest->getSendTime())
            return all;
    }
    std::stable_sort(all.begin(), all.end(),
                     [](const ArrivalQueue::Arrival& a, const ArrivalQueue::Arrival& b) {
                         return a.message.getSendTimeInGMT() < b.message.getSendTimeInGMT();
                     });
    if (unseenAmong) {
        const QString unseen = view->firstUnseen();
        for (int i = 0; i < all.size(); ++i) {
            if (all.at(i).message.getMessageId() == unseen) {
                room = i + limit;
                break;
            }
        }
        if (all.size() <= room)
            return all;
    }
    const int kept = qMax(0, room);
    for (int i = kept; i < all.size(); ++i)
        board->addLater(all.at(i).message.getMessageId(), all.at(i).message.getSendTimeInGMT());
    return all.mid(0, kept);
}
