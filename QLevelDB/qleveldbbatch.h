#ifndef QLEVELDBBATCH_H
#define QLEVELDBBATCH_H

#include "qleveldb.h"

#include <QString>

#include <memory>

namespace leveldb {
class WriteBatch;
} // namespace leveldb

// The writes of a database that reach the disk together (between
// beginBatch() and commitBatch()), and the tally of failed writes of each
// thread, by which a caller learns whether everything it wrote landed.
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

    // Counts a failed write of the calling thread.
    static void countFailure(const QString& filename, bool notOpen, const QString& reason);
    static quint64 failures();
    static QLevelDB::WriteFailure lastFailure();

private:
    std::unique_ptr<leveldb::WriteBatch> m_pending;
    // An emptied batch kept for the next begin().
    std::unique_ptr<leveldb::WriteBatch> m_spare;
    bool m_failed = false;
};

#endif // QLEVELDBBATCH_H
