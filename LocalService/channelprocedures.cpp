// Channels: categories and a browsable directory, channels with owners,
// administrators and members, the messages posted to each channel (pushed to
// the followers' chat accounts as they are posted), archive pages and the
// messages posted since a time.

#include "channelposts.h"
#include "localprocedures.h"
#include "localservice.h"
#include "servicestore.h"

#include <QDateTime>
#include <QJsonArray>
#include <QMap>
#include <QSet>
#include <QUrl>
#include <QUuid>
#include <algorithm>

namespace {

const QString kChannels = QStringLiteral("channels");
const QString kCategories = QStringLiteral("channelcategories");
const QString kPolls = QStringLiteral("polls");
const QString kLikes = QStringLiteral("likes");
const QString kMembers = QStringLiteral("Members");
const QString kPersianName = QStringLiteral("CategoryNameFa");
const QString kPersianDescription = QStringLiteral("DescriptionFa");
const int kMaxPage = 200;
// The posts one catch-up answer holds at most (the program takes an answer
// this full as a sign that more wait).
const int kCatchUpPage = 200;
const int kMaxText = 4096;

// The directory every fresh service starts with, named in English and in
// Persian. A store seeded before the Persian names came gets them on its
// seeds (while they still carry their English names).
void seedCategories(ServiceStore* store)
{
    const struct
    {
        const char* id;
        const char* name;
        const char* persianName;
        const char* parent;
    } seeds[] = {{"1", "News", "اخبار", "0"},
                 {"2", "Sport", "ورزش", "0"},
                 {"3", "Science", "علم", "0"},
                 {"4", "Football", "فوتبال", "2"}};
    const bool fresh = store->keys(kCategories).isEmpty();
    for (const auto& seed : seeds) {
        const QString name = QString::fromUtf8(seed.name);
        const QString persian = QString::fromUtf8(seed.persianName);
        QJsonObject category = store->object(kCategories, seed.id);
        if (!fresh &&
            (category.value("CategoryName").toString() != name || category.contains(kPersianName)))
            continue;
        category.insert("CategoryId", seed.id);
        category.insert("CategoryName", name);
        category.insert("Description", QStringLiteral("Channels about %1").arg(name));
        category.insert(kPersianName, persian);
        category.insert(kPersianDescription, QStringLiteral("کانال‌های %1").arg(persian));
        if (fresh) {
            category.insert("BannerUrl", "");
            category.insert("ParentCategoryId", seed.parent);
        }
        store->setValue(kCategories, seed.id, category);
    }
}

// A category as a user reads it: in Persian for a user who signed up in
// Persian (as the program does, "Language": "FA"), where the category has a
// Persian name, otherwise as stored (English).
QJsonObject categoryFor(QJsonObject category, bool persian)
{
    if (persian && category.contains(kPersianName)) {
        category.insert("CategoryName", category.value(kPersianName));
        category.insert("Description", category.value(kPersianDescription));
    }
    category.remove(kPersianName);
    category.remove(kPersianDescription);
    return category;
}

QString roleOf(const QJsonObject& channel, const QString& user)
{
    return channel.value(kMembers).toObject().value(user).toString(QStringLiteral("NONE"));
}

bool canManage(const QJsonObject& channel, const QString& user)
{
    const QString role = roleOf(channel, user);
    return role == QLatin1String("OWNER") || role == QLatin1String("ADMIN");
}

// An id names the channel's records in the store, where a line break ends
// it: no control character, line or paragraph separator, and 64 at most.
bool isChannelId(const QString& id)
{
    if (id.isEmpty() || id.size() > 64)
        return false;
    for (const QChar c : id) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph)
            return false;
    }
    return true;
}

bool isRole(const QString& role)
{
    return role == QLatin1String("OWNER") || role == QLatin1String("ADMIN") ||
           role == QLatin1String("MEMBER") || role == QLatin1String("VISITOR");
}

// The channel as one user sees it. Who runs it (the owner's and the
// administrators' user names, their phone numbers) is told only to those who
// run it: a follower's panel and the directory show neither.
QJsonObject channelFor(const QJsonObject& channel, const QString& user)
{
    QJsonObject seen = channel;
    const QJsonObject members = channel.value(kMembers).toObject();
    seen.remove(kMembers);
    seen.insert("MyRole", roleOf(channel, user));
    seen.insert("Followed", members.contains(user) ? "1" : "0");
    seen.insert("MembersCount", QString::number(members.size()));
    if (!canManage(channel, user)) {
        seen.remove("OwnerUsername");
        return seen;
    }
    QJsonArray admins;
    for (auto it = members.constBegin(); it != members.constEnd(); ++it) {
        if (it.value().toString() == QLatin1String("ADMIN"))
            admins << it.key();
    }
    seen.insert("Admins", admins);
    return seen;
}

// A post as one user reads it. The channel is the author of its posts: who
// wrote one (a user name, that is a phone number) is told only to those who
// run the channel, never to a follower or a stranger reading it.
QJsonObject postFor(const QJsonObject& channel, const QString& user, QJsonObject post)
{
    if (canManage(channel, user))
        return post;
    post.insert("USER_ID", channel.value("ChannelID").toString());
    post.remove("USERNAME");
    post.remove("MESSAGE_USERNAME");
    return post;
}

QJsonArray postsFor(const QJsonObject& channel, const QString& user, const QJsonArray& posts)
{
    QJsonArray seen;
    for (const QJsonValue& post : posts)
        seen << postFor(channel, user, post.toObject());
    return seen;
}

class Channels
{
public:
    Channels(LocalService& service, const ServiceRequest& request, const QString& user)
        : service(service), store(service.store()), posts(service.channelPosts()), user(user)
    {
        ok = LocalService::readBody(request, {}, &body, &error);
    }

    // The top of the directory: the categories without a parent.
    ServiceReply categories() const { return browseReply(categoriesUnder("0"), {}); }

    ServiceReply browse(const QString& categoryId) const
    {
        const QJsonArray subCategories = categoriesUnder(categoryId);
        QJsonArray list;
        for (const QString& id : store->keys(kChannels)) {
            const QJsonObject channel = store->object(kChannels, id);
            if (channel.value("CategoryId").toString() == categoryId)
                list << channelFor(channel, user);
        }
        return browseReply(subCategories, list);
    }

    ServiceReply join()
    {
        QJsonObject channel;
        if (!find(&channel))
            return error;
        QJsonObject members = channel.value(kMembers).toObject();
        if (members.contains(user))
            return ServiceReply::result(200);
        members.insert(user, "MEMBER");
        channel.insert(kMembers, members);
        const ServiceReply saved = save(channel);
        if (saved.resultCode() == 200)
            tellManagers(channel, user, "CHANNEL_MEMBERSHIP_ADD");
        return saved;
    }

    ServiceReply leave()
    {
        QJsonObject channel;
        if (!find(&channel))
            return error;
        if (roleOf(channel, user) == QLatin1String("OWNER"))
            return LocalService::failure(403, "the owner cannot leave; delete the channel");
        QJsonObject members = channel.value(kMembers).toObject();
        if (!members.contains(user))
            return ServiceReply::result(200);
        members.remove(user);
        channel.insert(kMembers, members);
        const ServiceReply saved = save(channel);
        if (saved.resultCode() == 200)
            tellManagers(channel, user, "CHANNEL_MEMBERSHIP_REMOVE");
        return saved;
    }

    ServiceReply data()
    {
        QJsonObject channel;
        if (!find(&channel))
            return error;
        return ServiceReply::result(200, channelFor(channel, user));
    }

    ServiceReply list() const
    {
        QJsonArray list;
        for (const QString& id : store->keys(kChannels)) {
            const QJsonObject channel = store->object(kChannels, id);
            if (channel.value(kMembers).toObject().contains(user))
                list << channelFor(channel, user);
        }
        return ServiceReply::result(200, {{"ChannelsCount", list.size()}, {"Channels", list}});
    }

    ServiceReply create()
    {
        const QString id = text("ChannelID");
        if (!isChannelId(id) || store->contains(kChannels, id))
            return LocalService::failure(409, "channel id is taken or invalid");
        QJsonObject members;
        for (const QJsonValue& value : body.value(kMembers).toArray()) {
            const QString name = value.toObject().value("Username").toString();
            const QString role = value.toObject().value("Role").toString();
            // Only the caller can be made the owner.
            if (!name.isEmpty() && isRole(role) && (role != QLatin1String("OWNER") || name == user))
                members.insert(name, role);
        }
        members.insert(user, "OWNER");
        QJsonObject channel{{"ChannelID", id},
                            {"Name", text("Name")},
                            {"AvatarURL", text("AvatarURL")},
                            {"AvatarThumbnailURL", text("AvatarThumbnailURL")},
                            {"Description", text("Description")},
                            {"CreationDate", QString::number(QDateTime::currentSecsSinceEpoch())},
                            {"ReplyAllowed", text("ReplyAllowed") == "1" ? "1" : "0"},
                            {"CategoryId", text("CategoryID")},
                            {"OwnerUsername", user},
                            {kMembers, members}};
        if (!store->setValue(kChannels, id, channel))
            return LocalService::failure(500, "cannot keep the channel");
        return ServiceReply::result(200, {{"ChannelID", id}});
    }

    ServiceReply edit()
    {
        QJsonObject channel;
        if (!findManaged(&channel))
            return error;
        for (const char* key : {"Name", "AvatarURL", "AvatarThumbnailURL", "Description"})
            channel.insert(key, text(key));
        channel.insert("ReplyAllowed", text("ReplyAllowed") == "1" ? "1" : "0");
        const ServiceReply saved = save(channel);
        // Every member's program shows the channel's new name and picture
        // at once, in each of its lists.
        if (saved.resultCode() == 200) {
            const QJsonObject members = channel.value(kMembers).toObject();
            for (auto it = members.constBegin(); it != members.constEnd(); ++it)
                announce(it.key(), "CHANNEL_CHANGE_METADATA", {}, user);
        }
        return saved;
    }

    ServiceReply remove()
    {
        QJsonObject channel;
        if (!find(&channel))
            return error;
        if (roleOf(channel, user) != QLatin1String("OWNER"))
            return LocalService::failure(403, "only the owner deletes a channel");
        // The likes of the posts that leave with it, so that no later post of
        // the same id elsewhere inherits them.
        QStringList held;
        const bool removed = posts->removeChannel(text("ChannelID"), &held);
        for (const QString& id : qAsConst(held))
            store->remove(kLikes, id);
        if (!removed || !store->remove(kChannels, text("ChannelID")))
            return LocalService::failure(500, "cannot delete the channel");
        return ServiceReply::result(200);
    }

    ServiceReply addMembers()
    {
        QJsonObject channel;
        if (!findManaged(&channel))
            return error;
        // Adding never changes the role of someone already in the channel,
        // and only the owner gives a role above a follower's.
        QJsonObject members = channel.value(kMembers).toObject();
        const bool owner = roleOf(channel, user) == QLatin1String("OWNER");
        QMap<QString, QString> added;
        for (const QJsonValue& value : body.value(kMembers).toArray()) {
            const QString name = value.toObject().value("Username").toString();
            const QString role = value.toObject().value("Role").toString();
            if (name.isEmpty() || !isRole(role) || role == QLatin1String("OWNER") ||
                service.account(name).isEmpty())
                return LocalService::failure(400, "bad member");
            if (role == QLatin1String("ADMIN") && !owner)
                return LocalService::failure(403, "only the owner makes administrators");
            if (!members.contains(name))
                added.insert(name, role);
        }
        for (auto it = added.constBegin(); it != added.constEnd(); ++it)
            members.insert(it.key(), it.value());
        channel.insert(kMembers, members);
        const ServiceReply saved = save(channel);
        for (auto it = added.constBegin(); saved.resultCode() == 200 && it != added.constEnd();
             ++it) {
            announce(it.key(), "CHANNEL_MEMBERSHIP_ADD", {{"USER_ROLE", it.value()}});
            tellManagers(channel, it.key(), "CHANNEL_MEMBERSHIP_ADD");
        }
        return saved;
    }

    ServiceReply removeMember()
    {
        QJsonObject channel;
        if (!findManaged(&channel))
            return error;
        const QString member = text("MemberUsername");
        if (roleOf(channel, member) == QLatin1String("OWNER"))
            return LocalService::failure(403, "the owner cannot be removed");
        // Removing and adding again would make an administrator a follower.
        if (roleOf(channel, member) == QLatin1String("ADMIN") &&
            roleOf(channel, user) != QLatin1String("OWNER"))
            return LocalService::failure(403, "only the owner removes an administrator");
        QJsonObject members = channel.value(kMembers).toObject();
        if (!members.contains(member))
            return LocalService::failure(404, "not a member of the channel");
        members.remove(member);
        channel.insert(kMembers, members);
        const ServiceReply saved = save(channel);
        if (saved.resultCode() == 200) {
            announce(member, "CHANNEL_MEMBERSHIP_REMOVE", {});
            tellManagers(channel, member, "CHANNEL_MEMBERSHIP_REMOVE");
        }
        return saved;
    }

    ServiceReply changeRole()
    {
        QJsonObject channel;
        if (!find(&channel))
            return error;
        const QString member = text("MemberUsername");
        const QString role = text("MemberNewRole");
        if (roleOf(channel, user) != QLatin1String("OWNER"))
            return LocalService::failure(403, "only the owner changes roles");
        if (!isRole(role) || role == QLatin1String("OWNER") ||
            roleOf(channel, member) == QLatin1String("NONE") || member == user)
            return LocalService::failure(400, "bad role change");
        QJsonObject members = channel.value(kMembers).toObject();
        const QString oldRole = roleOf(channel, member);
        members.insert(member, role);
        channel.insert(kMembers, members);
        const ServiceReply saved = save(channel);
        if (saved.resultCode() == 200)
            announce(member, "CHANNEL_MEMBERSHIP_CHANGE_ROLE",
                     {{"OLD_ROLE", oldRole}, {"NEW_ROLE", role}});
        return saved;
    }

    // "1" asks for the people who run the channel, as the administrators'
    // panel lists them: the owner first, then the administrators, all of them
    // (the panel asks for one, and there are only ever a few). "2" asks for
    // the other members and anything else for everyone, paged by offset and
    // count. Only the people who run the channel see who follows it (a
    // follower's panel shows the count of the channel's data alone).
    ServiceReply members()
    {
        QJsonObject channel;
        if (!findManaged(&channel))
            return error;
        const QString type = text("ChannelMemberType");
        const bool managers = type == QLatin1String("1");
        const int offset = managers ? 0 : qMax(0, text("Offset").toInt());
        const int count = managers ? kMaxPage : qBound(0, text("Count").toInt(), kMaxPage);
        const QJsonObject all = channel.value(kMembers).toObject();
        QJsonArray list;
        int skipped = 0;
        for (auto it = all.constBegin(); it != all.constEnd() && list.size() < count; ++it) {
            const QString role = it.value().toString();
            const bool admin = role == QLatin1String("OWNER") || role == QLatin1String("ADMIN");
            if ((managers && !admin) || (type == "2" && admin) || skipped++ < offset)
                continue;
            QJsonObject member = service.memberOf(it.key());
            member.insert("Username", it.key());
            member.insert("Role", role);
            if (role == QLatin1String("OWNER"))
                list.prepend(member);
            else
                list << member;
        }
        return ServiceReply::result(200, {{kMembers, list}});
    }

    ServiceReply checkId() const
    {
        const QString id = text("ChannelID");
        if (!isChannelId(id) || store->contains(kChannels, id))
            return LocalService::failure(409, "channel id is not available");
        return ServiceReply::result(200);
    }

    ServiceReply send(const std::function<void(const QString&, const QJsonObject&)>& push)
    {
        QJsonObject channel;
        if (!findManaged(&channel))
            return error;
        const QString id = text("ChannelID");
        const QString messageId = text("MessageID");
        QJsonObject message = body.value("MessageParams").toObject();
        if (messageId.isEmpty() || text("MessageBody").size() > kMaxText ||
            message.value("MAJOR_TYPE").toString() != QLatin1String("CHANNEL_CHAT"))
            return LocalService::failure(400, "bad channel message");
        if (!posts->readable({id}))
            return unreadablePosts();
        // A post id names one post of one channel, and a poll is posted in
        // one channel by its owner: likes and votes are judged by that channel.
        const QString holder = posts->channelOfPost(messageId);
        // Sent again: kept once. Should the service have ended after keeping
        // the post and before keeping its pushes, the followers ask for it
        // when its channel account says it is back.
        if (holder == id)
            return ServiceReply::result(200);
        // Refused for good (403, 404): the program then stops sending the post.
        if (!holder.isEmpty())
            return LocalService::failure(403, "the message id is another channel's");
        const QString pollId = message.value("POLL_ID").toString();
        if (message.contains("POLL_ID")) {
            const QJsonObject poll = store->object(kPolls, pollId);
            const QString pollChannel = posts->channelOfPoll(pollId);
            if (poll.isEmpty())
                return LocalService::failure(404, "no such poll");
            if (poll.value("Owner").toString() != user ||
                (!pollChannel.isEmpty() && pollChannel != id))
                return LocalService::failure(403, "the poll is another owner's or channel's");
        }
        // The service stamps the author, the channel and the time; a channel's
        // posts keep their order in time even when two come in one millisecond.
        qint64 time = QDateTime::currentMSecsSinceEpoch();
        time = qMax(time, posts->newestTime(id) + 1);
        message.insert("MESSAGE_ID", messageId);
        message.insert("MESSAGE_BODY", text("MessageBody"));
        message.insert("CHANNEL_ID", id);
        message.insert("USER_ID", user);
        message.insert("SEND_TIME_IN_GMT", double(time));
        // No channel holds the id: likes kept under it are those of a post
        // deleted by a delete that ended between its two writes (the posts'
        // database, then the likes), and are not the new post's.
        if (!store->remove(kLikes, messageId))
            return LocalService::failure(500, "cannot keep the message");
        // The poll was checked above: posted here, it is its owner's.
        if (!posts->append(id, message, message.contains("POLL_ID")))
            return LocalService::failure(500, "cannot keep the message");
        if (push) {
            const QJsonObject members = channel.value(kMembers).toObject();
            for (auto it = members.constBegin(); it != members.constEnd(); ++it) {
                if (it.key() != user)
                    push(it.key(), postFor(channel, it.key(), message));
            }
        }
        return ServiceReply::result(200);
    }

    // A deleted post leaves the archive and every later fetch; a post is
    // published as it is sent, and none goes back to being a draft.
    ServiceReply changeState()
    {
        QJsonObject channel;
        if (!findManaged(&channel))
            return error;
        const QString id = text("ChannelID");
        const QString messageId = text("MessageID");
        const QString state = text("MessageNewState");
        // Not "no such post" (which the program takes for good) while the
        // posts cannot be read.
        if (!posts->readable({id}))
            return unreadablePosts();
        if (posts->post(id, messageId).isEmpty())
            return LocalService::failure(404, "no such post in the channel");
        if (state == QLatin1String("PUBLISH"))
            return ServiceReply::result(200);
        if (state != QLatin1String("DELETED"))
            return LocalService::failure(400, "a post can only be deleted");
        // The likes of a post that leaves its channel go with it, so that no
        // later post of the same id elsewhere inherits them.
        const bool held = posts->channelOfPost(messageId) == id;
        if (!posts->remove(id, messageId))
            return LocalService::failure(500, "cannot keep the channel's posts");
        if (held)
            store->remove(kLikes, messageId);
        return ServiceReply::result(200);
    }

    ServiceReply archive()
    {
        QJsonObject channel;
        if (!find(&channel))
            return error;
        if (!posts->readable({text("ChannelID")}))
            return unreadablePosts();
        // A page before a post the channel never held is not its start.
        if (!text("MessageID").isEmpty() && !posts->hasPlace(text("ChannelID"), text("MessageID")))
            return LocalService::failure(404, "no such post in this channel");
        // Newest first, from an offset or below a message; a page cut short
        // by a failed read is an error, never the channel's oldest.
        bool whole = false;
        const QJsonArray page =
            posts->page(text("ChannelID"), text("Offset").toInt(),
                        qBound(0, text("Count").toInt(), kMaxPage), text("MessageID"), &whole);
        if (!whole)
            return unreadablePosts();
        return messagesReply(postsFor(channel, user, page));
    }

    // The posts of the followed channels since the time asked, oldest
    // first, a bounded page at a time: a program that gets a full page asks
    // again from the last post it stored (its id in "MessageID").
    ServiceReply newMessages() const
    {
        const qint64 since = text("MessageTimestamp").toLongLong() * 1000;
        QHash<QString, QJsonObject> followed;
        for (const QString& id : store->keys(kChannels)) {
            const QJsonObject channel = store->object(kChannels, id);
            if (channel.value(kMembers).toObject().contains(user))
                followed.insert(id, channel);
        }
        // An empty answer would tell the program it has caught up.
        if (!posts->readable(followed.keys()))
            return unreadablePosts();
        QJsonArray list;
        bool whole = false;
        const QJsonArray caught =
            posts->catchUp(followed.keys(), since, text("MessageID"), kCatchUpPage, &whole);
        if (!whole)
            return unreadablePosts();
        for (const QJsonValue& value : caught) {
            const QJsonObject post = value.toObject();
            list << postFor(followed.value(post.value("CHANNEL_ID").toString()), user, post);
        }
        return messagesReply(list);
    }

    bool ok = false;
    ServiceReply error;

private:
    QString text(const char* key) const
    {
        const QJsonValue value = body.value(QLatin1String(key));
        return value.isDouble() ? QString::number(value.toDouble()) : value.toString();
    }

    bool find(QJsonObject* channel)
    {
        const QString id = text("ChannelID");
        if (!store->contains(kChannels, id)) {
            error = LocalService::failure(404, "no such channel");
            return false;
        }
        *channel = store->object(kChannels, id);
        return true;
    }

    bool findManaged(QJsonObject* channel)
    {
        if (!find(channel))
            return false;
        if (canManage(*channel, user))
            return true;
        error = LocalService::failure(403, "not an owner or administrator of the channel");
        return false;
    }

    // Tells a member's program that its place in the channel changed, so
    // that it shows the channel as it now stands without a restart.
    // Tells `to` that `member` (by default `to` himself) came, went or was
    // given another role.
    void announce(const QString& to, const char* minorType, const QJsonObject& fields,
                  const QString& member = QString())
    {
        if (!service.chatMessagePusher)
            return;
        QJsonObject message = fields;
        message.insert("MESSAGE_ID", QUuid::createUuid().toString(QUuid::Id128));
        message.insert("MESSAGE_BODY", "");
        message.insert("MAJOR_TYPE", "CONTROL_MESSAGE");
        message.insert("MINOR_TYPE", minorType);
        message.insert("USER_ID", member.isEmpty() ? to : member);
        message.insert("CHANNEL_ID", text("ChannelID"));
        message.insert("SEND_TIME_IN_GMT", double(QDateTime::currentMSecsSinceEpoch()));
        service.chatMessagePusher(to, message);
    }

    // The owner and the administrators (the member himself aside) hear that
    // a member came or went, so their programs show the channel's count as
    // it now stands.
    void tellManagers(const QJsonObject& channel, const QString& member, const char* minorType)
    {
        const QJsonObject members = channel.value(kMembers).toObject();
        for (auto it = members.constBegin(); it != members.constEnd(); ++it) {
            const QString role = it.value().toString();
            if (it.key() != member &&
                (role == QLatin1String("OWNER") || role == QLatin1String("ADMIN")))
                announce(it.key(), minorType, {}, member);
        }
    }

    ServiceReply save(const QJsonObject& channel)
    {
        if (!store->setValue(kChannels, channel.value("ChannelID").toString(), channel))
            return LocalService::failure(500, "cannot keep the channel");
        return ServiceReply::result(200);
    }

    // Sorted by id as a number, so the directory keeps one order.
    QJsonArray categoriesUnder(const QString& parent) const
    {
        QList<QJsonObject> found;
        for (const QString& id : store->keys(kCategories)) {
            const QJsonObject category = store->object(kCategories, id);
            if (category.value("ParentCategoryId").toString() == parent)
                found << category;
        }
        std::sort(found.begin(), found.end(), [](const QJsonObject& a, const QJsonObject& b) {
            return a.value("CategoryId").toString().toLongLong() <
                   b.value("CategoryId").toString().toLongLong();
        });
        const bool persian =
            service.account(user).value("Language").toString().toUpper() == QLatin1String("FA");
        QJsonArray list;
        for (const QJsonObject& category : found)
            list << categoryFor(category, persian);
        return list;
    }

    static ServiceReply browseReply(const QJsonArray& categories, const QJsonArray& channels)
    {
        return ServiceReply::result(200, {{"CategoriesCount", categories.size()},
                                          {"Categories", categories},
                                          {"ChannelsCount", channels.size()},
                                          {"Channels", channels}});
    }

    // The posts' database did not open or read (held, damaged, a full disk):
    // an error the program tries again, never an empty channel.
    static ServiceReply unreadablePosts()
    {
        return LocalService::failure(500, "cannot read the channel's posts");
    }

    static ServiceReply messagesReply(const QJsonArray& messages)
    {
        return ServiceReply::result(200,
                                    {{"MessagesCount", messages.size()}, {"Messages", messages}});
    }

    LocalService& service;
    ServiceStore* store;
    ChannelPosts* posts;
    QString user;
    QJsonObject body;
};

} // namespace

QStringList LocalProcedures::channelFollowers(const LocalService& service)
{
    const ServiceStore* store = service.store();
    QSet<QString> followers;
    for (const QString& id : store->keys(kChannels)) {
        const QStringList members = store->object(kChannels, id).value(kMembers).toObject().keys();
        followers.unite(QSet<QString>(members.begin(), members.end()));
    }
    QStringList sorted = followers.values();
    sorted.sort();
    return sorted;
}

void LocalProcedures::installChannels(LocalService& service)
{
    LocalService* s = &service;
    seedCategories(s->store());
    using Action = ServiceReply (Channels::*)();
    const struct
    {
        const char* path;
        Action action;
    } routes[] = {
        {"GAPI/channels/join/", &Channels::join},
        {"GAPI/channels/leave/", &Channels::leave},
        {"GAPI/channels/getdata/", &Channels::data},
        {"GAPI/channels/create/", &Channels::create},
        {"GAPI/channels/changechanneldata/", &Channels::edit},
        {"GAPI/channels/deleteChannel/", &Channels::remove},
        {"GAPI/channels/addmember/", &Channels::addMembers},
        {"GAPI/channels/removemember/", &Channels::removeMember},
        {"GAPI/channels/changerole/", &Channels::changeRole},
        {"GAPI/channels/getmembers/", &Channels::members},
        {"GAPI/channels/changemessagestate/", &Channels::changeState},
        {"GAPI/channels/archive/JSON", &Channels::archive},
    };
    for (const auto& route : routes) {
        const Action action = route.action;
        s->handleSigned(route.path, [s, action](const ServiceRequest& r, const QString& user) {
            Channels channels(*s, r, user);
            return channels.ok ? (channels.*action)() : channels.error;
        });
    }
    auto readOnly = [s](const char* path, ServiceReply (Channels::*action)() const) {
        s->handleSigned(path, [s, action](const ServiceRequest& r, const QString& user) {
            Channels channels(*s, r, user);
            return channels.ok ? (channels.*action)() : channels.error;
        });
    };
    readOnly("GAPI/channels/browse/index/", &Channels::categories);
    readOnly("GAPI/channels/list/", &Channels::list);
    readOnly("GAPI/channels/checkFreeChannelId/", &Channels::checkId);
    readOnly("GAPI/channels/newMessages/JSON", &Channels::newMessages);
    s->handleSigned("GAPI/channels/sendmessage/",
                    [s](const ServiceRequest& r, const QString& user) {
                        Channels channels(*s, r, user);
                        return channels.ok ? channels.send(s->chatMessagePusher) : channels.error;
                    });
    s->handleSignedPrefix("GAPI/channels/browse/",
                          [s](const ServiceRequest& r, const QString& user) {
                              Channels channels(*s, r, user);
                              QString category = r.path.section(QLatin1Char('/'), 3, 3);
                              category = QUrl::fromPercentEncoding(category.toUtf8());
                              return channels.ok ? channels.browse(category) : channels.error;
                          });
}
