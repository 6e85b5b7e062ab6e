#include "webapi/GeneralApi/networkhandler.h"

#include "foundation/serviceconfig.h"
#include "foundation/simpleqtlogger.h"
#include "webapi/GeneralApi/answerlimits.h"
#include "webapi/GeneralApi/deviceinfoprovider.h"
#include "webapi/GeneralApi/logredactor.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

namespace {
const char* const kAbortedProperty = "quorvelAborted";
}

NetworkHandler::NetworkHandler(QObject* parent) : QObject(parent)
{
    setup();
}

void NetworkHandler::setup()
{
    ServiceConfig::installExtraCaCertificates();
    manager = new QNetworkAccessManager(this);
    connect(manager, &QNetworkAccessManager::finished, this, &NetworkHandler::finished);
    connect(manager, &QNetworkAccessManager::sslErrors, this, &NetworkHandler::sslErrors);
}

void NetworkHandler::setApiURL(const QString& url)
{
    apiUrl = url;
}

QUrl NetworkHandler::getRequestURL(const QString& subDir) const
{
    return QUrl(apiUrl + subDir, QUrl::TolerantMode);
}

QNetworkRequest NetworkHandler::buildRequest(const QString& subDir) const
{
    QNetworkRequest request(getRequestURL(subDir));
    request.setHeader(QNetworkRequest::UserAgentHeader, DeviceInfoProvider().getUserAgent());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("JSON"));
    AnswerLimits::askPlain(&request);
    return request;
}

void NetworkHandler::postRequest(const QString& subDir, const QByteArray& body)
{
    L_DEBUG(QStringLiteral("NetworkHandler::postRequest | ") + subDir + QStringLiteral(" ") +
            LogRedactor::redactBody(body));
    QNetworkReply* reply = manager->post(buildRequest(subDir), body);
    currentReply = reply;
    watch(reply);
    connect(reply, &QNetworkReply::errorOccurred, this, &NetworkHandler::requestError);
}

void NetworkHandler::postRequest(const QString& subDir, const QJsonObject& body)
{
    postRequest(subDir, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

void NetworkHandler::getRequest(const QString& subDir)
{
    watch(manager->get(buildRequest(subDir)));
}

void NetworkHandler::watch(QNetworkReply* reply)
{
    running << reply;
    AnswerLimits::watch(reply, kMaxAnswerBytes);
}

bool NetworkHandler::isAnswer(QNetworkReply* reply, const QByteArray& body)
{
    if (AnswerLimits::isRefused(reply) || body.isEmpty())
        return false;
    // An error status with a body is the service's answer; a transport
    // error (a connection closed or reset part-way, a time-out) leaves
    // only part of one.
    const QNetworkReply::NetworkError code = reply->error();
    return code == QNetworkReply::NoError ||
           (code > QNetworkReply::UnknownProxyError &&
            reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid());
}

void NetworkHandler::abortRequests()
{
    const QList<QPointer<QNetworkReply>> replies = running;
    running.clear();
    for (const QPointer<QNetworkReply>& reply : replies) {
        if (!reply || reply->isFinished())
            continue;
        reply->setProperty(kAbortedProperty, true);
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
    }
}

void NetworkHandler::requestError(QNetworkReply::NetworkError err)
{
    Q_UNUSED(err)
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (reply && reply->property(kAbortedProperty).toBool())
        return;
    const QString text = currentReply ? currentReply->errorString() : QString();
    L_ERROR(QStringLiteral("Network Error: ") + text);
    emit error();
}

void NetworkHandler::finished(QNetworkReply* reply)
{
    running.removeAll(reply);
    reply->deleteLater();
    if (reply->property(kAbortedProperty).toBool())
        return;
    const QByteArray body = AnswerLimits::answer(reply);
    if (isAnswer(reply, body)) {
        emit replyReady(body);
        return;
    }
    L_ERROR(QStringLiteral("NetworkHandler::finished | ERROR:") + reply->errorString());
    emit error();
}

void NetworkHandler::sslErrors(QNetworkReply* nr, QList<QSslError> sslEs)
{
    // Never ignored: the handshake fails and the request ends in error().
    QStringList texts;
    for (const QSslError& sslError : sslEs)
        texts << sslError.errorString();
    L_ERROR(QStringLiteral("NetworkHandler::sslErrors | certificate rejected for ") +
            nr->url().toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery) + QStringLiteral(": ") +
            texts.join(QStringLiteral("; ")));
    L_ERROR(QStringLiteral("NetworkHandler::sslErrors | ") + texts.join(QStringLiteral("; ")));
}
