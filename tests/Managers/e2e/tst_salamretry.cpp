// A freshly signed-up core has no saved chat server: it takes one from the
// service's "Salam". Here the service's first answers are of no use (not
// JSON, a server error, a 200 whose servers are all unusable); the core asks
// again after its back-off, says so to the window, and reaches its chat
// server soon after the first good answer, without a restart.

#include "corematches.h"
#include "coreprocess.h"
#include "fakeprocedures.h"
#include "fakewebservice.h"
#include "prosodyserver.h"
#include "testcertificates.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

using namespace corematch;

namespace {

const QString kPhone = QStringLiteral("989120000047");
const QString kPassword = QStringLiteral("chat-secret");
const QString kSalam = QStringLiteral("salam/");
const int kChatServerRetrying = 4;

// A "Salam" answer whose every server is one the core cannot use.
FakeReply unusableServers(const QJsonObject& good)
{
    QJsonObject noPassword = good;
    noPassword.remove("Password");
    QJsonObject otherApplication = good;
    otherApplication["Application"] = "file";
    QJsonObject badPort = good;
    badPort["PortNo"] = "5x222";
    return FakeReply::result(200, {{"Servers", QJsonArray{noPassword, otherApplication, badPort}},
                                   {"SinceLastConnection", 0}});
}

} // namespace

class TestSalamRetry : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void uselessFirstAnswersAreAskedAgain();
    void stripSaysTryingWhileServersAreAskedAgain();

private:
    QString failure(const QString& what) const
    {
        return what + QLatin1Char('\n') + (core ? core->tail(25) : QString());
    }

    // Moves the core's back-off clock forward a second at a time until
    // done() or seconds have passed on it; each step is heard by the core,
    // then followed by the strip's next state if it set one going (a
    // "Salam" asked and answered, a server tried) within a tenth of a
    // second. False when the core did not hear of a step.
    bool forwardClock(int seconds, const std::function<bool()>& done)
    {
        const auto stripState = [](const QJsonObject& line) {
            return line.value("command").toInt() == kCmdChatServerState;
        };
        for (int second = 0; second < seconds && !done(); ++second) {
            const int from = core->lineCount();
            core->sendLine(QJsonObject{{"backOffClock", 1000}});
            if (core->waitFor(CoreProcess::event("backOffClockMoved"), 10000, from) < 0)
                return false;
            core->waitFor(stripState, 100, core->lineCount());
        }
        return true;
    }

    QTemporaryDir root;
    std::unique_ptr<ProsodyServer> prosody;
    std::unique_ptr<FakeWebService> service;
    std::unique_ptr<FakeProcedures> procedures;
    std::unique_ptr<CoreProcess> core;
    QString caFile;
    QProcessEnvironment env;
};

void TestSalamRetry::initTestCase()
{
    if (!ProsodyServer::isAvailable())
        QSKIP("prosody is not installed");
    QVERIFY(root.isValid());
    caFile = TestCertificates::trustSharedCa();
    QVERIFY(!caFile.isEmpty());
    prosody.reset(new ProsodyServer());
    QVERIFY(prosody->addUser(kPhone, kPassword));
    QVERIFY2(prosody->start(), qPrintable(prosody->errorString()));

    service.reset(new FakeWebService());
    QVERIFY(service->start());
    procedures.reset(new FakeProcedures());
    procedures->username = kPhone;
    procedures->token = QStringLiteral("token-of-") + kPhone;
    procedures->salamServers = QJsonArray{QJsonObject{{"Hostname", prosody->domain()},
                                                      {"ServerAddress", prosody->host()},
                                                      {"PortNo", QString::number(prosody->port())},
                                                      {"Username", kPhone},
                                                      {"Password", kPassword},
                                                      {"Application", "chat"}}};
    procedures->install(service.get());
}

void TestSalamRetry::cleanupTestCase()
{
    if (core)
        core->stop();
    core.reset();
    if (prosody)
        prosody->stop();
}

void TestSalamRetry::uselessFirstAnswersAreAskedAgain()
{
    service->enqueueReply(kSalam,
                          FakeReply::raw("<html>welcome to the proxy</html>", 200, "text/html"));
    service->enqueueReply(kSalam,
                          FakeReply::raw("<html>Internal Server Error</html>", 500, "text/html"));
    service->enqueueReply(kSalam, unusableServers(procedures->salamServers.first().toObject()));
    // The fourth is the service's own, good answer.
    QElapsedTimer clock;
    clock.start();
    qint64 goodAnswerAt = -1;
    int salams = 0;
    connect(service.get(), &HttpsService::requestReceived, this,
            [&](const ServiceRequest& request) {
                if (request.path == kSalam && ++salams == 4)
                    goodAnswerAt = clock.elapsed();
            });

    QVERIFY(privateEnvironment(root.filePath("core"), &env));
    env.insert("QUORVEL_WEB_BASE_URL", service->baseUrl());
    env.insert("QUORVEL_CHAT_DOMAIN", prosody->domain());
    env.insert("QUORVEL_EXTRA_CA_FILE", caFile);
    env.insert("QUORVEL_PHONE", kPhone);
    env.insert("QUORVEL_PIN", procedures->pinCode);
    core.reset(new CoreProcess(QStringLiteral("core"), env));
    QVERIFY(core->start());
    QVERIFY2(core->waitFor(CoreProcess::event("signUp"), 15000) >= 0,
             qPrintable(failure("no sign-up")));

    // Three answers of no use, each asked again after 2-5, 4-11 and 8-23 s
    // on the back-off's clock.
    QVERIFY(forwardClock(60, [&] { return core->count(chatServerState(3)) > 0; }));
    const int connected = core->waitFor(chatServerState(3), 60000);
    QVERIFY2(connected >= 0, qPrintable(failure(QStringLiteral("never connected; Salams: %1")
                                                    .arg(service->requestsFor(kSalam).size()))));
    const qint64 connectedAt = clock.elapsed();
    QCOMPARE(service->requestsFor(kSalam).size(), 4);
    QVERIFY(goodAnswerAt >= 0);
    QVERIFY2(connectedAt - goodAnswerAt < 5000,
             qPrintable(QStringLiteral("connected %1 ms after the good answer")
                            .arg(connectedAt - goodAnswerAt)));
    // Each useless answer was followed by the strip's "trying again", the
    // last of them before the connection.
    QCOMPARE(core->count(chatServerState(kChatServerRetrying)), 3);
    const int retrying = core->waitFor(chatServerState(kChatServerRetrying), 1);
    QVERIFY(retrying >= 0 && retrying < connected);

    // Nothing more is asked once a server is in use.
    QVERIFY(forwardClock(5, [] { return false; }));
    QCOMPARE(service->requestsFor(kSalam).size(), 4);
}

void TestSalamRetry::stripSaysTryingWhileServersAreAskedAgain()
{
    if (!core)
        QSKIP("needs the signed-up core of the previous test");
    // The saved chat server is gone and the service answers nothing useful:
    // the core tries the saved server now and then and asks the service
    // again after its back-off. All that time it is trying again, and the
    // strip says so; only an attempt under way shows as connecting.
    QVERIFY(core->stop());
    prosody->stop();
    for (int i = 0; i < 6; ++i)
        service->enqueueReply(kSalam, FakeReply::raw("<html>maintenance</html>", 503, "text/html"));
    core.reset(new CoreProcess(QStringLiteral("core"), env));
    QVERIFY(core->start());
    const int firstRetry = core->waitFor(chatServerState(kChatServerRetrying), 20000);
    const QByteArray noRetry = failure("never said it tries again").toUtf8();
    QVERIFY2(firstRetry >= 0, noRetry.constData());
    // Long enough for the saved server to be tried again (2-5 s) and the
    // service to be asked again (2-5 s, then 4-11 s).
    QVERIFY(forwardClock(40, [&] {
        return service->requestsFor(kSalam).size() >= 6 &&
               core->count(chatServerState(2), firstRetry) > 0;
    }));
    QVERIFY2(core->count(chatServerState(3)) == 0, qPrintable(failure("connected to nothing")));
    QVERIFY2(core->count(chatServerState(2), firstRetry) > 0,
             qPrintable(failure("the saved server was not tried again")));
    QVERIFY2(core->count(chatServerState(1), firstRetry) == 0,
             qPrintable(failure("the strip went back to waiting for the network")));
    QVERIFY(service->requestsFor(kSalam).size() >= 6);
}

QTEST_GUILESS_MAIN(TestSalamRetry)
#include "tst_salamretry.moc"
