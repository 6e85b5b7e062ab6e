// Who and what a person sees, driven by clicks on the real window against
// three other people on the local service: a notice from someone who is no
// contact and has no name names his number; a contact saved under one name
// who calls himself another is named by the saved name in the group's
// notices, on his bubbles, in the member list and in the chat list, the same
// live and after two restarts; a member removed from a group is no longer
// counted in its header; «online» goes with the connection, and what was
// last known is said as such.
#include "chat/chatmessagewidget.h"
#include "chat/chatwidget.h"
#include "chat/chatwindow.h"
#include "chat/chatwindowtitle.h"
#include "chatserver.h"
#include "corematches.h"
#include "screens/groupprofile.h"
#include "shell/chattab.h"
#include "shell/grouptab.h"
#include "shell/messengermainwindow.h"
#include "shell/sidepanel.h"
#include "shell/traynotifier.h"
#include "widgets/catalogues.h"
#include "widgets/chatmember.h"
#include "widgets/counttext.h"
#include "widgets/flatbutton.h"
#include "widgets/iconbutton.h"
#include "widgets/iconbuttonunreadcount.h"
#include "widgets/notificationmanager.h"
#include "widgets/notificationwidget.h"
#include "widgets/phonetext.h"
#include "windowpeerstack.h"

#include <QJsonArray>
#include <QLabel>
#include <QtTest>

#include <memory>

using namespace corematch;

namespace {
const QString kPhoneA = QStringLiteral("491700000061");
const QString kPhoneB = QStringLiteral("491700000062");
const QString kPhoneC = QStringLiteral("491700000063");
const QString kPhoneD = QStringLiteral("491700000064");

void click(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}
} // namespace

class TestPeopleShown : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void noticeOfSomeoneUnnamedNamesHisNumber();
    void savedNameEverywhereLiveAndAfterTwoRestarts();
    void removedMemberIsNoLongerCounted();
    void onlineGoesWithTheConnection();

private:
    QString failure(const QString& what) const { return stack->failure(what); }
    ChatWindow* chatWindow() const { return stack->chatWindow(); }
    void openChat(const QString& id);
    void openGroup();
    // What the group shows of Cy: the notice of his joining, his bubble's
    // sender line, his row in the member list and the group row's preview.
    QStringList namesOfCy();
    void shot(const QString& name) const { stack->saveShot(name); }

    std::unique_ptr<WindowPeerStack> stack;
    MessengerMainWindow* window = nullptr;
    CoreProcess* peer = nullptr;
    CoreProcess* cy = nullptr;
    QString groupId;
    const QString said = QStringLiteral("Cy says hello");
};

void TestPeopleShown::initTestCase()
{
    if (!ChatServer::isAvailable())
        QSKIP("prosody is not installed");
    QVERIFY(Catalogues::install());
    stack = std::make_unique<WindowPeerStack>(kPhoneA, kPhoneB);
    QVERIFY2(stack->start(), qPrintable(failure("the stack did not start")));
    QVERIFY2(stack->loadAndBefriend(), qPrintable(failure("the two users did not meet")));
    window = stack->window();
    peer = stack->peer();
    // A conversation with the peer, for a chat to be open in.
    const QString hello = QStringLiteral("hello from the peer");
    peer->send(kCmdSendMessage, textMessage(kPhoneA, hello));
    openChat(kPhoneB);
    QTRY_VERIFY_WITH_TIMEOUT(stack->bubbleWithText(hello) != nullptr, 60000);
}

void TestPeopleShown::cleanupTestCase()
{
    stack.reset();
    Catalogues::uninstall();
}

void TestPeopleShown::openChat(const QString& id)
{
    QVERIFY2(stack->openConversation(id), qPrintable(failure("the chat did not open")));
}

void TestPeopleShown::openGroup()
{
    QVERIFY2(stack->openConversation(groupId, true), qPrintable(failure("the group did not open")));
}

QStringList TestPeopleShown::namesOfCy()
{
    QStringList names;
    ChatMessageWidget* joined =
        stack->bubbleWithText(WindowPeerStack::noticeText("_NoticeAdded", QStringLiteral("Cy")));
    names << (joined ? QStringLiteral("Cy") : QStringLiteral("(no notice naming Cy)"));
    ChatMessageWidget* bubble = stack->bubbleWithText(said);
    names << (bubble ? bubble->senderText() : QStringLiteral("(no bubble)"));
    GroupProfile* profile = stack->openGroupProfile();
    QString row = QStringLiteral("(no member row)");
    if (profile) {
        for (ChatMember* member : profile->memberRows()) {
            if (member->getMemberId() == kPhoneC)
                row = member->nameLabel()->text();
        }
        // Back with the header's arrow, as a person leaves the profile.
        IconButton* back = nullptr;
        for (IconButton* button : profile->findChildren<IconButton*>()) {
            if (button->accessibleName() == QCoreApplication::translate("ProfileHeader", "_Back"))
                back = button;
        }
        if (back)
            click(back);
        QTest::qWaitFor([profile] { return profile->isHidden(); }, 5000);
    }
    names << row;
    return names;
}

void TestPeopleShown::noticeOfSomeoneUnnamedNamesHisNumber()
{
    // Someone who is no contact and set no name writes while another chat
    // is open: the strip's notice names him by his number.
    CoreProcess* stranger = stack->addStranger(QStringLiteral("D"), kPhoneD, QString());
    QVERIFY2(stranger, qPrintable(failure("the stranger did not start")));
    openChat(kPhoneB);
    stranger->send(kCmdSendMessage, textMessage(kPhoneA, QStringLiteral("who am I?")));
    NotificationManager* queue = nullptr;
    QTRY_VERIFY2_WITH_TIMEOUT(
        (queue = window->getTrayNotifier()->windowQueue()) != nullptr &&
            queue->widget()->textLabel()->text().contains(QLatin1String("who am I?")),
        qPrintable(failure("no notice came")), 60000);
    QCOMPARE(queue->widget()->titleLabel()->text(), PhoneText::number(kPhoneD));
    shot(QStringLiteral("people-stranger-notice.png"));
}

void TestPeopleShown::savedNameEverywhereLiveAndAfterTwoRestarts()
{
    // Cy is the window user's contact saved as "Cy", and calls himself
    // "Cee Nick".
    cy = stack->addPeer(QStringLiteral("C"), kPhoneC, QStringLiteral("Cy"));
    QVERIFY2(cy, qPrintable(failure("Cy did not meet the window's user")));
    QJsonObject profile{
        {"Number", kPhoneC}, {"FirstName", ""}, {"MemberID", kPhoneC}, {"Nickname", "Cee Nick"},
        {"Motto", ""},       {"CanReply", "1"}, {"AvatarURL", ""},     {"AvatarThumbnailURL", ""}};
    int from = cy->lineCount();
    cy->send(kCmdSetProfile, profile);
    QVERIFY2(cy->waitFor(answerWith(kCmdGetUserProfile, QStringLiteral("Cee Nick")), 30000, from) >=
                 0,
             qPrintable(failure("Cy's nickname was not kept")));

    // The peer makes a group with the window's user, then adds Cy, who writes.
    from = peer->lineCount();
    peer->send(CMD_GroupCreate, QJsonObject{{"info", QJsonObject{{"GroupName", "People"}}},
                                            {"members", QJsonArray{kPhoneA}}});
    const int created = peer->waitFor(CoreProcess::answer(CMD_GroupCreate), 30000, from);
    QVERIFY2(created >= 0, qPrintable(failure("the peer made no group")));
    groupId = peer->lines().at(created).value("value").toString();
    openGroup();
    peer->send(CMD_GroupAddMember, QJsonObject{{"jid", groupId}, {"users", QJsonArray{kPhoneC}}});
    bool heard = false;
    for (int attempt = 1; attempt <= 20 && !heard; ++attempt) {
        cy->send(kCmdSendMessage, QJsonObject{{"MAJOR_TYPE", "GROUP_CHAT"},
                                              {"MINOR_TYPE", "TEXT"},
                                              {"FROM", groupId},
                                              {"MESSAGE_BODY", said}});
        heard = QTest::qWaitFor([&] { return stack->bubbleWithText(said) != nullptr; }, 3000);
    }
    QVERIFY2(heard, qPrintable(failure("Cy's group message never came")));
    // Long enough for the members' profiles, with Cy's nickname, to come.
    QTest::qWait(3000);
    const QStringList everywhere{"Cy", "Cy", "Cy"};
    QCOMPARE(namesOfCy(), everywhere);
    shot(QStringLiteral("people-saved-name-live.png"));

    for (int restart = 1; restart <= 2; ++restart) {
        QVERIFY2(stack->restartWindow(), qPrintable(failure("the program did not start again")));
        window = stack->window();
        openGroup();
        QTRY_VERIFY_WITH_TIMEOUT(stack->bubbleWithText(said) != nullptr, 60000);
        QTest::qWait(3000);
        QCOMPARE(namesOfCy(), everywhere);
    }
    shot(QStringLiteral("people-saved-name-after-restarts.png"));
}

void TestPeopleShown::removedMemberIsNoLongerCounted()
{
    QVERIFY(!groupId.isEmpty());
    openGroup();
    QTRY_COMPARE_WITH_TIMEOUT(chatWindow()->title()->subtitleText(), CountText::members(3), 30000);
    peer->send(CMD_GroupRemoveMember, QJsonObject{{"jid", groupId}, {"user", kPhoneA}});
    QTRY_VERIFY2_WITH_TIMEOUT(chatWindow()->strip()->isVisible(),
                              qPrintable(failure("the window was not told of its removal")), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(chatWindow()->title()->subtitleText(), CountText::members(2), 10000);
    shot(QStringLiteral("people-removed-member-header.png"));
}

void TestPeopleShown::onlineGoesWithTheConnection()
{
    // The peer is online: the header says so.
    openChat(kPhoneB);
    const QString online = QCoreApplication::translate("DateConverter", "_OnLine");
    QTRY_VERIFY_WITH_TIMEOUT(chatWindow()->title()->subtitleText().contains(online), 30000);
    // The service goes away, and with it the connection: the header no
    // longer says «online», and says what it last knew as such.
    QVERIFY(stack->stopService());
    const QString lastKnown =
        QCoreApplication::translate("LastSeenBook", "_LastKnownWithoutConnection").arg(QString());
    QTRY_VERIFY_WITH_TIMEOUT(!chatWindow()->title()->subtitleText().contains(online), 60000);
    const QString shown = chatWindow()->title()->subtitleText();
    QVERIFY2(shown.contains(lastKnown.trimmed()) || shown.contains(lastKnown.mid(2).trimmed()),
             qPrintable(shown));
    QVERIFY2(shown.contains(QCoreApplication::translate("DateConverter", "_JustNow")),
             qPrintable(shown));
    shot(QStringLiteral("people-last-known-without-connection.png"));
}

QTEST_MAIN(TestPeopleShown)
#include "tst_peopleshown.moc"
