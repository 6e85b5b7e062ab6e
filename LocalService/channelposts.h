#ifndef CHANNELPOSTS_H
#define CHANNELPOSTS_H

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QVector>

#include <functional>

class ServiceStore;

// The posts of every channel, one record each in the store's "posts" area
// under "<channel>\n<number>", with where each post id and poll id stands
// (the "postplaces" and "pollplaces" areas), written with each post: a send,
// like or vote costs the same however many posts there are. A post's number
// is its place, and the service stamps a channel's posts in increasing time,
// so the posts asked for are read by their keys from where they start (the
// newest, a post's place, or a moment found by halving): neither a start nor
// a channel's first read nor a page grows with the posts a channel holds.
//
// A store of an older form holds posts without their places: those are
// written once, when such a store is first opened, and marked as done.
//
// A post id names the channel it was first posted in, and a poll id the
// channel its owner first posted it in. Posts are taken oldest first, so a
// later post reusing an id elsewhere (which the service refuses, but an
// older store may hold) moves nothing, and a poll posted by anyone but its
// owner counts for nothing.
//
// An older service kept each channel's posts as one list in the
// "channelposts" area: such a list is taken over (its posts appended to the
// channel's, a post id the channel already holds skipped) by takeOver(),
// which costs nothing when there is none.
class ChannelPosts
{
public:
    explicit ChannelPosts(ServiceStore* store);

    // False (with the store's error) when a list could not be taken over;
    // what was not taken stays in the old area for the next time.
    bool takeOver();

    // Whether the posts of every channel given can be read (where each stands,
    // read from its newest post the first time it is asked for): where one
    // cannot, the service answers an error rather than a channel without posts.
    bool readable(const QStringList& channels) const;

    // "" when no channel holds the post or poll.
    QString channelOfPost(const QString& messageId) const;
    QString channelOfPoll(const QString& pollId) const;

    // Reads every post of the channel; a post that does not read counts for
    // none.
    int count(const QString& channel) const;
    // The time of the channel's newest post (0 when it has none).
    qint64 newestTime(const QString& channel) const;
    // Keeps the post (it carries MESSAGE_ID, SEND_TIME_IN_GMT and, for a
    // poll, POLL_ID) as the channel's newest. The poll counts for the channel
    // only when ownsPoll.
    bool append(const QString& channel, const QJsonObject& post, bool ownsPoll);

    // The post of the channel with this id (empty when none).
    QJsonObject post(const QString& channel, const QString& messageId) const;
    bool replace(const QString& channel, const QString& messageId, const QJsonObject& post);
    // Keeps where the post stood, so that paging back or catching up from
    // its id goes on from there.
    bool remove(const QString& channel, const QString& messageId);
    // Every post of the channel; the ids the channel held (for their likes).
    bool removeChannel(const QString& channel, QStringList* heldIds);

    // Newest first: count posts from offset, or below the post beforeId
    // (or where it stood, when the channel deleted it; none when the channel
    // never held it). A post that does not read is passed over; whole (when
    // given) tells whether the posts could be read to the page's end.
    QJsonArray page(const QString& channel, int offset, int count, const QString& beforeId,
                    bool* whole = nullptr) const;
    // Whether the channel holds the post, or held it and deleted it: a page
    // can be read before it.
    bool hasPlace(const QString& channel, const QString& messageId) const;
    // Oldest first, the posts later than msecs.
    QJsonArray since(const QString& channel, qint64 msecs) const;
    // Oldest first, every post of the channel.
    QJsonArray all(const QString& channel) const;
    // A page of the posts of the channels later than msecs, oldest first (by
    // time, then channel, then the order posted), at most limit of them: those
    // after the post afterId when one of the channels holds it among them, so
    // that a reader that asks again from the last post it got goes on where
    // it stopped even when many posts share one moment (or after where it
    // stood, when it was deleted since; after the earliest place of an id
    // deleted and sent again).
    QJsonArray catchUp(const QStringList& channels, qint64 msecs, const QString& afterId, int limit,
                       bool* whole = nullptr) const;

    // Where the posts are kept: the store's area, and the key of the
    // channel's post of that number (counting from 1 in the order posted).
    static QString area();
    static QString recordKey(const QString& channel, qint64 number);

private:
    struct Place
    {
        qint64 time;
        QString channel;
        qint64 number;
    };
    // A post as read, with its number (a record that does not read still
    // holds its number, and is not served).
    struct Record
    {
        qint64 number = 0;
        QJsonObject post;
        bool readable = true;
    };
    // What a channel's newest post tells: the number the next one takes.
    struct Channel
    {
        qint64 nextNumber = 1;
        bool newestKnown = false;
        qint64 newestTime = 0;
    };

    bool writePlaces() const;
    // Whether the places are written (writing them when they are not yet).
    bool placesReady() const;
    // The channel's numbers, read from its newest post the first time; null
    // (and read again the next time) when they cannot be read.
    Channel* loaded(const QString& channel) const;
    QVector<Place> places(const QString& area, const QString& id) const;
    static QJsonValue placesValue(const QVector<Place>& places);
    static void place(QVector<Place>* places, const Place& where);
    static void unplace(QVector<Place>* places, const QString& channel, qint64 number);
    // The channel's posts from the number on (forward) or below it, each
    // given to visit until it returns false (those that do not read too,
    // marked so); false when the walk stopped on a failed read.
    bool walk(const QString& channel, qint64 from, bool forward,
              const std::function<bool(const Record& record)>& visit) const;
    // The first readable post of such a walk (false when there is none, or
    // when the walk failed: then *failed is set, when given).
    bool nearest(const QString& channel, qint64 from, bool forward, Record* found,
                 bool* failed = nullptr) const;
    // The channel's first post for which later holds, when it holds for every
    // post after it too (as it does for a time, posts being stamped in order).
    // False, with *failed set, when a read failed on the way.
    bool firstWhere(const QString& channel, const std::function<bool(const Record&)>& later,
                    Record* found, bool* failed) const;
    // The channel's post of this id (false when it holds none).
    bool find(const QString& channel, const QString& messageId, Record* found) const;
    bool forget(const QString& channel, const Record& record, bool traced);
    // Where the channel's post of this id stood when it was deleted.
    bool gonePlace(const QString& channel, const QString& messageId, Place* where) const;

    ServiceStore* store;
    mutable QHash<QString, Channel> channels;
};

#endif // CHANNELPOSTS_H
