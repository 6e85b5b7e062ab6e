#include "qleveldbtablesalvage.h"

#include "durablefile.h"
#include "qleveldbrepairplan.h"
#include "qleveldbtablescan.h"
#include "qleveldbtablewriter.h"

#include <QDir>
#include <QFile>

#include <algorithm>

#include <leveldb/options.h>

namespace {

bool isTableName(const QString& name)
{
    return name.endsWith(QLatin1String(".ldb")) || name.endsWith(QLatin1String(".sst"));
}

// The number in a table file's name, 0 for none.
quint64 fileNumber(const QString& name)
{
    return name.section(QLatin1Char('.'), 0, 0).toULongLong();
}

} // namespace

int QLevelDBTableSalvage::salvage(const QString& directory, const leveldb::Options& options,
                                  QString* error, QString* note)
{
    const QDir dir(directory);
    QLevelDBRepairPlan plan(directory, options.filter_policy);
    QHash<quint64, QString> paths;
    QHash<quint64, QLevelDBTableScan::Contents> scanned;
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        const quint64 number = fileNumber(name);
        if (!isTableName(name) || number == 0)
            continue;
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            *error = path + QStringLiteral(": ") + file.errorString();
            return -1;
        }
        const QLevelDBTableScan::Contents contents =
            QLevelDBTableScan::read(file.readAll(), options.filter_policy);
        plan.add(number, contents);
        paths.insert(number, path);
        scanned.insert(number, contents);
    }
    // The tables that only give up versions a newer record (or a damaged
    // block, still unreadable) stands above are written first, the damaged
    // ones last: a repair cut short in between leaves the damage to be met
    // and repaired again, never a damaged block gone while an older version
    // of one of its keys still reads.
    QList<quint64> order;
    QList<quint64> damagedLast;
    for (auto it = scanned.constBegin(); it != scanned.constEnd(); ++it) {
        // Its footer is damaged: LevelDB's repair sets it aside.
        if (!it->unreadable)
            (it->damaged() ? damagedLast : order).append(it.key());
    }
    std::sort(order.begin(), order.end());
    std::sort(damagedLast.begin(), damagedLast.end());
    order += damagedLast;
    int written = 0;
    for (const quint64 number : qAsConst(order)) {
        const QLevelDBTableScan::Contents& contents = scanned[number];
        const QList<QLevelDBTableFormat::Entry> kept = plan.kept(number);
        if (!contents.damaged() && kept.size() == contents.records.size())
            continue;
        const QString& path = paths[number];
        const bool done =
            kept.isEmpty()
                ? DurableFile::remove(path)
                : DurableFile::write(path, QLevelDBTableWriter::table(kept, options.filter_policy),
                                     error);
        if (!done) {
            if (error->isEmpty())
                *error = path + QStringLiteral(": cannot be removed");
            return -1;
        }
        ++written;
    }
    *note = plan.note();
    return written;
}
