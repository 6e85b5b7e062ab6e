#ifndef CHANNELOUTBOX_H
#define CHANNELOUTBOX_H

#include "foundation/durablequeue.h"
#include "foundation/quorvelcore_export.h"
#include "model/message.h"

#include <QList>
#include <QString>

#include <memory>

class DataBase;

// The user's channel posts on their way to the service, kept in the channel
// store so that none is lost when the program ends, the service is away or
// a send fails: a post is written here before it is sent and leaves only
// when the service has it (or refused it for good), and a post that left
// never comes back. Posts go out in the order they were written, one at a
// time, the first in flight. One record per post on a DurableQueue
// ("_channelOutboxPost<n>"); earlier versions kept them all in one record
// ("_channelOutbox"), moved into the posts' records when first read. While
// the posts cannot be read nothing is kept or sent, and they are read again
// at the next use.
class QUORVELCORE_EXPORT ChannelOutbox
{
public:
    // The single record of earlier versions.
    static const QString kKey;
    // Whether a key is one of the outbox's records.
    static bool isOwnKey(const QString& key);

    // Reads the kept posts; false when they cannot be read now.
    bool load(DataBase* store);
    // Reads them again when they could not be read; whether they are read.
    bool ensureRead();
    bool isEmpty() const { return posts.isEmpty(); }
    int size() const { return posts.size(); }
    bool contains(const QString& messageId) const;
    Message head() const { return posts.isEmpty() ? Message() : posts.first().message; }
    // False (and nothing kept) when the store could not be written.
    bool append(const Message& post);
    // Drops the first post (the one sent) from the store.
    void takeHead();

    // The wait before the next attempt after failures in a row: 2 s doubling
    // to a minute, with up to a quarter added at random.
    static int retryDelay(int failures);

private:
    // Moves the posts of the earlier single record behind the others.
    void moveSingleRecord();
    void drop(const QList<qint64>& positions);

    struct Post
    {
        qint64 position = 0;
        Message message;
    };
    DataBase* store = nullptr;
    std::unique_ptr<DurableQueue> queue;
    QList<Post> posts;
};

#endif // CHANNELOUTBOX_H
