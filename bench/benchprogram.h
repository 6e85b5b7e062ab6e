#ifndef BENCHPROGRAM_H
#define BENCHPROGRAM_H

#include "Managers/quorveldesktopcore.h"
#include "shell/connectionstatuswidget.h"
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

#include <ctime>
#include <functional>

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

#endif // BENCHPROGRAM_H
