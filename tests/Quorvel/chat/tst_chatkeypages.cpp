// A long chat gone through by keys offscreen: with the board reached by Tab,
// the arrows, Page Up and Home go up to the chat's very first message through
// the pages the board asks for, over days, tall bubbles and a tiny view, and
// stop asking once there; End goes back down to the newest.
#include "chat/chatmessagewidget.h"
#include "chat/chatwindow.h"
#include "chat/customtextedit.h"
#include "chatfixtures.h"
#include "chatviewfixture.h"
#include "openedchat.h"
#include "widgets/catalogues.h"
#include "widgets/currentuser.h"
#include "widgets/interfacescale.h"
#include "widgets/rowkeys.h"

#include <QScrollBar>
#include <QtTest>

namespace {

// count messages alternating between the user and the peer, one a minute,
// perDay to a day, each of lines lines.
QList<Message> chatOf(int count, int lines, int perDay)
{
    QList<Message> list;
    for (int i = 0; i < count; ++i) {
        QStringList body;
        for (int l = 0; l < lines; ++l)
            body << QStringLiteral("message %1 line %2").arg(i).arg(l);
        Message m = textMessage(
            QStringLiteral("m%1").arg(i, 4, 10, QLatin1Char('0')), i % 2 ? peer : me,
            body.join(QLatin1Char('\n')),
            QDateTime(QDate(2024, 1, 1).addDays(i / perDay), QTime(9, 0)).toMSecsSinceEpoch() +
                qint64(i % perDay) * 60000);
        m.setState(MessageBase::MsgState_Delivered);
        list << m;
    }
    return list;
}

QString markedId(ChatWindow* window)
{
    RowKeys* keys = window->findChild<RowKeys*>();
    auto* row = keys ? qobject_cast<ChatMessageWidget*>(keys->currentRow()) : nullptr;
    return row ? row->getMessageId() : QString();
}

// Presses key on the board until the mark stays where it is for a few
// presses in a row (each given time for the page it may ask for); returns
// the messages marked, in order, the first one included.
QStringList walk(ChatWindow* window, Qt::Key key, const QString& until, int presses)
{
    QWidget* board = window->scrollArea();
    QStringList went{markedId(window)};
    for (int still = 0, i = 0; still < 3 && went.last() != until && i < presses; ++i) {
        QTest::keyClick(board, key);
        runUntil([&] { return markedId(window) != went.last(); }, 400);
        if (markedId(window) != went.last()) {
            went << markedId(window);
            still = 0;
        } else {
            ++still;
        }
    }
    return went;
}

} // namespace

class TestChatKeyPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initInterfaceMetrics();
        currentUserName = me;
    }
    void cleanup() { Catalogues::uninstall(); }

    void keysReachTheFirstMessageAndStopAsking_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("perDay");
        QTest::addColumn<int>("hostHeight");
        QTest::newRow("up") << int(Qt::Key_Up) << 500 << 1 << 1000 << 500;
        QTest::newRow("page up") << int(Qt::Key_PageUp) << 500 << 1 << 1000 << 500;
        QTest::newRow("home") << int(Qt::Key_Home) << 500 << 1 << 1000 << 500;
        QTest::newRow("up, a day every 15") << int(Qt::Key_Up) << 300 << 1 << 15 << 500;
        QTest::newRow("up, a day each") << int(Qt::Key_Up) << 120 << 1 << 1 << 500;
        QTest::newRow("up, tiny view") << int(Qt::Key_Up) << 300 << 1 << 1000 << 190;
        QTest::newRow("up, tall bubbles") << int(Qt::Key_Up) << 120 << 40 << 1000 << 500;
        QTest::newRow("up, tall bubbles, tiny view") << int(Qt::Key_Up) << 120 << 8 << 1000 << 190;
        QTest::newRow("page up, tall bubbles") << int(Qt::Key_PageUp) << 120 << 40 << 7 << 500;
        QTest::newRow("home, tall bubbles") << int(Qt::Key_Home) << 120 << 40 << 1000 << 500;
    }

    // Up marks each message before the marked one in turn; Page Up and Home
    // go up by more, never down. At the first message of the chat the window
    // asks for nothing more however often the key is pressed, and End goes
    // back down to the newest with the board unbroken all the way.
    void keysReachTheFirstMessageAndStopAsking()
    {
        QFETCH(int, key);
        QFETCH(int, count);
        QFETCH(int, lines);
        QFETCH(int, perDay);
        QFETCH(int, hostHeight);
        OpenedChat opened(chatOf(count, lines, perDay));
        opened.host.resize(opened.host.width(), hostHeight);
        opened.window->setGeometry(opened.host.rect());
        QVERIFY(opened.open());
        QVERIFY(runUntil([&] {
            ChatMessageWidget* last = opened.window->bubble(opened.chat.last());
            return last && opened.bar->value() == opened.bar->maximum();
        }));
        QTest::qWait(100);

        QWidget* board = opened.window->scrollArea();
        opened.window->input()->setFocus(Qt::OtherFocusReason);
        for (int i = 0; i < 20 && QApplication::focusWidget() != board; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), board);
        QCOMPARE(markedId(opened.window), opened.chat.last());

        const QStringList went = walk(opened.window, Qt::Key(key), opened.chat.first(), 3 * count);
        QVERIFY2(boardFault(opened.window, opened.chat).isEmpty(),
                 qPrintable(boardFault(opened.window, opened.chat)));
        QCOMPARE(went.last(), opened.chat.first());
        if (key == Qt::Key_Up) {
            QStringList expected = opened.chat;
            std::reverse(expected.begin(), expected.end());
            QCOMPARE(went, expected);
        } else {
            for (int i = 1; i < went.size(); ++i)
                QVERIFY2(opened.chat.indexOf(went.at(i)) < opened.chat.indexOf(went.at(i - 1)),
                         qPrintable(went.at(i - 1) + QLatin1String(" then ") + went.at(i)));
        }

        // At the first message: more presses ask for nothing.
        QTest::qWait(100);
        const int asked = opened.core.requests.size();
        for (Qt::Key more : {Qt::Key(key), Qt::Key_Up, Qt::Key_PageUp, Qt::Key_Home}) {
            QTest::keyClick(board, more);
            QTest::qWait(50);
        }
        QCOMPARE(opened.core.requests.size(), asked);
        QCOMPARE(markedId(opened.window), opened.chat.first());

        const QStringList down = walk(opened.window, Qt::Key_End, opened.chat.last(), 200);
        QCOMPARE(down.last(), opened.chat.last());
        QVERIFY2(boardFault(opened.window, opened.chat).isEmpty(),
                 qPrintable(boardFault(opened.window, opened.chat)));
    }
};

QTEST_MAIN(TestChatKeyPages)
#include "tst_chatkeypages.moc"
