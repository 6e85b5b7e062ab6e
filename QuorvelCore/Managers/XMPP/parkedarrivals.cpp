#include "Managers/XMPP/parkedarrivals.h"

#include "foundation/simpleqtlogger.h"

#include <QJsonDocument>

ParkedArrivals::ParkedArrivals(DataBase* store)
    : queue(store, QStringLiteral("_parkedHead"), QStringLiteral("_parkedTail"),
            QStringLiteral("_parkedEntry"))
{
}

bool ParkedArrivals::load()
{
    const bool read = queue.load();
    readEntries();
    return read;
}

void ParkedArrivals::readEntries()
{
    entries.clear();
    for (const DurableQueue::Entry& entry : queue.entries()) {
        Message message;
        const QJsonDocument document = QJsonDocument::fromJson(entry.value);
        if (!document.isObject() || !message.fromDBJson(document.object()) || !message.isValid()) {
            L_ERROR(QStringLiteral("ParkedArrivals::load | the message kept aside at %1 is "
                                   "damaged; it is left where it is")
                        .arg(entry.position));
            continue;
        }
        entries.append({entry.position, message});
    }
}

bool ParkedArrivals::park(const Message& msg)
{
    // A list that could not be read is read again first: what it holds is
    // never written over.
    if (!queue.isOpen()) {
        if (!queue.load())
            return false;
        readEntries();
    }
    for (const Entry& entry : qAsConst(entries)) {
        if (entry.message.getMessageId() == msg.getMessageId() &&
            entry.message.getChatId() == msg.getChatId())
            return true;
    }
    const qint64 position =
        queue.append(QJsonDocument(msg.toDBJson()).toJson(QJsonDocument::Compact));
    if (position < 0)
        return false;
    entries.append({position, msg});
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
    if (!queue.remove({position}))
        L_WARN(QStringLiteral("ParkedArrivals::release | cannot forget the message kept aside "
                              "at %1 yet; tried again with the next change")
                   .arg(position));
}
