#include "channelposts.h"

#include "servicestore.h"

#include "foundation/simpleqtlogger.h"

#include <algorithm>
#include <limits>

namespace {

const QString kPosts = QStringLiteral("posts");
const QString kOldPosts = QStringLiteral("channelposts");
const QString kPolls = QStringLiteral("polls");
const int kNumberWidth = 15;

qint64 timeOf(const QJsonObject& post)
{
    return qint64(post.value("SEND_TIME_IN_GMT").toDouble());
}

} // namespace

ChannelPosts::ChannelPosts(ServiceStore* store) : store(store)
{
    load();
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

void ChannelPosts::load()
{
    struct Loaded
    {
        Place where;
        QString id;
        QString poll;
        QString author;
    };
    QVector<Loaded> all;
    for (const QString& key : store->keys(kPosts)) {
        const int cut = key.lastIndexOf(QLatin1Char('\n'));
        bool ok = false;
        const qint64 number = key.mid(cut + 1).toLongLong(&ok);
        if (cut < 0 || !ok) {
            L_WARN(QStringLiteral("ChannelPosts | a post record of no channel: ") + key);
            continue;
        }
        const QString channel = key.left(cut);
        const QJsonObject post = store->object(kPosts, key);
        const QString id = post.value("MESSAGE_ID").toString();
        channels[channel].entries.append({number, timeOf(post), id});
        all.append({{timeOf(post), channel, number},
                    id,
                    post.value("POLL_ID").toString(),
                    post.value("USER_ID").toString()});
    }
    for (Channel& channel : channels) {
        std::sort(channel.entries.begin(), channel.entries.end(),
                  [](const Entry& a, const Entry& b) { return a.number < b.number; });
        channel.nextNumber = channel.entries.isEmpty() ? 1 : channel.entries.last().number + 1;
    }
    std::stable_sort(all.begin(), all.end(), [](const Loaded& a, const Loaded& b) {
        if (a.where.time != b.where.time)
            return a.where.time < b.where.time;
        return a.where.channel != b.where.channel ? a.where.channel < b.where.channel
                                                  : a.where.number < b.where.number;
    });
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
    const auto found = posts.constFind(messageId);
    return found == posts.constEnd() || found->isEmpty() ? QString() : found->first().channel;
}

QString ChannelPosts::channelOfPoll(const QString& pollId) const
{
    const auto found = polls.constFind(pollId);
    return found == polls.constEnd() || found->isEmpty() ? QString() : found->first().channel;
}

int ChannelPosts::count(const QString& channel) const
{
    const auto found = channels.constFind(channel);
    return found == channels.constEnd() ? 0 : found->entries.size();
}

qint64 ChannelPosts::newestTime(const QString& channel) const
{
    const auto found = channels.constFind(channel);
    return found == channels.constEnd() || found->entries.isEmpty() ? 0
                                                                    : found->entries.last().time;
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

void ChannelPosts::unplace(QHash<QString, QVector<Place>>* places, const QString& id,
                           const QString& channel, qint64 number)
{
    auto found = places->find(id);
    if (found == places->end())
        return;
    found->erase(
        std::remove_if(found->begin(), found->end(),
                       [&](const Place& p) { return p.channel == channel && p.number == number; }),
        found->end());
    if (found->isEmpty())
        places->erase(found);
}

bool ChannelPosts::append(const QString& channel, const QJsonObject& post, bool ownsPoll)
{
    Channel& target = channels[channel];
    const qint64 number = target.nextNumber;
    if (!store->setValue(kPosts, recordKey(channel, number), post)) {
        if (target.entries.isEmpty())
            channels.remove(channel);
        return false;
    }
    ++target.nextNumber;
    const QString id = post.value("MESSAGE_ID").toString();
    const Place where{timeOf(post), channel, number};
    target.entries.append({number, where.time, id});
    if (!id.isEmpty())
        place(&posts[id], where);
    const QString poll = post.value("POLL_ID").toString();
    if (ownsPoll && !poll.isEmpty())
        place(&polls[poll], where);
    return true;
}

int ChannelPosts::indexOf(const QString& channel, const QString& messageId) const
{
    const auto places = posts.constFind(messageId);
    const auto holder = channels.constFind(channel);
    if (places == posts.constEnd() || holder == channels.constEnd())
        return -1;
    for (const Place& where : *places) {
        if (where.channel != channel)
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

QJsonObject ChannelPosts::post(const QString& channel, const QString& messageId) const
{
    const int index = indexOf(channel, messageId);
    return index < 0 ? QJsonObject()
                     : postAt(channel, channels.value(channel).entries.at(index).number);
}

bool ChannelPosts::replace(const QString& channel, const QString& messageId,
                           const QJsonObject& post)
{
    const int index = indexOf(channel, messageId);
    if (index < 0)
        return false;
    const qint64 number = channels.value(channel).entries.at(index).number;
    return store->setValue(kPosts, recordKey(channel, number), post);
}

bool ChannelPosts::remove(const QString& channel, const QString& messageId)
{
    const int index = indexOf(channel, messageId);
    if (index < 0)
        return false;
    Channel& holder = channels[channel];
    const qint64 number = holder.entries.at(index).number;
    const QString poll = postAt(channel, number).value("POLL_ID").toString();
    if (!store->remove(kPosts, recordKey(channel, number)))
        return false;
    holder.entries.remove(index);
    unplace(&posts, messageId, channel, number);
    if (!poll.isEmpty())
        unplace(&polls, poll, channel, number);
    return true;
}

bool ChannelPosts::removeChannel(const QString& channel, QStringList* heldIds)
{
    while (count(channel) > 0) {
        const Entry newest = channels.value(channel).entries.last();
        if (!newest.id.isEmpty() && channelOfPost(newest.id) == channel)
            heldIds->append(newest.id);
        const QString poll = postAt(channel, newest.number).value("POLL_ID").toString();
        if (!store->remove(kPosts, recordKey(channel, newest.number)))
            return false;
        channels[channel].entries.removeLast();
        unplace(&posts, newest.id, channel, newest.number);
        if (!poll.isEmpty())
            unplace(&polls, poll, channel, newest.number);
    }
    channels.remove(channel);
    return true;
}

QJsonArray ChannelPosts::page(const QString& channel, int offset, int count,
                              const QString& beforeId) const
{
    const QVector<Entry> entries = channels.value(channel).entries;
    const int size = entries.size();
    int from = qMax(0, offset);
    if (!beforeId.isEmpty()) {
        const int index = indexOf(channel, beforeId);
        from = index < 0 ? size : size - index;
    }
    QJsonArray list;
    for (int i = from; i < size && list.size() < count; ++i)
        list << postAt(channel, entries.at(size - 1 - i).number);
    return list;
}

QJsonArray ChannelPosts::since(const QString& channel, qint64 msecs) const
{
    const QVector<Entry> entries = channels.value(channel).entries;
    int first = entries.size();
    while (first > 0 && entries.at(first - 1).time > msecs)
        --first;
    QJsonArray list;
    for (int i = first; i < entries.size(); ++i)
        list << postAt(channel, entries.at(i).number);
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
    QVector<Stamp> stamps;
    for (int c = 0; c < channelIds.size(); ++c) {
        const auto found = channels.constFind(channelIds.at(c));
        if (found == channels.constEnd())
            continue;
        const QVector<Entry>& entries = found->entries;
        for (int i = entries.size() - 1; i >= 0 && entries.at(i).time > msecs; --i)
            stamps.append({entries.at(i).time, c, entries.at(i).number, &entries.at(i).id});
    }
    std::sort(stamps.begin(), stamps.end(), [&](const Stamp& a, const Stamp& b) {
        if (a.time != b.time)
            return a.time < b.time;
        if (a.channel != b.channel)
            return channelIds.at(a.channel) < channelIds.at(b.channel);
        return a.number < b.number;
    });
    int from = 0;
    if (!afterId.isEmpty()) {
        for (int i = 0; i < stamps.size(); ++i) {
            if (*stamps.at(i).id == afterId) {
                from = i + 1;
                break;
            }
        }
    }
    QJsonArray page;
    for (int i = from; i < stamps.size() && page.size() < limit; ++i) {
        const QString& channel = channelIds.at(stamps.at(i).channel);
        QJsonObject post = postAt(channel, stamps.at(i).number);
        // Every post names its channel (an older store's may not have).
        post.insert("CHANNEL_ID", channel);
        page << post;
    }
    return page;
}

QJsonArray ChannelPosts::all(const QString& channel) const
{
    return since(channel, std::numeric_limits<qint64>::min());
}
