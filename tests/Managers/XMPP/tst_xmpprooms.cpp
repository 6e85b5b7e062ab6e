// Rooms through the chat-server client against a real prosody on loopback:
// entering, using and leaving, who wrote what, entries in one write and
// counted, a user put out for an error who enters again, what a member
// claims about the room, a flood of occupants and a room's replay of all
// said since the last catch-up.

#include "Managers/XMPP/mucextention.h"
#include "Managers/XMPP/streammanagementextention.h"
#include "xmppclientfixture.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTest>
#include <QXmppElement.h>
#include <QXmppLogger.h>
#include <QXmppMessage.h>
#include <QXmppMucIq.h>
#include <QXmppPresence.h>

#include <memory>

using namespace xmpptest;

namespace {

bool inRoom(QuorvelXMPPClient* client, const QString& address)
{
    return client->mucExtention()->isJoined(address);
}

// Whether the room shows the occupant (its nick name) to the client.
bool shows(QuorvelXMPPClient* client, const QString& address, const QString& nick)
{
    return client->mucExtention()->occupants(address).contains(nick);
}

// Counts the error presences the room at address sends the client.
std::shared_ptr<int> countRoomErrors(QuorvelXMPPClient* client, const QString& address)
{
    auto errors = std::make_shared<int>(0);
    QObject::connect(client, &QXmppLoggable::logMessage, client,
                     [errors, address](QXmppLogger::MessageType type, const QString& text) {
                         if (type == QXmppLogger::ReceivedMessage &&
                             text.contains(QLatin1String("<presence")) &&
                             (text.contains(QLatin1String("type='error'")) ||
                              text.contains(QLatin1String("type=\"error\""))) &&
                             text.contains(address))
                             ++*errors;
                     });
    return errors;
}

// The room's owner makes an account one of its members: rooms let in only
// their members.
void affiliate(QuorvelXMPPClient* owner, const QString& address, const QString& jid)
{
    QXmppMucItem item;
    item.setJid(jid);
    item.setAffiliation(QXmppMucItem::MemberAffiliation);
    QXmppMucAdminIq iq;
    iq.setType(QXmppIq::Set);
    iq.setTo(address);
    iq.setItems({item});
    owner->sendPacket(iq);
}

// The owner opens the room and lets the member in; true once both are in.
bool openWithMember(QuorvelXMPPClient* owner, QuorvelXMPPClient* member, const QString& id)
{
    const QString address = id + QStringLiteral("@conference.localhost");
    owner->setRooms({id});
    if (!QTest::qWaitFor([&] { return inRoom(owner, address); }, 5000))
        return false;
    affiliate(owner, address, member->configuration().jidBare());
    member->setRooms({id});
    return QTest::qWaitFor([&] { return inRoom(member, address); }, 10000);
}

} // namespace

class XmppRoomsTest : public QObject
{
    Q_OBJECT

private:
    ClientPtr login(const QString& user, const QString& resource = QStringLiteral("desktopqt_t"))
    {
        return xmpptest::login(server.get(), user, resource);
    }

    std::unique_ptr<ProsodyServer> server;

private slots:
    void initTestCase();
    void cleanupTestCase();

    void roomJoinUseAndLeave();
    void roomAuthorIsTheOccupantsAccount();
    void roomEntriesGoInOneWriteAndAreCounted();
    void roomThatPutsTheUserOutForAnErrorIsEnteredAgain();
    void membersWordOfTheRoomIsNotBelieved();
    void occupantsFloodLeavesNothingBehind();
    void roomReplaysAllSaidSinceTheCatchUp();
};

void XmppRoomsTest::initTestCase()
{
    if (!ProsodyServer::isAvailable())
        QSKIP("prosody is not installed");
    const QString failed = startChatServer(server);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
}

void XmppRoomsTest::cleanupTestCase()
{
    if (!server)
        return;
    const QString log = overAcknowledged(server.get());
    QVERIFY2(log.isEmpty(), qPrintable(log));
    server->stop();
}

void XmppRoomsTest::roomJoinUseAndLeave()
{
    ClientPtr alice = login(QStringLiteral("alice"));
    QVERIFY(alice);
    ClientPtr bob = login(QStringLiteral("bob"));
    QVERIFY(bob);
    const QString address = QStringLiteral("room1@conference.localhost");
    // Bob tries before he is a member, and gets in once Alice, who opened
    // the room, has made him one.
    alice->setRooms({QStringLiteral("room1")});
    QTRY_VERIFY(inRoom(alice.get(), address));
    const std::shared_ptr<int> refused = countRoomErrors(bob.get(), address);
    bob->setRooms({QStringLiteral("room1")});
    QTRY_VERIFY(*refused > 0);
    QVERIFY(!inRoom(bob.get(), address));
    affiliate(alice.get(), address, QStringLiteral("bob@localhost"));
    QTRY_VERIFY_WITH_TIMEOUT(inRoom(bob.get(), address), 10000);
    const QString aliceNick = QStringLiteral("alice@localhost");
    QTRY_VERIFY(shows(bob.get(), address, aliceNick));

    QSignalSpy sent(alice.get(), &QuorvelXMPPClient::messageSent);
    QSignalSpy received(bob.get(), &QuorvelXMPPClient::receivedQuorvel);
    Message m(MessageBase::MsgMajorType_GroupChat, QStringLiteral("alice"), QStringLiteral("room1"),
              QStringLiteral("hello room"));
    m.generateMessageId();
    QVERIFY(alice->SendMessage(&m));
    QTRY_COMPARE_WITH_TIMEOUT(sent.count(), 1, 8000);
    QTRY_VERIFY(countWithId(received, m.getMessageId()) == 1);
    const QList<Message> got = messagesOf(received);
    const Message& roomMessage = got.last();
    QCOMPARE(roomMessage.getChatId(), QStringLiteral("room1"));
    QCOMPARE(roomMessage.getUserId(), QStringLiteral("alice"));
    QCOMPARE(roomMessage.getMessageBody(), QStringLiteral("hello room"));

    alice->leaveRoom(QStringLiteral("room1"));
    QVERIFY(!alice->mucExtention()->isKnown(address));
    QTRY_VERIFY(!shows(bob.get(), address, aliceNick));

    // A reconnect does not bring the left room back.
    alice->disconnectFromServer();
    QTRY_COMPARE(alice->state(), QXmppClient::DisconnectedState);
    alice->connectToServer(server->clientConfiguration("alice", "desktopqt_t"),
                           QXmppPresence(QXmppPresence::Available));
    QTRY_VERIFY_WITH_TIMEOUT(alice->isAuthenticated(), 10000);
    QTest::qWait(1000);
    QVERIFY(!shows(bob.get(), address, aliceNick));
}

void XmppRoomsTest::roomAuthorIsTheOccupantsAccount()
{
    // Alice opens the room and so sees its occupants' real addresses. Carol,
    // a member, takes Bob's nick name while Bob is away and writes under it.
    ClientPtr alice = login(QStringLiteral("alice"), QStringLiteral("ma"));
    QVERIFY(alice);
    ClientPtr carol = login(QStringLiteral("carol"), QStringLiteral("mc"));
    QVERIFY(carol);
    const QString address = QStringLiteral("spoofed@conference.localhost");
    alice->setRooms({QStringLiteral("spoofed")});
    QTRY_VERIFY(inRoom(alice.get(), address));
    affiliate(alice.get(), address, QStringLiteral("carol@localhost"));
    carol->setRooms({QStringLiteral("spoofed")});
    QTRY_VERIFY_WITH_TIMEOUT(inRoom(carol.get(), address), 10000);
    QSignalSpy received(alice.get(), &QuorvelXMPPClient::receivedQuorvel);
    // Under her own address she is herself.
    Message own(MessageBase::MsgMajorType_GroupChat, QStringLiteral("carol"),
                QStringLiteral("spoofed"), QStringLiteral("it is me, carol"));
    own.generateMessageId();
    QVERIFY(carol->SendMessage(&own));
    QTRY_VERIFY_WITH_TIMEOUT(countWithId(received, own.getMessageId()) == 1, 8000);
    QCOMPARE(messagesOf(received).last().getUserId(), QStringLiteral("carol"));

    const QString spoofed = address + QStringLiteral("/bob@localhost");
    // She takes Bob's nick name as any client can: a presence to the room
    // under it.
    QXmppPresence nickChange;
    nickChange.setTo(spoofed);
    carol->sendPacket(nickChange);
    QTRY_VERIFY(shows(alice.get(), address, QStringLiteral("bob@localhost")));
    MUCExtention::Occupant shown;
    QVERIFY(alice->mucExtention()->occupant(spoofed, &shown));
    QVERIFY(shown.account.startsWith(QLatin1String("carol@localhost")));
    // Under Bob's nick name her message is dropped: neither Bob's nor hers.
    Message forged(MessageBase::MsgMajorType_GroupChat, QStringLiteral("carol"),
                   QStringLiteral("spoofed"), QStringLiteral("it is me, bob"));
    forged.generateMessageId();
    QVERIFY(carol->SendMessage(&forged));
    Message after(MessageBase::MsgMajorType_GroupChat, QStringLiteral("alice"),
                  QStringLiteral("spoofed"), QStringLiteral("after"));
    after.generateMessageId();
    // Once the server has taken Carol's message, it was on its way to Alice
    // before anything Alice sends after it is confirmed on her stream.
    QTRY_VERIFY_WITH_TIMEOUT(!carol->getLastSentMessage().isValid(), 8000);
    QVERIFY(alice->SendMessage(&after));
    QTRY_VERIFY_WITH_TIMEOUT(!alice->getLastSentMessage().isValid(), 8000);
    QCOMPARE(countWithId(received, forged.getMessageId()), 0);
    alice->leaveRoom(QStringLiteral("spoofed"));
    carol->leaveRoom(QStringLiteral("spoofed"));
}

void XmppRoomsTest::roomEntriesGoInOneWriteAndAreCounted()
{
    ClientPtr alice = login(QStringLiteral("alice"), QStringLiteral("many"));
    QVERIFY(alice);
    QVERIFY(waitForStreamManagement(alice.get()));
    int entryWrites = 0;
    connect(alice.get(), &QXmppLoggable::logMessage, this,
            [&](QXmppLogger::MessageType type, const QString& text) {
                if (type == QXmppLogger::SentMessage && text.contains(QLatin1String("<presence")) &&
                    text.contains(QLatin1String("http://jabber.org/protocol/muc")))
                    ++entryWrites;
            });
    QStringList ids;
    for (int i = 0; i < 20; ++i)
        ids.append(QStringLiteral("many%1").arg(i));
    const unsigned int before = alice->getSentStanzaCount();
    alice->setRooms(ids);
    QCOMPARE(entryWrites, 1);
    QCOMPARE(alice->getSentStanzaCount(), before + 20);
    QTRY_COMPARE_WITH_TIMEOUT(alice->mucExtention()->joinedCount(), 20, 10000);
    // Asked again while the entries are answered, nothing goes twice.
    alice->setRooms(ids);
    QCOMPARE(entryWrites, 1);
    // The server counts what the client counts: a wrong count would confirm
    // a message the server never took, or close the stream.
    auto* sm = alice->findExtension<StreamManagementExtention>();
    QSignalSpy answers(sm, &StreamManagementExtention::receivedSMAnswer);
    QVERIFY(alice->sendStreamManagementPacket("<r xmlns='urn:xmpp:sm:3'/>"));
    QTRY_COMPARE(answers.count(), 1);
    QCOMPARE(answers.at(0).at(0).toUInt(), alice->getSentStanzaCount());
    // A new stream enters them all again, in one write.
    alice->disconnectFromServer();
    QTRY_COMPARE(alice->state(), QXmppClient::DisconnectedState);
    QTRY_COMPARE(alice->mucExtention()->joinedCount(), 0);
    entryWrites = 0;
    alice->connectToServer(server->clientConfiguration("alice", "many"),
                           QXmppPresence(QXmppPresence::Available));
    QTRY_COMPARE_WITH_TIMEOUT(alice->mucExtention()->joinedCount(), 20, 10000);
    QCOMPARE(entryWrites, 1);
    for (const QString& id : qAsConst(ids))
        alice->leaveRoom(id);
    QCOMPARE(alice->mucExtention()->rooms().size(), 0);
}

void XmppRoomsTest::roomThatPutsTheUserOutForAnErrorIsEnteredAgain()
{
    // The room puts an occupant out when a stanza it routes to his address
    // bounces (a stream that went away while its messages were on their
    // way, with the same address signed in again): he is still a member
    // and must come back in, or he hears nothing of the group until the
    // next stream.
    ClientPtr alice = login(QStringLiteral("alice"), QStringLiteral("bounced"));
    QVERIFY(alice);
    const QString address = QStringLiteral("bounced@conference.localhost");
    QSignalSpy entered(alice->mucExtention(), &MUCExtention::entered);
    alice->setRooms({QStringLiteral("bounced")});
    QTRY_COMPARE_WITH_TIMEOUT(entered.count(), 1, 10000);
    QXmppMessage bounce;
    bounce.setType(QXmppMessage::Error);
    bounce.setTo(address);
    bounce.setError(
        QXmppStanza::Error(QXmppStanza::Error::Cancel, QXmppStanza::Error::RecipientUnavailable));
    alice->sendPacket(bounce);
    QTRY_COMPARE_WITH_TIMEOUT(entered.count(), 2, 10000);
    QVERIFY(inRoom(alice.get(), address));
    alice->leaveRoom(QStringLiteral("bounced"));
}

void XmppRoomsTest::membersWordOfTheRoomIsNotBelieved()
{
    // Carol, a member, takes the keeper's nick name with a record mark and
    // the room's own words for the keeper's account, then leaves saying the
    // presence is Alice's own: the room's word alone counts.
    ClientPtr alice = login(QStringLiteral("alice"), QStringLiteral("word"));
    QVERIFY(alice);
    ClientPtr carol = login(QStringLiteral("carol"), QStringLiteral("word"));
    QVERIFY(carol);
    const QString address = QStringLiteral("word@conference.localhost");
    QVERIFY(openWithMember(alice.get(), carol.get(), QStringLiteral("word")));
    QSignalSpy marks(alice->mucExtention(), &MUCExtention::recordComplete);
    const QString keeper = QStringLiteral("groupkeeper@localhost");
    auto roomsWord = [](const QString& jid, int status) {
        QXmppElement item;
        item.setTagName(QStringLiteral("item"));
        item.setAttribute(QStringLiteral("jid"), jid);
        item.setAttribute(QStringLiteral("affiliation"), QStringLiteral("owner"));
        QXmppElement code;
        code.setTagName(QStringLiteral("status"));
        code.setAttribute(QStringLiteral("code"), QString::number(status));
        QXmppElement x;
        x.setTagName(QStringLiteral("x"));
        x.setAttribute(QStringLiteral("xmlns"),
                       QStringLiteral("http://jabber.org/protocol/muc#user"));
        x.appendChild(item);
        x.appendChild(code);
        return x;
    };
    QXmppElement record;
    record.setTagName(QStringLiteral("record"));
    record.setAttribute(QStringLiteral("xmlns"), QStringLiteral("urn:quorvel:room-record"));
    record.setAttribute(QStringLiteral("since"), QStringLiteral("1000"));
    QXmppPresence asKeeper;
    asKeeper.setTo(address + QLatin1Char('/') + keeper);
    asKeeper.setExtensions({roomsWord(keeper + QStringLiteral("/keeper"), 100), record});
    carol->sendPacket(asKeeper);
    QTRY_VERIFY(shows(alice.get(), address, keeper));
    MUCExtention::Occupant shown;
    QVERIFY(alice->mucExtention()->occupant(address + QLatin1Char('/') + keeper, &shown));
    QVERIFY(shown.account.startsWith(QLatin1String("carol@localhost")));
    QCOMPARE(shown.affiliation, QXmppMucItem::MemberAffiliation);
    QXmppPresence leaving(QXmppPresence::Unavailable);
    leaving.setTo(address + QLatin1Char('/') + keeper);
    leaving.setExtensions({roomsWord(QStringLiteral("alice@localhost/word"), 110)});
    carol->sendPacket(leaving);
    QTRY_VERIFY(!shows(alice.get(), address, keeper));
    QVERIFY(inRoom(alice.get(), address));
    QCOMPARE(marks.count(), 0);
    alice->leaveRoom(QStringLiteral("word"));
    carol->leaveRoom(QStringLiteral("word"));
}

void XmppRoomsTest::occupantsFloodLeavesNothingBehind()
{
    // Carol, a member, comes and goes and changes her nick name hundreds of
    // times: Alice keeps only who is in the room.
    ClientPtr alice = login(QStringLiteral("alice"), QStringLiteral("flood"));
    QVERIFY(alice);
    ClientPtr carol = login(QStringLiteral("carol"), QStringLiteral("flood"));
    QVERIFY(carol);
    const QString address = QStringLiteral("flood@conference.localhost");
    QVERIFY(openWithMember(alice.get(), carol.get(), QStringLiteral("flood")));
    QXmppElement muc;
    muc.setTagName(QStringLiteral("x"));
    muc.setAttribute(QStringLiteral("xmlns"), QStringLiteral("http://jabber.org/protocol/muc"));
    for (int i = 0; i < 300; ++i) {
        QXmppPresence renamed;
        renamed.setTo(address + QStringLiteral("/nick%1").arg(i));
        carol->sendPacket(renamed);
        QXmppPresence leaving(QXmppPresence::Unavailable);
        leaving.setTo(address + QStringLiteral("/nick%1").arg(i));
        carol->sendPacket(leaving);
        QXmppPresence back;
        back.setTo(address + QStringLiteral("/again%1").arg(i));
        back.setExtensions({muc});
        carol->sendPacket(back);
    }
    QTRY_VERIFY_WITH_TIMEOUT(shows(alice.get(), address, QStringLiteral("again299")), 20000);
    QCOMPARE(alice->mucExtention()->occupants(address).size(), 2);
    QXmppPresence gone(QXmppPresence::Unavailable);
    gone.setTo(address + QStringLiteral("/again299"));
    carol->sendPacket(gone);
    QTRY_COMPARE(alice->mucExtention()->occupants(address),
                 QStringList{QStringLiteral("alice@localhost")});
    QVERIFY(inRoom(alice.get(), address));
    alice->leaveRoom(QStringLiteral("flood"));
}

void XmppRoomsTest::roomReplaysAllSaidSinceTheCatchUp()
{
    // What the room said while Bob was out comes back when he enters, all of
    // it and not only the newest: an earlier one may be a notice (a member
    // added) that only the room's replay brings.
    ClientPtr alice = login(QStringLiteral("alice"), QStringLiteral("ra"));
    QVERIFY(alice);
    const QString address = QStringLiteral("replay@conference.localhost");
    alice->setRooms({QStringLiteral("replay")});
    QTRY_VERIFY(inRoom(alice.get(), address));
    affiliate(alice.get(), address, QStringLiteral("bob@localhost"));
    const qint64 since = QDateTime::currentMSecsSinceEpoch() - 60000;
    QStringList said;
    for (const QString& body : {QStringLiteral("first while away"), QStringLiteral("newest")}) {
        Message m(MessageBase::MsgMajorType_GroupChat, QStringLiteral("alice"),
                  QStringLiteral("replay"), body);
        m.generateMessageId();
        QVERIFY(alice->SendMessage(&m));
        QTRY_VERIFY_WITH_TIMEOUT(!alice->getLastSentMessage().isValid(), 8000);
        said.append(m.getMessageId());
    }
    ClientPtr bob = login(QStringLiteral("bob"), QStringLiteral("rb"));
    QVERIFY(bob);
    QSignalSpy replayed(bob.get(), &QuorvelXMPPClient::receivedRoomHistory);
    bob->setRoomHistorySince(since);
    bob->setRooms({QStringLiteral("replay")});
    QTRY_VERIFY_WITH_TIMEOUT(inRoom(bob.get(), address), 10000);
    for (const QString& id : qAsConst(said))
        QTRY_COMPARE_WITH_TIMEOUT(countWithId(replayed, id), 1, 5000);
    alice->leaveRoom(QStringLiteral("replay"));
    bob->leaveRoom(QStringLiteral("replay"));
}

QTEST_MAIN(XmppRoomsTest)
#include "tst_xmpprooms.moc"
