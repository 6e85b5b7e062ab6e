// What a chat window tells the core was seen, and the like and view passes of a
// channel's posts, offscreen.
#include "chat/chatmessagecontainer.h"
#include "chat/chatmessagewidget.h"
#include "chat/chatwidget.h"
#include "chat/chatwindow.h"
#include "chat/replymessageoutline.h"
#include "chatfixtures.h"
#include "chatviewfixture.h"
#include "model/likepair.h"
#include "model/lvreply.h"
#include "model/lvrequest.h"
#include "shell/channeltab.h"
#include "shell/grouptab.h"
#include "shell/stylesheetloader.h"
#include "widgets/catalogues.h"
#include "widgets/currentuser.h"
#include "widgets/doublestatebutton.h"
#include "widgets/interfacescale.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include <functional>

class TestChatSeen : public QObject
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

    // ---- bubbles ----

    void likesOnChannelPosts()
    {
        QWidget host;
        host.resize(500, 600);
        Message post = channelPost();
        post.setLikes(1);
        post.setLiked(true);
        ChatWindow* window = openChannelWithPost(&host, post);
        QSignalSpy spy(window, &ChatWindow::command);
        ChatMessageWidget* bubble = window->bubble("p");
        QCOMPARE(bubble->senderText(), QStringLiteral("News"));
        QVERIFY(bubble->likeButton());
        QTest::mouseClick(bubble->likeButton(), Qt::LeftButton);
        QCOMPARE(bubble->likesText(), QStringLiteral("0"));
        QCOMPARE(commandsOf(spy).count(CMD_LikeSend), 1);
        const LikePair like = lastPayload(spy, CMD_LikeSend).value<LikePair>();
        QCOMPARE(like.getMessageId(), QStringLiteral("p"));
        QVERIFY(!like.getLiked());
        LVReply counts;
        counts.addResult(QStringLiteral("p"), 7);
        counts.addResult(QStringLiteral("elsewhere"), 3);
        window->setLikeViews(counts);
        QCOMPARE(bubble->likesText(), QStringLiteral("7"));
        // An edit keeps the like widgets.
        post.setMessageBody(QStringLiteral("post, edited"));
        window->appendMessage(post);
        QCOMPARE(window->bubble("p")->likeButton(), bubble->likeButton());
        QVERIFY(window->likeViewTimerActive());
        window->hideChatWindow();
        QVERIFY(!window->likeViewTimerActive());
    }

    void likeViewPassesAskOnlyAfterThreeSeconds()
    {
        QWidget host;
        host.resize(500, 600);
        QApplication::setActiveWindow(&host);
        ChatWindow* window = openChannelWithPost(&host, channelPost());
        QTRY_VERIFY(host.isActiveWindow());
        QTRY_COMPARE(window->collectVisibleMessages().size(), 1);
        QSignalSpy spy(window, &ChatWindow::command);
        window->startLikeViewAnalysis();
        window->startLikeViewAnalysis();
        QVERIFY(!commandsOf(spy).contains(CMD_LikeGet));
        // In view for three seconds by now.
        window->bubble("p")->setVisibleSince(window->bubble("p")->getVisibleSince() - 3);
        window->startLikeViewAnalysis();
        QCOMPARE(commandsOf(spy).count(CMD_LikeGet), 1);
        QCOMPARE(lastPayload(spy, CMD_LikeGet).value<LVRequest>().getMessageIds(),
                 QStringList({"p"}));
        // Not again within 75 seconds.
        window->startLikeViewAnalysis();
        QCOMPARE(commandsOf(spy).count(CMD_LikeGet), 1);
    }

    void oneToOneAndGroupWindowsNeverAskForLikes()
    {
        QWidget host;
        host.resize(500, 600);
        ChatWindow* window = openWindow(&host);
        host.show();
        QSignalSpy spy(window, &ChatWindow::command);
        window->showChatWindow();
        window->startLikeViewAnalysis();
        QVERIFY(!commandsOf(spy).contains(CMD_LikeGet));
        QVERIFY(!window->likeViewTimerActive());
    }

    // ---- seen state ----

    void seenWaitsForTheNewestMessage()
    {
        QWidget host;
        host.resize(500, 600);
        ChatWindow* window = openWindow(&host);
        HistoryStub history(window, makeHistory(peer, 3, me, peer));
        QSignalSpy commands(window, &ChatWindow::command);
        QSignalSpy counts(window, &ChatWindow::sendSeenCount);
        showActive(&host);
        window->showChatWindow();
        // Opening alone is not reading: the history is not on the board yet.
        QVERIFY(!commandsOf(commands).contains(CMD_SendSeen));
        QCOMPARE(counts.count(), 0);
        QTRY_COMPARE(commandsOf(commands).count(CMD_SendSeen), 1);
        QCOMPARE(counts.count(), 1);
        QCOMPARE(counts.at(0).at(0).toInt(), 0);
        QCOMPARE(lastPayload(commands, CMD_SendSeen).value<MessageRequest>().getChatId(), peer);
        QVERIFY(!window->bubble(window->boardMessageIds().last())->visibleRegion().isEmpty());
        // Shown again with nothing new, there is nothing to tell.
        window->hideChatWindow();
        window->showChatWindow();
        QCOMPARE(commandsOf(commands).count(CMD_SendSeen), 1);
    }

    // More new messages than fill the view come close behind each other:
    // placed as the window opens, they are placed around the first of them,
    // not as a flood that keeps only the newest.
    void reopenedChatOpensAtTheFirstNewMessage_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("thirty new") << 30;
        QTest::newRow("sixty new") << 60;
    }
    void reopenedChatOpensAtTheFirstNewMessage()
    {
        QFETCH(int, count);
        QWidget host;
        host.resize(500, 600);
        ChatWindow* window = openShownWindow(&host);
        for (int i = 0; i < 30; ++i)
            window->appendMessage(
                textMessage(QStringLiteral("old%1").arg(i), peer, "read", at(20, 9, i)));
        QScrollBar* bar = window->scrollArea()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        QTRY_COMPARE(bar->value(), bar->maximum());
        QVERIFY(!window->hasUnseen());

        // Another chat is opened; messages come to this one meanwhile.
        window->hideChatWindow();
        QSignalSpy commands(window, &ChatWindow::command);
        for (int i = 0; i < count; ++i)
            window->appendMessage(
                textMessage(QStringLiteral("new%1").arg(i), peer, "unread", at(20, 10, i)));
        const QString newest = QStringLiteral("new%1").arg(count - 1);
        QVERIFY(window->hasUnseen());
        QVERIFY(!commandsOf(commands).contains(CMD_SendSeen));

        window->showChatWindow();
        // The first new message is in view, near the top; the newest is not,
        // so the chat is not seen yet.
        QCoreApplication::processEvents();
        ChatMessageWidget* first = window->bubble("new0");
        QVERIFY(first);
        const QRect shown = first->visibleRegion().boundingRect();
        QVERIFY(!shown.isEmpty());
        const int firstTop = first->mapTo(window->scrollArea()->viewport(), QPoint(0, 0)).y();
        QVERIFY2(firstTop >= 0 && firstTop < window->scrollArea()->viewport()->height() / 3,
                 qPrintable(QString::number(firstTop)));
        QVERIFY(window->bubble(newest)->visibleRegion().isEmpty());
        QVERIFY(!commandsOf(commands).contains(CMD_SendSeen));
        QVERIFY(window->hasUnseen());

        // Reading down to the newest message sends the seen, once.
        bar->setValue(bar->maximum() / 2 + bar->value() / 2);
        QVERIFY(!commandsOf(commands).contains(CMD_SendSeen));
        bar->setValue(bar->maximum());
        QCOMPARE(commandsOf(commands).count(CMD_SendSeen), 1);
        QVERIFY(!window->hasUnseen());
        bar->setValue(0);
        bar->setValue(bar->maximum());
        QCOMPARE(commandsOf(commands).count(CMD_SendSeen), 1);
    }

    void seenWaitsForAnActiveWindow()
    {
        QWidget host;
        host.resize(500, 600);
        ChatWindow* window = openShownWindow(&host);
        window->appendMessage(textMessage("a", peer, "hello", at(20, 9)));
        QTRY_VERIFY(!window->hasUnseen());
        // Another program in front: what comes is not seen until the user
        // is back.
        QWidget other;
        other.show();
        QApplication::setActiveWindow(&other);
        QTRY_VERIFY(!window->isActiveWindow());
        QSignalSpy commands(window, &ChatWindow::command);
        window->appendMessage(textMessage("b", peer, "still there?", at(20, 10)));
        QVERIFY(window->hasUnseen());
        QVERIFY(!commandsOf(commands).contains(CMD_SendSeen));
        QApplication::setActiveWindow(&host);
        QTRY_VERIFY(window->isActiveWindow());
        window->sendSeenIfActive();
        QCOMPARE(commandsOf(commands).count(CMD_SendSeen), 1);
    }
};

QTEST_MAIN(TestChatSeen)
#include "tst_chatseen.moc"
