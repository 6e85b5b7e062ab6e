// A sender whose data folder sits on a small tmpfs that is full writes
// one-to-one and group messages, each answered "not sent: no space", and is
// then ended with SIGTERM as a log-out or shutdown ends it. It ends as its own
// Quit does and says, before the end, which messages it could not store at
// all. Started again with space back, every message it did store arrives at
// the receiver once and in order, and none of those it said were lost.

#include "corematches.h"
#include "coreprocess.h"
#include "groupstack.h"
#include "prosodyserver.h"
#include "smalldisk.h"

#include <QFile>
#include <QJsonArray>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

using namespace corematch;

namespace {

const int kCmdGroupCreate = 51;
const int kCmdGroupAdded = 54;
const int kItems = 45;

using Member = GroupStack::Member;

} // namespace

class TestQuitFullDisk : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void heldMessagesSurviveSigtermOrAreToldLost();

private:
    QString failure(const QString& what) const { return stack.failure(what, {&a, &b}); }
    // The bodies with this prefix B announced as stored, in order.
    QStringList storedAtB(const QString& prefix) const;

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
    if (!small.mount(a.home, "20m", &why))
        QSKIP(qPrintable(why));
    QString error;
    QVERIFY2(stack.start({a.phone, b.phone}, &error), qPrintable(error));
    for (Member* member : {&a, &b})
        QVERIFY2(stack.startCore(member), qPrintable(failure(member->name + " did not connect")));
    a.core->send(kCmdGroupCreate, QJsonObject{{"info", QJsonObject{{"GroupName", "Quit"}}},
                                              {"members", QJsonArray{b.phone}}});
    const int created = a.core->waitFor(CoreProcess::answer(kCmdGroupCreate), 20000);
    QVERIFY2(created >= 0, qPrintable(failure("no group created")));
    groupId = a.core->lines().at(created).value("value").toString();
    for (Member* member : {&a, &b}) {
        QVERIFY2(member->core->waitFor(groupAnswer(kCmdGroupAdded, groupId), 20000) >= 0,
                 qPrintable(failure(member->name + " never got the group")));
        QVERIFY2(stack.waitInRoom(groupId, member->phone),
                 qPrintable(failure(member->name + " is not in the room")));
    }
    // Both conversations exist on both sides before the disk fills.
    a.core->send(kCmdSendMessage, textMessage(b.phone, "before"));
    stack.say(&a, groupId, "before, in the group");
    for (const QString& body : {"before", "before, in the group"})
        QVERIFY2(b.core->waitFor(pairWithBody(body), 20000) >= 0,
                 qPrintable(failure("B lacks " + QString(body))));
}

void TestQuitFullDisk::cleanupTestCase()
{
    for (Member* member : {&a, &b}) {
        if (member->core)
            member->core->stop();
        member->core.reset();
    }
    stack.stop();
    small.unmount();
}

QStringList TestQuitFullDisk::storedAtB(const QString& prefix) const
{
    QStringList bodies;
    for (const QJsonObject& line : b.core->lines()) {
        if (line.value("command").toInt() != kCmdMessagePairAdded)
            continue;
        const QString body = pairMessage(line).value("MESSAGE_BODY").toString();
        if (body.startsWith(prefix))
            bodies << body;
    }
    return bodies;
}

void TestQuitFullDisk::heldMessagesSurviveSigtermOrAreToldLost()
{
    QVERIFY(!groupId.isEmpty());
    // A little room is left, so that some messages are stored and then
    // wait, and the rest cannot be stored at all.
    const QString filler = a.home + QStringLiteral("/filler");
    const QString spare = a.home + QStringLiteral("/spare");
    {
        QFile file(spare);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(QByteArray(16 * 1024, 's')) == 16 * 1024);
    }
    QVERIFY(SmallDisk::fill(filler));
    QVERIFY(QFile::remove(spare));

    QStringList direct, group, all;
    const int fromA = a.core->lineCount();
    for (int i = 1; i <= kItems; ++i) {
        const QString body = QStringLiteral("item %1").arg(i, 2, 10, QLatin1Char('0'));
        all << body;
        if (i % 2) {
            direct << body;
            a.core->send(kCmdSendMessage, textMessage(b.phone, body));
        } else {
            group << body;
            stack.say(&a, groupId, body);
        }
    }
    // Each is shown at once, stored or not; its id by its body.
    QHash<QString, QString> bodyOf;
    for (const QString& body : qAsConst(all)) {
        const int shown = a.core->waitFor(pairWithBody(body), 20000, fromA);
        if (shown < 0)
            QFAIL(qPrintable(failure("A never showed " + body)));
        bodyOf.insert(pairMessage(a.core->lines().at(shown)).value("MESSAGE_ID").toString(), body);
    }
    QTest::qWait(3000);

    // The session ends: SIGTERM ends the sender as its own Quit does, and it
    // says first which messages could not be stored at all.
    const int beforeEnd = a.core->lineCount();
    if (!a.core->terminate() || a.core->waitFor(CoreProcess::event("stopped"), 1000, beforeEnd) < 0)
        QFAIL(qPrintable(failure("SIGTERM did not end A in order")));
    QSet<QString> lost;
    const int told = a.core->waitFor(CoreProcess::event("unstoredAtQuit"), 1000, beforeEnd);
    if (told >= 0) {
        for (const QJsonValue& id : a.core->lines().at(told).value("value").toArray()) {
            QVERIFY2(bodyOf.contains(id.toString()), "told of a message it never showed");
            lost.insert(bodyOf.value(id.toString()));
        }
    }
    qInfo("%d of %d messages could not be stored at all", int(lost.size()), kItems);
    if (lost.size() == kItems)
        QWARN("the disk took none of the messages: only the word about them is tested");

    // Space back, the sender starts again: everything it stored arrives once,
    // in the order written; nothing it said was lost arrives.
    QFile::remove(filler);
    a.core.reset();
    QVERIFY2(stack.startCore(&a), qPrintable(failure("A did not start again")));
    QStringList expectDirect, expectGroup;
    for (const QString& body : qAsConst(direct))
        if (!lost.contains(body))
            expectDirect << body;
    for (const QString& body : qAsConst(group))
        if (!lost.contains(body))
            expectGroup << body;
    QElapsedTimer waited;
    waited.start();
    while ((storedAtB("item ").size() < expectDirect.size() + expectGroup.size()) &&
           waited.elapsed() < 120000)
        QTest::qWait(200);
    QTest::qWait(2000);
    QStringList atB = storedAtB("item ");
    QStringList directAtB, groupAtB;
    for (const QString& body : qAsConst(atB))
        (direct.contains(body) ? directAtB : groupAtB) << body;
    if (directAtB != expectDirect || groupAtB != expectGroup)
        QFAIL(qPrintable(failure(QStringLiteral("at B: %1 | %2; expected %3 | %4")
                                     .arg(directAtB.join(','), groupAtB.join(','),
                                          expectDirect.join(','), expectGroup.join(',')))));
}

QTEST_GUILESS_MAIN(TestQuitFullDisk)
#include "tst_quitfulldisk.moc"
