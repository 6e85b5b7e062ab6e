#ifndef CHATHISTORY_H
#define CHATHISTORY_H

#include "Managers/command.h"
#include "chat/boardarrivals.h"
#include "chat/boardpager.h"
#include "model/message.h"
#include "model/messagereply.h"
#include "model/messagestate.h"
#include "webapi/FileApi/uploadrequest.h"

#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QVariant>

class ChatMessageContainer;
class ChatMessageWidget;
class ChatSubject;
class CustomScrollArea;
class MessageBoard;
class BackOffTimer;
class RowKeys;
class QWidget;

// A chat window's history on its board: owns the MessageBoard, puts it in the
// window's scroll area and keeps the scroll position. Puts the pages its
// BoardPager asks the core for and what its BoardArrivals let through on the
// board, trims it
// around what the user looks at and keeps the view steady while it grows. It
// starts the board anew at a message the view must show: the first unseen
// one, a reply's original, or the user's own message. People on the board
// are named as the chat's subject names them.
class ChatHistory : public QObject, private BoardPager::View, private BoardArrivals::View
{
    Q_OBJECT
public:
    static constexpr int pageSize = BoardPager::pageSize;
    // The most bubbles the board keeps around what the user looks at (more
    // in a window tall enough to show more than a third of them at once);
    // the rest are known to it only by id, or not at all.
    static constexpr int boardLimit = 90;
    static constexpr int refillSize = BoardPager::refillSize;
    // While messages keep coming, the board takes them in at most this
    // often (ms).
    static constexpr int arrivalPace = BoardArrivals::pace;
    // So many arrivals close behind the last ones are a flood. The board
    // keeps of it what fills the view (floodKeep); the rest is paged in when
    // scrolled to.
    static constexpr int floodLimit = boardLimit / 3;
    static constexpr int olderPerTurn = BoardPager::olderPerTurn;

    // The board goes into scroll, a child of window, whose height and
    // visibility decide what the board needs.
    ChatHistory(QWidget* window, CustomScrollArea* scroll, ChatSubject* subject);

    MessageBoard* board() const { return messageBoard; }

    // Asks for the newest page when the board does not fill the window yet.
    void initiateChatMessage();
    // A page from the core: before the message it asked about, the newest
    // one, or the board's later messages.
    void takePage(const MessageReply& reply);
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
    void endTurnSoon() override;
    // The arrivals of this turn go on the board now, as at its end: only
    // those the board keeps become bubbles. So does what is left of an
    // older page.
    void flushArrivals() override;
    // An older page is still going onto the board, a few bubbles a turn.
    bool pageGoingIn() const { return pager.pageGoingIn(); }
    // Arrivals wait to be placed on the board (at the end of this turn, or
    // of the burst's next step).
    bool arrivalsWaiting() const { return arrivals.waiting(); }
    // The view is at the board's end and the board reaches the newest
    // message: arrivals go on in view.
    bool followsNewest() const { return atEnd; }
    // Nothing done so far has more to come on the board by itself: no older
    // page going in, no arrivals waiting, no end of a turn to come. (A page
    // asked of the core may still be on its way.)
    bool atRest() const;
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
    // The pager's view of the board.
    bool shown() const override;
    bool fillsView() override { return isScrollBarAvailable(); }
    bool nearEnd() const override;
    bool atTop() const override;
    QString firstMessageId() const override;
    int bubbleCount() const override;
    bool holds(const QString& msgId) const override;
    const QList<BoardPager::Later>& laterMessages() const override;
    void ask(int number, const QString& before) override { requestMessage(number, before); }
    void placeOlder(const MessageReply& page, const QList<Message>& messages) override;
    void placeLater(const MessageReply& page, const QList<Message>& messages) override;
    void addEarlier(const QString& msgId, qint64 time) override;
    void forgetLater(int count) override;
    void settle(bool followNewest) override;
    void layOut() override { settleBoard(); }
    void settled() override { emit viewSettled(); }
    void postOlderStep() override;
    void markNewest() override;
    bool restartAt(const QString& msgId) override;
    void showWanted(const QString& msgId, BoardPager::WantedView view) override;

    // The arrivals' view of the board.
    const ChatMessageWidget* trimPivot() const override;
    int trimLimit() const override;
    int floodKeep() const override;
    QString firstUnseen() const override { return firstUnseenId; }
    bool placeBubble(const Message& msg, bool hasReply, const Message& replied) override;
    void trimToNewest(int limit) override;

    void requestMessage(int number, const QString& messageId);
    void rangeChanged(int min, int max);
    void vScrollChanged(int value);
    // cameLater: after the bubbles of the same send time (see
    // ChatMessageContainer::insertMessage).
    bool addMessageWidget(const Message& msg, bool hasReply, const Message& replied,
                          bool cameLater);
    void addFromReply(const MessageReply& reply, const Message& message, bool cameLater);
    void showNotice(const QString& msgId);
    // Lays the board out now at its new height after a page went in, and
    // keeps the view where it was.
    void settleBoard();
    void placeView();
    // Drops the bubbles farthest from the view beyond the board's limit.
    void trimBoard();
    // The view's top at this scroll value is at or above the board's oldest
    // bubble.
    bool reachesOldest(int value) const;
    ChatMessageWidget* anchorBubble() const;
    // End by keys: the chat's newest message, not the board's.
    bool restartAtNewest();
    // A reply's original, highlighted and in view.
    void showOriginal(ChatMessageWidget* target);
    void endOfTurn();
    ChatMessageContainer* containerFor(const Message& msg);
    // The bubble at the top of the view, kept so that growth of the board
    // above it never moves what the user looks at.
    void rememberAnchor();

    QWidget* window;
    ChatSubject* subject;
    CustomScrollArea* scroll;
    MessageBoard* messageBoard;
    BackOffTimer* turnEnd;
    RowKeys* bubbleKeys;
    BoardArrivals arrivals;

    int lastScrollMaximum = 0;
    // The next growth of the board keeps the view at the bottom.
    bool showNewest = false;
    QPointer<ChatMessageWidget> anchor;
    int anchorOffset = 0;
    // The view is at the newest message and follows what arrives.
    bool atEnd = true;
    QString firstUnseenId;
    bool placing = false;
    BoardPager pager;
};

#endif // CHATHISTORY_H
