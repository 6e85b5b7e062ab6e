// A chat window's history on its board offscreen: pages until the window is
// full, the view held still while pages and messages come, days in order, the
// board trimmed and refilled on a long chat, restarting at a reply's original.
#include "chat/chatmessagecontainer.h"
#include "chat/chatmessagewidget.h"
#include "chat/chatwidget.h"
#include "chat/chatwindow.h"
#include "chat/customtextedit.h"
#include "chat/grouptab.h"
#include "chat/replymessageoutline.h"
#include "chatfixtures.h"
#include "chatviewfixture.h"
#include "model/messagekeys.h"
#include "shell/channeltab.h"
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

// A window in a host of a phone's size, styled as the program is.
static ChatWindow* openStyledWindow(QWidget* host)
{
    loadStyleSheet(host);
    host->resize(420, 500);
    return openWindow(host);
}

// A styled window of the peer's chat over stored messages, with the core's
// history stand-in, opened and shown until it has sent its first seen.
struct OpenedChat
{
    explicit OpenedChat(int stored)
        : window(openStyledWindow(&host)), history(makeHistory(peer, stored, me, peer)),
          core(window, history), commands(window, &ChatWindow::command),
          bar(window->scrollArea()->verticalScrollBar())
    {
        for (const Message& m : history)
            chat << m.getMessageId();
    }
    bool open()
    {
        showActive(&host);
        window->showChatWindow();
        return runUntil([&] { return commandsOf(commands).count(CMD_SendSeen) == 1; });
    }
    // Text messages from the peer, "<prefix><i>" with the body "<prefix> <i>"
    // at time(i), reaching the window one after another in one turn.
    template <typename Time>
    QList<Message> deliver(const QString& prefix, int count, int digits, Time time)
    {
        QList<Message> sent;
        for (int i = 0; i < count; ++i) {
            const Message m =
                textMessage(prefix + QStringLiteral("%1").arg(i, digits, 10, QLatin1Char('0')),
                            peer, prefix + QStringLiteral(" %1").arg(i), time(i));
            sent << m;
            chat << m.getMessageId();
            core.deliver(m);
        }
        return sent;
    }

    QWidget host;
    ChatWindow* window;
    const QList<Message> history;
    QStringList chat;
    HistoryStub core;
    QSignalSpy commands;
    QScrollBar* const bar;
};

// Scrolls to the top of the board and waits for an older page there.
static bool showOlderPage(ChatWindow* window)
{
    QScrollBar* bar = window->scrollArea()->verticalScrollBar();
    const QString top = window->boardMessageIds().first();
    bar->setValue(qMin(1, bar->maximum()));
    bar->setValue(0);
    return runUntil([&] { return window->boardMessageIds().first() != top; });
}

// Counts the bubbles shown on a day while it watches the application (each
// bubble is shown once, as it goes onto its day, seen or not).
class BubbleCounter : public QObject
{
public:
    int bubbles = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ShowToParent && qobject_cast<ChatMessageWidget*>(watched))
            ++bubbles;
        return false;
    }
};

class TestChatHistory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initInterfaceMetrics();
        qRegisterMetaType<ChatWindow*>();
        currentUserName = me;
    }
    // A test that speaks Persian leaves the next one in the keys.
    void cleanup() { Catalogues::uninstall(); }

    // ---- reply and edit ----

    void ownMessageComesIntoView()
    {
        QWidget host;
        ChatWindow* window = openShownWindow(&host);
        for (int i = 0; i < 40; ++i)
            window->appendMessage(
                textMessage(QStringLiteral("m%1").arg(i), peer, "line", at(20, 9, i)));
        QScrollBar* bar = window->scrollArea()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum() / 3);
        // A peer's message leaves the view where the user put it...
        window->appendMessage(textMessage("theirs", peer, "new", at(20, 10)));
        QTest::qWait(50);
        QVERIFY(bar->value() < bar->maximum());
        // ...the user's own brings it to the newest message.
        window->appendMessage(textMessage("mine", me, "sent", at(20, 11)));
        QTRY_COMPARE(bar->value(), bar->maximum());
        ChatMessageWidget* mine = window->bubble("mine");
        QVERIFY(!mine->visibleRegion().isEmpty());
    }

    // ---- history paging and the board ----

    void pagesUntilTheWindowIsFull_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<QList<int>>("pages");
        QTest::newRow("short history: 5, 5, 2") << 12 << QList<int>{5, 5, 2};
        QTest::newRow("empty chat asks once") << 0 << QList<int>{0};
        QTest::newRow("exactly two pages") << 10 << QList<int>{5, 5, 0};
    }

    void pagesUntilTheWindowIsFull()
    {
        QFETCH(int, stored);
        QFETCH(QList<int>, pages);
        QWidget host;
        host.resize(500, 4000);
        ChatWindow* window = openWindow(&host);
        HistoryStub history(window, makeHistory(peer, stored, me, peer));
        host.show();
        window->showChatWindow();
        QTRY_COMPARE(window->boardMessageIds().size(), stored);
        QTest::qWait(50);
        QCOMPARE(history.requests.size(), pages.size());
        QVERIFY(history.requests.first().getMessageId().isEmpty());
        QStringList ids;
        for (const Message& m : makeHistory(peer, stored, me, peer))
            ids << m.getMessageId();
        QCOMPARE(window->boardMessageIds(), ids);
    }

    void aFullPageWithNothingNewEndsPaging()
    {
        QWidget host;
        host.resize(500, 4000);
        ChatWindow* window = openWindow(&host);
        const QList<Message> five = makeHistory(peer, 5, me, peer);
        HistoryStub history(window, five);
        history.useFixedPage = true;
        history.fixedPage = five;
        host.show();
        window->showChatWindow();
        QTRY_COMPARE(window->boardMessageIds().size(), 5);
        QTest::qWait(200);
        // The newest page, one older page that repeated it, and no more.
        QCOMPARE(history.requests.size(), 2);
    }

    void olderPagesAndNewMessagesLeaveTheViewStill()
    {
        QWidget host;
        ChatWindow* window = openStyledWindow(&host);
        const QList<Message> stored = makeHistory(peer, 60, me, peer);
        HistoryStub history(window, stored);
        host.show();
        window->showChatWindow();
        QScrollBar* bar = window->scrollArea()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        QTest::qWait(50);
        // The newest page shows at the bottom.
        QTRY_COMPARE(bar->value(), bar->maximum());

        // Reading history: scrolled up a little, the view must not move
        // when a new message arrives at the bottom.
        bar->setValue(bar->maximum() / 2);
        QTest::qWait(20);
        const QString anchorId = [&] {
            for (const QString& id : window->boardMessageIds()) {
                ChatMessageWidget* b = window->bubble(id);
                if (b->mapTo(window->scrollArea()->viewport(), QPoint(0, 0)).y() >= 0)
                    return id;
            }
            return QString();
        }();
        QVERIFY(!anchorId.isEmpty());
        const int before =
            window->bubble(anchorId)->mapTo(window->scrollArea()->viewport(), QPoint()).y();
        Message late = textMessage("late", peer, "arrives while reading", at(20, 23));
        window->appendMessage(late);
        QTRY_VERIFY(window->bubble("late") != nullptr);
        QTest::qWait(50);
        QCOMPARE(window->bubble(anchorId)->mapTo(window->scrollArea()->viewport(), QPoint()).y(),
                 before);

        // At the top: an older page arrives and what was shown stays put.
        const int requested = history.requests.size();
        const QString topId = window->boardMessageIds().first();
        bar->setValue(0);
        QTRY_VERIFY(history.requests.size() > requested);
        QCOMPARE(history.requests.last().getMessageId(), topId);
        QTRY_VERIFY(window->boardMessageIds().first() != topId);
        QTest::qWait(50);
        QCOMPARE(window->bubble(topId)->mapTo(window->scrollArea()->viewport(), QPoint()).y() >= 0,
                 true);
        QVERIFY(bar->value() > 0);

        // At the bottom the board follows new messages.
        bar->setValue(bar->maximum());
        QTest::qWait(20);
        window->appendMessage(textMessage("newest", me, "at the bottom", at(20, 23, 30)));
        QTRY_COMPARE(bar->value(), bar->maximum());
        saveShot(&host, QStringLiteral("chat-paged.png"));
    }

    // Messages of a burst share their send time: the board shows them in
    // the order they came, in pages and as they arrive, and the view at the
    // newest message has the last of them in sight.
    void messagesOfOneMomentKeepTheirOrder_data()
    {
        QTest::addColumn<int>("storedTied");
        QTest::addColumn<int>("arriving");
        QTest::newRow("arrivals") << 0 << 12;
        QTest::newRow("pages") << 8 << 0;
        QTest::newRow("pages, then arrivals") << 8 << 6;
    }
    void messagesOfOneMomentKeepTheirOrder()
    {
        QFETCH(int, storedTied);
        QFETCH(int, arriving);
        QWidget host;
        ChatWindow* window = openStyledWindow(&host);
        QList<Message> stored = makeHistory(peer, 30, me, peer);
        const qint64 moment = stored.last().getSendTimeInGMT() + 60000;
        for (int i = stored.size() - storedTied; i < stored.size(); ++i)
            stored[i].setSendTimeInGMT(moment);
        QStringList chat;
        for (const Message& m : qAsConst(stored))
            chat << m.getMessageId();
        HistoryStub history(window, stored);
        showActive(&host);
        window->showChatWindow();
        QScrollBar* bar = window->scrollArea()->verticalScrollBar();
        QVERIFY(runUntil([&] { return bar->maximum() > 0 && history.requests.size() > 1; }));
        QTest::qWait(50);
        // One turn of the event loop brings them all, as a burst does.
        for (int i = 0; i < arriving; ++i) {
            const Message m = textMessage(QStringLiteral("burst%1").arg(i, 2, 10, QLatin1Char('0')),
                                          peer, QStringLiteral("burst %1").arg(i), moment);
            chat << m.getMessageId();
            history.deliver(m);
        }
        QVERIFY(runUntil([&] { return window->bubble(chat.last()) != nullptr; }));
        const QStringList board = window->boardMessageIds();
        QCOMPARE(board, chat.mid(chat.size() - board.size()));
        ChatMessageWidget* newest = window->bubble(chat.last());
        QVERIFY(runUntil([&] { return !newest->visibleRegion().isEmpty(); }));
        QCOMPARE(bar->value(), bar->maximum());
    }

    // The board holds shown (reply is the answer that brought them), the
    // view scrolled down by 1/share of its range: the first bubble in view,
    // or null when the board does not scroll.
    static ChatMessageWidget* readFromTheMiddle(ChatWindow* window, const QList<Message>& shown,
                                                int share, MessageReply* reply)
    {
        reply->setOrder(MessageReply::OldestFirst);
        reply->setMsgs(shown);
        window->chatMessageResponse(*reply);
        QCoreApplication::processEvents();
        QScrollBar* bar = window->scrollArea()->verticalScrollBar();
        if (bar->maximum() <= 0)
            return nullptr;
        bar->setValue(bar->maximum() / share);
        QWidget* viewport = window->scrollArea()->viewport();
        for (const QString& id : window->boardMessageIds()) {
            if (window->bubble(id)->mapTo(viewport, QPoint()).y() >= 0)
                return window->bubble(id);
        }
        return nullptr;
    }

    void anOlderDayGoesInAboveWithoutMovingTheShownDays()
    {
        QWidget host;
        ChatWindow* window = openStyledWindow(&host);
        host.show();
        window->showChatWindow();
        // Two days on the board, read from the middle.
        QList<Message> shown;
        for (int day = 21; day <= 22; ++day) {
            for (int i = 0; i < 12; ++i)
                shown << textMessage(QStringLiteral("d%1-%2").arg(day).arg(i), i % 2 ? peer : me,
                                     QStringLiteral("day %1, message %2").arg(day).arg(i),
                                     at(day, 9, i * 5));
        }
        MessageReply reply;
        ChatMessageWidget* anchorBubble = readFromTheMiddle(window, shown, 2, &reply);
        QVERIFY(anchorBubble);
        QWidget* viewport = window->scrollArea()->viewport();
        const int before = anchorBubble->mapTo(viewport, QPoint()).y();
        MoveCounter counter;
        for (const QString& id : window->boardMessageIds())
            window->bubble(id)->installEventFilter(&counter);

        // An older page of an earlier day, shown within one pass of the
        // event loop.
        QList<Message> older;
        for (int i = 0; i < 5; ++i)
            older << textMessage(QStringLiteral("d20-%1").arg(i), i % 2 ? peer : me,
                                 QStringLiteral("day 20, message %1").arg(i), at(20, 18, i));
        MessageRequest request;
        request.setNumber(older.size());
        request.setMessageId(window->boardMessageIds().first());
        reply.setRequest(request);
        reply.setMsgs(older);
        window->chatMessageResponse(reply);
        QCoreApplication::processEvents();

        QCOMPARE(window->boardMessageIds().mid(0, 5),
                 QStringList({"d20-0", "d20-1", "d20-2", "d20-3", "d20-4"}));
        QList<QDate> dates;
        for (ChatMessageContainer* day : window->containers())
            dates << day->getDate();
        QCOMPARE(dates, QList<QDate>({QDate(2024, 3, 20), QDate(2024, 3, 21), QDate(2024, 3, 22)}));
        // The view holds still, and the days already shown only moved as a
        // whole: none of their bubbles moved within its day.
        QCOMPARE(anchorBubble->mapTo(viewport, QPoint()).y(), before);
        QCOMPARE(counter.moves, 0);
    }

    // An older page above a board the user scrolls goes in a few bubbles a
    // turn, nearest the view first. At every turn the bubble at the top of
    // the view stays where it was, and a scroll to the top before the page
    // is in takes the rest of it at once and asks for the page before it.
    void anOlderPageGoesInAFewBubblesATurnWithTheViewStill()
    {
        QWidget host;
        ChatWindow* window = openStyledWindow(&host);
        host.show();
        window->showChatWindow();
        QList<Message> shown;
        for (int i = 0; i < 24; ++i)
            shown << textMessage(QStringLiteral("m%1").arg(i, 2, 10, QLatin1Char('0')),
                                 i % 2 ? peer : me, QStringLiteral("message %1").arg(i),
                                 at(21, 9, i * 2));
        MessageReply reply;
        ChatMessageWidget* top = readFromTheMiddle(window, shown, 3, &reply);
        QVERIFY(top);
        QScrollBar* bar = window->scrollArea()->verticalScrollBar();
        QWidget* viewport = window->scrollArea()->viewport();
        const int y = top->mapTo(viewport, QPoint()).y();
        // The page's bubbles on the board, looked for without taking the rest in.
        const auto pageOnBoard = [&] {
            QStringList ids;
            for (ChatMessageWidget* bubble :
                 window->scrollArea()->widget()->findChildren<ChatMessageWidget*>()) {
                if (bubble->getMessageId().startsWith(QLatin1String("old")))
                    ids << bubble->getMessageId();
            }
            ids.sort();
            return ids;
        };

        for (const bool scrollToTop : {false, true}) {
            const QString first = window->boardMessageIds().first();
            const QString prefix = scrollToTop ? QStringLiteral("old1-") : QStringLiteral("old0-");
            QList<Message> older;
            for (int i = 0; i < ChatWindow::pageSize; ++i)
                older << textMessage(prefix + QString::number(i), i % 2 ? peer : me,
                                     QStringLiteral("older %1").arg(i),
                                     at(21, scrollToTop ? 6 : 8, i));
            MessageRequest request;
            request.setNumber(older.size());
            request.setMessageId(first);
            reply.setRequest(request);
            reply.setMsgs(older);
            window->chatMessageResponse(reply);
            // The page's newest first: the ones right above the view.
            QCOMPARE(pageOnBoard().filter(prefix), QStringList({prefix + "3", prefix + "4"}));
            QVERIFY(window->pageGoingIn());
            QCOMPARE(top->mapTo(viewport, QPoint()).y(), y);
            if (scrollToTop) {
                QSignalSpy asked(window, &ChatWindow::command);
                bar->setValue(0);
                QVERIFY(!window->pageGoingIn());
                QCOMPARE(pageOnBoard().filter(prefix).size(), ChatWindow::pageSize);
                QCOMPARE(asked.size(), 1);
                QCOMPARE(asked.first().at(1).value<MessageRequest>().getMessageId(), prefix + "0");
                break;
            }
            int turns = 0;
            while (window->pageGoingIn() && turns < 10) {
                const int before = pageOnBoard().size();
                QCoreApplication::processEvents();
                ++turns;
                QVERIFY(pageOnBoard().size() - before <= ChatHistory::olderPerTurn);
                QCOMPARE(top->mapTo(viewport, QPoint()).y(), y);
            }
            QCOMPARE(turns, 2);
            QCOMPARE(window->boardMessageIds().mid(0, ChatWindow::pageSize),
                     QStringList(
                         {prefix + "0", prefix + "1", prefix + "2", prefix + "3", prefix + "4"}));
            QCOMPARE(top->mapTo(viewport, QPoint()).y(), y);
        }
    }

    void daysGetTheirOwnContainersInDateOrder()
    {
        QWidget host;
        host.resize(500, 800);
        ChatWindow* window = openWindow(&host);
        host.show();
        window->showChatWindow();
        window->appendMessage(textMessage("d2b", peer, "second day, later", at(21, 12)));
        window->appendMessage(textMessage("d1", me, "first day", at(20, 9)));
        window->appendMessage(textMessage("d2a", peer, "second day, earlier", at(21, 8)));
        // Of one moment, what came later goes after.
        window->appendMessage(textMessage("d2c", me, "same time, came last", at(21, 8)));
        const QList<ChatMessageContainer*> days = window->containers();
        QCOMPARE(days.size(), 2);
        QCOMPARE(days.at(0)->getDate(), QDate(2024, 3, 20));
        QCOMPARE(days.at(1)->getDate(), QDate(2024, 3, 21));
        QCOMPARE(days.at(1)->messageIds(), QStringList({"d2a", "d2c", "d2b"}));
        // Jalali date text: 1 Farvardin 1403 is 20 March 2024.
        QCOMPARE(days.at(0)->dateText(), DateConverter().jalaliDateText(QDate(2024, 3, 20)));

        // The same id again is an edit of the shown bubble.
        Message edited = textMessage("d1", me, "first day, edited", at(20, 9));
        edited.setEdited(true);
        QVERIFY(window->appendMessage(edited));
        QCOMPARE(days.at(0)->bubbleCount(), 1);
        QCOMPARE(window->bubble("d1")->bodyPlainText(), QStringLiteral("first day, edited"));
        QVERIFY(window->bubble("d1")->editedMarkShown());
        QVERIFY(days.at(0)->getMessageWidget("unknown") == nullptr);
        ChatMessageContainer empty;
        QVERIFY(empty.getFirstMessageId().isNull());
    }

    void restampedMessageKeepsTheDayInTimeOrder()
    {
        // An own message the server stamped later than it was written comes
        // again with its new time: the day stays in time order, and what
        // comes after goes where its time says.
        QWidget host;
        host.resize(500, 800);
        ChatWindow* window = openWindow(&host);
        host.show();
        window->showChatWindow();
        window->appendMessage(textMessage("own", me, "written first", at(21, 8)));
        window->appendMessage(textMessage("peer", peer, "answer", at(21, 9)));
        window->appendMessage(textMessage("own", me, "written first", at(21, 11)));
        window->appendMessage(textMessage("late", peer, "later still", at(21, 10)));
        const QList<ChatMessageContainer*> days = window->containers();
        QCOMPARE(days.size(), 1);
        const QStringList ids = days.first()->messageIds();
        qint64 last = 0;
        for (const QString& id : ids) {
            const qint64 time = window->bubble(id)->getSendTime();
            QVERIFY2(time >= last, qPrintable(ids.join(QLatin1Char(' '))));
            last = time;
        }
    }

    // A chat of 10,000 messages read from the newest to the oldest and back
    // while messages keep coming: the board keeps at most its limit of
    // bubbles and an unbroken stretch of the chat; a reply's original, the
    // first unseen message and the seen state work for messages the board
    // had dropped.
    void aLongChatScrolledToTheTopAndBackWhileMessagesArrive()
    {
        QWidget host;
        ChatWindow* window = openStyledWindow(&host);
        const QList<Message> stored = makeHistory(peer, 10000, me, peer);
        QStringList chat;
        for (const Message& m : stored)
            chat << m.getMessageId();
        HistoryStub history(window, stored);
        QSignalSpy commands(window, &ChatWindow::command);
        auto seenCount = [&] { return commandsOf(commands).count(CMD_SendSeen); };
        const qint64 after = stored.last().getSendTimeInGMT();
        int arrived = 0;
        auto arrive = [&](const QString& sender, const Message& original = Message()) {
            ++arrived;
            Message m = textMessage(QStringLiteral("new%1").arg(arrived), sender,
                                    QStringLiteral("arrived %1").arg(arrived),
                                    after + qint64(arrived) * 1000);
            if (!original.getMessageId().isEmpty())
                m.setReplyOnMessageId(original.getMessageId());
            chat << m.getMessageId();
            history.deliver(m, original);
            return m;
        };
        showActive(&host);
        window->showChatWindow();
        QScrollBar* bar = window->scrollArea()->verticalScrollBar();
        QVERIFY(runUntil([&] { return bar->maximum() > 0 && seenCount() == 1; }));
        auto inView = [&](const QString& id) {
            ChatMessageWidget* b = window->bubble(id);
            return b && !b->visibleRegion().isEmpty();
        };

        // Up to the oldest message, a page at a time, while messages come.
        int pages = 0;
        while (window->boardMessageIds().first() != chat.first()) {
            QVERIFY2(showOlderPage(window), qPrintable(window->boardMessageIds().first()));
            if (++pages == 1000)
                saveShot(&host, QStringLiteral("long-chat-middle.png"));
            if (pages % 250 == 0) {
                const QString fault = boardFault(window, chat);
                QVERIFY2(fault.isEmpty(), qPrintable(fault));
                // Far from the view, a new message is not built.
                const Message m = arrive(peer);
                QVERIFY(!window->bubble(m.getMessageId()));
            }
        }
        QVERIFY(runUntil([&] { return boardFault(window, chat).isEmpty(); }));
        bar->setValue(0);
        QVERIFY(runUntil([&] { return inView(chat.first()); }));
        QVERIFY(window->hasUnseen());
        QCOMPARE(seenCount(), 1);

        // Back down to the newest: what came meanwhile is there, in order,
        // and seen once it is in view.
        QVERIFY(runUntil(
            [&] {
                bar->setValue(bar->maximum());
                return inView(chat.last());
            },
            120000));
        QVERIFY2(boardFault(window, chat).isEmpty(), qPrintable(boardFault(window, chat)));
        QVERIFY(runUntil([&] { return seenCount() == 2; }));
        QVERIFY(!window->hasUnseen());
        saveShot(&host, QStringLiteral("long-chat-back-at-the-newest.png"));
        // At the newest, the board follows what comes.
        arrive(peer);
        QVERIFY(runUntil([&] { return inView(chat.last()) && bar->value() == bar->maximum(); }));
        QCOMPARE(seenCount(), 3);

        // A reply to a message long dropped from the board: its outline
        // brings the original back into view, highlighted.
        const Message original = stored.at(3);
        const Message answer = arrive(me, original);
        QVERIFY(runUntil([&] { return inView(answer.getMessageId()); }));
        QVERIFY(!window->bubble(original.getMessageId()));
        QTest::mouseClick(window->bubble(answer.getMessageId())->replyOutline(), Qt::LeftButton);
        QVERIFY(runUntil([&] { return inView(original.getMessageId()); }));
        QCOMPARE(window->bubble(original.getMessageId())->palette().color(QPalette::Window).alpha(),
                 80);
        saveShot(&host, QStringLiteral("long-chat-reply-original.png"));
        QVERIFY2(boardFault(window, chat).isEmpty(), qPrintable(boardFault(window, chat)));

        // Another chat is opened; 30 messages come to this one meanwhile.
        // Shown again, it opens at the first of them, and the chat is seen
        // once the newest has been in view.
        window->hideChatWindow();
        const int seenBefore = seenCount();
        QString firstUnseen;
        for (int i = 0; i < 30; ++i) {
            const Message m = arrive(peer);
            if (firstUnseen.isEmpty())
                firstUnseen = m.getMessageId();
        }
        QVERIFY(window->hasUnseen());
        window->showChatWindow();
        QVERIFY(runUntil([&] { return inView(firstUnseen); }));
        QWidget* viewport = window->scrollArea()->viewport();
        const int firstTop = window->bubble(firstUnseen)->mapTo(viewport, QPoint()).y();
        QVERIFY2(firstTop >= 0 && firstTop < viewport->height() / 3,
                 qPrintable(QString::number(firstTop)));
        QVERIFY(!inView(chat.last()));
        QCOMPARE(seenCount(), seenBefore);
        saveShot(&host, QStringLiteral("long-chat-first-unseen.png"));
        QVERIFY(runUntil([&] {
            bar->setValue(bar->maximum());
            return inView(chat.last());
        }));
        QVERIFY(runUntil([&] { return seenCount() == seenBefore + 1; }));
        QVERIFY2(boardFault(window, chat).isEmpty(), qPrintable(boardFault(window, chat)));
        QCOMPARE(history.storedCount(), chat.size());
    }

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
        while (opened.window->boardMessageIds().first() != opened.chat.first()) {
            QVERIFY2(showOlderPage(opened.window),
                     qPrintable(opened.window->boardMessageIds().first()));
            const QString fault = boardFault(opened.window, opened.chat);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }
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
        auto filled = [&] {
            const QStringList ids = opened.window->boardMessageIds();
            int height = 0;
            for (const QString& id : ids)
                height += opened.window->bubble(id)->height();
            return height >= view && opened.bar->value() == opened.bar->maximum() &&
                   !ids.isEmpty() && ids.last() == opened.chat.last();
        };
        QVERIFY(runUntil(filled));
        QTest::qWait(600);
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
        auto filled = [&] {
            const QStringList ids = opened.window->boardMessageIds();
            int height = 0;
            for (const QString& id : ids)
                height += opened.window->bubble(id)->height();
            return height >= opened.window->scrollArea()->viewport()->height() &&
                   opened.bar->value() == opened.bar->maximum() && !ids.isEmpty() &&
                   ids.last() == opened.chat.last();
        };
        QVERIFY(runUntil(filled));
        QTest::qWait(600);
        QVERIFY(filled());
        QVERIFY2(boardFault(opened.window, opened.chat).isEmpty(),
                 qPrintable(boardFault(opened.window, opened.chat)));
        while (opened.window->boardMessageIds().first() != opened.chat.first()) {
            QVERIFY2(showOlderPage(opened.window),
                     qPrintable(opened.window->boardMessageIds().first()));
            const QString fault = boardFault(opened.window, opened.chat);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }
    }

    // A flood into a group from several members, some answering an earlier
    // message: every bubble names its sender as soon as it shows, the
    // quoted reply names whom it answers, the user's own bubbles name no
    // one, and the join notices among them tell who came. The same holds for
    // what a flood left as data once it is paged in.
    void aGroupFloodNamesEverySender_data()
    {
        QTest::addColumn<int>("turns");
        QTest::newRow("one turn") << 1;
        QTest::newRow("over six turns") << 6;
    }
    void aGroupFloodNamesEverySender()
    {
        QFETCH(int, turns);
        const QString room = QStringLiteral("room");
        const QStringList members{QStringLiteral("ann"), QStringLiteral("bob"),
                                  QStringLiteral("cyrus"), me};
        auto groupMessage = [&](const QString& id, const QString& sender, qint64 time) {
            Message m = textMessage(id, sender, id, time, MessageBase::MsgMajorType_GroupChat);
            m.setChatId(room);
            return m;
        };
        QList<Message> stored;
        for (int i = 0; i < 8; ++i)
            stored << groupMessage(QStringLiteral("s%1").arg(i), members.at(i % 4), at(21, 8, i));
        QWidget host;
        loadStyleSheet(&host);
        host.resize(420, 500);
        ChatWindow* window = openWindow(&host, room);
        GroupInfo info;
        info.setJid(room);
        info.setName(QStringLiteral("Team room"));
        info.setMemberCount(members.size());
        window->setGroupProfile(info);
        HistoryStub core(window, stored);
        QStringList chat;
        for (const Message& m : stored)
            chat << m.getMessageId();
        showActive(&host);
        window->showChatWindow();
        QVERIFY(runUntil([&] { return window->bubble(QStringLiteral("s7")); }));
        // The members' nicknames, as the core answers the window's asking.
        Members names;
        names.setRequestId(room);
        for (const QString& member : members.mid(0, 3)) {
            Profile profile;
            profile.setMemberID(member);
            profile.setNickName(member.at(0).toUpper() + member.mid(1));
            names.addProfile(profile);
        }
        window->setMembersProfiles(names);
        auto nameOf = [](const QString& member) {
            return member == me ? QString() : member.at(0).toUpper() + member.mid(1);
        };
        QVERIFY(runUntil([&] {
            return window->bubble(QStringLiteral("s1"))->senderText() == QStringLiteral("Bob");
        }));

        const int burst = 2 * ChatWindow::boardLimit;
        for (int t = 0; t < turns; ++t) {
            for (int i = t * burst / turns; i < (t + 1) * burst / turns; ++i) {
                Message m = groupMessage(QStringLiteral("f%1").arg(i, 3, 10, QChar('0')),
                                         members.at(i % 4), at(21, 9) + qint64(i) * 1000);
                chat << m.getMessageId();
                // Every fifth answers a stored message of Bob's.
                if (i % 5 == 0) {
                    m.setReplyOnMessageId(QStringLiteral("s1"));
                    core.deliver(m, stored.at(1));
                } else {
                    core.deliver(m);
                }
            }
            if (turns > 1)
                QTest::qWait(100);
        }
        QScrollBar* bar = window->scrollArea()->verticalScrollBar();
        QVERIFY(runUntil([&] {
            ChatMessageWidget* last = window->bubble(chat.last());
            return last && !last->visibleRegion().isEmpty() && bar->value() == bar->maximum();
        }));
        QTest::qWait(300);
        auto misnamed = [&]() -> QString {
            for (const QString& id : window->boardMessageIds()) {
                ChatMessageWidget* bubble = window->bubble(id);
                if (bubble->senderText() != nameOf(bubble->getUserId()))
                    return id + QStringLiteral(" named '%1'").arg(bubble->senderText());
                if (bubble->replyOutline() &&
                    bubble->replyOutline()->senderText() != QStringLiteral("Bob"))
                    return id + QStringLiteral(" answers '%1'")
                                    .arg(bubble->replyOutline()->senderText());
            }
            return QString();
        };
        QVERIFY2(misnamed().isEmpty(), qPrintable(misnamed()));
        QVERIFY2(boardFault(window, chat).isEmpty(), qPrintable(boardFault(window, chat)));
        QVERIFY(!window->bubble(chat.at(8)));
        while (window->boardMessageIds().first() != chat.first()) {
            QVERIFY2(showOlderPage(window), qPrintable(window->boardMessageIds().first()));
            QVERIFY2(boardFault(window, chat).isEmpty(), qPrintable(boardFault(window, chat)));
            QVERIFY2(misnamed().isEmpty(), qPrintable(misnamed()));
        }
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
        QTest::qWait(600);
        opened.window->showChatWindow();
        auto filled = [&] {
            const QStringList ids = opened.window->boardMessageIds();
            int height = 0;
            for (const QString& id : ids)
                height += opened.window->bubble(id)->height();
            return height >= opened.window->scrollArea()->viewport()->height() &&
                   opened.bar->value() == opened.bar->maximum() && !ids.isEmpty() &&
                   ids.last() == opened.chat.last();
        };
        QVERIFY2(runUntil(filled), qPrintable(opened.window->boardMessageIds().join(' ')));
        QVERIFY2(boardFault(opened.window, opened.chat).isEmpty(),
                 qPrintable(boardFault(opened.window, opened.chat)));
        while (opened.window->boardMessageIds().first() != opened.chat.first()) {
            QVERIFY2(showOlderPage(opened.window),
                     qPrintable(opened.window->boardMessageIds().first()));
            const QString fault = boardFault(opened.window, opened.chat);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }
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

    // A group's flood of join notices (pills lower than the text bubbles the
    // board had) after a few tall messages: the view stays filled at the
    // newest, each notice tells who came, not the raw text it came with, and
    // the notices the flood left as data tell it too once paged in.
    void aGroupFloodOfNoticesFillsTheViewAndTellsWhoCame()
    {
        QVERIFY(Catalogues::install());
        const QString room = QStringLiteral("room");
        QList<Message> stored;
        QStringList lines;
        for (int i = 0; i < 12; ++i)
            lines << QStringLiteral("line %1").arg(i);
        for (int i = 0; i < 3; ++i) {
            Message m = textMessage(QStringLiteral("s%1").arg(i), QStringLiteral("ann"),
                                    lines.join(QLatin1Char('\n')), at(21, 8, i),
                                    MessageBase::MsgMajorType_GroupChat);
            m.setChatId(room);
            stored << m;
        }
        QWidget host;
        loadStyleSheet(&host);
        host.resize(420, 500);
        ChatWindow* window = openWindow(&host, room);
        GroupInfo info;
        info.setJid(room);
        info.setName(QStringLiteral("Team room"));
        window->setGroupProfile(info);
        HistoryStub core(window, stored);
        QStringList chat;
        for (const Message& m : stored)
            chat << m.getMessageId();
        showActive(&host);
        window->showChatWindow();
        QVERIFY(runUntil([&] { return window->bubble(QStringLiteral("s2")); }));
        QTest::qWait(50);

        QHash<QString, Message> notices;
        for (int i = 0; i < 2 * ChatWindow::boardLimit; ++i) {
            Message join(MessageBase::MsgMajorType_ControlMessage, QStringLiteral("keeper"), room,
                         QStringLiteral("raw %1").arg(i));
            join.setMessageId(QStringLiteral("n%1").arg(i, 3, 10, QChar('0')));
            join.setMinorType(MessageBase::MsgMinorType_GroupJoin);
            join.addToOtherFields({{MessageKeys::ChangeUserId,
                                    QStringLiteral("4917000%1").arg(i, 5, 10, QChar('0'))}});
            join.setSendTimeInGMT(at(21, 9) + qint64(i) * 1000);
            notices.insert(join.getMessageId(), join);
            chat << join.getMessageId();
            core.deliver(join);
        }
        QScrollBar* bar = window->scrollArea()->verticalScrollBar();
        auto filled = [&] {
            const QStringList ids = window->boardMessageIds();
            int height = 0;
            for (const QString& id : ids)
                height += window->bubble(id)->height();
            return height >= window->scrollArea()->viewport()->height() &&
                   bar->value() == bar->maximum() && !ids.isEmpty() && ids.last() == chat.last();
        };
        QVERIFY(runUntil(filled));
        QTest::qWait(600);
        QVERIFY(filled());
        auto mistold = [&]() -> QString {
            for (const QString& id : window->boardMessageIds()) {
                if (!notices.contains(id))
                    continue;
                const QString wanted =
                    GroupNotice::text(notices.value(id), QHash<QString, GroupMember>());
                const QString shown = window->bubble(id)->shownText();
                if (shown != wanted)
                    return id + QStringLiteral(": '%1', not '%2'").arg(shown, wanted);
            }
            return QString();
        };
        QVERIFY2(mistold().isEmpty(), qPrintable(mistold()));
        QVERIFY2(boardFault(window, chat).isEmpty(), qPrintable(boardFault(window, chat)));
        QVERIFY(!window->bubble(QStringLiteral("n000")));
        while (window->boardMessageIds().first() != chat.first()) {
            QVERIFY2(showOlderPage(window), qPrintable(window->boardMessageIds().first()));
            QVERIFY2(boardFault(window, chat).isEmpty(), qPrintable(boardFault(window, chat)));
            QVERIFY2(mistold().isEmpty(), qPrintable(mistold()));
        }
    }

    // A flood of a channel's posts: every post on the board is signed with
    // the channel's name and carries no sender's picture, also those the
    // flood left as data once paged in.
    void aChannelFloodSignsEveryPostWithTheChannel()
    {
        QWidget host;
        loadStyleSheet(&host);
        host.resize(420, 500);
        ChatWindow* window = openChannelWindow(&host);
        QList<Message> stored;
        QStringList chat;
        auto post = [](int i) {
            Message m =
                textMessage(QStringLiteral("p%1").arg(i, 3, 10, QChar('0')),
                            QStringLiteral("author"), QStringLiteral("post %1").arg(i),
                            at(21, 9) + qint64(i) * 1000, MessageBase::MsgMajorType_ChannelChat);
            m.setChatId(QStringLiteral("news"));
            return m;
        };
        for (int i = 0; i < 10; ++i) {
            stored << post(i);
            chat << stored.last().getMessageId();
        }
        HistoryStub core(window, stored);
        showActive(&host);
        window->showChatWindow();
        QVERIFY(runUntil([&] { return window->bubble(QStringLiteral("p009")); }));
        for (int i = 10; i < 10 + 2 * ChatWindow::boardLimit; ++i) {
            chat << post(i).getMessageId();
            core.deliver(post(i));
        }
        QScrollBar* bar = window->scrollArea()->verticalScrollBar();
        QVERIFY(runUntil([&] {
            ChatMessageWidget* last = window->bubble(chat.last());
            return last && !last->visibleRegion().isEmpty() && bar->value() == bar->maximum();
        }));
        QTest::qWait(300);
        const QString picture = QCoreApplication::translate("ChatMessageWidget", "_SenderPicture");
        auto unsignedPost = [&]() -> QString {
            for (const QString& id : window->boardMessageIds()) {
                ChatMessageWidget* bubble = window->bubble(id);
                if (bubble->senderText() != QStringLiteral("News"))
                    return id + QStringLiteral(" signed '%1'").arg(bubble->senderText());
                for (const QWidget* w : bubble->findChildren<QWidget*>()) {
                    if (w->isVisibleTo(bubble) && w->accessibleName() == picture)
                        return id + QStringLiteral(" shows a sender's picture");
                }
            }
            return QString();
        };
        QVERIFY2(unsignedPost().isEmpty(), qPrintable(unsignedPost()));
        QVERIFY(!window->bubble(chat.at(10)));
        while (window->boardMessageIds().first() != chat.first()) {
            QVERIFY2(showOlderPage(window), qPrintable(window->boardMessageIds().first()));
            QVERIFY2(boardFault(window, chat).isEmpty(), qPrintable(boardFault(window, chat)));
            QVERIFY2(unsignedPost().isEmpty(), qPrintable(unsignedPost()));
        }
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
        QTest::qWait(600);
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
        QTest::newRow("one turn") << 1 << false;
        QTest::newRow("over twenty turns") << 20 << false;
        QTest::newRow("one turn, opened at once") << 1 << true;
    }
    void aHiddenWindowsFloodBuildsOnlyWhatTheBoardKeeps()
    {
        QFETCH(int, turns);
        QFETCH(bool, openedAtOnce);
        OpenedChat opened(30);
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
            QTest::qWait(600);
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
        QTest::qWait(600);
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
        QTest::qWait(600);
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

    // The posts a channel's like and view passes looked at may be dropped
    // from the board (deleted) before the next pass: that pass must not
    // touch them (the sanitizer run catches it).
    void droppedPostsLeaveTheLikePasses()
    {
        QWidget host;
        host.resize(420, 500);
        ChatWindow* window = openChannelWindow(&host);
        QList<Message> posts;
        for (int i = 0; i < 400; ++i) {
            Message post =
                textMessage(QStringLiteral("p%1").arg(i, 3, 10, QLatin1Char('0')),
                            QStringLiteral("author"), QStringLiteral("post %1").arg(i),
                            at(20, 9) + qint64(i) * 60000, MessageBase::MsgMajorType_ChannelChat);
            post.setChatId(QStringLiteral("news"));
            posts << post;
        }
        HistoryStub history(window, posts);
        showActive(&host);
        window->showChatWindow();
        QScrollBar* bar = window->scrollArea()->verticalScrollBar();
        QVERIFY(runUntil([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }));
        window->startLikeViewAnalysis();
        QVERIFY(!window->collectVisibleMessages().isEmpty());
        QVERIFY(window->bubble(QStringLiteral("p399")));
        // Up until the posts of that pass are off the board.
        while (window->bubble(QStringLiteral("p399"))) {
            QVERIFY(showOlderPage(window));
        }
        window->startLikeViewAnalysis();
        window->startLikeViewAnalysis();
        QVERIFY(window->likeViewTimerActive());
    }

    void outlineClickJumpsToTheRepliedMessage()
    {
        QWidget host;
        host.resize(420, 400);
        ChatWindow* window = openWindow(&host);
        host.show();
        window->showChatWindow();
        Message first = textMessage("first", peer, "the question", at(20, 8));
        window->appendMessage(first);
        for (int i = 0; i < 20; ++i)
            window->appendMessage(
                textMessage(QStringLiteral("f%1").arg(i), me, "filler", at(20, 9, i)));
        MessagePair pair;
        Message answer = textMessage("answer", me, "the answer", at(20, 10));
        answer.setReplyOnMessageId("first");
        pair.setMessage(answer);
        pair.setReplyMessage(first);
        window->appendMessagePair(pair);
        QScrollBar* bar = window->scrollArea()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        QTRY_COMPARE(bar->value(), bar->maximum());
        QVERIFY(window->bubble("answer")->replyOutline());
        QCOMPARE(window->bubble("answer")->replyOutline()->summaryText(),
                 QStringLiteral("the question"));
        QTest::mouseClick(window->bubble("answer")->replyOutline(), Qt::LeftButton);
        QTRY_VERIFY(bar->value() < bar->maximum());
        QVERIFY(!window->bubble("first")->visibleRegion().isEmpty());
        QCOMPARE(window->bubble("first")->palette().color(QPalette::Window).alpha(), 80);
        // The highlight fades away in 500 ms and eight steps of 100 ms.
        QTRY_COMPARE_WITH_TIMEOUT(
            window->bubble("first")->palette().color(QPalette::Window).alpha(), 0, 5000);
    }
};

QTEST_MAIN(TestChatHistory)
#include "tst_chathistory.moc"
