#ifndef DOWNLOADER_H
#define DOWNLOADER_H

#include "foundation/quorvelcore_export.h"

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QSslError>
#include <QString>
#include <QTimer>

class QNetworkAccessManager;
class QTemporaryFile;

// One HTTP GET at a time, with a stall timer, up to five restarts a short
// while apart, and at the end exactly one of finished / savedToFile,
// canceled, networkError or refused. Only a complete 2xx answer counts as
// finished: error statuses and broken transfers never reach the listeners as
// content.
//
// A request that carries SpoolFolderAttribute (a folder path) is written to a
// hidden file in that folder as it arrives instead of being kept in memory;
// savedToFile names that file, which exists until the signal returns.
//
// Every download is bounded: it ends as refused when its answer grows past
// its cap (MaxBytesAttribute, never more than kMemoryCap in memory or
// kFileCap on disk), when it is still running at its total deadline (however
// steadily bytes trickle in), when a redirect leads off the service's hosts,
// when its answer comes compressed though plain bytes were asked for, or when
// a file written to disk would leave less than diskReserve() free (one that
// would take the room the program's reserve of space gave back waits until
// the disk has room beside it), and when
// the server answers that the file is not to be had (a 4xx status).
// networkError is for the network or the service failing (5xx statuses too),
// canceled for a transfer that stalled or was cancelled.
class QUORVELCORE_EXPORT Downloader : public QObject
{
    Q_OBJECT
public:
    static const QNetworkRequest::Attribute SpoolFolderAttribute =
        QNetworkRequest::Attribute(QNetworkRequest::User + 1);
    // The most bytes the answer may have (qlonglong); a smaller cap than the
    // kind's own only.
    static const QNetworkRequest::Attribute MaxBytesAttribute =
        QNetworkRequest::Attribute(QNetworkRequest::User + 2);

    static constexpr qint64 kMemoryCap = 8 * 1024 * 1024;
    static constexpr qint64 kFileCap = qint64(4) * 1024 * 1024 * 1024;
    // Bytes a second a file written to disk is given on top of the deadline.
    static constexpr qint64 kSlowestRate = 16 * 1024;

    explicit Downloader(QObject* parent = nullptr);
    ~Downloader() override;

    bool start(const QNetworkRequest& request);
    void cancel(bool emitCanceled);
    QString getUrl() const;

    // Timings shared by every downloader; tests shorten them.
    static void setStallTimeout(int msecs);
    static int stallTimeout();
    static void setRetryInterval(int msecs);
    // How often a download waiting for room looks at the disk again.
    static void setRoomCheckInterval(int msecs);
    static int retryInterval();
    // The longest a download may take from its start; one written to disk
    // with a cap above kMemoryCap has that plus the time the bytes above
    // kMemoryCap take at kSlowestRate.
    static void setDeadline(int msecs);
    // Free disk space a download written to disk always leaves.
    static void setDiskReserve(qint64 bytes);
    static qint64 diskReserve();
    // The cap of a request: its MaxBytesAttribute within the cap of its kind.
    static qint64 capOf(const QNetworkRequest& request);

    static const int kMaxRestarts = 5;

signals:
    void progress(const QString& url, qlonglong received, qlonglong total);
    void finished(const QString& url, const QString& contentDisposition,
                  const QByteArray& downloadData);
    void savedToFile(const QString& url, const QString& contentDisposition,
                     const QString& filePath);
    void canceled(const QString& url);
    void readyForNextDownload();
    void networkError(const QString& url);
    // Ended for good and not worth another try: over its cap, past its
    // deadline, redirected off the service's hosts or short of disk.
    void refused(const QString& url);

private slots:
    void downloadProgress(qint64 received, qint64 total);
    void readyRead();
    void downloadFinished();
    void error(QNetworkReply::NetworkError code);
    void retryTimeout();
    void downloadTimeout();
    void deadlineReached();
    void metaDataChanged();
    void redirected(const QUrl& target);
    void sslErrors(QNetworkReply* reply, const QList<QSslError>& errors);

private:
    enum class Room
    {
        Enough,
        // There is room only in what the program's reserve of space gave
        // back for what the person writes.
        ReserveOwed,
        None
    };
    // Whether bytes more may be written to the disk of the spool.
    Room roomFor(qint64 bytes) const;
    // Takes what arrived: counted, capped, kept or written.
    void takeArrived();
    void writeChunk(const QByteArray& chunk);
    // A download to disk waits while the reserve is given back and the
    // disk has no room beside it, and goes on once it has.
    void waitForRoom();
    void lookForRoom();
    void finish();
    void startTransfer();
    void releaseTransfer();
    void cleanUp();
    bool isCurrentReply() const;
    QString logUrl() const;
    void refuse(const QString& why);
    bool isErrorAnswer() const;

    QNetworkAccessManager* manager = nullptr;
    QPointer<QNetworkReply> reply;
    QNetworkRequest request;
    QTemporaryFile* spool = nullptr;
    bool spoolFailed = false;
    // What arrived of an answer held in memory.
    QByteArray body;
    qint64 received = 0;
    qint64 cap = kMemoryCap;
    qint64 nextSpaceCheck = 0;
    int tries = 0;
    QTimer retryTimer;
    QTimer stallTimer;
    QTimer deadlineTimer;
    QTimer roomTimer;
    bool waitingForRoom = false;
    bool finishedWhileWaiting = false;
    // The chunk read when the wait began, written first when it ends.
    QByteArray heldChunk;

    static int stallMsecs;
    static int retryMsecs;
    static int deadlineMsecs;
    static qint64 reserveBytes;
    static int roomCheckMsecs;
};

#endif // DOWNLOADER_H
