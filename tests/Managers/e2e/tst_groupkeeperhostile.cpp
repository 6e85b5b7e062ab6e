// A member of a group with a chat client of its own sends its room whatever
// the chat server lets through, or tries to (stanzas as large as allowed,
// names and references the server's parser and ours judge differently,
// unknown children nested deep, a flood): the service's room keeper skips
// what it cannot take and records every later message of every group, which
// the service's catch-up then serves to a member whose program was away.

#include "chatsessionguard.h"
#include "corematches.h"
#include "coreprocess.h"
#include "grouproomkeeper.h"
#include "groupstack.h"
#include "localgroups.h"
#include "localservice.h"
#include "prosodyserver.h"
#include "rawclient.h"
#include "stanzasieve.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QUuid>
#include <QXmppIq.h>
#include <QXmppMucManager.h>
#include <QXmppOutgoingClient.h>
#include <QtTest>

#include <memory>

using namespace corematch;

namespace {

const int kCmdGroupAdded = 54;

using Member = GroupStack::Member;

// A room message of ours around the given inner XML, with attributes added
// to the message itself; %ROOM%, %ID% and %TEXT% are filled in when sent.
QByteArray roomMessage(const QByteArray& inner, const QByteArray& attributes = QByteArray())
{
    return "<message type='groupchat' to='%ROOM%' id='%ID%'" + attributes +
           "><body>%TEXT%</body><body xml:lang='MAJOR_TYPE'>GROUP_CHAT</body>"
           "<body xml:lang='MINOR_TYPE'>TEXT</body>" +
           inner + "</message>";
}

QByteArray repeated(const QByteArray& part, int times)
{
    QByteArray all;
    all.reserve(part.size() * times);
    for (int i = 0; i < times; ++i)
        all += part;
    return all;
}

QByteArray numbered(const char* pattern, int times)
{
    QByteArray all;
    for (int i = 0; i < times; ++i)
        all += QByteArray(pattern).replace("%N", QByteArray::number(i));
    return all;
}

} // namespace

class TestGroupKeeperHostile : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void keeperRecordsEveryLaterMessage_data();
    void keeperRecordsEveryLaterMessage();
    void keeperCutOffCatchesUpOnce();
    void keeperSkipsATextRelayedManyTimesItsSize();

private:
    QString failure(const QString& what) const { return stack.failure(what, {&a, &c}); }
    QString roomJid(const QString& id) const { return id + "@" + stack.prosody->mucDomain(); }
    QString createGroup(const QString& name, const QStringList& members)
    {
        return stack.createGroup(&a, name, members);
    }
    // How many messages of the group the service recorded with that body.
    int recorded(const QString& groupId, const QString& body) const;
    // Waits (up to 20 s) until each body is recorded in its group once.
    QString waitRecordedOnce(const QList<QPair<QString, QString>>& said) const;
    // C's program starts, gets each body through the service's catch-up and
    // stops again.
    QString catchUpReaches(const QStringList& bodies);
    static void sendRaw(RawClient* client, const QByteArray& data);

    QTemporaryDir root;
    GroupStack stack;
    // A speaks, C's program is started only to catch up, B is the member
    // with a chat client of its own.
    Member a, c;
    const QString b = QStringLiteral("989140000002");
    QString groupId;
    QString otherId;
    int round = 0;
};

void TestGroupKeeperHostile::initTestCase()
{
    if (!ProsodyServer::isAvailable())
        QSKIP("prosody is not installed");
    QVERIFY(root.isValid());
    a = {"A", "989140000001", root.filePath("A"), {}};
    c = {"C", "989140000003", root.filePath("C"), {}};
    QString error;
    QVERIFY2(stack.start({a.phone, b, c.phone}, &error), qPrintable(error));
    QVERIFY2(stack.startCores({&a, &c}, &error), qPrintable(error));
    QVERIFY(stack.addServiceAccount(b));
    groupId = createGroup("Open house", {b, c.phone});
    QVERIFY(!groupId.isEmpty());
    // A group B is not in: the keeper records it from the same stream.
    otherId = createGroup("Quiet room", {c.phone});
    QVERIFY(!otherId.isEmpty());
    for (const QString& id : {groupId, otherId}) {
        QVERIFY2(c.core->waitFor(groupAnswer(kCmdGroupAdded, id), 20000) >= 0,
                 qPrintable(failure("C never got a group")));
        QVERIFY2(stack.waitInRoom(id, c.phone), qPrintable(failure("C is not in a room")));
    }
    QVERIFY(c.core->stop());
    c.core.reset();
}

void TestGroupKeeperHostile::cleanupTestCase()
{
    stack.stop({&a, &c});
}

int TestGroupKeeperHostile::recorded(const QString& id, const QString& body) const
{
    const QByteArray wanted = "<body>" + body.toUtf8() + "</body>";
    int found = 0;
    for (const QString& stanza : LocalGroups::of(*stack.service)->messagesSince(a.phone, {id}, 0))
        found += stanza.toUtf8().count(wanted);
    return found;
}

QString TestGroupKeeperHostile::waitRecordedOnce(const QList<QPair<QString, QString>>& said) const
{
    QElapsedTimer timer;
    timer.start();
    for (const auto& entry : said) {
        while (recorded(entry.first, entry.second) == 0 && timer.elapsed() < 20000)
            QTest::qWait(50);
        const int times = recorded(entry.first, entry.second);
        if (times != 1)
            return QStringLiteral("\"%1\" recorded %2 times").arg(entry.second).arg(times);
    }
    return QString();
}

QString TestGroupKeeperHostile::catchUpReaches(const QStringList& bodies)
{
    if (!stack.startCore(&c))
        return failure("C did not start");
    QString missing;
    for (const QString& body : bodies) {
        if (c.core->waitFor(pairWithBody(body), 20000) < 0) {
            missing = failure("C's program never got \"" + body + "\"");
            break;
        }
    }
    c.core->stop();
    c.core.reset();
    return missing;
}

void TestGroupKeeperHostile::sendRaw(RawClient* client, const QByteArray& data)
{
    client->client.findChild<QXmppOutgoingClient*>()->sendData(data);
}

void TestGroupKeeperHostile::keeperRecordsEveryLaterMessage_data()
{
    QTest::addColumn<QByteArray>("stanza");
    QTest::addColumn<int>("times");
    // Whether the member's message itself must be recorded (the chat
    // server refuses some, the keeper leaves out what it cannot take).
    QTest::addColumn<bool>("kept");
    // Sizes about the chat server's limit on a stanza (256 KiB).
    QTest::newRow("large body") << roomMessage("<body xml:lang='NOTE'>" +
                                               QByteArray(200 * 1024, 'x') + "</body>")
                                << 1 << true;
    QTest::newRow("over the server's limit")
        << roomMessage("<body xml:lang='NOTE'>" + QByteArray(400 * 1024, 'x') + "</body>") << 1
        << false;
    // Names the chat server's parser takes and others may not.
    QTest::newRow("middle dot in an element name") << roomMessage("<a\xC2\xB7"
                                                                  "b xmlns='urn:odd'/>")
                                                   << 1 << false;
    QTest::newRow("middle dot in an attribute name") << roomMessage(QByteArray(), " a\xC2\xB7"
                                                                                  "b='1'")
                                                     << 1 << false;
    QTest::newRow("ano teleia in a name") << roomMessage("<a\xCE\x87"
                                                         "b xmlns='urn:odd'/>")
                                          << 1 << false;
    QTest::newRow("extender first in a name") << roomMessage("<\xE3\x80\x85"
                                                             "b xmlns='urn:odd'/>")
                                              << 1 << false;
    QTest::newRow("combining mark in a name") << roomMessage("<a\xCC\x80"
                                                             "b xmlns='urn:odd'/>")
                                              << 1 << true;
    QTest::newRow("letter beyond the first plane in a name") << roomMessage("<a\xF0\x90\x90\x80"
                                                                            "b xmlns='urn:odd'/>")
                                                             << 1 << false;
    QTest::newRow("digit first in a name") << roomMessage("<1b xmlns='urn:odd'/>") << 1 << false;
    QTest::newRow("undeclared prefix") << roomMessage("<p:b/>") << 1 << false;
    QTest::newRow("same attribute twice")
        << roomMessage("<b xmlns='urn:odd' k='1' k='2'/>") << 1 << false;
    // Characters and references.
    QTest::newRow("control character") << roomMessage("<body xml:lang='NOTE'>a\x01"
                                                      "b</body>")
                                       << 1 << false;
    QTest::newRow("reference to nothing")
        << roomMessage("<body xml:lang='NOTE'>&#0;</body>") << 1 << false;
    QTest::newRow("reference to a control character")
        << roomMessage("<body xml:lang='NOTE'>&#x1B;</body>") << 1 << false;
    QTest::newRow("reference to a surrogate")
        << roomMessage("<body xml:lang='NOTE'>&#xD800;</body>") << 1 << false;
    QTest::newRow("reference beyond Unicode")
        << roomMessage("<body xml:lang='NOTE'>&#x110000;</body>") << 1 << false;
    QTest::newRow("reference to a non-character")
        << roomMessage("<body xml:lang='NOTE'>&#xFFFE;</body>") << 1 << false;
    QTest::newRow("reference beyond the first plane")
        << roomMessage("<body xml:lang='NOTE'>&#x1F600;&#x10FFFF;</body>") << 1 << true;
    QTest::newRow("reference with many digits")
        << roomMessage("<body xml:lang='NOTE'>&#00000000000000000065;</body>") << 1 << true;
    QTest::newRow("unknown entity")
        << roomMessage("<body xml:lang='NOTE'>&nbsp;</body>") << 1 << false;
    QTest::newRow("bare ampersand")
        << roomMessage("<body xml:lang='NOTE'>a & b</body>") << 1 << false;
    QTest::newRow("lone surrogate bytes")
        << roomMessage("<body xml:lang='NOTE'>\xED\xA0\x80</body>") << 1 << false;
    QTest::newRow("overlong encoding")
        << roomMessage("<body xml:lang='NOTE'>\xC0\xAF</body>") << 1 << false;
    // Odd children and forms.
    QTest::newRow("unknown children")
        << roomMessage("<wrap xmlns='urn:odd'><item a='1'>t<sub/></item><item/></wrap>"
                       "<x xmlns='jabber:x:data' type='form'><field var='v' type='odd'>"
                       "<value>1</value></field></x>"
                       "<x xmlns='http://jabber.org/protocol/muc#user'><item/><status/></x>")
        << 1 << true;
    QTest::newRow("comment and data section")
        << roomMessage("<!-- c --><body xml:lang='NOTE'><![CDATA[<x>&]]></body>") << 1 << false;
    QTest::newRow("processing instruction") << roomMessage("<?odd thing?>") << 1 << false;
    QTest::newRow("deep nesting") << roomMessage("<d xmlns='urn:odd'>" + repeated("<d>", 30000) +
                                                 repeated("</d>", 30000) + "</d>")
                                  << 1 << false;
    // The parser checks each attribute of an element against those before
    // it: the service stood still for seconds (half a minute at 20,000).
    QTest::newRow("many attributes")
        << roomMessage("<b xmlns='urn:odd'" + numbered(" a%N='1'", 6000) + "/>") << 1 << false;
    QTest::newRow("many bodies") << roomMessage(numbered("<body xml:lang='K%N'>v</body>", 8000))
                                 << 1 << false;
    QTest::newRow("many unknown children")
        << roomMessage("<w xmlns='urn:odd'>" + repeated("<i/>", 50000) + "</w>") << 1 << true;
    QTest::newRow("delayed stamp of its own")
        << roomMessage("<delay xmlns='urn:xmpp:delay' stamp='2001-01-01T00:00:00Z'/>") << 1 << true;
    QTest::newRow("flood") << roomMessage(QByteArray()) << 400 << true;
    QTest::newRow("flood of large messages")
        << roomMessage("<body xml:lang='NOTE'>" + QByteArray(100 * 1024, 'y') + "</body>") << 60
        << true;
}

void TestGroupKeeperHostile::keeperRecordsEveryLaterMessage()
{
    QFETCH(QByteArray, stanza);
    QFETCH(int, times);
    QFETCH(bool, kept);
    ++round;
    const QString oddText = QStringLiteral("odd %1").arg(round);
    {
        // B's client is its own for the row: the chat server may close it.
        RawClient hostile(stack.clientConfiguration(b, "raw"));
        QVERIFY(hostile.isConnected());
        QVERIFY2(hostile.enter(roomJid(groupId), stack.prosody->jid(b)), "B did not enter");
        QByteArray all;
        for (int i = 0; i < times; ++i) {
            all += QByteArray(stanza)
                       .replace("%ROOM%", roomJid(groupId).toUtf8())
                       .replace("%ID%", QUuid::createUuid().toByteArray(QUuid::WithoutBraces))
                       .replace("%TEXT%", oddText.toUtf8());
        }
        sendRaw(&hostile, all);
        // The chat server has handled it all (or closed B's stream) once it
        // answers a ping sent after it.
        bool answered = false;
        QObject::connect(&hostile.client, &QXmppClient::iqReceived,
                         [&answered](const QXmppIq& iq) { answered |= iq.id() == "row-done"; });
        sendRaw(&hostile, "<iq type='get' id='row-done'><ping xmlns='urn:xmpp:ping'/></iq>");
        QElapsedTimer timer;
        timer.start();
        while (hostile.isConnected() && !answered && timer.elapsed() < 30000)
            QTest::qWait(20);
        QVERIFY2(answered || !hostile.isConnected(), "the chat server never took B's stanzas");
    }
    const QString here = QStringLiteral("after the odd stanza %1").arg(round);
    const QString there = QStringLiteral("elsewhere after the odd stanza %1").arg(round);
    stack.say(&a, groupId, here);
    stack.say(&a, otherId, there);
    const QString missed = waitRecordedOnce({{groupId, here}, {otherId, there}});
    QVERIFY2(missed.isEmpty(), qPrintable(missed));
    if (kept && times == 1)
        QCOMPARE(recorded(groupId, oddText), 1);
    if (times > 1) {
        // Every message of the flood is recorded, once.
        QElapsedTimer timer;
        timer.start();
        while (recorded(groupId, oddText) < times && timer.elapsed() < 20000)
            QTest::qWait(100);
        QCOMPARE(recorded(groupId, oddText), times);
    }
    const QString caughtUp = catchUpReaches({here, there});
    QVERIFY2(caughtUp.isEmpty(), qPrintable(caughtUp));
}

void TestGroupKeeperHostile::keeperCutOffCatchesUpOnce()
{
    // B says something without an id (the chat server relays it so), then
    // the keeper's stream is cut, as the sieve cuts a broken one, while A
    // speaks.
    RawClient member(stack.clientConfiguration(b, "raw"));
    QVERIFY(member.isConnected());
    QVERIFY2(member.enter(roomJid(groupId), stack.prosody->jid(b)), "B did not enter");
    sendRaw(&member, QByteArray(roomMessage(QByteArray()))
                         .replace(" id='%ID%'", "")
                         .replace("%ROOM%", roomJid(groupId).toUtf8())
                         .replace("%TEXT%", "without an id"));
    QString missed = waitRecordedOnce({{groupId, "without an id"}});
    QVERIFY2(missed.isEmpty(), qPrintable(missed));
    const int sessions = stack.keeper->session()->sessions();
    QSslSocket* socket = stack.keeper->session()->stanzaSieve()->parent()->findChild<QSslSocket*>();
    QVERIFY(socket);
    socket->abort();
    stack.say(&a, groupId, "while the keeper was away");
    stack.say(&a, otherId, "elsewhere while the keeper was away");
    QElapsedTimer timer;
    timer.start();
    while (stack.keeper->session()->sessions() == sessions && timer.elapsed() < 20000)
        QTest::qWait(50);
    QVERIFY2(stack.keeper->session()->sessions() > sessions, "the keeper did not come back");
    missed = waitRecordedOnce(
        {{groupId, "while the keeper was away"}, {otherId, "elsewhere while the keeper was away"}});
    QVERIFY2(missed.isEmpty(), qPrintable(missed));
    // The archive is read again from before B's message: kept once all the
    // same, as are the messages of the rows before.
    QTest::qWait(1000);
    QCOMPARE(recorded(groupId, "without an id"), 1);
    for (int row = 1; row <= round; ++row)
        QCOMPARE(recorded(groupId, QStringLiteral("after the odd stanza %1").arg(row)), 1);
    const QString caughtUp = catchUpReaches({"while the keeper was away", "without an id"});
    QVERIFY2(caughtUp.isEmpty(), qPrintable(caughtUp));
}

void TestGroupKeeperHostile::keeperSkipsATextRelayedManyTimesItsSize()
{
    // Apostrophes the chat server takes as they are and relays escaped, six
    // bytes each: over a megabyte for a text the server took, more than a
    // message the program writes may come back as. The keeper skips it within
    // the same bounds the program reads its stream with, logs it once and
    // stays on its stream: no new session meets it again in the room's
    // history, and the texts after it are recorded once.
    const int sessions = stack.keeper->session()->sessions();
    const int skippedBefore = stack.keeper->session()->stanzaSieve()->skipped();
    const QString apostrophes(200000, QLatin1Char('\''));
    {
        RawClient member(stack.clientConfiguration(b, "raw"));
        QVERIFY(member.isConnected());
        QVERIFY2(member.enter(roomJid(groupId), stack.prosody->jid(b)), "B did not enter");
        sendRaw(&member, QByteArray(roomMessage(QByteArray()))
                             .replace("%ROOM%", roomJid(groupId).toUtf8())
                             .replace("%ID%", "apostrophes")
                             .replace("%TEXT%", apostrophes.toUtf8()));
        bool answered = false;
        QObject::connect(&member.client, &QXmppClient::iqReceived,
                         [&answered](const QXmppIq& iq) { answered |= iq.id() == "said"; });
        sendRaw(&member, "<iq type='get' id='said'><ping xmlns='urn:xmpp:ping'/></iq>");
        QElapsedTimer timer;
        timer.start();
        while (member.isConnected() && !answered && timer.elapsed() < 30000)
            QTest::qWait(20);
        QVERIFY2(answered, "the chat server did not take B's text");
    }
    const QStringList after = {"first after the apostrophes", "second after the apostrophes",
                               "third after the apostrophes"};
    for (const QString& text : after)
        stack.say(&a, groupId, text);
    const QString missed =
        waitRecordedOnce({{groupId, after.at(0)}, {groupId, after.at(1)}, {groupId, after.at(2)}});
    QVERIFY2(missed.isEmpty(), qPrintable(missed));
    // A while longer: a keeper that dropped its stream for the text would
    // have entered the room again and met it in its history by now.
    QTest::qWait(3000);
    QCOMPARE(stack.keeper->session()->sessions(), sessions);
    QCOMPARE(stack.keeper->session()->stanzaSieve()->skipped(), skippedBefore + 1);
    QCOMPARE(recorded(groupId, apostrophes), 0);
    for (const QString& text : after)
        QCOMPARE(recorded(groupId, text), 1);
}

QTEST_GUILESS_MAIN(TestGroupKeeperHostile)
#include "tst_groupkeeperhostile.moc"
