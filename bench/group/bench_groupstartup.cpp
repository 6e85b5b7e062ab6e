// Start-up of the program with 300 private groups (or the count given as
// argument), each with messages said while the program was away: the time to
// the first painted main window, then the background work after it until
// every group's room is entered, every missed message is stored and the
// program is quiet, as wall time and as the program's CPU time (with the chat
// server's and the local service's CPU time meanwhile); three runs, each a
// fresh process on a fresh copy of the same stores, with the machine's load.
// Beside it the same rooms entered by the chat library alone, on the
// program's own account from the same process, on a thread of its own: that
// thread's CPU time is the floor, and the chat server's CPU time over the
// same span stands beside it (the floor's wall time is mostly the server's).
//
// The local service runs in this process with its chat server (prosody) and
// room keeper, as it would be running for a user. The stores are made once:
// the program signs up as the user and as a partner; the user's program
// creates the groups with the partner as member and catches up once; the
// partner's program enters every room and says three messages in each while
// the user's is not running.
//
//   bench_groupstartup [groups]
//   QUORVEL_BENCH_HOME=/some/folder bench_groupstartup [groups]   (stores kept
//   there and used again by later runs with the same count)
#include "Managers/Group/groupmanager.h"
#include "Managers/XMPP/mucextention.h"
#include "Managers/XMPP/xmppmanager.h"
#include "Managers/manager.h"
#include "benchload.h"
#include "benchprogram.h"
#include "localstack.h"
#include "model/groupinfomembers.h"
#include "model/messagestate.h"
#include "shell/messengermainwindow.h"
#include "shell/quorveldesktop.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <QXmppClient.h>
#include <QXmppMucManager.h>

#include <ctime>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {
const int kDefaultGroups = 300;
const int kMessagesPerGroup = 3;
const int kRuns = 3;
// The program is taken as busy while it spends more than this share of a
// core over a sample, and its work as done after a quiet spell longer than
// any pause it makes on its own before asking for more.
const int kSampleMs = 50;
const double kBusyShare = 0.1;
const int kQuietMs = 1500;
// How long a stack started on stores made before is left to set its rooms
// up before the chat server is waited for to be idle.
const int kSettleMs = 3000;
const QString kCode = QStringLiteral("13579");
const QString kUser = QStringLiteral("989121000001");
const QString kPartner = QStringLiteral("989121000002");

// This process's CPU time (all threads) in seconds.
double cpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

QString groupText(const QString& groupId, int index)
{
    return QStringLiteral("missed %1 of %2").arg(index).arg(groupId);
}

// Runs f on the core's thread and waits for it.
void onCore(QuorvelDesktop& desktop, const std::function<void()>& f)
{
    QMetaObject::invokeMethod(desktop.getCore(), f, Qt::BlockingQueuedConnection);
}

Manager* managerOf(QuorvelDesktop& desktop)
{
    return desktop.getCore()->getManager();
}

int joinedRooms(Manager* manager)
{
    return manager->getXmppManager()->getClient()->mucExtention()->joinedCount();
}

// Signs up with a number and loads the core once.
int runSignUp(int argc, char* argv[], const QString& service, const QString& number)
{
    ProgramRun run(argc, argv, service);
    if (!run.found() || !run.signUp("sign-up", number, kCode))
        return 1;
    run.desktop().aboutToQuit();
    return 0;
}

// The user's program creates the groups, the partner a member of each.
int runCreate(int argc, char* argv[], const QString& service, int count)
{
    ProgramRun run(argc, argv, service);
    if (!run.found() || !run.signedInWindow("create") || !run.waitForCore())
        return 1;
    QuorvelDesktop& desktop = run.desktop();
    Manager* manager = managerOf(desktop);
    int created = 0;
    QObject::connect(manager, &Manager::commandResponse, qApp,
                     [&](Command command, const QVariant&) {
                         if (command == CMD_GroupCreate)
                             ++created;
                     });
    // A few at a time, as a person would not create them all at once.
    int asked = 0;
    const bool done = waitUntil(
        [&] {
            while (asked < count && asked - created < 20) {
                const int n = asked++;
                onCore(desktop, [&] {
                    manager->getGroupManager()->startCreateGroup(QStringLiteral("group %1").arg(n),
                                                                 QString(), QString(), QString(),
                                                                 {kPartner});
                });
            }
            if (created < count)
                return false;
            // Each group is kept once the service's data for it is in, and
            // the program has caught up with all groups once since: the
            // messages said later are what it missed, as for a user who ran
            // it before.
            int kept = 0;
            qint64 caughtUp = 0;
            onCore(desktop, [&] {
                GroupManager* groups = manager->getGroupManager();
                kept = groups->getGroupListSorted().size();
                caughtUp = groups->getLastTimeNMCalled();
            });
            return kept >= count && caughtUp > 0;
        },
        600000);
    desktop.aboutToQuit();
    if (!done)
        std::fprintf(stderr, "create: %d of %d groups\n", created, count);
    return done ? 0 : 1;
}

// The partner's program enters every room and says its messages there.
int runSay(int argc, char* argv[], const QString& service, int count)
{
    ProgramRun run(argc, argv, service);
    if (!run.found() || !run.signedInWindow("say") || !run.waitForCore())
        return 1;
    QuorvelDesktop& desktop = run.desktop();
    Manager* manager = managerOf(desktop);
    QStringList ids;
    int rooms = 0;
    const bool joined = waitUntil(
        [&] {
            onCore(desktop, [&] {
                ids.clear();
                for (const GroupInfo& info : manager->getGroupManager()->getGroupListSorted())
                    ids.append(info.getJid());
                rooms = joinedRooms(manager);
            });
            return ids.size() >= count && rooms >= count;
        },
        300000, 200);
    if (!joined) {
        std::fprintf(stderr, "say: %d groups known, %d rooms entered\n", int(ids.size()), rooms);
        return 1;
    }
    QSet<QString> sent;
    QObject::connect(manager, &Manager::commandResponse, qApp,
                     [&](Command command, const QVariant& value) {
                         if (command != CMD_MessageStateChange)
                             return;
                         const MessageState state = value.value<MessageState>();
                         if (state.getState() >= MessageBase::MsgState_Sent)
                             sent.insert(state.getMessageId());
                     });
    for (int k = 0; k < kMessagesPerGroup; ++k) {
        for (const QString& id : qAsConst(ids)) {
            Message message(MessageBase::MsgMajorType_GroupChat, kPartner, id, groupText(id, k));
            message.setMinorType(MessageBase::MsgMinorType_Text);
            onCore(desktop,
                   [&] { manager->command(CMD_SendMessage, QVariant::fromValue(message)); });
        }
    }
    const int total = count * kMessagesPerGroup;
    const bool done = waitUntil([&] { return sent.size() >= total; }, 600000);
    desktop.aboutToQuit();
    if (!done)
        std::fprintf(stderr, "say: %d of %d sent\n", int(sent.size()), total);
    return done ? 0 : 1;
}

// The CPU time so far, in clock ticks, of the process (user and system).
long long ticksOfPid(const QString& pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    // The fields after the command's name: utime and stime are the 12th and
    // 13th of them.
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields.at(11).toLongLong() + fields.at(12).toLongLong() : -1;
}

// The process whose command line names the text (the chat server, by its
// configuration's path); empty when none does.
QString pidOf(const QByteArray& named)
{
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& pid : pids) {
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (command.open(QIODevice::ReadOnly) && command.readAll().contains(named))
            return pid;
    }
    return QString();
}

// The CPU time so far, in clock ticks, of the process whose command line
// names the text; -1 when none does.
long long ticksOf(const QByteArray& named)
{
    const QString pid = pidOf(named);
    return pid.isEmpty() ? -1 : ticksOfPid(pid);
}

QByteArray chatServerNamed(const QString& service)
{
    return QDir(service).filePath(QStringLiteral("chat")).toLocal8Bit();
}

// The user's program starts: the moment its window is painted, then the
// moment every room is entered and every group holds its last missed message,
// and the end of the work it does on its own after that, with the CPU time
// spent in between; then the same rooms entered by a bare
// client of the chat library on the same account.
int runProgram(int argc, char* argv[], const QString& service, int count)
{
    const double entered = monotonicMs();
    ProgramRun run(argc, argv, service);
    MessengerMainWindow* window = run.found() ? run.signedInWindow("program") : nullptr;
    if (!window)
        return 1;
    QuorvelDesktop& desktop = run.desktop();
    if (!waitUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); },
                   60000)) {
        std::fprintf(stderr, "program: no window\n");
        return 1;
    }
    window->repaint();
    const double painted = monotonicMs();
    const double cpuAtPaint = cpuSeconds();
    // The chat server's and the service's (the parent's) CPU time meanwhile.
    const QString chatServer = pidOf(chatServerNamed(service));
    const QString parent = QString::number(getppid());
    const long long serverAtPaint = ticksOfPid(chatServer);
    const long long serviceAtPaint = ticksOfPid(parent);
    // What the core tells as it goes, gathered on this thread; the groups
    // whose last missed message it did not announce as their newest are
    // looked at five times a second. Asking the core's state every few
    // milliseconds would cost its thread the very time being measured.
    Manager* manager = nullptr;
    bool listening = false;
    QSet<QString> inRooms;
    QSet<QString> caughtUp;
    QSet<QString> waiting;
    bool listed = false;
    QElapsedTimer looked;
    double roomsAt = 0;
    double messagesAt = 0;
    // The work goes on after that for what the program asks on its own
    // (rooms' messages asked for together after a pause, say): it ends at
    // the last moment the process was busy before a quiet spell.
    double sampledAt = painted;
    double cpuSampled = cpuAtPaint;
    double busyUntil = painted;
    double cpuBusy = cpuAtPaint;
    long long serverBusy = serverAtPaint;
    long long serviceBusy = serviceAtPaint;
    const bool done = waitUntil(
        [&] {
            if (!listening) {
                // The core makes its managers once it has loaded; nothing
                // reaches a room before they are there.
                onCore(desktop, [&] {
                    manager = managerOf(desktop);
                    if (!manager || !manager->getXmppManager())
                        return;
                    listening = true;
                    QObject::connect(manager->getXmppManager(), &XMPPManager::roomEntered, qApp,
                                     [&](const QString& id) { inRooms.insert(id); });
                    QObject::connect(manager, &Manager::commandResponse, qApp,
                                     [&](Command command, const QVariant& value) {
                                         if (command != CMD_GroupLastMessageChanged)
                                             return;
                                         const Message last = value.value<Message>();
                                         if (last.getMessageBody() ==
                                             groupText(last.getChatId(), kMessagesPerGroup - 1))
                                             caughtUp.insert(last.getChatId());
                                     });
                });
            }
            if (listening && messagesAt == 0 && (!looked.isValid() || looked.elapsed() >= 200)) {
                looked.start();
                onCore(desktop, [&] {
                    GroupManager* groups = manager->getGroupManager();
                    if (!listed) {
                        const QList<GroupInfo> list = groups->getGroupListSorted();
                        if (list.size() < count)
                            return;
                        for (const GroupInfo& info : list)
                            waiting.insert(info.getJid());
                        listed = true;
                    }
                    for (auto it = waiting.begin(); it != waiting.end();) {
                        GroupInfo info;
                        if (caughtUp.contains(*it) || (groups->getGroupInfo(*it, &info) &&
                                                       info.getLastMessage().getMessageBody() ==
                                                           groupText(*it, kMessagesPerGroup - 1)))
                            it = waiting.erase(it);
                        else
                            ++it;
                    }
                });
            }
            if (listed && messagesAt == 0) {
                for (const QString& id : qAsConst(caughtUp))
                    waiting.remove(id);
                if (waiting.isEmpty())
                    messagesAt = monotonicMs();
            }
            if (inRooms.size() >= count && roomsAt == 0)
                roomsAt = monotonicMs();
            const double now = monotonicMs();
            if (now - sampledAt >= kSampleMs) {
                const double cpu = cpuSeconds();
                if (cpu - cpuSampled > kBusyShare * (now - sampledAt) / 1e3) {
                    busyUntil = now;
                    cpuBusy = cpu;
                    serverBusy = ticksOfPid(chatServer);
                    serviceBusy = ticksOfPid(parent);
                }
                sampledAt = now;
                cpuSampled = cpu;
            }
            return messagesAt > 0 && roomsAt > 0 && now - busyUntil >= kQuietMs;
        },
        120000, 20);
    const double finished = std::max({roomsAt, messagesAt, busyUntil});
    const double cpuDone = cpuBusy;
    const double tick = double(sysconf(_SC_CLK_TCK));
    const double serverCpu = (serverBusy - serverAtPaint) / tick;
    const double serviceCpu = (serviceBusy - serviceAtPaint) / tick;
    if (!done) {
        std::fprintf(stderr, "program: %d rooms entered, %d groups still waiting\n",
                     int(inRooms.size()), listed ? int(waiting.size()) : -1);
        desktop.aboutToQuit();
        return 1;
    }
    // The chat library alone: the program's account and nick name, another
    // resource, the same rooms entered all at once.
    QXmppConfiguration configuration;
    QStringList rooms;
    onCore(desktop, [&] {
        QuorvelXMPPClient* client = manager->getXmppManager()->getClient();
        configuration = client->configuration();
        for (const QString& id : qAsConst(inRooms))
            rooms.append(client->getCompleteRoomId(id));
    });
    desktop.aboutToQuit();
    const QString resource = QStringLiteral("bare%1").arg(QCoreApplication::applicationPid());
    configuration.setResource(resource);
    // The bare client lives on a thread of its own: its figure is that
    // thread's processor time, not the rest of the process's (the program's
    // core and window winding down). The chat server's processor time over
    // the same span is printed beside it: the wall time of entering the
    // rooms is mostly the server's.
    QThread bareThread;
    bareThread.setObjectName(QStringLiteral("bare"));
    bareThread.start();
    auto* bare = new QXmppClient;
    auto* muc = new QXmppMucManager;
    bare->addExtension(muc);
    bare->moveToThread(&bareThread);
    // Runs work on the bare client's thread and waits for it.
    const auto onBare = [bare](const std::function<void()>& work) {
        QMetaObject::invokeMethod(bare, work, Qt::BlockingQueuedConnection);
    };
    clockid_t bareClock{};
    bool bareClockKnown = false;
    onBare([&] { bareClockKnown = pthread_getcpuclockid(pthread_self(), &bareClock) == 0; });
    const auto bareCpu = [&] {
        timespec spent{};
        return bareClockKnown && clock_gettime(bareClock, &spent) == 0
                   ? spent.tv_sec + spent.tv_nsec / 1e9
                   : 0.0;
    };
    const double cpuBareStart = bareCpu();
    const long long serverBareStart = ticksOfPid(chatServer);
    const double bareStart = monotonicMs();
    onBare([&] { bare->connectToServer(configuration); });
    bool bareConnected = false;
    if (!waitUntil(
            [&] {
                onBare([&] { bareConnected = bare->isConnected(); });
                return bareConnected;
            },
            30000)) {
        std::fprintf(stderr, "bare: not signed in\n");
        onBare([&] { delete bare; });
        bareThread.quit();
        bareThread.wait();
        return 1;
    }
    onBare([&] {
        for (const QString& jid : qAsConst(rooms)) {
            QXmppMucRoom* room = muc->addRoom(jid);
            room->setNickName(configuration.jidBare());
            room->join();
        }
    });
    int bareIn = 0;
    const bool bareJoined = waitUntil(
        [&] {
            onBare([&] {
                bareIn = 0;
                for (QXmppMucRoom* room : muc->rooms())
                    bareIn += room->isJoined() ? 1 : 0;
            });
            return bareIn >= rooms.size();
        },
        60000);
    const double bareEnd = monotonicMs();
    const double cpuBareEnd = bareCpu();
    const long long serverBareEnd = ticksOfPid(chatServer);
    onBare([&] { bare->disconnectFromServer(); });
    // Gone from every room before the next start, which would see it there.
    bool bareGone = false;
    waitUntil(
        [&] {
            onBare([&] { bareGone = bare->state() == QXmppClient::DisconnectedState; });
            return bareGone;
        },
        10000);
    onBare([&] { delete bare; });
    bareThread.quit();
    bareThread.wait();
    // Printed as -1 when not every room let the bare client in.
    if (!bareJoined)
        std::fprintf(stderr, "bare: %d of %d rooms entered\n", bareIn, int(rooms.size()));
    std::printf("entered %.3f\npainted %.3f\nrooms %.3f\nmessages %.3f\nfinished %.3f\n"
                "cpu %.4f\nservercpu %.3f\nservicecpu %.3f\nbare %.3f\nbarecpu %.4f\n"
                "bareservercpu %.3f\n",
                entered, painted, roomsAt, messagesAt, finished, cpuDone - cpuAtPaint, serverCpu,
                serviceCpu, bareJoined ? bareEnd - bareStart : -1,
                bareJoined ? cpuBareEnd - cpuBareStart : -1,
                bareJoined ? (serverBareEnd - serverBareStart) / tick : -1);
    return 0;
}

// Runs this program in a role with its own home; its "name value" lines.
bool runChild(const QString& home, const QStringList& args, QHash<QString, double>* figures,
              double* launched = nullptr, const QString& libraries = QString())
{
    QProcessEnvironment env = childEnvironment(home);
    if (!libraries.isEmpty())
        env.insert(QStringLiteral("LD_LIBRARY_PATH"), libraries);
    QProcess child;
    child.setProcessEnvironment(env);
    if (launched)
        *launched = monotonicMs();
    // QUORVEL_BENCH_WRAP runs the program's starts under a command (a
    // profiler, say): "perf record -g" is run as "perf record -g PROGRAM ARGS".
    const QString wrap = qEnvironmentVariable("QUORVEL_BENCH_WRAP");
    const bool wrapped = !wrap.isEmpty() && args.value(0) == QLatin1String("--program");
    const QString program = QCoreApplication::applicationFilePath();
    const bool ended =
        wrapped ? runToEnd(&child, QStringLiteral("sh"),
                           QStringList{QStringLiteral("-c"), wrap + QStringLiteral(" \"$@\""),
                                       QStringLiteral("wrap"), program} +
                               args,
                           900000)
                : runToEnd(&child, program, args, 900000);
    if (!ended) {
        std::fprintf(stderr, "%s ended with %d (%s)\n", qPrintable(args.value(0)), child.exitCode(),
                     child.exitStatus() == QProcess::NormalExit ? "exit" : "crash");
        return false;
    }
    if (figures) {
        for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() == 2)
                figures->insert(QString::fromUtf8(parts[0]), parts[1].toDouble());
        }
    }
    return true;
}

// Waits (at most a minute) until the chat server has been idle for half a
// second: what an earlier step left it to do (members leaving every room,
// rooms saved) is not the start's work.
void waitForIdleChatServer(const QString& service)
{
    const QByteArray config = chatServerNamed(service);
    QElapsedTimer waited;
    waited.start();
    long long before = ticksOf(config);
    while (before >= 0 && waited.elapsed() < 60000) {
        // The service in this process goes on meanwhile.
        QEventLoop pause;
        QTimer::singleShot(500, &pause, &QEventLoop::quit);
        pause.exec();
        const long long now = ticksOf(config);
        if (now < 0 || now - before <= 2)
            return;
        before = now;
    }
}

bool copyTree(const QString& from, const QString& to)
{
    return QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), from, to}) == 0;
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvel"));
    QCoreApplication::setApplicationName(QStringLiteral("Quorvel Desktop"));
    if (argc > 3) {
        const QString service = QString::fromLocal8Bit(argv[2]);
        const QByteArray role(argv[1]);
        if (role == "--sign-up")
            return runSignUp(argc, argv, service, QString::fromLocal8Bit(argv[3]));
        if (role == "--create")
            return runCreate(argc, argv, service, std::atoi(argv[3]));
        if (role == "--say")
            return runSay(argc, argv, service, std::atoi(argv[3]));
        if (role == "--program")
            return runProgram(argc, argv, service, std::atoi(argv[3]));
    }
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : kDefaultGroups;
    printLoadAverage("start");
    QTemporaryDir home;
    // QUORVEL_BENCH_KEEP keeps the stores and the service's folder;
    // QUORVEL_BENCH_HOME names a folder to keep them in, and a later run
    // with the same folder and count starts from the stores made there.
    home.setAutoRemove(qEnvironmentVariableIsEmpty("QUORVEL_BENCH_KEEP"));
    const QString kept = qEnvironmentVariable("QUORVEL_BENCH_HOME");
    const QDir root(kept.isEmpty() ? home.path() : kept);
    if (!kept.isEmpty())
        root.mkpath(QStringLiteral("."));
    const QString made = root.filePath(QStringLiteral("made-%1").arg(count));
    const QString service = root.filePath(QStringLiteral("service"));
    LocalStack::Options options;
    options.folder = service;
    options.demoCode = kCode;
    options.withChat = true;
    LocalStack stack(options);
    if (!stack.start()) {
        std::fprintf(stderr, "local service: %s\n", qPrintable(stack.errorString()));
        return 1;
    }
    const QString user = root.filePath(QStringLiteral("user"));
    const QString partner = root.filePath(QStringLiteral("partner"));
    const QString n = QString::number(count);
    QElapsedTimer seeding;
    seeding.start();
    if (QFile::exists(made)) {
        std::printf("stores of %d groups made before, in %s\n", count, qPrintable(root.path()));
        // The stack has just started: its room keeper signs in, enters
        // every room and reads what the chat server kept, which the first
        // start would find the server busy with.
        QEventLoop pause;
        QTimer::singleShot(kSettleMs, &pause, &QEventLoop::quit);
        pause.exec();
    } else if (!runChild(user, {QStringLiteral("--sign-up"), service, kUser}, nullptr) ||
               !runChild(partner, {QStringLiteral("--sign-up"), service, kPartner}, nullptr) ||
               !runChild(user, {QStringLiteral("--create"), service, n}, nullptr) ||
               !runChild(partner, {QStringLiteral("--say"), service, n}, nullptr)) {
        std::fprintf(stderr, "the stores could not be made\n");
        stack.stop();
        return 1;
    } else {
        std::printf("stores of %d groups made in %.1f s\n", count, seeding.elapsed() / 1e3);
        QFile marker(made);
        marker.open(QIODevice::WriteOnly);
    }
    std::printf("%-4s %10s %12s %14s %10s %12s %12s %12s %10s %14s %16s  %s\n", "run", "window ms",
                "rooms in ms", "messages ms", "work ms", "work CPU-s", "server CPU-s",
                "service CPU-s", "bare ms", "bare CPU-s", "server CPU-s (bare)", "load");
    // QUORVEL_BENCH_OTHER_CORE names a folder with another build of the core
    // library (an older one, say): each run then starts it too, on the same
    // stores, for a comparison on the same machine at the same moment.
    const QString other = qEnvironmentVariable("QUORVEL_BENCH_OTHER_CORE");
    QList<double> works;
    QStringList copies;
    int started = 0;
    // Later starts on the same stack find the chat server busier than the
    // first (QUORVEL_BENCH_RUNS=1 and a fresh stack per start avoid that);
    // QUORVEL_BENCH_ONLY_OTHER starts the other core library alone.
    const int runs = qEnvironmentVariableIsEmpty("QUORVEL_BENCH_RUNS")
                         ? kRuns
                         : qEnvironmentVariableIntValue("QUORVEL_BENCH_RUNS");
    QStringList cores{QString()};
    if (!other.isEmpty())
        cores = qEnvironmentVariableIsSet("QUORVEL_BENCH_ONLY_OTHER")
                    ? QStringList{other}
                    : QStringList{other, QString()};
    for (int run = 0; run < runs; ++run) {
        for (const QString& libraries : qAsConst(cores)) {
            // Copies of earlier runs in a kept folder are removed at the end,
            // not before a start: a file system that just freed the
            // thousands of files of a copy is slower to make new ones.
            const QString copy = root.filePath(
                QStringLiteral("run%1-%2").arg(QCoreApplication::applicationPid()).arg(started++));
            copies.append(copy);
            QHash<QString, double> f;
            double launched = 0;
            waitForIdleChatServer(service);
            if (!copyTree(user, copy) || !runChild(copy, {QStringLiteral("--program"), service, n},
                                                   &f, &launched, libraries)) {
                std::fprintf(stderr, "run %d failed\n", run + 1);
                stack.stop();
                return 1;
            }
            const double painted = f.value(QStringLiteral("painted"));
            const double work = f.value(QStringLiteral("finished")) - painted;
            works << work;
            std::printf(
                "%-4s %10.0f %12.0f %14.0f %10.0f %12.3f %12.2f %12.2f %10.0f %14.3f %16.2f  "
                "%s\n",
                qPrintable(QString::number(run + 1) +
                           (libraries.isEmpty() ? QString() : QStringLiteral("o"))),
                painted - launched, f.value(QStringLiteral("rooms")) - painted,
                f.value(QStringLiteral("messages")) - painted, work, f.value(QStringLiteral("cpu")),
                f.value(QStringLiteral("servercpu")), f.value(QStringLiteral("servicecpu")),
                f.value(QStringLiteral("bare")), f.value(QStringLiteral("barecpu")),
                f.value(QStringLiteral("bareservercpu")), loadAverage().constData());
            std::fflush(stdout);
        }
    }
    std::sort(works.begin(), works.end());
    std::printf("(%d groups, %d missed messages each; window ms from the process's start; "
                "the rest from the painted window; server: the chat server, service: the local "
                "service with its room keeper, both over the work; bare: the same rooms entered by "
                "the chat library alone on a thread of its own, its ms mostly the chat server's "
                "wait, its CPU-s that thread's alone, beside the chat server's CPU-s meanwhile; "
                "rows marked o: the other core library)\nbackground work, median: "
                "%.0f ms (goal: at most 3000)\n",
                count, kMessagesPerGroup, works.at(works.size() / 2));
    printLoadAverage("end");
    stack.stop();
    for (const QString& copy : qAsConst(copies))
        QDir(copy).removeRecursively();
    return 0;
}
