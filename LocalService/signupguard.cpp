#include "signupguard.h"

#include "servicestore.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

const QString kArea = QStringLiteral("signupbounds");
// Each counted number once, under the time of its latest attempt: the
// numbers to forget are the first ones.
const QString kLatest = QStringLiteral("signuplatest");
const char* const kLists[] = {"SignUps", "WrongCodes"};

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

qint64 latestOf(const QJsonObject& record)
{
    qint64 latest = 0;
    for (const char* list : kLists) {
        for (const QJsonValue value : record.value(QLatin1String(list)).toArray())
            latest = qMax(latest, qint64(value.toDouble()));
    }
    return latest;
}

QString placeOf(qint64 latestMs, const QString& phone)
{
    return QStringLiteral("%1/").arg(qMax<qint64>(0, latestMs), 16, 10, QLatin1Char('0')) + phone;
}

qint64 timeOfPlace(const QString& place)
{
    return place.leftRef(16).toLongLong();
}

} // namespace

SignUpGuard::SignUpGuard(ServiceStore* store, qint64 windowMs, const QStringList& goesWith)
    : store(store), windowMs(windowMs), goesWith(goesWith)
{
}

int SignUpGuard::signUpWait(const QString& phone, qint64 nowMs) const
{
    return qMax(waitFor(phone, "SignUps", kSignUpsPerWindow, nowMs), activationWait(phone, nowMs));
}

int SignUpGuard::activationWait(const QString& phone, qint64 nowMs) const
{
    return waitFor(phone, "WrongCodes", kWrongCodesPerWindow, nowMs);
}

bool SignUpGuard::codeHolds(const QString& phone, qint64 nowMs) const
{
    return !recent(store->object(kArea, phone), "SignUps", nowMs, windowMs).isEmpty();
}

bool SignUpGuard::noteSignUp(const QString& phone, qint64 nowMs)
{
    return note(phone, "SignUps", nowMs);
}

bool SignUpGuard::noteWrongCode(const QString& phone, qint64 nowMs)
{
    return note(phone, "WrongCodes", nowMs);
}

int SignUpGuard::numbersCounted() const
{
    return store->count(kArea);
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

bool SignUpGuard::placeUnplaced()
{
    QVector<ServiceStore::Change> changes;
    for (const QString& phone : store->keys(kArea)) {
        const QString place = placeOf(latestOf(store->object(kArea, phone)), phone);
        if (!store->contains(kLatest, place))
            changes.append({kLatest, place, true});
    }
    return changes.isEmpty() || store->apply(changes);
}

bool SignUpGuard::note(const QString& phone, const char* list, qint64 nowMs)
{
    if (store->count(kLatest) < store->count(kArea) && !placeUnplaced())
        return false;
    const QJsonObject record = store->object(kArea, phone);
    QJsonObject kept;
    for (const char* name : kLists) {
        QJsonArray times;
        for (const qint64 at : recent(record, name, nowMs, windowMs))
            times.append(double(at));
        if (qstrcmp(name, list) == 0)
            times.append(double(nowMs));
        kept.insert(QLatin1String(name), times);
    }
    QVector<ServiceStore::Change> changes;
    if (!record.isEmpty())
        changes.append({kLatest, placeOf(latestOf(record), phone), QJsonValue::Undefined});
    const auto forget = [&](const QString& place) {
        const QString counted = place.mid(17);
        changes.append({kLatest, place, QJsonValue::Undefined});
        if (counted == phone)
            return false;
        changes.append({kArea, counted, QJsonValue::Undefined});
        for (const QString& area : qAsConst(goesWith)) {
            if (store->contains(area, counted))
                changes.append({area, counted, QJsonValue::Undefined});
        }
        return true;
    };
    // Numbers whose latest attempt left the window are forgotten, with the
    // place each had.
    int forgotten = 0;
    QString oldestKept;
    store->walk(kLatest, QString(), QString(), true, [&](const QString& place, const QJsonValue&) {
        if (nowMs - timeOfPlace(place) < windowMs) {
            oldestKept = place;
            return false;
        }
        forgotten += forget(place) ? 1 : 0;
        return true;
    });
    // A new number when the counts are full: the number whose latest attempt
    // is the oldest is forgotten early, with its sign-up waiting for a code.
    // No number is ever kept out by the others (one sender of fresh numbers
    // must not shut every newcomer out); what the forgotten number loses is
    // its count and its code, so trying codes gains a guess or two per
    // kNumbersCounted sign-ups, each synced to the disk before its answer.
    if (record.isEmpty() && !oldestKept.isEmpty() &&
        store->count(kArea) - forgotten >= kNumbersCounted)
        forget(oldestKept);
    changes.append({kArea, phone, kept});
    changes.append({kLatest, placeOf(latestOf(kept), phone), true});
    return store->apply(changes);
}
