#ifndef OPENEDCHAT_H
#define OPENEDCHAT_H

// A styled chat window over a stored history that the core's stand-in pages,
// opened as a person opens it: the fixture of the history and flood tests.
#include "chat/chatmessagewidget.h"
#include "chat/chatwindow.h"
#include "chatfixtures.h"
#include "chatviewfixture.h"
#include "shell/stylesheetloader.h"
#include "widgets/customscrollarea.h"

#include <QEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWidget>

// A window in a host of a phone's size, styled as the program is.
inline ChatWindow* openStyledWindow(QWidget* host)
{
    loadStyleSheet(host);
    host->resize(420, 500);
    return openWindow(host);
}

// A styled window of the peer's chat over stored messages, with the core's
// history stand-in, opened and shown until it has sent its first seen.
struct OpenedChat
{
    explicit OpenedChat(int stored) : OpenedChat(makeHistory(peer, stored, me, peer)) {}
    // Over these stored messages, oldest first.
    explicit OpenedChat(const QList<Message>& stored)
        : window(openStyledWindow(&host)), history(stored), core(window, history),
          commands(window, &ChatWindow::command), bar(window->scrollArea()->verticalScrollBar())
    {
        for (const Message& m : history)
            chat << m.getMessageId();
    }
    bool open()
    {
        showActive(&host);
        window->showChatWindow();
        return runUntil([&] { return commandsOf(commands).count(CMD_SendSeen) == 1; });
    }
    // Text messages from the peer, "<prefix><i>" with the body "<prefix> <i>"
    // at time(i), reaching the window one after another in one turn.
    template <typename Time>
    QList<Message> deliver(const QString& prefix, int count, int digits, Time time)
    {
        QList<Message> sent;
        for (int i = 0; i < count; ++i) {
            const Message m =
                textMessage(prefix + QStringLiteral("%1").arg(i, digits, 10, QLatin1Char('0')),
                            peer, prefix + QStringLiteral(" %1").arg(i), time(i));
            sent << m;
            chat << m.getMessageId();
            core.deliver(m);
        }
        return sent;
    }

    QWidget host;
    ChatWindow* window;
    const QList<Message> history;
    QStringList chat;
    HistoryStub core;
    QSignalSpy commands;
    QScrollBar* const bar;
};

// Scrolls to the top of the board and waits for an older page there.
inline bool showOlderPage(ChatWindow* window)
{
    QScrollBar* bar = window->scrollArea()->verticalScrollBar();
    const QString top = window->boardMessageIds().first();
    bar->setValue(qMin(1, bar->maximum()));
    bar->setValue(0);
    return runUntil([&] { return window->boardMessageIds().first() != top; });
}

// Counts the bubbles shown on a day while it watches the application (each
// bubble is shown once, as it goes onto its day, seen or not).
class BubbleCounter : public QObject
{
public:
    int bubbles = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ShowToParent && qobject_cast<ChatMessageWidget*>(watched))
            ++bubbles;
        return false;
    }
};

// The board's bubbles fill the view, which is at the chat's newest message.
inline bool fillsTheViewAtTheNewest(const OpenedChat& opened)
{
    const QStringList ids = opened.window->boardMessageIds();
    int height = 0;
    for (const QString& id : ids)
        height += opened.window->bubble(id)->height();
    return height >= opened.window->scrollArea()->viewport()->height() &&
           opened.bar->value() == opened.bar->maximum() && !ids.isEmpty() &&
           ids.last() == opened.chat.last();
}

// Shows older pages up to the chat's oldest message: the first fault of the
// board on the way, empty when there is none.
inline QString pageUpToTheOldest(const OpenedChat& opened)
{
    while (opened.window->boardMessageIds().first() != opened.chat.first()) {
        if (!showOlderPage(opened.window))
            return QStringLiteral("no page came before ") +
                   opened.window->boardMessageIds().first();
        const QString fault = boardFault(opened.window, opened.chat);
        if (!fault.isEmpty())
            return fault;
    }
    return QString();
}

#endif // OPENEDCHAT_H
