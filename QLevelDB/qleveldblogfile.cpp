#include "qleveldblogfile.h"

#include "durablefile.h"

#include <QFile>

#include <algorithm>

namespace {

enum RecordType
{
    kZeroType = 0,
    kFullType = 1,
    kFirstType = 2,
    kMiddleType = 3,
    kLastType = 4
};

const quint32 kMaskDelta = 0xa282ead8u;

// How many fragments that check inside a damaged one are tried as its end.
const int kResyncTries = 4;

struct CrcTable
{
    quint32 entries[256];
    CrcTable()
    {
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? (c >> 1) ^ 0x82f63b78u : c >> 1;
            entries[i] = c;
        }
    }
};

const quint32* crcTable()
{
    static const CrcTable table;
    return table.entries;
}

quint32 readFixed32(const char* p)
{
    const auto* u = reinterpret_cast<const uchar*>(p);
    return quint32(u[0]) | (quint32(u[1]) << 8) | (quint32(u[2]) << 16) | (quint32(u[3]) << 24);
}

void appendFixed32(QByteArray* out, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        out->append(char((value >> (8 * i)) & 0xff));
}

// The masked checksum LevelDB stores for a fragment.
quint32 storedCrc(char type, const char* payload, int length)
{
    return QLevelDBLogFile::mask(
        QLevelDBLogFile::crc32c(payload, length, QLevelDBLogFile::crc32c(&type, 1)));
}

bool validType(char type)
{
    return type >= kFullType && type <= kLastType;
}

// Whether a fragment whose checksum holds starts at pos.
bool fragmentAt(const QByteArray& bytes, int pos)
{
    const int blockEnd = (pos / QLevelDBLogFile::kBlockSize + 1) * QLevelDBLogFile::kBlockSize;
    const int body = pos + QLevelDBLogFile::kHeaderSize;
    if (body > std::min(blockEnd, bytes.size()))
        return false;
    const char* data = bytes.constData();
    const int length = uchar(data[pos + 4]) | (uchar(data[pos + 5]) << 8);
    const char type = data[pos + 6];
    return validType(type) && body + length <= std::min(blockEnd, bytes.size()) &&
           storedCrc(type, data + body, length) == readFixed32(data + pos);
}

// The type and payload of a damaged fragment at pos, followed by the next
// fragment at end, when exactly one damaged byte of its header or payload
// explains the failure. A fragment that runs to a block's end may leave the
// block's zeroed trailer after it.
bool mendFragment(const QByteArray& bytes, int pos, int end, char* type, QByteArray* payload)
{
    const int body = pos + QLevelDBLogFile::kHeaderSize;
    const bool blockEnds = end % QLevelDBLogFile::kBlockSize == 0;
    const quint32 stored = readFixed32(bytes.constData() + pos);
    QList<QByteArray> found;
    for (int trailer = 0; trailer < (blockEnds ? QLevelDBLogFile::kHeaderSize : 1); ++trailer) {
        const int length = end - trailer - body;
        if (length < 0 || (trailer > 0 && bytes.at(end - trailer) != '\0'))
            break;
        const QByteArray typed = bytes.mid(pos + 6, 1) + bytes.mid(body, length);
        // It holds as it stands: the damage was in its stored length.
        const bool holds = QLevelDBLogFile::mask(
                               QLevelDBLogFile::crc32c(typed.constData(), typed.size())) == stored;
        const QList<QByteArray> candidates =
            holds ? QList<QByteArray>{typed} : QLevelDBLogFile::mendOneByte(typed, stored);
        if (candidates.size() == 1 && validType(candidates.first().at(0)))
            found.append(candidates.first());
        if (candidates.size() > 1)
            return false;
    }
    if (found.size() != 1)
        return false;
    *type = found.first().at(0);
    *payload = found.first().mid(1);
    return true;
}

// Puts the fragments back into whole records.
class Assembler
{
public:
    Assembler(QLevelDBLogFile::Contents* contents, bool keepRecords)
        : contents(contents), keepRecords(keepRecords)
    {
    }

    // A fragment; a mended one (one damaged byte mended against its
    // checksum) makes its record one that is told of, not taken.
    void fragment(int type, const char* data, int size, bool mended = false)
    {
        const QByteArray payload = keepRecords ? QByteArray(data, size) : QByteArray();
        switch (type) {
        case kFullType:
            dropPending();
            complete(payload, mended);
            break;
        case kFirstType:
            dropPending();
            pending = payload;
            pendingMended = mended;
            inRecord = true;
            break;
        case kMiddleType:
        case kLastType:
            if (!inRecord) {
                // The rest of a record whose start was dropped.
                if (mended)
                    ++contents->unmended;
                if (!skipping)
                    lose(QStringLiteral("a record's fragment without its start"));
                break;
            }
            pending += payload;
            pendingMended = pendingMended || mended;
            if (type == kLastType) {
                complete(pending, pendingMended);
                pending.clear();
                inRecord = false;
            }
            break;
        default:
            lose(QStringLiteral("a record of unknown type"));
            break;
        }
        if (type == kFullType || type == kFirstType)
            skipping = false;
    }

    // A fragment that does not check: the record it belongs to is dropped.
    void lose(const QString& what)
    {
        damaged(what);
        if (inRecord && pendingMended)
            ++contents->unmended;
        pending.clear();
        inRecord = false;
        skipping = true;
    }

    // A record is lost to damage, mended or not.
    void damaged(const QString& what)
    {
        contents->lost = true;
        contents->damaged = true;
        if (contents->damage.isEmpty())
            contents->damage = what;
    }

    // The file ends: a record whose last fragment is missing was cut short.
    void end()
    {
        if (inRecord)
            contents->torn = true;
        if (inRecord && pendingMended)
            ++contents->unmended;
    }

private:
    void complete(const QByteArray& record, bool mended)
    {
        if (!mended)
            contents->records.append(record);
        else if (keepRecords)
            contents->mended.append({contents->records.size(), record});
    }

    void dropPending()
    {
        if (inRecord)
            lose(QStringLiteral("a record without its end"));
    }

    QLevelDBLogFile::Contents* contents;
    const bool keepRecords;
    QByteArray pending;
    bool pendingMended = false;
    bool inRecord = false;
    bool skipping = false;
};

} // namespace

quint32 QLevelDBLogFile::crc32c(const char* data, int size, quint32 crc)
{
    const quint32* table = crcTable();
    quint32 state = ~crc;
    for (int i = 0; i < size; ++i)
        state = table[(state ^ uchar(data[i])) & 0xff] ^ (state >> 8);
    return ~state;
}

quint32 QLevelDBLogFile::mask(quint32 crc)
{
    return ((crc >> 15) | (crc << 17)) + kMaskDelta;
}

QList<QByteArray> QLevelDBLogFile::mendOneByte(const QByteArray& bytes, quint32 stored)
{
    QList<QByteArray> candidates;
    const int length = bytes.size();
    const quint32 crc = crc32c(bytes.constData(), length);
    const quint32 rotated = stored - kMaskDelta;
    const quint32 unmasked = (rotated >> 17) | (rotated << 15);
    // One byte of the stored checksum itself: the bytes are as written.
    const quint32 diff = mask(crc) ^ stored;
    for (int byte = 0; byte < 4; ++byte) {
        if (diff != 0 && (diff & ~(quint32(0xff) << (8 * byte))) == 0)
            candidates.append(bytes);
    }
    // A checksum is linear in the bytes: one byte changed by v at position p
    // changes it by v's column of the table carried through the bytes after
    // p, whatever the bytes hold. Each byte and each change is tried against
    // the difference between the checksum found and the one stored.
    const quint32* table256 = crcTable();
    const quint32 syndrome = crc ^ unmasked;
    quint32 bits[8];
    for (int b = 0; b < 8; ++b)
        bits[b] = table256[1u << b];
    quint32 changes[256];
    changes[0] = 0;
    for (int p = length - 1; p >= 0 && candidates.size() < 2; --p) {
        for (int v = 1; v < 256; ++v) {
            int low = 0;
            while (!(v & (1 << low)))
                ++low;
            changes[v] = changes[v & (v - 1)] ^ bits[low];
            if (changes[v] == syndrome) {
                QByteArray mended = bytes;
                mended[p] = char(mended.at(p) ^ v);
                candidates.append(mended);
            }
        }
        for (quint32& bit : bits)
            bit = table256[bit & 0xff] ^ (bit >> 8);
    }
    return candidates;
}

QLevelDBLogFile::Contents QLevelDBLogFile::parse(const QByteArray& bytes, bool keepRecords)
{
    Contents contents;
    Assembler assembler(&contents, keepRecords);
    const int size = bytes.size();
    const char* data = bytes.constData();
    int pos = 0;
    while (pos < size) {
        const int blockEnd = (pos / kBlockSize + 1) * kBlockSize;
        if (blockEnd - pos < kHeaderSize) {
            // A block's trailer: too short for a header.
            pos = blockEnd;
            continue;
        }
        if (size - pos < kHeaderSize) {
            // A header cut short at the end of the file.
            contents.torn = true;
            break;
        }
        const quint32 crc = readFixed32(data + pos);
        const int length = uchar(data[pos + 4]) | (uchar(data[pos + 5]) << 8);
        const char type = data[pos + 6];
        const int body = pos + kHeaderSize;
        if (type == kZeroType && length == 0 && crc == 0) {
            // Zeroes: LevelDB passes over the rest of the block.
            pos = blockEnd;
            continue;
        }
        const int room = blockEnd - body;
        const bool fitsBlock = length <= room;
        const bool fitsFile = body + length <= size;
        // A fragment is taken only as it stands, when its stored checksum
        // holds for its stored type and length: nothing near it is tried, as
        // a header changed into another that checks would be taken wrongly.
        if (fitsBlock && fitsFile && storedCrc(type, data + body, length) == crc) {
            assembler.fragment(type, data + body, length);
            pos = body + length;
            continue;
        }
        // The damaged fragment ends at its stored end where a fragment that
        // checks starts there; otherwise (its length may be the damage) at a
        // fragment that checks after it, when the bytes before it mend. A
        // fragment that checks inside one that does not mend may be bytes of
        // its payload (a value may hold anything): the rest of the block goes
        // with it then, as LevelDB drops it.
        const int limit = std::min(blockEnd, size);
        int end = body + length;
        const bool storedEndHolds =
            fitsBlock && fitsFile &&
            (end == size || blockEnd - end < kHeaderSize || fragmentAt(bytes, end));
        char mendedType = 0;
        QByteArray mended;
        // Mended only where what it was is asked for, to tell a damaged
        // length at the end of the file from a write cut short, or to find
        // where a fragment whose stored end does not hold ends.
        const bool mends = keepRecords || !fitsFile;
        bool known = false;
        if (storedEndHolds) {
            known = mends && mendFragment(bytes, pos, end, &mendedType, &mended);
        } else if (fitsBlock && fitsFile && mendFragment(bytes, pos, end, &mendedType, &mended)) {
            // Its length holds: the fragment after it is damaged too.
            known = true;
        } else {
            end = limit;
            // A few are tried, each costing a mend of what comes before it.
            int tries = kResyncTries;
            for (int at = body; tries > 0 && at + kHeaderSize <= limit; ++at) {
                if (!fragmentAt(bytes, at))
                    continue;
                --tries;
                if (mendFragment(bytes, pos, at, &mendedType, &mended)) {
                    end = at;
                    known = true;
                    break;
                }
            }
            if (!known)
                known = mendFragment(bytes, pos, end, &mendedType, &mended);
        }
        if (!fitsFile && !known && end == size) {
            // The record runs past the end of the file: a write cut short.
            contents.torn = true;
            break;
        }
        const QString what =
            QStringLiteral("a record whose checksum does not hold at offset %1").arg(pos);
        if (known) {
            assembler.damaged(what);
            assembler.fragment(mendedType, mended.constData(), mended.size(), true);
        } else {
            assembler.lose(what);
            ++contents.unmended;
        }
        pos = end;
    }
    assembler.end();
    return contents;
}

bool QLevelDBLogFile::read(const QString& path, Contents* contents, QString* error,
                           bool keepRecords)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    *contents = parse(bytes, keepRecords);
    return true;
}

QByteArray QLevelDBLogFile::format(const QList<QByteArray>& records)
{
    QByteArray out;
    int blockOffset = 0;
    for (const QByteArray& record : records) {
        int left = record.size();
        int at = 0;
        bool begin = true;
        do {
            const int leftover = kBlockSize - blockOffset;
            if (leftover < kHeaderSize) {
                out.append(QByteArray(leftover, '\0'));
                blockOffset = 0;
            }
            const int fragment = std::min(left, kBlockSize - blockOffset - kHeaderSize);
            const bool end = fragment == left;
            const char type = begin && end ? kFullType
                              : begin      ? kFirstType
                              : end        ? kLastType
                                           : kMiddleType;
            appendFixed32(&out, storedCrc(type, record.constData() + at, fragment));
            out.append(char(fragment & 0xff));
            out.append(char((fragment >> 8) & 0xff));
            out.append(type);
            out.append(record.constData() + at, fragment);
            blockOffset += kHeaderSize + fragment;
            at += fragment;
            left -= fragment;
            begin = false;
        } while (left > 0);
    }
    return out;
}

bool QLevelDBLogFile::write(const QString& path, const QList<QByteArray>& records, QString* error)
{
    return DurableFile::write(path, format(records), error);
}
