#ifndef QUORVELDESKTOP_H
#define QUORVELDESKTOP_H

#include "Managers/command.h"

#include <QObject>
#include <QTimer>
#include <QVariant>
#include <QXmppClient.h>

class DataUnreadable;
class MessengerMainWindow;
class QThread;
class QWidget;
class QuorvelDesktopCore;
class Register;

// The application controller: owns the core and its thread, and shows the
// sign-up window or the main window.
class QuorvelDesktop : public QObject
{
    Q_OBJECT
public:
    explicit QuorvelDesktop(QObject* parent = nullptr);
    ~QuorvelDesktop() override;

    MessengerMainWindow* getMainWindow() const;
    Register* getRegisterWindow() const { return registerWindow; }
    DataUnreadable* getDataUnreadableWindow() const { return dataWindow; }
    QuorvelDesktopCore* getCore() const { return core; }
    // Whether the core's loading waits for its start.
    bool isLoadingPending() const { return startTimer.isActive(); }

signals:
    void initializeCore();

public slots:
    void loadingFinished(QXmppClient::State state);
    void activationCompleted();
    void aboutToQuit();
    // The same clean-up, for a close asked by the program itself.
    void closeApp() { aboutToQuit(); }
    // The core says it began loading: nothing to show for it.
    void loadingStarted() {}
    // Brings the window of this session to the front: the main window, or the
    // sign-up window while there is none.
    void raiseWindow();
    // Tries to read the settings again while they could not be read; goes
    // on to the main window (or sign-up) once they can.
    void retryReadingData();
    // Starts new settings over settings lost to damage and goes on to the
    // sign-in, which keeps every conversation.
    void signInAgain();

private:
    void startMainWindow();
    void showRegister();
    // Chooses the first window from the stored settings.
    void startFromSettings();
    void showDataUnreadable();
    // What the data window says: settings lost, or why they cannot be read.
    void showDataProblem();
    void closeDataWindow();
    // Shows the program's window and asks for the keyboard: a window that
    // takes over from another one (sign-up, the data window) would otherwise
    // be left without it where no window manager hands it on.
    static void present(QWidget* window);
    // The core's answers, to the main window once it is built.
    void answerWindow(Command command, const QVariant& response);
    void stopCore();
    // Says, before the end, how many written messages could not be stored.
    void tellUnstoredMessages();

    QuorvelDesktopCore* core = nullptr;
    Register* registerWindow = nullptr;
    QThread* coreThread = nullptr;
    MessengerMainWindow* mainWindow = nullptr;
    DataUnreadable* dataWindow = nullptr;
    // Tries the settings again by itself while they could not be read.
    QTimer dataRetryTimer;
    // Starts the core's loading once this thread is back in its event loop,
    // with the window shown.
    QTimer startTimer;
    bool quitDone = false;
};

#endif // QUORVELDESKTOP_H
