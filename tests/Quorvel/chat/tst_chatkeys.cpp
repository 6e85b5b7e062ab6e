// The chat window by keys and as a screen reader reads it: Tab leaves the
// message field, the bubbles are gone through with the arrows once Tab has
// reached the board, and a bubble's menu opens with the Menu key or
// Shift+F10 and is chosen from by keys; Escape
// closes the reply and edit bars wherever the keyboard is in the window, and
// the bars' close buttons and the ticks of the user's own bubbles carry names
// that follow the message's state.
#include "chat/chatmessagewidget.h"
#include "chat/chatwindow.h"
#include "chat/customtextedit.h"
#include "chat/editmessagewidget.h"
#include "chat/messagebody.h"
#include "chat/replymessagewidget.h"
#include "model/globalconstants.h"
#include "widgets/currentuser.h"
#include "widgets/customscrollarea.h"
#include "widgets/flatbutton.h"
#include "widgets/interfacescale.h"
#include "widgets/rowkeys.h"

#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QtTest>

namespace {

const QString me = QStringLiteral("me");
const QString peer = QStringLiteral("982100000001");

Message textMessage(const QString& id, const QString& sender, const QString& body)
{
    Message m(MessageBase::MsgMajorType_SimpleChat, sender, peer, body);
    m.setMessageId(id);
    m.setSendTimeInGMT(QDateTime(QDate(2024, 3, 20), QTime(9, 0)).toMSecsSinceEpoch());
    return m;
}

// Chooses an entry of a bubble's context menu, as the menu does.
void choose(ChatMessageWidget* bubble, const char* key)
{
    const QString text = QCoreApplication::translate("ChatMessageWidget", key);
    for (QAction* action : bubble->prepareMenu()) {
        if (action->text() == text && action->isVisible()) {
            action->trigger();
            return;
        }
    }
    QFAIL(key);
}

QString nameOf(QWidget* w)
{
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(QAccessible::Name) : QString();
}

} // namespace

class TestChatKeys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initInterfaceMetrics();
        ownUserName = me;
    }

    void init()
    {
        host = new QWidget;
        host->resize(500, 600);
        window = new ChatWindow;
        window->setParent(host);
        window->setChatId(peer);
        window->setChatType(MessageBase::MsgMajorType_SimpleChat);
        window->setGeometry(host->rect());
        host->show();
        host->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(host));
        window->showChatWindow();
        window->appendMessage(textMessage("t1", peer, "their words"));
        window->appendMessage(textMessage("m1", me, "my words"));
    }

    void cleanup() { delete host; }

    void escapeClosesTheBars_data()
    {
        QTest::addColumn<QString>("bar");
        QTest::addColumn<bool>("inInput");
        QTest::newRow("reply, from the input") << "reply" << true;
        QTest::newRow("reply, from a bubble") << "reply" << false;
        QTest::newRow("edit, from the input") << "edit" << true;
    }

    void escapeClosesTheBars()
    {
        QFETCH(QString, bar);
        QFETCH(bool, inInput);
        const bool reply = bar == QLatin1String("reply");
        QWidget* shown = reply ? static_cast<QWidget*>(window->replyBar())
                               : static_cast<QWidget*>(window->editBar());
        choose(window->bubble(reply ? "t1" : "m1"), reply ? "_ReplyMessage" : "_EditMessage");
        QVERIFY(shown->isVisible());
        QWidget* focus = inInput ? static_cast<QWidget*>(window->input())
                                 : static_cast<QWidget*>(window->bubble("t1")->bodyWidget());
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_Escape);
        QVERIFY(shown->isHidden());
        if (!reply)
            QVERIFY(window->input()->toPlainText().isEmpty());
        // With the bar gone, Escape is the window's again: nothing opens.
        QTest::keyClick(focus, Qt::Key_Escape);
        QVERIFY(window->replyBar()->isHidden());
        QVERIFY(window->editBar()->isHidden());

        // Reopened, the bar is sent with as before.
        choose(window->bubble("t1"), "_ReplyMessage");
        QVERIFY(window->replyBar()->isVisible());
    }

    // Tab in the message field moves on and types nothing; Tab reaches the
    // board, where Up and Down mark the bubbles (the newest first) and the
    // Menu key or Shift+F10 open the marked bubble's menu, its first entry
    // chosen, to be gone through by keys: reply and edit open their bars.
    void bubblesAndTheirMenusByKeys_data()
    {
        QTest::addColumn<int>("menuKey");
        QTest::addColumn<int>("held");
        QTest::newRow("menu key") << int(Qt::Key_Menu) << int(Qt::NoModifier);
        QTest::newRow("shift+f10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
    }
    void bubblesAndTheirMenusByKeys()
    {
        QFETCH(int, menuKey);
        QFETCH(int, held);
        const auto press = [](int key, int modifiers = Qt::NoModifier) {
            QWidget* to = QApplication::focusWidget();
            QVERIFY2(to, "nothing has the keyboard");
            QTest::keyClick(to, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        };
        CustomTextEdit* input = window->input();
        input->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(input, "draft");
        press(Qt::Key_Tab);
        QCOMPARE(input->toPlainText(), QStringLiteral("draft"));
        QVERIFY(QApplication::focusWidget() != input);
        input->clear();

        CustomScrollArea* board = window->scrollArea();
        for (int i = 0; i < 20 && QApplication::focusWidget() != board; ++i)
            press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(board));
        RowKeys* keys = window->findChild<RowKeys*>();
        QVERIFY(keys);
        QCOMPARE(keys->currentRow(), static_cast<QWidget*>(window->bubble("m1")));
        press(Qt::Key_Up);
        QCOMPARE(keys->currentRow(), static_cast<QWidget*>(window->bubble("t1")));

        // Their message: reply and copy, the first chosen; Down and Return
        // choose by keys.
        const auto openMenu = [&]() -> QMenu* {
            press(menuKey, held);
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return menu && menu->isVisible() ? menu : nullptr;
        };
        QMenu* menu = openMenu();
        QVERIFY(menu);
        QStringList texts;
        for (QAction* action : menu->actions())
            texts << action->text();
        QCOMPARE(texts, QStringList({"_ReplyMessage", "_CopyText"}));
        QCOMPARE(menu->activeAction(), menu->actions().first());
        QTest::keyClick(menu, Qt::Key_Return);
        QTRY_VERIFY(window->replyBar()->isVisible());
        QTest::keyClick(window->input(), Qt::Key_Escape);
        QVERIFY(window->replyBar()->isHidden());

        // The user's own: reply, edit and copy; edit is the second entry.
        board->setFocus(Qt::TabFocusReason);
        press(Qt::Key_End);
        QCOMPARE(keys->currentRow(), static_cast<QWidget*>(window->bubble("m1")));
        menu = openMenu();
        QVERIFY(menu);
        QTest::keyClick(menu, Qt::Key_Down);
        QCOMPARE(menu->activeAction()->text(), QStringLiteral("_EditMessage"));
        QTest::keyClick(menu, Qt::Key_Return);
        QTRY_VERIFY(window->editBar()->isVisible());
        QCOMPARE(window->input()->toPlainText(), QStringLiteral("my words"));
    }

    // Tab from the board goes through the controls of the marked bubble only
    // (here its sender's picture) and then leaves the board: the pictures of
    // every other bubble are not in the way; Shift+Tab comes back the same way.
    void tabLeavesTheBoardPastTheMarkedBubble()
    {
        for (int i = 0; i < 6; ++i)
            window->appendMessage(textMessage(QStringLiteral("t%1").arg(i + 2), peer,
                                              QStringLiteral("more words %1").arg(i)));
        QPixmap picture(30, 30);
        picture.fill(Qt::darkCyan);
        for (const QString& id : {"t1", "t2", "t3", "t4", "t5", "t6", "t7"})
            window->bubble(id)->setAvatar(picture);
        QApplication::processEvents();
        CustomScrollArea* board = window->scrollArea();
        board->setFocus(Qt::TabFocusReason);
        RowKeys* keys = window->findChild<RowKeys*>();
        QVERIFY(keys);
        QTest::keyClick(board, Qt::Key_End);
        QTest::keyClick(board, Qt::Key_Up);
        QWidget* marked = keys->currentRow();
        QCOMPARE(marked, static_cast<QWidget*>(window->bubble("t6")));

        // Once round: the board, the marked bubble's picture, then outside
        // until the board again.
        QStringList walk;
        QList<QWidget*> inside;
        for (int i = 0; i < 40; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* now = QApplication::focusWidget();
            walk << QString::fromLatin1(now->metaObject()->className());
            if (now == board)
                break;
            if (board->isAncestorOf(now))
                inside << now;
        }
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(board));
        QCOMPARE(inside.size(), 1);
        QVERIFY2(marked->isAncestorOf(inside.first()), qPrintable(walk.join(' ')));
        QCOMPARE(keys->currentRow(), marked);

        // Back from the message field: the board, never a picture on the way;
        // from the picture, the board; from the board, out.
        window->input()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(window->input(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(board));
        QCOMPARE(keys->currentRow(), marked);
        QTest::keyClick(board, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), inside.first());
        QTest::keyClick(inside.first(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(board));
        QTest::keyClick(board, Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(!board->isAncestorOf(QApplication::focusWidget()));
    }

    void barsAndTicksAreNamed()
    {
        for (const char* key : {"_ReplyMessage", "_EditMessage"}) {
            choose(window->bubble(QLatin1String(key) == "_ReplyMessage" ? "t1" : "m1"), key);
            QWidget* bar = window->replyBar()->isVisible()
                               ? static_cast<QWidget*>(window->replyBar())
                               : static_cast<QWidget*>(window->editBar());
            FlatButton* close = bar->findChild<FlatButton*>();
            QVERIFY(close && close->isVisible());
            QVERIFY2(!nameOf(close).trimmed().isEmpty(), key);
            QCOMPARE(QAccessible::queryAccessibleInterface(close)->role(), QAccessible::Button);
            QTest::mouseClick(close, Qt::LeftButton);
            QVERIFY(bar->isHidden());
        }

        ChatMessageWidget* mine = window->bubble("m1");
        const struct
        {
            MessageBase::MsgState state;
            const char* key;
        } states[] = {
            {MessageBase::MsgState_Sent, "_TickSent"},
            {MessageBase::MsgState_Delivered, "_TickDelivered"},
            {MessageBase::MsgState_Seen, "_TickSeen"},
        };
        for (const auto& step : states) {
            mine->setState(step.state);
            const QString said = QCoreApplication::translate("ChatMessageWidget", step.key);
            QStringList names;
            for (QLabel* label : mine->findChildren<QLabel*>())
                names << nameOf(label);
            QVERIFY2(names.contains(said), qPrintable(names.join(" | ")));
        }
    }

private:
    QWidget* host = nullptr;
    ChatWindow* window = nullptr;
};

QTEST_MAIN(TestChatKeys)
#include "tst_chatkeys.moc"
