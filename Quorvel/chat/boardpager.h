#ifndef BOARDPAGER_H
#define BOARDPAGER_H

#include "model/message.h"
#include "model/messagereply.h"

#include <QList>
#include <QString>

// What a chat window's board has asked of the core and what it waits for:
// older pages at its top, later messages near its end (refills) when it does
// not reach the newest message, the newest page of an empty board, and the
// message it started anew at (the first unseen one, a reply's original, the
// newest for End or the user's own message) until a page brings it. Knows no
// widget: it reads the board and moves it through View, which the window's
// history gives it.
class BoardPager
{
public:
    static constexpr int pageSize = 5;
    // How many later messages are asked for at a time when the view comes
    // near the board's end.
    static constexpr int refillSize = 20;
    // An older page goes onto a board the user scrolls this many bubbles a
    // turn, those nearest the view first: each turn's frame builds only
    // these, and the view holds still meanwhile.
    static constexpr int olderPerTurn = 2;

    // A message newer than the board's last bubble that is not on the board.
    struct Later
    {
        QString id;
        qint64 time = 0;
    };

    // Why the board started anew at a message: what the view does once a
    // page brings it.
    enum WantedView
    {
        WantUnseen,
        WantOriginal,
        WantNewest
    };

    // The board and its view as the pager sees them.
    class View
    {
    public:
        virtual ~View() = default;

        // The window is shown.
        virtual bool shown() const = 0;
        // The board is taller than the window: the view scrolls.
        virtual bool fillsView() = 0;
        // The view is within a view's height of the board's end.
        virtual bool nearEnd() const = 0;
        // The view is at the board's very top.
        virtual bool atTop() const = 0;
        virtual QString firstMessageId() const = 0;
        virtual int bubbleCount() const = 0;
        virtual bool holds(const QString& msgId) const = 0;
        // Oldest first.
        virtual const QList<Later>& laterMessages() const = 0;

        // Asks the core for number messages before the given one (the
        // newest when empty).
        virtual void ask(int number, const QString& before) = 0;
        // Whatever waits to go on the board goes on it now.
        virtual void flushArrivals() = 0;
        // Page messages go on the board: above it (older, newest first) or
        // below it (later, oldest first).
        virtual void placeOlder(const MessageReply& page, const QList<Message>& messages) = 0;
        virtual void placeLater(const MessageReply& page, const QList<Message>& messages) = 0;
        virtual void addEarlier(const QString& msgId, qint64 time) = 0;
        // Forgets the first count of the later messages.
        virtual void forgetLater(int count) = 0;
        // Trims the board around what the user looks at and lays it out,
        // keeping the view where it was, or at the bottom with followNewest.
        virtual void settle(bool followNewest) = 0;
        // Lays the board out without trimming it.
        virtual void layOut() = 0;
        // What shows may now include the newest message.
        virtual void settled() = 0;
        // olderStep is called in a coming turn of the event loop, after its
        // paint.
        virtual void postOlderStep() = 0;
        // End's mark on the board's newest bubble.
        virtual void markNewest() = 0;
        // Drops every bubble: the board starts anew at msgId. False when it
        // knows no such message.
        virtual bool restartAt(const QString& msgId) = 0;
        // The message the board started anew for is on it now.
        virtual void showWanted(const QString& msgId, WantedView view) = 0;
    };

    explicit BoardPager(View* view) : view(view) {}

    // Asks for the newest page when the board does not fill the window yet
    // (a board not reaching the newest message asks for what follows it once
    // shown).
    void initiate();
    // A page from the core: before the message it asked about, the newest
    // one, or the board's later messages.
    void takePage(const MessageReply& reply);
    // The page before the board's first message, unless it is on its way.
    void loadOlderMessages();
    // The view left the board's top: its page may be asked for again.
    void leftTop() { olderPending.clear(); }
    // The page before the board's oldest bubble, unless the chat starts
    // there (the wheel at the top).
    void askOlderUnlessFirst();
    // The same for a key pressed (not held) up at the oldest bubble, also
    // while that page is marked as on its way: the person asks again, and a
    // page the core never answered (the service refused it) is asked for
    // again.
    void askOlderByKeys();
    // The same, when the view is at the very top (its scroll value cannot
    // change to the top to ask).
    void askOlderAtTop();
    // Asks for the board's later messages when the view is near its end.
    void refillIfNear();
    // End by keys: the newest page on an empty board, or the board starts
    // anew near the newest message, which is marked once on it. False when
    // the board already reaches the newest message.
    bool restartAtNewest();
    // markAtNewest: the newest is marked once on the board (End).
    bool restartBoardAt(const QString& msgId, WantedView wantedView, bool markAtNewest = false);
    // The user's own message, not on the board as it does not reach it.
    void followOwn(const QString& msgId) { restartBoardAt(msgId, WantNewest, markNewest); }

    // The next turn of an older page going in.
    void olderStep();
    // What is left of an older page goes on the board now.
    void flushOlder();
    bool pageGoingIn() const { return !olderLeft.isEmpty(); }
    // Within a turn of an older page going in.
    bool buildingOlderPage() const { return buildingOlder; }
    // The history has answered once: an empty chat is known to be empty.
    bool historyAnswered() const { return answered; }
    // The message the core had nothing before, once it said so.
    QString chatStart() const { return start; }

private:
    void buildOlder(int count);
    // The board's later messages came back from the core.
    void fillLater(const MessageReply& reply);
    // Asks for number later messages before the given one (the newest when
    // empty) as the refill on its way.
    void askRefill(int number, const QString& before);
    // The newest page for an empty board, asked once until it comes.
    void askNewestPage();
    // Marks the newest bubble for End once the board reaches it.
    void markNewestIfThere();
    int laterIndex(const QString& msgId) const;

    View* view;
    bool refillPending = false;
    QString refillAsked;
    int refillNumber = 0;
    // The refill on its way asks for what lay between the board and a page
    // that started below it.
    bool gapAsked = false;
    // The message the board started anew at, to be brought into view once
    // a page brings it.
    QString wanted;
    WantedView wantedView = WantOriginal;
    // The board started anew for the newest message and has not reached
    // it yet: refills keep the view at the bottom; then End's mark goes on
    // the newest.
    bool toNewest = false;
    bool markNewest = false;
    // The newest page asked for an empty board is on its way, or is the
    // page going in.
    bool newestPending = false;
    bool newestAnswered = false;
    QString start;
    bool answered = false;
    // The older page going in: its answer, its messages not yet on the
    // board (newest first), and what its end decides by.
    bool olderStepPosted = false;
    MessageReply olderReply;
    QList<Message> olderLeft;
    int olderAsked = 0;
    int olderGot = 0;
    int olderAdded = 0;
    bool buildingOlder = false;
    // The message whose older page was asked for and has not come yet: not
    // asked for again until it comes or the view leaves the top of the board.
    QString olderPending;
};

#endif // BOARDPAGER_H
