#include "qleveldbtableformat.h"

#include "qleveldblogfile.h"

#include <leveldb/filter_policy.h>
#include <leveldb/slice.h>

#include <snappy.h>

#include <array>
#include <cstring>

namespace {

const char kRawBlock = 0;
const char kSnappyBlock = 1;
const quint32 kMaskDelta = 0xa282ead8ul;
// The mending of a damaged block tries every byte: past this size a block is
// taken as lost without trying.
const quint64 kLargestMended = 1024 * 1024;

// CRC32C's table, in the order LevelDB's checksum reads bytes.
const quint32* crcTable()
{
    static const auto table = [] {
        std::array<quint32, 256> values{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0x82f63b78ul ^ (c >> 1) : c >> 1;
            values[n] = c;
        }
        return values;
    }();
    return table.data();
}

quint32 unmask(quint32 masked)
{
    const quint32 rotated = masked - kMaskDelta;
    return (rotated >> 17) | (rotated << 15);
}

// The contents of a block from its bytes followed by its kind.
bool decoded(const QByteArray& withKind, QByteArray* contents)
{
    const char kind = withKind.at(withKind.size() - 1);
    const int size = withKind.size() - 1;
    if (kind == kRawBlock) {
        *contents = withKind.left(size);
        return true;
    }
    if (kind != kSnappyBlock)
        return false;
    std::string plain;
    if (!snappy::Uncompress(withKind.constData(), size_t(size), &plain))
        return false;
    *contents = QByteArray(plain.data(), int(plain.size()));
    return true;
}

bool inTable(const QByteArray& table, const QLevelDBTableFormat::Handle& at)
{
    const quint64 size = quint64(table.size());
    return at.offset <= size && at.size <= size &&
           at.offset + at.size + QLevelDBTableFormat::kTrailerSize <= size;
}

} // namespace

quint32 QLevelDBTableFormat::fixed32(const char* p)
{
    const auto* u = reinterpret_cast<const uchar*>(p);
    return quint32(u[0]) | (quint32(u[1]) << 8) | (quint32(u[2]) << 16) | (quint32(u[3]) << 24);
}

bool QLevelDBTableFormat::varint(const char** p, const char* end, quint64* value)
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

void QLevelDBTableFormat::appendFixed(QByteArray* out, quint64 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out->append(char((value >> (8 * i)) & 0xff));
}

void QLevelDBTableFormat::appendVarint(QByteArray* out, quint64 value)
{
    while (value >= 0x80) {
        out->append(char(value | 0x80));
        value >>= 7;
    }
    out->append(char(value));
}

bool QLevelDBTableFormat::handleOf(const QByteArray& bytes, Handle* at)
{
    const char* p = bytes.constData();
    const char* end = p + bytes.size();
    return varint(&p, end, &at->offset) && varint(&p, end, &at->size);
}

QByteArray QLevelDBTableFormat::handleBytes(const Handle& at)
{
    QByteArray bytes;
    appendVarint(&bytes, at.offset);
    appendVarint(&bytes, at.size);
    return bytes;
}

quint64 QLevelDBTableFormat::sequenceOf(const QByteArray& internalKey)
{
    const char* tag = internalKey.constData() + internalKey.size() - 8;
    return (quint64(fixed32(tag)) | (quint64(fixed32(tag + 4)) << 32)) >> 8;
}

char QLevelDBTableFormat::kindOf(const QByteArray& internalKey)
{
    return internalKey.at(internalKey.size() - 8);
}

QByteArray QLevelDBTableFormat::userKeyOf(const QByteArray& internalKey)
{
    return internalKey.left(internalKey.size() - 8);
}

int QLevelDBTableFormat::compareUserKeys(const QByteArray& a, const QByteArray& b)
{
    const int common = qMin(a.size(), b.size());
    const int c = common > 0 ? std::memcmp(a.constData(), b.constData(), size_t(common)) : 0;
    if (c != 0)
        return c;
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

int QLevelDBTableFormat::compareKeys(const QByteArray& a, const QByteArray& b)
{
    const int c = compareUserKeys(userKeyOf(a), userKeyOf(b));
    if (c != 0)
        return c;
    const quint64 tagA = quint64(fixed32(a.constData() + a.size() - 8)) |
                         (quint64(fixed32(a.constData() + a.size() - 4)) << 32);
    const quint64 tagB = quint64(fixed32(b.constData() + b.size() - 8)) |
                         (quint64(fixed32(b.constData() + b.size() - 4)) << 32);
    return tagA > tagB ? -1 : tagA < tagB ? 1 : 0;
}

bool QLevelDBTableFormat::footer(const QByteArray& table, Handle* meta, Handle* index)
{
    if (table.size() < kFooterSize)
        return false;
    const char* footer = table.constData() + table.size() - kFooterSize;
    const quint64 magic = quint64(fixed32(footer + 40)) | (quint64(fixed32(footer + 44)) << 32);
    const char* p = footer;
    return magic == kTableMagic && varint(&p, footer + 40, &meta->offset) &&
           varint(&p, footer + 40, &meta->size) && varint(&p, footer + 40, &index->offset) &&
           varint(&p, footer + 40, &index->size) && index->offset <= quint64(table.size());
}

bool QLevelDBTableFormat::checkedBlock(const QByteArray& table, const Handle& at,
                                       QByteArray* contents)
{
    if (!inTable(table, at))
        return false;
    const char* data = table.constData() + at.offset;
    const int length = int(at.size) + 1;
    const quint32 crc = QLevelDBLogFile::crc32c(data, length);
    if (QLevelDBLogFile::mask(crc) != fixed32(data + length))
        return false;
    return decoded(QByteArray(data, length), contents);
}

bool QLevelDBTableFormat::mendedBlock(const QByteArray& table, const Handle& at,
                                      QByteArray* contents)
{
    if (!inTable(table, at) || at.size > kLargestMended)
        return false;
    const int length = int(at.size) + 1;
    const QByteArray bytes(table.constData() + at.offset, length);
    const quint32 stored = fixed32(table.constData() + at.offset + length);
    const quint32 crc = QLevelDBLogFile::crc32c(bytes.constData(), length);
    if (QLevelDBLogFile::mask(crc) == stored)
        return decoded(bytes, contents);
    const QList<QByteArray> candidates = QLevelDBLogFile::mendOneByte(bytes, stored);
    return candidates.size() == 1 && decoded(candidates.first(), contents);
}

namespace {

// The entries from start up to limit, the first with a whole key; as many
// as decode.
void decodeRun(const char* start, const char* end, QList<QLevelDBTableFormat::Entry>* found)
{
    const char* p = start;
    QByteArray key;
    while (p < end) {
        quint64 shared = 0;
        quint64 unshared = 0;
        quint64 length = 0;
        if (!QLevelDBTableFormat::varint(&p, end, &shared) ||
            !QLevelDBTableFormat::varint(&p, end, &unshared) ||
            !QLevelDBTableFormat::varint(&p, end, &length) || shared > quint64(key.size()) ||
            unshared > quint64(end - p) || length > quint64(end - p) - unshared)
            return;
        key.truncate(int(shared));
        key.append(p, int(unshared));
        p += unshared;
        found->append({key, QByteArray(p, int(length))});
        p += length;
    }
}

} // namespace

bool QLevelDBTableFormat::blockFrom(const QByteArray& table, quint64 start, quint64 limit,
                                    Handle* at)
{
    limit = qMin(limit, quint64(table.size()));
    const char* data = table.constData();
    quint32 crc = 0;
    // The checksum of the bytes from start, carried one byte at a time; a
    // block ends where the kind after it and the stored checksum match.
    for (quint64 end = start + 1; end + kTrailerSize <= limit; ++end) {
        crc = QLevelDBLogFile::crc32c(data + end - 1, 1, crc);
        const char kind = data[end];
        if ((kind == kRawBlock || kind == kSnappyBlock) &&
            QLevelDBLogFile::mask(QLevelDBLogFile::crc32c(&kind, 1, crc)) ==
                fixed32(data + end + 1)) {
            *at = {start, end - start};
            return true;
        }
    }
    return false;
}

bool QLevelDBTableFormat::blockTo(const QByteArray& table, quint64 start, quint64 end, Handle* at)
{
    if (end > quint64(table.size()) || end < start + kTrailerSize + 1)
        return false;
    const char* data = table.constData();
    const quint64 covered = end - 4; // the block and its kind
    const quint32 wanted = unmask(fixed32(data + covered));
    // The checksum of the bytes from s to the end, for s going down: the
    // part of the start value carried through them, and each byte's column
    // of the table carried through the bytes after it (the checksum is
    // linear in both).
    const quint32* table256 = crcTable();
    const auto step = [table256](quint32 state) { return table256[state & 0xff] ^ (state >> 8); };
    quint32 bits[8];
    for (int b = 0; b < 8; ++b)
        bits[b] = table256[1u << b];
    quint32 fromStart = 0xffffffffu;
    quint32 fromBytes = 0;
    for (quint64 s = covered; s-- > start;) {
        const uchar byte = uchar(data[s]);
        for (int b = 0; b < 8; ++b)
            fromBytes ^= (byte & (1u << b)) ? bits[b] : 0;
        fromStart = step(fromStart);
        if (s + 1 < covered && ~(fromStart ^ fromBytes) == wanted) {
            *at = {s, covered - 1 - s};
            return true;
        }
        for (quint32& bit : bits)
            bit = step(bit);
    }
    return false;
}

QList<QLevelDBTableFormat::Entry> QLevelDBTableFormat::entries(const QByteArray& block,
                                                               bool lenient)
{
    QList<Entry> found;
    if (block.size() < 4)
        return found;
    const quint32 restarts = fixed32(block.constData() + block.size() - 4);
    const qint64 limit = qint64(block.size()) - 4 * (qint64(restarts) + 1);
    if (limit >= 0) {
        decodeRun(block.constData(), block.constData() + limit, &found);
        if (!lenient)
            return found;
        // Each restart point starts a whole key: the entries after a damaged
        // one decode from the next point.
        for (quint32 i = 1; i < restarts; ++i) {
            const quint32 point = fixed32(block.constData() + limit + 4 * qint64(i));
            const quint32 next =
                i + 1 < restarts ? fixed32(block.constData() + limit + 4 * qint64(i + 1)) : limit;
            if (point < next && next <= quint64(limit))
                decodeRun(block.constData() + point, block.constData() + next, &found);
        }
    } else if (lenient) {
        // The count of restart points is damaged: as many as decode.
        decodeRun(block.constData(), block.constData() + block.size() - 4, &found);
    }
    return found;
}

bool QLevelDBTableFormat::wholeEntries(const QByteArray& block, QList<Entry>* found)
{
    found->clear();
    if (block.size() < 8)
        return false;
    const quint32 count = fixed32(block.constData() + block.size() - 4);
    const qint64 limit = qint64(block.size()) - 4 * (qint64(count) + 1);
    if (count == 0 || limit < 0)
        return false;
    QList<quint32> restarts;
    for (quint32 i = 0; i < count; ++i) {
        const quint32 point = fixed32(block.constData() + limit + 4 * qint64(i));
        if ((i == 0 && point != 0) || (i > 0 && point <= restarts.last()) || point >= limit)
            return false;
        restarts.append(point);
    }
    const char* start = block.constData();
    const char* p = start;
    const char* end = start + limit;
    QByteArray key;
    int nextRestart = 0;
    while (p < end) {
        const bool restart = nextRestart < restarts.size() && p - start == restarts[nextRestart];
        if (nextRestart < restarts.size() && p - start > restarts[nextRestart])
            return false; // a restart point inside an entry
        nextRestart += restart ? 1 : 0;
        quint64 shared = 0;
        quint64 unshared = 0;
        quint64 length = 0;
        if (!varint(&p, end, &shared) || !varint(&p, end, &unshared) || !varint(&p, end, &length) ||
            shared > quint64(key.size()) || (restart && shared != 0) ||
            unshared > quint64(end - p) || length > quint64(end - p) - unshared)
            return false;
        key.truncate(int(shared));
        key.append(p, int(unshared));
        p += unshared;
        if (key.size() < 8 || uchar(kindOf(key)) > 1 ||
            (!found->isEmpty() && compareKeys(found->last().key, key) >= 0))
            return false;
        found->append({key, QByteArray(p, int(length))});
        p += length;
    }
    return nextRestart == restarts.size();
}

bool QLevelDBTableFormat::filterBlock(const QByteArray& table, const Handle& meta,
                                      const leveldb::FilterPolicy* policy, Handle* at)
{
    QByteArray metaBlock;
    if (!policy || !checkedBlock(table, meta, &metaBlock))
        return false;
    const QByteArray name = QByteArray("filter.") + policy->Name();
    for (const Entry& entry : entries(metaBlock, false)) {
        if (entry.key == name && handleOf(entry.value, at))
            return true;
    }
    return false;
}

bool QLevelDBTableFormat::filterFor(const QByteArray& table, const Handle& meta,
                                    const leveldb::FilterPolicy* policy, quint64 offset,
                                    QByteArray* filter)
{
    // Each filter covers the data blocks starting in one window of 2^base
    // bytes, as LevelDB lays them out.
    Handle where;
    QByteArray block;
    if (!filterBlock(table, meta, policy, &where) || !checkedBlock(table, where, &block) ||
        block.size() < 5)
        return false;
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

bool QLevelDBTableFormat::mayMatch(const leveldb::FilterPolicy* policy, const QByteArray& filter,
                                   const QByteArray& userKey)
{
    return policy->KeyMayMatch(leveldb::Slice(userKey.constData(), size_t(userKey.size())),
                               leveldb::Slice(filter.constData(), size_t(filter.size())));
}
