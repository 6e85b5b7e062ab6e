// The top of a chat's board: a board started anew at a message far from the
// newest goes up from its top by the wheel and the keys, the wheel at the top
// asks for the page before it once, and nothing at the chat's first message,
// which only the core's saying so makes the first.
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
        ownUserName = me;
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
            QVERIFY(boardSettled(opened.window));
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
            QVERIFY(boardSettled(opened.window));
            opened.core.storeQuietly(stored.mid(0, 55), false);
            for (const Message& m : stored.mid(0, 55))
                opened.chat << m.getMessageId();
            // A few at a time, as a person writes.
            for (const Message& m : stored.mid(55)) {
                opened.chat << m.getMessageId();
                opened.core.deliver(m);
                QVERIFY(atAPersonsPace(opened.window));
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
