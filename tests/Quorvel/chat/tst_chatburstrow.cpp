// A burst of a thousand messages from a peer into the conversation open
// before the person, through the local service: many of them share a
// millisecond. Once the burst is in, the chat list's row names the newest
// of them as the store orders them, not an earlier one of its moment.
// Run it again and again (ctest --repeat until-fail:10): a row that guesses
// the order from send times fails some runs, not all.
#include "Managers/Chat/chatmanager.h"
#include "Managers/manager.h"
#include "Managers/quorveldesktopcore.h"
#include "chat/chatwidget.h"
#include "chat/chatwindow.h"
#include "chatserver.h"
#include "corematches.h"
#include "shell/chattab.h"
#include "shell/messengermainwindow.h"
#include "shell/sidepanel.h"
#include "widgets/catalogues.h"
#include "windowpeerstack.h"

#include <QtTest>

#include <memory>

using namespace corematch;

namespace {
const QString kPhoneA = QStringLiteral("491700000141");
const QString kPhoneB = QStringLiteral("491700000142");
const int kBurst = 1000;

QString burstText(int i)
{
    return QStringLiteral("burst %1").arg(i, 4, 10, QLatin1Char('0'));
}
} // namespace

class TestChatBurstRow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!ChatServer::isAvailable())
            QSKIP("prosody is not installed");
        stack = std::make_unique<WindowPeerStack>(kPhoneA, kPhoneB);
        QVERIFY2(stack->start(), qPrintable(stack->failure("the stack did not start")));
        QVERIFY2(stack->loadAndBefriend(), qPrintable(stack->failure("the two did not meet")));
    }

    void cleanupTestCase() { stack.reset(); }

    void rowNamesTheNewestAfterABurst()
    {
        CoreProcess* peer = stack->peer();
        MessengerMainWindow* window = stack->window();
        // A first word from the peer; his chat opened from its row.
        int from = peer->lineCount();
        peer->send(kCmdSendMessage, textMessage(kPhoneA, QStringLiteral("hello")));
        QVERIFY2(peer->waitFor(pairWithBody(QStringLiteral("hello")), 30000, from) >= 0,
                 qPrintable(stack->failure("the peer did not send")));
        QVERIFY2(stack->openConversation(kPhoneB),
                 qPrintable(stack->failure("the chat did not open")));
        ChatWidget* row = window->getSidePanel()->getChatTab()->row(kPhoneB);
        QVERIFY(row);

        // The burst, as fast as the peer sends.
        from = peer->lineCount();
        for (int i = 0; i < kBurst; ++i)
            peer->send(kCmdSendMessage, textMessage(kPhoneA, burstText(i)));
        QVERIFY2(peer->waitFor(pairWithBody(burstText(kBurst - 1)), 120000, from) >= 0,
                 qPrintable(stack->failure("the peer did not send the burst")));

        // The store's newest, once the whole burst is stored.
        ChatManager* chats = stack->core()->getManager()->getChatManager();
        const auto storedLast = [chats] {
            Message last;
            QMetaObject::invokeMethod(
                chats, [&] { chats->getLastMsg(kPhoneB, &last); }, Qt::BlockingQueuedConnection);
            return last;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(storedLast().getMessageBody().contains(burstText(kBurst - 1)),
                                  qPrintable(stack->failure("the burst was not stored")), 120000);
        const Message newest = storedLast();
        // Several of the burst's last messages share its newest's moment,
        // or the run shows nothing.
        qInfo("the newest message was sent at %lld", newest.getSendTimeInGMT());
        QTRY_VERIFY2_WITH_TIMEOUT(row->lastMessageText().contains(burstText(kBurst - 1)),
                                  qPrintable(row->lastMessageText()), 30000);
        // And it stays so once the open chat shows the newest too (its pages
        // asked and answered meanwhile tell the row again).
        QTRY_VERIFY_WITH_TIMEOUT(stack->bubbleWithText(burstText(kBurst - 1)), 60000);
        QVERIFY2(row->lastMessageText().contains(burstText(kBurst - 1)),
                 qPrintable(row->lastMessageText()));
        QVERIFY(chatWindow() && chatWindow()->getChatId() == kPhoneB);
    }

private:
    ChatWindow* chatWindow() const { return stack->chatWindow(); }

    std::unique_ptr<WindowPeerStack> stack;
};

QTEST_MAIN(TestChatBurstRow)
#include "tst_chatburstrow.moc"
