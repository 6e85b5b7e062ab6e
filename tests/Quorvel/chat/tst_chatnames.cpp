// How a chat names its people, driven by clicks and keys: the quoted reply
// of a bubble names its sender as the chat's header and rows do, one's own
// message by one's own nickname (or number while there is none), the same
// when the reply arrives, when the chat is opened again and after the
// program starts again; a nickname set on one's profile page shows at once
// in the chats already open, on their quoted replies and their notices.
#include "chat/chatmessagewidget.h"
#include "chat/chatwidget.h"
#include "chat/chatwindow.h"
#include "chat/chatwindowtitle.h"
#include "chat/customtextedit.h"
#include "chat/messagebody.h"
#include "chat/replymessageoutline.h"
#include "chat/replymessagewidget.h"
#include "chatserver.h"
#include "corematches.h"
#include "screens/contactprofile.h"
#include "shell/chattab.h"
#include "shell/grouptab.h"
#include "shell/menuitem.h"
#include "shell/messengermainwindow.h"
#include "shell/sidepanel.h"
#include "shell/slidingmenu.h"
#include "shell/topmenu.h"
#include "shell/userprofile.h"
#include "widgets/catalogues.h"
#include "widgets/checkbox.h"
#include "widgets/flatbutton.h"
#include "widgets/iconbutton.h"
#include "widgets/iconbuttonunreadcount.h"
#include "widgets/label.h"
#include "widgets/phonetext.h"
#include "windowpeerstack.h"

#include <QDir>
#include <QJsonArray>
#include <QLineEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtTest>

#include <memory>

using namespace corematch;

namespace {
const QString kPhoneA = QStringLiteral("491700000041");
const QString kPhoneB = QStringLiteral("491700000042");

void click(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}
} // namespace

class TestChatNames : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void repliesNameAsTheHeaderDoes();
    void ownNicknameShowsAtOnceInOpenChats();
    void namesHoldWhenTheChatIsOpenedAgain();
    void namesHoldAfterARestart();

private:
    // A click on the row in the chat list, or in the group list.
    void openChat(const QString& id);
    void openGroup();
    // The message typed into the open chat and sent with Enter, as a reply
    // to the bubble when one is given (chosen from its menu).
    void send(const QString& text, ChatMessageWidget* repliedTo = nullptr);
    // What the quoted replies and the header name, in one line.
    QString shownNames() const;
    // The texts on the open chat's board, one a line.
    QString boardTexts() const;
    // The quoted reply's sender on the bubble with this text.
    QString outlineOf(const QString& text) const;
    // The picture of the window, kept with the others of this session.
    void shot(const QString& name) const;
    QString failure(const QString& what) const { return stack->failure(what); }
    ChatWindow* chatWindow() const { return stack->chatWindow(); }
    ChatMessageWidget* bubbleWithText(const QString& text) const
    {
        return stack->bubbleWithText(text);
    }

    std::unique_ptr<WindowPeerStack> stack;
    CoreProcess* peer = nullptr;
    MessengerMainWindow* window = nullptr;
    QString groupId;
    // The names every place should give: the peer as his header reads,
    // oneself by number until the nickname is set, then by it.
    QString peerName;
    QString ownName;
    const QString nickname = QString::fromUtf8("آدا نیک");
};

void TestChatNames::initTestCase()
{
    if (!ChatServer::isAvailable())
        QSKIP("prosody is not installed");
    QVERIFY(Catalogues::install());
    stack = std::make_unique<WindowPeerStack>(kPhoneA, kPhoneB);
    QVERIFY2(stack->start(), qPrintable(failure("the stack did not start")));
    peer = stack->peer();
    window = stack->window();
    QVERIFY2(stack->loadAndBefriend(), qPrintable(failure("the two users did not meet")));
    // The peer has a nickname of his own; the window's user keeps him as
    // "Bo", and that is what the window calls him.
    QJsonObject profile{
        {"Number", kPhoneB}, {"FirstName", ""}, {"MemberID", kPhoneB}, {"Nickname", "Bob Nick"},
        {"Motto", ""},       {"CanReply", "1"}, {"AvatarURL", ""},     {"AvatarThumbnailURL", ""}};
    const int from = peer->lineCount();
    peer->send(kCmdSetProfile, profile);
    QVERIFY2(
        peer->waitFor(answerWith(kCmdGetUserProfile, QStringLiteral("Bob Nick")), 30000, from) >= 0,
        qPrintable(failure("the peer's nickname was not kept")));
}

void TestChatNames::cleanupTestCase()
{
    stack.reset();
    Catalogues::uninstall();
}

void TestChatNames::openChat(const QString& id)
{
    QVERIFY2(stack->openConversation(id), qPrintable(failure("the chat did not open")));
}

void TestChatNames::openGroup()
{
    QVERIFY2(stack->openConversation(groupId, true), qPrintable(failure("the group did not open")));
}

void TestChatNames::send(const QString& text, ChatMessageWidget* repliedTo)
{
    if (repliedTo) {
        WindowPeerStack::chooseFromMenu(repliedTo, ChatMessageWidget::tr("_ReplyMessage"));
        QVERIFY(chatWindow()->replyBar()->isVisible());
    }
    click(chatWindow()->input());
    WindowPeerStack::typeText(chatWindow()->input(), text);
    QTest::keyClick(chatWindow()->input(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(bubbleWithText(text) != nullptr, 30000);
    if (repliedTo)
        QTRY_VERIFY_WITH_TIMEOUT(bubbleWithText(text)->replyOutline() != nullptr, 30000);
}

QString TestChatNames::outlineOf(const QString& text) const
{
    ChatMessageWidget* bubble = bubbleWithText(text);
    return bubble && bubble->replyOutline() ? bubble->replyOutline()->senderText()
                                            : QStringLiteral("(no quoted reply)");
}

QString TestChatNames::boardTexts() const
{
    QStringList texts;
    for (const QString& id : chatWindow()->boardMessageIds())
        texts << chatWindow()->bubble(id)->bodyPlainText();
    return texts.join(QLatin1Char('\n'));
}

QString TestChatNames::shownNames() const
{
    return QStringList{chatWindow()->title()->titleText(), outlineOf(QStringLiteral("on mine")),
                       outlineOf(QStringLiteral("on theirs"))}
        .join(QStringLiteral(" | "));
}

void TestChatNames::shot(const QString& name) const
{
    stack->saveShot(name);
    const QString kept = qEnvironmentVariable("QUORVEL_SHOTS");
    if (!kept.isEmpty() && QDir().mkpath(kept))
        window->grab().save(kept + QLatin1Char('/') + name);
}

void TestChatNames::repliesNameAsTheHeaderDoes()
{
    // The peer makes a group with the window's user in it, and makes him a
    // manager: the notice names him by his number while he has no nickname.
    int from = peer->lineCount();
    peer->send(CMD_GroupCreate, QJsonObject{{"info", QJsonObject{{"GroupName", "Names"}}},
                                            {"members", QJsonArray{kPhoneA}}});
    const int created = peer->waitFor(CoreProcess::answer(CMD_GroupCreate), 30000, from);
    QVERIFY2(created >= 0, qPrintable(failure("the peer made no group")));
    groupId = peer->lines().at(created).value("value").toString();
    QVERIFY(!groupId.isEmpty());
    openGroup();
    // In the room once the peer's words reach the board.
    bool heard = false;
    for (int attempt = 1; attempt <= 20 && !heard; ++attempt) {
        const QString text = QStringLiteral("in the group (%1)").arg(attempt);
        peer->send(kCmdSendMessage, QJsonObject{{"MAJOR_TYPE", "GROUP_CHAT"},
                                                {"MINOR_TYPE", "TEXT"},
                                                {"FROM", groupId},
                                                {"MESSAGE_BODY", text}});
        heard = QTest::qWaitFor([&] { return bubbleWithText(text) != nullptr; }, 3000);
    }
    QVERIFY2(heard, qPrintable(failure("the peer's group message never came")));
    peer->send(CMD_GroupChangeRole,
               QJsonObject{{"jid", groupId}, {"user", kPhoneA}, {"role", "ADMIN"}});
    ownName = PhoneText::number(kPhoneA);
    const bool madeManagerByNumber = QTest::qWaitFor(
        [&] {
            return bubbleWithText(WindowPeerStack::noticeText("_NoticeMadeManager", ownName)) !=
                   nullptr;
        },
        30000);
    const QString groupBoard = boardTexts();
    QTest::qWait(1000); // the board settles, for the picture
    shot(QStringLiteral("names-notice-by-number.png"));

    // The peer writes; the window's user writes, then answers both.
    const QString theirs = QStringLiteral("theirs");
    from = peer->lineCount();
    peer->send(kCmdSendMessage, textMessage(kPhoneA, theirs));
    QVERIFY2(peer->waitFor(pairWithBody(theirs), 20000, from) >= 0,
             qPrintable(failure("the peer did not send")));
    openChat(kPhoneB);
    QTRY_VERIFY_WITH_TIMEOUT(bubbleWithText(theirs), 60000);
    peerName = chatWindow()->title()->titleText();
    QCOMPARE(peerName, QStringLiteral("Bo"));
    QCOMPARE(window->getSidePanel()->getChatTab()->row(kPhoneB)->shownName(), peerName);
    send(QStringLiteral("mine"));
    send(QStringLiteral("on mine"), bubbleWithText(QStringLiteral("mine")));
    send(QStringLiteral("on theirs"), bubbleWithText(theirs));
    // Long enough for the senders' profiles to have come.
    QTest::qWait(3000);
    shot(QStringLiteral("names-replies-arrived.png"));
    QCOMPARE(shownNames(), QStringList({peerName, ownName, peerName}).join(" | "));
    QVERIFY2(madeManagerByNumber, qPrintable(groupBoard));
}

void TestChatNames::ownNicknameShowsAtOnceInOpenChats()
{
    // The nickname typed on the profile page, opened from the side menu,
    // while the chat is open; Enter saves it.
    QVERIFY(chatWindow() && chatWindow()->getChatId() == kPhoneB);
    click(window->getTopMenu()->getMenuButton());
    SlidingMenu* menu = window->getSlidingMenu();
    QTRY_VERIFY(menu->isVisible());
    MenuItem* profileItem = nullptr;
    for (MenuItem* item : menu->findChildren<MenuItem*>()) {
        if (item->getId() == QLatin1String("Profile"))
            profileItem = item;
    }
    QVERIFY(profileItem);
    QTest::mousePress(profileItem, Qt::LeftButton);
    UserProfile* profile = window->getUserProfile();
    QTRY_VERIFY(profile->isVisible());
    QLineEdit* name = profile->nameField();
    click(name);
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(name, Qt::Key_Backspace);
    WindowPeerStack::typeText(name, nickname);
    QTest::keyClick(name, Qt::Key_Return);
    QTRY_VERIFY(!profile->isVisible());

    // The open chat's quoted reply of one's own message, and the reply bar
    // opened on it, name him by it without the chat being opened again.
    ownName = nickname;
    QTRY_COMPARE_WITH_TIMEOUT(shownNames(), QStringList({peerName, ownName, peerName}).join(" | "),
                              20000);
    WindowPeerStack::chooseFromMenu(bubbleWithText(QStringLiteral("mine")),
                                    ChatMessageWidget::tr("_ReplyMessage"));
    QTRY_VERIFY(chatWindow()->replyBar()->isVisible());
    QCOMPARE(chatWindow()->replyBar()->senderText(), ownName);
    shot(QStringLiteral("names-own-nickname-live.png"));

    // The group's row and its notice name its maker by the new nickname too.
    click(window->getSidePanel()->getGroupButton());
    ChatWidget* groupRow = window->getSidePanel()->getGroupTab()->row(groupId);
    QVERIFY(groupRow);
    QTRY_VERIFY(groupRow->isVisible());
    QTRY_VERIFY2_WITH_TIMEOUT(groupRow->shownPreview().contains(nickname),
                              qPrintable(groupRow->shownPreview()), 20000);
    openGroup();
    const QString renamed = WindowPeerStack::noticeText("_NoticeMadeManager", nickname);
    QTRY_VERIFY_WITH_TIMEOUT(bubbleWithText(renamed), 20000);
    QTest::qWait(1000); // the board settles, for the picture
    shot(QStringLiteral("names-own-nickname-notice.png"));
    // Its new words are drawn inside its pill, not past its edge.
    MessageBody* body = bubbleWithText(renamed)->bodyWidget();
    const QTextLayout* line = body->document()->firstBlock().layout();
    QVERIFY(line && line->lineCount() == 1);
    const QRectF drawn = line->lineAt(0).naturalTextRect().translated(line->position());
    QVERIFY2(drawn.left() >= 0 && drawn.right() <= body->width(),
             qPrintable(QStringLiteral("text from %1 to %2 in a pill %3 wide")
                            .arg(drawn.left())
                            .arg(drawn.right())
                            .arg(body->width())));
}

void TestChatNames::namesHoldWhenTheChatIsOpenedAgain()
{
    openChat(kPhoneB);
    QTRY_VERIFY_WITH_TIMEOUT(bubbleWithText(QStringLiteral("on theirs")), 30000);
    QTest::qWait(3000);
    QCOMPARE(shownNames(), QStringList({peerName, ownName, peerName}).join(" | "));
    // The peer writes again: the open chat still names everyone alike.
    const QString more = QStringLiteral("theirs again");
    const int from = peer->lineCount();
    peer->send(kCmdSendMessage, textMessage(kPhoneA, more));
    QVERIFY2(peer->waitFor(pairWithBody(more), 20000, from) >= 0,
             qPrintable(failure("the peer did not send")));
    QTRY_VERIFY_WITH_TIMEOUT(bubbleWithText(more), 60000);
    QTest::qWait(3000);
    shot(QStringLiteral("names-opened-again.png"));
    QCOMPARE(shownNames(), QStringList({peerName, ownName, peerName}).join(" | "));
}

void TestChatNames::namesHoldAfterARestart()
{
    QVERIFY2(stack->restartWindow(), qPrintable(failure("the program did not start again")));
    window = stack->window();
    openChat(kPhoneB);
    QTRY_VERIFY_WITH_TIMEOUT(bubbleWithText(QStringLiteral("on theirs")), 60000);
    QTest::qWait(5000);
    shot(QStringLiteral("names-after-restart.png"));
    QCOMPARE(outlineOf(QStringLiteral("on mine")), ownName);

    // The chat muted and unmuted from its profile: the address book
    // changes, the open chat names its people anew, and the same.
    click(chatWindow()->title());
    ContactProfile* profile = chatWindow()->contactPanel();
    QVERIFY(profile);
    QTRY_VERIFY(profile->isVisible());
    for (int round = 0; round < 2; ++round) {
        const int answered = stack->answers().answers.size();
        click(profile->muteSwitch()->imageLabel());
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (int i = answered; i < stack->answers().answers.size(); ++i) {
                    const int command = stack->answers().answers.at(i).first;
                    if (command == CMD_UpdateMuteStatus || command == CMD_UpdateContact)
                        return true;
                }
                return false;
            }(),
            20000);
    }
    click(profile->backButton());
    QTRY_VERIFY(profile->isHidden());
    QTest::qWait(1000);
    QCOMPARE(outlineOf(QStringLiteral("on mine")), ownName);
    QCOMPARE(shownNames(), QStringList({peerName, ownName, peerName}).join(" | "));
    openGroup();
    QTRY_VERIFY_WITH_TIMEOUT(
        bubbleWithText(WindowPeerStack::noticeText("_NoticeMadeManager", nickname)), 20000);
}

QTEST_MAIN(TestChatNames)
#include "tst_chatnames.moc"
