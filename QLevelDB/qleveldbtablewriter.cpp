#include "qleveldbtablewriter.h"

#include "qleveldblogfile.h"

#include <leveldb/filter_policy.h>
#include <leveldb/slice.h>

#include <memory>
#include <vector>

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

// The filter block of LevelDB's form: one filter of the user keys of the
// data blocks that start in each window of 2^11 bytes.
class FilterBuilder
{
public:
    explicit FilterBuilder(const leveldb::FilterPolicy* policy) : policy(policy) {}

    void startBlock(quint64 offset)
    {
        while (quint64(offsets.size()) < (offset >> kBaseLg))
            generate();
    }
    void add(const QByteArray& userKey) { keys.append(userKey); }
    QByteArray finish()
    {
        if (!keys.isEmpty())
            generate();
        QByteArray block = filters;
        for (quint32 offset : qAsConst(offsets))
            Format::appendFixed(&block, offset, 4);
        Format::appendFixed(&block, quint64(filters.size()), 4);
        block.append(char(kBaseLg));
        return block;
    }

private:
    static const int kBaseLg = 11;

    void generate()
    {
        offsets.append(quint32(filters.size()));
        if (keys.isEmpty())
            return;
        std::vector<leveldb::Slice> slices;
        for (const QByteArray& key : qAsConst(keys))
            slices.emplace_back(key.constData(), size_t(key.size()));
        std::string filter;
        policy->CreateFilter(slices.data(), int(slices.size()), &filter);
        filters.append(filter.data(), int(filter.size()));
        keys.clear();
    }

    const leveldb::FilterPolicy* policy;
    QList<QByteArray> keys;
    QByteArray filters;
    QList<quint32> offsets;
};

} // namespace

QByteArray QLevelDBTableWriter::table(const QList<QLevelDBTableFormat::Entry>& records,
                                      const leveldb::FilterPolicy* policy)
{
    // Each index entry names its block by the block's last key.
    QByteArray table;
    BlockBuilder index;
    BlockBuilder block;
    std::unique_ptr<FilterBuilder> filter(policy ? new FilterBuilder(policy) : nullptr);
    if (filter)
        filter->startBlock(0);
    QByteArray last;
    const auto flush = [&] {
        index.add(last, Format::handleBytes(appendBlock(&table, block.finish())));
        block = BlockBuilder();
        if (filter)
            filter->startBlock(quint64(table.size()));
    };
    for (const Format::Entry& record : records) {
        block.add(record.key, record.value);
        if (filter)
            filter->add(Format::userKeyOf(record.key));
        last = record.key;
        if (block.size() >= kBlockBytes)
            flush();
    }
    if (block.size() > 0)
        flush();
    BlockBuilder metaBlock;
    if (filter) {
        const Format::Handle at = appendBlock(&table, filter->finish());
        metaBlock.add(QByteArray("filter.") + policy->Name(), Format::handleBytes(at));
    }
    const Format::Handle meta = appendBlock(&table, metaBlock.finish());
    const Format::Handle indexAt = appendBlock(&table, index.finish());
    QByteArray footer = Format::handleBytes(meta) + Format::handleBytes(indexAt);
    footer.append(QByteArray(40 - footer.size(), '\0'));
    Format::appendFixed(&footer, Format::kTableMagic, 8);
    return table + footer;
}
