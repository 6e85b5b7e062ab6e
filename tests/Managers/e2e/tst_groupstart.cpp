// Many private groups, each with messages said while a member's program was
// stopped: when it starts again every missed message of every group reaches
// it once, a group whose store cannot be opened holds none of the others
// back, and that group's messages come once its store opens again.

#include "corematches.h"
#include "coreprocess.h"
#include "failfs.h"
#include "groupstack.h"
#include "localgroups.h"
#include "localservice.h"
#include "prosodyserver.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

using namespace corematch;

namespace {

const int kCmdGroupCreate = 51;
const int kCmdGroupAdded = 54;
const int kGroups = 40;
const int kEach = 3;

using Member = GroupStack::Member;

QString text(const QString& groupId, int k)
{
    return QStringLiteral("missed %1 in %2").arg(k).arg(groupId);
}

} // namespace

class TestGroupStart : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyMissedMessageOfEveryGroupArrivesOnce();

private:
    QString failure(const QString& what) const { return stack.failure(what, {&a, &b}); }
    // Waits until the core announced every missed message of the groups,
    // each once; the first group's name on failure.
    QString missing(Member* member, const QStringList& groups, int from) const;

    QTemporaryDir root;
    GroupStack stack;
    Member a, b;
};

void TestGroupStart::initTestCase()
{
    if (!ProsodyServer::isAvailable())
        QSKIP("prosody is not installed");
    QVERIFY(root.isValid());
    a = {"A", "989140000001", root.filePath("A"), {}};
    b = {"B", "989140000002", root.filePath("B"), {}};
    QString error;
    QVERIFY2(stack.start({a.phone, b.phone}, &error), qPrintable(error));
}

void TestGroupStart::cleanupTestCase()
{
    for (Member* member : {&a, &b}) {
        if (member->core)
            member->core->stop();
        member->core.reset();
    }
    stack.stop();
}

QString TestGroupStart::missing(Member* member, const QStringList& groups, int from) const
{
    for (const QString& id : groups) {
        for (int k = 1; k <= kEach; ++k) {
            if (member->core->waitFor(pairWithBody(text(id, k)), 30000, from) < 0)
                return text(id, k);
        }
    }
    // Anything announced twice would come soon after the first.
    QTest::qWait(1500);
    for (const QString& id : groups) {
        for (int k = 1; k <= kEach; ++k) {
            if (member->core->count(pairWithBody(text(id, k)), from) != 1)
                return text(id, k) + QStringLiteral(" more than once");
        }
    }
    return QString();
}

void TestGroupStart::everyMissedMessageOfEveryGroupArrivesOnce()
{
    for (Member* member : {&a, &b})
        QVERIFY2(stack.startCore(member), qPrintable(failure(member->name + " did not connect")));
    for (int i = 0; i < kGroups; ++i) {
        a.core->send(kCmdGroupCreate,
                     QJsonObject{{"info", QJsonObject{{"GroupName", QStringLiteral("G%1").arg(i)}}},
                                 {"members", QJsonArray{b.phone}}});
    }
    QStringList groups;
    for (int at = 0; groups.size() < kGroups; ++at) {
        at = a.core->waitFor(CoreProcess::answer(kCmdGroupCreate), 60000, at);
        QVERIFY2(at >= 0,
                 qPrintable(failure(QStringLiteral("%1 groups created").arg(groups.size()))));
        groups << a.core->lines().at(at).value("value").toString();
    }
    for (const QString& id : qAsConst(groups)) {
        for (Member* member : {&a, &b}) {
            QVERIFY2(member->core->waitFor(groupAnswer(kCmdGroupAdded, id), 30000) >= 0,
                     qPrintable(failure(member->name + " never got " + id)));
            QVERIFY2(stack.waitInRoom(id, member->phone),
                     qPrintable(failure(member->name + " is not in " + id)));
        }
    }

    // B away; A says kEach messages in every group.
    QVERIFY(b.core->stop());
    for (int k = 1; k <= kEach; ++k) {
        for (const QString& id : qAsConst(groups))
            stack.say(&a, id, text(id, k));
    }
    LocalGroups* record = LocalGroups::of(*stack.service);
    const auto allKept = [&] {
        for (const QString& id : qAsConst(groups)) {
            if (record->messagesBefore(id, QString(), 50).size() < kEach)
                return false;
        }
        return true;
    };
    QElapsedTimer waited;
    waited.start();
    while (!allKept() && waited.elapsed() < 60000)
        QTest::qWait(100);
    if (!allKept()) {
        int kept = 0;
        for (const QString& id : qAsConst(groups))
            kept += record->messagesBefore(id, QString(), 50).size();
        QFAIL(qPrintable(failure(QStringLiteral("the service kept %1").arg(kept))));
    }

    // B starts with the first group's store refusing to open.
    const QString broken = groups.first();
    const QStringList others = groups.mid(1);
    b.extra = FailFs(b.home)
                  .operations("open")
                  .error("EIO")
                  .matching(storeDigest("Data/chat/" + broken))
                  .apply(QProcessEnvironment());
    QVERIFY2(stack.startCore(&b), qPrintable(failure("B did not come back")));
    const QString lacking = missing(&b, others, 0);
    QVERIFY2(lacking.isEmpty(), qPrintable(failure("B lacks " + lacking)));
    for (int k = 1; k <= kEach; ++k)
        QVERIFY(b.core->count(pairWithBody(text(broken, k))) <= 1);

    // The store opens again: the broken group's messages come then, and
    // what was stored is not announced again.
    QVERIFY(b.core->stop());
    b.extra = QProcessEnvironment();
    QVERIFY2(stack.startCore(&b), qPrintable(failure("B did not start again")));
    const QString late = missing(&b, {broken}, 0);
    QVERIFY2(late.isEmpty(), qPrintable(failure("the group that could not be stored: " + late)));
    for (const QString& id : others) {
        for (int k = 1; k <= kEach; ++k)
            QCOMPARE(b.core->count(pairWithBody(text(id, k))), 0);
    }
}

QTEST_GUILESS_MAIN(TestGroupStart)
#include "tst_groupstart.moc"
