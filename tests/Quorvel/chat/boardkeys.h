#ifndef BOARDKEYS_H
#define BOARDKEYS_H

// Going through a chat's board as a person does: long chats to go through,
// the marked bubble, keys pressed until the mark stops, the wheel turned as
// the system turns it, the board reached by Tab.
#include "chat/chathistory.h"
#include "chat/chatmessagewidget.h"
#include "chat/chatwindow.h"
#include "chat/customtextedit.h"
#include "chatfixtures.h"
#include "chatviewfixture.h"
#include "foundation/backoffclock.h"
#include "openedchat.h"
#include "widgets/customscrollarea.h"
#include "widgets/rowkeys.h"

#include <QApplication>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>
#include <QtTest>
#include <algorithm>

// count messages alternating between the user and the peer, one a minute,
// perDay to a day, each of lines lines.
inline QList<Message> chatOf(int count, int lines, int perDay,
                             MessageBase::MsgMajorType kind = MessageBase::MsgMajorType_SimpleChat)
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
                qint64(i % perDay) * 60000,
            kind);
        m.setState(MessageBase::MsgState_Delivered);
        list << m;
    }
    return list;
}

inline QString markedId(ChatWindow* window)
{
    RowKeys* keys = window->findChild<RowKeys*>();
    auto* row = keys ? qobject_cast<ChatMessageWidget*>(keys->currentRow()) : nullptr;
    return row ? row->getMessageId() : QString();
}

// What a key (or anything else done to the window) set going is over: the
// pages asked of the core's stand-in have come and gone onto the board, and
// the board has nothing more to do by itself. Runs the event loop at least
// once.
inline bool boardSettled(ChatWindow* window, int ms = 5000)
{
    QCoreApplication::processEvents();
    const bool settled = runUntil(
        [window] {
            const HistoryStub* core = HistoryStub::of(window);
            return (!core || !core->answering()) && window->boardAtRest();
        },
        ms);
    // The bubbles it dropped are gone too.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return settled;
}

// A person's pace since the last message: what came is on the board, and
// the time between two of his messages has passed on the clock the board
// times bursts by, so that the next one is no burst.
inline bool atAPersonsPace(ChatWindow* window)
{
    const bool settled = boardSettled(window);
    BackOffClock::advance(2 * ChatHistory::arrivalPace);
    return settled;
}

// Presses key on the board until the mark stays where it is for a few
// presses in a row (each waiting until the mark moves or what the key set
// going, a page it asked for, is over); returns the messages marked, in
// order, the first one included.
inline QStringList walk(ChatWindow* window, Qt::Key key, const QString& until, int presses)
{
    QWidget* board = window->scrollArea();
    QStringList went{markedId(window)};
    for (int still = 0, i = 0; still < 3 && went.last() != until && i < presses; ++i) {
        QTest::keyClick(board, key);
        QCoreApplication::processEvents();
        runUntil(
            [&] {
                const HistoryStub* core = HistoryStub::of(window);
                return markedId(window) != went.last() ||
                       ((!core || !core->answering()) && window->boardAtRest());
            },
            5000);
        if (markedId(window) != went.last()) {
            went << markedId(window);
            still = 0;
        } else {
            ++still;
        }
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return went;
}

// The window a group of the peer's id: its type and its profile, as the
// group list opens it.
inline void makeGroup(ChatWindow* window)
{
    window->setChatType(MessageBase::MsgMajorType_GroupChat);
    GroupInfo info;
    info.setJid(peer);
    info.setName(QStringLiteral("Team room"));
    info.setMemberCount(2);
    window->setGroupProfile(info);
}

// The window a channel of the peer's id, as the channel list opens it.
inline void makeChannel(ChatWindow* window)
{
    window->setChatType(MessageBase::MsgMajorType_ChannelChat);
    ChannelInfo channel;
    channel.setId(peer);
    channel.setName(QStringLiteral("News"));
    window->setChannelProfile(channel);
}

// One turn of the wheel over target, up for a positive dy: a mouse's notch
// (angle only) or a touchpad's step (pixels too). Handed on as the window
// hands on the system's: up the parents until one takes it.
inline void turnWheel(QWidget* target, int dy, bool touchpad)
{
    const QPoint inside = target->rect().center();
    QWheelEvent turn(inside, target->mapToGlobal(inside), touchpad ? QPoint(0, dy / 4) : QPoint(),
                     QPoint(0, dy), Qt::NoButton, Qt::NoModifier,
                     touchpad ? Qt::ScrollUpdate : Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&turn);
    qApp->notify(target, &turn);
}

// The board reached by Tab from the input, as a person reaches it.
inline bool tabToBoard(ChatWindow* window)
{
    QWidget* board = window->scrollArea();
    window->input()->setFocus(Qt::OtherFocusReason);
    for (int i = 0; i < 20 && QApplication::focusWidget() != board; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    return QApplication::focusWidget() == board;
}

// The chat opened at its newest, the board reached by Tab, and Home pressed
// (a page at a time) until the board no longer holds the chat's newest
// missing messages.
inline bool upFromTheNewest(OpenedChat& opened, int missing)
{
    if (!opened.open() || !runUntil([&] {
            return opened.window->bubble(opened.chat.last()) &&
                   opened.bar->value() == opened.bar->maximum();
        }))
        return false;
    if (!boardSettled(opened.window) || !tabToBoard(opened.window))
        return false;
    QWidget* board = opened.window->scrollArea();
    const int lastKept = opened.chat.size() - 1 - missing;
    const auto lastShown = [&] {
        return opened.chat.indexOf(opened.window->boardMessageIds().last());
    };
    for (int i = 0; i < 200 && lastShown() > lastKept; ++i) {
        const QString top = opened.window->boardMessageIds().first();
        QTest::keyClick(board, Qt::Key_Home);
        QCoreApplication::processEvents();
        runUntil([&] {
            return opened.window->boardMessageIds().first() != top ||
                   (!opened.core.answering() && opened.window->boardAtRest());
        });
    }
    boardSettled(opened.window);
    return lastShown() <= lastKept;
}

// Up by keys from the marked message, the chat's message at from, to the one
// at to: where the keys first did not go message by message, empty when they
// did all the way.
inline QString upMessageByMessage(ChatWindow* window, const QStringList& chat, int from, int to)
{
    const QStringList went = walk(window, Qt::Key_Up, chat.at(to), 2 * (from - to) + 30);
    QStringList expected = chat.mid(to, from - to + 1);
    std::reverse(expected.begin(), expected.end());
    if (went == expected)
        return QString();
    int apart = 0;
    while (apart < went.size() && apart < expected.size() && went.at(apart) == expected.at(apart))
        ++apart;
    return QStringLiteral("after %1 the keys went to %2, not %3 (%4 marked)")
        .arg(went.value(apart - 1), went.mid(apart, 3).join(' '), expected.mid(apart, 3).join(' '))
        .arg(went.size());
}

#endif // BOARDKEYS_H
