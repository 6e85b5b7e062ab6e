#include "signupguard.h"

#include "servicestore.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

const QString kArea = QStringLiteral("signupbounds");

// The times (ms) of one list still inside the window, oldest first.
QList<qint64> recent(const QJsonObject& record, const char* list, qint64 nowMs, qint64 windowMs)
{
    QList<qint64> times;
    for (const QJsonValue value : record.value(QLatin1String(list)).toArray()) {
        const qint64 at = qint64(value.toDouble());
        // A time ahead of the clock (it was set back) counts as now.
        if (nowMs - qMin(at, nowMs) < windowMs)
            times.append(qMin(at, nowMs));
    }
    std::sort(times.begin(), times.end());
    return times;
}

} // namespace

SignUpGuard::SignUpGuard(ServiceStore* store, qint64 windowMs) : store(store), windowMs(windowMs) {}

int SignUpGuard::signUpWait(const QString& phone, qint64 nowMs) const
{
    return qMax(waitFor(phone, "SignUps", kSignUpsPerWindow, nowMs), activationWait(phone, nowMs));
}

int SignUpGuard::activationWait(const QString& phone, qint64 nowMs) const
{
    return waitFor(phone, "WrongCodes", kWrongCodesPerWindow, nowMs);
}

bool SignUpGuard::noteSignUp(const QString& phone, qint64 nowMs)
{
    return note(phone, "SignUps", nowMs);
}

bool SignUpGuard::noteWrongCode(const QString& phone, qint64 nowMs)
{
    return note(phone, "WrongCodes", nowMs);
}

int SignUpGuard::waitFor(const QString& phone, const char* list, int bound, qint64 nowMs) const
{
    const QList<qint64> times = recent(store->object(kArea, phone), list, nowMs, windowMs);
    if (times.size() < bound)
        return 0;
    // Free again once all but bound - 1 of them have left the window.
    const qint64 freedAt = times.at(times.size() - bound) + windowMs;
    return int(qMax<qint64>(1, (freedAt - nowMs + 999) / 1000));
}

bool SignUpGuard::note(const QString& phone, const char* list, qint64 nowMs)
{
    QJsonObject record = store->object(kArea, phone);
    QJsonObject kept;
    for (const char* name : {"SignUps", "WrongCodes"}) {
        QJsonArray times;
        for (const qint64 at : recent(record, name, nowMs, windowMs))
            times.append(double(at));
        if (qstrcmp(name, list) == 0)
            times.append(double(nowMs));
        kept.insert(QLatin1String(name), times);
    }
    return store->setValue(kArea, phone, kept);
}
