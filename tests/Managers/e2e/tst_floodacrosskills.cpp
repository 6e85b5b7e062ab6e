// A flood of one-to-one messages that reaches its recipient whatever happens
// to the streams it travels on: the sender writes 1,000 texts while the
// recipient is away; the recipient's program is killed 0.1 s after it comes
// on (while the chat server hands it what it kept), then started for good.
// Every text is then in the recipient's store once, in the order written, and
// shown delivered at the sender. Run on the project's own stack (the local
// service's program with its chat server) and on a plain prosody; and with a
// relay that cuts both programs' streams ten times during a burst.
//
// QUORVEL_FLOOD_SEEDS (default 1) runs each flood that many times, each with
// its own kill delay and texts; three were run while writing it.

#include "corematches.h"
#include "coreprocess.h"
#include "fakewebservice.h"
#include "groupstack.h"
#include "localservice.h"
#include "prosodyserver.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QPointer>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace corematch;

namespace {

const int kFlood = 1000;
const QString kCode = QStringLiteral("13579");

// Passes bytes between the programs and the chat server; cut() ends every
// connection at once, as a network that drops them would.
class CuttingRelay : public QTcpServer
{
public:
    CuttingRelay(const QString& host, int port) : upstreamHost(host), upstreamPort(port) {}
    void cut()
    {
        for (const auto& pair : qAsConst(pairs)) {
            if (pair.first)
                pair.first->abort();
            if (pair.second)
                pair.second->abort();
        }
        pairs.clear();
        ++cuts;
    }
    int cuts = 0;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto* down = new QTcpSocket(this);
        down->setSocketDescriptor(descriptor);
        auto* up = new QTcpSocket(this);
        up->connectToHost(upstreamHost, quint16(upstreamPort));
        const QPointer<QTcpSocket> downSide(down);
        const QPointer<QTcpSocket> upSide(up);
        connect(down, &QTcpSocket::readyRead, up, [downSide, upSide] {
            if (upSide && upSide->state() == QAbstractSocket::ConnectedState)
                upSide->write(downSide->readAll());
        });
        connect(up, &QTcpSocket::connected, up, [downSide, upSide] {
            if (downSide)
                upSide->write(downSide->readAll());
        });
        connect(up, &QTcpSocket::readyRead, down, [downSide, upSide] {
            if (downSide)
                downSide->write(upSide->readAll());
        });
        for (QTcpSocket* side : {down, up}) {
            connect(side, &QTcpSocket::disconnected, this, [downSide, upSide] {
                if (downSide)
                    downSide->disconnectFromHost();
                if (upSide)
                    upSide->disconnectFromHost();
            });
        }
        pairs.append({downSide, upSide});
    }

private:
    QString upstreamHost;
    int upstreamPort;
    QList<QPair<QPointer<QTcpSocket>, QPointer<QTcpSocket>>> pairs;
};

int seeds()
{
    const int asked = qEnvironmentVariableIntValue("QUORVEL_FLOOD_SEEDS");
    return asked > 0 ? asked : 1;
}

// The ids of the sender's messages whose body starts with prefix, in the
// order the sender showed them.
QStringList idsShown(const CoreProcess& core, const QString& prefix, int from)
{
    QStringList ids;
    const QList<QJsonObject> lines = core.lines();
    for (int i = from; i < lines.size(); ++i) {
        const QJsonObject& line = lines.at(i);
        if (line.value("command").toInt() != kCmdMessagePairAdded)
            continue;
        const QJsonObject message = pairMessage(line);
        if (message.value("MESSAGE_BODY").toString().startsWith(prefix))
            ids << message.value("MESSAGE_ID").toString();
    }
    return ids;
}

// How many of the ids the core has shown in that state since line from.
int inState(const CoreProcess& core, const QStringList& ids, const QString& state, int from)
{
    QSet<QString> wanted(ids.cbegin(), ids.cend());
    QSet<QString> found;
    const QList<QJsonObject> lines = core.lines();
    for (int i = from; i < lines.size(); ++i) {
        const QJsonObject& line = lines.at(i);
        if (line.value("command").toInt() != kCmdMessageStateChange)
            continue;
        const QJsonObject value = line.value("value").toObject();
        const QString id = value.value("messageId").toString();
        if (value.value("state").toString() == state && wanted.contains(id))
            found.insert(id);
    }
    return found.size();
}

// Whether the core's last word on the chat server was "connected".
bool isOn(const CoreProcess& core)
{
    const QList<QJsonObject> lines = core.lines();
    for (int i = lines.size() - 1; i >= 0; --i) {
        if (lines.at(i).value("command").toInt() == kCmdChatServerState)
            return lines.at(i).value("value").toInt() == 3;
    }
    return false;
}

// The bodies of the conversation's newest messages as the core's store holds
// them, oldest first.
QStringList history(CoreProcess* core, const QString& chatId, int newest)
{
    return storedBodies(core, kCmdGetChatMessages, 1, chatId, newest, 30000);
}

QStringList floodTexts(int seed)
{
    QStringList texts;
    for (int i = 0; i < kFlood; ++i)
        texts << QStringLiteral("flood %1 n%2").arg(seed).arg(i, 4, 10, QLatin1Char('0'));
    return texts;
}

} // namespace

class TestFloodAcrossKills : public QObject
{
    Q_OBJECT
private slots:
    void floodAcrossTwoKillsOnTheLocalStack();
    void floodAcrossTwoKillsOnProsody_data();
    void floodAcrossTwoKillsOnProsody();
    void burstAcrossTenCuts();

private:
    using Starter = std::function<std::unique_ptr<CoreProcess>()>;
    // A (running) writes the flood while B is away; B is started, killed
    // `killAfterMs` after it is on the chat server, and started for good.
    // "" when every text is in B's store once, in order, and delivered at A.
    QString floodAcrossTwoKills(CoreProcess* a, const QString& aPhone,
                                std::unique_ptr<CoreProcess>* b, const QString& bPhone,
                                const Starter& startB, int seed);
    static QString tails(const CoreProcess* a, const CoreProcess* b, const QString& what)
    {
        return what + QStringLiteral("\nA: ") + (a ? a->tail() : QString()) +
               QStringLiteral("\nB: ") + (b ? b->tail() : QString());
    }
};

QString TestFloodAcrossKills::floodAcrossTwoKills(CoreProcess* a, const QString& aPhone,
                                                  std::unique_ptr<CoreProcess>* b,
                                                  const QString& bPhone, const Starter& startB,
                                                  int seed)
{
    QRandomGenerator random{quint32(seed)};
    const int killAfterMs = 80 + int(random.bounded(41u)); // about 0.1 s
    const QStringList texts = floodTexts(seed);
    const QString prefix = QStringLiteral("flood %1 n").arg(seed);
    // What B holds last before the flood: the flood is to follow it.
    const QStringList before = history(b->get(), aPhone, 1);
    if (!(*b)->stop())
        return tails(a, b->get(), "B did not stop");
    b->reset();

    const int fromA = a->lineCount();
    for (const QString& text : texts)
        a->send(kCmdSendMessage, textMessage(bPhone, text));
    if (!QTest::qWaitFor([&] { return idsShown(*a, prefix, fromA).size() == kFlood; }, 60000))
        return tails(a, nullptr, "A did not show its flood");
    const QStringList ids = idsShown(*a, prefix, fromA);
    // Wait until the chat server holds them all for B.
    if (!QTest::qWaitFor([&] { return inState(*a, ids, "sent", fromA) == kFlood; }, 120000))
        return tails(a, nullptr,
                     QStringLiteral("only %1 sent").arg(inState(*a, ids, "sent", fromA)));

    // B comes on, gets part of what was kept for it, and is killed.
    *b = startB();
    if (!*b || (*b)->waitFor(chatServerState(3), 30000) < 0)
        return tails(a, b->get(), "B did not come on");
    QTest::qWait(killAfterMs);
    b->reset(); // SIGKILL
    *b = startB();
    if (!*b || (*b)->waitFor(chatServerState(3), 30000) < 0)
        return tails(a, b->get(), "B did not come on again");

    if (!QTest::qWaitFor([&] { return inState(*a, ids, "delivered", fromA) == kFlood; }, 180000))
        return tails(a, b->get(),
                     QStringLiteral("only %1 of %2 delivered")
                         .arg(inState(*a, ids, "delivered", fromA))
                         .arg(kFlood));
    const QStringList stored = history(b->get(), aPhone, kFlood + 1);
    if (stored != before + texts) {
        // Lost: not among the newest (a doubled one pushes the oldest out).
        int lost = 0;
        for (const QString& text : texts)
            lost += stored.contains(text) ? 0 : 1;
        int first = 0;
        while (first < stored.size() && first < before.size() + kFlood &&
               stored.at(first) == (before + texts).at(first))
            ++first;
        return tails(a, b->get(),
                     QStringLiteral("B's newest %1 messages: %2 of the flood missing, "
                                    "expected %3; the first that differs: \"%4\"")
                         .arg(stored.size())
                         .arg(lost)
                         .arg(before.size() + kFlood)
                         .arg(first < stored.size() ? stored.at(first).left(200) : QString()));
    }
    return QString();
}

void TestFloodAcrossKills::floodAcrossTwoKillsOnTheLocalStack()
{
    if (!ProsodyServer::isAvailable())
        QSKIP("prosody is not installed");
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QProcess service;
    const QString log = root.filePath("localservice.log");
    QHash<QString, QString> env;
    QVERIFY2(startLocalService(&service, QStringLiteral(QUORVEL_LOCALSERVICE),
                               root.filePath("stack"), log, kCode, &env),
             "the local service did not start");
    const auto stopService = qScopeGuard([&service] {
        service.terminate();
        service.waitForFinished(30000);
    });
    const QString aPhone = QStringLiteral("491700000031");
    const QString bPhone = QStringLiteral("491700000032");
    std::unique_ptr<CoreProcess> a = stackCore(root.path(), "A", env, aPhone, kCode);
    std::unique_ptr<CoreProcess> b = stackCore(root.path(), "B", env, bPhone, kCode);
    QVERIFY(a && b);
    QVERIFY2(a->waitFor(chatServerState(3), 60000) >= 0, qPrintable(a->tail()));
    QVERIFY2(b->waitFor(chatServerState(3), 60000) >= 0, qPrintable(b->tail()));
    a->send(kCmdSendMessage, textMessage(bPhone, "hello"));
    QVERIFY2(b->waitFor(pairWithBody("hello"), 30000) >= 0,
             qPrintable(tails(a.get(), b.get(), "")));
    const Starter startB = [&] { return stackCore(root.path(), "B", env, bPhone, kCode); };
    for (int seed = 1; seed <= seeds(); ++seed) {
        const QString failed = floodAcrossTwoKills(a.get(), aPhone, &b, bPhone, startB, seed);
        QVERIFY2(failed.isEmpty(), qPrintable(QStringLiteral("seed %1: ").arg(seed) + failed));
    }
    a->stop();
    b->stop();
}

void TestFloodAcrossKills::floodAcrossTwoKillsOnProsody_data()
{
    QTest::addColumn<int>("keptOfADyingSession");
    QTest::newRow("as the stack keeps it") << 5000;
    // The server's own default: it keeps fewer than the flood of a session
    // killed while taking it, and the rest is the sender's to send again
    // once the recipient is back and has not confirmed them.
    QTest::newRow("as a plain prosody keeps it") << 500;
}

void TestFloodAcrossKills::floodAcrossTwoKillsOnProsody()
{
    QFETCH(int, keptOfADyingSession);
    if (!ProsodyServer::isAvailable())
        QSKIP("prosody is not installed");
    QTemporaryDir root;
    QVERIFY(root.isValid());
    GroupStack stack;
    stack.configureChatServer = [keptOfADyingSession](ProsodyServer* server) {
        return server->setStreamManagementQueue(keptOfADyingSession);
    };
    GroupStack::Member a{"A", "989170000001", root.filePath("A"), {}};
    GroupStack::Member b{"B", "989170000002", root.filePath("B"), {}};
    QString error;
    QVERIFY2(stack.start({a.phone, b.phone}, &error), qPrintable(error));
    QVERIFY2(stack.startCores({&a, &b}, &error), qPrintable(error));
    a.core->send(kCmdSendMessage, textMessage(b.phone, "hello"));
    QVERIFY2(b.core->waitFor(pairWithBody("hello"), 20000) >= 0,
             qPrintable(stack.failure("B never got the first message", {&a, &b})));
    const Starter startB = [&]() -> std::unique_ptr<CoreProcess> {
        // startCore waits for the chat server itself: started here without.
        QProcessEnvironment env;
        if (!privateEnvironment(b.home, &env))
            return nullptr;
        env.insert("QUORVEL_WEB_BASE_URL", stack.web->baseUrl());
        env.insert("QUORVEL_CHAT_DOMAIN", stack.prosody->domain());
        env.insert("QUORVEL_EXTRA_CA_FILE", stack.caFile);
        env.insert("QUORVEL_PHONE", b.phone);
        env.insert("QUORVEL_PIN", "12345");
        auto core = std::make_unique<CoreProcess>(b.name, env);
        return core->start() ? std::move(core) : nullptr;
    };
    for (int seed = 1; seed <= seeds(); ++seed) {
        const QString failed =
            floodAcrossTwoKills(a.core.get(), a.phone, &b.core, b.phone, startB, seed);
        QVERIFY2(failed.isEmpty(), qPrintable(QStringLiteral("seed %1: ").arg(seed) + failed));
    }
    stack.stop({&a, &b});
}

void TestFloodAcrossKills::burstAcrossTenCuts()
{
    if (!ProsodyServer::isAvailable())
        QSKIP("prosody is not installed");
    QTemporaryDir root;
    QVERIFY(root.isValid());
    GroupStack stack;
    GroupStack::Member a{"A", "989170000011", root.filePath("A"), {}};
    GroupStack::Member b{"B", "989170000012", root.filePath("B"), {}};
    QString error;
    QVERIFY2(stack.start({a.phone, b.phone}, &error), qPrintable(error));
    // Both programs reach the chat server through the relay.
    CuttingRelay relay(stack.prosody->host(), stack.prosody->port());
    QVERIFY(relay.listen(QHostAddress::LocalHost));
    const QString domain = stack.prosody->domain();
    const int relayPort = relay.serverPort();
    stack.service->policy().chatServers = [=](const QString& user) {
        return QJsonArray{QJsonObject{{"Hostname", domain},
                                      {"ServerAddress", "127.0.0.1"},
                                      {"PortNo", QString::number(relayPort)},
                                      {"Username", user},
                                      {"Password", GroupStack::kPassword},
                                      {"Application", "chat"}}};
    };
    QVERIFY2(stack.startCores({&a, &b}, &error), qPrintable(error));
    a.core->send(kCmdSendMessage, textMessage(b.phone, "hello"));
    QVERIFY2(b.core->waitFor(pairWithBody("hello"), 20000) >= 0,
             qPrintable(stack.failure("B never got the first message", {&a, &b})));

    const QStringList texts = floodTexts(0);
    const int fromA = a.core->lineCount();
    for (const QString& text : texts)
        a.core->send(kCmdSendMessage, textMessage(b.phone, text));
    QVERIFY(QTest::qWaitFor([&] { return idsShown(*a.core, "flood 0 n", fromA).size() == kFlood; },
                            60000));
    const QStringList ids = idsShown(*a.core, "flood 0 n", fromA);
    // A cut each time another tenth of the burst was taken by the server,
    // and only while both programs are on again.
    int lastCutAt = 0;
    qint64 cutAt = -1000;
    QElapsedTimer timer;
    timer.start();
    while (relay.cuts < 10 && timer.elapsed() < 300000) {
        QTest::qWait(50);
        const int sent = inState(*a.core, ids, "sent", fromA);
        const bool bothOn = isOn(*a.core) && isOn(*b.core) && timer.elapsed() > cutAt + 1000;
        if (bothOn && (sent >= lastCutAt + kFlood / 12 || sent == kFlood)) {
            lastCutAt = sent;
            cutAt = timer.elapsed();
            relay.cut();
        }
    }
    QCOMPARE(relay.cuts, 10);
    QVERIFY2(QTest::qWaitFor([&] { return inState(*a.core, ids, "delivered", fromA) == kFlood; },
                             240000),
             qPrintable(stack.failure(
                 QStringLiteral("only %1 delivered").arg(inState(*a.core, ids, "delivered", fromA)),
                 {&a, &b})));
    const QStringList stored = history(b.core.get(), a.phone, kFlood + 1);
    QCOMPARE(stored, QStringList{"hello"} + texts);
    stack.stop({&a, &b});
}

QTEST_GUILESS_MAIN(TestFloodAcrossKills)
#include "tst_floodacrosskills.moc"
