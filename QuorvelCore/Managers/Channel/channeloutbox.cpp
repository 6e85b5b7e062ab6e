#include "Managers/Channel/channeloutbox.h"

#include "foundation/database.h"
#include "foundation/simpleqtlogger.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>

const QString ChannelOutbox::kKey = QStringLiteral("_channelOutbox");

namespace {
QByteArray compact(const Message& post)
{
    return QJsonDocument(post.toDBJson()).toJson(QJsonDocument::Compact);
}
} // namespace

bool ChannelOutbox::isOwnKey(const QString& key)
{
    return key.startsWith(kKey);
}

bool ChannelOutbox::load(DataBase* database)
{
    if (store != database || !queue) {
        store = database;
        queue = std::make_unique<DurableQueue>(store, kKey + QStringLiteral("Head"),
                                               kKey + QStringLiteral("Tail"),
                                               kKey + QStringLiteral("Post"));
    }
    posts.clear();
    if (!queue->load()) {
        L_ERROR(QStringLiteral("ChannelOutbox::load | the outgoing posts cannot be read now; "
                               "they wait"));
        return false;
    }
    for (const DurableQueue::Entry& entry : queue->entries()) {
        Message post;
        const QJsonDocument document = QJsonDocument::fromJson(entry.value);
        if (document.isObject() && post.fromDBJson(document.object()) && post.isValid())
            posts.append({entry.position, post});
        else
            L_ERROR(QStringLiteral("ChannelOutbox::load | the post kept at %1 is damaged; it "
                                   "is left where it is")
                        .arg(entry.position));
    }
    moveSingleRecord();
    return true;
}

void ChannelOutbox::moveSingleRecord()
{
    QJsonArray kept;
    if (!store->get(kKey, &kept)) {
        if (store->lastReadFailed())
            L_ERROR(QStringLiteral("ChannelOutbox::load | the posts of the earlier record "
                                   "cannot be read now; read again at the next start"));
        return;
    }
    QList<Message> moved;
    QList<QByteArray> values;
    for (const QJsonValue& value : qAsConst(kept)) {
        Message post;
        if (!post.fromDBJson(value.toObject()) || !post.isValid()) {
            L_WARN(QStringLiteral("ChannelOutbox::load | skipped an unreadable post"));
            continue;
        }
        if (contains(post.getMessageId()))
            continue;
        moved.append(post);
        values.append(compact(post));
    }
    const auto dropRecord = [](DataBase* db) { db->del(kKey); };
    if (values.isEmpty()) {
        store->del(kKey);
        return;
    }
    const qint64 first = queue->append(values, dropRecord);
    if (first < 0) {
        // Left in the earlier record, which stays: they go after a restart.
        L_ERROR(QStringLiteral("ChannelOutbox::load | cannot move %1 posts of the earlier "
                               "record yet")
                    .arg(values.size()));
        return;
    }
    for (int i = 0; i < moved.size(); ++i)
        posts.append({first + i, moved.at(i)});
}

bool ChannelOutbox::ensureRead()
{
    if (!queue)
        return false;
    return queue->isOpen() || load(store);
}

bool ChannelOutbox::contains(const QString& messageId) const
{
    for (const Post& post : posts) {
        if (post.message.getMessageId() == messageId)
            return true;
    }
    return false;
}

bool ChannelOutbox::append(const Message& post)
{
    if (!ensureRead())
        return false;
    if (contains(post.getMessageId()))
        return true;
    const qint64 position = queue->append(compact(post));
    if (position < 0) {
        L_ERROR(QStringLiteral("ChannelOutbox | cannot write the outgoing post ") +
                post.getMessageId());
        return false;
    }
    posts.append({position, post});
    return true;
}

void ChannelOutbox::drop(const QList<qint64>& positions)
{
    // Out at once, here and in the queue; a removal the store did not take
    // is written again with the next change, and the post is never handed
    // out again meanwhile.
    if (!queue->remove(positions))
        L_ERROR(QStringLiteral("ChannelOutbox | cannot forget %1 posts yet; tried again with "
                               "the next change")
                    .arg(positions.size()));
}

void ChannelOutbox::takeHead()
{
    if (posts.isEmpty())
        return;
    const qint64 position = posts.takeFirst().position;
    drop({position});
}

int ChannelOutbox::retryDelay(int failures)
{
    const int base = qMin(60000, 2000 << qBound(0, failures - 1, 5));
    return base + int(QRandomGenerator::global()->bounded(base / 4 + 1));
}
