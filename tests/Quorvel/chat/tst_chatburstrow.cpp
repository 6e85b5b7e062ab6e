// A burst of a thousand messages into the conversation open before the
// person: once from a peer through the local service (each of a client's
// own messages has a moment of its own), once as the chat connection stores
// arrivals whose senders gave twenty of them one millisecond. Once the burst
// is in, the chat list's row names the newest of them as the store orders
// them, not an earlier one of its moment, and the board of the open chat,
// its row clicked again while the first burst still came, ends with it.
// Run it again and again (ctest --repeat until-fail:10): a row that
// guesses the order from send times fails some runs, not all.
#include "Managers/Chat/chatmanager.h"
#include "Managers/manager.h"
#include "Managers/quorveldesktopcore.h"
#include "chat/chatmessagewidget.h"
#include "chat/chatwidget.h"
#include "chat/chatwindow.h"
#include "chatserver.h"
#include "corematches.h"
#include "shell/chattab.h"
#include "shell/messengermainwindow.h"
#include "shell/sidepanel.h"
#include "widgets/catalogues.h"
#include "windowpeerstack.h"

#include <QApplication>
#include <QDateTime>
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
        QTRY_VERIFY2_WITH_TIMEOUT(row->lastMessageText().contains(burstText(kBurst - 1)),
                                  qPrintable(row->lastMessageText()), 30000);
        // And it stays so once the open chat shows the newest too (its pages
        // asked and answered meanwhile tell the row again).
        QTRY_VERIFY_WITH_TIMEOUT(stack->bubbleWithText(burstText(kBurst - 1)), 60000);
        // How many of the burst's newest shared its moment: a run where none
        // did shows little.
        int sharing = 0;
        for (const QString& id : chatWindow()->boardMessageIds()) {
            ChatMessageWidget* bubble = chatWindow()->bubble(id);
            sharing += bubble && bubble->getSendTime() == newest.getSendTimeInGMT();
        }
        qInfo("%d messages on the board share the newest's millisecond", sharing);
        QVERIFY2(row->lastMessageText().contains(burstText(kBurst - 1)),
                 qPrintable(row->lastMessageText()));
        QVERIFY(chatWindow() && chatWindow()->getChatId() == kPhoneB);
    }

    void rowNamesTheNewestOfSharedMoments()
    {
        MessengerMainWindow* window = stack->window();
        QVERIFY2(stack->openConversation(kPhoneB),
                 qPrintable(stack->failure("the chat did not open")));
        ChatWidget* row = window->getSidePanel()->getChatTab()->row(kPhoneB);
        QVERIFY(row);
        ChatManager* chats = stack->core()->getManager()->getChatManager();
        const qint64 start = QDateTime::currentMSecsSinceEpoch();
        const auto text = [](int i) {
            return QStringLiteral("moment %1").arg(i, 4, 10, QLatin1Char('0'));
        };
        // Stored as the chat connection stores arrivals, on the core's
        // thread, fifty at a time with the window's turns in between.
        for (int from = 0; from < kBurst; from += 50) {
            bool stored = true;
            QMetaObject::invokeMethod(
                chats,
                [&] {
                    for (int i = from; i < from + 50; ++i) {
                        Message message(MessageBase::MsgMajorType_SimpleChat, kPhoneB, kPhoneB,
                                        text(i));
                        message.setMessageId(QStringLiteral("moment-%1").arg(i));
                        message.setSendTimeInGMT(start + i / 20);
                        message.setState(MessageBase::MsgState_Delivered);
                        stored = chats->storeArrivedMessage(message) && stored;
                    }
                },
                Qt::BlockingQueuedConnection);
            QVERIFY(stored);
            QApplication::processEvents();
        }
        QTRY_VERIFY2_WITH_TIMEOUT(row->lastMessageText().contains(text(kBurst - 1)),
                                  qPrintable(row->lastMessageText()), 30000);
        // The store's newest is the last stored, and the row says so.
        Message last;
        QMetaObject::invokeMethod(
            chats, [&] { chats->getLastMsg(kPhoneB, &last); }, Qt::BlockingQueuedConnection);
        QCOMPARE(last.getMessageBody(), text(kBurst - 1));
        QVERIFY2(row->lastMessageText().contains(text(kBurst - 1)),
                 qPrintable(row->lastMessageText()));
        // The board ends at the same message, by itself: looked at as the
        // screen reader does, without asking the window to place what waits.
        const auto shownNewest = [this, &text] {
            ChatWindow* window = chatWindow();
            if (!window)
                return false;
            for (ChatMessageWidget* bubble : window->findChildren<ChatMessageWidget*>()) {
                if (bubble->isVisible() && bubble->bodyPlainText() == text(kBurst - 1))
                    return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(shownNewest(), 60000);
        const QStringList ids = chatWindow()->boardMessageIds();
        QCOMPARE(ids.value(ids.size() - 1), QStringLiteral("moment-%1").arg(kBurst - 1));
    }

private:
    ChatWindow* chatWindow() const { return stack->chatWindow(); }

    std::unique_ptr<WindowPeerStack> stack;
};

QTEST_MAIN(TestChatBurstRow)
#include "tst_chatburstrow.moc"
