// Channel posts a follower missed while it stayed online: the service kept
// the posts but never pushed them (it ended after keeping a post and before
// keeping its pushes, and the owner's retry was answered as kept). When the
// service's channel account signs in again it says so to the followers, whose
// programs ask the service again and get each post once, without
// reconnecting; useless answers to that question (a proxy's page, a server
// error, a list that is no list) are asked again until the service's own
// answer brings the posts. Only the channel account is heard: an ordinary account
// saying the same changes nothing. A post given to the owner's program while
// it still loads goes out too.

#include "Managers/XMPP/quorvelxmppmessage.h"
#include "channelposts.h"
#include "channelpusher.h"
#include "corematches.h"
#include "fakewebservice.h"
#include "groupstack.h"
#include "localprocedures.h"
#include "localservice.h"
#include "prosodyserver.h"
#include "servicestanzas.h"
#include "servicestore.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QXmppClient.h>
#include <QXmppPresence.h>
#include <QtTest>

#include <memory>

using namespace corematch;

// Fails with every line of both cores when the condition does not hold.
#define CHECK_OR_DUMP(condition, what)                                                             \
    do {                                                                                           \
        if (!(condition))                                                                          \
            QFAIL(qPrintable(failure(what)));                                                      \
    } while (false)

namespace {
const QString kChannel = QStringLiteral("catchnews");
const QString kStranger = QStringLiteral("989130000077");
const int kCmdChannelCreate = 19;
const int kCmdChannelJoin = 22;
const int kCmdChannelAdded = 24;

} // namespace

class TestChannelCatchUp : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void postsNeverPushedReachOnlineFollowersOnce();
    void uselessCatchUpAnswersAreAskedAgain();
    void postTypedWhileTheProgramLoadsGoesOut();

private:
    using Member = GroupStack::Member;
    QString failure(const QString& what) const { return stack.failure(what, {&a, &b}); }
    int postsKept() const;
    // The questions for missed posts the service was asked so far.
    int pulls() const;
    // The channel pages the service has answered so far.
    int archivePagesAnswered = 0;
    // The time each question for missed posts asked from, in order.
    QStringList pulledSince() const;
    // The channel account signs in as the service does, and pushes from now on.
    void startPusher();
    // An ordinary account sends B the channel account's words.
    void strangerSaysItIsBack();

    QTemporaryDir root;
    GroupStack stack;
    Member a, b;
    std::unique_ptr<ChannelPusher> pusher;
};

void TestChannelCatchUp::initTestCase()
{
    if (!ProsodyServer::isAvailable())
        QSKIP("prosody is not installed");
    QVERIFY(root.isValid());
    a = {"A", "989130000071", root.filePath("A"), {}};
    b = {"B", "989130000072", root.filePath("B"), {}};
    QString error;
    QVERIFY2(
        stack.start({a.phone, b.phone, kStranger, QuorvelXMPPMessage::channelAccount()}, &error),
        qPrintable(error));
    for (Member* member : {&a, &b})
        CHECK_OR_DUMP(stack.startCore(member), member->name + " did not connect");
    a.core->send(kCmdChannelCreate, ownChannel(kChannel, "Catch news"));
    CHECK_OR_DUMP(a.core->waitFor(answerWith(kCmdChannelAdded, "OWNER"), 20000) >= 0,
                  "A did not create the channel");
    connect(stack.web.get(), &HttpsService::requestAnswered, this,
            [this](const ServiceRequest& request, const ServiceReply&) {
                if (request.path.contains(QLatin1String("channels/archive")))
                    ++archivePagesAnswered;
            });
    const int pagesBefore = archivePagesAnswered;
    b.core->send(kCmdChannelJoin, kChannel);
    CHECK_OR_DUMP(b.core->waitFor(answerWith(kCmdChannelAdded, "MEMBER"), 20000) >= 0,
                  "B did not follow the channel");
    // Following, B asks for the channel's first page: a post made before the
    // service answered it would reach B in that page (stored as read) instead
    // of by the push the tests wait for. Asked is not enough: the post could
    // still be kept before the page is read out.
    QTRY_VERIFY_WITH_TIMEOUT(archivePagesAnswered > pagesBefore, 20000);
}

void TestChannelCatchUp::cleanupTestCase()
{
    pusher.reset();
    for (Member* member : {&a, &b}) {
        if (member->core)
            member->core->stop();
        member->core.reset();
    }
    stack.stop();
}

int TestChannelCatchUp::postsKept() const
{
    return stack.service->channelPosts()->count(kChannel);
}

int TestChannelCatchUp::pulls() const
{
    int count = 0;
    for (const ServiceRequest& request : stack.web->requests())
        count += request.path.contains(QLatin1String("channels/newMessages")) ? 1 : 0;
    return count;
}

QStringList TestChannelCatchUp::pulledSince() const
{
    QStringList since;
    for (const ServiceRequest& request : stack.web->requests()) {
        if (request.path.contains(QLatin1String("channels/newMessages")))
            since << request.json().value("MessageTimestamp").toVariant().toString();
    }
    return since;
}

void TestChannelCatchUp::startPusher()
{
    pusher = std::make_unique<ChannelPusher>(stack.store.get());
    LocalService* service = stack.service.get();
    pusher->setFollowers([service] { return LocalProcedures::channelFollowers(*service); });
    pusher->connectTo(stack.prosody->domain(), stack.prosody->port(),
                      QuorvelXMPPMessage::channelAccount(), GroupStack::kPassword, stack.caFile);
    ChannelPusher* live = pusher.get();
    service->chatMessagePusher = [live](const QString& user, const QJsonObject& message) {
        live->push(user, message);
    };
}

void TestChannelCatchUp::strangerSaysItIsBack()
{
    QXmppClient stranger;
    stranger.connectToServer(stack.clientConfiguration(kStranger, QStringLiteral("desk")));
    QTRY_VERIFY_WITH_TIMEOUT(stranger.isConnected(), 15000);
    QXmppPresence forged(QXmppPresence::Available);
    forged.setTo(stack.prosody->jid(b.phone));
    forged.setExtensions({ServiceStanzas::channelPushesMark()});
    QVERIFY(stranger.sendPacket(forged));
    QTest::qWait(1500);
    stranger.disconnectFromServer();
}

void TestChannelCatchUp::postsNeverPushedReachOnlineFollowersOnce()
{
    // The service has no channel account on the chat server yet: the posts
    // are kept, and no push of them is.
    const int connections = b.core->count(chatServerState(3));
    for (const QString& text : {QStringLiteral("unpushed 1"), QStringLiteral("unpushed 2")})
        a.core->send(kCmdSendMessage, channelPost(kChannel, text));
    QTRY_VERIFY_WITH_TIMEOUT(postsKept() == 2, 20000);

    // Another account's word is nothing to B.
    strangerSaysItIsBack();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(b.core->count(pairWithBody("unpushed 1")), 0);

    // The channel account signs in: B, online all along, gets both posts in
    // order, each once, and later posts as they are pushed.
    startPusher();
    const int first = b.core->waitFor(pairWithBody("unpushed 1"), 30000);
    const int second = b.core->waitFor(pairWithBody("unpushed 2"), 30000);
    CHECK_OR_DUMP(first >= 0 && second > first, "B missed the posts");
    a.core->send(kCmdSendMessage, channelPost(kChannel, "pushed"));
    CHECK_OR_DUMP(b.core->waitFor(pairWithBody("pushed"), 30000) >= 0,
                  "B did not get the pushed post");

    // Signed in again (the service restarting), it says so again: the
    // followers ask again, and B shows nothing twice.
    const int asked = pulls();
    pusher.reset();
    startPusher();
    QTRY_VERIFY_WITH_TIMEOUT(pulls() > asked, 20000);
    QTest::qWait(2000);
    for (const char* text : {"unpushed 1", "unpushed 2", "pushed"})
        QCOMPARE(b.core->count(pairWithBody(text)), 1);
    QCOMPARE(b.core->count(chatServerState(3)), connections);
}

void TestChannelCatchUp::uselessCatchUpAnswersAreAskedAgain()
{
    // The channel account is away again: posts are kept, not pushed.
    QVERIFY(pusher);
    pusher.reset();
    stack.service->chatMessagePusher = nullptr;
    const int kept = postsKept();
    for (const QString& text :
         {QStringLiteral("after garbage 1"), QStringLiteral("after garbage 2")})
        a.core->send(kCmdSendMessage, channelPost(kChannel, text));
    QTRY_VERIFY_WITH_TIMEOUT(postsKept() == kept + 2, 20000);
    QTest::qWait(1000);
    QCOMPARE(b.core->count(pairWithBody("after garbage 1")), 0);
    // Only B asks the service from here on.
    QVERIFY(a.core->stop());

    // The first answers to B's question are of no use; the service's own
    // answer comes fourth.
    const QString path = QStringLiteral("GAPI/channels/newMessages/JSON");
    stack.web->enqueueReply(
        path, ServiceReply::raw("<html>welcome to the proxy</html>", 200, "text/html"));
    stack.web->enqueueReply(
        path, ServiceReply::raw("<html>Internal Server Error</html>", 500, "text/html"));
    stack.web->enqueueReply(
        path, ServiceReply::result(200, {{"MessagesCount", 2}, {"Messages", "none"}}));
    const int asked = pulls();
    startPusher();
    const int first = b.core->waitFor(pairWithBody("after garbage 1"), 45000);
    const int second = b.core->waitFor(pairWithBody("after garbage 2"), 30000);
    CHECK_OR_DUMP(first >= 0 && second > first,
                  QStringLiteral("B missed the posts after useless answers; %1 questions")
                      .arg(pulls() - asked));
    QTest::qWait(1500);
    for (const char* text : {"after garbage 1", "after garbage 2"})
        QCOMPARE(b.core->count(pairWithBody(text)), 1);
    // Each useless answer was asked again from the same time: the mark did
    // not move on any of them.
    const QStringList since = pulledSince().mid(asked);
    QVERIFY2(since.size() >= 4, qPrintable(since.join(',')));
    for (int i = 1; i < 4; ++i)
        QCOMPARE(since.at(i), since.at(0));
    CHECK_OR_DUMP(stack.startCore(&a), "A did not come back");
}

void TestChannelCatchUp::postTypedWhileTheProgramLoadsGoesOut()
{
    // A's program starts again and is given a post before it has loaded
    // (as the window hands over what the user typed at once): the post, and
    // the ones after it, reach the service and B.
    QVERIFY(pusher);
    QVERIFY(a.core->stop());
    const int kept = postsKept();
    const QJsonObject early{{"command", kCmdSendMessage},
                            {"value", channelPost(kChannel, "while loading")}};
    CHECK_OR_DUMP(stack.startCore(&a, {early}), "A did not come back");
    a.core->send(kCmdSendMessage, channelPost(kChannel, "once loaded"));
    QTRY_VERIFY_WITH_TIMEOUT(postsKept() == kept + 2, 30000);
    const int first = b.core->waitFor(pairWithBody("while loading"), 30000);
    const int second = b.core->waitFor(pairWithBody("once loaded"), 30000);
    CHECK_OR_DUMP(first >= 0 && second > first, "B missed the posts A wrote while loading");
}

QTEST_GUILESS_MAIN(TestChannelCatchUp)
#include "tst_channelcatchup.moc"
