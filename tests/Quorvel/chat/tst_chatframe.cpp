// What frames a chat window's board, offscreen in both directions: the input
// bar's buttons as one row of peers around the input (the poll button of a
// channel's owner included) at any width, and a count written one way in the
// header, the profile panels, the chat list's badges and a post's likes.
#include "chat/chatinputbar.h"
#include "chat/chatwidget.h"
#include "chat/chatwindow.h"
#include "chat/chatwindowtitle.h"
#include "chat/customtextedit.h"
#include "chat/poll/createpollwidget.h"
#include "chatviewfixture.h"
#include "screens/channelprofileadmin.h"
#include "screens/channelprofilenormal.h"
#include "shell/stylesheetloader.h"
#include "widgets/catalogues.h"
#include "widgets/currentuser.h"
#include "widgets/flatbutton.h"
#include "widgets/interfacescale.h"

#include <QFontInfo>
#include <QLabel>
#include <QtTest>

namespace {

// The interface in Persian (right to left) or in English (left to right).
bool speak(bool persian)
{
    return persian ? Catalogues::install()
                   : Catalogues::install(QStringLiteral(":/Lng/quorvel_english.qm"),
                                         QStringLiteral("en"));
}

ChannelInfo channelOf(ChannelRole::Role role, uint members)
{
    ChannelInfo channel;
    channel.setId(QStringLiteral("news"));
    channel.setName(QStringLiteral("News"));
    channel.setMyRole(role);
    channel.setMembersCount(members);
    return channel;
}

// A channel's window in host as its row opens it, shown.
ChatWindow* openChannel(QWidget* host, const ChannelInfo& channel)
{
    ChatWindow* window = openWindow(host, channel.getId());
    window->setChannelProfile(channel);
    if (channel.getMyRole() == ChannelRole::MEMBER)
        window->updateMuteButton(false);
    showActive(host);
    window->showChatWindow();
    return window;
}

QRect placeIn(QWidget* widget, QWidget* bar)
{
    return QRect(widget->mapTo(bar, QPoint(0, 0)), widget->size());
}

} // namespace

class TestChatFrame : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initInterfaceMetrics();
        ownUserName = me;
    }
    void cleanup() { Catalogues::uninstall(); }

    // ---- the input bar ----

    // From a wide window down to below the narrowest the content panel
    // allows.
    void pollButtonIsAPeerOfTheBar_data()
    {
        QTest::addColumn<bool>("persian");
        QTest::addColumn<int>("width");
        for (const bool persian : {true, false}) {
            for (const int width : {900, 600, 450, 300}) {
                QTest::addRow("%s, %d wide", persian ? "Persian" : "English", width)
                    << persian << width;
            }
        }
    }

    void pollButtonIsAPeerOfTheBar()
    {
        QFETCH(bool, persian);
        QFETCH(int, width);
        QVERIFY(speak(persian));
        QWidget host;
        loadStyleSheet(&host);
        host.resize(width, 500);
        ChatWindow* window = openChannel(&host, channelOf(ChannelRole::OWNER, 1));
        auto* bar = qobject_cast<ChatInputBar*>(window->inputBar());
        QVERIFY(bar && bar->isVisible());
        QVERIFY(window->pollButton()->isVisible());

        const QRect input = placeIn(bar->input(), bar);
        const QList<FlatButton*> buttons = {bar->attachButton(), bar->pollButton(),
                                            bar->emojiButton(), bar->sendButton()};
        const QRect emoji = placeIn(bar->emojiButton(), bar);
        QVERIFY(input.width() > 0);
        for (FlatButton* button : buttons) {
            const QRect at = placeIn(button, bar);
            const QString name = button->objectName();
            // In the bar, beside the input, in the row of its peers.
            QVERIFY2(bar->rect().contains(at), qPrintable(name));
            QVERIFY2(!at.intersects(input), qPrintable(name));
            QCOMPARE(at.size(), emoji.size());
            QCOMPARE(at.top(), emoji.top());
            for (FlatButton* other : buttons) {
                if (other != button)
                    QVERIFY2(!at.intersects(placeIn(other, bar)), qPrintable(name));
            }
        }
        // The poll button sits on the input's far side, with emoji and send.
        const QRect poll = placeIn(bar->pollButton(), bar);
        if (persian)
            QVERIFY(poll.right() < input.left() && emoji.right() < poll.left());
        else
            QVERIFY(poll.left() > input.right() && emoji.left() > poll.right());

        // The bar's own white under and around the buttons, never the
        // board's pattern: the strip above the poll button is the bar's.
        const QImage shot = window->grab().toImage();
        const QPoint barAt = bar->mapTo(window, QPoint(0, 0));
        for (const QPoint& spot :
             {QPoint(poll.center().x(), 1), QPoint(poll.center().x(), bar->height() - 2)}) {
            QCOMPARE(QColor(shot.pixel(barAt + spot)), QColor(Qt::white));
        }
        saveShot(window, QStringLiteral("chatframe-bar-%1-%2.png")
                             .arg(persian ? QStringLiteral("fa") : QStringLiteral("en"))
                             .arg(width));

        // A click on it opens the poll form of this channel.
        QSignalSpy asked(window, &ChatWindow::createPoll);
        QTest::mouseClick(bar->pollButton(), Qt::LeftButton);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.at(0).at(0).toString(), QStringLiteral("news"));
        QTRY_VERIFY(CreatePollWidget::getInstance()->isVisible());
        QTest::keyClick(CreatePollWidget::getInstance(), Qt::Key_Escape);
        QTRY_VERIFY(!CreatePollWidget::getInstance()->isVisible());
    }

    // ---- counts ----

    void headerAndPanelWriteTheCountAlike_data()
    {
        QTest::addColumn<bool>("persian");
        QTest::addColumn<int>("role");
        QTest::addColumn<int>("members");
        QTest::addColumn<QString>("written");
        const int owner = int(ChannelRole::OWNER);
        const int follower = int(ChannelRole::MEMBER);
        QTest::newRow("Persian, owner") << true << owner << 12 << QStringLiteral("۱۲ عضو");
        QTest::newRow("Persian, follower") << true << follower << 12 << QStringLiteral("۱۲ عضو");
        QTest::newRow("Persian, one") << true << owner << 1 << QStringLiteral("۱ عضو");
        QTest::newRow("English, owner") << false << owner << 12 << QStringLiteral("12 members");
        QTest::newRow("English, follower")
            << false << follower << 12 << QStringLiteral("12 members");
        QTest::newRow("English, one") << false << follower << 1 << QStringLiteral("1 member");
    }

    void headerAndPanelWriteTheCountAlike()
    {
        QFETCH(bool, persian);
        QFETCH(int, role);
        QFETCH(int, members);
        QFETCH(QString, written);
        QVERIFY(speak(persian));
        QWidget host;
        loadStyleSheet(&host);
        host.resize(700, 600);
        ChatWindow* window = openChannel(&host, channelOf(ChannelRole::Role(role), members));
        const QString header = window->title()->subtitleText();
        QCOMPARE(header, written);

        QTest::mouseClick(window->title(), Qt::LeftButton);
        QWidget* panel = role == ChannelRole::OWNER ? static_cast<QWidget*>(window->adminPanel())
                                                    : window->followerPanel();
        QVERIFY(panel);
        QTRY_VERIFY(panel->isVisible());
        QLabel* count = role == ChannelRole::OWNER ? window->adminPanel()->membersLabel()
                                                   : window->followerPanel()->membersLabel();
        QCOMPARE(count->text(), header);
        // Drawn by a family that shows the digits as written, as the header
        // draws them: a digits family would draw Latin digits as Persian.
        const auto* headerLine = window->title()->findChild<QLabel*>("ChatWindowTitleSub");
        QVERIFY(headerLine);
        QCOMPARE(QFontInfo(count->font()).family(), QFontInfo(headerLine->font()).family());
        saveShot(window, QStringLiteral("chatframe-count-%1-%2.png")
                             .arg(persian ? QStringLiteral("fa") : QStringLiteral("en"))
                             .arg(role == ChannelRole::OWNER ? QStringLiteral("owner")
                                                             : QStringLiteral("follower")));
    }

    // The chat list's unread badge and a post's likes write their counts as
    // the header does.
    void badgesAndLikesWriteTheCountAlike_data()
    {
        QTest::addColumn<bool>("persian");
        QTest::addColumn<QString>("digits");
        QTest::newRow("Persian") << true << QStringLiteral("۱۲");
        QTest::newRow("English") << false << QStringLiteral("12");
    }

    void badgesAndLikesWriteTheCountAlike()
    {
        QFETCH(bool, persian);
        QFETCH(QString, digits);
        QVERIFY(speak(persian));
        QWidget host;
        loadStyleSheet(&host);
        host.resize(340, 60);
        auto* row = new ChatWidget(&host);
        row->setObjectName(QStringLiteral("ChatWidgetNormal"));
        row->setGeometry(host.rect());
        Contact contact;
        contact.setNumber(peer);
        contact.setNickName(QStringLiteral("Sara"));
        ChatRecipient recipient;
        recipient.setContact(contact);
        recipient.setUnreadCount(12);
        row->setChatRecipient(recipient);
        showActive(&host);
        QCOMPARE(row->unreadBadgeText(), digits);
        QVERIFY(row->accessibleDescription().contains(digits));

        Message post = channelPost();
        post.setLikes(12);
        ChatWindow* window = openChannelWithPost(&host, post);
        QCOMPARE(window->bubble("p")->likesText(), digits);
    }
};

QTEST_MAIN(TestChatFrame)
#include "tst_chatframe.moc"
