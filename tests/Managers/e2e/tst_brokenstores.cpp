// Cores whose stores cannot open for a reason other than a full disk (file
// operations made to fail by the preload library): a receiver whose store of
// one conversation will not open still takes every other conversation's
// messages at once, says which conversation cannot be opened, drops no
// stream for it, and takes the broken conversation's messages once its store
// opens; a sender whose connection store fails for a while sends what was
// written meanwhile as soon as the store opens, without a restart.

#include "corematches.h"
#include "coreprocess.h"
#include "failfs.h"
#include "groupstack.h"
#include "prosodyserver.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace corematch;

namespace {

const int kCmdStoreTrouble = 81;
const int kEach = 5;

using Member = GroupStack::Member;

CoreProcess::Match storeTrouble(const QString& kind, const QString& conversation)
{
    return [kind, conversation](const QJsonObject& line) {
        const QJsonObject value = line.value("value").toObject();
        return line.value("command").toInt() == kCmdStoreTrouble &&
               value.value("kind").toString() == kind &&
               value.value("conversation").toString() == conversation;
    };
}

// The folder of a member's named store.
QString storeFolder(const Member& member, const QString& name)
{
    return member.home + "/data/Quorvel/Quorvel Desktop/Data/" + storeDigest(name);
}

// Flips one byte in the middle of the payload of a record of the store's log:
// the last record holding marker, or else record number n. The log is read in
// 32 KiB blocks of records with 7-byte headers (length at bytes 4-5).
bool flipInLog(const QString& folder, int n, const QByteArray& marker = QByteArray())
{
    const QStringList logs = QDir(folder).entryList({"*.log"}, QDir::Files);
    if (logs.size() != 1)
        return false;
    QFile file(folder + "/" + logs.first());
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    const int block = 32768;
    int target = -1;
    int offset = 0;
    for (int i = 0; offset + 7 <= bytes.size(); ++i) {
        if (block - offset % block < 7) {
            offset += block - offset % block;
            continue;
        }
        const int length = uchar(bytes[offset + 4]) | (uchar(bytes[offset + 5]) << 8);
        if (length == 0)
            break;
        const QByteArray payload = bytes.mid(offset + 7, length);
        if (marker.isEmpty() ? i == n : payload.contains(marker))
            target = offset + 7 + length / 2;
        offset += 7 + length;
    }
    if (target < 0)
        return false;
    bytes[target] = char(bytes[target] ^ 0x5a);
    file.seek(0);
    return file.write(bytes) == bytes.size();
}

QJsonObject sendLine(const QString& to, const QString& body)
{
    return QJsonObject{{"command", kCmdSendMessage}, {"value", textMessage(to, body)}};
}

} // namespace

class TestBrokenStores : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void oneConversationThatCannotOpenHoldsOnlyItsOwn();
    void aConnectionStoreThatOpensLateStillSends_data();
    void aConnectionStoreThatOpensLateStillSends();
    void damageIsToldAndWhatIsReadableIsShown();
    void messagesKeptAsideSurviveARestart();

private:
    QString failure(const QString& what) const { return stack.failure(what, {&a, &b, &c, &d}); }
    // The ids of the member's stored messages with these bodies, in order.
    QStringList idsOf(Member* member, const QStringList& bodies, int from);
    // The bodies of a one-to-one conversation as the member's core pages it,
    // oldest first.
    QStringList history(Member* member, const QString& chatId);

    QTemporaryDir root;
    GroupStack stack;
    Member a, b, c, d;
};

void TestBrokenStores::initTestCase()
{
    if (!ProsodyServer::isAvailable())
        QSKIP("prosody is not installed");
    QVERIFY(root.isValid());
    a = {"A", "989150000001", root.filePath("A"), {}};
    b = {"B", "989150000002", root.filePath("B"), {}};
    c = {"C", "989150000003", root.filePath("C"), {}};
    d = {"D", "989150000004", root.filePath("D"), {}};
    QString error;
    QVERIFY2(stack.start({a.phone, b.phone, c.phone, d.phone}, &error), qPrintable(error));
    QVERIFY2(stack.startCores({&a, &c}, &error), qPrintable(error));
}

void TestBrokenStores::cleanupTestCase()
{
    stack.stop({&a, &b, &c, &d});
}

QStringList TestBrokenStores::idsOf(Member* member, const QStringList& bodies, int from)
{
    QStringList ids;
    for (const QString& body : bodies) {
        const int added = member->core->waitFor(pairWithBody(body), 20000, from);
        if (added < 0)
            return ids;
        ids << pairMessage(member->core->lines().at(added)).value("MESSAGE_ID").toString();
    }
    return ids;
}

void TestBrokenStores::oneConversationThatCannotOpenHoldsOnlyItsOwn()
{
    // B's store of its conversation with A cannot be opened while the switch
    // file exists.
    const QString brokenSwitch = root.filePath("conversation with A is broken");
    QFile(brokenSwitch).open(QIODevice::WriteOnly);
    const QString faultLog = root.filePath("B faults");
    b.extra = FailFs(b.home)
                  .operations("open")
                  .error("EIO")
                  .matching(storeDigest("Data/chat/" + a.phone))
                  .whileExists(brokenSwitch)
                  .logTo(faultLog)
                  .apply(QProcessEnvironment());
    QVERIFY2(stack.startCore(&b), qPrintable(failure("B did not connect")));
    const int fromB = b.core->lineCount();

    QStringList fromA, fromC;
    for (int i = 1; i <= kEach; ++i) {
        fromA << QStringLiteral("from A %1").arg(i);
        fromC << QStringLiteral("from C %1").arg(i);
    }
    const int fromALines = a.core->lineCount();
    for (int i = 0; i < kEach; ++i) {
        a.core->send(kCmdSendMessage, textMessage(b.phone, fromA.at(i)));
        c.core->send(kCmdSendMessage, textMessage(b.phone, fromC.at(i)));
    }
    // C's messages arrive within seconds, in order, as if nothing were wrong.
    QElapsedTimer waited;
    waited.start();
    int previous = fromB;
    for (const QString& body : qAsConst(fromC)) {
        const int added = b.core->waitFor(pairWithBody(body), 10000, fromB);
        QVERIFY2(added >= 0, qPrintable(failure("B did not take " + body)));
        QVERIFY2(added > previous, qPrintable(failure("B took C's messages out of order")));
        previous = added;
    }
    QVERIFY2(waited.elapsed() < 10000, qPrintable(failure("C's messages came late")));
    // B says which conversation cannot be opened, and A's messages wait.
    QVERIFY2(b.core->waitFor(storeTrouble("cannotOpen", a.phone), 10000, fromB) >= 0,
             qPrintable(failure("B never said that its conversation with A cannot open")));
    QVERIFY2(QFile(faultLog).size() > 0, "the fault never struck: nothing was tested");
    const QStringList sentByA = idsOf(&a, fromA, fromALines);
    QCOMPARE(sentByA.size(), kEach);
    QTest::qWait(4000);
    for (const QString& body : qAsConst(fromA))
        QCOMPARE(b.core->count(pairWithBody(body), fromB), 0);
    for (const QString& id : sentByA)
        QCOMPARE(a.core->count(stateChange(id, "delivered"), fromALines), 0);
    // No stream was dropped for A's messages: the connection stayed up.
    QVERIFY2(b.core->count(chatServerState(3), fromB) <= 1,
             qPrintable(failure("B's chat connection was rebuilt again and again")));

    // Mended: A's messages arrive, once, in order, and A hears they did.
    QFile::remove(brokenSwitch);
    previous = fromB;
    for (const QString& body : qAsConst(fromA)) {
        const int added = b.core->waitFor(pairWithBody(body), 60000, fromB);
        QVERIFY2(added >= 0, qPrintable(failure("B never took " + body)));
        QVERIFY2(added > previous, qPrintable(failure("B took A's messages out of order")));
        previous = added;
    }
    for (const QString& id : sentByA) {
        QVERIFY2(a.core->waitFor(stateChange(id, "delivered"), 20000, fromALines) >= 0,
                 qPrintable(failure("A never heard that " + id + " was delivered")));
    }
    for (const QString& body : fromA + fromC)
        QCOMPARE(b.core->count(pairWithBody(body), fromB), 1);
}

void TestBrokenStores::aConnectionStoreThatOpensLateStillSends_data()
{
    // How long the store fails (from the start, or until the switch file
    // goes), and how soon after the fault ends the sends must arrive.
    QTest::addColumn<bool>("bySwitch");
    QTest::addColumn<int>("failMs");
    QTest::addColumn<int>("arriveMs");
    QTest::newRow("for the first 8 s") << false << 8000 << 60000;
    // Long enough for the store's own back-off to reach half a minute.
    QTest::newRow("for 17 s: sent within seconds of the end") << true << 17000 << 5000;
}

void TestBrokenStores::aConnectionStoreThatOpensLateStillSends()
{
    // D signs up once, then starts again with its connection store failing
    // for a while, and sends at once.
    QFETCH(bool, bySwitch);
    QFETCH(int, failMs);
    QFETCH(int, arriveMs);
    if (!d.core)
        QVERIFY2(stack.startCore(&d), qPrintable(failure("D did not connect")));
    QVERIFY(d.core->stop());
    const QString faultLog = root.filePath(QStringLiteral("D faults %1").arg(failMs));
    const QString faultSwitch = root.filePath(QStringLiteral("D's store fails %1").arg(failMs));
    FailFs fault(d.home);
    fault.operations("open").error("EIO").matching(storeDigest("xmppManagerDBname"));
    if (bySwitch) {
        QFile(faultSwitch).open(QIODevice::WriteOnly);
        fault.whileExists(faultSwitch);
    } else {
        fault.forFirst(failMs);
    }
    d.extra = fault.logTo(faultLog).apply(QProcessEnvironment());
    const int fromA = a.core->lineCount();
    const QString first = QStringLiteral("late %1 1").arg(failMs);
    const QString second = QStringLiteral("late %1 2").arg(failMs);
    QElapsedTimer started;
    started.start();
    QVERIFY2(stack.startCore(&d, {sendLine(a.phone, first), sendLine(a.phone, second)}),
             qPrintable(failure("D did not connect again")));
    if (bySwitch) {
        QTest::qWait(int(qMax<qint64>(0, failMs - started.elapsed())));
        QCOMPARE(a.core->count(pairWithBody(first), fromA), 0);
        QFile::remove(faultSwitch);
    }
    QVERIFY2(QFile(faultLog).size() > 0, "the fault never struck: nothing was tested");
    // Both go out once the store opens, in order, without a restart.
    const int arrived = a.core->waitFor(pairWithBody(first), arriveMs, fromA);
    QVERIFY2(arrived >= 0, qPrintable(failure("A never got D's first message in time")));
    const int after = a.core->waitFor(pairWithBody(second), 20000, fromA);
    QVERIFY2(after > arrived, qPrintable(failure("A never got D's second message after it")));
    d.extra = QProcessEnvironment();
}

QStringList TestBrokenStores::history(Member* member, const QString& chatId)
{
    return storedBodies(member->core.get(), kCmdGetChatMessages, 1, chatId);
}

void TestBrokenStores::damageIsToldAndWhatIsReadableIsShown()
{
    // B holds A's and C's five messages from the first test. Stopped, its
    // files are damaged three ways at once, each a row here: the store, the
    // damage, the conversation the notice names ("" for the chat list), and
    // how many of the conversation's messages must still show.
    QVERIFY(b.core);
    QVERIFY(b.core->stop());
    b.extra = QProcessEnvironment();
    struct Row
    {
        const char* what;
        QString store;
        QString conversation;
        int atLeastShown;
    };
    const QList<Row> rows{
        {"one flipped byte in a conversation's log", "Data/chat/" + c.phone, c.phone, kEach - 1},
        {"a damaged MANIFEST", "Data/chat/" + a.phone, a.phone, kEach},
        {"one flipped byte in the chat list's store", "chatManagerDB", QString(), 0}};
    // A message of C's in the middle of its log.
    QVERIFY2(flipInLog(storeFolder(b, rows[0].store), 3), rows[0].what);
    QFile current(storeFolder(b, rows[1].store) + "/CURRENT");
    QVERIFY(current.open(QIODevice::WriteOnly | QIODevice::Truncate));
    current.write("MANIFEST-999999\n");
    current.close();
    // The newest record of the list of conversations.
    const QByteArray listKey =
        QCryptographicHash::hash("chatRecipientNumbers", QCryptographicHash::Sha512).toBase64();
    QVERIFY2(flipInLog(storeFolder(b, rows[2].store), -1, listKey), rows[2].what);

    // A fresh core: its lines start at 0.
    const int from = 0;
    QVERIFY2(stack.startCore(&b), qPrintable(failure("B did not start again")));
    // Nothing hides a conversation: both are listed, and what is readable shows.
    for (const Member* partner : {&a, &c}) {
        const QStringList shown = history(&b, partner->phone);
        const QString prefix = "from " + partner->name;
        const int count = shown.filter(QRegularExpression("^" + prefix + " \\d$")).size();
        const int least = partner == &a ? rows[1].atLeastShown : rows[0].atLeastShown;
        QVERIFY2(count >= least && count <= kEach,
                 qPrintable(failure(QString("B shows %1 of %2's messages: %3")
                                        .arg(count)
                                        .arg(partner->name, shown.join(", ")))));
    }
    // The person is told, once for each store, which conversation or part.
    for (const Row& row : rows) {
        const int told = b.core->waitFor(storeTrouble("repaired", row.conversation), 20000, from);
        QVERIFY2(told >= 0, qPrintable(failure(QString("B never told of ") + row.what)));
        QCOMPARE(b.core->count(storeTrouble("repaired", row.conversation), from), 1);
    }
    const int listed = b.core->waitFor(CoreProcess::answer(40), 20000, from);
    QVERIFY(listed >= 0);
    const QByteArray list =
        QJsonDocument(b.core->lines().at(listed).value("value").toArray()).toJson();
    for (const Member* partner : {&a, &c})
        QVERIFY2(list.contains(partner->phone.toUtf8()),
                 qPrintable(failure("the chat list lost " + partner->name)));
}

void TestBrokenStores::messagesKeptAsideSurviveARestart()
{
    // B's conversation with C cannot open while C writes; B stops before it
    // opens again, and starts with nothing broken: C's messages arrive.
    QVERIFY(b.core->stop());
    const QString brokenSwitch = root.filePath("conversation with C is broken");
    QFile(brokenSwitch).open(QIODevice::WriteOnly);
    b.extra = FailFs(b.home)
                  .operations("open")
                  .error("EIO")
                  .matching(storeDigest("Data/chat/" + c.phone))
                  .whileExists(brokenSwitch)
                  .apply(QProcessEnvironment());
    QVERIFY2(stack.startCore(&b), qPrintable(failure("B did not start with C broken")));
    const QStringList bodies{"aside 1", "aside 2", "aside 3"};
    const int fromC = c.core->lineCount();
    for (const QString& body : bodies)
        c.core->send(kCmdSendMessage, textMessage(b.phone, body));
    const QStringList ids = idsOf(&c, bodies, fromC);
    QCOMPARE(ids.size(), bodies.size());
    for (const QString& id : ids) {
        QVERIFY2(c.core->waitFor(stateChange(id, "sent"), 20000, fromC) >= 0,
                 qPrintable(failure("C did not send " + id)));
    }
    QVERIFY2(b.core->waitFor(storeTrouble("cannotOpen", c.phone), 20000) >= 0,
             qPrintable(failure("B never said that its conversation with C cannot open")));
    QTest::qWait(2000);
    for (const QString& body : bodies)
        QCOMPARE(b.core->count(pairWithBody(body)), 0);
    QVERIFY(b.core->stop());

    QFile::remove(brokenSwitch);
    b.extra = QProcessEnvironment();
    QVERIFY2(stack.startCore(&b), qPrintable(failure("B did not start again")));
    int previous = -1;
    for (const QString& body : bodies) {
        const int added = b.core->waitFor(pairWithBody(body), 30000);
        QVERIFY2(added > previous, qPrintable(failure("B never took " + body + " in order")));
        previous = added;
    }
    for (const QString& id : ids) {
        QVERIFY2(c.core->waitFor(stateChange(id, "delivered"), 20000, fromC) >= 0,
                 qPrintable(failure("C never heard that " + id + " was delivered")));
    }
    const QStringList shown = history(&b, c.phone);
    for (const QString& body : bodies)
        QCOMPARE(shown.count(body), 1);
}

QTEST_GUILESS_MAIN(TestBrokenStores)
#include "tst_brokenstores.moc"
