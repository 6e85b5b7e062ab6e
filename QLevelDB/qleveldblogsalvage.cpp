#include "qleveldblogsalvage.h"

#include "qleveldblogfile.h"
#include "qleveldbtableformat.h"

#include <QDir>

namespace {

using Format = QLevelDBTableFormat;

const int kBatchHeader = 12;
const char kDeletion = 0;
const char kValue = 1;

bool slice(const char** p, const char* end, QByteArray* out)
{
    quint64 length = 0;
    if (!Format::varint(p, end, &length) || length > quint64(end - *p))
        return false;
    if (out)
        *out = QByteArray(*p, int(length));
    *p += length;
    return true;
}

} // namespace

bool QLevelDBLogSalvage::batchKeys(const QByteArray& batch, quint64* sequence,
                                   QList<QByteArray>* keys)
{
    if (batch.size() < kBatchHeader)
        return false;
    const char* p = batch.constData();
    const char* end = p + batch.size();
    quint64 first = 0;
    for (int i = 7; i >= 0; --i)
        first = (first << 8) | uchar(p[i]);
    const quint32 count = Format::fixed32(p + 8);
    p += kBatchHeader;
    QList<QByteArray> found;
    while (p < end) {
        const char tag = *p++;
        QByteArray key;
        if ((tag != kValue && tag != kDeletion) || !slice(&p, end, &key) ||
            (tag == kValue && !slice(&p, end, nullptr)))
            return false;
        found.append(key);
    }
    // Every byte taken by exactly the operations it counts; the batch
    // written from its first sequence on.
    if (count == 0 || quint32(found.size()) != count || first == 0 || first + count < first ||
        (first + count) >> 56)
        return false;
    *sequence = first;
    *keys = found;
    return true;
}

QByteArray QLevelDBLogSalvage::removals(quint64 sequence, const QList<QByteArray>& keys)
{
    QByteArray batch;
    Format::appendFixed(&batch, sequence, 8);
    Format::appendFixed(&batch, quint64(keys.size()), 4);
    for (const QByteArray& key : keys) {
        batch.append(kDeletion);
        Format::appendVarint(&batch, quint64(key.size()));
        batch.append(key);
    }
    return batch;
}

bool QLevelDBLogSalvage::salvage(const QString& directory, QString* error, QString* note)
{
    const QStringList logs = QDir(directory).entryList({QStringLiteral("*.log")}, QDir::Files);
    int unknown = 0;
    int removed = 0;
    for (const QString& name : logs) {
        const QString path = directory + QLatin1Char('/') + name;
        QLevelDBLogFile::Contents contents;
        if (!QLevelDBLogFile::read(path, &contents, error))
            return false;
        if (!contents.damaged && !contents.torn)
            continue;
        unknown += contents.unmended;
        // The records whose checksums hold go into the repaired store, and
        // in the place of each lost one whose keys are known, their removal.
        QList<QByteArray> records;
        int next = 0;
        for (const QLevelDBLogFile::Contents::Mended& lost : qAsConst(contents.mended)) {
            while (next < lost.at)
                records.append(contents.records.at(next++));
            quint64 sequence = 0;
            QList<QByteArray> keys;
            if (!batchKeys(lost.record, &sequence, &keys)) {
                ++unknown;
                continue;
            }
            records.append(removals(sequence, keys));
            removed += keys.size();
        }
        while (next < contents.records.size())
            records.append(contents.records.at(next++));
        if (!QLevelDBLogFile::write(path, records, error))
            return false;
    }
    QStringList said;
    if (removed > 0)
        said.append(QStringLiteral("%1 record(s) written in damaged log records were lost and "
                                   "read as absent")
                        .arg(removed));
    if (unknown > 0)
        said.append(QStringLiteral("the keys of %1 damaged log record(s) could not be read: a "
                                   "key they wrote may read as an older value")
                        .arg(unknown));
    *note = said.join(QStringLiteral("; "));
    return true;
}
