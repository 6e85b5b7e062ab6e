#ifndef CHATHISTORY_H
#define CHATHISTORY_H

#include "Managers/command.h"
#include "chat/arrivalqueue.h"
#include "model/message.h"
#include "model/messagereply.h"
#include "model/messagestate.h"
#include "webapi/FileApi/uploadrequest.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QVariant>

class ChatMessageContainer;
class ChatMessageWidget;
class ChatSubject;
class CustomScrollArea;
class MessageBoard;
class QTimer;
class RowKeys;
class QWidget;

// A chat window's history on its board: owns the MessageBoard, puts it in the
// window's scroll area and keeps the scroll position. Asks the core for pages
// (older ones at the top, later ones near the end of a board that does not
// reach the newest message), puts pages and arrivals on the board, trims it
// around what the user looks at and keeps the view steady while it grows. It
// starts the board anew at a message the view must show: the first unseen
// one, a reply's original, or the user's own message. People on the board
// are named as the chat's subject names them.
class ChatHistory : public QObject
{
    Q_OBJECT
public:
    static constexpr int pageSize = 5;
    // The most bubbles the board keeps around what the user looks at (more
    // in a window tall enough to show more than a third of them at once);
    // the rest are known to it only by id, or not at all.
    static constexpr int boardLimit = 90;
    // How many later messages are asked for at a time when the view comes
    // near the board's end.
    static constexpr int refillSize = 20;
    // While messages keep coming, the board takes them in at most this
    // often (ms): a flood is laid out a few times a second, and only what
    // the board keeps of it is built.
    static constexpr int arrivalPace = 250;
    // So many arrivals close behind the last ones are a flood. The board
    // keeps of it what fills the view (floodKeep); the rest is paged in when
    // scrolled to.
    static constexpr int floodLimit = boardLimit / 3;
    // An older page goes onto a board the user scrolls this many bubbles a
    // turn, those nearest the view first: each turn's frame builds only
    // these, and the view holds still meanwhile.
    static constexpr int olderPerTurn = 2;

    // The board goes into scroll, a child of window, whose height and
    // visibility decide what the board needs.
    ChatHistory(QWidget* window, CustomScrollArea* scroll, ChatSubject* subject);

    MessageBoard* board() const { return messageBoard; }

    // Asks for the newest page when the board does not fill the window yet.
    void initiate();
    // A page from the core: before the message it asked about, the newest
    // one, or the board's later messages.
    void takePage(const MessageReply& reply);
    void loadOlderMessages();
    bool isScrollBarAvailable();

    // A message from the core: on the board, among its later ones, or left
    // to a page when it sorts above what the board shows.
    bool arrive(const Message& msg, bool hasReply, const Message& replied);
    // Brings the board's newest bubble into view when msg is the user's own.
    void followOwnMessage(const Message& msg, bool added);
    // A bubble for a file the user is sending, on today's container; pinned
    // to the board until the core has the message.
    ChatMessageWidget* addUpload(const UploadRequest& request, const QString& caption,
                                 const Message& replied);
    void setMessageState(const MessageState& state);
    // Every name shown on the board, as now known.
    void showNames();

    // The first message that came since the chat was last seen: a hidden
    // window keeps it on the board and opens at it when shown again.
    void noteUnseen(const QString& msgId);
    void clearUnseen();
    void openAtFirstUnseen();
    // The board's newest message is in sight (not under a panel or popup).
    bool newestInView() const;
    // The view is being placed: what shows meanwhile is not reading.
    bool placingView() const { return placing; }

    // The arrivals, scrolls and pages of a turn of the event loop are laid
    // out, trimmed and followed up once, at its end (arrivals that follow
    // others closely, at the end of the turn arrivalPace after those).
    void endTurnSoon();
    // The arrivals of this turn go on the board now, as at its end: only
    // those the board keeps become bubbles. So does what is left of an
    // older page.
    void flushArrivals();
    // An older page is still going onto the board, a few bubbles a turn.
    bool pageGoingIn() const { return !olderLeft.isEmpty(); }
    // Arrivals wait to be placed on the board (at the end of this turn, or
    // of the burst's next step).
    bool arrivalsWaiting() const { return !arrivals.isEmpty(); }
    // Nothing done so far has more to come on the board by itself: no older
    // page going in, no arrivals waiting, no end of a turn to come. (A page
    // asked of the core may still be on its way.)
    bool atRest() const;
    // Of the arrivals while the board is trimmed around a bubble (the view is
    // up the board, or a hidden window keeps its first unseen message), those
    // it has room for; the newer others wait below it.
    QList<ArrivalQueue::Arrival> keepBelowAnchor(QList<ArrivalQueue::Arrival> all);

    ChatMessageWidget* bubble(const QString& msgId) const;

public slots:
    // A reply's original: brought into view, or the board starts anew at it.
    void replyOutLineClicked(QString msgID);
    void avatarChanged(QString userID, QString userNickName, QPixmap avatar);

signals:
    void command(Command command, QVariant request);
    // The user scrolled the board.
    void viewMoved();
    // What shows may now include the newest message.
    void viewSettled();

protected:
    // The next turn of an older page going in.
    void customEvent(QEvent* event) override;
    // The wheel turned up over the board or its bar.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum WantedView
    {
        WantUnseen,
        WantOriginal,
        WantNewest
    };

    void requestMessage(int number, const QString& messageId);
    void rangeChanged(int min, int max);
    void vScrollChanged(int value);
    // cameLater: after the bubbles of the same send time (see
    // ChatMessageContainer::insertMessage).
    bool addMessageWidget(const Message& msg, bool hasReply, const Message& replied,
                          bool cameLater);
    void addFromReply(const MessageReply& reply, const Message& message, bool cameLater);
    void showNotice(const QString& msgId);
    // The board's later messages came back from the core.
    void fillLater(const MessageReply& reply);
    // Lays the board out now at its new height after a page went in, and
    // keeps the view where it was.
    void settleBoard();
    void placeView();
    // Drops the bubbles farthest from the view beyond the board's limit.
    void trimBoard();
    int trimLimit() const;
    // The view's top at this scroll value is at or above the board's oldest
    // bubble.
    bool reachesOldest(int value) const;
    // The view of a shown window at the board's very top asks for the page
    // before it: its scroll value cannot change to the top to ask.
    void askOlderAtTop();
    // The page before the board's oldest bubble, unless the chat starts
    // there (the keys up at the oldest bubble, the wheel at the top).
    void askOlderUnlessFirst();
    // How many bubbles at the newest message fill the view when each is as
    // low as the lowest on the board (with none yet, as a line of text at
    // its lowest could be).
    int floodKeep() const;
    // The bubble the board is trimmed around; null for its newest ones.
    const ChatMessageWidget* trimPivot() const;
    ChatMessageWidget* anchorBubble() const;
    // markAtNewest: the newest is marked once on the board (End).
    bool restartBoardAt(const QString& msgId, WantedView view, bool markAtNewest = false);
    // End by keys on a board that does not reach the newest message: it
    // starts anew there, and the newest is marked once on it.
    bool restartAtNewest();
    // Marks the newest bubble for End once the board reaches it.
    void markNewestIfThere();
    // The newest page for an empty board, asked once until it comes.
    void askNewestPage();
    // A reply's original, highlighted and in view.
    void showOriginal(ChatMessageWidget* target);
    // Asks for the board's later messages when the view is near its end.
    void refillIfNear();
    // Asks for number later messages before the given one (the newest when
    // empty) as the refill on its way.
    void askRefill(int number, const QString& before);
    void endOfTurn();
    // The arrivals of this turn go on the board, the older page's rest
    // aside.
    void placeArrivals();
    // Up to count of the older page's messages not yet on the board become
    // bubbles; the page's end asks for more when the board is short.
    void buildOlder(int count);
    void flushOlder();
    ChatMessageContainer* containerFor(const Message& msg);
    // The bubble at the top of the view, kept so that growth of the board
    // above it never moves what the user looks at.
    void rememberAnchor();

    QWidget* window;
    ChatSubject* subject;
    CustomScrollArea* scroll;
    MessageBoard* messageBoard;
    QTimer* turnEnd;
    RowKeys* bubbleKeys;
    ArrivalQueue arrivals;
    // Since the arrivals last went on the board.
    QElapsedTimer sinceArrivals;
    // Arrivals came while the last ones were held back by the pace: the
    // burst goes on. burstSize counts its arrivals so far.
    bool heldBack = false;
    int burstSize = 0;
    // The board may no longer fill the view: a flood kept only what was
    // judged to fill it. Looked at when the turn ends.
    bool shortCheck = false;
    // The window opens at its first unseen message: arrivals are placed
    // around it, not at the newest.
    bool openingAtUnseen = false;

    int lastScrollMaximum = 0;
    // The next growth of the board keeps the view at the bottom.
    bool showNewest = false;
    QPointer<ChatMessageWidget> anchor;
    int anchorOffset = 0;
    // The view is at the newest message and follows what arrives.
    bool atEnd = true;
    bool refillPending = false;
    QString refillAsked;
    int refillNumber = 0;
    // The refill on its way asks for what lay between the board and a page
    // that started below it.
    bool gapAsked = false;
    // The message the board started anew at, to be brought into view once
    // a page brings it: the first unseen one, a reply's original, or the
    // user's own message.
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
    // The message the core had nothing before: the chat's first.
    QString chatStart;
    QString firstUnseenId;
    // The history has answered: an empty chat is seen once it is known to
    // be empty.
    bool historyAnswered = false;
    bool placing = false;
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

#endif // CHATHISTORY_H
