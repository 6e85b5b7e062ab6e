// A chat window's history on its board offscreen: pages until the window is
// full, the view held still while pages and messages come, days in order, the
// board trimmed and refilled on a long chat, restarting at a reply's original.
#include "chat/chatmessagecontainer.h"
#include "chat/chatmessagewidget.h"
#include "chat/chatwidget.h"
#include "chat/chatwindow.h"
#include "chat/customtextedit.h"
#include "chat/replymessageoutline.h"
#include "chatfixtures.h"
#include "chatviewfixture.h"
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

class TestChatHistory : public QObject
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
