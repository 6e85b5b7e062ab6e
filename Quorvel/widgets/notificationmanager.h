#ifndef NOTIFICATIONMANAGER_H
#define NOTIFICATIONMANAGER_H

#include <QElapsedTimer>
#include <QList>
#include <QWidget>

#include <functional>

class NotificationWidget;
class QGraphicsOpacityEffect;

// An in-window strip at the top of its parent that slides in, shows queued
// notifications one a second and slides out after the last. The queue stays
// current: notices of one conversation wait as one ("3 new messages from
// ..."), one that waited too long is dropped when its turn comes, and at most
// kMaxQueued conversations wait at a time (the oldest give way).
class NotificationManager : public QWidget
{
    Q_OBJECT
public:
    enum State
    {
        Idle = 0,
        Entering = 1,
        Showing = 2,
        Leaving = 3
    };

    struct Item
    {
        QString title;
        QString text;
        QString avatarUrl;
        QString avatarId;
        int avatarKind = 1;
        // How many notices of the conversation this one stands for.
        int count = 1;
        // When the newest of them arrived, on the strip's own clock.
        qint64 arrived = 0;
        // Whether later notices joined it: its text then says how many.
        bool joined = false;
    };

    static constexpr int kMaxQueued = 20;
    static constexpr int kDefaultMaxAge = 5000;

    explicit NotificationManager(QWidget* parent);

    // Queues a notification and starts the strip when it is idle.
    void addNotification(const Item& item);
    int getState() const { return state; }
    int queued() const { return queue.size(); }
    // How long (ms) a notice may wait for its turn before it is dropped.
    void setMaxAge(int milliseconds) { maxAge = milliseconds; }
    NotificationWidget* widget() const { return notification; }
    // Where in its window the strip comes down to: below what must stay in
    // sight (the top bar, an open chat's title); the window's top if unset.
    void setTopEdge(std::function<int()> edge) { topEdge = std::move(edge); }

public slots:
    void showNotification();
    void enterAnimationFinished();
    void exitAnimationFinished();

private:
    QRect shownGeometry() const;
    QRect hiddenGeometry() const;
    void startEnter();
    void startExit();

    QList<Item> queue;
    QElapsedTimer clock;
    int maxAge = kDefaultMaxAge;
    std::function<int()> topEdge;
    int state = Idle;
    QGraphicsOpacityEffect* effect;
    NotificationWidget* notification;
};

#endif // NOTIFICATIONMANAGER_H
