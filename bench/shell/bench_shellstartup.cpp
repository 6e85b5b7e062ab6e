// Start-up to the first painted main window with 1,000 chats in the stores,
// beside a bare QApplication that shows one empty QMainWindow.
//
// The local service runs in this process for the whole benchmark, with its
// chat server, as it would be running for a user; the program signs in to
// both as it starts. The stores are made once, the way a user gets them: the
// program's own controller signs up, then 1,000 partners each send a
// message, stored by the core as arrived messages with the partner among the
// contacts. Each timed start is then a fresh process on that same data
// (fonts, caches and stores are per process), alternating with the bare
// start; both are measured from the moment the process is started (before
// it is loaded, from this process's clock) to the end of a paint of the shown
// window, the program's once the chats are in (the chat tab's badge counts
// all 1,000). The time until the chat list, opened right after, holds all
// 1,000 chats and is painted is printed too. Medians, their difference and ratio are printed.
// Then the same program on stores with one chat and with 5,000, alternating:
// the differences from one chat are what the other 999 and 4,999 chats cost
// the start-up, beside the start with one chat as their baseline. Last, the
// whole chat list shown (opened, every chat listed, painted) at 100 and
// 2,000 chats beside the other counts: the list's start should not grow
// with the chats.
//
//
// Idle (--idle): the program with 100 chats, its main window shown and
// active with the keyboard in the search as it opens, left alone once the
// chats are in and it has settled; the process's wake-ups (voluntary
// context switches), its involuntary ones and its processor time over the
// measured stretch, per minute; beside it, in a fresh process on the same
// display, a plain QLineEdit with the keyboard in an active window, the
// floor that every focused text field on this machine costs.
//
//   bench_shellstartup                  seed, then time the kinds of start
//   bench_shellstartup --shot FILE      seed, start once, save the window
//   bench_shellstartup --idle [SECONDS] seed, then idle wake-ups (default 60 s)
//   bench_shellstartup --list           seed, then the whole chat list alone
#include "Managers/Chat/chatmanager.h"
#include "Managers/Contact/contactmanager.h"
#include "Managers/manager.h"
#include "Managers/quorveldesktopcore.h"
#include "benchload.h"
#include "benchprogram.h"
#include "localstack.h"
#include "shell/chattab.h"
#include "shell/messengermainwindow.h"
#include "shell/quorveldesktop.h"
#include "shell/sidepanel.h"
#include "widgets/iconbuttonunreadcount.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QWindow>

#include <sys/resource.h>

#include <ctime>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {
const int kChats = 1000;
const int kManyChats = 5000;
// The whole chat list is compared at these two.
const int kFewChats = 100;
const int kSomeChats = 2000;
const int kIdleChats = 100;
const QString kCode = QStringLiteral("13579");
QString partner(int i)
{
    return QStringLiteral("98913%1").arg(i, 7, 10, QLatin1Char('0'));
}

// The local service with its chat server, in this process.
LocalStack* startService(const QString& folder)
{
    LocalStack::Options options;
    options.folder = folder;
    options.demoCode = kCode;
    options.withChat = true;
    auto* stack = new LocalStack(options, qApp);
    if (!stack->start()) {
        std::fprintf(stderr, "local service: %s\n", qPrintable(stack->errorString()));
        delete stack;
        return nullptr;
    }
    return stack;
}

// Each store is signed up with its own number.
QString ownNumber(int chats)
{
    return QStringLiteral("98912%1").arg(chats, 7, 10, QLatin1Char('0'));
}

int runSeed(int argc, char* argv[], const QString& serviceFolder, int chats)
{
    ProgramRun run(argc, argv, serviceFolder);
    if (!run.found() || !run.signUp("seed", ownNumber(chats), kCode))
        return 1;
    QuorvelDesktop& desktop = run.desktop();
    bool stored = true;
    QMetaObject::invokeMethod(
        desktop.getCore(),
        [&] {
            Manager* manager = desktop.getCore()->getManager();
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            for (int i = 0; i < chats; ++i) {
                const QString number = partner(i);
                manager->getContactManager()->addInitialContact(number, QString::fromUtf8("مخاطب"),
                                                                QString::number(i), false);
                Message message(MessageBase::MsgMajorType_SimpleChat, number, number,
                                QString::fromUtf8("سلام، پیام شماره %1").arg(i));
                message.setMinorType(MessageBase::MsgMinorType_Text);
                message.setMessageId(QStringLiteral("seed_%1").arg(i));
                message.setSendTimeInGMT(now - qint64(chats - i) * 60000);
                message.setState(MessageBase::MsgState_Delivered);
                stored = manager->getChatManager()->storeArrivedMessage(message) && stored;
            }
        },
        Qt::BlockingQueuedConnection);
    desktop.aboutToQuit();
    if (!stored)
        std::fprintf(stderr, "seed: a message was refused\n");
    return stored ? 0 : 1;
}

int runBare(int argc, char* argv[])
{
    const double entered = monotonicMs();
    QApplication app(argc, argv);
    QMainWindow window;
    window.show();
    waitUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }, 30000);
    window.repaint();
    std::printf("bare %.3f %.3f\n", entered, monotonicMs());
    return 0;
}

int runProgram(int argc, char* argv[], const QString& serviceFolder, int chatCount,
               const QString& shot)
{
    const double entered = monotonicMs();
    ProgramRun run(argc, argv, serviceFolder);
    MessengerMainWindow* window = run.found() ? run.signedInWindow("program") : nullptr;
    if (!window)
        return 1;
    QuorvelDesktop& desktop = run.desktop();
    ChatTab* chats = window->getSidePanel()->getChatTab();
    // The panel opens on the channels: the chats are in once the chat tab's
    // badge counts every one of them (each has one unread message).
    const bool listed = waitUntil(
        [&] {
            return window->windowHandle() && window->windowHandle()->isExposed() &&
                   window->getSidePanel()->getChatButton()->getUnreadCount() >= chatCount;
        },
        120000);
    if (!listed) {
        std::fprintf(stderr, "program: the chats did not come\n");
        return 1;
    }
    window->repaint();
    const double painted = monotonicMs();
    // Then the user opens the chat list, until it holds every chat and is
    // painted.
    window->getSidePanel()->buttonChatClicked();
    if (!waitUntil([&] { return chats->rowIds().size() >= chatCount; }, 120000)) {
        std::fprintf(stderr, "program: not every chat is listed\n");
        return 1;
    }
    window->repaint();
    std::printf("program %.3f %.3f %.3f\n", entered, painted, monotonicMs());
    int code = 0;
    if (!shot.isEmpty()) {
        window->resize(1280, 800);
        window->getSidePanel()->buttonChatClicked();
        QDir().mkpath(QFileInfo(shot).absolutePath());
        QCoreApplication::processEvents();
        if (chats->rowIds().size() != chatCount || !window->grab().save(shot)) {
            std::fprintf(stderr, "program: no picture\n");
            code = 1;
        }
    }
    desktop.aboutToQuit();
    return code;
}

// Context switches and processor time of this whole process so far.
struct Activity
{
    double wakeups = 0;
    double preempted = 0;
    double cpu = 0;
};

Activity activityNow()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    Activity now;
    now.wakeups = double(usage.ru_nvcsw);
    now.preempted = double(usage.ru_nivcsw);
    now.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return now;
}

// Leaves the event loop alone for seconds (it sleeps until something wakes
// it) and prints "idle <wake-ups> <involuntary> <cpu s>" per minute.
void printIdle(int seconds)
{
    const Activity before = activityNow();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    const Activity after = activityNow();
    const double perMinute = 60.0 / double(seconds);
    std::printf("idle %.1f %.1f %.4f\n", (after.wakeups - before.wakeups) * perMinute,
                (after.preempted - before.preempted) * perMinute,
                (after.cpu - before.cpu) * perMinute);
}

// The floor: a plain field with the keyboard in an active window.
int runIdleBare(int argc, char* argv[], int seconds)
{
    QApplication app(argc, argv);
    QLineEdit field;
    field.resize(300, 40);
    field.show();
    field.activateWindow();
    field.setFocus(Qt::OtherFocusReason);
    waitUntil([&] { return field.isActiveWindow() && field.hasFocus(); }, 10000);
    // The same settling as the program gets.
    QEventLoop settle;
    QTimer::singleShot(10000, &settle, &QEventLoop::quit);
    settle.exec();
    std::printf("active %d\n", field.isActiveWindow() && field.hasFocus() ? 1 : 0);
    printIdle(seconds);
    return 0;
}

// The program, its window active with the keyboard where it opens.
int runIdleProgram(int argc, char* argv[], const QString& serviceFolder, int chatCount, int seconds)
{
    ProgramRun run(argc, argv, serviceFolder);
    MessengerMainWindow* window = run.found() ? run.signedInWindow("program") : nullptr;
    if (!window)
        return 1;
    window->activateWindow();
    if (!waitUntil(
            [&] {
                return window->isActiveWindow() &&
                       window->getSidePanel()->getChatButton()->getUnreadCount() >= chatCount;
            },
            120000)) {
        std::fprintf(stderr, "program: not active with its chats\n");
        return 1;
    }
    // What start-up set going (the connection, the pictures) is over.
    QEventLoop settle;
    QTimer::singleShot(10000, &settle, &QEventLoop::quit);
    settle.exec();
    const QWidget* focused = QApplication::focusWidget();
    std::printf("active %d %s\n", window->isActiveWindow() ? 1 : 0,
                focused ? focused->metaObject()->className() : "none");
    printIdle(seconds);
    run.desktop().aboutToQuit();
    return 0;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

// Runs this program in a role as a fresh process with home at folder.
bool runChild(const QString& home, const QStringList& args, QString* output,
              double* launched = nullptr)
{
    QProcess child;
    child.setProcessEnvironment(childEnvironment(home));
    if (launched)
        *launched = monotonicMs();
    if (!runToEnd(&child, QCoreApplication::applicationFilePath(), args, 300000))
        return false;
    *output = QString::fromLatin1(child.readAllStandardOutput()).trimmed();
    return true;
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvel"));
    QCoreApplication::setApplicationName(QStringLiteral("Quorvel Desktop"));
    if (argc > 3 && std::strcmp(argv[1], "--seed") == 0)
        return runSeed(argc, argv, QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    if (argc > 1 && std::strcmp(argv[1], "--bare") == 0)
        return runBare(argc, argv);
    if (argc > 3 && std::strcmp(argv[1], "--program") == 0)
        return runProgram(argc, argv, QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]),
                          argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString());

    if (argc > 2 && std::strcmp(argv[1], "--idle-bare") == 0)
        return runIdleBare(argc, argv, std::atoi(argv[2]));
    if (argc > 4 && std::strcmp(argv[1], "--idle-program") == 0)
        return runIdleProgram(argc, argv, QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]),
                              std::atoi(argv[4]));

    QCoreApplication app(argc, argv);
    printLoadAverage("start");
    const bool idle = argc > 1 && std::strcmp(argv[1], "--idle") == 0;
    const bool listOnly = argc > 1 && std::strcmp(argv[1], "--list") == 0;
    const int idleSeconds = idle && argc > 2 ? qMax(10, std::atoi(argv[2])) : 60;
    QString shot;
    if (argc > 2 && std::strcmp(argv[1], "--shot") == 0)
        shot = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    QTemporaryDir home;
    const QString service = QDir(home.path()).filePath(QStringLiteral("service"));
    LocalStack* stack = home.isValid() ? startService(service) : nullptr;
    if (!stack)
        return 1;
    // One home per number of chats, each signed up and seeded once.
    const auto homeFor = [&](int chats) {
        return QDir(home.path()).filePath(QStringLiteral("chats%1").arg(chats));
    };
    const QList<int> counts = idle       ? QList<int>{kIdleChats}
                              : listOnly ? QList<int>{kFewChats, kSomeChats}
                              : shot.isEmpty()
                                  ? QList<int>{1, kFewChats, kChats, kSomeChats, kManyChats}
                                  : QList<int>{kChats};
    QString output;
    for (int chats : counts) {
        if (!runChild(homeFor(chats), {QStringLiteral("--seed"), service, QString::number(chats)},
                      &output)) {
            std::fprintf(stderr, "the stores of %d chats could not be made\n", chats);
            stack->stop();
            return 1;
        }
    }
    if (idle) {
        QString bareOut;
        const bool measured =
            runChild(homeFor(kIdleChats),
                     {QStringLiteral("--idle-program"), service, QString::number(kIdleChats),
                      QString::number(idleSeconds)},
                     &output) &&
            runChild(homeFor(kIdleChats),
                     {QStringLiteral("--idle-bare"), QString::number(idleSeconds)}, &bareOut);
        stack->stop();
        if (!measured) {
            std::fprintf(stderr, "an idle run failed\n");
            return 1;
        }
        std::printf("Idle with the window active and the keyboard in a text field, per minute "
                    "over %d s (wake-ups = voluntary context switches; the local service is "
                    "another process)\n",
                    idleSeconds);
        std::printf("  program (%d chats): %s\n", kIdleChats,
                    qPrintable(output.split(QLatin1Char('\n')).join(QStringLiteral(" | "))));
        std::printf("  plain QLineEdit:    %s\n",
                    qPrintable(bareOut.split(QLatin1Char('\n')).join(QStringLiteral(" | "))));
        printLoadAverage("end");
        return 0;
    }
    if (!shot.isEmpty()) {
        const bool shown = runChild(
            homeFor(kChats), {QStringLiteral("--program"), service, QString::number(kChats), shot},
            &output);
        stack->stop();
        if (!shown)
            return 1;
        std::printf("%s\n", qPrintable(shot));
        return 0;
    }
    // A fresh process of a kind: its moments since it was started, the last
    // line it printed being "<kind> entered painted [all rows]".
    struct Figures
    {
        QList<double> main, painted, allRows;
    };
    const auto start = [&](const QStringList& args, const QString& folder, Figures* into) {
        double launched = 0;
        if (!runChild(folder, args, &output, &launched))
            return false;
        const QStringList fields = output.split(QLatin1Char('\n')).last().split(QLatin1Char(' '));
        if (fields.size() >= 3) {
            into->main << fields.at(1).toDouble() - launched;
            into->painted << fields.at(2).toDouble() - launched;
        }
        if (fields.size() == 4)
            into->allRows << fields.at(3).toDouble() - launched;
        return true;
    };
    const auto program = [&](int chats) {
        return QStringList{QStringLiteral("--program"), service, QString::number(chats)};
    };
    const int runs = 7;
    Figures bare;
    QMap<int, Figures> programs;
    bool started = true;
    // The kinds take turns, so that none has the machine to itself.
    for (int i = 0; i < runs && started; ++i) {
        started = start({QStringLiteral("--bare")}, homeFor(kChats), &bare);
        for (int chats : counts)
            started = started && start(program(chats), homeFor(chats), &programs[chats]);
    }
    stack->stop();
    if (!started) {
        std::fprintf(stderr, "a start failed\n");
        return 1;
    }
    const Figures& thousand = programs[kChats];
    const Figures& one = programs[1];
    const Figures& many = programs[kManyChats];
    QTextStream out(stdout);
    if (!listOnly) {
        out << "Start-up from the process's start to the first painted window, the chat server "
               "running, median of "
            << runs << " fresh processes each (ms)\n";
        out << "  (of which until main() is entered: bare " << median(bare.main) << ", program "
            << median(thousand.main) << ")\n";
        out << "  bare QApplication + empty QMainWindow:       " << median(bare.painted) << "\n";
        out << "  program, main window with " << kChats
            << " chats in:      " << median(thousand.painted) << "\n";
        out << "  program, chat list opened, all chats listed: " << median(thousand.allRows)
            << " (ratio to bare " << median(thousand.allRows) / qMax(median(bare.painted), 0.001)
            << ")\n";
        out << "  difference: " << median(thousand.painted) - median(bare.painted)
            << " ms (goal: at most 500), ratio: "
            << median(thousand.painted) / qMax(median(bare.painted), 0.001) << "\n";
        out << "  program, main window with 1 chat in:         " << median(one.painted) << "\n";
        out << "  " << kChats
            << " chats above one: " << median(thousand.painted) - median(one.painted)
            << " ms (goal: under 100), ratio: "
            << median(thousand.painted) / qMax(median(one.painted), 0.001) << "\n";
        out << "  program, main window with " << kManyChats
            << " chats in:      " << median(many.painted) << "\n";
        out << "  " << kManyChats
            << " chats above one: " << median(many.painted) - median(one.painted)
            << " ms, ratio: " << median(many.painted) / qMax(median(one.painted), 0.001) << "\n";
        out << "  " << kManyChats
            << " chats, chat list opened, all chats listed: " << median(many.allRows) << "\n";
    } else {
        out << "  (bare QApplication + empty QMainWindow: " << median(bare.painted) << ")\n";
    }
    // The whole chat list, from the process's start to the opened list
    // holding every chat and painted, as the chats grow.
    out << "The whole chat list shown (median ms; goal: at most 300 at both " << kFewChats
        << " and " << kSomeChats << ", about the same)\n";
    for (int chats : counts) {
        out << "  " << qSetFieldWidth(5) << chats << qSetFieldWidth(0)
            << " chats: " << median(programs[chats].allRows) << " (main window "
            << median(programs[chats].painted) << ")\n";
    }
    out << "  " << kSomeChats << " above " << kFewChats << ": "
        << median(programs[kSomeChats].allRows) - median(programs[kFewChats].allRows)
        << " ms, ratio: "
        << median(programs[kSomeChats].allRows) / qMax(median(programs[kFewChats].allRows), 0.001)
        << "\n";
    out.flush();
    printLoadAverage("end");
    return 0;
}
