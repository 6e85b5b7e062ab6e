// The program as a screen reader reads it: over the accessibility bus of a
// desktop of its own, from another process (a pyatspi script), while the real
// window runs. The sign-up page's terms box is a check box whose checked state
// follows clicks; with a real core chatting with a peer on the local service,
// every button, box, field and picture of the chat window (a delivered and a
// seen tick among them), of its reply and edit bars, the person's profile, the
// emoji picker, a group's window with its profile and member picker, and the
// owner's channel window with its poll form and panel has a name, and the top
// bar's logo is a picture, not a button. Everything is opened as a person
// opens it, with the mouse and the keys; what is unnamed is printed.
#include "chat/chatinputbar.h"
#include "chat/chatmessagewidget.h"
#include "chat/chatwidget.h"
#include "chat/chatwindow.h"
#include "chat/chatwindowtitle.h"
#include "chat/content/emojibutton.h"
#include "chat/content/emojibuttonspanel.h"
#include "chat/content/emojiwidget.h"
#include "chat/customtextedit.h"
#include "chat/editmessagewidget.h"
#include "chat/poll/createpollwidget.h"
#include "chat/poll/pollchoicewidget.h"
#include "chat/poll/pollresultwidget.h"
#include "chat/poll/pollwidget.h"
#include "chat/replymessagewidget.h"
#include "chatserver.h"
#include "corematches.h"
#include "screens/addnewcontact.h"
#include "screens/channelcategorypopup.h"
#include "screens/channelprofileadmin.h"
#include "screens/contactprofile.h"
#include "screens/createchannel.h"
#include "screens/creategroup.h"
#include "screens/groupprofile.h"
#include "shell/channeltab.h"
#include "shell/chattab.h"
#include "shell/connectionstatuswidget.h"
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
#include "widgets/catalogues.h"
#include "widgets/checkbox.h"
#include "widgets/contactselect.h"
#include "widgets/customlineedit.h"
#include "widgets/emptylistguide.h"
#include "widgets/flatbutton.h"
#include "widgets/iconbutton.h"
#include "widgets/iconbuttonunreadcount.h"
#include "widgets/icontact.h"
#include "widgets/label.h"
#include "widgets/overlaystack.h"
#include "widgets/popupmanager.h"
#include "widgets/popupwarning.h"
#include "windowpeerstack.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QPropertyAnimation>
#include <QtTest>

#include <memory>

using namespace corematch;

namespace {

const QString kUser = QStringLiteral("491700000091");
const QString kPeer = QStringLiteral("491700000092");
const QString kChannel = QStringLiteral("readaloud");

// One node of the tree as the script read it.
struct Node
{
    QString path;
    QString role;
    QString name;
    QStringList states;
    QRect rect;
};

// The roles of what a person acts on or is told by a picture: each needs a
// name to be read at all.
bool needsName(const Node& node)
{
    static const QStringList roles{QStringLiteral("push button"),
                                   QStringLiteral("toggle button"),
                                   QStringLiteral("check box"),
                                   QStringLiteral("radio button"),
                                   QStringLiteral("image"),
                                   QStringLiteral("menu item"),
                                   QStringLiteral("page tab"),
                                   QStringLiteral("combo box"),
                                   QStringLiteral("spin button"),
                                   QStringLiteral("slider"),
                                   QStringLiteral("link"),
                                   QStringLiteral("check menu item"),
                                   QStringLiteral("radio menu item"),
                                   QStringLiteral("list"),
                                   QStringLiteral("list item"),
                                   QStringLiteral("menu"),
                                   QStringLiteral("page tab list")};
    if (roles.contains(node.role))
        return true;
    // Fields to type into.
    return node.states.contains(QStringLiteral("editable"));
}

QString describe(const Node& node)
{
    // One pass: a name with "%" in it stays as it is.
    return QStringLiteral("%1 \"%2\" at (%3,%4) %5x%6, path %7 [%8]")
        .arg(node.role, node.name, QString::number(node.rect.x()), QString::number(node.rect.y()),
             QString::number(node.rect.width()), QString::number(node.rect.height()), node.path,
             node.states.join(QLatin1Char(',')));
}

// Where the widget is on the screen, as the tree gives places.
QRect onScreen(const QWidget* widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

void click(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

QString shown(const char* context, const char* key)
{
    return QCoreApplication::translate(context, key);
}

// What a screen reader hears from the program, as a pyatspi script heard it.
class Listener
{
public:
    ~Listener()
    {
        script.closeWriteChannel();
        if (!script.waitForFinished(5000)) {
            script.kill();
            script.waitForFinished(5000);
        }
    }

    bool start()
    {
        script.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(ATSPI_EVENTS_SCRIPT),
                      QString::number(QCoreApplication::applicationPid())});
        return QTest::qWaitFor(
                   [this] {
                       take();
                       return ready || script.state() == QProcess::NotRunning;
                   },
                   60000) &&
               ready;
    }

    // Waits for an event whose source has that role and whose name holds
    // the words (and, given a type, is of a type that starts so); false
    // when none came in time.
    bool heard(const QString& role, const QString& words, int timeout = 30000,
               const QString& type = QString())
    {
        return QTest::qWaitFor(
            [&] {
                take();
                for (const QJsonObject& event : qAsConst(events)) {
                    if (event.value(QLatin1String("role")).toString() == role &&
                        event.value(QLatin1String("name")).toString().contains(words) &&
                        event.value(QLatin1String("type")).toString().startsWith(type))
                        return true;
                }
                return false;
            },
            timeout);
    }

    // Waits for the keyboard to be told on a node of that role whose name
    // holds the words, the node saying it is focused.
    bool heardFocus(const QString& role, const QString& words, int timeout = 30000)
    {
        return QTest::qWaitFor(
            [&] {
                take();
                for (const QJsonObject& event : qAsConst(events)) {
                    const QString type = event.value(QLatin1String("type")).toString();
                    const bool focus = type.startsWith(QLatin1String("focus")) ||
                                       (type == QLatin1String("object:state-changed:focused") &&
                                        event.value(QLatin1String("detail")).toInt() == 1);
                    if (focus && event.value(QLatin1String("role")).toString() == role &&
                        event.value(QLatin1String("name")).toString().contains(words) &&
                        event.value(QLatin1String("states"))
                            .toArray()
                            .contains(QLatin1String("focused")))
                        return true;
                }
                return false;
            },
            timeout);
    }

    // The texts told typed into or taken out of fields (types that start
    // so), in the order heard.
    QStringList texts(const QString& type)
    {
        take();
        QStringList out;
        for (const QJsonObject& event : qAsConst(events)) {
            if (event.value(QLatin1String("type")).toString().startsWith(type))
                out << event.value(QLatin1String("data")).toString();
        }
        return out;
    }

    // The focus events heard, for a failure's message.
    QString focusEvents()
    {
        take();
        QStringList lines;
        for (const QJsonObject& event : qAsConst(events)) {
            if (event.value(QLatin1String("type")).toString().contains(QLatin1String("focus")))
                lines << QString::fromUtf8(QJsonDocument(event).toJson(QJsonDocument::Compact));
        }
        return lines.mid(qMax(0, lines.size() - 8)).join(QLatin1Char('\n'));
    }

    QString all()
    {
        take();
        // The alerts heard, the last first (a failure's message is short).
        QStringList lines;
        for (const QJsonObject& event : qAsConst(events)) {
            if (event.value(QLatin1String("role")).toString() == QLatin1String("alert"))
                lines.prepend(
                    QString::fromUtf8(QJsonDocument(event).toJson(QJsonDocument::Compact)));
        }
        qWarning().noquote() << "alerts heard:\n" + lines.join(QLatin1Char('\n'));
        return QStringLiteral("%1 events, %2 alerts; ").arg(events.size()).arg(lines.size()) +
               lines.mid(0, 3).join(QLatin1Char('\n')) +
               QString::fromUtf8(script.readAllStandardError());
    }

private:
    void take()
    {
        while (script.canReadLine()) {
            const QJsonObject o = QJsonDocument::fromJson(script.readLine()).object();
            if (o.value(QLatin1String("ready")).toBool())
                ready = true;
            else if (!o.isEmpty())
                events << o;
        }
    }

    QProcess script;
    QList<QJsonObject> events;
    bool ready = false;
};

} // namespace

// Fails the test function with what is unnamed in the widget's area.
#define EXPECT_NAMED(widget, what)                                                                 \
    do {                                                                                           \
        expectNamed(widget, QStringLiteral(what));                                                 \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (false)

class TestScreenReader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void termsBoxIsACheckBoxThatFollowsClicks();
    void bothSignUpAndFindEachOther();
    void chatWindowWithItsTicksIsNamed();
    void replyAndEditBarsAreNamed_data();
    void replyAndEditBarsAreNamed();
    void profileAndEmojiPickerAreNamed();
    void emojiTypedIsHeardAsItsCharacters();
    void markedRowIsFocused();
    void markedBubbleIsFocusedAndItsMenuOpensByKeys();
    void bubbleMenuIsInTheTree();
    void coveredScreensLeaveTheTree();
    void groupChatAndItsPanelsAreNamed();
    void emptyChannelsTabSaysWhatToDo();
    void pollFormIsNamed();
    void followerRemovedByKeysIsHeard();
    void pollAndItsChartAreRead();
    void everyScreenReads();
    void changesAreTold();
    void rolesAndStatesAreTold();

private:
    // The program's tree as the script reads it now; empty, with the
    // reason in `error`, when it could not be read.
    QList<Node> readTree(QString* error);
    // The tree, or a failed check with the script's reason.
    bool read(QList<Node>* nodes);
    // The nodes that lie inside the area.
    static QList<Node> within(const QList<Node>& nodes, const QRect& area);
    // The nodes in the area a person acts on that have no name, described.
    static QStringList unnamed(const QList<Node>& nodes, const QRect& area);
    void shot(QWidget* widget, const QString& name);
    // Reads the tree and fails with what is unnamed in the widget's area.
    void expectNamed(QWidget* widget, const QString& what);
    ChatWindow* chatWindow() const { return stack->chatWindow(); }
    bool chooseFromMenu(const char* id);
    // Reads the whole tree as the screen stands and adds to faults what a
    // screen reader could not use: a control without a name, a filler the
    // keyboard stops on (a button, list or row that does not say so), a
    // group of page tabs none of which is selected.
    void readScreen(const QString& what, QStringList* faults);
    // Opens the chat with the peer from its row.
    void openPeerChat();
    // Tab (or Shift+Tab) until the widget has the keyboard, each key
    // waited for as the accessibility bridge lets it through; false when
    // it does not come within the number of keys.
    bool tabTo(QWidget* target, bool back = false, int most = 40);
    // A key to what has the keyboard, and a wait for it to be handled.
    void press(int key);

    std::unique_ptr<WindowPeerStack> stack;
    MessengerMainWindow* window = nullptr;
    CoreProcess* peer = nullptr;
    const QString peerText = QStringLiteral("are you reading this?");
};

void TestScreenReader::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") ||
        qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        QSKIP("not on a desktop with an accessibility bus (run through atspisession.sh)");
    if (!ChatServer::isAvailable())
        QSKIP("prosody is not installed");
    // In Persian, right to left, as the program starts.
    QVERIFY(Catalogues::install());
    QVERIFY(QDir().mkpath(QStringLiteral(QUORVEL_BINARY_DIR "/screenshots")));
}

void TestScreenReader::cleanupTestCase()
{
    stack.reset();
    Catalogues::uninstall();
}

QList<Node> TestScreenReader::readTree(QString* error)
{
    QProcess script;
    script.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral(ATSPI_TREE_SCRIPT), QString::number(QCoreApplication::applicationPid())});
    // The script asks this program over the bus: the event loop has to run
    // for the answers to go out.
    if (!QTest::qWaitFor([&script] { return script.state() == QProcess::NotRunning; }, 120000)) {
        script.kill();
        script.waitForFinished(5000);
        *error = QStringLiteral("the script did not finish within two minutes");
        return {};
    }
    const QByteArray err = script.readAllStandardError();
    QList<Node> nodes;
    bool ended = false;
    for (const QByteArray& line : script.readAllStandardOutput().split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.contains(QLatin1String("error"))) {
            *error = o.value(QLatin1String("error")).toString();
            return {};
        }
        if (o.contains(QLatin1String("end"))) {
            ended = true;
            continue;
        }
        Node node;
        node.path = o.value(QLatin1String("path")).toString();
        node.role = o.value(QLatin1String("role")).toString();
        node.name = o.value(QLatin1String("name")).toString();
        for (const QJsonValue& state : o.value(QLatin1String("states")).toArray())
            node.states << state.toString();
        node.rect = QRect(o.value(QLatin1String("x")).toInt(), o.value(QLatin1String("y")).toInt(),
                          o.value(QLatin1String("w")).toInt(), o.value(QLatin1String("h")).toInt());
        nodes << node;
    }
    if (script.exitStatus() != QProcess::NormalExit || script.exitCode() != 0 || !ended) {
        *error = QStringLiteral("the script failed (%1): %2")
                     .arg(script.exitCode())
                     .arg(QString::fromUtf8(err.right(2000)));
        return {};
    }
    if (qEnvironmentVariableIsSet("QUORVEL_SHOW_TREE")) {
        for (const Node& node : nodes)
            qInfo().noquote() << describe(node);
    }
    return nodes;
}

bool TestScreenReader::read(QList<Node>* nodes)
{
    QApplication::processEvents();
    QString error;
    *nodes = readTree(&error);
    if (nodes->isEmpty()) {
        qWarning().noquote() << "the tree could not be read:" << error;
        return false;
    }
    return true;
}

QList<Node> TestScreenReader::within(const QList<Node>& nodes, const QRect& area)
{
    QList<Node> inside;
    for (const Node& node : nodes) {
        if (node.rect.isValid() && area.contains(node.rect.center()))
            inside << node;
    }
    return inside;
}

QStringList TestScreenReader::unnamed(const QList<Node>& nodes, const QRect& area)
{
    QStringList out;
    for (const Node& node : within(nodes, area)) {
        if (needsName(node) && node.name.trimmed().isEmpty())
            out << describe(node);
    }
    return out;
}

void TestScreenReader::shot(QWidget* widget, const QString& name)
{
    // The popup layer fades in: the picture is taken once it stands.
    if (PopupManager* layer = PopupManager::existingInstance()) {
        for (QPropertyAnimation* fade : layer->findChildren<QPropertyAnimation*>())
            QVERIFY(QTest::qWaitFor([fade] { return fade->state() != QAbstractAnimation::Running; },
                                    5000));
    }
    QApplication::processEvents();
    QVERIFY(widget->grab().save(QStringLiteral(QUORVEL_BINARY_DIR "/screenshots/") + name));
}

void TestScreenReader::expectNamed(QWidget* widget, const QString& what)
{
    QList<Node> nodes;
    QVERIFY(read(&nodes));
    const QStringList missing = unnamed(nodes, onScreen(widget));
    QVERIFY2(missing.isEmpty(),
             qPrintable("unnamed in " + what + ":\n" + missing.join(QLatin1Char('\n'))));
    // A place the reader does not reach would pass for want of controls.
    int controls = 0;
    for (const Node& node : within(nodes, onScreen(widget)))
        controls += needsName(node);
    QVERIFY2(controls > 0, qPrintable("nothing to read in " + what));
}

bool TestScreenReader::chooseFromMenu(const char* id)
{
    click(window->getTopMenu()->getMenuButton());
    SlidingMenu* menu = window->getSlidingMenu();
    if (!QTest::qWaitFor([menu] { return menu->isVisible(); }, 5000))
        return false;
    for (MenuItem* item : menu->findChildren<MenuItem*>()) {
        if (item->getId() == QLatin1String(id)) {
            QTest::mousePress(item, Qt::LeftButton);
            return true;
        }
    }
    return false;
}

void TestScreenReader::termsBoxIsACheckBoxThatFollowsClicks()
{
    Register signUp;
    signUp.show();
    QVERIFY(QTest::qWaitForWindowExposed(&signUp));
    FlatButton* start = nullptr;
    for (FlatButton* b : signUp.introPage()->findChildren<FlatButton*>()) {
        if (b->text() == shown("Intro", "_IntroButton"))
            start = b;
    }
    QVERIFY(start);
    click(start);
    EnterMobileNumber* page = signUp.mobileNumberPage();
    QTRY_VERIFY(page->isVisible());
    auto* terms = page->findChild<CheckBox*>();
    QVERIFY(terms && terms->isVisible());

    // The box, found where it stands, with its state as read from outside.
    const auto termsBox = [&](Node* box) {
        QList<Node> nodes;
        if (!read(&nodes))
            return false;
        QList<Node> boxes;
        for (const Node& node : within(nodes, onScreen(terms))) {
            if (node.role == QLatin1String("check box"))
                boxes << node;
        }
        if (boxes.size() != 1) {
            QStringList there;
            for (const Node& node : within(nodes, onScreen(terms)))
                there << describe(node);
            qWarning().noquote() << "not one check box where the terms are:\n" +
                                        there.join(QLatin1Char('\n'));
            return false;
        }
        *box = boxes.first();
        const QStringList missing = unnamed(nodes, onScreen(page));
        if (!missing.isEmpty()) {
            qWarning().noquote() << "unnamed on the number page:\n" +
                                        missing.join(QLatin1Char('\n'));
            return false;
        }
        return true;
    };
    Node box;
    QVERIFY(termsBox(&box));
    QVERIFY2(!box.name.trimmed().isEmpty(), qPrintable(describe(box)));
    QVERIFY2(!box.states.contains(QLatin1String("checked")), qPrintable(describe(box)));
    shot(&signUp, QStringLiteral("screenreader-terms.png"));

    // A click on the box ticks it, another clears it: the reader hears both.
    click(terms->imageLabel());
    QVERIFY(terms->isChecked());
    QVERIFY(termsBox(&box));
    QVERIFY2(box.states.contains(QLatin1String("checked")), qPrintable(describe(box)));
    click(terms->imageLabel());
    QVERIFY(!terms->isChecked());
    QVERIFY(termsBox(&box));
    QVERIFY2(!box.states.contains(QLatin1String("checked")), qPrintable(describe(box)));
}

void TestScreenReader::bothSignUpAndFindEachOther()
{
    stack = std::make_unique<WindowPeerStack>(kUser, kPeer);
    QVERIFY2(stack->start(), qPrintable(stack->failure("the stack did not start")));
    window = stack->window();
    peer = stack->peer();
    QVERIFY2(stack->loadAndBefriend(), qPrintable(stack->failure("the two did not meet")));
}

void TestScreenReader::chatWindowWithItsTicksIsNamed()
{
    QVERIFY(stack && window);
    // The peer writes; the chat is opened from its row.
    const int from = peer->lineCount();
    peer->send(kCmdSendMessage, textMessage(kUser, peerText));
    QVERIFY2(peer->waitFor(pairWithBody(peerText), 30000, from) >= 0,
             qPrintable(stack->failure("the peer did not send")));
    ChatWidget* row = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((row = window->getSidePanel()->getChatTab()->row(kPeer)) != nullptr,
                             60000);
    click(row);
    QTRY_VERIFY(chatWindow() && chatWindow()->getChatId() == kPeer && chatWindow()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(stack->bubbleWithText(peerText), 60000);

    // A first answer is delivered and then seen, a second stays delivered.
    const QString seenText = QStringLiteral("first answer");
    const QString deliveredText = QStringLiteral("second answer");
    WindowPeerStack::typeText(chatWindow()->input(), seenText);
    QTest::keyClick(chatWindow()->input(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(stack->bubbleWithText(seenText) &&
                                 stack->bubbleWithText(seenText)->tickKey() ==
                                     QLatin1String("msgStateDeliveredKEY"),
                             60000);
    peer->send(CMD_SendSeen, QJsonValue(kUser));
    QTRY_COMPARE_WITH_TIMEOUT(stack->bubbleWithText(seenText)->tickKey(),
                              QStringLiteral("msgStateSeenKEY"), 60000);
    WindowPeerStack::typeText(chatWindow()->input(), deliveredText);
    QTest::keyClick(chatWindow()->input(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(stack->bubbleWithText(deliveredText) &&
                                 stack->bubbleWithText(deliveredText)->tickKey() ==
                                     QLatin1String("msgStateDeliveredKEY"),
                             60000);
    shot(window, QStringLiteral("screenreader-chat.png"));

    QList<Node> nodes;
    QVERIFY(read(&nodes));
    const QStringList missing = unnamed(nodes, onScreen(chatWindow()));
    QVERIFY2(missing.isEmpty(),
             qPrintable("unnamed in the chat window:\n" + missing.join(QLatin1Char('\n'))));

    // Each tick is read by its state, in its own bubble.
    const struct
    {
        QString text;
        QString tick;
    } ticks[]{{seenText, shown("ChatMessageWidget", "_TickSeen")},
              {deliveredText, shown("ChatMessageWidget", "_TickDelivered")}};
    for (const auto& tick : ticks) {
        QStringList pictures;
        bool found = false;
        for (const Node& node : within(nodes, onScreen(stack->bubbleWithText(tick.text)))) {
            if (node.role == QLatin1String("image")) {
                pictures << describe(node);
                found = found || node.name == tick.tick;
            }
        }
        QVERIFY2(found, qPrintable(tick.text + ": no picture named \"" + tick.tick + "\" in\n" +
                                   pictures.join(QLatin1Char('\n'))));
    }

    // The top bar's logo is a picture with a name, not a button that does
    // nothing.
    const QRect logo = onScreen(window->getTopMenu()->getLogo());
    QList<Node> atLogo;
    QStringList described;
    for (const Node& node : within(nodes, logo)) {
        QVERIFY2(node.role != QLatin1String("push button"), qPrintable(describe(node)));
        if (node.rect == logo) {
            atLogo << node;
            described << describe(node);
        }
    }
    QVERIFY2(atLogo.size() == 1 && atLogo.first().role == QLatin1String("image") &&
                 !atLogo.first().name.isEmpty(),
             qPrintable("at the logo:\n" + described.join(QLatin1Char('\n'))));
}

void TestScreenReader::replyAndEditBarsAreNamed_data()
{
    QTest::addColumn<QString>("bubbleText");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("context");
    QTest::addRow("reply") << peerText << QStringLiteral("_ReplyMessage")
                           << QStringLiteral("ReplyMessageWidget");
    QTest::addRow("edit") << QStringLiteral("second answer") << QStringLiteral("_EditMessage")
                          << QStringLiteral("EditMessageWidget");
}

void TestScreenReader::replyAndEditBarsAreNamed()
{
    QFETCH(QString, bubbleText);
    QFETCH(QString, entry);
    QFETCH(QString, context);
    QVERIFY(stack && chatWindow());
    // A right click on the bubble, and the entry chosen in its menu.
    ChatMessageWidget* bubble = stack->bubbleWithText(bubbleText);
    QVERIFY(bubble);
    WindowPeerStack::chooseFromMenu(bubble, shown("ChatMessageWidget", entry.toLatin1()));
    if (QTest::currentTestFailed())
        return;
    QWidget* bar = context == QLatin1String("ReplyMessageWidget")
                       ? static_cast<QWidget*>(chatWindow()->replyBar())
                       : static_cast<QWidget*>(chatWindow()->editBar());
    QTRY_VERIFY(bar->isVisible());
    shot(window,
         QStringLiteral("screenreader-%1-bar.png").arg(QLatin1String(QTest::currentDataTag())));

    QList<Node> nodes;
    QVERIFY(read(&nodes));
    const QStringList missing = unnamed(nodes, onScreen(bar));
    QVERIFY2(missing.isEmpty(),
             qPrintable("unnamed in the bar:\n" + missing.join(QLatin1Char('\n'))));
    QStringList buttons;
    for (const Node& node : within(nodes, onScreen(bar))) {
        if (node.role == QLatin1String("push button"))
            buttons << node.name;
    }
    QVERIFY2(buttons.contains(shown(context.toLatin1(), "_CloseBar")),
             qPrintable(buttons.join(QLatin1Char('\n'))));
    QTest::keyClick(chatWindow()->input(), Qt::Key_Escape);
    QTRY_VERIFY(!bar->isVisible());
}

void TestScreenReader::profileAndEmojiPickerAreNamed()
{
    QVERIFY(stack && chatWindow());
    // The person's profile, from a click on the chat's title, and back.
    click(chatWindow()->title());
    ContactProfile* profile = nullptr;
    QTRY_VERIFY((profile = chatWindow()->contactPanel()) && profile->isVisible() &&
                profile->x() == 0);
    shot(window, QStringLiteral("screenreader-contact-profile.png"));
    EXPECT_NAMED(profile, "the profile");
    click(profile->backButton());
    QTRY_VERIFY(!profile->isVisible());

    // The emoji picker, from its button under the input.
    auto* bar = qobject_cast<ChatInputBar*>(chatWindow()->inputBar());
    QVERIFY(bar);
    click(bar->emojiButton());
    EmojiWidget* picker = EmojiWidget::getInstance();
    QTRY_VERIFY(picker->isVisible());
    shot(static_cast<QWidget*>(picker)->window(), QStringLiteral("screenreader-emoji-picker.png"));
    EXPECT_NAMED(picker, "the emoji picker");
    // It is there itself, a window of the program named as such, not only
    // the chat window behind it.
    QList<Node> nodes;
    QVERIFY(read(&nodes));
    bool pickerRead = false;
    for (const Node& node : nodes)
        pickerRead = pickerRead || node.name == shown("EmojiWidget", "_EmojiPicker");
    QVERIFY2(pickerRead, "the emoji picker is not in the tree");
    QTest::keyClick(picker, Qt::Key_Escape);
    QTRY_VERIFY(!picker->isVisible());
}

// An emoji picked into the message field, and a letter after it: the reader
// hears the emoji's own characters typed, never the object mark the field's
// document holds for its picture; taken out again, the same.
void TestScreenReader::emojiTypedIsHeardAsItsCharacters()
{
    QVERIFY(stack && chatWindow());
    window->activateWindow();
    QTRY_VERIFY(window->isActiveWindow());
    CustomTextEdit* input = chatWindow()->input();
    click(input);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(input));
    Listener listener;
    QVERIFY2(listener.start(), qPrintable(listener.all()));

    auto* bar = qobject_cast<ChatInputBar*>(chatWindow()->inputBar());
    QVERIFY(bar);
    click(bar->emojiButton());
    EmojiWidget* picker = EmojiWidget::getInstance();
    QTRY_VERIFY(picker->isVisible());
    EmojiButton* first = picker->categoryPages().first()->buttonAt(1, 0);
    QVERIFY(first);
    click(first);
    QVector<uint> points;
    for (const QString& part : first->filePath()
                                   .section(QLatin1Char('/'), -1)
                                   .section(QLatin1Char('.'), 0, 0)
                                   .split(QLatin1Char('-')))
        points << part.toUInt(nullptr, 16);
    const QString emoji = QString::fromUcs4(points.constData(), points.size());
    QTRY_COMPARE(input->typedText(), emoji);
    if (picker->isVisible())
        QTest::keyClick(picker, Qt::Key_Escape);
    QTRY_VERIFY(!picker->isVisible());
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(input));
    QTest::keyClick(input, Qt::Key_A);
    QTRY_COMPARE(input->typedText(), emoji + QLatin1Char('a'));

    const QString mark(QChar::ObjectReplacementCharacter);
    QVERIFY2(
        QTest::qWaitFor(
            [&] {
                const QStringList typed =
                    listener.texts(QStringLiteral("object:text-changed:insert"));
                return typed.contains(emoji) && typed.contains(QStringLiteral("a"));
            },
            30000),
        qPrintable(listener.texts(QStringLiteral("object:text-changed")).join(QLatin1Char('|'))));
    // Back over the letter and the emoji: what goes is told as it was typed.
    QTest::keyClick(input, Qt::Key_Backspace);
    QTest::keyClick(input, Qt::Key_Backspace);
    QTRY_VERIFY(input->typedText().isEmpty());
    QVERIFY2(
        QTest::qWaitFor(
            [&] {
                return listener.texts(QStringLiteral("object:text-changed:delete")).contains(emoji);
            },
            30000),
        qPrintable(listener.texts(QStringLiteral("object:text-changed")).join(QLatin1Char('|'))));
    for (const QString& heard : listener.texts(QStringLiteral("object:text-changed")))
        QVERIFY2(!heard.contains(mark), qPrintable(heard));
}

void TestScreenReader::groupChatAndItsPanelsAreNamed()
{
    QVERIFY(stack && window);
    // A group made from the side menu; its chat opens by itself.
    CreateGroup* form = stack->newGroupFormNamed(QStringLiteral("Readers"));
    QVERIFY(form);
    click(form->createButton());
    QTRY_VERIFY(form->isHidden());
    QTRY_VERIFY2_WITH_TIMEOUT(chatWindow() && chatWindow()->getChatType() ==
                                                  MessageBase::MsgMajorType_GroupChat,
                              qPrintable(stack->failure("the group's chat did not open")), 30000);
    QTRY_VERIFY(chatWindow()->isVisible());
    EXPECT_NAMED(chatWindow(), "the group's window");

    // Its profile from the title, and the picker of its add-member button.
    GroupProfile* profile = stack->openGroupProfile();
    QVERIFY(profile);
    QTRY_VERIFY(profile->x() == 0);
    shot(window, QStringLiteral("screenreader-group-profile.png"));
    EXPECT_NAMED(profile, "the group's profile");
    ContactSelect* picker = stack->openAddMemberPicker(profile);
    QVERIFY(picker);
    shot(picker->window(), QStringLiteral("screenreader-member-picker.png"));
    EXPECT_NAMED(picker, "the member picker");
    // Its contacts are check boxes named by whom they stand for; a click
    // ticks one, and it is read as checked.
    IContact* contact = picker->findChild<IContact*>();
    QVERIFY(contact && contact->isVisible());
    const auto contactBox = [&](Node* box) {
        QList<Node> nodes;
        if (!read(&nodes))
            return false;
        for (const Node& node : within(nodes, onScreen(contact))) {
            if (node.role == QLatin1String("check box") && node.rect == onScreen(contact)) {
                *box = node;
                return true;
            }
        }
        return false;
    };
    Node box;
    QVERIFY(contactBox(&box));
    QVERIFY2(!box.name.isEmpty() && !box.states.contains(QLatin1String("checked")),
             qPrintable(describe(box)));
    click(contact);
    QTRY_VERIFY(contact->isSelected());
    QVERIFY(contactBox(&box));
    QVERIFY2(box.states.contains(QLatin1String("checked")), qPrintable(describe(box)));
    click(contact);
    QTRY_VERIFY(!contact->isSelected());
    QTest::keyClick(picker, Qt::Key_Escape);
    QTRY_VERIFY(!picker->isVisible());
}

void TestScreenReader::pollFormIsNamed()
{
    QVERIFY(stack && window);
    // A channel of the user's own, made from the empty channels tab: its
    // new channel button by keys.
    SidePanel* side = window->getSidePanel();
    ChannelTab* channels = side->getChannelTab();
    click(side->getChannelButton());
    QTRY_VERIFY(channels->newChannelButton()->isVisible());
    window->activateWindow();
    QTRY_VERIFY(window->isActiveWindow());
    QVERIFY(tabTo(channels->newChannelButton()));
    press(Qt::Key_Space);
    CreateChannel* form = window->getCreateChannel();
    QTRY_VERIFY(form->isVisible());
    click(form->descriptionField());
    WindowPeerStack::typeText(form->descriptionField(), QStringLiteral("Read aloud"));
    click(form->nameField());
    WindowPeerStack::typeText(form->nameField(), QStringLiteral("Reading"));
    click(form->idField());
    WindowPeerStack::typeText(form->idField(), kChannel);
    // Listening from here: with a reader listening, typed keys reach the
    // fields a moment late.
    Listener listener;
    QVERIFY2(listener.start(), qPrintable(listener.all()));
    click(form->submitButton());
    QTRY_VERIFY2_WITH_TIMEOUT(
        channels->row(kChannel),
        qPrintable(stack->failure("the channel was not made: " + form->errorLabel()->text())),
        30000);
    QTRY_VERIFY(form->isHidden());
    // The sign of it: the list shows it in place of the guide, and the
    // reader hears its row take the keyboard.
    QTRY_VERIFY(channels->row(kChannel)->isVisible() && !channels->emptyGuide()->isVisible());
    QVERIFY2(listener.heardFocus(QStringLiteral("list item"), QStringLiteral("Reading")),
             qPrintable(listener.focusEvents()));
    shot(window, QStringLiteral("screenreader-channel-made.png"));

    // Its chat opened from its row, and the poll form from its poll button,
    // with a choice added.
    click(side->getChannelButton());
    ChatWidget* row = side->getChannelTab()->row(kChannel);
    QTRY_VERIFY(row->isVisible());
    click(row);
    QTRY_VERIFY(chatWindow() && chatWindow()->getChatId() == kChannel);
    QTRY_VERIFY(chatWindow()->pollButton()->isVisible());
    EXPECT_NAMED(chatWindow(), "the channel's window");
    click(chatWindow()->pollButton());
    CreatePollWidget* poll = CreatePollWidget::getInstance();
    QTRY_VERIFY(poll->isVisible());
    const int choices = poll->choices().size();
    click(poll->addChoiceButton());
    QTRY_COMPARE(poll->choices().size(), choices + 1);
    QTRY_VERIFY(poll->choices().last()->removeButton()->isVisible());
    shot(window, QStringLiteral("screenreader-poll-form.png"));

    QList<Node> nodes;
    QVERIFY(read(&nodes));
    const QStringList missing = unnamed(nodes, onScreen(poll));
    QVERIFY2(missing.isEmpty(),
             qPrintable("unnamed in the poll form:\n" + missing.join(QLatin1Char('\n'))));
    // Its close button and each choice's remove button are among them.
    QStringList buttons;
    for (const Node& node : within(nodes, onScreen(poll))) {
        if (node.role == QLatin1String("push button"))
            buttons << node.name;
    }
    int removable = 0;
    for (PollChoiceWidget* choice : poll->choices())
        removable += choice->removeButton()->isVisible();
    QVERIFY2(buttons.contains(shown("SPopupMainFrame", "_Close")) &&
                 buttons.count(shown("PollChoiceWidget", "_RemoveChoice")) == removable,
             qPrintable(buttons.join(QLatin1Char('\n'))));
    QTest::keyClick(poll, Qt::Key_Escape);
    QTRY_VERIFY(!poll->isVisible());

    // The channel's panel for its owner, from a click on its title.
    click(chatWindow()->title());
    ChannelProfileAdmin* panel = nullptr;
    QTRY_VERIFY((panel = chatWindow()->adminPanel()) && panel->isVisible() && panel->x() == 0);
    shot(window, QStringLiteral("screenreader-channel-panel.png"));
    EXPECT_NAMED(panel, "the channel's panel");
}

// The owner takes a follower out of the channel by keys alone, from its
// panel: Tab to the delete member button and Space; in the picker Tab to the
// list, Space ticks the follower (heard checked), Tab to the remove button
// and Space; the question is heard, Tab to Yes and Space. The follower is
// gone, and the keyboard, heard there, is back on the button it left.
void TestScreenReader::followerRemovedByKeysIsHeard()
{
    QVERIFY(stack && window && chatWindow() && chatWindow()->getChatId() == kChannel);
    ChannelProfileAdmin* panel = chatWindow()->adminPanel();
    QVERIFY(panel && panel->isVisible());
    int from = peer->lineCount();
    peer->send(CMD_ChannelJoin, QJsonValue(kChannel));
    QVERIFY2(
        peer->waitFor(answerWith(CMD_ChannelAdded, QStringLiteral("\"MEMBER\"")), 30000, from) >= 0,
        qPrintable(stack->failure("the peer could not follow")));
    // The panel asks for the followers as it opens: closed and opened
    // again by keys, from the chat's title.
    window->activateWindow();
    QTRY_VERIFY(window->isActiveWindow());
    click(panel->backButton());
    QTRY_VERIFY(!panel->isVisible());
    click(chatWindow()->input());
    QVERIFY(tabTo(chatWindow()->title(), true));
    press(Qt::Key_Return);
    QTRY_VERIFY(panel->isVisible() && panel->x() == 0);
    QTRY_VERIFY_WITH_TIMEOUT(!panel->followerList().isEmpty(), 30000);

    Listener listener;
    QVERIFY2(listener.start(), qPrintable(listener.all()));
    QVERIFY(tabTo(panel->deleteMemberButton()));
    press(Qt::Key_Space);
    ContactSelect* picker = panel->contactPicker();
    QTRY_VERIFY(picker->isVisible());
    QVERIFY(tabTo(picker->listArea()));
    QTRY_VERIFY(!picker->visibleRows().isEmpty());
    IContact* follower = picker->visibleRows().first();
    press(Qt::Key_Home);
    press(Qt::Key_Space);
    QTRY_VERIFY(follower->isSelected());
    const QString whom = QAccessible::queryAccessibleInterface(follower)->text(QAccessible::Name);
    QVERIFY2(listener.heard(QStringLiteral("check box"), whom, 30000,
                            QStringLiteral("object:state-changed:checked")),
             qPrintable(listener.focusEvents()));
    QVERIFY(tabTo(picker->inviteButton()));
    press(Qt::Key_Space);
    PopUpWarning* question = PopUpWarning::getInstance();
    QTRY_VERIFY(question->isVisible());
    QVERIFY2(listener.heard(QStringLiteral("alert"),
                            shown("ChannelProfileAdmin", "_RemoveMembersWarningMessage")),
             qPrintable(listener.all()));
    shot(window, QStringLiteral("screenreader-follower-remove-question.png"));
    from = peer->lineCount();
    QVERIFY(tabTo(question->yesButton()));
    press(Qt::Key_Space);
    QTRY_VERIFY(question->isHidden());
    const auto left = [](const QJsonObject& line) {
        return line.value("command").toInt() == CMD_ChannelLeave &&
               line.value("value").toString() == kChannel;
    };
    QVERIFY2(peer->waitFor(left, 30000, from) >= 0,
             qPrintable(stack->failure("the follower was not removed")));
    QTRY_VERIFY_WITH_TIMEOUT(panel->followerList().isEmpty(), 30000);
    QTRY_VERIFY2(QApplication::focusWidget() == panel->deleteMemberButton(),
                 QApplication::focusWidget()
                     ? QApplication::focusWidget()->metaObject()->className()
                     : "nothing has the keyboard");
    QVERIFY2(
        listener.heardFocus(QStringLiteral("push button"), panel->deleteMemberButton()->text()),
        qPrintable(listener.focusEvents()));
    shot(window, QStringLiteral("screenreader-follower-removed.png"));
}

void TestScreenReader::rolesAndStatesAreTold()
{
    QVERIFY(stack && window);
    SidePanel* side = window->getSidePanel();
    click(side->getChatButton());
    ChatWidget* row = side->getChatTab()->row(kPeer);
    QTRY_VERIFY(row && row->isVisible());
    QList<Node> nodes;
    QVERIFY(read(&nodes));
    const auto at = [&nodes](const QWidget* widget, const QString& role) -> Node {
        for (const Node& node : within(nodes, onScreen(widget))) {
            if (node.rect == onScreen(widget) && node.role == role)
                return node;
        }
        return Node();
    };

    // The main window has a name.
    bool windowNamed = false;
    QStringList tops;
    for (const Node& node : nodes) {
        if (node.path.count(QLatin1Char('/')) == 0) {
            tops << describe(node);
            windowNamed = windowNamed || (node.rect == onScreen(window) && !node.name.isEmpty());
        }
    }
    QVERIFY2(windowNamed, qPrintable(tops.join(QLatin1Char('\n'))));

    // The tabs are page tabs, the one shown selected, an unread count in
    // the description rather than a label of its own.
    int selected = 0;
    for (IconButtonUnreadCount* tab : {side->getChatButton(), side->getGroupButton(),
                                       side->getChannelButton(), side->getContactButton()}) {
        const Node node = at(tab, QStringLiteral("page tab"));
        QVERIFY2(!node.role.isEmpty() && !node.name.isEmpty(),
                 qPrintable(QStringLiteral("no named page tab at %1").arg(tab->accessibleName())));
        if (node.states.contains(QLatin1String("selected"))) {
            ++selected;
            QCOMPARE(node.name, side->getChatButton()->accessibleName());
        }
        for (const Node& inside : within(nodes, onScreen(tab)))
            QVERIFY2(inside.role != QLatin1String("label"), qPrintable(describe(inside)));
    }
    QCOMPARE(selected, 1);

    // The chat list is a named list of named rows.
    const Node list = at(side->getChatTab(), QStringLiteral("list"));
    QVERIFY2(!list.name.isEmpty(), qPrintable(describe(list)));
    const Node item = at(row, QStringLiteral("list item"));
    QVERIFY2(!item.name.isEmpty(), qPrintable(describe(item)));

    // The side menu's entries are buttons with names.
    click(window->getTopMenu()->getMenuButton());
    SlidingMenu* menu = window->getSlidingMenu();
    QTRY_VERIFY(menu->isVisible());
    // Once it has slid in whole.
    const auto inWindow = [this, menu] {
        for (MenuItem* entry : menu->findChildren<MenuItem*>()) {
            if (entry->isVisible() && !onScreen(window).contains(onScreen(entry)))
                return false;
        }
        return true;
    };
    QTRY_VERIFY(inWindow());
    QTest::qWait(400); // the slide's last steps
    QVERIFY(read(&nodes));
    int entries = 0;
    for (MenuItem* entry : menu->findChildren<MenuItem*>()) {
        if (entry->getKind() != MenuItem::Action || !entry->isVisible())
            continue;
        const Node node = at(entry, QStringLiteral("push button"));
        QVERIFY2(!node.name.isEmpty(), qPrintable(entry->getId()));
        ++entries;
    }
    QVERIFY(entries > 3);
    QTest::keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY(!menu->isVisible());
}

void TestScreenReader::changesAreTold()
{
    QVERIFY(stack && window && chatWindow());
    Listener listener;
    QVERIFY2(listener.start(), qPrintable(listener.all()));

    // A message to a conversation that is not open: the window's notice
    // strip tells it.
    QVERIFY(chatWindow()->getChatId() != kPeer);
    const QString elsewhere = QStringLiteral("while you were reading");
    int from = peer->lineCount();
    peer->send(kCmdSendMessage, textMessage(kUser, elsewhere));
    QVERIFY2(peer->waitFor(pairWithBody(elsewhere), 30000, from) >= 0,
             qPrintable(stack->failure("the peer did not send")));
    QVERIFY2(listener.heard(QStringLiteral("alert"), elsewhere), qPrintable(listener.all()));

    // One to the conversation open before the person: told as well.
    ChatWidget* row = window->getSidePanel()->getChatTab()->row(kPeer);
    click(window->getSidePanel()->getChatButton());
    QTRY_VERIFY(row->isVisible());
    click(row);
    QTRY_VERIFY(chatWindow()->getChatId() == kPeer && chatWindow()->isVisible());
    window->activateWindow();
    QTRY_VERIFY(window->isActiveWindow());
    const QString here = QStringLiteral("right here");
    from = peer->lineCount();
    peer->send(kCmdSendMessage, textMessage(kUser, here));
    QVERIFY2(peer->waitFor(pairWithBody(here), 30000, from) >= 0,
             qPrintable(stack->failure("the peer did not send")));
    QVERIFY2(listener.heard(QStringLiteral("alert"), here), qPrintable(listener.all()));

    // A form that refuses what was typed says why, aloud.
    QVERIFY(chooseFromMenu("AddNewContact"));
    AddNewContact* form = window->getAddNewContact();
    QTRY_VERIFY(form->isVisible());
    click(form->createButton());
    QTRY_VERIFY(form->errorLabel()->isVisible());
    QVERIFY2(listener.heard(QStringLiteral("alert"), form->errorLabel()->text()),
             qPrintable(listener.all()));
    shot(window, QStringLiteral("screenreader-form-refused.png"));
    QTest::keyClick(form, Qt::Key_Escape);
    QTRY_VERIFY(form->isHidden());

    // The connection lost: «در انتظار شبکه...» is heard.
    QVERIFY(stack->stopService());
    ConnectionStatusWidget* status = ConnectionStatusWidget::getInstance();
    QTRY_VERIFY_WITH_TIMEOUT(status->isVisible(), 60000);
    QVERIFY2(listener.heard(QStringLiteral("alert"),
                            shown("ConnectionStatusWidget", "_disconnected"), 60000),
             qPrintable(listener.all()));
    shot(window, QStringLiteral("screenreader-connection-lost.png"));
}

void TestScreenReader::openPeerChat()
{
    SidePanel* side = window->getSidePanel();
    click(side->getChatButton());
    ChatWidget* row = side->getChatTab()->row(kPeer);
    QTRY_VERIFY(row && row->isVisible());
    click(row);
    QTRY_VERIFY(chatWindow() && chatWindow()->getChatId() == kPeer && chatWindow()->isVisible());
}

bool TestScreenReader::tabTo(QWidget* target, bool back, int most)
{
    for (int i = 0; i < most && QApplication::focusWidget() != target; ++i) {
        QWidget* from = QApplication::focusWidget();
        QTest::keyClick(from ? from : window, back ? Qt::Key_Backtab : Qt::Key_Tab,
                        back ? Qt::ShiftModifier : Qt::NoModifier);
        QTest::qWaitFor([from] { return QApplication::focusWidget() != from; }, 5000);
    }
    return QApplication::focusWidget() == target;
}

void TestScreenReader::press(int key)
{
    QWidget* to = QApplication::focusWidget();
    QTest::keyClick(to ? to : window, Qt::Key(key));
    QApplication::processEvents();
}

// A person just signed up, on the channels tab: a line says how to come to
// a channel, with the directory and a new channel as buttons the keyboard
// reaches; the reader reads them all.
void TestScreenReader::emptyChannelsTabSaysWhatToDo()
{
    QVERIFY(stack && window);
    SidePanel* side = window->getSidePanel();
    click(side->getChannelButton());
    ChannelTab* channels = side->getChannelTab();
    QTRY_VERIFY(channels->isVisible());
    QVERIFY(channels->rowIds().isEmpty());
    QTRY_VERIFY(channels->emptyGuide()->isVisible());
    shot(window, QStringLiteral("screenreader-channels-empty.png"));
    QList<Node> nodes;
    QVERIFY(read(&nodes));
    QStringList there;
    bool line = false;
    QStringList buttons;
    for (const Node& node : within(nodes, onScreen(channels))) {
        there << describe(node);
        line = line || node.name == shown("ChannelTab", "_NoChannelYet");
        if (node.role == QLatin1String("push button"))
            buttons << node.name;
    }
    QVERIFY2(line && buttons.contains(shown("ChannelTab", "_FindChannels")) &&
                 buttons.contains(shown("ChannelTab", "_NewChannel")),
             qPrintable(there.join(QLatin1Char('\n'))));
    // Inside the guide's room, nothing cut: the line and both buttons
    // whole.
    for (QWidget* part :
         QList<QWidget*>{channels->emptyGuide()->notice(), channels->directoryButton(),
                         channels->newChannelButton()}) {
        QVERIFY2(onScreen(channels->viewport()).contains(onScreen(part)),
                 qPrintable(part->accessibleName()));
        QVERIFY(part->height() >= part->sizeHint().height() ||
                part->height() >= part->heightForWidth(part->width()));
    }
}

void TestScreenReader::markedRowIsFocused()
{
    QVERIFY(stack && window);
    openPeerChat();
    if (QTest::currentTestFailed())
        return;
    window->activateWindow();
    QTRY_VERIFY(window->isActiveWindow());
    Listener listener;
    QVERIFY2(listener.start(), qPrintable(listener.all()));

    // In the chat list, the row the keyboard is on is told focused,
    // by its name, not the list around it.
    SidePanel* side = window->getSidePanel();
    ChatTab* list = side->getChatTab();
    ChatWidget* row = list->row(kPeer);
    // A click in the list's empty part below its rows gives it the
    // keyboard; the arrows mark a row.
    QVERIFY(side->getCurrentTab() == SidePanel::Chats);
    QWidget* below = list->viewport();
    QTest::mouseClick(below, Qt::LeftButton, Qt::NoModifier,
                      QPoint(below->width() / 2, below->height() - 5));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(list));
    QTest::keyClick(list, Qt::Key_Down);
    QVERIFY2(listener.heardFocus(QStringLiteral("list item"), row->accessibleName()),
             qPrintable(listener.focusEvents()));

    shot(window, QStringLiteral("screenreader-row-marked.png"));
}

void TestScreenReader::markedBubbleIsFocusedAndItsMenuOpensByKeys()
{
    QVERIFY(stack && window && chatWindow());
    window->activateWindow();
    QTRY_VERIFY(window->isActiveWindow());
    Listener listener;
    QVERIFY2(listener.start(), qPrintable(listener.all()));

    // From the message field, Shift+Tab goes back to the board: the bubble
    // the arrows mark is told focused by what it says.
    QWidget* board = chatWindow()->scrollArea();
    click(chatWindow()->input());
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(chatWindow()->input()));
    // With a screen reader listening, the accessibility bridge holds each
    // key until the reader has let it through and then delivers it: the
    // focus moves a moment after the key, not within it.
    QStringList went;
    for (int i = 0; i < 12 && QApplication::focusWidget() != board; ++i) {
        QWidget* from = QApplication::focusWidget();
        QTest::keyClick(from ? from : window, Qt::Key_Backtab, Qt::ShiftModifier);
        QTest::qWaitFor([from] { return QApplication::focusWidget() != from; }, 5000);
        QWidget* to = QApplication::focusWidget();
        went << (to ? QStringLiteral("%1 \"%2\"")
                          .arg(QString::fromLatin1(to->metaObject()->className()),
                               to->accessibleName())
                    : QStringLiteral("nothing"));
    }
    QVERIFY2(QApplication::focusWidget() == board, qPrintable(went.join(QStringLiteral(" > "))));
    QTest::keyClick(board, Qt::Key_End);
    QTest::keyClick(board, Qt::Key_Up);
    QTest::keyClick(board, Qt::Key_Down);
    QVERIFY2(listener.heardFocus(QStringLiteral("list item"), QStringLiteral("second answer")),
             qPrintable(listener.focusEvents()));
    shot(window, QStringLiteral("screenreader-bubble-marked.png"));

    // The Menu key on the marked bubble: its menu is in the tree.
    QTest::keyClick(board, Qt::Key_Menu);
    QMenu* menu = nullptr;
    QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) &&
                menu->isVisible());
    shot(menu, QStringLiteral("screenreader-bubble-menu-by-key.png"));
    QList<Node> nodes;
    QVERIFY(read(&nodes));
    QStringList entries;
    for (const Node& node : nodes) {
        if (node.role == QLatin1String("menu item"))
            entries << node.name;
    }
    QVERIFY2(entries.contains(shown("ChatMessageWidget", "_ReplyMessage")),
             qPrintable(entries.join(QLatin1Char('\n'))));
    QTest::keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY(!QApplication::activePopupWidget());
}

void TestScreenReader::bubbleMenuIsInTheTree()
{
    QVERIFY(stack && window && chatWindow());
    // A right click on a bubble: its menu, with its entries named, is in
    // the tree while it is open.
    ChatMessageWidget* bubble = stack->bubbleWithText(QStringLiteral("second answer"));
    QVERIFY(bubble);
    QContextMenuEvent event(QContextMenuEvent::Mouse, bubble->rect().center(),
                            bubble->mapToGlobal(bubble->rect().center()));
    QApplication::sendEvent(bubble, &event);
    QMenu* menu = nullptr;
    QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) &&
                menu->isVisible());
    shot(menu, QStringLiteral("screenreader-bubble-menu.png"));
    QList<Node> nodes;
    QVERIFY(read(&nodes));
    QStringList entries;
    bool menuRead = false;
    for (const Node& node : nodes) {
        menuRead = menuRead || node.role == QLatin1String("menu") ||
                   node.role == QLatin1String("popup menu");
        if (node.role == QLatin1String("menu item"))
            entries << node.name;
    }
    QVERIFY2(menuRead && entries.contains(shown("ChatMessageWidget", "_ReplyMessage")),
             qPrintable(entries.join(QLatin1Char('\n'))));
    QTest::keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY(!QApplication::activePopupWidget());
}

void TestScreenReader::coveredScreensLeaveTheTree()
{
    QVERIFY(stack && window && chatWindow());
    const QString boardName = chatWindow()->scrollArea()->accessibleName();
    QVERIFY(!boardName.isEmpty());
    const auto boardRead = [&](const QList<Node>& nodes) {
        for (const Node& node : nodes) {
            if (node.role == QLatin1String("list") && node.name == boardName)
                return true;
        }
        return false;
    };
    QList<Node> nodes;
    QVERIFY(read(&nodes));
    QVERIFY2(boardRead(nodes), "the board is not read while it shows");

    // The person's profile slid over the chat: the chat is no longer read.
    click(chatWindow()->title());
    ContactProfile* profile = nullptr;
    QTRY_VERIFY((profile = chatWindow()->contactPanel()) && profile->isVisible() &&
                profile->x() == 0);
    QVERIFY(read(&nodes));
    QVERIFY2(!boardRead(nodes), "the board is read under the profile that covers it");
    // Back: the chat is read again.
    click(profile->backButton());
    QTRY_VERIFY(!profile->isVisible());
    QVERIFY(read(&nodes));
    QVERIFY2(boardRead(nodes), "the board is not read once the profile has gone");
}

// A poll posted in the channel: its question is text read by its words, and
// its results open in a window of their own that stands in the tree, named,
// with the chart named by the question.
void TestScreenReader::pollAndItsChartAreRead()
{
    QVERIFY(stack && window && chatWindow() && chatWindow()->getChatId() == kChannel);
    for (int i = 0; i < 4 && OverlayStack::instance()->top(window); ++i)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window,
                        Qt::Key_Escape);
    QTRY_VERIFY(!OverlayStack::instance()->top(window));
    click(chatWindow()->pollButton());
    CreatePollWidget* form = CreatePollWidget::getInstance();
    QTRY_VERIFY(form->isVisible());
    const QString question = QStringLiteral("Tea or coffee");
    WindowPeerStack::typeText(form->questionEditor(), question);
    while (form->choices().size() < 2)
        click(form->addChoiceButton());
    WindowPeerStack::typeText(form->choices().at(0)->editor(), QStringLiteral("Tea"));
    WindowPeerStack::typeText(form->choices().at(1)->editor(), QStringLiteral("Coffee"));
    click(form->postButton());
    QTRY_VERIFY(!form->isVisible());
    PollWidget* poll = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (PollWidget* shownPoll : chatWindow()->findChildren<PollWidget*>()) {
                if (shownPoll->getPollData().getQuestion() == question && shownPoll->isVisible())
                    poll = shownPoll;
            }
            return poll != nullptr;
        }(),
        60000);
    chatWindow()->scrollArea()->ensureWidgetVisible(poll);

    QList<Node> nodes;
    QVERIFY(read(&nodes));
    QStringList texts;
    bool questionRead = false;
    for (const Node& node : within(nodes, onScreen(poll->questionView()))) {
        texts << describe(node);
        questionRead =
            questionRead || (node.role == QLatin1String("text") && node.name == question);
    }
    QVERIFY2(questionRead, qPrintable(texts.join(QLatin1Char('\n'))));
    const QStringList missing = unnamed(nodes, onScreen(poll));
    QVERIFY2(missing.isEmpty(),
             qPrintable("unnamed in the poll:\n" + missing.join(QLatin1Char('\n'))));

    // Its results.
    QPointer<PollResultWidget> results;
    connect(poll, &PollWidget::resultShown, this,
            [&results](PollResultWidget* shownResults) { results = shownResults; });
    QTRY_VERIFY_WITH_TIMEOUT(poll->resultsButton()->isEnabled(), 30000);
    click(poll->resultsButton());
    QTRY_VERIFY_WITH_TIMEOUT(results && results->isVisible(), 30000);
    QTest::qWait(500); // the chart's animation
    shot(results, QStringLiteral("screenreader-poll-chart.png"));
    QVERIFY(read(&nodes));
    bool windowRead = false;
    bool chartRead = false;
    QStringList tops;
    for (const Node& node : nodes) {
        if (node.path.count(QLatin1Char('/')) == 0)
            tops << describe(node);
        windowRead = windowRead || (node.path.count(QLatin1Char('/')) == 0 &&
                                    node.name == shown("PollResultWidget", "_PollResults"));
        chartRead = chartRead || node.name == question;
    }
    QVERIFY2(windowRead && chartRead, qPrintable(tops.join(QLatin1Char('\n'))));
    QVERIFY2(unnamed(nodes, onScreen(results)).isEmpty(),
             qPrintable(unnamed(nodes, onScreen(results)).join(QLatin1Char('\n'))));
    QTest::keyClick(results, Qt::Key_Escape);
    QTRY_VERIFY(!results || !results->isVisible());
}

void TestScreenReader::readScreen(const QString& what, QStringList* faults)
{
    QList<Node> nodes;
    if (!read(&nodes)) {
        *faults << what + ": the tree could not be read";
        return;
    }
    int tabs = 0;
    int selectedTabs = 0;
    for (const Node& node : nodes) {
        if (needsName(node) && node.name.trimmed().isEmpty())
            *faults << what + ": unnamed " + describe(node);
        if (node.role == QLatin1String("filler") &&
            node.states.contains(QLatin1String("focusable")))
            *faults << what + ": a filler the keyboard stops on " + describe(node);
        if (node.role == QLatin1String("page tab")) {
            ++tabs;
            selectedTabs += node.states.contains(QLatin1String("selected"));
        }
    }
    for (const Node& node : nodes) {
        if (node.role != QLatin1String("filler") ||
            !node.states.contains(QLatin1String("focusable")))
            continue;
        // Which widget it is, for the one who mends it.
        for (QWidget* widget : QApplication::allWidgets()) {
            if (widget->isVisible() && onScreen(widget) == node.rect)
                *faults << QStringLiteral("  that filler is a %1 named \"%2\"")
                               .arg(QLatin1String(widget->metaObject()->className()),
                                    widget->objectName());
        }
    }
    if (tabs > 0 && selectedTabs != 1)
        *faults << what +
                       QStringLiteral(": %1 of %2 page tabs selected").arg(selectedTabs).arg(tabs);
}

// Every screen a person reaches, read whole as a screen reader reads it.
void TestScreenReader::everyScreenReads()
{
    QVERIFY(stack && window);
    QStringList faults;
    // Whatever the last step left open goes first.
    for (int i = 0; i < 4 && OverlayStack::instance()->top(window); ++i)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window,
                        Qt::Key_Escape);
    QTRY_VERIFY(!OverlayStack::instance()->top(window));

    // The four tabs of the side panel.
    SidePanel* side = window->getSidePanel();
    const struct
    {
        IconButtonUnreadCount* tab;
        const char* what;
    } tabs[]{{side->getChatButton(), "the chats tab"},
             {side->getGroupButton(), "the groups tab"},
             {side->getChannelButton(), "the channels tab"},
             {side->getContactButton(), "the contacts tab"}};
    for (const auto& tab : tabs) {
        click(tab.tab);
        QTest::qWait(200);
        readScreen(QLatin1String(tab.what), &faults);
    }

    // The conversation with the peer.
    openPeerChat();
    if (QTest::currentTestFailed())
        return;
    readScreen(QStringLiteral("the chat"), &faults);

    // The side menu, and each page it opens.
    click(window->getTopMenu()->getMenuButton());
    QTRY_VERIFY(window->getSlidingMenu()->isVisible());
    QTest::qWait(500);
    readScreen(QStringLiteral("the side menu"), &faults);
    QTest::keyClick(window->getSlidingMenu(), Qt::Key_Escape);
    QTRY_VERIFY(!window->getSlidingMenu()->isVisible());

    const struct
    {
        const char* id;
        const char* what;
        std::function<QWidget*()> page;
    } pages[]{
        {"Profile", "the user's profile",
         [this]() -> QWidget* { return window->getUserProfile(); }},
        {"CreateGroup", "the new group form",
         [this]() -> QWidget* { return window->getCreateGroup(); }},
        {"CreateNewChanel", "the new channel form",
         [this]() -> QWidget* { return window->getCreateChannel(); }},
        {"AddNewContact", "the add contact form",
         [this]() -> QWidget* { return window->getAddNewContact(); }},
        {"ChannelList", "the channel directory",
         [this]() -> QWidget* { return window->getChannelDirectory(); }},
        {"Settings", "the settings", [this]() -> QWidget* { return window->getSetting(); }},
    };
    for (const auto& page : pages) {
        QVERIFY2(chooseFromMenu(page.id), page.id);
        QWidget* shownPage = page.page();
        QTRY_VERIFY2(shownPage->isVisible(), page.id);
        QTest::qWait(500); // slides and fades
        shot(window, QStringLiteral("screenreader-walk-%1.png").arg(QLatin1String(page.id)));
        readScreen(QLatin1String(page.what), &faults);
        if (QLatin1String(page.id) == QLatin1String("Settings")) {
            // The scales are choices, one of them chosen, in the
            // interface's digits.
            QList<Node> nodes;
            QVERIFY(read(&nodes));
            int radios = 0;
            int checked = 0;
            for (FlatButton* button : window->getSetting()->getScaleButtons()) {
                for (const Node& node : within(nodes, onScreen(button))) {
                    if (node.rect != onScreen(button))
                        continue;
                    radios += node.role == QLatin1String("radio button");
                    checked += node.states.contains(QLatin1String("checked"));
                    QVERIFY2(!node.name.contains(QLatin1Char('1')), qPrintable(describe(node)));
                }
            }
            QCOMPARE(radios, window->getSetting()->getScaleButtons().size());
            QCOMPARE(checked, 1);
        }
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : shownPage,
                        Qt::Key_Escape);
        QTRY_VERIFY2(!shownPage->isVisible(), page.id);
    }
    // Back in the channel's chat, where the next step starts.
    click(side->getChannelButton());
    ChatWidget* channelRow = side->getChannelTab()->row(kChannel);
    QTRY_VERIFY(channelRow && channelRow->isVisible());
    click(channelRow);
    QTRY_VERIFY(chatWindow() && chatWindow()->getChatId() == kChannel);
    for (const QString& fault : qAsConst(faults))
        qWarning().noquote() << fault;
    QVERIFY2(
        faults.isEmpty(),
        qPrintable(QStringLiteral("%1 faults, the first: ").arg(faults.size()) + faults.value(0)));
}

QTEST_MAIN(TestScreenReader)
#include "tst_screenreader.moc"
