// A long chat gone through by keys offscreen: with the board reached by Tab,
// the arrows, Page Up and Home go up to the chat's very first message through
// the pages the board asks for, over days, tall bubbles and a tiny view, and
// stop asking once there; End goes back down to the newest at once.
#include "boardkeys.h"
#include "chat/chatmessagewidget.h"
#include "chat/chatwindow.h"
#include "chat/customtextedit.h"
#include "chatfixtures.h"
#include "chatviewfixture.h"
#include "openedchat.h"
#include "widgets/catalogues.h"
#include "widgets/currentuser.h"
#include "widgets/interfacescale.h"
#include "widgets/rowkeys.h"

#include <QScrollBar>
#include <QtTest>

namespace {
// The chat opened at its newest message, shown, with the board given the
// keyboard by Tab.
bool openAtNewestByKeys(OpenedChat& opened)
{
    if (!opened.open() || !runUntil([&] {
            ChatMessageWidget* last = opened.window->bubble(opened.chat.last());
            return last && opened.bar->value() == opened.bar->maximum();
        }))
        return false;
    QTest::qWait(100);
    return tabToBoard(opened.window);
}
} // namespace

class TestChatKeyPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initInterfaceMetrics();
        ownUserName = me;
    }
    void cleanup() { Catalogues::uninstall(); }

    void keysReachTheFirstMessageAndStopAsking_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("perDay");
        QTest::addColumn<int>("hostHeight");
        QTest::addColumn<bool>("group");
        QTest::newRow("up") << int(Qt::Key_Up) << 200 << 1 << 1000 << 500 << false;
        QTest::newRow("page up") << int(Qt::Key_PageUp) << 200 << 1 << 1000 << 500 << false;
        QTest::newRow("home") << int(Qt::Key_Home) << 200 << 1 << 1000 << 500 << false;
        QTest::newRow("up, a day every 15") << int(Qt::Key_Up) << 150 << 1 << 15 << 500 << false;
        QTest::newRow("up, a day each") << int(Qt::Key_Up) << 60 << 1 << 1 << 500 << false;
        QTest::newRow("up, tiny view") << int(Qt::Key_Up) << 150 << 1 << 1000 << 190 << false;
        QTest::newRow("up, tall bubbles") << int(Qt::Key_Up) << 60 << 40 << 1000 << 500 << false;
        QTest::newRow("up, tall bubbles, tiny view")
            << int(Qt::Key_Up) << 60 << 8 << 1000 << 190 << false;
        QTest::newRow("page up, tall bubbles")
            << int(Qt::Key_PageUp) << 60 << 40 << 7 << 500 << false;
        QTest::newRow("up, group") << int(Qt::Key_Up) << 150 << 1 << 15 << 500 << true;
        QTest::newRow("up, group, tall bubbles")
            << int(Qt::Key_Up) << 60 << 40 << 1000 << 500 << true;
        QTest::newRow("home, tall bubbles")
            << int(Qt::Key_Home) << 60 << 40 << 1000 << 500 << false;
    }

    // Up in a channel from its newest post to its first, and on: at the
    // first the window asks for nothing more however often a key is
    // pressed, and the mark stays there.
    void upInAChannelStopsAtItsFirstPost_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("lines");
        QTest::newRow("short posts") << 80 << 1;
        QTest::newRow("tall posts") << 40 << 30;
        QTest::newRow("fewer than a page") << 3 << 1;
    }

    void upInAChannelStopsAtItsFirstPost()
    {
        QFETCH(int, count);
        QFETCH(int, lines);
        OpenedChat opened(chatOf(count, lines, 1000, MessageBase::MsgMajorType_ChannelChat));
        makeChannel(opened.window);
        QVERIFY(opened.open());
        QVERIFY(runUntil([&] { return opened.window->bubble(opened.chat.last()); }));
        QTest::qWait(300);
        QVERIFY(tabToBoard(opened.window));
        QWidget* board = opened.window->scrollArea();
        const QStringList went =
            walk(opened.window, Qt::Key_Up, opened.chat.first(), 3 * count + 10);
        QStringList expected = opened.chat;
        std::reverse(expected.begin(), expected.end());
        QCOMPARE(went, expected);
        QTest::qWait(300);
        const int asked = opened.core.requests.size();
        for (Qt::Key more : {Qt::Key_Up, Qt::Key_PageUp, Qt::Key_Home, Qt::Key_Up}) {
            QTest::keyClick(board, more);
            QTest::qWait(100);
        }
        QCOMPARE(opened.core.requests.size(), asked);
        QCOMPARE(markedId(opened.window), opened.chat.first());
        QVERIFY2(boardFault(opened.window, opened.chat).isEmpty(),
                 qPrintable(boardFault(opened.window, opened.chat)));
    }

    // Up marks each message before the marked one in turn; Page Up and Home
    // go up by more, never down. At the first message of the chat the window
    // asks for nothing more however often the key is pressed, and End goes
    // back down to the newest with the board unbroken all the way.
    void keysReachTheFirstMessageAndStopAsking()
    {
        QFETCH(int, key);
        QFETCH(int, count);
        QFETCH(int, lines);
        QFETCH(int, perDay);
        QFETCH(int, hostHeight);
        QFETCH(bool, group);
        OpenedChat opened(chatOf(count, lines, perDay,
                                 group ? MessageBase::MsgMajorType_GroupChat
                                       : MessageBase::MsgMajorType_SimpleChat));
        if (group)
            makeGroup(opened.window);
        opened.host.resize(opened.host.width(), hostHeight);
        opened.window->setGeometry(opened.host.rect());
        QVERIFY(opened.open());
        QVERIFY(runUntil([&] {
            ChatMessageWidget* last = opened.window->bubble(opened.chat.last());
            return last && opened.bar->value() == opened.bar->maximum();
        }));
        QTest::qWait(100);

        QWidget* board = opened.window->scrollArea();
        opened.window->input()->setFocus(Qt::OtherFocusReason);
        for (int i = 0; i < 20 && QApplication::focusWidget() != board; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), board);
        QCOMPARE(markedId(opened.window), opened.chat.last());

        const QStringList went = walk(opened.window, Qt::Key(key), opened.chat.first(), 3 * count);
        QVERIFY2(boardFault(opened.window, opened.chat).isEmpty(),
                 qPrintable(boardFault(opened.window, opened.chat)));
        QCOMPARE(went.last(), opened.chat.first());
        if (key == Qt::Key_Up) {
            QStringList expected = opened.chat;
            std::reverse(expected.begin(), expected.end());
            QCOMPARE(went, expected);
        } else {
            for (int i = 1; i < went.size(); ++i)
                QVERIFY2(opened.chat.indexOf(went.at(i)) < opened.chat.indexOf(went.at(i - 1)),
                         qPrintable(went.at(i - 1) + QLatin1String(" then ") + went.at(i)));
        }

        // At the first message: more presses ask for nothing.
        QTest::qWait(100);
        const int asked = opened.core.requests.size();
        for (Qt::Key more : {Qt::Key(key), Qt::Key_Up, Qt::Key_PageUp, Qt::Key_Home}) {
            QTest::keyClick(board, more);
            QTest::qWait(50);
        }
        QCOMPARE(opened.core.requests.size(), asked);
        QCOMPARE(markedId(opened.window), opened.chat.first());

        // End goes to the chat's newest message at once, and shows it.
        const QStringList down = walk(opened.window, Qt::Key_End, opened.chat.last(), 200);
        QCOMPARE(down, QStringList({opened.chat.first(), opened.chat.last()}));
        ChatMessageWidget* newest = opened.window->bubble(opened.chat.last());
        QVERIFY(runUntil([&] { return !newest->visibleRegion().isEmpty(); }));
        QVERIFY2(boardFault(opened.window, opened.chat).isEmpty(),
                 qPrintable(boardFault(opened.window, opened.chat)));
    }

    // A flood of unseen messages into a hidden window, in one turn or over
    // many, into chats of no, a few and many stored messages: shown again,
    // the window opens at the first of them, and the keys go down through
    // the rest, paged in as the view nears them, to the newest; the seen is
    // sent once, there. Hidden again, a second flood does the same.
    void keysGoDownAHiddenWindowsFlood_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("turns");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("group");
        QTest::newRow("empty chat, one turn, end") << 0 << 1 << int(Qt::Key_End) << false;
        QTest::newRow("empty chat, twenty turns, page down")
            << 0 << 20 << int(Qt::Key_PageDown) << false;
        QTest::newRow("five stored, one turn, page down")
            << 5 << 1 << int(Qt::Key_PageDown) << false;
        QTest::newRow("five stored, twenty turns, end") << 5 << 20 << int(Qt::Key_End) << false;
        QTest::newRow("300 stored, one turn, end") << 300 << 1 << int(Qt::Key_End) << false;
        QTest::newRow("300 stored, twenty turns, page down")
            << 300 << 20 << int(Qt::Key_PageDown) << false;
        QTest::newRow("group, 300 stored, twenty turns, end")
            << 300 << 20 << int(Qt::Key_End) << true;
        QTest::newRow("group, empty, one turn, page down")
            << 0 << 1 << int(Qt::Key_PageDown) << true;
    }

    void keysGoDownAHiddenWindowsFlood()
    {
        QFETCH(int, stored);
        QFETCH(int, turns);
        QFETCH(int, key);
        QFETCH(bool, group);
        const MessageBase::MsgMajorType kind =
            group ? MessageBase::MsgMajorType_GroupChat : MessageBase::MsgMajorType_SimpleChat;
        OpenedChat opened(chatOf(stored, 1, 1000, kind));
        if (group)
            makeGroup(opened.window);
        QVERIFY(opened.open());
        QTest::qWait(50);
        QWidget* board = opened.window->scrollArea();
        const auto seens = [&] { return commandsOf(opened.commands).count(CMD_SendSeen); };
        int seen = seens();
        for (const QString& prefix : {QStringLiteral("h"), QStringLiteral("g")}) {
            opened.window->hideChatWindow();
            const int count = prefix == QLatin1String("h") ? 400 : 150;
            const qint64 start = prefix == QLatin1String("h") ? at(21, 9) : at(22, 9);
            for (int t = 0; t < turns; ++t) {
                for (int i = t * count / turns; i < (t + 1) * count / turns; ++i) {
                    const Message m = textMessage(
                        prefix + QStringLiteral("%1").arg(i, 4, 10, QChar('0')), peer,
                        prefix + QStringLiteral(" %1").arg(i), start + qint64(i) * 1000, kind);
                    opened.chat << m.getMessageId();
                    opened.core.deliver(m);
                }
                QTest::qWait(50);
            }
            QVERIFY(boardSettled(opened.window));
            const QString first = prefix + QStringLiteral("0000");
            opened.window->showChatWindow();
            QVERIFY2(runUntil([&] {
                         ChatMessageWidget* b = opened.window->bubble(first);
                         return b && !b->visibleRegion().isEmpty();
                     }),
                     qPrintable(first));
            QTest::qWait(100);
            QVERIFY2(boardFault(opened.window, opened.chat).isEmpty(),
                     qPrintable(boardFault(opened.window, opened.chat)));
            QCOMPARE(seens(), seen);

            board->setFocus(Qt::TabFocusReason);
            const QStringList went = walk(opened.window, Qt::Key(key), opened.chat.last(), 400);
            QCOMPARE(went.last(), opened.chat.last());
            for (int i = 1; i < went.size(); ++i)
                QVERIFY2(opened.chat.indexOf(went.at(i)) > opened.chat.indexOf(went.at(i - 1)),
                         qPrintable(went.at(i - 1) + QLatin1String(" then ") + went.at(i)));
            QVERIFY2(boardFault(opened.window, opened.chat).isEmpty(),
                     qPrintable(boardFault(opened.window, opened.chat)));
            QVERIFY(runUntil([&] { return seens() > seen; }));
            QTest::qWait(100);
            QCOMPARE(seens(), seen + 1);
            seen = seens();
        }
    }

    // Shown again at the first of a hidden window's flood, the window takes
    // the user's own message sent then to the newest, with the board there
    // unbroken and the keys going up from it; an edit of a message still
    // below the board, and a reply to one, make no bubble out of place.
    void ownMessageRightAfterReopeningAFlood_data()
    {
        QTest::addColumn<bool>("editFirst");
        QTest::newRow("own message") << false;
        QTest::newRow("an edit and a reply below, then own message") << true;
    }

    void ownMessageRightAfterReopeningAFlood()
    {
        QFETCH(bool, editFirst);
        OpenedChat opened(30);
        QVERIFY(opened.open());
        QTest::qWait(50);
        opened.window->hideChatWindow();
        const QList<Message> flood = opened.deliver(QStringLiteral("h"), 1000, 4,
                                                    [](int i) { return at(21, 9) + i * 1000; });
        QVERIFY(boardSettled(opened.window));
        opened.window->showChatWindow();
        QVERIFY(runUntil([&] {
            ChatMessageWidget* b = opened.window->bubble(QStringLiteral("h0000"));
            return b && !b->visibleRegion().isEmpty();
        }));
        if (editFirst) {
            Message edited = flood.at(900);
            edited.setMessageBody(QStringLiteral("h 900, edited"));
            edited.setEdited(true);
            opened.window->appendMessage(edited);
            Message reply =
                textMessage(QStringLiteral("reply"), peer, QStringLiteral("about 900"), at(21, 12));
            reply.setReplyOnMessageId(flood.at(900).getMessageId());
            opened.chat << reply.getMessageId();
            opened.core.deliver(reply, flood.at(900));
            QTest::qWait(100);
            QVERIFY(!opened.window->bubble(flood.at(900).getMessageId()));
            QVERIFY2(boardFault(opened.window, opened.chat).isEmpty(),
                     qPrintable(boardFault(opened.window, opened.chat)));
        }
        Message mine = textMessage(QStringLiteral("mine"), me, QStringLiteral("mine"), at(21, 13));
        opened.chat << mine.getMessageId();
        opened.core.deliver(mine);
        QVERIFY(runUntil([&] {
            ChatMessageWidget* b = opened.window->bubble(QStringLiteral("mine"));
            return b && !b->visibleRegion().isEmpty() &&
                   opened.bar->value() == opened.bar->maximum();
        }));
        QVERIFY2(boardFault(opened.window, opened.chat).isEmpty(),
                 qPrintable(boardFault(opened.window, opened.chat)));

        QWidget* board = opened.window->scrollArea();
        opened.window->input()->setFocus(Qt::OtherFocusReason);
        for (int i = 0; i < 20 && QApplication::focusWidget() != board; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), board);
        QCOMPARE(markedId(opened.window), QStringLiteral("mine"));
        const QStringList went = walk(opened.window, Qt::Key_Up, QStringLiteral("h0800"), 400);
        QStringList expected = opened.chat.mid(opened.chat.indexOf(QStringLiteral("h0800")));
        std::reverse(expected.begin(), expected.end());
        QCOMPARE(went, expected);
        QVERIFY2(boardFault(opened.window, opened.chat).isEmpty(),
                 qPrintable(boardFault(opened.window, opened.chat)));
    }

    // Up held down from the newest message to the first of the chat: the
    // key repeats many times a turn, while the pages before the board come
    // quickly or slowly and go in a few bubbles a turn. The mark only ever
    // goes up and ends at the chat's first message; no page is asked for
    // twice; the board stays unbroken.
    void upHeldDownToTheFirstMessage_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("repeats");
        QTest::addColumn<bool>("slowCore");
        QTest::newRow("short bubbles, quick core") << 1 << 8 << false;
        QTest::newRow("short bubbles, slow core") << 1 << 8 << true;
        QTest::newRow("tall bubbles, quick core") << 20 << 3 << false;
        QTest::newRow("tall bubbles, slow core") << 20 << 3 << true;
        QTest::newRow("fast repeat, slow core") << 1 << 30 << true;
    }

    // A page the core never answers (the service refused it): the next
    // press of a key at the board's oldest bubble asks for it again, and the
    // keys go on up to the chat's first message.
    void keysAskAgainForAPageNeverAnswered()
    {
        OpenedChat opened(chatOf(60, 1, 1000));
        QVERIFY(openAtNewestByKeys(opened));
        QWidget* board = opened.window->scrollArea();
        opened.core.holdAnswers = true;
        for (int i = 0; i < 200 && opened.core.heldCount() == 0; ++i) {
            QTest::keyClick(board, Qt::Key_Up);
            QCoreApplication::processEvents();
        }
        QCOMPARE(opened.core.heldCount(), 1);
        const QString refused = opened.core.requests.last().getMessageId();
        QVERIFY(!refused.isEmpty());
        opened.core.dropHeld();
        opened.core.holdAnswers = false;

        const QStringList went = walk(opened.window, Qt::Key_Up, opened.chat.first(), 200);
        QCOMPARE(went.last(), opened.chat.first());
        int askedBeforeRefused = 0;
        for (const MessageRequest& request : qAsConst(opened.core.requests))
            askedBeforeRefused += request.getMessageId() == refused ? 1 : 0;
        QVERIFY(askedBeforeRefused >= 2);
        QVERIFY2(boardFault(opened.window, opened.chat).isEmpty(),
                 qPrintable(boardFault(opened.window, opened.chat)));
    }

    void upHeldDownToTheFirstMessage()
    {
        QFETCH(int, lines);
        QFETCH(int, repeats);
        QFETCH(bool, slowCore);
        OpenedChat opened(chatOf(120, lines, 1000));
        QVERIFY(openAtNewestByKeys(opened));
        QWidget* board = opened.window->scrollArea();
        QCOMPARE(markedId(opened.window), opened.chat.last());
        const int asked = opened.core.requests.size();
        opened.core.holdAnswers = slowCore;
        QStringList went{markedId(opened.window)};
        for (int turn = 0; turn < 600 && markedId(opened.window) != opened.chat.first(); ++turn) {
            for (int i = 0; i < repeats; ++i) {
                QCoreApplication::postEvent(board, new QKeyEvent(QEvent::KeyPress, Qt::Key_Up,
                                                                 Qt::NoModifier, QString(), true));
            }
            QTest::qWait(16);
            if (slowCore && turn % 4 == 3)
                opened.core.answerHeld();
            if (markedId(opened.window) != went.last())
                went << markedId(opened.window);
        }
        opened.core.holdAnswers = false;
        opened.core.answerHeld();
        QTest::keyClick(board, Qt::Key_Up);
        QTest::qWait(300);
        if (markedId(opened.window) != went.last())
            went << markedId(opened.window);
        QCOMPARE(went.last(), opened.chat.first());
        for (int i = 1; i < went.size(); ++i)
            QVERIFY2(opened.chat.indexOf(went.at(i)) < opened.chat.indexOf(went.at(i - 1)),
                     qPrintable(went.at(i - 1) + QLatin1String(" then ") + went.at(i)));
        QSet<QString> pages;
        for (const MessageRequest& request : opened.core.requests.mid(asked)) {
            const QString page =
                QStringLiteral("%1 before %2").arg(request.getNumber()).arg(request.getMessageId());
            QVERIFY2(!pages.contains(page), qPrintable(page + QLatin1String(" asked twice")));
            pages.insert(page);
        }
        QVERIFY2(boardFault(opened.window, opened.chat).isEmpty(),
                 qPrintable(boardFault(opened.window, opened.chat)));
    }

    // The keys at the top of the board ask for the page before it: the
    // page goes in above while the marked bubble stays where it shows, to
    // the pixel, and stays marked.
    void theMarkedBubbleStaysWhileAPageGoesIn_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("perDay");
        QTest::newRow("home") << int(Qt::Key_Home) << 1 << 1000;
        QTest::newRow("home, a day each") << int(Qt::Key_Home) << 1 << 1;
        QTest::newRow("page up, tall bubbles") << int(Qt::Key_PageUp) << 40 << 1000;
        QTest::newRow("up, tall bubbles, a day every 3") << int(Qt::Key_Up) << 40 << 3;
    }

    void theMarkedBubbleStaysWhileAPageGoesIn()
    {
        QFETCH(int, key);
        QFETCH(int, lines);
        QFETCH(int, perDay);
        OpenedChat opened(chatOf(200, lines, perDay));
        QVERIFY(opened.open());
        QVERIFY(runUntil([&] { return opened.bar->maximum() > 0; }));
        QTest::qWait(100);
        QWidget* board = opened.window->scrollArea();
        board->setFocus(Qt::TabFocusReason);
        QWidget* view = opened.window->scrollArea()->viewport();
        const QString top = opened.window->boardMessageIds().first();
        const int asked = opened.core.requests.size();
        for (int i = 0; i < 400 && opened.core.requests.size() == asked; ++i)
            QTest::keyClick(board, Qt::Key(key));
        QVERIFY(opened.core.requests.size() > asked);
        const QString marked = markedId(opened.window);
        ChatMessageWidget* bubble = opened.window->bubble(marked);
        QVERIFY(bubble);
        const int y = bubble->mapTo(view, QPoint(0, 0)).y();
        QVERIFY(runUntil([&] { return opened.window->boardMessageIds().first() != top; }));
        QTest::qWait(300);
        QCOMPARE(markedId(opened.window), marked);
        QCOMPARE(opened.window->bubble(marked)->mapTo(view, QPoint(0, 0)).y(), y);
        QVERIFY2(boardFault(opened.window, opened.chat).isEmpty(),
                 qPrintable(boardFault(opened.window, opened.chat)));
    }
};

QTEST_MAIN(TestChatKeyPages)
#include "tst_chatkeypages.moc"
