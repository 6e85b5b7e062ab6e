// Power cuts under a receiving core and under a core in the first seconds
// after its sign-up (the preload library's model: the core dies at its n-th
// sync and its data folder is rolled back to what its syncs made durable).
// A peer sends one-to-one messages through a real prosody while the receiver
// is cut at points spread over its syncs, or killed plainly after a chosen
// delivery receipt: started again, the receiver holds every message whose
// receipt reached the sender, and every message reaches it once. A core cut
// during its first start after sign-up, or killed plainly at the same
// points, starts again and connects.
// QUORVEL_POWERCUT_POINTS (default 3) sets the cut points of each sweep
// (one more in the receiver's start).
// Mounts a tmpfs (inode numbers must not be reused under the model): needs
// root, skipped otherwise.

#include "corematches.h"
#include "coreprocess.h"
#include "groupstack.h"
#include "powercut.h"
#include "prosodyserver.h"
#include "smalldisk.h"

#include <QDir>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

using namespace corematch;

namespace {

using Member = GroupStack::Member;

const int kMessages = 8;
// At most this many rounds after sign-up (a cut and a kill at each point).
const int kSignUpRounds = 10;

QString signUpPhone(int round)
{
    return QStringLiteral("9891700001%1").arg(round, 2, 10, QLatin1Char('0'));
}

int cutPoints()
{
    bool ok = false;
    const int points = qEnvironmentVariableIntValue("QUORVEL_POWERCUT_POINTS", &ok);
    return ok && points > 0 ? points : 3;
}

} // namespace

class TestPowerCutArrivals : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void receiverKeepsWhatItAcknowledged();
    void coreStartsAgainAfterACutAtSignUp();

private:
    QString failure(const QString& what) const { return stack.failure(what, {&a, &b, &c}); }
    // One round: B (stopped) starts under the model, cut at its n-th sync
    // (0: never, B is killed plainly after `killAfter` receipts, or at the
    // end), while A sends; B starts again on what is left and must hold
    // every message A saw as delivered, and get every message once.
    void receiverRound(const QString& tag, int cutAtSync, int killAfter,
                       int* syncsAtStart = nullptr);

    QTemporaryDir root;
    SmallDisk disk;
    GroupStack stack;
    Member a, b, c;
    int rounds = 0;
};

void TestPowerCutArrivals::initTestCase()
{
    if (!ProsodyServer::isAvailable())
        QSKIP("prosody is not installed");
    QVERIFY(root.isValid());
    QString why;
    if (!disk.mount(root.filePath("disk"), "512m", &why))
        QSKIP(qPrintable(why));
    a = {"A", "989170000001", root.filePath("A"), {}};
    b = {"B", "989170000002", root.filePath("disk/B"), {}};
    c = {"C", signUpPhone(0), root.filePath("disk/C"), {}};
    // C signs up anew in each round, each time with a number of its own (the
    // service bounds the sign-ups of one number).
    QStringList accounts{a.phone, b.phone};
    for (int round = 0; round <= kSignUpRounds; ++round)
        accounts << signUpPhone(round);
    QString error;
    QVERIFY2(stack.start(accounts, &error), qPrintable(error));
    QVERIFY2(stack.startCores({&a, &b}, &error), qPrintable(error));
    a.core->send(kCmdSendMessage, textMessage(b.phone, "hello"));
    QVERIFY2(b.core->waitFor(pairWithBody("hello"), 20000) >= 0,
             qPrintable(failure("B never got the first message")));
    QVERIFY(b.core->stop());
}

void TestPowerCutArrivals::cleanupTestCase()
{
    for (Member* member : {&a, &b, &c}) {
        if (member->core)
            member->core->stop();
        member->core.reset();
    }
    stack.stop();
    disk.unmount();
}

void TestPowerCutArrivals::receiverRound(const QString& tag, int cutAtSync, int killAfter,
                                         int* syncsAtStart)
{
    const QString shadow = root.filePath("shadow B");
    QDir(shadow).removeRecursively();
    PowerCut cut(b.home, shadow);
    cut.killAt(cutAtSync);
    QVERIFY(cut.markDurable());
    b.extra = cutAtSync > 0 ? cut.apply(QProcessEnvironment()) : QProcessEnvironment();
    const bool started = stack.startCore(&b);
    if (syncsAtStart)
        *syncsAtStart = cut.syncCount();
    QVERIFY2(started || !b.core->isRunning(), qPrintable(failure("B did not start")));

    // A sends, each message stored and on its way at once.
    const int fromA = a.core->lineCount();
    QStringList bodies;
    QHash<QString, QString> idOf;
    for (int i = 1; i <= kMessages; ++i) {
        const QString body = QStringLiteral("%1 message %2").arg(tag).arg(i);
        bodies << body;
        a.core->send(kCmdSendMessage, textMessage(b.phone, body));
        const int at = a.core->waitFor(pairWithBody(body), 10000, fromA);
        QVERIFY2(at >= 0, qPrintable(failure("A did not store " + body)));
        idOf.insert(body, pairMessage(a.core->lines().at(at)).value("MESSAGE_ID").toString());
    }
    auto deliveredAtA = [&] {
        QSet<QString> delivered;
        for (const QString& body : qAsConst(bodies)) {
            if (a.core->count(stateChange(idOf.value(body), "delivered"), fromA) > 0)
                delivered.insert(body);
        }
        return delivered;
    };
    // Until the cut, the chosen receipt, or everything delivered.
    QElapsedTimer waited;
    waited.start();
    while (b.core->isRunning() && waited.elapsed() < 30000) {
        const int delivered = deliveredAtA().size();
        if (delivered == kMessages || (killAfter > 0 && delivered >= killAfter))
            break;
        QTest::qWait(20);
    }
    b.core.reset(); // SIGKILL, when the cut has not come
    // A receipt on its way when B died still counts: it left B.
    QTest::qWait(1000);
    const QSet<QString> acknowledged = deliveredAtA();
    if (cutAtSync > 0)
        QVERIFY2(cut.rollBack(), "B's folder could not be rolled back");

    b.extra = QProcessEnvironment();
    QVERIFY2(stack.startCore(&b), qPrintable(failure(tag + ": B did not start again")));
    const QStringList unsure = storedBodies(b.core.get(), kCmdGetChatMessages, 1, a.phone);
    for (const QString& body : acknowledged)
        QVERIFY2(unsure.contains(body),
                 qPrintable(failure(tag + ": B lost " + body + ", whose receipt A had")));
    // Everything else comes again from the server, once.
    QElapsedTimer all;
    all.start();
    QStringList held = unsure;
    while (all.elapsed() < 30000) {
        held = storedBodies(b.core.get(), kCmdGetChatMessages, 1, a.phone);
        bool complete = true;
        for (const QString& body : qAsConst(bodies))
            complete = complete && held.contains(body);
        if (complete)
            break;
        QTest::qWait(300);
    }
    for (const QString& body : qAsConst(bodies))
        QVERIFY2(
            held.count(body) == 1,
            qPrintable(failure(
                tag + QStringLiteral(": B holds %1 %2 times").arg(body).arg(held.count(body)))));
    QVERIFY(b.core->stop());
    qInfo("%s: %d of %d acknowledged before the end", qPrintable(tag), int(acknowledged.size()),
          kMessages);
}

void TestPowerCutArrivals::receiverKeepsWhatItAcknowledged()
{
    // A round without a cut counts B's syncs: those of its start, then those
    // while messages arrive; the cut points are spread over the latter, with
    // one in the start.
    int atStart = 0;
    receiverRound(QStringLiteral("counting"), 1 << 30, 0, &atStart);
    if (QTest::currentTestFailed())
        return;
    const int syncs = PowerCut(b.home, root.filePath("shadow B")).syncCount();
    QVERIFY2(syncs > atStart,
             qPrintable(QStringLiteral("%1 syncs, %2 at start").arg(syncs).arg(atStart)));
    QList<int> points{qMax(1, atStart / 2)};
    const int points_ = cutPoints();
    for (int i = 1; i <= points_; ++i)
        points << atStart + qMax(1, (syncs - atStart) * i / (points_ + 1));
    for (int at : qAsConst(points)) {
        receiverRound(QStringLiteral("cut %1 of %2").arg(at).arg(syncs), at, 0);
        if (QTest::currentTestFailed())
            return;
    }
    // Plain kills after the first, a middle and the last receipt.
    for (int after : {kMessages / 2, kMessages}) {
        receiverRound(QStringLiteral("killed after %1").arg(after), 0, after);
        if (QTest::currentTestFailed())
            return;
    }
    qInfo("%d cut points over %d syncs (%d at start), 2 kill points", int(points.size()), syncs,
          atStart);
}

void TestPowerCutArrivals::coreStartsAgainAfterACutAtSignUp()
{
    const QString shadow = root.filePath("shadow C");
    // A first start counts C's syncs from its sign-up until it is connected
    // and a moment later.
    int round = 0;
    // Killed at its cutAt-th sync; cut there (rolled back) unless plainly.
    auto fresh = [&](int cutAt, bool cutPower) {
        c.core.reset();
        c.phone = signUpPhone(round++);
        QDir(c.home).removeRecursively();
        QDir().mkpath(c.home);
        QDir(shadow).removeRecursively();
        PowerCut cut(c.home, shadow);
        cut.killAt(cutAt);
        cut.markDurable();
        c.extra = cut.apply(QProcessEnvironment());
        const bool connected = stack.startCore(&c);
        if (connected)
            QTest::qWait(1000);
        c.core.reset();
        if (cutPower)
            cut.rollBack();
        return connected;
    };
    QVERIFY2(fresh(1 << 30, true), qPrintable(failure("C never signed up")));
    const int syncs = PowerCut(c.home, shadow).syncCount();
    QVERIFY(syncs > 0);
    const int points = qMin(cutPoints(), kSignUpRounds / 2);
    // Each point cut, then the same point killed plainly.
    int cuts = 0;
    int kills = 0;
    for (int i = 1; i <= points; ++i) {
        const int at = qMax(1, syncs * i / (points + 1));
        for (bool cutPower : {true, false}) {
            fresh(at, cutPower);
            c.extra = QProcessEnvironment();
            QVERIFY2(stack.startCore(&c),
                     qPrintable(failure(QStringLiteral("C %1 at sync %2 of %3 after sign-up did "
                                                       "not start again")
                                            .arg(cutPower ? "cut" : "killed")
                                            .arg(at)
                                            .arg(syncs))));
            QVERIFY(c.core->stop());
            ++(cutPower ? cuts : kills);
        }
    }
    qInfo("%d cut points and %d kill points over %d syncs of the first start", cuts, kills, syncs);
}

QTEST_GUILESS_MAIN(TestPowerCutArrivals)
#include "tst_powercutarrivals.moc"
