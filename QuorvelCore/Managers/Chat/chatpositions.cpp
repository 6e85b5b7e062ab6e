#include "Managers/Chat/chat.h"

#include "Managers/Chat/chatrecords.h"
#include "foundation/simpleqtlogger.h"

#include <QJsonDocument>

#include <algorithm>
#include <climits>

using namespace ChatRecords;

// The position index: the counters, placing one message or a batch, and
// finding a position by message id or by time.

void Chat::addMessages(const QList<Message>& list)
{
    if (!storeWritable()) {
        L_WARN(QStringLiteral("Chat::addMessages | store of %1 is not open; refused %2 messages")
                   .arg(chatId)
                   .arg(list.size()));
        writeFailed(positionsUnreadable ? QStringLiteral("its positions cannot be read")
                                        : QStringLiteral("store not open"));
        return;
    }
    trimCache();
    QVector<Message> placed;
    QVector<BatchPlacement::Entry> entries;
    QVector<Message> updated;
    sortOutBatch(list, &placed, &entries, &updated);
    if (placed.isEmpty() && updated.isEmpty())
        return;

    // Where the new messages go, against the history as it stands.
    const int history = getNumberOfMessages();
    for (BatchPlacement::Entry& entry : entries) {
        const int olderThan = olderThanCounter(entry.time);
        entry.historyBelow =
            olderThan != kNoCounter ? olderThan - minCounter : historyNotNewerThan(entry.time);
    }
    const BatchPlacement placement(history, entries);

    // The messages, their positions and the counters reach the store in one
    // write: the positions first, as placing reads the ones that move.
    if (isStored())
        beginBatch();
    if (!placed.isEmpty() && !placeBatch(placement, entries, placed)) {
        // A position that moves could not be read: the conversation is
        // closed and nothing was written.
        writeFailed(QStringLiteral("its positions cannot be read"));
        return;
    }
    for (const QVector<Message>* part : {&placed, &updated}) {
        for (const Message& message : *part) {
            if (isStored())
                putUtf8(message.getMessageId(), compact(message.toDBJson()));
        }
    }
    if (!placed.isEmpty())
        saveChatData();
    if (isStored() && !commitBatch()) {
        L_ERROR(QStringLiteral("Chat::addMessages | cannot write %1 messages of %2: %3")
                    .arg(list.size())
                    .arg(chatId, lastError()));
        counters.clear();
        counterOfId.clear();
        messages.clear();
        loadChatData();
        return;
    }
    for (const QVector<Message>* part : {&placed, &updated}) {
        for (const Message& message : *part)
            messages.insert(message.getMessageId(), message);
    }
    if (updated.isEmpty())
        unreadCount = unreadAfterBatch(history, placement, entries, placed);
    else
        unreadCount = kUnknownUnread;
}

void Chat::sortOutBatch(const QList<Message>& list, QVector<Message>* placed,
                        QVector<BatchPlacement::Entry>* entries, QVector<Message>* updated)
{
    // A message new to the chat is placed by the send time it first comes
    // with (entries); one the chat holds, or one that comes again, replaces
    // what is held but not its position and keeps its store-only fields, as
    // adding them one by one does.
    QHash<QString, QPair<QVector<Message>*, int>> seen;
    for (const Message& message : list) {
        if (!acceptsMessage(message, "Chat::addMessages"))
            continue;
        const QString id = message.getMessageId();
        Message next = message;
        const auto it = seen.constFind(id);
        if (it != seen.constEnd()) {
            Message& held = (*it.value().first)[it.value().second];
            next.setDBOnlyFields(held);
            held = next;
            continue;
        }
        if (!messageExists(message)) {
            seen.insert(id, {placed, placed->size()});
            placed->append(next);
            entries->append({message.getSendTimeInGMT(), 0});
            continue;
        }
        if (findCounterForMsgId(id) == kNoCounter)
            continue;
        Message stored;
        if (getMessage(id, &stored))
            next.setDBOnlyFields(stored);
        seen.insert(id, {updated, updated->size()});
        updated->append(next);
    }
}

bool Chat::placeBatch(const BatchPlacement& placement,
                      const QVector<BatchPlacement::Entry>& entries, const QVector<Message>& placed)
{
    const bool wasEmpty = isEmpty();
    const int history = getNumberOfMessages();
    // An empty chat starts at position 1.
    const int oldMin = wasEmpty ? 1 : minCounter;
    const int newMin = oldMin - placement.movedDown();
    // The history messages that change position: those with fewer new
    // messages below them than the bottom moved down, and those with more.
    // Their ids are read before any position is written.
    QVector<QPair<int, QString>> moved;
    int unreadable = kNoCounter;
    const auto collect = [&](int fromRank, int toRank) {
        for (int rank = fromRank; rank < toRank && unreadable == kNoCounter; ++rank) {
            QString id;
            if (!positionId(oldMin + rank, &id))
                unreadable = oldMin + rank;
            moved.append({newMin + rank + placement.entriesBelowHistory(rank), id});
        }
    };
    int low = 0;
    while (low < history && placement.entriesBelowHistory(low) < placement.movedDown())
        ++low;
    int high = history;
    while (high > low && placement.entriesBelowHistory(high - 1) > placement.movedDown())
        --high;
    collect(0, low);
    collect(high, history);
    if (unreadable != kNoCounter) {
        closeUnreadable(unreadable);
        return false;
    }
    for (const auto& position : qAsConst(moved))
        insertCounter(position.first, position.second);
    const QVector<int>& order = placement.order();
    for (int i = 0; i < order.size(); ++i)
        insertCounter(newMin + placement.rankInOrder(i), placed[order[i]].getMessageId());

    if (wasEmpty || entries[order.first()].historyBelow == 0)
        firstSentTime = entries[order.first()].time;
    if (wasEmpty || entries[order.last()].historyBelow == history)
        lastSentTime = entries[order.last()].time;
    minCounter = newMin;
    maxCounter = (wasEmpty ? 0 : maxCounter) + placement.movedUp();
    return true;
}

int Chat::historyNotNewerThan(qint64 time)
{
    if (isEmpty())
        return 0;
    if (time >= lastSentTime)
        return getNumberOfMessages();
    if (time < firstSentTime)
        return 0;
    return qMax(0, newestNotNewerThan(time) - minCounter + 1);
}

int Chat::unreadAfterBatch(int history, const BatchPlacement& placement,
                           const QVector<BatchPlacement::Entry>& entries,
                           const QVector<Message>& placed) const
{
    if (unreadCount == kUnknownUnread)
        return kUnknownUnread;
    // The unread messages are the run down from the newest one. Walk the new
    // messages from the newest down, passing the history messages between
    // them: the history's run ends below its newest unreadCount messages.
    const int runEnd = qMax(0, history - unreadCount);
    const QVector<int>& order = placement.order();
    int unread = 0;
    int historyLeft = history;
    for (int i = order.size() - 1; i >= 0; --i) {
        const int below = entries[order[i]].historyBelow;
        if (below < runEnd)
            return unread + historyLeft - runEnd;
        unread += historyLeft - below;
        historyLeft = below;
        if (!isUnread(placed[order[i]]))
            return unread;
        ++unread;
    }
    return unread + historyLeft - runEnd;
}

int Chat::setCounterForNewMessage(qint64 time)
{
    const int olderThan = olderThanCounter(time);
    if (olderThan != kNoCounter)
        return placeAbove(olderThan - 1, time);
    const bool wasEmpty = isEmpty();
    if (wasEmpty || time >= lastSentTime) {
        // The first message starts the chat at position 1 whatever its time.
        if (wasEmpty)
            maxCounter = 0;
        ++maxCounter;
        lastSentTime = time;
        if (wasEmpty || time < firstSentTime) {
            firstSentTime = time;
            minCounter = maxCounter;
        }
        return maxCounter;
    }
    if (time < firstSentTime) {
        --minCounter;
        firstSentTime = time;
        return minCounter;
    }
    return searchForCorrectCounter(time);
}

int Chat::newestNotNewerThan(qint64 time)
{
    // Positions are in time order, so a binary search finds it; below the
    // oldest position when every message is newer.
    int low = minCounter;
    int high = maxCounter;
    int below = minCounter - 1;
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        qint64 middleTime = 0;
        if (!sendTimeAt(middle, &middleTime) || middleTime <= time) {
            below = middle;
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    return below;
}

int Chat::findCounterForTime(qint64 time)
{
    if (isEmpty() || time <= firstSentTime)
        return kNoCounter;
    // Send times are whole milliseconds: the newest not newer than the
    // moment before time is the newest sent before it.
    const int counter = newestNotNewerThan(time - 1);
    return counter >= minCounter ? counter : kNoCounter;
}

int Chat::olderThanCounter(qint64 time)
{
    if (olderThanId.isEmpty() || isEmpty())
        return kNoCounter;
    const int counter = findCounterForMsgId(olderThanId);
    qint64 itsTime = 0;
    if (counter == kNoCounter || !sendTimeAt(counter, &itsTime) || itsTime != time)
        return kNoCounter;
    return counter;
}

int Chat::searchForCorrectCounter(qint64 time)
{
    return placeAbove(newestNotNewerThan(time), time);
}

int Chat::placeAbove(int below, qint64 time)
{
    if (below < minCounter) {
        --minCounter;
        firstSentTime = time;
        return minCounter;
    }
    // Make room on the shorter side: older messages usually land near the
    // bottom, so only the few positions below them move.
    if (maxCounter - below <= below - minCounter + 1) {
        if (!moveCounters(below + 1, maxCounter, 1))
            return kNoCounter;
        ++maxCounter;
        return below + 1;
    }
    if (!moveCounters(minCounter, below, -1))
        return kNoCounter;
    --minCounter;
    return below;
}

bool Chat::moveCounters(int from, int to, int step)
{
    // Every position that moves is read before any is written: one that
    // cannot be read is never taken for an empty one and written over.
    QHash<int, QString> ids;
    for (int counter = from; counter <= to; ++counter) {
        QString id;
        if (!positionId(counter, &id)) {
            closeUnreadable(counter);
            return false;
        }
        ids.insert(counter, id);
    }
    const int first = step > 0 ? to : from;
    const int last = step > 0 ? from : to;
    const int direction = step > 0 ? -1 : 1;
    for (int counter = first;; counter += direction) {
        const QString id = ids.value(counter);
        const int target = counter + step;
        if (id.isEmpty()) {
            counters.remove(target);
            if (isStored())
                del(counterKey(target));
        } else {
            rememberCounter(target, id);
            if (isStored())
                put(counterKey(target), id);
        }
        counters.remove(counter);
        if (counter == last)
            break;
    }
    return true;
}

bool Chat::insertCounter(int counter, const QString& messageId)
{
    rememberCounter(counter, messageId);
    if (isStored())
        return put(counterKey(counter), messageId);
    return true;
}

void Chat::rememberCounter(int counter, const QString& messageId)
{
    counters.insert(counter, messageId);
    counterOfId.insert(messageId, counter);
}

bool Chat::positionId(int counter, QString* id) const
{
    const auto it = counters.constFind(counter);
    if (it != counters.constEnd()) {
        *id = it.value();
        return true;
    }
    id->clear();
    if (!isStored())
        return true;
    switch (storedPosition(counter, id)) {
    case Position::Present:
    case Position::Absent:
        return true;
    case Position::Unreadable:
        break;
    }
    return false;
}

QString Chat::getMessageId(int counter) const
{
    const auto it = counters.constFind(counter);
    if (it != counters.constEnd())
        return it.value();
    QString id;
    if (isStored())
        get(counterKey(counter), &id);
    return id;
}

int Chat::findCounterForMsgId(const QString& messageId)
{
    const auto known = counterOfId.constFind(messageId);
    if (known != counterOfId.constEnd())
        return known.value();
    Message message;
    if (isEmpty() || !readStoredMessage(messageId, &message))
        return kNoCounter;
    // Look among the positions holding its send time first.
    const qint64 time = message.getSendTimeInGMT();
    int low = minCounter;
    int high = maxCounter;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        qint64 middleTime = 0;
        if (sendTimeAt(middle, &middleTime) && middleTime < time)
            low = middle + 1;
        else
            high = middle;
    }
    for (int counter = low; counter <= maxCounter; ++counter) {
        qint64 counterTime = 0;
        if (getMessageId(counter) == messageId) {
            rememberCounter(counter, messageId);
            return counter;
        }
        if (sendTimeAt(counter, &counterTime) && counterTime > time)
            break;
    }
    // A send time changed after the message was placed: walk every position.
    for (int counter = maxCounter; counter >= minCounter; --counter) {
        if (!counters.contains(counter) && getMessageId(counter) == messageId) {
            rememberCounter(counter, messageId);
            return counter;
        }
    }
    return kNoCounter;
}

void Chat::setMessageSentTime(const Message& update)
{
    Message message;
    const QString id = update.getMessageId();
    if (!isStored() || !DataBase::contains(id) || !getMessage(id, &message))
        return;
    const qint64 time = update.getSendTimeInGMT();
    const int counter = findCounterForMsgId(id);
    message.setSendTimeInGMT(time);
    qint64 below = LLONG_MIN;
    qint64 above = LLONG_MAX;
    if (counter == kNoCounter || ((counter == minCounter || sendTimeAt(counter - 1, &below)) &&
                                  (counter == maxCounter || sendTimeAt(counter + 1, &above)) &&
                                  below <= time && time <= above)) {
        // Still in order where it stands.
        saveMessage(message);
        if (counter == maxCounter)
            lastSentTime = time;
        if (counter == minCounter)
            firstSentTime = time;
        saveChatData();
        return;
    }
    // The positions are kept in send-time order, which the searches rely on:
    // the message leaves its position and is placed again by its new time,
    // in one write.
    unreadCount = kUnknownUnread;
    beginBatch();
    saveMessage(message);
    removePosition(counter);
    insertCounter(setCounterForNewMessage(time), id);
    saveChatData();
    if (!commitBatch()) {
        L_ERROR(QStringLiteral("Chat::setMessageSentTime | cannot write %1 of %2: %3")
                    .arg(id, chatId, lastError()));
        counters.clear();
        counterOfId.clear();
        messages.clear();
        loadChatData();
    }
}

void Chat::removePosition(int counter)
{
    counterOfId.remove(getMessageId(counter));
    if (minCounter == maxCounter) {
        counters.remove(counter);
        del(counterKey(counter));
        maxCounter = 0;
        minCounter = kInitialMinCounter;
        lastSentTime = 0;
        firstSentTime = kInitialFirstSentTime;
        return;
    }
    // The gap closes from the side that keeps position 1 in use.
    if (counter >= 1 && maxCounter > 1) {
        if (counter < maxCounter)
            moveCounters(counter + 1, maxCounter, -1);
        counters.remove(maxCounter);
        del(counterKey(maxCounter));
        --maxCounter;
    } else {
        if (counter > minCounter)
            moveCounters(minCounter, counter - 1, 1);
        counters.remove(minCounter);
        del(counterKey(minCounter));
        ++minCounter;
    }
    qint64 time = 0;
    if (sendTimeAt(maxCounter, &time))
        lastSentTime = time;
    if (sendTimeAt(minCounter, &time))
        firstSentTime = time;
}
