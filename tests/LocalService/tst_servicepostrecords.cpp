// The local service keeps its channels' posts in a database of their own, so
// that opening its store meets none of them. A store that kept them among its
// other records (as the service did before) has them moved at its first
// open: every post is served after, the move is made once, and a start
// killed at any moment of it loses no post: the next start finishes it.

#include "postrecordsfixture.h"
#include "smalldisk.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

class TestServicePostRecords : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void postsAmongTheRecordsMoveOnce();
    void killedMoveLosesNoPost();
    void moveOnAFullDiskWaitsForRoom();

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
                const QStringList ids =
                    ServiceTestClient::messageIds(client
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

QTEST_GUILESS_MAIN(TestServicePostRecords)
#include "tst_servicepostrecords.moc"
