#ifndef QLEVELDBTABLESCAN_H
#define QLEVELDBTABLESCAN_H

#include "qleveldbtableformat.h"

#include <QByteArray>
#include <QList>

namespace leveldb {
class FilterPolicy;
} // namespace leveldb

// What a table file holds, read block by block without LevelDB: the records
// of every data block whose checksum holds, and for each one that does not,
// what can be known of the keys it held. Where each block lies is read from
// the index block; where the index is damaged, from its entries as they
// stand and the gaps between the blocks that check.
class QLevelDBTableScan
{
public:
    // A data block (or a run of them) whose checksum does not hold.
    struct LostBlock
    {
        // Its keys are known: one damaged byte explains the failed checksum,
        // and the block mended decodes whole, in order, within its
        // neighbours' keys and its filter. keys are its internal keys.
        bool exact = false;
        QList<QByteArray> keys;
        // Otherwise the user keys it may have held: from first to last (both
        // included; without a bound where fromStart or toEnd) ...
        QByteArray first;
        bool fromStart = true;
        QByteArray last;
        bool toEnd = true;
        // ... that one of its filters may match, where the table has filters
        // that check (a run of blocks may have several).
        bool filtered = false;
        QList<QByteArray> filters;
        // How many of the table's readable records come before it.
        int position = 0;
    };
    struct Contents
    {
        // The records of the blocks that check, in the table's order.
        QList<QLevelDBTableFormat::Entry> records;
        QList<LostBlock> lost;
        // The index block does not check (mended or read as it stands).
        bool indexDamaged = false;
        // The footer is damaged: nothing could be read.
        bool unreadable = false;
        bool damaged() const { return unreadable || indexDamaged || !lost.isEmpty(); }
    };

    static Contents read(const QByteArray& table, const leveldb::FilterPolicy* policy);
};

#endif // QLEVELDBTABLESCAN_H
