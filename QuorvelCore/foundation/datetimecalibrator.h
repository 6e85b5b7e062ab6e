#ifndef DATETIMECALIBRATOR_H
#define DATETIMECALIBRATOR_H

#include "foundation/quorvelcore_export.h"

#include <QNetworkReply>
#include <QObject>
#include <QTimer>

class QNetworkAccessManager;

// Keeps the offset between the service's clock and ours from a time answer
// ({"status": "OK", "timestamp": <seconds>}). The offset is stored, not applied.
class QUORVELCORE_EXPORT DateTimeCalibrator : public QObject
{
    Q_OBJECT
public:
    explicit DateTimeCalibrator(QObject* parent = nullptr);

public slots:
    void start();
    void finished(QNetworkReply* networkReply);
    // A time request failed: ask again after the retry wait.
    void error(QNetworkReply::NetworkError err);
    // Arms the timer for the next ask: 5 s for the first retries, then 60 s.
    void startRetryTimer();

    // Applies one time answer's body; exposed for the reply handler and tests.
    bool applyReply(const QByteArray& body);

private:
    QNetworkAccessManager* networkManager;
    // A child of the calibrator, so that its state can be looked at.
    QTimer timer;
    int retries = 0;
};

#endif // DATETIMECALIBRATOR_H
