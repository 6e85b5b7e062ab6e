#include "chat/arrivalqueue.h"

#include <algorithm>
#include <vector>

void ArrivalQueue::add(const Arrival& arrival)
{
    const QString id = arrival.message.getMessageId();
    const int at = places.value(id, -1);
    if (at < 0) {
        places.insert(id, queued.size());
        queued.append(arrival);
        return;
    }
    if (queued.at(at).message.getSendTimeInGMT() == arrival.message.getSendTimeInGMT()) {
        queued[at] = arrival;
        return;
    }
    queued.removeAt(at);
    queued.append(arrival);
    places.clear();
    for (int i = 0; i < queued.size(); ++i)
        places.insert(queued.at(i).message.getMessageId(), i);
}

QList<ArrivalQueue::Arrival> ArrivalQueue::takeAll()
{
    places.clear();
    QList<Arrival> all;
    all.swap(queued);
    return all;
}

QList<ArrivalQueue::Arrival> ArrivalQueue::takeKept(const QList<qint64>& shownTimes, int firstHeld,
                                                    int limit, QList<Arrival>* dropped)
{
    const int total = shownTimes.size() + queued.size();
    if (total <= limit)
        return takeAll();
    // The board's order: by send time, an arrival after the bubbles and the
    // earlier arrivals of its time (the shown bubbles are in that order
    // already).
    struct Entry
    {
        qint64 time;
        int arrival; // -1: a bubble on the board
        int shown;
    };
    std::vector<Entry> board;
    board.reserve(size_t(total));
    for (int i = 0; i < shownTimes.size(); ++i)
        board.push_back({shownTimes.at(i), -1, i});
    for (int i = 0; i < queued.size(); ++i)
        board.push_back({queued.at(i).message.getSendTimeInGMT(), i, -1});
    std::stable_sort(board.begin(), board.end(),
                     [](const Entry& a, const Entry& b) { return a.time < b.time; });
    // Dropped from the top down to the limit, never past a bubble that
    // stays.
    int first = total - limit;
    for (int i = 0; i < first; ++i) {
        if (board[size_t(i)].shown >= 0 && board[size_t(i)].shown == firstHeld) {
            first = i;
            break;
        }
    }
    QVector<bool> kept(queued.size(), true);
    for (int i = 0; i < first; ++i) {
        const Entry& entry = board[size_t(i)];
        if (entry.arrival < 0)
            continue;
        kept[entry.arrival] = false;
        if (dropped)
            dropped->append(queued.at(entry.arrival));
    }
    QList<Arrival> built;
    for (int i = 0; i < queued.size(); ++i) {
        if (kept.at(i))
            built.append(queued.at(i));
    }
    queued.clear();
    places.clear();
    return built;
}
