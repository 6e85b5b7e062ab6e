#ifndef QLEVELDBTABLEWRITER_H
#define QLEVELDBTABLEWRITER_H

#include "qleveldbtableformat.h"

#include <QByteArray>
#include <QList>

namespace leveldb {
class FilterPolicy;
} // namespace leveldb

// A table file of LevelDB's form holding the given records (LevelDB's
// internal keys in their order), without compression, with the filters of
// the policy where one is given (so that looking up an absent key stays
// cheap): what a repair writes in place of a table it left records out of.
class QLevelDBTableWriter
{
public:
    static QByteArray table(const QList<QLevelDBTableFormat::Entry>& records,
                            const leveldb::FilterPolicy* policy);
};

#endif // QLEVELDBTABLEWRITER_H
