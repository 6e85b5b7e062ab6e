// Kills and restarts under load: three cores, the standalone local service and
// its chat server, each killed with SIGKILL at seeded moments while the
// members talk in a group and the owner posts to a channel the others follow.
// At the end every member's group history and every follower's channel
// history holds every message once, each sender's in the order sent. Two
// plans: every kind of kill, and only the servers (the chat server, the
// service, the one right after the other, or the chat server while the
// service stalls) while every member stays online and talks through each
// outage, so that what a member missed must reach it without a restart of
// its own.
//
// QUORVEL_KILL_SEED (default 1) and QUORVEL_KILL_ROUNDS (default two kills of
// each kind of the plan) choose the run; the README gives the command for
// longer runs over more seeds. A failed run keeps its folder (the service's
// and the chat server's logs, and each core's with QUORVEL_CORE_LOG set) and
// names it.

#include "chatserver.h"
#include "corematches.h"
#include "coreprocess.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <signal.h>

using namespace corematch;

namespace {

const QString kCode = QStringLiteral("86420");
const QString kChannel = QStringLiteral("killnews");
const int kCmdChannelCreate = 19;
const int kCmdChannelJoin = 22;
const int kCmdChannelAdded = 24;
const int kCmdGetChannelMessages = 25;
const int kCmdGroupCreate = 51;
const int kCmdGroupAdded = 54;
const int kCmdGetGroupMessages = 67;

enum Kill
{
    KillCoreA,
    KillCoreB,
    KillCoreC,
    KillChatServer,
    KillService,
    // The chat server, then the service a moment later: members come back
    // to rooms whose keeper is still away or still reading the archive.
    KillBothServers,
    // The chat server, then the service stalls (stopped, not killed) once it
    // has started the chat server again: members come back to rooms whose
    // keeper is away, and their questions wait for the service, which
    // answers them the moment it goes on, before its keeper is back.
    KillChatServerServiceStalls,
    KindsOfKill
};

struct Member
{
    QString name;
    QString phone;
    std::unique_ptr<CoreProcess> core;
};

CoreProcess::Match answerHolding(int command, const QString& text)
{
    return [=](const QJsonObject& line) {
        return line.value("command").toInt() == command &&
               QJsonDocument(QJsonObject{{"v", line.value("value")}})
                   .toJson()
                   .contains(text.toUtf8());
    };
}

int envNumber(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

} // namespace

class TestKillRestart : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup() { anyFailed = anyFailed || QTest::currentTestFailed(); }
    void nothingLostUnderSeededKills_data();
    void nothingLostUnderSeededKills();

private:
    bool startService();
    bool startCore(Member* member);
    bool setUp();
    // Each running member says one group message and the owner posts once,
    // their bodies named by the round.
    void speak(const QString& round);
    void kill(Kill kind, int round);
    // The pid of the chat server killed.
    qint64 killChatServer();
    qint64 chatServerPid() const;
    // The chat servers running on the stack's configuration.
    QList<qint64> chatServers() const;
    // In a plan that talks through outages, every member says something
    // while the server just killed is away.
    void speakWhileAway(int round, const char* mark);
    // The bodies of the conversation's history as the member's core holds it
    // (an empty list with ok false when no answer came).
    QStringList history(Member* member, int command, const QString& chatId, bool* ok);
    QString check(Member* member, int command, const QString& chatId,
                  const QList<QPair<QString, QString>>& said);
    // Notes what the member's core confirmed it stored (its own messages).
    void collectStored(const Member* member);
    QList<QPair<QString, QString>> storedOnly(const QList<QPair<QString, QString>>& said) const;
    QString failure(const QString& what) const;

    QTemporaryDir root;
    QProcess service;
    QString serviceLog;
    QHash<QString, QString> clientEnv;
    Member a{"A", "491700000031", {}};
    Member b{"B", "491700000032", {}};
    Member c{"C", "491700000033", {}};
    QString groupId;
    QRandomGenerator random;
    int seed = 1;
    // What was said: (sender, body), in the order sent.
    QList<QPair<QString, QString>> groupSaid;
    QList<QPair<QString, QString>> channelSaid;
    QStringList kills;
    // Tells the bodies of one plan from those of the others.
    QString planTag;
    bool talkThroughOutages = false;
    // Bodies their senders' cores stored: a message typed into a core killed
    // before it stored it was never said.
    QSet<QString> stored;
    bool anyFailed = false;
};

QString TestKillRestart::failure(const QString& what) const
{
    QString text = what + QStringLiteral("\nkills: ") + kills.join(", ");
    for (const Member* member : {&a, &b, &c}) {
        if (member->core)
            text += QLatin1Char('\n') + member->core->tail(8);
    }
    QFile log(serviceLog);
    if (log.open(QIODevice::ReadOnly))
        text += QStringLiteral("\nservice: ") + QString::fromUtf8(log.readAll().right(2000));
    return text;
}

bool TestKillRestart::startService()
{
    return startLocalService(&service, QStringLiteral(QUORVEL_LOCALSERVICE),
                             root.filePath(QStringLiteral("stack")), serviceLog, kCode, &clientEnv);
}

bool TestKillRestart::startCore(Member* member)
{
    member->core = stackCore(root.path(), member->name, clientEnv, member->phone, kCode);
    return member->core != nullptr;
}

void TestKillRestart::initTestCase()
{
    if (!ChatServer::isAvailable())
        QSKIP("prosody is not installed");
    QVERIFY(root.isValid());
    seed = envNumber("QUORVEL_KILL_SEED", 1);
    qInfo("seed %d", seed);
    serviceLog = root.filePath(QStringLiteral("localservice.log"));
    QVERIFY2(startService(), qPrintable(failure("the local service did not start")));
    QVERIFY2(setUp(), qPrintable(failure("the group and the channel were not set up")));
}

bool TestKillRestart::setUp()
{
    for (Member* member : {&a, &b, &c}) {
        if (!startCore(member))
            return false;
    }
    for (Member* member : {&a, &b, &c}) {
        if (member->core->waitFor(chatServerState(3), 60000) < 0)
            return false;
    }
    a.core->send(kCmdChannelCreate, ownChannel(kChannel, "Kill news"));
    if (a.core->waitFor(answerHolding(kCmdChannelAdded, "\"OWNER\""), 30000) < 0)
        return false;
    for (Member* member : {&b, &c}) {
        member->core->send(kCmdChannelJoin, kChannel);
        if (member->core->waitFor(answerHolding(kCmdChannelAdded, "\"MEMBER\""), 30000) < 0)
            return false;
    }
    a.core->send(kCmdGroupCreate, QJsonObject{{"info", QJsonObject{{"GroupName", "Kills"}}},
                                              {"members", QJsonArray{b.phone, c.phone}}});
    const int created = a.core->waitFor(CoreProcess::answer(kCmdGroupCreate), 30000);
    if (created < 0)
        return false;
    groupId = a.core->lines().at(created).value("value").toString();
    for (Member* member : {&a, &b, &c}) {
        if (member->core->waitFor(groupAnswer(kCmdGroupAdded, groupId), 30000) < 0)
            return false;
    }
    return !groupId.isEmpty();
}

void TestKillRestart::cleanupTestCase()
{
    if (anyFailed) {
        root.setAutoRemove(false);
        qInfo("the run's folder is kept: %s", qPrintable(root.path()));
    }
    for (Member* member : {&a, &b, &c}) {
        if (member->core)
            member->core->stop();
        member->core.reset();
    }
    if (service.state() != QProcess::NotRunning) {
        // A service left stalled by a failed round hears the end too.
        ::kill(pid_t(service.processId()), SIGCONT);
        service.terminate();
        service.waitForFinished(30000);
    }
    // Nothing of the stack outlives it.
    const QList<qint64> leftovers = chatServers();
    for (const qint64 pid : leftovers)
        ::kill(pid_t(pid), SIGKILL);
    QVERIFY2(leftovers.isEmpty(), "a chat server outlived the service");
}

QList<qint64> TestKillRestart::chatServers() const
{
    return ChatServer::runningWith(root.filePath(QStringLiteral("stack/chat/prosody.cfg.lua")));
}

void TestKillRestart::speak(const QString& round)
{
    for (Member* member : {&a, &b, &c}) {
        if (!member->core || !member->core->isRunning())
            continue;
        const QString body = QStringLiteral("%1g%2 %3").arg(planTag).arg(round).arg(member->name);
        member->core->send(kCmdSendMessage, QJsonObject{{"MAJOR_TYPE", "GROUP_CHAT"},
                                                        {"MINOR_TYPE", "TEXT"},
                                                        {"FROM", groupId},
                                                        {"MESSAGE_BODY", body}});
        groupSaid.append({member->name, body});
    }
    if (a.core && a.core->isRunning()) {
        const QString post = QStringLiteral("%1c%2").arg(planTag).arg(round);
        a.core->send(kCmdSendMessage, QJsonObject{{"MAJOR_TYPE", "CHANNEL_CHAT"},
                                                  {"MINOR_TYPE", "TEXT"},
                                                  {"CHANNEL_ID", kChannel},
                                                  {"MESSAGE_BODY", post}});
        channelSaid.append({a.name, post});
    }
}

void TestKillRestart::kill(Kill kind, int round)
{
    static const char* const names[] = {"core A",
                                        "core B",
                                        "core C",
                                        "chat server",
                                        "service",
                                        "chat server and service",
                                        "chat server while the service stalls"};
    kills << QLatin1String(names[kind]);
    // Somewhere in what was just sent.
    QTest::qWait(int(random.bounded(1500u)));
    if (kind <= KillCoreC) {
        Member* member = kind == KillCoreA ? &a : kind == KillCoreB ? &b : &c;
        collectStored(member);
        member->core.reset(); // SIGKILL
        QTest::qWait(int(random.bounded(2000u)));
        QVERIFY2(startCore(member), qPrintable(failure(member->name + " did not start again")));
        return;
    }
    if (kind == KillChatServerServiceStalls) {
        const qint64 killed = killChatServer();
        if (QTest::currentTestFailed())
            return;
        speakWhileAway(round, "w");
        // It stalls the moment the chat server it started again runs.
        const auto restarted = [&] {
            const qint64 pid = chatServerPid();
            return pid > 0 && pid != killed && ::kill(pid_t(pid), 0) == 0;
        };
        QElapsedTimer waited;
        waited.start();
        while (!restarted() && !waited.hasExpired(30000))
            QTest::qWait(20);
        QVERIFY2(restarted(),
                 qPrintable(failure("the service did not start the chat server again")));
        QVERIFY(::kill(pid_t(service.processId()), SIGSTOP) == 0);
        QTest::qWait(4000 + int(random.bounded(6000u)));
        QVERIFY(::kill(pid_t(service.processId()), SIGCONT) == 0);
        return;
    }
    if (kind == KillChatServer || kind == KillBothServers) {
        killChatServer();
        if (QTest::currentTestFailed())
            return;
        // Sent by each member as it comes back, some before the others.
        speakWhileAway(round, "w");
    }
    if (kind == KillBothServers)
        QTest::qWait(int(random.bounded(1500u)));
    if (kind == KillService || kind == KillBothServers) {
        service.kill();
        QVERIFY(service.waitForFinished(10000));
        // Said in rooms whose keeper is away.
        speakWhileAway(round, "k");
        QTest::qWait(int(random.bounded(2000u)));
        QVERIFY2(startService(), qPrintable(failure("the service did not start again")));
    }
}

void TestKillRestart::speakWhileAway(int round, const char* mark)
{
    if (talkThroughOutages)
        speak(QString::number(round) + QLatin1String(mark));
}

qint64 TestKillRestart::chatServerPid() const
{
    QFile pidFile(root.filePath(QStringLiteral("stack/chat/server.pid")));
    return pidFile.open(QIODevice::ReadOnly) ? pidFile.readAll().trimmed().toLongLong() : 0;
}

qint64 TestKillRestart::killChatServer()
{
    // One that is running: the service may still be starting it again
    // after the last kill.
    QElapsedTimer started;
    started.start();
    qint64 pid = chatServerPid();
    while ((pid <= 0 || ::kill(pid_t(pid), 0) != 0) && !started.hasExpired(30000)) {
        QTest::qWait(50);
        pid = chatServerPid();
    }
    if (pid <= 0 || ::kill(pid_t(pid), SIGKILL) != 0)
        QTest::qFail(qPrintable(failure("no chat server to kill")), __FILE__, __LINE__);
    return pid;
    // The service starts it again on its own.
}

QStringList TestKillRestart::history(Member* member, int command, const QString& chatId, bool* ok)
{
    const int from = member->core->lineCount();
    member->core->send(command, QJsonObject{{"chatId", chatId},
                                            {"messageId", ""},
                                            {"number", 1000},
                                            {"chatType", command == kCmdGetGroupMessages ? 2 : 3}});
    const int answered = member->core->waitFor(
        [&](const QJsonObject& line) {
            return line.value("command").toInt() == command &&
                   line.value("value").toObject().value("chatId").toString() == chatId;
        },
        20000, from);
    *ok = answered >= 0;
    QStringList bodies;
    if (!*ok)
        return bodies;
    // As the chat window shows them: by their time.
    QList<QPair<double, QString>> timed;
    for (const QJsonValue& message :
         member->core->lines().at(answered).value("value").toObject().value("messages").toArray())
        timed << qMakePair(message.toObject().value("SEND_TIME_IN_GMT").toDouble(),
                           message.toObject().value("MESSAGE_BODY").toString());
    std::stable_sort(timed.begin(), timed.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    for (const auto& entry : qAsConst(timed))
        bodies << entry.second;
    return bodies;
}

void TestKillRestart::collectStored(const Member* member)
{
    if (!member->core)
        return;
    // Own channel posts are answered as added messages, own group messages
    // as added pairs.
    for (const QJsonObject& line : member->core->lines()) {
        const int command = line.value("command").toInt();
        if (command == kCmdMessageAdded)
            stored.insert(member->name + QLatin1Char('|') +
                          line.value("value").toObject().value("MESSAGE_BODY").toString());
        else if (command == kCmdMessagePairAdded)
            stored.insert(member->name + QLatin1Char('|') +
                          pairMessage(line).value("MESSAGE_BODY").toString());
    }
}

QList<QPair<QString, QString>>
TestKillRestart::storedOnly(const QList<QPair<QString, QString>>& said) const
{
    QList<QPair<QString, QString>> kept;
    for (const auto& entry : said) {
        if (stored.contains(entry.first + QLatin1Char('|') + entry.second))
            kept << entry;
    }
    return kept;
}

// "" when the history holds every message said once, each sender's in order.
QString TestKillRestart::check(Member* member, int command, const QString& chatId,
                               const QList<QPair<QString, QString>>& said)
{
    bool ok = false;
    const QStringList bodies = history(member, command, chatId, &ok);
    if (!ok)
        return member->name + QStringLiteral(" gave no history of ") + chatId;
    QStringList problems;
    QHash<QString, int> lastIndexOfSender;
    for (const auto& entry : said) {
        const int count = bodies.count(entry.second);
        if (count != 1) {
            problems << QStringLiteral("%1 x%2").arg(entry.second).arg(count);
            continue;
        }
        const int at = bodies.indexOf(entry.second);
        if (at < lastIndexOfSender.value(entry.first, -1))
            problems << entry.second + QStringLiteral(" out of order");
        lastIndexOfSender.insert(entry.first, at);
    }
    return problems.isEmpty() ? QString()
                              : member->name + QStringLiteral(" ") + chatId + QStringLiteral(": ") +
                                    problems.join(", ");
}

void TestKillRestart::nothingLostUnderSeededKills_data()
{
    QTest::addColumn<QList<int>>("kinds");
    QTest::addColumn<QString>("tag");
    // Without QUORVEL_KILL_ROUNDS (as CI runs it): two of each kind, and one
    // of each kind of the servers' plan.
    QTest::addColumn<int>("defaultRounds");
    QTest::addColumn<bool>("talkThroughOutages");
    QTest::newRow("every kind") << QList<int>{KillCoreA, KillCoreB, KillCoreC, KillChatServer,
                                              KillService}
                                << QString() << 10 << false;
    // No member restarts, before or after: each catches up while online.
    QTest::newRow("servers while members stay online")
        << QList<int>{KillChatServer, KillService, KillBothServers, KillChatServerServiceStalls}
        << QStringLiteral("s") << 4 << true;
}

void TestKillRestart::nothingLostUnderSeededKills()
{
    QFETCH(QList<int>, kinds);
    QFETCH(QString, tag);
    QFETCH(int, defaultRounds);
    QFETCH(bool, talkThroughOutages);
    this->talkThroughOutages = talkThroughOutages;
    // Each plan the same whether run alone or after the other.
    random.seed(quint32(seed));
    planTag = tag;
    groupSaid.clear();
    channelSaid.clear();
    stored.clear();
    kills.clear();
    const int rounds = envNumber("QUORVEL_KILL_ROUNDS", defaultRounds);
    // Every kind as often as the others, in a seeded order.
    QList<Kill> plan;
    for (int i = 0; i < rounds; ++i)
        plan << Kill(kinds.at(i % kinds.size()));
    for (int i = plan.size() - 1; i > 0; --i)
        plan.swapItemsAt(i, int(random.bounded(quint32(i + 1))));
    // Every reconnection of all members asks for what the last one missed,
    // so the servers' plan ends on its last kind, after which nothing does.
    const int lastOfLastKind = plan.lastIndexOf(Kill(kinds.last()));
    if (talkThroughOutages && lastOfLastKind >= 0)
        plan.swapItemsAt(lastOfLastKind, plan.size() - 1);
    for (int round = 0; round < rounds; ++round) {
        speak(QString::number(round));
        kill(plan.at(round), round);
        if (QTest::currentTestFailed())
            return;
        QTest::qWait(500 + int(random.bounded(1500u)));
        // A second one, left by a service killed while it started one, would
        // go on serving while the one the service watches serves nobody.
        QVERIFY2(chatServers().size() <= 1,
                 qPrintable(failure(QStringLiteral("two chat servers run on the stack"))));
    }
    speak(QString::number(rounds));

    // Everything settles: each history complete, once, in order.
    QTest::qWait(2000);
    for (const Member* member : {&a, &b, &c})
        collectStored(member);
    const QList<QPair<QString, QString>> groupStored = storedOnly(groupSaid);
    const QList<QPair<QString, QString>> channelStored = storedOnly(channelSaid);
    QStringList problems;
    QElapsedTimer timer;
    timer.start();
    do {
        QTest::qWait(3000);
        problems.clear();
        for (Member* member : {&a, &b, &c}) {
            const QString group = check(member, kCmdGetGroupMessages, groupId, groupStored);
            if (!group.isEmpty())
                problems << group;
            if (member == &a)
                continue;
            const QString channel = check(member, kCmdGetChannelMessages, kChannel, channelStored);
            if (!channel.isEmpty())
                problems << channel;
        }
    } while (!problems.isEmpty() && timer.elapsed() < 150000);
    qInfo("%d of %d group messages and %d of %d channel posts stored by their senders; kills: %s",
          int(groupStored.size()), int(groupSaid.size()), int(channelStored.size()),
          int(channelSaid.size()), qPrintable(kills.join(", ")));
    QVERIFY2(problems.isEmpty(), qPrintable(failure(problems.join("\n"))));
}

QTEST_GUILESS_MAIN(TestKillRestart)
#include "tst_killrestart.moc"
