#include "qleveldbtablewriter.h"

#include "qleveldblogfile.h"

namespace {

using Format = QLevelDBTableFormat;

// Where the next data block starts, as LevelDB's own block size does.
const int kBlockBytes = 4096;

// A block of LevelDB's form, each entry whole and a restart point.
class BlockBuilder
{
public:
    void add(const QByteArray& key, const QByteArray& value)
    {
        restarts.append(quint32(data.size()));
        Format::appendVarint(&data, 0);
        Format::appendVarint(&data, quint64(key.size()));
        Format::appendVarint(&data, quint64(value.size()));
        data.append(key);
        data.append(value);
    }
    int size() const { return data.size(); }
    QByteArray finish() const
    {
        QByteArray out = data;
        const QList<quint32> points = restarts.isEmpty() ? QList<quint32>{0} : restarts;
        for (quint32 point : points)
            Format::appendFixed(&out, point, 4);
        Format::appendFixed(&out, quint64(points.size()), 4);
        return out;
    }

private:
    QByteArray data;
    QList<quint32> restarts;
};

Format::Handle appendBlock(QByteArray* table, const QByteArray& contents)
{
    const Format::Handle at{quint64(table->size()), quint64(contents.size())};
    table->append(contents);
    const char kind = 0;
    table->append(kind);
    const quint32 crc = QLevelDBLogFile::crc32c(
        &kind, 1, QLevelDBLogFile::crc32c(contents.constData(), contents.size()));
    Format::appendFixed(table, QLevelDBLogFile::mask(crc), 4);
    return at;
}

} // namespace

QByteArray QLevelDBTableWriter::table(const QList<QLevelDBTableFormat::Entry>& records)
{
    // Each index entry names its block by the block's last key.
    QByteArray table;
    BlockBuilder index;
    BlockBuilder block;
    QByteArray last;
    const auto flush = [&] {
        index.add(last, Format::handleBytes(appendBlock(&table, block.finish())));
        block = BlockBuilder();
    };
    for (const Format::Entry& record : records) {
        block.add(record.key, record.value);
        last = record.key;
        if (block.size() >= kBlockBytes)
            flush();
    }
    if (block.size() > 0)
        flush();
    const Format::Handle meta = appendBlock(&table, BlockBuilder().finish());
    const Format::Handle indexAt = appendBlock(&table, index.finish());
    QByteArray footer = Format::handleBytes(meta) + Format::handleBytes(indexAt);
    footer.append(QByteArray(40 - footer.size(), '\0'));
    Format::appendFixed(&footer, Format::kTableMagic, 8);
    return table + footer;
}
