#ifndef RESIDENTMEMORY_H
#define RESIDENTMEMORY_H

#include <QByteArray>
#include <QFile>
#include <QString>

// The resident memory of a process in bytes, from /proc (Linux); -1 when it
// cannot be read or no process is named.
inline qint64 residentBytesOf(const QString& process)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(process));
    if (process.isEmpty() || !status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

inline qint64 residentBytesOf(qint64 pid)
{
    return residentBytesOf(pid > 0 ? QString::number(pid) : QString());
}

// This process's resident memory in bytes, or -1.
inline qint64 residentBytes()
{
    return residentBytesOf(QStringLiteral("self"));
}

#endif // RESIDENTMEMORY_H
