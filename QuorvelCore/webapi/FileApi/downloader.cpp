#include "webapi/FileApi/downloader.h"

#include "foundation/serviceconfig.h"
#include "foundation/simpleqtlogger.h"
#include "foundation/spacereserve.h"
#include "webapi/FileApi/filehost.h"
#include "webapi/FileApi/localfiles.h"
#include "webapi/GeneralApi/answerlimits.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QStorageInfo>
#include <QTemporaryFile>

#include <limits>

int Downloader::stallMsecs = 5500;
int Downloader::retryMsecs = 1000;
int Downloader::deadlineMsecs = 120000;
qint64 Downloader::reserveBytes = 256 * 1024 * 1024;
int Downloader::roomCheckMsecs = 1000;

namespace {

// Bytes the network layer may hold for a download written to disk before it
// waits for them to be taken.
const qint64 kReadBuffer = 256 * 1024;
// How often a download written to disk looks at the free space again.
const qint64 kSpaceCheckEvery = 4 * 1024 * 1024;
// What the network layer holds for a download waiting for room before it
// stops taking bytes from the server.
const qint64 kWaitingBuffer = 1024 * 1024;

} // namespace

Downloader::Downloader(QObject* parent) : QObject(parent)
{
    retryTimer.setSingleShot(true);
    stallTimer.setSingleShot(true);
    deadlineTimer.setSingleShot(true);
    connect(&retryTimer, &QTimer::timeout, this, &Downloader::retryTimeout);
    connect(&stallTimer, &QTimer::timeout, this, &Downloader::downloadTimeout);
    connect(&deadlineTimer, &QTimer::timeout, this, &Downloader::deadlineReached);
    connect(&roomTimer, &QTimer::timeout, this, &Downloader::lookForRoom);
}

Downloader::~Downloader()
{
    releaseTransfer();
}

void Downloader::setStallTimeout(int msecs)
{
    stallMsecs = msecs;
}

int Downloader::stallTimeout()
{
    return stallMsecs;
}

void Downloader::setRetryInterval(int msecs)
{
    retryMsecs = msecs;
}

int Downloader::retryInterval()
{
    return retryMsecs;
}

void Downloader::setRoomCheckInterval(int msecs)
{
    roomCheckMsecs = msecs;
}

void Downloader::setDeadline(int msecs)
{
    deadlineMsecs = msecs;
}

void Downloader::setDiskReserve(qint64 bytes)
{
    reserveBytes = bytes;
}

qint64 Downloader::diskReserve()
{
    return reserveBytes;
}

qint64 Downloader::capOf(const QNetworkRequest& request)
{
    const bool toDisk = !request.attribute(SpoolFolderAttribute).toString().isEmpty();
    const qint64 kindCap = toDisk ? kFileCap : kMemoryCap;
    bool given = false;
    const qint64 asked = request.attribute(MaxBytesAttribute).toLongLong(&given);
    return given && asked >= 0 ? qMin(asked, kindCap) : kindCap;
}

QString Downloader::getUrl() const
{
    return request.url().toString();
}

QString Downloader::logUrl() const
{
    return FileHost::loggable(request.url());
}

bool Downloader::start(const QNetworkRequest& newRequest)
{
    if (!FileHost::isFetchable(newRequest.url())) {
        L_WARN(QStringLiteral("Downloader::start | refused, not on the service's hosts: ") +
               FileHost::loggable(newRequest.url()));
        return false;
    }
    request = newRequest;
    tries = 0;
    cap = capOf(request);
    qint64 allowed = deadlineMsecs;
    if (!request.attribute(SpoolFolderAttribute).toString().isEmpty() && cap > kMemoryCap)
        allowed += (cap - kMemoryCap) / kSlowestRate * 1000;
    deadlineTimer.start(int(qMin<qint64>(allowed, std::numeric_limits<int>::max())));
    startTransfer();
    L_DEBUG(QStringLiteral("Downloader::start | requestUrl: ") + logUrl());
    stallTimer.start(stallMsecs);
    return true;
}

void Downloader::startTransfer()
{
    releaseTransfer();
    ServiceConfig::installExtraCaCertificates();
    manager = new QNetworkAccessManager(this);
    connect(manager, &QNetworkAccessManager::sslErrors, this, &Downloader::sslErrors);

    spoolFailed = false;
    body.clear();
    received = 0;
    nextSpaceCheck = 0;
    const QString spoolFolder = request.attribute(SpoolFolderAttribute).toString();
    if (!spoolFolder.isEmpty()) {
        spool = new QTemporaryFile(spoolFolder + QLatin1Char('/') +
                                   QLatin1String(LocalFiles::kPartialPrefix) +
                                   QStringLiteral("XXXXXX"));
        if (!spool->open()) {
            L_ERROR(QStringLiteral("Downloader::startTransfer | cannot write in ") + spoolFolder);
            spoolFailed = true;
        }
    }

    // Redirects are followed only to the service's own hosts (redirected).
    QNetworkRequest get = request;
    get.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     QNetworkRequest::UserVerifiedRedirectPolicy);
    // Counted and capped as sent, never inflated unseen.
    AnswerLimits::askPlain(&get);
    reply = manager->get(get);
    // The network layer holds little: what arrives is taken (and counted
    // against the cap) as it comes.
    AnswerLimits::limitReadAhead(reply, kReadBuffer);
    connect(reply.data(), &QNetworkReply::metaDataChanged, this, &Downloader::metaDataChanged);
    connect(reply.data(), &QNetworkReply::redirected, this, &Downloader::redirected);
    connect(reply.data(), &QNetworkReply::downloadProgress, this, &Downloader::downloadProgress);
    connect(reply.data(), &QNetworkReply::readyRead, this, &Downloader::readyRead);
    connect(reply.data(), &QNetworkReply::finished, this, &Downloader::downloadFinished);
    connect(reply.data(), &QNetworkReply::errorOccurred, this, &Downloader::error);
}

bool Downloader::isCurrentReply() const
{
    return reply && sender() == reply.data();
}

void Downloader::downloadProgress(qint64 done, qint64 total)
{
    if (!isCurrentReply() || request.url().isEmpty() || (done == 0 && total == 0))
        return;
    if (done > cap) {
        refuse(QStringLiteral("more than %1 bytes").arg(cap));
        return;
    }
    L_DEBUG(QStringLiteral("Downloader::downloadProgress | progress: %1/%2 | requestUrl: ")
                .arg(done)
                .arg(total) +
            logUrl());
    stallTimer.start(stallMsecs);
    emit progress(getUrl(), done, total);
}

bool Downloader::isErrorAnswer() const
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return reply->error() != QNetworkReply::NoError ||
           (status.isValid() && (status.toInt() < 200 || status.toInt() > 299));
}

void Downloader::metaDataChanged()
{
    if (!isCurrentReply() || isErrorAnswer())
        return;
    if (AnswerLimits::isEncoded(reply)) {
        refuse(QStringLiteral("answered in an encoding not asked for: ") +
               QString::fromLatin1(reply->rawHeader("Content-Encoding")));
        return;
    }
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > cap)
        refuse(
            QStringLiteral("announced %1 bytes, more than %2").arg(length.toLongLong()).arg(cap));
}

void Downloader::redirected(const QUrl& target)
{
    if (!isCurrentReply())
        return;
    if (!FileHost::isFetchable(target)) {
        refuse(QStringLiteral("redirected off the service's hosts to ") +
               FileHost::loggable(target));
        return;
    }
    emit reply->redirectAllowed();
}

void Downloader::readyRead()
{
    if (!isCurrentReply())
        return;
    takeArrived();
}

void Downloader::takeArrived()
{
    // While it waits for room, what arrives stays with the network layer,
    // which holds little and then stops the sender.
    if (waitingForRoom)
        return;
    const QByteArray chunk = reply->readAll();
    // An error status's body is never kept.
    if (isErrorAnswer())
        return;
    received += chunk.size();
    if (received > cap) {
        refuse(QStringLiteral("more than %1 bytes").arg(cap));
        return;
    }
    if (!spool) {
        body.append(chunk);
        return;
    }
    // Looked at for every chunk while the program's reserve of space is
    // given back: the room it gave is for what the person writes.
    if (received >= nextSpaceCheck || SpaceReserve::owed() > 0) {
        nextSpaceCheck = received + kSpaceCheckEvery;
        switch (roomFor(chunk.size())) {
        case Room::None:
            refuse(QStringLiteral("the disk keeps less than %1 bytes free").arg(reserveBytes));
            return;
        case Room::ReserveOwed:
            heldChunk = chunk;
            waitForRoom();
            return;
        case Room::Enough:
            break;
        }
    }
    writeChunk(chunk);
}

Downloader::Room Downloader::roomFor(qint64 bytes) const
{
    const QStorageInfo disk(QFileInfo(spool->fileName()).absolutePath());
    if (!disk.isValid())
        return Room::Enough;
    const qint64 left = disk.bytesAvailable() - bytes;
    if (left < reserveBytes)
        return Room::None;
    return left < reserveBytes + SpaceReserve::owed() ? Room::ReserveOwed : Room::Enough;
}

void Downloader::waitForRoom()
{
    L_WARN(QStringLiteral("Downloader::waitForRoom | the disk's reserve is in use; waiting | ") +
           logUrl());
    waitingForRoom = true;
    stallTimer.stop();
    reply->setReadBufferSize(kWaitingBuffer);
    roomTimer.start(roomCheckMsecs);
}

void Downloader::lookForRoom()
{
    if (!reply || !spool) {
        roomTimer.stop();
        return;
    }
    switch (roomFor(heldChunk.size())) {
    case Room::None:
        roomTimer.stop();
        refuse(QStringLiteral("the disk keeps less than %1 bytes free").arg(reserveBytes));
        return;
    case Room::ReserveOwed:
        return;
    case Room::Enough:
        break;
    }
    roomTimer.stop();
    waitingForRoom = false;
    reply->setReadBufferSize(0);
    const QByteArray chunk = heldChunk;
    heldChunk.clear();
    const QNetworkReply* current = reply.data();
    writeChunk(chunk);
    if (reply.data() != current)
        return;
    stallTimer.start(stallMsecs);
    takeArrived();
    if (reply.data() == current && finishedWhileWaiting)
        finish();
}

void Downloader::writeChunk(const QByteArray& chunk)
{
    if (spoolFailed || spool->write(chunk) != chunk.size()) {
        L_ERROR(QStringLiteral("Downloader::readyRead | writing failed for ") + logUrl());
        const QString url = getUrl();
        cleanUp();
        emit canceled(url);
    }
}

void Downloader::refuse(const QString& why)
{
    L_WARN(QStringLiteral("Downloader::refuse | ") + why + QStringLiteral(" | ") + logUrl());
    const QString url = getUrl();
    cleanUp();
    emit refused(url);
}

void Downloader::downloadFinished()
{
    if (!isCurrentReply())
        return;
    finish();
}

void Downloader::finish()
{
    if (request.url().isEmpty())
        return;
    if (reply->error() != QNetworkReply::NoError)
        return; // the error path ends it
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299)) {
        L_WARN(QStringLiteral("Downloader::downloadFinished | status %1 for ").arg(status.toInt()) +
               logUrl());
        error(QNetworkReply::UnknownContentError);
        return;
    }

    // A body the server announced as empty is a complete (empty) file, not
    // a transfer that never ends; any other empty ending is left to the
    // stall timer as before.
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    const bool announcedEmpty = length.isValid() && length.toLongLong() == 0;
    const QNetworkReply* current = reply.data();
    takeArrived();
    if (reply.data() != current)
        return; // refused or failed while taking the rest
    // Ended while waiting for room: finished once the rest is written.
    finishedWhileWaiting = waitingForRoom;
    if (waitingForRoom)
        return;
    if (spool && !spool->flush())
        return;
    if (received == 0 && !announcedEmpty)
        return;
    L_DEBUG(QStringLiteral("Downloader::downloadFinished | requestUrl: ") + logUrl());
    const QString url = getUrl();
    const QString contentDisposition = QString::fromUtf8(reply->rawHeader("Content-Disposition"));
    retryTimer.stop();
    stallTimer.stop();
    deadlineTimer.stop();
    if (spool) {
        emit savedToFile(url, contentDisposition, spool->fileName());
    } else {
        const QByteArray content = body;
        body.clear();
        emit finished(url, contentDisposition, content);
    }
    cleanUp();
    emit readyForNextDownload();
}

void Downloader::error(QNetworkReply::NetworkError code)
{
    if (sender() && !isCurrentReply())
        return;
    L_WARN(QStringLiteral("Downloader::error | %1 try %2 | ").arg(int(code)).arg(tries) + logUrl());
    if (tries < kMaxRestarts) {
        retryTimer.start(retryMsecs);
        return;
    }
    const QString url = getUrl();
    cleanUp();
    // The network or the service (an answer such as 503 while it restarts)
    // failed it: worth another try later. A content error (no such file, no
    // right to it) would end the same way again.
    const bool network = code >= 1 && code <= 199;
    const bool service =
        code >= QNetworkReply::InternalServerError && code <= QNetworkReply::UnknownServerError;
    if (network || service)
        emit networkError(url);
    else
        emit refused(url);
}

void Downloader::retryTimeout()
{
    if (tries > kMaxRestarts) {
        const QString url = getUrl();
        cleanUp();
        emit canceled(url);
        return;
    }
    startTransfer();
    ++tries;
    stallTimer.start(stallMsecs);
}

void Downloader::downloadTimeout()
{
    const QString url = getUrl();
    L_WARN(QStringLiteral("Downloader::downloadTimeout | no progress for ") + logUrl());
    cleanUp();
    emit canceled(url);
}

void Downloader::deadlineReached()
{
    refuse(QStringLiteral("still running at its deadline"));
}

void Downloader::cancel(bool emitCanceled)
{
    const QString url = getUrl();
    cleanUp();
    if (emitCanceled)
        emit canceled(url);
}

void Downloader::sslErrors(QNetworkReply* failed, const QList<QSslError>& errors)
{
    FileHost::logSslErrors(QStringLiteral("Downloader::sslErrors"), failed, errors);
}

void Downloader::cleanUp()
{
    releaseTransfer();
    retryTimer.stop();
    stallTimer.stop();
    deadlineTimer.stop();
    request = QNetworkRequest();
}

void Downloader::releaseTransfer()
{
    // A wait for room belongs to its transfer: one tried again starts from
    // the first byte, with nothing of the last one held back.
    roomTimer.stop();
    waitingForRoom = false;
    finishedWhileWaiting = false;
    heldChunk.clear();
    if (reply) {
        reply->disconnect(this);
        reply->blockSignals(true);
        if (reply->isRunning() && reply->error() == QNetworkReply::NoError)
            reply->abort();
        reply->deleteLater();
    }
    reply = nullptr;
    if (manager) {
        manager->disconnect(this);
        manager->deleteLater();
    }
    manager = nullptr;
    delete spool; // removes the unfinished file
    spool = nullptr;
    body.clear();
    body.squeeze();
}
