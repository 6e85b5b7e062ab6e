// Floods into a chat window's board offscreen: many messages close behind
// each other become bubbles only for what the board keeps (the newest that
// fill the view, or those around the first unseen message of a hidden
// window); the rest is data paged in, with no gap, by scroll or by keys.
#include "boardkeys.h"
#include "chat/boardarrivals.h"
#include "chat/chathistory.h"
#include "chat/chatmessagecontainer.h"
#include "chat/chatmessagewidget.h"
#include "chat/chatwidget.h"
#include "chat/chatwindow.h"
#include "chat/customtextedit.h"
#include "chat/replymessageoutline.h"
#include "chatfixtures.h"
#include "chatviewfixture.h"
#include "foundation/backoffclock.h"
#include "model/messagekeys.h"
#include "openedchat.h"
#include "shell/channeltab.h"
#include "shell/grouptab.h"
#include "shell/stylesheetloader.h"
#include "widgets/catalogues.h"
#include "widgets/currentuser.h"
#include "widgets/dateconverter.h"
#include "widgets/groupnotice.h"
#include "widgets/interfacescale.h"
#include "widgets/rowkeys.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <functional>

class TestChatFloods : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initInterfaceMetrics();
        qRegisterMetaType<ChatWindow*>();
        ownUserName = me;
    }
    // A test that speaks Persian leaves the next one in the keys.
    void cleanup() { Catalogues::uninstall(); }

    // A burst into the open conversation, in one turn of the event loop or
    // a few, with the view at the newest message: only the bubbles the board
    // keeps are made (of a burst in one turn, exactly those), each polished
    // once; the newest are on it in order, the
    // older ones come in order as the view goes up, and a reply to one that
    // never had a bubble brings it back.
    void aBurstBuildsOnlyWhatTheBoardKeeps_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("burst");
        QTest::addColumn<int>("perMoment");
        QTest::addColumn<int>("turns");
        QTest::newRow("a thousand into a short chat") << 30 << 1000 << 1 << 1;
        QTest::newRow("a thousand, ten of each moment") << 30 << 1000 << 10 << 1;
        QTest::newRow("into an empty chat, just past the limit")
            << 0 << ChatWindow::boardLimit + 5 << 3 << 1;
        QTest::newRow("fewer than the limit") << 30 << 40 << 1 << 1;
        // As they reach the window: some fifty a turn.
        QTest::newRow("a thousand over twenty turns") << 30 << 1000 << 1 << 20;
    }

    void aBurstBuildsOnlyWhatTheBoardKeeps()
    {
        QFETCH(int, stored);
        QFETCH(int, burst);
        QFETCH(int, perMoment);
        QFETCH(int, turns);
        OpenedChat opened(stored);
        QVERIFY(opened.open());
        QVERIFY(runUntil([&] { return stored == 0 || opened.bar->maximum() > 0; }));
        QTest::qWait(50);

        PolishCounter polished;
        qApp->installEventFilter(&polished);
        const qint64 after = at(21, 9);
        Message first;
        for (int i = 0; i < burst; ++i) {
            if (i > 0 && i % (burst / turns) == 0)
                QCoreApplication::processEvents();
            Message m = textMessage(QStringLiteral("burst%1").arg(i, 4, 10, QLatin1Char('0')),
                                    i % 3 ? peer : me, QStringLiteral("burst %1").arg(i),
                                    after + qint64(i / perMoment) * 1000);
            if (i == 0)
                first = m;
            opened.chat << m.getMessageId();
            if (i == burst - 1 && burst > ChatWindow::boardLimit) {
                m.setReplyOnMessageId(first.getMessageId());
                opened.core.deliver(m, first);
            } else {
                opened.core.deliver(m);
            }
        }
        auto inView = [&](const QString& id) {
            ChatMessageWidget* b = opened.window->bubble(id);
            return b && !b->visibleRegion().isEmpty();
        };
        QVERIFY(runUntil([&] {
            return inView(opened.chat.last()) && opened.bar->value() == opened.bar->maximum();
        }));
        qApp->removeEventFilter(&polished);
        const QStringList ids = opened.window->boardMessageIds();
        QVERIFY(ids.size() <= ChatWindow::boardLimit);
        QCOMPARE(ids, opened.chat.mid(opened.chat.size() - ids.size()));
        // Of a flood over several turns, what fills the view.
        int height = 0;
        for (const QString& id : ids)
            height += opened.window->bubble(id)->height();
        QVERIFY2(height >= opened.window->scrollArea()->viewport()->height(),
                 qPrintable(QStringLiteral("%1 bubbles, %2 px").arg(ids.size()).arg(height)));
        // Spread over turns, a flood is taken in a few times a second.
        const int kept = qMin(burst, ChatWindow::boardLimit);
        if (turns == 1)
            QCOMPARE(polished.bubbles.size(), kept);
        else
            QVERIFY2(polished.bubbles.size() < burst / 2,
                     qPrintable(QString::number(polished.bubbles.size())));
        QCOMPARE(polished.polishes, polished.bubbles.size());
        QVERIFY(runUntil([&] { return !opened.window->hasUnseen(); }));

        // Up to the oldest message, a page at a time.
        QVERIFY(runUntil([&] { return opened.bar->maximum() > 0; }));
        const QString fault = pageUpToTheOldest(opened);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        if (burst <= ChatWindow::boardLimit)
            return;
        // Back at the newest: the reply's outline brings back the burst's
        // first message, which never had a bubble.
        QVERIFY(runUntil([&] {
            opened.bar->setValue(opened.bar->maximum());
            return inView(opened.chat.last());
        }));
        QVERIFY(!opened.window->bubble(first.getMessageId()));
        QTest::mouseClick(opened.window->bubble(opened.chat.last())->replyOutline(),
                          Qt::LeftButton);
        QVERIFY(runUntil([&] { return inView(first.getMessageId()); }));
        QVERIFY2(boardFault(opened.window, opened.chat).isEmpty(),
                 qPrintable(boardFault(opened.window, opened.chat)));
    }

    // A burst that reaches the open window over many turns, as the read gate
    // hands it over (a few dozen every few milliseconds): its arrivals go on
    // the board at most once per arrivalPace while it lasts, each time
    // building what the board keeps, and the window tells the core the chat
    // was seen once per placement, not once a message or a turn.
    void aBurstOverManyTurnsIsPlacedOncePerPace()
    {
        OpenedChat opened(30);
        QVERIFY(opened.open());
        QVERIFY(runUntil([&] { return opened.bar->maximum() > 0; }));
        QVERIFY(runUntil([&] { return opened.window->boardAtRest(); }));
        // When each bubble was polished, from the burst's start.
        struct BuildTimes : QObject
        {
            QElapsedTimer clock;
            QList<qint64> times;
            bool eventFilter(QObject* watched, QEvent* event) override
            {
                if (event->type() == QEvent::Polish && qobject_cast<ChatMessageWidget*>(watched))
                    times << clock.elapsed();
                return false;
            }
        } built;
        qApp->installEventFilter(&built);
        const int seenBefore = commandsOf(opened.commands).count(CMD_SendSeen);
        built.clock.start();
        const int perTurn = 20;
        int turns = 0;
        for (int sent = 0; built.clock.elapsed() < 6 * ChatHistory::arrivalPace; ++turns) {
            opened.deliver(QStringLiteral("t%1_").arg(turns), perTurn, 2,
                           [&](int i) { return at(21, 9) + qint64(sent + i) * 1000; });
            sent += perTurn;
            // The next lot reaches the window a few milliseconds later.
            QElapsedTimer apart;
            apart.start();
            runUntil([&] { return apart.elapsed() >= 5; });
        }
        const qint64 lasted = built.clock.elapsed();
        QVERIFY(runUntil([&] {
            return opened.window->boardAtRest() && opened.window->bubble(opened.chat.last());
        }));
        qApp->removeEventFilter(&built);
        // The placements: bubbles built one right after another are one.
        QList<qint64> placements;
        for (int i = 0; i < built.times.size(); ++i) {
            if (i == 0 || built.times.at(i) - built.times.at(i - 1) > ChatHistory::arrivalPace / 3)
                placements << built.times.at(i);
        }
        QStringList moments;
        for (qint64 t : placements)
            moments << QString::number(t);
        const QString what = QStringLiteral("%1 turns over %2 ms, %3 bubbles built, placed at %4")
                                 .arg(turns)
                                 .arg(lasted)
                                 .arg(built.times.size())
                                 .arg(moments.join(QLatin1Char(' ')));
        QVERIFY2(turns > 2 * placements.size(), qPrintable(what));
        for (int i = 1; i < placements.size(); ++i)
            QVERIFY2(placements.at(i) - placements.at(i - 1) >= ChatHistory::arrivalPace * 9 / 10,
                     qPrintable(what));
        QVERIFY2(placements.size() <= lasted / ChatHistory::arrivalPace + 2, qPrintable(what));
        // Of a burst of this length only what the board keeps is built.
        QVERIFY2(built.times.size() < turns * perTurn / 4, qPrintable(what));
        const int seen = commandsOf(opened.commands).count(CMD_SendSeen) - seenBefore;
        QVERIFY2(seen >= 1 && seen <= placements.size() + 1,
                 qPrintable(what + QStringLiteral(", %1 seen").arg(seen)));
        QCOMPARE(opened.window->boardMessageIds(),
                 opened.chat.mid(opened.chat.size() - opened.window->boardMessageIds().size()));
    }

    // A flood that has gone on long enough to be placed only once a second,
    // and the user sends a message by keys: his bubble goes on the board with
    // the next placement, within the shortest pace, not a second later. The
    // flood's time passes on the board's clock, moved a step at a time.
    void ownMessageShowsWithinAPaceDuringAFlood()
    {
        useSendKey(MainSettings::SendKey(0));
        OpenedChat opened(30);
        QVERIFY(opened.open());
        QVERIFY(runUntil([&] { return opened.window->boardAtRest(); }));
        // What the user sends comes back from the core as stored, a moment
        // later.
        QString mine;
        connect(opened.window, &ChatWindow::command, &opened.host,
                [&](Command cmd, const QVariant& value) {
                    if (cmd != CMD_SendMessage)
                        return;
                    Message sent = value.value<Message>();
                    sent.setMessageId(QStringLiteral("mine"));
                    mine = sent.getMessageId();
                    QMetaObject::invokeMethod(
                        &opened.host, [&opened, sent] { opened.core.deliver(sent); },
                        Qt::QueuedConnection);
                });
        PolishCounter polished;
        qApp->installEventFilter(&polished);
        auto onBoard = [&](const QString& id) {
            for (ChatMessageWidget* b : opened.window->findChildren<ChatMessageWidget*>()) {
                if (b->getMessageId() == id && b->isVisibleTo(opened.window))
                    return true;
            }
            return false;
        };
        // One step of the flood: twenty messages, and the clock moves on.
        int sent = 0;
        auto step = [&] {
            const int before = polished.polishes;
            opened.deliver(QStringLiteral("f%1_").arg(sent), 20, 2,
                           [&](int i) { return at(21, 9) + qint64(sent + i) * 1000; });
            sent += 20;
            BackOffClock::advance(50);
            QElapsedTimer apart;
            apart.start();
            runUntil([&] { return apart.elapsed() >= 5; });
            return polished.polishes > before;
        };
        // Until two placements come the longest pace apart.
        qint64 lastPlacement = 0;
        bool longest = false;
        for (int i = 0; i < 400 && !longest; ++i) {
            if (!step())
                continue;
            const qint64 now = BackOffClock::now();
            longest = lastPlacement && now - lastPlacement >= BoardArrivals::longestPace * 9 / 10;
            lastPlacement = now;
        }
        QVERIFY2(longest, "the flood never went to its longest pace");
        // Right after a placement, the user sends.
        typeText(opened.window->input(), QStringLiteral("mine"));
        QTest::keyClick(opened.window->input(), Qt::Key_Return);
        QVERIFY(runUntil([&] { return !mine.isEmpty(); }));
        const qint64 sentAt = BackOffClock::now();
        bool placed = false;
        for (int i = 0; i < 400 && !placed; ++i)
            placed = step();
        QVERIFY(placed);
        const qint64 after = BackOffClock::now() - sentAt;
        qApp->removeEventFilter(&polished);
        QVERIFY2(onBoard(mine),
                 qPrintable(QStringLiteral("not on the board %1 ms after it was sent").arg(after)));
        QVERIFY2(after < (ChatHistory::arrivalPace + BoardArrivals::longestPace) / 2,
                 qPrintable(QStringLiteral("placed %1 ms after it was sent").arg(after)));
    }

    // The board keeps of a flood what fills the view, judged by the lowest
    // bubble it has. A flood of one-line messages right after tall ones
    // keeps too few at first, and a view made taller then shows more than
    // the board holds: what went above comes back as pages until the view
    // is full, with no gap.
    void aFloodOfLowBubblesAfterTallOnesStillFillsTheView()
    {
        OpenedChat opened(0);
        QVERIFY(opened.open());
        QStringList lines;
        for (int i = 0; i < 20; ++i)
            lines << QStringLiteral("line %1").arg(i);
        const QString tall = lines.join(QLatin1Char('\n'));
        for (int i = 0; i < 8; ++i) {
            const Message m =
                textMessage(QStringLiteral("tall%1").arg(i), peer, tall, at(21, 8, i));
            opened.chat << m.getMessageId();
            opened.core.deliver(m);
        }
        QVERIFY(runUntil([&] { return opened.window->bubble(QStringLiteral("tall7")); }));
        const int lowest = opened.window->bubble(QStringLiteral("tall7"))->height();
        int view = opened.window->scrollArea()->viewport()->height();
        QVERIFY2(lowest > view / 4, qPrintable(QString::number(lowest)));
        // Close behind, so many that they are a flood.
        opened.deliver(QStringLiteral("low"), 3 * ChatWindow::boardLimit / 2, 3,
                       [](int i) { return at(21, 9) + i * 1000; });
        auto filled = [&] { return fillsTheViewAtTheNewest(opened); };
        QVERIFY(runUntil(filled));
        QVERIFY(boardSettled(opened.window));
        QVERIFY(filled());
        const int kept = opened.window->boardMessageIds().size();
        QVERIFY2(kept < ChatWindow::boardLimit / 2, qPrintable(QString::number(kept)));

        opened.host.resize(opened.host.width(), 3 * opened.host.height());
        opened.window->setGeometry(opened.host.rect());
        QVERIFY(runUntil([&] { return opened.window->scrollArea()->viewport()->height() > view; }));
        view = opened.window->scrollArea()->viewport()->height();
        QVERIFY(runUntil(filled));
        const QStringList ids = opened.window->boardMessageIds();
        QCOMPARE(ids, opened.chat.mid(opened.chat.size() - ids.size()));
        QVERIFY2(boardFault(opened.window, opened.chat).isEmpty(),
                 qPrintable(boardFault(opened.window, opened.chat)));
    }

    // Tall bubbles, then a flood of one-line messages spread over turns
    // while the pages the board asks for to fill the view come back between
    // them. Whatever the view's size, the view ends full at the newest
    // message, and going up reaches the oldest with no gap or repeat.
    void aFloodOverTurnsAfterTallOnesLeavesNoGap_data()
    {
        QTest::addColumn<int>("hostHeight");
        QTest::addColumn<int>("turns");
        // Between one message and the next.
        QTest::addColumn<qint64>("gap");
        const qint64 second = 1000;
        const qint64 hours = 5 * 3600 * second;
        QTest::newRow("phone, one turn") << 500 << 1 << second;
        QTest::newRow("phone, over ten turns") << 500 << 10 << second;
        QTest::newRow("tiny view, over ten turns") << 190 << 10 << second;
        QTest::newRow("tall view, over five turns") << 1400 << 5 << second;
        QTest::newRow("phone, a day every few, over ten turns") << 500 << 10 << hours;
        QTest::newRow("tall view, a day every few, one turn") << 1400 << 1 << hours;
    }

    void aFloodOverTurnsAfterTallOnesLeavesNoGap()
    {
        QFETCH(int, hostHeight);
        QFETCH(int, turns);
        QFETCH(qint64, gap);
        OpenedChat opened(0);
        opened.host.resize(opened.host.width(), hostHeight);
        opened.window->setGeometry(opened.host.rect());
        QVERIFY(opened.open());
        QStringList lines;
        for (int i = 0; i < 30; ++i)
            lines << QStringLiteral("line %1").arg(i);
        const QString tall = lines.join(QLatin1Char('\n'));
        for (int i = 0; i < 6; ++i) {
            const Message m =
                textMessage(QStringLiteral("tall%1").arg(i), peer, tall, at(21, 8, i));
            opened.chat << m.getMessageId();
            opened.core.deliver(m);
        }
        QVERIFY(runUntil([&] { return opened.window->bubble(QStringLiteral("tall5")); }));
        QTest::qWait(50);
        const int burst = 2 * ChatWindow::boardLimit;
        for (int t = 0; t < turns; ++t) {
            const int from = t * burst / turns;
            const int to = (t + 1) * burst / turns;
            for (int i = from; i < to; ++i) {
                const Message m =
                    textMessage(QStringLiteral("low%1").arg(i, 3, 10, QChar('0')), peer,
                                QStringLiteral("low %1").arg(i), at(21, 9) + i * gap);
                opened.chat << m.getMessageId();
                opened.core.deliver(m);
            }
            // Close behind: the next ones come while the last are placed
            // and the pages asked for then are answered.
            QTest::qWait(100);
        }
        auto filled = [&] { return fillsTheViewAtTheNewest(opened); };
        QVERIFY(runUntil(filled));
        QVERIFY(boardSettled(opened.window));
        QVERIFY(filled());
        QVERIFY2(boardFault(opened.window, opened.chat).isEmpty(),
                 qPrintable(boardFault(opened.window, opened.chat)));
        const QString fault = pageUpToTheOldest(opened);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // While the window is hidden (another chat open) a flood comes that
    // leaves nothing unseen: the user's own messages sent from elsewhere, or
    // messages already seen elsewhere. One-line bubbles after tall ones keep
    // too few of them; opened again, the window still fills its view, and
    // going up reaches the oldest message with no gap.
    void aHiddenWindowsFloodFillsTheViewOnceOpened_data()
    {
        QTest::addColumn<bool>("own");
        QTest::addColumn<int>("tallLines");
        QTest::newRow("own messages from elsewhere") << true << 30;
        QTest::newRow("messages seen elsewhere") << false << 30;
        QTest::newRow("own, after bubbles of a third of the view") << true << 5;
        QTest::newRow("seen, after bubbles of a quarter of the view") << false << 3;
    }

    void aHiddenWindowsFloodFillsTheViewOnceOpened()
    {
        QFETCH(bool, own);
        QFETCH(int, tallLines);
        OpenedChat opened(0);
        QVERIFY(opened.open());
        QStringList lines;
        for (int i = 0; i < tallLines; ++i)
            lines << QStringLiteral("line %1").arg(i);
        for (int i = 0; i < 4; ++i) {
            const Message m = textMessage(QStringLiteral("tall%1").arg(i), peer,
                                          lines.join(QLatin1Char('\n')), at(21, 8, i));
            opened.chat << m.getMessageId();
            opened.core.deliver(m);
        }
        QVERIFY(runUntil([&] { return opened.window->bubble(QStringLiteral("tall3")); }));
        QTest::qWait(50);
        opened.window->hideChatWindow();
        for (int i = 0; i < 2 * ChatWindow::boardLimit; ++i) {
            Message m =
                textMessage(QStringLiteral("low%1").arg(i, 3, 10, QChar('0')), own ? me : peer,
                            QStringLiteral("low %1").arg(i), at(21, 9) + qint64(i) * 1000);
            if (!own)
                m.setState(MessageBase::MsgState_Seen);
            opened.chat << m.getMessageId();
            opened.core.deliver(m);
        }
        QVERIFY(boardSettled(opened.window));
        opened.window->showChatWindow();
        auto filled = [&] { return fillsTheViewAtTheNewest(opened); };
        QVERIFY2(runUntil(filled), qPrintable(opened.window->boardMessageIds().join(' ')));
        QVERIFY2(boardFault(opened.window, opened.chat).isEmpty(),
                 qPrintable(boardFault(opened.window, opened.chat)));
        const QString fault = pageUpToTheOldest(opened);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // After a flood, a person without a mouse reaches the board by Tab and
    // goes up the bubbles with the arrow: each press marks the message just
    // before, through those the flood left as data, to the oldest one.
    void keysGoUpAFloodToTheOldestMessage_data()
    {
        QTest::addColumn<int>("hostHeight");
        QTest::newRow("phone") << 500;
        QTest::newRow("tiny view") << 190;
    }

    void keysGoUpAFloodToTheOldestMessage()
    {
        QFETCH(int, hostHeight);
        OpenedChat opened(12);
        opened.host.resize(opened.host.width(), hostHeight);
        opened.window->setGeometry(opened.host.rect());
        QVERIFY(opened.open());
        opened.deliver(QStringLiteral("flood"), 150, 3, [](int i) { return at(21, 9) + i * 1000; });
        QVERIFY(runUntil([&] {
            ChatMessageWidget* last = opened.window->bubble(opened.chat.last());
            return last && !last->visibleRegion().isEmpty() &&
                   opened.bar->value() == opened.bar->maximum();
        }));
        QTest::qWait(300);
        QVERIFY(!opened.window->bubble(opened.chat.first()));

        QWidget* board = opened.window->scrollArea();
        opened.window->input()->setFocus(Qt::OtherFocusReason);
        for (int i = 0; i < 20 && QApplication::focusWidget() != board; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), board);
        RowKeys* keys = opened.window->findChild<RowKeys*>();
        QVERIFY(keys);
        auto markedId = [&] {
            auto* row = qobject_cast<ChatMessageWidget*>(keys->currentRow());
            return row ? row->getMessageId() : QString();
        };
        QCOMPARE(markedId(), opened.chat.last());
        QStringList went{markedId()};
        // A page asked for at the top comes back a moment later: a press or
        // two may leave the mark where it is, not more.
        for (int still = 0; still < 3 && went.last() != opened.chat.first();) {
            QTest::keyClick(board, Qt::Key_Up);
            runUntil([&] { return markedId() != went.last(); }, 300);
            if (markedId() != went.last()) {
                went << markedId();
                still = 0;
            } else {
                ++still;
            }
        }
        QStringList expected = opened.chat;
        std::reverse(expected.begin(), expected.end());
        QCOMPARE(went, expected.mid(0, went.size()));
        QCOMPARE(went.last(), opened.chat.first());
        QVERIFY2(boardFault(opened.window, opened.chat).isEmpty(),
                 qPrintable(boardFault(opened.window, opened.chat)));
    }

    // The person reads up the board while a flood comes, in one turn or
    // over several: the bubble at the top of the view stays where it is to
    // the pixel, and going down afterwards reaches the newest message with
    // no gap.
    void aFloodWhileReadingUpMovesNothing_data()
    {
        QTest::addColumn<int>("turns");
        QTest::newRow("one turn") << 1;
        QTest::newRow("over eight turns") << 8;
    }

    void aFloodWhileReadingUpMovesNothing()
    {
        QFETCH(int, turns);
        OpenedChat opened(60);
        QVERIFY(opened.open());
        QVERIFY(runUntil([&] { return opened.bar->maximum() > 0; }));
        QTest::qWait(50);
        opened.bar->setValue(opened.bar->maximum() / 2);
        QTest::qWait(50);
        QWidget* view = opened.window->scrollArea()->viewport();
        ChatMessageWidget* top = nullptr;
        for (const QString& id : opened.window->boardMessageIds()) {
            ChatMessageWidget* b = opened.window->bubble(id);
            if (b->mapTo(view, QPoint(0, 0)).y() >= 0) {
                top = b;
                break;
            }
        }
        QVERIFY(top);
        const QString topId = top->getMessageId();
        const int topY = top->mapTo(view, QPoint(0, 0)).y();
        const int burst = 2 * ChatWindow::boardLimit;
        for (int t = 0; t < turns; ++t) {
            for (int i = t * burst / turns; i < (t + 1) * burst / turns; ++i) {
                const Message m =
                    textMessage(QStringLiteral("b%1").arg(i, 3, 10, QChar('0')), peer,
                                QStringLiteral("b %1").arg(i), at(21, 9) + qint64(i) * 1000);
                opened.chat << m.getMessageId();
                opened.core.deliver(m);
            }
            QTest::qWait(100);
            QVERIFY(opened.window->bubble(topId));
            QCOMPARE(opened.window->bubble(topId)->mapTo(view, QPoint(0, 0)).y(), topY);
        }
        QVERIFY(boardSettled(opened.window));
        QVERIFY(opened.window->bubble(topId));
        QCOMPARE(opened.window->bubble(topId)->mapTo(view, QPoint(0, 0)).y(), topY);
        QVERIFY2(boardFault(opened.window, opened.chat).isEmpty(),
                 qPrintable(boardFault(opened.window, opened.chat)));
        QVERIFY(runUntil(
            [&] {
                opened.bar->setValue(opened.bar->maximum());
                ChatMessageWidget* last = opened.window->bubble(opened.chat.last());
                return last && !last->visibleRegion().isEmpty();
            },
            20000));
        QVERIFY2(boardFault(opened.window, opened.chat).isEmpty(),
                 qPrintable(boardFault(opened.window, opened.chat)));
    }

    // A flood of new messages into a hidden window, over many turns: only
    // what the board keeps around the first of them becomes bubbles; the
    // window opens at that first one, and going down reaches the newest
    // with no gap.
    void aHiddenWindowsFloodBuildsOnlyWhatTheBoardKeeps_data()
    {
        QTest::addColumn<int>("turns");
        // Opened in the turn the flood came: its arrivals are placed as the
        // window opens.
        QTest::addColumn<bool>("openedAtOnce");
        QTest::addColumn<int>("stored");
        QTest::newRow("one turn") << 1 << false << 30;
        QTest::newRow("over twenty turns") << 20 << false << 30;
        QTest::newRow("one turn, opened at once") << 1 << true << 30;
        // A chat opened while it had no messages yet: the board is empty.
        QTest::newRow("into an empty chat, one turn") << 1 << false << 0;
        QTest::newRow("into an empty chat, over twenty turns") << 20 << false << 0;
    }

    void aHiddenWindowsFloodBuildsOnlyWhatTheBoardKeeps()
    {
        QFETCH(int, turns);
        QFETCH(bool, openedAtOnce);
        QFETCH(int, stored);
        OpenedChat opened(stored);
        QVERIFY(opened.open());
        QTest::qWait(50);
        opened.window->hideChatWindow();
        BubbleCounter made;
        qApp->installEventFilter(&made);
        const int burst = 1000;
        for (int t = 0; t < turns; ++t) {
            for (int i = t * burst / turns; i < (t + 1) * burst / turns; ++i) {
                const Message m =
                    textMessage(QStringLiteral("h%1").arg(i, 4, 10, QChar('0')), peer,
                                QStringLiteral("h %1").arg(i), at(21, 9) + qint64(i) * 1000);
                opened.chat << m.getMessageId();
                opened.core.deliver(m);
            }
            if (!openedAtOnce)
                QTest::qWait(50);
        }
        if (!openedAtOnce) {
            QVERIFY(boardSettled(opened.window));
            QVERIFY(opened.window->bubble(QStringLiteral("h0000")));
        }
        opened.window->showChatWindow();
        QVERIFY(runUntil([&] {
            ChatMessageWidget* first = opened.window->bubble(QStringLiteral("h0000"));
            return first && !first->visibleRegion().isEmpty();
        }));
        qApp->removeEventFilter(&made);
        QVERIFY2(made.bubbles <= 2 * ChatWindow::boardLimit,
                 qPrintable(QStringLiteral("%1 bubbles made").arg(made.bubbles)));
        QVERIFY2(boardFault(opened.window, opened.chat).isEmpty(),
                 qPrintable(boardFault(opened.window, opened.chat)));
        QVERIFY(runUntil(
            [&] {
                opened.bar->setValue(opened.bar->maximum());
                ChatMessageWidget* last = opened.window->bubble(opened.chat.last());
                return last && !last->visibleRegion().isEmpty();
            },
            20000));
        QVERIFY2(boardFault(opened.window, opened.chat).isEmpty(),
                 qPrintable(boardFault(opened.window, opened.chat)));
    }

    // A flood of one moment leaves its older messages as data above the
    // board, with the send time of the oldest bubble. The same message again
    // (an edit) must stay data until a page brings it, not become a bubble
    // after the newest of that moment.
    void anEditOfAMessageThatStayedDataStaysAboveTheBoard()
    {
        OpenedChat opened(10);
        QVERIFY(opened.open());
        QTest::qWait(50);
        const qint64 moment = at(21, 9);
        const QList<Message> burst =
            opened.deliver(QStringLiteral("flood"), 200, 3, [&](int) { return moment; });
        QVERIFY(runUntil([&] {
            return opened.window->bubble(opened.chat.last()) &&
                   opened.bar->value() == opened.bar->maximum();
        }));
        const QStringList ids = opened.window->boardMessageIds();
        const int firstShown = opened.chat.indexOf(ids.first());
        QVERIFY(firstShown > 10);
        const Message edited = textMessage(burst.at(firstShown - 11).getMessageId(), peer,
                                           QStringLiteral("flood, edited"), moment);
        QVERIFY(!opened.window->bubble(edited.getMessageId()));
        opened.window->appendMessage(edited);
        QVERIFY(boardSettled(opened.window));
        QVERIFY(!opened.window->bubble(edited.getMessageId()));
        QVERIFY2(boardFault(opened.window, opened.chat).isEmpty(),
                 qPrintable(boardFault(opened.window, opened.chat)));
    }

    // A burst in one turn while the person reads up the board: the board
    // keeps its bubbles around the top of the view, so only as many arrivals
    // as it has room for become bubbles; the rest wait below as data and
    // come in order as the view goes down to the newest.
    void aBurstWhileReadingUpBuildsOnlyWhatTheBoardKeeps()
    {
        OpenedChat opened(60);
        QVERIFY(opened.open());
        QVERIFY(runUntil([&] { return opened.bar->maximum() > 0; }));
        QTest::qWait(50);
        opened.bar->setValue(opened.bar->maximum() / 2);
        QTest::qWait(50);
        PolishCounter polished;
        qApp->installEventFilter(&polished);
        opened.deliver(QStringLiteral("b"), 1000, 4, [](int i) { return at(21, 9) + i * 1000; });
        QVERIFY(boardSettled(opened.window));
        qApp->removeEventFilter(&polished);
        QVERIFY2(polished.bubbles.size() <= ChatWindow::boardLimit,
                 qPrintable(QString::number(polished.bubbles.size())));
        QVERIFY2(boardFault(opened.window, opened.chat).isEmpty(),
                 qPrintable(boardFault(opened.window, opened.chat)));
        QVERIFY(runUntil(
            [&] {
                opened.bar->setValue(opened.bar->maximum());
                ChatMessageWidget* last = opened.window->bubble(opened.chat.last());
                return last && !last->visibleRegion().isEmpty();
            },
            20000));
        QVERIFY2(boardFault(opened.window, opened.chat).isEmpty(),
                 qPrintable(boardFault(opened.window, opened.chat)));
    }
};

QTEST_MAIN(TestChatFloods)
#include "tst_chatfloods.moc"
