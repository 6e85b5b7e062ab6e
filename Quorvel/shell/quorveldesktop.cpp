#include "shell/quorveldesktop.h"

#include "Managers/Poll/pollmanager.h"
#include "Managers/manager.h"
#include "Managers/quorveldesktopcore.h"
#include "foundation/simpleqtlogger.h"
#include "model/globalconstants.h"
#include "shell/connectionstatuswidget.h"
#include "shell/dataunreadable.h"
#include "shell/failuretoast.h"
#include "shell/guiapplicationcontrol.h"
#include "shell/messengermainwindow.h"
#include "shell/register.h"
#include "webapi/FileApi/uploadmanager.h"
#include "webapi/GeneralApi/procedurehandler.h"
#include "webapi/GeneralApi/settingstorage.h"
#include "widgets/addressbook.h"
#include "widgets/fonts.h"
#include "widgets/lastseenbook.h"
#include "widgets/popupmanager.h"
#include "widgets/popupwarning.h"
#include "widgets/toastmessage.h"
#include "widgets/viewer.h"

#include <QApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QMessageBox>
#include <QPixmapCache>
#include <QThread>

namespace {
// How long quitting waits for the core thread to close its stores.
const int coreStopWaitMs = 10000;
// How often settings that could not be read are tried again by themselves.
const int dataRetryMs = 2000;
// How long the word about messages lost at the end stays before the program
// ends by itself.
const int lostNoticeMs = 6000;
// The wait before the core starts loading: the window is shown first.
const int startDelayMs = 5;
} // namespace

QuorvelDesktop::QuorvelDesktop(QObject* parent) : QObject(parent)
{
    qputenv("QT_HARFBUZZ", "old");
    // The command channel crosses to the core's thread as queued calls: a type
    // not registered by then would drop every command silently.
    QuorvelDesktopCore::registerMetaTypes();
    qRegisterMetaType<ConnectionState>("ConnectionState");
    GlobalConstants::setAppVersion(QStringLiteral("0.4.2"));
    core = new QuorvelDesktopCore();
    // A log-out restarts the program through the GUI, which hands the
    // single-instance guard to the new process.
    core->getWebApi()->getProcedureHandler()->setApplicationControl(
        new GuiApplicationControl(this));
    coreThread = new QThread();
    core->moveToThread(coreThread);
    coreThread->start(QThread::InheritPriority);
    dataRetryTimer.setInterval(dataRetryMs);
    connect(&dataRetryTimer, &QTimer::timeout, this, &QuorvelDesktop::retryReadingData);
    startTimer.setSingleShot(true);
    startTimer.setInterval(startDelayMs);
    connect(&startTimer, &QTimer::timeout, core, &QuorvelDesktopCore::startLoading);
    // Settings whose store opens by itself again are read at once.
    connect(SettingStorage::getInstance(), &SettingStorage::settingsRead, this,
            &QuorvelDesktop::retryReadingData, Qt::QueuedConnection);
    startFromSettings();
}

void QuorvelDesktop::startFromSettings()
{
    switch (core->signInState()) {
    case ProcedureHandler::SignIn::Unknown:
        // Settings that cannot be read say nothing about who is signed in:
        // no sign-up (which would wipe the data) until they can be read.
        showDataUnreadable();
        return;
    case ProcedureHandler::SignIn::SignedOut:
        showRegister();
        return;
    case ProcedureHandler::SignIn::SignedIn:
        break;
    }
    L_DEBUG(QStringLiteral("QuorvelDesktop::QuorvelDesktop | before LoggedIn: ") +
            QString::number(QDateTime::currentMSecsSinceEpoch()));
    startMainWindow();
    L_DEBUG(QStringLiteral("QuorvelDesktop::QuorvelDesktop | after LoggedIn: ") +
            QString::number(QDateTime::currentMSecsSinceEpoch()));
}

void QuorvelDesktop::showDataUnreadable()
{
    if (!dataWindow) {
        dataWindow = new DataUnreadable();
        connect(dataWindow, &DataUnreadable::retryRequested, this,
                &QuorvelDesktop::retryReadingData);
        connect(dataWindow, &DataUnreadable::signInAgainRequested, this,
                &QuorvelDesktop::signInAgain);
        connect(dataWindow, &DataUnreadable::quitRequested, qApp, &QCoreApplication::quit,
                Qt::QueuedConnection);
    }
    showDataProblem();
    present(dataWindow);
}

void QuorvelDesktop::showDataProblem()
{
    SettingStorage* settings = SettingStorage::getInstance();
    if (settings->lostToDamage()) {
        // Trying again gives the same answer: the person chooses.
        dataRetryTimer.stop();
        dataWindow->setSettingsLost(QuorvelDesktopCore::dataFolder(), settings->damagedCopy());
        return;
    }
    dataWindow->setProblem(QuorvelDesktopCore::dataFolder(),
                           QuorvelDesktopCore::settingsReadError());
    dataRetryTimer.start();
}

void QuorvelDesktop::retryReadingData()
{
    if (!dataWindow || mainWindow || registerWindow)
        return;
    if (core->readSettingsAgain() == ProcedureHandler::SignIn::Unknown) {
        showDataProblem();
        return;
    }
    L_INFO(QStringLiteral("QuorvelDesktop::retryReadingData | the settings can be read again"));
    closeDataWindow();
    startFromSettings();
}

void QuorvelDesktop::signInAgain()
{
    if (!dataWindow || mainWindow || registerWindow)
        return;
    if (!SettingStorage::getInstance()->startAfresh()) {
        showDataProblem();
        return;
    }
    L_INFO(QStringLiteral("QuorvelDesktop::signInAgain | new settings; the data is kept"));
    closeDataWindow();
    startFromSettings();
}

void QuorvelDesktop::closeDataWindow()
{
    dataRetryTimer.stop();
    dataWindow->hide();
    dataWindow->deleteLater();
    dataWindow = nullptr;
}

QuorvelDesktop::~QuorvelDesktop()
{
    stopCore();
}

MessengerMainWindow* QuorvelDesktop::getMainWindow() const
{
    L_DEBUG(QStringLiteral("QuorvelDesktop::getMainWindow()"));
    return mainWindow;
}

void QuorvelDesktop::startMainWindow()
{
    L_INFO(QStringLiteral("QuorvelDesktop::startMainWindow | signed in"));
    // The core opens its stores on its own thread while this one builds the
    // window. Its answers come through here on this thread, so none of them
    // is handled before the window is there to take it.
    connect(core->getManager(), &Manager::commandResponse, this, &QuorvelDesktop::answerWindow);
    connect(this, &QuorvelDesktop::initializeCore, core, &QuorvelDesktopCore::onInitialize);
    connect(core, &QuorvelDesktopCore::loadingFinished, this, &QuorvelDesktop::loadingFinished);
    connect(PollManager::getInstance(), &PollManager::showToastMessage, ToastMessage::getInstance(),
            static_cast<void (ToastMessage::*)(const char*)>(&ToastMessage::showToastMessage));
    connect(UploadManager::getInstance(), &UploadManager::showToastMessage,
            ToastMessage::getInstance(),
            static_cast<void (ToastMessage::*)(const QString&)>(&ToastMessage::showToastMessage));
    startTimer.start();
    mainWindow = new MessengerMainWindow();
    present(mainWindow);
    connect(mainWindow, &MessengerMainWindow::command, core->getManager(), &Manager::command);
    connect(core->getWebApi()->getProcedureHandler(), &ProcedureHandler::result,
            mainWindow->getFailureToast(), &FailureToast::procedureResult);
    ConnectionStatusWidget::getInstance()->showLoading();
}

void QuorvelDesktop::answerWindow(Command command, const QVariant& response)
{
    if (mainWindow)
        mainWindow->commandResponse(command, response);
}

void QuorvelDesktop::showRegister()
{
    registerWindow = new Register();
    present(registerWindow);
    connect(registerWindow, &Register::startRegistration, core,
            &QuorvelDesktopCore::startRegisteration);
    connect(registerWindow, &Register::startActivation, core, &QuorvelDesktopCore::startActivation);
    connect(registerWindow, &Register::startIVRRequest, core, &QuorvelDesktopCore::startIVRRequest);
    connect(core->getWebApi()->getProcedureHandler(), &ProcedureHandler::toldToWait, registerWindow,
            &Register::waitTold);
    connect(core->getWebApi()->getProcedureHandler(), &ProcedureHandler::result, registerWindow,
            &Register::apiResult);
    connect(registerWindow, &Register::activationCompleted, this,
            &QuorvelDesktop::activationCompleted);
}

void QuorvelDesktop::loadingFinished(QXmppClient::State)
{
    emit initializeCore();
}

void QuorvelDesktop::activationCompleted()
{
    startMainWindow();
    connect(core, &QuorvelDesktopCore::initializingFinished, mainWindow,
            &MessengerMainWindow::openProfile);
}

void QuorvelDesktop::present(QWidget* window)
{
    window->show();
    window->raise();
    // Taken once the window is on the screen.
    window->activateWindow();
}

void QuorvelDesktop::stopCore()
{
    if (!coreThread || !coreThread->isRunning())
        return;
    L_DEBUG(QStringLiteral("QuorvelDesktop::aboutToQuit() | aboutTo terminate coreThread"));
    // The core closes its stores on its own thread; wait for that, then for
    // the thread itself, so nothing is cut off half-written.
    QMetaObject::invokeMethod(core, "aboutToQuit", Qt::BlockingQueuedConnection);
    coreThread->quit();
    if (!coreThread->wait(coreStopWaitMs))
        L_WARN(QStringLiteral("QuorvelDesktop::stopCore | the core thread did not end in time"));
}

void QuorvelDesktop::aboutToQuit()
{
    if (quitDone)
        return;
    quitDone = true;
    dataRetryTimer.stop();
    tellUnstoredMessages();
    L_DEBUG(QStringLiteral("QuorvelDesktop::aboutToQuit() | #START"));
    stopCore();
    QuorvelDesktopCore::deleteGuiServices();
    PopupManager::deleteInstance();
    PopUpWarning::deleteInstance();
    Fonts::deleteInstance();
    ConnectionStatusWidget::deleteInstance();
    Viewer::deleteInstance();
    ToastMessage::deleteInstance();
    AddressBook::deleteInstance();
    LastSeenBook::deleteInstance();
    QPixmapCache::clear();
    L_DEBUG(QStringLiteral("QuorvelDesktop::aboutToQuit() | #END"));
}

void QuorvelDesktop::tellUnstoredMessages()
{
    if (!mainWindow || !coreThread || !coreThread->isRunning())
        return;
    int lost = 0;
    QMetaObject::invokeMethod(
        core->getManager(),
        [this, &lost] { lost = core->getManager()->unstoredOwnMessages().size(); },
        Qt::BlockingQueuedConnection);
    if (lost == 0)
        return;
    L_WARN(QStringLiteral("QuorvelDesktop::tellUnstoredMessages | %1 messages are lost").arg(lost));
    // Said before the end, whatever ended the program (its Quit, the
    // session's log-out, SIGTERM), and closed by itself after a while.
    QMessageBox box(QMessageBox::Warning, tr("_UnstoredMessagesTitle"),
                    tr("_UnstoredMessagesLost").arg(lost), QMessageBox::Ok, mainWindow);
    box.setTextFormat(Qt::PlainText);
    QEventLoop wait;
    QTimer::singleShot(lostNoticeMs, &wait, &QEventLoop::quit);
    connect(&box, &QMessageBox::finished, &wait, &QEventLoop::quit);
    box.show();
    wait.exec();
}

void QuorvelDesktop::raiseWindow()
{
    if (mainWindow) {
        mainWindow->raiseWindow();
    } else if (QWidget* shown = registerWindow ? static_cast<QWidget*>(registerWindow)
                                               : static_cast<QWidget*>(dataWindow)) {
        shown->showNormal();
        shown->raise();
        shown->activateWindow();
    }
}
