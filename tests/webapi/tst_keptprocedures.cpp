// The catch-ups and lists the procedure queue keeps until they are answered,
// against the fake web service over real HTTPS: every kind of failure makes
// them rest for a randomised, growing pause and be asked again, in the order
// asked, while the rest of the queue goes on; only the answers that end the
// session are reported at once.

#include "webapi/GeneralApi/networkhandler.h"
#include "webapi/GeneralApi/procedurehandler.h"
#include "webapi/GeneralApi/settingstorage.h"
#include "webapitestsupport.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace webapitest;

class TestKeptProcedures : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void keptProceduresAreAskedAgainAfterAnyFailure_data();
    void keptProceduresAreAskedAgainAfterAnyFailure();
    void keptProceduresKeepTheirOrder();
    void sessionEndingCodesAreNotAskedAgain();
    void backOffGrowsToItsBound();

private:
    std::unique_ptr<ProcedureHandler> makeHandler();
    FakeWebService service;
    FakeProcedures procedures;
};

void TestKeptProcedures::initTestCase()
{
    QVERIFY(startFakeService(&service, &procedures));
}

void TestKeptProcedures::init()
{
    SettingStorage::getInstance()->removeAllSettings();
    storeSignedInSettings();
    procedures.token = "tok-123";
    procedures.hashMethod = "SHA256";
    procedures.tokenIssued = true;
    service.clearRequests();
    service.clearScriptedReplies();
}

std::unique_ptr<ProcedureHandler> TestKeptProcedures::makeHandler()
{
    auto handler = std::make_unique<ProcedureHandler>();
    handler->setTimeoutInterval(1000);
    handler->setRetryInterval(150);
    handler->setApplicationControl(new RecordingControl);
    return handler;
}

namespace {

struct KeptProcedure
{
    Procedure procedure;
    const char* path;
    QHash<QString, QJsonValue> inputs;
    QJsonObject good;
    QJsonObject wrongType;
};

QList<KeptProcedure> keptProcedures()
{
    return {
        {PROC_ChannelNewMessages,
         "GAPI/channels/newMessages/JSON",
         {{"ChannelID", ""}, {"MessageID", ""}, {"MessageTimestamp", "1700000000"}},
         {{"MessagesCount", 1}, {"Messages", QJsonArray{QJsonObject{{"MESSAGE_ID", "m1"}}}}},
         {{"MessagesCount", 1}, {"Messages", "m1"}}},
        {PROC_ChannelList,
         "GAPI/channels/list/",
         {},
         {{"ChannelsCount", 1}, {"Channels", QJsonArray{QJsonObject{{"ChannelID", "news"}}}}},
         {{"ChannelsCount", 1}, {"Channels", QJsonObject{{"ChannelID", "news"}}}}},
        {PROC_UserList,
         "GAPI/user/getlist/",
         {},
         {{"PrivateGroups", QJsonArray{QJsonObject{{"GroupJID", "g1"}}}}},
         {{"PrivateGroups", "g1"}}},
        {PROC_GroupNewMessages,
         "GAPI/privatechat/newMessages/",
         {{"GroupJID", QJsonArray()}, {"MessageTimestampMilliSecond", "1700000000000"}},
         {{"Messages", QJsonArray{"<message/>"}}},
         {{"Messages", 5}}},
    };
}

FakeReply uselessReply(const QString& kind, const KeptProcedure& kept)
{
    if (kind == "not JSON")
        return FakeReply::raw("<html>welcome to the proxy</html>", 200, "text/html");
    if (kind == "server error page")
        return FakeReply::raw("<html>Internal Server Error</html>", 500, "text/html");
    if (kind == "result code 500") {
        FakeReply reply = FakeReply::result(500);
        reply.status = 500;
        return reply;
    }
    if (kind == "refused") // a code of the service's that no retry can mend now
        return FakeReply::result(499);
    if (kind == "fields missing")
        return FakeReply::result(200);
    if (kind == "list of another type")
        return FakeReply::result(200, kept.wrongType);
    if (kind == "JSON array")
        return FakeReply::raw("[200]", 200, "application/json");
    return FakeReply::dropped();
}

} // namespace

void TestKeptProcedures::keptProceduresAreAskedAgainAfterAnyFailure_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("kind");
    const QStringList kinds{"not JSON",   "server error page", "result code 500",
                            "refused",    "fields missing",    "list of another type",
                            "JSON array", "connection dropped"};
    const QList<KeptProcedure> kept = keptProcedures();
    for (int i = 0; i < kept.size(); ++i) {
        for (const QString& kind : kinds)
            QTest::addRow("%s, %s", qPrintable(ProcedureTable::displayName(kept.at(i).procedure)),
                          qPrintable(kind))
                << i << kind;
    }
}

void TestKeptProcedures::keptProceduresAreAskedAgainAfterAnyFailure()
{
    QFETCH(int, index);
    QFETCH(QString, kind);
    const KeptProcedure kept = keptProcedures().at(index);
    // Three useless answers (for dropped connections, enough to use up a
    // request's tries more than once: Qt itself sends again once on a dropped
    // connection it had kept), then
    // the good one: the procedure is asked again each time, is reported once,
    // as answered, with the good answer's list; what was queued behind it is
    // not held up meanwhile.
    const int useless = kind == "connection dropped" ? 9 : 3;
    for (int i = 0; i < useless; ++i)
        service.enqueueReply(kept.path, uselessReply(kind, kept));
    service.enqueueReply(kept.path, FakeReply::result(200, kept.good));
    auto handler = makeHandler();
    handler->setTimeoutInterval(5000);
    handler->setBackOff(100, 400);
    QSignalSpy result(handler.get(), &ProcedureHandler::result);
    QSignalSpy report(handler.get(), &ProcedureHandler::replyReport);
    QSignalSpy later(handler.get(), &ProcedureHandler::askedAgainLater);
    handler->start(kept.procedure, kept.inputs);
    handler->start(PROC_UserCard);
    QTRY_COMPARE_WITH_TIMEOUT(result.size(), 2, 15000);
    QTest::qWait(300);
    QCOMPARE(results(result), (Results{{PROC_UserCard, 200}, {int(kept.procedure), 200}}));
    const bool dropped = kind == "connection dropped";
    QVERIFY2(dropped ? later.size() >= 1 : later.size() == 3,
             qPrintable(QString::number(later.size())));
    for (const QList<QVariant>& wait : later) {
        QCOMPARE(wait.at(0).value<Procedure>(), kept.procedure);
        QVERIFY(wait.at(1).toInt() >= 100 && wait.at(1).toInt() <= 400);
    }
    if (!dropped)
        QCOMPARE(service.requestsFor(kept.path).size(), useless + 1);
    QList<QVariant> answered;
    for (const QList<QVariant>& r : report) {
        if (r.at(0).value<Procedure>() == kept.procedure)
            answered = r;
    }
    QVERIFY(!answered.isEmpty());
    const QJsonObject reply = answered.at(1).toJsonObject();
    for (auto field = kept.good.constBegin(); field != kept.good.constEnd(); ++field)
        QCOMPARE(reply.value(field.key()), field.value());
    QCOMPARE(handler->getRestingCount(), 0);
}

void TestKeptProcedures::keptProceduresKeepTheirOrder()
{
    // Catch-ups are read in the order they were asked: one asked while an
    // earlier one rests waits behind it, and both go in that order.
    const QString path = "GAPI/privatechat/newMessages/";
    service.enqueueReply(path, FakeReply::raw("<html>busy</html>", 502, "text/html"));
    for (int i = 0; i < 3; ++i)
        service.enqueueReply(path, FakeReply::result(200, {{"Messages", QJsonArray()}}));
    auto handler = makeHandler();
    handler->setTimeoutInterval(5000);
    handler->setBackOff(300, 300);
    QSignalSpy result(handler.get(), &ProcedureHandler::result);
    QSignalSpy report(handler.get(), &ProcedureHandler::replyReport);
    handler->start(PROC_GroupNewMessages,
                   {{"GroupJID", QJsonArray()}, {"MessageTimestampMilliSecond", "1"}});
    handler->start(PROC_GroupNewMessages,
                   {{"GroupJID", QJsonArray{"g2"}}, {"MessageTimestampMilliSecond", "2"}});
    QTRY_COMPARE_WITH_TIMEOUT(handler->getRestingCount(), 2, 5000);
    handler->start(PROC_GroupNewMessages,
                   {{"GroupJID", QJsonArray{"g3"}}, {"MessageTimestampMilliSecond", "3"}});
    QCOMPARE(handler->getRestingCount(), 3);
    QTRY_COMPARE_WITH_TIMEOUT(result.size(), 3, 10000);
    QStringList asked;
    for (const FakeRequest& request : service.requestsFor(path))
        asked << request.json().value("MessageTimestampMilliSecond").toString();
    QCOMPARE(asked, (QStringList{"1", "1", "2", "3"}));
}

void TestKeptProcedures::sessionEndingCodesAreNotAskedAgain()
{
    // Signed out elsewhere, an update forced: reported at once, never asked
    // again, so that the program can act on them.
    for (int code : {311, 315}) {
        service.clearRequests();
        service.enqueueReply("GAPI/channels/list/", FakeReply::result(code));
        auto handler = makeHandler();
        handler->setBackOff(50, 50);
        QSignalSpy result(handler.get(), &ProcedureHandler::result);
        handler->start(PROC_ChannelList);
        QTRY_COMPARE_WITH_TIMEOUT(result.size(), 1, 5000);
        QCOMPARE(results(result), (Results{{PROC_ChannelList, code}}));
        QTest::qWait(300);
        QCOMPARE(service.requestsFor("GAPI/channels/list/").size(), 1);
        QCOMPARE(handler->getRestingCount(), 0);
    }
}

void TestKeptProcedures::backOffGrowsToItsBound()
{
    QCOMPARE(ProcedureHandler::backOffCeiling(0, 2000, 60000), 2000);
    QCOMPARE(ProcedureHandler::backOffCeiling(1, 2000, 60000), 4000);
    QCOMPARE(ProcedureHandler::backOffCeiling(4, 2000, 60000), 32000);
    QCOMPARE(ProcedureHandler::backOffCeiling(5, 2000, 60000), 60000);
    QCOMPARE(ProcedureHandler::backOffCeiling(1000, 2000, 60000), 60000);
    // The pauses drawn for one procedure failing again and again grow, and
    // never leave their bounds.
    service.clearRequests();
    for (int i = 0; i < 6; ++i)
        service.enqueueReply("GAPI/channels/list/", FakeReply::result(200));
    auto handler = makeHandler();
    handler->setBackOff(20, 160);
    QSignalSpy later(handler.get(), &ProcedureHandler::askedAgainLater);
    QSignalSpy result(handler.get(), &ProcedureHandler::result);
    handler->start(PROC_ChannelList);
    QTRY_COMPARE_WITH_TIMEOUT(result.size(), 1, 10000);
    QCOMPARE(results(result), (Results{{PROC_ChannelList, 200}}));
    QCOMPARE(later.size(), 6);
    const int ceilings[] = {20, 40, 80, 160, 160, 160};
    for (int i = 0; i < later.size(); ++i) {
        const int wait = later.at(i).at(1).toInt();
        QVERIFY2(wait >= qMax(20, ceilings[i] / 2) && wait <= ceilings[i],
                 qPrintable(QStringLiteral("pause %1: %2 ms").arg(i).arg(wait)));
    }
}

QTEST_GUILESS_MAIN(TestKeptProcedures)
#include "tst_keptprocedures.moc"
