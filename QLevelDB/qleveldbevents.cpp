#include "qleveldbevents.h"

namespace {
// Notices kept for late listeners, the oldest dropped first.
const int kKeptNotices = 256;
} // namespace

QList<QLevelDBEvents::Notice> QLevelDBEvents::notices() const
{
    QMutexLocker lock(&mutex);
    return kept;
}

void QLevelDBEvents::forget(Kind kind, const QString& filename)
{
    for (int i = kept.size() - 1; i >= 0; --i) {
        if (kept.at(i).kind == kind && kept.at(i).filename == filename)
            kept.removeAt(i);
    }
}

void QLevelDBEvents::keep(Kind kind, const QString& filename, const QString& reason, bool replacing)
{
    QMutexLocker lock(&mutex);
    if (replacing)
        forget(kind, filename);
    kept.append({kind, filename, reason, QString()});
    while (kept.size() > kKeptNotices)
        kept.removeFirst();
}

void QLevelDBEvents::tellCannotOpen(const QString& filename, const QString& reason)
{
    keep(CannotOpen, filename, reason, true);
    emit storeCannotOpen(filename, reason);
}

void QLevelDBEvents::tellRepaired(const QString& filename, const QString& keptCopy,
                                  const QString& reason)
{
    // Each repair is its own notice.
    keep(Repaired, filename, reason, false);
    emit storeRepaired(filename, keptCopy, reason);
}

void QLevelDBEvents::tellOpenedAgain(const QString& filename)
{
    {
        QMutexLocker lock(&mutex);
        forget(CannotOpen, filename);
    }
    emit storeOpenedAgain(filename);
}

void QLevelDBEvents::tellUnreadable(const QString& filename, const QString& reason)
{
    emit storeUnreadable(filename, reason);
}

void QLevelDBEvents::tellOpenedWithReserve(const QString& filename, const QString& reason)
{
    keep(OpenedWithReserve, filename, reason, true);
    emit storeOpenedWithReserve(filename, reason);
}

void QLevelDBEvents::forgetRepaired(const QString& filename)
{
    QMutexLocker lock(&mutex);
    forget(Repaired, filename);
}

QLevelDBEvents::Cause QLevelDBEvents::causeOf(const QString& reason)
{
    // LevelDB's reasons carry the system's words for errno.
    if (reason.contains(QLatin1String("Too many open files")))
        return NoDescriptors;
    if (reason.contains(QLatin1String("No space left")) ||
        reason.contains(QLatin1String("no room on the disk")) ||
        reason.contains(QLatin1String("Disk quota exceeded")))
        return NoSpace;
    return OtherCause;
}
