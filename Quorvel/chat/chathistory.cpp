#include "chat/chathistory.h"

#include "chat/chatmessagecontainer.h"
#include "chat/chatmessagewidget.h"
#include "chat/chatsubject.h"
#include "chat/messageboard.h"
#include "foundation/backofftimer.h"
#include "foundation/simpleqtlogger.h"
#include "model/messagerequest.h"
#include "widgets/avatardownloader.h"
#include "widgets/currentuser.h"
#include "widgets/customscrollarea.h"
#include "widgets/interfacescale.h"
#include "widgets/overlaystack.h"
#include "widgets/rowkeys.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScrollBar>

#include <QWheelEvent>
#include <algorithm>

namespace {
QEvent::Type olderStepEvent()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}
} // namespace

ChatHistory::ChatHistory(QWidget* window, CustomScrollArea* scroll, ChatSubject* subject)
    : QObject(window), window(window), subject(subject), scroll(scroll),
      messageBoard(new MessageBoard), turnEnd(new BackOffTimer(this)),
      arrivals(messageBoard, this, floodLimit), pager(this)
{
    scroll->setObjectName(QStringLiteral("ChatWindowScroll"));
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    scroll->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(messageBoard);
    connect(messageBoard, &MessageBoard::replyOutLineClicked, this,
            &ChatHistory::replyOutLineClicked);
    connect(messageBoard, &MessageBoard::command, this, &ChatHistory::command);
    connect(subject, &ChatSubject::avatarChanged, this, &ChatHistory::avatarChanged);

    QScrollBar* bar = scroll->verticalScrollBar();
    connect(bar, &QScrollBar::rangeChanged, this, &ChatHistory::rangeChanged);
    connect(bar, &QScrollBar::valueChanged, this, &ChatHistory::vScrollChanged);
    // The wheel turned up at the top of the board moves nothing, so it asks
    // itself (over the board or over its bar).
    scroll->viewport()->installEventFilter(this);
    bar->installEventFilter(this);
    turnEnd->setSingleShot(true);
    turnEnd->setInterval(0);
    connect(turnEnd, &BackOffTimer::timeout, this, &ChatHistory::endOfTurn);

    // The board takes the focus by Tab (never by a click, which selects
    // text in a bubble), and its bubbles are gone through by keys.
    scroll->setFocusPolicy(Qt::TabFocus);
    RowKeys::Rows bubbles;
    bubbles.count = [this] {
        flushArrivals();
        return messageBoard->bubbleCount();
    };
    bubbles.at = [this](int index) -> QWidget* {
        flushArrivals();
        return messageBoard->bubble(messageBoard->messageIds().value(index));
    };
    // Each of these puts what waits on the board first: a place counted
    // before an older page's rest went in would be taken among bubbles
    // moved down by it, and the keys would skip the bubbles that came.
    bubbles.indexOf = [this](QWidget* bubble) {
        flushArrivals();
        return messageBoard->messageIds().indexOf(
            static_cast<ChatMessageWidget*>(bubble)->getMessageId());
    };
    bubbles.open = [](QWidget* bubble) {
        static_cast<ChatMessageWidget*>(bubble)->openMenuByKeys();
    };
    bubbles.menu = bubbles.open;
    bubbles.start = [this] {
        flushArrivals();
        return messageBoard->bubbleCount() - 1;
    };
    bubbles.face = [](QWidget* bubble) {
        return static_cast<ChatMessageWidget*>(bubble)->bubbleRect();
    };
    // End goes to the chat's newest message, not the board's.
    bubbles.toEnd = [this] { return restartAtNewest(); };
    // Keys up at the board's oldest bubble may move nothing (a board that
    // does not scroll): they ask for the page before it themselves, and a
    // key pressed again asks again for a page the core never answered.
    bubbles.atFirst = [this](bool held) {
        if (held)
            pager.askOlderUnlessFirst();
        else
            pager.askOlderByKeys();
    };
    bubbleKeys = new RowKeys(scroll, bubbles);
}

ChatMessageWidget* ChatHistory::bubble(const QString& msgId) const
{
    return messageBoard->bubble(msgId);
}

// ---- Pages ----

void ChatHistory::requestMessage(int number, const QString& messageId)
{
    const MessageBase::MsgMajorType chatType = subject->chatType();
    Command cmd;
    switch (chatType) {
    case MessageBase::MsgMajorType_SimpleChat:
        cmd = CMD_GetChatMessages;
        break;
    case MessageBase::MsgMajorType_GroupChat:
        cmd = CMD_GetGroupMessages;
        break;
    case MessageBase::MsgMajorType_ChannelChat:
        cmd = CMD_GetChannelMessages;
        break;
    default:
        return;
    }
    L_DEBUG(QStringLiteral("ChatHistory::requestMessage | %1 %2 %3 %4")
                .arg(int(chatType))
                .arg(subject->chatId(), messageId)
                .arg(number));
    MessageRequest request;
    request.setChatType(chatType);
    request.setChatId(subject->chatId());
    request.setNumber(number);
    request.setMessageId(messageId);
    emit command(cmd, QVariant::fromValue(request));
}

void ChatHistory::initiateChatMessage()
{
    L_DEBUG(QStringLiteral("ChatHistory::initiateChatMessage ChatType: %1 ChatID: %2 items: %3")
                .arg(MessageBase::toString(subject->chatType()), subject->chatId())
                .arg(messageBoard->dayCount()));
    pager.initiate();
}

bool ChatHistory::isScrollBarAvailable()
{
    // A board laid out taller than the window needs no adding up: it is
    // laid out again whenever bubbles come or go while it is shown.
    if (messageBoard->height() > window->height())
        return true;
    window->updateGeometry();
    const int content = messageBoard->boardContentHeight();
    L_DEBUG(QStringLiteral("ChatHistory::isScrollBarAvailable() | %1 %2")
                .arg(content)
                .arg(window->height()));
    return content > window->height();
}

void ChatHistory::takePage(const MessageReply& reply)
{
    pager.takePage(reply);
}

void ChatHistory::placeOlder(const MessageReply& page, const QList<Message>& messages)
{
    // The bubbles go in with the board's and the days' layouts held and are
    // laid out once. A bubble or day shown lays out every visible parent at
    // once: with the board's layout free, a new day would be squeezed into
    // the board at its old height, moving every bubble of every day, before
    // the board grows and moves them all back.
    if (!messageBoard->batchOpen())
        messageBoard->beginBatch();
    for (const Message& message : messages) {
        messageBoard->takeEarlier(message.getMessageId());
        addFromReply(page, message, false);
    }
}

void ChatHistory::placeLater(const MessageReply& page, const QList<Message>& messages)
{
    messageBoard->beginBatch();
    for (const Message& message : messages)
        addFromReply(page, message, true);
    // What the refill leaves near the view is looked at once it is laid out.
    endTurnSoon();
}

void ChatHistory::addEarlier(const QString& msgId, qint64 time)
{
    messageBoard->addEarlier(msgId, time);
}

void ChatHistory::forgetLater(int count)
{
    messageBoard->forgetLater(count);
}

void ChatHistory::postOlderStep()
{
    // At low priority, after the paint the window asked for in this turn.
    QCoreApplication::postEvent(this, new QEvent(olderStepEvent()), Qt::LowEventPriority);
}

void ChatHistory::customEvent(QEvent* event)
{
    if (event->type() == olderStepEvent())
        pager.olderStep();
}

void ChatHistory::addFromReply(const MessageReply& reply, const Message& message, bool cameLater)
{
    Message replied;
    if (message.isReply() && reply.getReplyMessage(message.getReplyOnMessageId(), &replied))
        addMessageWidget(message, true, replied, cameLater);
    else
        addMessageWidget(message, false, Message(), cameLater);
}

// ---- What the pager reads of the board ----

bool ChatHistory::shown() const
{
    return window->isVisible();
}

bool ChatHistory::nearEnd() const
{
    const QScrollBar* bar = scroll->verticalScrollBar();
    return bar->maximum() - bar->value() <= scroll->viewport()->height();
}

bool ChatHistory::atTop() const
{
    const QScrollBar* bar = scroll->verticalScrollBar();
    return bar->value() <= bar->minimum();
}

QString ChatHistory::firstMessageId() const
{
    return messageBoard->firstMessageId();
}

int ChatHistory::bubbleCount() const
{
    return messageBoard->bubbleCount();
}

bool ChatHistory::holds(const QString& msgId) const
{
    return messageBoard->holds(msgId);
}

const QList<BoardPager::Later>& ChatHistory::laterMessages() const
{
    return messageBoard->laterMessages();
}

// ---- The board and the view ----

void ChatHistory::settle(bool followNewest)
{
    if (followNewest)
        showNewest = true;
    trimBoard();
    settleBoard();
}

void ChatHistory::settleBoard()
{
    QScrollBar* bar = scroll->verticalScrollBar();
    const int maximum = bar->maximum();
    messageBoard->settle(scroll->viewport()->height());
    // Bubbles dropped above the view and as many added below may leave the
    // range as it was: the view is put back all the same.
    if (bar->maximum() == maximum && window->isVisible())
        placeView();
}

const ChatMessageWidget* ChatHistory::trimPivot() const
{
    // A hidden window keeps the first message the user has not seen, to
    // open at it.
    if (!window->isVisible() && !firstUnseenId.isEmpty() && bubble(firstUnseenId))
        return bubble(firstUnseenId);
    return atEnd ? nullptr : anchorBubble();
}

int ChatHistory::trimLimit() const
{
    // Half of them below the top of the view, at least a view of the
    // smallest bubbles.
    return qMax(boardLimit, scroll->viewport()->height() / 15);
}

int ChatHistory::floodKeep() const
{
    const int view = scroll->viewport()->height();
    const int lowest = messageBoard->lowestBubbleHeight();
    if (lowest <= 0)
        return qMax(floodLimit, view / 15);
    // One more for the bubble cut by the top of the view, one to spare.
    return view / lowest + 2;
}

void ChatHistory::trimBoard()
{
    messageBoard->trim(trimLimit(), trimPivot());
    if (anchor && !anchorBubble())
        anchor = nullptr;
}

void ChatHistory::flushArrivals()
{
    pager.flushOlder();
    arrivals.place();
}

void ChatHistory::trimToNewest(int limit)
{
    messageBoard->trim(limit, nullptr);
    if (anchor && !anchorBubble())
        anchor = nullptr;
}

ChatMessageWidget* ChatHistory::anchorBubble() const
{
    return anchor && messageBoard->bubble(anchor->getMessageId()) == anchor ? anchor.data()
                                                                            : nullptr;
}

bool ChatHistory::atRest() const
{
    return !pager.pageGoingIn() && !arrivals.waiting() && !turnEnd->isActive();
}

void ChatHistory::endTurnSoon()
{
    // One of the user's own messages waiting cuts a burst's longer pace
    // short: the end of the turn comes again to time it anew.
    if (!turnEnd->isActive() || arrivals.ownWaiting())
        turnEnd->start(0);
}

void ChatHistory::endOfTurn()
{
    // A burst goes on the board at most once per pace.
    if (const int wait = arrivals.holdBack()) {
        turnEnd->start(wait);
        return;
    }
    // Arrivals may trim the board from its top: an older page still going
    // in goes in first, so that no gap opens between it and the board.
    if (arrivals.waiting())
        pager.flushOlder();
    arrivals.place();
    if (messageBoard->batchOpen()) {
        trimBoard();
        settleBoard();
        emit viewSettled();
    }
    // A flood of bubbles lower than any the board had leaves it short of
    // the view: what went above it comes back as pages. (A view made taller
    // takes its scroll value to the top, which asks for them.)
    if (arrivals.takeShortCheck() && messageBoard->hasEarlier() && window->isVisible() &&
        !isScrollBarAvailable())
        pager.loadOlderMessages();
    pager.refillIfNear();
}

void ChatHistory::vScrollChanged(int value)
{
    if (value == 0 || (scroll->hasFocus() && reachesOldest(value)))
        pager.loadOlderMessages();
    else
        pager.leftTop();
    rememberAnchor();
    emit viewMoved();
    // Near the board's end with later messages not on it: they are asked
    // for once the scrolling of this turn is over.
    if (messageBoard->hasLater())
        endTurnSoon();
}

bool ChatHistory::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint turn =
            wheel->pixelDelta().isNull() ? wheel->angleDelta() : wheel->pixelDelta();
        if (turn.y() > 0)
            pager.askOlderAtTop();
    }
    return QObject::eventFilter(watched, event);
}

bool ChatHistory::reachesOldest(int value) const
{
    // A bubble marked by the keys shows whole with its day's date above it:
    // the keys take the view to the top of the board's oldest bubble, never
    // to the board's very top. One taller than the view shows its middle:
    // marked, it is as far as the keys go on the board.
    const ChatMessageWidget* oldest = messageBoard->oldestBubble();
    return oldest && (value <= oldest->mapTo(messageBoard, QPoint(0, 0)).y() ||
                      bubbleKeys->currentRow() == oldest);
}

void ChatHistory::rangeChanged(int, int max)
{
    lastScrollMaximum = max;
    placeView();
    emit viewSettled();
}

void ChatHistory::placeView()
{
    QScrollBar* bar = scroll->verticalScrollBar();
    if (atEnd || showNewest) {
        bar->setValue(bar->maximum());
    } else if (ChatMessageWidget* top = anchorBubble()) {
        // Only growth above the bubble at the top of the view moves the
        // view, and by exactly that growth.
        bar->setValue(top->mapTo(messageBoard, QPoint(0, 0)).y() - anchorOffset);
    }
    showNewest = false;
    rememberAnchor();
}

void ChatHistory::rememberAnchor()
{
    QScrollBar* bar = scroll->verticalScrollBar();
    anchor = messageBoard->bubbleAt(bar->value(), &anchorOffset);
    atEnd = !messageBoard->hasLater() && bar->value() >= bar->maximum();
}

bool ChatHistory::newestInView() const
{
    if (messageBoard->hasLater())
        return false;
    // A view at the newest message follows the arrivals of this turn once
    // they are laid out at its end. Either way what shows must not lie under
    // a panel or popup laid over the board.
    if (messageBoard->batchOpen() && atEnd) {
        const QWidget* view = scroll->viewport();
        const int foot = qMin(view->height(), 40);
        return OverlayStack::inSight(view, QRect(0, view->height() - foot, view->width(), foot));
    }
    // The newest message is still to be laid out.
    if (arrivals.waiting())
        return false;
    const ChatMessageWidget* newest = messageBoard->newestBubble();
    if (!newest)
        return pager.historyAnswered();
    return OverlayStack::inSight(newest, newest->visibleRegion().boundingRect());
}

// ---- Messages on the board ----

ChatMessageContainer* ChatHistory::containerFor(const Message& msg)
{
    return messageBoard->containerFor(msg,
                                      subject->chatType() == MessageBase::MsgMajorType_ChannelChat
                                          ? subject->channelInfo().getName()
                                          : QString());
}

bool ChatHistory::addMessageWidget(const Message& msg, bool hasReply, const Message& replied,
                                   bool cameLater)
{
    ChatMessageContainer* container = containerFor(msg);
    // The day's other bubbles already show what is known of their senders;
    // a later profile reaches them all through avatarChanged.
    ChatMessageContainer::SenderProfile profile;
    const bool channel = subject->chatType() == MessageBase::MsgMajorType_ChannelChat;
    const bool notice = msg.getMajorType() == MessageBase::MsgMajorType_ControlMessage;
    const bool named = !channel && !notice;
    if (named) {
        AvatarDownloader* sender = subject->senderProfile(msg.getUserId());
        AvatarDownloader* repliedSender =
            hasReply ? subject->senderProfile(replied.getUserId()) : nullptr;
        profile.name =
            subject->senderName(msg.getUserId(), sender ? sender->getNickName() : QString());
        profile.avatar = sender ? sender->getAvatar() : QPixmap();
        if (repliedSender)
            profile.repliedName =
                subject->senderName(replied.getUserId(), repliedSender->getNickName());
    }
    if (!container->insertMessage(msg, hasReply, replied, cameLater, named ? &profile : nullptr))
        return false;
    messageBoard->indexMessage(msg.getMessageId(), container);
    if (!channel && notice)
        showNotice(msg.getMessageId());
    return true;
}

void ChatHistory::showNotice(const QString& msgId)
{
    ChatMessageWidget* notice = messageBoard->bubble(msgId);
    if (!notice || subject->chatType() != MessageBase::MsgMajorType_GroupChat ||
        notice->getMessage().getMajorType() != MessageBase::MsgMajorType_ControlMessage)
        return;
    notice->setNoticeText(subject->noticeText(notice->getMessage()));
}

void ChatHistory::showNames()
{
    for (const QString& id : messageBoard->messageIds())
        showNotice(id);
    if (subject->chatType() == MessageBase::MsgMajorType_ChannelChat)
        return;
    for (const QString& sender : subject->senders())
        messageBoard->updateSenderProfile(sender, subject->senderName(sender, QString()),
                                          QPixmap());
}

void ChatHistory::avatarChanged(QString userID, QString userNickName, QPixmap avatar)
{
    L_DEBUG(QStringLiteral("ChatHistory::avatarChanged CMD_RunMembers ") + userID);
    messageBoard->updateSenderProfile(userID, subject->senderName(userID, userNickName), avatar);
}

bool ChatHistory::arrive(const Message& msg, bool hasReply, const Message& replied)
{
    return arrivals.arrive(msg, hasReply, replied);
}

bool ChatHistory::placeBubble(const Message& msg, bool hasReply, const Message& replied)
{
    return addMessageWidget(msg, hasReply, replied, true);
}

ChatMessageWidget* ChatHistory::addUpload(const UploadRequest& request, const QString& caption,
                                          const Message& replied)
{
    flushArrivals();
    Message today;
    today.setSendTimeToCurrentTime();
    ChatMessageContainer* container = containerFor(today);
    Message out;
    ChatMessageWidget* bubble = container->appendMessage(
        request, subject->chatId(), subject->chatType(), caption, &out, replied);
    messageBoard->indexMessage(out.getMessageId(), container);
    messageBoard->pin(out.getMessageId());
    return bubble;
}

void ChatHistory::setMessageState(const MessageState& state)
{
    if (arrivals.contains(state.getMessageId()))
        flushArrivals();
    if (ChatMessageContainer* container = messageBoard->containerOf(state.getMessageId()))
        container->setMessageState(state);
}

// ---- Starting anew at a message ----

void ChatHistory::followOwnMessage(const Message& msg, bool added)
{
    // What the user sends comes into view, wherever the view was.
    if (!added || msg.getUserId().isEmpty() || msg.getUserId() != ownUserName)
        return;
    showNewest = true;
    if (!messageBoard->isLater(msg.getMessageId())) {
        endTurnSoon();
        return;
    }
    // The board does not reach it: it starts anew at it, and older pages
    // come as usual.
    pager.followOwn(msg.getMessageId());
}

void ChatHistory::markNewest()
{
    // End's mark, whether or not the board has the focus now: Tab comes
    // back to it.
    bubbleKeys->mark(messageBoard->bubbleCount() - 1);
}

bool ChatHistory::restartAtNewest()
{
    flushArrivals();
    // An empty board asks for the newest page, which the view follows.
    if (messageBoard->bubbleCount() == 0 && !messageBoard->hasLater())
        atEnd = true;
    return pager.restartAtNewest();
}

bool ChatHistory::restartAt(const QString& msgId)
{
    if (!messageBoard->restartAt(msgId))
        return false;
    anchor = nullptr;
    atEnd = false;
    return true;
}

void ChatHistory::showWanted(const QString& msgId, BoardPager::WantedView view)
{
    if (view == BoardPager::WantUnseen) {
        openAtFirstUnseen();
    } else if (ChatMessageWidget* target = bubble(msgId)) {
        showOriginal(target);
    }
}

void ChatHistory::noteUnseen(const QString& msgId)
{
    if (firstUnseenId.isEmpty())
        firstUnseenId = msgId;
}

void ChatHistory::clearUnseen()
{
    firstUnseenId.clear();
}

void ChatHistory::openAtFirstUnseen()
{
    if (firstUnseenId.isEmpty())
        return;
    pager.flushOlder();
    arrivals.place(true);
    ChatMessageWidget* first = bubble(firstUnseenId);
    if (!first) {
        // It came while the board showed other messages: the board starts
        // anew at it, and the view goes there once it is on the board.
        pager.restartBoardAt(firstUnseenId, BoardPager::WantUnseen);
        return;
    }
    // The arrivals placed around it may take the board past its limit: it
    // keeps its bubbles around this one. Laid out first; the layout's own
    // move to the bottom is not reading.
    messageBoard->trim(trimLimit(), first);
    if (anchor && !anchorBubble())
        anchor = nullptr;
    placing = true;
    settleBoard();
    placing = false;
    // The first new message near the top of the view, the ones after it
    // below; when they all fit, the view is simply at the bottom.
    QScrollBar* bar = scroll->verticalScrollBar();
    bar->setValue(first->mapTo(messageBoard, QPoint(0, 0)).y() - scaleValue(50));
    rememberAnchor();
    pager.askOlderAtTop();
}

void ChatHistory::replyOutLineClicked(QString msgID)
{
    L_DEBUG(QStringLiteral("ChatHistory::replyOutLineClicked ") + msgID);
    flushArrivals();
    if (ChatMessageWidget* target = bubble(msgID)) {
        showOriginal(target);
        return;
    }
    // Dropped from the board: it starts anew at it.
    pager.restartBoardAt(msgID, BoardPager::WantOriginal);
}

void ChatHistory::showOriginal(ChatMessageWidget* target)
{
    target->highlight();
    scroll->ensureWidgetVisible(target, 50, 50);
    rememberAnchor();
}
