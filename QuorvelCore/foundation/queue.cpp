#include "foundation/queue.h"

#include <QPointer>

Queue::Queue(QObject* parent) : QObject(parent)
{
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, this, &Queue::timeout);
}

Queue::~Queue()
{
    delete current;
    qDeleteAll(items);
}

void Queue::setTimeout(int milliseconds)
{
    timeoutMs = qMax(0, milliseconds);
    if (timeoutMs == 0)
        timer.stop();
}

void Queue::enqueue(Queueable* item)
{
    // The queue owns its jobs: a job it holds already is not taken twice, or
    // finishing it would delete it twice.
    if (!item || item == current || items.contains(item))
        return;
    items.append(item);
    if (!current)
        startNext();
}

void Queue::currentItemTaskFinished()
{
    if (!current)
        return;
    timer.stop();
    delete current;
    current = nullptr;
    startNext();
}

void Queue::timeout()
{
    if (current)
        emit currentItemTimedOut();
}

void Queue::startNext()
{
    // A job may be finished by the very slot that is handed it: the loop below
    // then hands out the next one, instead of one nested call per job.
    if (handingOut)
        return;
    const QPointer<Queue> alive(this);
    handingOut = true;
    while (!current && !items.isEmpty()) {
        current = items.takeFirst();
        if (timeoutMs > 0)
            timer.start(timeoutMs);
        emit nextItem(current);
        // A slot that deleted the queue leaves nothing to hand out.
        if (!alive)
            return;
    }
    handingOut = false;
}
