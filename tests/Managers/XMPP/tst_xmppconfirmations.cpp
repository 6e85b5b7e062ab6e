// What answers one of the user's messages, against a real prosody on
// loopback: the chat server refusing it (it is not sent, with a reason, and
// the next one goes), a stanza larger than the server takes (never written,
// before and after a restart, and the stream stays up), and the recipient's
// confirmation (a message the server took waits for it, goes again with the
// same id once the recipient was seen active, a bounded number of times, and
// not for the user's own reconnects).

#include "Managers/XMPP/quorvelxmppclient.h"
#include "Managers/XMPP/quorvelxmppmessage.h"
#include "Managers/XMPP/stanzarefusal.h"
#include "Managers/XMPP/xmppmanager.h"
#include "backoffsteps.h"
#include "foundation/database.h"
#include "laterefusal.h"
#include "model/globalconstants.h"
#include "model/seenmessage.h"
#include "prosodyserver.h"
#include "roundtrip.h"
#include "stanzabounds.h"
#include "testcertificates.h"
#include "xmppmanagerfixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QXmppMessage.h>
#include <QXmppPresence.h>

#include <functional>
#include <memory>

namespace {

using namespace xmppmanagertest;

using ClientPtr = std::unique_ptr<QuorvelXMPPClient>;

Message editOf(const QString& peer, const QString& messageId, const QString& text)
{
    Message original = textTo(peer, QStringLiteral("before"));
    original.setMessageId(messageId);
    Message edit;
    edit.setEditMessage(original, text);
    edit.setChatId(peer);
    return edit;
}

using laterefusal::kRefusedAtOnce;
using laterefusal::kRefusedLater;

int count(const QStringList& ids, const QString& id)
{
    return int(ids.count(id));
}

} // namespace

class XmppConfirmationsTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<XMPPManager> newManager(bool connect = true);
    // Bob as a bare client: he confirms nothing unless told to.
    ClientPtr loginBob(const QString& resource = QStringLiteral("desktopqt_bob"));
    void sendReceipt(QuorvelXMPPClient* from, const QString& id);
    // Bob writes to the user: a sign that he is active.
    void sayHello(QuorvelXMPPClient* from);

    std::unique_ptr<ProsodyServer> server;
    QTemporaryDir modules;

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void refusalConcernsOnlyWhereTheMessageWent_data();
    void refusalConcernsOnlyWhereTheMessageWent();
    void refusalReasons_data();
    void refusalReasons();
    void refusedMessageIsNotSentAndTheNextGoes_data();
    void refusedMessageIsNotSentAndTheNextGoes();
    void stanzaOverTheServersLimitIsNeverWritten();
    void oversizedEditInTheOutboxAtStartLeavesIt();
    void unconfirmedMessageGoesAgainWhenThePeerIsActive();
    void signRightAfterAWriteIsFollowedUp();
    void seenConfirmsAndOwnReconnectSendsNothingAgain();
    void unconfirmedMessagesOutliveTheProgram();
    void peerSeenWhileTheStreamIsDownIsLookedAtLater();
    void roomsCopyConfirmsAGroupsMessage();
    void waitingListIsBounded_data();
    void waitingListIsBounded();
    void triesOutliveTheProgram();
    void refusalOfAWaitingTextIsShown_data();
    void refusalOfAWaitingTextIsShown();
    void refusalOfACopyWaitingInTheQueueDropsIt();
};

void XmppConfirmationsTest::initTestCase()
{
    qputenv("QUORVEL_CHAT_DOMAIN", "localhost");
    GlobalConstants::setUserName(QStringLiteral("bob"));
    if (!ProsodyServer::isAvailable())
        return; // the cases without a server still run
    QVERIFY(!TestCertificates::trustSharedCa().isEmpty());
    server = std::make_unique<ProsodyServer>();
    QVERIFY(laterefusal::install(server.get(), modules.path()));
    QVERIFY2(server->addUser("alice", "pw-alice"), qPrintable(server->errorString()));
    QVERIFY2(server->addUser("bob", "pw-bob"), qPrintable(server->errorString()));
    QVERIFY2(server->start(), qPrintable(server->errorString()));
}

void XmppConfirmationsTest::init()
{
    const QByteArray name = QTest::currentTestFunction();
    if (!server && !name.startsWith("refusal") && !name.startsWith("waitingList"))
        QSKIP("prosody is not installed");
    QDir(DataBase::pathForName(QStringLiteral("xmppManagerDBname"))).removeRecursively();
}

void XmppConfirmationsTest::cleanupTestCase()
{
    if (server)
        server->stop();
}

std::unique_ptr<XMPPManager> XmppConfirmationsTest::newManager(bool connect)
{
    auto manager = std::make_unique<XMPPManager>();
    manager->setUserIdentity(UserIdentityPtr::create(QStringLiteral("alice")));
    manager->startLoading();
    answerSalam(manager.get(), QJsonArray{serverEntry(server->host(), server->port(), "alice")});
    XMPPManager* raw = manager.get();
    if (connect) {
        manager->onInitialize();
        if (!QTest::qWaitFor(
                [raw] {
                    return raw->getState() == QXmppClient::ConnectedState &&
                           raw->getClient()->streamManagementEnabled();
                },
                10000))
            return nullptr;
    }
    return manager;
}

ClientPtr XmppConfirmationsTest::loginBob(const QString& resource)
{
    auto bob = std::make_unique<QuorvelXMPPClient>();
    bob->connectToServer(server->clientConfiguration("bob", resource),
                         QXmppPresence(QXmppPresence::Available));
    QuorvelXMPPClient* raw = bob.get();
    if (!QTest::qWaitFor([raw] { return raw->isAuthenticated() && raw->isConnected(); }, 10000))
        return nullptr;
    return bob;
}

void XmppConfirmationsTest::sendReceipt(QuorvelXMPPClient* from, const QString& id)
{
    QXmppMessage receipt;
    receipt.setTo(QStringLiteral("alice@localhost"));
    receipt.setReceiptId(id);
    from->sendPacket(receipt);
}

void XmppConfirmationsTest::sayHello(QuorvelXMPPClient* from)
{
    Message hello = textTo(QStringLiteral("alice"), QStringLiteral("hello"));
    hello.setUserId(QStringLiteral("bob"));
    hello.generateMessageId();
    from->sendPacket(QuorvelXMPPMessage(hello, QStringLiteral("desktopqt_bob")));
}

void XmppConfirmationsTest::refusalConcernsOnlyWhereTheMessageWent_data()
{
    QTest::addColumn<int>("major");
    QTest::addColumn<QString>("from");
    QTest::addColumn<bool>("concerns");
    const int chat = MessageBase::MsgMajorType_SimpleChat;
    const int group = MessageBase::MsgMajorType_GroupChat;
    QTest::newRow("the recipient") << chat << "bob@localhost" << true;
    QTest::newRow("the recipient's session") << chat << "bob@localhost/desktopqt_x" << true;
    QTest::newRow("the server") << chat << "localhost" << true;
    QTest::newRow("no sender: the server") << chat << "" << true;
    QTest::newRow("someone else") << chat << "carol@localhost" << false;
    QTest::newRow("another server") << chat << "elsewhere.example" << false;
    QTest::newRow("the room") << group << "bob@conference.localhost" << true;
    QTest::newRow("an occupant of the room") << group << "bob@conference.localhost/carol" << false;
    QTest::newRow("one's own nick in the room")
        << group << "bob@conference.localhost/alice" << false;
    QTest::newRow("the account named like the room") << group << "bob@localhost" << false;
}

void XmppConfirmationsTest::refusalConcernsOnlyWhereTheMessageWent()
{
    QFETCH(int, major);
    QFETCH(QString, from);
    QFETCH(bool, concerns);
    Message message(MessageBase::MsgMajorType(major), QStringLiteral("alice"),
                    QStringLiteral("bob"), QStringLiteral("hi"));
    message.generateMessageId();
    QCOMPARE(StanzaRefusal::concerns(message, from, QStringLiteral("localhost")), concerns);
}

void XmppConfirmationsTest::refusalReasons_data()
{
    using E = QXmppStanza::Error;
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("condition");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("failure");
    QTest::newRow("offline storage full") << int(E::Cancel) << int(E::ResourceConstraint) << ""
                                          << int(MessageBase::SendFailure_Unreachable);
    QTest::newRow("no such account") << int(E::Cancel) << int(E::ServiceUnavailable) << ""
                                     << int(MessageBase::SendFailure_Unreachable);
    QTest::newRow("blocked") << int(E::Cancel) << int(E::NotAcceptable) << ""
                             << int(MessageBase::SendFailure_Refused);
    QTest::newRow("not allowed") << int(E::Cancel) << int(E::Forbidden) << ""
                                 << int(MessageBase::SendFailure_NotAllowed);
    QTest::newRow("rate limited") << int(E::Wait) << int(E::PolicyViolation) << ""
                                  << int(MessageBase::SendFailure_TooFast);
    QTest::newRow("too large") << int(E::Modify) << int(E::PolicyViolation) << "Stanza too large"
                               << int(MessageBase::SendFailure_TooLarge);
    QTest::newRow("bad request") << int(E::Modify) << int(E::BadRequest) << ""
                                 << int(MessageBase::SendFailure_Refused);
}

void XmppConfirmationsTest::refusalReasons()
{
    QFETCH(int, type);
    QFETCH(int, condition);
    QFETCH(QString, text);
    QFETCH(int, failure);
    const QXmppStanza::Error error(QXmppStanza::Error::Type(type),
                                   QXmppStanza::Error::Condition(condition), text);
    QCOMPARE(int(StanzaRefusal::reasonOf(error)), failure);
    QVERIFY(MessageBase::isFinal(StanzaRefusal::reasonOf(error)));
}

// A message to an account the server does not have is refused by the server
// itself: an answer, not sent, and the next message goes at once.
void XmppConfirmationsTest::refusedMessageIsNotSentAndTheNextGoes_data()
{
    QTest::addColumn<bool>("toRoom");
    QTest::addColumn<int>("failure");
    QTest::newRow("an account the server does not have")
        << false << int(MessageBase::SendFailure_Unreachable);
    // Bob is in the room; the user is not (any longer): the room refuses.
    QTest::newRow("a room the user is not in") << true << int(MessageBase::SendFailure_Refused);
}

void XmppConfirmationsTest::refusedMessageIsNotSentAndTheNextGoes()
{
    QFETCH(bool, toRoom);
    QFETCH(int, failure);
    auto alice = newManager();
    QVERIFY(alice);
    ClientPtr bob = loginBob();
    QVERIFY(bob);
    QSignalSpy sent(alice.get(), &XMPPManager::messageSent);
    QSignalSpy refused(alice.get(), &XMPPManager::messageRefused);
    QSignalSpy atBob(bob.get(), &QuorvelXMPPClient::receivedQuorvel);
    if (toRoom) {
        QSignalSpy entered(bob.get(), &QuorvelXMPPClient::roomEntered);
        bob->addRoom(QStringLiteral("closed"));
        QTRY_COMPARE_WITH_TIMEOUT(entered.count(), 1, 10000);
    }

    Message lost = toRoom ? Message(MessageBase::MsgMajorType_GroupChat, QString(),
                                    QStringLiteral("closed"), QStringLiteral("not in it"))
                          : textTo(QStringLiteral("nobody"), QStringLiteral("to no one"));
    Message next = textTo(QStringLiteral("bob"), QStringLiteral("after the refusal"));
    QVERIFY(alice->sendMessage(&lost));
    QVERIFY(alice->sendMessage(&next));
    QVERIFY(refused.wait(5000) || refused.count() == 1);
    QCOMPARE(refused.count(), 1);
    QCOMPARE(refused.at(0).at(0).value<Message>().getMessageId(), lost.getMessageId());
    QCOMPARE(refused.at(0).at(1).toInt(), failure);
    QTRY_COMPARE_WITH_TIMEOUT(idsOf(atBob), QStringList{next.getMessageId()}, 5000);
    QTRY_COMPARE(idsOf(sent), QStringList{next.getMessageId()});
    // Never written again, never waited for.
    moveBackOffClock(2500, 500);
    QVERIFY(passedThrough(alice->getClient(), bob.get()));
    QCOMPARE(refused.count(), 1);
    QVERIFY(!idsOf(sent).contains(lost.getMessageId()));
    QVERIFY(alice->outboxIds().isEmpty());
    QCOMPARE(alice->unconfirmedIds(), QStringList{next.getMessageId()});
}

// An edit larger than the server takes (or a text no writer can put in XML)
// would end the stream on every try: refused before it is written, and what
// follows goes on the same stream.
void XmppConfirmationsTest::stanzaOverTheServersLimitIsNeverWritten()
{
    auto alice = newManager();
    QVERIFY(alice);
    ClientPtr bob = loginBob();
    QVERIFY(bob);
    QSignalSpy refused(alice.get(), &XMPPManager::messageRefused);
    QSignalSpy atBob(bob.get(), &QuorvelXMPPClient::receivedQuorvel);
    QSignalSpy disconnected(alice->getClient(), &QXmppClient::disconnected);

    Message edit = editOf("bob", "m-1", QString(300000, QLatin1Char('e')));
    Message fits = editOf("bob", "m-2", QString(StanzaBounds::writtenStanzaBytes / 2, 'f'));
    // Under the server's limit as written, but relayed with each apostrophe
    // six bytes long: more than a reader keeps of a message.
    Message quotes = editOf("bob", "m-4", QString(200000, QLatin1Char('\'')));
    // Half of a surrogate pair, pasted in: no writer can put it in XML.
    Message half = textTo(QStringLiteral("bob"),
                          QStringLiteral("broken ") + QChar(0xD83D) + QStringLiteral(" pair"));
    Message text = textTo(QStringLiteral("bob"), QStringLiteral("after the long edit"));
    QVERIFY(alice->sendMessage(&edit));
    QVERIFY(alice->sendMessage(&fits));
    QVERIFY(alice->sendMessage(&quotes));
    QVERIFY(alice->sendMessage(&half));
    QVERIFY(alice->sendMessage(&text));
    QTRY_COMPARE_WITH_TIMEOUT(idsOf(atBob), QStringList({fits.getMessageId(), text.getMessageId()}),
                              5000);
    QCOMPARE(idsOf(refused),
             QStringList({edit.getMessageId(), quotes.getMessageId(), half.getMessageId()}));
    QCOMPARE(refused.at(0).at(1).toInt(), int(MessageBase::SendFailure_TooLarge));
    QCOMPARE(refused.at(1).at(1).toInt(), int(MessageBase::SendFailure_TooLarge));
    QCOMPARE(refused.at(2).at(1).toInt(), int(MessageBase::SendFailure_Refused));
    QCOMPARE(disconnected.count(), 0);

    // Nothing else the client writes gets past the bound either: a presence
    // with a status as long is not written, and the stream stays.
    QXmppPresence presence(QXmppPresence::Available);
    presence.setStatusText(QString(StanzaBounds::writtenStanzaBytes, 's'));
    QVERIFY(!alice->getClient()->sendPacket(presence));
    Message last = textTo(QStringLiteral("bob"), QStringLiteral("after the long status"));
    QVERIFY(alice->sendMessage(&last));
    QTRY_COMPARE_WITH_TIMEOUT(atBob.count(), 3, 5000);
    QCOMPARE(disconnected.count(), 0);
}

// Left in the outbox by an earlier version (or any other road), the edit is
// met at the next start: it leaves the outbox and the text behind it goes.
void XmppConfirmationsTest::oversizedEditInTheOutboxAtStartLeavesIt()
{
    Message edit = editOf("bob", "m-3", QString(300000, QLatin1Char('e')));
    Message text = textTo(QStringLiteral("bob"), QStringLiteral("behind the long edit"));
    {
        auto offline = newManager(false);
        QVERIFY(offline->sendMessage(&edit));
        QVERIFY(offline->sendMessage(&text));
        QCOMPARE(offline->outboxIds(), QStringList({edit.getMessageId(), text.getMessageId()}));
    }
    ClientPtr bob = loginBob();
    QVERIFY(bob);
    QSignalSpy atBob(bob.get(), &QuorvelXMPPClient::receivedQuorvel);
    auto alice = newManager(false);
    QSignalSpy refused(alice.get(), &XMPPManager::messageRefused);
    alice->onInitialize();
    QTRY_COMPARE_WITH_TIMEOUT(idsOf(atBob), QStringList{text.getMessageId()}, 10000);
    QCOMPARE(idsOf(refused), QStringList{edit.getMessageId()});
    QVERIFY(alice->outboxIds().isEmpty());
}

// Bob's client takes the message but never confirms it (as a session that
// ends before it could). Once he is seen active again (he writes) and still
// has not confirmed it after the wait, it goes again with the same id; a
// receipt ends the waiting, and without one it goes a bounded number of
// times however active he is.
void XmppConfirmationsTest::unconfirmedMessageGoesAgainWhenThePeerIsActive()
{
    auto alice = newManager();
    QVERIFY(alice);
    alice->setConfirmWait(300);
    ClientPtr bob = loginBob();
    QVERIFY(bob);
    QSignalSpy atBob(bob.get(), &QuorvelXMPPClient::receivedQuorvel);
    QSignalSpy delivered(alice.get(), &XMPPManager::messageDelivered);

    Message first = textTo(QStringLiteral("bob"), QStringLiteral("first"));
    Message second = textTo(QStringLiteral("bob"), QStringLiteral("second"));
    QVERIFY(alice->sendMessage(&first));
    QVERIFY(alice->sendMessage(&second));
    QTRY_COMPARE_WITH_TIMEOUT(atBob.count(), 2, 5000);
    QTRY_COMPARE(alice->unconfirmedIds(),
                 QStringList({first.getMessageId(), second.getMessageId()}));
    // Nobody active: nothing goes again.
    QTest::qWait(800);
    QCOMPARE(atBob.count(), 2);

    // Bob confirms the second only, and so is seen active: the first goes
    // again, once, with its id; then he confirms it.
    sendReceipt(bob.get(), second.getMessageId());
    QTRY_COMPARE(alice->unconfirmedIds(), QStringList{first.getMessageId()});
    QTRY_COMPARE_WITH_TIMEOUT(atBob.count(), 3, 5000);
    QCOMPARE(idsOf(atBob).last(), first.getMessageId());
    QCOMPARE(atBob.last().at(0).value<Message>().getMessageBody(), QStringLiteral("first"));
    sendReceipt(bob.get(), first.getMessageId());
    QTRY_VERIFY(alice->unconfirmedIds().isEmpty());
    QTRY_COMPARE(delivered.count(), 2);

    // A third is never confirmed however often bob shows himself: it goes
    // again at most the bounded number of times, with growing waits.
    Message third = textTo(QStringLiteral("bob"), QStringLiteral("third"));
    QVERIFY(alice->sendMessage(&third));
    QTRY_COMPARE(alice->unconfirmedIds(), QStringList{third.getMessageId()});
    for (int i = 0; i < 40; ++i) {
        Message hello = textTo(QStringLiteral("alice"), QStringLiteral("hello %1").arg(i));
        hello.setUserId(QStringLiteral("bob"));
        hello.generateMessageId();
        QuorvelXMPPMessage stanza(hello, QStringLiteral("desktopqt_bob"));
        bob->sendPacket(stanza);
        QTest::qWait(300);
    }
    QTest::qWait(500);
    const int copies = count(idsOf(atBob), third.getMessageId());
    QVERIFY2(copies > 1, "the unconfirmed message never went again");
    QVERIFY2(copies <= 1 + UnconfirmedMessages::maxTries, qPrintable(QString::number(copies)));
}

// Bob shows himself right after the text went again: the look that follows
// his sign comes before the text's doubled wait is over, and the text goes
// once that is over, with no further sign (a room is entered once a start:
// no further sign of it comes). Nothing goes after a sign that came before
// the last write.
void XmppConfirmationsTest::signRightAfterAWriteIsFollowedUp()
{
    const int waitMs = 400;
    auto alice = newManager();
    QVERIFY(alice);
    alice->setConfirmWait(waitMs);
    ClientPtr bob = loginBob();
    QVERIFY(bob);
    QSignalSpy atBob(bob.get(), &QuorvelXMPPClient::receivedQuorvel);
    Message text = textTo(QStringLiteral("bob"), QStringLiteral("waits"));
    QVERIFY(alice->sendMessage(&text));
    QTRY_COMPARE_WITH_TIMEOUT(atBob.count(), 1, 5000);
    QTRY_COMPARE(alice->unconfirmedIds(), QStringList{text.getMessageId()});
    sayHello(bob.get());
    QTRY_COMPARE_WITH_TIMEOUT(atBob.count(), 2, 5000);
    QElapsedTimer sinceSecond;
    sinceSecond.start();
    sayHello(bob.get());
    QTRY_COMPARE_WITH_TIMEOUT(atBob.count(), 3, 5000);
    // Not before its doubled wait was over.
    QVERIFY2(sinceSecond.elapsed() >= 2 * waitMs - 100,
             qPrintable(QString::number(sinceSecond.elapsed())));
    QCOMPARE(idsOf(atBob),
             QStringList({text.getMessageId(), text.getMessageId(), text.getMessageId()}));
    QTest::qWait(8 * waitMs);
    QCOMPARE(atBob.count(), 3);
    QCOMPARE(alice->unconfirmedIds(), QStringList{text.getMessageId()});
}

// A seen from the recipient confirms the messages it names; the user's own
// reconnects, with the recipient's presence handed out again, send nothing
// again.
void XmppConfirmationsTest::seenConfirmsAndOwnReconnectSendsNothingAgain()
{
    auto alice = newManager();
    QVERIFY(alice);
    alice->setConfirmWait(300);
    ClientPtr bob = loginBob();
    QVERIFY(bob);
    QSignalSpy atBob(bob.get(), &QuorvelXMPPClient::receivedQuorvel);
    Message first = textTo(QStringLiteral("bob"), QStringLiteral("seen one"));
    Message second = textTo(QStringLiteral("bob"), QStringLiteral("not confirmed"));
    QVERIFY(alice->sendMessage(&first));
    QVERIFY(alice->sendMessage(&second));
    QTRY_COMPARE_WITH_TIMEOUT(atBob.count(), 2, 5000);
    QTRY_COMPARE(alice->unconfirmedIds().size(), 2);

    // The user's own stream ends and comes back, twice.
    for (int i = 0; i < 2; ++i) {
        alice->getClient()->disconnectFromServer();
        XMPPManager* raw = alice.get();
        QVERIFY(QTest::qWaitFor([raw] { return raw->getState() == QXmppClient::ConnectedState; },
                                20000));
        QTest::qWait(800);
    }
    QCOMPARE(atBob.count(), 2);

    // Bob's seen names the first.
    SeenMessage seen;
    seen.setSeenVariables(QStringLiteral("alice"), first.getMessageId(),
                          QStringList{first.getMessageId()});
    Message control;
    control.setSeenMessage(seen);
    control.setUserId(QStringLiteral("bob"));
    control.setChatId(QStringLiteral("alice"));
    control.generateMessageId();
    bob->sendPacket(QuorvelXMPPMessage(control, QStringLiteral("desktopqt_bob")));
    QTRY_COMPARE(alice->unconfirmedIds(), QStringList{second.getMessageId()});
    // And shows him active: the second goes again.
    QTRY_COMPARE_WITH_TIMEOUT(atBob.count(), 3, 5000);
    QCOMPARE(idsOf(atBob).last(), second.getMessageId());
}

// The waiting is kept in the connection's store: a program started again
// still sends the message when its recipient shows himself.
void XmppConfirmationsTest::unconfirmedMessagesOutliveTheProgram()
{
    ClientPtr bob = loginBob();
    QVERIFY(bob);
    QSignalSpy atBob(bob.get(), &QuorvelXMPPClient::receivedQuorvel);
    Message text = textTo(QStringLiteral("bob"), QStringLiteral("before the restart"));
    {
        auto alice = newManager();
        QVERIFY(alice);
        QVERIFY(alice->sendMessage(&text));
        QTRY_COMPARE(alice->unconfirmedIds(), QStringList{text.getMessageId()});
    }
    QCOMPARE(atBob.count(), 1);
    auto alice = newManager();
    QVERIFY(alice);
    alice->setConfirmWait(300);
    QCOMPARE(alice->unconfirmedIds(), QStringList{text.getMessageId()});
    Message hello = textTo(QStringLiteral("alice"), QStringLiteral("back"));
    hello.setUserId(QStringLiteral("bob"));
    hello.generateMessageId();
    bob->sendPacket(QuorvelXMPPMessage(hello, QStringLiteral("desktopqt_bob")));
    QTRY_COMPARE_WITH_TIMEOUT(atBob.count(), 2, 5000);
    QCOMPARE(idsOf(atBob).last(), text.getMessageId());
    sendReceipt(bob.get(), text.getMessageId());
    QTRY_VERIFY(alice->unconfirmedIds().isEmpty());
}

// A group's text and its edit wait after the server took them until the
// room hands them back; then nothing waits, and nothing goes again when the
// room is entered anew.
// Bob is seen active (his receipt for another message), and the user's
// stream is down when the wait is over: his unconfirmed message goes once
// the stream is back, with no further sign of him.
void XmppConfirmationsTest::peerSeenWhileTheStreamIsDownIsLookedAtLater()
{
    auto alice = newManager();
    QVERIFY(alice);
    alice->setConfirmWait(200);
    ClientPtr bob = loginBob();
    QVERIFY(bob);
    QSignalSpy atBob(bob.get(), &QuorvelXMPPClient::receivedQuorvel);
    Message waits = textTo(QStringLiteral("bob"), QStringLiteral("waits"));
    Message confirmed = textTo(QStringLiteral("bob"), QStringLiteral("confirmed"));
    QVERIFY(alice->sendMessage(&waits));
    QVERIFY(alice->sendMessage(&confirmed));
    QTRY_COMPARE_WITH_TIMEOUT(atBob.count(), 2, 5000);
    QTRY_COMPARE(alice->unconfirmedIds().size(), 2);
    sendReceipt(bob.get(), confirmed.getMessageId());
    QTRY_COMPARE(alice->unconfirmedIds(), QStringList{waits.getMessageId()});
    alice->getClient()->disconnectFromServer();
    XMPPManager* raw = alice.get();
    QVERIFY(
        QTest::qWaitFor([raw] { return raw->getState() == QXmppClient::ConnectedState; }, 20000));
    QTRY_COMPARE_WITH_TIMEOUT(atBob.count(), 3, 5000);
    QCOMPARE(idsOf(atBob).last(), waits.getMessageId());
}

void XmppConfirmationsTest::roomsCopyConfirmsAGroupsMessage()
{
    auto alice = newManager();
    QVERIFY(alice);
    alice->setConfirmWait(300);
    QSignalSpy entered(alice.get(), &XMPPManager::roomEntered);
    QSignalSpy sent(alice.get(), &XMPPManager::messageSent);
    QSignalSpy handedBack(alice.get(), &XMPPManager::messageHandedBack);
    alice->setXmppRooms({QStringLiteral("confirming")});
    QTRY_COMPARE_WITH_TIMEOUT(entered.count(), 1, 10000);
    // Its copies to the user, counted by the stream.
    unsigned int echoes = 0;
    QObject::connect(alice->getClient(), &QuorvelXMPPClient::ownMessageEchoed,
                     [&echoes] { ++echoes; });
    QObject::connect(alice->getClient(), &QuorvelXMPPClient::receivedQuorvel,
                     [&echoes](const Message& m) { echoes += m.getUserId() == "alice" ? 1 : 0; });

    Message text(MessageBase::MsgMajorType_GroupChat, QString(), QStringLiteral("confirming"),
                 QStringLiteral("to the group"));
    QVERIFY(alice->sendMessage(&text));
    Message edit;
    edit.setEditMessage(text, QStringLiteral("to the group, edited"));
    edit.setChatId(QStringLiteral("confirming"));
    edit.setGroupControlMessage(true);
    QVERIFY(alice->sendMessage(&edit));
    QTRY_COMPARE_WITH_TIMEOUT(idsOf(sent), QStringList({text.getMessageId(), edit.getMessageId()}),
                              5000);
    QTRY_COMPARE_WITH_TIMEOUT(echoes, 2u, 5000);
    QTRY_VERIFY(alice->unconfirmedIds().isEmpty());
    // Each told handed back once, after it was told sent.
    QCOMPARE(handedBack.count(), 2);
    QCOMPARE(handedBack.at(0).at(0).toString(), QStringLiteral("confirming"));
    QCOMPARE(handedBack.at(0).at(1).toString(), text.getMessageId());
    QCOMPARE(handedBack.at(1).at(1).toString(), edit.getMessageId());

    // Entered again (its history hands them back once more): nothing goes.
    alice->getClient()->disconnectFromServer();
    XMPPManager* raw = alice.get();
    QVERIFY(
        QTest::qWaitFor([raw] { return raw->getState() == QXmppClient::ConnectedState; }, 20000));
    QTRY_COMPARE_WITH_TIMEOUT(entered.count(), 2, 10000);
    QTest::qWait(800);
    QCOMPARE(sent.count(), 2);
    QCOMPARE(handedBack.count(), 2);
    QVERIFY(alice->unconfirmedIds().isEmpty());
}

void XmppConfirmationsTest::waitingListIsBounded_data()
{
    // body: the length of each message's text; kept: how many the list
    // holds at most for such messages.
    QTest::addColumn<int>("body");
    QTest::addColumn<int>("kept");
    QTest::newRow("short texts: by their number") << 10 << int(UnconfirmedMessages::maxEntries);
    // A Persian text of one message's length takes some 8 KiB stored.
    QTest::newRow("long texts: by their size") << 4096 << -1;
}

// Messages that are never confirmed (a recipient who never comes back)
// fill the list up to its bound and no further, in memory and in the
// store. Past it, one that goes no more leaves first, else the oldest; every
// later message is still waited for, and read back the same after a start.
void XmppConfirmationsTest::waitingListIsBounded()
{
    QFETCH(int, body);
    QFETCH(int, kept);
    const QString name = QStringLiteral("xmppManagerDBname");
    QDir(DataBase::pathForName(name)).removeRecursively();
    const QString text(body, QChar(0x0633));
    QStringList written;
    const auto messageTo = [&](const QString& peer) {
        Message message = textTo(peer, text);
        message.setUserId(QStringLiteral("alice"));
        message.generateMessageId();
        written.append(message.getMessageId());
        return message;
    };
    QString exhausted;
    QStringList listed;
    {
        DataBase db(name);
        QVERIFY(db.isOpen());
        UnconfirmedMessages list(&db);
        QVERIFY(list.load());
        // The second message goes again as often as it may, and then only
        // waits for a late confirmation.
        QVERIFY(list.add(messageTo(QStringLiteral("carol")), 0));
        QVERIFY(list.add(messageTo(QStringLiteral("dave")), 0));
        exhausted = written.last();
        for (int i = 0; i < UnconfirmedMessages::maxTries; ++i)
            QCOMPARE(list.due(QStringLiteral("dave"), 1000000, 1).size(), 1);
        const int limit = UnconfirmedMessages::maxEntries + 10;
        for (int i = 0; i < limit && (kept > 0 || list.bytes() <= UnconfirmedMessages::maxBytes);
             ++i)
            list.add(messageTo(QStringLiteral("bob")), 1000);
        // Up to its bounds.
        QVERIFY(list.count() <= UnconfirmedMessages::maxEntries);
        QVERIFY(list.bytes() <= UnconfirmedMessages::maxBytes);
        if (kept > 0)
            QCOMPARE(list.count(), kept);
        else
            QVERIFY2(list.count() > 500, qPrintable(QString::number(list.count())));
        // The exhausted one left first, then the oldest; the newest all wait.
        listed = list.ids();
        QVERIFY(!listed.contains(exhausted));
        QCOMPARE(listed, written.mid(written.size() - listed.size()));
        QVERIFY(written.size() - listed.size() >= 2);
        // Confirmations still find what waits.
        QCOMPARE(list.confirm(QStringLiteral("bob"), {written.last()}),
                 QStringList{written.last()});
        listed.removeLast();
    }
    DataBase db(name);
    QVERIFY(db.isOpen());
    UnconfirmedMessages again(&db);
    QVERIFY(again.load());
    QCOMPARE(again.ids(), listed);
    QVERIFY(again.bytes() <= UnconfirmedMessages::maxBytes);
}

// How often a message went again is kept with it: a start gives it no new
// tries, and its next wait is still the doubled one.
void XmppConfirmationsTest::triesOutliveTheProgram()
{
    const QString name = QStringLiteral("xmppManagerDBname");
    const QString bob = QStringLiteral("bob");
    const int waitMs = 1000;
    Message text = textTo(bob, QStringLiteral("tried"));
    text.setUserId(QStringLiteral("alice"));
    text.generateMessageId();
    {
        DataBase db(name);
        QVERIFY(db.isOpen());
        UnconfirmedMessages list(&db);
        QVERIFY(list.load());
        QVERIFY(list.add(text, 0));
        QCOMPARE(list.due(bob, waitMs, waitMs).size(), 1);
    }
    const auto reopened = [&](const std::function<void(UnconfirmedMessages*)>& use) {
        DataBase db(name);
        QVERIFY(db.isOpen());
        UnconfirmedMessages list(&db);
        QVERIFY(list.load());
        QCOMPARE(list.ids(), QStringList{text.getMessageId()});
        use(&list);
    };
    reopened([&](UnconfirmedMessages* list) {
        // Tried once: due after twice the wait, not before.
        QVERIFY(list->due(bob, 2 * waitMs - 1, waitMs).isEmpty());
        QCOMPARE(list->nextDue(bob, 2 * waitMs - 1, 0, waitMs), qint64(2 * waitMs));
        QCOMPARE(list->due(bob, 2 * waitMs, waitMs).size(), 1);
    });
    reopened([&](UnconfirmedMessages* list) {
        for (int i = 2; i < UnconfirmedMessages::maxTries; ++i)
            QCOMPARE(list->due(bob, qint64(waitMs) << i, waitMs).size(), 1);
    });
    // Its tries are used up: it only waits for a late confirmation.
    reopened([&](UnconfirmedMessages* list) {
        QVERIFY(list->due(bob, qint64(waitMs) << 20, waitMs).isEmpty());
        QCOMPARE(list->nextDue(bob, 0, 0, waitMs), qint64(0));
        QCOMPARE(list->confirm(bob, {text.getMessageId()}), QStringList{text.getMessageId()});
    });
}

void XmppConfirmationsTest::refusalOfAWaitingTextIsShown_data()
{
    QTest::addColumn<bool>("toRoom");
    QTest::addColumn<bool>("goingAgain");
    // Taken in an earlier run, its room's copy lost; the user is out of the
    // room by the time it goes again.
    QTest::newRow("group, going again") << true << true;
    // The server counted it, and its answer comes after.
    QTest::newRow("group, after the server's count") << true << false;
    // Taken in an earlier run, never confirmed; its recipient's server
    // refuses it when it goes again.
    QTest::newRow("one-to-one, going again") << false << true;
    QTest::newRow("one-to-one, after the server's count") << false << false;
}

// A text the server took and then refuses (its room, its recipient's
// server), going again or after the server's count, is an answer: not sent,
// with the reason, and waited for no more; what follows goes.
void XmppConfirmationsTest::refusalOfAWaitingTextIsShown()
{
    QFETCH(bool, toRoom);
    QFETCH(bool, goingAgain);
    const QString room = goingAgain ? QStringLiteral("leftbehind") : QStringLiteral("latecomer");
    const QString body = !goingAgain ? QString::fromLatin1(kRefusedLater)
                         : toRoom    ? QStringLiteral("going again")
                                     : QString::fromLatin1(kRefusedAtOnce);
    Message text = toRoom ? Message(MessageBase::MsgMajorType_GroupChat, QString(), room, body)
                          : textTo(QStringLiteral("bob"), body);
    text.setUserId(QStringLiteral("alice"));
    text.generateMessageId();
    if (goingAgain) {
        DataBase db(QStringLiteral("xmppManagerDBname"));
        UnconfirmedMessages list(&db);
        QVERIFY(list.load());
        QVERIFY(list.add(text, 0));
    }
    auto alice = newManager();
    QVERIFY(alice);
    alice->setConfirmWait(300);
    QSignalSpy sent(alice.get(), &XMPPManager::messageSent);
    QSignalSpy refused(alice.get(), &XMPPManager::messageRefused);
    ClientPtr bob;
    if (toRoom) {
        QSignalSpy entered(alice.get(), &XMPPManager::roomEntered);
        XMPPManager* raw = alice.get();
        if (goingAgain) {
            // Out again before the wait is over.
            QObject::connect(raw, &XMPPManager::roomEntered, raw,
                             [raw](const QString& id) { raw->leaveRoom(id); });
        }
        alice->setXmppRooms({room});
        QTRY_COMPARE_WITH_TIMEOUT(entered.count(), 1, 10000);
    } else if (goingAgain) {
        // The recipient shows himself: what he never confirmed goes again.
        bob = loginBob();
        QVERIFY(bob);
        sayHello(bob.get());
    }
    if (!goingAgain) {
        QVERIFY(alice->sendMessage(&text));
        QTRY_COMPARE_WITH_TIMEOUT(idsOf(sent), QStringList{text.getMessageId()}, 5000);
    }
    QTRY_COMPARE_WITH_TIMEOUT(refused.count(), 1, 5000);
    QCOMPARE(refused.at(0).at(0).value<Message>().getMessageId(), text.getMessageId());
    // Refused for good (a room left empty may be gone: not there).
    QVERIFY(MessageBase::isFinal(MessageBase::SendFailure(refused.at(0).at(1).toInt())));
    if (!toRoom)
        QCOMPARE(refused.at(0).at(1).toInt(), int(MessageBase::SendFailure_Refused));
    QVERIFY(alice->unconfirmedIds().isEmpty());
    QVERIFY(alice->outboxIds().isEmpty());
    // Never written again; what follows goes.
    Message next = textTo(QStringLiteral("bob"), QStringLiteral("after it"));
    QVERIFY(alice->sendMessage(&next));
    QTRY_VERIFY_WITH_TIMEOUT(idsOf(sent).contains(next.getMessageId()), 5000);
    QTest::qWait(1000);
    QCOMPARE(refused.count(), 1);
    QCOMPARE(count(idsOf(sent), text.getMessageId()), goingAgain ? 0 : 1);
}

// A text that goes again waits in the queue behind a flood when its
// recipient refuses the copy the server took before: the one in the queue
// is never written, and the flood before it all goes.
void XmppConfirmationsTest::refusalOfACopyWaitingInTheQueueDropsIt()
{
    auto alice = newManager();
    QVERIFY(alice);
    alice->setConfirmWait(100);
    ClientPtr bob = loginBob();
    QVERIFY(bob);
    QSignalSpy atBob(bob.get(), &QuorvelXMPPClient::receivedQuorvel);
    QSignalSpy sent(alice.get(), &XMPPManager::messageSent);
    QSignalSpy refused(alice.get(), &XMPPManager::messageRefused);

    Message text = textTo(QStringLiteral("bob"), QStringLiteral("never confirmed"));
    QVERIFY(alice->sendMessage(&text));
    const QString id = text.getMessageId();
    QTRY_VERIFY_WITH_TIMEOUT(idsOf(atBob).contains(id), 5000);
    // Notes to herself, which nobody confirms, hold the queue.
    for (int i = 0; i < 500; ++i) {
        Message note = textTo(QStringLiteral("alice"), QStringLiteral("note %1").arg(i));
        QVERIFY(alice->sendMessage(&note));
    }
    sayHello(bob.get());
    QTRY_VERIFY_WITH_TIMEOUT(alice->outboxIds().contains(id) && alice->outboxIds().first() != id,
                             5000);

    QXmppMessage refusal;
    refusal.setType(QXmppMessage::Error);
    refusal.setId(id);
    refusal.setTo(alice->getClient()->configuration().jid());
    refusal.setError(
        QXmppStanza::Error(QXmppStanza::Error::Cancel, QXmppStanza::Error::NotAcceptable));
    QVERIFY(bob->sendPacket(refusal));
    QTRY_COMPARE_WITH_TIMEOUT(refused.count(), 1, 5000);
    QCOMPARE(refused.at(0).at(0).value<Message>().getMessageId(), id);
    QVERIFY(!alice->outboxIds().contains(id));
    const int atRefusal = count(idsOf(atBob), id);
    QTRY_VERIFY_WITH_TIMEOUT(alice->outboxIds().isEmpty(), 60000);
    QCOMPARE(count(idsOf(sent), id), 1);
    QCOMPARE(count(idsOf(atBob), id), atRefusal);
    QVERIFY(alice->unconfirmedIds().isEmpty());
}

QTEST_GUILESS_MAIN(XmppConfirmationsTest)
#include "tst_xmppconfirmations.moc"
