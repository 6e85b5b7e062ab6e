// The chat-list rows and the group tab offscreen: unread counts, windows made
// when first opened, renames and mutes, last messages, order and routing.
#include "chat/chatwidget.h"
#include "chat/chatwindow.h"
#include "chat/chatwindowtitle.h"
#include "chat/replymessageoutline.h"
#include "chatfixtures.h"
#include "chatviewfixture.h"
#include "inkbounds.h"
#include "shell/channeltab.h"
#include "shell/chatrouter.h"
#include "shell/chattab.h"
#include "shell/grouptab.h"
#include "shell/sidepanel.h"
#include "shell/stylesheetloader.h"
#include "widgets/catalogues.h"
#include "widgets/currentuser.h"
#include "widgets/interfacescale.h"
#include "widgets/phonetext.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>

#include <functional>

class TestChatList : public QObject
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

    // ---- chat-list rows ----

    // A row counts from the answers alone, window or not: whether the open
    // window has seen the chat the shell tells it (tst_mainwindow).
    void rowCountsUnreadMessages_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<bool>("windowMade");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("unread");
        QTest::newRow("theirs") << peer << false << false << "new" << 3;
        QTest::newRow("theirs, with a window shown") << peer << true << false << "new" << 3;
        QTest::newRow("mine") << me << false << false << "new" << 0;
        QTest::newRow("their edit") << peer << false << true << "old" << 2;
        // A new chat's row is made with its first message counted.
        QTest::newRow("theirs, counted with the row") << peer << false << false << "old" << 2;
    }

    void rowCountsUnreadMessages()
    {
        QFETCH(QString, sender);
        QFETCH(bool, windowMade);
        QFETCH(bool, edit);
        QFETCH(QString, id);
        QFETCH(int, unread);
        ChatWidget row;
        // Its window is made by a router, as in the program.
        ChatRouter router;
        router.serve(&row);
        ChatRecipient recipient;
        Contact contact;
        contact.setNumber(peer);
        contact.setNickName(QStringLiteral("Peer"));
        recipient.setContact(contact);
        recipient.setUnreadCount(2);
        recipient.setLastMsg(textMessage("old", peer, "old", at(20, 8)));
        row.setChatRecipient(recipient);
        QWidget host;
        if (windowMade) {
            row.getChatWindow()->setParent(&host);
            showActive(&host);
            row.getChatWindow()->showChatWindow();
            row.setUnreadCount(2);
        }
        Message m = textMessage(id, sender, "new words", at(20, 9));
        m.setEdited(edit);
        QSignalSpy moved(&row, &ChatWidget::lastMessageTimeChanged);
        row.processMessage(m);
        if (windowMade)
            QVERIFY(row.getChatWindow()->boardMessageIds().isEmpty());
        QCOMPARE(row.getChatRecipient().getUnreadCount(), unread);
        QCOMPARE(row.unreadBadgeVisible(), unread > 0);
        QCOMPARE(row.lastMessageText(), QStringLiteral("new words"));
        QCOMPARE(moved.size(), 1);
        // The same message told again is no other one.
        row.processMessage(m);
        QCOMPARE(row.getChatRecipient().getUnreadCount(), unread);
        // Another chat's message is not this row's.
        Message other = textMessage("x", peer, "elsewhere", at(20, 10));
        other.setChatId(QStringLiteral("someone else"));
        row.processMessage(other);
        QCOMPARE(row.lastMessageText(), QStringLiteral("new words"));
    }

    void rowKeepsNewestOfOneMomentThroughEdits()
    {
        // Two messages of one moment: the second is the newest. An edit of
        // the first keeps its send time and must not take the row back.
        ChatWidget row;
        // Its window is made by a router, as in the program.
        ChatRouter router;
        router.serve(&row);
        GroupInfo group;
        group.setJid(QStringLiteral("room"));
        group.setName(QStringLiteral("Room"));
        group.setLastMessage(textMessage("first", peer, "first", at(20, 9)));
        row.setGroupInfo(group);
        Message second = textMessage("second", peer, "second", at(20, 9));
        second.setChatId(QStringLiteral("room"));
        row.updateLastMessage(second);
        QCOMPARE(row.lastMessageText(), QStringLiteral("second"));
        Message edit = textMessage("first", peer, "first, corrected", at(20, 9));
        edit.setChatId(QStringLiteral("room"));
        edit.setEdited(true);
        row.updateLastMessage(edit);
        QCOMPARE(row.lastMessageText(), QStringLiteral("second"));
    }

    void rowTakesTheLastOfOneMomentFromAPage_data()
    {
        QTest::addColumn<bool>("newestFirst");
        QTest::newRow("page from the oldest") << false;
        QTest::newRow("page from the newest, as the core sends it") << true;
    }
    void rowTakesTheLastOfOneMomentFromAPage()
    {
        // A page that ends on the second of a moment's messages shows it,
        // whichever way the page says it runs.
        QFETCH(bool, newestFirst);
        ChatWidget other;
        GroupInfo group;
        group.setJid(QStringLiteral("room"));
        group.setName(QStringLiteral("Room"));
        group.setLastMessage(textMessage("first", peer, "first", at(20, 9)));
        other.setGroupInfo(group);
        QList<Message> stored{textMessage("first", peer, "first", at(20, 9)),
                              textMessage("second", peer, "second", at(20, 9))};
        MessageReply page;
        if (newestFirst) {
            std::reverse(stored.begin(), stored.end());
            page.setOrder(MessageReply::NewestFirst);
        } else {
            page.setOrder(MessageReply::OldestFirst);
        }
        page.setMsgs(stored);
        other.processMessageReply(page);
        QCOMPARE(other.lastMessageText(), QStringLiteral("second"));
    }

    void rowMakesItsWindowWhenFirstOpened()
    {
        ChatWidget row;
        // Its window is made by a router, as in the program.
        ChatRouter router;
        router.serve(&row);
        ChatRecipient recipient;
        Contact contact;
        contact.setNumber(peer);
        contact.setNickName(QStringLiteral("Peer"));
        recipient.setContact(contact);
        recipient.setUnreadCount(4);
        row.setChatRecipient(recipient);
        QVERIFY(!row.hasChatWindow());
        row.processMessage(textMessage("n", peer, "unseen", at(20, 9)));
        QVERIFY(!row.hasChatWindow());
        QCOMPARE(row.getUnreadCount(), 5);
        QSignalSpy clicked(&row, &ChatWidget::clicked);
        row.resize(300, 60);
        row.show();
        QTest::mouseClick(&row, Qt::RightButton);
        QCOMPARE(clicked.size(), 0);
        QTest::mouseClick(&row, Qt::LeftButton);
        QCOMPARE(clicked.size(), 1);
        QVERIFY(row.hasChatWindow());
        // The window's commands leave through the shell's router, not the row.
        QSignalSpy commands(row.getChatWindow(), &ChatWindow::command);
        QCOMPARE(clicked.at(0).at(0).value<ChatWindow*>(), row.getChatWindow());
        QCOMPARE(row.getChatWindow()->getChatId(), peer);
        QCOMPARE(row.getUnreadCount(), 5);
        QCOMPARE(row.objectName(), QStringLiteral("ChatWidgetSelected"));

        QWidget host;
        host.resize(500, 600);
        ChatWindow* window = row.getChatWindow();
        window->setParent(&host);
        window->setGeometry(host.rect());
        showActive(&host);
        window->showChatWindow();
        QVERIFY(!commandsOf(commands).contains(CMD_SendSeen));
        MessageReply page;
        page.setRequest(lastPayload(commands, CMD_GetChatMessages).value<MessageRequest>());
        page.setMsgs({textMessage("n", peer, "unseen", at(20, 9))});
        // The page reaches the window (the router's part) and the row.
        window->chatMessageResponse(page);
        row.processMessageReply(page);
        // Opening is not reading: only the window showing the newest message
        // sees it. The row hears of it from the shell, not from its window.
        QCOMPARE(commandsOf(commands).count(CMD_SendSeen), 1);
        QCOMPARE(lastPayload(commands, CMD_SendSeen).value<MessageRequest>().getChatId(), peer);
        QCOMPARE(row.getUnreadCount(), 5);
    }

    void rowShowsRenamesAndMutes()
    {
        ChatWidget row;
        // Its window is made by a router, as in the program.
        ChatRouter router;
        router.serve(&row);
        ChatRecipient recipient;
        Contact contact;
        contact.setNumber(peer);
        contact.setNickName(QStringLiteral("Old name"));
        recipient.setContact(contact);
        recipient.setUnreadCount(7);
        row.setChatRecipient(recipient);
        contact.setNickName(QStringLiteral("New name"));
        contact.setMute(true);
        row.setContact(contact);
        QCOMPARE(row.nameText(), QStringLiteral("New name"));
        QCOMPARE(row.getChatWindow()->title()->titleText(), QStringLiteral("New name"));
        QCOMPARE(row.badgeObjectName(), QStringLiteral("ChatWidgetUnreadMessageNumberNotifoff"));
        QCOMPARE(row.unreadBadgeText(), QStringLiteral("7"));
        QCOMPARE(row.getUnreadCount(), 0);
        QVERIFY(row.containsText(QStringLiteral("NEW")));
        row.setUnreadCount(250);
        QCOMPARE(row.unreadBadgeText(), QStringLiteral("250"));
        row.setUnreadCount(0);
        QVERIFY(!row.unreadBadgeVisible());
    }

    // In the right-to-left list the avatar sits at the row's right; the name
    // beside it keeps a gap instead of touching the picture.
    void rowNameKeepsClearOfTheAvatar()
    {
        QWidget list;
        list.setLayoutDirection(Qt::RightToLeft);
        auto* row = new ChatWidget(&list);
        ChatRecipient recipient;
        Contact contact;
        contact.setNumber(peer);
        contact.setNickName(QStringLiteral("Nika Rezaei"));
        recipient.setContact(contact);
        row->setChatRecipient(recipient);
        row->setGeometry(0, 0, 340, 60);
        list.resize(340, 60);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        const QRect avatar = row->avatarRect();
        QVERIFY(avatar.left() > row->width() / 2);
        const QRect name = InkBounds::darkerThan(row->grab().toImage(), 160,
                                                 QRect(0, 0, avatar.left(), row->height()));
        QVERIFY(!name.isEmpty());
        QVERIFY2(avatar.left() - name.right() > 10,
                 qPrintable(QStringLiteral("gap %1").arg(avatar.left() - name.right() - 1)));
    }

    void rowLastMessageRules()
    {
        ChatWidget row;
        // Its window is made by a router, as in the program.
        ChatRouter router;
        router.serve(&row);
        GroupInfo group;
        group.setJid(QStringLiteral("room"));
        group.setName(QStringLiteral("Room"));
        group.setUnreadCount(1);
        group.setLastMessage(textMessage("last", peer, "last", at(20, 9)));
        row.setGroupInfo(group);
        QSignalSpy moved(&row, &ChatWidget::lastMessageTimeChanged);
        Message same = textMessage("other", peer, "same time", at(20, 9));
        same.setChatId(QStringLiteral("room"));
        // Messages of one moment come in their order: the later is the newest.
        row.updateLastMessage(same);
        QCOMPARE(moved.size(), 1);
        QCOMPARE(row.lastMessageText(), QStringLiteral("same time"));
        Message earlierSameId = textMessage("other", peer, "corrected", at(20, 8));
        row.updateLastMessage(earlierSameId);
        QCOMPARE(moved.size(), 2);
        QCOMPARE(row.lastMessageText(), QStringLiteral("corrected"));
        // An earlier message than the one shown changes nothing.
        row.updateLastMessage(textMessage("early", peer, "early", at(19, 9)));
        QCOMPARE(moved.size(), 2);
        // A history page with nothing newer changes nothing.
        MessageReply page;
        page.setMsgs({textMessage("a", peer, "older", at(19, 9))});
        row.processMessageReply(page);
        QCOMPARE(moved.size(), 2);
        page.setMsgs({textMessage("b", peer, "newer", at(21, 9))});
        row.processMessageReply(page);
        QCOMPARE(moved.size(), 3);
        QCOMPARE(row.lastMessageText(), QStringLiteral("newer"));
        QCOMPARE(row.unreadBadgeText(), QStringLiteral("1"));
        // A video without words is named by its kind.
        Message video = textMessage("v", peer, "  ", at(22, 9));
        video.setMinorType(MessageBase::MsgMinorType_File);
        FileMessage file;
        file.setFileType(FileMessage::MsgFileType_Video);
        video.setFileMessage(file);
        row.showLastMessage(video);
        QCOMPARE(row.lastMessageText(), QCoreApplication::translate("ChatWidget", "_video"));
        row.showLastMessage(Message());
        QVERIFY(!row.previewShown());
        QVERIFY(row.timeText().isEmpty());
    }

    // ---- group tab ----

    // In the Persian interface a time or a date has the digits counts have:
    // the row's time or date, the bubble's time, the day's heading above it
    // and the last-seen line of the window's header all read in Persian
    // digits, and say what the English interface says in Latin ones.
    void timesAndDatesUseTheInterfaceDigits_data()
    {
        QTest::addColumn<int>("daysAgo");
        QTest::addColumn<int>("lastSeenDaysAgo");
        // Today's row shows the time; an older one a date.
        QTest::newRow("today") << 0 << 3;
        QTest::newRow("two weeks ago") << 14 << 40;
    }

    void timesAndDatesUseTheInterfaceDigits()
    {
        QFETCH(int, daysAgo);
        QFETCH(int, lastSeenDaysAgo);
        const QDateTime sent(QDate::currentDate().addDays(-daysAgo), QTime(0, 7));
        const QDateTime lastSeen(QDate::currentDate().addDays(-lastSeenDaysAgo), QTime(21, 45));
        QStringList english;
        QStringList persian;
        for (QStringList* texts : {&english, &persian}) {
            if (texts == &persian)
                QVERIFY(Catalogues::install());
            ChatWidget row;
            // Its window is made by a router, as in the program.
            ChatRouter router;
            router.serve(&row);
            ChatRecipient recipient;
            Contact contact;
            contact.setNumber(peer);
            contact.setNickName(QStringLiteral("Peer"));
            recipient.setContact(contact);
            row.setChatRecipient(recipient);
            QWidget host;
            host.resize(500, 600);
            ChatWindow* window = row.getChatWindow();
            window->setParent(&host);
            window->setGeometry(host.rect());
            window->setContact(contact);
            showActive(&host);
            window->showChatWindow();
            const Message m = textMessage("t", me, "on time", sent.toMSecsSinceEpoch());
            window->appendMessage(m);
            row.processMessage(m);
            window->setContactLastSeen(peer, lastSeen);
            QVERIFY(window->bubble("t"));
            QCOMPARE(window->containers().size(), 1);
            *texts << row.timeText() << window->bubble("t")->timeText()
                   << window->containers().at(0)->dateText() << window->title()->subtitleText();
            if (texts == &persian)
                saveShot(&host, QStringLiteral("chat-persiandigits-%1.png").arg(daysAgo));
        }
        static const QRegularExpression latin(QStringLiteral("[0-9]"));
        static const QRegularExpression farsi(QStringLiteral("[\\x{06f0}-\\x{06f9}]"));
        for (int i = 0; i < persian.size(); ++i) {
            const QString& text = persian.at(i);
            QVERIFY2(!text.contains(latin) && text.contains(farsi), qPrintable(text));
            QString back = text;
            for (QChar& c : back) {
                if (c.unicode() >= 0x06f0 && c.unicode() <= 0x06f9)
                    c = QChar('0' + c.unicode() - 0x06f0);
            }
            // The same numbers as in English, only the digits differ.
            QCOMPARE(back.remove(QRegularExpression(QStringLiteral("[^0-9:/]"))),
                     QString(english.at(i)).remove(QRegularExpression(QStringLiteral("[^0-9:/]"))));
        }
    }

    void groupTabOrdersAndRoutes()
    {
        GroupTab tab;
        tab.resize(300, 500);
        const auto group = [](const QString& jid, int unread = 0) {
            GroupInfo g;
            g.setJid(jid);
            g.setName(jid.toUpper());
            g.setUnreadCount(unread);
            return g;
        };
        tab.setGroups({group("a", 1), group("b", 2), group("c")});
        QCOMPARE(tab.rowIds(), QStringList({"a", "b", "c"}));
        tab.setGroups({group("a", 1), group("d")});
        QCOMPARE(tab.rowIds(), QStringList({"d", "a", "b", "c"}));
        QCOMPARE(tab.getTotalUnreadCount(), 3);

        // A new message moves its row to the top, a later-time one re-sorts.
        Message m =
            textMessage("g1", peer, "hello room", at(20, 9), MessageBase::MsgMajorType_GroupChat);
        m.setChatId(QStringLiteral("b"));
        tab.processNewMessage(m);
        QCOMPARE(tab.rowIds().first(), QStringLiteral("b"));
        QCOMPARE(tab.getTotalUnreadCount(), 4);
        Message later = m;
        later.setMessageId(QStringLiteral("g2"));
        later.setChatId(QStringLiteral("c"));
        later.setSendTimeInGMT(at(20, 10));
        tab.processMessage(later);
        QCOMPARE(tab.rowIds().first(), QStringLiteral("c"));
        // Unknown ids are ignored.
        MessageReply stray;
        tab.processMessageReply(QStringLiteral("nowhere"), stray);

        tab.filterChats(QStringLiteral("zzz"));
        QVERIFY(tab.placeholderShown());
        tab.filterChats(QStringLiteral("hello"));
        QVERIFY(!tab.placeholderShown());
        tab.filterChats(QString());

        // Removing the selected row: the tab then shows no window, and the
        // row goes once the event loop runs.
        QSignalSpy shown(&tab, &GroupTab::showSimpleChatWindow);
        tab.show();
        tab.row("a")->select();
        QPointer<ChatWidget> removed = tab.row("a");
        tab.removeGroup(QStringLiteral("a"));
        QVERIFY(removed);
        QTRY_VERIFY(!removed);
        tab.hide();
        shown.clear();
        tab.show();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown.at(0).at(0).value<ChatWindow*>() == nullptr);
        tab.addGroup(group("a"));
        QCOMPARE(tab.rowIds().first(), QStringLiteral("a"));
    }

    // A burst of messages queued for many rows, as the core's answers come:
    // every row ends where its latest message puts it, and the list is laid
    // out by the time it is painted, also by a paint asked for before.
    void aBurstLeavesTheRowsInOrderAndInPlace()
    {
        ChatTab tab;
        tab.resize(300, 600);
        const auto number = [](int i) {
            return QStringLiteral("9891200%1").arg(i, 4, 10, QLatin1Char('0'));
        };
        QList<ChatRecipient> recipients;
        QStringList listed;
        for (int i = 0; i < 40; ++i) {
            Contact c;
            c.setNumber(number(i));
            c.setNickName(QStringLiteral("Person %1").arg(i));
            ChatRecipient r;
            r.setContact(c);
            recipients << r;
            listed << number(i);
        }
        tab.setChatRecipients(recipients);
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        QCOMPARE(tab.rowIds(), listed);
        QApplication::processEvents();

        // Where the row that ends on top is when it is painted next.
        struct PaintWatch : QObject
        {
            int yAtPaint = -1;
            bool eventFilter(QObject* watched, QEvent* event) override
            {
                if (event->type() == QEvent::Paint && yAtPaint < 0)
                    yAtPaint = static_cast<QWidget*>(watched)->y();
                return false;
            }
        } watch;
        tab.row(number(3))->installEventFilter(&watch);
        // A paint asked for before the burst comes is handled in the same
        // pass as the burst's messages: the rows are in place for it too.
        tab.viewport()->update();

        const QList<int> burst{7, 3, 7, 39, 0, 21, 3};
        for (int k = 0; k < burst.size(); ++k) {
            Message m = textMessage(QStringLiteral("b%1").arg(k), number(burst.at(k)),
                                    QStringLiteral("burst %1").arg(k), at(20, 9, k));
            m.setChatId(number(burst.at(k)));
            QMetaObject::invokeMethod(
                &tab, [&tab, m] { tab.processMessage(m); }, Qt::QueuedConnection);
        }
        QStringList expected{number(3), number(21), number(0), number(39), number(7)};
        for (const QString& id : qAsConst(listed)) {
            if (!expected.contains(id))
                expected << id;
        }
        QTRY_VERIFY(watch.yAtPaint >= 0);
        QCOMPARE(watch.yAtPaint, 0);
        QCOMPARE(tab.rowIds(), expected);
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(tab.row(expected.at(i))->y(), i * chatRowHeight);
        QCOMPARE(tab.row(number(3))->lastMessageText(), QStringLiteral("burst 6"));
    }

    // The core tells a group's or a channel's row of its new last message
    // before the message itself comes: the message still counts as unread.
    void lastMessageNewsFirstStillCounts()
    {
        GroupTab groups;
        GroupInfo g;
        g.setJid(QStringLiteral("room"));
        g.setName(QStringLiteral("Room"));
        groups.addGroup(g);
        Message said =
            textMessage("g1", peer, "hello room", at(20, 9), MessageBase::MsgMajorType_GroupChat);
        said.setChatId(QStringLiteral("room"));
        MessagePair pair;
        pair.setMessage(said);
        groups.processMessage(said);
        groups.processNewMessagePair(pair);
        QCOMPARE(groups.getTotalUnreadCount(), 1);

        ChannelTab channels;
        ChannelInfo c;
        c.setId(QStringLiteral("news"));
        c.setName(QStringLiteral("News"));
        channels.addChannel(c);
        Message post =
            textMessage("c1", peer, "a post", at(20, 9), MessageBase::MsgMajorType_ChannelChat);
        post.setChatId(QStringLiteral("news"));
        pair.setMessage(post);
        channels.setLastMessage(post);
        channels.newMessage(pair);
        QCOMPARE(channels.getUnreadCount(), 1);
    }
};

QTEST_MAIN(TestChatList)
#include "tst_chatlist.moc"
