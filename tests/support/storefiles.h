#ifndef STOREFILES_H
#define STOREFILES_H

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPair>
#include <QString>
#include <QTest>

// What a process killed right after a write leaves behind: the store's files
// as they are at that moment (LevelDB has handed every write to the system).
inline void copyStoreFiles(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QString& name : QDir(from).entryList(QDir::Files)) {
        if (name != QLatin1String("LOCK"))
            QFile::copy(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name);
    }
}

// Flips count bytes spread evenly over the store's log and tables, as a
// failing disk or a stray write would leave them.
inline bool flipBytes(const QString& folder, int count)
{
    const QFileInfoList files =
        QDir(folder).entryInfoList({QStringLiteral("*.log"), QStringLiteral("*.ldb")}, QDir::Files);
    qint64 total = 0;
    for (const QFileInfo& file : files)
        total += file.size();
    if (total < count)
        return false;
    int flipped = 0;
    qint64 start = 0;
    for (const QFileInfo& info : files) {
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadWrite))
            return false;
        QByteArray bytes = file.readAll();
        for (int i = 0; i < count; ++i) {
            const qint64 at = total * (2 * i + 1) / (2 * count) - start;
            if (at < 0 || at >= bytes.size())
                continue;
            bytes[int(at)] = char(bytes[int(at)] ^ 0x5a);
            ++flipped;
        }
        file.seek(0);
        if (file.write(bytes) != bytes.size())
            return false;
        start += bytes.size();
    }
    return flipped == count;
}

// Removes a store's folder with every copy a repair kept of it and its
// repair marker.
inline void removeStore(const QString& dir)
{
    QDir(dir).removeRecursively();
    const QFileInfo store(dir);
    for (const QString& copy : store.absoluteDir().entryList(
             {store.fileName() + QStringLiteral(".damaged-*")}, QDir::Dirs | QDir::NoDotAndDotDot))
        QDir(store.absolutePath() + QLatin1Char('/') + copy).removeRecursively();
    QFile::remove(dir + QStringLiteral(".repair"));
}

// Damages a run of bytes of a file in place (every bit of each changed
// alike, as a failing sector or a stray write leaves them).
inline void damageRun(const QString& path, qint64 offset, int length)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(offset));
    QByteArray bytes = file.read(length);
    for (char& byte : bytes)
        byte = char(byte ^ 0x5a);
    QVERIFY(file.seek(offset));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// Flips one bit of a file in place (a test fails where the file cannot be
// changed).
inline void flipBit(const QString& path, qint64 offset, int bit)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(offset));
    char byte = 0;
    QVERIFY(file.getChar(&byte));
    QVERIFY(file.seek(offset));
    QVERIFY(file.putChar(char(byte ^ (1 << bit))));
}

// Where a table file's index block lies (offset and size), read from its
// footer; -1 where the file cannot be read.
inline QPair<qint64, qint64> indexBlockOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 48)
        return {-1, -1};
    const QByteArray bytes = file.readAll();
    const char* p = bytes.constData() + bytes.size() - 48;
    const auto varint = [&p] {
        quint64 value = 0;
        for (int shift = 0;; shift += 7) {
            const quint64 byte = uchar(*p++);
            value |= (byte & 0x7f) << shift;
            if (!(byte & 0x80))
                return value;
        }
    };
    varint();
    varint();
    const qint64 offset = qint64(varint());
    return {offset, qint64(varint())};
}

#endif // STOREFILES_H
