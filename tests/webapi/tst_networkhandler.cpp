// The HTTPS transport against the fake web service on loopback: URL, headers
// and body as sent, replies with and without bodies, failures, aborts, and
// certificates that are checked (the fake's CA is trusted, another is not).

#include "capturedlog.h"
#include "fakefilehost.h"
#include "fakewebservice.h"
#include "testcertificates.h"
#include "webapi/GeneralApi/deviceinfoprovider.h"
#include "webapi/GeneralApi/networkhandler.h"

#include "residentmemory.h"

#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

class TestNetworkHandler : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void postCarriesHeadersAndBody();
    void jsonObjectIsPostedCompact();
    void getHasNoBody();
    void errorStatusWithBodyIsAReply();
    void failuresWithoutBody();
    void abortedRequestReportsNothing();
    void untrustedCertificateGetsNoRequest();
    void brokenAnswersAreErrors_data();
    void brokenAnswersAreErrors();

private:
    FakeWebService service;
    QString closedPortUrl;
};

void TestNetworkHandler::initTestCase()
{
    QVERIFY(!TestCertificates::trustSharedCa().isEmpty());
    QVERIFY(service.start());
    service.setHandler("echo/", [](const FakeRequest& request) {
        return FakeReply::raw(request.body, 200, "application/json");
    });
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    closedPortUrl = QStringLiteral("https://127.0.0.1:%1/").arg(closed.serverPort());
}

void TestNetworkHandler::init()
{
    service.clearRequests();
}

void TestNetworkHandler::postCarriesHeadersAndBody()
{
    NetworkHandler handler;
    // Base and sub-directory are joined with nothing in between.
    handler.setApiURL(service.baseUrl() + "ec");
    QCOMPARE(handler.getRequestURL("ho/").toString(), service.baseUrl() + "echo/");
    QSignalSpy replies(&handler, &NetworkHandler::replyReady);
    const QByteArray body = R"({"b":1,"a":"\u00e4"})";
    handler.postRequest("ho/", body);
    QVERIFY(replies.wait(5000));
    QCOMPARE(replies.first().first().toByteArray(), body);

    QCOMPARE(service.requests().size(), 1);
    const FakeRequest request = service.requests().first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, QString("echo/"));
    QCOMPARE(request.body, body);
    QCOMPARE(request.header("Content-Type"), QByteArray("JSON"));
    QCOMPARE(QString::fromUtf8(request.header("User-Agent")), DeviceInfoProvider().getUserAgent());
}

void TestNetworkHandler::jsonObjectIsPostedCompact()
{
    NetworkHandler handler;
    handler.setApiURL(service.baseUrl());
    QSignalSpy replies(&handler, &NetworkHandler::replyReady);
    handler.postRequest("echo/", QJsonObject{{"z", 1}, {"a", QJsonArray{true, "x y"}}});
    QVERIFY(replies.wait(5000));
    QCOMPARE(service.requests().first().body, QByteArray(R"({"a":[true,"x y"],"z":1})"));
}

void TestNetworkHandler::getHasNoBody()
{
    NetworkHandler handler;
    handler.setApiURL(service.baseUrl());
    service.enqueueReply("client_country/", FakeReply::result(200, {{"CountryCode", "DE"}}));
    QSignalSpy replies(&handler, &NetworkHandler::replyReady);
    handler.getRequest("client_country/");
    QVERIFY(replies.wait(5000));
    const FakeRequest request = service.requests().first();
    QCOMPARE(request.method, QByteArray("GET"));
    QVERIFY(request.body.isEmpty());
    QCOMPARE(request.header("Content-Type"), QByteArray("JSON"));
    QCOMPARE(QJsonDocument::fromJson(replies.first().first().toByteArray())
                 .object()
                 .value("CountryCode")
                 .toString(),
             QString("DE"));
}

void TestNetworkHandler::errorStatusWithBodyIsAReply()
{
    NetworkHandler handler;
    handler.setApiURL(service.baseUrl());
    FakeReply reply = FakeReply::result(500);
    reply.status = 500;
    service.enqueueReply("broken/", reply);
    QSignalSpy replies(&handler, &NetworkHandler::replyReady);
    handler.postRequest("broken/", QByteArray("{}"));
    QVERIFY(replies.wait(5000));
    QCOMPARE(replies.first().first().toByteArray(), reply.body);
}

void TestNetworkHandler::failuresWithoutBody()
{
    NetworkHandler handler;
    handler.setApiURL(closedPortUrl);
    QSignalSpy errors(&handler, &NetworkHandler::error);
    QSignalSpy replies(&handler, &NetworkHandler::replyReady);
    handler.getRequest("x/");
    QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, 5000);
    QTest::qWait(100);
    QCOMPARE(errors.size(), 1); // a GET reports once

    errors.clear();
    handler.postRequest("x/", QByteArray("{}"));
    QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 2, 5000); // from the reply and from finished
    QTest::qWait(100);
    QCOMPARE(errors.size(), 2);
    QCOMPARE(replies.size(), 0);
}

void TestNetworkHandler::abortedRequestReportsNothing()
{
    NetworkHandler handler;
    handler.setApiURL(service.baseUrl());
    service.enqueueReply("slow/", FakeReply::result(200).delayed(400));
    QSignalSpy errors(&handler, &NetworkHandler::error);
    QSignalSpy replies(&handler, &NetworkHandler::replyReady);
    handler.postRequest("slow/", QByteArray("{}"));
    QVERIFY(service.waitForRequests(1));
    handler.abortRequests();
    QTest::qWait(700);
    QCOMPARE(replies.size(), 0);
    QCOMPARE(errors.size(), 0);
    QVERIFY(service.requests().first().closedByClient);
}

void TestNetworkHandler::untrustedCertificateGetsNoRequest()
{
    CapturedLog log;
    FakeWebService stranger(TestCertificates::create("Stranger"));
    QVERIFY(stranger.start());
    stranger.setHandler("echo/", [](const FakeRequest&) { return FakeReply::result(200); });
    NetworkHandler handler;
    handler.setApiURL(stranger.baseUrl());
    QSignalSpy errors(&handler, &NetworkHandler::error);
    QSignalSpy replies(&handler, &NetworkHandler::replyReady);
    handler.postRequest("echo/", QByteArray(R"({"Password":"p"})"));
    QTRY_VERIFY_WITH_TIMEOUT(errors.size() >= 1, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(stranger.failedHandshakes() >= 1, 2000);
    QCOMPARE(replies.size(), 0);
    QCOMPARE(stranger.requests().size(), 0);
    QVERIFY(log.contains("NetworkHandler::sslErrors | certificate rejected"));
}

namespace {

// An answer whose head announces 4 KiB of JSON and whose connection closes
// after the first few bytes.
FakeReply cutAnswer()
{
    FakeReply reply;
    reply.writer = [](QSslSocket* socket) {
        const QByteArray body = R"({"ResultCode":200,"Servers":[)";
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                      "4096\r\n\r\n" +
                      body);
        socket->flush();
        QTimer::singleShot(100, socket, [socket] { socket->disconnectFromHost(); });
    };
    return reply;
}

// About 1 MiB that inflates to 1 GiB, announced as compressed.
FakeReply compressedAnswer()
{
    static const QByteArray bomb = FakeFileHost::deflatedZeros(qint64(1) << 30);
    FakeReply reply = FakeReply::raw(bomb, 200, "application/json");
    reply.headers.insert("Content-Encoding", "deflate");
    return reply;
}

} // namespace

void TestNetworkHandler::brokenAnswersAreErrors_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("holdMs");
    QTest::addColumn<bool>("get");
    QTest::newRow("cut mid-way") << "cut" << 0 << false;
    QTest::newRow("without end") << "endless" << 0 << false;
    // The handler's thread busy for a while once the answer streams in:
    // what the network layer reads meanwhile must wait for it, not pile up.
    QTest::newRow("without end, the handler's thread held up") << "endless" << 3000 << false;
    QTest::newRow("compressed 1000 to 1") << "compressed" << 0 << false;
    QTest::newRow("GET without end, the handler's thread held up") << "endless" << 3000 << true;
}

void TestNetworkHandler::brokenAnswersAreErrors()
{
    QFETCH(QString, kind);
    QFETCH(int, holdMs);
    QFETCH(bool, get);
    // None of these is an answer: each ends as an error, the program holds
    // little more than the largest answer it takes, and nothing half-read is
    // handed on as if it were the whole. The handler lives on a thread of
    // its own, as in the program.
    auto counter = std::make_shared<qint64>(0);
    const QString path = "broken-" + kind + QString::number(holdMs) + (get ? "g" : "") + "/";
    if (kind == "cut")
        service.enqueueReply(path, cutAnswer());
    else if (kind == "endless")
        service.enqueueReply(path, FakeFileHost::endlessReply(counter));
    else
        service.enqueueReply(path, compressedAnswer());
    QThread worker;
    worker.start();
    auto* handler = new NetworkHandler;
    handler->setApiURL(service.baseUrl());
    handler->moveToThread(&worker);
    int errors = 0;
    int replies = 0;
    connect(
        handler, &NetworkHandler::error, this, [&errors] { ++errors; }, Qt::QueuedConnection);
    connect(
        handler, &NetworkHandler::replyReady, this, [&replies] { ++replies; },
        Qt::QueuedConnection);
    const qint64 bound = 2 * NetworkHandler::kMaxAnswerBytes + 64 * 1024 * 1024;
    const qint64 before = residentBytes();
    qint64 peak = before;
    bool held = false;
    QTimer sampler;
    connect(&sampler, &QTimer::timeout, this, [&] {
        if (holdMs > 0 && !held && *counter > 1024 * 1024) {
            held = true;
            QMetaObject::invokeMethod(handler, [holdMs] { QThread::msleep(holdMs); });
        }
        peak = qMax(peak, residentBytes());
        if (peak - before > bound)
            QMetaObject::invokeMethod(handler, [handler] { handler->abortRequests(); });
    });
    sampler.start(5);
    QMetaObject::invokeMethod(handler, [handler, path, get] {
        if (get)
            handler->getRequest(path);
        else
            handler->postRequest(path, QByteArray("{}"));
    });
    QTRY_VERIFY_WITH_TIMEOUT(errors > 0 || replies > 0 || peak - before > bound, 20000);
    QTest::qWait(200);
    sampler.stop();
    QMetaObject::invokeMethod(
        handler, [handler] { delete handler; }, Qt::BlockingQueuedConnection);
    worker.quit();
    worker.wait();
    qInfo("%s: resident memory grew by %lld KiB at most (bound %lld KiB), %lld KiB sent",
          qPrintable(kind), (peak - before) / 1024, bound / 1024, *counter / 1024);
    QVERIFY2(peak - before <= bound, "the answer was held past the bound");
    QCOMPARE(replies, 0);
    QVERIFY(errors > 0);
    const QList<FakeRequest> asked = service.requestsFor(path);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().header("Accept-Encoding"), QByteArray("identity"));
}

QTEST_GUILESS_MAIN(TestNetworkHandler)
#include "tst_networkhandler.moc"
