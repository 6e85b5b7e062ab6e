#include "webapi/GeneralApi/answerlimits.h"

#include "foundation/simpleqtlogger.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace {

const char* const kRefusedProperty = "quorvelAnswerRefused";
const char* const kGatheredName = "quorvelAnswerGathered";

void refuse(QNetworkReply* reply, const QString& why)
{
    if (reply->property(kRefusedProperty).toBool())
        return;
    L_WARN(QStringLiteral("AnswerLimits | answer refused, ") + why + QStringLiteral(": ") +
           reply->url().toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery));
    reply->setProperty(kRefusedProperty, true);
    if (reply->isRunning())
        reply->abort();
}

// What the network layer may read ahead of the program: read at whatever
// pace, an answer is counted against its cap before it is held.
constexpr qint64 kReadAhead = 64 * 1024;

// The answer of one reply, gathered as it comes; owned by the reply.
class Gathered : public QObject
{
public:
    Gathered(QObject* parent, qint64 cap) : QObject(parent), cap(cap)
    {
        setObjectName(QLatin1String(kGatheredName));
    }
    const qint64 cap;
    QByteArray bytes;

    // Takes what the reply has; false once the answer is past its cap.
    bool take(QNetworkReply* reply)
    {
        bytes += reply->readAll();
        if (bytes.size() <= cap)
            return true;
        bytes = QByteArray();
        refuse(reply, QStringLiteral("longer than %1 bytes").arg(cap));
        return false;
    }
};

Gathered* gatheredOf(const QNetworkReply* reply)
{
    return dynamic_cast<Gathered*>(
        reply->findChild<QObject*>(QLatin1String(kGatheredName), Qt::FindDirectChildrenOnly));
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
    // Counting what the network layer says it received is not enough: it
    // reads on its own thread, and by the time the count reaches this one
    // it may hold far more. With its read-ahead bounded it waits for what
    // it gave to be taken, so the answer grows only as fast as it is
    // counted here.
    auto* gathered = new Gathered(reply, cap);
    limitReadAhead(reply, kReadAhead);
    QObject::connect(reply, &QNetworkReply::readyRead, gathered, [reply, gathered] {
        if (!isRefused(reply))
            gathered->take(reply);
    });
}

void AnswerLimits::limitReadAhead(QNetworkReply* reply, qint64 bytes)
{
    // The network layer takes the limit only once it has started the
    // request. A request without a body starts before the reply is handed
    // out; one with a body starts on the next turn of the reply's thread,
    // and a limit told before that is never heard of. So it is told now and
    // once more right after that start, on that same turn: waiting for the
    // answer's head instead would leave a thread that is busy when the head
    // comes reading without a limit meanwhile.
    const auto tell = [reply, bytes] { reply->setReadBufferSize(bytes); };
    tell();
    QMetaObject::invokeMethod(reply, tell, Qt::QueuedConnection);
    // A redirect followed is a new request, which starts without the limit
    // too; the head of the last answer is the latest moment to tell it.
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, tell] {
        QMetaObject::invokeMethod(reply, tell, Qt::QueuedConnection);
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, tell);
}

QByteArray AnswerLimits::answer(QNetworkReply* reply)
{
    Gathered* gathered = gatheredOf(reply);
    if (!gathered)
        return reply->readAll();
    if (isRefused(reply) || !gathered->take(reply))
        return QByteArray();
    QByteArray bytes;
    bytes.swap(gathered->bytes);
    return bytes;
}

bool AnswerLimits::isRefused(const QNetworkReply* reply)
{
    return reply->property(kRefusedProperty).toBool();
}
