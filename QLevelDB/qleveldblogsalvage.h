#ifndef QLEVELDBLOGSALVAGE_H
#define QLEVELDBLOGSALVAGE_H

#include <QByteArray>
#include <QList>
#include <QString>

// The logs of a closed database made ready for LevelDB's repair, which reads
// a log without checking its records. A record whose checksum fails is
// dropped; dropped alone, the versions its keys had before it (in a table or
// an earlier record) would read as their values after the repair: a removal
// lost brings the removed record back, a change lost reads as the value
// before it. A record is one write batch: its first sequence, its count and
// its operations. Where one damaged byte explains the failure and the mended
// record decodes exactly as LevelDB writes a batch, its keys and sequences
// are known, and the record is replaced by one that removes each of its keys
// at the sequence the lost operation had: every older version stays hidden
// behind it wherever it is kept, a newer one still reads, and the key reads
// as absent, never older. The mended bytes are not taken as the values: a
// checksum tells only that they could be. Records whose keys cannot be known
// are told.
class QLevelDBLogSalvage
{
public:
    // A write batch's first sequence and its keys in order; false when the
    // bytes are not exactly a batch as LevelDB writes one.
    static bool batchKeys(const QByteArray& batch, quint64* sequence, QList<QByteArray>* keys);
    // A batch that removes each key, the first at sequence and each next one
    // at the sequence after.
    static QByteArray removals(quint64 sequence, const QList<QByteArray>& keys);

    // Salvages every log of directory; false (and *error) when one cannot be
    // read or written. *note says what could not be known (empty when
    // nothing).
    static bool salvage(const QString& directory, QString* error, QString* note);
};

#endif // QLEVELDBLOGSALVAGE_H
