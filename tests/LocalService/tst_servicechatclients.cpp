// The service's own chat clients against a real prosody that restarts under
// them: the channel pusher and the room keeper sign in again with a fresh
// session (the restarted server refuses to resume their streams), a watchdog
// notices a server that stopped answering, the pusher's queue outlives
// the chat server's and the service's restarts, the pusher tells the
// followers each time it is back, and a chat server that a killed run left
// behind without noting its pid is ended by the next start.

#include "Managers/XMPP/channelaccountpresence.h"
#include "channelpusher.h"
#include "chatcopymodule.h"
#include "chatserver.h"
#include "chatsessionguard.h"
#include "fakewebservice.h"
#include "foundation/serviceconfig.h"
#include "grouproomkeeper.h"
#include "localgroups.h"
#include "localservice.h"
#include "model/message.h"
#include "prosodyserver.h"
#include "servicestore.h"
#include "smalldisk.h"
#include "stanzabounds.h"
#include "testcertificates.h"
#include "userchatarchive.h"

#include <QDirIterator>
#include <QHostAddress>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QXmppElement.h>
#include <QXmppIq.h>
#include <QXmppMessage.h>
#include <QXmppMucManager.h>
#include <QXmppOutgoingClient.h>
#include <QXmppPresence.h>
#include <QtTest>

#include <memory>
#include <signal.h>

namespace {
const QString kPassword = QStringLiteral("chat-secret");
const QString kResumeRefused = QStringLiteral("c2s_unbound stream element or stanza: resume");

QJsonObject post(const QString& id)
{
    return {{"MESSAGE_ID", id},
            {"MESSAGE_BODY", "post " + id},
            {"MAJOR_TYPE", "CHANNEL_CHAT"},
            {"MINOR_TYPE", "TEXT"},
            {"CHANNEL_ID", "news"}};
}
// The service with the keeper's archive, on a store of its own (in the
// folder given, or in one of its own).
struct ArchiveService
{
    bool start(const QString& domain, const QString& storeFolder = QString())
    {
        store = std::make_unique<ServiceStore>(storeFolder.isEmpty() ? folder.filePath("store")
                                                                     : storeFolder);
        if (!web.start() || !store->open())
            return false;
        service = std::make_unique<LocalService>(&web, store.get());
        service->settings().chatDomain = domain;
        service->installProcedures();
        return true;
    }
    // The service of the server's domain, with its room keeper signed in.
    bool startKeeping(const ProsodyServer& server)
    {
        if (!start(server.domain()))
            return false;
        keeper = std::make_unique<GroupRoomKeeper>(service.get());
        keeper->connectToServer(server.host(), server.port(), server.domain(), "groupkeeper",
                                kPassword, server.mucDomain());
        return QTest::qWaitFor([this] { return keeper->isConnected(); }, 15000);
    }
    UserChatArchive archive() const
    {
        return UserChatArchive(store.get(), service->settings().chatDomain);
    }

    QTemporaryDir folder;
    FakeWebService web;
    std::unique_ptr<ServiceStore> store;
    std::unique_ptr<LocalService> service;
    std::unique_ptr<GroupRoomKeeper> keeper;
};
// The keeper's words that a copy was not stored, as the log told them.
QAtomicInt copiesNotKept;
QtMessageHandler passOn = nullptr;
void countCopiesNotKept(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (text.contains(QLatin1String("a one-to-one message was not kept")))
        copiesNotKept.ref();
    passOn(type, context, text);
}

// The ids of Ada's and Bo's conversation the archive keeps, oldest first,
// of those that hold the marker.
QStringList keptBetweenAdaAndBo(const UserChatArchive& archive, const QString& marker)
{
    QStringList kept;
    for (const QJsonValue& value : archive.page("ada", "bo", QString(), 500)) {
        const QString id = value.toObject().value("I").toString();
        if (id.contains(marker))
            kept << id;
    }
    return kept;
}

// The copies the chat server keeps, one file each.
int copiesKeptBy(const ProsodyServer& server)
{
    int files = 0;
    QDirIterator it(server.folder(), {"*.dat"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files += it.next().contains("/quorvel_chatcopies/") ? 1 : 0;
    return files;
}
} // namespace

class TestServiceChatClients : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void pushesOutliveRestartsOfServerAndService();
    void keeperReturnsAfterRestart();
    void watchdogNoticesAServerThatStoppedAnswering();
    void pusherTellsTheFollowersItIsBack();
    void serverLeftWithoutItsPidIsEndedAtTheNextStart();
    void oneToOneHistoryKeptInOrder();
    void copiesOutliveAKeeperThatNeverStoredThem();
    void copiesTheDiskRefusedComeAgain();
    void messageTooLargeForTheKeeperIsNotKept();
    void messagesNeverDeliveredAreNotHistory();
    void roomMessageAfterTheClockWentBackIsKeptLast();

private:
    std::unique_ptr<ChannelPusher> newPusher();
    bool restartProsody();

    QTemporaryDir root;
    QString caFile;
    std::unique_ptr<ProsodyServer> prosody;
    std::unique_ptr<ServiceStore> store;
    // The follower, as a plain client kept signed in by a guard of its own.
    std::unique_ptr<QXmppClient> reader;
    std::unique_ptr<ChatSessionGuard> readerGuard;
    QStringList received;
    // The channel account's words that it is back, as the follower read them.
    int backWords = 0;
};

void TestServiceChatClients::initTestCase()
{
    if (!ProsodyServer::isAvailable())
        QSKIP("prosody is not installed");
    QVERIFY(root.isValid());
    caFile = TestCertificates::trustSharedCa();
    ServiceConfig::installExtraCaCertificates();
    prosody = std::make_unique<ProsodyServer>();
    for (const char* user : {"channels", "groupkeeper", "reader", "ada", "bo"})
        QVERIFY(prosody->addUser(user, kPassword));
    // The keeper keeps the one-to-one history, as on the local stack.
    QVERIFY(prosody->setChatRecorder("groupkeeper", {"channels"}));
    // The server offers stream management, so a client that asks to resume
    // after a restart is refused.
    QVERIFY(prosody->setStreamManagement(true));
    QVERIFY(prosody->setRoomKeeper("groupkeeper"));
    QVERIFY2(prosody->start(), qPrintable(prosody->errorString()));
    store = std::make_unique<ServiceStore>(root.filePath("store"));
    QVERIFY(store->open());
    // Made once the test authority is trusted: its socket copies the TLS defaults.
    reader = std::make_unique<QXmppClient>();
    connect(reader.get(), &QXmppClient::messageReceived, this, [this](const QXmppMessage& message) {
        if (!message.body().isEmpty())
            received << message.id();
    });
    connect(reader.get(), &QXmppClient::presenceReceived, this,
            [this](const QXmppPresence& presence) {
                if (ChannelAccountPresence::read(presence, prosody->domain()))
                    ++backWords;
            });
    readerGuard = std::make_unique<ChatSessionGuard>(reader.get());
    readerGuard->setWatchdogInterval(500);
    readerGuard->start(prosody->clientConfiguration("reader", "desk"));
    QTRY_VERIFY_WITH_TIMEOUT(reader->isConnected(), 15000);
}

void TestServiceChatClients::cleanupTestCase()
{
    if (readerGuard)
        readerGuard->stop();
    if (prosody)
        prosody->stop();
}

std::unique_ptr<ChannelPusher> TestServiceChatClients::newPusher()
{
    auto pusher = std::make_unique<ChannelPusher>(store.get());
    pusher->session()->setWatchdogInterval(500);
    pusher->connectTo(prosody->domain(), prosody->port(), "channels", kPassword, caFile);
    return pusher;
}

bool TestServiceChatClients::restartProsody()
{
    return prosody->stop() && prosody->start();
}

void TestServiceChatClients::pushesOutliveRestartsOfServerAndService()
{
    std::unique_ptr<ChannelPusher> pusher = newPusher();
    QTRY_COMPARE_WITH_TIMEOUT(pusher->session()->sessions(), 1, 15000);
    pusher->push("reader", post("p1"));
    QTRY_VERIFY_WITH_TIMEOUT(received.contains("p1"), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(pusher->waitingCount(), 0, 15000);

    // The chat server restarts: the pusher comes back on a new session and
    // sends what was given meanwhile.
    QVERIFY(prosody->stop());
    pusher->push("reader", post("p2"));
    QCOMPARE(pusher->waitingCount(), 1);
    QVERIFY(prosody->start());
    QTRY_COMPARE_WITH_TIMEOUT(pusher->session()->sessions(), 2, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(received.contains("p2"), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(pusher->waitingCount(), 0, 15000);

    // A push given while the chat server is away waits on disk through a
    // restart of the service as well.
    QVERIFY(prosody->stop());
    pusher->push("reader", post("p3"));
    pusher.reset();
    QVERIFY(prosody->start());
    pusher = newPusher();
    QCOMPARE(pusher->waitingCount(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(received.contains("p3"), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(pusher->waitingCount(), 0, 15000);
    QCOMPARE(received.count("p1"), 1);
    QCOMPARE(received.count("p2"), 1);
    QVERIFY2(!prosody->logText().contains(kResumeRefused), "a client asked to resume");
}

void TestServiceChatClients::keeperReturnsAfterRestart()
{
    FakeWebService web;
    QVERIFY(web.start());
    ServiceStore serviceStore;
    LocalService service(&web, &serviceStore);
    service.installProcedures();
    GroupRoomKeeper keeper(&service);
    keeper.session()->setWatchdogInterval(500);
    keeper.connectToServer(prosody->host(), prosody->port(), prosody->domain(), "groupkeeper",
                           kPassword, prosody->mucDomain());
    QTRY_VERIFY_WITH_TIMEOUT(keeper.isConnected(), 15000);
    const int before = keeper.session()->sessions();
    QVERIFY(restartProsody());
    QTRY_VERIFY_WITH_TIMEOUT(keeper.session()->sessions() > before && keeper.isConnected(), 20000);
    QVERIFY2(!prosody->logText().contains(kResumeRefused), "a client asked to resume");
}

void TestServiceChatClients::watchdogNoticesAServerThatStoppedAnswering()
{
    std::unique_ptr<ChannelPusher> pusher = newPusher();
    QTRY_VERIFY_WITH_TIMEOUT(pusher->session()->sessions() >= 1 && pusher->waitingCount() == 0,
                             15000);
    const int before = pusher->session()->sessions();
    // The server freezes: the connection stays open but nothing answers.
    // The watchdog ends the silent stream; once the server answers again the
    // pusher is back on a new session and the post waiting meanwhile goes out.
    QSignalSpy ended(pusher->session(), &ChatSessionGuard::sessionEnded);
    QVERIFY(::kill(pid_t(prosody->processId()), SIGSTOP) == 0);
    pusher->push("reader", post("p4"));
    QTRY_VERIFY_WITH_TIMEOUT(ended.count() > 0, 20000);
    QVERIFY(::kill(pid_t(prosody->processId()), SIGCONT) == 0);
    QTRY_VERIFY_WITH_TIMEOUT(pusher->session()->sessions() > before, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(received.contains("p4"), 20000);
}

void TestServiceChatClients::pusherTellsTheFollowersItIsBack()
{
    // Each new session of the channel account (here the service restarting)
    // tells every follower then online, once.
    QTRY_VERIFY_WITH_TIMEOUT(reader->isConnected(), 20000);
    backWords = 0;
    const auto followers = [] { return QStringList{"reader", "nobody"}; };
    std::unique_ptr<ChannelPusher> pusher = newPusher();
    pusher->setFollowers(followers);
    QTRY_COMPARE_WITH_TIMEOUT(backWords, 1, 15000);
    pusher.reset();
    pusher = newPusher();
    pusher->setFollowers(followers);
    QTRY_COMPARE_WITH_TIMEOUT(backWords, 2, 15000);
    QTest::qWait(500);
    QCOMPARE(backWords, 2);
}

void TestServiceChatClients::serverLeftWithoutItsPidIsEndedAtTheNextStart()
{
    // A run killed between starting its chat server and noting the pid
    // leaves a server behind that no pid file names, serving the port. A
    // second one started beside it would find the port taken and serve
    // nobody, while the first one went on for good.
    QVERIFY(prosody->stop());
    qint64 leftover = 0;
    QVERIFY(QProcess::startDetached("prosody", {"--config", prosody->configPath(), "-F"},
                                    prosody->folder(), &leftover));
    const auto portAccepts = [this] {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, prosody->port());
        return probe.waitForConnected(200);
    };
    QTRY_VERIFY_WITH_TIMEOUT(portAccepts(), 15000);

    const bool started = prosody->start();
    const QList<qint64> running = ChatServer::runningWith(prosody->configPath());
    if (running.contains(leftover))
        ::kill(pid_t(leftover), SIGKILL); // nothing stays behind the test
    QVERIFY2(started, qPrintable(prosody->errorString()));
    QCOMPARE(running, QList<qint64>{prosody->processId()});
    // The clients are back on the server that was started.
    QTRY_VERIFY_WITH_TIMEOUT(reader->isConnected(), 20000);
    QVERIFY(::kill(pid_t(prosody->processId()), SIGSTOP) == 0);
    QTRY_VERIFY_WITH_TIMEOUT(!reader->isConnected(), 20000);
    QVERIFY(::kill(pid_t(prosody->processId()), SIGCONT) == 0);
    QTRY_VERIFY_WITH_TIMEOUT(reader->isConnected(), 20000);
}

void TestServiceChatClients::oneToOneHistoryKeptInOrder()
{
    // Two accounts write each other 200 messages, one of them signed in only
    // after some were sent to it; the keeper keeps them as they pass, and a
    // page of the archive, as a second computer asks for it, holds all 200 in
    // the order they were sent, each read by the program's archive reader
    // with its sender as the chat server routed it, and edited only by its
    // own author. What is not one-to-one
    // history is not kept: control messages, the channel account's pushes,
    // and a copy a client forges.
    ArchiveService archiveService;
    QVERIFY(archiveService.start(prosody->domain()));
    ServiceStore& serviceStore = *archiveService.store;
    LocalService& service = *archiveService.service;
    GroupRoomKeeper keeper(&service);
    keeper.connectToServer(prosody->host(), prosody->port(), prosody->domain(), "groupkeeper",
                           kPassword, prosody->mucDomain());
    QTRY_VERIFY_WITH_TIMEOUT(keeper.isConnected(), 15000);

    QXmppClient ada;
    QXmppClient bo;
    ada.connectToServer(prosody->clientConfiguration("ada", "desk"));
    QTRY_VERIFY_WITH_TIMEOUT(ada.isConnected(), 15000);
    const auto send = [&](QXmppClient& from, const QString& to, const QString& id,
                          const QString& major,
                          const QList<std::pair<QString, QString>>& more =
                              QList<std::pair<QString, QString>>()) {
        QXmppMessage message(QString(), to + "@" + prosody->domain(), "text " + id);
        message.setId(id);
        message.setType(QXmppMessage::Chat);
        QXmppElementList fields;
        QList<std::pair<QString, QString>> all{{"MAJOR_TYPE", major}};
        all << (more.isEmpty() ? QList<std::pair<QString, QString>>{{"MINOR_TYPE", "TEXT"}} : more);
        for (const auto& [key, value] : all) {
            QXmppElement field;
            field.setTagName("body");
            field.setAttribute("xml:lang", key);
            field.setValue(value);
            fields << field;
        }
        message.setExtensions(fields);
        return from.sendPacket(message);
    };
    const UserChatArchive archive(&serviceStore, prosody->domain());
    QStringList kept;
    const auto keptIds = [&] {
        kept.clear();
        for (const QJsonValue& value : archive.page("bo", "ada", QString(), 500))
            kept << value.toObject().value("I").toString();
        return kept;
    };
    QStringList sent;
    bool lastFromAda = true;
    for (int i = 0; i < 200; ++i) {
        // Bo signs in after the first 50, which wait for him offline.
        if (i == 50) {
            bo.connectToServer(prosody->clientConfiguration("bo", "desk"));
            QTRY_VERIFY_WITH_TIMEOUT(bo.isConnected(), 15000);
        }
        const bool fromAda = i < 50 || i % 3 != 0;
        // The two write in turns: one answers what it has read.
        if (fromAda != lastFromAda)
            QTRY_COMPARE_WITH_TIMEOUT(keptIds().size(), sent.size(), 15000);
        lastFromAda = fromAda;
        const QString id = QStringLiteral("des_%1_%2_abcd").arg(fromAda ? "ada" : "bo").arg(i);
        QVERIFY(send(fromAda ? ada : bo, fromAda ? "bo" : "ada", id, "SIMPLE_CHAT"));
        sent << id;
        if (i % 40 == 0)
            QVERIFY(send(bo.isConnected() ? bo : ada, bo.isConnected() ? "ada" : "bo",
                         QStringLiteral("seen-%1").arg(i), "CONTROL_MESSAGE"));
    }
    // A copy forged by a client, straight to the keeper.
    QXmppMessage forged(QString(), "groupkeeper@" + prosody->domain());
    forged.setType(QXmppMessage::Normal);
    QXmppElement forwarded;
    forwarded.setTagName("forwarded");
    forwarded.setAttribute("xmlns", "urn:xmpp:forward:0");
    QXmppElement inner;
    inner.setTagName("message");
    inner.setAttribute("from", "bo@" + prosody->domain() + "/desk");
    inner.setAttribute("to", "ada@" + prosody->domain());
    inner.setAttribute("type", "chat");
    inner.setAttribute("id", "forged-1");
    QXmppElement forgedBody;
    forgedBody.setTagName("body");
    forgedBody.setValue("I never wrote this");
    inner.appendChild(forgedBody);
    forwarded.appendChild(inner);
    forged.setExtensions({forwarded});
    QVERIFY(ada.sendPacket(forged));

    QTRY_COMPARE_WITH_TIMEOUT(keptIds().size(), 200, 30000);
    QCOMPARE(kept, sent);

    // Ada edits her first message; Bo's try to edit her second changes nothing.
    const auto editOf = [](const QString& id, const QString& text) {
        return QList<std::pair<QString, QString>>{
            {"MINOR_TYPE", "EDIT_MESSAGE"}, {"SECONDARY_MESSAGE_ID", id}, {"EDITED_TEXT", text}};
    };
    QVERIFY(send(bo, "ada", "edit-2", "CONTROL_MESSAGE", editOf(sent.at(1), "bo was here")));
    // Kept after his edit was looked at.
    sent << QStringLiteral("des_bo_200_abcd");
    QVERIFY(send(bo, "ada", sent.last(), "SIMPLE_CHAT"));
    QTRY_COMPARE_WITH_TIMEOUT(keptIds().size(), 201, 15000);
    QVERIFY(send(ada, "bo", "edit-1", "CONTROL_MESSAGE", editOf(sent.at(0), "better words")));
    QTRY_COMPARE_WITH_TIMEOUT(
        archive.page("ada", "bo", sent.at(1), 1).first().toObject().value("B").toString(),
        QStringLiteral("better words"), 15000);
    QCOMPARE(archive.page("ada", "bo", sent.at(1), 1).first().toObject().value("S").toString(),
             QStringLiteral("EDITED"));
    QCOMPARE(archive.page("ada", "bo", sent.at(2), 1).first().toObject().value("B").toString(),
             "text " + sent.at(1));

    // Paged as the program asks: 200 at a time from the newest, then the
    // page before the oldest it has; either side sees the same conversation.
    QList<Message> read;
    QString before;
    for (;;) {
        const QJsonArray page = archive.page("ada", "bo", before, 64);
        if (page.isEmpty())
            break;
        QList<Message> messages;
        for (const QJsonValue& value : page) {
            Message message;
            QVERIFY(message.fromUserChatArchiveJson(value.toObject(), "bo", "ada"));
            messages << message;
        }
        read = messages + read;
        before = messages.first().getMessageId();
    }
    QCOMPARE(read.size(), sent.size());
    for (int i = 0; i < read.size(); ++i) {
        QCOMPARE(read.at(i).getMessageId(), sent.at(i));
        QCOMPARE(read.at(i).getMessageBody(), i == 0 ? "better words" : "text " + sent.at(i));
        QCOMPARE(read.at(i).getEdited(), i == 0);
        QCOMPARE(read.at(i).getUserId(), sent.at(i).section('_', 1, 1));
        QCOMPARE(read.at(i).getMajorType(), MessageBase::MsgMajorType_SimpleChat);
    }
    // Nobody else's conversation, and nothing before a message of another.
    QVERIFY(archive.page("reader", "ada", QString(), 200).isEmpty());
    QVERIFY(archive.page("ada", "reader", sent.last(), 200).isEmpty());
    QVERIFY(!archive.contains("ada", "reader", sent.last()));
    QVERIFY(archive.contains("bo", "ada", sent.last()));
    ada.disconnectFromServer();
    bo.disconnectFromServer();
}

void TestServiceChatClients::copiesOutliveAKeeperThatNeverStoredThem()
{
    // The keeper's account takes copies and dies before storing any (here a
    // plain client that asks for them and never says it stored one, then
    // drops its connection): the chat server gives every one of them, in
    // the order they came, to the keeper that signs in next, which stores
    // them, also after the server itself started again; once stored, the
    // server gives them to no one again. A session of another account may
    // not ask for them.
    const auto copiesIq = [](const QString& domain) {
        QXmppElement copies;
        copies.setTagName("copies");
        copies.setAttribute("xmlns", ChatCopyModule::copiesNamespace());
        QXmppIq iq(QXmppIq::Set);
        iq.setTo(domain);
        iq.setExtensions({copies});
        return iq;
    };
    const auto taker = [&](const QString& user, QStringList* copyIds, QStringList* answers) {
        auto client = std::make_unique<QXmppClient>();
        connect(client.get(), &QXmppClient::messageReceived, this,
                [this, copyIds](const QXmppMessage& message) {
                    if (message.from() == prosody->domain())
                        *copyIds << message.id();
                });
        connect(client.get(), &QXmppClient::iqReceived, this, [answers](const QXmppIq& iq) {
            if (iq.type() == QXmppIq::Result || iq.type() == QXmppIq::Error)
                *answers << (iq.type() == QXmppIq::Result ? "result" : "error");
        });
        client->connectToServer(prosody->clientConfiguration(user, "taker"));
        return client;
    };
    const auto keptCopies = [this] { return copiesKeptBy(*prosody); };

    // Those of the tests before are stored and forgotten.
    QTRY_COMPARE_WITH_TIMEOUT(keptCopies(), 0, 15000);
    QStringList impostorCopies;
    QStringList impostorAnswers;
    auto impostor = taker("reader", &impostorCopies, &impostorAnswers);
    QStringList takenCopies;
    QStringList takenAnswers;
    auto taken = taker("groupkeeper", &takenCopies, &takenAnswers);
    QTRY_VERIFY_WITH_TIMEOUT(impostor->isConnected() && taken->isConnected(), 15000);
    QVERIFY(impostor->sendPacket(copiesIq(prosody->domain())));
    QVERIFY(taken->sendPacket(copiesIq(prosody->domain())));
    QTRY_COMPARE_WITH_TIMEOUT(impostorAnswers, QStringList{"error"}, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(takenAnswers, QStringList{"result"}, 15000);
    QVERIFY(takenCopies.isEmpty());
    // A new client after a restart: the server refuses to resume a stream.
    std::unique_ptr<QXmppClient> ada;
    const auto connectAda = [&] {
        ada = std::make_unique<QXmppClient>();
        ada->connectToServer(prosody->clientConfiguration("ada", "desk"));
        QTRY_VERIFY_WITH_TIMEOUT(ada->isConnected(), 15000);
    };
    connectAda();
    QStringList sent;
    const auto send = [&](int count) {
        for (int i = 0; i < count; ++i) {
            sent << QStringLiteral("des_ada_kill%1_abcd").arg(sent.size());
            QXmppMessage message(QString(), "bo@" + prosody->domain(), "taken " + sent.last());
            message.setId(sent.last());
            message.setType(QXmppMessage::Chat);
            QVERIFY(ada->sendPacket(message));
        }
    };
    send(30);
    QTRY_COMPARE_WITH_TIMEOUT(takenCopies.size(), sent.size(), 15000);
    QVERIFY(impostorCopies.isEmpty());
    QCOMPARE(keptCopies(), sent.size());
    taken.reset();
    impostor.reset();

    // The chat server starts again having lost its record of the next
    // copy's number: the copies it keeps are not written over by new ones.
    ada->disconnectFromServer();
    QVERIFY(prosody->stop());
    QDirIterator numbers(prosody->folder(), {"*.dat"}, QDir::Files, QDirIterator::Subdirectories);
    while (numbers.hasNext()) {
        const QString path = numbers.next();
        if (path.contains("/quorvel_chatcopynumber/"))
            QVERIFY(QFile::remove(path));
    }
    QVERIFY2(prosody->start(), qPrintable(prosody->errorString()));
    connectAda();
    send(5);
    QTRY_COMPARE_WITH_TIMEOUT(keptCopies(), sent.size(), 15000);

    ArchiveService archiveService;
    QVERIFY(archiveService.start(prosody->domain()));
    ServiceStore& serviceStore = *archiveService.store;
    LocalService& service = *archiveService.service;
    const UserChatArchive archive(&serviceStore, prosody->domain());
    const auto keptIds = [&] { return keptBetweenAdaAndBo(archive, "_kill"); };
    {
        GroupRoomKeeper keeper(&service);
        keeper.connectToServer(prosody->host(), prosody->port(), prosody->domain(), "groupkeeper",
                               kPassword, prosody->mucDomain());
        QTRY_COMPARE_WITH_TIMEOUT(keptIds(), sent, 30000);
        // Its word that each is stored lets the server forget it.
        QTRY_COMPARE_WITH_TIMEOUT(keptCopies(), 0, 15000);
    }
    QStringList laterCopies;
    QStringList laterAnswers;
    auto later = taker("groupkeeper", &laterCopies, &laterAnswers);
    QTRY_VERIFY_WITH_TIMEOUT(later->isConnected(), 15000);
    QVERIFY(later->sendPacket(copiesIq(prosody->domain())));
    QTRY_COMPARE_WITH_TIMEOUT(laterAnswers, QStringList{"result"}, 15000);
    QCOMPARE(laterCopies, QStringList());
    ada->disconnectFromServer();
}

void TestServiceChatClients::copiesTheDiskRefusedComeAgain()
{
    // The service's disk is full while copies come: the keeper cannot store
    // them and does not say it did, so the chat server keeps them, and it
    // stores none after one it could not (a full disk still takes a small
    // write now and then). Once the disk has room, the same session of the
    // keeper asks for them again and stores every one, in the order they
    // were sent, with those sent after the disk had room.
    QTemporaryDir folder;
    SmallDisk disk;
    QString why;
    if (!disk.mount(folder.filePath("disk"), "1m", &why))
        QSKIP(qPrintable(why));
    QTRY_COMPARE_WITH_TIMEOUT(copiesKeptBy(*prosody), 0, 15000);
    ArchiveService archiveService;
    QVERIFY(archiveService.start(prosody->domain(), folder.filePath("disk/store")));
    const UserChatArchive archive(archiveService.store.get(), prosody->domain());
    const auto keptIds = [&] { return keptBetweenAdaAndBo(archive, "_full"); };
    auto keeper = std::make_unique<GroupRoomKeeper>(archiveService.service.get());
    int sessions = 0;
    connect(keeper->session(), &ChatSessionGuard::sessionStarted, this, [&] { ++sessions; });
    keeper->connectToServer(prosody->host(), prosody->port(), prosody->domain(), "groupkeeper",
                            kPassword, prosody->mucDomain());
    QTRY_VERIFY_WITH_TIMEOUT(keeper->isConnected(), 15000);
    QXmppClient ada;
    ada.connectToServer(prosody->clientConfiguration("ada", "desk"));
    QTRY_VERIFY_WITH_TIMEOUT(ada.isConnected(), 15000);
    QStringList sent;
    const auto send = [&](int count) {
        for (int i = 0; i < count; ++i) {
            sent << QStringLiteral("des_ada_full%1_abcd").arg(sent.size(), 3, 10, QLatin1Char('0'));
            QXmppMessage message(QString(), "bo@" + prosody->domain(),
                                 QString(400, QLatin1Char('x')) + sent.last());
            message.setId(sent.last());
            message.setType(QXmppMessage::Chat);
            QVERIFY(ada.sendPacket(message));
        }
    };
    send(1);
    QTRY_COMPARE_WITH_TIMEOUT(keptIds(), sent, 15000);

    QVERIFY(SmallDisk::fill(folder.filePath("disk/filler")));
    copiesNotKept = 0;
    passOn = qInstallMessageHandler(countCopiesNotKept);
    const auto restore = qScopeGuard([] { qInstallMessageHandler(passOn); });
    send(30);
    QTRY_VERIFY_WITH_TIMEOUT(copiesNotKept.loadRelaxed() > 0, 15000);
    // What was stored on the full disk is a run from the first: nothing
    // after a copy the disk refused.
    const QStringList storedOnFullDisk = keptIds();
    QCOMPARE(storedOnFullDisk, sent.mid(0, storedOnFullDisk.size()));
    QVERIFY2(storedOnFullDisk.size() < sent.size(), "the full disk refused nothing");
    qInfo("%d of the %d copies sent by then read back from the full disk",
          int(storedOnFullDisk.size()), int(sent.size()));

    QVERIFY(QFile::remove(folder.filePath("disk/filler")));
    send(5);
    QTRY_COMPARE_WITH_TIMEOUT(keptIds(), sent, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(copiesKeptBy(*prosody), 0, 15000);
    QCOMPARE(sessions, 1);
    keeper.reset();
    ada.disconnectFromServer();
}

void TestServiceChatClients::messageTooLargeForTheKeeperIsNotKept()
{
    // A client of its own writes a message that the chat server takes but
    // relays larger than the keeper reads whole (each apostrophe comes back
    // as a reference of six bytes): the server does not keep a copy the
    // keeper would skip at each of its sessions for ever, and what comes
    // after it is stored and forgotten as ever.
    QTRY_COMPARE_WITH_TIMEOUT(copiesKeptBy(*prosody), 0, 15000);
    ArchiveService archiveService;
    QVERIFY(archiveService.startKeeping(*prosody));
    const UserChatArchive archive = archiveService.archive();
    QXmppClient ada;
    ada.connectToServer(prosody->clientConfiguration("ada", "desk"));
    QTRY_VERIFY_WITH_TIMEOUT(ada.isConnected(), 15000);

    const QByteArray huge = "<message to='bo@" + prosody->domain().toUtf8() +
                            "' type='chat' id='des_ada_huge_abcd'><body>" +
                            QByteArray(240 * 1024, '\'') + "</body></message>";
    QVERIFY(!StanzaBounds::messageFitsRelayed(huge.constData(), huge.size()));
    QVERIFY(huge.size() < StanzaBounds::serverInputBytes);
    QVERIFY(ada.findChild<QXmppOutgoingClient*>()->sendData(huge));
    QXmppMessage after(QString(), "bo@" + prosody->domain(), "after the large one");
    after.setId("des_ada_afterhuge_abcd");
    after.setType(QXmppMessage::Chat);
    QVERIFY(ada.sendPacket(after));

    QTRY_COMPARE_WITH_TIMEOUT(keptBetweenAdaAndBo(archive, "huge"),
                              QStringList{"des_ada_afterhuge_abcd"}, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(copiesKeptBy(*prosody), 0, 15000);
    QVERIFY(archiveService.keeper->isConnected());
    ada.disconnectFromServer();
}

void TestServiceChatClients::messagesNeverDeliveredAreNotHistory()
{
    // Bo blocks Ada as the program does (a privacy list of his, made
    // active): her message is refused by the chat server and reaches no one,
    // so no computer of his is shown it later; nor is a message to an
    // account that does not exist kept for whoever takes that name later.
    ArchiveService archiveService;
    QVERIFY(archiveService.startKeeping(*prosody));
    const UserChatArchive archive = archiveService.archive();
    QXmppClient ada;
    QXmppClient bo;
    QStringList adaErrors;
    connect(&ada, &QXmppClient::messageReceived, this, [&](const QXmppMessage& message) {
        if (message.type() == QXmppMessage::Error)
            adaErrors << message.id();
    });
    QStringList boResults;
    connect(&bo, &QXmppClient::iqReceived, this, [&](const QXmppIq& iq) {
        if (iq.type() == QXmppIq::Result)
            boResults << iq.id();
    });
    QStringList boGot;
    connect(&bo, &QXmppClient::messageReceived, this, [&](const QXmppMessage& message) {
        if (!message.body().isEmpty())
            boGot << message.id();
    });
    ada.connectToServer(prosody->clientConfiguration("ada", "desk"));
    bo.connectToServer(prosody->clientConfiguration("bo", "desk"));
    QTRY_VERIFY_WITH_TIMEOUT(ada.isConnected() && bo.isConnected(), 15000);

    const auto privacy = [](const QString& id, const QXmppElement& child) {
        QXmppElement query;
        query.setTagName("query");
        query.setAttribute("xmlns", "jabber:iq:privacy");
        query.appendChild(child);
        QXmppIq iq(QXmppIq::Set);
        iq.setId(id);
        iq.setExtensions({query});
        return iq;
    };
    QXmppElement list;
    list.setTagName("list");
    list.setAttribute("name", "MY_BLOCK_LIST");
    QXmppElement item;
    item.setTagName("item");
    item.setAttribute("type", "jid");
    item.setAttribute("value", "ada@" + prosody->domain());
    item.setAttribute("action", "deny");
    item.setAttribute("order", "1");
    list.appendChild(item);
    QVERIFY(bo.sendPacket(privacy("list1", list)));
    QXmppElement active;
    active.setTagName("active");
    active.setAttribute("name", "MY_BLOCK_LIST");
    QVERIFY(bo.sendPacket(privacy("active1", active)));
    QTRY_COMPARE_WITH_TIMEOUT(boResults, QStringList({"list1", "active1"}), 15000);

    const auto send = [&](const QString& to, const QString& id) {
        QXmppMessage message(QString(), to + "@" + prosody->domain(), "text " + id);
        message.setId(id);
        message.setType(QXmppMessage::Chat);
        return ada.sendPacket(message);
    };
    QVERIFY(send("bo", "des_ada_blocked_abcd"));
    QVERIFY(send("nobody", "des_ada_nobody_abcd"));
    QTRY_COMPARE_WITH_TIMEOUT(adaErrors,
                              QStringList({"des_ada_blocked_abcd", "des_ada_nobody_abcd"}), 15000);
    // Copies are stored in the order they came: once a later one is, an
    // earlier one would have been.
    QVERIFY(send("reader", "des_ada_delivered_abcd"));
    QTRY_VERIFY_WITH_TIMEOUT(archive.contains("ada", "reader", "des_ada_delivered_abcd"), 15000);
    QVERIFY(!archive.contains("ada", "bo", "des_ada_blocked_abcd"));
    QVERIFY(archive.page("ada", "nobody", QString(), 10).isEmpty());
    QVERIFY(!boGot.contains("des_ada_blocked_abcd"));
    QTRY_COMPARE_WITH_TIMEOUT(copiesKeptBy(*prosody), 0, 15000);
    ada.disconnectFromServer();
    bo.disconnectFromServer();
}

void TestServiceChatClients::roomMessageAfterTheClockWentBackIsKeptLast()
{
    // The group's record holds a message kept an hour ahead of the clock
    // (the clock was set back since): what a member says in the room now is
    // kept after it, so the group's archive pages and its catch-up give it
    // last, as it was said.
    ArchiveService archiveService;
    QVERIFY(archiveService.startKeeping(*prosody));
    ServiceStore& serviceStore = *archiveService.store;
    LocalGroups* groups = LocalGroups::of(*archiveService.service);
    const QString id = QStringLiteral("clockroom");
    QVERIFY(serviceStore.setValue(
        "groups", id, QJsonObject{{"GroupJID", id}, {"Members", QJsonObject{{"ada", "OWNER"}}}}));
    emit groups->groupCreated(id, {{"ada", "OWNER"}});
    QTRY_VERIFY_WITH_TIMEOUT(archiveService.keeper->hasRoom(id), 15000);
    const qint64 ahead = QDateTime::currentMSecsSinceEpoch() + 3600 * 1000;
    QVERIFY(groups->recordMessage(id, "des_ada_earlier_abcd",
                                  "<message id='des_ada_earlier_abcd'/>", ahead));

    QXmppClient ada;
    auto* mucs = new QXmppMucManager;
    ada.addExtension(mucs);
    ada.connectToServer(prosody->clientConfiguration("ada", "desk"));
    QTRY_VERIFY_WITH_TIMEOUT(ada.isConnected(), 15000);
    QXmppMucRoom* room = mucs->addRoom(id + "@" + prosody->mucDomain());
    room->setNickName("ada@" + prosody->domain());
    // The keeper makes her a member as it opens the room; until then the
    // room turns her away.
    QTRY_VERIFY_WITH_TIMEOUT(room->isJoined() || (room->join(), false) || room->isJoined(), 15000);
    QXmppMessage said(QString(), room->jid(), "said after the clock went back");
    said.setType(QXmppMessage::GroupChat);
    said.setId("des_ada_later_abcd");
    QVERIFY(ada.sendPacket(said));
    QTRY_COMPARE_WITH_TIMEOUT(groups->messagesBefore(id, QString(), 10).size(), 2, 15000);
    QVERIFY(groups->messagesBefore(id, QString(), 10).last().contains("des_ada_later_abcd"));
    QVERIFY(groups->messagesSince("ada", {id}, ahead).join(' ').contains("des_ada_later_abcd"));
    ada.disconnectFromServer();
}

QTEST_GUILESS_MAIN(TestServiceChatClients)
#include "tst_servicechatclients.moc"
