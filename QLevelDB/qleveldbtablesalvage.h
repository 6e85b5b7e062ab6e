#ifndef QLEVELDBTABLESALVAGE_H
#define QLEVELDBTABLESALVAGE_H

#include <QByteArray>
#include <QList>
#include <QString>

namespace leveldb {
class FilterPolicy;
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

    // The user keys a table's damaged data blocks may have held, each block
    // from the key its index names for the block before to the one it names
    // for the block itself (both included), and the block's Bloom filter
    // where the table has one that checks; empty for a table whose blocks
    // all check, or whose index cannot be read. *newest is the newest
    // sequence of its readable records (0 for none).
    struct Range
    {
        QByteArray first;
        QByteArray last;
        bool fromStart = false;
        bool filtered = false;
        QByteArray filter;
    };
    static QList<Range> lostRanges(const QByteArray& table, const leveldb::FilterPolicy* policy,
                                   quint64* newest);

    // A repair drops a damaged data block, and an older table's version of a
    // key the block held would then read as the key's value. So before the
    // repair, every intact table is written again without its versions of
    // the keys in a damaged table's lost ranges that are not newer than the
    // damaged table (the last sequence the manifest gave when the table was
    // added bounds it): such a key reads as absent, never older; a key the
    // damaged block's filter says it never held stays. The table keeps
    // its file number (the order in which tables are searched). How many
    // versions were left out; -1 (and *error) when a table could not be
    // written again.
    static int dropShadowedVersions(const QString& directory, const leveldb::Options& options,
                                    QString* error);
};

#endif // QLEVELDBTABLESALVAGE_H
