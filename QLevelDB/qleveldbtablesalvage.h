#ifndef QLEVELDBTABLESALVAGE_H
#define QLEVELDBTABLESALVAGE_H

#include <QByteArray>
#include <QList>
#include <QString>

namespace leveldb {
struct Options;
} // namespace leveldb

// The records of a table file whose index block (or the block that names
// it) is damaged, read from its data blocks without the index. LevelDB's
// repair drops such a table whole although its data blocks are intact; here
// every data block whose own checksum holds gives up its records: where each
// block lies is read from the damaged index's entries, or follows from the
// block before, and a block is taken only where its stored checksum holds
// for exactly those bytes.
class QLevelDBTableSalvage
{
public:
    struct Record
    {
        // LevelDB's internal key: the key, then its sequence and kind.
        QByteArray key;
        QByteArray value;
    };
    struct Contents
    {
        QList<Record> records;
        // Data blocks whose checksums do not hold, or that cannot be found.
        int lostBlocks = 0;
        // The file's footer is damaged: nothing could be read.
        bool unreadable = false;
    };

    // The records of the table file's data blocks, read without its index.
    static Contents read(const QByteArray& table);

    // Tables of the closed database that LevelDB cannot open: each one's
    // records go into a new log, which the repair turns into a table, and
    // the table is removed (the repair's copy keeps it). How many tables
    // were salvaged; -1 (and *error) when a log could not be written.
    static int salvageTables(const QString& directory, const leveldb::Options& options,
                             QString* error);
};

#endif // QLEVELDBTABLESALVAGE_H
