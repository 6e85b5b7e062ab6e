#include "userchatarchive.h"

#include "servicestore.h"

#include <QDomElement>
#include <QJsonObject>

namespace {

// One record per message, under its conversation and the moment it came (in
// thousandths of a millisecond, one apart at least, then its id); a second
// area finds a message's record from its id.
const QString kMessages = QStringLiteral("userchats");
const QString kPlaces = QStringLiteral("userchatplaces");
const int kMaxIdSize = 256;
const int kMaxBodies = 64;
const int kStampDigits = 19;

QString userOf(const QString& jid, const QString& domain)
{
    const QString bare = jid.section(QLatin1Char('/'), 0, 0);
    const int at = bare.indexOf(QLatin1Char('@'));
    if (at <= 0 || bare.mid(at + 1) != domain)
        return QString();
    return bare.left(at);
}

QString bodyLanguage(const QDomElement& body)
{
    const QString lang = body.attribute(QStringLiteral("xml:lang"));
    return lang.isEmpty() ? body.attributeNS(QStringLiteral("http://www.w3.org/XML/1998/namespace"),
                                             QStringLiteral("lang"))
                          : lang;
}

} // namespace

UserChatArchive::UserChatArchive(ServiceStore* store, const QString& domain)
    : store(store), domain(domain)
{
}

QString UserChatArchive::conversation(const QString& a, const QString& b)
{
    return a < b ? a + QLatin1Char(' ') + b : b + QLatin1Char(' ') + a;
}

UserChatArchive::Recorded UserChatArchive::record(const QDomElement& copy, qint64 nowMs)
{
    // Only the server itself speaks from its bare domain.
    if (copy.tagName() != QLatin1String("message") ||
        copy.attribute(QStringLiteral("from")) != domain)
        return Recorded::Passed;
    const QDomElement message = copy.firstChildElement(QStringLiteral("forwarded"))
                                    .firstChildElement(QStringLiteral("message"));
    if (message.isNull() || message.attribute(QStringLiteral("type")) != QLatin1String("chat"))
        return Recorded::Passed;
    const QString from = userOf(message.attribute(QStringLiteral("from")), domain);
    const QString to = userOf(message.attribute(QStringLiteral("to")), domain);
    const QString id = message.attribute(QStringLiteral("id"));
    if (from.isEmpty() || to.isEmpty() || from == to || id.isEmpty() || id.size() > kMaxIdSize ||
        id.contains(QLatin1Char('/')))
        return Recorded::Passed;
    QString text;
    QJsonObject fields;
    int bodies = 0;
    for (QDomElement body = message.firstChildElement(QStringLiteral("body"));
         !body.isNull() && bodies < kMaxBodies;
         body = body.nextSiblingElement(QStringLiteral("body")), ++bodies) {
        const QString lang = bodyLanguage(body);
        if (lang.isEmpty())
            text = body.text();
        else
            fields.insert(lang, body.text());
    }
    const QString pair = conversation(from, to);
    if (fields.value(QStringLiteral("MAJOR_TYPE")).toString() == "CONTROL_MESSAGE") {
        if (fields.value(QStringLiteral("MINOR_TYPE")).toString() == "EDIT_MESSAGE")
            return applyEdit(pair, from, fields);
        return Recorded::Passed;
    }
    if (bodies == 0)
        return Recorded::Passed;
    const QString place = pair + QLatin1Char('/') + id;
    if (store->contains(kPlaces, place))
        return Recorded::Kept;
    // In the order they came, also several within one millisecond, and after
    // the conversation's newest kept message whatever the clock says now (it
    // may have been set back) or what the service held before it restarted.
    const QString prefix = pair + QLatin1Char('/');
    qint64 newest = 0;
    if (!store->walk(kMessages, prefix, prefix + QChar(0xffff), false,
                     [&](const QString& key, const QJsonValue&) {
                         newest = key.midRef(prefix.size(), kStampDigits).toLongLong();
                         return false;
                     }))
        return Recorded::Failed;
    const qint64 stamp = qMax(nowMs * 1000, newest + 1);
    const QString key = prefix +
                        QStringLiteral("%1").arg(stamp, kStampDigits, 10, QLatin1Char('0')) +
                        QLatin1Char('/') + id;
    const QJsonObject kept{{"F", from + QLatin1Char('@') + domain},
                           {"I", id},
                           {"B", text},
                           {"M", fields},
                           {"S", "NORMAL"},
                           {"MS", "1"}};
    return store->apply({{kMessages, key, kept}, {kPlaces, place, key}}) ? Recorded::Kept
                                                                         : Recorded::Failed;
}

UserChatArchive::Recorded UserChatArchive::applyEdit(const QString& pair, const QString& author,
                                                     const QJsonObject& fields)
{
    const QString id = fields.value(QStringLiteral("SECONDARY_MESSAGE_ID")).toString();
    if (id.isEmpty() || id.size() > kMaxIdSize)
        return Recorded::Passed;
    const QString key = store->value(kPlaces, pair + QLatin1Char('/') + id).toString();
    QJsonObject kept = key.isEmpty() ? QJsonObject() : store->value(kMessages, key).toObject();
    // Only its own author edits a message.
    if (kept.isEmpty() || kept.value("F").toString() != author + QLatin1Char('@') + domain)
        return Recorded::Passed;
    kept.insert("B", fields.value(QStringLiteral("EDITED_TEXT")).toString());
    kept.insert("S", "EDITED");
    return store->setValue(kMessages, key, kept) ? Recorded::Kept : Recorded::Failed;
}

bool UserChatArchive::contains(const QString& user, const QString& peer, const QString& id) const
{
    return !id.isEmpty() &&
           store->contains(kPlaces, conversation(user, peer) + QLatin1Char('/') + id);
}

QJsonArray UserChatArchive::page(const QString& user, const QString& peer, const QString& beforeId,
                                 int count) const
{
    const QString pair = conversation(user, peer);
    const QString prefix = pair + QLatin1Char('/');
    QString from = prefix + QChar(0xffff);
    if (!beforeId.isEmpty()) {
        from = store->value(kPlaces, prefix + beforeId).toString();
        if (from.isEmpty())
            return QJsonArray();
    }
    QList<QJsonValue> newestFirst;
    store->walk(kMessages, prefix, from, false, [&](const QString&, const QJsonValue& value) {
        newestFirst.append(value);
        return newestFirst.size() < count;
    });
    QJsonArray page;
    for (auto it = newestFirst.crbegin(); it != newestFirst.crend(); ++it)
        page.append(*it);
    return page;
}
