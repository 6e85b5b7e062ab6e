#ifndef CHATVIEWFIXTURE_H
#define CHATVIEWFIXTURE_H

// The chat window tests' shared pieces: the user and the peer, messages and
// moments, windows opened in a host as a chat-list row opens them, screenshots,
// typing, and what a long chat's board must always be.

#include "chat/chatmessagecontainer.h"
#include "chat/chatmessagewidget.h"
#include "chat/chatwindow.h"
#include "model/globalconstants.h"
#include "shell/chatprofilepanels.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <functional>

// The user's send key, as the settings screen writes it back.
inline void useSendKey(MainSettings::SendKey key)
{
    MainSettings settings = GlobalConstants::getMainSettings();
    settings.setSendKey(key);
    GlobalConstants::setMainSettings(settings);
}
inline const QString me = QStringLiteral("me");
inline const QString peer = QStringLiteral("982100000001");

inline Message textMessage(const QString& id, const QString& sender, const QString& body,
                           qint64 time,
                           MessageBase::MsgMajorType kind = MessageBase::MsgMajorType_SimpleChat)
{
    Message m(kind, sender, peer, body);
    m.setMessageId(id);
    m.setSendTimeInGMT(time);
    return m;
}

inline qint64 at(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2024, 3, day), QTime(hour, minute)).toMSecsSinceEpoch();
}

// The commands a widget emitted, in order.
inline QList<int> commandsOf(const QSignalSpy& spy)
{
    QList<int> list;
    for (const QList<QVariant>& call : spy)
        list << call.at(0).toInt();
    return list;
}

inline QVariant lastPayload(const QSignalSpy& spy, Command command)
{
    for (int i = spy.size() - 1; i >= 0; --i) {
        if (spy.at(i).at(0).toInt() == command)
            return spy.at(i).at(1);
    }
    return QVariant();
}

inline ChatWindow* openWindow(QWidget* host, const QString& chatId = peer)
{
    // Profile panels as the program makes them.
    ChatProfilePanels::install();
    auto* window = new ChatWindow;
    window->setParent(host);
    window->setChatId(chatId);
    window->setChatType(MessageBase::MsgMajorType_SimpleChat);
    window->setGeometry(host->rect());
    return window;
}

// The host shown as the window the user works in.
inline void showActive(QWidget* host)
{
    host->show();
    host->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(host));
}

// A one-to-one chat's window shown in host, as when its row is opened.
inline ChatWindow* openShownWindow(QWidget* host)
{
    host->resize(500, 600);
    ChatWindow* window = openWindow(host);
    showActive(host);
    window->showChatWindow();
    return window;
}

inline Message channelPost()
{
    Message post = textMessage("p", QStringLiteral("author"), "post", at(20, 9),
                               MessageBase::MsgMajorType_ChannelChat);
    post.setChatId(QStringLiteral("news"));
    return post;
}

// The window of the channel "News" in host, not shown yet.
inline ChatWindow* openChannelWindow(QWidget* host)
{
    ChatWindow* window = openWindow(host, QStringLiteral("news"));
    ChannelInfo channel;
    channel.setId(QStringLiteral("news"));
    channel.setName(QStringLiteral("News"));
    window->setChannelProfile(channel);
    return window;
}

// The window of the channel "News" shown in host, with one post on its board.
inline ChatWindow* openChannelWithPost(QWidget* host, const Message& post)
{
    ChatWindow* window = openChannelWindow(host);
    host->show();
    window->showChatWindow();
    window->appendMessage(post);
    return window;
}

inline void saveShot(QWidget* widget, const QString& name)
{
    const QString dir = QStringLiteral(QUORVEL_BINARY_DIR "/screenshots");
    QDir().mkpath(dir);
    widget->grab().save(dir + QLatin1Char('/') + name);
}

inline void typeText(QWidget* input, const QString& text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::KeyAction::Click, input, Qt::Key_unknown, c, Qt::NoModifier);
}

// Runs the event loop, deleting what was left for deletion, until done()
// holds or the time is up; returns done().
inline bool runUntil(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return done();
}

// What a long chat's board must always be: at most its limit of bubbles
// alive, an unbroken stretch of the chat in order, and each day's bubbles in
// that day's container, the days in date order. Empty when it is so.
inline QString boardFault(ChatWindow* window, const QStringList& chat)
{
    const QStringList ids = window->boardMessageIds();
    const int alive = window->findChildren<ChatMessageWidget*>().size();
    if (alive > ChatWindow::boardLimit)
        return QStringLiteral("%1 bubbles alive").arg(alive);
    if (ids.isEmpty())
        return QStringLiteral("empty board");
    const int first = chat.indexOf(ids.first());
    if (first < 0 || chat.mid(first, ids.size()) != ids)
        return QStringLiteral("broken stretch from %1 to %2").arg(ids.first(), ids.last());
    QDate previous;
    for (ChatMessageContainer* day : window->containers()) {
        if (previous.isValid() && day->getDate() <= previous)
            return QStringLiteral("days out of order");
        previous = day->getDate();
        for (ChatMessageWidget* bubble : day->bubbleWidgets()) {
            if (QDateTime::fromMSecsSinceEpoch(bubble->getSendTime()).date() != day->getDate())
                return QStringLiteral("%1 in the wrong day").arg(bubble->getMessageId());
        }
    }
    return QString();
}

// Counts the moves of the widgets it watches.
class MoveCounter : public QObject
{
public:
    int moves = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Move)
            ++moves;
        return false;
    }
};

// Counts the bubbles polished while it watches the application, and the
// polishes.
class PolishCounter : public QObject
{
public:
    QSet<QObject*> bubbles;
    int polishes = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Polish && qobject_cast<ChatMessageWidget*>(watched)) {
            bubbles.insert(watched);
            ++polishes;
        }
        return false;
    }
};

#endif // CHATVIEWFIXTURE_H
