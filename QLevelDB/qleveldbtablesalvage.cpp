#include "qleveldbtablesalvage.h"

#include "durablefile.h"
#include "qleveldblogfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>

#include <leveldb/env.h>
#include <leveldb/filter_policy.h>
#include <leveldb/options.h>
#include <leveldb/table.h>

#include <snappy.h>

#include <memory>

namespace {

// LevelDB's table form: blocks each followed by a kind (raw or compressed)
// and a masked CRC32C of the block and its kind; a footer of 48 bytes at the
// end names the block of the other blocks' names and the index block.
const int kTrailerSize = 5;
const int kFooterSize = 48;
const quint64 kTableMagic = 0xdb4775248b80fb57ull;
const char kRawBlock = 0;
const char kSnappyBlock = 1;
// Where a table written again starts its next data block, as LevelDB's own
// block size does.
const int kBlockBytes = 4096;

struct Handle
{
    quint64 offset = 0;
    quint64 size = 0;
};

quint32 fixed32(const char* p)
{
    const auto* u = reinterpret_cast<const uchar*>(p);
    return quint32(u[0]) | (quint32(u[1]) << 8) | (quint32(u[2]) << 16) | (quint32(u[3]) << 24);
}

bool varint(const char** p, const char* end, quint64* value)
{
    quint64 result = 0;
    for (int shift = 0; shift <= 63 && *p < end; shift += 7) {
        const quint64 byte = uchar(**p);
        ++*p;
        result |= (byte & 0x7f) << shift;
        if (!(byte & 0x80)) {
            *value = result;
            return true;
        }
    }
    return false;
}

bool handle(const char** p, const char* end, Handle* out)
{
    return varint(p, end, &out->offset) && varint(p, end, &out->size);
}

void appendFixed(QByteArray* out, quint64 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out->append(char((value >> (8 * i)) & 0xff));
}

void appendVarint(QByteArray* out, quint64 value)
{
    while (value >= 0x80) {
        out->append(char(value | 0x80));
        value >>= 7;
    }
    out->append(char(value));
}

// The block's contents when its stored checksum holds for exactly these
// bytes; false otherwise.
bool checkedBlock(const QByteArray& table, const Handle& at, QByteArray* contents)
{
    const quint64 size = quint64(table.size());
    if (at.offset > size || at.size > size || at.offset + at.size + kTrailerSize > size)
        return false;
    const char* data = table.constData() + at.offset;
    const char kind = data[at.size];
    const quint32 stored = fixed32(data + at.size + 1);
    const quint32 crc =
        QLevelDBLogFile::crc32c(&kind, 1, QLevelDBLogFile::crc32c(data, int(at.size)));
    if (QLevelDBLogFile::mask(crc) != stored)
        return false;
    if (kind == kRawBlock) {
        *contents = QByteArray(data, int(at.size));
        return true;
    }
    if (kind != kSnappyBlock)
        return false;
    std::string plain;
    if (!snappy::Uncompress(data, size_t(at.size), &plain))
        return false;
    *contents = QByteArray(plain.data(), int(plain.size()));
    return true;
}

// The entries of a block, in order; with lenient, as many as decode from
// its start, its restart points not trusted (a damaged index block).
QList<QLevelDBTableSalvage::Record> entries(const QByteArray& block, bool lenient)
{
    QList<QLevelDBTableSalvage::Record> found;
    if (block.size() < 4)
        return found;
    const quint32 restarts = fixed32(block.constData() + block.size() - 4);
    qint64 limit = qint64(block.size()) - 4 * (qint64(restarts) + 1);
    if (limit < 0) {
        if (!lenient)
            return found;
        limit = block.size() - 4;
    }
    const char* p = block.constData();
    const char* end = p + limit;
    QByteArray key;
    while (p < end) {
        quint64 shared = 0;
        quint64 unshared = 0;
        quint64 length = 0;
        if (!varint(&p, end, &shared) || !varint(&p, end, &unshared) || !varint(&p, end, &length) ||
            shared > quint64(key.size()) || unshared > quint64(end - p) ||
            length > quint64(end - p) - unshared)
            break;
        key.truncate(int(shared));
        key.append(p, int(unshared));
        p += unshared;
        found.append({key, QByteArray(p, int(length))});
        p += length;
    }
    return found;
}

// One write batch for one record, with the record's own sequence number.
QByteArray batchOf(const QLevelDBTableSalvage::Record& record)
{
    const int keySize = record.key.size() - 8;
    const char* tag = record.key.constData() + keySize;
    const quint64 packed = quint64(fixed32(tag)) | (quint64(fixed32(tag + 4)) << 32);
    const char kind = char(packed & 0xff);
    QByteArray batch;
    appendFixed(&batch, packed >> 8, 8);
    appendFixed(&batch, 1, 4);
    batch.append(kind);
    appendVarint(&batch, quint64(keySize));
    batch.append(record.key.constData(), keySize);
    if (kind == 1) {
        appendVarint(&batch, quint64(record.value.size()));
        batch.append(record.value);
    }
    return batch;
}

// The number in a LevelDB file's name, 0 for none.
quint64 fileNumber(const QString& name)
{
    bool ok = false;
    const quint64 number = name.section(QLatin1Char('.'), 0, 0).toULongLong(&ok);
    if (ok)
        return number;
    if (name.startsWith(QLatin1String("MANIFEST-")))
        return name.mid(9).toULongLong();
    return 0;
}

// Where the footer names the block of block names and the index block;
// false when the footer is damaged.
bool footerOf(const QByteArray& table, Handle* meta, Handle* index)
{
    if (table.size() < kFooterSize)
        return false;
    const char* footer = table.constData() + table.size() - kFooterSize;
    const quint64 magic = quint64(fixed32(footer + 40)) | (quint64(fixed32(footer + 44)) << 32);
    const char* p = footer;
    return magic == kTableMagic && handle(&p, footer + 40, meta) &&
           handle(&p, footer + 40, index) && index->offset <= quint64(table.size());
}

quint64 sequenceOf(const QByteArray& internalKey)
{
    const char* tag = internalKey.constData() + internalKey.size() - 8;
    return (quint64(fixed32(tag)) | (quint64(fixed32(tag + 4)) << 32)) >> 8;
}

// A block of LevelDB's form, each entry whole and a restart point.
class BlockBuilder
{
public:
    void add(const QByteArray& key, const QByteArray& value)
    {
        restarts.append(quint32(data.size()));
        appendVarint(&data, 0);
        appendVarint(&data, quint64(key.size()));
        appendVarint(&data, quint64(value.size()));
        data.append(key);
        data.append(value);
    }
    int size() const { return data.size(); }
    QByteArray finish() const
    {
        QByteArray out = data;
        const QList<quint32> points = restarts.isEmpty() ? QList<quint32>{0} : restarts;
        for (quint32 point : points)
            appendFixed(&out, point, 4);
        appendFixed(&out, quint64(points.size()), 4);
        return out;
    }

private:
    QByteArray data;
    QList<quint32> restarts;
};

Handle appendBlock(QByteArray* table, const QByteArray& contents)
{
    const Handle at{quint64(table->size()), quint64(contents.size())};
    table->append(contents);
    const char kind = kRawBlock;
    table->append(kind);
    const quint32 crc = QLevelDBLogFile::crc32c(
        &kind, 1, QLevelDBLogFile::crc32c(contents.constData(), contents.size()));
    appendFixed(table, QLevelDBLogFile::mask(crc), 4);
    return at;
}

QByteArray handleBytes(const Handle& at)
{
    QByteArray bytes;
    appendVarint(&bytes, at.offset);
    appendVarint(&bytes, at.size);
    return bytes;
}

// A table of the records (in their order) without compression or filter;
// each index entry names its block by the block's last key.
QByteArray tableOf(const QList<QLevelDBTableSalvage::Record>& records)
{
    QByteArray table;
    BlockBuilder index;
    BlockBuilder block;
    QByteArray last;
    const auto flush = [&] {
        index.add(last, handleBytes(appendBlock(&table, block.finish())));
        block = BlockBuilder();
    };
    for (const QLevelDBTableSalvage::Record& record : records) {
        block.add(record.key, record.value);
        last = record.key;
        if (block.size() >= kBlockBytes)
            flush();
    }
    if (block.size() > 0)
        flush();
    const Handle meta = appendBlock(&table, BlockBuilder().finish());
    const Handle indexAt = appendBlock(&table, index.finish());
    QByteArray footer = handleBytes(meta) + handleBytes(indexAt);
    footer.append(QByteArray(40 - footer.size(), '\0'));
    appendFixed(&footer, kTableMagic, 8);
    return table + footer;
}

bool isTableName(const QString& name)
{
    return name.endsWith(QLatin1String(".ldb")) || name.endsWith(QLatin1String(".sst"));
}

// The filters of a table's filter block for the data block at offset, as
// LevelDB lays them out: each filter covers the blocks starting in one
// window of 2^base bytes. False when the table has no filter that checks.
bool filterFor(const QByteArray& table, const Handle& meta, const leveldb::FilterPolicy* policy,
               quint64 offset, QByteArray* filter)
{
    QByteArray metaBlock;
    if (!policy || !checkedBlock(table, meta, &metaBlock))
        return false;
    const QByteArray name = QByteArray("filter.") + policy->Name();
    QList<QLevelDBTableSalvage::Record> named = entries(metaBlock, false);
    for (const QLevelDBTableSalvage::Record& entry : qAsConst(named)) {
        const char* at = entry.value.constData();
        Handle where;
        QByteArray block;
        if (entry.key != name || !handle(&at, at + entry.value.size(), &where) ||
            !checkedBlock(table, where, &block) || block.size() < 5)
            continue;
        const int base = uchar(block.at(block.size() - 1));
        const quint32 array = fixed32(block.constData() + block.size() - 5);
        if (base > 40 || array > quint32(block.size() - 5))
            return false;
        const quint64 count = (quint64(block.size() - 5) - array) / 4;
        const quint64 index = offset >> base;
        if (index >= count)
            return false;
        const quint32 start = fixed32(block.constData() + array + 4 * index);
        const quint32 limit =
            index + 1 < count ? fixed32(block.constData() + array + 4 * (index + 1)) : array;
        if (start > limit || limit > array)
            return false;
        *filter = block.mid(int(start), int(limit - start));
        return true;
    }
    return false;
}

// What the manifest says of a table it adds: a sequence no record of the
// table passes (the last sequence of the version the table was added in, or
// of a later one) and its first and last user keys.
struct TableBounds
{
    quint64 level = 0;
    quint64 newest = 0;
    QByteArray first;
    QByteArray last;
};

QHash<quint64, TableBounds> tableBounds(const QString& manifest)
{
    QHash<quint64, TableBounds> bounds;
    QLevelDBLogFile::Contents contents;
    QString error;
    if (!QLevelDBLogFile::read(manifest, &contents, &error))
        return bounds;
    QHash<quint64, TableBounds> unbounded;
    for (const QByteArray& edit : qAsConst(contents.records)) {
        const char* p = edit.constData();
        const char* end = p + edit.size();
        quint64 tag = 0;
        quint64 skip = 0;
        quint64 number = 0;
        bool sequenceGiven = false;
        quint64 sequence = 0;
        while (p < end && varint(&p, end, &tag)) {
            if (tag == 2 || tag == 3 || tag == 9) {
                if (!varint(&p, end, &skip))
                    break;
            } else if (tag == 4) {
                if (!varint(&p, end, &sequence))
                    break;
                sequenceGiven = true;
            } else if (tag == 1 || tag == 5) {
                if ((tag == 5 && !varint(&p, end, &skip)) || !varint(&p, end, &skip) ||
                    skip > quint64(end - p))
                    break;
                p += skip;
            } else if (tag == 6) {
                if (!varint(&p, end, &skip) || !varint(&p, end, &skip))
                    break;
            } else if (tag == 7) {
                quint64 level = 0;
                if (!varint(&p, end, &level) || !varint(&p, end, &number) ||
                    !varint(&p, end, &skip))
                    break;
                QByteArray keys[2];
                bool whole = true;
                for (QByteArray& key : keys) {
                    whole =
                        whole && varint(&p, end, &skip) && skip <= quint64(end - p) && skip >= 8;
                    if (whole) {
                        key = QByteArray(p, int(skip) - 8);
                        p += skip;
                    }
                }
                if (!whole)
                    break;
                unbounded.insert(number, {level, 0, keys[0], keys[1]});
            } else {
                break; // unknown: the edit says no more that can be trusted
            }
        }
        if (sequenceGiven) {
            for (auto it = unbounded.begin(); it != unbounded.end(); ++it) {
                it->newest = sequence;
                bounds.insert(it.key(), it.value());
            }
            unbounded.clear();
        }
    }
    return bounds;
}

bool opensAsTable(const QString& path, const leveldb::Options& options)
{
    leveldb::Env* env = options.env ? options.env : leveldb::Env::Default();
    const std::string name = QFile::encodeName(path).toStdString();
    uint64_t size = 0;
    leveldb::RandomAccessFile* file = nullptr;
    if (!env->GetFileSize(name, &size).ok() || !env->NewRandomAccessFile(name, &file).ok())
        return true; // not this salvage's to judge: the repair reads it
    std::unique_ptr<leveldb::RandomAccessFile> owned(file);
    leveldb::Options checked = options;
    checked.paranoid_checks = true;
    leveldb::Table* table = nullptr;
    const leveldb::Status status = leveldb::Table::Open(checked, file, size, &table);
    delete table;
    return !status.IsCorruption();
}

} // namespace

QLevelDBTableSalvage::Contents QLevelDBTableSalvage::read(const QByteArray& table)
{
    Contents contents;
    Handle meta;
    Handle index;
    if (!footerOf(table, &meta, &index)) {
        contents.unreadable = true;
        return contents;
    }
    // The data blocks lie before the filter, the block naming it and the
    // index. Where each starts is read from the index's entries, damaged or
    // not; a block is taken only when its checksum holds.
    const quint64 dataEnd = qMin(meta.offset, index.offset);
    // The index as it stands where its checksum fails (a compressed one
    // then names nothing that checks).
    QByteArray indexBlock;
    const quint64 indexSize = qMin<quint64>(index.size, quint64(table.size()) - index.offset);
    if (!checkedBlock(table, index, &indexBlock))
        indexBlock = table.mid(int(index.offset), int(indexSize));
    QList<Handle> named;
    for (const Record& entry : entries(indexBlock, true)) {
        const char* at = entry.value.constData();
        Handle block;
        if (handle(&at, at + entry.value.size(), &block) &&
            block.offset + block.size + kTrailerSize <= dataEnd)
            named.append(block);
    }
    QMap<quint64, QByteArray> blocks;
    for (const Handle& block : qAsConst(named)) {
        QByteArray data;
        if (!blocks.contains(block.offset) && checkedBlock(table, block, &data))
            blocks.insert(block.offset, data);
    }
    // A block whose entry is damaged lies between the end of the block
    // before it and the start of the next one found: its size follows.
    QMap<quint64, quint64> ends;
    for (const Handle& block : qAsConst(named)) {
        if (blocks.contains(block.offset))
            ends.insert(block.offset, block.offset + block.size + kTrailerSize);
    }
    quint64 pos = 0;
    for (auto it = ends.constBegin(); it != ends.constEnd(); ++it) {
        if (it.key() > pos + kTrailerSize) {
            QByteArray data;
            if (checkedBlock(table, {pos, it.key() - pos - kTrailerSize}, &data))
                blocks.insert(pos, data);
            else
                ++contents.lostBlocks;
        }
        pos = it.value();
    }
    // Blocks past the last one found whose entries were damaged.
    for (const Handle& block : qAsConst(named)) {
        if (block.offset >= pos && !blocks.contains(block.offset))
            ++contents.lostBlocks;
    }
    for (const QByteArray& block : qAsConst(blocks)) {
        for (const Record& record : entries(block, false)) {
            if (record.key.size() >= 8)
                contents.records.append(record);
        }
    }
    return contents;
}

int QLevelDBTableSalvage::salvageTables(const QString& directory, const leveldb::Options& options,
                                        QString* error)
{
    const QDir dir(directory);
    const QStringList names = dir.entryList(QDir::Files, QDir::Name);
    quint64 next = 0;
    for (const QString& name : names)
        next = qMax(next, fileNumber(name));
    int salvaged = 0;
    for (const QString& name : names) {
        if (!isTableName(name))
            continue;
        const QString path = dir.filePath(name);
        if (opensAsTable(path, options))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            *error = path + QStringLiteral(": ") + file.errorString();
            return -1;
        }
        const Contents contents = read(file.readAll());
        file.close();
        // Its footer is damaged too: LevelDB's repair sets it aside.
        if (contents.unreadable)
            continue;
        QList<QByteArray> batches;
        for (const Record& record : contents.records)
            batches.append(batchOf(record));
        const QString log =
            dir.filePath(QStringLiteral("%1.log").arg(++next, 6, 10, QLatin1Char('0')));
        if (!QLevelDBLogFile::write(log, batches, error))
            return -1;
        QFile::remove(path);
        ++salvaged;
    }
    return salvaged;
}

QList<QLevelDBTableSalvage::Range>
QLevelDBTableSalvage::lostRanges(const QByteArray& table, const leveldb::FilterPolicy* policy,
                                 quint64* newest)
{
    QList<Range> ranges;
    *newest = 0;
    Handle meta;
    Handle index;
    QByteArray indexBlock;
    if (!footerOf(table, &meta, &index) || !checkedBlock(table, index, &indexBlock))
        return ranges;
    QByteArray previous;
    bool first = true;
    for (const Record& entry : entries(indexBlock, false)) {
        if (entry.key.size() < 8)
            return {};
        const QByteArray key = entry.key.left(entry.key.size() - 8);
        const char* at = entry.value.constData();
        Handle block;
        QByteArray data;
        if (handle(&at, at + entry.value.size(), &block) && checkedBlock(table, block, &data)) {
            for (const Record& record : entries(data, false)) {
                if (record.key.size() >= 8)
                    *newest = qMax(*newest, sequenceOf(record.key));
            }
        } else {
            Range range{previous, key, first};
            range.filtered = filterFor(table, meta, policy, block.offset, &range.filter);
            ranges.append(range);
        }
        previous = key;
        first = false;
    }
    return ranges;
}

int QLevelDBTableSalvage::dropShadowedVersions(const QString& directory,
                                               const leveldb::Options& options, QString* error)
{
    struct Damaged
    {
        quint64 number = 0;
        QList<Range> ranges;
        quint64 newest = 0;
    };
    const QDir dir(directory);
    QList<Damaged> damaged;
    QStringList intact;
    QString manifest;
    QFile current(dir.filePath(QStringLiteral("CURRENT")));
    if (current.open(QIODevice::ReadOnly))
        manifest = dir.filePath(QString::fromLatin1(current.readAll().trimmed()));
    const QHash<quint64, TableBounds> bounds =
        manifest.isEmpty() ? QHash<quint64, TableBounds>() : tableBounds(manifest);
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        const QString path = dir.filePath(name);
        // A table that does not open is the other salvage's.
        if (!isTableName(name) || !opensAsTable(path, options))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            *error = path + QStringLiteral(": ") + file.errorString();
            return -1;
        }
        Damaged table;
        table.number = fileNumber(name);
        table.ranges = lostRanges(file.readAll(), options.filter_policy, &table.newest);
        // The manifest's word bounds the ranges at the table's ends.
        const auto known = bounds.constFind(table.number);
        if (known != bounds.constEnd()) {
            table.newest = known->newest;
            for (Range& range : table.ranges) {
                if (range.fromStart || range.first < known->first) {
                    range.first = known->first;
                    range.fromStart = false;
                }
                range.last = qMin(range.last, known->last);
            }
        }
        if (table.ranges.isEmpty())
            intact.append(path);
        else
            damaged.append(table);
    }
    // A version newer than every record the damaged table may hold stays:
    // the lost block held none newer. Without a bound (no manifest, no
    // readable record) every version in the ranges goes.
    const leveldb::FilterPolicy* policy = options.filter_policy;
    // A table flushed from memory after the damaged one was made (on level
    // 0, with a higher number) holds only newer versions.
    const auto shadowed = [&damaged, policy](const QByteArray& internalKey, quint64 number,
                                             bool flushed) {
        const QByteArray key = internalKey.left(internalKey.size() - 8);
        const quint64 sequence = sequenceOf(internalKey);
        for (const Damaged& table : qAsConst(damaged)) {
            if ((table.newest > 0 && sequence > table.newest) || (flushed && number > table.number))
                continue;
            for (const Range& range : table.ranges) {
                if ((range.fromStart || !(key < range.first)) && !(range.last < key) &&
                    (!range.filtered ||
                     policy->KeyMayMatch(
                         leveldb::Slice(key.constData(), size_t(key.size())),
                         leveldb::Slice(range.filter.constData(), size_t(range.filter.size())))))
                    return true;
            }
        }
        return false;
    };
    if (damaged.isEmpty())
        return 0;
    int dropped = 0;
    for (const QString& path : qAsConst(intact)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            *error = path + QStringLiteral(": ") + file.errorString();
            return -1;
        }
        const Contents contents = read(file.readAll());
        file.close();
        if (contents.unreadable || contents.lostBlocks > 0)
            continue;
        const quint64 number = fileNumber(QFileInfo(path).fileName());
        const auto known = bounds.constFind(number);
        const bool flushed = known != bounds.constEnd() && known->level == 0;
        QList<Record> kept;
        for (const Record& record : contents.records) {
            if (!shadowed(record.key, number, flushed))
                kept.append(record);
        }
        const int left = contents.records.size() - kept.size();
        if (left == 0)
            continue;
        const bool written = kept.isEmpty() ? DurableFile::remove(path)
                                            : DurableFile::write(path, tableOf(kept), error);
        if (!written) {
            if (error->isEmpty())
                *error = path + QStringLiteral(": cannot be removed");
            return -1;
        }
        dropped += left;
    }
    return dropped;
}
