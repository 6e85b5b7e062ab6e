#ifndef PROCEDUREHANDLER_H
#define PROCEDUREHANDLER_H

#include "foundation/quorvelcore_export.h"
#include "webapi/GeneralApi/apifields.h"
#include "webapi/GeneralApi/packetgenerator.h"
#include "webapi/GeneralApi/procedure.h"
#include "webapi/GeneralApi/procedureinputpair.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class ApplicationControl;
class NetworkHandler;
class QTimer;

// Sends web-service procedures one at a time. Each try waits a time-out for
// its reply (the request is then aborted and its late reply can never count),
// then a pause before the next try. Accepted replies are checked, their
// setting values stored, the token derived after activation; the outcome goes
// out as replyReport (accepted reply) and result (200, 100, 0 or the server's
// code). A procedure kept until answered (the catch-ups and lists) is not
// reported as failed: whatever went wrong, it rests for a randomised pause that
// grows with each failure in a row and is then asked again, while the rest of
// the queue goes on. Also carries out log-out.
class QUORVELCORE_EXPORT ProcedureHandler : public QObject
{
    Q_OBJECT
public:
    explicit ProcedureHandler(QObject* parent = nullptr);
    ~ProcedureHandler() override;

    // Who is signed in, as the stored settings say; Unknown when they could
    // not be read (then nothing may be wiped or signed up again).
    enum class SignIn
    {
        SignedIn,
        SignedOut,
        Unknown
    };
    SignIn signInState() const;
    // The answer to a sign-up refused here: the data kept on disk through
    // the sign-in is another number's.
    static const int DataOfAnotherNumber = 409;
    bool isUserLoggedIn() const { return signInState() == SignIn::SignedIn; }
    bool getResultValue(const QString& key, QString* value) const;
    Procedure getCurrentProcedure() const { return currentPair.getProcedure(); }
    int getQueueSize() const { return queue.size(); }
    bool isCurrentTaskVital() const;

    static QString getProcedureName(Procedure procedure);
    // Browse Category's sub-directory carries its percent-encoded category id.
    static QString getProcedureSubDir(Procedure procedure,
                                      const QHash<QString, QJsonValue>& inputs = {});
    static int getProcedureMaxTries(Procedure procedure);
    static QStringList getReportTypes();

    PacketGenerator* getPacketGenerator() { return &packetGenerator; }
    NetworkHandler* getNetworkHandler() const { return networkHandler; }

    // How long a try waits for its reply, and the pause before the next try
    // (both 5000 ms unless changed; tests shorten them).
    void setTimeoutInterval(int msecs) { timeoutInterval = msecs; }
    void setRetryInterval(int msecs) { retryInterval = msecs; }
    // The bounds of the pause before a procedure kept until answered is asked
    // again (2 s and 60 s unless changed; tests shorten them).
    void setBackOff(int firstMsecs, int longestMsecs);
    // The longest pause after this many failures in a row: the first,
    // doubled with each failure, up to the longest. The pause itself is drawn
    // between half of it (never under the first) and all of it.
    static int backOffCeiling(int failures, int firstMsecs, int longestMsecs);
    // Requests kept until answered that rest before they are asked again.
    int getRestingCount() const;
    // Takes ownership; replaces how log-out restarts and quits the program.
    void setApplicationControl(ApplicationControl* control);

    // The folders that log-out may delete: the application-data folder when it
    // is absolute and ends in the application's own name, and "Quorvel
    // Downloads" under an absolute download folder. Anything else is left out.
    static QStringList logoutFolders(const QString& appDataLocation,
                                     const QString& downloadLocation,
                                     const QString& applicationName);

signals:
    void result(Procedure pro, int res);
    void requestPack(QString request);
    void replyPack(QString reply);
    void replyReport(Procedure procedure, QJsonObject managerInput);
    // A procedure kept until answered failed and is asked again in msecs.
    void askedAgainLater(Procedure procedure, int msecs);
    // The service refused the procedure for now and said how long to wait
    // ("RetryAfter", seconds); its result follows.
    void toldToWait(Procedure procedure, int seconds);

public slots:
    void start(Procedure procedure,
               QHash<QString, QJsonValue> inputs = QHash<QString, QJsonValue>());
    void replyReady(QByteArray reply);
    void networkError();
    void procedureTimeout();
    void retryCurrentProcedure();
    void removeAllSettings();

private:
    void startCurrentPairProcedure();
    // Places a procedure in the queue: the person's requests first.
    void enqueue(const ProcedureInputPair& pair);
    bool startProcedure(Procedure procedure, const QHash<QString, QJsonValue>& inputs);
    void startQueue();
    void reportResult(Procedure procedure, int code);
    bool processReply(const QJsonObject& reply);
    bool checkForKeys(const QJsonObject& reply);
    bool saveOutputSettings(const QJsonObject& reply);
    bool generateToken(QString* token);
    bool isQueuedOrCurrent(Procedure procedure) const;
    // Puts the current request aside to be asked again later, when it is kept
    // until answered and the failure (code) does not end the session.
    bool putAside(int code);
    void resumeResting(Procedure procedure);

    PacketGenerator packetGenerator;
    NetworkHandler* networkHandler = nullptr;
    QTimer* timeoutTimer = nullptr;
    QTimer* retryTimer = nullptr;
    QList<ProcedureInputPair> queue;
    ProcedureInputPair currentPair;
    int timeoutInterval = 5000;
    int retryInterval = 5000;
    // Requests of one procedure resting after a failure, in the order asked:
    // later requests of it wait behind, since their answers are read in order.
    struct Resting
    {
        QList<ProcedureInputPair> entries;
        QTimer* timer = nullptr;
    };
    QHash<int, Resting> resting;
    QHash<int, int> failuresInARow;
    int firstBackOff = 2000;
    int longestBackOff = 60000;
    std::unique_ptr<ApplicationControl> applicationControl;
};

#endif // PROCEDUREHANDLER_H
