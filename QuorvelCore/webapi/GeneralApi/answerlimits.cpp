#include "webapi/GeneralApi/answerlimits.h"

#include <QNetworkReply>
#include <QNetworkRequest>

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
