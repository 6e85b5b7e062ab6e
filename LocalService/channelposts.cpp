#include "channelposts.h"

#include "servicestore.h"

#include "foundation/simpleqtlogger.h"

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
    L_ERROR(QStringLiteral("ChannelPosts | cannot write where the posts stand: ") +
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
                L_WARN(QStringLiteral("ChannelPosts | a post record of no channel: ") + key);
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
        L_NOTE(QStringLiteral("ChannelPosts | wrote where %1 posts stand").arg(all.size()));
    return store->setValue(kForm, kPlacesWritten, true);
}

ChannelPosts::Channel* ChannelPosts::loaded(const QString& channel) const
{
    auto found = channels.find(channel);
    if (found != channels.end())
        return &found.value();
    Channel read;
    const QString prefix = channel + QLatin1Char('\n');
    // One record at a time: a channel may hold a great many.
    const bool whole =
        store->forEach(kPosts, prefix, [&](const QString& key, const QJsonValue& value) {
            bool ok = false;
            const QString rest = key.mid(prefix.size());
            const qint64 number = rest.toLongLong(&ok);
            // A channel whose id goes on past a line break is another one.
            if (!ok || rest.contains(QLatin1Char('\n')))
                return;
            // An unreadable post is not served, but its number stays taken: a
            // later post written over it would lose what may still be mended.
            read.nextNumber = qMax(read.nextNumber, number + 1);
            if (value.isUndefined())
                return;
            const QJsonObject post = value.toObject();
            read.entries.append({number, timeOf(post), post.value("MESSAGE_ID").toString()});
        });
    // Kept only when read whole: a channel taken for empty because its posts
    // could not be read would have its first post written over by the next.
    if (!whole)
        return nullptr;
    std::sort(read.entries.begin(), read.entries.end(),
              [](const Entry& a, const Entry& b) { return a.number < b.number; });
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
            if (!id.isEmpty() && indexOf(channel, id) >= 0)
                continue;
            const QString poll = post.value("POLL_ID").toString();
            const QString owner = store->object(kPolls, poll).value("Owner").toString();
            if (!append(channel, post,
                        !owner.isEmpty() && owner == post.value("USER_ID").toString()))
                return false;
        }
        if (!store->remove(kOldPosts, channel))
            return false;
        L_NOTE(QStringLiteral("ChannelPosts | took over the posts of %1 as records").arg(channel));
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
    const Channel* held = loaded(channel);
    return held ? held->entries.size() : 0;
}

qint64 ChannelPosts::newestTime(const QString& channel) const
{
    const Channel* held = loaded(channel);
    return !held || held->entries.isEmpty() ? 0 : held->entries.last().time;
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
    target->entries.append({number, where.time, id});
    return true;
}

int ChannelPosts::indexOf(const QString& channel, const QString& messageId) const
{
    const QVector<Place> held = places(kPostPlaces, messageId);
    const Channel* holder = held.isEmpty() ? nullptr : loaded(channel);
    for (const Place& where : held) {
        if (!holder || where.channel != channel)
            continue;
        const QVector<Entry>& entries = holder->entries;
        const auto at = std::lower_bound(
            entries.begin(), entries.end(), where.number,
            [](const Entry& entry, qint64 number) { return entry.number < number; });
        if (at != entries.end() && at->number == where.number)
            return int(at - entries.begin());
    }
    return -1;
}

QJsonObject ChannelPosts::postAt(const QString& channel, qint64 number) const
{
    return store->object(kPosts, recordKey(channel, number));
}

bool ChannelPosts::serve(QJsonArray* list, const QString& channel, qint64 number, bool named) const
{
    QJsonObject post = postAt(channel, number);
    // Listed when its channel was read but unreadable now (a damaged block
    // of the posts' database): passed over, never served as an empty post.
    if (post.isEmpty()) {
        L_WARN(QStringLiteral("ChannelPosts | cannot read post %1 of %2").arg(number).arg(channel));
        return false;
    }
    // Every post of a catch-up names its channel (an older store's may not).
    if (named)
        post.insert("CHANNEL_ID", channel);
    *list << post;
    return true;
}

QJsonObject ChannelPosts::post(const QString& channel, const QString& messageId) const
{
    const int index = indexOf(channel, messageId);
    return index < 0 ? QJsonObject() : postAt(channel, loaded(channel)->entries.at(index).number);
}

bool ChannelPosts::replace(const QString& channel, const QString& messageId,
                           const QJsonObject& post)
{
    const int index = indexOf(channel, messageId);
    if (index < 0)
        return false;
    const qint64 number = loaded(channel)->entries.at(index).number;
    return store->setValue(kPosts, recordKey(channel, number), post);
}

// The post at index of the channel, with its places, at once; and, when
// traced, where it stood.
bool ChannelPosts::forget(const QString& channel, int index, bool traced)
{
    // Called with the index of a post of a channel read whole.
    Channel& holder = *loaded(channel);
    const Entry entry = holder.entries.at(index);
    const QString poll = postAt(channel, entry.number).value("POLL_ID").toString();
    QVector<ServiceStore::Change> changes{
        {kPosts, recordKey(channel, entry.number), QJsonValue(QJsonValue::Undefined)}};
    if (!entry.id.isEmpty()) {
        QVector<Place> held = places(kPostPlaces, entry.id);
        unplace(&held, channel, entry.number);
        changes.append({kPostPlaces, entry.id, placesValue(held)});
        if (traced)
            changes.append({kGone, goneKey(channel, entry.id),
                            QJsonObject{{"c", channel},
                                        {"n", double(entry.number)},
                                        {"t", double(entry.time)}}});
    }
    if (!poll.isEmpty()) {
        QVector<Place> held = places(kPollPlaces, poll);
        unplace(&held, channel, entry.number);
        changes.append({kPollPlaces, poll, placesValue(held)});
    }
    if (!store->apply(changes))
        return false;
    holder.entries.remove(index);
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
    const int index = indexOf(channel, messageId);
    return index >= 0 && forget(channel, index, true);
}

bool ChannelPosts::removeChannel(const QString& channel, QStringList* heldIds)
{
    // Posts that cannot be read now would be left to a later channel of the id.
    if (!loaded(channel))
        return false;
    while (count(channel) > 0) {
        const Entry newest = loaded(channel)->entries.last();
        if (!newest.id.isEmpty() && channelOfPost(newest.id) == channel)
            heldIds->append(newest.id);
        if (!forget(channel, count(channel) - 1, false))
            return false;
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
                              const QString& beforeId) const
{
    const Channel* held = loaded(channel);
    if (!held)
        return QJsonArray();
    const QVector<Entry> entries = held->entries;
    const int size = entries.size();
    int from = qMax(0, offset);
    if (!beforeId.isEmpty()) {
        const int index = indexOf(channel, beforeId);
        Place gone;
        if (index >= 0)
            from = size - index;
        else if (gonePlace(channel, beforeId, &gone))
            // A deleted post: below where it stood.
            from = size - int(std::lower_bound(entries.begin(), entries.end(), gone.number,
                                               [](const Entry& entry, qint64 number) {
                                                   return entry.number < number;
                                               }) -
                              entries.begin());
        else
            from = size;
    }
    QJsonArray list;
    for (int i = from; i < size && list.size() < count; ++i)
        serve(&list, channel, entries.at(size - 1 - i).number, false);
    return list;
}

QJsonArray ChannelPosts::since(const QString& channel, qint64 msecs) const
{
    const Channel* held = loaded(channel);
    if (!held)
        return QJsonArray();
    const QVector<Entry> entries = held->entries;
    int first = entries.size();
    while (first > 0 && entries.at(first - 1).time > msecs)
        --first;
    QJsonArray list;
    for (int i = first; i < entries.size(); ++i)
        serve(&list, channel, entries.at(i).number, false);
    return list;
}

QJsonArray ChannelPosts::catchUp(const QStringList& channelIds, qint64 msecs,
                                 const QString& afterId, int limit) const
{
    struct Stamp
    {
        qint64 time;
        int channel;
        qint64 number;
        const QString* id;
    };
    // Each read first, so that reading one moves none of the others.
    if (!readable(channelIds))
        return QJsonArray();
    QVector<Stamp> stamps;
    for (int c = 0; c < channelIds.size(); ++c) {
        const QVector<Entry>& entries = loaded(channelIds.at(c))->entries;
        for (int i = entries.size() - 1; i >= 0 && entries.at(i).time > msecs; --i)
            stamps.append({entries.at(i).time, c, entries.at(i).number, &entries.at(i).id});
    }
    const auto earlier = [&](const Stamp& a, const Stamp& b) {
        if (a.time != b.time)
            return a.time < b.time;
        if (a.channel != b.channel)
            return channelIds.at(a.channel) < channelIds.at(b.channel);
        return a.number < b.number;
    };
    std::sort(stamps.begin(), stamps.end(), earlier);
    int from = -1;
    if (!afterId.isEmpty()) {
        for (int i = 0; i < stamps.size(); ++i) {
            if (*stamps.at(i).id == afterId) {
                from = i + 1;
                break;
            }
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
        const Stamp at{gone.time, c, gone.number, &afterId};
        const int after =
            int(std::upper_bound(stamps.begin(), stamps.end(), at, earlier) - stamps.begin());
        from = from < 0 ? after : qMin(from, after);
    }
    from = qMax(0, from);
    QJsonArray page;
    for (int i = from; i < stamps.size() && page.size() < limit; ++i) {
        serve(&page, channelIds.at(stamps.at(i).channel), stamps.at(i).number, true);
    }
    return page;
}

QJsonArray ChannelPosts::all(const QString& channel) const
{
    return since(channel, std::numeric_limits<qint64>::min());
}
