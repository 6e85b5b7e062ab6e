#include "channelposts.h"

#include "servicestore.h"

#include "servicelog.h"

#include <algorithm>
#include <limits>

namespace {

const QString kPosts = QStringLiteral("posts");
const QString kOldPosts = QStringLiteral("channelposts");
const QString kPolls = QStringLiteral("polls");
const QString kPostPlaces = QStringLiteral("postplaces");
const QString kPollPlaces = QStringLiteral("pollplaces");
// Where each deleted post stood in its channel, under "<channel>\n<id>", so
// that a reader who pages back or catches up from it goes on from there.
const QString kGone = QStringLiteral("goneposts");
// Marks a store whose places are written (small: kept in memory).
const QString kForm = QStringLiteral("postform");
const QString kPlacesWritten = QStringLiteral("places");
const int kNumberWidth = 15;
const int kBatch = 10000;

QString goneKey(const QString& channel, const QString& messageId)
{
    return channel + QLatin1Char('\n') + messageId;
}

qint64 timeOf(const QJsonObject& post)
{
    return qint64(post.value("SEND_TIME_IN_GMT").toDouble());
}

} // namespace

ChannelPosts::ChannelPosts(ServiceStore* store) : store(store)
{
    placesReady();
}

// Tried again at each use until done: without them no id is found where it
// stands (taken for free, refused a like, a delete answered "no such post").
bool ChannelPosts::placesReady() const
{
    if (store->contains(kForm, kPlacesWritten))
        return true;
    if (writePlaces())
        return true;
    SERVICE_ERROR(QStringLiteral("ChannelPosts | cannot write where the posts stand: ") +
                  store->errorString());
    return false;
}

QString ChannelPosts::area()
{
    return kPosts;
}

QString ChannelPosts::recordKey(const QString& channel, qint64 number)
{
    return channel + QLatin1Char('\n') +
           QStringLiteral("%1").arg(number, kNumberWidth, 10, QChar('0'));
}

// Once, for a store whose posts were written without their places: every
// post is read, oldest first, as the service once did at each start.
bool ChannelPosts::writePlaces() const
{
    struct Loaded
    {
        Place where;
        QString id;
        QString poll;
        QString author;
    };
    QVector<Loaded> all;
    // Places written from part of the posts would be marked as written.
    const bool read =
        store->forEach(kPosts, QString(), [&all](const QString& key, const QJsonValue& value) {
            if (value.isUndefined())
                return;
            const int cut = key.lastIndexOf(QLatin1Char('\n'));
            bool ok = false;
            const qint64 number = key.mid(cut + 1).toLongLong(&ok);
            if (cut < 0 || !ok) {
                SERVICE_WARN(QStringLiteral("ChannelPosts | a post record of no channel: ") + key);
                return;
            }
            const QJsonObject post = value.toObject();
            all.append({{timeOf(post), key.left(cut), number},
                        post.value("MESSAGE_ID").toString(),
                        post.value("POLL_ID").toString(),
                        post.value("USER_ID").toString()});
        });
    if (!read)
        return false;
    std::stable_sort(all.begin(), all.end(), [](const Loaded& a, const Loaded& b) {
        if (a.where.time != b.where.time)
            return a.where.time < b.where.time;
        return a.where.channel != b.where.channel ? a.where.channel < b.where.channel
                                                  : a.where.number < b.where.number;
    });
    QHash<QString, QVector<Place>> posts;
    QHash<QString, QVector<Place>> polls;
    QHash<QString, QString> owners;
    for (const Loaded& post : qAsConst(all)) {
        if (!post.id.isEmpty())
            posts[post.id].append(post.where);
        if (post.poll.isEmpty())
            continue;
        auto owner = owners.find(post.poll);
        if (owner == owners.end())
            owner = owners.insert(post.poll,
                                  store->object(kPolls, post.poll).value("Owner").toString());
        if (!owner->isEmpty() && owner.value() == post.author)
            polls[post.poll].append(post.where);
    }
    // Written whole each time, so a start that ended half-way is mended by
    // the next.
    QVector<ServiceStore::Change> changes;
    auto flush = [&](bool last) {
        if (changes.size() < kBatch && !last)
            return true;
        const bool written = store->apply(changes);
        changes.clear();
        return written;
    };
    for (auto it = posts.constBegin(); it != posts.constEnd(); ++it) {
        changes.append({kPostPlaces, it.key(), placesValue(it.value())});
        if (!flush(false))
            return false;
    }
    for (auto it = polls.constBegin(); it != polls.constEnd(); ++it) {
        changes.append({kPollPlaces, it.key(), placesValue(it.value())});
        if (!flush(false))
            return false;
    }
    if (!flush(true))
        return false;
    if (!all.isEmpty())
        SERVICE_INFO(QStringLiteral("ChannelPosts | wrote where %1 posts stand").arg(all.size()));
    return store->setValue(kForm, kPlacesWritten, true);
}

bool ChannelPosts::walk(const QString& channel, qint64 from, bool forward,
                        const std::function<bool(const Record& record)>& visit) const
{
    const QString prefix = channel + QLatin1Char('\n');
    // Past every number of the channel: '~' follows the digits.
    const QString key = from == std::numeric_limits<qint64>::max()
                            ? prefix + QLatin1Char('~')
                            : recordKey(channel, qMax<qint64>(0, from));
    return store->walk(
        kPosts, prefix, key, forward, [&](const QString& found, const QJsonValue& value) {
            bool ok = false;
            const QString rest = found.mid(prefix.size());
            const qint64 number = rest.toLongLong(&ok);
            // A channel whose id goes on past a line break is another one.
            if (!ok || rest.contains(QLatin1Char('\n')))
                return true;
            if (!value.isObject())
                SERVICE_WARN(QStringLiteral("ChannelPosts | cannot read post %1 of %2")
                                 .arg(number)
                                 .arg(channel));
            return visit({number, value.toObject(), value.isObject()});
        });
}

bool ChannelPosts::nearest(const QString& channel, qint64 from, bool forward, Record* found,
                           bool* failed) const
{
    bool any = false;
    const bool read = walk(channel, from, forward, [&](const Record& record) {
        if (!record.readable)
            return true;
        *found = record;
        any = true;
        return false;
    });
    if (!read && failed)
        *failed = true;
    return any;
}

bool ChannelPosts::firstWhere(const QString& channel,
                              const std::function<bool(const Record&)>& later, Record* found,
                              bool* failed) const
{
    Record newest;
    Record oldest;
    if (!nearest(channel, std::numeric_limits<qint64>::max(), false, &newest, failed) ||
        !later(newest))
        return false;
    nearest(channel, 0, true, &oldest, failed);
    if (*failed)
        return false;
    if (later(oldest)) {
        *found = oldest;
        return true;
    }
    // Every post numbered up to low comes before; answer is the first post
    // numbered from high on, and the first for which later holds.
    qint64 low = oldest.number;
    qint64 high = newest.number;
    Record answer = newest;
    while (high - low > 1) {
        const qint64 middle = low + (high - low) / 2;
        Record record;
        if (!nearest(channel, middle, true, &record, failed) || record.number >= high) {
            if (*failed)
                return false;
            high = middle;
        } else if (later(record)) {
            answer = record;
            high = record.number;
        } else {
            low = record.number;
        }
    }
    *found = answer;
    return true;
}

ChannelPosts::Channel* ChannelPosts::loaded(const QString& channel) const
{
    auto found = channels.find(channel);
    if (found != channels.end())
        return &found.value();
    Channel read;
    bool numbered = false;
    const bool whole =
        walk(channel, std::numeric_limits<qint64>::max(), false, [&](const Record& record) {
            // An unreadable post is not served, but its number stays taken: a
            // later post written over it would lose what may still be mended.
            if (!numbered)
                read.nextNumber = record.number + 1;
            numbered = true;
            if (!record.readable)
                return true;
            read.newestTime = timeOf(record.post);
            return false;
        });
    // Kept only when read: a channel taken for empty because its posts could
    // not be read would have its first post written over by the next.
    if (!whole)
        return nullptr;
    read.newestKnown = true;
    return &channels.insert(channel, read).value();
}

bool ChannelPosts::readable(const QStringList& channelIds) const
{
    if (!placesReady())
        return false;
    for (const QString& channel : channelIds) {
        if (!loaded(channel))
            return false;
    }
    return true;
}

QVector<ChannelPosts::Place> ChannelPosts::places(const QString& area, const QString& id) const
{
    QVector<Place> found;
    if (id.isEmpty() || !placesReady())
        return found;
    for (const QJsonValue& value : store->value(area, id).toArray()) {
        const QJsonObject where = value.toObject();
        found.append({qint64(where.value("t").toDouble()), where.value("c").toString(),
                      qint64(where.value("n").toDouble())});
    }
    return found;
}

QJsonValue ChannelPosts::placesValue(const QVector<Place>& places)
{
    if (places.isEmpty())
        return QJsonValue(QJsonValue::Undefined);
    QJsonArray list;
    for (const Place& where : places)
        list << QJsonObject{
            {"t", double(where.time)}, {"c", where.channel}, {"n", double(where.number)}};
    return list;
}

bool ChannelPosts::takeOver()
{
    for (const QString& channel : store->keys(kOldPosts)) {
        for (const QJsonValue& value : store->value(kOldPosts, channel).toArray()) {
            const QJsonObject post = value.toObject();
            const QString id = post.value("MESSAGE_ID").toString();
            Record held;
            if (!id.isEmpty() && find(channel, id, &held))
                continue;
            const QString poll = post.value("POLL_ID").toString();
            const QString owner = store->object(kPolls, poll).value("Owner").toString();
            if (!append(channel, post,
                        !owner.isEmpty() && owner == post.value("USER_ID").toString()))
                return false;
        }
        if (!store->remove(kOldPosts, channel))
            return false;
        SERVICE_INFO(
            QStringLiteral("ChannelPosts | took over the posts of %1 as records").arg(channel));
    }
    return true;
}

QString ChannelPosts::channelOfPost(const QString& messageId) const
{
    return places(kPostPlaces, messageId).value(0).channel;
}

QString ChannelPosts::channelOfPoll(const QString& pollId) const
{
    return places(kPollPlaces, pollId).value(0).channel;
}

int ChannelPosts::count(const QString& channel) const
{
    int held = 0;
    walk(channel, 0, true, [&held](const Record& record) {
        if (record.readable)
            ++held;
        return true;
    });
    return held;
}

qint64 ChannelPosts::newestTime(const QString& channel) const
{
    Channel* held = loaded(channel);
    if (!held)
        return 0;
    if (!held->newestKnown) {
        Record newest;
        bool failed = false;
        const bool any =
            nearest(channel, std::numeric_limits<qint64>::max(), false, &newest, &failed);
        if (failed)
            return 0;
        held->newestTime = any ? timeOf(newest.post) : 0;
        held->newestKnown = true;
    }
    return held->newestTime;
}

void ChannelPosts::place(QVector<Place>* places, const Place& where)
{
    const auto at =
        std::upper_bound(places->begin(), places->end(), where, [](const Place& a, const Place& b) {
            if (a.time != b.time)
                return a.time < b.time;
            return a.channel != b.channel ? a.channel < b.channel : a.number < b.number;
        });
    places->insert(at, where);
}

void ChannelPosts::unplace(QVector<Place>* places, const QString& channel, qint64 number)
{
    places->erase(
        std::remove_if(places->begin(), places->end(),
                       [&](const Place& p) { return p.channel == channel && p.number == number; }),
        places->end());
}

bool ChannelPosts::append(const QString& channel, const QJsonObject& post, bool ownsPoll)
{
    Channel* target = loaded(channel);
    if (!target || !placesReady())
        return false;
    const qint64 number = target->nextNumber;
    const QString id = post.value("MESSAGE_ID").toString();
    const QString poll = post.value("POLL_ID").toString();
    const Place where{timeOf(post), channel, number};
    // The post and its places are written at once: none is ever without the other.
    QVector<ServiceStore::Change> changes{{kPosts, recordKey(channel, number), post}};
    if (!id.isEmpty()) {
        QVector<Place> held = places(kPostPlaces, id);
        place(&held, where);
        changes.append({kPostPlaces, id, placesValue(held)});
    }
    if (ownsPoll && !poll.isEmpty()) {
        QVector<Place> held = places(kPollPlaces, poll);
        place(&held, where);
        changes.append({kPollPlaces, poll, placesValue(held)});
    }
    if (!store->apply(changes))
        return false;
    ++target->nextNumber;
    target->newestTime = where.time;
    target->newestKnown = true;
    return true;
}

bool ChannelPosts::find(const QString& channel, const QString& messageId, Record* found) const
{
    for (const Place& where : places(kPostPlaces, messageId)) {
        if (where.channel != channel)
            continue;
        const QJsonObject post = store->object(kPosts, recordKey(channel, where.number));
        // A place left by a record that did not read when its channel was
        // deleted names no later post of that number.
        if (!post.isEmpty() && post.value("MESSAGE_ID").toString() == messageId) {
            *found = {where.number, post, true};
            return true;
        }
    }
    return false;
}

QJsonObject ChannelPosts::post(const QString& channel, const QString& messageId) const
{
    Record found;
    return find(channel, messageId, &found) ? found.post : QJsonObject();
}

bool ChannelPosts::replace(const QString& channel, const QString& messageId,
                           const QJsonObject& post)
{
    Record found;
    return find(channel, messageId, &found) &&
           store->setValue(kPosts, recordKey(channel, found.number), post);
}

// The post with its places, at once; and, when traced, where it stood.
bool ChannelPosts::forget(const QString& channel, const Record& record, bool traced)
{
    const QString id = record.post.value("MESSAGE_ID").toString();
    const QString poll = record.post.value("POLL_ID").toString();
    QVector<ServiceStore::Change> changes{
        {kPosts, recordKey(channel, record.number), QJsonValue(QJsonValue::Undefined)}};
    if (!id.isEmpty()) {
        QVector<Place> held = places(kPostPlaces, id);
        unplace(&held, channel, record.number);
        changes.append({kPostPlaces, id, placesValue(held)});
        if (traced)
            changes.append({kGone, goneKey(channel, id),
                            QJsonObject{{"c", channel},
                                        {"n", double(record.number)},
                                        {"t", double(timeOf(record.post))}}});
    }
    if (!poll.isEmpty()) {
        QVector<Place> held = places(kPollPlaces, poll);
        unplace(&held, channel, record.number);
        changes.append({kPollPlaces, poll, placesValue(held)});
    }
    if (!store->apply(changes))
        return false;
    const auto held = channels.find(channel);
    if (held != channels.end())
        held->newestKnown = false;
    return true;
}

bool ChannelPosts::gonePlace(const QString& channel, const QString& messageId, Place* where) const
{
    if (messageId.isEmpty())
        return false;
    const QJsonObject gone = store->object(kGone, goneKey(channel, messageId));
    // A channel whose id goes on past a line break is another one.
    if (gone.value("c").toString() != channel)
        return false;
    *where = {qint64(gone.value("t").toDouble()), channel, qint64(gone.value("n").toDouble())};
    return true;
}

bool ChannelPosts::remove(const QString& channel, const QString& messageId)
{
    Record found;
    return find(channel, messageId, &found) && forget(channel, found, true);
}

bool ChannelPosts::removeChannel(const QString& channel, QStringList* heldIds)
{
    // Posts that cannot be read now would be left to a later channel of the id.
    if (!loaded(channel))
        return false;
    // Newest first, a batch at a time: a channel may hold a great many.
    for (;;) {
        QVector<Record> newest;
        const bool read = walk(channel, std::numeric_limits<qint64>::max(), false,
                               [&newest](const Record& record) {
                                   newest.append(record);
                                   return newest.size() < kBatch;
                               });
        if (!read)
            return false;
        if (newest.isEmpty())
            break;
        for (const Record& record : qAsConst(newest)) {
            const QString id = record.post.value("MESSAGE_ID").toString();
            if (!id.isEmpty() && channelOfPost(id) == channel)
                heldIds->append(id);
            // One that does not read goes too (its key alone).
            if (!forget(channel, record, false))
                return false;
        }
    }
    // A later channel of the same id starts without the traces of this one.
    QVector<ServiceStore::Change> traces;
    for (const auto& record : store->range(kGone, channel + QLatin1Char('\n'))) {
        if (record.second.toObject().value("c").toString() == channel)
            traces.append({kGone, record.first, QJsonValue(QJsonValue::Undefined)});
    }
    if (!store->apply(traces))
        return false;
    channels.remove(channel);
    return true;
}

QJsonArray ChannelPosts::page(const QString& channel, int offset, int count,
                              const QString& beforeId, bool* whole) const
{
    QJsonArray list;
    bool read = loaded(channel);
    if (whole)
        *whole = read;
    if (!read || count <= 0)
        return list;
    qint64 below = std::numeric_limits<qint64>::max();
    int skip = qMax(0, offset);
    if (!beforeId.isEmpty()) {
        Record before;
        Place gone;
        if (find(channel, beforeId, &before))
            below = before.number;
        else if (gonePlace(channel, beforeId, &gone))
            // A deleted post: below where it stood.
            below = gone.number;
        else
            return list;
        skip = 0;
    }
    read = walk(channel, below, false, [&](const Record& record) {
        if (!record.readable)
            return true;
        if (skip > 0)
            --skip;
        else
            list << record.post;
        return list.size() < count;
    });
    if (whole)
        *whole = read;
    return list;
}

bool ChannelPosts::hasPlace(const QString& channel, const QString& messageId) const
{
    Record held;
    Place gone;
    return find(channel, messageId, &held) || gonePlace(channel, messageId, &gone);
}

QJsonArray ChannelPosts::since(const QString& channel, qint64 msecs) const
{
    QJsonArray list;
    if (!loaded(channel))
        return list;
    QVector<QJsonObject> newestFirst;
    walk(channel, std::numeric_limits<qint64>::max(), false, [&](const Record& record) {
        if (!record.readable)
            return true;
        if (timeOf(record.post) <= msecs)
            return false;
        newestFirst.append(record.post);
        return true;
    });
    for (int i = newestFirst.size() - 1; i >= 0; --i)
        list << newestFirst.at(i);
    return list;
}

QJsonArray ChannelPosts::catchUp(const QStringList& channelIds, qint64 msecs,
                                 const QString& afterId, int limit, bool* whole) const
{
    QJsonArray page;
    bool failed = !readable(channelIds);
    const auto answer = [&] {
        if (whole)
            *whole = !failed;
        return failed ? QJsonArray() : page;
    };
    if (failed || limit <= 0)
        return answer();
    const auto earlier = [](const Place& a, const Place& b) {
        if (a.time != b.time)
            return a.time < b.time;
        if (a.channel != b.channel)
            return a.channel < b.channel;
        return a.number < b.number;
    };
    // Where the reader stopped: the first place of the post afterId among
    // the posts asked for.
    bool resumed = false;
    Place after;
    for (const Place& where : places(kPostPlaces, afterId)) {
        if (where.time > msecs && channelIds.contains(where.channel) &&
            store->contains(kPosts, recordKey(where.channel, where.number))) {
            after = where;
            resumed = true;
            break;
        }
    }
    // A post deleted since the reader got it: after where it stood. An id
    // may stand in several places (deleted in one channel or more, and sent
    // again since): the earliest counts, so that a reader who got it where
    // it stood first misses none of the posts after it (one who got it
    // later is answered some posts again, which it holds already).
    for (int c = 0; !afterId.isEmpty() && c < channelIds.size(); ++c) {
        Place gone;
        if (!gonePlace(channelIds.at(c), afterId, &gone))
            continue;
        if (!resumed || earlier(gone, after))
            after = gone;
        resumed = true;
    }
    // Each channel read from its first post to give, then the earliest of
    // the channels' next posts taken in turn, a few read at a time.
    struct Head
    {
        QString channel;
        QVector<Record> ahead;
        int next = 0;
        qint64 last = 0;
        bool ended = false;
    };
    const int chunk = qMin(limit, 32);
    QVector<Head> heads;
    for (const QString& channel : channelIds) {
        Record first;
        const auto later = [&](const Record& record) {
            const Place at{timeOf(record.post), channel, record.number};
            return at.time > msecs && (!resumed || earlier(after, at));
        };
        if (firstWhere(channel, later, &first, &failed))
            heads.append({channel, {first}, 0, first.number, false});
        if (failed)
            return answer();
    }
    const auto placeOf = [](const Head& head) {
        const Record& record = head.ahead.at(head.next);
        return Place{timeOf(record.post), head.channel, record.number};
    };
    while (page.size() < limit) {
        int best = -1;
        for (int h = 0; h < heads.size(); ++h) {
            Head& head = heads[h];
            while (head.next == head.ahead.size() && !head.ended) {
                head.ahead.clear();
                head.next = 0;
                int visited = 0;
                const bool read =
                    walk(head.channel, head.last + 1, true, [&](const Record& record) {
                        ++visited;
                        head.last = record.number;
                        // One that does not read is passed over.
                        if (record.readable)
                            head.ahead.append(record);
                        return visited < chunk;
                    });
                // Given on without this channel's next posts, a reader
                // would step past them.
                if (!read) {
                    failed = true;
                    return answer();
                }
                head.ended = visited < chunk;
            }
            if (head.next < head.ahead.size() &&
                (best < 0 || earlier(placeOf(head), placeOf(heads.at(best)))))
                best = h;
        }
        if (best < 0)
            break;
        Head& head = heads[best];
        QJsonObject post = head.ahead.at(head.next++).post;
        // Every post names its channel (an older store's may not have).
        post.insert("CHANNEL_ID", head.channel);
        page << post;
    }
    return answer();
}

QJsonArray ChannelPosts::all(const QString& channel) const
{
    return since(channel, std::numeric_limits<qint64>::min());
}
