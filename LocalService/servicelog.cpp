#include "servicelog.h"

#include <QMutex>
#include <QMutexLocker>

Q_LOGGING_CATEGORY(serviceLog, "quorvel.service", QtInfoMsg)

namespace {

QMutex listenerMutex;

ServiceLog::Listener& listenerOf()
{
    static ServiceLog::Listener listener;
    return listener;
}

} // namespace

void ServiceLog::write(Level level, const QString& text)
{
    {
        QMutexLocker locker(&listenerMutex);
        if (listenerOf()) {
            listenerOf()(level, text);
            return;
        }
    }
    switch (level) {
    case Error:
        qCCritical(serviceLog).noquote() << text;
        break;
    case Warning:
        qCWarning(serviceLog).noquote() << text;
        break;
    case Info:
        qCInfo(serviceLog).noquote() << text;
        break;
    case Debug:
        qCDebug(serviceLog).noquote() << text;
        break;
    }
}

void ServiceLog::setListener(const Listener& listener)
{
    QMutexLocker locker(&listenerMutex);
    listenerOf() = listener;
}
