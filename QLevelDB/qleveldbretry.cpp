#include "qleveldbretry.h"

#include <QTimer>

#include <algorithm>

namespace {
const int kFirstRetryMs = 1000;
const int kLongestRetryMs = 30000;
} // namespace

QLevelDBRetry::QLevelDBRetry(std::function<void()> attempt) : m_attempt(std::move(attempt)) {}

QLevelDBRetry::~QLevelDBRetry() = default;

void QLevelDBRetry::schedule()
{
    m_active = true;
    const int wait = std::min(kFirstRetryMs << std::min(m_tries, 5), kLongestRetryMs);
    ++m_tries;
    if (!m_timer) {
        // Lives on the thread that schedules it, so the try runs there.
        m_timer = std::make_unique<QTimer>();
        m_timer->setSingleShot(true);
        QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(), [this] { m_attempt(); });
    }
    m_timer->start(wait);
}

void QLevelDBRetry::stop()
{
    m_active = false;
    m_tries = 0;
    if (m_timer)
        m_timer->stop();
}
