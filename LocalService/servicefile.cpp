#include "servicefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {

bool syncDescriptor(int fd)
{
    int result;
    do
        result = ::fsync(fd);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

} // namespace

bool ServiceFile::syncFolder(const QString& folder)
{
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = syncDescriptor(fd);
    ::close(fd);
    return synced;
}

bool ServiceFile::write(const QString& path, const QByteArray& data)
{
    const QByteArray beside = QFile::encodeName(path + QStringLiteral(".new"));
    const int fd = ::open(beside.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    qint64 done = 0;
    while (done < data.size()) {
        const ssize_t wrote = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            break;
        done += wrote;
    }
    const bool written = done == data.size() && syncDescriptor(fd);
    if (::close(fd) != 0 || !written ||
        ::rename(beside.constData(), QFile::encodeName(path).constData()) != 0) {
        ::unlink(beside.constData());
        return false;
    }
    return syncFolder(QFileInfo(path).absolutePath());
}

bool ServiceFile::makeFolder(const QString& folder)
{
    QStringList missing;
    for (QString at = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
         !QFileInfo::exists(at) && QFileInfo(at).absolutePath() != at;
         at = QFileInfo(at).absolutePath())
        missing.prepend(at);
    if (!QDir().mkpath(folder))
        return false;
    for (const QString& made : qAsConst(missing)) {
        if (!syncFolder(QFileInfo(made).absolutePath()))
            return false;
    }
    return true;
}
