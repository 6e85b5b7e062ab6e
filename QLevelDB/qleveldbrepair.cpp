#include "qleveldbrepair.h"

#include "durablefile.h"

#include "qleveldblogfile.h"
#include "qleveldblogsalvage.h"
#include "qleveldbtablesalvage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QScopeGuard>
#include <QSet>

#include <cerrno>
#include <cstring>

#if defined(Q_OS_UNIX)
#include <sys/statvfs.h>
#endif

#include <leveldb/db.h>
#include <leveldb/env.h>
#include <leveldb/options.h>

namespace {
const qint64 kReopenMarginBytes = 1024 * 1024;
const QString kMarkerSuffix = QStringLiteral(".repair");

qint64 freeBytes(const QString& directory)
{
#if defined(Q_OS_UNIX)
    struct statvfs disk;
    if (::statvfs(QFile::encodeName(directory).constData(), &disk) != 0)
        return -1;
    return qint64(disk.f_bavail) * qint64(disk.f_frsize);
#else
    Q_UNUSED(directory)
    return -1;
#endif
}

// A step of the repair that failed for want of room on the disk: the repair
// waits for room and is tried again, never told as damage it cannot mend.
bool outOfRoom(const QString& directory, const QString& error)
{
    const qint64 room = freeBytes(directory);
    return error.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))) ||
           (room >= 0 && room < kReopenMarginBytes);
}

QMutex& repairedMutex()
{
    static QMutex mutex;
    return mutex;
}

// The databases this process repaired.
QSet<QString>& repairedStores()
{
    static QSet<QString> stores;
    return stores;
}

// The manifest CURRENT names, empty when CURRENT cannot say.
QString currentManifest(const QString& directory)
{
    QFile current(directory + QStringLiteral("/CURRENT"));
    if (!current.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray name = current.readAll();
    if (!name.endsWith('\n') || name.contains('/'))
        return QString();
    return directory + QLatin1Char('/') + QString::fromLatin1(name.trimmed());
}
} // namespace

QString QLevelDBRepair::copyPath(const QString& directory)
{
    // Each damage keeps its own copy, named after the moment it was met;
    // two in the same millisecond are told apart by a number.
    const QString stem =
        directory + QStringLiteral(".damaged-") +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz"));
    QString path = stem;
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = stem + QLatin1Char('-') + QString::number(n);
    return path;
}

QString QLevelDBRepair::markerPath(const QString& directory)
{
    return directory + kMarkerSuffix;
}

QString QLevelDBRepair::findDamage(const QString& directory, QString* readError, bool tornIsDamage)
{
    QStringList files = QDir(directory).entryList({QStringLiteral("*.log")}, QDir::Files);
    for (QString& file : files)
        file = directory + QLatin1Char('/') + file;
    const QString manifest = currentManifest(directory);
    if (!manifest.isEmpty() && QFileInfo::exists(manifest))
        files.append(manifest);
    for (const QString& file : files) {
        QLevelDBLogFile::Contents contents;
        if (!QLevelDBLogFile::read(file, &contents, readError, false))
            return QString();
        if (contents.damaged)
            return QFileInfo(file).fileName() + QStringLiteral(": ") + contents.damage;
        if (contents.torn && tornIsDamage)
            return QFileInfo(file).fileName() +
                   QStringLiteral(": cut short inside a record, whose end is lost");
    }
    return QString();
}

QString QLevelDBRepair::findDamageWhileClosed(const QString& directory, leveldb::Env* env,
                                              QString* readError, bool tornIsDamage)
{
    if (!QFileInfo::exists(directory + QStringLiteral("/CURRENT")))
        return QString();
    leveldb::FileLock* lock = nullptr;
    const std::string lockFile =
        QFile::encodeName(directory + QStringLiteral("/LOCK")).toStdString();
    if (!env->LockFile(lockFile, &lock).ok())
        return QString();
    const QString damage = findDamage(directory, readError, tornIsDamage);
    env->UnlockFile(lock);
    return damage;
}

bool QLevelDBRepair::keepCopy(const QString& directory, QString* copyKept, QString* error,
                              bool* noRoom)
{
    // A copy of its own for each damage, so that two damages are never
    // mixed in one folder.
    const QString copy = copyPath(directory);
    *copyKept = copy;
    if (!QDir().mkpath(copy)) {
        *error = QStringLiteral("cannot make the folder for a copy of its files");
        *noRoom = freeBytes(QFileInfo(copy).absolutePath()) == 0;
        return false;
    }
    // A copy not kept whole is not kept: a repair tried again makes its own.
    bool kept = false;
    const auto dropPartial = qScopeGuard([&kept, &copy] {
        if (!kept)
            QDir(copy).removeRecursively();
    });
    qint64 needed = 0;
    QList<QFileInfo> toCopy;
    const QFileInfoList files = QDir(directory).entryInfoList(QDir::Files);
    for (const QFileInfo& file : files) {
        if (file.fileName() == QLatin1String("LOCK"))
            continue;
        toCopy.append(file);
        needed += file.size();
    }
    const qint64 room = freeBytes(copy);
    if (room >= 0 && room < needed) {
        *error = QStringLiteral("no room on the disk to keep a copy of its files");
        *noRoom = true;
        return false;
    }
    for (const QFileInfo& file : toCopy) {
        const QString target = copy + QLatin1Char('/') + file.fileName();
        const QString partial = target + QStringLiteral(".part");
        QFile::remove(partial);
        if (!QFile::copy(file.absoluteFilePath(), partial)) {
            QFile::remove(partial);
            *error = QStringLiteral("cannot keep a copy of its files");
            *noRoom = freeBytes(copy) < file.size() + 4096;
            return false;
        }
        QFile::remove(target);
        QFile::rename(partial, target);
    }
    kept = true;
    return true;
}

QLevelDBRepair::Outcome QLevelDBRepair::repair(const QString& directory, const QString& damage,
                                               const QString& label,
                                               const leveldb::Options& options)
{
    Outcome outcome;
    // Repaired only with its files kept as they were: what the repair drops
    // may still be got back from the copy.
    QString copy;
    if (!keepCopy(directory, &copy, &outcome.error, &outcome.noRoom)) {
        outcome.error = damage + QStringLiteral("; ") + outcome.error +
                        QStringLiteral(", so it is left unrepaired for now");
        return outcome;
    }
    outcome.copy = copy;
    mark({directory, outcome.copy, damage, label});
    QString error;
    QString logNote;
    if (!QLevelDBLogSalvage::salvage(directory, &error, &logNote)) {
        outcome.error = damage + QStringLiteral("; its logs cannot be salvaged: ") + error;
        outcome.noRoom = outOfRoom(directory, error);
        return outcome;
    }
    // A table whose index cannot be read gives up the records of its intact
    // data blocks instead of being dropped whole, and no key reads older
    // after the repair than it was written.
    QString tableNote;
    if (QLevelDBTableSalvage::salvage(directory, options, &error, &tableNote) < 0) {
        outcome.error = damage + QStringLiteral("; its tables cannot be salvaged: ") + error;
        outcome.noRoom = outOfRoom(directory, error);
        return outcome;
    }
    QStringList notes;
    for (const QString& said : {logNote, tableNote}) {
        if (!said.isEmpty())
            notes.append(said);
    }
    outcome.note = notes.join(QStringLiteral("; "));
    const leveldb::Status repaired =
        leveldb::RepairDB(QFile::encodeName(directory).toStdString(), options);
    if (!repaired.ok()) {
        outcome.error = damage + QStringLiteral("; the repair failed: ") +
                        QString::fromStdString(repaired.ToString());
        outcome.noRoom = outOfRoom(directory, outcome.error);
        return outcome;
    }
    // LevelDB's repair writes its manifest without syncing it: a power cut
    // before the next open would leave CURRENT naming an empty manifest, and
    // the repair's own work taken for new damage.
    const QString manifest = currentManifest(directory);
    QFile written(manifest);
    if (manifest.isEmpty() || !written.open(QIODevice::ReadOnly) ||
        !DurableFile::syncFile(written.handle()) || !DurableFile::syncFolder(directory)) {
        outcome.error = damage + QStringLiteral("; the repaired store cannot be synced");
        outcome.noRoom = outOfRoom(directory, outcome.error);
        return outcome;
    }
    written.close();
    outcome.repaired = true;
    QMutexLocker lock(&repairedMutex());
    repairedStores().insert(directory);
    return outcome;
}

void QLevelDBRepair::mark(const Mark& mark)
{
    const QJsonObject fields{{QStringLiteral("copy"), mark.copy},
                             {QStringLiteral("reason"), mark.reason},
                             {QStringLiteral("name"), mark.label}};
    DurableFile::write(markerPath(mark.filename),
                       QJsonDocument(fields).toJson(QJsonDocument::Compact));
}

QList<QLevelDBRepair::Mark> QLevelDBRepair::marks(const QString& folder)
{
    QList<Mark> found;
    const QFileInfoList files =
        QDir(folder).entryInfoList({QLatin1Char('*') + kMarkerSuffix}, QDir::Files, QDir::Name);
    for (const QFileInfo& info : files) {
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject fields = QJsonDocument::fromJson(file.read(64 * 1024)).object();
        QString path = info.filePath();
        path.chop(kMarkerSuffix.size());
        found.append({path, fields.value(QStringLiteral("copy")).toString(),
                      fields.value(QStringLiteral("reason")).toString(),
                      fields.value(QStringLiteral("name")).toString()});
    }
    return found;
}

bool QLevelDBRepair::repairedOrMarked(const QString& directory)
{
    {
        QMutexLocker lock(&repairedMutex());
        if (repairedStores().contains(directory))
            return true;
    }
    return QFileInfo::exists(markerPath(directory));
}

void QLevelDBRepair::unmark(const QString& directory)
{
    DurableFile::remove(markerPath(directory));
}

bool QLevelDBRepair::hasRoomToReopen(const QString& directory)
{
    const qint64 room = freeBytes(directory);
    if (room < 0)
        return true; // unknown: the open itself will tell
    qint64 logs = 0;
    const QFileInfoList files =
        QDir(directory).entryInfoList({QStringLiteral("*.log")}, QDir::Files);
    for (const QFileInfo& file : files)
        logs += file.size();
    return room >= logs + kReopenMarginBytes;
}
