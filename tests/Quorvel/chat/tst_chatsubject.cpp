// Whom a chat window talks with, offscreen: people named on the board and the
// reply bar, a removed group's strip and its question, and a channel's answers
// reaching its window through the main window.
#include "chat/chatmessagewidget.h"
#include "chat/chatwidget.h"
#include "chat/chatwindow.h"
#include "chat/chatwindowtitle.h"
#include "chat/replymessageoutline.h"
#include "chat/sendername.h"
#include "chatfixtures.h"
#include "chatviewfixture.h"
#include "model/likepair.h"
#include "model/lvreply.h"
#include "model/lvrequest.h"
#include "model/members.h"
#include "shell/channeltab.h"
#include "shell/chattab.h"
#include "shell/contentpanel.h"
#include "shell/grouptab.h"
#include "shell/messengermainwindow.h"
#include "shell/sidepanel.h"
#include "shell/stylesheetloader.h"
#include "widgets/addressbook.h"
#include "widgets/catalogues.h"
#include "widgets/currentuser.h"
#include "widgets/doublestatebutton.h"
#include "widgets/flatbutton.h"
#include "widgets/interfacescale.h"
#include "widgets/phonetext.h"
#include "widgets/popupwarning.h"

#include <QSignalSpy>
#include <QtTest>

#include <functional>

class TestChatSubject : public QObject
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

    // ---- history paging and the board ----

    void groupSendersAreLookedUpOncePerWindow()
    {
        QWidget host;
        host.resize(500, 800);
        ChatWindow* window = openWindow(&host);
        window->setChatType(MessageBase::MsgMajorType_GroupChat);
        // Shown as when its row is opened: the bubbles of a window never
        // shown are never laid out, and their widths say nothing.
        host.show();
        window->showChatWindow();
        QSignalSpy spy(window, &ChatWindow::command);
        for (int i = 0; i < 3; ++i)
            window->appendMessage(textMessage(QStringLiteral("g%1").arg(i), QStringLiteral("ann"),
                                              "hi", at(20, 9, i),
                                              MessageBase::MsgMajorType_GroupChat));
        // Their bubbles are made at the end of the turn.
        QTRY_COMPARE(commandsOf(spy).count(CMD_RunMembers), 1);
        const Members asked = lastPayload(spy, CMD_RunMembers).value<Members>();
        QCOMPARE(asked.getNumbersList(), QStringList({"ann"}));
        Members answer;
        answer.setRequestId(peer);
        Profile profile;
        profile.setMemberID(QStringLiteral("ann"));
        profile.setNickName(QStringLiteral("Ann <b>Lee</b>"));
        answer.addProfile(profile);
        window->setMembersProfiles(answer);
        QTRY_COMPARE(window->bubble("g0")->senderText(), QStringLiteral("Ann <b>Lee</b>"));
        // A name wider than the text under it, whether it comes with the
        // message or later, widens its bubble instead of being cut.
        window->appendMessage(textMessage(QStringLiteral("g3"), QStringLiteral("491700000052"),
                                          "hi", at(20, 9, 3), MessageBase::MsgMajorType_GroupChat));
        for (const char* id : {"g0", "g3"}) {
            const SenderName* name = window->bubble(id)->findChild<SenderName*>();
            QVERIFY(name->isVisible());
            QTRY_VERIFY2(name->width() >= name->sizeHint().width(),
                         qPrintable(QStringLiteral("%1: %2 of %3")
                                        .arg(QLatin1String(id))
                                        .arg(name->width())
                                        .arg(name->sizeHint().width())));
        }
        saveShot(&host, QStringLiteral("chat-groupsendernames.png"));
        // And drawn whole.
        for (const char* id : {"g0", "g3"}) {
            const SenderName* name = window->bubble(id)->findChild<SenderName*>();
            QCOMPARE(name->shownText(), name->text());
        }
    }

    // Only a group names people by the user's own names for his contacts:
    // in a one-to-one chat the peer's bubble names nobody and a reply's
    // outline shows what the peer's profile says, or his number while it
    // says nothing.
    void oneToOneOutlinesKeepTheProfileName()
    {
        Contact bo;
        bo.setNumber(peer);
        bo.setFirstName(QStringLiteral("Bo"));
        AddressBook::getInstance()->setContacts({{peer, bo}});
        QWidget host;
        host.resize(500, 600);
        ChatWindow* window = openWindow(&host);
        host.show();
        const Message question = textMessage("q", peer, "the question", at(20, 8));
        window->appendMessage(question);
        MessagePair pair;
        Message answer = textMessage("a", me, "the answer", at(20, 9));
        answer.setReplyOnMessageId("q");
        pair.setMessage(answer);
        pair.setReplyMessage(question);
        window->appendMessagePair(pair);
        QCOMPARE(window->bubble("q")->senderText(), QString());
        QCOMPARE(window->bubble("a")->replyOutline()->senderText(), PhoneText::number(peer));
        Members profiles;
        profiles.setRequestId(peer);
        Profile profile;
        profile.setMemberID(peer);
        profile.setNickName(QStringLiteral("Ann"));
        profiles.addProfile(profile);
        window->setMembersProfiles(profiles);
        QCOMPARE(window->bubble("a")->replyOutline()->senderText(), QStringLiteral("Ann"));
        QCOMPARE(window->bubble("q")->senderText(), QString());
        AddressBook::deleteInstance();
    }

    // A contact renamed while his group's chat is open is named anew on its
    // bubbles and the quoted replies.
    void renamedContactIsNamedAnewOnTheOpenChat()
    {
        const QString ann = QStringLiteral("989100000005");
        Contact contact;
        contact.setNumber(ann);
        contact.setIsMyContact(true);
        AddressBook::getInstance()->setContacts({{ann, contact}});
        QWidget host;
        host.resize(500, 700);
        ChatWindow* window = openWindow(&host);
        window->setChatType(MessageBase::MsgMajorType_GroupChat);
        host.show();
        const Message said =
            textMessage("s", ann, "said by ann", at(20, 8), MessageBase::MsgMajorType_GroupChat);
        window->appendMessage(said);
        MessagePair pair;
        Message answer =
            textMessage("r", me, "the answer", at(20, 9), MessageBase::MsgMajorType_GroupChat);
        answer.setReplyOnMessageId("s");
        pair.setMessage(answer);
        pair.setReplyMessage(said);
        window->appendMessagePair(pair);
        // Saved under his number only: named by it.
        const QString number = PhoneText::number(ann);
        QCOMPARE(window->bubble("s")->senderText(), number);
        QCOMPARE(window->bubble("r")->replyOutline()->senderText(), number);

        contact.setFirstName(QStringLiteral("Annie"));
        AddressBook::getInstance()->addContact(contact);
        QTRY_COMPARE(window->bubble("s")->senderText(), QStringLiteral("Annie"));
        QCOMPARE(window->bubble("r")->replyOutline()->senderText(), QStringLiteral("Annie"));
        AddressBook::deleteInstance();
    }

    // ---- seen state ----

    void aRemovedGroupShowsTheStrip()
    {
        QWidget host;
        host.resize(500, 600);
        ChatWindow* window = openWindow(&host, QStringLiteral("room"));
        GroupInfo group;
        group.setJid(QStringLiteral("room"));
        group.setName(QStringLiteral("Room"));
        group.setMemberCount(0);
        group.setRemoved(true);
        window->setGroupProfile(group);
        host.show();
        window->showChatWindow();
        QVERIFY(window->strip()->isVisible());
        QVERIFY(!window->inputBar()->isVisible());
        // Removed, and told no count by any members answer: none is shown.
        QCOMPARE(window->title()->subtitleText(), QString());
        group.setRemoved(false);
        window->updateGroupInfo(group);
        QVERIFY(!window->strip()->isVisible());
        QVERIFY(window->inputBar()->isVisible());
    }

    void confirmationsAnswerOnlyTheAsker()
    {
        QWidget host;
        host.resize(500, 600);
        ChatWindow* asker = openWindow(&host, QStringLiteral("room1"));
        ChatWindow* other = openWindow(&host, QStringLiteral("room2"));
        GroupInfo group;
        group.setRemoved(true);
        for (ChatWindow* w : {asker, other}) {
            group.setJid(w->getChatId());
            w->setGroupProfile(group);
        }
        QSignalSpy askerSpy(asker, &ChatWindow::command);
        QSignalSpy otherSpy(other, &ChatWindow::command);
        asker->muteClicked();
        // Someone else's question answered yes never reaches this window.
        emit PopUpWarning::getInstance()->popUpresponse(PopUpWarning::Yes,
                                                        QStringLiteral("Logout"));
        QVERIFY(!commandsOf(askerSpy).contains(CMD_GroupRemoveHistory));
        PopUpWarning::getInstance()->yesButtonPressed();
        QCOMPARE(commandsOf(askerSpy).count(CMD_GroupRemoveHistory), 1);
        QCOMPARE(lastPayload(askerSpy, CMD_GroupRemoveHistory).toString(), QStringLiteral("room1"));
        QVERIFY(!commandsOf(otherSpy).contains(CMD_GroupRemoveHistory));
        // Answered once: a second yes is not this window's any more.
        PopUpWarning::getInstance()->yesButtonPressed();
        QCOMPARE(commandsOf(askerSpy).count(CMD_GroupRemoveHistory), 1);
        // A window hidden while asking stops listening.
        other->muteClicked();
        other->hideChatWindow();
        PopUpWarning::getInstance()->yesButtonPressed();
        QVERIFY(!commandsOf(otherSpy).contains(CMD_GroupRemoveHistory));
    }

    // ---- channel answers through the main window ----

    void channelAnswersReachTheirWindow()
    {
        MessengerMainWindow main;
        main.resize(1000, 700);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QList<ChannelInfo> channels;
        for (const QString& id : {QStringLiteral("news"), QStringLiteral("sport")}) {
            ChannelInfo info;
            info.setId(id);
            info.setName(id.toUpper());
            channels << info;
        }
        main.commandResponse(CMD_ChannelList, QVariant::fromValue(channels));
        QSignalSpy sent(&main, &MessengerMainWindow::command);
        ChatWidget* row = main.getSidePanel()->getChannelTab()->row(QStringLiteral("news"));
        QVERIFY(row);
        main.getSidePanel()->buttonChannelClicked();
        QTRY_VERIFY(row->isVisible());
        QTest::mouseClick(row, Qt::LeftButton);
        ChatWindow* window = row->getChatWindow();
        QTRY_COMPARE(main.getContentPanel()->currentWidget(), window);
        // The window's history request goes up the whole chain.
        QTRY_VERIFY(commandsOf(sent).contains(CMD_GetChannelMessages));
        const MessageRequest asked =
            lastPayload(sent, CMD_GetChannelMessages).value<MessageRequest>();
        QCOMPARE(asked.getChatId(), QStringLiteral("news"));

        QList<Message> posts;
        for (int i = 0; i < 3; ++i) {
            Message post = textMessage(QStringLiteral("p%1").arg(i), QStringLiteral("author"),
                                       QStringLiteral("post %1").arg(i), at(20, 9, i),
                                       MessageBase::MsgMajorType_ChannelChat);
            post.setChatId(QStringLiteral("news"));
            posts << post;
        }
        MessageReply page;
        page.setRequest(asked);
        page.setOrder(MessageReply::OldestFirst);
        page.setMsgs(posts);
        // Another channel's page goes to that channel's row only.
        MessageRequest otherRequest = asked;
        otherRequest.setChatId(QStringLiteral("sport"));
        MessageReply other;
        other.setRequest(otherRequest);
        Message stray = posts.first();
        stray.setMessageId(QStringLiteral("stray"));
        stray.setChatId(QStringLiteral("sport"));
        other.setMsgs({stray});
        main.commandResponse(CMD_GetChannelMessages, QVariant::fromValue(other));
        main.commandResponse(CMD_GetChannelMessages, QVariant::fromValue(page));
        QCOMPARE(window->boardMessageIds(), QStringList({"p0", "p1", "p2"}));
        QCOMPARE(row->lastMessageText(), QStringLiteral("post 2"));
        // The same page answered for a one-to-one chat of that id is not the
        // channel's.
        MessageReply chatPage = page;
        Message chatMessage = posts.first();
        chatMessage.setMessageId(QStringLiteral("c"));
        chatPage.setMsgs({chatMessage});
        main.commandResponse(CMD_GetChatMessages, QVariant::fromValue(chatPage));
        QCOMPARE(window->boardMessageIds(), QStringList({"p0", "p1", "p2"}));

        // Like counts come back by the channel's id to the bubbles shown.
        LVReply likes(LVRequest(QStringLiteral("news"), {"p1", "p2", "gone"}));
        likes.addResult(QStringLiteral("p1"), 4);
        likes.addResult(QStringLiteral("gone"), 9);
        main.commandResponse(CMD_LikeGet, QVariant::fromValue(likes));
        QCOMPARE(window->bubble("p1")->likesText(), QStringLiteral("4"));
        QCOMPARE(window->bubble("p0")->likesText(), QStringLiteral("0"));
        LVReply elsewhere(LVRequest(QStringLiteral("sport"), {"p2"}));
        elsewhere.addResult(QStringLiteral("p2"), 11);
        main.commandResponse(CMD_LikeGet, QVariant::fromValue(elsewhere));
        QCOMPARE(window->bubble("p2")->likesText(), QStringLiteral("0"));

        // A like clicked on a bubble goes up the chain to the core.
        QTest::mouseClick(window->bubble("p1")->likeButton(), Qt::LeftButton);
        QCOMPARE(lastPayload(sent, CMD_LikeSend).value<LikePair>().getMessageId(),
                 QStringLiteral("p1"));
        QCOMPARE(window->bubble("p1")->likesText(), QStringLiteral("5"));
    }
};

QTEST_MAIN(TestChatSubject)
#include "tst_chatsubject.moc"
