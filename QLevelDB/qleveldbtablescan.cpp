#include "qleveldbtablescan.h"

#include <QMap>

#include <leveldb/filter_policy.h>

namespace {

using Format = QLevelDBTableFormat;

// One data block, or a run of blocks that does not check, in file order.
struct Piece
{
    Format::Handle at;
    bool intact = false;
    QList<Format::Entry> entries;
};

class Scanner
{
public:
    Scanner(const QByteArray& table, const leveldb::FilterPolicy* policy)
        : table(table), policy(policy)
    {
    }

    QLevelDBTableScan::Contents read()
    {
        QByteArray indexBlock;
        const bool footerRead = Format::footer(table, &meta, &index);
        if (!footerRead || !Format::checkedBlock(table, index, &indexBlock)) {
            // The index block lies just before the footer, the block of
            // block names just before the index: found by their checksums
            // where the footer is damaged (it has none of its own).
            const quint64 footerAt = quint64(qMax(0, table.size() - Format::kFooterSize));
            Format::Handle foundIndex;
            Format::Handle foundMeta;
            if (Format::blockTo(table, 0, footerAt, &foundIndex) &&
                Format::checkedBlock(table, foundIndex, &indexBlock)) {
                if (Format::blockTo(table, 0, foundIndex.offset, &foundMeta))
                    meta = foundMeta;
                else if (!footerRead)
                    meta = {foundIndex.offset, 0};
                // Written again: LevelDB reads a table by its footer.
                contents.indexDamaged = true;
                index = foundIndex;
            } else if (!footerRead) {
                contents.unreadable = true;
                return contents;
            }
        }
        // The block of block names (which names the filter block) where the
        // footer's handle of it is damaged; none, and no filter, where it is
        // damaged too (LevelDB reads the table without it).
        QByteArray metaBlock;
        Format::Handle foundMeta;
        if (!Format::checkedBlock(table, meta, &metaBlock))
            meta = Format::blockTo(table, 0, index.offset, &foundMeta)
                       ? foundMeta
                       : Format::Handle{index.offset, 0};
        Format::Handle filterAt;
        dataEnd = Format::filterBlock(table, meta, policy, &filterAt)
                      ? filterAt.offset
                      : qMin(meta.offset, index.offset);
        QList<Format::Entry> named;
        if (Format::checkedBlock(table, index, &indexBlock)) {
            named = Format::entries(indexBlock, false);
        } else {
            contents.indexDamaged = true;
            if (!Format::mendedBlock(table, index, &indexBlock) ||
                !Format::wholeEntries(indexBlock, &named))
                named.clear();
        }
        if (named.isEmpty() || !readIndexed(named)) {
            // The index cannot be trusted: its entries as they stand.
            contents.records.clear();
            contents.lost.clear();
            indexBlock =
                table.mid(int(index.offset),
                          int(qMin<quint64>(index.size, quint64(table.size()) - index.offset)));
            readUnindexed(Format::entries(indexBlock, true));
        }
        return contents;
    }

private:
    // Each block from the index, bounded by the keys the index names for
    // the block before and for itself. False when an entry names no block.
    bool readIndexed(const QList<Format::Entry>& named)
    {
        QByteArray previous;
        for (int i = 0; i < named.size(); ++i) {
            const Format::Entry& entry = named.at(i);
            Format::Handle at;
            if (entry.key.size() < 8 || !Format::handleOf(entry.value, &at) ||
                at.offset + at.size + Format::kTrailerSize > dataEnd)
                return false;
            QByteArray data;
            QList<Format::Entry> entries;
            if (Format::checkedBlock(table, at, &data) && Format::wholeEntries(data, &entries)) {
                contents.records += entries;
            } else {
                QLevelDBTableScan::LostBlock lost;
                lost.fromStart = i == 0;
                lost.first = lost.fromStart ? QByteArray() : Format::userKeyOf(previous);
                lost.toEnd = false;
                lost.last = Format::userKeyOf(entry.key);
                judge(at, i == 0 ? nullptr : &previous, &entry.key, true, &lost);
            }
            previous = entry.key;
        }
        return true;
    }

    // The blocks the index's entries name that check, and the runs of
    // bytes between them, each bounded by the keys of the blocks around it.
    void readUnindexed(const QList<Format::Entry>& named)
    {
        QMap<quint64, Piece> found;
        for (const Format::Entry& entry : named) {
            Piece piece;
            QByteArray data;
            if (Format::handleOf(entry.value, &piece.at) &&
                piece.at.offset + piece.at.size + Format::kTrailerSize <= dataEnd &&
                !found.contains(piece.at.offset) && Format::checkedBlock(table, piece.at, &data) &&
                Format::wholeEntries(data, &piece.entries)) {
                piece.intact = true;
                found.insert(piece.at.offset, piece);
            }
        }
        QList<Piece> pieces;
        quint64 pos = 0;
        // The blocks that check from each end of a run between found blocks,
        // and what is left between them as one lost run.
        const auto gap = [&](quint64 end) {
            QList<Piece> back;
            Piece piece;
            while (pos < end && Format::blockFrom(table, pos, end, &piece.at)) {
                if (intactAt(&piece))
                    pieces.append(piece);
                pos = piece.at.offset + piece.at.size + Format::kTrailerSize;
            }
            while (end > pos && Format::blockTo(table, pos, end, &piece.at)) {
                if (intactAt(&piece))
                    back.prepend(piece);
                end = piece.at.offset;
            }
            if (end >= pos + Format::kTrailerSize + 1) {
                Piece lost;
                lost.at = {pos, end - pos - Format::kTrailerSize};
                pieces.append(lost);
            }
            pieces += back;
        };
        for (const Piece& piece : qAsConst(found)) {
            if (piece.at.offset < pos)
                continue; // overlaps the block before: not what it claims
            gap(piece.at.offset);
            pieces.append(piece);
            pos = piece.at.offset + piece.at.size + Format::kTrailerSize;
        }
        gap(dataEnd);
        for (int i = 0; i < pieces.size(); ++i) {
            if (pieces.at(i).intact) {
                contents.records += pieces.at(i).entries;
                continue;
            }
            const QByteArray* before = nullptr;
            const QByteArray* after = nullptr;
            for (int j = i - 1; j >= 0 && !before; --j)
                before = pieces.at(j).intact ? &pieces.at(j).entries.last().key : nullptr;
            for (int j = i + 1; j < pieces.size() && !after; ++j)
                after = pieces.at(j).intact ? &pieces.at(j).entries.first().key : nullptr;
            QLevelDBTableScan::LostBlock lost;
            lost.fromStart = !before;
            lost.first = before ? Format::userKeyOf(*before) : QByteArray();
            lost.toEnd = !after;
            lost.last = after ? Format::userKeyOf(*after) : QByteArray();
            judge(pieces.at(i).at, before, after, false, &lost);
        }
    }

    // Whether the block there, which checks, holds entries (a filter block
    // holds none, and is no part of the records).
    bool intactAt(Piece* piece) const
    {
        QByteArray data;
        piece->intact = Format::checkedBlock(table, piece->at, &data) &&
                        Format::wholeEntries(data, &piece->entries) && !piece->entries.isEmpty();
        return piece->intact;
    }

    // What the lost block held: its keys where it mends whole within its
    // bounds (after the key before, up to the key after: included when
    // that is the index's name for the block itself), else its bounds and
    // the filters of the windows it spans.
    void judge(const Format::Handle& at, const QByteArray* before, const QByteArray* after,
               bool afterIncluded, QLevelDBTableScan::LostBlock* lost)
    {
        lost->position = contents.records.size();
        QByteArray data;
        QList<Format::Entry> entries;
        QList<QByteArray> filters;
        const bool filtered = filtersOf(at, &filters);
        bool exact =
            Format::mendedBlock(table, at, &data) && Format::wholeEntries(data, &entries) &&
            !entries.isEmpty() &&
            (!before || Format::compareKeys(*before, entries.first().key) < 0) &&
            (!after || Format::compareKeys(entries.last().key, *after) < (afterIncluded ? 1 : 0));
        for (int i = 0; exact && i < entries.size(); ++i) {
            bool matched = !filtered;
            for (const QByteArray& filter : qAsConst(filters))
                matched = matched ||
                          Format::mayMatch(policy, filter, Format::userKeyOf(entries.at(i).key));
            exact = matched;
        }
        if (exact) {
            lost->exact = true;
            for (const Format::Entry& entry : qAsConst(entries))
                lost->keys.append(entry.key);
        } else {
            lost->filtered = filtered;
            lost->filters = filters;
        }
        contents.lost.append(*lost);
    }

    // The filters of every window of offsets a lost run may start a block
    // in; false when any of them is not there to check.
    bool filtersOf(const Format::Handle& at, QList<QByteArray>* filters) const
    {
        const quint64 end = at.offset + at.size;
        for (quint64 offset = at.offset; offset <= end; offset += 2048) {
            QByteArray filter;
            if (!Format::filterFor(table, meta, policy, qMin(offset, end), &filter))
                return false;
            if (filters->isEmpty() || filters->last() != filter)
                filters->append(filter);
        }
        return true;
    }

    const QByteArray& table;
    const leveldb::FilterPolicy* policy;
    Format::Handle meta;
    Format::Handle index;
    quint64 dataEnd = 0;
    QLevelDBTableScan::Contents contents;
};

} // namespace

QLevelDBTableScan::Contents QLevelDBTableScan::read(const QByteArray& table,
                                                    const leveldb::FilterPolicy* policy)
{
    return Scanner(table, policy).read();
}
