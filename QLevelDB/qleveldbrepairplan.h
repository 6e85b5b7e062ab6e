#ifndef QLEVELDBREPAIRPLAN_H
#define QLEVELDBREPAIRPLAN_H

#include "qleveldbtablescan.h"

#include <QHash>
#include <QList>
#include <QString>

namespace leveldb {
class FilterPolicy;
} // namespace leveldb

// Which records of a closed database's tables a repair leaves out, so that
// after it no key reads older than it was written. LevelDB's repair drops a
// damaged block and puts every table on the first level, where a lookup takes
// the version of the table with the highest number: a version older than
// another (one the lost block held, or one a newer table holds) would then
// read as the key's value. So of each key only its newest version stays, a
// lost one counting: a key whose newest version was in a lost block reads as
// absent, never older. Where a lost block's keys cannot be known, every
// version its range and filter allow that is not newer than its table (the
// last sequence the manifest gave when the table was added) is left out too,
// and told.
class QLevelDBRepairPlan
{
public:
    // Reads the manifest CURRENT names in directory, where it can be read.
    QLevelDBRepairPlan(const QString& directory, const leveldb::FilterPolicy* policy);

    // Each table's contents, all of them before any records are asked for.
    void add(quint64 number, const QLevelDBTableScan::Contents& contents);
    // The records of the table to keep, in their order.
    QList<QLevelDBTableFormat::Entry> kept(quint64 number) const;

    // In words, what the repair could not know exactly (empty when it knew
    // every key a lost block held).
    QString note() const;

private:
    // What the manifest says of a table it adds: a sequence no record of
    // the table passes, its level and its first and last user keys.
    struct TableBounds
    {
        quint64 level = 0;
        quint64 newest = 0;
        QByteArray first;
        QByteArray last;
    };
    static QHash<quint64, TableBounds> readManifest(const QString& manifest);

    // A lost block whose keys are not known, and its table's bound.
    struct Unknown
    {
        quint64 number = 0;
        QLevelDBTableScan::LostBlock block;
        quint64 newest = 0;
    };
    bool mayHaveHeld(const Unknown& unknown, const QByteArray& userKey) const;

    const leveldb::FilterPolicy* policy;
    QHash<quint64, TableBounds> bounds;
    QHash<quint64, QLevelDBTableScan::Contents> tables;
    // The newest sequence of each user key, in readable records and lost
    // blocks whose keys are known.
    QHash<QByteArray, quint64> newest;
    QList<Unknown> unknown;
    // Tables whose footer is damaged and that the manifest does not name.
    int unbounded = 0;
    mutable int leftOutForUnknown = 0;
};

#endif // QLEVELDBREPAIRPLAN_H
