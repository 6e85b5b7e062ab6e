#include "Managers/XMPP/parkedarrivals.h"

#include "foundation/simpleqtlogger.h"

#include <QJsonDocument>

namespace {
const char* const kHeadKey = "_parkedHead";
const char* const kTailKey = "_parkedTail";
const char* const kEntryPrefix = "_parkedEntry";
} // namespace

QString ParkedArrivals::entryKey(qint64 position)
{
    return QLatin1String(kEntryPrefix) + QString::number(position);
}

void ParkedArrivals::load()
{
    entries.clear();
    if (!db->get(QLatin1String(kHeadKey), &head))
        head = 0;
    if (!db->get(QLatin1String(kTailKey), &tail) || tail < head)
        tail = head;
    for (qint64 position = head; position < tail; ++position) {
        QByteArray json;
        if (!db->getUtf8(entryKey(position), &json)) {
            if (db->lastReadStatus() != QLevelDB::NotFound)
                L_ERROR(QStringLiteral("ParkedArrivals::load | cannot read the message kept "
                                       "aside at %1: %2")
                            .arg(position)
                            .arg(db->lastError()));
            continue;
        }
        Message message;
        const QJsonDocument document = QJsonDocument::fromJson(json);
        if (!document.isObject() || !message.fromDBJson(document.object()) || !message.isValid()) {
            L_ERROR(QStringLiteral("ParkedArrivals::load | the message kept aside at %1 is "
                                   "damaged")
                        .arg(position));
            continue;
        }
        entries.append({position, message});
    }
}

bool ParkedArrivals::park(const Message& msg)
{
    for (const Entry& entry : qAsConst(entries)) {
        if (entry.message.getMessageId() == msg.getMessageId() &&
            entry.message.getChatId() == msg.getChatId())
            return true;
    }
    db->beginBatch();
    db->putUtf8(entryKey(tail), QJsonDocument(msg.toDBJson()).toJson(QJsonDocument::Compact));
    db->put(QLatin1String(kTailKey), tail + 1);
    if (!db->commitBatch())
        return false;
    entries.append({tail, msg});
    ++tail;
    return true;
}

void ParkedArrivals::release(qint64 position)
{
    for (int i = 0; i < entries.size(); ++i) {
        if (entries.at(i).position == position) {
            entries.removeAt(i);
            break;
        }
    }
    // The head moves past what is released from the front; one released in
    // the middle is deleted and skipped when read again.
    const qint64 newHead = entries.isEmpty() ? tail : entries.first().position;
    db->beginBatch();
    db->del(entryKey(position));
    if (newHead != head)
        db->put(QLatin1String(kHeadKey), newHead);
    if (db->commitBatch())
        head = newHead;
    else
        L_WARN(QStringLiteral("ParkedArrivals::release | cannot forget the message kept aside "
                              "at %1; it is handed on again later")
                   .arg(position));
}
