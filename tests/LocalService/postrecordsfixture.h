// Shared by the tests of the local service's posts' database: an older
// store written as the service once kept it, the service running on a
// store, and reading what a database holds.

#ifndef POSTRECORDSFIXTURE_H
#define POSTRECORDSFIXTURE_H

#include "channelposts.h"
#include "serviceonfolder.h"
#include "servicestore.h"
#include "servicetestclient.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <leveldb/db.h>
#include <leveldb/write_batch.h>

#include <memory>

using Account = ServiceTestClient::Account;

const QString kOwner = QStringLiteral("491700000071");
const QString kReader = QStringLiteral("491700000072");
const QStringList kChannels{QStringLiteral("move-a"), QStringLiteral("move-b")};
const QString kPoll = QStringLiteral("poll-move");
// Posts of the store a follower pages through, and of the one whose move
// is killed (large enough that the move outlasts the start of the program).
const int kPosts = 8000;
const int kKilledPosts = 30000;
const qint64 kMoment = 1600000000000;
// The areas that hold posts and where they stand.
const QStringList kPostAreas{"posts", "postplaces", "pollplaces"};

inline QString postId(int i)
{
    return QStringLiteral("mv-%1").arg(i, 5, 10, QChar('0'));
}

inline QString channelOf(qint64 i)
{
    return kChannels.at(i % 3 == 2 ? 1 : 0);
}

inline std::string recordKey(const QString& area, const QString& key)
{
    return (area + QLatin1Char('/') + key).toStdString();
}

inline std::string recordValue(const QJsonValue& value)
{
    return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString();
}

inline std::unique_ptr<leveldb::DB> openRaw(const QString& path)
{
    leveldb::DB* db = nullptr;
    leveldb::Options options;
    options.create_if_missing = false;
    if (!leveldb::DB::Open(options, QFile::encodeName(path).toStdString(), &db).ok())
        return nullptr;
    return std::unique_ptr<leveldb::DB>(db);
}

// How many records of the database under path lie in each area of kPostAreas
// (all -1 when it does not open).
inline QList<int> postRecords(const QString& path)
{
    QList<int> counts;
    const std::unique_ptr<leveldb::DB> db = openRaw(path);
    std::unique_ptr<leveldb::Iterator> it(db ? db->NewIterator(leveldb::ReadOptions()) : nullptr);
    for (const QString& area : kPostAreas) {
        int count = db ? 0 : -1;
        const std::string prefix = recordKey(area, QString());
        for (it ? it->Seek(prefix) : void(); it && it->Valid() && it->key().starts_with(prefix);
             it->Next())
            ++count;
        counts << count;
    }
    return counts;
}

// A store as the service kept it before: accounts, two channels the reader
// follows and a poll through the store; then count posts (the poll's among
// them), where each id and the poll stand, and the mark that the places were
// written, straight among the records, as that service wrote them (or, an
// older one still, the posts alone).
inline bool writeOlderStore(const QString& folder, int count, bool withPlaces = true)
{
    {
        ServiceStore store(folder);
        if (!store.open())
            return false;
        for (const QString& phone : {kOwner, kReader}) {
            if (!store.setValue("accounts", phone,
                                QJsonObject{{"PhoneNo", phone},
                                            {"Active", true},
                                            {"Token", "tok-move"},
                                            {"HashMethod", "SHA256"}}))
                return false;
        }
        for (const QString& channel : kChannels) {
            if (!store.setValue(
                    "channels", channel,
                    QJsonObject{{"ChannelID", channel},
                                {"Name", channel},
                                {"OwnerUsername", kOwner},
                                {"Members", QJsonObject{{kOwner, "OWNER"}, {kReader, "MEMBER"}}}}))
                return false;
        }
        const QJsonObject poll{
            {"PollID", kPoll},
            {"Question", "Tea?"},
            {"Type", "radio"},
            {"Options", QJsonArray{QJsonObject{{"OptionID", "1"}, {"Text", "yes"}}}}};
        if (!store.setValue("polls", kPoll,
                            QJsonObject{{"Owner", kOwner},
                                        {"Poll", poll},
                                        {"Enable", true},
                                        {"ViewResults", true},
                                        {"Votes", QJsonObject()}}))
            return false;
    }
    const std::unique_ptr<leveldb::DB> db = openRaw(folder + "/records");
    if (!db)
        return false;
    leveldb::WriteBatch batch;
    QHash<QString, qint64> numbers;
    for (int i = 0; i < count; ++i) {
        const QString channel = channelOf(i);
        const qint64 number = ++numbers[channel];
        const double time = double(kMoment + i);
        QJsonObject post{
            {"MESSAGE_ID", postId(i)},      {"MESSAGE_BODY", QStringLiteral("post %1").arg(i)},
            {"MAJOR_TYPE", "CHANNEL_CHAT"}, {"MINOR_TYPE", "TEXT"},
            {"CHANNEL_ID", channel},        {"USER_ID", kOwner},
            {"SEND_TIME_IN_GMT", time}};
        const QJsonArray place{QJsonObject{{"t", time}, {"c", channel}, {"n", double(number)}}};
        if (i == 7) {
            post.insert("POLL_ID", kPoll);
            if (withPlaces)
                batch.Put(recordKey("pollplaces", kPoll), recordValue(place));
        }
        batch.Put(recordKey("posts", ChannelPosts::recordKey(channel, number)), recordValue(post));
        if (withPlaces)
            batch.Put(recordKey("postplaces", postId(i)), recordValue(place));
        if (i % 10000 == 9999) {
            if (!db->Write(leveldb::WriteOptions(), &batch).ok())
                return false;
            batch.Clear();
        }
    }
    if (withPlaces)
        batch.Put(recordKey("postform", "places"), recordValue(true));
    return db->Write(leveldb::WriteOptions(), &batch).ok();
}

inline bool copyFolder(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + file.mid(from.size());
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(file, target))
            return false;
    }
    return true;
}

// The ids of the channel's posts, in the order posted.
inline QStringList expectedIds(const QString& channel, int count)
{
    QStringList ids;
    for (int i = 0; i < count; ++i) {
        if (channelOf(i) == channel)
            ids << postId(i);
    }
    return ids;
}

// An older store of count posts, opened once (its posts moved).
inline bool writeMovedStore(const QString& folder, int count, bool withPlaces = true)
{
    if (!writeOlderStore(folder, count, withPlaces))
        return false;
    ServiceStore moving(folder);
    return moving.open();
}

// The service on the store in folder (as writeOlderStore() writes it), as
// its owner and the reader call it.
struct Running : ServiceOnFolder
{
    using ServiceOnFolder::ServiceOnFolder;
    int send(const QString& channel, const QString& id, const QString& body)
    {
        return client
            ->call(owner, "GAPI/channels/sendmessage/",
                   {{"ChannelID", channel},
                    {"MessageID", id},
                    {"MessageBody", body},
                    {"MessageParams", QJsonObject{{"MAJOR_TYPE", "CHANNEL_CHAT"}}}})
            .code();
    }
    // The newest 200 posts of the channel, as the reader asks.
    ServiceTestClient::Answer archive(const QString& channel)
    {
        return client->call(reader, "GAPI/channels/archive/JSON",
                            {{"ChannelID", channel}, {"Offset", "0"}, {"Count", "200"}});
    }

    const Account owner{kOwner, kOwner, "tok-move"};
    const Account reader{kReader, kReader, "tok-move"};
};

// The store in the folder (of count posts) opened and read as the service
// reads it: every post of each channel in order, and none left among the
// other records.
inline void checkWhole(const QString& folder, int count)
{
    {
        ServiceStore store(folder);
        QVERIFY2(store.open(), qPrintable(store.errorString()));
        ChannelPosts posts(&store);
        for (const QString& channel : kChannels)
            QCOMPARE(ServiceTestClient::messageIds(posts.all(channel)),
                     expectedIds(channel, count));
        QCOMPARE(posts.channelOfPost(postId(2)), kChannels.at(1));
        QCOMPARE(posts.channelOfPoll(kPoll), channelOf(7));
    }
    QCOMPARE(postRecords(folder + "/records"), QList<int>({0, 0, 0}));
    QCOMPARE(postRecords(folder + "/postrecords"), QList<int>({count, count, 1}));
}

#endif // POSTRECORDSFIXTURE_H
