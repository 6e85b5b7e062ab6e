// The outbox when its store refuses the write that confirms one message and
// moves the next into flight: the message on its way must stay in the store
// through the writes that follow, as the queue's other messages do, so that a
// process ended before the server took it sends it again at its next start.
// Against a real prosody on loopback; the preload library fails the store's
// writes in this very process while a file exists.

#include "Managers/XMPP/xmppmanager.h"
#include "failfs.h"
#include "foundation/database.h"
#include "model/globalconstants.h"
#include "prosodyserver.h"
#include "storefiles.h"
#include "testcertificates.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>
#include <QXmppOutgoingClient.h>

#include <memory>
#include <signal.h>

class OutboxWriteFaultTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<XMPPManager> connectedAlice();

    std::unique_ptr<ProsodyServer> server;

private slots:
    void initTestCase();
    void cleanup() { FailFs::clearHere(); }
    void cleanupTestCase();
    void messageMovedIntoFlightByAFailedWriteIsKept_data();
    void messageMovedIntoFlightByAFailedWriteIsKept();
};

void OutboxWriteFaultTest::initTestCase()
{
    if (!ProsodyServer::isAvailable())
        QSKIP("prosody is not installed");
    qputenv("QUORVEL_CHAT_DOMAIN", "localhost");
    GlobalConstants::setUserName(QStringLiteral("alice"));
    QVERIFY(!TestCertificates::trustSharedCa().isEmpty());
    server = std::make_unique<ProsodyServer>();
    QVERIFY2(server->addUser("alice", "pw-alice"), qPrintable(server->errorString()));
    QVERIFY2(server->addUser("bob", "pw-bob"), qPrintable(server->errorString()));
    QVERIFY2(server->start(), qPrintable(server->errorString()));
}

void OutboxWriteFaultTest::cleanupTestCase()
{
    if (server)
        server->stop();
}

std::unique_ptr<XMPPManager> OutboxWriteFaultTest::connectedAlice()
{
    auto alice = std::make_unique<XMPPManager>();
    alice->setUserIdentity(UserIdentityPtr::create(QStringLiteral("alice")));
    alice->startLoading();
    const QJsonObject entry{
        {"ServerAddress", server->host()}, {"PortNo", QString::number(server->port())},
        {"Hostname", "localhost"},         {"Username", "alice"},
        {"Password", "pw-alice"},          {"Application", "chat"}};
    XMPPManager* raw = alice.get();
    connect(
        raw, &XMPPManager::start, raw,
        [raw, entry](Procedure procedure, QHash<QString, QJsonValue>) {
            if (procedure == PROC_Salam)
                raw->processReply(PROC_Salam, QJsonObject{{"Servers", QJsonArray{entry}}});
        },
        Qt::QueuedConnection);
    alice->onInitialize();
    if (!QTest::qWaitFor([raw] { return raw->getClient()->streamManagementEnabled(); }, 15000))
        return nullptr;
    return alice;
}

void OutboxWriteFaultTest::messageMovedIntoFlightByAFailedWriteIsKept_data()
{
    // Whether the store cannot even open again while its disk fails: it is
    // opened again by its retries then, and the outbox read again, while the
    // server holds still so that the message stays on its way.
    QTest::addColumn<bool>("opensByRetries");
    QTest::newRow("the next write goes in") << false;
    QTest::newRow("the store opens again by its retries") << true;
}

void OutboxWriteFaultTest::messageMovedIntoFlightByAFailedWriteIsKept()
{
    QFETCH(bool, opensByRetries);
    const QString storePath = DataBase::pathForName(QStringLiteral("xmppManagerDBname"));
    QDir(storePath).removeRecursively();
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString faulty = scratch.filePath(QStringLiteral("faulty"));
    const QString failures = scratch.filePath(QStringLiteral("failures"));
    const QString copy = scratch.filePath(QStringLiteral("atKill"));
    // Followed from the store's first open; failing only while the file is there.
    QVERIFY2(FailFs(storePath)
                 .operations(QStringLiteral("write"))
                 .error(QStringLiteral("EIO"))
                 .whileExists(faulty)
                 .logTo(failures)
                 .applyHere(),
             "the failing-file library is not loaded");
    std::unique_ptr<XMPPManager> alice = connectedAlice();
    QVERIFY(alice);

    QStringList ids;
    const auto send = [&](const QString& body) {
        Message m(MessageBase::MsgMajorType_SimpleChat, QString(), QStringLiteral("bob"), body);
        m.generateMessageId();
        const bool taken = alice->sendMessage(&m);
        ids.append(m.getMessageId());
        return taken;
    };
    // The first goes into flight, the other two wait in the queue.
    QVERIFY(send(QStringLiteral("first")));
    QVERIFY(send(QStringLiteral("second")));
    QVERIFY(send(QStringLiteral("third")));

    // The store refuses the write that confirms the first and moves the
    // second into flight.
    connect(alice.get(), &XMPPManager::messageSent, this, [&](const Message& m) {
        if (m.getMessageId() == ids.at(0)) {
            QFile flag(faulty);
            flag.open(QIODevice::WriteOnly);
        }
    });
    // The second on the wire, one more message is written: taken by a store
    // whose disk works again, or refused by one that cannot open again.
    bool onWire = false;
    bool fourthTaken = false;
    auto* stream = alice->getClient()->findChild<QXmppOutgoingClient*>();
    QVERIFY(stream);
    connect(stream, &QXmppLoggable::logMessage, this,
            [&](QXmppLogger::MessageType type, const QString& text) {
                if (onWire || type != QXmppLogger::SentMessage || !text.contains(ids.at(1)))
                    return;
                onWire = true;
                if (opensByRetries)
                    ::kill(pid_t(server->processId()), SIGSTOP);
                else
                    QFile::remove(faulty);
                fourthTaken = send(QStringLiteral("fourth"));
                if (!opensByRetries)
                    copyStoreFiles(storePath, copy);
            });
    QTRY_VERIFY_WITH_TIMEOUT(onWire, 20000);
    struct Thaw
    {
        qint64 pid;
        ~Thaw() { ::kill(pid_t(pid), SIGCONT); }
    } thaw{server->processId()};
    QVERIFY2(QFile(failures).size() > 0, "the store took every write: the case was not reached");
    QCOMPARE(fourthTaken, !opensByRetries);
    if (opensByRetries) {
        const quint64 openedBefore = QLevelDB::openedAgainCount();
        QVERIFY(QFile::remove(faulty));
        QTRY_VERIFY_WITH_TIMEOUT(QLevelDB::openedAgainCount() > openedBefore, 20000);
        QTest::qWait(300);
        copyStoreFiles(storePath, copy);
    }
    FailFs::clearHere();
    ::kill(pid_t(server->processId()), SIGCONT);
    QTest::qWait(300);
    alice->forceUpdate();
    alice.reset();

    // What was not confirmed at the kill: the second (on the wire), the
    // third and, when taken, the fourth, in their order. The first may
    // come again.
    QDir(storePath).removeRecursively();
    copyStoreFiles(copy, storePath);
    XMPPManager restarted;
    restarted.setUserIdentity(UserIdentityPtr::create(QStringLiteral("alice")));
    restarted.startLoading();
    const QStringList outbox = restarted.outboxIds();
    const QStringList mustKeep = ids.mid(1, fourthTaken ? 3 : 2);
    QStringList kept;
    for (const QString& id : outbox) {
        if (mustKeep.contains(id))
            kept.append(id);
    }
    QVERIFY2(kept == mustKeep, qPrintable(QStringLiteral("the outbox holds %1, not %2")
                                              .arg(outbox.join(','), mustKeep.join(','))));
    restarted.forceUpdate();
}

int main(int argc, char** argv)
{
    FailFs::preloadIntoSelf(argv);
    QCoreApplication app(argc, argv);
    OutboxWriteFaultTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_outboxwritefault.moc"
