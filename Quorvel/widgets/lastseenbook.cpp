#include "widgets/lastseenbook.h"

#include "widgets/dateconverter.h"

#include <QCoreApplication>
#include <QPointer>

namespace {
QPointer<LastSeenBook> instance;
} // namespace

LastSeenBook* LastSeenBook::getInstance()
{
    if (!instance)
        instance = new LastSeenBook;
    return instance;
}

void LastSeenBook::deleteInstance()
{
    delete instance;
}

void LastSeenBook::record(const QString& number, const QDateTime& time, bool online)
{
    if (number.isEmpty())
        return;
    Entry& entry = entries[number];
    const QDateTime now = DateConverter::now().toUTC();
    if (online && connected) {
        entry.seen = Seen{QDateTime(), true, true};
        entry.lastOnline = now;
    } else {
        // An answer that crossed the lost connection says what it knew then.
        QDateTime at = online ? now : time;
        if (online)
            entry.lastOnline = now;
        if (entry.lastOnline.isValid() && (!at.isValid() || at < entry.lastOnline))
            at = entry.lastOnline;
        entry.seen = Seen{at, false, at.isValid()};
    }
    emit changed(number);
}

void LastSeenBook::setConnected(bool value)
{
    if (connected == value)
        return;
    connected = value;
    const QDateTime now = DateConverter::now().toUTC();
    QStringList touched;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (!value && it->seen.online) {
            it->lastOnline = now;
            it->seen = Seen{now, false, true};
        }
        if (it->seen.known)
            touched << it.key();
    }
    // Every line says anew whether it is what was last known.
    for (const QString& number : qAsConst(touched))
        emit changed(number);
}

LastSeenBook::Seen LastSeenBook::seen(const QString& number) const
{
    return entries.value(number).seen;
}

QString LastSeenBook::text(const QString& number) const
{
    const Seen known = seen(number);
    if (!known.known)
        return QString();
    const QString line = DateConverter().lastSeenText(known.time.toLocalTime(), known.online);
    if (connected)
        return line;
    return QCoreApplication::translate("LastSeenBook", "_LastKnownWithoutConnection").arg(line);
}

void LastSeenBook::clear()
{
    entries.clear();
    connected = true;
}
