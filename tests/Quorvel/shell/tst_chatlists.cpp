// The chat and group lists' own members: a chosen row let go by the list,
// and the chat list's relays of a row's message and of a history request.
#include "Managers/Chat/chatrecipient.h"
#include "chat/chatwidget.h"
#include "shell/chattab.h"
#include "shell/grouptab.h"
#include "shell/sidepanel.h"
#include "widgets/iconbuttonunreadcount.h"

#include <QSignalSpy>
#include <QtTest>

namespace {
ChatRecipient recipient(int i)
{
    Contact contact;
    contact.setNumber(QStringLiteral("98912%1").arg(i, 7, 10, QLatin1Char('0')));
    contact.setNickName(QStringLiteral("Chat %1").arg(i));
    ChatRecipient r;
    r.setContact(contact);
    return r;
}

GroupInfo group(const QString& jid)
{
    GroupInfo info;
    info.setJid(jid);
    info.setName(QStringLiteral("Group ") + jid);
    return info;
}

void click(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}
} // namespace

class TestChatLists : public QObject
{
    Q_OBJECT

private slots:
    void chosenRowLetGo()
    {
        SidePanel panel;
        panel.resize(360, 600);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));

        ChatTab* chats = panel.getChatTab();
        panel.setChatRecipients({recipient(1), recipient(2)});
        const QString first = recipient(1).getContact().getNumber();
        const QString second = recipient(2).getContact().getNumber();
        click(chats->row(first));
        QCOMPARE(chats->row(first)->objectName(), QStringLiteral("ChatWidgetSelected"));
        chats->deselectLastChat();
        QCOMPARE(chats->row(first)->objectName(), QStringLiteral("ChatWidgetNormal"));
        // Nothing is chosen now: a second let-go and another click touch
        // only the row clicked.
        chats->deselectLastChat();
        click(chats->row(second));
        QCOMPARE(chats->row(first)->objectName(), QStringLiteral("ChatWidgetNormal"));
        QCOMPARE(chats->row(second)->objectName(), QStringLiteral("ChatWidgetSelected"));

        click(panel.getGroupButton());
        GroupTab* groups = panel.getGroupTab();
        panel.setGroups({group("g1"), group("g2")});
        click(groups->row("g1"));
        QCOMPARE(groups->row("g1")->objectName(), QStringLiteral("ChatWidgetSelected"));
        groups->deselectLastChat();
        QCOMPARE(groups->row("g1")->objectName(), QStringLiteral("ChatWidgetNormal"));
        groups->deselectLastChat();
        QCOMPARE(groups->row("g2")->objectName(), QStringLiteral("ChatWidgetNormal"));
    }

    void chatListRelays()
    {
        SidePanel panel;
        ChatTab* chats = panel.getChatTab();
        QSignalSpy messages(chats, &ChatTab::sendMessageSignal);
        QSignalSpy requests(chats, &ChatTab::messageRequest);
        Message message(MessageBase::MsgMajorType_SimpleChat, "u", "c", "hello");
        // A row's message reaches the list's relay.
        panel.setChatRecipients({recipient(3)});
        emit chats->row(recipient(3).getContact().getNumber())->sendMessageSignal(message);
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.at(0).at(0).value<Message>().getMessageBody(), QStringLiteral("hello"));
        chats->messageRequestSlot(
            MessageRequest("c", "", 20, MessageBase::MsgMajorType_SimpleChat));
        QCOMPARE(requests.count(), 1);
        QCOMPARE(requests.at(0).at(0).value<MessageRequest>().getChatId(), QStringLiteral("c"));
    }
};

QTEST_MAIN(TestChatLists)
#include "tst_chatlists.moc"
