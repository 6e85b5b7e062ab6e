#include "foundation/spacereserve.h"

#include "foundation/simpleqtlogger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <atomic>

#include <durablefile.h>
#include <qleveldb.h>

#ifdef Q_OS_UNIX
#include <sys/statvfs.h>
#endif

const char* const SpaceReserve::kFileName = "space-reserve";

namespace {
const int kWatchMs = 10000;
const qint64 kChunk = 64 * 1024;
thread_local int personsWrites = 0;
// The room reserves gave back and have not taken again.
std::atomic<qint64> owedBytes{0};
} // namespace

SpaceReserve::PersonsWrite::PersonsWrite()
{
    ++personsWrites;
}

SpaceReserve::PersonsWrite::~PersonsWrite()
{
    --personsWrites;
}

bool SpaceReserve::PersonsWrite::active()
{
    return personsWrites > 0;
}

SpaceReserve::SpaceReserve(const QString& folder, qint64 size, QObject* parent)
    : QObject(parent), filePath(QDir(folder).filePath(QLatin1String(kFileName))), bytes(size)
{
    // A child: it moves with the reserve to the thread that owns it.
    watch.setParent(this);
    watch.setInterval(kWatchMs);
    connect(&watch, &QTimer::timeout, this, [this] {
        if (take() || !QFileInfo(QFileInfo(filePath).absolutePath()).isDir())
            watch.stop();
    });
}

SpaceReserve::~SpaceReserve()
{
    uninstall();
    owedBytes -= owing;
}

qint64 SpaceReserve::owed()
{
    return owedBytes.load();
}

bool SpaceReserve::isHeld() const
{
    QMutexLocker lock(&mutex);
    return QFileInfo(filePath).size() >= bytes;
}

bool SpaceReserve::hasRoomFor(qint64 wanted) const
{
#ifdef Q_OS_UNIX
    struct statvfs disk;
    if (::statvfs(QFile::encodeName(QFileInfo(filePath).absolutePath()).constData(), &disk) != 0)
        return false;
    return qint64(disk.f_bavail) * qint64(disk.f_frsize) >= wanted;
#else
    Q_UNUSED(wanted)
    return true;
#endif
}

bool SpaceReserve::take()
{
    QMutexLocker lock(&mutex);
    const qint64 held = QFileInfo(filePath).size();
    if (held >= bytes)
        return true;
    // Never makes the data folder itself (one removed at log-out stays so).
    if (!QFileInfo(QFileInfo(filePath).absolutePath()).isDir())
        return false;
    // Only from room to spare: the reserve never makes the disk full.
    if (!hasRoomFor(2 * bytes - held)) {
        lock.unlock();
        watchForRoom();
        return false;
    }
    QFile file(filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        L_WARN(
            QStringLiteral("SpaceReserve | cannot make %1: %2").arg(filePath, file.errorString()));
        return false;
    }
    // What a failed write added goes again; what was held stays held.
    const auto failed = [&file, held](const QString& why) {
        const QString reason = file.errorString();
        file.close();
        if (held > 0)
            QFile::resize(file.fileName(), held);
        else
            QFile::remove(file.fileName());
        L_WARN(QStringLiteral("SpaceReserve | %1: %2").arg(why, reason));
        return false;
    };
    // Written out, not a hole, and with bytes no file system can store in
    // less room (zeros take none where the disk compresses or drops them):
    // the blocks must be the reserve's own.
    QByteArray chunk(int(kChunk), Qt::Uninitialized);
    for (qint64 written = held; written < bytes;) {
        const qint64 part = qMin(kChunk, bytes - written);
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(chunk.data()),
                                              int(kChunk / sizeof(quint32)));
        if (file.write(chunk.constData(), part) != part || !file.flush())
            return failed(QStringLiteral("the reserve could not be written"));
        written += part;
    }
    // On the disk, not only in the page cache: a power cut must not leave
    // the next start, on a disk that ran full meanwhile, with a reserve that
    // came back empty and no room to open the stores with. One not made to
    // last is not held.
    if (!DurableFile::syncFile(file.handle()) ||
        !DurableFile::syncFolder(QFileInfo(filePath).absolutePath()))
        return failed(QStringLiteral("the reserve could not be made to last"));
    file.close();
    owedBytes -= owing;
    owing = 0;
    L_INFO(QStringLiteral("SpaceReserve | %1 bytes held in reserve").arg(bytes));
    lock.unlock();
    emit taken();
    return true;
}

bool SpaceReserve::giveBack()
{
    qint64 given = 0;
    {
        QMutexLocker lock(&mutex);
        // Only what the file holds is given: one left short (a write cut
        // short, a power cut) gives less than the reserve's size, an empty
        // one nothing.
        given = QFileInfo(filePath).size();
        if (!QFileInfo::exists(filePath) || !QFile::remove(filePath))
            return false;
        owing += given;
        owedBytes += given;
    }
    watchForRoom();
    if (given == 0)
        return false;
    L_WARN(QStringLiteral("SpaceReserve | the disk is full: the reserve gives back %1 bytes")
               .arg(given));
    emit givenBack();
    return true;
}

void SpaceReserve::watchForRoom()
{
    // From whichever thread found the disk full.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!watch.isActive())
                watch.start();
        },
        Qt::QueuedConnection);
}

void SpaceReserve::install()
{
    installed = true;
    // A store that cannot open on a full disk (a start after the disk ran
    // full) may use it too: what was written before is read again and kept,
    // and the program starts.
    QLevelDB::setRoomMaker([this](QLevelDB::RoomNeed need) {
        return (need == QLevelDB::RoomToOpen || PersonsWrite::active()) && giveBack();
    });
}

void SpaceReserve::uninstall()
{
    if (!installed)
        return;
    installed = false;
    QLevelDB::setRoomMaker(QLevelDB::RoomMaker());
}
