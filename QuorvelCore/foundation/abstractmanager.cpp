#include "foundation/abstractmanager.h"

#include <QSet>

#include <algorithm>

AbstractManager::AbstractManager(QObject* parent) : QObject(parent) {}

void AbstractManager::setUserIdentity(const UserIdentityPtr& value)
{
    if (value)
        identity = value;
}

QStringList AbstractManager::sortIndexes(const QHash<QString, qint64>& times,
                                         const QStringList& tieOrder)
{
    QStringList ids;
    if (tieOrder.isEmpty()) {
        ids = times.keys();
        std::sort(ids.begin(), ids.end());
    } else {
        QSet<QString> taken;
        for (const QString& id : tieOrder)
            if (times.contains(id) && !taken.contains(id)) {
                taken.insert(id);
                ids << id;
            }
    }
    std::stable_sort(ids.begin(), ids.end(), [&times](const QString& a, const QString& b) {
        return times.value(a) > times.value(b);
    });
    return ids;
}
