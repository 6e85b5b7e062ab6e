#include "foundation/logger.h"

#include <QDateTime>
#include <QDir>
#include <QStandardPaths>

Logger::Logger(const QString& name)
{
    // The name is a file name, never a path out of the data folder.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name == QLatin1String(".."))
        return;
    const QStringList locations =
        QStandardPaths::standardLocations(QStandardPaths::AppDataLocation);
    if (locations.isEmpty())
        return;
    // A fresh installation has no data folder yet.
    QDir().mkpath(locations.first());
    file.setFileName(locations.first() + QLatin1Char('/') + name + QLatin1String(".log"));
    // Unbuffered: each line goes to the disk in one write, so that a line the
    // disk had no room for can be taken back whole (below).
    file.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Text | QIODevice::Unbuffered);
}

Logger::~Logger()
{
    file.close();
}

void Logger::log(const QString& text)
{
    if (!file.isOpen())
        return;
    // One entry, one line: a line break in the text is written as its escape,
    // so that no text can begin a line that reads as an entry of its own.
    QString oneLine = text;
    oneLine.replace(QLatin1Char('\r'), QLatin1String("\\r"))
        .replace(QLatin1Char('\n'), QLatin1String("\\n"));
    const QString line =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")) +
        QLatin1String(" | ") + oneLine + QLatin1Char('\n');
    const QByteArray bytes = line.toLocal8Bit();
    const qint64 start = file.size();
    // A full disk may take part of a line: the part is cut off again, so
    // that the file holds whole lines only and the next line starts afresh.
    if (file.write(bytes) != bytes.size())
        file.resize(start);
}

Logger& Logger::operator<<(const QString& text)
{
    log(text);
    return *this;
}

Logger& Logger::operator<<(const QByteArray& text)
{
    log(QString::fromUtf8(text));
    return *this;
}
