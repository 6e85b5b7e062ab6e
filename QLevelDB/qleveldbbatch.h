#ifndef QLEVELDBBATCH_H
#define QLEVELDBBATCH_H

#include "qleveldb.h"

#include <QString>

#include <memory>

namespace leveldb {
class WriteBatch;
} // namespace leveldb

// The writes of a database that reach the disk together (between
// beginBatch() and commitBatch()), and the outcomes of the pieces of work
// under way on each thread, by which a caller learns whether everything it
// wrote landed.
class QLevelDBBatch
{
public:
    QLevelDBBatch();
    ~QLevelDBBatch();

    bool active() const { return m_pending != nullptr; }
    void begin();
    // The pending batch while batching, otherwise the single write given.
    leveldb::WriteBatch* target(leveldb::WriteBatch* single) const;
    // The pending writes, null when there are none.
    leveldb::WriteBatch* pending() const;
    // The pending writes were written (or failed): the batch starts empty.
    void written(bool ok);
    // Ends the batch; false when any of its writes failed.
    bool end();
    void setFailed() { m_failed = true; }

    // A write of the calling thread failed: every piece of work under way
    // on it learns so.
    static void noteFailure(const QString& filename, bool notOpen, const QString& reason);
    static QLevelDB::WriteOutcome outcomeOf(const std::function<void()>& work);

private:
    std::unique_ptr<leveldb::WriteBatch> m_pending;
    // An emptied batch kept for the next begin().
    std::unique_ptr<leveldb::WriteBatch> m_spare;
    bool m_failed = false;
};

#endif // QLEVELDBBATCH_H
