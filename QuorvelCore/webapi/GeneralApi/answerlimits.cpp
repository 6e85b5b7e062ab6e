#include "webapi/GeneralApi/answerlimits.h"

#include "foundation/simpleqtlogger.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace {

const char* const kRefusedProperty = "quorvelAnswerRefused";

void refuse(QNetworkReply* reply, const QString& why)
{
    if (reply->property(kRefusedProperty).toBool() || !reply->isRunning())
        return;
    L_WARN(QStringLiteral("AnswerLimits | answer refused, ") + why + QStringLiteral(": ") +
           reply->url().toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery));
    reply->setProperty(kRefusedProperty, true);
    reply->abort();
}

} // namespace

void AnswerLimits::askPlain(QNetworkRequest* request)
{
    // A header of the caller's own also keeps the network layer from
    // inflating what comes.
    request->setRawHeader("Accept-Encoding", "identity");
}

bool AnswerLimits::isEncoded(const QNetworkReply* reply)
{
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    return !encoding.isEmpty() && encoding != "identity";
}

void AnswerLimits::watch(QNetworkReply* reply, qint64 cap)
{
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply] {
        if (isEncoded(reply))
            refuse(reply, QStringLiteral("in an encoding not asked for"));
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, cap](qint64 received, qint64) {
                         if (received > cap)
                             refuse(reply, QStringLiteral("longer than %1 bytes").arg(cap));
                     });
}

bool AnswerLimits::isRefused(const QNetworkReply* reply)
{
    return reply->property(kRefusedProperty).toBool();
}
