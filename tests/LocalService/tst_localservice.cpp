// The local service in-process over real HTTPS on loopback, with its store in
// a temporary folder: sign-up, signatures, contact matching, files, channel
// posts and who may do what in a channel, refused requests that leave the
// state as it was, and state that survives a restart.

#include "../webapi/capturedlog.h"
#include "Managers/XMPP/channelaccountpresence.h"
#include "Managers/XMPP/roomrecordpresence.h"
#include "backgroundimages.h"
#include "channeleditannouncer.h"
#include "channelposts.h"
#include "channelpusher.h"
#include "chatserver.h"
#include "fakewebservice.h"
#include "localgroups.h"
#include "localservice.h"
#include "localstack.h"
#include "model/message.h"
#include "multipartstream.h"
#include "prosodyserver.h"
#include "replayguard.h"
#include "serviceonfolder.h"
#include "servicestanzas.h"
#include "servicestore.h"
#include "servicetestclient.h"
#include "signupguard.h"
#include "smalldisk.h"
#include "userchatarchive.h"

#include <QDomDocument>
#include <QFile>
#include <QHttpMultiPart>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QXmlStreamWriter>
#include <QXmppPresence.h>
#include <QtTest>

#include <leveldb/db.h>
#include <leveldb/write_batch.h>

#include <memory>
#include <tuple>

namespace {

const QString kCode = QStringLiteral("24680");
const QStringList kAreas{"accounts", "registrations", "contacts", "files", "filehashes",
                         "channels", "channelposts",  "posts",    "groups"};
const QString kChannel = QStringLiteral("rules");

using Account = ServiceTestClient::Account;
using Answer = ServiceTestClient::Answer;

// The service on a folder; restart() builds it anew on the same folder and port.
struct Fixture
{
    QTemporaryDir dir;
    std::unique_ptr<ServiceStore> store;
    std::unique_ptr<FakeWebService> http;
    std::unique_ptr<LocalService> service;
    QMap<QString, QString> chatAccounts;
    // What the service pushed to each user's chat account, in order.
    QList<QPair<QString, QJsonObject>> pushed;

    bool start(quint16 port = 0)
    {
        service.reset();
        http.reset();
        store = std::make_unique<ServiceStore>(dir.filePath("store"));
        if (!store->open())
            return false;
        http = std::make_unique<FakeWebService>();
        if (!http->start(port))
            return false;
        service = std::make_unique<LocalService>(http.get(), store.get());
        service->settings().demoCode = kCode;
        service->chatAccountCreator = [this](const QString& user, const QString& password) {
            chatAccounts.insert(user, password);
            return true;
        };
        service->chatMessagePusher = [this](const QString& user, const QJsonObject& message) {
            pushed.append({user, message});
        };
        service->installProcedures();
        return true;
    }
    bool restart() { return start(http->serverPort()); }
    QString url() const { return http->baseUrl(); }

    // Every area's content, to show that a refused request changed nothing.
    QJsonObject snapshot() const
    {
        QJsonObject all;
        for (const QString& area : kAreas) {
            QJsonObject content;
            for (const QString& key : store->keys(area))
                content.insert(key, store->value(area, key));
            all.insert(area, content);
        }
        return all;
    }
};

QByteArray multipart(const QByteArray& boundary, const QList<QPair<QByteArray, QByteArray>>& parts)
{
    QByteArray body;
    for (const auto& part : parts)
        body += "--" + boundary + "\r\nContent-Disposition: form-data; " + part.first + "\r\n\r\n" +
                part.second + "\r\n";
    return body + "--" + boundary + "--\r\n";
}

} // namespace

class TestLocalService : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void signUpIssuesTokenAndChatAccount();
    void wrongCodesEndTheSignUp();
    void guessingCodesGetsNowhere();
    void signUpCountsTakeBoundedRoom();
    void refusedRequestsChangeNothing_data();
    void refusedRequestsChangeNothing();
    void oversizedRequestIsRefused();
    void malformedRequestsAreRefused_data();
    void malformedRequestsAreRefused();
    void unfinishedRequestsTimeOut();
    void longChunkedUploadNeverHoldsTheService();
    void unreadAnswersStopTheReading();
    void handshakeThatNeverEndsIsClosed();
    void connectionsWithoutProgressMakeRoom_data();
    void connectionsWithoutProgressMakeRoom();
    void formReadInSlicesOfAnySize_data();
    void formReadInSlicesOfAnySize();
    void uploadRefusedBeforeItsFileIsRead_data();
    void uploadRefusedBeforeItsFileIsRead();
    void heldBodiesCostBoundedMemory();
    void heldBodiesCostBoundedDisk();
    void replayedRequestIsRefused();
    void signedRequestsNeedAFreshRequestId_data();
    void signedRequestsNeedAFreshRequestId();
    void contactsMatchedByPhone();
    void oneToOneArchiveAnswersAPage();
    void groupArchiveRefusesAPageBeforeAnUnknownMessage();
    void oneToOneArchiveKeepsItsOrderAcrossRestartsAndClocks();
    void filesUploadedAndDownloaded();
    void fileNamesCannotLeaveTheStore_data();
    void fileNamesCannotLeaveTheStore();
    void backgroundsServedToEveryone();
    void channelMembersByKind_data();
    void channelMembersByKind();
    void followersListedOnlyToWhoRunsTheChannel_data();
    void followersListedOnlyToWhoRunsTheChannel();
    void channelPostsStampedAndPushedToFollowers();
    void catchUpAnsweredInBoundedPagesOldestFirst();
    void stateSurvivesRestart();
    void unreadableStoreIsNotOverwritten();
    void lookupNamesChannelsGroupsAndPeople_data();
    void lookupNamesChannelsGroupsAndPeople();
    void publicIdsAreOneEach();
    void channelRolesKeptByTheOwner();
    void channelManagersHearWhoComesAndGoes();
    void groupMembersAreAccountsTheServiceKnows();
    void votesAndLikesOnlyFromFollowersOnceEach();
    void postsCannotBorrowAnotherChannelsPollOrId();
    void deletedPostLeavesTheArchive();
    void readingGoesOnFromADeletedPost();
    void directoryInOneOrderWithSubCategoriesUnderTheirParent();
    void pollPushedAsJsonText();
    void serviceMarksReadByTheProgram_data();
    void serviceMarksReadByTheProgram();
    void channelDataHidesWhoRunsItFromOthers_data();
    void channelDataHidesWhoRunsItFromOthers();
    void categoriesInTheLanguageOfTheSignUp_data();
    void categoriesInTheLanguageOfTheSignUp();
    void olderStoreIsTakenOverAsRecords();
    void postsWrittenWithoutPlacesAreReadWhole();
    void requestIdsAreBoundedPerAccount();
    void chatServerRefusesAPortAnotherProcessHolds();
    void stackServesOnThePortsItKeeps();
    void fullDiskRefusesChangesAndLosesNone();

private:
    // Writes text on a fresh TLS connection; everything answered until the
    // server closes or time runs out.
    QByteArray rawExchange(const QByteArray& text, bool waitForClose);
    // A connection to the service from a loopback address: TLS, encrypted
    // (or not, when refused), or plain TCP that never starts TLS.
    std::unique_ptr<QSslSocket> openConnection(const QString& from = QStringLiteral("127.0.0.1"),
                                               bool tls = true);
    // Closes every connection the service holds.
    void closeAllConnections();
    Answer upload(const Account& account, const QByteArray& content, const QByteArray& fileName,
                  const QByteArray& data = QByteArray());

    CapturedLog log;
    Fixture f;
    std::unique_ptr<ServiceTestClient> client;
    Account ada;
    Account bo;
};

void TestLocalService::initTestCase()
{
    QVERIFY(f.dir.isValid());
    QVERIFY(f.start());
    client = std::make_unique<ServiceTestClient>(f.url());
    ada = client->signUp("491700000021", kCode);
    bo = client->signUp("491700000022", kCode);
    QVERIFY(!ada.token.isEmpty() && !bo.token.isEmpty());
    // Ada's channel, which Bo follows.
    QCOMPARE(client
                 ->call(ada, "GAPI/channels/create/",
                        {{"ChannelID", kChannel},
                         {"Name", "Rules"},
                         {"CategoryID", "1"},
                         {"Members",
                          QJsonArray{QJsonObject{{"Username", ada.username}, {"Role", "OWNER"}}}}})
                 .code(),
             200);
    QCOMPARE(client->call(bo, "GAPI/channels/join/", {{"ChannelID", kChannel}}).code(), 200);
}

namespace {
QJsonObject channelPost(const QString& messageId, const QString& body,
                        const QJsonObject& params = {{"MAJOR_TYPE", "CHANNEL_CHAT"},
                                                     {"MINOR_TYPE", "TEXT"}})
{
    return {{"ChannelID", kChannel},
            {"MessageID", messageId},
            {"MessageBody", body},
            {"MessageParams", params}};
}
} // namespace

void TestLocalService::signUpIssuesTokenAndChatAccount()
{
    QSignalSpy printed(f.service.get(), &LocalService::activationCodeIssued);
    log.clear();
    Answer activation;
    const Account cy = client->signUp("491700000023", kCode, &activation);
    QCOMPARE(activation.code(), 200);
    QCOMPARE(cy.username, QStringLiteral("491700000023"));
    QCOMPARE(cy.token.size(), 48);
    QCOMPARE(printed.count(), 1);
    QCOMPARE(printed.first().at(1).toString(), kCode);

    // The chat account made at activation is the one "Salam" hands out.
    const Answer salam = client->call(cy, "salam/");
    QCOMPARE(salam.code(), 200);
    const QJsonObject server = salam.json.value("Servers").toArray().first().toObject();
    QCOMPARE(server.value("Username").toString(), cy.username);
    QVERIFY(!server.value("Password").toString().isEmpty());
    QCOMPARE(f.chatAccounts.value(cy.username), server.value("Password").toString());
    QCOMPARE(client->call(cy, "card/").json.value("Username").toString(), cy.username);

    // Requests are logged by path and result; no code, token or password.
    QVERIFY(log.contains("/activation/ -> 200"));
    for (const QString& secret : {kCode, cy.token, server.value("Password").toString()})
        QVERIFY2(!log.lines().join('\n').contains(secret), qPrintable(secret));

    // A second sign-in of the number replaces the session: the first
    // device's signed requests answer 311 (its session ended), not a 401 it
    // would retry, and its chat password no longer opens the chat account.
    const Account again = client->signUp("491700000023", kCode);
    QVERIFY(again.token != cy.token);
    const Answer ended = client->call(cy, "card/");
    QCOMPARE(ended.code(), 311);
    QVERIFY(!ended.json.value("ResultMessage").toString().contains(cy.token));
    QCOMPARE(client->call(again, "card/").code(), 200);
    const QString newPassword = client->call(again, "salam/")
                                    .json.value("Servers")
                                    .toArray()
                                    .first()
                                    .toObject()
                                    .value("Password")
                                    .toString();
    QVERIFY(!newPassword.isEmpty());
    QVERIFY(newPassword != server.value("Password").toString());
    QCOMPARE(f.chatAccounts.value(cy.username), newPassword);
    // A third sign-in: both earlier sessions are told so; a token never
    // issued, or another account's, is still a plain refusal.
    const Account third = client->signUp("491700000023", kCode);
    QCOMPARE(client->call(cy, "salam/").code(), 311);
    QCOMPARE(client->call(again, "salam/").code(), 311);
    QCOMPARE(client->call(third, "salam/").code(), 200);
    Account forged = third;
    forged.token = QString(48, 'f');
    QCOMPARE(client->call(forged, "salam/").code(), 401);
    Account borrowed = third;
    borrowed.token = ada.token;
    QCOMPARE(client->call(borrowed, "salam/").code(), 401);
}

void TestLocalService::wrongCodesEndTheSignUp()
{
    const QString phone = "491700000024";
    const Answer registered = client->sendJson("register/", ServiceTestClient::registerBody(phone));
    QCOMPARE(registered.code(), 200);
    auto activate = [&](const QString& code) {
        return client
            ->sendJson("activation/", {{"PhoneNo", phone},
                                       {"VerificationToken", ServiceTestClient::verificationToken(
                                                                 registered.json, phone, code)}})
            .code();
    };
    // Refused codes answer 311, the code the sign-up page shows as such.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(activate("11111"), 311);
    // The sign-up is gone: even the right code no longer activates it.
    QCOMPARE(activate(kCode), 311);
    QVERIFY(f.store->keys("registrations").indexOf(phone) < 0);
    QCOMPARE(client->signUp(phone, kCode).username, phone);

    // One voice call for each code sent, however often it is asked for; a
    // new code brings one more.
    const QString called = "491700000027";
    QCOMPARE(client->sendJson("register/", ServiceTestClient::registerBody(called)).code(), 200);
    QSignalSpy readOut(f.service.get(), &LocalService::activationCodeIssued);
    QCOMPARE(client->sendJson("ivrRequest/", {{"PhoneNo", called}}).code(), 200);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(client->sendJson("ivrRequest/", {{"PhoneNo", called}}).code(), 403);
    QCOMPARE(readOut.count(), 1);
    QCOMPARE(client->sendJson("register/", ServiceTestClient::registerBody(called)).code(), 200);
    QCOMPARE(client->sendJson("ivrRequest/", {{"PhoneNo", called}}).code(), 200);
    QCOMPARE(readOut.count(), 3);
    QCOMPARE(client->signUp(called, kCode).username, called);

    // A code lasts no longer than its sign-up is counted, also when no other
    // number tried anything since: the right code then activates nothing, and
    // no voice call reads it out.
    const QString late = "491700000025";
    const auto restore = qScopeGuard(
        [&] { f.service->settings().signUpWindowMs = LocalServiceSettings().signUpWindowMs; });
    f.service->settings().signUpWindowMs = 300;
    const Answer waiting = client->sendJson("register/", ServiceTestClient::registerBody(late));
    QCOMPARE(waiting.code(), 200);
    const SignUpGuard guard(f.store.get(), 300);
    QTRY_VERIFY(!guard.codeHolds(late, QDateTime::currentMSecsSinceEpoch()));
    QCOMPARE(client->sendJson("ivrRequest/", {{"PhoneNo", late}}).code(), 404);
    const Answer expired = client->sendJson(
        "activation/",
        {{"PhoneNo", late},
         {"VerificationToken", ServiceTestClient::verificationToken(waiting.json, late, kCode)}});
    QCOMPARE(expired.code(), 311);
    QVERIFY(!f.store->contains("registrations", late));

    // A waiting sign-up keeps its sender's words in memory: each is bounded,
    // so fresh numbers with megabytes of them cannot fill it; the program's
    // own words pass.
    const QString big = QString(300, QLatin1Char('7'));
    const QString number = "491700000026";
    for (const auto& [nonce, timestamp, device] :
         {std::make_tuple(big, QString("1700000000123"), QString("device")),
          std::make_tuple(QString("ClientNonce01234567"), big, QString("device")),
          std::make_tuple(QString("ClientNonce01234567"), QString("1700000000123"), big)}) {
        QJsonObject body = ServiceTestClient::registerBody(number, nonce, timestamp);
        body.insert("DeviceId", device);
        QCOMPARE(client->sendJson("register/", body).code(), 400);
        QVERIFY(!f.store->contains("registrations", number));
    }
    QJsonObject fitting = ServiceTestClient::registerBody(number, QString(20, 'n'));
    fitting.insert("DeviceId", QString(64, 'd'));
    QCOMPARE(client->sendJson("register/", fitting).code(), 200);
    QVERIFY(f.store->contains("registrations", number));
}

void TestLocalService::guessingCodesGetsNowhere()
{
    // Codes as the real service makes them: random, unknown to the attackers.
    const QString person = "491700000031";
    const Account signedIn = client->signUp(person, kCode);
    QCOMPARE(client->call(signedIn, "salam/").code(), 200);
    f.service->settings().demoCode.clear();
    const auto restore = qScopeGuard([&] {
        f.service->settings().demoCode = kCode;
        f.service->settings().signUpWindowMs = LocalServiceSettings().signUpWindowMs;
    });

    // Four clients at once, each signing the number up and guessing as fast
    // as it is answered, for up to half a minute or until each has been told
    // to wait a few times.
    struct Tally
    {
        int checked = 0, won = 0, waits = 0, other = 0;
        int longestWait = 0;
    };
    const int clients = 4;
    QVector<Tally> tallies(clients);
    QVector<QJsonObject> registrations(clients);
    std::vector<std::unique_ptr<QNetworkAccessManager>> networks;
    // Gone first: no answer reaches the tallies once the test has ended.
    QObject answers;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates({TestCertificates::shared().caCertificate()});
    QElapsedTimer attack;
    attack.start();
    std::function<void(int, bool)> next = [&](int i, bool signUp) {
        if (attack.hasExpired(30000) || tallies[i].waits >= 5)
            return;
        QNetworkRequest request(QUrl(f.url() + (signUp ? "register/" : "activation/")));
        request.setSslConfiguration(tls);
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        const QString guess = QString::number(10000 + QRandomGenerator::global()->bounded(90000));
        const QJsonObject body =
            signUp ? ServiceTestClient::registerBody(person)
                   : QJsonObject{{"PhoneNo", person},
                                 {"VerificationToken", ServiceTestClient::verificationToken(
                                                           registrations[i], person, guess)}};
        QNetworkReply* reply = networks[i]->post(request, QJsonDocument(body).toJson());
        connect(reply, &QNetworkReply::finished, &answers, [&, i, signUp, reply] {
            reply->deleteLater();
            const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
            const int code = answer.value("ResultCode").toInt();
            Tally& tally = tallies[i];
            if (code == 429) {
                ++tally.waits;
                tally.longestWait = qMax(tally.longestWait, answer.value("RetryAfter").toInt());
            } else if (!signUp && code == 200) {
                ++tally.won;
            } else if (!signUp && answer.value("ResultMessage") == "wrong activation code") {
                ++tally.checked;
            } else if (!(signUp && code == 200) && code != 311) {
                ++tally.other;
                qWarning("unexpected answer %d %s", code, reply->errorString().toUtf8().data());
            }
            if (signUp && code == 200)
                registrations[i] = answer;
            // A new sign-up once the code is gone (or none was ever had).
            next(i, code == 311 || registrations[i].isEmpty());
        });
    };
    for (int i = 0; i < clients; ++i) {
        networks.push_back(std::make_unique<QNetworkAccessManager>());
        next(i, true);
    }
    QTRY_VERIFY_WITH_TIMEOUT(
        std::all_of(tallies.cbegin(), tallies.cend(), [](const Tally& t) { return t.waits >= 5; }),
        40000);
    Tally total;
    for (const Tally& t : qAsConst(tallies)) {
        total.checked += t.checked;
        total.won += t.won;
        total.waits += t.waits;
        total.other += t.other;
        total.longestWait = qMax(total.longestWait, t.longestWait);
    }
    qInfo("guessing for %lld ms by %d clients: %d codes checked, %d told to wait (up to %d s), "
          "%d won",
          attack.elapsed(), clients, total.checked, total.waits, total.longestWait, total.won);
    QCOMPARE(total.won, 0);
    QCOMPARE(total.other, 0);
    QVERIFY2(total.checked <= SignUpGuard::kWrongCodesPerWindow,
             qPrintable(QString::number(total.checked)));
    // The wait told is the rest of the hour the oldest counted try began.
    QVERIFY(total.longestWait > 3500 && total.longestWait <= 3600);
    // The person's session is untouched.
    QCOMPARE(client->call(signedIn, "salam/").code(), 200);
    QVERIFY(f.service->account(signedIn.username).value("Active").toBool());

    // Past the wait the number signs up again; until then even the right code
    // is not looked at.
    // The counts are in the store: a restart forgets none of them.
    QVERIFY(f.restart());
    const QJsonObject waitingBody = ServiceTestClient::registerBody(person);
    const Answer refused = client->sendJson("register/", waitingBody);
    QCOMPARE(refused.code(), 429);
    f.service->settings().signUpWindowMs = 1500;
    const Answer shortened = client->sendJson("register/", waitingBody);
    QCOMPARE(shortened.code(), 429);
    QVERIFY(shortened.json.value("RetryAfter").toInt() <= 2);
    QTest::qWait(shortened.json.value("RetryAfter").toInt() * 1000);
    f.service->settings().demoCode = kCode;
    const Account again = client->signUp(person, kCode);
    QCOMPARE(again.username, signedIn.username);
}

void TestLocalService::signUpCountsTakeBoundedRoom()
{
    // Numbers past the window are forgotten as new ones are counted, also
    // those a store kept before and those counted before a restart; however
    // many numbers are tried within the window, the counts hold at most
    // their bound, and a new number then takes the oldest one's place:
    // nobody is kept out by a sender of fresh numbers.
    QTemporaryDir folder;
    const qint64 window = 60 * 1000;
    const qint64 start = 1700000000000;
    {
        ServiceStore store(folder.filePath("store"));
        QVERIFY(store.open());
        SignUpGuard guard(&store, window);
        for (int i = 0; i < 50; ++i)
            QVERIFY(guard.noteSignUp(QStringLiteral("4917%1").arg(i), start + i));
        QVERIFY(guard.noteWrongCode("49170", start + 100));
        QCOMPARE(guard.numbersCounted(), 50);
        // As an older service kept a number's counts.
        QVERIFY(store.setValue(
            "signupbounds", "4916000",
            QJsonObject{{"SignUps", QJsonArray{double(start)}}, {"WrongCodes", QJsonArray()}}));
    }
    ServiceStore store(folder.filePath("store"));
    QVERIFY(store.open());
    // A sign-up waiting for its code goes with its number's counts.
    QVERIFY(store.setValue("registrations", "49171", QJsonObject{{"Code", "12345"}}));
    QVERIFY(store.setValue("registrations", "49170", QJsonObject{{"Code", "54321"}}));
    SignUpGuard guard(&store, window, {"registrations"});
    QCOMPARE(guard.numbersCounted(), 51);
    // The latest attempt counts: 49170 is kept a little longer than the others.
    QVERIFY(guard.noteSignUp("4918000", start + window + 49));
    QCOMPARE(guard.numbersCounted(), 2);
    QCOMPARE(store.keys("registrations"), QStringList{"49170"});
    QVERIFY(guard.noteSignUp("4918001", start + window + 101));
    QCOMPARE(guard.numbersCounted(), 2);
    QCOMPARE(guard.signUpWait("49170", start + window + 101), 0);
    QVERIFY(store.keys("registrations").isEmpty());

    // A stream of distinct numbers, each tried once, faster than the window
    // lets them go, in a store held in memory.
    ServiceStore memory;
    QVERIFY(memory.open());
    SignUpGuard many(&memory, window, {"registrations"});
    const int bound = SignUpGuard::kNumbersCounted;
    const auto numbered = [](int i) {
        return QStringLiteral("4919%1").arg(i, 7, 10, QLatin1Char('0'));
    };
    // The first number tried waits for its code; then one sender keeps
    // trying fresh numbers and a person keeps trying his own.
    QVERIFY(memory.setValue("registrations", numbered(0), QJsonObject{{"Code", "12345"}}));
    const QString person = QStringLiteral("4915550000");
    qint64 now = start;
    for (int i = 0; i < bound + 500; ++i, now += 2) {
        const QString phone = numbered(i);
        QCOMPARE(many.signUpWait(phone, now), 0);
        QVERIFY(many.noteSignUp(phone, now));
        QVERIFY(many.numbersCounted() <= bound);
        if (i % 5000 == 4999) {
            // Nobody is kept out: the person's number is counted as any.
            QCOMPARE(many.signUpWait(person, now), 0);
            QVERIFY(many.noteWrongCode(person, now));
            QVERIFY(memory.contains("signupbounds", person));
        }
    }
    qInfo("%d distinct numbers in %lld s: %d counted", bound + 500, (now - start) / 1000,
          many.numbersCounted());
    QCOMPARE(many.numbersCounted(), bound);
    // Those tried longest ago went first, the first one's waiting code with
    // it; the person's counts, kept fresh, are still there.
    QVERIFY(!memory.contains("signupbounds", numbered(0)));
    QVERIFY(!memory.contains("registrations", numbered(0)));
    QVERIFY(memory.contains("signupbounds", numbered(bound + 499)));
    QVERIFY(memory.contains("signupbounds", person));
    // A number already counted is not kept out by the others; its own bound
    // still holds.
    const QString counted = QStringLiteral("4919%1").arg(bound - 1, 7, 10, QLatin1Char('0'));
    for (int i = 1; i < SignUpGuard::kSignUpsPerWindow; ++i) {
        QCOMPARE(many.signUpWait(counted, now), 0);
        QVERIFY(many.noteSignUp(counted, now));
    }
    QVERIFY(many.signUpWait(counted, now) > 0);
    // Past the window the room is there again and the counts shrink to the
    // numbers tried since.
    now += window;
    QCOMPARE(many.signUpWait("4917777", now), 0);
    QVERIFY(many.noteSignUp("4917777", now));
    QCOMPARE(many.numbersCounted(), 1);

    // A number whose codes were tried up to the bound is not freed by a
    // sender of fresh numbers filling the counts behind it: the fresh ones
    // give way to each other, and its guesser still waits out the hour.
    const QString guessed = QStringLiteral("4915550001");
    QVERIFY(memory.setValue("registrations", guessed, QJsonObject{{"Code", "12345"}}));
    QVERIFY(many.noteSignUp(guessed, now));
    for (int i = 0; i < SignUpGuard::kWrongCodesPerWindow; ++i)
        QVERIFY(many.noteWrongCode(guessed, now));
    QVERIFY(many.activationWait(guessed, now) > 0);
    for (int i = 0; i < bound + 500; ++i) {
        now += 1;
        QVERIFY(many.noteSignUp(QStringLiteral("4914%1").arg(i, 7, 10, QLatin1Char('0')), now));
    }
    QCOMPARE(many.numbersCounted(), bound);
    QVERIFY(many.activationWait(guessed, now) > 0);
    QVERIFY(memory.contains("signupbounds", guessed));

    // The same counts as a service kept them before the numbers below their
    // bound had places of their own (or a restart in between): fresh numbers
    // still do not free the guessed one, now the oldest of all.
    for (const QString& place : memory.keys("signupopen"))
        QVERIFY(memory.remove("signupopen", place));
    memory.remove("signupplaced", "open");
    for (int i = 0; i < 10; ++i) {
        now += 1;
        QVERIFY(many.noteSignUp(QStringLiteral("4913%1").arg(i, 7, 10, QLatin1Char('0')), now));
    }
    QCOMPARE(many.numbersCounted(), bound);
    QVERIFY(memory.contains("signupbounds", guessed));
    QVERIFY(many.activationWait(guessed, now) > 0);
}

void TestLocalService::refusedRequestsChangeNothing_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("code");

    auto json = [](const QJsonObject& object) {
        return QJsonDocument(object).toJson(QJsonDocument::Compact);
    };
    QJsonObject badId = ServiceTestClient::registerBody("491700000030");
    badId.insert("RequestId", "0000");
    QJsonObject noPhone = ServiceTestClient::registerBody("491700000030");
    noPhone.remove("PhoneNo");
    Account stranger = ada;
    stranger.username = "nobody";
    Account wrongToken = ada;
    wrongToken.token = "not-the-token";
    QByteArray unsignedCard = ServiceTestClient::signedBody(ada, {});
    unsignedCard.replace("\"AuthValue\":\"", "\"AuthValu\":\"");

    QTest::newRow("register: not JSON") << "register/" << QByteArray("{{{") << 400;
    QTest::newRow("register: an array") << "register/" << QByteArray("[1,2]") << 400;
    QTest::newRow("register: no phone") << "register/" << json(noPhone) << 400;
    QTest::newRow("register: wrong request id") << "register/" << json(badId) << 400;
    QTest::newRow("register: letters in the phone")
        << "register/" << json(ServiceTestClient::registerBody("49170abc0001")) << 330;
    QTest::newRow("activation: no sign-up")
        << "activation/" << json({{"PhoneNo", "491700000099"}, {"VerificationToken", "x"}}) << 311;
    QTest::newRow("activation: no token") << "activation/" << json({{"PhoneNo", ada.phone}}) << 400;
    QTest::newRow("voice call: no sign-up")
        << "ivrRequest/" << json({{"PhoneNo", "491700000099"}}) << 404;
    QTest::newRow("signed: no AuthValue") << "card/" << unsignedCard << 401;
    QTest::newRow("signed: wrong token")
        << "setprofile/" << ServiceTestClient::signedBody(wrongToken, {}) << 401;
    QTest::newRow("signed: unknown user")
        << "salam/" << ServiceTestClient::signedBody(stranger, {}) << 401;
    QTest::newRow("signed: not JSON") << "contacts/getSynced/" << QByteArray("\x01\x02") << 400;
    QTest::newRow("sync: list is not an array")
        << "contacts/syncall/" << ServiceTestClient::signedBody(ada, {{"ContactList", "x"}}) << 400;
    QTest::newRow("sync: entry without number")
        << "contacts/syncall/"
        << ServiceTestClient::signedBody(ada,
                                         {{"ContactList", QJsonArray{QJsonObject{{"Name", "n"}}}}})
        << 400;
    QTest::newRow("sync change: unknown action")
        << "contacts/syncchanges/"
        << ServiceTestClient::signedBody(
               ada, {{"ContactChangesList",
                      QJsonArray{QJsonObject{{"Number", bo.phone}, {"Action", "Merge"}}}}})
        << 400;
    QTest::newRow("members: numbers not text")
        << "members/" << ServiceTestClient::signedBody(ada, {{"ContactList", QJsonArray{1, 2}}})
        << 400;
    QTest::newRow("profile: missing fields")
        << "setprofile/" << ServiceTestClient::signedBody(ada, {{"Nickname", "n"}}) << 400;
    QTest::newRow("profile: nickname too long")
        << "setprofile/"
        << ServiceTestClient::signedBody(ada, {{"Nickname", QString(5000, 'n')},
                                               {"Motto", ""},
                                               {"AvatarURL", ""},
                                               {"AvatarThumbnailURL", ""}})
        << 400;
    QTest::newRow("device id: empty")
        << "register/setDeviceId/" << ServiceTestClient::signedBody(ada, {{"NewDeviceId", ""}})
        << 400;
    QTest::newRow("file check: unsigned")
        << "file_exists/" << json({{"FileHash", "00"}, {"Username", ada.username}}) << 401;

    // Channels: what only the owner or an administrator may do, and what no
    // one may do. Bo follows Ada's channel as a member.
    const QJsonObject channel{{"ChannelID", kChannel}};
    auto with = [&channel](const QJsonObject& more) {
        QJsonObject object = channel;
        for (auto it = more.begin(); it != more.end(); ++it)
            object.insert(it.key(), it.value());
        return object;
    };
    auto member = [](const QString& name, const QString& role) {
        return QJsonArray{QJsonObject{{"Username", name}, {"Role", role}}};
    };
    const struct
    {
        const char* name;
        const Account& caller;
        const char* path;
        QJsonObject fields;
        int code;
    } channelRows[] = {
        {"channel edit: by a follower", bo, "changechanneldata/", with({{"Name", "mine"}}), 403},
        {"channel post: by a follower", bo, "sendmessage/", channelPost("c-bo", "hi"), 403},
        {"channel members: added by a follower", bo, "addmember/",
         with({{"Members", member("491700000023", "MEMBER")}}), 403},
        {"channel delete: by a follower", bo, "deleteChannel/", channel, 403},
        {"channel role: changed by a follower", bo, "changerole/",
         with({{"MemberUsername", bo.username}, {"MemberNewRole", "ADMIN"}}), 403},
        {"channel leave: by its owner", ada, "leave/", channel, 403},
        {"channel members: the owner removed", ada, "removemember/",
         with({{"MemberUsername", ada.username}}), 403},
        {"channel role: a second owner", ada, "changerole/",
         with({{"MemberUsername", bo.username}, {"MemberNewRole", "OWNER"}}), 400},
        {"channel role: not a member", ada, "changerole/",
         with({{"MemberUsername", "nobody"}, {"MemberNewRole", "ADMIN"}}), 400},
        {"channel members: added as owner", ada, "addmember/",
         with({{"Members", member(bo.username, "OWNER")}}), 400},
        {"channel create: id taken", ada, "create/", channel, 409},
        {"channel create: no id", ada, "create/", QJsonObject{{"Name", "x"}}, 409},
        // Before, an id with a line break was taken: its posts' keys ran
        // into those of the channel named by the id's first line.
        {"channel create: a line break in the id", ada, "create/",
         QJsonObject{{"ChannelID", kChannel + "\nposts"}}, 409},
        {"channel create: a control character in the id", ada, "create/",
         QJsonObject{{"ChannelID", "tab\there"}}, 409},
        {"channel create: a line separator in the id", ada, "create/",
         QJsonObject{{"ChannelID", QStringLiteral("line\u2028sep")}}, 409},
        {"channel id check: a line break", ada, "checkFreeChannelId/",
         QJsonObject{{"ChannelID", "free\nid"}}, 409},
        {"channel post: not a channel message", ada, "sendmessage/",
         channelPost("c-1", "hi", {{"MAJOR_TYPE", "SIMPLE_CHAT"}, {"MINOR_TYPE", "TEXT"}}), 400},
        {"channel post: no message id", ada, "sendmessage/", channelPost("", "hi"), 400},
        {"channel post: text too long", ada, "sendmessage/", channelPost("c-2", QString(5000, 'x')),
         400},
        {"channel join: no such channel", bo, "join/", QJsonObject{{"ChannelID", "nowhere"}}, 404},
        {"channel members: no such account", ada, "addmember/",
         with({{"Members", member("nobody", "MEMBER")}}), 400},
        {"channel post state: no such post", ada, "changemessagestate/",
         with({{"MessageID", "r-none"}, {"MessageNewState", "DELETED"}}), 404},
        {"channel post state: by a follower", bo, "changemessagestate/",
         with({{"MessageID", "r-none"}, {"MessageNewState", "DELETED"}}), 403},
    };
    for (const auto& row : channelRows)
        QTest::newRow(row.name) << QStringLiteral("GAPI/channels/") + row.path
                                << ServiceTestClient::signedBody(row.caller, row.fields)
                                << row.code;
}

void TestLocalService::refusedRequestsChangeNothing()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, code);
    const QJsonObject before = f.snapshot();
    log.clear();
    const Answer answer = client->send(path, body);
    QCOMPARE(answer.code(), code);
    QVERIFY(!answer.json.value("ResultMessage").toString().isEmpty());
    QCOMPARE(f.snapshot(), before);
    QVERIFY(log.contains(QStringLiteral("/%1 -> %2").arg(path).arg(code)));
    // The service goes on answering.
    QCOMPARE(client->call(ada, "card/").code(), 200);
}

std::unique_ptr<QSslSocket> TestLocalService::openConnection(const QString& from, bool tls)
{
    auto socket = std::make_unique<QSslSocket>();
    QSslConfiguration config = socket->sslConfiguration();
    config.setCaCertificates({TestCertificates::shared().caCertificate()});
    socket->setSslConfiguration(config);
    if (!socket->bind(QHostAddress(from)))
        return socket;
    if (tls)
        socket->connectToHostEncrypted("127.0.0.1", f.http->serverPort());
    else
        socket->connectToHost(QHostAddress::LocalHost, f.http->serverPort());
    QElapsedTimer timer;
    timer.start();
    auto done = [&] {
        return tls ? socket->isEncrypted() : socket->state() == QAbstractSocket::ConnectedState;
    };
    while (!done() && socket->state() != QAbstractSocket::UnconnectedState &&
           timer.elapsed() < 10000)
        QTest::qWait(10);
    return socket;
}

void TestLocalService::closeAllConnections()
{
    f.http->setIdleTimeout(50);
    f.http->setHandshakeTimeout(50);
    QTRY_COMPARE_WITH_TIMEOUT(f.http->openConnections(), 0, 20000);
    f.http->setIdleTimeout(120000);
    f.http->setHandshakeTimeout(5000);
}

QByteArray TestLocalService::rawExchange(const QByteArray& text, bool waitForClose)
{
    const std::unique_ptr<QSslSocket> socket = openConnection();
    if (!socket->isEncrypted())
        return QByteArray();
    socket->write(text);
    QByteArray answer;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 20000) {
        QTest::qWait(20);
        answer += socket->readAll();
        if (waitForClose ? socket->state() == QAbstractSocket::UnconnectedState
                         : answer.contains("\r\n\r\n"))
            break;
    }
    return answer + socket->readAll();
}

void TestLocalService::oversizedRequestIsRefused()
{
    f.http->setMaxBodySize(1024 * 1024);
    // Announced larger than the limit: refused before the body is read, and
    // the connection is closed.
    const QByteArray answer = rawExchange(
        "POST /register/ HTTP/1.1\r\nHost: x\r\nContent-Length: 2000000000\r\n\r\n{", true);
    QVERIFY2(answer.startsWith("HTTP/1.1 413"), answer.constData());
    QVERIFY2(answer.contains("\r\nConnection: close\r\n"), answer.constData());
    f.http->setMaxBodySize(64 * 1024 * 1024);

    // A procedure's body is held whole for its handler: it has a limit of its
    // own, far below an upload's (before, it could be as large as an upload,
    // and be held whole in memory before anyone knew its sender).
    QVERIFY(f.http->maxHeldBody() < f.http->maxBody());
    const QByteArray held =
        rawExchange("POST /contacts/syncall/ HTTP/1.1\r\nHost: x\r\n"
                    "Content-Length: " +
                        QByteArray::number(f.http->maxHeldBody() + 1) + "\r\n\r\n{",
                    true);
    QVERIFY2(held.startsWith("HTTP/1.1 413"), held.constData());
    f.http->setMaxBodySize(1024 * 1024);

    // A body that really is too large, sent whole, gets no procedure either.
    // The refusal must reach the client while it is still sending: closing
    // on the unread rest reset the connection and lost it, and the client
    // then sent its next request into the dying connection.
    const QJsonObject before = f.snapshot();
    const Answer big = client->send("contacts/syncall/", QByteArray(2 * 1024 * 1024, ' '));
    QCOMPARE(big.httpStatus, 413);
    QCOMPARE(big.header("Connection"), QByteArray("close"));
    QCOMPARE(f.snapshot(), before);
    f.http->setMaxBodySize(64 * 1024 * 1024);
    QCOMPARE(client->call(ada, "card/").code(), 200);
}

void TestLocalService::malformedRequestsAreRefused_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("status");
    const QByteArray chunked =
        "POST /card/ HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
    // Before, a negative size stepped the reader backwards for good.
    QTest::newRow("negative chunk size") << chunked + "-6\r\nabcdef\r\n0\r\n\r\n"
                                         << QByteArray("400");
    QTest::newRow("chunk size not hexadecimal") << chunked + "zz\r\nab\r\n0\r\n\r\n"
                                                << QByteArray("400");
    QTest::newRow("empty chunk size") << chunked + "\r\nab\r\n0\r\n\r\n" << QByteArray("400");
    QTest::newRow("chunk size beyond 64 bits") << chunked + "fffffffffffffffffff\r\n"
                                               << QByteArray("400");
    QTest::newRow("chunk size beyond the body limit")
        << chunked + "7fffffff\r\nab" << QByteArray("400");
    QTest::newRow("chunk size line never ends")
        << chunked + QByteArray(4000, '1') << QByteArray("400");
    QTest::newRow("chunk without its CRLF") << chunked + "2\r\nabcd\r\n0\r\n\r\n"
                                            << QByteArray("400");
    QTest::newRow("negative length")
        << QByteArray("POST /card/ HTTP/1.1\r\nHost: x\r\nContent-Length: -5\r\n\r\n{}")
        << QByteArray("400");
    QTest::newRow("length not a number")
        << QByteArray("POST /card/ HTTP/1.1\r\nHost: x\r\nContent-Length: 1e3\r\n\r\n{}")
        << QByteArray("400");
    QTest::newRow("request line without version")
        << QByteArray("POST /card/\r\n\r\n") << QByteArray("400");
    // Two readers of these would disagree on where the body ends; before,
    // the last length won and a binary method was answered as a request.
    QTest::newRow("two lengths that disagree")
        << QByteArray("POST /card/ HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 9\r\n\r\n{}")
        << QByteArray("400");
    QTest::newRow("length beside chunked encoding")
        << QByteArray("POST /card/ HTTP/1.1\r\nContent-Length: 2\r\nTransfer-Encoding: "
                      "chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n")
        << QByteArray("400");
    QTest::newRow("a coding other than chunked")
        << QByteArray("POST /card/ HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n{}")
        << QByteArray("400");
    QTest::newRow("method not a token")
        << QByteArray("\x01\xfe\x7f /card/ HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}")
        << QByteArray("400");
    QTest::newRow("space before a header's colon")
        << QByteArray("POST /card/ HTTP/1.1\r\nContent-Length : 2\r\n\r\n{}") << QByteArray("400");
}

void TestLocalService::malformedRequestsAreRefused()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, status);
    f.http->setMaxBodySize(1024 * 1024);
    const QByteArray answer = rawExchange(request, true);
    f.http->setMaxBodySize(64 * 1024 * 1024);
    QVERIFY2(answer.startsWith("HTTP/1.1 " + status), answer.constData());
    // The service goes on answering.
    QCOMPARE(client->call(ada, "card/").code(), 200);
}

void TestLocalService::unfinishedRequestsTimeOut()
{
    f.http->setRequestTimeout(400);
    f.http->setIdleTimeout(600);
    // A body that never ends is answered 408 and its connection closed.
    QElapsedTimer timer;
    timer.start();
    const QByteArray answer = rawExchange(
        "POST /card/ HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n{\"Username\"", true);
    QVERIFY2(answer.startsWith("HTTP/1.1 408"), answer.constData());
    // So is a head that never ends.
    QVERIFY(rawExchange("POST /card/ HTTP/1.1\r\nHost:", true).startsWith("HTTP/1.1 408"));

    // An idle connection is closed without a word; one that asks in time is answered.
    const std::unique_ptr<QSslSocket> idle = openConnection();
    QVERIFY(idle->isEncrypted());
    QTRY_COMPARE_WITH_TIMEOUT(idle->state(), QAbstractSocket::UnconnectedState, 20000);
    QVERIFY(idle->readAll().isEmpty());
    QCOMPARE(client->call(ada, "card/").code(), 200);
    f.http->setRequestTimeout(60000);
    f.http->setIdleTimeout(120000);
}

void TestLocalService::longChunkedUploadNeverHoldsTheService()
{
    // 16 MB in 512-byte chunks, unsigned. Before, the reader parsed the body
    // again from its start on every read: this upload held the service for
    // tens of seconds and the request time-out never stopped it.
    const std::unique_ptr<QSslSocket> uploader = openConnection();
    QVERIFY(uploader->isEncrypted());
    const int chunks = 16 * 1024 * 2;
    const QByteArray chunk = "200\r\n" + QByteArray(512, 'u') + "\r\n";
    QByteArray text = "POST /upload_file HTTP/1.1\r\nTransfer-Encoding: chunked\r\n"
                      "Content-Type: multipart/form-data; boundary=b\r\n\r\n";
    text.reserve(text.size() + chunks * chunk.size() + 5);
    for (int i = 0; i < chunks; ++i)
        text += chunk;
    text += "0\r\n\r\n";

    // The longest the event loop went without a turn, while it all arrives.
    QElapsedTimer sinceTurn;
    qint64 longestPause = 0;
    QTimer turns;
    connect(&turns, &QTimer::timeout, this,
            [&] { longestPause = qMax(longestPause, sinceTurn.restart()); });
    QElapsedTimer timer;
    timer.start();
    sinceTurn.start();
    turns.start(10);
    // Written as fast as the connection takes it, a slice at a time, as a
    // client in a process of its own would (one big write would hold this
    // process's loop encrypting it all).
    int written = 0;
    auto feed = [&] {
        while (written < text.size() &&
               uploader->bytesToWrite() + uploader->encryptedBytesToWrite() < 256 * 1024) {
            const int slice = qMin(64 * 1024, text.size() - written);
            uploader->write(text.constData() + written, slice);
            written += slice;
        }
    };
    connect(uploader.get(), &QSslSocket::encryptedBytesWritten, this, feed);
    feed();
    // Another client meanwhile.
    QElapsedTimer other;
    other.start();
    QCOMPARE(client->call(ada, "card/").code(), 200);
    const qint64 otherMs = other.elapsed();
    QByteArray answer;
    while (!answer.contains("\r\n\r\n") && uploader->state() == QAbstractSocket::ConnectedState &&
           timer.elapsed() < 60000) {
        QTest::qWait(10);
        answer += uploader->readAll();
    }
    const qint64 totalMs = timer.elapsed();
    turns.stop();
    qInfo("16 MB chunked upload answered in %lld ms; another request in %lld ms; longest "
          "pause of the event loop %lld ms",
          totalMs, otherMs, longestPause);
    // Refused as unsigned (now as soon as the form shows no boundary where
    // it should start, before only once read whole), not cut off as too
    // large or too slow.
    QVERIFY2(answer.startsWith("HTTP/1.1 200"), answer.constData());
    QVERIFY2(answer.contains("\"ResultCode\":40"), answer.constData());
    QVERIFY2(totalMs < 15000, "the upload held the service");
    QVERIFY2(longestPause < 2000, "the event loop was held");
}

void TestLocalService::unreadAnswersStopTheReading()
{
    // A client asks for a background picture two thousand times in one
    // write and never reads. Before, every answer was queued at once
    // (hundreds of MB); now the service stops reading the connection once a
    // few MB wait, and goes on as the client reads.
    const QString path = "static_file/" + BackgroundImages::names().first() + ".jpg";
    const int pictureSize = BackgroundImages::file(path.mid(12)).size();
    QVERIFY(pictureSize > 0);
    const QByteArray ask = "GET /" + path.toLatin1() + " HTTP/1.1\r\nHost: x\r\n\r\n";
    const int count = 2000;
    const std::unique_ptr<QSslSocket> reader = openConnection();
    QVERIFY(reader->isEncrypted());
    reader->setReadBufferSize(4096);
    reader->write(ask.repeated(count));
    // Until the service stops answering.
    int answered = -1;
    while (answered != f.http->requestsFor(path).size()) {
        answered = f.http->requestsFor(path).size();
        QTest::qWait(500);
    }
    qInfo("%d answers of %d bytes asked for; %d answered while the client did not read", count,
          pictureSize, answered);
    // Those in the kernel's buffers and a few MB more, not all 60 MB.
    QVERIFY2(qint64(answered) * pictureSize < 16 * 1024 * 1024, "answers queued without bound");
    QCOMPARE(client->call(ada, "card/").code(), 200);
    // Reading, the client gets every answer.
    reader->setReadBufferSize(0);
    qint64 received = 0;
    QElapsedTimer timer;
    timer.start();
    while (received < qint64(count) * pictureSize && timer.elapsed() < 60000) {
        QTest::qWait(5);
        received += reader->readAll().size();
    }
    QCOMPARE(f.http->requestsFor(path).size(), count);
    QVERIFY(received >= qint64(count) * pictureSize);
}

void TestLocalService::handshakeThatNeverEndsIsClosed()
{
    closeAllConnections();
    // Plain TCP that never starts TLS: closed at the handshake time-out,
    // long before the idle time-out (before, it was held for two minutes).
    f.http->setHandshakeTimeout(300);
    const std::unique_ptr<QSslSocket> raw = openConnection("127.0.0.1", false);
    QCOMPARE(raw->state(), QAbstractSocket::ConnectedState);
    QTRY_COMPARE_WITH_TIMEOUT(raw->state(), QAbstractSocket::UnconnectedState, 10000);
    f.http->setHandshakeTimeout(5000);
    QCOMPARE(client->call(ada, "card/").code(), 200);
}

void TestLocalService::connectionsWithoutProgressMakeRoom_data()
{
    // Held connections, oldest first: "<address>" a TLS connection that asks
    // nothing, "<address> raw" plain TCP that never starts TLS, "<address>
    // busy" one in the middle of a request, "<address> trickle" one that
    // goes on sending its head a byte every turn of the loop, "<address>
    // served" one that was answered and is idle. The newcomer comes settleMs
    // after them.
    QTest::addColumn<int>("perPeer");
    QTest::addColumn<int>("total");
    QTest::addColumn<QStringList>("held");
    QTest::addColumn<int>("settleMs");
    QTest::addColumn<QString>("newcomer");
    QTest::addColumn<int>("closed"); // which held connection makes room (-1: none)
    QTest::addColumn<bool>("admitted");
    // Before, a full address turned every newcomer away: 64 idle
    // connections locked the real client out.
    QTest::newRow("a connection that asks nothing makes room")
        << 3 << 100 << QStringList{"127.0.0.1", "127.0.0.1", "127.0.0.1"} << 0 << "127.0.0.1" << 0
        << true;
    // Before, other loopback addresses were counted by no limit at all.
    QTest::newRow("other loopback addresses count in the total")
        << 64 << 3 << QStringList{"127.0.0.2", "127.0.3.4", "127.9.9.9"} << 0 << "127.0.0.1" << 0
        << true;
    // Before, the newcomer was reset at once while they were in their grace,
    // so opening them anew every second or two kept everyone out.
    QTest::newRow("a newcomer waits for connections without TLS")
        << 2 << 100 << QStringList{"127.0.0.1 raw", "127.0.0.1 raw"} << 0 << "127.0.0.1" << 0
        << true;
    QTest::newRow("an address's limit closes no other address's connection")
        << 2 << 100 << QStringList{"127.0.0.2", "127.0.0.2"} << 0 << "127.0.0.1" << -1 << true;
    // Before, a connection in the middle of a request was never closed, so
    // half-finished requests locked everyone out for a minute.
    QTest::newRow("a request stalled for seconds makes room")
        << 2 << 100 << QStringList{"127.0.0.1 busy", "127.0.0.1 busy"} << 3500 << "127.0.0.1" << 0
        << true;
    // Before, a head left half-way held its slot for 3 s while a newcomer
    // waited 2 s: the newcomer was turned away first.
    QTest::newRow("a head stalled half a second makes room")
        << 2 << 100 << QStringList{"127.0.0.1 busy", "127.0.0.1 busy"} << 700 << "127.0.0.1" << 0
        << true;
    // Before, a byte of such a head often waited for the service when it
    // looked for a slot, and the head kept its slot while one did: the
    // newcomer was turned away now and then.
    QTest::newRow("a head sent a byte at a time makes room")
        << 2 << 100 << QStringList{"127.0.0.1 trickle", "127.0.0.1 trickle"} << 700 << "127.0.0.1"
        << 0 << true;
    QTest::newRow("a newcomer outwaits heads that stall as it comes")
        << 2 << 100 << QStringList{"127.0.0.1 busy", "127.0.0.1 busy"} << 0 << "127.0.0.1" << 0
        << true;
    // Before, the oldest idle connection went, whoever held the most.
    QTest::newRow("the address that holds the most gives the slot")
        << 64 << 3 << QStringList{"127.0.0.3 raw", "127.0.0.2 raw", "127.0.0.2 raw"} << 1000
        << "127.0.0.4" << 1 << true;
    QTest::newRow("then the range that holds the most")
        << 64 << 3 << QStringList{"127.0.3.1 raw", "127.0.2.1 raw", "127.0.2.2 raw"} << 1000
        << "127.0.4.1" << 1 << true;
    // Before, an answered connection went first when it was the oldest, and
    // at once: a client that came back every second took the real client's.
    QTest::newRow("one that was answered goes after those never answered")
        << 2 << 100 << QStringList{"127.0.0.1 served", "127.0.0.1"} << 1500 << "127.0.0.1" << 1
        << true;
    // Before, a connection that was answered kept its slot for 10 s, so a
    // client asking something small every second held every slot for ever.
    QTest::newRow("a connection between requests gives its slot to its address")
        << 1 << 100 << QStringList{"127.0.0.1 served"} << 0 << "127.0.0.1" << 0 << true;
    QTest::newRow("the address holding the most gives one between requests")
        << 64 << 3 << QStringList{"127.0.0.2 served", "127.0.0.3 served", "127.0.0.2 served"} << 0
        << "127.0.0.4" << 0 << true;
    QTest::newRow("an address holding the most takes none between requests")
        << 64 << 3 << QStringList{"127.0.0.2 served", "127.0.0.3 served", "127.0.0.3 served"} << 0
        << "127.0.0.3" << -1 << false;
}

void TestLocalService::connectionsWithoutProgressMakeRoom()
{
    QFETCH(int, perPeer);
    QFETCH(int, total);
    QFETCH(QStringList, held);
    QFETCH(int, settleMs);
    QFETCH(QString, newcomer);
    QFETCH(int, closed);
    QFETCH(bool, admitted);
    closeAllConnections();
    f.http->setMaxConnectionsPerPeer(perPeer);
    f.http->setMaxConnections(total);
    // Connections without TLS stay until they make room, however slow this run.
    f.http->setHandshakeTimeout(60000);
    std::vector<std::unique_ptr<QSslSocket>> sockets;
    for (const QString& entry : held) {
        const QString kind = entry.section(' ', 1);
        sockets.push_back(openConnection(entry.section(' ', 0, 0), kind != "raw"));
        QSslSocket* socket = sockets.back().get();
        QVERIFY(socket->state() == QAbstractSocket::ConnectedState);
        if (kind == "busy" || kind == "trickle")
            socket->write("POST /card/ HTTP/1.1\r\nHost:");
        if (kind == "served") {
            socket->write("GET /files/none HTTP/1.1\r\nHost: x\r\n\r\n");
            QByteArray answer;
            QTRY_VERIFY_WITH_TIMEOUT((answer += socket->readAll()).contains("\r\n\r\n"), 10000);
        }
    }
    QTRY_COMPARE_WITH_TIMEOUT(f.http->openConnections(), held.size(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(f.http->requestsInProgress(),
                              held.filter(" busy").size() + held.filter(" trickle").size(), 10000);
    QTimer trickle;
    connect(&trickle, &QTimer::timeout, this, [&] {
        for (int i = 0; i < held.size(); ++i) {
            if (held.at(i).endsWith(" trickle") && sockets.at(i)->isEncrypted()) {
                sockets.at(i)->write("a");
                sockets.at(i)->flush();
            }
        }
    });
    trickle.start(0);
    QTest::qWait(settleMs);
    const int evicted = f.http->evictedConnections();
    const std::unique_ptr<QSslSocket> fresh = openConnection(newcomer);
    QCOMPARE(fresh->isEncrypted(), admitted);
    trickle.stop();
    if (closed >= 0) {
        QTRY_COMPARE_WITH_TIMEOUT(sockets.at(closed)->state(), QAbstractSocket::UnconnectedState,
                                  10000);
    }
    QCOMPARE(f.http->evictedConnections(), evicted + (closed >= 0 ? 1 : 0));
    for (int i = 0; i < int(sockets.size()); ++i) {
        if (i != closed)
            QCOMPARE(sockets.at(i)->state(), QAbstractSocket::ConnectedState);
    }
    sockets.clear();
    f.http->setHandshakeTimeout(5000);
    f.http->setMaxConnectionsPerPeer(64);
    f.http->setMaxConnections(256);
    QCOMPARE(client->call(ada, "card/").code(), 200);
}

void TestLocalService::formReadInSlicesOfAnySize_data()
{
    QTest::addColumn<int>("slice");
    for (const int slice : {1, 2, 3, 5, 64, 4096, 1 << 20})
        QTest::newRow(qPrintable(QStringLiteral("%1 bytes at a time").arg(slice))) << slice;
}

void TestLocalService::formReadInSlicesOfAnySize()
{
    // An upload's form read as it arrives gives the parts the whole form
    // gives, however it is cut: bodies that nearly hold the boundary, a
    // boundary cut anywhere, a preamble and an epilogue.
    QFETCH(int, slice);
    QByteArray file = "\r\n--\r\n--bx\r\n-b\x00\xff" + QByteArray(5000, 'z') + "\r\n--";
    file += QByteArray(3000, '\r');
    ServiceRequest request;
    request.headers.insert("content-type", "multipart/form-data; boundary=\"bb\"");
    request.body = "preamble\r\n" +
                   multipart("bb", {{"name=\"Data\" ", "{\"RequestId\":\"x\"}"},
                                    {"name=\"File\"; filename=\"a b.bin\"", file},
                                    {"name=\"Thumbnail\"", QByteArray()}}) +
                   "epilogue";
    const QList<MultipartForm::Part> whole = MultipartForm::parse(request);
    QCOMPARE(whole.size(), 3);

    MultipartStream stream(MultipartForm::boundaryOf(request.header("content-type")));
    QList<MultipartForm::Part> parts;
    int ended = 0;
    stream.partStarted = [&](const MultipartForm::Part& head) {
        parts << head;
        return true;
    };
    stream.partData = [&](const char* data, qint64 size) {
        parts.last().body.append(data, int(size));
        return true;
    };
    stream.partEnded = [&] {
        ++ended;
        return true;
    };
    for (int at = 0; at < request.body.size(); at += slice)
        QVERIFY(stream.feed(request.body.constData() + at, qMin(slice, request.body.size() - at)));
    QVERIFY(stream.ended());
    QCOMPARE(ended, 3);
    QCOMPARE(parts.size(), whole.size());
    for (int i = 0; i < parts.size(); ++i) {
        QCOMPARE(parts.at(i).name, whole.at(i).name);
        QCOMPARE(parts.at(i).fileName, whole.at(i).fileName);
        QCOMPARE(parts.at(i).body, whole.at(i).body);
    }
    QCOMPARE(parts.at(1).body, file);
}

void TestLocalService::uploadRefusedBeforeItsFileIsRead_data()
{
    // The start of a form; a large file follows it and never ends.
    QTest::addColumn<QByteArray>("form");
    QTest::addColumn<int>("code");
    auto part = [](const QByteArray& disposition, const QByteArray& body) {
        return "--b\r\nContent-Disposition: form-data; " + disposition + "\r\n\r\n" + body + "\r\n";
    };
    const QByteArray file = "--b\r\nContent-Disposition: form-data; name=\"File\"; "
                            "filename=\"a.bin\"\r\n\r\n";
    Account forged = ada;
    forged.token = "forged";
    const QByteArray replayed =
        ServiceTestClient::signedBody(ada, {{"RequestId", "upload-replayed-0001"}});
    QCOMPARE(client->send("card/", replayed).code(), 200);
    // Before, each of these was read whole (held in memory) before its
    // signature was looked at.
    QTest::newRow("a forged signature")
        << part("name=\"Data\"", ServiceTestClient::signedBody(forged, {})) + file << 401;
    QTest::newRow("a RequestId seen before") << part("name=\"Data\"", replayed) + file << 400;
    QTest::newRow("the file before the signed part") << file << 400;
    QTest::newRow("no boundary where the form starts") << QByteArray(100 * 1024, 'u') << 400;
    QTest::newRow("a signed part that never ends")
        << QByteArray(
               "--b\r\nContent-Disposition: form-data; name=\"Data\"\r\n\r\n{\"Username\":\"")
        << 400;
}

void TestLocalService::uploadRefusedBeforeItsFileIsRead()
{
    QFETCH(QByteArray, form);
    QFETCH(int, code);
    const QJsonObject before = f.snapshot();
    const std::unique_ptr<QSslSocket> uploader = openConnection();
    QVERIFY(uploader->isEncrypted());
    const qint64 length = 50 * 1024 * 1024;
    uploader->write("POST /upload_file HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; "
                    "boundary=b\r\nContent-Length: " +
                    QByteArray::number(length) + "\r\n\r\n" + form);
    // A few MB of the file, far from its end.
    const QByteArray filler(64 * 1024, 'f');
    qint64 written = form.size();
    QByteArray answer;
    QElapsedTimer timer;
    timer.start();
    while (!answer.contains("\r\n\r\n") && timer.elapsed() < 10000 &&
           uploader->state() == QAbstractSocket::ConnectedState) {
        if (written < 4 * 1024 * 1024 &&
            uploader->bytesToWrite() + uploader->encryptedBytesToWrite() < 256 * 1024) {
            uploader->write(filler);
            written += filler.size();
        }
        QTest::qWait(5);
        answer += uploader->readAll();
    }
    answer += uploader->readAll();
    QVERIFY2(answer.startsWith("HTTP/1.1 200"), answer.constData());
    QVERIFY2(answer.contains("\r\nConnection: close\r\n"), answer.constData());
    const QJsonObject reply =
        QJsonDocument::fromJson(answer.mid(answer.indexOf("\r\n\r\n") + 4)).object();
    QCOMPARE(reply.value("ResultCode").toInt(), code);
    QCOMPARE(f.snapshot(), before);
    QCOMPARE(client->call(ada, "card/").code(), 200);
}

void TestLocalService::heldBodiesCostBoundedMemory()
{
    // A hundred signed procedure bodies of 48 KiB each (a long field), sent
    // but for their last byte: what the service holds of them in memory
    // stays within its budget (before, every byte of every one), the rest
    // waits in files; sent whole, each reaches its procedure intact.
    closeAllConnections();
    f.http->setMaxConnectionsPerPeer(128);
    const int count = 100;
    std::vector<std::unique_ptr<QSslSocket>> senders;
    QList<QByteArray> bodies;
    for (int i = 0; i < count; ++i) {
        const QByteArray body =
            ServiceTestClient::signedBody(ada, {{"Padding", QString(48 * 1024, 'p')}});
        bodies << body;
        senders.push_back(openConnection());
        QVERIFY(senders.back()->isEncrypted());
        senders.back()->write("POST /card/ HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                              QByteArray::number(body.size()) + "\r\n\r\n" + body.chopped(1));
    }
    // Until the service has read what was sent (the last byte of each is missing).
    qint64 peak = 0;
    QElapsedTimer timer;
    timer.start();
    auto allSent = [&] {
        for (const auto& sender : senders) {
            if (sender->bytesToWrite() + sender->encryptedBytesToWrite() > 0)
                return false;
        }
        return true;
    };
    while ((!allSent() || timer.elapsed() < 500) && timer.elapsed() < 20000) {
        QTest::qWait(10);
        peak = qMax(peak, f.http->heldBodyMemory());
    }
    QTest::qWait(300);
    peak = qMax(peak, f.http->heldBodyMemory());
    qInfo("%d bodies of 48 KiB held one byte short: %lld KiB of them in memory at most", count,
          peak / 1024);
    QVERIFY(peak > 0);
    QVERIFY(peak <= f.http->heldBodyBudget());
    for (int i = 0; i < count; ++i)
        senders.at(i)->write(bodies.at(i).right(1));
    for (const auto& sender : senders) {
        QByteArray answer;
        QTRY_VERIFY_WITH_TIMEOUT((answer += sender->readAll()).contains("\"ResultCode\":200"),
                                 20000);
    }
    QCOMPARE(f.http->heldBodyMemory(), 0);
    f.http->setMaxConnectionsPerPeer(64);
}

void TestLocalService::heldBodiesCostBoundedDisk()
{
    // Bodies too large for memory wait in temporary files, all of them
    // together within a disk budget (before, up to 8 MiB each over every
    // connection: 2 GiB). Past it a new body is refused at once when it
    // says its length, as soon as it passes the budget when chunked; the
    // body in progress still arrives whole, and then there is room again.
    closeAllConnections();
    f.http->setHeldBodyDiskBudget(1024 * 1024);
    auto answerOf = [](QSslSocket* socket) {
        QByteArray answer;
        QElapsedTimer timer;
        timer.start();
        while (!answer.contains("\r\n\r\n") && timer.elapsed() < 10000) {
            QTest::qWait(10);
            answer += socket->readAll();
        }
        return answer;
    };
    const QByteArray first =
        ServiceTestClient::signedBody(ada, {{"Padding", QString(900 * 1024, 'p')}});
    const std::unique_ptr<QSslSocket> holder = openConnection();
    QVERIFY(holder->isEncrypted());
    holder->write("POST /card/ HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                  QByteArray::number(first.size()) + "\r\n\r\n" + first.chopped(1));
    QTRY_VERIFY_WITH_TIMEOUT(f.http->heldBodyDisk() >= first.size() - 1, 10000);
    QVERIFY(f.http->heldBodyDisk() <= f.http->heldBodyDiskBudget());

    const std::unique_ptr<QSslSocket> declared = openConnection();
    declared->write("POST /card/ HTTP/1.1\r\nHost: x\r\nContent-Length: 307200\r\n\r\n");
    QVERIFY(answerOf(declared.get()).startsWith("HTTP/1.1 503"));

    const std::unique_ptr<QSslSocket> chunked = openConnection();
    chunked->write("POST /card/ HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n");
    const QByteArray chunk = "8000\r\n" + QByteArray(0x8000, 'c') + "\r\n";
    for (int i = 0; i < 10; ++i)
        chunked->write(chunk);
    QVERIFY(answerOf(chunked.get()).startsWith("HTTP/1.1 503"));
    QVERIFY(f.http->heldBodyDisk() <= f.http->heldBodyDiskBudget());

    holder->write(first.right(1));
    QByteArray answer;
    QTRY_VERIFY_WITH_TIMEOUT((answer += holder->readAll()).contains("\"ResultCode\":200"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(f.http->heldBodyDisk(), 0, 10000);
    QCOMPARE(client->call(ada, "card/", {{"Padding", QString(300 * 1024, 'p')}}).code(), 200);
    QCOMPARE(f.http->heldBodyDisk(), 0);
    f.http->setHeldBodyDiskBudget(256ll * 1024 * 1024);
}

void TestLocalService::replayedRequestIsRefused()
{
    const QByteArray body = ServiceTestClient::signedBody(
        ada, {{"RequestId", "a1b2c3d4e5f60718293a4b5c6d7e8f90"}, {"Nickname", "Ada"}});
    QCOMPARE(client->send("card/", body).code(), 200);
    // The same signed packet again: refused, and still after a restart.
    const Answer again = client->send("card/", body);
    QCOMPARE(again.code(), 400);
    QCOMPARE(again.json.value("ResultMessage").toString(), QString("request already received"));
    QVERIFY(f.restart());
    QCOMPARE(client->send("card/", body).code(), 400);
    // A new packet (a client's retry) is answered; an id that is no id is refused.
    QCOMPARE(client->call(ada, "card/", {{"RequestId", "0f1e2d3c"}}).code(), 200);
    QCOMPARE(client->call(ada, "card/", {{"RequestId", "a b\n"}}).code(), 400);
}

void TestLocalService::signedRequestsNeedAFreshRequestId_data()
{
    // Each body is sent in turn, with the result code each must get.
    // Before, a signed request without a RequestId was answered every time,
    // and uploads and sticker sessions were not checked for replays at all.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QList<int>>("codes");
    const QJsonObject noId{{"RequestId", ""}};
    const QByteArray boundary = "b0undary";
    auto uploadOf = [&boundary](const QByteArray& data) {
        return multipart(boundary, {{"name=\"Data\" ", data},
                                    {"name=\"File\"; filename=\"r.txt\"", "replayed bytes"}});
    };
    const QByteArray form = "multipart/form-data; boundary=" + boundary;
    const QByteArray json = "application/json";
    const QJsonObject stickerSession{{"PhoneNo", ada.username}};
    QJsonObject stickerNoId = stickerSession;
    stickerNoId.insert("RequestId", "");
    QTest::newRow("a procedure without RequestId")
        << "card/" << ServiceTestClient::signedBody(ada, noId) << json << QList<int>{400, 400};
    QTest::newRow("an upload without RequestId")
        << "upload_file" << uploadOf(ServiceTestClient::signedBody(ada, noId)) << form
        << QList<int>{400};
    QTest::newRow("an upload sent again")
        << "upload_file" << uploadOf(ServiceTestClient::signedBody(ada, {})) << form
        << QList<int>{200, 400};
    QTest::newRow("a sticker session without RequestId")
        << "sticker/authentication/" << ServiceTestClient::signedBody(ada, stickerNoId) << json
        << QList<int>{400};
    QTest::newRow("a sticker session asked for again")
        << "sticker/authentication/" << ServiceTestClient::signedBody(ada, stickerSession) << json
        << QList<int>{200, 400};
}

void TestLocalService::signedRequestsNeedAFreshRequestId()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(QList<int>, codes);
    for (int i = 0; i < codes.size(); ++i) {
        const Answer answer = client->send(path, body, contentType);
        QVERIFY2(answer.code() == codes.at(i),
                 qPrintable(
                     QStringLiteral("send %1: %2").arg(i + 1).arg(QString::fromUtf8(answer.body))));
    }
}

void TestLocalService::oneToOneArchiveAnswersAPage()
{
    // A conversation with nothing kept: an empty page, never "not found".
    const Answer page =
        client->call(ada, "CAPI/Userchat/Archive/",
                     {{"UserId", bo.username}, {"MessageId", ""}, {"Count", "200"}});
    QCOMPARE(page.httpStatus, 200);
    QCOMPARE(page.code(), 200);
    QVERIFY(page.json.value("Messages").isArray());
    QVERIFY(page.json.value("Messages").toArray().isEmpty());
    // A page before a message the archive does not hold is no chat's start:
    // it is refused with its reason, never answered with an empty page.
    const Answer unknown =
        client->call(ada, "CAPI/Userchat/Archive/",
                     {{"UserId", bo.username}, {"MessageId", "m-1"}, {"Count", 50}});
    QCOMPARE(unknown.code(), 404);
    QVERIFY(!unknown.json.contains("Messages"));
    QCOMPARE(unknown.json.value("ResultMessage").toString(),
             QStringLiteral("no such message in this conversation"));
    // Malformed asks are refused.
    QCOMPARE(
        client->call(ada, "CAPI/Userchat/Archive/", {{"MessageId", ""}, {"Count", "200"}}).code(),
        400);
    QCOMPARE(client
                 ->call(ada, "CAPI/Userchat/Archive/",
                        {{"UserId", bo.username}, {"MessageId", ""}, {"Count", "lots"}})
                 .code(),
             400);
    QCOMPARE(client
                 ->call(ada, "CAPI/Userchat/Archive/",
                        {{"UserId", ""}, {"MessageId", ""}, {"Count", "200"}})
                 .code(),
             400);
}

void TestLocalService::groupArchiveRefusesAPageBeforeAnUnknownMessage()
{
    // As a conversation's: a page before a message the group's archive does
    // not hold (one its keeper never kept) is refused, never answered with
    // nothing, which the program would take for the group's start.
    const QString hearth = QStringLiteral("hearth");
    QCOMPARE(client
                 ->call(ada, "GAPI/privatechat/create/",
                        {{"GroupJID", hearth},
                         {"GroupName", "Hearth"},
                         {"Description", ""},
                         {"GroupAvatarURL", ""},
                         {"GroupAvatarThumbnailURL", ""},
                         {"Members",
                          QJsonArray{QJsonObject{{"Username", ada.username}, {"Role", "ADMIN"}}}}})
                 .code(),
             200);
    LocalGroups* groups = LocalGroups::of(*f.service);
    for (int i = 1; i <= 3; ++i) {
        const QString id = QStringLiteral("g-%1").arg(i);
        QVERIFY(groups->recordMessage(
            hearth, id, QStringLiteral("<message id='%1'><body>%1</body></message>").arg(id),
            1000 * i));
    }
    const auto before = [&](const QString& id) {
        return client->call(ada, "GAPI/privatechat/archive/",
                            {{"GroupJID", hearth}, {"MessageID", id}, {"Count", "10"}});
    };
    QCOMPARE(before("g-3").code(), 200);
    QCOMPARE(before("g-3").json.value("Messages").toArray().size(), 2);
    // The first message: the group starts before it.
    QCOMPARE(before("g-1").code(), 200);
    QVERIFY(before("g-1").json.value("Messages").toArray().isEmpty());
    QCOMPARE(before("").json.value("Messages").toArray().size(), 3);
    const Answer unknown = before("g-404");
    QCOMPARE(unknown.code(), 404);
    QVERIFY(!unknown.json.contains("Messages"));
}

void TestLocalService::oneToOneArchiveKeepsItsOrderAcrossRestartsAndClocks()
{
    // Messages are kept in the order they came, also several within one
    // millisecond, across restarts of the service (each later one kept by
    // a process of its own) and a clock set back by an hour and then by a
    // day: the newest kept message of a conversation is where the next one
    // goes after, whatever the clock says.
    const QString domain = QStringLiteral("chat.test");
    const auto copyText = [&](const QString& from, const QString& to, const QString& id) {
        return QStringLiteral("<message from='%1' to='groupkeeper@%1/keeper' id='7'>"
                              "<forwarded xmlns='urn:xmpp:forward:0'><message from='%2@%1/desk' "
                              "to='%3@%1' type='chat' id='%4'><body>text %4</body></message>"
                              "</forwarded></message>")
            .arg(domain, from, to, id);
    };
    const auto copy = [&](const QString& from, const QString& to, const QString& id) {
        QDomDocument document;
        document.setContent(copyText(from, to, id));
        return document.documentElement();
    };
    using Recorded = UserChatArchive::Recorded;
    QTemporaryDir folder;
    const qint64 start = 1700000000000;
    const QList<qint64> clocks{start, start + 1000, start + 1000, start + 1000, start + 2000,
                               // started again an hour behind
                               start - 3600000, start - 3600000 + 1,
                               // and again a day behind
                               start - 86400000, start - 86400000,
                               // and at last past them all
                               start + 5000};
    const int keptHere = 5;
    QStringList sent;
    const auto next = [&](int i) {
        const bool fromAda = i % 3 != 2;
        sent << QStringLiteral("m%1").arg(i);
        return copyText(fromAda ? "ada" : "bo", fromAda ? "bo" : "ada", sent.last());
    };
    // Another conversation's clock, far ahead, changes nothing of this one.
    const QString other = QString::number(start + 90000000);
    {
        ServiceStore store(folder.filePath("store"));
        QVERIFY(store.open());
        UserChatArchive archive(&store, domain);
        for (int i = 0; i < keptHere; ++i) {
            QDomDocument document;
            document.setContent(next(i));
            QCOMPARE(archive.record(document.documentElement(), clocks.at(i)), Recorded::Kept);
            QCOMPARE(
                archive.record(copy("cy", "ada", QStringLiteral("c%1").arg(i)), other.toLongLong()),
                Recorded::Kept);
        }
    }
    for (int i = keptHere; i < clocks.size(); ++i) {
        QProcess started;
        started.setProcessChannelMode(QProcess::ForwardedChannels);
        started.start(QStringLiteral(QUORVEL_STORE_OPENER),
                      {folder.filePath("store"), domain, QString::number(clocks.at(i)), next(i),
                       other, copyText("cy", "ada", QStringLiteral("c%1").arg(i))});
        QVERIFY(started.waitForFinished(30000));
        QCOMPARE(started.exitCode(), 0);
    }
    ServiceStore store(folder.filePath("store"));
    QVERIFY(store.open());
    UserChatArchive archive(&store, domain);
    // A copy given again is not doubled, nor moved.
    QCOMPARE(archive.record(copy("ada", "bo", sent.first()), start + 9000), Recorded::Kept);
    // Not history, and not a copy of the chat server's.
    QDomElement forged = copy("ada", "bo", "forged");
    forged.setAttribute("from", "ada@" + domain + "/desk");
    QCOMPARE(archive.record(forged, start), Recorded::Passed);
    QStringList kept;
    for (const QJsonValue& value : archive.page("bo", "ada", QString(), 100))
        kept << value.toObject().value("I").toString();
    QCOMPARE(kept, sent);
    for (int i = 2; i < sent.size(); ++i) {
        const QJsonArray page = archive.page("ada", "bo", sent.at(i), 2);
        QCOMPARE(page.size(), 2);
        QCOMPARE(page.at(0).toObject().value("I").toString(), sent.at(i - 2));
        QCOMPARE(page.at(1).toObject().value("I").toString(), sent.at(i - 1));
    }
}

void TestLocalService::contactsMatchedByPhone()
{
    QCOMPARE(client
                 ->call(bo, "setprofile/",
                        {{"Nickname", "Bo"},
                         {"Motto", "hi"},
                         {"AvatarURL", ""},
                         {"AvatarThumbnailURL", ""}})
                 .code(),
             200);
    const QString stranger = "491799999999";
    const Answer synced = client->call(
        ada, "contacts/syncall/",
        {{"ContactList", QJsonArray{QJsonObject{{"Number", bo.phone}, {"Name", "Bo B"}},
                                    QJsonObject{{"Number", stranger}, {"Name", "S"}}}}});
    QCOMPARE(synced.code(), 200);
    const QJsonArray members = synced.json.value("Members").toArray();
    QCOMPARE(members.size(), 1);
    QCOMPARE(members.first().toObject().value("Number").toString(), bo.phone);
    QCOMPARE(members.first().toObject().value("MemberID").toString(), bo.phone);
    QCOMPARE(members.first().toObject().value("Nickname").toString(), QStringLiteral("Bo"));

    auto registeredFlags = [&] {
        QMap<QString, int> flags;
        for (const QJsonValue& value :
             client->call(ada, "contacts/getSynced/").json.value("Contacts").toArray())
            flags.insert(value.toObject().value("Number").toString(),
                         value.toObject().value("IsRegistered").toInt());
        return flags;
    };
    QCOMPARE(registeredFlags(), (QMap<QString, int>{{bo.phone, 1}, {stranger, 0}}));

    // Changes: the stranger goes; the own number comes in and is matched.
    const Answer changed = client->call(
        ada, "contacts/syncchanges/",
        {{"ContactChangesList",
          QJsonArray{QJsonObject{{"Number", stranger}, {"Action", "Delete"}},
                     QJsonObject{{"Number", ada.phone}, {"Name", "me"}, {"Action", "Add"}}}}});
    QCOMPARE(changed.json.value("Members").toArray().size(), 1);
    QCOMPARE(registeredFlags(), (QMap<QString, int>{{bo.phone, 1}, {ada.phone, 1}}));

    // Look-ups by number, and another user's list is its own.
    const Answer lookup =
        client->call(bo, "members/", {{"ContactList", QJsonArray{ada.phone, stranger}}});
    QCOMPARE(lookup.json.value("Members").toArray().size(), 1);
    QCOMPARE(client->call(bo, "contacts/getSynced/").json.value("Contacts").toArray().size(), 0);

    // A deactivated account is matched no more and its requests say so.
    const Account dee = client->signUp("491700000025", kCode);
    QCOMPARE(client->call(dee, "deactivation/").code(), 200);
    QCOMPARE(client->call(dee, "card/").code(), 311);
    // Only its own devices are told: a request naming it but signed with
    // another account's token, or with none it ever issued, is a refusal.
    Account borrowed = dee;
    borrowed.token = ada.token;
    QCOMPARE(client->call(borrowed, "card/").code(), 401);
    Account forged = dee;
    forged.token = QString(48, 'f');
    QCOMPARE(client->call(forged, "card/").code(), 401);
    QCOMPARE(client->call(ada, "members/", {{"ContactList", QJsonArray{dee.phone}}})
                 .json.value("Members")
                 .toArray()
                 .size(),
             0);
}

ServiceTestClient::Answer TestLocalService::upload(const Account& account,
                                                   const QByteArray& content,
                                                   const QByteArray& fileName,
                                                   const QByteArray& data)
{
    const QByteArray boundary = "b0undary";
    return client->send(
        "upload_file",
        multipart(boundary, {{"name=\"Data\" ",
                              data.isEmpty() ? ServiceTestClient::signedBody(account, {}) : data},
                             {"name=\"File\"; filename=\"" + fileName + '"', content},
                             {"name=\"Thumbnail\"; filename=\"t.png\"", "thumb"}}),
        "multipart/form-data; boundary=" + boundary);
}

void TestLocalService::filesUploadedAndDownloaded()
{
    const QByteArray content = "attachment bytes \x00\x01\xff" + QByteArray(100000, 'x');
    const QString hash =
        QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha1).toHex());
    QCOMPARE(client->call(ada, "file_exists/", {{"FileHash", hash}}).json.value("State").toString(),
             QStringLiteral("new"));

    const Answer uploaded = upload(ada, content, "/home/ada/../Documents/re\"port.pdf");
    QCOMPARE(uploaded.code(), 200);
    const QString fileUrl = uploaded.json.value("FileURL").toString();
    QVERIFY(fileUrl.startsWith(f.url() + "files/"));
    const Answer downloaded = client->send(fileUrl.mid(f.url().size()), QByteArray());
    QCOMPARE(downloaded.httpStatus, 200);
    QCOMPARE(downloaded.body, content);
    QCOMPARE(downloaded.header("content-disposition"),
             QByteArray("attachment; filename=\"report.pdf\""));
    const QString thumbnail = uploaded.json.value("ThumbnailURL").toString();
    QCOMPARE(client->send(thumbnail.mid(f.url().size()), QByteArray()).body, QByteArray("thumb"));

    const Answer exists = client->call(ada, "file_exists/", {{"FileHash", hash}});
    QCOMPARE(exists.json.value("State").toString(), QStringLiteral("exists"));
    QCOMPARE(exists.json.value("FileURL").toString(), fileUrl);

    // Refused uploads: a wrong signature, no file part.
    Account forged = ada;
    forged.token = "forged";
    QCOMPARE(upload(forged, "other", "a.txt").code(), 401);
    QCOMPARE(upload(ada, QByteArray(), "a.txt").code(), 400);
}

void TestLocalService::fileNamesCannotLeaveTheStore_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("parent folders encoded") << "files/..%2F..%2Fstore%2Faccounts.json";
    QTest::newRow("parent folders plain") << "files/../accounts.json";
    QTest::newRow("absolute path") << "files/%2Fetc%2Fpasswd";
    QTest::newRow("a blob's folder") << "files/";
    QTest::newRow("static with parents") << "static_file/..%2Faccounts.json/a/b/c/d";
    QTest::newRow("static too short") << "static_file/x/a/b";
}

void TestLocalService::fileNamesCannotLeaveTheStore()
{
    QFETCH(QString, path);
    // Sent as written: a client library would fold the parent folders away.
    const QByteArray answer =
        rawExchange("GET /" + path.toLatin1() + " HTTP/1.1\r\nHost: x\r\n\r\n", false);
    QVERIFY2(answer.startsWith("HTTP/1.1 404") || answer.startsWith("HTTP/1.1 400"),
             answer.constData());
    QVERIFY(!answer.contains(ada.token.toUtf8()));
    QVERIFY(!answer.contains("root:"));
}

void TestLocalService::backgroundsServedToEveryone()
{
    // Fetched without any sign-in, as the settings screen and the content
    // panel do, with the empty query their addresses end with.
    const QStringList names = BackgroundImages::names();
    QCOMPARE(names.size(), 8);
    QImage first;
    for (const QString& name : names) {
        const Answer image = client->get("static_file/" + name + ".jpg?");
        QCOMPARE(image.httpStatus, 200);
        QCOMPARE(image.header("content-type"), QByteArray("image/jpeg"));
        const QImage full = QImage::fromData(image.body, "JPEG");
        QCOMPARE(full.size(), QSize(BackgroundImages::kWidth, BackgroundImages::kHeight));
        const Answer thumbnail = client->get("static_file/" + name + ".thumbnail.jpg?");
        QCOMPARE(thumbnail.httpStatus, 200);
        const QImage small = QImage::fromData(thumbnail.body, "JPEG");
        QCOMPARE(small.width(), BackgroundImages::kThumbnailWidth);
        QCOMPARE(small.height(), full.height() * small.width() / full.width());
        // Asked again: the same bytes.
        QCOMPARE(client->get("static_file/" + name + ".jpg").body, image.body);
        if (first.isNull())
            first = full;
        else
            QVERIFY(full != first);
    }
    // Other names are not there, also not beside the pictures.
    const QString known = names.first().section('/', 1);
    for (const QString& missing :
         QStringList{"d6/unknown.jpg", "d7/" + known + ".jpg", "d5/" + known + ".jpg",
                     names.first() + ".png", names.first(), "d6%2F" + known + ".jpg"}) {
        const int status = client->get("static_file/" + missing).httpStatus;
        QVERIFY2(status == 404 || status == 400, qPrintable(missing));
    }
}

void TestLocalService::channelPostsStampedAndPushedToFollowers()
{
    // Ada posts with an author, channel and time of her own making in the
    // message: the service stamps its own, keeps the post and pushes it to
    // the followers, not to its author.
    f.pushed.clear();
    const QJsonObject forged{{"MAJOR_TYPE", "CHANNEL_CHAT"},
                             {"MINOR_TYPE", "TEXT"},
                             {"USER_ID", bo.username},
                             {"CHANNEL_ID", "elsewhere"},
                             {"SEND_TIME_IN_GMT", 1.0}};
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    QCOMPARE(
        client->call(ada, "GAPI/channels/sendmessage/", channelPost("r-1", "first", forged)).code(),
        200);
    QCOMPARE(f.pushed.size(), 1);
    QCOMPARE(f.pushed.first().first, bo.username);
    const QJsonObject pushed = f.pushed.first().second;
    // A follower reads the channel as the post's author, not Ada's number.
    QCOMPARE(pushed.value("USER_ID").toString(), kChannel);
    QCOMPARE(pushed.value("CHANNEL_ID").toString(), kChannel);
    QCOMPARE(pushed.value("MESSAGE_ID").toString(), QString("r-1"));
    QCOMPARE(pushed.value("MESSAGE_BODY").toString(), QString("first"));
    QVERIFY(qint64(pushed.value("SEND_TIME_IN_GMT").toDouble()) >= before);

    // Sent again (a retry after a lost answer): kept and pushed once.
    QCOMPARE(client->call(ada, "GAPI/channels/sendmessage/", channelPost("r-1", "first")).code(),
             200);
    QCOMPARE(f.pushed.size(), 1);

    // Posts in one millisecond keep their order in time; archive pages are
    // newest first, from an offset or below a message.
    for (const char* id : {"r-2", "r-3", "r-4"})
        QCOMPARE(client->call(ada, "GAPI/channels/sendmessage/", channelPost(id, id)).code(), 200);
    const QJsonArray posts = f.service->channelPosts()->all(kChannel);
    QCOMPARE(posts.size(), 4);
    for (int i = 1; i < posts.size(); ++i)
        QVERIFY(posts.at(i).toObject().value("SEND_TIME_IN_GMT").toDouble() >
                posts.at(i - 1).toObject().value("SEND_TIME_IN_GMT").toDouble());
    auto page = [this](const QJsonObject& fields) {
        QJsonObject asked = fields;
        asked.insert("ChannelID", kChannel);
        QStringList ids;
        for (const QJsonValue& post :
             client->call(bo, "GAPI/channels/archive/JSON", asked).json.value("Messages").toArray())
            ids << post.toObject().value("MESSAGE_ID").toString();
        return ids;
    };
    QCOMPARE(page({{"Offset", "1"}, {"Count", "2"}, {"MessageID", ""}}),
             QStringList({"r-3", "r-2"}));
    QCOMPARE(page({{"Offset", ""}, {"Count", "10"}, {"MessageID", "r-3"}}),
             QStringList({"r-2", "r-1"}));
    QCOMPARE(page({{"Offset", ""}, {"Count", "10"}, {"MessageID", "unknown"}}), QStringList());

    // Missed posts: since a time, of the followed channels only.
    auto missed = [this](const Account& account) {
        return client
            ->call(account, "GAPI/channels/newMessages/JSON",
                   {{"MessageTimestamp", QString::number(QDateTime::currentSecsSinceEpoch() - 60)}})
            .json.value("Messages")
            .toArray()
            .size();
    };
    QCOMPARE(missed(bo), 4);
    QCOMPARE(client->call(bo, "GAPI/channels/leave/", {{"ChannelID", kChannel}}).code(), 200);
    QCOMPARE(missed(bo), 0);
    QCOMPARE(client->call(ada, "GAPI/channels/sendmessage/", channelPost("r-5", "alone")).code(),
             200);
    // The owner heard that Bo left; the post went to no one.
    QCOMPARE(f.pushed.size(), 5);
    QCOMPARE(f.pushed.last().first, ada.username);
    QCOMPARE(f.pushed.last().second.value("MINOR_TYPE").toString(),
             QString("CHANNEL_MEMBERSHIP_REMOVE"));

    // An edit of a post is kept and announced to every member from the
    // channel account, in the form the clients apply; an unknown post is not.
    f.pushed.clear();
    QVERIFY(ChannelEditAnnouncer::announce(*f.service, kChannel, "r-2", "second, edited"));
    QVERIFY(!ChannelEditAnnouncer::announce(*f.service, kChannel, "r-404", "x"));
    QVERIFY(!ChannelEditAnnouncer::announce(*f.service, "nochannel", "r-2", "x"));
    QCOMPARE(f.pushed.size(), 1);
    QCOMPARE(f.pushed.first().first, ada.username);
    const QJsonObject edit = f.pushed.first().second;
    QCOMPARE(edit.value("MINOR_TYPE").toString(), QString("CHANNEL_MESSAGE_EDITED"));
    QCOMPARE(edit.value("ORIGINAL_MESSAGE_ID").toString(), QString("r-2"));
    QCOMPARE(edit.value("MESSAGE_CONTENT").toString(), QString("second, edited"));
    QCOMPARE(edit.value("CHANNEL_ID").toString(), kChannel);
    QCOMPARE(page({{"Offset", ""}, {"Count", "10"}, {"MessageID", "r-3"}}),
             QStringList({"r-2", "r-1"}));
    bool edited = false;
    for (const QJsonValue& post : f.service->channelPosts()->all(kChannel))
        edited |= post.toObject().value("MESSAGE_BODY").toString() == "second, edited";
    QVERIFY(edited);
}

void TestLocalService::channelMembersByKind_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QStringList>("roles");
    // The administrators' panel asks for kind 1 and one person: it gets all
    // who run the channel, the owner first.
    QTest::newRow("managers") << "1"
                              << "1" << QStringList{"OWNER"};
    QTest::newRow("followers") << "2"
                               << "10" << QStringList{"MEMBER"};
    QTest::newRow("everyone") << "0"
                              << "10" << QStringList{"OWNER", "MEMBER"};
    QTest::newRow("everyone, one page") << "0"
                                        << "1" << QStringList{"OWNER"};
}

void TestLocalService::channelMembersByKind()
{
    QFETCH(QString, kind);
    QFETCH(QString, count);
    QFETCH(QStringList, roles);
    const auto reply = client->call(
        ada, "GAPI/channels/getmembers/",
        {{"ChannelID", kChannel}, {"Offset", "0"}, {"Count", count}, {"ChannelMemberType", kind}});
    QCOMPARE(reply.code(), 200);
    QStringList got;
    for (const QJsonValue& member : reply.json.value("Members").toArray()) {
        got << member.toObject().value("Role").toString();
        QVERIFY(!member.toObject().value("Username").toString().isEmpty());
    }
    got.sort();
    roles.sort();
    QCOMPARE(got, roles);
}

void TestLocalService::followersListedOnlyToWhoRunsTheChannel_data()
{
    // Before, anyone signed in listed any channel's followers with their
    // numbers. A follower's panel shows only the count of the channel's data.
    QTest::addColumn<QString>("asker");
    QTest::addColumn<int>("code");
    QTest::newRow("the owner") << "ada" << 200;
    QTest::newRow("a follower") << "bo" << 403;
    QTest::newRow("a stranger") << "stranger" << 403;
}

void TestLocalService::followersListedOnlyToWhoRunsTheChannel()
{
    QFETCH(QString, asker);
    QFETCH(int, code);
    static const Account stranger = client->signUp("491700000032", kCode);
    const Account& account = asker == "ada" ? ada : asker == "bo" ? bo : stranger;
    for (const char* kind : {"0", "1", "2"}) {
        const Answer answer = client->call(account, "GAPI/channels/getmembers/",
                                           {{"ChannelID", kChannel},
                                            {"Offset", "0"},
                                            {"Count", "10"},
                                            {"ChannelMemberType", kind}});
        QCOMPARE(answer.code(), code);
        if (code != 200)
            QVERIFY(!answer.json.contains("Members"));
    }
    // The count stays in everyone's view of the channel.
    const Answer data = client->call(account, "GAPI/channels/getdata/", {{"ChannelID", kChannel}});
    QCOMPARE(data.json.value("MembersCount").toString(), QString("2"));
}

namespace {
// The posts of a catch-up since the time (in seconds), page after page, each
// page asked after the last post of the one before, until one is not full;
// the size of each page in sizes.
QJsonArray caughtUp(ServiceTestClient& client, const Account& who, const QString& since,
                    QList<int>* sizes)
{
    QJsonArray all;
    QString after;
    for (int round = 0; round < 10; ++round) {
        const Answer page =
            client.call(who, "GAPI/channels/newMessages/JSON",
                        {{"ChannelID", ""}, {"MessageID", after}, {"MessageTimestamp", since}});
        if (page.code() != 200)
            break;
        const QJsonArray messages = page.json.value("Messages").toArray();
        *sizes << messages.size();
        for (const QJsonValue& post : messages) {
            all << post;
            after = post.toObject().value("MESSAGE_ID").toString();
        }
        if (messages.size() < 200)
            break;
    }
    return all;
}
} // namespace

void TestLocalService::catchUpAnsweredInBoundedPagesOldestFirst()
{
    // Two followed channels' posts, a hundred in each millisecond (kept
    // straight in the store), and a channel Bo does not follow: the catch-up
    // comes in pages of at most 200, oldest first, each post once, the next
    // page asked after the last post of the one before (before, everything
    // since the time came in one answer).
    const QStringList channels{"pages-a", "pages-b", "pages-c"};
    for (const QString& channel : channels) {
        QCOMPARE(client
                     ->call(ada, "GAPI/channels/create/",
                            {{"ChannelID", channel}, {"Name", "Pages"}, {"CategoryID", "1"}})
                     .code(),
                 200);
        if (channel != "pages-c")
            QCOMPARE(client->call(bo, "GAPI/channels/join/", {{"ChannelID", channel}}).code(), 200);
    }
    ChannelPosts* posts = f.service->channelPosts();
    // Long ago, so that no other test's catch-up reaches them.
    const qint64 moment = 1600000000000;
    QList<QPair<QString, QString>> order;
    for (int i = 0; i < 600; ++i) {
        const QString channel = channels.at(i % 3);
        const QString id = QStringLiteral("cu-%1").arg(i, 3, 10, QLatin1Char('0'));
        QVERIFY(posts->append(channel,
                              {{"MESSAGE_ID", id},
                               {"MESSAGE_BODY", id},
                               {"MAJOR_TYPE", "CHANNEL_CHAT"},
                               {"MINOR_TYPE", "TEXT"},
                               {"CHANNEL_ID", channel},
                               {"USER_ID", ada.username},
                               {"SEND_TIME_IN_GMT", double(moment + i / 100)}},
                              false));
        if (channel != "pages-c")
            order << qMakePair(QStringLiteral("%1 %2").arg(i / 100).arg(channel), id);
    }
    // The order the service answers in: by time, then channel, then as posted.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList expected;
    for (const auto& entry : qAsConst(order))
        expected << entry.second;

    QStringList got;
    QList<int> sizes;
    for (const QJsonValue& post :
         caughtUp(*client, bo, QString::number(moment / 1000 - 1), &sizes)) {
        const QString id = post.toObject().value("MESSAGE_ID").toString();
        if (id.startsWith("cu-"))
            got << id;
    }
    QCOMPARE(sizes.first(), 200);
    QVERIFY2(sizes.size() >= 2 && sizes.last() < 200, qPrintable(QString::number(sizes.size())));
    QCOMPARE(got, expected);
}

void TestLocalService::stateSurvivesRestart()
{
    const QJsonObject before = f.snapshot();
    const QString pending = "491700000026";
    const Answer registered =
        client->sendJson("register/", ServiceTestClient::registerBody(pending));
    const Answer uploaded = upload(bo, "kept across restarts", "kept.txt");
    QCOMPARE(uploaded.code(), 200);

    QVERIFY(f.restart());
    QCOMPARE(f.snapshot().value("accounts"), before.value("accounts"));
    // Tokens, contact lists, profiles, files and a pending sign-up are all back.
    QCOMPARE(client->call(ada, "card/").code(), 200);
    QCOMPARE(client->call(ada, "contacts/getSynced/").json.value("Contacts").toArray().size(), 2);
    const QJsonObject member =
        client->call(ada, "members/", {{"ContactList", QJsonArray{bo.phone}}})
            .json.value("Members")
            .toArray()
            .first()
            .toObject();
    QCOMPARE(member.value("Nickname").toString(), QStringLiteral("Bo"));
    QCOMPARE(
        client->send(uploaded.json.value("FileURL").toString().mid(f.url().size()), QByteArray())
            .body,
        QByteArray("kept across restarts"));
    QCOMPARE(
        client
            ->sendJson("activation/", {{"PhoneNo", pending},
                                       {"VerificationToken", ServiceTestClient::verificationToken(
                                                                 registered.json, pending, kCode)}})
            .code(),
        200);
}

void TestLocalService::unreadableStoreIsNotOverwritten()
{
    QTemporaryDir dir;
    QFile file(dir.filePath("accounts.json"));
    const QByteArray cut = "{\"491700000001\": {\"Token\": \"t\"";
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(cut);
    file.close();
    ServiceStore store(dir.path());
    QVERIFY(!store.open());
    QVERIFY(store.errorString().contains("accounts.json"));
    QCOMPARE(QFileInfo(file).size(), qint64(cut.size()));

    // Any text is a key; blob names never leave the blob folder.
    ServiceStore fresh(dir.filePath("fresh"));
    QVERIFY(fresh.open());
    QVERIFY(fresh.setBlob("../../escape", "x"));
    QVERIFY(!QFile::exists(dir.filePath("escape")));
    QCOMPARE(fresh.blob("../../escape"), QByteArray("x"));
    QVERIFY(!fresh.setValue("../bad area", "k", 1));
}

namespace {
QJsonArray memberList(const QString& name, const QString& role)
{
    return QJsonArray{QJsonObject{{"Username", name}, {"Role", role}}};
}

QString roleIn(ServiceTestClient& client, const Account& asker, const QString& channel,
               const QString& username)
{
    const Answer answer = client.call(
        asker, "GAPI/channels/getmembers/",
        {{"ChannelID", channel}, {"Offset", "0"}, {"Count", "50"}, {"ChannelMemberType", "0"}});
    for (const QJsonValue& member : answer.json.value("Members").toArray()) {
        if (member.toObject().value("Username").toString() == username)
            return member.toObject().value("Role").toString();
    }
    return QStringLiteral("NONE");
}

QStringList postIds(const Answer& answer)
{
    QStringList ids;
    for (const QJsonValue& post : answer.json.value("Messages").toArray())
        ids << post.toObject().value("MESSAGE_ID").toString();
    return ids;
}
} // namespace

void TestLocalService::lookupNamesChannelsGroupsAndPeople_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::newRow("channel id") << kChannel << "CHANNEL_DATA"
                                << "ID" << kChannel;
    QTest::newRow("channel mention") << "@" + kChannel << "CHANNEL_DATA"
                                     << "Link"
                                     << "https://quorvel.link/" + kChannel;
    QTest::newRow("channel link") << "https://quorvel.link/" + kChannel + "/"
                                  << "CHANNEL_DATA"
                                  << "Name"
                                  << "Rules";
    QTest::newRow("person by number") << "491700000022"
                                      << "USER_DATA"
                                      << "Nickname"
                                      << "Bo";
    QTest::newRow("person by public id") << "@Ada_public"
                                         << "USER_DATA"
                                         << "UserID"
                                         << "491700000021";
    QTest::newRow("group id") << "lookup-group"
                              << "GROUP_JOIN_LINK"
                              << "Name"
                              << "Readers";
    QTest::newRow("unknown") << "@nobody_here"
                             << ""
                             << ""
                             << "";
}

void TestLocalService::lookupNamesChannelsGroupsAndPeople()
{
    QFETCH(QString, key);
    QFETCH(QString, type);
    QFETCH(QString, field);
    QFETCH(QString, value);
    if (client->call(ada, "quorvelid/get/").json.value("QuorvelId").toString().isEmpty())
        QCOMPARE(client->call(ada, "quorvelid/set/", {{"QuorvelId", "Ada_public"}}).code(), 200);
    if (f.store->object("groups", "lookup-group").isEmpty()) {
        QCOMPARE(client
                     ->call(ada, "GAPI/privatechat/create/",
                            {{"GroupJID", "lookup-group"},
                             {"GroupName", "Readers"},
                             {"Description", ""},
                             {"GroupAvatarURL", ""},
                             {"GroupAvatarThumbnailURL", ""},
                             {"Members", QJsonArray()}})
                     .code(),
                 200);
    }
    const Answer answer = client->call(bo, "lookup/", {{"Key", key}});
    if (type.isEmpty()) {
        QCOMPARE(answer.code(), 404);
        return;
    }
    QCOMPARE(answer.code(), 200);
    QCOMPARE(answer.json.value("Type").toString(), type);
    const QJsonObject metaData = answer.json.value("MetaData").toObject();
    QCOMPARE(metaData.value(field).toVariant().toString(), value);
    // Every field the client requires is there.
    const QStringList required =
        type == "CHANNEL_DATA"
            ? QStringList{"Description",        "CategoryId",   "Name",         "AvatarURL",
                          "AvatarThumbnailURL", "MembersCount", "CreationDate", "ReplyAllowed",
                          "OwnerUsername",      "Link"}
        : type == "USER_DATA"
            ? QStringList{"AvatarURL", "AvatarThumbnailURL", "Username", "Motto", "Nickname",
                          "UserID",    "OfficialUser"}
            : QStringList{"Description", "Name", "AvatarURL", "MembersCount", "JoinToken"};
    for (const QString& key : required)
        QVERIFY2(metaData.contains(key), qPrintable(key));
}

void TestLocalService::publicIdsAreOneEach()
{
    QCOMPARE(client->call(bo, "quorvelid/set/", {{"QuorvelId", "Bo_reads"}}).code(), 200);
    QCOMPARE(client->call(bo, "quorvelid/get/").json.value("QuorvelId").toString(),
             QString("Bo_reads"));
    // Taken, in any case, by someone else; badly formed; both change nothing.
    QCOMPARE(client->call(ada, "quorvelid/set/", {{"QuorvelId", "bo_READS"}}).code(), 409);
    QCOMPARE(client->call(ada, "quorvelid/set/", {{"QuorvelId", "1abc"}}).code(), 400);
    QCOMPARE(client->call(ada, "quorvelid/set/", {{"QuorvelId", "a b c d"}}).code(), 400);
    QVERIFY(client->call(ada, "quorvelid/get/").json.value("QuorvelId").toString() != "bo_READS");
    // Taking it again is no conflict; a restart keeps it.
    QCOMPARE(client->call(bo, "quorvelid/set/", {{"QuorvelId", "Bo_reads"}}).code(), 200);
    QVERIFY(f.restart());
    QCOMPARE(client->call(bo, "lookup/", {{"Key", "@Bo_reads"}})
                 .json.value("MetaData")
                 .toObject()
                 .value("Username")
                 .toString(),
             bo.username);
}

void TestLocalService::channelRolesKeptByTheOwner()
{
    const QString club = QStringLiteral("club");
    const Account cy = client->signUp("491700000027", kCode);
    QCOMPARE(client->call(ada, "GAPI/channels/create/", {{"ChannelID", club}, {"CategoryID", "2"}})
                 .code(),
             200);
    QCOMPARE(client->call(bo, "GAPI/channels/join/", {{"ChannelID", club}}).code(), 200);
    QCOMPARE(
        client
            ->call(
                ada, "GAPI/channels/changerole/",
                {{"ChannelID", club}, {"MemberUsername", bo.username}, {"MemberNewRole", "ADMIN"}})
            .code(),
        200);
    // The administrator adds followers, but cannot demote the owner through
    // add-member, change roles or make administrators.
    QCOMPARE(client
                 ->call(bo, "GAPI/channels/addmember/",
                        {{"ChannelID", club}, {"Members", memberList(ada.username, "MEMBER")}})
                 .code(),
             200);
    QCOMPARE(client
                 ->call(bo, "GAPI/channels/changerole/",
                        {{"ChannelID", club},
                         {"MemberUsername", ada.username},
                         {"MemberNewRole", "MEMBER"}})
                 .code(),
             403);
    QCOMPARE(client
                 ->call(bo, "GAPI/channels/addmember/",
                        {{"ChannelID", club}, {"Members", memberList(cy.username, "ADMIN")}})
                 .code(),
             403);
    QCOMPARE(roleIn(*client, bo, club, ada.username), QString("OWNER"));
    QCOMPARE(roleIn(*client, bo, club, cy.username), QString("NONE"));
    QCOMPARE(client
                 ->call(bo, "GAPI/channels/addmember/",
                        {{"ChannelID", club}, {"Members", memberList(cy.username, "MEMBER")}})
                 .code(),
             200);
    QCOMPARE(roleIn(*client, ada, club, cy.username), QString("MEMBER"));
    // The owner adds an administrator directly; adding again keeps the role.
    QCOMPARE(client
                 ->call(ada, "GAPI/channels/addmember/",
                        {{"ChannelID", club}, {"Members", memberList(cy.username, "ADMIN")}})
                 .code(),
             200);
    QCOMPARE(roleIn(*client, ada, club, cy.username), QString("MEMBER"));
    auto removed = [&](const Account& by, const Account& member) {
        return client
            ->call(by, "GAPI/channels/removemember/",
                   {{"ChannelID", club}, {"MemberUsername", member.username}})
            .code();
    };
    QCOMPARE(removed(bo, cy), 200);
    QCOMPARE(client
                 ->call(ada, "GAPI/channels/addmember/",
                        {{"ChannelID", club}, {"Members", memberList(cy.username, "ADMIN")}})
                 .code(),
             200);
    QCOMPARE(roleIn(*client, ada, club, cy.username), QString("ADMIN"));
    // An administrator cannot remove another (adding him again would have
    // made him a follower: before, that demoted him); the owner can.
    QCOMPARE(removed(bo, cy), 403);
    QCOMPARE(roleIn(*client, ada, club, cy.username), QString("ADMIN"));
    QCOMPARE(removed(ada, cy), 200);
    QCOMPARE(roleIn(*client, ada, club, cy.username), QString("NONE"));
}

// The owner and the administrators hear from the channel account whenever
// someone follows, leaves, is added or is removed, so their programs show the
// count as it stands; the follower himself hears only of his own place.
void TestLocalService::channelManagersHearWhoComesAndGoes()
{
    const QString hall = QStringLiteral("foyer");
    const Account eve = client->signUp("491700000053", kCode);
    const Account fay = client->signUp("491700000054", kCode);
    QCOMPARE(client->call(ada, "GAPI/channels/create/", {{"ChannelID", hall}, {"CategoryID", "2"}})
                 .code(),
             200);
    QCOMPARE(client
                 ->call(ada, "GAPI/channels/addmember/",
                        {{"ChannelID", hall}, {"Members", memberList(bo.username, "ADMIN")}})
                 .code(),
             200);
    // Who heard what about whom, in order.
    const auto heard = [this] {
        QStringList lines;
        for (const auto& push : qAsConst(f.pushed))
            lines << push.first + ' ' + push.second.value("MINOR_TYPE").toString() + ' ' +
                         push.second.value("USER_ID").toString() + ' ' +
                         push.second.value("CHANNEL_ID").toString();
        f.pushed.clear();
        return lines;
    };
    const auto line = [&](const Account& to, const char* kind, const Account& about) {
        return to.username + ' ' + kind + ' ' + about.username + ' ' + hall;
    };
    heard();
    const auto call = [&](const Account& by, const char* path, const QJsonObject& fields) {
        QJsonObject all = fields;
        all.insert("ChannelID", hall);
        return client->call(by, QString("GAPI/channels/") + path, all).code();
    };
    QCOMPARE(call(eve, "join/", {}), 200);
    QCOMPARE(heard(), (QStringList{line(ada, "CHANNEL_MEMBERSHIP_ADD", eve),
                                   line(bo, "CHANNEL_MEMBERSHIP_ADD", eve)}));
    // Following again changes nothing and tells no one.
    QCOMPARE(call(eve, "join/", {}), 200);
    QCOMPARE(heard(), QStringList());
    QCOMPARE(call(eve, "leave/", {}), 200);
    QCOMPARE(heard(), (QStringList{line(ada, "CHANNEL_MEMBERSHIP_REMOVE", eve),
                                   line(bo, "CHANNEL_MEMBERSHIP_REMOVE", eve)}));
    QCOMPARE(call(eve, "leave/", {}), 200);
    QCOMPARE(heard(), QStringList());
    // Added by an administrator, then removed by the owner: the added one
    // hears of his own place, the people who run the channel of him.
    QCOMPARE(call(bo, "addmember/", {{"Members", memberList(fay.username, "MEMBER")}}), 200);
    QCOMPARE(heard(), (QStringList{line(fay, "CHANNEL_MEMBERSHIP_ADD", fay),
                                   line(ada, "CHANNEL_MEMBERSHIP_ADD", fay),
                                   line(bo, "CHANNEL_MEMBERSHIP_ADD", fay)}));
    QCOMPARE(call(eve, "join/", {}), 200);
    heard();
    QCOMPARE(call(ada, "removemember/", {{"MemberUsername", fay.username}}), 200);
    QCOMPARE(heard(), (QStringList{line(fay, "CHANNEL_MEMBERSHIP_REMOVE", fay),
                                   line(ada, "CHANNEL_MEMBERSHIP_REMOVE", fay),
                                   line(bo, "CHANNEL_MEMBERSHIP_REMOVE", fay)}));
}

// A group is made or grown only with accounts the service has: a list that
// names anyone else is refused whole, naming them, so the person adding them
// hears of it, and nothing changes.
void TestLocalService::groupMembersAreAccountsTheServiceKnows()
{
    const QString circle = QStringLiteral("circle");
    const QString stranger = QStringLiteral("491799999901");
    auto entry = [](const QString& name, const QString& role) {
        return QJsonObject{{"Username", name}, {"Role", role}};
    };
    auto create = [&](const QJsonArray& members) {
        return client->call(ada, "GAPI/privatechat/create/",
                            {{"GroupJID", circle},
                             {"GroupName", "Circle"},
                             {"Description", ""},
                             {"GroupAvatarURL", ""},
                             {"GroupAvatarThumbnailURL", ""},
                             {"Members", members}});
    };
    auto add = [&](const QJsonArray& members) {
        return client->call(ada, "GAPI/privatechat/addmember/",
                            {{"GroupJID", circle}, {"Members", members}});
    };
    auto refusedNamingStranger = [&](const std::function<Answer()>& request) {
        const QJsonObject before = f.snapshot();
        const Answer answer = request();
        return answer.code() == 400 &&
               answer.json.value("ResultMessage").toString().contains(stranger) &&
               f.snapshot() == before;
    };
    auto members = [&] {
        QStringList names;
        const Answer answer =
            client->call(ada, "GAPI/privatechat/getmembersinfo/", {{"GroupJID", circle}});
        for (const QJsonValue& member : answer.json.value("Members").toArray())
            names << member.toObject().value("Username").toString();
        names.sort();
        return names;
    };

    QVERIFY(refusedNamingStranger([&] {
        return create({entry(ada.username, "ADMIN"), entry(bo.username, "MEMBER"),
                       entry(stranger, "MEMBER")});
    }));
    QCOMPARE(client->call(ada, "GAPI/privatechat/groupdata/", {{"GroupJID", circle}}).code(), 404);
    QCOMPARE(create({entry(ada.username, "ADMIN")}).code(), 200);

    const QList<QJsonArray> withStranger{
        {entry(stranger, "MEMBER")},
        {entry(bo.username, "MEMBER"), entry(stranger, "MEMBER")},
        {entry(stranger, "ADMIN"), entry(bo.username, "ADMIN")},
    };
    for (const QJsonArray& list : withStranger)
        QVERIFY2(refusedNamingStranger([&] { return add(list); }),
                 QJsonDocument(list).toJson(QJsonDocument::Compact).constData());
    QCOMPARE(members(), QStringList{ada.username});

    QCOMPARE(add({entry(bo.username, "MEMBER")}).code(), 200);
    QCOMPARE(members(), QStringList({ada.username, bo.username}));
}

void TestLocalService::votesAndLikesOnlyFromFollowersOnceEach()
{
    const QString hall = QStringLiteral("hall");
    const Account stranger = client->signUp("491700000028", kCode);
    QCOMPARE(client->call(ada, "GAPI/channels/create/", {{"ChannelID", hall}}).code(), 200);
    QCOMPARE(client->call(bo, "GAPI/channels/join/", {{"ChannelID", hall}}).code(), 200);
    const QJsonObject poll{{"Question", "Tea?"},
                           {"Type", "radio"},
                           {"Options", QJsonArray{QJsonObject{{"OptionID", "1"}, {"Text", "yes"}},
                                                  QJsonObject{{"OptionID", "2"}, {"Text", "no"}}}}};
    const QString pollId =
        client->call(ada, "polls/create/", {{"PollViewResultStatus", "1"}, {"PollData", poll}})
            .json.value("PollID")
            .toString();
    QVERIFY(!pollId.isEmpty());
    const QJsonObject vote{{"PollID", pollId}, {"VoteData", QJsonObject{{"QuestionAnswer", "1"}}}};
    // Not posted anywhere yet: no one follows it.
    QCOMPARE(client->call(bo, "polls/vote/", vote).code(), 403);
    QJsonObject post{{"ChannelID", hall},
                     {"MessageID", "h-poll"},
                     {"MessageBody", ""},
                     {"MessageParams", QJsonObject{{"MAJOR_TYPE", "CHANNEL_CHAT"},
                                                   {"MINOR_TYPE", "POLL"},
                                                   {"POLL_ID", pollId},
                                                   {"POLL_DATA", poll}}}};
    QCOMPARE(client->call(ada, "GAPI/channels/sendmessage/", post).code(), 200);

    QCOMPARE(client->call(stranger, "polls/vote/", vote).code(), 403);
    QCOMPARE(client->call(bo, "polls/vote/", vote).code(), 200);
    QCOMPARE(client->call(bo, "polls/vote/", vote).code(), 353);
    const QJsonObject result = client->call(ada, "polls/getresult/", {{"PollID", pollId}})
                                   .json.value("PollResult")
                                   .toObject();
    QCOMPARE(result.value("TotalVotes").toString(), QString("1"));

    auto likes = [this]() {
        return client->call(ada, "like/get/", {{"MessageIDs", QJsonArray{"h-poll"}}})
            .json.value("MessagesLikeCount")
            .toObject()
            .value("h-poll")
            .toString();
    };
    const QJsonObject like{{"MessageLikes", QJsonObject{{"h-poll", "1"}}}};
    QCOMPARE(client->call(stranger, "like/send/", like).code(), 403);
    QCOMPARE(
        client->call(bo, "like/send/", {{"MessageLikes", QJsonObject{{"nowhere", "1"}}}}).code(),
        403);
    QCOMPARE(likes(), QString("0"));
    QCOMPARE(client->call(bo, "like/send/", like).code(), 200);
    QCOMPARE(client->call(bo, "like/send/", like).code(), 200);
    QCOMPARE(likes(), QString("1"));
    QCOMPARE(client->call(ada, "like/send/", like).code(), 200);
    QCOMPARE(likes(), QString("2"));
    QCOMPARE(
        client->call(bo, "like/send/", {{"MessageLikes", QJsonObject{{"h-poll", "0"}}}}).code(),
        200);
    QCOMPARE(likes(), QString("1"));
}

void TestLocalService::postsCannotBorrowAnotherChannelsPollOrId()
{
    // Ada runs "forum", which Bo follows; Dan follows nothing of hers and runs "den".
    const QString forum = QStringLiteral("forum");
    const QString den = QStringLiteral("den");
    const Account dan = client->signUp("491700000031", kCode);
    QCOMPARE(client->call(ada, "GAPI/channels/create/", {{"ChannelID", forum}}).code(), 200);
    QCOMPARE(client->call(bo, "GAPI/channels/join/", {{"ChannelID", forum}}).code(), 200);
    QCOMPARE(client->call(dan, "GAPI/channels/create/", {{"ChannelID", den}}).code(), 200);
    const QJsonObject question{
        {"Question", "Now?"},
        {"Type", "radio"},
        {"Options", QJsonArray{QJsonObject{{"OptionID", "1"}, {"Text", "yes"}},
                               QJsonObject{{"OptionID", "2"}, {"Text", "no"}}}}};
    auto newPoll = [&](const Account& owner) {
        return client
            ->call(owner, "polls/create/", {{"PollViewResultStatus", "1"}, {"PollData", question}})
            .json.value("PollID")
            .toString();
    };
    auto post = [&](const Account& author, const QString& channel, const QString& id,
                    const QString& poll) {
        QJsonObject params{{"MAJOR_TYPE", "CHANNEL_CHAT"}, {"MINOR_TYPE", "TEXT"}};
        if (!poll.isEmpty()) {
            params.insert("MINOR_TYPE", "POLL");
            params.insert("POLL_ID", poll);
        }
        return client
            ->call(author, "GAPI/channels/sendmessage/",
                   {{"ChannelID", channel},
                    {"MessageID", id},
                    {"MessageBody", ""},
                    {"MessageParams", params}})
            .code();
    };
    auto vote = [&](const Account& voter, const QString& poll) {
        return client
            ->call(voter, "polls/vote/",
                   {{"PollID", poll}, {"VoteData", QJsonObject{{"QuestionAnswer", "1"}}}})
            .code();
    };
    auto like = [&](const Account& liker, const QString& id) {
        return client->call(liker, "like/send/", {{"MessageLikes", QJsonObject{{id, "1"}}}}).code();
    };
    const QString adasPoll = newPoll(ada);
    const QString dansPoll = newPoll(dan);
    QVERIFY(!adasPoll.isEmpty() && !dansPoll.isEmpty());
    QCOMPARE(post(ada, forum, "f-poll", adasPoll), 200);

    // Before, Dan posting her poll or her post's id in his own channel made
    // them his channel's: he then voted and liked, and Bo's like was refused.
    QCOMPARE(post(dan, den, "d-poll", adasPoll), 403);
    QCOMPARE(post(dan, den, "f-poll", QString()), 403);
    QCOMPARE(post(dan, den, "f-poll", dansPoll), 403);
    // A poll belongs to its owner and to the channel he first posts it in.
    QCOMPARE(post(ada, forum, "f-his", dansPoll), 403);
    QCOMPARE(post(dan, den, "d-own", dansPoll), 200);
    QCOMPARE(post(dan, den, "d-again", dansPoll), 200);
    QCOMPARE(post(ada, forum, "f-nopoll", "poll-none"), 404);
    QCOMPARE(vote(dan, adasPoll), 403);
    QCOMPARE(like(dan, "f-poll"), 403);
    QCOMPARE(like(bo, "f-poll"), 200);
    QCOMPARE(vote(bo, dansPoll), 403);
    QCOMPARE(like(bo, "d-own"), 403);

    // A store kept by the service before these checks may hold such a copy,
    // posted after the original (kept as an older service kept posts, one
    // list per channel): it moves nothing, also after a restart.
    QJsonArray planted;
    planted << QJsonObject{
        {"MESSAGE_ID", "f-poll"},
        {"MESSAGE_BODY", ""},
        {"MAJOR_TYPE", "CHANNEL_CHAT"},
        {"MINOR_TYPE", "POLL"},
        {"POLL_ID", adasPoll},
        {"CHANNEL_ID", den},
        {"USER_ID", dan.username},
        {"SEND_TIME_IN_GMT", double(QDateTime::currentMSecsSinceEpoch() + 1000)}};
    QVERIFY(f.store->setValue("channelposts", den, planted));
    QVERIFY(f.restart());
    QCOMPARE(vote(dan, adasPoll), 403);
    QCOMPARE(like(dan, "f-poll"), 403);
    QCOMPARE(vote(bo, adasPoll), 200);
    QCOMPARE(like(bo, "f-poll"), 200);
    const Answer counts = client->call(ada, "like/get/", {{"MessageIDs", QJsonArray{"f-poll"}}});
    QCOMPARE(counts.json.value("MessagesLikeCount").toObject().value("f-poll").toString(),
             QString("1"));

    // A deleted post takes its likes along: a later post of its id elsewhere starts at none.
    QCOMPARE(
        client
            ->call(ada, "GAPI/channels/changemessagestate/",
                   {{"ChannelID", forum}, {"MessageID", "f-poll"}, {"MessageNewState", "DELETED"}})
            .code(),
        200);
    QCOMPARE(client->call(ada, "like/get/", {{"MessageIDs", QJsonArray{"f-poll"}}})
                 .json.value("MessagesLikeCount")
                 .toObject()
                 .value("f-poll")
                 .toString(),
             QString("0"));
}

void TestLocalService::deletedPostLeavesTheArchive()
{
    const QString desk = QStringLiteral("desk");
    QCOMPARE(client->call(ada, "GAPI/channels/create/", {{"ChannelID", desk}}).code(), 200);
    QCOMPARE(client->call(bo, "GAPI/channels/join/", {{"ChannelID", desk}}).code(), 200);
    const QJsonObject text{{"MAJOR_TYPE", "CHANNEL_CHAT"}, {"MINOR_TYPE", "TEXT"}};
    for (const char* id : {"d-1", "d-2"}) {
        QCOMPARE(client
                     ->call(ada, "GAPI/channels/sendmessage/",
                            {{"ChannelID", desk},
                             {"MessageID", id},
                             {"MessageBody", id},
                             {"MessageParams", text}})
                     .code(),
                 200);
    }
    auto state = [&](const char* id, const char* newState) {
        return client
            ->call(ada, "GAPI/channels/changemessagestate/",
                   {{"ChannelID", desk}, {"MessageID", id}, {"MessageNewState", newState}})
            .code();
    };
    QCOMPARE(state("d-1", "DRAFT"), 400);
    QCOMPARE(state("d-1", "PUBLISH"), 200);
    QCOMPARE(state("d-1", "DELETED"), 200);
    QCOMPARE(state("d-1", "DELETED"), 404);
    // Bo, coming online later, fetches what he missed and the archive: the
    // deleted post is in neither.
    const Answer missed = client->call(
        bo, "GAPI/channels/newMessages/JSON",
        {{"MessageTimestamp", QString::number(QDateTime::currentSecsSinceEpoch() - 60)}});
    QVERIFY(postIds(missed).contains("d-2"));
    QVERIFY(!postIds(missed).contains("d-1"));
    QCOMPARE(postIds(client->call(bo, "GAPI/channels/archive/JSON",
                                  {{"ChannelID", desk}, {"Offset", "0"}, {"Count", "10"}})),
             QStringList{"d-2"});
}

void TestLocalService::readingGoesOnFromADeletedPost()
{
    // A reader pages back from the oldest post it holds and catches up from
    // the newest; either may have been deleted since it got it. Before, the
    // service kept no trace of a deleted post: paging back from one answered
    // nothing, so the older posts were never fetched, and a catch-up from
    // one started again from the first post of the time asked.
    const QString porch = QStringLiteral("porch");
    const Account eve = client->signUp("491700000061", kCode);
    QCOMPARE(client->call(ada, "GAPI/channels/create/", {{"ChannelID", porch}}).code(), 200);
    QCOMPARE(client->call(eve, "GAPI/channels/join/", {{"ChannelID", porch}}).code(), 200);
    const QString since = QString::number(QDateTime::currentSecsSinceEpoch() - 60);
    for (int i = 1; i <= 6; ++i) {
        const QString id = QStringLiteral("h-%1").arg(i);
        QCOMPARE(client
                     ->call(ada, "GAPI/channels/sendmessage/",
                            {{"ChannelID", porch},
                             {"MessageID", id},
                             {"MessageBody", id},
                             {"MessageParams",
                              QJsonObject{{"MAJOR_TYPE", "CHANNEL_CHAT"}, {"MINOR_TYPE", "TEXT"}}}})
                     .code(),
                 200);
    }
    auto remove = [&](const QString& channel, const char* id) {
        return client
            ->call(ada, "GAPI/channels/changemessagestate/",
                   {{"ChannelID", channel}, {"MessageID", id}, {"MessageNewState", "DELETED"}})
            .code();
    };
    auto below = [&](const char* id, const char* count) {
        return postIds(client->call(
            eve, "GAPI/channels/archive/JSON",
            {{"ChannelID", porch}, {"Offset", ""}, {"Count", count}, {"MessageID", id}}));
    };
    auto after = [&](const char* id) {
        return postIds(
            client->call(eve, "GAPI/channels/newMessages/JSON",
                         {{"ChannelID", ""}, {"MessageID", id}, {"MessageTimestamp", since}}));
    };
    QCOMPARE(remove(porch, "h-4"), 200);
    QCOMPARE(remove(porch, "h-3"), 200);
    for (int start = 0; start < 2; ++start) {
        QCOMPARE(below("h-4", "10"), QStringList({"h-2", "h-1"}));
        QCOMPARE(below("h-3", "1"), QStringList{"h-2"});
        QCOMPARE(after("h-4"), QStringList({"h-5", "h-6"}));
        QCOMPARE(after("h-3"), QStringList({"h-5", "h-6"}));
        // An id the channel never held is refused: nothing says the channel
        // starts there.
        QCOMPARE(
            client
                ->call(
                    eve, "GAPI/channels/archive/JSON",
                    {{"ChannelID", porch}, {"Offset", ""}, {"Count", "10"}, {"MessageID", "h-404"}})
                .code(),
            404);
        // The traces are kept with the posts.
        QVERIFY(f.restart());
    }
    // A post sent again under a deleted id counts where it stands now.
    QCOMPARE(client
                 ->call(ada, "GAPI/channels/sendmessage/",
                        {{"ChannelID", porch},
                         {"MessageID", "h-3"},
                         {"MessageBody", "again"},
                         {"MessageParams",
                          QJsonObject{{"MAJOR_TYPE", "CHANNEL_CHAT"}, {"MINOR_TYPE", "TEXT"}}}})
                 .code(),
             200);
    QCOMPARE(below("h-3", "2"), QStringList({"h-6", "h-5"}));
    // A channel made again under the id of a deleted one inherits no trace.
    QCOMPARE(client->call(ada, "GAPI/channels/deleteChannel/", {{"ChannelID", porch}}).code(), 200);
    QCOMPARE(client->call(ada, "GAPI/channels/create/", {{"ChannelID", porch}}).code(), 200);
    QCOMPARE(client->call(eve, "GAPI/channels/join/", {{"ChannelID", porch}}).code(), 200);
    QCOMPARE(below("h-4", "10"), QStringList());
}

void TestLocalService::directoryInOneOrderWithSubCategoriesUnderTheirParent()
{
    // A category stored after the seeds, with an id that sorts before them as text.
    f.store->setValue(
        "channelcategories", "10",
        QJsonObject{{"CategoryId", "10"}, {"CategoryName", "Music"}, {"ParentCategoryId", "0"}});
    auto ids = [](const Answer& answer, const char* list, const char* key) {
        QStringList found;
        for (const QJsonValue& value : answer.json.value(list).toArray())
            found << value.toObject().value(key).toString();
        return found;
    };
    const Answer top = client->call(bo, "GAPI/channels/browse/index/");
    QCOMPARE(ids(top, "Categories", "CategoryId"), QStringList({"1", "2", "3", "10"}));
    const Answer sport = client->call(bo, "GAPI/channels/browse/2");
    QCOMPARE(ids(sport, "Categories", "CategoryId"), QStringList{"4"});
    QVERIFY(ids(sport, "Channels", "ChannelID").contains("club"));
}

void TestLocalService::pollPushedAsJsonText()
{
    const QJsonObject poll{{"PollID", "poll-1"}, {"Question", "Tea?"}, {"Options", QJsonArray{}}};
    const QXmppMessage stanza =
        ChannelPusher::stanzaFor("bo@local", {{"MESSAGE_ID", "m-1"},
                                              {"MESSAGE_BODY", "text"},
                                              {"POLL_DATA", poll},
                                              {"SEND_TIME_IN_GMT", 1700000000123.0}});
    QMap<QString, QString> fields;
    for (const QXmppElement& field : stanza.extensions())
        fields.insert(field.attribute("xml:lang"), field.value());
    QCOMPARE(QJsonDocument::fromJson(fields.value("POLL_DATA").toUtf8()).object(), poll);
    QCOMPARE(fields.value("SEND_TIME_IN_GMT"), QString("1700000000123"));
    QCOMPARE(stanza.body(), QString("text"));
    QCOMPARE(stanza.id(), QString("m-1"));
}

void TestLocalService::serviceMarksReadByTheProgram_data()
{
    QTest::addColumn<qint64>("since");
    QTest::addColumn<qint64>("read");
    QTest::newRow("a time") << qint64(1700000000123) << qint64(1700000000123);
    QTest::newRow("the epoch") << qint64(0) << qint64(0);
    QTest::newRow("before the epoch is written as it") << qint64(-5) << qint64(0);
}

void TestLocalService::serviceMarksReadByTheProgram()
{
    // The service writes its marks with its own code; written out and read
    // back as the chat server passes them on, the program's readers take
    // them from the service's accounts.
    QFETCH(qint64, since);
    QFETCH(qint64, read);
    const QString domain = QStringLiteral("chat.example");
    const auto overTheWire = [](const QXmppPresence& written, const QString& from,
                                const QString& inner) {
        QString xml;
        QXmlStreamWriter writer(&xml);
        written.toXml(&writer);
        xml.replace(QStringLiteral("<presence"),
                    QStringLiteral("<presence from='%1'").arg(from.toHtmlEscaped()));
        xml.replace(QStringLiteral("</presence>"), inner + QStringLiteral("</presence>"));
        QDomDocument document;
        const bool parsed =
            document.setContent(QStringLiteral("<stream:stream xmlns='jabber:client' "
                                               "xmlns:stream='http://etherx.jabber.org/streams'>") +
                                    xml + QStringLiteral("</stream:stream>"),
                                true);
        QXmppPresence reread;
        if (parsed)
            reread.parse(document.documentElement().firstChildElement());
        return reread;
    };
    const QString keeper = ServiceStanzas::keeperAccount() + '@' + domain;
    QXmppPresence record;
    record.setExtensions({ServiceStanzas::roomRecordMark(since)});
    const QXmppPresence recordRead = overTheWire(
        record, "pri_1@conference." + domain + '/' + keeper,
        "<x xmlns='http://jabber.org/protocol/muc#user'><item jid='" + keeper + "/keeper'/></x>");
    qint64 taken = -1;
    QVERIFY(RoomRecordPresence::read(recordRead.from(), recordRead, domain, &taken));
    QCOMPARE(taken, read);

    QXmppPresence back;
    back.setExtensions({ServiceStanzas::channelPushesMark()});
    QVERIFY(ChannelAccountPresence::read(
        overTheWire(back, ServiceStanzas::channelAccount() + '@' + domain + "/channels", QString()),
        domain));
    QVERIFY(!ChannelAccountPresence::read(
        overTheWire(back, "someone@" + domain + "/channels", QString()), domain));
}

void TestLocalService::channelDataHidesWhoRunsItFromOthers_data()
{
    QTest::addColumn<QString>("asker");
    QTest::addColumn<bool>("seesWhoRunsIt");
    QTest::newRow("owner") << "owner" << true;
    QTest::newRow("administrator") << "admin" << true;
    // Before, a follower and anyone at all got the owner's and the
    // administrators' user names: their phone numbers.
    QTest::newRow("follower") << "follower" << false;
    QTest::newRow("stranger") << "stranger" << false;
}

void TestLocalService::channelDataHidesWhoRunsItFromOthers()
{
    QFETCH(QString, asker);
    QFETCH(bool, seesWhoRunsIt);
    const QString staff = QStringLiteral("staff");
    static QMap<QString, Account> people;
    // The posts' ids, as the program makes them: the owner's, the
    // administrator's.
    static QStringList ids;
    if (people.isEmpty()) {
        people.insert("owner", ada);
        people.insert("follower", bo);
        people.insert("admin", client->signUp("491700000041", kCode));
        people.insert("stranger", client->signUp("491700000042", kCode));
        QCOMPARE(client
                     ->call(ada, "GAPI/channels/create/",
                            {{"ChannelID", staff}, {"Name", "Staff"}, {"CategoryID", "3"}})
                     .code(),
                 200);
        QCOMPARE(client
                     ->call(ada, "GAPI/channels/addmember/",
                            {{"ChannelID", staff},
                             {"Members", memberList(people.value("admin").username, "ADMIN")}})
                     .code(),
                 200);
        QCOMPARE(client->call(bo, "GAPI/channels/join/", {{"ChannelID", staff}}).code(), 200);
        // The owner and the administrator post; what the follower is
        // pushed names neither (before, each post carried its poster's number).
        f.pushed.clear();
        for (const Account& poster : {ada, people.value("admin")}) {
            Message post(MessageBase::MsgMajorType_ChannelChat, poster.username, staff,
                         "posted by one who runs it");
            ids << post.generateMessageId();
            QJsonObject sent = channelPost(ids.last(), post.getMessageBody());
            sent.insert("ChannelID", staff);
            QCOMPARE(client->call(poster, "GAPI/channels/sendmessage/", sent).code(), 200);
        }
        int toFollower = 0;
        for (const auto& push : qAsConst(f.pushed)) {
            const QByteArray text = QJsonDocument(push.second).toJson();
            const QString poster = push.second.value("MESSAGE_ID").toString() == ids.first()
                                       ? ada.username
                                       : people.value("admin").username;
            if (push.first != bo.username) {
                // Who runs the channel hears who posted.
                QCOMPARE(push.second.value("USER_ID").toString(), poster);
                continue;
            }
            ++toFollower;
            QCOMPARE(push.second.value("USER_ID").toString(), staff);
            QVERIFY(!text.contains(ada.username.toUtf8()));
            QVERIFY(!text.contains(people.value("admin").username.toUtf8()));
        }
        QCOMPARE(toFollower, 2);
    }
    const Account who = people.value(asker);
    auto check = [&](const QJsonObject& channel) {
        QCOMPARE(channel.value("ChannelID").toString(), staff);
        QCOMPARE(channel.value("MembersCount").toString(), QString("3"));
        QCOMPARE(channel.contains("OwnerUsername"), seesWhoRunsIt);
        QCOMPARE(channel.contains("Admins"), seesWhoRunsIt);
        const QByteArray text = QJsonDocument(channel).toJson();
        QCOMPARE(text.contains(ada.username.toUtf8()), seesWhoRunsIt);
        QCOMPARE(text.contains(people.value("admin").username.toUtf8()), seesWhoRunsIt);
        if (seesWhoRunsIt) {
            QCOMPARE(channel.value("OwnerUsername").toString(), ada.username);
            QCOMPARE(channel.value("Admins").toArray(), QJsonArray{people.value("admin").username});
        }
    };
    const Answer data = client->call(who, "GAPI/channels/getdata/", {{"ChannelID", staff}});
    QCOMPARE(data.code(), 200);
    check(data.json);
    if (QTest::currentTestFailed())
        return;
    // The directory shows the same.
    QJsonObject listed;
    for (const QJsonValue& channel :
         client->call(who, "GAPI/channels/browse/3").json.value("Channels").toArray()) {
        if (channel.toObject().value("ChannelID").toString() == staff)
            listed = channel.toObject();
    }
    check(listed);
    if (QTest::currentTestFailed())
        return;
    // A look-up of the channel carries every field the program needs, the
    // owner's number only for those who run it (before, for anyone).
    const Answer found = client->call(who, "lookup/", {{"Key", staff}});
    QCOMPARE(found.code(), 200);
    const QJsonObject metaData = found.json.value("MetaData").toObject();
    QVERIFY(metaData.contains("OwnerUsername"));
    QCOMPARE(metaData.value("OwnerUsername").toString(), seesWhoRunsIt ? ada.username : QString());
    QCOMPARE(QJsonDocument(metaData).toJson().contains(ada.username.toUtf8()), seesWhoRunsIt);

    // The posts: the channel is their author for a follower or a stranger
    // reading the archive (the whole of it, and a page before each post),
    // and in a follower's catch-up; who runs the channel sees who posted.
    // No answer to a follower or a stranger holds the number of one who
    // posted anywhere, the posts' ids included.
    const auto holdsAPoster = [&](const QJsonObject& answer) {
        const QByteArray text = QJsonDocument(answer).toJson(QJsonDocument::Compact);
        return text.contains(ada.username.toUtf8()) ||
               text.contains(people.value("admin").username.toUtf8());
    };
    const Answer archive =
        client->call(who, "GAPI/channels/archive/JSON",
                     {{"ChannelID", staff}, {"Offset", "0"}, {"Count", "10"}, {"MessageID", ""}});
    QCOMPARE(archive.code(), 200);
    QCOMPARE(holdsAPoster(archive.json), seesWhoRunsIt);
    for (const QString& id : qAsConst(ids)) {
        const Answer before = client->call(
            who, "GAPI/channels/archive/JSON",
            {{"ChannelID", staff}, {"Offset", "0"}, {"Count", "10"}, {"MessageID", id}});
        QCOMPARE(before.code(), 200);
        if (!seesWhoRunsIt)
            QVERIFY(!holdsAPoster(before.json));
    }
    QList<QJsonArray> answers{archive.json.value("Messages").toArray()};
    if (asker != QLatin1String("stranger")) {
        const Answer missed = client->call(
            who, "GAPI/channels/newMessages/JSON",
            {{"MessageTimestamp", QString::number(QDateTime::currentSecsSinceEpoch() - 60)}});
        QCOMPARE(missed.code(), 200);
        if (!seesWhoRunsIt)
            QVERIFY(!holdsAPoster(missed.json));
        QJsonArray ofStaff;
        for (const QJsonValue& post : missed.json.value("Messages").toArray()) {
            if (post.toObject().value("CHANNEL_ID").toString() == staff)
                ofStaff << post;
        }
        answers << ofStaff;
    }
    for (const QJsonArray& posts : answers) {
        QCOMPARE(posts.size(), 2);
        QMap<QString, QString> authors;
        for (const QJsonValue& post : posts)
            authors.insert(post.toObject().value("MESSAGE_ID").toString(),
                           post.toObject().value("USER_ID").toString());
        QCOMPARE(authors.value(ids.first()), seesWhoRunsIt ? ada.username : staff);
        QCOMPARE(authors.value(ids.last()), seesWhoRunsIt ? people.value("admin").username : staff);
        for (const QString& id : qAsConst(ids))
            QVERIFY2(id.startsWith("des_" + staff + "_"), qPrintable(id));
        const QByteArray text = QJsonDocument(posts).toJson();
        QCOMPARE(text.contains(ada.username.toUtf8()), seesWhoRunsIt);
        QCOMPARE(text.contains(people.value("admin").username.toUtf8()), seesWhoRunsIt);
    }
}

void TestLocalService::categoriesInTheLanguageOfTheSignUp_data()
{
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("topNames");
    QTest::addColumn<QString>("football");
    // The program signs up in Persian: it showed "News", "Sport" and "Football".
    QTest::newRow("Persian") << "491700000043"
                             << "FA" << QStringList{"اخبار", "ورزش", "علم"} << "فوتبال";
    QTest::newRow("English") << "491700000044"
                             << "EN" << QStringList{"News", "Sport", "Science"} << "Football";
    QTest::newRow("none") << "491700000045"
                          << "" << QStringList{"News", "Sport", "Science"} << "Football";
}

void TestLocalService::categoriesInTheLanguageOfTheSignUp()
{
    QFETCH(QString, phone);
    QFETCH(QString, language);
    QFETCH(QStringList, topNames);
    QFETCH(QString, football);
    const Account reader = client->signUp(phone, kCode, nullptr, language);
    QVERIFY(!reader.token.isEmpty());
    auto field = [](const Answer& answer, const char* key) {
        QStringList found;
        for (const QJsonValue& value : answer.json.value("Categories").toArray()) {
            // Only the names the user reads: no name of the other language.
            const bool leaked = value.toObject().contains("CategoryNameFa") ||
                                value.toObject().contains("DescriptionFa");
            found << (leaked ? QStringLiteral("leaked") : value.toObject().value(key).toString());
        }
        return found;
    };
    const Answer top = client->call(reader, "GAPI/channels/browse/index/");
    // The ids are the same in every language.
    QCOMPARE(field(top, "CategoryId").mid(0, 3), QStringList({"1", "2", "3"}));
    QCOMPARE(field(top, "CategoryName").mid(0, 3), topNames);
    const Answer sport = client->call(reader, "GAPI/channels/browse/2");
    QCOMPARE(field(sport, "CategoryId"), QStringList{"4"});
    QCOMPARE(field(sport, "CategoryName"), QStringList{football});
}

namespace {
bool writeJson(const QString& path, const QJsonObject& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(content).toJson()) > 0;
}
} // namespace

void TestLocalService::olderStoreIsTakenOverAsRecords()
{
    // A store as an older service left it: one file per area, each channel's
    // posts one list, a post id reused later in another channel.
    QTemporaryDir dir;
    const QString folder = dir.filePath("store");
    QVERIFY(QDir().mkpath(folder));
    const QString owner = QStringLiteral("491700000051");
    const QString reader = QStringLiteral("491700000052");
    auto account = [](const QString& phone) {
        return QJsonObject{
            {"PhoneNo", phone}, {"Active", true}, {"Token", "tok-old"}, {"HashMethod", "SHA256"}};
    };
    QVERIFY(
        writeJson(folder + "/accounts.json", {{owner, account(owner)}, {reader, account(reader)}}));
    QVERIFY(writeJson(
        folder + "/channels.json",
        {{"old", QJsonObject{{"ChannelID", "old"},
                             {"OwnerUsername", owner},
                             {"Members", QJsonObject{{owner, "OWNER"}, {reader, "MEMBER"}}}}},
         {"other",
          QJsonObject{{"ChannelID", "other"}, {"Members", QJsonObject{{reader, "OWNER"}}}}}}));
    const QJsonObject poll{{"PollID", "poll-old"},
                           {"Question", "Tea?"},
                           {"Type", "radio"},
                           {"Options", QJsonArray{QJsonObject{{"OptionID", "1"}, {"Text", "yes"}},
                                                  QJsonObject{{"OptionID", "2"}, {"Text", "no"}}}}};
    QVERIFY(
        writeJson(folder + "/polls.json", {{"poll-old", QJsonObject{{"Owner", owner},
                                                                    {"Poll", poll},
                                                                    {"Enable", true},
                                                                    {"ViewResults", true},
                                                                    {"Votes", QJsonObject()}}}}));
    auto post = [](const QString& id, const QString& channel, const QString& author, double time,
                   const QString& pollId = QString()) {
        QJsonObject kept{
            {"MESSAGE_ID", id},  {"MESSAGE_BODY", id},           {"CHANNEL_ID", channel},
            {"USER_ID", author}, {"MAJOR_TYPE", "CHANNEL_CHAT"}, {"SEND_TIME_IN_GMT", time}};
        if (!pollId.isEmpty())
            kept.insert("POLL_ID", pollId);
        return kept;
    };
    QVERIFY(writeJson(
        folder + "/channelposts.json",
        {{"old", QJsonArray{post("o-1", "old", owner, 1000, "poll-old"),
                            post("o-2", "old", owner, 2000), post("o-3", "old", owner, 3000)}},
         {"other", QJsonArray{post("o-1", "other", reader, 4000)}}}));

    Account kept{owner, owner, "tok-old"};
    Account follower{reader, reader, "tok-old"};
    for (int start = 0; start < 2; ++start) {
        ServiceOnFolder on(folder);
        QVERIFY2(on.start(), qPrintable(on.store.errorString()));
        ServiceTestClient& older = *on.client;
        // Each post is one record now, and the files are put aside, so a
        // later start does not take them again over newer changes.
        // (The second start finds the post the first one added.)
        QCOMPARE(on.service->channelPosts()->count("old"), 3 + start);
        QCOMPARE(on.store.keys(ChannelPosts::area()).size(), 4 + start);
        QVERIFY(on.store.keys("channelposts").isEmpty());
        QVERIFY(!QFile::exists(folder + "/channels.json"));
        QVERIFY(QFile::exists(folder + "/imported/channels.json"));
        QCOMPARE(on.store.object("accounts", owner).value("Token").toString(), QString("tok-old"));

        const Answer page = older.call(follower, "GAPI/channels/archive/JSON",
                                       {{"ChannelID", "old"}, {"Offset", "0"}, {"Count", "10"}});
        QCOMPARE(postIds(page), QStringList({"o-4", "o-3", "o-2", "o-1"}).mid(1 - start));
        const Answer below =
            older.call(follower, "GAPI/channels/archive/JSON",
                       {{"ChannelID", "old"}, {"MessageID", "o-2"}, {"Count", "10"}});
        QCOMPARE(postIds(below), QStringList{"o-1"});
        // The earliest post of an id decides, as before: "o-1" and the poll
        // are the old channel's.
        const int vote =
            older
                .call(follower, "polls/vote/",
                      {{"PollID", "poll-old"}, {"VoteData", QJsonObject{{"QuestionAnswer", "1"}}}})
                .code();
        QCOMPARE(vote, start == 0 ? 200 : 353);
        QCOMPARE(older.call(follower, "like/send/", {{"MessageLikes", QJsonObject{{"o-1", "1"}}}})
                     .code(),
                 200);
        if (start == 0) {
            // A post made now follows the old ones, later in time.
            QCOMPARE(older
                         .call(kept, "GAPI/channels/sendmessage/",
                               {{"ChannelID", "old"},
                                {"MessageID", "o-4"},
                                {"MessageBody", "new"},
                                {"MessageParams", QJsonObject{{"MAJOR_TYPE", "CHANNEL_CHAT"}}}})
                         .code(),
                     200);
        }
        const Answer since =
            older.call(follower, "GAPI/channels/newMessages/JSON", {{"MessageTimestamp", "2"}});
        // Oldest first, whichever channel holds them.
        QCOMPARE(postIds(since), QStringList({"o-3", "o-1", "o-4"}));
        QCOMPARE(on.service->channelPosts()->count("old"), 4);
    }
}

void TestLocalService::postsWrittenWithoutPlacesAreReadWhole()
{
    // Post records as a service that read where the posts stand at each
    // start left them: among its other records, no places, two channels posting in the same
    // moments, an id of the first channel posted again in the second, and a poll its owner posted
    // first and a follower later. The places are written at the first start; nothing is lost, the
    // first post of an id decides, and a catch-up comes whole, each post once, at that start and
    // the next.
    QTemporaryDir dir;
    const QString folder = dir.filePath("store");
    const QString owner = QStringLiteral("491700000053");
    const QString reader = QStringLiteral("491700000054");
    const qint64 moment = 1600000000000;
    QStringList expected;
    // Those posts lay among the other records, as that service kept them.
    leveldb::WriteBatch older;
    {
        ServiceStore store(folder);
        QVERIFY2(store.open(), qPrintable(store.errorString()));
        for (const QString& phone : {owner, reader})
            QVERIFY(store.setValue("accounts", phone,
                                   QJsonObject{{"PhoneNo", phone},
                                               {"Active", true},
                                               {"Token", "tok-old"},
                                               {"HashMethod", "SHA256"}}));
        for (const QString channel : {"form-a", "form-b"})
            QVERIFY(store.setValue(
                "channels", channel,
                QJsonObject{{"ChannelID", channel},
                            {"Name", channel},
                            {"OwnerUsername", owner},
                            {"Members", QJsonObject{{owner, "OWNER"}, {reader, "MEMBER"}}}}));
        QVERIFY(store.setValue(
            "polls", "poll-form",
            QJsonObject{
                {"Owner", owner},
                {"Poll", QJsonObject{{"PollID", "poll-form"},
                                     {"Question", "Tea?"},
                                     {"Type", "radio"},
                                     {"Options", QJsonArray{QJsonObject{{"OptionID", "1"},
                                                                        {"Text", "yes"}}}}}},
                {"Enable", true},
                {"ViewResults", true},
                {"Votes", QJsonObject()}}));
        QList<QPair<QString, QString>> order;
        QHash<QString, qint64> numbers;
        for (int i = 0; i < 450; ++i) {
            const QString channel = i % 3 == 2 ? "form-b" : "form-a";
            // The second channel's last post reuses the first post's id.
            const QString id = i == 449 ? QStringLiteral("fp-000")
                                        : QStringLiteral("fp-%1").arg(i, 3, 10, QChar('0'));
            QJsonObject post{{"MESSAGE_ID", id},
                             {"MESSAGE_BODY", id},
                             {"MAJOR_TYPE", "CHANNEL_CHAT"},
                             {"CHANNEL_ID", channel},
                             {"USER_ID", i == 446 ? reader : owner},
                             {"SEND_TIME_IN_GMT", double(moment + i / 100)}};
            if (i == 1 || i == 446)
                post.insert("POLL_ID", "poll-form");
            older.Put(
                (ChannelPosts::area() + '/' + ChannelPosts::recordKey(channel, ++numbers[channel]))
                    .toStdString(),
                QJsonDocument(QJsonArray{post}).toJson(QJsonDocument::Compact).toStdString());
            order << qMakePair(QStringLiteral("%1 %2").arg(i / 100).arg(channel), id);
        }
        std::stable_sort(order.begin(), order.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& entry : qAsConst(order))
            expected << entry.first.section(' ', 1) + " " + entry.second;
    }
    {
        leveldb::DB* records = nullptr;
        QVERIFY(leveldb::DB::Open(leveldb::Options(), (folder + "/records").toStdString(), &records)
                    .ok());
        const std::unique_ptr<leveldb::DB> held(records);
        QVERIFY(records->Write(leveldb::WriteOptions(), &older).ok());
    }

    Account kept{owner, owner, "tok-old"};
    Account follower{reader, reader, "tok-old"};
    for (int start = 0; start < 2; ++start) {
        ServiceOnFolder on(folder);
        QVERIFY2(on.start(), qPrintable(on.store.errorString()));
        ServiceTestClient& older = *on.client;
        QCOMPARE(on.service->channelPosts()->channelOfPost("fp-000"), QString("form-a"));
        QCOMPARE(on.service->channelPosts()->channelOfPoll("poll-form"), QString("form-a"));
        QCOMPARE(on.service->channelPosts()->count("form-a") +
                     on.service->channelPosts()->count("form-b"),
                 450 + start);

        QStringList got;
        QList<int> sizes;
        for (const QJsonValue& value :
             caughtUp(older, follower, QString::number(moment / 1000 - 1), &sizes)) {
            const QJsonObject post = value.toObject();
            if (post.value("MESSAGE_ID").toString().startsWith("fp-"))
                got << post.value("CHANNEL_ID").toString() + " " +
                           post.value("MESSAGE_ID").toString();
        }
        QCOMPARE(sizes.first(), 200);
        QCOMPARE(got, expected);

        QCOMPARE(
            postIds(older.call(follower, "GAPI/channels/archive/JSON",
                               {{"ChannelID", "form-b"}, {"MessageID", "fp-000"}, {"Count", "2"}})),
            QStringList({"fp-446", "fp-443"}));
        QCOMPARE(
            postIds(older.call(follower, "GAPI/channels/archive/JSON",
                               {{"ChannelID", "form-a"}, {"MessageID", "fp-004"}, {"Count", "9"}})),
            QStringList({"fp-003", "fp-001", "fp-000"}));
        QCOMPARE(
            older.call(follower, "like/send/", {{"MessageLikes", QJsonObject{{"fp-000", "1"}}}})
                .code(),
            200);
        // The poll counts where its owner posted it: the follower votes once.
        QCOMPARE(
            older
                .call(follower, "polls/vote/",
                      {{"PollID", "poll-form"}, {"VoteData", QJsonObject{{"QuestionAnswer", "1"}}}})
                .code(),
            start == 0 ? 200 : 353);
        if (start == 0) {
            QCOMPARE(older
                         .call(kept, "GAPI/channels/sendmessage/",
                               {{"ChannelID", "form-b"},
                                {"MessageID", "fp-new"},
                                {"MessageBody", "new"},
                                {"MessageParams", QJsonObject{{"MAJOR_TYPE", "CHANNEL_CHAT"}}}})
                         .code(),
                     200);
            expected << "form-b fp-new";
        }
        QCOMPARE(on.service->channelPosts()->channelOfPost("fp-new"), QString("form-b"));
    }
}

void TestLocalService::requestIdsAreBoundedPerAccount()
{
    const Account gil = client->signUp("491700000046", kCode);
    const Account hal = client->signUp("491700000047", kCode);
    auto limitTo = [&](int limit) { f.service->settings().requestIdsPerDay = limit; };
    const auto restore = qScopeGuard([&] { limitTo(LocalServiceSettings().requestIdsPerDay); });
    // Gil has signed up (no signed request yet); each card costs one id.
    limitTo(3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(client->call(gil, "card/").code(), 200);
    // Before, every id of the day was kept, however many one client sent.
    QCOMPARE(client->call(gil, "card/").code(), 429);
    QCOMPARE(client->call(hal, "card/").code(), 200);
    // The ids are kept with their account across a restart.
    QVERIFY(f.restart());
    limitTo(3);
    QCOMPARE(client->call(gil, "card/").code(), 429);
    QCOMPARE(client->call(hal, "card/").code(), 200);

    // A file of an older service ("<msecs> <id>") still refuses its ids.
    QTemporaryDir dir;
    QFile old(dir.filePath("requestids.log"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write(QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + " id-of-before\n");
    old.close();
    ReplayGuard guard(old.fileName());
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QCOMPARE(guard.admit("491700000046", "id-of-before", now, 10), ReplayGuard::Replayed);
    QCOMPARE(guard.admit("491700000046", "id-new", now, 1), ReplayGuard::Admitted);
    QCOMPARE(guard.admit("491700000046", "id-newer", now, 1), ReplayGuard::TooMany);
    // Once the window passed, the account may send again.
    QCOMPARE(guard.admit("491700000046", "id-newer", now + 25 * 3600 * 1000, 1),
             ReplayGuard::Admitted);
    QCOMPARE(guard.size(), 1);
}

void TestLocalService::chatServerRefusesAPortAnotherProcessHolds()
{
    if (!ChatServer::isAvailable())
        QSKIP("prosody is not installed");
    QTemporaryDir dir;
    QVERIFY(TestCertificates::shared().writeFiles(dir.path()));
    // Someone else took the port after it was chosen: before, the server's
    // start connected to that one and counted it as up.
    QTcpServer holder;
    QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
    ChatServer server;
    server.config().folder = dir.filePath("chat");
    server.config().port = holder.serverPort();
    server.config().certificateFile = dir.filePath("cert.pem");
    server.config().keyFile = dir.filePath("key.pem");
    QVERIFY(!server.start(10000));
    QVERIFY2(server.portTaken(), qPrintable(server.errorString()));
    QVERIFY(!server.isRunning());
    // On a free port it comes up, its own.
    holder.close();
    QVERIFY2(server.start(10000), qPrintable(server.errorString()));
    QVERIFY(!server.portTaken());
    QVERIFY(server.stop());

    // The tests' chat server chose a port that another process took before
    // its first start: it moves to another and tells which.
    ProsodyServer prosody;
    QVERIFY(prosody.addUser("ada", "secret"));
    const quint16 chosen = prosody.port();
    QTcpServer thief;
    QVERIFY(thief.listen(QHostAddress::LocalHost, chosen));
    QVERIFY2(prosody.start(), qPrintable(prosody.errorString()));
    QVERIFY(prosody.port() != chosen);
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, prosody.port());
    QVERIFY(probe.waitForConnected(5000));
    QCOMPARE(thief.hasPendingConnections(), false);
    QVERIFY(prosody.stop());
}

void TestLocalService::stackServesOnThePortsItKeeps()
{
    QTemporaryDir dir;
    auto keptPorts = [&](const QString& folder) {
        QFile file(QDir(folder).filePath("stack.json"));
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                              : QJsonObject();
    };
    {
        // The web service takes the port the system gives and keeps it.
        LocalStack::Options options;
        options.folder = dir.filePath("web");
        options.withChat = false;
        LocalStack stack(options);
        QVERIFY2(stack.start(), qPrintable(stack.errorString()));
        QVERIFY(QUrl(stack.webUrl()).port() > 0);
        QCOMPARE(keptPorts(options.folder).value("WebPort").toInt(), QUrl(stack.webUrl()).port());
        stack.stop();
    }
    if (!ChatServer::isAvailable())
        QSKIP("prosody is not installed");
    // The chat port kept from an earlier start is held by another process:
    // the stack says so. Before, it counted that process as its chat server
    // and served without one.
    QTcpServer holder;
    QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
    const QString folder = dir.filePath("chat");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeJson(folder + "/stack.json", {{"ChatPort", int(holder.serverPort())}}));
    LocalStack::Options options;
    options.folder = folder;
    LocalStack stack(options);
    QVERIFY(!stack.start());
    QVERIFY2(stack.errorString().contains("taken"), qPrintable(stack.errorString()));
    QCOMPARE(keptPorts(folder).value("ChatPort").toInt(), int(holder.serverPort()));
}

void TestLocalService::fullDiskRefusesChangesAndLosesNone()
{
    QTemporaryDir dir;
    SmallDisk disk;
    QString why;
    if (!disk.mount(dir.filePath("disk"), "8m", &why))
        QSKIP(qPrintable(why));
    const QString folder = dir.filePath("disk/store");
    const QString filler = dir.filePath("disk/filler");
    QStringList kept;
    {
        ServiceStore store(folder);
        QVERIFY(store.open());
        QVERIFY(store.setValue("channels", "before", QJsonObject{{"Name", "kept"}}));
        kept << "before";
        QVERIFY(SmallDisk::fill(filler));
        // A record the disk cannot take is refused, and memory keeps what the
        // disk has.
        const QString text(64 * 1024, QLatin1Char('x'));
        bool refused = false;
        for (int i = 0; i < 64 && !refused; ++i) {
            const QString key = QStringLiteral("full-%1").arg(i);
            if (store.setValue("channels", key, QJsonObject{{"Name", text}}))
                kept << key;
            else
                refused = !store.contains("channels", key);
        }
        QVERIFY(refused);
        QVERIFY(!store.errorString().isEmpty());
        QStringList sorted = kept;
        sorted.sort();
        QCOMPARE(store.keys("channels"), sorted);
        // Once there is room again, the store takes changes again.
        QVERIFY(QFile::remove(filler));
        QVERIFY2(store.setValue("channels", "after", QJsonObject{{"Name", "kept"}}),
                 qPrintable(store.errorString()));
        kept << "after";
        QVERIFY(store.remove("channels", "before"));
        kept.removeFirst();
    }
    // Everything the store said it kept is there after a restart, and nothing else.
    ServiceStore again(folder);
    QVERIFY2(again.open(), qPrintable(again.errorString()));
    kept.sort();
    QCOMPARE(again.keys("channels"), kept);
    QCOMPARE(again.object("channels", "after").value("Name").toString(), QString("kept"));
}

QTEST_GUILESS_MAIN(TestLocalService)
#include "tst_localservice.moc"
