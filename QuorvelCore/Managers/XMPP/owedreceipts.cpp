#include "Managers/XMPP/owedreceipts.h"

#include "foundation/database.h"
#include "foundation/simpleqtlogger.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {
// Earlier versions kept the receipts owed as one record holding them all.
const char* const kSingleRecordKey = "_owedReceipts";
} // namespace

OwedReceipts::OwedReceipts(DataBase* store)
    : db(store), queue(store, QStringLiteral("_owedHead"), QStringLiteral("_owedTail"),
                       QStringLiteral("_owedEntry"))
{
}

QString OwedReceipts::keyOf(const QString& to, const QString& id)
{
    return to + QLatin1Char('\n') + id;
}

bool OwedReceipts::load()
{
    if (memoryOnly)
        return true;
    if (!queue.load()) {
        L_ERROR(QStringLiteral("OwedReceipts::load | the receipts owed cannot be read; those "
                               "of this run are kept once they can"));
        return false;
    }
    // Those stored come first; those owed in memory and not stored follow.
    QList<Receipt> owed;
    QSet<QString> owedKeys;
    for (const DurableQueue::Entry& entry : queue.entries()) {
        const QString text = QString::fromUtf8(entry.value);
        const QString to = text.section(QLatin1Char('\n'), 0, 0);
        const QString id = text.section(QLatin1Char('\n'), 1);
        if (to.isEmpty() || id.isEmpty() || owedKeys.contains(keyOf(to, id)))
            continue;
        owed.append({to, id, 0, entry.position});
        owedKeys.insert(keyOf(to, id));
    }
    for (const Receipt& receipt : qAsConst(receipts)) {
        if (receipt.position < 0 && !owedKeys.contains(keyOf(receipt.to, receipt.id))) {
            owed.append({receipt.to, receipt.id, 0, -1});
            owedKeys.insert(keyOf(receipt.to, receipt.id));
        }
    }
    // The receipts in the earlier single record join the end, in one write
    // that also removes the record.
    QJsonArray saved;
    const bool single = db->get(QLatin1String(kSingleRecordKey), &saved);
    if (single) {
        for (const QJsonValue& value : qAsConst(saved)) {
            const QJsonObject entry = value.toObject();
            const QString to = entry.value(QStringLiteral("To")).toString();
            const QString id = entry.value(QStringLiteral("Id")).toString();
            if (to.isEmpty() || id.isEmpty() || owedKeys.contains(keyOf(to, id)))
                continue;
            owed.append({to, id, 0, -1});
            owedKeys.insert(keyOf(to, id));
        }
    }
    receipts = owed;
    keys = owedKeys;
    unkeptCount = 0;
    if (!keepUnstored() && single)
        return true;
    if (single && !db->del(QLatin1String(kSingleRecordKey)))
        L_ERROR(QStringLiteral("OwedReceipts::load | cannot remove the earlier record"));
    return true;
}

bool OwedReceipts::owe(const QString& to, const QString& id)
{
    const QString key = keyOf(to, id);
    if (keys.contains(key))
        return false;
    receipts.append({to, id, 0, -1});
    keys.insert(key);
    ++unkeptCount;
    return true;
}

bool OwedReceipts::keep()
{
    if (unkeptCount <= 0 || memoryOnly) {
        unkeptCount = 0;
        return false;
    }
    const bool reread = !queue.isOpen() && load();
    // Not kept, they still go now; only a restart before the server took
    // them would lose them.
    if (!reread && !keepUnstored())
        L_ERROR(QStringLiteral("OwedReceipts | cannot keep %1 receipts owed, the last for ")
                    .arg(unkeptCount) +
                receipts.last().id);
    unkeptCount = 0;
    return reread;
}

bool OwedReceipts::keepUnstored()
{
    QList<int> unstored;
    QList<QByteArray> values;
    for (int i = 0; i < receipts.size(); ++i) {
        if (receipts.at(i).position < 0) {
            unstored.append(i);
            values.append(keyOf(receipts.at(i).to, receipts.at(i).id).toUtf8());
        }
    }
    if (values.isEmpty())
        return true;
    const qint64 first = queue.append(values);
    if (first < 0)
        return false;
    for (int i = 0; i < unstored.size(); ++i)
        receipts[unstored.at(i)].position = first + i;
    return true;
}

void OwedReceipts::drop(int n)
{
    n = qMin(n, receipts.size());
    if (n <= 0)
        return;
    QList<qint64> positions;
    for (int i = 0; i < n; ++i) {
        if (receipts.at(i).position >= 0)
            positions.append(receipts.at(i).position);
        keys.remove(keyOf(receipts.at(i).to, receipts.at(i).id));
    }
    receipts.erase(receipts.begin(), receipts.begin() + n);
    if (!memoryOnly && !positions.isEmpty() && !queue.remove(positions))
        L_ERROR(QStringLiteral("OwedReceipts | cannot forget the receipts taken yet"));
}

void OwedReceipts::forgetSent()
{
    for (Receipt& receipt : receipts)
        receipt.sentAt = 0;
}

QStringList OwedReceipts::ids() const
{
    QStringList list;
    for (const Receipt& receipt : receipts)
        list.append(receipt.id);
    return list;
}
