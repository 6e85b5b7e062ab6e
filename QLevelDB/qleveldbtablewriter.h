#ifndef QLEVELDBTABLEWRITER_H
#define QLEVELDBTABLEWRITER_H

#include "qleveldbtableformat.h"

#include <QByteArray>
#include <QList>

// A table file of LevelDB's form holding the given records (LevelDB's
// internal keys in their order), without compression or filter: what a
// repair writes in place of a table it left records out of.
class QLevelDBTableWriter
{
public:
    static QByteArray table(const QList<QLevelDBTableFormat::Entry>& records);
};

#endif // QLEVELDBTABLEWRITER_H
