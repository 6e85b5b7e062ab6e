// The local service keeps its channels' posts in a database of their own, so
// that opening its store meets none of them. A store that kept them among its
// other records (as the service did before) has them moved at its first
// open: every post is served after, the move is made once, and a start
// killed at any moment of it loses no post: the next start finishes it.

#include "channelposts.h"
#include "fakewebservice.h"
#include "localservice.h"
#include "servicestore.h"
#include "servicetestclient.h"
#include "smalldisk.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <leveldb/db.h>
#include <leveldb/write_batch.h>

#include <memory>

namespace {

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

QString postId(int i)
{
    return QStringLiteral("mv-%1").arg(i, 5, 10, QChar('0'));
}

QString channelOf(qint64 i)
{
    return kChannels.at(i % 3 == 2 ? 1 : 0);
}

std::string recordKey(const QString& area, const QString& key)
{
    return (area + QLatin1Char('/') + key).toStdString();
}

std::string recordValue(const QJsonValue& value)
{
    return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString();
}

std::unique_ptr<leveldb::DB> openRaw(const QString& path)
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
QList<int> postRecords(const QString& path)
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
bool writeOlderStore(const QString& folder, int count, bool withPlaces = true)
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

bool copyFolder(const QString& from, const QString& to)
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
QStringList expectedIds(const QString& channel, int count)
{
    QStringList ids;
    for (int i = 0; i < count; ++i) {
        if (channelOf(i) == channel)
            ids << postId(i);
    }
    return ids;
}

QStringList idsOf(const QJsonArray& posts)
{
    QStringList ids;
    for (const QJsonValue& post : posts)
        ids << post.toObject().value("MESSAGE_ID").toString();
    return ids;
}

// An older store of count posts, opened once (its posts moved).
bool writeMovedStore(const QString& folder, int count, bool withPlaces = true)
{
    if (!writeOlderStore(folder, count, withPlaces))
        return false;
    ServiceStore moving(folder);
    return moving.open();
}

// The service on the store in folder (as writeOlderStore() writes it), as
// its owner and the reader call it.
struct Running
{
    explicit Running(const QString& folder) : store(folder) {}
    bool start()
    {
        if (!store.open() || !http.start())
            return false;
        service = std::make_unique<LocalService>(&http, &store);
        service->installProcedures();
        client = std::make_unique<ServiceTestClient>(http.baseUrl());
        return true;
    }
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
    ServiceStore store;
    FakeWebService http;
    std::unique_ptr<LocalService> service;
    std::unique_ptr<ServiceTestClient> client;
};

// The store in the folder (of count posts) opened and read as the service
// reads it: every post of each channel in order, and none left among the
// other records.
void checkWhole(const QString& folder, int count)
{
    {
        ServiceStore store(folder);
        QVERIFY2(store.open(), qPrintable(store.errorString()));
        ChannelPosts posts(&store);
        for (const QString& channel : kChannels)
            QCOMPARE(idsOf(posts.all(channel)), expectedIds(channel, count));
        QCOMPARE(posts.channelOfPost(postId(2)), kChannels.at(1));
        QCOMPARE(posts.channelOfPoll(kPoll), channelOf(7));
    }
    QCOMPARE(postRecords(folder + "/records"), QList<int>({0, 0, 0}));
    QCOMPARE(postRecords(folder + "/postrecords"), QList<int>({count, count, 1}));
}

} // namespace

class TestServicePostRecords : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void postsAmongTheRecordsMoveOnce();
    void killedMoveLosesNoPost();
    void postsHeldAtFirstUseAreNotTakenForNone();
    void placesWaitForThePostsToBeRead();
    void unreadablePostKeepsItsNumber();
    void fullDiskAtFirstUseRefusesPostsAndLosesNone();
    void likesOfAPostDeletedHalfWayAreNotInherited();
    void flippedBitsNeverServeAnotherPost();
    void moveOnAFullDiskWaitsForRoom();
    void catchUpFromADeletedNewestPostAfterARestart();
    void catchUpFromAPostDeletedAndSentAgainMissesNone();

private:
    QTemporaryDir dir;
    QString older;
    QString largerOlder;
};

void TestServicePostRecords::initTestCase()
{
    QVERIFY(dir.isValid());
    older = dir.filePath("older");
    QVERIFY(writeOlderStore(older, kPosts));
    QCOMPARE(postRecords(older + "/records"), QList<int>({kPosts, kPosts, 1}));
    largerOlder = dir.filePath("larger");
    QVERIFY(writeOlderStore(largerOlder, kKilledPosts));
}

void TestServicePostRecords::postsAmongTheRecordsMoveOnce()
{
    const QString folder = dir.filePath("once");
    QVERIFY(copyFolder(older, folder));
    const Account owner{kOwner, kOwner, "tok-move"};
    const Account reader{kReader, kReader, "tok-move"};
    for (int start = 0; start < 2; ++start) {
        ServiceStore store(folder);
        QVERIFY2(store.open(), qPrintable(store.errorString()));
        FakeWebService http;
        QVERIFY(http.start());
        LocalService service(&http, &store);
        service.installProcedures();
        ServiceTestClient client(http.baseUrl());
        // The follower pages back through each channel from its newest post,
        // as the program does: every post, once, newest first.
        for (const QString& channel : kChannels) {
            QStringList got;
            QString below;
            for (int page = 0; page <= kPosts / 200 + 1; ++page) {
                const QStringList ids = idsOf(client
                                                  .call(reader, "GAPI/channels/archive/JSON",
                                                        {{"ChannelID", channel},
                                                         {"Offset", below.isEmpty() ? "0" : ""},
                                                         {"Count", "200"},
                                                         {"MessageID", below}})
                                                  .json.value("Messages")
                                                  .toArray());
                if (ids.isEmpty())
                    break;
                got << ids;
                below = ids.last();
            }
            QStringList expected = expectedIds(channel, kPosts);
            if (start == 1 && channel == kChannels.at(0))
                expected << "mv-new";
            std::reverse(expected.begin(), expected.end());
            QCOMPARE(got, expected);
        }
        // The poll and the ids still stand where they did.
        QCOMPARE(client
                     .call(reader, "polls/vote/",
                           {{"PollID", kPoll}, {"VoteData", QJsonObject{{"QuestionAnswer", "1"}}}})
                     .code(),
                 start == 0 ? 200 : 353);
        QCOMPARE(service.channelPosts()->channelOfPost(postId(2)), kChannels.at(1));
        if (start == 0)
            QCOMPARE(client
                         .call(owner, "GAPI/channels/sendmessage/",
                               {{"ChannelID", kChannels.at(0)},
                                {"MessageID", "mv-new"},
                                {"MessageBody", "new"},
                                {"MessageParams", QJsonObject{{"MAJOR_TYPE", "CHANNEL_CHAT"}}}})
                         .code(),
                     200);
    }
    // Moved once: none left among the records, each post once in its own
    // database, with the one posted after the move.
    QCOMPARE(postRecords(folder + "/records"), QList<int>({0, 0, 0}));
    QCOMPARE(postRecords(folder + "/postrecords"), QList<int>({kPosts + 1, kPosts + 1, 1}));
}

void TestServicePostRecords::killedMoveLosesNoPost()
{
    // How long a whole move takes here, from the moment the posts' database
    // appears to the end of the open.
    auto run = [&](const QString& folder, qint64 killAfterNsecs) {
        QProcess opener;
        opener.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        opener.start(QStringLiteral(QUORVEL_STORE_OPENER), {folder});
        if (!opener.waitForStarted())
            return qint64(-2);
        QElapsedTimer timer;
        timer.start();
        while (!QFileInfo::exists(folder + "/postrecords") && timer.elapsed() < 20000 &&
               opener.state() == QProcess::Running)
            QThread::usleep(200);
        timer.start();
        while (killAfterNsecs >= 0 && timer.nsecsElapsed() < killAfterNsecs &&
               opener.state() == QProcess::Running)
            QThread::usleep(100);
        if (killAfterNsecs >= 0)
            opener.kill();
        opener.waitForFinished(60000);
        const qint64 took = timer.nsecsElapsed();
        return killAfterNsecs < 0 && opener.exitStatus() == QProcess::NormalExit &&
                       opener.exitCode() == 0
                   ? took
                   : qint64(-1);
    };
    const QString whole = dir.filePath("whole");
    QVERIFY(copyFolder(largerOlder, whole));
    const qint64 move = run(whole, -1);
    QVERIFY(move > 0);
    checkWhole(whole, kKilledPosts);

    // Killed at moments spread over the move: each time the next open finds
    // every post, and none is left among the records.
    const int kills = 10;
    int between = 0;
    for (int k = 0; k < kills; ++k) {
        const QString folder = dir.filePath(QStringLiteral("killed-%1").arg(k));
        QVERIFY(copyFolder(largerOlder, folder));
        run(folder, move * k / kills);
        const QList<int> left = postRecords(folder + "/records");
        const QList<int> moved = postRecords(folder + "/postrecords");
        if (left.at(0) > 0 && moved.at(0) > 0)
            ++between;
        checkWhole(folder, kKilledPosts);
        if (QTest::currentTestFailed()) {
            qInfo() << "killed" << move * k / kills / 1000 << "us into a move of" << move / 1000
                    << "us; left" << left << "moved" << moved;
            return;
        }
    }
    qInfo("%d of %d kills stopped the move with posts in both databases (a move: %lld ms)", between,
          kills, move / 1000000);
}

void TestServicePostRecords::postsHeldAtFirstUseAreNotTakenForNone()
{
    // The posts' database opens when a channel is first asked for. Held by
    // another at that moment (a disk that refused it would do the same),
    // the service took each channel asked for as one without posts and kept
    // it so: readers were answered an empty archive and catch-up, and once
    // the database opened, the channel's next post was written over its
    // first.
    const int count = 30;
    const QString folder = dir.filePath("held");
    QVERIFY(writeMovedStore(folder, count));
    Running running(folder);
    QVERIFY2(running.start(), qPrintable(running.store.errorString()));
    ServiceTestClient& client = *running.client;
    const Account& owner = running.owner;
    const QString channel = kChannels.at(0);
    auto archive = [&] { return running.archive(channel); };
    auto catchUp = [&] {
        return client.call(running.reader, "GAPI/channels/newMessages/JSON",
                           {{"ChannelID", ""},
                            {"MessageID", ""},
                            {"MessageTimestamp", QString::number(kMoment / 1000 - 1)}});
    };
    auto send = [&](const QString& id) { return running.send(channel, id, id); };
    {
        // One holder of a database per process, as per machine.
        const std::unique_ptr<leveldb::DB> holder = openRaw(folder + "/postrecords");
        QVERIFY(holder);
        QCOMPARE(archive().code(), 500);
        QCOMPARE(catchUp().code(), 500);
        QCOMPARE(send("held-1"), 500);
        // Not "no such post", which the program takes for good.
        QCOMPARE(client
                     .call(owner, "GAPI/channels/changemessagestate/",
                           {{"ChannelID", channel},
                            {"MessageID", postId(0)},
                            {"MessageNewState", "DELETED"}})
                     .code(),
                 500);
        // Its posts would be left to a later channel of its id.
        QCOMPARE(
            client.call(owner, "GAPI/channels/deleteChannel/", {{"ChannelID", kChannels.at(1)}})
                .code(),
            500);
    }
    QCOMPARE(send("after-1"), 200);
    QStringList everyPost;
    for (int i = 0; i < count; ++i)
        everyPost << postId(i);
    QCOMPARE(idsOf(catchUp().json.value("Messages").toArray()), everyPost << "after-1");
    QStringList expected = expectedIds(channel, count) << "after-1";
    std::reverse(expected.begin(), expected.end());
    QCOMPARE(idsOf(archive().json.value("Messages").toArray()), expected);
    QCOMPARE(running.service->channelPosts()->channelOfPost(postId(0)), channel);
}

void TestServicePostRecords::placesWaitForThePostsToBeRead()
{
    // A store whose posts were kept without where each id stands has those
    // places written once, at its first use. When the posts could not be
    // read then, the places were marked as written with none written; and
    // the service, which tries once, did not try again while it ran. No id
    // was found in its channel: an id already posted was taken again, likes
    // refused, deletes answered "no such post".
    const QString folder = dir.filePath("placeless");
    QVERIFY(writeMovedStore(folder, 40, false));
    Running running(folder);
    QVERIFY2(running.start(), qPrintable(running.store.errorString()));
    {
        const std::unique_ptr<leveldb::DB> holder = openRaw(folder + "/postrecords");
        QVERIFY(holder);
        QCOMPARE(running.archive(kChannels.at(0)).code(), 500);
        QCOMPARE(running.send(kChannels.at(0), "while-held", "held"), 500);
    }
    QCOMPARE(running.send(kChannels.at(0), postId(2), "taken"), 403);
    const ChannelPosts* posts = running.service->channelPosts();
    QCOMPARE(posts->channelOfPost(postId(2)), kChannels.at(1));
    QCOMPARE(posts->channelOfPoll(kPoll), channelOf(7));
    QCOMPARE(idsOf(posts->all(kChannels.at(1))), expectedIds(kChannels.at(1), 40));
}

void TestServicePostRecords::unreadablePostKeepsItsNumber()
{
    // A post record damaged on disk (one bit of its stored text flipped) is
    // passed over when its channel is read; but its number was taken for
    // free: the channel's next post was written over it, and the damaged
    // post's id, still standing at that number, then named the new post (a
    // delete of the old id deleted the new one).
    const QString folder = dir.filePath("damaged");
    QVERIFY(writeMovedStore(folder, 12));
    const QString channel = kChannels.at(0);
    const QStringList ids = expectedIds(channel, 12);
    const std::string newest = recordKey("posts", ChannelPosts::recordKey(channel, ids.size()));
    {
        const std::unique_ptr<leveldb::DB> db = openRaw(folder + "/postrecords");
        QVERIFY(db);
        std::string value;
        QVERIFY(db->Get(leveldb::ReadOptions(), newest, &value).ok());
        QCOMPARE(value.front(), '[');
        value.front() ^= 0x01;
        QVERIFY(db->Put(leveldb::WriteOptions(), newest, value).ok());
    }
    {
        ServiceStore store(folder);
        QVERIFY2(store.open(), qPrintable(store.errorString()));
        ChannelPosts posts(&store);
        QCOMPARE(idsOf(posts.all(channel)), ids.mid(0, ids.size() - 1));
        QVERIFY(posts.append(channel,
                             QJsonObject{{"MESSAGE_ID", "fresh"},
                                         {"MESSAGE_BODY", "fresh"},
                                         {"CHANNEL_ID", channel},
                                         {"SEND_TIME_IN_GMT", double(kMoment + 100)}},
                             false));
        QCOMPARE(idsOf(posts.page(channel, 0, 2, QString())),
                 QStringList({"fresh", ids.at(ids.size() - 2)}));
        QVERIFY(posts.post(channel, ids.last()).isEmpty());
        QVERIFY(!posts.remove(channel, ids.last()));
        QCOMPARE(idsOf(posts.all(channel)).last(), QStringLiteral("fresh"));
        QCOMPARE(posts.count(channel), ids.size());
    }
    // The damaged record is still there to be mended.
    const std::unique_ptr<leveldb::DB> db = openRaw(folder + "/postrecords");
    QVERIFY(db);
    std::string value;
    QVERIFY(db->Get(leveldb::ReadOptions(), newest, &value).ok());
    QCOMPARE(value.front(), char('[' ^ 0x01));
}

void TestServicePostRecords::fullDiskAtFirstUseRefusesPostsAndLosesNone()
{
    // The service runs on a disk that fills up before a channel is first
    // asked for: the posts' database cannot open (it writes at open). Posts
    // are refused with an error, never reported as kept; once there is room,
    // every earlier post is there and the next one is kept beside them.
    QTemporaryDir scratch;
    SmallDisk disk;
    QString why;
    if (!disk.mount(scratch.filePath("disk"), "8m", &why))
        QSKIP(qPrintable(why));
    const int count = 30;
    const QString folder = scratch.filePath("disk/store");
    const QString filler = scratch.filePath("disk/filler");
    QVERIFY(writeMovedStore(folder, count));
    Running running(folder);
    QVERIFY2(running.start(), qPrintable(running.store.errorString()));
    const QString channel = kChannels.at(0);
    auto send = [&](const QString& id) {
        return running.send(channel, id, QString(2048, QLatin1Char('w')));
    };
    QVERIFY(SmallDisk::fill(filler));
    QStringList kept;
    bool refused = false;
    for (int i = 0; i < 32 && !refused; ++i) {
        const QString id = QStringLiteral("full-%1").arg(i);
        const int code = send(id);
        QVERIFY2(code == 200 || code == 500, qPrintable(QString::number(code)));
        if (code == 200)
            kept << id;
        refused = code == 500;
    }
    QVERIFY(refused);
    QVERIFY(QFile::remove(filler));
    QCOMPARE(send("roomy"), 200);
    QStringList expected = expectedIds(channel, count) + kept << "roomy";
    std::reverse(expected.begin(), expected.end());
    QCOMPARE(idsOf(running.archive(channel).json.value("Messages").toArray()), expected);
}

void TestServicePostRecords::likesOfAPostDeletedHalfWayAreNotInherited()
{
    // Deleting a post writes twice: the post and its place leave the posts'
    // database, then its likes leave the other records. A service that ended
    // between the two (or whose second write failed, which the delete does
    // not report) left the likes under the id, and a later post of that id,
    // in any channel, started with them.
    const QString folder = dir.filePath("halfway");
    QVERIFY(writeOlderStore(folder, 12));
    Running running(folder);
    QVERIFY2(running.start(), qPrintable(running.store.errorString()));
    ServiceTestClient& client = *running.client;
    const QString id = postId(0);
    auto likes = [&] {
        return client.call(running.owner, "like/get/", {{"MessageIDs", QJsonArray{id}}})
            .json.value("MessagesLikeCount")
            .toObject()
            .value(id)
            .toString();
    };
    QCOMPARE(client.call(running.reader, "like/send/", {{"MessageLikes", QJsonObject{{id, "1"}}}})
                 .code(),
             200);
    QCOMPARE(likes(), QStringLiteral("1"));
    // The first write of the delete, as the service makes it, and no second.
    QVERIFY(running.service->channelPosts()->remove(channelOf(0), id));
    QCOMPARE(running.send(kChannels.at(1), id, "again"), 200);
    QCOMPARE(running.service->channelPosts()->channelOfPost(id), kChannels.at(1));
    QCOMPARE(likes(), QStringLiteral("0"));
}

void TestServicePostRecords::flippedBitsNeverServeAnotherPost()
{
    // One bit flipped at offsets spread over the posts' table file: each
    // channel is then read whole or refused, and a post served is one that
    // was posted, as it was posted.
    const int count = 40;
    const QString clean = dir.filePath("flips-clean");
    QVERIFY(writeOlderStore(clean, count));
    for (int open = 0; open < 2; ++open) {
        // The second open writes the moved posts' log into a table.
        ServiceStore store(clean);
        QVERIFY2(store.open(), qPrintable(store.errorString()));
        QVERIFY(ChannelPosts(&store).readable(kChannels));
    }
    const QStringList tables =
        QDir(clean + "/postrecords").entryList({"*.ldb"}, QDir::Files, QDir::Name);
    QVERIFY(!tables.isEmpty());
    const QString table = "/postrecords/" + tables.last();
    const qint64 size = QFileInfo(clean + table).size();
    const int kFlips = 60;
    int refused = 0;
    int served = 0;
    for (int k = 0; k < kFlips; ++k) {
        const qint64 offset = size * k / kFlips;
        const QString folder = dir.filePath(QStringLiteral("flips-%1").arg(k));
        QVERIFY(copyFolder(clean, folder));
        {
            QFile file(folder + table);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.seek(offset));
            char byte = 0;
            QVERIFY(file.getChar(&byte));
            QVERIFY(file.seek(offset));
            QVERIFY(file.putChar(char(byte ^ (1 << (k % 8)))));
        }
        ServiceStore store(folder);
        if (!store.open()) {
            ++refused;
            continue;
        }
        ChannelPosts posts(&store);
        for (const QString& channel : kChannels) {
            if (!posts.readable({channel})) {
                ++refused;
                break;
            }
            for (const QJsonValue& value : posts.all(channel)) {
                const QJsonObject post = value.toObject();
                const int i = post.value("MESSAGE_ID").toString().mid(3).toInt();
                QVERIFY2(post.value("MESSAGE_ID").toString() == postId(i) &&
                             post.value("MESSAGE_BODY").toString() ==
                                 QStringLiteral("post %1").arg(i) &&
                             post.value("CHANNEL_ID").toString() == channel &&
                             qint64(post.value("SEND_TIME_IN_GMT").toDouble()) == kMoment + i,
                         qPrintable(QStringLiteral("offset %1 of %2: %3")
                                        .arg(offset)
                                        .arg(size)
                                        .arg(QString::fromUtf8(
                                            QJsonDocument(post).toJson(QJsonDocument::Compact)))));
                ++served;
            }
        }
        QDir(folder).removeRecursively();
    }
    qInfo("%d of %d flips refused a channel or the store; %d posts served", refused, kFlips,
          served);
}

void TestServicePostRecords::moveOnAFullDiskWaitsForRoom()
{
    // The move of an older store's posts meets a full disk: the store does
    // not open (the service does not start on half its posts), no post is
    // lost from where it was, and once there is room the next open finishes
    // the move.
    QTemporaryDir scratch;
    SmallDisk disk;
    QString why;
    if (!disk.mount(scratch.filePath("disk"), "8m", &why))
        QSKIP(qPrintable(why));
    const QString folder = scratch.filePath("disk/store");
    const QString filler = scratch.filePath("disk/filler");
    QVERIFY(copyFolder(older, folder));
    // Room for the records to open and part of the posts to be copied.
    QVERIFY(SmallDisk::fill(filler));
    QFile room(filler);
    QVERIFY(room.resize(room.size() - 600 * 1024));
    {
        ServiceStore store(folder);
        QVERIFY(!store.open());
        // Stopped part-way through the copy.
        QVERIFY2(store.errorString().contains("postrecords"), qPrintable(store.errorString()));
    }
    // Twice on the full disk, as a service restarted by its supervisor.
    {
        ServiceStore store(folder);
        QVERIFY(!store.open());
    }
    QVERIFY(QFile::remove(filler));
    checkWhole(folder, kPosts);
}

void TestServicePostRecords::catchUpFromADeletedNewestPostAfterARestart()
{
    // A reader holds every post up to the newest; that post is deleted, the
    // service restarts (the channel's next post then takes the deleted
    // one's number) and many are posted: catching up from the deleted post
    // answers every later post once, in full pages, and paging back from it
    // answers the posts below it.
    const QString folder = dir.filePath("newest-gone");
    const QString channel = QStringLiteral("gone-newest");
    auto post = [&](const QString& id, qint64 time) {
        return QJsonObject{{"MESSAGE_ID", id},
                           {"MESSAGE_BODY", id},
                           {"CHANNEL_ID", channel},
                           {"SEND_TIME_IN_GMT", double(time)}};
    };
    QStringList before;
    {
        ServiceStore store(folder);
        QVERIFY2(store.open(), qPrintable(store.errorString()));
        ChannelPosts posts(&store);
        for (int i = 0; i < 30; ++i) {
            before << QStringLiteral("old-%1").arg(i);
            QVERIFY(posts.append(channel, post(before.last(), kMoment + i), false));
        }
        QVERIFY(posts.remove(channel, before.last()));
    }
    ServiceStore store(folder);
    QVERIFY2(store.open(), qPrintable(store.errorString()));
    ChannelPosts posts(&store);
    QStringList later;
    for (int i = 0; i < 450; ++i) {
        later << QStringLiteral("new-%1").arg(i);
        QVERIFY(posts.append(channel, post(later.last(), kMoment + 1000 + i / 3), false));
    }
    QStringList caught;
    QString from = before.last();
    for (int round = 0; round < 5; ++round) {
        const QStringList page = idsOf(posts.catchUp({channel}, kMoment - 1, from, 200));
        caught << page;
        if (page.size() < 200)
            break;
        from = page.last();
    }
    QCOMPARE(caught, later);
    QStringList below = before.mid(20, 9);
    std::reverse(below.begin(), below.end());
    QCOMPARE(idsOf(posts.page(channel, 0, 9, before.last())), below);
}

void TestServicePostRecords::catchUpFromAPostDeletedAndSentAgainMissesNone()
{
    // A reader's newest post is deleted, then posts follow and the post is
    // sent again under its id (the service takes it as a new post). A
    // catch-up from that id went on after the post sent again, and the
    // posts between where it stood and where it stands now never reached
    // the reader. From where it first stood, none is missed.
    const QString folder = dir.filePath("sent-again");
    const QString channel = QStringLiteral("again");
    ServiceStore store(folder);
    QVERIFY2(store.open(), qPrintable(store.errorString()));
    ChannelPosts posts(&store);
    auto post = [&](const QString& id, qint64 time) {
        return posts.append(channel,
                            QJsonObject{{"MESSAGE_ID", id},
                                        {"MESSAGE_BODY", id},
                                        {"CHANNEL_ID", channel},
                                        {"SEND_TIME_IN_GMT", double(time)}},
                            false);
    };
    QVERIFY(post("a", kMoment + 1));
    QVERIFY(post("mark", kMoment + 2));
    QVERIFY(posts.remove(channel, "mark"));
    QVERIFY(post("b", kMoment + 3));
    QVERIFY(post("mark", kMoment + 4));
    QVERIFY(post("c", kMoment + 5));
    const QStringList caught = idsOf(posts.catchUp({channel}, kMoment, "mark", 200));
    QVERIFY2(caught.contains("b"), qPrintable(caught.join(' ')));
    QCOMPARE(caught.mid(caught.indexOf("b")), QStringList({"b", "mark", "c"}));
}

QTEST_GUILESS_MAIN(TestServicePostRecords)
#include "tst_servicepostrecords.moc"
