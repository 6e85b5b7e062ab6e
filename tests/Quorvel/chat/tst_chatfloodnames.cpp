// Floods into a group's and a channel's board offscreen: every bubble that
// is built, at once or paged in later, names its sender (or its channel) and
// tells what a notice says.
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

class TestChatFloodNames : public QObject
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
};

QTEST_MAIN(TestChatFloodNames)
#include "tst_chatfloodnames.moc"
