// A person without a mouse goes through a day with the real window, a real
// core and two other people on the local service: signs up, adds a contact
// from the side menu, opens a chat from the chat list, sends, replies to and
// edits a message through a bubble's menu, makes a group, adds and removes a
// member and leaves it, follows a channel found in the directory and votes in
// its poll, looks at a contact's profile over the channel, changes a setting
// and logs out. Keys only: no mouse event, no slot of the window called; the
// other people act through their own cores. Where the keyboard is after each
// dialog is checked. Pictures of the focus along the way go under the build
// folder's screenshots.
#include "Managers/quorveldesktopcore.h"
#include "chat/chatinputbar.h"
#include "chat/chatmessagewidget.h"
#include "chat/chatwidget.h"
#include "chat/chatwindow.h"
#include "chat/chatwindowtitle.h"
#include "chat/content/emojibutton.h"
#include "chat/content/emojiwidget.h"
#include "chat/customtextedit.h"
#include "chat/editmessagewidget.h"
#include "chat/poll/createpollwidget.h"
#include "chat/poll/pollchoicewidget.h"
#include "chat/poll/polloptionwidget.h"
#include "chat/poll/pollwidget.h"
#include "chat/replymessagewidget.h"
#include "chatserver.h"
#include "corematches.h"
#include "model/globalconstants.h"
#include "screens/addnewcontact.h"
#include "screens/channelabstractpopup.h"
#include "screens/channelabstractwidget.h"
#include "screens/channelcategorypopup.h"
#include "screens/channelcategorywidget.h"
#include "screens/contactprofile.h"
#include "screens/contactwidget.h"
#include "screens/createchannel.h"
#include "screens/creategroup.h"
#include "screens/groupprofile.h"
#include "shell/channeltab.h"
#include "shell/chattab.h"
#include "shell/contacttab.h"
#include "shell/enteractivationcode.h"
#include "shell/entermobilenumber.h"
#include "shell/intro.h"
#include "shell/menuitem.h"
#include "shell/messengermainwindow.h"
#include "shell/register.h"
#include "shell/setting.h"
#include "shell/sidepanel.h"
#include "shell/slidingmenu.h"
#include "shell/topmenu.h"
#include "shell/userprofile.h"
#include "webapi/GeneralApi/applicationcontrol.h"
#include "webapi/GeneralApi/procedurehandler.h"
#include "webapi/quorvelwebapi.h"
#include "widgets/announcer.h"
#include "widgets/chatmember.h"
#include "widgets/checkbox.h"
#include "widgets/contactselect.h"
#include "widgets/customlineedit.h"
#include "widgets/customscrollarea.h"
#include "widgets/emptylistguide.h"
#include "widgets/flatbutton.h"
#include "widgets/iconbutton.h"
#include "widgets/iconbuttonunreadcount.h"
#include "widgets/icontact.h"
#include "widgets/overlaystack.h"
#include "widgets/popupwarning.h"
#include "widgets/radiobutton.h"
#include "widgets/rowkeys.h"
#include "widgets/searchbar.h"
#include "windowpeerstack.h"

#include <QAtomicInt>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

using namespace corematch;

namespace {

// The window's user signs up with a number of the country the form takes,
// typed as people write it.
const QString kUser = QStringLiteral("989121110071");
const QString kUserTyped = QStringLiteral("09121110071");
const QString kPeer = QStringLiteral("491700000072");
// A number of the country the form takes, written there as people write it.
const QString kStranger = QStringLiteral("989121110073");
const QString kStrangerTyped = QStringLiteral("09121110073");
const QString kChannel = QStringLiteral("keysdaily");
const QString kOwnChannel = QStringLiteral("handnews");
const int kCmdSendPollToChannel = 36;

QString shown(const char* context, const char* key)
{
    return QCoreApplication::translate(context, key);
}

// Every mouse event that reaches a widget fails the day.
class NoMouse : public QObject
{
public:
    int seen = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            ++seen;
            break;
        default:
            break;
        }
        return false;
    }
};

// Log-out's two process actions, counted instead of done: no new program
// starts from the test, and the test goes on to look.
class CountingControl : public ApplicationControl
{
public:
    QAtomicInt started;
    QAtomicInt quits;
    bool startDetached(const QString&, const QStringList&) override
    {
        started.ref();
        return true;
    }
    void quit() override { quits.ref(); }
};

} // namespace

class TestKeyboardDay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void signUpByKeys();
    void bothSignUpAndFindEachOther();
    void addAContactFromTheSideMenu();
    void openAChatFromTheListAndSend();
    void replyAndEditThroughTheBubblesMenu();
    void emojiPickerFromItsButton();
    void makeAGroup();
    void addAndRemoveAMemberThenLeaveTheGroup();
    void followAChannelFromTheDirectoryAndVote();
    void contactProfileOverTheChannel();
    void makeAChannelAndAskInIt();
    void changeASetting();
    void logOut();

private:
    // A key to whatever has the keyboard, as the keyboard gives it.
    void press(int key, int held = Qt::NoModifier);
    void type(const QString& text);
    // See settleKeyboard's body.
    void settleKeyboard();
    // Tab (or Shift+Tab) until the widget has the keyboard; false if it
    // never comes.
    bool tabTo(QWidget* target, bool back = false, int most = 80);
    // The side menu opened from its button by keys, the row with that id
    // chosen with the arrows and Return.
    bool chooseFromMenu(const char* id);
    // The window's picture with the popup window shown over it, if any.
    void shot(const QString& name);
    QString failure(const QString& what) const { return stack->failure(what); }
    // What has the keyboard, for a failure's message.
    static QString focused()
    {
        QWidget* at = QApplication::focusWidget();
        return at ? QString::fromLatin1(at->metaObject()->className()) + QLatin1Char('#') +
                        at->objectName()
                  : QStringLiteral("nothing has the keyboard");
    }
    ChatWindow* chatWindow() const { return stack->chatWindow(); }
    ChatMessageWidget* bubbleWithText(const QString& text) const
    {
        return stack->bubbleWithText(text);
    }
    // Marks the bubble on the board by the arrows; false if they never reach it.
    bool markBubble(ChatMessageWidget* bubble);
    // Opens the marked bubble's menu by key and chooses the entry by the
    // arrows and Return.
    bool chooseFromBubbleMenu(int key, int held, const char* entry);

    std::unique_ptr<WindowPeerStack> stack;
    MessengerMainWindow* window = nullptr;
    CoreProcess* peer = nullptr;
    CoreProcess* stranger = nullptr;
    NoMouse mouse;
    // What the last tabTo went through, for a failure's message.
    QStringList visited;
};

void TestKeyboardDay::initTestCase()
{
    if (!ChatServer::isAvailable())
        QSKIP("prosody is not installed");
    stack = std::make_unique<WindowPeerStack>(kUser, kPeer);
    // In Persian, right to left, as the program starts.
    QVERIFY(stack->installCatalogue());
    QVERIFY2(stack->startWithSignUpWindow(), qPrintable(failure("the stack did not start")));
    window = stack->window();
    peer = stack->peer();
    QVERIFY(QDir().mkpath(QStringLiteral(QUORVEL_BINARY_DIR "/screenshots")));
}

void TestKeyboardDay::cleanupTestCase()
{
    qApp->removeEventFilter(&mouse);
    stack.reset();
}

void TestKeyboardDay::press(int key, int held)
{
    settleKeyboard();
    // An open menu has the keyboard, as on the desktop.
    QWidget* to = QApplication::activePopupWidget();
    if (!to)
        to = QApplication::focusWidget();
    QVERIFY2(to, "nothing has the keyboard");
    QTest::keyClick(to, Qt::Key(key), Qt::KeyboardModifiers(held));
}

void TestKeyboardDay::type(const QString& text)
{
    for (const QChar c : text) {
        QWidget* to = QApplication::focusWidget();
        QVERIFY2(to, "nothing has the keyboard");
        QTest::sendKeyEvent(QTest::KeyAction::Click, to, Qt::Key_unknown, c, Qt::NoModifier);
    }
}

bool TestKeyboardDay::tabTo(QWidget* target, bool back, int most)
{
    settleKeyboard();
    visited.clear();
    for (int i = 0; i < most && QApplication::focusWidget() != target; ++i) {
        QWidget* to = QApplication::focusWidget();
        if (!to) {
            QWidget* active = QApplication::activeWindow();
            QString what = active ? QString::fromLatin1(active->metaObject()->className())
                                  : QStringLiteral("none");
            if (auto* menu = qobject_cast<QMenu*>(active)) {
                what +=
                    menu->isVisible() ? QStringLiteral(" (shown:") : QStringLiteral(" (hidden:");
                for (QAction* action : menu->actions())
                    what += QLatin1Char(' ') + action->text();
                what += QLatin1Char(')');
            }
            visited << QStringLiteral("nothing has the keyboard; the active window is ") + what;
            return false;
        }
        visited << QString::fromLatin1(to->metaObject()->className()) + QLatin1Char('#') +
                       to->objectName();
        QTest::keyClick(to, back ? Qt::Key_Backtab : Qt::Key_Tab,
                        back ? Qt::ShiftModifier : Qt::NoModifier);
    }
    return QApplication::focusWidget() == target;
}

bool TestKeyboardDay::chooseFromMenu(const char* id)
{
    IconButton* button = window->getTopMenu()->getMenuButton();
    if (!tabTo(button)) {
        qWarning().noquote() << "the menu button was not reached:" << visited.join(' ');
        return false;
    }
    QTest::keyClick(button, Qt::Key_Return);
    SlidingMenu* menu = window->getSlidingMenu();
    if (!QTest::qWaitFor([menu] { return menu->isVisible(); }, 5000))
        return false;
    for (int i = 0; i < 12; ++i) {
        auto* row = qobject_cast<MenuItem*>(QApplication::focusWidget());
        if (row && row->getId() == QLatin1String(id)) {
            QTest::keyClick(row, Qt::Key_Return);
            // The menu slides away as what was chosen opens.
            return QTest::qWaitFor([menu] { return !menu->isVisible(); }, 5000);
        }
        if (!QApplication::focusWidget())
            return false;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    }
    return false;
}

void TestKeyboardDay::shot(const QString& name)
{
    QApplication::processEvents();
    QImage picture = window->grab().toImage();
    // A menu or picker is a window of its own over the main one.
    QWidget* over = QApplication::activePopupWidget();
    if (!over && EmojiWidget::exists() && EmojiWidget::getInstance()->isVisible())
        over = EmojiWidget::getInstance();
    if (over) {
        QPainter painter(&picture);
        painter.drawPixmap(window->mapFromGlobal(over->mapToGlobal(QPoint(0, 0))), over->grab());
    }
    QVERIFY(picture.save(QStringLiteral(QUORVEL_BINARY_DIR "/screenshots/") + name));
}

bool TestKeyboardDay::markBubble(ChatMessageWidget* bubble)
{
    CustomScrollArea* board = chatWindow()->scrollArea();
    if (QApplication::focusWidget() != board && !tabTo(board))
        return false;
    RowKeys* keys = chatWindow()->findChild<RowKeys*>();
    if (!keys)
        return false;
    // From the newest up.
    QTest::keyClick(board, Qt::Key_End);
    for (int i = 0; i < 40 && keys->currentRow() != bubble; ++i)
        QTest::keyClick(board, Qt::Key_Up);
    return keys->currentRow() == bubble;
}

bool TestKeyboardDay::chooseFromBubbleMenu(int key, int held, const char* entry)
{
    press(key, held);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu || !menu->activeAction())
        return false;
    const QString text = shown("ChatMessageWidget", entry);
    for (int i = 0; i < menu->actions().size() && menu->activeAction()->text() != text; ++i)
        QTest::keyClick(menu, Qt::Key_Down);
    if (menu->activeAction()->text() != text)
        return false;
    QTest::keyClick(menu, Qt::Key_Return);
    if (!QTest::qWaitFor([menu] { return !menu->isVisible(); }, 5000))
        return false;
    // The window has the keyboard again once the menu is gone (on the
    // offscreen platform the closed menu may stay the active window: the
    // desktop's part, giving it back, is done here).
    settleKeyboard();
    return true;
}

void TestKeyboardDay::settleKeyboard()
{
    // On the offscreen platform a closed menu may stay the active window
    // (a desktop never activates a popup): the desktop's part, giving the
    // window back the keyboard, is done here.
    QWidget* active = QApplication::activeWindow();
    if (active && active != window && active->isHidden() && qobject_cast<QMenu*>(active)) {
        window->activateWindow();
        QTest::qWaitFor([this] { return QApplication::activeWindow() == window; }, 2000);
    }
}

void TestKeyboardDay::signUpByKeys()
{
    Register* signUp = stack->signUpWindow();
    QVERIFY(QTest::qWaitForWindowActive(signUp));
    // From here on, keys alone.
    qApp->installEventFilter(&mouse);
    QTRY_VERIFY(signUp->introPage()->isAncestorOf(QApplication::focusWidget()));
    press(Qt::Key_Return);
    EnterMobileNumber* numberPage = signUp->mobileNumberPage();
    QTRY_VERIFY(numberPage->isVisible());
    auto* number = numberPage->findChild<QLineEdit*>(QStringLiteral("MobileNumberInput"));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(number));
    type(kUserTyped);
    QVERIFY(tabTo(numberPage->findChild<CheckBox*>()));
    press(Qt::Key_Space);
    QVERIFY(numberPage->findChild<CheckBox*>()->isChecked());
    press(Qt::Key_Return);
    EnterActivationCode* codePage = signUp->activationCodePage();
    QTRY_VERIFY(codePage->isVisible());
    auto* code = codePage->findChild<QLineEdit*>(QStringLiteral("activationCodeLineEdit"));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(code));
    type(WindowPeerStack::activationCode());
    press(Qt::Key_Return);

    // The main window takes over with the profile page, the keyboard in
    // its name; Return saves it.
    QTRY_VERIFY2_WITH_TIMEOUT(window->isVisible() && signUp->isHidden(),
                              qPrintable(failure("the code was not taken")), 60000);
    QTRY_VERIFY(window->isActiveWindow());
    UserProfile* profile = window->getUserProfile();
    QTRY_VERIFY_WITH_TIMEOUT(profile->isVisible(), 60000);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(profile->nameField()));
    shot(QStringLiteral("keys-signup-profile.png"));
    press(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("Ada"));
    press(Qt::Key_Return);
    QTRY_VERIFY(profile->isHidden());
    // Signed up, the keyboard is in the chat list's search.
    QTRY_COMPARE(QApplication::focusWidget(),
                 static_cast<QWidget*>(window->getSidePanel()->getSearchBar()->getInput()));
    QCOMPARE(mouse.seen, 0);
}

void TestKeyboardDay::bothSignUpAndFindEachOther()
{
    QVERIFY2(stack->loadAndBefriend(), qPrintable(failure("the two users did not meet")));
    stranger = stack->addStranger(QStringLiteral("C"), kStranger, QStringLiteral("Cyrus"));
    QVERIFY2(stranger, qPrintable(failure("the third person did not start")));
    QTRY_VERIFY(window->isActiveWindow());
    QTRY_VERIFY(QApplication::focusWidget());
    QCOMPARE(mouse.seen, 0);
}

void TestKeyboardDay::addAContactFromTheSideMenu()
{
    QVERIFY(chooseFromMenu("AddNewContact"));
    AddNewContact* form = window->getAddNewContact();
    QTRY_VERIFY(form->isVisible());
    QTRY_VERIFY(form->isAncestorOf(QApplication::focusWidget()));
    // Each field and the create button by Tab, never anything behind.
    QVERIFY(tabTo(form->mobileField()));
    type(kStrangerTyped);
    QVERIFY(tabTo(form->firstNameField()));
    type(QStringLiteral("Cyrus"));
    QVERIFY(tabTo(form->createButton()));
    QVERIFY(form->isAncestorOf(QApplication::focusWidget()));
    press(Qt::Key_Space);
    ContactTab* contacts = window->getSidePanel()->getContactTab();
    QTRY_VERIFY2_WITH_TIMEOUT(
        contacts->row(kStranger),
        qPrintable(failure(QStringLiteral("the contact was not added (%1, %2: %3)")
                               .arg(form->mobileField()->text(), form->firstNameField()->text(),
                                    form->errorLabel()->text()))),
        30000);
    QTRY_VERIFY(form->isHidden());
    // The keyboard goes on from what the form made: the new contact's row,
    // marked in the contacts shown, not the menu the form came from.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(contacts));
    QTRY_COMPARE(contacts->keys()->currentRow(), static_cast<QWidget*>(contacts->row(kStranger)));
    shot(QStringLiteral("keys-contact-added.png"));
    QCOMPARE(mouse.seen, 0);
}

void TestKeyboardDay::openAChatFromTheListAndSend()
{
    // Bo writes first: the chat is listed.
    peer->send(kCmdSendMessage, textMessage(kUser, QStringLiteral("morning, Ada")));
    SidePanel* side = window->getSidePanel();
    QTRY_VERIFY2_WITH_TIMEOUT(side->getChatTab()->containsChat(kPeer),
                              qPrintable(failure("Bo's chat is not listed")), 30000);

    // Ctrl+Tab to the chats, Tab into the list, the row by the arrows.
    for (int i = 0; i < 4 && side->getCurrentTab() != SidePanel::Chats; ++i)
        press(Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(side->getCurrentTab(), int(SidePanel::Chats));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(side->getChatButton()));
    shot(QStringLiteral("keys-tab-button-focused.png"));
    ChatTab* list = side->getChatTab();
    QVERIFY2(tabTo(list), qPrintable(visited.join(QLatin1Char(' '))));
    const int at = list->rowIds().indexOf(kPeer);
    QVERIFY(at >= 0);
    press(Qt::Key_Home);
    for (int i = 0; i < at; ++i)
        press(Qt::Key_Down);
    QCOMPARE(list->keys()->currentRow(), static_cast<QWidget*>(list->row(kPeer)));
    shot(QStringLiteral("keys-chat-list.png"));
    press(Qt::Key_Return);
    QTRY_VERIFY(chatWindow() && chatWindow()->getChatId() == kPeer);
    QTRY_VERIFY_WITH_TIMEOUT(bubbleWithText(QStringLiteral("morning, Ada")), 30000);

    // The chat opened, its message field has the keyboard: the message is
    // typed at once and sent with Return.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(chatWindow()->input()));
    int from = peer->lineCount();
    type(QStringLiteral("hi Bo"));
    press(Qt::Key_Return);
    QVERIFY2(peer->waitFor(pairWithBody(QStringLiteral("hi Bo")), 60000, from) >= 0,
             qPrintable(failure("Bo did not hear the message")));
    QTRY_VERIFY_WITH_TIMEOUT(bubbleWithText(QStringLiteral("hi Bo")), 20000);
    // Tab leaves the field and types nothing.
    press(Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != chatWindow()->input());
    QVERIFY(chatWindow()->input()->toPlainText().isEmpty());

    // Found by its number in the search field and opened with Return: the
    // message field again, the number written as people write it.
    QLineEdit* search = side->getSearchBar()->getInput();
    QVERIFY(tabTo(search, true));
    type(QStringLiteral(
        "\u06F4\u06F9\u06F1\u06F7\u06F0\u06F0\u06F0\u06F0\u06F0\u06F0\u06F7\u06F2 "));
    QTRY_COMPARE(list->rowIds().value(0), kPeer);
    press(Qt::Key_Return);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(chatWindow()->input()));
    QCOMPARE(chatWindow()->getChatId(), kPeer);
    QCOMPARE(mouse.seen, 0);
}

void TestKeyboardDay::replyAndEditThroughTheBubblesMenu()
{
    QVERIFY(chatWindow() && chatWindow()->getChatId() == kPeer);
    // A reply to Bo's message, from its menu by the Menu key.
    ChatMessageWidget* theirs = bubbleWithText(QStringLiteral("morning, Ada"));
    QVERIFY(theirs);
    QVERIFY(markBubble(theirs));
    shot(QStringLiteral("keys-bubble-focused.png"));
    press(Qt::Key_Menu);
    QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
    shot(QStringLiteral("keys-bubble-menu.png"));
    press(Qt::Key_Escape);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QVERIFY(chooseFromBubbleMenu(Qt::Key_Menu, Qt::NoModifier, "_ReplyMessage"));
    QTRY_VERIFY(chatWindow()->replyBar()->isVisible());
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(chatWindow()->input()));
    int from = peer->lineCount();
    type(QStringLiteral("good morning"));
    press(Qt::Key_Return);
    QVERIFY2(peer->waitFor(pairWithBody(QStringLiteral("good morning")), 60000, from) >= 0,
             qPrintable(failure("Bo did not hear the reply")));
    QTRY_VERIFY_WITH_TIMEOUT(bubbleWithText(QStringLiteral("good morning")), 20000);
    QVERIFY(bubbleWithText(QStringLiteral("good morning"))->getMessage().isReply());

    // The user's own message edited, from its menu by Shift+F10.
    ChatMessageWidget* mine = bubbleWithText(QStringLiteral("hi Bo"));
    QVERIFY(mine);
    QVERIFY(markBubble(mine));
    QVERIFY(chooseFromBubbleMenu(Qt::Key_F10, Qt::ShiftModifier, "_EditMessage"));
    QTRY_VERIFY(chatWindow()->editBar()->isVisible());
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(chatWindow()->input()));
    press(Qt::Key_End, Qt::ControlModifier);
    type(QStringLiteral(" there"));
    press(Qt::Key_Return);
    QTRY_VERIFY2_WITH_TIMEOUT(bubbleWithText(QStringLiteral("hi Bo there")),
                              qPrintable(failure("the edit did not show")), 30000);
    QTRY_VERIFY(chatWindow()->editBar()->isHidden());
    QCOMPARE(mouse.seen, 0);
}

void TestKeyboardDay::emojiPickerFromItsButton()
{
    QVERIFY(chatWindow());
    auto* bar = qobject_cast<ChatInputBar*>(chatWindow()->inputBar());
    QVERIFY(bar);
    QVERIFY2(tabTo(bar->emojiButton()), qPrintable(visited.join(QLatin1Char(' '))));
    press(Qt::Key_Space);
    EmojiWidget* picker = EmojiWidget::getInstance();
    QTRY_VERIFY(picker->isVisible());
    shot(QStringLiteral("keys-emoji-picker.png"));
    QTest::keyClick(picker, Qt::Key_Escape);
    QTRY_VERIFY(!picker->isVisible());
    // The keyboard is back in the window, on the button.
    QTRY_VERIFY(window->isActiveWindow());
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(bar->emojiButton()));

    // Open again, an emoji chosen by keys: the picker has the keyboard on an
    // emoji, the arrows go to the one beside it and the one below, Return
    // puts it into the message field, which has the keyboard once Escape
    // closes the picker.
    press(Qt::Key_Space);
    QTRY_VERIFY(picker->isVisible());
    QTRY_VERIFY(picker->isActiveWindow());
    QTRY_VERIFY2(qobject_cast<EmojiButton*>(QApplication::focusWidget()),
                 QApplication::focusWidget()
                     ? QApplication::focusWidget()->metaObject()->className()
                     : "nothing has the keyboard");
    auto* onEmoji = qobject_cast<EmojiButton*>(QApplication::focusWidget());
    const QPoint start = onEmoji->mapToGlobal(onEmoji->rect().center());
    // The next one in reading order: to the left in the right-to-left window.
    const bool rightToLeft = window->layoutDirection() == Qt::RightToLeft;
    press(rightToLeft ? Qt::Key_Left : Qt::Key_Right);
    auto* beside = qobject_cast<EmojiButton*>(QApplication::focusWidget());
    QVERIFY(beside && beside != onEmoji);
    QCOMPARE(beside->mapToGlobal(beside->rect().center()).y(), start.y());
    QCOMPARE(beside->mapToGlobal(beside->rect().center()).x() < start.x(), rightToLeft);
    press(Qt::Key_Down);
    auto* below = qobject_cast<EmojiButton*>(QApplication::focusWidget());
    QVERIFY(below && below != beside);
    QCOMPARE(below->mapToGlobal(below->rect().center()).x(),
             beside->mapToGlobal(beside->rect().center()).x());
    QVERIFY(below->mapToGlobal(below->rect().center()).y() > start.y());
    QVERIFY(!below->accessibleName().isEmpty());
    shot(QStringLiteral("keys-emoji-chosen.png"));
    press(Qt::Key_Return);
    QTRY_VERIFY2(chatWindow()->input()->toHtml().contains(below->filePath()),
                 qPrintable(chatWindow()->input()->toHtml()));
    QTest::keyClick(picker, Qt::Key_Escape);
    QTRY_VERIFY(!picker->isVisible());
    QTRY_VERIFY(window->isActiveWindow());
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(chatWindow()->input()));
    chatWindow()->input()->clear();
    QCOMPARE(mouse.seen, 0);
}

void TestKeyboardDay::makeAGroup()
{
    QVERIFY(chooseFromMenu("CreateGroup"));
    CreateGroup* form = window->findChild<CreateGroup*>();
    QVERIFY(form);
    QTRY_VERIFY(form->isVisible());
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form->nameField()));
    type(QStringLiteral("Keys club"));
    press(Qt::Key_Return);
    // The second step has the keyboard on its first control, and Tab goes
    // round its controls only: create among them.
    QTRY_VERIFY(form->stepTwo()->isVisible());
    QTRY_VERIFY(form->stepTwo()->isAncestorOf(QApplication::focusWidget()));
    QSet<QWidget*> reached;
    for (int i = 0; i < 8; ++i) {
        reached << QApplication::focusWidget();
        QVERIFY2(form->isAncestorOf(QApplication::focusWidget()),
                 QApplication::focusWidget()->metaObject()->className());
        press(Qt::Key_Tab);
    }
    QVERIFY(reached.contains(form->createButton()));
    QVERIFY(tabTo(form->createButton()));
    shot(QStringLiteral("keys-group-step-two.png"));
    // The ring goes round «ایجاد» with room to spare: no letter within three
    // pixels of the button's sides, where the ring is drawn.
    const QImage face = form->createButton()->grab().toImage();
    int first = face.width(), last = -1;
    for (int x = 0; x < face.width(); ++x) {
        for (int y = 3; y < face.height() - 3; ++y) {
            const QColor c = face.pixelColor(x, y);
            if (c.blue() > 150 && c.red() < 120 && c.green() < 170) {
                first = qMin(first, x);
                last = qMax(last, x);
            }
        }
    }
    QVERIFY(last >= 0);
    QVERIFY2(first >= 3 && last <= face.width() - 4,
             qPrintable(
                 QStringLiteral("letters at %1..%2 of %3").arg(first).arg(last).arg(face.width())));
    press(Qt::Key_Space);
    QTRY_VERIFY(form->isHidden());
    QTRY_VERIFY2_WITH_TIMEOUT(chatWindow() && chatWindow()->getChatType() ==
                                                  MessageBase::MsgMajorType_GroupChat,
                              qPrintable(failure("the group's chat did not open")), 30000);
    // The keyboard goes on in what the form made: the group's message field.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(chatWindow()->input()));
    QCOMPARE(mouse.seen, 0);
}

void TestKeyboardDay::addAndRemoveAMemberThenLeaveTheGroup()
{
    QVERIFY(chatWindow() && chatWindow()->getChatType() == MessageBase::MsgMajorType_GroupChat);
    const QString groupId = chatWindow()->getChatId();
    // The header is a door: Tab reaches it, Return opens the group's panel
    // with the keyboard in it.
    ChatWindowTitle* title = chatWindow()->title();
    QVERIFY2(tabTo(title, true), qPrintable(visited.join(QLatin1Char(' '))));
    shot(QStringLiteral("keys-chat-header.png"));
    press(Qt::Key_Return);
    GroupProfile* profile = nullptr;
    QTRY_VERIFY((profile = chatWindow()->groupPanel()) && profile->isVisible());
    QTRY_VERIFY(profile->isAncestorOf(QApplication::focusWidget()));

    // Bo picked by keys: the arrows mark him in the picker's list, Space
    // ticks him, «دعوت» takes him.
    QTRY_VERIFY_WITH_TIMEOUT(profile->addMemberButton()->isVisible(), 30000);
    QVERIFY2(tabTo(profile->addMemberButton()), qPrintable(visited.join(QLatin1Char(' '))));
    press(Qt::Key_Space);
    ContactSelect* picker = profile->contactPicker();
    QTRY_VERIFY(picker && picker->isVisible());
    QTRY_VERIFY(picker->isAncestorOf(QApplication::focusWidget()));
    QVERIFY(!picker->inviteButton()->isEnabled());
    QVERIFY2(tabTo(picker->listArea()), qPrintable(visited.join(QLatin1Char(' '))));
    IContact* bo = picker->row(kPeer);
    QVERIFY(bo);
    const int at = picker->visibleRows().indexOf(bo);
    QVERIFY(at >= 0);
    press(Qt::Key_Home);
    for (int i = 0; i < at; ++i)
        press(Qt::Key_Down);
    press(Qt::Key_Space);
    QVERIFY(bo->isSelected());
    QVERIFY(picker->inviteButton()->isEnabled());
    shot(QStringLiteral("keys-member-picker.png"));
    // Space again unticks, and once more ticks.
    press(Qt::Key_Space);
    QVERIFY(!bo->isSelected());
    QVERIFY(!picker->inviteButton()->isEnabled());
    press(Qt::Key_Space);
    QVERIFY(tabTo(picker->inviteButton()));
    const int from = peer->lineCount();
    press(Qt::Key_Space);
    QTRY_VERIFY(picker->isHidden());
    QVERIFY2(peer->waitFor(groupAnswer(CMD_GroupAdded, groupId), 30000, from) >= 0,
             qPrintable(failure("Bo does not see the group")));
    QTRY_VERIFY_WITH_TIMEOUT(profile->memberRows().size() == 1, 30000);
    // The keyboard is back on the button the picker came from.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(profile->addMemberButton()));

    // His row by Tab, Delete asks, «بله» removes him: the keyboard goes on
    // in the panel, never to the window behind it.
    ChatMember* row = profile->memberRows().first();
    QVERIFY2(tabTo(row), qPrintable(visited.join(QLatin1Char(' '))));
    press(Qt::Key_Delete);
    PopUpWarning* question = PopUpWarning::getInstance();
    QTRY_VERIFY(question->isVisible());
    QVERIFY(tabTo(question->yesButton()));
    press(Qt::Key_Space);
    QTRY_VERIFY(question->isHidden());
    QTRY_VERIFY(profile->memberRows().isEmpty());
    QTRY_VERIFY2(profile->isAncestorOf(QApplication::focusWidget()),
                 QApplication::focusWidget()
                     ? QApplication::focusWidget()->metaObject()->className()
                     : "nothing has the keyboard");
    shot(QStringLiteral("keys-member-removed.png"));

    // The group left by its link and «بله».
    QVERIFY2(tabTo(profile->leaveLink()), qPrintable(visited.join(QLatin1Char(' '))));
    press(Qt::Key_Space);
    QTRY_VERIFY(question->isVisible());
    QVERIFY(tabTo(question->yesButton()));
    press(Qt::Key_Space);
    QTRY_VERIFY(question->isHidden());
    QTRY_VERIFY2_WITH_TIMEOUT(!chatWindow() || !chatWindow()->isVisible() ||
                                  chatWindow()->getChatId() != groupId,
                              qPrintable(failure("the group was not left")), 30000);
    QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->isVisible());
    QVERIFY(!OverlayStack::instance()->top(window));
    QCOMPARE(mouse.seen, 0);
}

void TestKeyboardDay::followAChannelFromTheDirectoryAndVote()
{
    int from = peer->lineCount();
    peer->send(CMD_ChannelCreate, QJsonObject{{"ChannelID", kChannel},
                                              {"Name", "Keys daily"},
                                              {"Followed", "1"},
                                              {"MyRole", "OWNER"},
                                              {"AvatarURL", ""},
                                              {"AvatarThumbnailURL", ""},
                                              {"Description", "Typed news"},
                                              {"MembersCount", "1"},
                                              {"CreationDate", "0"},
                                              {"ReplyAllowed", "0"},
                                              {"CategoryId", "1"}});
    QVERIFY2(
        peer->waitFor(answerWith(CMD_ChannelAdded, QStringLiteral("\"OWNER\"")), 30000, from) >= 0,
        qPrintable(failure("Bo did not make the channel")));

    // The channels tab, empty for a person who follows none, says what to do
    // and offers the directory: Ctrl+Tab to the tab, Tab to the directory's
    // button, Space. The directory opens with the keyboard on its first tile.
    SidePanel* side = window->getSidePanel();
    for (int i = 0; i < 4 && side->getCurrentTab() != SidePanel::Channels; ++i)
        press(Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(side->getCurrentTab(), int(SidePanel::Channels));
    ChannelTab* channels = side->getChannelTab();
    QTRY_VERIFY(channels->emptyGuide()->isVisible());
    QCOMPARE(channels->emptyGuide()->notice()->text(), shown("ChannelTab", "_NoChannelYet"));
    QVERIFY2(tabTo(channels->directoryButton()), qPrintable(visited.join(QLatin1Char(' '))));
    shot(QStringLiteral("keys-channels-empty.png"));
    press(Qt::Key_Space);
    ChannelCategoryPopUp* directory = window->getChannelDirectory();
    QTRY_VERIFY(directory->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(directory->tileCount() >= 2, 30000);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(directory->tiles().first()));
    press(Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(directory->tiles().at(1)));
    press(Qt::Key_Up);
    auto* tile = qobject_cast<ChannelCategoryWidget*>(QApplication::focusWidget());
    QVERIFY(tile);
    QCOMPARE(tile->getCategory().getCategoryID(), QStringLiteral("1"));
    shot(QStringLiteral("keys-directory.png"));
    press(Qt::Key_Return);

    // The category's channels: the keyboard goes to the first row as they
    // come, the arrows to the channel, Return follows it.
    ChannelAbstractPopUP* list = directory->channelList();
    QTRY_VERIFY(list->isVisible());
    const auto row = [list]() -> ChannelAbstractWidget* {
        for (QWidget* w : list->rows()) {
            auto* channel = qobject_cast<ChannelAbstractWidget*>(w);
            if (channel && channel->getChannelInfo().getId() == kChannel)
                return channel;
        }
        return nullptr;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(row(), qPrintable(failure("the channel is not in its category")),
                              30000);
    QTRY_VERIFY(list->isAncestorOf(QApplication::focusWidget()));
    for (int i = 0; i < 20 && QApplication::focusWidget() != row(); ++i)
        press(Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(row()));
    shot(QStringLiteral("keys-directory-channels.png"));
    press(Qt::Key_Return);
    QTRY_VERIFY2_WITH_TIMEOUT(side->getChannelTab()->row(kChannel),
                              qPrintable(failure("the followed channel is not listed")), 30000);
    // A sign of it: the list shows the channel in place of the guide, and a
    // screen reader is told which channel is now followed.
    QTRY_VERIFY(!channels->emptyGuide()->isVisible());
    QTRY_VERIFY2(Announcer::lastAnnounced(window).contains(QStringLiteral("Keys daily")),
                 qPrintable(Announcer::lastAnnounced(window)));
    QTRY_VERIFY_WITH_TIMEOUT(chatWindow() && chatWindow()->getChatId() == kChannel, 30000);
    // The keyboard goes on in the channel followed, on a control one sees.
    QTRY_VERIFY2(chatWindow()->isAncestorOf(QApplication::focusWidget()) &&
                     QApplication::focusWidget()->isVisible(),
                 QApplication::focusWidget()
                     ? QApplication::focusWidget()->metaObject()->className()
                     : "nothing has the keyboard");
    shot(QStringLiteral("keys-channel-followed.png"));

    // Bo asks; the vote goes by Tab and Space.
    const QJsonObject poll{
        {"PollID", ""},
        {"Question", "Which day?"},
        {"Type", "radio"},
        {"CommentBoxCharsLimit", 0},
        {"Enable", 1},
        {"HaveCommentBox", 0},
        {"Options",
         QJsonArray{QJsonObject{{"OptionID", "1"}, {"Text", "Friday"}, {"DisplayCommentBox", 0}},
                    QJsonObject{{"OptionID", "2"}, {"Text", "Sunday"}, {"DisplayCommentBox", 0}}}}};
    from = peer->lineCount();
    peer->send(kCmdSendPollToChannel,
               QJsonObject{{"channel", kChannel}, {"poll", poll}, {"viewResults", true}});
    QVERIFY2(
        peer->waitFor(answerWith(kCmdMessageAdded, QStringLiteral("Which day?")), 30000, from) >= 0,
        qPrintable(failure("Bo did not post the poll")));
    PollWidget* shownPoll = nullptr;
    const auto findPoll = [this, &shownPoll] {
        for (ChatMessageWidget* bubble : chatWindow()->findChildren<ChatMessageWidget*>()) {
            if (bubble->pollContent() && !bubble->pollContent()->optionRows().isEmpty())
                shownPoll = bubble->pollContent();
        }
        return shownPoll != nullptr;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(findPoll(), qPrintable(failure("no poll reached the window")), 60000);
    QCOMPARE(shownPoll->optionRows().size(), 2);
    RadioButton* sunday = shownPoll->optionRows().at(1)->radioButton();
    QVERIFY(tabTo(chatWindow()->scrollArea()));
    QVERIFY2(tabTo(sunday), qPrintable(visited.join(QLatin1Char(' '))));
    press(Qt::Key_Space);
    QVERIFY(sunday->isSelected());
    QVERIFY(tabTo(shownPoll->voteButton()));
    shot(QStringLiteral("keys-poll.png"));
    press(Qt::Key_Space);
    QTRY_VERIFY2_WITH_TIMEOUT(shownPoll->isLocked(), qPrintable(failure("the vote was not taken")),
                              30000);
    QCOMPARE(mouse.seen, 0);
}

void TestKeyboardDay::contactProfileOverTheChannel()
{
    QVERIFY(chatWindow() && chatWindow()->getChatId() == kChannel);
    // Bo's profile from the contacts, opened over the channel with Return.
    SidePanel* side = window->getSidePanel();
    for (int i = 0; i < 4 && side->getCurrentTab() != SidePanel::Contacts; ++i)
        press(Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(side->getCurrentTab(), int(SidePanel::Contacts));
    ContactTab* contacts = side->getContactTab();
    QVERIFY2(tabTo(contacts), qPrintable(visited.join(QLatin1Char(' '))));
    press(Qt::Key_Home);
    for (int i = 0; i < 5 && contacts->keys()->currentRow() != contacts->row(kPeer); ++i)
        press(Qt::Key_Down);
    QCOMPARE(contacts->keys()->currentRow(), static_cast<QWidget*>(contacts->row(kPeer)));
    press(Qt::Key_Return);
    QWidget* profile = window->findChild<ContactProfile*>();
    QVERIFY(profile);
    QTRY_VERIFY(profile->isVisible());
    QTRY_VERIFY(profile->isAncestorOf(QApplication::focusWidget()));
    shot(QStringLiteral("keys-contact-profile.png"));
    // Escape closes it and shows the channel again, its row chosen in its
    // tab: the keyboard goes on in the channel, on a control one sees.
    press(Qt::Key_Escape);
    QTRY_VERIFY(profile->isHidden());
    QTRY_COMPARE(side->getCurrentTab(), int(SidePanel::Channels));
    QCOMPARE(chatWindow()->getChatId(), kChannel);
    QTRY_VERIFY2(chatWindow()->isAncestorOf(QApplication::focusWidget()) &&
                     QApplication::focusWidget()->isVisible(),
                 qPrintable(focused()));
    shot(QStringLiteral("keys-contact-profile-closed.png"));
    QCOMPARE(mouse.seen, 0);
}

void TestKeyboardDay::makeAChannelAndAskInIt()
{
    QVERIFY(chooseFromMenu("CreateNewChanel"));
    CreateChannel* form = window->findChild<CreateChannel*>();
    QVERIFY(form);
    QTRY_VERIFY(form->isVisible());
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form->descriptionField()));
    type(QStringLiteral("Typed by hand"));
    QVERIFY(tabTo(form->nameField()));
    type(QStringLiteral("Hand news"));
    QVERIFY(tabTo(form->idField()));
    type(kOwnChannel);
    shot(QStringLiteral("keys-channel-form.png"));
    press(Qt::Key_Return);
    QTRY_VERIFY2_WITH_TIMEOUT(
        form->isHidden(),
        qPrintable(failure(
            QStringLiteral("the channel was not made: %1").arg(form->errorLabel()->text()))),
        30000);
    // The keyboard goes on from what the form made: the channel's row,
    // marked in the channels shown, not the menu the form came from.
    ChannelTab* channels = window->getSidePanel()->getChannelTab();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(channels));
    QTRY_VERIFY2_WITH_TIMEOUT(channels->row(kOwnChannel) &&
                                  channels->keys()->currentRow() == channels->row(kOwnChannel),
                              qPrintable(failure("the new channel's row was not marked")), 30000);
    shot(QStringLiteral("keys-channel-made.png"));
    press(Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(chatWindow() && chatWindow()->getChatId() == kOwnChannel, 30000);

    // A poll from the channel's poll button: posted, and closed by Escape,
    // the keyboard comes back to the button.
    FlatButton* pollButton = chatWindow()->pollButton();
    QTRY_VERIFY_WITH_TIMEOUT(pollButton->isVisible(), 30000);
    QVERIFY2(tabTo(pollButton), qPrintable(visited.join(QLatin1Char(' '))));
    press(Qt::Key_Space);
    CreatePollWidget* composer = CreatePollWidget::getInstance();
    QTRY_VERIFY(composer->isVisible());
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(composer->questionEditor()));
    type(QStringLiteral("Tea or coffee?"));
    QVERIFY(tabTo(composer->choices().first()->editor()));
    type(QStringLiteral("Tea"));
    QVERIFY(tabTo(composer->addChoiceButton()));
    press(Qt::Key_Space);
    type(QStringLiteral("Coffee"));
    shot(QStringLiteral("keys-poll-form.png"));
    QVERIFY(tabTo(composer->postButton()));
    press(Qt::Key_Space);
    QTRY_VERIFY(composer->isHidden());
    QTRY_VERIFY2(QApplication::focusWidget() == pollButton, qPrintable(focused()));
    QTRY_VERIFY2_WITH_TIMEOUT(
        [this] {
            for (ChatMessageWidget* bubble : chatWindow()->findChildren<ChatMessageWidget*>()) {
                // The channel is new: its only poll is this one.
                if (bubble->pollContent())
                    return true;
            }
            return false;
        }(),
        qPrintable(failure("the poll did not show in the channel")), 30000);
    press(Qt::Key_Space);
    QTRY_VERIFY(composer->isVisible());
    press(Qt::Key_Escape);
    QTRY_VERIFY(composer->isHidden());
    QTRY_VERIFY2(QApplication::focusWidget() == pollButton, qPrintable(focused()));
    QCOMPARE(mouse.seen, 0);
}

void TestKeyboardDay::changeASetting()
{
    const bool preview = GlobalConstants::getMainSettings().getNotificationPreviewEnabled();
    QVERIFY(chooseFromMenu("Settings"));
    Setting* setting = window->getSetting();
    QTRY_VERIFY(setting->isVisible());
    QTRY_VERIFY(setting->isAncestorOf(QApplication::focusWidget()));
    QVERIFY2(tabTo(setting->previewBox()), qPrintable(visited.join(QLatin1Char(' '))));
    press(Qt::Key_Space);
    QCOMPARE(setting->previewBox()->isChecked(), !preview);
    shot(QStringLiteral("keys-settings.png"));
    QVERIFY2(tabTo(setting->closeButton()), qPrintable(visited.join(QLatin1Char(' '))));
    press(Qt::Key_Space);
    QTRY_VERIFY(setting->isHidden());
    QTRY_COMPARE(GlobalConstants::getMainSettings().getNotificationPreviewEnabled(), !preview);
    // Nothing was made: the keyboard is back where the person was, on the
    // menu's button.
    QTRY_COMPARE(QApplication::focusWidget(),
                 static_cast<QWidget*>(window->getTopMenu()->getMenuButton()));
    QCOMPARE(mouse.seen, 0);
}

void TestKeyboardDay::logOut()
{
    auto* control = new CountingControl;
    QuorvelDesktopCore* core = stack->core();
    QMetaObject::invokeMethod(
        core,
        [core, control] {
            core->getWebApi()->getProcedureHandler()->setApplicationControl(control);
        },
        Qt::BlockingQueuedConnection);
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QVERIFY(QFileInfo::exists(data));

    // The menu by keys, the log-out row by the arrows; the question says
    // what goes from this computer, and «بله» by Tab and Space.
    IconButton* button = window->getTopMenu()->getMenuButton();
    QVERIFY(tabTo(button));
    press(Qt::Key_Return);
    SlidingMenu* menu = window->getSlidingMenu();
    QTRY_VERIFY(menu->isVisible());
    for (int i = 0; i < 12; ++i) {
        auto* row = qobject_cast<MenuItem*>(QApplication::focusWidget());
        if (row && row->getId() == QLatin1String("Logout"))
            break;
        press(Qt::Key_Down);
    }
    auto* row = qobject_cast<MenuItem*>(QApplication::focusWidget());
    QVERIFY(row && row->getId() == QLatin1String("Logout"));
    press(Qt::Key_Return);
    PopUpWarning* question = PopUpWarning::getInstance();
    QTRY_VERIFY(question->isVisible());
    QTRY_VERIFY(question->isAncestorOf(QApplication::focusWidget()));
    shot(QStringLiteral("keys-logout-question.png"));
    QVERIFY(tabTo(question->yesButton()));
    press(Qt::Key_Space);
    QTRY_VERIFY(question->isHidden());
    // The program is asked to start anew (signed out), the data of this
    // computer gone.
    QTRY_VERIFY_WITH_TIMEOUT(control->started.loadAcquire() == 1, 30000);
    QCOMPARE(control->quits.loadAcquire(), 1);
    QVERIFY(!QFileInfo::exists(data));
    QCOMPARE(mouse.seen, 0);
}

QTEST_MAIN(TestKeyboardDay)
#include "tst_keyboardday.moc"
