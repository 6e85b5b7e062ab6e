#include "qleveldbrepairplan.h"

#include "qleveldblogfile.h"

#include <QDir>
#include <QFile>

namespace {
using Format = QLevelDBTableFormat;
} // namespace

QLevelDBRepairPlan::QLevelDBRepairPlan(const QString& directory,
                                       const leveldb::FilterPolicy* policy)
    : policy(policy)
{
    QFile current(QDir(directory).filePath(QStringLiteral("CURRENT")));
    if (current.open(QIODevice::ReadOnly)) {
        const QString name = QString::fromLatin1(current.readAll().trimmed());
        if (!name.isEmpty() && !name.contains(QLatin1Char('/')))
            bounds = readManifest(QDir(directory).filePath(name));
    }
}

QHash<quint64, QLevelDBRepairPlan::TableBounds>
QLevelDBRepairPlan::readManifest(const QString& manifest)
{
    QHash<quint64, TableBounds> found;
    QLevelDBLogFile::Contents contents;
    QString error;
    if (!QLevelDBLogFile::read(manifest, &contents, &error))
        return found;
    QHash<quint64, TableBounds> unbounded;
    for (const QByteArray& edit : qAsConst(contents.records)) {
        const char* p = edit.constData();
        const char* end = p + edit.size();
        quint64 tag = 0;
        quint64 skip = 0;
        quint64 number = 0;
        bool sequenceGiven = false;
        quint64 sequence = 0;
        while (p < end && Format::varint(&p, end, &tag)) {
            if (tag == 2 || tag == 3 || tag == 9) {
                if (!Format::varint(&p, end, &skip))
                    break;
            } else if (tag == 4) {
                if (!Format::varint(&p, end, &sequence))
                    break;
                sequenceGiven = true;
            } else if (tag == 1 || tag == 5) {
                if ((tag == 5 && !Format::varint(&p, end, &skip)) ||
                    !Format::varint(&p, end, &skip) || skip > quint64(end - p))
                    break;
                p += skip;
            } else if (tag == 6) {
                if (!Format::varint(&p, end, &skip) || !Format::varint(&p, end, &skip))
                    break;
            } else if (tag == 7) {
                quint64 level = 0;
                if (!Format::varint(&p, end, &level) || !Format::varint(&p, end, &number) ||
                    !Format::varint(&p, end, &skip))
                    break;
                QByteArray keys[2];
                bool whole = true;
                for (QByteArray& key : keys) {
                    whole = whole && Format::varint(&p, end, &skip) && skip <= quint64(end - p) &&
                            skip >= 8;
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
        // The tables an edit adds hold nothing newer than its sequence.
        if (sequenceGiven) {
            for (auto it = unbounded.begin(); it != unbounded.end(); ++it) {
                it->newest = sequence;
                found.insert(it.key(), it.value());
            }
            unbounded.clear();
        }
    }
    return found;
}

void QLevelDBRepairPlan::add(quint64 number, const QLevelDBTableScan::Contents& contents)
{
    tables.insert(number, contents);
    const auto newer = [this](const QByteArray& internalKey) {
        quint64& known = newest[Format::userKeyOf(internalKey)];
        known = qMax(known, Format::sequenceOf(internalKey));
    };
    for (const Format::Entry& record : contents.records)
        newer(record.key);
    const auto known = bounds.constFind(number);
    QList<QLevelDBTableScan::LostBlock> lost = contents.lost;
    if (contents.unreadable) {
        // LevelDB's repair sets the whole table aside: every key of the
        // table's range is a key it may have held.
        if (known == bounds.constEnd()) {
            ++unbounded;
            return;
        }
        lost.append(QLevelDBTableScan::LostBlock());
    }
    for (QLevelDBTableScan::LostBlock block : qAsConst(lost)) {
        if (block.exact) {
            for (const QByteArray& key : qAsConst(block.keys))
                newer(key);
            continue;
        }
        // The manifest's word bounds the range at the table's ends.
        Unknown range{number, block, 0};
        if (known != bounds.constEnd()) {
            range.newest = known->newest;
            if (block.fromStart || Format::compareUserKeys(block.first, known->first) < 0) {
                range.block.first = known->first;
                range.block.fromStart = false;
            }
            if (block.toEnd || Format::compareUserKeys(known->last, block.last) < 0) {
                range.block.last = known->last;
                range.block.toEnd = false;
            }
        }
        unknown.append(range);
    }
}

bool QLevelDBRepairPlan::mayHaveHeld(const Unknown& range, const QByteArray& userKey) const
{
    const QLevelDBTableScan::LostBlock& block = range.block;
    if ((!block.fromStart && Format::compareUserKeys(userKey, block.first) < 0) ||
        (!block.toEnd && Format::compareUserKeys(block.last, userKey) < 0))
        return false;
    if (!block.filtered)
        return true;
    for (const QByteArray& filter : block.filters) {
        if (Format::mayMatch(policy, filter, userKey))
            return true;
    }
    return false;
}

QList<QLevelDBTableFormat::Entry> QLevelDBRepairPlan::kept(quint64 number) const
{
    QList<Format::Entry> records;
    const auto table = tables.constFind(number);
    if (table == tables.constEnd())
        return records;
    const auto known = bounds.constFind(number);
    // A table flushed from memory after the damaged one was made (on the
    // first level, with a higher number) holds only newer versions.
    const bool flushed = known != bounds.constEnd() && known->level == 0;
    for (int i = 0; i < table->records.size(); ++i) {
        const Format::Entry& record = table->records.at(i);
        const QByteArray userKey = Format::userKeyOf(record.key);
        const quint64 sequence = Format::sequenceOf(record.key);
        // A newer version is somewhere, read or lost.
        if (sequence < newest.value(userKey))
            continue;
        bool mayBeOlder = false;
        for (const Unknown& range : unknown) {
            // A version newer than every record the lost block's table may
            // hold stays; so do the versions its own table holds before the
            // block (newer ones of the same key). Without a bound (no
            // manifest) every version in the range goes.
            const bool newer = (range.newest > 0 && sequence > range.newest) ||
                               (flushed && number > range.number) ||
                               (number == range.number && i < range.block.position);
            if (!newer && mayHaveHeld(range, userKey)) {
                mayBeOlder = true;
                break;
            }
        }
        if (mayBeOlder) {
            ++leftOutForUnknown;
            continue;
        }
        records.append(record);
    }
    return records;
}

QString QLevelDBRepairPlan::note() const
{
    QStringList said;
    if (!unknown.isEmpty())
        said.append(QStringLiteral("the keys of %1 damaged table block(s) could not be read, so "
                                   "%2 record(s) in their key ranges were left out as well, "
                                   "lest one read older than written")
                        .arg(unknown.size())
                        .arg(leftOutForUnknown));
    if (unbounded > 0)
        said.append(QStringLiteral("%1 table file(s) could not be read at all and their keys are "
                                   "not known: a key they held may read as an older value")
                        .arg(unbounded));
    return said.join(QStringLiteral("; "));
}
