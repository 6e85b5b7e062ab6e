// The outbox when its store refuses one write and takes the next: the
// message that went into flight while its move could not be written must
// still be in the store after the next write, as the queue's other messages
// are. A process ended at that moment sends it again at its next start.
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
    std::unique_ptr<ProsodyServer> server;

private slots:
    void initTestCase();
    void cleanup() { FailFs::clearHere(); }
    void cleanupTestCase();
    void messageMovedIntoFlightByAFailedWriteIsKept();
    void storeOpenedAgainKeepsTheMessageInFlight();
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

void OutboxWriteFaultTest::messageMovedIntoFlightByAFailedWriteIsKept()
{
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

    auto owner = std::make_unique<XMPPManager>();
    XMPPManager& alice = *owner;
    alice.setUserIdentity(UserIdentityPtr::create(QStringLiteral("alice")));
    alice.startLoading();
    const QJsonObject entry{
        {"ServerAddress", server->host()}, {"PortNo", QString::number(server->port())},
        {"Hostname", "localhost"},         {"Username", "alice"},
        {"Password", "pw-alice"},          {"Application", "chat"}};
    connect(
        &alice, &XMPPManager::start, &alice,
        [&](Procedure procedure, QHash<QString, QJsonValue>) {
            if (procedure == PROC_Salam)
                alice.processReply(PROC_Salam, QJsonObject{{"Servers", QJsonArray{entry}}});
        },
        Qt::QueuedConnection);
    alice.onInitialize();
    QTRY_COMPARE_WITH_TIMEOUT(alice.getState(), QXmppClient::ConnectedState, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(alice.getClient()->streamManagementEnabled(), 10000);

    QStringList ids;
    const auto send = [&](const QString& body) {
        Message m(MessageBase::MsgMajorType_SimpleChat, QString(), QStringLiteral("bob"), body);
        m.generateMessageId();
        const bool taken = alice.sendMessage(&m);
        ids.append(m.getMessageId());
        return taken;
    };
    // The first goes into flight, the other two wait in the queue.
    QVERIFY(send(QStringLiteral("first")));
    QVERIFY(send(QStringLiteral("second")));
    QVERIFY(send(QStringLiteral("third")));

    // The store refuses the write that confirms the first and moves the
    // second into flight.
    connect(&alice, &XMPPManager::messageSent, this, [&](const Message& m) {
        if (m.getMessageId() == ids.at(0)) {
            QFile flag(faulty);
            flag.open(QIODevice::WriteOnly);
        }
    });
    // The second is on its way when the store takes writes again: one more
    // message is queued, and the process ends right after that write.
    bool atKill = false;
    auto* stream = alice.getClient()->findChild<QXmppOutgoingClient*>();
    QVERIFY(stream);
    connect(stream, &QXmppLoggable::logMessage, this,
            [&](QXmppLogger::MessageType type, const QString& text) {
                if (atKill || type != QXmppLogger::SentMessage || !text.contains(ids.at(1)))
                    return;
                atKill = true;
                QFile::remove(faulty);
                QVERIFY(send(QStringLiteral("fourth")));
                copyStoreFiles(storePath, copy);
            });
    QTRY_VERIFY_WITH_TIMEOUT(atKill, 20000);
    QFile log(failures);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray failLog = log.readAll();
    QVERIFY2(!failLog.isEmpty(), "the store took every write: the case was not reached");
    FailFs::clearHere();
    QTest::qWait(500);
    alice.forceUpdate();
    owner.reset();

    // What was not confirmed at the kill: the second (on the wire), the
    // third and the fourth, in their order. The first may come again.
    QDir(storePath).removeRecursively();
    copyStoreFiles(copy, storePath);
    XMPPManager restarted;
    restarted.setUserIdentity(UserIdentityPtr::create(QStringLiteral("alice")));
    restarted.startLoading();
    const QStringList outbox = restarted.outboxIds();
    const QStringList mustKeep = ids.mid(1);
    QStringList kept;
    for (const QString& id : outbox) {
        if (mustKeep.contains(id))
            kept.append(id);
    }
    QVERIFY2(kept == mustKeep, qPrintable(QStringLiteral("the outbox holds %1, not %2")
                                              .arg(outbox.join(','), mustKeep.join(','))));
    restarted.forceUpdate();
}

void OutboxWriteFaultTest::storeOpenedAgainKeepsTheMessageInFlight()
{
    // As above, but the store cannot even open again while its disk fails:
    // it is opened again by its retries, and the outbox reads it again then,
    // while the second message is still on its way.
    const QString storePath = DataBase::pathForName(QStringLiteral("xmppManagerDBname"));
    QDir(storePath).removeRecursively();
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString faulty = scratch.filePath(QStringLiteral("faulty"));
    const QString copy = scratch.filePath(QStringLiteral("atKill"));
    QVERIFY2(FailFs(storePath)
                 .operations(QStringLiteral("write"))
                 .error(QStringLiteral("EIO"))
                 .whileExists(faulty)
                 .applyHere(),
             "the failing-file library is not loaded");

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
    QTRY_COMPARE_WITH_TIMEOUT(alice->getState(), QXmppClient::ConnectedState, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(alice->getClient()->streamManagementEnabled(), 10000);

    QStringList ids;
    const auto send = [&](const QString& body) {
        Message m(MessageBase::MsgMajorType_SimpleChat, QString(), QStringLiteral("bob"), body);
        m.generateMessageId();
        const bool taken = alice->sendMessage(&m);
        ids.append(m.getMessageId());
        return taken;
    };
    QVERIFY(send(QStringLiteral("first")));
    QVERIFY(send(QStringLiteral("second")));
    QVERIFY(send(QStringLiteral("third")));
    connect(raw, &XMPPManager::messageSent, this, [&](const Message& m) {
        if (m.getMessageId() == ids.at(0)) {
            QFile flag(faulty);
            flag.open(QIODevice::WriteOnly);
        }
    });
    // The second on the wire: the server holds still, so it stays on its
    // way, and the next write finds a store that cannot open again.
    bool frozen = false;
    bool fourthTaken = true;
    auto* stream = alice->getClient()->findChild<QXmppOutgoingClient*>();
    QVERIFY(stream);
    connect(stream, &QXmppLoggable::logMessage, this,
            [&](QXmppLogger::MessageType type, const QString& text) {
                if (frozen || type != QXmppLogger::SentMessage || !text.contains(ids.at(1)))
                    return;
                frozen = ::kill(pid_t(server->processId()), SIGSTOP) == 0;
                fourthTaken = send(QStringLiteral("fourth"));
            });
    QTRY_VERIFY_WITH_TIMEOUT(frozen, 20000);
    struct Thaw
    {
        qint64 pid;
        ~Thaw() { ::kill(pid_t(pid), SIGCONT); }
    } thaw{server->processId()};
    QVERIFY2(!fourthTaken,
             "the store took a write while its disk failed: the case was not reached");

    // The disk works again; the store opens by its retries.
    const quint64 openedBefore = QLevelDB::openedAgainCount();
    QVERIFY(QFile::remove(faulty));
    QTRY_VERIFY_WITH_TIMEOUT(QLevelDB::openedAgainCount() > openedBefore, 20000);
    QTest::qWait(300);
    copyStoreFiles(storePath, copy);
    FailFs::clearHere();
    ::kill(pid_t(server->processId()), SIGCONT);
    alice->forceUpdate();
    alice.reset();

    // Not confirmed at the kill: the second (on the wire) and the third.
    QDir(storePath).removeRecursively();
    copyStoreFiles(copy, storePath);
    XMPPManager restarted;
    restarted.setUserIdentity(UserIdentityPtr::create(QStringLiteral("alice")));
    restarted.startLoading();
    const QStringList outbox = restarted.outboxIds();
    const QStringList mustKeep{ids.at(1), ids.at(2)};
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
