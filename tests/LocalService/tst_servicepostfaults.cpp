// The posts' database of the local service when the world misbehaves: held
// by another or on a full disk at a channel's first read, damaged on disk,
// a delete that ended between its two writes; and reading on from posts
// deleted (and sent again) since a reader got them.

#include "postrecordsfixture.h"
#include "smalldisk.h"

#include <QTemporaryDir>

class TestServicePostFaults : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void postsHeldAtFirstUseAreNotTakenForNone();
    void placesWaitForThePostsToBeRead();
    void unreadablePostKeepsItsNumber();
    void fullDiskAtFirstUseRefusesPostsAndLosesNone();
    void likesOfAPostDeletedHalfWayAreNotInherited();
    void flippedBitsNeverServeAnotherPost();
    void catchUpFromADeletedNewestPostAfterARestart();
    void catchUpFromAPostDeletedAndSentAgainMissesNone();

private:
    QTemporaryDir dir;
};

void TestServicePostFaults::initTestCase()
{
    QVERIFY(dir.isValid());
}

void TestServicePostFaults::postsHeldAtFirstUseAreNotTakenForNone()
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
    QCOMPARE(ServiceTestClient::messageIds(catchUp().json.value("Messages").toArray()),
             everyPost << "after-1");
    QStringList expected = expectedIds(channel, count) << "after-1";
    std::reverse(expected.begin(), expected.end());
    QCOMPARE(ServiceTestClient::messageIds(archive().json.value("Messages").toArray()), expected);
    QCOMPARE(running.service->channelPosts()->channelOfPost(postId(0)), channel);
}

void TestServicePostFaults::placesWaitForThePostsToBeRead()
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
    QCOMPARE(ServiceTestClient::messageIds(posts->all(kChannels.at(1))),
             expectedIds(kChannels.at(1), 40));
}

void TestServicePostFaults::unreadablePostKeepsItsNumber()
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
        QCOMPARE(ServiceTestClient::messageIds(posts.all(channel)), ids.mid(0, ids.size() - 1));
        QVERIFY(posts.append(channel,
                             QJsonObject{{"MESSAGE_ID", "fresh"},
                                         {"MESSAGE_BODY", "fresh"},
                                         {"CHANNEL_ID", channel},
                                         {"SEND_TIME_IN_GMT", double(kMoment + 100)}},
                             false));
        QCOMPARE(ServiceTestClient::messageIds(posts.page(channel, 0, 2, QString())),
                 QStringList({"fresh", ids.at(ids.size() - 2)}));
        QVERIFY(posts.post(channel, ids.last()).isEmpty());
        QVERIFY(!posts.remove(channel, ids.last()));
        QCOMPARE(ServiceTestClient::messageIds(posts.all(channel)).last(), QStringLiteral("fresh"));
        QCOMPARE(posts.count(channel), ids.size());
    }
    // The damaged record is still there to be mended.
    const std::unique_ptr<leveldb::DB> db = openRaw(folder + "/postrecords");
    QVERIFY(db);
    std::string value;
    QVERIFY(db->Get(leveldb::ReadOptions(), newest, &value).ok());
    QCOMPARE(value.front(), char('[' ^ 0x01));
}

void TestServicePostFaults::fullDiskAtFirstUseRefusesPostsAndLosesNone()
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
    QCOMPARE(
        ServiceTestClient::messageIds(running.archive(channel).json.value("Messages").toArray()),
        expected);
}

void TestServicePostFaults::likesOfAPostDeletedHalfWayAreNotInherited()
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

void TestServicePostFaults::flippedBitsNeverServeAnotherPost()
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

void TestServicePostFaults::catchUpFromADeletedNewestPostAfterARestart()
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
        const QStringList page =
            ServiceTestClient::messageIds(posts.catchUp({channel}, kMoment - 1, from, 200));
        caught << page;
        if (page.size() < 200)
            break;
        from = page.last();
    }
    QCOMPARE(caught, later);
    QStringList below = before.mid(20, 9);
    std::reverse(below.begin(), below.end());
    QCOMPARE(ServiceTestClient::messageIds(posts.page(channel, 0, 9, before.last())), below);
}

void TestServicePostFaults::catchUpFromAPostDeletedAndSentAgainMissesNone()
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
    const QStringList caught =
        ServiceTestClient::messageIds(posts.catchUp({channel}, kMoment, "mark", 200));
    QVERIFY2(caught.contains("b"), qPrintable(caught.join(' ')));
    QCOMPARE(caught.mid(caught.indexOf("b")), QStringList({"b", "mark", "c"}));
}

QTEST_GUILESS_MAIN(TestServicePostFaults)
#include "tst_servicepostfaults.moc"
