// Peers with raw chat clients of their own send a member's core the largest
// stanzas the chat server lets through: a message of 200,000 apostrophes and
// a room presence whose status holds as many (the server writes each one as
// "&apos;", six times its size). A plain text sent after each arrives within
// seconds, the core's connection drops at most once, and after the core
// restarts the server hands nothing of it out again.

#include "corematches.h"
#include "coreprocess.h"
#include "groupstack.h"
#include "prosodyserver.h"
#include "rawclient.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

using namespace corematch;

namespace {

const int kCmdGroupCreate = 51;
const int kCmdGroupAdded = 54;
const int kConnected = 3;
const int kApostrophes = 200000;

using Member = GroupStack::Member;

QJsonObject textFields()
{
    return QJsonObject{{"MAJOR_TYPE", "SIMPLE_CHAT"}, {"MINOR_TYPE", "TEXT"}};
}

// Whether any offline store of the chat server holds a message with the text.
bool storedOffline(const QString& dataPath, const QString& text)
{
    QDirIterator files(dataPath, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (!path.contains(QLatin1String("offline")))
            continue;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text.toUtf8()))
            return true;
    }
    return false;
}

} // namespace

class TestHostileStanzas : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void largestStanzasLeaveTheStreamGoing_data();
    void largestStanzasLeaveTheStreamGoing();

private:
    QString failure(const QString& what) const { return stack.failure(what, {&a}); }
    QString address(const QString& user) const { return stack.prosody->jid(user); }
    QString roomJid(const QString& id) const { return id + "@" + stack.prosody->mucDomain(); }
    // Times the core came (back) on the chat server since line `from`.
    int connections(int from) const { return a.core->count(chatServerState(kConnected), from); }

    QTemporaryDir root;
    GroupStack stack;
    Member a;
    const QString b = QStringLiteral("989150000002");
    const QString eve = QStringLiteral("989150000009");
    QString groupId;
};

void TestHostileStanzas::initTestCase()
{
    if (!ProsodyServer::isAvailable())
        QSKIP("prosody is not installed");
    QVERIFY(root.isValid());
    a = {"A", "989150000001", root.filePath("A"), {}};
    QString error;
    QVERIFY2(stack.start({a.phone, b, eve}, &error), qPrintable(error));
    QVERIFY2(stack.startCore(&a), qPrintable(failure("A did not connect")));
    QVERIFY(stack.addServiceAccount(b));
    const int from = a.core->lineCount();
    a.core->send(kCmdGroupCreate, QJsonObject{{"info", QJsonObject{{"GroupName", "Wide"}}},
                                              {"members", QJsonArray{b}}});
    const int created = a.core->waitFor(CoreProcess::answer(kCmdGroupCreate), 20000, from);
    QVERIFY2(created >= 0, qPrintable(failure("no group")));
    groupId = a.core->lines().at(created).value("value").toString();
    QVERIFY2(a.core->waitFor(groupAnswer(kCmdGroupAdded, groupId), 20000, from) >= 0,
             qPrintable(failure("the group was not added")));
    QVERIFY2(stack.waitInRoom(groupId, a.phone), qPrintable(failure("A is not in the room")));
}

void TestHostileStanzas::cleanupTestCase()
{
    if (a.core)
        a.core->stop();
    a.core.reset();
    stack.stop();
}

void TestHostileStanzas::largestStanzasLeaveTheStreamGoing_data()
{
    QTest::addColumn<bool>("roomPresence");
    QTest::newRow("message") << false;
    QTest::newRow("room presence status") << true;
}

void TestHostileStanzas::largestStanzasLeaveTheStreamGoing()
{
    QFETCH(bool, roomPresence);
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    const QString apostrophes(kApostrophes, QLatin1Char('\''));
    RawClient stranger(stack.clientConfiguration(eve, "raw"));
    QVERIFY(stranger.isConnected());
    std::unique_ptr<RawClient> member;
    if (roomPresence) {
        member = std::make_unique<RawClient>(stack.clientConfiguration(b, "raw"));
        QVERIFY(member->isConnected());
        QVERIFY(member->enter(roomJid(groupId), address(b)));
    }

    // The plain text takes the large stanza's way, after it.
    const int from = a.core->lineCount();
    const QString plain = QStringLiteral("plain after the ") + tag;
    if (roomPresence) {
        member->setRoomStatus(apostrophes);
        member->send(roomJid(groupId), QXmppMessage::GroupChat, plain,
                     {{"MAJOR_TYPE", "GROUP_CHAT"}, {"MINOR_TYPE", "TEXT"}});
    } else {
        stranger.send(address(a.phone), QXmppMessage::Chat, apostrophes, textFields());
        stranger.send(address(a.phone), QXmppMessage::Chat, plain, textFields());
    }
    QElapsedTimer clock;
    clock.start();
    QVERIFY2(a.core->waitFor(pairWithBody(plain), 10000, from) >= 0,
             qPrintable(failure("the plain text did not arrive")));
    qInfo("%s: the plain text came after %lld ms", qPrintable(tag), clock.elapsed());
    // The large message is taken whole (a presence shows nowhere).
    if (!roomPresence)
        QCOMPARE(a.core->count(pairWithBody(apostrophes), from), 1);
    // Nothing more comes of it meanwhile.
    QTest::qWait(2000);
    QVERIFY2(connections(from) <= 1, qPrintable(failure("the connection dropped again and again")));

    // Stopped in order and started again: the server kept nothing of it for
    // the core, and hands nothing of it out again.
    QVERIFY(a.core->stop());
    QVERIFY2(!storedOffline(stack.prosody->folder(), apostrophes.left(1000)),
             "the server kept the large message to hand out again");
    QVERIFY2(stack.startCore(&a), qPrintable(failure("A did not connect again")));
    const int restarted = a.core->lineCount();
    const QString again = QStringLiteral("plain after the restart, ") + tag;
    stranger.send(address(a.phone), QXmppMessage::Chat, again, textFields());
    QVERIFY2(a.core->waitFor(pairWithBody(again), 10000) >= 0,
             qPrintable(failure("the text after the restart did not arrive")));
    QTest::qWait(2000);
    QCOMPARE(a.core->count(pairWithBody(apostrophes), restarted), 0);
    QVERIFY2(connections(restarted) <= 1,
             qPrintable(failure("the connection dropped again after the restart")));
    if (member)
        member->leave();
}

QTEST_MAIN(TestHostileStanzas)
#include "tst_hostilestanzas.moc"
