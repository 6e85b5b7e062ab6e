// End on a chat's board: it reaches the chat's newest message and marks it,
// whatever is under way (pages on their way or going in, floods, a slow or
// empty-handed core, the window hidden, the user's own message), and its
// mark ends with its page.
#include "boardkeys.h"
#include "chat/chatmessagewidget.h"
#include "chat/chatwindow.h"
#include "chat/customtextedit.h"
#include "chat/replymessageoutline.h"
#include "chatfixtures.h"
#include "chatviewfixture.h"
#include "openedchat.h"
#include "widgets/catalogues.h"
#include "widgets/currentuser.h"
#include "widgets/interfacescale.h"
#include "widgets/rowkeys.h"

#include <QScrollBar>
#include <QtTest>

class TestChatEndKey : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initInterfaceMetrics();
        ownUserName = me;
    }
    void cleanup() { Catalogues::uninstall(); }

    // End on a board far up a long chat, whatever else is under way: an
    // older page on its way or going in, a slow core, End again or other
    // keys before the board is back, the user's own message. The chat's
    // newest message ends up marked and shown, the board unbroken, and the
    // keys go up from it message by message.
    void endReachesTheNewestWhateverIsUnderWay_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<int>("kind");
        // How many of the chat's newest messages the board lacks at End.
        QTest::addColumn<int>("missing");
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("hostHeight");
        const int simple = MessageBase::MsgMajorType_SimpleChat;
        QTest::newRow("alone") << QString() << simple << 60 << 1 << 500;
        QTest::newRow("alone, a few missing") << QString() << simple << 3 << 1 << 500;
        QTest::newRow("group") << QString() << int(MessageBase::MsgMajorType_GroupChat) << 60 << 1
                               << 500;
        QTest::newRow("channel") << QString() << int(MessageBase::MsgMajorType_ChannelChat) << 60
                                 << 1 << 500;
        QTest::newRow("twice") << QStringLiteral("twice") << simple << 60 << 1 << 500;
        QTest::newRow("up at once") << QStringLiteral("up") << simple << 60 << 1 << 500;
        QTest::newRow("home at once") << QStringLiteral("home") << simple << 60 << 1 << 500;
        QTest::newRow("older page going in")
            << QStringLiteral("going in") << simple << 60 << 1 << 500;
        QTest::newRow("older page asked, slow core")
            << QStringLiteral("asked") << simple << 60 << 1 << 500;
        QTest::newRow("slow core, keys meanwhile")
            << QStringLiteral("slow") << simple << 60 << 1 << 500;
        QTest::newRow("own message at once") << QStringLiteral("own") << simple << 60 << 1 << 500;
        QTest::newRow("core answers nothing once, end again")
            << QStringLiteral("nothing") << simple << 60 << 1 << 500;
        QTest::newRow("peer's messages while the core answers")
            << QStringLiteral("arrivals") << simple << 60 << 1 << 500;
        QTest::newRow("window left while the core answers")
            << QStringLiteral("left") << simple << 60 << 1 << 500;
        QTest::newRow("wheel up past the limit, end again")
            << QStringLiteral("again") << simple << 60 << 1 << 500;
        QTest::newRow("tall bubbles") << QString() << simple << 60 << 40 << 500;
        QTest::newRow("tiny view") << QString() << simple << 60 << 1 << 190;
        QTest::newRow("tall bubbles, tiny view, slow core")
            << QStringLiteral("slow") << simple << 60 << 8 << 190;
    }

    void endReachesTheNewestWhateverIsUnderWay()
    {
        QFETCH(QString, road);
        QFETCH(int, kind);
        QFETCH(int, missing);
        QFETCH(int, lines);
        QFETCH(int, hostHeight);
        OpenedChat opened(chatOf(300, lines, 1000, MessageBase::MsgMajorType(kind)));
        opened.host.resize(opened.host.width(), hostHeight);
        opened.window->setGeometry(opened.host.rect());
        if (kind == MessageBase::MsgMajorType_GroupChat)
            makeGroup(opened.window);
        if (kind == MessageBase::MsgMajorType_ChannelChat)
            makeChannel(opened.window);
        QVERIFY(upFromTheNewest(opened, missing));
        QWidget* board = opened.window->scrollArea();
        QWidget* view = opened.window->scrollArea()->viewport();
        QVERIFY2(boardFault(opened.window, opened.chat).isEmpty(),
                 qPrintable(boardFault(opened.window, opened.chat)));

        // An older page asked for by Home: held by a slow core, or let
        // through to go in a few bubbles a turn.
        if (road == QLatin1String("going in") || road == QLatin1String("asked") ||
            road == QLatin1String("slow") || road == QLatin1String("left") ||
            road == QLatin1String("arrivals"))
            opened.core.holdAnswers = true;
        if (road == QLatin1String("going in") || road == QLatin1String("asked")) {
            QTest::keyClick(board, Qt::Key_Home);
            QVERIFY(runUntil([&] { return opened.core.heldCount() > 0; }));
        }
        if (road == QLatin1String("going in")) {
            opened.core.holdAnswers = false;
            opened.core.answerHeld();
            QVERIFY(opened.window->pageGoingIn());
        }

        // A core that answers End's page with nothing, once.
        if (road == QLatin1String("nothing"))
            opened.core.useFixedPage = true;
        QTest::keyClick(board, Qt::Key_End);
        QString newest = opened.chat.last();
        const QString newestAtEnd = newest;
        if (road == QLatin1String("arrivals")) {
            opened.deliver(QStringLiteral("p"), 3, 1, [](int i) { return at(22, 9) + i * 1000; });
            newest = opened.chat.last();
        }
        if (road == QLatin1String("nothing")) {
            QVERIFY(boardSettled(opened.window));
            opened.core.useFixedPage = false;
            QTest::keyClick(board, Qt::Key_End);
        }
        if (road == QLatin1String("twice"))
            QTest::keyClick(board, Qt::Key_End);
        if (road == QLatin1String("up"))
            QTest::keyClick(board, Qt::Key_Up);
        if (road == QLatin1String("home"))
            QTest::keyClick(board, Qt::Key_Home);
        if (road == QLatin1String("slow")) {
            for (Qt::Key key : {Qt::Key_Up, Qt::Key_Home, Qt::Key_End, Qt::Key_PageUp}) {
                QTest::keyClick(board, key);
                QTest::qWait(50);
            }
        }
        if (road == QLatin1String("own")) {
            Message mine =
                textMessage(QStringLiteral("mine"), me, QStringLiteral("mine"), at(21, 13));
            opened.chat << mine.getMessageId();
            opened.core.deliver(mine);
            newest = mine.getMessageId();
        }
        // Another window of the desktop taken up meanwhile, and left again
        // once the core has answered.
        QWidget other;
        if (road == QLatin1String("left")) {
            other.resize(200, 200);
            showActive(&other);
        }
        if (opened.core.holdAnswers) {
            QTest::qWait(100);
            opened.core.holdAnswers = false;
            opened.core.answerHeld();
        }
        if (road == QLatin1String("left")) {
            QVERIFY(boardSettled(opened.window));
            showActive(&opened.host);
            QCOMPARE(QApplication::focusWidget(), board);
        }

        const auto shown = [&](const QString& id) {
            ChatMessageWidget* b = opened.window->bubble(id);
            return b && !b->visibleRegion().isEmpty();
        };
        for (int round = 0; round < (road == QLatin1String("again") ? 2 : 1); ++round) {
            if (round == 1) {
                // Up the board by the wheel until it no longer reaches the
                // newest message, then End once more.
                for (int i = 0; i < 600 && opened.window->boardMessageIds().last() == newest; ++i) {
                    turnWheel(view, 120, false);
                    QTest::qWait(10);
                }
                QVERIFY(opened.window->boardMessageIds().last() != newest);
                QVERIFY2(boardFault(opened.window, opened.chat).isEmpty(),
                         qPrintable(boardFault(opened.window, opened.chat)));
                QTest::keyClick(board, Qt::Key_End);
            }
            // Messages coming close after End: the newest when End was
            // pressed, or the newest now, is marked.
            const auto markedNewest = [&] {
                const QString marked = markedId(opened.window);
                return marked == newest || (round == 0 && marked == newestAtEnd);
            };
            QVERIFY2(runUntil([&] { return shown(newest) && markedNewest(); }),
                     qPrintable(QStringLiteral("marked %1, board %2 to %3")
                                    .arg(markedId(opened.window),
                                         opened.window->boardMessageIds().value(0),
                                         opened.window->boardMessageIds().value(
                                             opened.window->boardMessageIds().size() - 1))));
            QVERIFY(boardSettled(opened.window));
            QVERIFY2(boardFault(opened.window, opened.chat).isEmpty(),
                     qPrintable(boardFault(opened.window, opened.chat)));
            QVERIFY2(markedNewest(), qPrintable(markedId(opened.window)));
        }

        const int from = opened.chat.indexOf(markedId(opened.window));
        const QString goal = opened.chat.at(from - 39);
        const QStringList went = walk(opened.window, Qt::Key_Up, goal, 200);
        QStringList expected = opened.chat.mid(from - 39, 40);
        std::reverse(expected.begin(), expected.end());
        QCOMPARE(went, expected);
        QVERIFY2(boardFault(opened.window, opened.chat).isEmpty(),
                 qPrintable(boardFault(opened.window, opened.chat)));
    }

    // A flood that came while the chat was hidden and scrolled up its
    // history: shown again, the board starts anew at its first message, and
    // End pressed at once, before or after that page comes, goes on to the
    // newest, which is marked; the seen goes out once, then.
    void endRightAfterOpeningAtAHiddenFlood_data()
    {
        QTest::addColumn<bool>("beforeThePage");
        QTest::newRow("before the page comes") << true;
        QTest::newRow("after the page came") << false;
    }

    void endRightAfterOpeningAtAHiddenFlood()
    {
        QFETCH(bool, beforeThePage);
        OpenedChat opened(300);
        QVERIFY(opened.open());
        QVERIFY(runUntil([&] { return opened.bar->maximum() > 0; }));
        QVERIFY(boardSettled(opened.window));
        for (int i = 0; i < 100 && opened.window->boardMessageIds().last() == opened.chat.last();
             ++i)
            QVERIFY(showOlderPage(opened.window));
        QVERIFY(boardSettled(opened.window));
        opened.bar->setValue(opened.bar->maximum() / 2);
        QVERIFY(boardSettled(opened.window));
        opened.window->hideChatWindow();
        opened.deliver(QStringLiteral("h"), 200, 4, [](int i) { return at(21, 9) + i * 1000; });
        QVERIFY(boardSettled(opened.window));
        const auto seens = [&] { return commandsOf(opened.commands).count(CMD_SendSeen); };
        const int seen = seens();
        opened.core.holdAnswers = beforeThePage;
        opened.window->showChatWindow();
        if (!beforeThePage) {
            QVERIFY(runUntil([&] {
                ChatMessageWidget* b = opened.window->bubble(QStringLiteral("h0000"));
                return b && !b->visibleRegion().isEmpty();
            }));
        }
        QVERIFY(tabToBoard(opened.window));
        QWidget* board = opened.window->scrollArea();
        QTest::keyClick(board, Qt::Key_End);
        opened.core.holdAnswers = false;
        opened.core.answerHeld();
        const QString newest = opened.chat.last();
        QVERIFY2(runUntil([&] {
                     ChatMessageWidget* b = opened.window->bubble(newest);
                     return b && !b->visibleRegion().isEmpty() && markedId(opened.window) == newest;
                 }),
                 qPrintable(markedId(opened.window)));
        QVERIFY(runUntil([&] { return seens() > seen; }));
        QVERIFY(boardSettled(opened.window));
        QCOMPARE(seens(), seen + 1);
        QVERIFY2(boardFault(opened.window, opened.chat).isEmpty(),
                 qPrintable(boardFault(opened.window, opened.chat)));
        const QStringList went =
            walk(opened.window, Qt::Key_Up, opened.chat.at(opened.chat.size() - 30), 100);
        QStringList expected = opened.chat.mid(opened.chat.size() - 30);
        std::reverse(expected.begin(), expected.end());
        QCOMPARE(went, expected);
    }

    // End on the board of a chat the core has nothing for: the newest page
    // is asked for and comes empty. The peer's messages come afterwards and
    // the user goes up them by the wheel or Home: the view stays where he
    // took it, and the mark with it, not at the newest message.
    void endAnsweredWithNothingLeavesTheViewAlone_data()
    {
        QTest::addColumn<bool>("byKeys");
        QTest::newRow("wheel up") << false;
        QTest::newRow("home") << true;
    }

    void endAnsweredWithNothingLeavesTheViewAlone()
    {
        QFETCH(bool, byKeys);
        OpenedChat opened{QList<Message>()};
        QVERIFY(opened.open());
        QVERIFY(tabToBoard(opened.window));
        QWidget* board = opened.window->scrollArea();
        QWidget* view = opened.window->scrollArea()->viewport();
        const int asked = opened.core.requests.size();
        QTest::keyClick(board, Qt::Key_End);
        QVERIFY(runUntil([&] { return opened.core.requests.size() > asked; }));
        QVERIFY(boardSettled(opened.window));
        // A few at a time, as a person writes: no flood.
        for (int round = 0; round < 4; ++round) {
            opened.deliver(QStringLiteral("p%1_").arg(round), 10, 2,
                           [round](int i) { return at(22, 9) + qint64(round * 10 + i) * 60000; });
            QVERIFY(atAPersonsPace(opened.window));
        }
        QVERIFY(runUntil([&] { return opened.window->bubble(opened.chat.last()); }));
        QVERIFY(opened.bar->maximum() > 0);
        QVERIFY(boardSettled(opened.window));
        if (byKeys) {
            QTest::keyClick(board, Qt::Key_Home);
        } else {
            for (int i = 0; i < 200 && opened.bar->value() > 0; ++i) {
                turnWheel(view, 120, false);
                QTest::qWait(10);
            }
            for (int i = 0; i < 3; ++i)
                turnWheel(view, 120, false);
        }
        QVERIFY(boardSettled(opened.window));
        // The wheel takes the view to the board's very top; Home shows the
        // first message whole under its day's date.
        ChatMessageWidget* first = opened.window->bubble(opened.chat.first());
        const bool there = byKeys ? first && first->visibleRegion().boundingRect() == first->rect()
                                  : opened.bar->value() == 0;
        QVERIFY2(there, qPrintable(QStringLiteral("view at %1 of %2, %3 marked")
                                       .arg(opened.bar->value())
                                       .arg(opened.bar->maximum())
                                       .arg(markedId(opened.window))));
        QCOMPARE(markedId(opened.window), byKeys ? opened.chat.first() : QString());
        QVERIFY2(boardFault(opened.window, opened.chat).isEmpty(),
                 qPrintable(boardFault(opened.window, opened.chat)));
    }

    // End pressed again and again (or held down) on the board of a chat the
    // core is slow to answer for: the newest page is asked for once while it
    // is on its way.
    void endHeldOnAnEmptyBoardAsksOnce()
    {
        OpenedChat opened{QList<Message>()};
        QVERIFY(opened.open());
        QVERIFY(tabToBoard(opened.window));
        QWidget* board = opened.window->scrollArea();
        QVERIFY(boardSettled(opened.window));
        opened.core.holdAnswers = true;
        const int asked = opened.core.requests.size();
        for (int i = 0; i < 8; ++i) {
            QTest::keyClick(board, Qt::Key_End);
            QTest::qWait(30);
        }
        QCOMPARE(opened.core.requests.size() - asked, 1);
    }

    // End on a board far up a long chat, and the chat left for another
    // (its window hidden) before the core answers; the answer comes while
    // it is hidden. Opened again, the board shows the chat's newest
    // message, marked.
    void endAnsweredWhileTheChatIsHidden()
    {
        const int missing = 60;
        OpenedChat opened(chatOf(300, 1, 1000));
        QVERIFY(upFromTheNewest(opened, missing));
        QWidget* board = opened.window->scrollArea();
        opened.core.holdAnswers = true;
        QTest::keyClick(board, Qt::Key_End);
        QVERIFY(runUntil([&] { return opened.core.heldCount() > 0; }));
        opened.window->hideChatWindow();
        QTest::qWait(50);
        opened.core.holdAnswers = false;
        opened.core.answerHeld();
        QVERIFY(boardSettled(opened.window));
        opened.window->showChatWindow();
        QVERIFY(tabToBoard(opened.window));
        const QString newest = opened.chat.last();
        QVERIFY2(
            runUntil([&] {
                ChatMessageWidget* b = opened.window->bubble(newest);
                return b && !b->visibleRegion().isEmpty() && markedId(opened.window) == newest;
            }),
            qPrintable(QStringLiteral("marked %1, board %2 to %3, view at %4 of %5")
                           .arg(markedId(opened.window), opened.window->boardMessageIds().value(0),
                                opened.window->boardMessageIds().value(
                                    opened.window->boardMessageIds().size() - 1))
                           .arg(opened.bar->value())
                           .arg(opened.bar->maximum())));
        QVERIFY(boardSettled(opened.window));
        QVERIFY2(boardFault(opened.window, opened.chat).isEmpty(),
                 qPrintable(boardFault(opened.window, opened.chat)));
    }

    // End on a board far up a long chat, the chat left before the core
    // answers, and the peer writes while it is hidden: opened again, the
    // board starts anew at the first of those, and asks for it. The core's
    // answer to End, from before they came, is no answer to that: the
    // first unseen message shows, the board unbroken.
    void endAnsweredAfterTheChatOpensAtItsUnseen_data()
    {
        QTest::addColumn<int>("written");
        QTest::newRow("as many as End's page") << ChatHistory::refillSize;
        QTest::newRow("more") << ChatHistory::refillSize + 5;
    }

    void endAnsweredAfterTheChatOpensAtItsUnseen()
    {
        QFETCH(int, written);
        OpenedChat opened(chatOf(300, 1, 1000));
        QVERIFY(upFromTheNewest(opened, 60));
        QWidget* board = opened.window->scrollArea();
        opened.core.holdAnswers = true;
        QTest::keyClick(board, Qt::Key_End);
        QVERIFY(runUntil([&] { return opened.core.heldCount() > 0; }));
        opened.window->hideChatWindow();
        opened.deliver(QStringLiteral("h"), written, 2, [](int i) { return at(22, 9) + i * 1000; });
        QVERIFY(boardSettled(opened.window));
        const int asked = opened.core.requests.size();
        opened.window->showChatWindow();
        QVERIFY(runUntil([&] { return opened.core.requests.size() > asked; }));
        opened.core.holdAnswers = false;
        opened.core.answerHeld();
        const auto shows = [&](const QString& id) {
            ChatMessageWidget* b = opened.window->bubble(id);
            return b && !b->visibleRegion().isEmpty();
        };
        QVERIFY2(runUntil([&] { return shows(QStringLiteral("h00")); }),
                 qPrintable(QStringLiteral("board %1 to %2, view at %3 of %4")
                                .arg(opened.window->boardMessageIds().value(0),
                                     opened.window->boardMessageIds().value(
                                         opened.window->boardMessageIds().size() - 1))
                                .arg(opened.bar->value())
                                .arg(opened.bar->maximum())));
        QVERIFY(boardSettled(opened.window));
        QVERIFY2(boardFault(opened.window, opened.chat).isEmpty(),
                 qPrintable(boardFault(opened.window, opened.chat)));
    }

    // End on the board of a chat the window had nothing for, once the core
    // has messages for it it never handed to the window (fetched from the
    // archive), of a chat, a group or a channel; End pressed while the core
    // is slow, with the chat left and opened again or the user's own message
    // sent meanwhile. The newest page is asked for once, and its newest
    // message comes shown and marked.
    void endOnAnEmptyBoardBringsTheNewest_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("road");
        const int simple = MessageBase::MsgMajorType_SimpleChat;
        const int group = MessageBase::MsgMajorType_GroupChat;
        const int channel = MessageBase::MsgMajorType_ChannelChat;
        QTest::newRow("chat") << simple << QString();
        QTest::newRow("group") << group << QString();
        QTest::newRow("channel") << channel << QString();
        QTest::newRow("chat, left and opened again") << simple << QStringLiteral("hidden");
        QTest::newRow("group, left and opened again") << group << QStringLiteral("hidden");
        QTest::newRow("chat, own message") << simple << QStringLiteral("own");
        QTest::newRow("group, own message") << group << QStringLiteral("own");
    }

    void endOnAnEmptyBoardBringsTheNewest()
    {
        QFETCH(int, kind);
        QFETCH(QString, road);
        OpenedChat opened{QList<Message>()};
        if (kind == MessageBase::MsgMajorType_GroupChat)
            makeGroup(opened.window);
        if (kind == MessageBase::MsgMajorType_ChannelChat)
            makeChannel(opened.window);
        QVERIFY(opened.open());
        QVERIFY(boardSettled(opened.window));
        QVERIFY(opened.window->boardMessageIds().isEmpty());
        const QList<Message> archived = chatOf(40, 1, 1000, MessageBase::MsgMajorType(kind));
        opened.core.storeQuietly(archived, false);
        for (const Message& m : archived)
            opened.chat << m.getMessageId();
        QVERIFY(tabToBoard(opened.window));
        QWidget* board = opened.window->scrollArea();
        opened.core.holdAnswers = !road.isEmpty();
        const int asked = opened.core.requests.size();
        QTest::keyClick(board, Qt::Key_End);
        QVERIFY(runUntil([&] { return opened.core.requests.size() > asked; }));
        QString newest = opened.chat.last();
        if (road == QLatin1String("hidden")) {
            opened.window->hideChatWindow();
            QVERIFY(boardSettled(opened.window));
            opened.window->showChatWindow();
            QVERIFY(tabToBoard(opened.window));
            QVERIFY(boardSettled(opened.window));
        }
        if (road == QLatin1String("own")) {
            Message mine = textMessage(QStringLiteral("mine"), me, QStringLiteral("mine"),
                                       at(21, 13), MessageBase::MsgMajorType(kind));
            opened.chat << mine.getMessageId();
            opened.core.deliver(mine);
            newest = mine.getMessageId();
            QVERIFY(boardSettled(opened.window));
        }
        int forNewest = 0;
        for (int i = asked; i < opened.core.requests.size(); ++i)
            forNewest += opened.core.requests.at(i).getMessageId().isEmpty();
        if (opened.core.holdAnswers) {
            opened.core.holdAnswers = false;
            opened.core.answerHeld();
        }
        const auto shown = [&](const QString& id) {
            ChatMessageWidget* b = opened.window->bubble(id);
            return b && !b->visibleRegion().isEmpty();
        };
        QVERIFY2(
            runUntil([&] { return shown(newest) && markedId(opened.window) == newest; }),
            qPrintable(QStringLiteral("marked %1, board %2 to %3, view at %4 of %5")
                           .arg(markedId(opened.window), opened.window->boardMessageIds().value(0),
                                opened.window->boardMessageIds().value(
                                    opened.window->boardMessageIds().size() - 1))
                           .arg(opened.bar->value())
                           .arg(opened.bar->maximum())));
        QVERIFY(boardSettled(opened.window));
        QVERIFY2(boardFault(opened.window, opened.chat).isEmpty(),
                 qPrintable(boardFault(opened.window, opened.chat)));
        QVERIFY(opened.window->boardMessageIds().size() > ChatHistory::pageSize);
        // (Opened again, the window asks for the newest page itself.)
        if (road != QLatin1String("hidden"))
            QCOMPARE(forNewest, 1);
    }
};

QTEST_MAIN(TestChatEndKey)
#include "tst_chatendkey.moc"
