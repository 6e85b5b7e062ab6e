#ifndef LASTSEEN_H
#define LASTSEEN_H

#include "foundation/quorvelcore_export.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>

// When a user was last online and whether he is online now: the answer of a
// last-seen query, or news of his presence.
class QUORVELCORE_EXPORT LastSeen
{
public:
    LastSeen() = default;
    LastSeen(const QString& number, const QDateTime& seconds, bool online = false)
        : number(number), seconds(seconds), online(online)
    {
    }

    QString getNumber() const { return number; }
    QDateTime getSeconds() const { return seconds; }
    bool isOnline() const { return online; }

    bool operator==(const LastSeen& other) const
    {
        return number == other.number && seconds == other.seconds && online == other.online;
    }

private:
    QString number;
    QDateTime seconds;
    bool online = false;
};

Q_DECLARE_METATYPE(LastSeen)

#endif // LASTSEEN_H
