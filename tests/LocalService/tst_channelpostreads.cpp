// The service reads a channel's posts from where the page asked for starts
// (its newest post, a post's place, a moment) rather than where every post of
// the channel stands: on a real store of a channel of many posts, each first
// read touches a bounded number of records, and each answer is the right one.

#include "channelposts.h"
#include "servicestore.h"
#include "servicetestclient.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const QString kBig = QStringLiteral("big");
const QString kSmall = QStringLiteral("small");
// The big channel's posts, one each 10 ms; the small one posts once each
// 10 s, 5 ms after one of the big channel's.
const int kBigPosts = 50000;
const int kSmallPosts = 50;
const qint64 kMoment = 1600000000000;
const int kCatchUpPage = 200;
// Every record a page of 200 may touch, with the seeks that find where the
// page starts in each of the two channels and what is read ahead of it; a
// read of the whole big channel touches 50,000.
const qint64 kMostReads = 400;

QString bigId(int i)
{
    return QStringLiteral("b-%1").arg(i);
}

QString smallId(int k)
{
    return QStringLiteral("s-%1").arg(k);
}

qint64 bigTime(int i)
{
    return kMoment + 10 * qint64(i);
}

qint64 smallTime(int k)
{
    return kMoment + 10000 * qint64(k) + 5;
}

// The ids of the big channel's posts from first to last, in that order.
QStringList bigIds(int first, int last)
{
    QStringList ids;
    for (int i = first; first <= last ? i <= last : i >= last; i += first <= last ? 1 : -1)
        ids << bigId(i);
    return ids;
}

// The post, its record and its place, as the service writes them.
void addPost(QVector<ServiceStore::Change>* changes, const QString& channel, qint64 number,
             const QString& id, qint64 time)
{
    const QJsonObject post{
        {"MESSAGE_ID", id},      {"MESSAGE_BODY", id}, {"MAJOR_TYPE", "CHANNEL_CHAT"},
        {"CHANNEL_ID", channel}, {"USER_ID", channel}, {"SEND_TIME_IN_GMT", double(time)}};
    changes->append({"posts", ChannelPosts::recordKey(channel, number), post});
    changes->append(
        {"postplaces", id,
         QJsonArray{QJsonObject{{"t", double(time)}, {"c", channel}, {"n", double(number)}}}});
}

} // namespace

class TestChannelPostReads : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void firstReadsAreBounded_data();
    void firstReadsAreBounded();
    void newPostAfterTheNewestIsBounded();

private:
    QTemporaryDir dir;
    QString folder;
};

void TestChannelPostReads::initTestCase()
{
    QVERIFY(dir.isValid());
    folder = dir.filePath("store");
    ServiceStore store(folder);
    QVERIFY2(store.open(), qPrintable(store.errorString()));
    // The places of the posts are written with them: nothing to write at open.
    QVERIFY(store.setValue("postform", "places", true));
    QVector<ServiceStore::Change> changes;
    for (int i = 0; i < kBigPosts; ++i) {
        addPost(&changes, kBig, i + 1, bigId(i), bigTime(i));
        if (changes.size() >= 10000) {
            QVERIFY2(store.apply(changes), qPrintable(store.errorString()));
            changes.clear();
        }
    }
    for (int k = 0; k < kSmallPosts; ++k)
        addPost(&changes, kSmall, k + 1, smallId(k), smallTime(k));
    QVERIFY2(store.apply(changes), qPrintable(store.errorString()));
    // Deleted posts leave where they stood.
    ChannelPosts posts(&store);
    QVERIFY(posts.remove(kBig, bigId(25000)));
    QVERIFY(posts.remove(kBig, bigId(30950)));
    QVERIFY(posts.remove(kBig, bigId(kBigPosts - 1)));
}

void TestChannelPostReads::firstReadsAreBounded_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("from");
    QTest::addColumn<qint64>("since");
    QTest::addColumn<QStringList>("expected");

    // The newest post was deleted: the page starts below it.
    QTest::newRow("newest page") << "archive" << 0 << QString() << qint64(0)
                                 << bigIds(kBigPosts - 2, kBigPosts - 51);
    QTest::newRow("page from an offset")
        << "archive" << 100 << QString() << qint64(0) << bigIds(kBigPosts - 102, kBigPosts - 151);
    QTest::newRow("page below a post")
        << "archive" << 0 << bigId(40000) << qint64(0) << bigIds(39999, 39950);
    QTest::newRow("page below a deleted post")
        << "archive" << 0 << bigId(25000) << qint64(0) << bigIds(24999, 24950);
    QTest::newRow("page below the oldest post")
        << "archive" << 0 << bigId(0) << qint64(0) << QStringList();
    QTest::newRow("page below a post of another channel")
        << "archive" << 0 << smallId(3) << qint64(0) << QStringList();
    QTest::newRow("page below an unknown post")
        << "archive" << 0 << "nowhere" << qint64(0) << QStringList();

    // Catching up: the small channel's post 5 ms after one of the big
    // channel's comes between them.
    QTest::newRow("catch-up from a moment") << "catchup" << 0 << QString() << bigTime(30000)
                                            << (QStringList{smallId(30)} << bigIds(30001, 30199));
    QTest::newRow("catch-up after a post")
        << "catchup" << 0 << bigId(30900) << bigTime(30000)
        << (bigIds(30901, 30949) << bigIds(30951, 31000) << smallId(31) << bigIds(31001, 31100));
    QTest::newRow("catch-up after a deleted post")
        << "catchup" << 0 << bigId(30950) << bigTime(30000)
        << (bigIds(30951, 31000) << smallId(31) << bigIds(31001, 31149));
    QTest::newRow("catch-up after the small channel's post")
        << "catchup" << 0 << smallId(31) << bigTime(30000) << bigIds(31001, 31200);
    QTest::newRow("catch-up near the end")
        << "catchup" << 0 << bigId(49900) << bigTime(49000) << bigIds(49901, 49998);
    QTest::newRow("catch-up from before the first post")
        << "catchup" << 0 << QString() << kMoment - 1
        << (QStringList{bigId(0), smallId(0)} << bigIds(1, 198));
    QTest::newRow("catch-up from past the newest post")
        << "catchup" << 0 << QString() << bigTime(kBigPosts) << QStringList();
}

void TestChannelPostReads::firstReadsAreBounded()
{
    QFETCH(QString, kind);
    QFETCH(int, offset);
    QFETCH(QString, from);
    QFETCH(qint64, since);
    QFETCH(QStringList, expected);

    ServiceStore store(folder);
    QVERIFY2(store.open(), qPrintable(store.errorString()));
    const ChannelPosts posts(&store);
    const qint64 before = store.diskReads();
    const QJsonArray got = kind == QLatin1String("archive")
                               ? posts.page(kBig, offset, 50, from)
                               : posts.catchUp({kBig, kSmall}, since, from, kCatchUpPage);
    const qint64 reads = store.diskReads() - before;
    QCOMPARE(ServiceTestClient::messageIds(got), expected);
    QVERIFY2(reads <= kMostReads, qPrintable(QStringLiteral("%1 records read").arg(reads)));
}

// The time of a new post follows the channel's newest; finding it reads the
// newest post, not the channel.
void TestChannelPostReads::newPostAfterTheNewestIsBounded()
{
    ServiceStore store(folder);
    QVERIFY2(store.open(), qPrintable(store.errorString()));
    ChannelPosts posts(&store);
    const qint64 before = store.diskReads();
    QCOMPARE(posts.newestTime(kBig), bigTime(kBigPosts - 2));
    QVERIFY(posts.append(
        kBig,
        QJsonObject{{"MESSAGE_ID", "b-new"}, {"SEND_TIME_IN_GMT", double(bigTime(kBigPosts))}},
        false));
    QVERIFY2(store.diskReads() - before <= 10,
             qPrintable(QStringLiteral("%1 records read").arg(store.diskReads() - before)));
    QCOMPARE(posts.newestTime(kBig), bigTime(kBigPosts));
    QCOMPARE(ServiceTestClient::messageIds(posts.page(kBig, 0, 2, QString())),
             QStringList({"b-new", bigId(kBigPosts - 2)}));
    // Taken back, so the other cases meet the store as it was.
    QVERIFY(posts.remove(kBig, "b-new"));
    QCOMPARE(posts.newestTime(kBig), bigTime(kBigPosts - 2));
}

QTEST_GUILESS_MAIN(TestChannelPostReads)
#include "tst_channelpostreads.moc"
