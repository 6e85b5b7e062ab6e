// End and the board's refills past a flood: more messages come than the
// page on its way holds, while the core is busy. Nothing between the board
// and the page is lost or skipped: it comes first, or as older pages above a
// board started anew, and the newest is reached and marked.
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

class TestChatEndFlood : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initInterfaceMetrics();
        ownUserName = me;
    }
    void cleanup() { Catalogues::uninstall(); }

    // End on a board far up a long chat while the core is slow, and the
    // peer floods the chat with more than End's page holds before it
    // answers: the page starts below the message the board started anew
    // at. From the newest the keys go up through the whole flood and on
    // past where the board started anew, each message once and in order,
    // and the chat is told seen once.
    void upThroughAFloodLargerThanEndsPage_data()
    {
        QTest::addColumn<int>("flood");
        QTest::newRow("half a page more") << 30;
        QTest::newRow("a page and a half more") << 60;
        QTest::newRow("several pages more") << 120;
    }

    void upThroughAFloodLargerThanEndsPage()
    {
        QFETCH(int, flood);
        OpenedChat opened(chatOf(300, 1, 1000));
        QVERIFY(upFromTheNewest(opened, 60));
        QWidget* board = opened.window->scrollArea();
        const int boardEnd = opened.chat.indexOf(opened.window->boardMessageIds().last());
        QVERIFY(boardEnd < opened.chat.size() - 1);
        const auto seens = [&] { return commandsOf(opened.commands).count(CMD_SendSeen); };
        const int seen = seens();
        opened.core.holdAnswers = true;
        QTest::keyClick(board, Qt::Key_End);
        QVERIFY(runUntil([&] { return opened.core.heldCount() > 0; }));
        opened.deliver(QStringLiteral("p"), flood, 2, [](int i) { return at(22, 9) + i * 1000; });
        QTest::qWait(300);
        opened.core.holdAnswers = false;
        opened.core.answerHeld();
        const QString newest = opened.chat.last();
        QVERIFY2(runUntil([&] {
                     ChatMessageWidget* b = opened.window->bubble(newest);
                     return b && !b->visibleRegion().isEmpty() && markedId(opened.window) == newest;
                 }),
                 qPrintable(markedId(opened.window)));
        QVERIFY(runUntil([&] { return seens() > seen; }));
        QTest::qWait(300);
        QCOMPARE(seens(), seen + 1);
        // Back up to well above where the board was before End.
        const int from = opened.chat.indexOf(newest);
        const int to = boardEnd - 20;
        const QString wentUp = upMessageByMessage(opened.window, opened.chat, from, to);
        QVERIFY2(wentUp.isEmpty(), qPrintable(wentUp));
        QVERIFY2(boardFault(opened.window, opened.chat).isEmpty(),
                 qPrintable(boardFault(opened.window, opened.chat)));
        QCOMPARE(seens(), seen + 1);
    }

    // End on a board far up a long chat while the peer floods the chat with
    // more than End's page holds: the newest shows. The peer then replies
    // to one of the messages above, and the user clicks the reply's
    // original: the view shows it, whether it is on the board, among the
    // flood above End's page, or above where the board started anew.
    void aReplysOriginalAfterEndPastAFlood_data()
    {
        QTest::addColumn<QString>("original");
        QTest::newRow("on the board") << QStringLiteral("p0050");
        QTest::newRow("flood above End's page") << QStringLiteral("p0010");
        QTest::newRow("stored, above the flood, below the restart") << QStringLiteral("m0295");
        QTest::newRow("stored, above where the board started anew") << QStringLiteral("m0250");
    }

    void aReplysOriginalAfterEndPastAFlood()
    {
        QFETCH(QString, original);
        OpenedChat opened(chatOf(300, 1, 1000));
        QVERIFY(upFromTheNewest(opened, 60));
        QWidget* board = opened.window->scrollArea();
        QVERIFY(opened.chat.indexOf(opened.window->boardMessageIds().last()) < 240);
        opened.core.holdAnswers = true;
        QTest::keyClick(board, Qt::Key_End);
        QVERIFY(runUntil([&] { return opened.core.heldCount() > 0; }));
        const QList<Message> flood =
            opened.deliver(QStringLiteral("p"), 60, 4, [](int i) { return at(22, 9) + i * 1000; });
        QTest::qWait(300);
        opened.core.holdAnswers = false;
        opened.core.answerHeld();
        QVERIFY(runUntil([&] {
            ChatMessageWidget* b = opened.window->bubble(opened.chat.last());
            return b && !b->visibleRegion().isEmpty() &&
                   markedId(opened.window) == opened.chat.last();
        }));
        QTest::qWait(300);
        Message replied;
        for (const Message& m : opened.history + flood) {
            if (m.getMessageId() == original)
                replied = m;
        }
        QVERIFY(!replied.getMessageId().isEmpty());
        Message reply = textMessage(QStringLiteral("r0"), peer, QStringLiteral("about that"),
                                    at(22, 9) + 61 * 1000);
        reply.setReplyOnMessageId(original);
        opened.chat << reply.getMessageId();
        opened.core.deliver(reply, replied);
        QVERIFY(runUntil([&] {
            ChatMessageWidget* b = opened.window->bubble(reply.getMessageId());
            return b && b->replyOutline() && !b->visibleRegion().isEmpty();
        }));
        QTest::qWait(100);
        ChatMessageWidget* replyBubble = opened.window->bubble(reply.getMessageId());
        QTest::mouseClick(replyBubble->replyOutline(), Qt::LeftButton);
        QVERIFY2(runUntil([&] {
                     ChatMessageWidget* b = opened.window->bubble(original);
                     return b && !b->visibleRegion().isEmpty();
                 }),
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

    // End past a flood larger than its page, then the chat left for
    // another (its window hidden) and flooded again: shown again it opens
    // at the first unseen message; End takes it to the newest, seen once;
    // the keys go up from there through both floods and past where End
    // started the board anew, each message once.
    void aHiddenFloodAfterEndPastAFlood_data()
    {
        QTest::addColumn<int>("second");
        QTest::newRow("a few") << 10;
        QTest::newRow("a refill's worth") << ChatHistory::refillSize;
        QTest::newRow("many") << 150;
    }

    void aHiddenFloodAfterEndPastAFlood()
    {
        QFETCH(int, second);
        OpenedChat opened(chatOf(300, 1, 1000));
        QVERIFY(upFromTheNewest(opened, 60));
        QWidget* board = opened.window->scrollArea();
        const int boardEnd = opened.chat.indexOf(opened.window->boardMessageIds().last());
        QVERIFY(boardEnd < 240);
        opened.core.holdAnswers = true;
        QTest::keyClick(board, Qt::Key_End);
        QVERIFY(runUntil([&] { return opened.core.heldCount() > 0; }));
        opened.deliver(QStringLiteral("p"), 60, 4, [](int i) { return at(22, 9) + i * 1000; });
        QTest::qWait(300);
        opened.core.holdAnswers = false;
        opened.core.answerHeld();
        QVERIFY(runUntil([&] {
            ChatMessageWidget* b = opened.window->bubble(opened.chat.last());
            return b && !b->visibleRegion().isEmpty() &&
                   markedId(opened.window) == opened.chat.last();
        }));
        QTest::qWait(300);
        opened.window->hideChatWindow();
        opened.deliver(QStringLiteral("h"), second, 4, [](int i) { return at(23, 9) + i * 1000; });
        QVERIFY(boardSettled(opened.window));
        const auto seens = [&] { return commandsOf(opened.commands).count(CMD_SendSeen); };
        const int seen = seens();
        opened.window->showChatWindow();
        QVERIFY2(runUntil([&] {
                     ChatMessageWidget* b = opened.window->bubble(QStringLiteral("h0000"));
                     return b && !b->visibleRegion().isEmpty();
                 }),
                 qPrintable(opened.window->boardMessageIds().value(0)));
        QVERIFY(tabToBoard(opened.window));
        QTest::keyClick(opened.window->scrollArea(), Qt::Key_End);
        const QString newest = opened.chat.last();
        QVERIFY2(runUntil([&] {
                     ChatMessageWidget* b = opened.window->bubble(newest);
                     return b && !b->visibleRegion().isEmpty() && markedId(opened.window) == newest;
                 }),
                 qPrintable(markedId(opened.window)));
        QVERIFY(runUntil([&] { return seens() > seen; }));
        QTest::qWait(300);
        QCOMPARE(seens(), seen + 1);
        const int from = opened.chat.indexOf(newest);
        const int to = boardEnd - 20;
        const QString wentUp = upMessageByMessage(opened.window, opened.chat, from, to);
        QVERIFY2(wentUp.isEmpty(), qPrintable(wentUp));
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
        QVERIFY(upFromTheNewest(opened, 60));
        QWidget* board = opened.window->scrollArea();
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

    // End on a board far up a long chat, the chat left before the core
    // answers, and the peer writes while it is hidden; the core answers End
    // while the chat is still hidden (its page read after they came).
    // Opened again, the first unseen message shows, however many came, and
    // End then takes the view to the newest, the seen sent once.
    void endAnsweredWhileHiddenAfterThePeerWrote_data()
    {
        QTest::addColumn<int>("written");
        QTest::newRow("within End's page") << 10;
        QTest::newRow("a little more than End's page") << 45;
        QTest::newRow("far more than End's page") << 100;
    }

    void endAnsweredWhileHiddenAfterThePeerWrote()
    {
        QFETCH(int, written);
        OpenedChat opened(chatOf(300, 1, 1000));
        QVERIFY(upFromTheNewest(opened, 60));
        QWidget* board = opened.window->scrollArea();
        QVERIFY(opened.window->boardMessageIds().last() != opened.chat.last());
        opened.core.holdAnswers = true;
        QTest::keyClick(board, Qt::Key_End);
        QVERIFY(runUntil([&] { return opened.core.heldCount() > 0; }));
        opened.window->hideChatWindow();
        opened.deliver(QStringLiteral("h"), written, 4, [](int i) { return at(22, 9) + i * 1000; });
        QTest::qWait(300);
        opened.core.holdAnswers = false;
        opened.core.answerHeld();
        QTest::qWait(300);
        const auto seens = [&] { return commandsOf(opened.commands).count(CMD_SendSeen); };
        const int seen = seens();
        opened.window->showChatWindow();
        const auto shows = [&](const QString& id) {
            ChatMessageWidget* b = opened.window->bubble(id);
            return b && !b->visibleRegion().isEmpty();
        };
        QVERIFY2(runUntil([&] { return shows(QStringLiteral("h0000")); }),
                 qPrintable(QStringLiteral("board %1 to %2, view at %3 of %4")
                                .arg(opened.window->boardMessageIds().value(0),
                                     opened.window->boardMessageIds().value(
                                         opened.window->boardMessageIds().size() - 1))
                                .arg(opened.bar->value())
                                .arg(opened.bar->maximum())));
        QTest::qWait(300);
        QVERIFY2(boardFault(opened.window, opened.chat).isEmpty(),
                 qPrintable(boardFault(opened.window, opened.chat)));
        QVERIFY(tabToBoard(opened.window));
        QTest::keyClick(opened.window->scrollArea(), Qt::Key_End);
        QVERIFY(runUntil([&] {
            return shows(opened.chat.last()) && markedId(opened.window) == opened.chat.last();
        }));
        QVERIFY(runUntil([&] { return seens() > seen; }));
        QTest::qWait(300);
        QCOMPARE(seens(), seen + 1);
    }

    // Down a board that does not reach the newest message while the core is
    // busy and more messages come than the refill on its way asks for: the
    // page it brings starts below the board's end. What lies between comes
    // first; the board never shows a gap on the way to the newest.
    void aRefillPastAFloodLeavesNoGap_data()
    {
        QTest::addColumn<int>("flood");
        QTest::newRow("fewer than a refill") << 10;
        QTest::newRow("more than a refill") << 60;
    }

    void aRefillPastAFloodLeavesNoGap()
    {
        QFETCH(int, flood);
        OpenedChat opened(chatOf(300, 1, 1000));
        // Near enough the newest that the refill asks for the newest page.
        QVERIFY(upFromTheNewest(opened, 5));
        QVERIFY(opened.window->boardMessageIds().last() != opened.chat.last());
        opened.core.holdAnswers = true;
        const int asked = opened.core.requests.size();
        QVERIFY(runUntil([&] {
            opened.bar->setValue(opened.bar->maximum());
            return opened.core.heldCount() > 0 && opened.core.requests.size() > asked;
        }));
        opened.deliver(QStringLiteral("p"), flood, 2, [](int i) { return at(22, 9) + i * 1000; });
        QTest::qWait(300);
        for (int i = 0; i < 40 && opened.window->boardMessageIds().last() != opened.chat.last();
             ++i) {
            opened.core.answerHeld();
            QTest::qWait(50);
            QVERIFY2(boardFault(opened.window, opened.chat).isEmpty(),
                     qPrintable(boardFault(opened.window, opened.chat)));
            opened.bar->setValue(opened.bar->maximum());
            QTest::qWait(50);
        }
        QCOMPARE(opened.window->boardMessageIds().last(), opened.chat.last());
        QVERIFY2(boardFault(opened.window, opened.chat).isEmpty(),
                 qPrintable(boardFault(opened.window, opened.chat)));
    }

    // The refill's page started below the board's end and the core is asked
    // for what lies between, but is busy again: more messages come, End is
    // pressed, or the window is hidden meanwhile. Down to the newest and back
    // up, the board never shows a gap or a message twice, and the core is
    // not asked again and again.
    void theStretchBetweenAskedWhileBusyAgain_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<int>("kind");
        const int simple = MessageBase::MsgMajorType_SimpleChat;
        QTest::newRow("more come meanwhile") << QStringLiteral("more") << simple;
        QTest::newRow("more come meanwhile, group")
            << QStringLiteral("more") << int(MessageBase::MsgMajorType_GroupChat);
        QTest::newRow("End meanwhile") << QStringLiteral("end") << simple;
        QTest::newRow("End meanwhile, more come") << QStringLiteral("end more") << simple;
        QTest::newRow("hidden meanwhile, more come") << QStringLiteral("hidden") << simple;
        QTest::newRow("hidden, more come, shown again before the answer")
            << QStringLiteral("hidden shown") << simple;
    }

    void theStretchBetweenAskedWhileBusyAgain()
    {
        QFETCH(QString, road);
        QFETCH(int, kind);
        OpenedChat opened(chatOf(300, 1, 1000, MessageBase::MsgMajorType(kind)));
        if (kind == MessageBase::MsgMajorType_GroupChat)
            makeGroup(opened.window);
        QVERIFY(upFromTheNewest(opened, 5));
        QWidget* board = opened.window->scrollArea();
        // The board may be empty for a while after End.
        const auto lastOnBoard = [&] {
            const QStringList ids = opened.window->boardMessageIds();
            return ids.value(ids.size() - 1);
        };
        opened.core.holdAnswers = true;
        const int asked = opened.core.requests.size();
        QVERIFY(runUntil([&] {
            opened.bar->setValue(opened.bar->maximum());
            return opened.core.heldCount() > 0 && opened.core.requests.size() > asked;
        }));
        opened.deliver(QStringLiteral("p"), 60, 2, [](int i) { return at(22, 9) + i * 1000; });
        QTest::qWait(300);
        // The refill's answer: the stretch between is asked for, and waits.
        const int beforeGap = opened.core.requests.size();
        opened.core.answerHeld();
        QVERIFY(runUntil([&] {
            return opened.core.heldCount() > 0 && opened.core.requests.size() > beforeGap;
        }));
        QVERIFY2(boardFault(opened.window, opened.chat).isEmpty(),
                 qPrintable(boardFault(opened.window, opened.chat)));
        if (road.contains(QLatin1String("end")))
            QTest::keyClick(board, Qt::Key_End);
        if (road.startsWith(QLatin1String("hidden")))
            opened.window->hideChatWindow();
        if (road != QLatin1String("end"))
            opened.deliver(QStringLiteral("q"), 60, 2, [](int i) { return at(23, 9) + i * 1000; });
        QTest::qWait(300);
        if (road == QLatin1String("hidden shown")) {
            opened.window->showChatWindow();
            QTest::qWait(300);
        }
        if (road == QLatin1String("hidden")) {
            opened.core.answerHeld();
            QTest::qWait(300);
            opened.window->showChatWindow();
            QTest::qWait(300);
        }
        for (int i = 0;
             i < 60 && (lastOnBoard() != opened.chat.last() || opened.core.heldCount() > 0); ++i) {
            opened.core.answerHeld();
            QTest::qWait(50);
            QVERIFY2(boardFault(opened.window, opened.chat).isEmpty(),
                     qPrintable(QStringLiteral("step %1: ").arg(i) +
                                boardFault(opened.window, opened.chat)));
            opened.bar->setValue(opened.bar->maximum());
            QTest::qWait(50);
        }
        QCOMPARE(lastOnBoard(), opened.chat.last());
        opened.core.holdAnswers = false;
        opened.core.answerHeld();
        QTest::qWait(300);
        const int settled = opened.core.requests.size();
        QTest::qWait(500);
        QCOMPARE(opened.core.requests.size(), settled);
        // Back up past the stretch between: nothing lost above.
        QVERIFY(tabToBoard(opened.window));
        const int stop = opened.chat.size() - 200;
        for (int i = 0;
             i < 60 && opened.chat.indexOf(opened.window->boardMessageIds().first()) > stop; ++i) {
            const QString top = opened.window->boardMessageIds().first();
            QTest::keyClick(opened.window->scrollArea(), Qt::Key_Home);
            QCoreApplication::processEvents();
            runUntil([&] {
                return opened.window->boardMessageIds().first() != top ||
                       (!opened.core.answering() && opened.window->boardAtRest());
            });
            QVERIFY2(boardFault(opened.window, opened.chat).isEmpty(),
                     qPrintable(QStringLiteral("up %1: ").arg(i) +
                                boardFault(opened.window, opened.chat)));
        }
        QVERIFY(opened.chat.indexOf(opened.window->boardMessageIds().first()) <= stop);
    }
};

QTEST_MAIN(TestChatEndFlood)
#include "tst_chatendflood.moc"
