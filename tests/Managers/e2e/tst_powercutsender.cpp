// Power cuts under a sending core with texts waiting for the chat server
// (the preload library's model: the core dies at its n-th sync and its data
// folder is rolled back to what its syncs made durable), and plain kills.
// The sender writes a quick run of texts, which queue behind the one in
// flight; it is cut at points spread over its syncs, or killed after a
// chosen text is shown. Started again, every text it showed as written is in
// its history, and each reaches the peer once.
// QUORVEL_POWERCUT_POINTS (default 4) sets the cut points.
// Mounts a tmpfs (inode numbers must not be reused under the model): needs
// root, skipped otherwise.

#include "corematches.h"
#include "coreprocess.h"
#include "groupstack.h"
#include "powercut.h"
#include "prosodyserver.h"
#include "smalldisk.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace corematch;

namespace {

using Member = GroupStack::Member;

const int kTexts = 8;

} // namespace

class TestPowerCutSender : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void shownTextsSurviveAndArriveOnce();

private:
    QString failure(const QString& what) const { return stack.failure(what, {&a, &b}); }
    // One round: A (stopped) starts under the model, cut at its n-th sync
    // (0: never, A is killed plainly once `killAfter` texts are shown, or at
    // the end) while it writes its texts.
    void senderRound(const QString& tag, int cutAtSync, int killAfter, int* syncsAtStart = nullptr);

    QTemporaryDir root;
    SmallDisk disk;
    GroupStack stack;
    Member a, b;
};

void TestPowerCutSender::initTestCase()
{
    if (!ProsodyServer::isAvailable())
        QSKIP("prosody is not installed");
    QVERIFY(root.isValid());
    QString why;
    if (!disk.mount(root.filePath("disk"), "512m", &why))
        QSKIP(qPrintable(why));
    a = {"A", "989180000001", root.filePath("disk/A"), {}};
    b = {"B", "989180000002", root.filePath("B"), {}};
    QString error;
    QVERIFY2(stack.start({a.phone, b.phone}, &error), qPrintable(error));
    QVERIFY2(stack.startCores({&a, &b}, &error), qPrintable(error));
    a.core->send(kCmdSendMessage, textMessage(b.phone, "hello"));
    QVERIFY2(b.core->waitFor(pairWithBody("hello"), 20000) >= 0,
             qPrintable(failure("B never got the first message")));
    QVERIFY(a.core->stop());
}

void TestPowerCutSender::cleanupTestCase()
{
    for (Member* member : {&a, &b}) {
        if (member->core)
            member->core->stop();
        member->core.reset();
    }
    stack.stop();
    disk.unmount();
}

void TestPowerCutSender::senderRound(const QString& tag, int cutAtSync, int killAfter,
                                     int* syncsAtStart)
{
    const QString shadow = root.filePath("shadow A");
    QDir(shadow).removeRecursively();
    PowerCut cut(a.home, shadow);
    cut.killAt(cutAtSync);
    QVERIFY(cut.markDurable());
    a.extra = cutAtSync > 0 ? cut.apply(QProcessEnvironment()) : QProcessEnvironment();
    const bool started = stack.startCore(&a);
    if (syncsAtStart)
        *syncsAtStart = cut.syncCount();
    QVERIFY2(started || !a.core->isRunning(), qPrintable(failure("A did not start")));

    const int fromA = a.core->lineCount();
    const int fromB = b.core->lineCount();
    QStringList bodies;
    for (int i = 1; i <= kTexts; ++i)
        bodies << QStringLiteral("%1 text %2").arg(tag).arg(i);
    if (a.core->isRunning()) {
        for (const QString& body : qAsConst(bodies))
            a.core->send(kCmdSendMessage, textMessage(b.phone, body));
    }
    auto shownAtA = [&] {
        QStringList shown;
        for (const QString& body : qAsConst(bodies)) {
            if (a.core->count(pairWithBody(body), fromA) > 0)
                shown << body;
        }
        return shown;
    };
    // Until the cut, the chosen text shown, or everything at B.
    QElapsedTimer waited;
    waited.start();
    while (a.core->isRunning() && waited.elapsed() < 30000) {
        if (killAfter > 0 && shownAtA().size() >= killAfter)
            break;
        if (bodiesShown(*b.core, tag + " text").size() == kTexts)
            break;
        QTest::qWait(20);
    }
    const QStringList shown = shownAtA();
    a.core.reset(); // SIGKILL, when the cut has not come
    if (cutAtSync > 0)
        QVERIFY2(cut.rollBack(), "A's folder could not be rolled back");

    a.extra = QProcessEnvironment();
    QVERIFY2(stack.startCore(&a), qPrintable(failure(tag + ": A did not start again")));
    const QStringList history = storedBodies(a.core.get(), kCmdGetChatMessages, 1, b.phone);
    for (const QString& body : shown)
        QVERIFY2(history.contains(body),
                 qPrintable(failure(tag + ": A lost " + body + ", which it had shown")));
    // Each shown text reaches B, once.
    QElapsedTimer all;
    all.start();
    auto arrived = [&] {
        for (const QString& body : shown) {
            if (b.core->count(pairWithBody(body), fromB) == 0)
                return false;
        }
        return true;
    };
    while (!arrived() && all.elapsed() < 30000)
        QTest::qWait(100);
    QTest::qWait(1500);
    for (const QString& body : shown)
        QVERIFY2(b.core->count(pairWithBody(body), fromB) == 1,
                 qPrintable(failure(tag + QStringLiteral(": B got %1 %2 times")
                                              .arg(body)
                                              .arg(b.core->count(pairWithBody(body), fromB)))));
    QVERIFY(a.core->stop());
    qInfo("%s: %d of %d shown before the end", qPrintable(tag), int(shown.size()), kTexts);
}

void TestPowerCutSender::shownTextsSurviveAndArriveOnce()
{
    int atStart = 0;
    senderRound(QStringLiteral("counting"), 1 << 30, 0, &atStart);
    if (QTest::currentTestFailed())
        return;
    const int syncs = PowerCut(a.home, root.filePath("shadow A")).syncCount();
    QVERIFY2(syncs > atStart,
             qPrintable(QStringLiteral("%1 syncs, %2 at start").arg(syncs).arg(atStart)));
    bool ok = false;
    int count = qEnvironmentVariableIntValue("QUORVEL_POWERCUT_POINTS", &ok);
    count = ok && count > 0 ? count : 4;
    QList<int> points;
    for (int i = 1; i <= count; ++i)
        points << atStart + qMax(1, (syncs - atStart) * i / (count + 1));
    for (int at : qAsConst(points)) {
        senderRound(QStringLiteral("cut %1 of %2").arg(at).arg(syncs), at, 0);
        if (QTest::currentTestFailed())
            return;
    }
    for (int after : {kTexts / 2, kTexts}) {
        senderRound(QStringLiteral("killed after %1").arg(after), 0, after);
        if (QTest::currentTestFailed())
            return;
    }
    qInfo("%d cut points over %d syncs (%d at start), 2 kill points", int(points.size()), syncs,
          atStart);
}

QTEST_GUILESS_MAIN(TestPowerCutSender)
#include "tst_powercutsender.moc"
