#ifndef QUORVELDESKTOPCORE_H
#define QUORVELDESKTOPCORE_H

#include "foundation/datetimecalibrator.h"
#include "foundation/quorvelcore_export.h"
#include "webapi/GeneralApi/procedurehandler.h"
#include "webapi/quorvelwebapi.h"

#include <QObject>
#include <QXmppClient.h>

class Manager;
class SpaceReserve;

// The object through which the GUI brings the core to life. The GUI moves it
// to the core thread; it then loads the managers one after another, connects
// them to the web service only once loading has ended, initialises them on
// request and shuts them down in order.
class QUORVELCORE_EXPORT QuorvelDesktopCore : public QObject
{
    Q_OBJECT
public:
    explicit QuorvelDesktopCore(QObject* parent = nullptr);
    ~QuorvelDesktopCore() override;

    // Called directly by the GUI at start-up, before the core thread runs
    // anything, to choose between sign-up and the main window.
    bool isUserLoggedIn() const;
    // The same, telling apart settings that could not be read (Unknown).
    ProcedureHandler::SignIn signInState() const;
    // Opens the settings store again after it could not be read; the new
    // sign-in state. Also called directly by the GUI before the core runs.
    ProcedureHandler::SignIn readSettingsAgain();
    // Why the settings could not be read, and where the data lives.
    static QString settingsReadError();
    static QString dataFolder();

    Manager* getManager() const { return manager; }
    QuorvelWebApi* getWebApi() { return &webApi; }

    // Registers every type that crosses the thread boundary in queued calls.
    static void registerMetaTypes();
    // Deletes the services that the GUI creates and uses on its own thread
    // (voice playback, polls, stickers, downloads, file reading, uploads).
    // The GUI calls it on that thread once the core has shut down.
    static void deleteGuiServices();

public slots:
    void startLoading();
    void managerLoadingFinished();
    void onInitialize();
    void startRegisteration(const QString& phoneNo);
    void startActivation(const QString& pinCode);
    void startIVRRequest();
    void aboutToQuit();

signals:
    void stopThreads();
    void loadingFinished(QXmppClient::State state);
    void initializingFinished();

private:
    void transferSetting();
    void wireWebService();

    // Before the web layer, whose settings store opens as it is made.
    SpaceReserve* reserve;
    QuorvelWebApi webApi;
    Manager* manager;
    DateTimeCalibrator calibrator;
    bool shutDown = false;
};

#endif // QUORVELDESKTOPCORE_H
