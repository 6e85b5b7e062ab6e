#include "signupguard.h"

#include "servicestore.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

const QString kArea = QStringLiteral("signupbounds");
// Each counted number once, under the time of its latest attempt: the
// numbers to forget are the first ones.
const QString kLatest = QStringLiteral("signuplatest");
// The same places of the numbers still below their bound of wrong codes: a
// full house gives up one of these first, so that sending fresh numbers
// does not free a number someone has been guessing codes for.
const QString kOpen = QStringLiteral("signupopen");
// Marks that every number below its bound got its place in kOpen: counts
// kept before kOpen existed have none, and would never be given up first.
const QString kPlaced = QStringLiteral("signupplaced");
const QString kOpenPlaced = QStringLiteral("open");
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
        const QJsonObject record = store->object(kArea, phone);
        const QString place = placeOf(latestOf(record), phone);
        if (!store->contains(kLatest, place))
            changes.append({kLatest, place, true});
        if (isOpen(record) && !store->contains(kOpen, place))
            changes.append({kOpen, place, true});
    }
    changes.append({kPlaced, kOpenPlaced, true});
    return store->apply(changes);
}

bool SignUpGuard::isOpen(const QJsonObject& record)
{
    return record.value(QLatin1String("WrongCodes")).toArray().size() < kWrongCodesPerWindow;
}

bool SignUpGuard::note(const QString& phone, const char* list, qint64 nowMs)
{
    if ((store->count(kLatest) < store->count(kArea) || !store->contains(kPlaced, kOpenPlaced)) &&
        !placeUnplaced())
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
    if (!record.isEmpty()) {
        changes.append({kLatest, placeOf(latestOf(record), phone), QJsonValue::Undefined});
        changes.append({kOpen, placeOf(latestOf(record), phone), QJsonValue::Undefined});
    }
    const auto forget = [&](const QString& place) {
        const QString counted = place.mid(17);
        changes.append({kLatest, place, QJsonValue::Undefined});
        changes.append({kOpen, place, QJsonValue::Undefined});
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
    // A new number when the counts are full: of the numbers still below
    // their bound of wrong codes, the one whose latest attempt is the oldest
    // is forgotten early, with its sign-up waiting for a code; only when
    // every number counted is at that bound, the oldest of all. No number is
    // ever kept out by the others (one sender of fresh numbers must not shut
    // every newcomer out), and a number whose codes were tried up to the
    // bound is not freed by fresh numbers alone: its guesser would have to
    // bring every number counted to the bound first.
    if (record.isEmpty() && !oldestKept.isEmpty() &&
        store->count(kArea) - forgotten >= kNumbersCounted) {
        QString oldestOpen;
        store->walk(kOpen, QString(), QString(), true,
                    [&](const QString& place, const QJsonValue&) {
                        if (nowMs - timeOfPlace(place) >= windowMs)
                            return true;
                        oldestOpen = place;
                        return false;
                    });
        forget(oldestOpen.isEmpty() ? oldestKept : oldestOpen);
    }
    changes.append({kArea, phone, kept});
    changes.append({kLatest, placeOf(latestOf(kept), phone), true});
    if (isOpen(kept))
        changes.append({kOpen, placeOf(latestOf(kept), phone), true});
    return store->apply(changes);
}
