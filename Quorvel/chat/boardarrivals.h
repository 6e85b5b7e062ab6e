#ifndef BOARDARRIVALS_H
#define BOARDARRIVALS_H

#include "chat/arrivalqueue.h"
#include "model/message.h"

#include <QList>
#include <QString>

class ChatMessageWidget;
class MessageBoard;

// The messages that come to a chat window's board while it is open: each is
// placed on the board, among its later messages, or left to a page when it
// sorts above what the board shows. Those of a turn of the event loop wait
// and go on the board together; while they keep coming (a burst over many
// turns) they go on at most once per pace, and only those the board keeps
// become bubbles. The view around the board is reached through View, which
// the window's history gives it.
class BoardArrivals
{
public:
    // While messages keep coming, the board takes them in at most this
    // often (ms): a flood is laid out a few times a second, and only what
    // the board keeps of it is built. Timed on the BackOffClock, which tests
    // move forward for a person's pace instead of waiting.
    static constexpr int pace = 250;
    // A burst that goes on is taken in half as often at each step, down to
    // once per longestPace: each step builds a view of bubbles that the
    // next one pushes out, and no one reads a flood as it passes.
    static constexpr int longestPace = 1000;

    // The view around the board as the arrivals see it.
    class View
    {
    public:
        virtual ~View() = default;

        // The window is shown.
        virtual bool shown() const = 0;
        // The bubble the board is trimmed around; null for its newest ones.
        virtual const ChatMessageWidget* trimPivot() const = 0;
        // The most bubbles the board keeps.
        virtual int trimLimit() const = 0;
        // How many bubbles at the newest message fill the view.
        virtual int floodKeep() const = 0;
        // The first message that came since the chat was last seen, or none.
        virtual QString firstUnseen() const = 0;
        // Makes an arrival's bubble (after the bubbles of its send time).
        virtual bool placeBubble(const Message& msg, bool hasReply, const Message& replied) = 0;
        // Drops the board's oldest bubbles down to limit.
        virtual void trimToNewest(int limit) = 0;
        // The end of this turn of the event loop comes soon.
        virtual void endTurnSoon() = 0;
    };

    // So many arrivals close behind the last ones are a flood. The board
    // keeps of it what fills the view; the rest is paged in when scrolled to.
    BoardArrivals(MessageBoard* board, View* view, int floodLimit)
        : board(board), view(view), floodLimit(floodLimit)
    {
    }

    // A message from the core: on the board, among its later ones, or left
    // to a page when it sorts above what the board shows.
    bool arrive(const Message& msg, bool hasReply, const Message& replied);
    bool waiting() const { return !queue.isEmpty(); }
    // One of the user's own messages waits: the board takes it in within
    // pace, however long a burst's pace has grown.
    bool ownWaiting() const { return own; }
    bool contains(const QString& msgId) const { return queue.contains(msgId); }
    // How long (ms) the waiting arrivals are held back by the pace, 0 when
    // they may go on the board now. Held back, the burst goes on. A message
    // of the user's own is held back at most pace, with all that came before
    // it: what he sends shows at once, whatever the flood around it.
    int holdBack();
    // The waiting arrivals go on the board: only those it keeps become
    // bubbles. aroundUnseen: the window opens at its first unseen message,
    // and they are placed around it, not at the newest.
    void place(bool aroundUnseen = false);
    // A flood kept only what was judged to fill the view since the last
    // call: the board may no longer fill it.
    bool takeShortCheck();
    // Of the arrivals while the board is trimmed around a bubble (the view is
    // up the board, or a hidden window keeps its first unseen message), those
    // it has room for; the newer others wait below it.
    QList<ArrivalQueue::Arrival> keepBelowAnchor(QList<ArrivalQueue::Arrival> all);

private:
    // What place() decided: only those the board keeps become bubbles, of a
    // flood only what fills the view.
    void placeQueued(bool aroundUnseen, bool flood);

    MessageBoard* board;
    View* view;
    const int floodLimit;
    ArrivalQueue queue;
    // When the arrivals last went on the board, that done (0: never).
    qint64 lastPlaced = 0;
    // Arrivals came while the last ones were held back by the pace: the
    // burst goes on. burstSize counts its arrivals so far.
    bool heldBack = false;
    // The pace now: longer while a burst goes on.
    int wait = pace;
    int burstSize = 0;
    bool shortCheck = false;
    bool own = false;
};

#endif // BOARDARRIVALS_H
