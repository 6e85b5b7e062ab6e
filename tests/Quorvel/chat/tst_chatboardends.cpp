// The ends of a chat's board, by the wheel and by End: a board started anew
// at a message far from the newest goes up from its top, the wheel at the
// top asks for the page before it once (and nothing at the chat's first
// message), and End reaches the chat's newest message whatever is under way.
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

class TestChatBoardEnds : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initInterfaceMetrics();
        currentUserName = me;
    }
    void cleanup() { Catalogues::uninstall(); }

    // The wheel turned up to the top of the board in a quick flick, its
    // notches handled in one turn, with the board reached by Tab or not:
    // the page before the board is asked for once.
    void aFlickOfTheWheelAsksForThePageOnce_data()
    {
        QTest::addColumn<bool>("focused");
        QTest::newRow("board focused") << true;
        QTest::newRow("board not focused") << false;
    }

    void aFlickOfTheWheelAsksForThePageOnce()
    {
        QFETCH(bool, focused);
        OpenedChat opened(300);
        QVERIFY(opened.open());
        QVERIFY(runUntil([&] { return opened.bar->maximum() > 0; }));
        QTest::qWait(100);
        QWidget* board = opened.window->scrollArea();
        if (focused)
            board->setFocus(Qt::TabFocusReason);
        else
            opened.window->input()->setFocus(Qt::OtherFocusReason);
        QCOMPARE(board->hasFocus(), focused);
        const QString top = opened.window->boardMessageIds().first();
        const int oldestTop = opened.window->bubble(top)
                                  ->mapTo(opened.window->scrollArea()->widget(), QPoint(0, 0))
                                  .y();
        opened.bar->setValue(qMin(opened.bar->maximum(), oldestTop + 3 * opened.bar->singleStep()));
        QTest::qWait(50);
        const int asked = opened.core.requests.size();
        QWidget* view = opened.window->scrollArea()->viewport();
        const QPoint inside = view->rect().center();
        for (int notch = 0; notch < 6; ++notch) {
            auto* wheel =
                new QWheelEvent(inside, view->mapToGlobal(inside), QPoint(), QPoint(0, 40),
                                Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::postEvent(view, wheel);
        }
        QVERIFY(runUntil([&] { return opened.window->boardMessageIds().first() != top; }));
        QTest::qWait(300);
        int forTop = 0;
        for (int i = asked; i < opened.core.requests.size(); ++i)
            forTop += opened.core.requests.at(i).getMessageId() == top;
        QCOMPARE(forTop, 1);
        QVERIFY2(boardFault(opened.window, opened.chat).isEmpty(),
                 qPrintable(boardFault(opened.window, opened.chat)));
    }

    // A board started anew at a message far from the newest (the first of a
    // flood that came while the chat was hidden and scrolled up its history,
    // or a reply's original clicked) may open with its top in view: the
    // wheel and the keys still go up from it, message by message, to those
    // before it.
    void theTopOfARestartedBoardGoesUp_data()
    {
        QTest::addColumn<bool>("flood");
        QTest::addColumn<int>("key");
        QTest::newRow("hidden flood, wheel") << true << 0;
        QTest::newRow("hidden flood, up") << true << int(Qt::Key_Up);
        QTest::newRow("hidden flood, page up") << true << int(Qt::Key_PageUp);
        QTest::newRow("reply's original, wheel") << false << 0;
        QTest::newRow("reply's original, up") << false << int(Qt::Key_Up);
    }

    void theTopOfARestartedBoardGoesUp()
    {
        QFETCH(bool, flood);
        QFETCH(int, key);
        OpenedChat opened(300);
        QVERIFY(opened.open());
        QVERIFY(runUntil([&] { return opened.bar->maximum() > 0; }));
        QTest::qWait(100);
        QWidget* view = opened.window->scrollArea()->viewport();
        const auto shows = [&](const QString& id) {
            ChatMessageWidget* b = opened.window->bubble(id);
            return b && !b->visibleRegion().isEmpty();
        };
        QString target;
        // Up the history until the board no longer reaches the newest
        // message.
        for (int i = 0; i < 100 && opened.window->boardMessageIds().last() == opened.chat.last();
             ++i)
            QVERIFY(showOlderPage(opened.window));
        QVERIFY(opened.window->boardMessageIds().last() != opened.chat.last());
        QTest::qWait(300);
        if (flood) {
            // Hidden with the view in the middle of what the board holds.
            opened.bar->setValue(opened.bar->maximum() / 2);
            QTest::qWait(100);
            opened.window->hideChatWindow();
            opened.deliver(QStringLiteral("h"), 60, 4, [](int i) { return at(21, 9) + i * 1000; });
            QTest::qWait(600);
            opened.window->showChatWindow();
            target = QStringLiteral("h0000");
        } else {
            // Back down to the newest, the board's top dropped on the way;
            // a reply to one of those comes.
            const QString top = opened.window->boardMessageIds().first();
            const Message original = opened.history.at(opened.chat.indexOf(top));
            QVERIFY(runUntil([&] {
                opened.bar->setValue(opened.bar->maximum());
                return opened.window->boardMessageIds().last() == opened.chat.last() &&
                       !opened.window->bubble(top);
            }));
            Message reply =
                textMessage(QStringLiteral("reply"), peer, QStringLiteral("about it"), at(21, 12));
            reply.setReplyOnMessageId(original.getMessageId());
            opened.chat << reply.getMessageId();
            opened.core.deliver(reply, original);
            QVERIFY(runUntil([&] {
                ChatMessageWidget* b = opened.window->bubble(QStringLiteral("reply"));
                return b && b->replyOutline() && !b->visibleRegion().isEmpty();
            }));
            QTest::qWait(100);
            ChatMessageWidget* replyBubble = opened.window->bubble(QStringLiteral("reply"));
            QTest::mouseClick(replyBubble->replyOutline(), Qt::LeftButton);
            target = original.getMessageId();
        }
        QVERIFY2(runUntil([&] { return shows(target); }), qPrintable(target));
        QTest::qWait(300);
        QVERIFY2(boardFault(opened.window, opened.chat).isEmpty(),
                 qPrintable(boardFault(opened.window, opened.chat)));

        const QString goal = opened.chat.at(opened.chat.indexOf(target) - 40);
        QWidget* board = opened.window->scrollArea();
        if (key)
            board->setFocus(Qt::TabFocusReason);
        else
            opened.window->input()->setFocus(Qt::OtherFocusReason);
        const QPoint inside = view->rect().center();
        for (int i = 0; i < 300 && !shows(goal); ++i) {
            if (key) {
                QTest::keyClick(board, Qt::Key(key));
            } else {
                QWheelEvent notch(inside, view->mapToGlobal(inside), QPoint(), QPoint(0, 120),
                                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QCoreApplication::sendEvent(view, &notch);
            }
            QTest::qWait(30);
        }
        QVERIFY2(shows(goal), qPrintable(QStringLiteral("stuck with %1 at the top of the board")
                                             .arg(opened.window->boardMessageIds().first())));
        QVERIFY2(boardFault(opened.window, opened.chat).isEmpty(),
                 qPrintable(boardFault(opened.window, opened.chat)));
    }

    // The wheel turned on at the top of a board that starts at the chat's
    // very first message, by a mouse's notches or a touchpad's many small
    // steps, over the board or its bar: nothing is before it, and once the
    // core has said so no more is asked however long the wheel turns.
    void theWheelAtTheFirstMessageStopsAsking_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("touchpad");
        QTest::addColumn<QString>("over");
        const QString board = QStringLiteral("board");
        QTest::newRow("short chat, wheel") << 3 << false << board;
        QTest::newRow("short chat, touchpad") << 3 << true << board;
        QTest::newRow("long chat, wheel") << 60 << false << board;
        QTest::newRow("long chat, touchpad") << 60 << true << board;
        QTest::newRow("long chat, wheel over the bar") << 60 << false << QStringLiteral("bar");
        QTest::newRow("long chat, wheel over a bubble") << 60 << false << QStringLiteral("bubble");
    }

    void theWheelAtTheFirstMessageStopsAsking()
    {
        QFETCH(int, stored);
        QFETCH(bool, touchpad);
        QFETCH(QString, over);
        OpenedChat opened(chatOf(stored, 1, 1000));
        QVERIFY(opened.open());
        QVERIFY(runUntil([&] { return opened.window->bubble(opened.chat.last()); }));
        QTest::qWait(100);
        const QString fault = pageUpToTheOldest(opened);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        // Where a mouse over it sends the wheel: the board's viewport, its
        // bar, or the deepest widget of the bubble under it.
        QWidget* view = opened.window->scrollArea()->viewport();
        QWidget* target = view;
        if (over == QLatin1String("bar"))
            target = opened.bar;
        if (over == QLatin1String("bubble")) {
            target = view->childAt(view->rect().center());
            QWidget* in = target;
            while (in && !qobject_cast<ChatMessageWidget*>(in))
                in = in->parentWidget();
            QVERIFY(in);
        }
        for (int i = 0; i < 200 && opened.bar->value() > 0; ++i) {
            turnWheel(target, 120, touchpad);
            QTest::qWait(20);
        }
        QCOMPARE(opened.bar->value(), 0);
        QTest::qWait(200);

        const int asked = opened.core.requests.size();
        for (int i = 0; i < 30; ++i) {
            turnWheel(target, 120, touchpad);
            QTest::qWait(20);
        }
        QTest::qWait(200);
        const int more = opened.core.requests.size() - asked;
        QVERIFY2(
            more <= 1,
            qPrintable(
                QStringLiteral("%1 pages asked for before %2").arg(more).arg(opened.chat.first())));
        QCOMPARE(opened.window->boardMessageIds().first(), opened.chat.first());
        QVERIFY2(boardFault(opened.window, opened.chat).isEmpty(),
                 qPrintable(boardFault(opened.window, opened.chat)));
    }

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
        QVERIFY(opened.open());
        QVERIFY(runUntil([&] {
            return opened.window->bubble(opened.chat.last()) &&
                   opened.bar->value() == opened.bar->maximum();
        }));
        QTest::qWait(100);
        QVERIFY(tabToBoard(opened.window));
        QWidget* board = opened.window->scrollArea();
        QWidget* view = opened.window->scrollArea()->viewport();
        // Up by Home, a page at a time, until the board lacks the newest.
        const QString lastKept = opened.chat.at(opened.chat.size() - 1 - missing);
        for (int i = 0; i < 200 && opened.chat.indexOf(opened.window->boardMessageIds().last()) >
                                       opened.chat.indexOf(lastKept);
             ++i) {
            const QString top = opened.window->boardMessageIds().first();
            QTest::keyClick(board, Qt::Key_Home);
            runUntil([&] { return opened.window->boardMessageIds().first() != top; }, 400);
        }
        QTest::qWait(300);
        QVERIFY(opened.chat.indexOf(opened.window->boardMessageIds().last()) <=
                opened.chat.indexOf(lastKept));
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
            QTest::qWait(300);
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
            QTest::qWait(200);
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
            QTest::qWait(200);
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

    // A reply to the chat's very first message, clicked once the board has
    // dropped it: the board starts anew there with its top in view, asks
    // once what is before it, and asks no more while nothing moves.
    void aRestartAtTheFirstMessageAsksOnce()
    {
        OpenedChat opened(chatOf(150, 1, 1000));
        QVERIFY(opened.open());
        QVERIFY(runUntil([&] { return opened.window->bubble(opened.chat.last()); }));
        QTest::qWait(100);
        const QString fault = pageUpToTheOldest(opened);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QVERIFY(runUntil([&] {
            opened.bar->setValue(opened.bar->maximum());
            return opened.window->boardMessageIds().last() == opened.chat.last() &&
                   !opened.window->bubble(opened.chat.first());
        }));
        Message reply =
            textMessage(QStringLiteral("reply"), peer, QStringLiteral("about it"), at(21, 12));
        reply.setReplyOnMessageId(opened.chat.first());
        opened.chat << reply.getMessageId();
        opened.core.deliver(reply, opened.history.first());
        QVERIFY(runUntil([&] {
            ChatMessageWidget* b = opened.window->bubble(QStringLiteral("reply"));
            return b && b->replyOutline() && !b->visibleRegion().isEmpty();
        }));
        QTest::qWait(100);
        const int asked = opened.core.requests.size();
        QTest::mouseClick(opened.window->bubble(QStringLiteral("reply"))->replyOutline(),
                          Qt::LeftButton);
        QVERIFY(runUntil([&] {
            ChatMessageWidget* b = opened.window->bubble(opened.chat.first());
            return b && !b->visibleRegion().isEmpty();
        }));
        QTest::qWait(500);
        int before = 0;
        for (int i = asked; i < opened.core.requests.size(); ++i)
            before += opened.core.requests.at(i).getMessageId() == opened.chat.first();
        QVERIFY2(before <= 1, qPrintable(QString::number(before)));
        QVERIFY2(boardFault(opened.window, opened.chat).isEmpty(),
                 qPrintable(boardFault(opened.window, opened.chat)));
    }

    // The wheel turned on at the top of a long chat's board while the core
    // is slow to answer: the page before the board is asked for once, not
    // once a notch; turned down there, it asks for nothing.
    void theWheelAtTheTopAsksOnceWhileThePageIsOnItsWay_data()
    {
        QTest::addColumn<int>("dy");
        QTest::addColumn<bool>("touchpad");
        QTest::newRow("up, wheel") << 120 << false;
        QTest::newRow("up, touchpad") << 120 << true;
        QTest::newRow("down, wheel") << -120 << false;
        QTest::newRow("down, touchpad") << -120 << true;
    }

    void theWheelAtTheTopAsksOnceWhileThePageIsOnItsWay()
    {
        QFETCH(int, dy);
        QFETCH(bool, touchpad);
        OpenedChat opened(300);
        QVERIFY(opened.open());
        QVERIFY(runUntil([&] { return opened.bar->maximum() > 0; }));
        QTest::qWait(100);
        QWidget* view = opened.window->scrollArea()->viewport();
        // At the top of the board, its page before already in.
        QVERIFY(showOlderPage(opened.window));
        QTest::qWait(300);
        const QString top = opened.window->boardMessageIds().first();
        opened.core.holdAnswers = true;
        for (int i = 0; i < 200 && opened.bar->value() > 0; ++i) {
            turnWheel(view, 120, touchpad);
            QTest::qWait(10);
        }
        QCOMPARE(opened.bar->value(), 0);
        QTest::qWait(100);
        const int asked = opened.core.requests.size();
        QVERIFY(asked > 0);
        QCOMPARE(opened.core.requests.last().getMessageId(), top);
        for (int i = 0; i < 30 && opened.bar->value() == 0; ++i) {
            turnWheel(view, dy, touchpad);
            QTest::qWait(10);
        }
        QCOMPARE(opened.core.requests.size(), asked);
        opened.core.holdAnswers = false;
        opened.core.answerHeld();
        QVERIFY(runUntil([&] { return opened.window->boardMessageIds().first() != top; }));
        QTest::qWait(300);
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
        QTest::qWait(100);
        for (int i = 0; i < 100 && opened.window->boardMessageIds().last() == opened.chat.last();
             ++i)
            QVERIFY(showOlderPage(opened.window));
        QTest::qWait(300);
        opened.bar->setValue(opened.bar->maximum() / 2);
        QTest::qWait(100);
        opened.window->hideChatWindow();
        opened.deliver(QStringLiteral("h"), 200, 4, [](int i) { return at(21, 9) + i * 1000; });
        QTest::qWait(600);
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
        QTest::qWait(200);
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
        QTest::qWait(200);
        // A few at a time, as a person writes: no flood.
        for (int round = 0; round < 4; ++round) {
            opened.deliver(QStringLiteral("p%1_").arg(round), 10, 2,
                           [round](int i) { return at(22, 9) + qint64(round * 10 + i) * 60000; });
            QTest::qWait(400);
        }
        QVERIFY(runUntil([&] { return opened.window->bubble(opened.chat.last()); }));
        QVERIFY(opened.bar->maximum() > 0);
        QTest::qWait(200);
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
        QTest::qWait(600);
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
        QTest::qWait(200);
        opened.core.holdAnswers = true;
        const int asked = opened.core.requests.size();
        for (int i = 0; i < 8; ++i) {
            QTest::keyClick(board, Qt::Key_End);
            QTest::qWait(30);
        }
        QCOMPARE(opened.core.requests.size() - asked, 1);
    }

    // The page before the board's top asked for twice while the core is
    // slow (the view taken off the top and back meanwhile): the second
    // answer brings nothing new, which does not make that message the
    // chat's first. Started anew at it later (a reply's original clicked),
    // the board still goes up from it by the wheel.
    void aPageAskedTwiceDoesNotEndTheChat()
    {
        OpenedChat opened(300);
        QVERIFY(opened.open());
        QVERIFY(runUntil([&] { return opened.bar->maximum() > 0; }));
        QTest::qWait(100);
        QWidget* view = opened.window->scrollArea()->viewport();
        for (int i = 0; i < 100 && opened.window->boardMessageIds().last() == opened.chat.last();
             ++i)
            QVERIFY(showOlderPage(opened.window));
        QTest::qWait(300);
        const QString top = opened.window->boardMessageIds().first();
        opened.core.holdAnswers = true;
        for (int i = 0; i < 300 && opened.core.heldCount() == 0; ++i) {
            turnWheel(view, 120, false);
            QTest::qWait(10);
        }
        QCOMPARE(opened.core.heldCount(), 1);
        // A notch down and back up while the page is on its way.
        turnWheel(view, -120, false);
        QTest::qWait(50);
        turnWheel(view, 120, false);
        QTest::qWait(50);
        QCOMPARE(opened.bar->value(), 0);
        opened.core.holdAnswers = false;
        opened.core.answerHeld();
        QVERIFY(runUntil([&] { return opened.window->boardMessageIds().first() != top; }));
        QTest::qWait(300);
        QVERIFY2(boardFault(opened.window, opened.chat).isEmpty(),
                 qPrintable(boardFault(opened.window, opened.chat)));

        // Down to the newest, the old top dropped on the way; a reply to it
        // comes and its original is clicked.
        QVERIFY(runUntil([&] {
            opened.bar->setValue(opened.bar->maximum());
            return opened.window->boardMessageIds().last() == opened.chat.last() &&
                   !opened.window->bubble(top);
        }));
        const Message original = opened.history.at(opened.chat.indexOf(top));
        Message reply =
            textMessage(QStringLiteral("reply"), peer, QStringLiteral("about it"), at(21, 12));
        reply.setReplyOnMessageId(top);
        opened.chat << reply.getMessageId();
        opened.core.deliver(reply, original);
        QVERIFY(runUntil([&] {
            ChatMessageWidget* b = opened.window->bubble(QStringLiteral("reply"));
            return b && b->replyOutline() && !b->visibleRegion().isEmpty();
        }));
        QTest::qWait(100);
        QTest::mouseClick(opened.window->bubble(QStringLiteral("reply"))->replyOutline(),
                          Qt::LeftButton);
        const auto shows = [&](const QString& id) {
            ChatMessageWidget* b = opened.window->bubble(id);
            return b && !b->visibleRegion().isEmpty();
        };
        QVERIFY(runUntil([&] { return shows(top); }));
        QTest::qWait(300);
        const QString goal = opened.chat.at(opened.chat.indexOf(top) - 20);
        for (int i = 0; i < 200 && !shows(goal); ++i) {
            turnWheel(view, 120, false);
            QTest::qWait(30);
        }
        QVERIFY2(shows(goal), qPrintable(QStringLiteral("stuck with %1 at the top of the board")
                                             .arg(opened.window->boardMessageIds().first())));
        QVERIFY2(boardFault(opened.window, opened.chat).isEmpty(),
                 qPrintable(boardFault(opened.window, opened.chat)));
    }

    // A core that once sends a page of messages the board already shows for
    // the page before its top, while the board is still shorter than the
    // view: that is not the chat's start. The user still gets to what is
    // before by each road alone: the wheel, each key up, or the chat
    // opened again.
    void aPageOfShownMessagesDoesNotEndTheChat_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("reopen");
        QTest::newRow("wheel") << 0 << false;
        QTest::newRow("home") << int(Qt::Key_Home) << false;
        QTest::newRow("up") << int(Qt::Key_Up) << false;
        QTest::newRow("page up") << int(Qt::Key_PageUp) << false;
        QTest::newRow("opened again") << 0 << true;
    }

    void aPageOfShownMessagesDoesNotEndTheChat()
    {
        QFETCH(int, key);
        QFETCH(bool, reopen);
        OpenedChat opened(chatOf(60, 1, 1000));
        // The newest page, sent for every page asked for.
        opened.core.fixedPage = opened.history.mid(opened.history.size() - ChatHistory::pageSize);
        opened.core.useFixedPage = true;
        QVERIFY(opened.open());
        QVERIFY(runUntil([&] { return opened.window->bubble(opened.chat.last()); }));
        QVERIFY(runUntil([&] { return opened.core.requests.size() >= 2; }));
        QTest::qWait(300);
        opened.core.useFixedPage = false;
        QCOMPARE(opened.bar->maximum(), 0);
        const QString before = opened.chat.at(opened.chat.size() - ChatHistory::pageSize - 1);
        QWidget* view = opened.window->scrollArea()->viewport();
        if (reopen) {
            opened.window->hideChatWindow();
            QTest::qWait(100);
            opened.window->showChatWindow();
        } else if (key) {
            QVERIFY(tabToBoard(opened.window));
            for (int i = 0; i < 10 && !opened.window->bubble(before); ++i) {
                QTest::keyClick(opened.window->scrollArea(), Qt::Key(key));
                QTest::qWait(50);
            }
        } else {
            for (int i = 0; i < 10 && !opened.window->bubble(before); ++i) {
                turnWheel(view, 120, false);
                QTest::qWait(50);
            }
        }
        QVERIFY2(runUntil([&] { return opened.window->bubble(before); }, 1000),
                 qPrintable(QStringLiteral("board from %1, %2 pages asked")
                                .arg(opened.window->boardMessageIds().value(0))
                                .arg(opened.core.requests.size())));
        QVERIFY2(boardFault(opened.window, opened.chat).isEmpty(),
                 qPrintable(boardFault(opened.window, opened.chat)));
    }

    // End on a board far up a long chat while the peer floods it: the view
    // follows the pages down. While the next page is on its way the user
    // takes the view elsewhere, by the wheel, by clicking a reply's original
    // or by clicking the bar above its handle: the page comes, and the view
    // stays where he took it.
    void theUserStopsEndFollowingTheFlood_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("wheel up") << QStringLiteral("wheel");
        QTest::newRow("reply's original clicked") << QStringLiteral("reply");
        QTest::newRow("bar clicked above its handle") << QStringLiteral("bar");
    }

    void theUserStopsEndFollowingTheFlood()
    {
        QFETCH(QString, how);
        const bool byReply = how == QLatin1String("reply");
        QList<Message> stored = chatOf(300, 1, 1000);
        // The newest, a reply to one a screen above it.
        stored[299].setReplyOnMessageId(stored.at(281).getMessageId());
        OpenedChat opened(stored);
        QVERIFY(opened.open());
        QVERIFY(runUntil([&] {
            return opened.window->bubble(opened.chat.last()) &&
                   opened.bar->value() == opened.bar->maximum();
        }));
        QTest::qWait(100);
        QVERIFY(tabToBoard(opened.window));
        QWidget* board = opened.window->scrollArea();
        QWidget* view = opened.window->scrollArea()->viewport();
        const QString lastKept = opened.chat.at(opened.chat.size() - 61);
        for (int i = 0; i < 200 && opened.chat.indexOf(opened.window->boardMessageIds().last()) >
                                       opened.chat.indexOf(lastKept);
             ++i) {
            const QString top = opened.window->boardMessageIds().first();
            QTest::keyClick(board, Qt::Key_Home);
            runUntil([&] { return opened.window->boardMessageIds().first() != top; }, 400);
        }
        QTest::qWait(300);
        QVERIFY(opened.window->boardMessageIds().last() != opened.chat.last());
        opened.core.holdAnswers = true;
        QTest::keyClick(board, Qt::Key_End);
        QVERIFY(runUntil([&] { return opened.core.heldCount() > 0; }));
        opened.deliver(QStringLiteral("p"), 60, 2, [](int i) { return at(22, 9) + i * 1000; });
        QTest::qWait(300);
        opened.core.answerHeld();
        QVERIFY(runUntil([&] { return opened.core.heldCount() > 0; }));
        QTest::qWait(100);
        QCOMPARE(opened.bar->value(), opened.bar->maximum());
        const QString original = opened.chat.at(281);
        if (byReply) {
            ChatMessageWidget* reply = opened.window->bubble(opened.chat.at(299));
            QVERIFY(reply && reply->replyOutline() && opened.window->bubble(original));
            QVERIFY(opened.window->bubble(original)->visibleRegion().isEmpty());
            opened.window->scrollArea()->ensureWidgetVisible(reply);
            QTest::qWait(50);
            QTest::mouseClick(reply->replyOutline(), Qt::LeftButton);
            QTest::qWait(50);
            QVERIFY(opened.window->bubble(original));
            QVERIFY(!opened.window->bubble(original)->visibleRegion().isEmpty());
        } else if (how == QLatin1String("bar")) {
            QTest::mouseClick(opened.bar, Qt::LeftButton, Qt::NoModifier,
                              QPoint(opened.bar->width() / 2, 2));
            QTest::qWait(50);
        } else {
            for (int i = 0; i < 2; ++i) {
                turnWheel(view, 120, false);
                QTest::qWait(50);
            }
        }
        const auto topShown = [&] {
            for (const QString& id : opened.window->boardMessageIds()) {
                ChatMessageWidget* b = opened.window->bubble(id);
                if (b && !b->visibleRegion().isEmpty())
                    return id;
            }
            return QString();
        };
        const QString read = byReply ? original : topShown();
        QVERIFY(opened.bar->value() < opened.bar->maximum());
        opened.core.holdAnswers = false;
        opened.core.answerHeld();
        QTest::qWait(600);
        QVERIFY2(opened.window->bubble(read) && opened.window->bubble(read)->isVisible() &&
                     !opened.window->bubble(read)->visibleRegion().isEmpty(),
                 qPrintable(QStringLiteral("%1 was read, %2 shows at %3 of %4")
                                .arg(read, topShown())
                                .arg(opened.bar->value())
                                .arg(opened.bar->maximum())));
        QVERIFY2(boardFault(opened.window, opened.chat).isEmpty(),
                 qPrintable(boardFault(opened.window, opened.chat)));
    }

    // End on a board far up a long chat while the core is slow, and the
    // peer floods the chat before it answers (the core reads its store when
    // it gets to End's page, so the page is of the flood's newest). The
    // chat's newest message ends up shown and marked, and the keys go up
    // from it message by message through the flood.
    void endWhileAFloodComesBeforeItsPage_data()
    {
        QTest::addColumn<int>("flood");
        QTest::newRow("a few") << 10;
        QTest::newRow("as many as a refill") << ChatHistory::refillSize;
        QTest::newRow("more than a refill") << 60;
    }

    void endWhileAFloodComesBeforeItsPage()
    {
        QFETCH(int, flood);
        OpenedChat opened(chatOf(300, 1, 1000));
        QVERIFY(opened.open());
        QVERIFY(runUntil([&] {
            return opened.window->bubble(opened.chat.last()) &&
                   opened.bar->value() == opened.bar->maximum();
        }));
        QTest::qWait(100);
        QVERIFY(tabToBoard(opened.window));
        QWidget* board = opened.window->scrollArea();
        const QString lastKept = opened.chat.at(opened.chat.size() - 61);
        for (int i = 0; i < 200 && opened.chat.indexOf(opened.window->boardMessageIds().last()) >
                                       opened.chat.indexOf(lastKept);
             ++i) {
            const QString top = opened.window->boardMessageIds().first();
            QTest::keyClick(board, Qt::Key_Home);
            runUntil([&] { return opened.window->boardMessageIds().first() != top; }, 400);
        }
        QTest::qWait(300);
        QVERIFY(opened.window->boardMessageIds().last() != opened.chat.last());
        opened.core.holdAnswers = true;
        QTest::keyClick(board, Qt::Key_End);
        QVERIFY(runUntil([&] { return opened.core.heldCount() > 0; }));
        opened.deliver(QStringLiteral("p"), flood, 2, [](int i) { return at(22, 9) + i * 1000; });
        QTest::qWait(300);
        opened.core.holdAnswers = false;
        opened.core.answerHeld();
        const QString newest = opened.chat.last();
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
        QTest::qWait(300);
        QVERIFY2(boardFault(opened.window, opened.chat).isEmpty(),
                 qPrintable(boardFault(opened.window, opened.chat)));
        const int from = opened.chat.indexOf(newest);
        const QString goal = opened.chat.at(from - 69);
        const QStringList went = walk(opened.window, Qt::Key_Up, goal, 300);
        QStringList expected = opened.chat.mid(from - 69, 70);
        std::reverse(expected.begin(), expected.end());
        QCOMPARE(went, expected);
        QVERIFY2(boardFault(opened.window, opened.chat).isEmpty(),
                 qPrintable(boardFault(opened.window, opened.chat)));
    }

    // End on a board far up a long chat, and the chat left for another
    // (its window hidden) before the core answers; the answer comes while
    // it is hidden. Opened again, the board shows the chat's newest
    // message, marked.
    void endAnsweredWhileTheChatIsHidden()
    {
        const int missing = 60;
        OpenedChat opened(chatOf(300, 1, 1000));
        QVERIFY(opened.open());
        QVERIFY(runUntil([&] {
            return opened.window->bubble(opened.chat.last()) &&
                   opened.bar->value() == opened.bar->maximum();
        }));
        QTest::qWait(100);
        QVERIFY(tabToBoard(opened.window));
        QWidget* board = opened.window->scrollArea();
        const QString lastKept = opened.chat.at(opened.chat.size() - 1 - missing);
        for (int i = 0; i < 200 && opened.chat.indexOf(opened.window->boardMessageIds().last()) >
                                       opened.chat.indexOf(lastKept);
             ++i) {
            const QString top = opened.window->boardMessageIds().first();
            QTest::keyClick(board, Qt::Key_Home);
            runUntil([&] { return opened.window->boardMessageIds().first() != top; }, 400);
        }
        QTest::qWait(300);
        QVERIFY(opened.window->boardMessageIds().last() != opened.chat.last());
        opened.core.holdAnswers = true;
        QTest::keyClick(board, Qt::Key_End);
        QVERIFY(runUntil([&] { return opened.core.heldCount() > 0; }));
        opened.window->hideChatWindow();
        QTest::qWait(50);
        opened.core.holdAnswers = false;
        opened.core.answerHeld();
        QTest::qWait(300);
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
        QTest::qWait(200);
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
        QVERIFY(opened.open());
        QVERIFY(runUntil([&] {
            return opened.window->bubble(opened.chat.last()) &&
                   opened.bar->value() == opened.bar->maximum();
        }));
        QTest::qWait(100);
        QVERIFY(tabToBoard(opened.window));
        QWidget* board = opened.window->scrollArea();
        const QString lastKept = opened.chat.at(opened.chat.size() - 61);
        for (int i = 0; i < 200 && opened.chat.indexOf(opened.window->boardMessageIds().last()) >
                                       opened.chat.indexOf(lastKept);
             ++i) {
            const QString top = opened.window->boardMessageIds().first();
            QTest::keyClick(board, Qt::Key_Home);
            runUntil([&] { return opened.window->boardMessageIds().first() != top; }, 400);
        }
        QTest::qWait(300);
        QVERIFY(opened.window->boardMessageIds().last() != opened.chat.last());
        opened.core.holdAnswers = true;
        QTest::keyClick(board, Qt::Key_End);
        QVERIFY(runUntil([&] { return opened.core.heldCount() > 0; }));
        opened.window->hideChatWindow();
        opened.deliver(QStringLiteral("h"), written, 2, [](int i) { return at(22, 9) + i * 1000; });
        QTest::qWait(600);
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
        QTest::qWait(300);
        QVERIFY2(boardFault(opened.window, opened.chat).isEmpty(),
                 qPrintable(boardFault(opened.window, opened.chat)));
    }

    // A board shorter than the view that does not start at the chat's first
    // message: the core once sent a page of messages the board already
    // shows, or the chat opened empty and the peer wrote a few while the
    // core fetched older ones from the archive. The keys alone, with the
    // board reached by Tab, still get to what is before its top.
    void theKeysGoUpFromAShortBoard_data()
    {
        QTest::addColumn<bool>("opensEmpty");
        QTest::addColumn<int>("key");
        QTest::newRow("page of shown messages, home") << false << int(Qt::Key_Home);
        QTest::newRow("page of shown messages, up") << false << int(Qt::Key_Up);
        QTest::newRow("page of shown messages, page up") << false << int(Qt::Key_PageUp);
        QTest::newRow("opened empty, home") << true << int(Qt::Key_Home);
        QTest::newRow("opened empty, up") << true << int(Qt::Key_Up);
        QTest::newRow("opened empty, page up") << true << int(Qt::Key_PageUp);
    }

    void theKeysGoUpFromAShortBoard()
    {
        QFETCH(bool, opensEmpty);
        QFETCH(int, key);
        const QList<Message> stored = chatOf(60, 1, 1000);
        OpenedChat opened(opensEmpty ? QList<Message>() : stored);
        if (opensEmpty) {
            QVERIFY(opened.open());
            QTest::qWait(200);
            opened.core.storeQuietly(stored.mid(0, 55), false);
            for (const Message& m : stored.mid(0, 55))
                opened.chat << m.getMessageId();
            // A few at a time, as a person writes.
            for (const Message& m : stored.mid(55)) {
                opened.chat << m.getMessageId();
                opened.core.deliver(m);
                QTest::qWait(600);
            }
        } else {
            opened.core.fixedPage =
                opened.history.mid(opened.history.size() - ChatHistory::pageSize);
            opened.core.useFixedPage = true;
            QVERIFY(opened.open());
            QVERIFY(runUntil([&] { return opened.core.requests.size() >= 2; }));
        }
        QVERIFY(runUntil([&] { return opened.window->bubble(opened.chat.last()); }));
        QTest::qWait(300);
        opened.core.useFixedPage = false;
        QCOMPARE(opened.bar->maximum(), 0);
        const QString before = opened.chat.at(opened.chat.size() - ChatHistory::pageSize - 1);
        QVERIFY(!opened.window->bubble(before));
        QVERIFY(tabToBoard(opened.window));
        const int asked = opened.core.requests.size();
        for (int i = 0; i < 10 && !opened.window->bubble(before); ++i) {
            QTest::keyClick(opened.window->scrollArea(), Qt::Key(key));
            QTest::qWait(100);
        }
        QVERIFY2(
            runUntil([&] { return opened.window->bubble(before); }, 1000),
            qPrintable(QStringLiteral("board from %1, marked %2, %3 pages asked by the keys")
                           .arg(opened.window->boardMessageIds().value(0), markedId(opened.window))
                           .arg(opened.core.requests.size() - asked)));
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
        QTest::qWait(200);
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
            QTest::qWait(100);
            opened.window->showChatWindow();
            QVERIFY(tabToBoard(opened.window));
            QTest::qWait(100);
        }
        if (road == QLatin1String("own")) {
            Message mine = textMessage(QStringLiteral("mine"), me, QStringLiteral("mine"),
                                       at(21, 13), MessageBase::MsgMajorType(kind));
            opened.chat << mine.getMessageId();
            opened.core.deliver(mine);
            newest = mine.getMessageId();
            QTest::qWait(100);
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
        QTest::qWait(300);
        QVERIFY2(boardFault(opened.window, opened.chat).isEmpty(),
                 qPrintable(boardFault(opened.window, opened.chat)));
        QVERIFY(opened.window->boardMessageIds().size() > ChatHistory::pageSize);
        // (Opened again, the window asks for the newest page itself.)
        if (road != QLatin1String("hidden"))
            QCOMPARE(forNewest, 1);
    }

    // The chat's first message reached and the core saying there is nothing
    // before it; later the core fetches older messages from the archive.
    // The view taken down the board and back up to its top, by the wheel or
    // the keys, gets to them.
    void olderMessagesFetchedAfterTheChatsStartAreReached_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("wheel") << 0;
        QTest::newRow("home") << int(Qt::Key_Home);
        QTest::newRow("up") << int(Qt::Key_Up);
        QTest::newRow("page up") << int(Qt::Key_PageUp);
    }

    void olderMessagesFetchedAfterTheChatsStartAreReached()
    {
        QFETCH(int, key);
        OpenedChat opened(chatOf(40, 1, 1000));
        QVERIFY(opened.open());
        QVERIFY(runUntil([&] { return opened.bar->maximum() > 0; }));
        QTest::qWait(100);
        const QString pageFault = pageUpToTheOldest(opened);
        QVERIFY2(pageFault.isEmpty(), qPrintable(pageFault));
        QWidget* view = opened.window->scrollArea()->viewport();
        QWidget* board = opened.window->scrollArea();
        // At the top, the core has said there is nothing before the first;
        // the wheel turned on there asks no more.
        QTest::qWait(300);
        for (int i = 0; i < 5; ++i) {
            turnWheel(view, 120, false);
            QTest::qWait(50);
        }
        QTest::qWait(300);
        QCOMPARE(opened.window->boardMessageIds().first(), opened.chat.first());

        QList<Message> older;
        for (int i = 0; i < 12; ++i)
            older << textMessage(QStringLiteral("a%1").arg(i, 2, 10, QLatin1Char('0')), peer,
                                 QStringLiteral("archived %1").arg(i),
                                 QDateTime(QDate(2023, 12, 31), QTime(9, i)).toMSecsSinceEpoch());
        opened.core.storeQuietly(older, true);
        QStringList chat;
        for (const Message& m : older)
            chat << m.getMessageId();
        opened.chat = chat + opened.chat;

        // Down the board a few notches and back up.
        for (int i = 0; i < 6; ++i) {
            turnWheel(view, -120, false);
            QTest::qWait(30);
        }
        QVERIFY(opened.bar->value() > 0);
        const QString goal = older.last().getMessageId();
        if (key)
            QVERIFY(tabToBoard(opened.window));
        for (int i = 0; i < 60 && !opened.window->bubble(goal); ++i) {
            if (key)
                QTest::keyClick(board, Qt::Key(key));
            else
                turnWheel(view, 120, false);
            QTest::qWait(50);
        }
        QVERIFY2(runUntil([&] { return opened.window->bubble(goal); }, 1000),
                 qPrintable(QStringLiteral("board from %1, view at %2")
                                .arg(opened.window->boardMessageIds().value(0))
                                .arg(opened.bar->value())));
        QVERIFY2(boardFault(opened.window, opened.chat).isEmpty(),
                 qPrintable(boardFault(opened.window, opened.chat)));
    }
};

QTEST_MAIN(TestChatBoardEnds)
#include "tst_chatboardends.moc"
