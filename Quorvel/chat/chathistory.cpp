#include "chat/chathistory.h"

#include "chat/chatmessagecontainer.h"
#include "chat/chatmessagewidget.h"
#include "chat/chatsubject.h"
#include "chat/messageboard.h"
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

#include <QTimer>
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
      messageBoard(new MessageBoard), turnEnd(new QTimer(this))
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
    connect(turnEnd, &QTimer::timeout, this, &ChatHistory::endOfTurn);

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
    // does not scroll): they ask for the page before it themselves.
    bubbles.atFirst = [this] { askOlderUnlessFirst(); };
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

void ChatHistory::initiate()
{
    L_DEBUG(QStringLiteral("ChatHistory::initiate ChatType: %1 ChatID: %2 items: %3")
                .arg(MessageBase::toString(subject->chatType()), subject->chatId())
                .arg(messageBoard->dayCount()));
    // A board that does not reach the newest message asks for what follows
    // it instead, once shown.
    if (!messageBoard->hasLater() && !isScrollBarAvailable())
        requestMessage(pageSize, QString());
}

bool ChatHistory::isScrollBarAvailable()
{
    // A board laid out taller than the window needs no adding up: it is
    // laid out again whenever bubbles come or go while it is shown.
    if (messageBoard->height() > window->height())
        return true;
    window->updateGeometry();
    const int content = messageBoard->contentHeight();
    L_DEBUG(QStringLiteral("ChatHistory::isScrollBarAvailable() | %1 %2")
                .arg(content)
                .arg(window->height()));
    return content > window->height();
}

void ChatHistory::takePage(const MessageReply& reply)
{
    const QList<Message> messages = reply.getMsgs();
    const QString before = reply.getRequest().getMessageId();
    L_DEBUG(QStringLiteral("ChatHistory::takePage | %1").arg(messages.size()));
    if (before == olderPending)
        olderPending.clear();
    flushArrivals();
    // The answer to the refill asked last, known by what it asked: one
    // asked before the board started anew would fill it with the wrong
    // messages.
    if (refillPending && before == refillAsked && reply.getRequest().getNumber() == refillNumber) {
        fillLater(reply);
        return;
    }
    // The newest page asked for an empty board: End's mark ends with it.
    newestAnswered = before.isEmpty() && newestPending;
    if (before.isEmpty())
        newestPending = false;
    // A page before a bubble the board has dropped since, or a newest page
    // while the board does not reach the newest message, would leave a gap:
    // what it holds comes again when the view gets there.
    if (before.isEmpty() ? messageBoard->hasLater() : !messageBoard->holds(before)) {
        L_DEBUG(QStringLiteral("ChatHistory::takePage | page no longer next to the board: ") +
                before);
        if (newestAnswered)
            markNewest = false;
        return;
    }
    // Newest first, each before the bubbles of its send time: messages of
    // one moment keep the order they were stored in. The page says which way
    // it runs; its times never decide it.
    const QList<Message> page = reply.getMsgsOldestFirst();
    olderLeft.clear();
    olderAdded = 0;
    for (auto it = page.crbegin(); it != page.crend(); ++it) {
        if (!messageBoard->holds(it->getMessageId()))
            ++olderAdded;
        olderLeft.append(*it);
    }
    olderReply = reply;
    olderAsked = reply.getRequest().getNumber();
    olderGot = messages.size();
    // A page above a board the user scrolls goes in a few bubbles a turn,
    // nearest the view first; the newest page, and pages for a board that
    // does not fill the window yet, at once.
    const bool spread = !before.isEmpty() && window->isVisible() && isScrollBarAvailable();
    buildOlder(spread ? olderPerTurn : olderLeft.size());
}

void ChatHistory::buildOlder(int count)
{
    buildingOlder = true;
    // The bubbles go in with the board's and the days' layouts held and are
    // laid out once. A bubble or day shown lays out every visible parent at
    // once: with the board's layout free, a new day would be squeezed into
    // the board at its old height, moving every bubble of every day, before
    // the board grows and moves them all back.
    if (!messageBoard->batchOpen())
        messageBoard->beginBatch();
    for (int i = 0; i < count && !olderLeft.isEmpty(); ++i) {
        const Message message = olderLeft.takeFirst();
        messageBoard->takeEarlier(message.getMessageId());
        addFromReply(olderReply, message, false);
    }
    trimBoard();
    settleBoard();
    buildingOlder = false;
    if (!olderLeft.isEmpty()) {
        emit viewSettled();
        // After the paint of this turn, which the window asked for at low
        // priority: each turn's frame shows what it built.
        if (!olderStepPosted) {
            olderStepPosted = true;
            QCoreApplication::postEvent(this, new QEvent(olderStepEvent()), Qt::LowEventPriority);
        }
        return;
    }
    // The core had nothing before the board's first message: the chat
    // starts there. (A page of messages already shown says nothing of it.)
    const QString before = olderReply.getRequest().getMessageId();
    if (olderGot == 0 && !before.isEmpty() && before == messageBoard->firstMessageId())
        chatStart = before;
    // End's newest page, on a board that was empty: its newest is marked,
    // and End's mark ends with the page, whatever it brought.
    if (newestAnswered) {
        newestAnswered = false;
        markNewestIfThere();
        markNewest = false;
    }
    olderReply = MessageReply();
    historyAnswered = true;
    emit viewSettled();
    L_DEBUG(QStringLiteral("ChatHistory::takePage | asked %1 got %2 new %3")
                .arg(olderAsked)
                .arg(olderGot)
                .arg(olderAdded));
    // A board still short of the view asks for the page before it, unless
    // the chat starts there. An older page that brought nothing new would
    // only ask for itself again; a newest page that brought nothing new
    // (shown again) asks for what is before the board.
    if (!isScrollBarAvailable() && olderGot > 0 && olderGot == olderAsked &&
        (olderAdded > 0 || before.isEmpty()) && messageBoard->firstMessageId() != chatStart)
        loadOlderMessages();
}

void ChatHistory::flushOlder()
{
    // Within a turn of the page itself (its layout moving the view) the
    // rest comes in its own turns.
    if (olderLeft.isEmpty() || buildingOlder)
        return;
    buildOlder(olderLeft.size());
}

void ChatHistory::customEvent(QEvent* event)
{
    if (event->type() != olderStepEvent())
        return;
    olderStepPosted = false;
    if (!olderLeft.isEmpty())
        buildOlder(olderPerTurn);
}

void ChatHistory::addFromReply(const MessageReply& reply, const Message& message, bool cameLater)
{
    Message replied;
    if (message.isReply() && reply.getReplyMessage(message.getReplyOnMessageId(), &replied))
        addMessageWidget(message, true, replied, cameLater);
    else
        addMessageWidget(message, false, Message(), cameLater);
}

void ChatHistory::fillLater(const MessageReply& reply)
{
    refillPending = false;
    // The later messages up to the one asked about go on at the end of the
    // board in one pass, and as many leave it at the top.
    const QList<MessageBoard::Later>& later = messageBoard->laterMessages();
    auto indexOf = [&later](const QString& id) {
        for (int i = 0; i < later.size(); ++i) {
            if (later.at(i).id == id)
                return i;
        }
        return -1;
    };
    const int askedAt = refillAsked.isEmpty() ? -1 : indexOf(refillAsked);
    // A page read after more came than it holds starts below the board's
    // next later message. Below bubbles that would open a gap: what lies
    // between is asked for first. A board started anew with no bubble yet
    // takes the page, and what lies between goes above it, to come as
    // older pages.
    int firstTaken = -1;
    for (const Message& message : reply.getMsgsOldestFirst()) {
        const int at = indexOf(message.getMessageId());
        if (at >= 0 && (firstTaken < 0 || at < firstTaken))
            firstTaken = at;
    }
    // (Asked once: a core that answers that with a page further down still
    // has what it sends taken.)
    const bool gapAnswered = gapAsked;
    gapAsked = false;
    if (firstTaken > 0) {
        if (messageBoard->bubbleCount() > 0 && !gapAnswered) {
            gapAsked = true;
            askRefill(firstTaken, later.at(firstTaken).id);
            return;
        }
        if (messageBoard->bubbleCount() == 0) {
            for (int i = 0; i < firstTaken; ++i)
                messageBoard->addEarlier(later.at(i).id, later.at(i).time);
            messageBoard->forgetLater(firstTaken);
        }
    }
    messageBoard->beginBatch();
    int taken = 0;
    int through = -1;
    // Oldest first, each after the bubbles of its send time.
    for (const Message& message : reply.getMsgsOldestFirst()) {
        if (!messageBoard->isLater(message.getMessageId()))
            continue;
        const int at = indexOf(message.getMessageId());
        if (at < 0)
            continue;
        through = qMax(through, at);
        addFromReply(reply, message, true);
        ++taken;
    }
    // What was asked for and did not come is not asked for again: the core
    // no longer has it where it was.
    if (taken == 0)
        through = askedAt > 0 ? askedAt - 1 : later.size() - 1;
    messageBoard->forgetLater(through + 1);
    L_DEBUG(QStringLiteral("ChatHistory::fillLater | took %1, %2 later")
                .arg(taken)
                .arg(messageBoard->laterMessages().size()));
    ChatMessageWidget* target = wanted.isEmpty() ? nullptr : bubble(wanted);
    // Started anew for the newest: the view follows each refill down until
    // the board reaches the newest message. More may have come than the
    // page held: the newest page then starts below the message the board
    // started at, which comes as an older page.
    const bool newestCame = wantedView == WantNewest && !wanted.isEmpty() && (target || taken > 0);
    if (newestCame)
        toNewest = true;
    if (toNewest)
        showNewest = true;
    trimBoard();
    settleBoard();
    if (toNewest && !messageBoard->hasLater()) {
        toNewest = false;
        markNewestIfThere();
    }
    if (target || newestCame) {
        // The message the board started anew for is on it now.
        wanted.clear();
        if (target && wantedView == WantUnseen)
            openAtFirstUnseen();
        else if (target && wantedView == WantOriginal)
            showOriginal(target);
        // Placed with the board's top in view, whose value will not change
        // to the top: what was before it is asked for now.
        askOlderAtTop();
    }
    emit viewSettled();
    // A board the core sent nothing for (it no longer has those messages)
    // starts again from the newest page rather than stay empty.
    if (messageBoard->bubbleCount() == 0 && !messageBoard->hasLater())
        askNewestPage();
    else if (!messageBoard->hasLater() && !isScrollBarAvailable())
        loadOlderMessages();
    endTurnSoon();
}

void ChatHistory::loadOlderMessages()
{
    // The older page still going in is asked for at its end when the board
    // is short, or when the view reaches its top again.
    if (buildingOlder)
        return;
    flushArrivals();
    // Each notch of a wheel, or key, at the top of the board would ask for
    // the page on its way again.
    const QString id = messageBoard->firstMessageId();
    if (id.isEmpty() || id == olderPending)
        return;
    olderPending = id;
    requestMessage(pageSize, id);
}

void ChatHistory::refillIfNear()
{
    if (refillPending || !messageBoard->hasLater() || !window->isVisible())
        return;
    QScrollBar* bar = scroll->verticalScrollBar();
    if (bar->maximum() - bar->value() > scroll->viewport()->height())
        return;
    const QList<MessageBoard::Later>& later = messageBoard->laterMessages();
    if (later.size() > refillSize) {
        askRefill(refillSize, later.at(refillSize).id);
    } else {
        // The rest is the newest of the chat; a few more are asked for in
        // case more came meanwhile.
        askRefill(later.size() + refillSize, QString());
    }
}

void ChatHistory::askRefill(int number, const QString& before)
{
    refillPending = true;
    refillAsked = before;
    refillNumber = number;
    requestMessage(number, before);
}

// ---- The board and the view ----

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
    flushOlder();
    placeArrivals();
}

void ChatHistory::placeArrivals()
{
    if (arrivals.isEmpty())
        return;
    // Many close behind the last ones: a flood. So are the arrivals of a
    // burst that has gone on for as many, each lot come while the last was
    // still held back by the pace (a burst spread over many turns). A few
    // messages in quick succession leave the board as it was.
    const bool close = sinceArrivals.isValid() && sinceArrivals.elapsed() < 2 * arrivalPace;
    burstSize = heldBack && close ? burstSize + arrivals.size() : arrivals.size();
    heldBack = false;
    const bool flood = close && burstSize >= floodLimit;
    sinceArrivals.start();
    QList<ArrivalQueue::Arrival> dropped;
    QList<ArrivalQueue::Arrival> built;
    // A hidden window's first unseen message may be among them, or a window
    // opening at it: the board is trimmed around it once it is on the board.
    const bool keepsNewest =
        !trimPivot() && ((window->isVisible() && !openingAtUnseen) || firstUnseenId.isEmpty() ||
                         !arrivals.contains(firstUnseenId));
    const bool keepsFill = flood && keepsNewest;
    shortCheck = shortCheck || keepsFill;
    const int limit = keepsFill ? floodKeep() : trimLimit();
    if (keepsNewest) {
        int firstHeld = -1;
        const QList<qint64> times = messageBoard->sendTimes(&firstHeld);
        built = arrivals.takeKept(times, firstHeld, limit, &dropped);
    } else {
        built = keepBelowAnchor(arrivals.takeAll());
    }
    if (!messageBoard->batchOpen())
        messageBoard->beginBatch();
    for (const ArrivalQueue::Arrival& arrival : qAsConst(built))
        addMessageWidget(arrival.message, arrival.hasReply, arrival.replied, true);
    if (dropped.isEmpty())
        return;
    // The board drops its own from the top first; what never had a bubble
    // goes among them by send time.
    messageBoard->trim(limit, nullptr);
    if (anchor && !anchorBubble())
        anchor = nullptr;
    for (const ArrivalQueue::Arrival& arrival : qAsConst(dropped))
        messageBoard->addEarlier(arrival.message.getMessageId(),
                                 arrival.message.getSendTimeInGMT());
}

QList<ArrivalQueue::Arrival> ChatHistory::keepBelowAnchor(QList<ArrivalQueue::Arrival> all)
{
    // The view is up the board, or a hidden window keeps the first message
    // the user has not seen: the board keeps its bubbles around that one, so
    // arrivals past what it holds wait below it as data, as those that come
    // once it no longer reaches the newest message do.
    const ChatMessageWidget* newest = messageBoard->newestBubble();
    int room = trimLimit() - messageBoard->bubbleCount();
    // The first unseen message among them: the board is trimmed around it
    // once it is a bubble.
    const bool unseenAmong = !trimPivot();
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
        for (int i = 0; i < all.size(); ++i) {
            if (all.at(i).message.getMessageId() == firstUnseenId) {
                room = i + trimLimit();
                break;
            }
        }
        if (all.size() <= room)
            return all;
    }
    const int kept = qMax(0, room);
    for (int i = kept; i < all.size(); ++i)
        messageBoard->addLater(all.at(i).message.getMessageId(),
                               all.at(i).message.getSendTimeInGMT());
    return all.mid(0, kept);
}

ChatMessageWidget* ChatHistory::anchorBubble() const
{
    return anchor && messageBoard->bubble(anchor->getMessageId()) == anchor ? anchor.data()
                                                                            : nullptr;
}

bool ChatHistory::atRest() const
{
    return olderLeft.isEmpty() && arrivals.isEmpty() && !turnEnd->isActive();
}

void ChatHistory::endTurnSoon()
{
    if (!turnEnd->isActive())
        turnEnd->start(0);
}

void ChatHistory::endOfTurn()
{
    // Messages that come close behind the last ones wait for more: a flood
    // becomes bubbles for what the board keeps of it, a few times a second.
    if (!arrivals.isEmpty() && sinceArrivals.isValid() && sinceArrivals.elapsed() < arrivalPace) {
        heldBack = true;
        turnEnd->start(int(arrivalPace - sinceArrivals.elapsed()));
        return;
    }
    // Arrivals may trim the board from its top: an older page still going
    // in goes in first, so that no gap opens between it and the board.
    if (!arrivals.isEmpty())
        flushOlder();
    placeArrivals();
    if (messageBoard->batchOpen()) {
        trimBoard();
        settleBoard();
        emit viewSettled();
    }
    // A flood of bubbles lower than any the board had leaves it short of
    // the view: what went above it comes back as pages. (A view made taller
    // takes its scroll value to the top, which asks for them.)
    if (shortCheck && messageBoard->hasEarlier() && window->isVisible() && !isScrollBarAvailable())
        loadOlderMessages();
    shortCheck = false;
    refillIfNear();
}

void ChatHistory::vScrollChanged(int value)
{
    if (value == 0 || (scroll->hasFocus() && reachesOldest(value)))
        loadOlderMessages();
    else
        olderPending.clear();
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
            askOlderAtTop();
    }
    return QObject::eventFilter(watched, event);
}

void ChatHistory::askOlderUnlessFirst()
{
    // Once the core has had nothing before the board's first message, the
    // keys, the wheel and a view placed there ask no more: it is the chat's
    // first.
    if (window->isVisible() && messageBoard->firstMessageId() != chatStart)
        loadOlderMessages();
}

void ChatHistory::askOlderAtTop()
{
    QScrollBar* bar = scroll->verticalScrollBar();
    if (bar->value() <= bar->minimum())
        askOlderUnlessFirst();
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
    if (!arrivals.isEmpty())
        return false;
    const ChatMessageWidget* newest = messageBoard->newestBubble();
    if (!newest)
        return historyAnswered;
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
    const QString id = msg.getMessageId();
    if (arrivals.contains(id)) {
        // Again before its bubble was made: it is made as it is now.
        arrivals.add({msg, hasReply, replied});
        return true;
    }
    if (messageBoard->holds(id)) {
        // The core's word on a message sent from here: its upload is over.
        messageBoard->unpin(id);
    } else {
        // Not on the board, and not next to what it shows (known above or
        // below it, whatever its send time): the core has it, and it shows
        // when the view gets there.
        if (messageBoard->isLater(id) || messageBoard->isEarlier(id))
            return true;
        const ChatMessageWidget* newest = messageBoard->newestBubble();
        if (messageBoard->hasLater() &&
            (!newest || msg.getSendTimeInGMT() >= newest->getSendTime())) {
            messageBoard->addLater(id, msg.getSendTimeInGMT());
            return true;
        }
        const ChatMessageWidget* oldest = messageBoard->oldestBubble();
        if (messageBoard->hasEarlier() && oldest && msg.getSendTimeInGMT() < oldest->getSendTime())
            return true;
    }
    // Whatever arrives in this turn of the event loop is laid out once at
    // its end; a new message becomes a bubble then, if the board keeps it.
    if (!messageBoard->batchOpen())
        messageBoard->beginBatch();
    endTurnSoon();
    if (messageBoard->holds(id))
        return addMessageWidget(msg, hasReply, replied, true);
    arrivals.add({msg, hasReply, replied});
    return true;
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
    if (!added || msg.getUserId().isEmpty() || msg.getUserId() != currentUserName)
        return;
    showNewest = true;
    if (!messageBoard->isLater(msg.getMessageId())) {
        endTurnSoon();
        return;
    }
    // The board does not reach it: it starts anew at it, and older pages
    // come as usual.
    restartBoardAt(msg.getMessageId(), WantNewest, markNewest);
}

void ChatHistory::askNewestPage()
{
    if (newestPending)
        return;
    newestPending = true;
    requestMessage(pageSize, QString());
}

void ChatHistory::markNewestIfThere()
{
    // End's mark, whether or not the board has the focus now: Tab comes
    // back to it. A board still empty keeps it for the newest page.
    if (!markNewest || toNewest || messageBoard->hasLater() || messageBoard->bubbleCount() == 0)
        return;
    markNewest = false;
    bubbleKeys->mark(messageBoard->bubbleCount() - 1);
}

bool ChatHistory::restartAtNewest()
{
    flushArrivals();
    const QList<MessageBoard::Later>& later = messageBoard->laterMessages();
    if (later.isEmpty() && messageBoard->bubbleCount() == 0) {
        // An empty board (the core sent nothing for it): the newest page,
        // its last message marked once on the board; asked once.
        markNewest = true;
        atEnd = true;
        askNewestPage();
        return true;
    }
    if (later.isEmpty())
        return false;
    // The board starts anew at the last refill's worth before the newest:
    // they come in one page, and the newest is marked when it is on the
    // board.
    const QString start = later.at(qMax(0, later.size() - refillSize)).id;
    return restartBoardAt(start, WantNewest, true);
}

bool ChatHistory::restartBoardAt(const QString& msgId, WantedView view, bool markAtNewest)
{
    flushArrivals();
    if (!messageBoard->restartAt(msgId))
        return false;
    anchor = nullptr;
    atEnd = false;
    refillPending = false;
    olderPending.clear();
    gapAsked = false;
    toNewest = false;
    markNewest = markAtNewest;
    wanted = msgId;
    wantedView = view;
    settleBoard();
    refillIfNear();
    return true;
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
    openingAtUnseen = true;
    flushArrivals();
    openingAtUnseen = false;
    ChatMessageWidget* first = bubble(firstUnseenId);
    if (!first) {
        // It came while the board showed other messages: the board starts
        // anew at it, and the view goes there once it is on the board.
        restartBoardAt(firstUnseenId, WantUnseen);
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
    askOlderAtTop();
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
    restartBoardAt(msgID, WantOriginal);
}

void ChatHistory::showOriginal(ChatMessageWidget* target)
{
    target->highlight();
    scroll->ensureWidgetVisible(target, 50, 50);
    rememberAnchor();
}
