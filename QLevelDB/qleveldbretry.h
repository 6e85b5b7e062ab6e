#ifndef QLEVELDBRETRY_H
#define QLEVELDBRETRY_H

#include <QtGlobal>

#include <functional>
#include <memory>

class QTimer;

// Tries something again after 1, 2, 4 ... seconds, at most 30 seconds
// apart, on a timer of the thread that schedules it (a thread without an
// event loop tries when its owner asks).
class QLevelDBRetry
{
public:
    explicit QLevelDBRetry(std::function<void()> attempt);
    ~QLevelDBRetry();

    // Schedules the next try, each further away than the last.
    void schedule();
    // No more tries; the next schedule() starts from the shortest wait.
    void stop();
    bool active() const { return m_active; }

private:
    std::function<void()> m_attempt;
    std::unique_ptr<QTimer> m_timer;
    int m_tries = 0;
    bool m_active = false;
};

#endif // QLEVELDBRETRY_H
