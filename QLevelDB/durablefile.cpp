#include "durablefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <cerrno>
#include <cstring>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

#if defined(Q_OS_UNIX)
bool writeAll(int fd, const QByteArray& bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += wrote;
    }
    return true;
}
#endif

} // namespace

bool DurableFile::syncFile(int fd)
{
#if defined(Q_OS_UNIX)
    while (::fdatasync(fd) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
#else
    Q_UNUSED(fd)
    return true;
#endif
}

bool DurableFile::syncFolder(const QString& folder)
{
#if defined(Q_OS_UNIX)
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int result;
    do
        result = ::fsync(fd);
    while (result != 0 && errno == EINTR);
    ::close(fd);
    return result == 0;
#else
    Q_UNUSED(folder)
    return true;
#endif
}

bool DurableFile::write(const QString& path, const QByteArray& bytes, QString* error)
{
    const QString folder = QFileInfo(path).absolutePath();
#if defined(Q_OS_UNIX)
    const QString beside = path + QStringLiteral(".new");
    const QByteArray besideName = QFile::encodeName(beside);
    const int fd = ::open(besideName.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        setError(error, QStringLiteral("cannot create %1: %2").arg(beside, errnoText()));
        return false;
    }
    const bool written = writeAll(fd, bytes) && syncFile(fd);
    const QString writeError = errnoText();
    if (::close(fd) != 0 || !written) {
        ::unlink(besideName.constData());
        setError(error, QStringLiteral("cannot write %1: %2").arg(beside, writeError));
        return false;
    }
    if (::rename(besideName.constData(), QFile::encodeName(path).constData()) != 0) {
        setError(error, QStringLiteral("cannot put %1 in place: %2").arg(path, errnoText()));
        ::unlink(besideName.constData());
        return false;
    }
#else
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        setError(error, file.errorString());
        return false;
    }
#endif
    if (!syncFolder(folder)) {
        setError(error, QStringLiteral("cannot sync %1: %2").arg(folder, errnoText()));
        return false;
    }
    return true;
}

bool DurableFile::makeFolder(const QString& folder)
{
    // The missing folders, outermost first.
    QStringList missing;
    for (QString at = QDir::cleanPath(QFileInfo(folder).absoluteFilePath()); !QFileInfo::exists(at);
         at = QFileInfo(at).absolutePath()) {
        missing.prepend(at);
        if (QFileInfo(at).absolutePath() == at)
            break;
    }
    if (!QDir().mkpath(folder))
        return false;
    for (const QString& made : qAsConst(missing)) {
        if (!syncFolder(QFileInfo(made).absolutePath()))
            return false;
    }
    return true;
}

bool DurableFile::remove(const QString& path)
{
    if (!QFileInfo::exists(path))
        return true;
    return QFile::remove(path) && syncFolder(QFileInfo(path).absolutePath());
}
