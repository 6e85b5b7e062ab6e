#include "chat/boardpager.h"

#include "foundation/simpleqtlogger.h"

void BoardPager::initiate()
{
    if (view->laterMessages().isEmpty() && !view->fillsView())
        view->ask(pageSize, QString());
}

int BoardPager::laterIndex(const QString& msgId) const
{
    const QList<Later>& later = view->laterMessages();
    for (int i = 0; i < later.size(); ++i) {
        if (later.at(i).id == msgId)
            return i;
    }
    return -1;
}

// ---- Older pages ----

void BoardPager::takePage(const MessageReply& reply)
{
    const QList<Message> messages = reply.getMsgs();
    const QString before = reply.getRequest().getMessageId();
    L_DEBUG(QStringLiteral("BoardPager::takePage | %1").arg(messages.size()));
    if (before == olderPending)
        olderPending.clear();
    view->flushArrivals();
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
    if (before.isEmpty() ? !view->laterMessages().isEmpty() : !view->holds(before)) {
        L_DEBUG(QStringLiteral("BoardPager::takePage | page no longer next to the board: ") +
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
        if (!view->holds(it->getMessageId()))
            ++olderAdded;
        olderLeft.append(*it);
    }
    olderReply = reply;
    olderAsked = reply.getRequest().getNumber();
    olderGot = messages.size();
    // A page above a board the user scrolls goes in a few bubbles a turn,
    // nearest the view first; the newest page, and pages for a board that
    // does not fill the window yet, at once.
    const bool spread = !before.isEmpty() && view->shown() && view->fillsView();
    buildOlder(spread ? olderPerTurn : olderLeft.size());
}

void BoardPager::buildOlder(int count)
{
    buildingOlder = true;
    const QList<Message> now = olderLeft.mid(0, count);
    olderLeft = olderLeft.mid(now.size());
    view->placeOlder(olderReply, now);
    view->settle(false);
    buildingOlder = false;
    if (!olderLeft.isEmpty()) {
        view->settled();
        // After the paint of this turn: each turn's frame shows what it
        // built.
        if (!olderStepPosted) {
            olderStepPosted = true;
            view->postOlderStep();
        }
        return;
    }
    // The core had nothing before the board's first message: the chat
    // starts there. (A page of messages already shown says nothing of it.)
    const QString before = olderReply.getRequest().getMessageId();
    if (olderGot == 0 && !before.isEmpty() && before == view->firstMessageId())
        start = before;
    // End's newest page, on a board that was empty: its newest is marked,
    // and End's mark ends with the page, whatever it brought.
    if (newestAnswered) {
        newestAnswered = false;
        markNewestIfThere();
        markNewest = false;
    }
    olderReply = MessageReply();
    answered = true;
    view->settled();
    L_DEBUG(QStringLiteral("BoardPager::takePage | asked %1 got %2 new %3")
                .arg(olderAsked)
                .arg(olderGot)
                .arg(olderAdded));
    // A board still short of the view asks for the page before it, unless
    // the chat starts there. An older page that brought nothing new would
    // only ask for itself again; a newest page that brought nothing new
    // (shown again) asks for what is before the board.
    if (!view->fillsView() && olderGot > 0 && olderGot == olderAsked &&
        (olderAdded > 0 || before.isEmpty()) && view->firstMessageId() != start)
        loadOlderMessages();
}

void BoardPager::flushOlder()
{
    // Within a turn of the page itself (its layout moving the view) the
    // rest comes in its own turns.
    if (olderLeft.isEmpty() || buildingOlder)
        return;
    buildOlder(olderLeft.size());
}

void BoardPager::olderStep()
{
    olderStepPosted = false;
    if (!olderLeft.isEmpty())
        buildOlder(olderPerTurn);
}

void BoardPager::loadOlderMessages()
{
    // The older page still going in is asked for at its end when the board
    // is short, or when the view reaches its top again.
    if (buildingOlder)
        return;
    view->flushArrivals();
    // Each notch of a wheel, or key, at the top of the board would ask for
    // the page on its way again.
    const QString id = view->firstMessageId();
    if (id.isEmpty() || id == olderPending)
        return;
    olderPending = id;
    view->ask(pageSize, id);
}

void BoardPager::askOlderUnlessFirst()
{
    // Once the core has had nothing before the board's first message, the
    // keys, the wheel and a view placed there ask no more: it is the chat's
    // first.
    if (view->shown() && view->firstMessageId() != start)
        loadOlderMessages();
}

void BoardPager::askOlderByKeys()
{
    // The core drops an ask of the page it still serves; a page it answered
    // twice brings nothing new the second time.
    olderPending.clear();
    askOlderUnlessFirst();
}

void BoardPager::askOlderAtTop()
{
    if (view->atTop())
        askOlderUnlessFirst();
}

// ---- Later messages ----

void BoardPager::fillLater(const MessageReply& reply)
{
    refillPending = false;
    // The later messages up to the one asked about go on at the end of the
    // board in one pass, and as many leave it at the top.
    const QList<Later> later = view->laterMessages();
    const int askedAt = refillAsked.isEmpty() ? -1 : laterIndex(refillAsked);
    // A page read after more came than it holds starts below the board's
    // next later message. Below bubbles that would open a gap: what lies
    // between is asked for first. A board started anew with no bubble yet
    // takes the page, and what lies between goes above it, to come as
    // older pages.
    const QList<Message> page = reply.getMsgsOldestFirst();
    int firstTaken = -1;
    for (const Message& message : page) {
        const int at = laterIndex(message.getMessageId());
        if (at >= 0 && (firstTaken < 0 || at < firstTaken))
            firstTaken = at;
    }
    // (Asked once: a core that answers that with a page further down still
    // has what it sends taken.)
    const bool gapAnswered = gapAsked;
    gapAsked = false;
    if (firstTaken > 0) {
        if (view->bubbleCount() > 0 && !gapAnswered) {
            gapAsked = true;
            askRefill(firstTaken, later.at(firstTaken).id);
            return;
        }
        if (view->bubbleCount() == 0) {
            for (int i = 0; i < firstTaken; ++i)
                view->addEarlier(later.at(i).id, later.at(i).time);
            view->forgetLater(firstTaken);
        }
    }
    // Oldest first, each after the bubbles of its send time.
    QList<Message> taken;
    int through = -1;
    for (const Message& message : page) {
        const int at = laterIndex(message.getMessageId());
        if (at < 0)
            continue;
        through = qMax(through, at);
        taken.append(message);
    }
    view->placeLater(reply, taken);
    // What was asked for and did not come is not asked for again: the core
    // no longer has it where it was.
    if (taken.isEmpty())
        through = askedAt > 0 ? askedAt - 1 : view->laterMessages().size() - 1;
    view->forgetLater(through + 1);
    L_DEBUG(QStringLiteral("BoardPager::fillLater | took %1, %2 later")
                .arg(taken.size())
                .arg(view->laterMessages().size()));
    const bool targetCame = !wanted.isEmpty() && view->holds(wanted);
    // Started anew for the newest: the view follows each refill down until
    // the board reaches the newest message. More may have come than the
    // page held: the newest page then starts below the message the board
    // started at, which comes as an older page.
    const bool newestCame =
        wantedView == WantNewest && !wanted.isEmpty() && (targetCame || !taken.isEmpty());
    if (newestCame)
        toNewest = true;
    view->settle(toNewest);
    if (toNewest && view->laterMessages().isEmpty()) {
        toNewest = false;
        markNewestIfThere();
    }
    if (targetCame || newestCame) {
        // The message the board started anew for is on it now.
        const QString target = wanted;
        wanted.clear();
        if (targetCame && wantedView != WantNewest)
            view->showWanted(target, wantedView);
        // Placed with the board's top in view, whose value will not change
        // to the top: what was before it is asked for now.
        askOlderAtTop();
    }
    view->settled();
    // A board the core sent nothing for (it no longer has those messages)
    // starts again from the newest page rather than stay empty.
    if (view->bubbleCount() == 0 && view->laterMessages().isEmpty())
        askNewestPage();
    else if (view->laterMessages().isEmpty() && !view->fillsView())
        loadOlderMessages();
}

void BoardPager::refillIfNear()
{
    const QList<Later>& later = view->laterMessages();
    if (refillPending || later.isEmpty() || !view->shown() || !view->nearEnd())
        return;
    if (later.size() > refillSize) {
        askRefill(refillSize, later.at(refillSize).id);
    } else {
        // The rest is the newest of the chat; a few more are asked for in
        // case more came meanwhile.
        askRefill(later.size() + refillSize, QString());
    }
}

void BoardPager::askRefill(int number, const QString& before)
{
    refillPending = true;
    refillAsked = before;
    refillNumber = number;
    view->ask(number, before);
}

// ---- Starting anew at a message ----

void BoardPager::askNewestPage()
{
    if (newestPending)
        return;
    newestPending = true;
    view->ask(pageSize, QString());
}

void BoardPager::markNewestIfThere()
{
    // End's mark, whether or not the board has the focus now: Tab comes
    // back to it. A board still empty keeps it for the newest page.
    if (!markNewest || toNewest || !view->laterMessages().isEmpty() || view->bubbleCount() == 0)
        return;
    markNewest = false;
    view->markNewest();
}

bool BoardPager::restartAtNewest()
{
    view->flushArrivals();
    const QList<Later>& later = view->laterMessages();
    if (later.isEmpty() && view->bubbleCount() == 0) {
        // An empty board (the core sent nothing for it): the newest page,
        // its last message marked once on the board; asked once.
        markNewest = true;
        askNewestPage();
        return true;
    }
    if (later.isEmpty())
        return false;
    // The board starts anew at the last refill's worth before the newest:
    // they come in one page, and the newest is marked when it is on the
    // board.
    const QString at = later.at(qMax(0, later.size() - refillSize)).id;
    return restartBoardAt(at, WantNewest, true);
}

bool BoardPager::restartBoardAt(const QString& msgId, WantedView wantedView, bool markAtNewest)
{
    view->flushArrivals();
    if (!view->restartAt(msgId))
        return false;
    refillPending = false;
    olderPending.clear();
    gapAsked = false;
    toNewest = false;
    markNewest = markAtNewest;
    wanted = msgId;
    this->wantedView = wantedView;
    view->layOut();
    refillIfNear();
    return true;
}
