#ifndef QLEVELDBTABLEFORMAT_H
#define QLEVELDBTABLEFORMAT_H

#include <QByteArray>
#include <QList>

namespace leveldb {
class FilterPolicy;
} // namespace leveldb

// LevelDB's table file form, read and written without LevelDB: blocks of
// entries (keys shared in part with the entry before, restart points where a
// key is whole), each block followed by its kind (raw or compressed) and a
// masked CRC32C of the block and its kind, and a footer of 48 bytes naming the
// block of block names and the index block. The keys are LevelDB's internal
// keys: the user key, then eight bytes of sequence and kind.
class QLevelDBTableFormat
{
public:
    struct Handle
    {
        quint64 offset = 0;
        quint64 size = 0;
    };
    struct Entry
    {
        QByteArray key;
        QByteArray value;
    };
    static const int kTrailerSize = 5;
    static const int kFooterSize = 48;
    static const quint64 kTableMagic = 0xdb4775248b80fb57ull;

    // Where the footer names the block of block names and the index block;
    // false when the footer is damaged.
    static bool footer(const QByteArray& table, Handle* meta, Handle* index);
    // The block's contents when its stored checksum holds for exactly these
    // bytes; false otherwise.
    static bool checkedBlock(const QByteArray& table, const Handle& at, QByteArray* contents);
    // The contents of a block whose checksum fails, when exactly one damaged
    // byte (of the block, its kind or its stored checksum) explains the
    // failure: the checksum then holds for the block with that byte mended.
    // False when no such byte or more than one is found (more damage than
    // one byte: nothing in the block can be trusted).
    static bool mendedBlock(const QByteArray& table, const Handle& at, QByteArray* contents);

    // Where blocks lie in a run of bytes whose index is lost: the block that
    // starts at start and whose checksum holds, ending (trailer included) at
    // or before limit; and the one whose trailer ends at end, starting at or
    // after start. False when there is none.
    static bool blockFrom(const QByteArray& table, quint64 start, quint64 limit, Handle* at);
    static bool blockTo(const QByteArray& table, quint64 start, quint64 end, Handle* at);

    // The entries of a block, in order; with lenient (a damaged block),
    // as many as decode from its start and from each of its restart points
    // (each starts a whole key), some perhaps twice.
    static QList<Entry> entries(const QByteArray& block, bool lenient);
    // The entries of a block that decodes whole and as LevelDB writes one:
    // its restart points each at a whole key, every byte up to them taken by
    // entries, internal keys of a known kind in strictly rising order.
    static bool wholeEntries(const QByteArray& block, QList<Entry>* found);

    // Where the table's filter block lies, as its block of block names says;
    // false when the table has no filter of this policy that checks.
    static bool filterBlock(const QByteArray& table, const Handle& meta,
                            const leveldb::FilterPolicy* policy, Handle* at);
    // The filter of the filter block for the data block at offset; false
    // when the table has no filter that checks.
    static bool filterFor(const QByteArray& table, const Handle& meta,
                          const leveldb::FilterPolicy* policy, quint64 offset, QByteArray* filter);
    static bool mayMatch(const leveldb::FilterPolicy* policy, const QByteArray& filter,
                         const QByteArray& userKey);

    static bool handleOf(const QByteArray& bytes, Handle* at);
    static QByteArray handleBytes(const Handle& at);
    static quint64 sequenceOf(const QByteArray& internalKey);
    static char kindOf(const QByteArray& internalKey);
    static QByteArray userKeyOf(const QByteArray& internalKey);
    // LevelDB's order: user keys bytewise, then the newer version first.
    static int compareKeys(const QByteArray& a, const QByteArray& b);
    static int compareUserKeys(const QByteArray& a, const QByteArray& b);

    static quint32 fixed32(const char* p);
    static bool varint(const char** p, const char* end, quint64* value);
    static void appendFixed(QByteArray* out, quint64 value, int bytes);
    static void appendVarint(QByteArray* out, quint64 value);
};

#endif // QLEVELDBTABLEFORMAT_H
