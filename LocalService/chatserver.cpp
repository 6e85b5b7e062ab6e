#include "chatserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <signal.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool isAlive(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

// Whether the process runs prosody with this configuration file.
bool runsProsodyWith(qint64 pid, const QString& configPath)
{
    const QList<QByteArray> arguments =
        readAll(QStringLiteral("/proc/%1/cmdline").arg(pid)).split('\0');
    const int config = arguments.indexOf("--config");
    bool prosody = false;
    for (const QByteArray& argument : arguments)
        prosody = prosody || argument == "prosody" || argument.endsWith("/prosody");
    return prosody && config >= 0 && config + 1 < arguments.size() &&
           arguments.at(config + 1) == configPath.toUtf8();
}

// The inodes of the sockets listening on a TCP port (any address).
QSet<QByteArray> listeningSockets(int port)
{
    QSet<QByteArray> inodes;
    const QByteArray portHex = QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        const QList<QByteArray> lines = readAll(QString::fromLatin1(table)).split('\n');
        for (int i = 1; i < lines.size(); ++i) {
            // "sl local_address rem_address st ... uid timeout inode"
            const QList<QByteArray> fields = lines.at(i).simplified().split(' ');
            if (fields.size() > 9 && fields.at(1).endsWith(':' + portHex) && fields.at(3) == "0A")
                inodes.insert(fields.at(9));
        }
    }
    return inodes;
}

// Whether the process itself holds a socket listening on the port.
bool listensOn(qint64 pid, int port)
{
    const QSet<QByteArray> inodes = listeningSockets(port);
    if (inodes.isEmpty())
        return false;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFile::symLinkTarget(fds.filePath(fd));
        const int open = target.indexOf(QLatin1String("socket:["));
        if (open >= 0 && inodes.contains(target.mid(open + 8).chopped(1).toLatin1()))
            return true;
    }
    return false;
}

} // namespace

ChatServer::ChatServer(const ChatServerConfig& config) : settings(config) {}

ChatServer::~ChatServer()
{
    stop();
}

bool ChatServer::isAvailable()
{
    return !QStandardPaths::findExecutable(QStringLiteral("prosody")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("prosodyctl")).isEmpty();
}

QString ChatServer::logText() const
{
    return QString::fromUtf8(readAll(settings.logPath()));
}

bool ChatServer::runCtl(const QStringList& arguments)
{
    QProcess ctl;
    ctl.setProcessChannelMode(QProcess::MergedChannels);
    ctl.start(QStringLiteral("prosodyctl"),
              QStringList{QStringLiteral("--config"), settings.configPath()} + arguments);
    if (!ctl.waitForFinished(30000)) {
        ctl.kill();
        ctl.waitForFinished(1000);
        error = QStringLiteral("prosodyctl did not finish");
        return false;
    }
    if (ctl.exitStatus() != QProcess::NormalExit || ctl.exitCode() != 0) {
        error = QStringLiteral("prosodyctl failed: ") + QString::fromUtf8(ctl.readAll());
        return false;
    }
    return true;
}

bool ChatServer::addUser(const QString& user, const QString& password)
{
    if (!QFile::exists(settings.configPath()) && !settings.write()) {
        error = QStringLiteral("cannot write the chat server configuration");
        return false;
    }
    return runCtl({QStringLiteral("register"), user, settings.domain, password});
}

QList<qint64> ChatServer::runningWith(const QString& configPath)
{
    QList<qint64> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (number && runsProsodyWith(pid, configPath))
            found << pid;
    }
    return found;
}

void ChatServer::stopLeftover()
{
    const QList<qint64> leftovers = runningWith(settings.configPath());
    for (const qint64 pid : leftovers)
        ::kill(pid_t(pid), SIGTERM);
    QElapsedTimer timer;
    timer.start();
    const auto anyAlive = [&] { return std::any_of(leftovers.begin(), leftovers.end(), isAlive); };
    while (anyAlive() && timer.elapsed() < 10000)
        QThread::msleep(50);
    for (const qint64 pid : leftovers) {
        if (isAlive(pid))
            ::kill(pid_t(pid), SIGKILL);
    }
}

bool ChatServer::start(int timeoutMs)
{
    if (isRunning())
        return true;
    if (!settings.write()) {
        error = QStringLiteral("cannot write the chat server configuration");
        return false;
    }
    stopLeftover();
    taken = false;
    const qint64 logStart = QFileInfo(settings.logPath()).size();
    process = std::make_unique<QProcess>();
    process->setStandardOutputFile(settings.folder + QStringLiteral("/stdout.txt"),
                                   QIODevice::Append);
    process->setStandardErrorFile(settings.folder + QStringLiteral("/stderr.txt"),
                                  QIODevice::Append);
    process->start(
        QStringLiteral("prosody"),
        QStringList{QStringLiteral("--config"), settings.configPath(), QStringLiteral("-F")});
    if (!process->waitForStarted(5000)) {
        error = QStringLiteral("prosody did not start: ") + process->errorString();
        process.reset();
        return false;
    }
    QSaveFile pidFile(settings.pidPath());
    const QByteArray pid = QByteArray::number(process->processId()) + '\n';
    if (!pidFile.open(QIODevice::WriteOnly) || pidFile.write(pid) != pid.size() ||
        !pidFile.commit()) {
        error = QStringLiteral("cannot write %1").arg(settings.pidPath());
        stop();
        return false;
    }
    if (!waitForPort(timeoutMs, logStart)) {
        stop();
        return false;
    }
    return true;
}

bool ChatServer::waitForPort(int timeoutMs, qint64 logStart)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        if (process->state() == QProcess::NotRunning) {
            error = QStringLiteral("prosody ended at start-up: ") + logText();
            return false;
        }
        if (listensOn(process->processId(), settings.port))
            return true;
        // Another process took the port: prosody says so and serves nobody.
        QFile log(settings.logPath());
        if (log.open(QIODevice::ReadOnly) && log.seek(qMax<qint64>(0, logStart)) &&
            log.readAll().contains("Failed to open server port")) {
            taken = true;
            error = QStringLiteral("port %1 is taken by another process").arg(settings.port);
            return false;
        }
        QThread::msleep(50);
    }
    error = QStringLiteral("prosody did not open port %1").arg(settings.port);
    return false;
}

bool ChatServer::stop(int timeoutMs)
{
    if (!process)
        return true;
    bool ended = true;
    if (process->state() != QProcess::NotRunning) {
        process->terminate();
        ended = process->waitForFinished(timeoutMs);
        if (!ended) {
            process->kill();
            process->waitForFinished(2000);
        }
    }
    process.reset();
    QFile::remove(settings.pidPath());
    return ended;
}

bool ChatServer::isRunning() const
{
    return process && process->state() == QProcess::Running;
}

qint64 ChatServer::processId() const
{
    return isRunning() ? process->processId() : 0;
}
