#include "qleveldbtablesalvage.h"

#include "qleveldblogfile.h"

#include <QDir>
#include <QFile>
#include <QMap>

#include <leveldb/env.h>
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
    if (table.size() < kFooterSize) {
        contents.unreadable = true;
        return contents;
    }
    const char* footer = table.constData() + table.size() - kFooterSize;
    const quint64 magic = quint64(fixed32(footer + 40)) | (quint64(fixed32(footer + 44)) << 32);
    const char* p = footer;
    Handle meta;
    Handle index;
    if (magic != kTableMagic || !handle(&p, footer + 40, &meta) ||
        !handle(&p, footer + 40, &index) || index.offset > quint64(table.size())) {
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
        if (!name.endsWith(QLatin1String(".ldb")) && !name.endsWith(QLatin1String(".sst")))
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
