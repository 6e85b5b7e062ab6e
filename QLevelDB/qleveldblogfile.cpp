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

// Puts the fragments back into whole records.
class Assembler
{
public:
    Assembler(QLevelDBLogFile::Contents* contents, bool keepRecords)
        : contents(contents), keepRecords(keepRecords)
    {
    }

    void fragment(int type, const char* data, int size)
    {
        const QByteArray payload = keepRecords ? QByteArray(data, size) : QByteArray();
        switch (type) {
        case kFullType:
            dropPending();
            contents->records.append(payload);
            break;
        case kFirstType:
            dropPending();
            pending = payload;
            inRecord = true;
            break;
        case kMiddleType:
        case kLastType:
            if (!inRecord) {
                // The rest of a record whose start was dropped.
                if (!skipping)
                    lose(QStringLiteral("a record's fragment without its start"));
                break;
            }
            pending += payload;
            if (type == kLastType) {
                contents->records.append(pending);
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
        contents->lost = true;
        contents->damaged = true;
        if (contents->damage.isEmpty())
            contents->damage = what;
        pending.clear();
        inRecord = false;
        skipping = true;
    }

    // The file ends: a record whose last fragment is missing was cut short.
    void end()
    {
        if (inRecord)
            contents->torn = true;
    }

private:
    void dropPending()
    {
        if (inRecord)
            lose(QStringLiteral("a record without its end"));
    }

    QLevelDBLogFile::Contents* contents;
    const bool keepRecords;
    QByteArray pending;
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
        if (!fitsFile) {
            // The record runs past the end of the file: a write cut short.
            contents.torn = true;
            break;
        }
        assembler.lose(
            QStringLiteral("a record whose checksum does not hold at offset %1").arg(pos));
        // Its length is taken as it is when it fits: the next header is
        // checked like any other. One that does not fit its block loses the
        // rest of the block.
        pos = fitsBlock ? body + length : blockEnd;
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
