#ifndef QLEVELDBTABLESALVAGE_H
#define QLEVELDBTABLESALVAGE_H

#include <QString>

namespace leveldb {
struct Options;
} // namespace leveldb

// The tables of a closed database made ready for LevelDB's repair, which
// drops a table whose index block is damaged although its data blocks are
// intact, and after which a key whose newest version it dropped (or that a
// table with a lower number holds) may read as an older version. Each table
// is read block by block (QLevelDBTableScan); one that is damaged, or holds
// versions the repair plan leaves out (QLevelDBRepairPlan), is written again
// in place with its records to keep and synced: it keeps its file number, and
// the repair then finds it whole.
class QLevelDBTableSalvage
{
public:
    // How many tables were written again or removed; -1 (and *error) when a
    // table could not be read or written. *note says what could not be known
    // exactly (empty when nothing).
    static int salvage(const QString& directory, const leveldb::Options& options, QString* error,
                       QString* note);
};

#endif // QLEVELDBTABLESALVAGE_H
