// A sender whose data folder sits on a small tmpfs that is full writes
// one-to-one messages, group messages and channel posts, and is then ended
// with SIGTERM, as a log-out or shutdown ends it, or killed. Its reserve of
// space keeps what the person wrote: started again with space back, every
// item arrives once, in the order written, and none is told lost.

#include "channelposts.h"
#include "corematches.h"
#include "coreprocess.h"
#include "groupstack.h"
#include "localservice.h"
#include "prosodyserver.h"
#include "smalldisk.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

using namespace corematch;

namespace {

const int kCmdChannelCreate = 19;
const int kCmdChannelAdded = 24;
const int kItems = 45;
const QString kChannel = QStringLiteral("fullnews");

using Member = GroupStack::Member;

} // namespace

class TestQuitFullDisk : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void nothingWrittenOnAFullDiskIsLost_data();
    void nothingWrittenOnAFullDiskIsLost();

private:
    QString failure(const QString& what) const { return stack.failure(what, {&a, &b}); }
    // The bodies with this prefix B announced as stored, in order.
    QStringList storedAtB(const QString& prefix) const;
    // The channel's posts with this prefix the service keeps, in order.
    QStringList postsKept(const QString& prefix) const;

    QTemporaryDir root;
    GroupStack stack;
    Member a, b;
    QString groupId;
    SmallDisk small;
};

void TestQuitFullDisk::initTestCase()
{
    if (!ProsodyServer::isAvailable())
        QSKIP("prosody is not installed");
    QVERIFY(root.isValid());
    a = {"A", "989150000001", root.filePath("A"), {}};
    b = {"B", "989150000002", root.filePath("B"), {}};
    // The sender's whole data folder.
    QString why;
    // Room for the sender's stores and its reserve, and some to spare.
    if (!small.mount(a.home, "40m", &why))
        QSKIP(qPrintable(why));
    QString error;
    QVERIFY2(stack.start({a.phone, b.phone}, &error), qPrintable(error));
    QVERIFY2(stack.startCores({&a, &b}, &error), qPrintable(error));
    groupId = stack.createGroupAllIn(&a, "Quit", {&b}, &error);
    QVERIFY2(!groupId.isEmpty(), qPrintable(error));
    a.core->send(kCmdChannelCreate, ownChannel(kChannel, "Full news"));
    QVERIFY2(a.core->waitFor(answerWith(kCmdChannelAdded, "OWNER"), 20000) >= 0,
             qPrintable(failure("A did not create the channel")));
    // Both conversations exist on both sides before the disk fills.
    a.core->send(kCmdSendMessage, textMessage(b.phone, "before"));
    stack.say(&a, groupId, "before, in the group");
    for (const QString& body : {"before", "before, in the group"})
        QVERIFY2(b.core->waitFor(pairWithBody(body), 20000) >= 0,
                 qPrintable(failure("B lacks " + QString(body))));
}

void TestQuitFullDisk::cleanupTestCase()
{
    stack.stop({&a, &b});
    small.unmount();
}

QStringList TestQuitFullDisk::storedAtB(const QString& prefix) const
{
    return bodiesShown(*b.core, prefix);
}

QStringList TestQuitFullDisk::postsKept(const QString& prefix) const
{
    QStringList bodies;
    for (const QJsonValue& post : stack.service->channelPosts()->since(kChannel, 0)) {
        const QString body = post.toObject().value("MESSAGE_BODY").toString();
        if (body.startsWith(prefix))
            bodies << body;
    }
    return bodies;
}

void TestQuitFullDisk::nothingWrittenOnAFullDiskIsLost_data()
{
    QTest::addColumn<bool>("killed");
    QTest::newRow("SIGTERM") << false;
    QTest::newRow("SIGKILL") << true;
}

void TestQuitFullDisk::nothingWrittenOnAFullDiskIsLost()
{
    QFETCH(bool, killed);
    QVERIFY(!groupId.isEmpty());
    const QString tag = killed ? QStringLiteral("k") : QStringLiteral("t");
    const QString filler = a.home + QStringLiteral("/filler");
    QVERIFY(SmallDisk::fill(filler));

    QStringList direct, group, posts;
    const int fromA = a.core->lineCount();
    for (int i = 1; i <= kItems; ++i) {
        const QString body = QStringLiteral("%1 item %2").arg(tag).arg(i, 2, 10, QLatin1Char('0'));
        switch (i % 3) {
        case 0:
            direct << body;
            a.core->send(kCmdSendMessage, textMessage(b.phone, body));
            break;
        case 1:
            group << body;
            stack.say(&a, groupId, body);
            break;
        default:
            posts << body;
            a.core->send(kCmdSendMessage, channelPost(kChannel, body));
            break;
        }
    }
    // Each is shown at once; its id by its body.
    QHash<QString, QString> bodyOf;
    for (const QString& body : direct + group) {
        const int shown = a.core->waitFor(pairWithBody(body), 20000, fromA);
        if (shown < 0)
            QFAIL(qPrintable(failure("A never showed " + body)));
        bodyOf.insert(pairMessage(a.core->lines().at(shown)).value("MESSAGE_ID").toString(), body);
    }

    // The session ends at once, while items may still be on their way.
    const int beforeEnd = a.core->lineCount();
    if (killed) {
        a.core.reset(); // SIGKILL
    } else {
        if (!a.core->terminate() ||
            a.core->waitFor(CoreProcess::event("stopped"), 1000, beforeEnd) < 0)
            QFAIL(qPrintable(failure("SIGTERM did not end A in order")));
        const int told = a.core->waitFor(CoreProcess::event("unstoredAtQuit"), 1000, beforeEnd);
        if (told >= 0) {
            QStringList lost;
            for (const QJsonValue& id : a.core->lines().at(told).value("value").toArray())
                lost << bodyOf.value(id.toString(), id.toString());
            QFAIL(qPrintable(failure("A lost what the person wrote: " + lost.join(", "))));
        }
        a.core.reset();
    }

    // Space back, the sender starts again: every item arrives once, in the
    // order written.
    QFile::remove(filler);
    QVERIFY2(stack.startCore(&a), qPrintable(failure("A did not start again")));
    const QString prefix = tag + QStringLiteral(" item ");
    QElapsedTimer waited;
    waited.start();
    while ((storedAtB(prefix).size() < direct.size() + group.size() ||
            postsKept(prefix).size() < posts.size()) &&
           waited.elapsed() < 60000)
        QTest::qWait(200);
    QTest::qWait(1500);
    QStringList directAtB, groupAtB;
    for (const QString& body : storedAtB(prefix))
        (direct.contains(body) ? directAtB : groupAtB) << body;
    const QStringList kept = postsKept(prefix);
    if (directAtB != direct || groupAtB != group || kept != posts)
        QFAIL(qPrintable(failure(QStringLiteral("at B: %1 | %2; posts: %3; expected %4 | %5; %6")
                                     .arg(directAtB.join(','), groupAtB.join(','), kept.join(','),
                                          direct.join(','), group.join(','), posts.join(',')))));
}

QTEST_GUILESS_MAIN(TestQuitFullDisk)
#include "tst_quitfulldisk.moc"
