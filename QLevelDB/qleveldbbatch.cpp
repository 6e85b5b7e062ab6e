#include "qleveldbbatch.h"

#include <leveldb/write_batch.h>

namespace {
// A WriteBatch with no operation: its header only.
const size_t kEmptyBatchSize = 12;
// The largest batch whose buffer is kept for the next batch.
const size_t kKeptBatchBytes = 64 * 1024;

// A piece of work under way on this thread, inside the one under way when
// it began.
struct Watched
{
    QLevelDB::WriteOutcome outcome;
    Watched* outer = nullptr;
};
thread_local Watched* innermost = nullptr;
} // namespace

QLevelDBBatch::QLevelDBBatch() = default;
QLevelDBBatch::~QLevelDBBatch() = default;

void QLevelDBBatch::begin()
{
    if (m_pending)
        return;
    // The last batch's buffer is used again: a store that writes each
    // message in a batch of its own does not allocate it every time.
    m_pending = m_spare ? std::move(m_spare) : std::make_unique<leveldb::WriteBatch>();
}

leveldb::WriteBatch* QLevelDBBatch::target(leveldb::WriteBatch* single) const
{
    return m_pending ? m_pending.get() : single;
}

leveldb::WriteBatch* QLevelDBBatch::pending() const
{
    if (!m_pending || m_pending->ApproximateSize() <= kEmptyBatchSize)
        return nullptr;
    return m_pending.get();
}

void QLevelDBBatch::written(bool ok)
{
    // A large batch's buffer is let go rather than kept for the next one.
    if (m_pending->ApproximateSize() > kKeptBatchBytes)
        m_pending = std::make_unique<leveldb::WriteBatch>();
    else
        m_pending->Clear();
    if (!ok)
        m_failed = true;
}

bool QLevelDBBatch::end()
{
    const bool ok = !m_failed;
    if (m_pending) {
        m_pending->Clear();
        m_spare = std::move(m_pending);
    }
    m_failed = false;
    return ok;
}

void QLevelDBBatch::noteFailure(const QString& filename, bool notOpen, const QString& reason)
{
    for (Watched* watched = innermost; watched; watched = watched->outer) {
        watched->outcome.written = false;
        watched->outcome.failure = {filename, notOpen, reason};
    }
}

QLevelDB::WriteOutcome QLevelDBBatch::outcomeOf(const std::function<void()>& work)
{
    Watched watched;
    watched.outer = innermost;
    innermost = &watched;
    // Back to the outer piece of work however work ends.
    struct Restore
    {
        Watched* outer;
        ~Restore() { innermost = outer; }
    } restore{watched.outer};
    work();
    return watched.outcome;
}
