#ifndef BENCHPROGRAM_H
#define BENCHPROGRAM_H

#include "Managers/quorveldesktopcore.h"
#include "shell/connectionstatuswidget.h"
#include "shell/messengermainwindow.h"
#include "shell/quorveldesktop.h"
#include "shell/register.h"
#include "widgets/catalogues.h"
#include "widgets/fonts.h"
#include "widgets/interfacescale.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>

// What the benchmarks that start the whole program in child processes
// against the local service share.

// CLOCK_MONOTONIC in ms: the same clock in every process of the machine, so
// a child's moments compare with the moment its parent started it.
inline double monotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Runs the event loop until done() holds or the time is up, looking again
// at least every stepMs. The loop sleeps while nothing happens: a loop that
// only spun would spend a core, counted in the process's own CPU time.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs, int stepMs = 5)
{
    QElapsedTimer timer;
    timer.start();
    QTimer wake;
    wake.start(stepMs);
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The settings of the local service serving from folder (its client.env),
// for the program to find it.
inline bool useService(const QString& folder)
{
    QFile env(QDir(folder).filePath(QStringLiteral("client.env")));
    if (!env.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : env.readAll().split('\n')) {
        const int at = line.indexOf('=');
        if (at > 0)
            qputenv(line.left(at).constData(), line.mid(at + 1));
    }
    return true;
}

// As the program's main() does: the catalogues, and with them the
// interface's direction (right to left for Persian).
inline void prepareGui(QApplication& app)
{
    QuorvelDesktopCore::registerMetaTypes();
    qRegisterMetaType<ConnectionState>("ConnectionState");
    Catalogues::install();
    app.setFont(Fonts::getFont(baseFontSize));
}

// A child's environment with its own home, caches and settings under home,
// drawn offscreen unless the run names a platform.
inline QProcessEnvironment childEnvironment(const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QDir root(home);
    env.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), root.filePath(QStringLiteral("cache")));
    return env;
}

// Starts the child and runs this process's event loop (the service in this
// process answers while the child runs) until it ends or the time is up
// (then it is killed); true when it ended with exit code 0.
inline bool runToEnd(QProcess* child, const QString& program, const QStringList& args,
                     int timeoutMs)
{
    child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QEventLoop loop;
    QObject::connect(child, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), &loop,
                     &QEventLoop::quit);
    QObject::connect(child, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    child->start(program, args);
    loop.exec();
    if (child->state() != QProcess::NotRunning) {
        child->kill();
        child->waitForFinished();
        return false;
    }
    return child->exitStatus() == QProcess::NormalExit && child->exitCode() == 0;
}

// One role of a start-up benchmark in its child process: the program started
// as its main() starts it, against the local service serving from a folder.
// Check found() first: false when that service's settings could not be read.
class ProgramRun
{
public:
    ProgramRun(int& argc, char** argv, const QString& serviceFolder) : m_app(argc, argv)
    {
        if (!useService(serviceFolder))
            return;
        prepareGui(m_app);
        m_desktop = std::make_unique<QuorvelDesktop>();
    }

    bool found() const { return m_desktop != nullptr; }
    QuorvelDesktop& desktop() const { return *m_desktop; }

    // The main window of the program signed in, or null (said on stderr,
    // after role) when it is not signed in.
    MessengerMainWindow* signedInWindow(const char* role) const
    {
        MessengerMainWindow* window = m_desktop->getMainWindow();
        if (!window)
            std::fprintf(stderr, "%s: not signed in\n", role);
        return window;
    }

    // Waits until the core has loaded and made its managers.
    bool waitForCore() const
    {
        bool ready = false;
        QObject::connect(m_desktop->getCore(), &QuorvelDesktopCore::initializingFinished, qApp,
                         [&] { ready = true; });
        return waitUntil([&] { return ready; }, 60000);
    }

    // Signs up with number and code as a person does on the sign-up window,
    // then waits for the main window and the core's load; what failed is
    // said on stderr, after role.
    bool signUp(const char* role, const QString& number, const QString& code) const
    {
        Register* window = m_desktop->getRegisterWindow();
        if (!window) {
            std::fprintf(stderr, "%s: already signed up\n", role);
            return false;
        }
        // The core's procedures run one after the other: the activation goes
        // out once the sign-up's answer is in.
        emit window->startRegistration(number);
        emit window->startActivation(code);
        if (!waitUntil([&] { return m_desktop->getMainWindow() != nullptr; }, 60000) ||
            !waitForCore()) {
            std::fprintf(stderr, "%s: sign-up did not finish\n", role);
            return false;
        }
        return true;
    }

private:
    QApplication m_app;
    std::unique_ptr<QuorvelDesktop> m_desktop;
};

#endif // BENCHPROGRAM_H
