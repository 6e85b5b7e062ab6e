// An own message stored as not sent (the sender's connection store would not
// open) with the partner's reply stored after it is no longer its
// conversation's newest message; started again with the store whole, the
// sender still sends it, once, whether it was stopped in order or killed.

#include "corematches.h"
#include "coreprocess.h"
#include "failfs.h"
#include "groupstack.h"
#include "prosodyserver.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace corematch;

namespace {

using Member = GroupStack::Member;

} // namespace

class TestUnsentAgain : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void unsentBehindAReplyGoesAfterARestart_data();
    void unsentBehindAReplyGoesAfterARestart();

private:
    QString failure(const QString& what) const { return stack.failure(what, {&a, &b}); }

    QTemporaryDir root;
    GroupStack stack;
    Member a, b;
};

void TestUnsentAgain::initTestCase()
{
    if (!ProsodyServer::isAvailable())
        QSKIP("prosody is not installed");
    QVERIFY(root.isValid());
    a = {"A", "989160000001", root.filePath("A"), {}};
    b = {"B", "989160000002", root.filePath("B"), {}};
    QString error;
    QVERIFY2(stack.start({a.phone, b.phone}, &error), qPrintable(error));
    for (Member* member : {&a, &b})
        QVERIFY2(stack.startCore(member), qPrintable(failure(member->name + " did not connect")));
    // The conversation exists on both sides.
    a.core->send(kCmdSendMessage, textMessage(b.phone, "hello"));
    QVERIFY2(b.core->waitFor(pairWithBody("hello"), 20000) >= 0,
             qPrintable(failure("B never got the first message")));
}

void TestUnsentAgain::cleanupTestCase()
{
    for (Member* member : {&a, &b}) {
        if (member->core)
            member->core->stop();
        member->core.reset();
    }
    stack.stop();
}

void TestUnsentAgain::unsentBehindAReplyGoesAfterARestart_data()
{
    QTest::addColumn<bool>("killed");
    QTest::newRow("stopped in order") << false;
    QTest::newRow("killed") << true;
}

void TestUnsentAgain::unsentBehindAReplyGoesAfterARestart()
{
    QFETCH(bool, killed);
    const QString tag = killed ? QStringLiteral("killed") : QStringLiteral("stopped");
    const QString unsent = QStringLiteral("unsent, %1").arg(tag);
    const QString reply = QStringLiteral("reply, %1").arg(tag);

    // A starts again with its connection store failing to open.
    QVERIFY(a.core->stop());
    const QString faultLog = root.filePath("faults " + tag);
    a.extra = FailFs(a.home)
                  .operations("open")
                  .error("EIO")
                  .matching(storeDigest("xmppManagerDBname"))
                  .logTo(faultLog)
                  .apply(QProcessEnvironment());
    QVERIFY2(stack.startCore(&a), qPrintable(failure("A did not start with the fault")));
    const int fromA = a.core->lineCount();
    const int fromB = b.core->lineCount();
    a.core->send(kCmdSendMessage, textMessage(b.phone, unsent));
    const int shown = a.core->waitFor(pairWithBody(unsent), 20000, fromA);
    QVERIFY2(shown >= 0, qPrintable(failure("A never showed its message")));
    QVERIFY2(QFile(faultLog).size() > 0, "the fault never struck: nothing was tested");

    // B's reply is stored after it: A's message is not the newest any more.
    b.core->send(kCmdSendMessage, textMessage(a.phone, reply));
    QVERIFY2(a.core->waitFor(pairWithBody(reply), 20000, fromA) > shown,
             qPrintable(failure("A never stored B's reply after its own message")));
    QCOMPARE(b.core->count(pairWithBody(unsent), fromB), 0);

    if (killed)
        a.core.reset(); // SIGKILL
    else
        QVERIFY(a.core->stop());
    a.extra = QProcessEnvironment();
    QVERIFY2(stack.startCore(&a), qPrintable(failure("A did not start again")));
    QVERIFY2(b.core->waitFor(pairWithBody(unsent), 30000, fromB) >= 0,
             qPrintable(failure("B never got the message A stored as not sent")));
    // Once: not again at a further start.
    QVERIFY(a.core->stop());
    QVERIFY2(stack.startCore(&a), qPrintable(failure("A did not start a third time")));
    QTest::qWait(3000);
    QCOMPARE(b.core->count(pairWithBody(unsent), fromB), 1);
}

QTEST_GUILESS_MAIN(TestUnsentAgain)
#include "tst_unsentagain.moc"
