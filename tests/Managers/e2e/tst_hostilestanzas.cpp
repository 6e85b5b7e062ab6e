// Peers with raw chat clients of their own send a member's core the largest
// stanzas the chat server lets through: a message of 200,000 apostrophes and
// a room presence whose status holds as many (the server writes each one as
// "&apos;", six times its size), and a message nested deeper than the core
// takes (the server sets no bound on nesting), and a room message with a name
// the server reads and QXmpp's parser refuses. A plain text sent after each
// arrives within seconds, the core's connection drops at most once, and
// after the core restarts the server hands nothing of it out again.

#include "corematches.h"
#include "coreprocess.h"
#include "groupstack.h"
#include "prosodyserver.h"
#include "rawclient.h"

#include "streamscanner.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QXmppElement.h>
#include <QXmppOutgoingClient.h>
#include <QtTest>

using namespace corematch;

namespace {

const int kCmdGroupCreate = 51;
const int kCmdGroupAdded = 54;
const int kConnected = 3;
const int kApostrophes = 200000;

using Member = GroupStack::Member;

// A message whose extra element holds elements inside each other, levels
// deep in all, the innermost with the text.
QXmppMessage nestedMessage(const QString& to, int levels, const QString& text)
{
    QXmppElement inner;
    inner.setTagName(QStringLiteral("level"));
    inner.setValue(text);
    for (int i = 1; i < levels; ++i) {
        QXmppElement outer;
        outer.setTagName(QStringLiteral("level"));
        outer.appendChild(inner);
        inner = outer;
    }
    inner.setAttribute(QStringLiteral("xmlns"), QStringLiteral("urn:example:deep"));
    QXmppMessage message;
    message.setTo(to);
    message.setType(QXmppMessage::Chat);
    message.setBody(text);
    message.setExtensions({inner});
    return message;
}

// A room message with an element whose name has a middle dot.
QXmppMessage oddNameMessage(const QString& room, const QString& text)
{
    QXmppElement odd;
    odd.setTagName(QStringLiteral("x\u00b7y"));
    odd.setAttribute(QStringLiteral("xmlns"), QStringLiteral("urn:example:odd"));
    QXmppMessage message;
    message.setTo(room);
    message.setType(QXmppMessage::GroupChat);
    message.setBody(text);
    message.setExtensions({odd});
    return message;
}

// A room message of many attributes (the parser compares each with every one
// before it), written as raw bytes.
QByteArray manyAttributesMessage(const QString& room, const QString& text, int count)
{
    QByteArray attributes;
    for (int i = 0; i < count; ++i)
        attributes += " a" + QByteArray::number(i) + "=''";
    return "<message type='groupchat' to='" + room.toUtf8() + "'" + attributes + "><body>" +
           text.toUtf8() + "</body></message>";
}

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
    QByteArray coreLog() const
    {
        QFile file(a.home + QStringLiteral("/home/core.log"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // When the core's log first names the text (its lines begin with the
    // time); invalid when it does not name it.
    QDateTime coreTimeOf(const QString& text) const
    {
        const QList<QByteArray> lines = coreLog().split('\n');
        for (const QByteArray& line : lines) {
            if (line.contains(text.toUtf8()))
                return QDateTime::fromString(QString::fromLatin1(line.left(23)),
                                             QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
        }
        return QDateTime();
    }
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
    // The core's log, to see what it skipped.
    a.extra.insert("QUORVEL_CORE_LOG", "1");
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
    // The look into the server's offline store sees what it keeps: a text
    // for B, who is not signed in.
    RawClient stranger(stack.clientConfiguration(eve, "raw"));
    QVERIFY(stranger.isConnected());
    stranger.send(address(b), QXmppMessage::Chat, "kept for B", textFields());
    QTRY_VERIFY_WITH_TIMEOUT(storedOffline(stack.prosody->folder(), "kept for B"), 10000);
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
    QTest::addColumn<QString>("kind");
    QTest::newRow("message") << "message";
    QTest::newRow("room presence status") << "presence";
    QTest::newRow("message nested too deep") << "nested";
    // A middle dot goes on a name in XML: the server reads and relays it,
    // QXmpp's parser refuses it.
    QTest::newRow("room message with a name the parser refuses") << "name";
    // The server relays it and the room keeps it to replay.
    QTest::newRow("room message with 20000 attributes") << "attributes";
}

void TestHostileStanzas::largestStanzasLeaveTheStreamGoing()
{
    QFETCH(QString, kind);
    const bool roomPresence = kind == QLatin1String("presence");
    const bool manyAttributes = kind == QLatin1String("attributes");
    const bool inRoom = roomPresence || kind == QLatin1String("name") || manyAttributes;
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    const QString apostrophes(kApostrophes, QLatin1Char('\''));
    const QString deep = QStringLiteral("deep down");
    const QString oddName = QStringLiteral("odd name inside");
    const QString many = QStringLiteral("many attributes inside");
    const QByteArray manySkipped = "was skipped (more than 64 attributes on one element)";
    RawClient stranger(stack.clientConfiguration(eve, "raw"));
    QVERIFY(stranger.isConnected());
    std::unique_ptr<RawClient> member;
    if (inRoom) {
        member = std::make_unique<RawClient>(stack.clientConfiguration(b, "raw"));
        QVERIFY(member->isConnected());
        QVERIFY(member->enter(roomJid(groupId), address(b)));
    }

    // The plain text takes the large stanza's way, after it.
    const int from = a.core->lineCount();
    const QDateTime sent = QDateTime::currentDateTime();
    const QString plain = QStringLiteral("plain after the ") + tag;
    if (inRoom) {
        if (roomPresence)
            member->setRoomStatus(apostrophes);
        else if (manyAttributes)
            member->client.findChild<QXmppOutgoingClient*>()->sendData(
                manyAttributesMessage(roomJid(groupId), many, 20000));
        else
            member->client.sendPacket(oddNameMessage(roomJid(groupId), oddName));
        member->send(roomJid(groupId), QXmppMessage::GroupChat, plain,
                     {{"MAJOR_TYPE", "GROUP_CHAT"}, {"MINOR_TYPE", "TEXT"}});
    } else {
        if (kind == QLatin1String("nested"))
            stranger.client.sendPacket(
                nestedMessage(address(a.phone), StreamScanner::maxDepth + 10, deep));
        else
            stranger.send(address(a.phone), QXmppMessage::Chat, apostrophes, textFields());
        stranger.send(address(a.phone), QXmppMessage::Chat, plain, textFields());
    }
    // The test's own clients (the room keeper among them) read a large room
    // presence too, and slowly: where the core's log tells when the core had
    // the text, that time counts.
    QElapsedTimer clock;
    clock.start();
    QVERIFY2(a.core->waitFor(pairWithBody(plain), 30000, from) >= 0,
             qPrintable(failure("the plain text did not arrive")));
    const QDateTime logged = coreTimeOf(plain);
    const qint64 took = logged.isValid() ? sent.msecsTo(logged) : clock.elapsed();
    qInfo("%s: the core had the plain text after %lld ms", qPrintable(tag), took);
    QVERIFY2(took >= 0 && took < 5000, qPrintable(failure("the plain text came late")));
    if (kind == QLatin1String("nested"))
        QTRY_VERIFY2_WITH_TIMEOUT(
            coreLog().contains("was skipped (elements nested deeper than 256)"),
            qPrintable(failure("the core did not skip the message")), 10000);
    if (kind == QLatin1String("name"))
        QTRY_VERIFY2_WITH_TIMEOUT(
            coreLog().contains("was skipped (a name the stream's parser cannot read)"),
            qPrintable(failure("the core did not skip the message")), 10000);
    // The large message, relayed with each apostrophe as six bytes, is more
    // than any reader keeps of one message: skipped once and told, like the
    // one nested too deep (a presence shows nowhere).
    if (kind == QLatin1String("message"))
        QTRY_VERIFY2_WITH_TIMEOUT(
            coreLog().contains("was skipped (more than 1 MiB in one message)"),
            qPrintable(failure("the core did not skip the message")), 10000);
    QCOMPARE(a.core->count(pairWithBody(apostrophes), from), 0);
    QCOMPARE(a.core->count(pairWithBody(deep), from), 0);
    QCOMPARE(a.core->count(pairWithBody(oddName), from), 0);
    QCOMPARE(a.core->count(pairWithBody(many), from), 0);
    // Nothing more comes of it meanwhile.
    QTest::qWait(2000);
    QVERIFY2(connections(from) <= 1, qPrintable(failure("the connection dropped again and again")));

    // Stopped in order and started again: the server kept nothing of it for
    // the core, and hands nothing of it out again.
    QVERIFY(a.core->stop());
    // The core's log is whole once it stopped.
    const QByteArray logBefore = coreLog();
    if (manyAttributes)
        QVERIFY2(logBefore.count(manySkipped) == 1,
                 qPrintable(failure("the core did not skip the message")));
    QVERIFY2(!storedOffline(stack.prosody->folder(), apostrophes.left(1000)) &&
                 !storedOffline(stack.prosody->folder(), deep),
             "the server kept the message to hand out again");
    QVERIFY2(stack.startCore(&a), qPrintable(failure("A did not connect again")));
    int restarted = a.core->lineCount();
    const QString again = QStringLiteral("plain after the restart, ") + tag;
    stranger.send(address(a.phone), QXmppMessage::Chat, again, textFields());
    QVERIFY2(a.core->waitFor(pairWithBody(again), 10000) >= 0,
             qPrintable(failure("the text after the restart did not arrive")));
    QTest::qWait(2000);
    QCOMPARE(a.core->count(pairWithBody(apostrophes), restarted), 0);
    QCOMPARE(a.core->count(pairWithBody(deep), restarted), 0);
    QCOMPARE(a.core->count(pairWithBody(oddName), restarted), 0);
    QCOMPARE(a.core->count(pairWithBody(many), restarted), 0);
    if (manyAttributes) {
        // The room replays what was said since the last complete catch-up,
        // this stanza among it: skipped again, never taken, and the room's
        // next message comes after it.
        QVERIFY2(stack.waitInRoom(groupId, a.phone),
                 qPrintable(failure("A is not back in the room")));
        const QString next = QStringLiteral("in the room after the restart, ") + tag;
        member->send(roomJid(groupId), QXmppMessage::GroupChat, next,
                     {{"MAJOR_TYPE", "GROUP_CHAT"}, {"MINOR_TYPE", "TEXT"}});
        QVERIFY2(a.core->waitFor(pairWithBody(next), 20000, restarted) >= 0,
                 qPrintable(failure("the room's next message did not arrive")));
        QCOMPARE(a.core->count(pairWithBody(many), restarted), 0);
        QVERIFY(a.core->stop());
        const QByteArray log = coreLog();
        const QByteArray since = log.startsWith(logBefore) ? log.mid(logBefore.size()) : log;
        QVERIFY2(since.count(manySkipped) >= 1,
                 qPrintable(failure("the replayed message was not skipped")));
        QVERIFY2(stack.startCore(&a), qPrintable(failure("A did not connect again")));
        QVERIFY2(stack.waitInRoom(groupId, a.phone),
                 qPrintable(failure("A is not back in the room")));
        restarted = a.core->lineCount();
    }
    QVERIFY2(connections(restarted) <= 1,
             qPrintable(failure("the connection dropped again after the restart")));
    if (member)
        member->leave();
}

QTEST_MAIN(TestHostileStanzas)
#include "tst_hostilestanzas.moc"
