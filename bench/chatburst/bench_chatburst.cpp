// Bursts of 1,000 messages from another person into the conversation the
// program shows. The program is this process: the main window with its core
// on its own thread, as the program wires them; the sender is a line-driven
// core in another process; both are signed up with the standalone local
// service and its chat server on loopback.
//
// The chat first holds 6,000 messages. Then the same burst is taken three
// times with the conversation not open (the core's own work and the chat
// list's): the whole program's processor seconds, the core thread's share
// and the load, each run (goal: at most 0.5 s for the whole program). Four
// bursts then go into the open conversation (goal: at most 0.8 s each,
// flat). Each line gives the program's processor seconds, its core
// thread's and its window thread's, the time until the window is idle again
// (the burst's last message shown and the event loop free), the resident
// memory and the load.
// Last, the floor: the window's core signs off the chat server and plain
// QXmpp, on a thread of its own in this process, takes the same bursts with
// the same account, three runs. The floor is that thread's processor
// seconds; the whole process's during the same runs is printed beside it,
// so what the rest of the process spends meanwhile shows.
//
//   bench_chatburst [stored] [open bursts] [closed runs]
//
// Under a real display: xvfb-run -a env QT_QPA_PLATFORM=xcb bench_chatburst
// With the accessibility bridge on, as under a desktop whose screen reader
// listens (an X server, a session bus and the accessibility bus):
//   tests/Quorvel/screenreader/atspisession.sh bench_chatburst
// The bench says whether the bridge was on.
#include "Managers/Contact/contact.h"
#include "Managers/XMPP/xmppmanager.h"
#include "Managers/command.h"
#include "Managers/manager.h"
#include "Managers/quorveldesktopcore.h"
#include "benchhome.h"
#include "benchload.h"
#include "chat/chatmessagecontainer.h"
#include "chat/chatmessagewidget.h"
#include "chat/chatwindow.h"
#include "chat/messageboard.h"
#include "corematches.h"
#include "model/messagepair.h"
#include "shell/messengermainwindow.h"
#include "widgets/catalogues.h"
#include "widgets/customscrollarea.h"
#include "windowpeerstack.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QThread>
#include <QTimer>
#include <QXmppClient.h>
#include <QXmppMessage.h>
#include <QXmppPresence.h>

#include <pthread.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>

using namespace corematch;

namespace {
const QString kWindowPhone = QStringLiteral("491700000071");
const QString kPeerPhone = QStringLiteral("491700000072");
const int kBurst = 1000;
const double kClosedGoal = 0.5;

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The processor seconds of one thread of this process so far.
double threadCpuSeconds(pthread_t thread)
{
    clockid_t clock;
    timespec spent{};
    if (pthread_getcpuclockid(thread, &clock) != 0 || clock_gettime(clock, &spent) != 0)
        return 0;
    return double(spent.tv_sec) + double(spent.tv_nsec) / 1e9;
}

// The core's thread, once known; the window's is the main thread.
pthread_t coreThread;
bool coreThreadKnown = false;
pthread_t windowThread;

double coreCpuSeconds()
{
    return coreThreadKnown ? threadCpuSeconds(coreThread) : 0;
}

double residentMb()
{
    QFile file(QStringLiteral("/proc/self/statm"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = file.readAll().split(' ');
    return fields.size() > 1 ? double(fields.at(1).toLongLong()) * double(sysconf(_SC_PAGESIZE)) /
                                   (1024.0 * 1024.0)
                             : 0;
}

// Runs the event loop for ms, sleeping while there is nothing to do (a
// waiting loop of its own would count as the program's work).
void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool runUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        pause(10);
    return done();
}

// How long a timer of no delay waits for the event loop, in milliseconds.
double loopDelay()
{
    QElapsedTimer timer;
    timer.start();
    bool ran = false;
    QTimer::singleShot(0, [&ran] { ran = true; });
    while (!ran)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return double(timer.nsecsElapsed()) / 1e6;
}

// Waits until the event loop has been free for 300 ms: every timer of no
// delay, one every 20 ms, ran within 3 ms.
void waitIdle()
{
    int free = 0;
    QElapsedTimer limit;
    limit.start();
    while (free < 15 && limit.elapsed() < 120000) {
        free = loopDelay() < 3 ? free + 1 : 0;
        pause(20);
    }
}

// Counts the new messages of one chat as the window's core hands them over,
// on the core's thread: a queued copy of every answer for the bench would
// double the events the program's window thread takes.
class Arrivals : public QObject
{
public:
    explicit Arrivals(const QString& chatId) : chatId(chatId) {}
    void answer(Command command, const QVariant& value)
    {
        if (command == CMD_MessagePairAdded &&
            value.userType() == qMetaTypeId<QList<MessagePair>>()) {
            for (const MessagePair& pair :
                 *static_cast<const QList<MessagePair>*>(value.constData()))
                if (pair.getMessage().getChatId() == chatId)
                    ++count;
        } else if (command == CMD_MessagePairAdded &&
                   value.userType() == qMetaTypeId<MessagePair>() &&
                   static_cast<const MessagePair*>(value.constData())->getMessage().getChatId() ==
                       chatId)
            ++count;
        else if (command == CMD_MessageAdded && value.userType() == qMetaTypeId<Message>() &&
                 static_cast<const Message*>(value.constData())->getChatId() == chatId)
            ++count;
    }
    std::atomic<int> count{0};

private:
    QString chatId;
};

struct Burst
{
    double cpu = 0;
    double coreCpu = 0;
    double windowCpu = 0;
    // The floor's: the plain client's thread.
    double floorCpu = 0;
    double idleSeconds = 0;
    double memoryMb = 0;
    QByteArray load;
};

double medianOf(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// The peer sends count messages; returns once they have all reached the
// window's core and the window is idle again.
Burst burst(WindowPeerStack* stack, Arrivals* arrivals, const QString& label, int count,
            const std::function<bool(const QString&)>& shown)
{
    const int before = arrivals->count.load();
    const double cpu = cpuSeconds();
    const double coreCpu = coreCpuSeconds();
    const double windowCpu = threadCpuSeconds(windowThread);
    QElapsedTimer timer;
    timer.start();
    QString last;
    for (int i = 0; i < count; ++i) {
        last = QStringLiteral("%1 message %2").arg(label).arg(i);
        stack->peer()->send(kCmdSendMessage, textMessage(stack->windowPhone(), last));
    }
    if (!runUntil([&] { return arrivals->count >= before + count && shown(last); }, 600000))
        std::printf("  (%s: only %d of %d arrived)\n", qPrintable(label),
                    arrivals->count.load() - before, count);
    waitIdle();
    Burst result;
    result.cpu = cpuSeconds() - cpu;
    result.coreCpu = coreCpuSeconds() - coreCpu;
    result.windowCpu = threadCpuSeconds(windowThread) - windowCpu;
    result.load = loadAverage();
    result.idleSeconds = double(timer.elapsed()) / 1000.0;
    result.memoryMb = residentMb();
    return result;
}
// The floor: plain QXmpp on its own thread of this process, signed in with
// the window's chat account, takes the peer's burst (the window's core is
// off the server).
Burst floorBurst(WindowPeerStack* stack, const std::atomic<int>* received, pthread_t floorThread,
                 int count)
{
    const int before = received->load();
    const double cpu = cpuSeconds();
    const double coreCpu = coreCpuSeconds();
    const double windowCpu = threadCpuSeconds(windowThread);
    const double floorCpu = threadCpuSeconds(floorThread);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i)
        stack->peer()->send(kCmdSendMessage,
                            textMessage(stack->windowPhone(), QStringLiteral("floor %1").arg(i)));
    if (!runUntil([&] { return received->load() >= before + count; }, 600000))
        std::printf("  (floor: only %d of %d arrived)\n", received->load() - before, count);
    waitIdle();
    Burst result;
    result.cpu = cpuSeconds() - cpu;
    result.coreCpu = coreCpuSeconds() - coreCpu;
    result.windowCpu = threadCpuSeconds(windowThread) - windowCpu;
    result.floorCpu = threadCpuSeconds(floorThread) - floorCpu;
    result.idleSeconds = double(timer.elapsed()) / 1000.0;
    result.memoryMb = residentMb();
    result.load = loadAverage();
    return result;
}
} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    usePrivateHome(home);
    drawOffscreenUnlessTold();
    QApplication app(argc, argv);
    windowThread = pthread_self();
    // The window's texts as the program shows them, from its catalogue.
    Catalogues::install();
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    printLoadAverage("start");
    // The bridge comes up once the accessibility bus answers: the bursts
    // wait for it when it was asked for.
    if (qEnvironmentVariableIntValue("QT_ACCESSIBILITY") == 1) {
        QElapsedTimer waited;
        waited.start();
        while (!QAccessible::isActive() && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    std::printf("platform %s, accessibility bridge %s\n",
                qPrintable(QGuiApplication::platformName()),
                QAccessible::isActive() ? "on" : "off");
    const int stored = argc > 1 ? QString::fromUtf8(argv[1]).toInt() : 6000;
    const int bursts = argc > 2 ? QString::fromUtf8(argv[2]).toInt() : 4;
    const int closedRuns = argc > 3 ? qMax(1, QString::fromUtf8(argv[3]).toInt()) : 3;

    WindowPeerStack stack(kWindowPhone, kPeerPhone);
    if (!stack.start() || !stack.loadAndBefriend()) {
        std::printf("the stack did not start: %s\n", qPrintable(stack.failure(QString())));
        return 1;
    }
    // The test log of every answer would grow with the bursts, and its
    // queued copies would be the window thread's work; the figures are the
    // program's own.
    stack.keepAnswers(false);
    Arrivals arrivals(kPeerPhone);
    QObject::connect(stack.core()->getManager(), &Manager::commandResponse, &arrivals,
                     &Arrivals::answer, Qt::DirectConnection);
    QMetaObject::invokeMethod(
        stack.core(), [] { coreThread = pthread_self(); }, Qt::BlockingQueuedConnection);
    coreThreadKnown = true;

    // The history, sent while another conversation is open.
    QElapsedTimer filling;
    filling.start();
    const int chunk = 500;
    for (int sent = 0; sent < stored; sent += chunk)
        burst(&stack, &arrivals, QStringLiteral("history %1").arg(sent), qMin(chunk, stored - sent),
              [](const QString&) { return true; });
    std::printf("the chat holds %d messages (%.0f s)\n", arrivals.count.load(),
                double(filling.elapsed()) / 1000.0);

    std::printf("%-34s %8s %8s %8s %8s %10s  %s\n", "", "CPU s", "core", "window", "idle s",
                "memory MB", "load average");
    auto print = [](const QString& what, const Burst& b) {
        std::printf("%-34s %8.2f %8.2f %8.2f %8.2f %10.1f  %s\n", qPrintable(what), b.cpu,
                    b.coreCpu, b.windowCpu, b.idleSeconds, b.memoryMb, b.load.constData());
    };
    QList<Burst> closedBursts;
    for (int run = 0; run < closedRuns; ++run) {
        closedBursts << burst(&stack, &arrivals, QStringLiteral("closed %1").arg(run), kBurst,
                              [](const QString&) { return true; });
        print(QStringLiteral("burst of 1,000, chat not open (%1)").arg(run + 1),
              closedBursts.last());
    }
    const Burst closed = closedBursts.first();

    Contact peer;
    peer.setNumber(kPeerPhone);
    stack.window()->startMessaging(peer);
    runUntil([&] { return stack.chatWindow() && !stack.chatWindow()->boardMessageIds().isEmpty(); },
             60000);
    waitIdle();
    std::printf("%-34s %8s %8s %8s %8s %10.1f\n", "chat open", "", "", "", "", residentMb());

    // The last message of a burst is shown once it is the board's newest
    // bubble and in view; the view stays at the newest message throughout.
    // Looked for as the screen shows it: a look through the window would
    // put the arrivals waiting for the board on it at once.
    auto shown = [&stack](const QString& text) {
        ChatWindow* window = stack.chatWindow();
        auto* board =
            window ? qobject_cast<MessageBoard*>(window->scrollArea()->widget()) : nullptr;
        const QList<ChatMessageContainer*> days =
            board ? board->containers() : QList<ChatMessageContainer*>();
        const QList<ChatMessageWidget*> bubbles =
            days.isEmpty() ? QList<ChatMessageWidget*>() : days.last()->bubbleWidgets();
        ChatMessageWidget* bubble = bubbles.isEmpty() ? nullptr : bubbles.last();
        return bubble && bubble->bodyPlainText() == text && !bubble->visibleRegion().isEmpty();
    };
    QList<Burst> open;
    for (int i = 0; i < bursts; ++i) {
        open << burst(&stack, &arrivals, QStringLiteral("burst %1").arg(i + 1), kBurst, shown);
        print(QStringLiteral("burst %1 of 1,000, chat open").arg(i + 1), open.last());
    }
    if (open.size() > 1) {
        const Burst& first = open.first();
        const Burst& last = open.last();
        std::printf("last burst against the first: %.2fx CPU (%+.2f CPU s)\n",
                    first.cpu > 0 ? last.cpu / first.cpu : 0.0, last.cpu - first.cpu);
        std::printf("memory growth after the first burst: %.1f MB per 1,000\n",
                    (last.memoryMb - first.memoryMb) / double(open.size() - 1));
        std::printf("first open burst against the closed chat: %.2fx CPU\n",
                    closed.cpu > 0 ? first.cpu / closed.cpu : 0.0);
    }
    ChatWindow* window = stack.chatWindow();
    if (window)
        std::printf("bubbles on the board: %d\n", window->boardMessageIds().size());
    std::printf("accessibility bridge during the bursts: %s\n",
                QAccessible::isActive() ? "on" : "off");
    // With QUORVEL_BENCH_SHOTS set: the window after the bursts, scrolled up
    // by 1,000 messages, and back at the newest (under the build folder's
    // screenshots).
    if (window && qEnvironmentVariableIsSet("QUORVEL_BENCH_SHOTS")) {
        stack.saveShot(QStringLiteral("burst-after-the-last.png"));
        QScrollBar* bar = window->scrollArea()->verticalScrollBar();
        for (int page = 0; page < 1000 / ChatWindow::pageSize; ++page) {
            const QString top = window->boardMessageIds().first();
            bar->setValue(std::min(1, bar->maximum()));
            bar->setValue(0);
            runUntil([&] { return window->boardMessageIds().first() != top; }, 10000);
        }
        bar->setValue(bar->maximum() / 2);
        stack.saveShot(QStringLiteral("burst-scrolled-up-1000.png"));
        runUntil(
            [&] {
                bar->setValue(bar->maximum());
                return shown(QStringLiteral("burst %1 message %2").arg(bursts).arg(kBurst - 1));
            },
            120000);
        stack.saveShot(QStringLiteral("burst-back-at-the-newest.png"));
    }

    // The floor, last: the window's core leaves the chat server for good.
    QXmppConfiguration account;
    XMPPManager* xmpp = stack.core()->getManager()->getXmppManager();
    QMetaObject::invokeMethod(
        xmpp,
        [xmpp, &account] {
            account = xmpp->getClient()->configuration();
            xmpp->forceUpdate();
        },
        Qt::BlockingQueuedConnection);
    account.setResource(QStringLiteral("floor"));
    // The local service's chat server has its own certificate; what the
    // floor measures is the stream, not the check.
    account.setIgnoreSslErrors(true);
    // The plain client lives on its own thread: what the floor counts is
    // that thread's time, not the window's or the idle core's.
    QThread floorThread;
    floorThread.setObjectName(QStringLiteral("floor"));
    floorThread.start();
    auto* plain = new QXmppClient;
    plain->setLogger(nullptr);
    plain->moveToThread(&floorThread);
    std::atomic<int> floorReceived{0};
    std::atomic<bool> floorConnected{false};
    QObject::connect(plain, &QXmppClient::messageReceived, plain, [&](const QXmppMessage& m) {
        if (!m.body().isEmpty())
            ++floorReceived;
    });
    QObject::connect(plain, &QXmppClient::connected, plain, [&] { floorConnected = true; });
    QObject::connect(plain, &QXmppClient::disconnected, plain, [&] { floorConnected = false; });
    pthread_t floorPthread{};
    QMetaObject::invokeMethod(
        plain,
        [plain, &account, &floorPthread] {
            floorPthread = pthread_self();
            plain->connectToServer(account, QXmppPresence(QXmppPresence::Available));
        },
        Qt::BlockingQueuedConnection);
    QList<Burst> floors;
    if (!runUntil([&] { return floorConnected.load(); }, 20000)) {
        std::printf("the plain client did not sign in: no floor\n");
    } else {
        waitIdle();
        for (int run = 0; run < closedRuns; ++run)
            floors << floorBurst(&stack, &floorReceived, floorPthread, kBurst);
    }

    std::printf("\nclosed burst of 1,000, the whole program against the floor (goal: whole "
                "program <= %.1f CPU s)\n",
                kClosedGoal);
    std::printf("program: the whole process, its core thread and its window thread; floor: the "
                "plain client's thread; rest: the process besides it during the floor run (the "
                "bench reading the sender's lines, the idle window and core), which the "
                "program's figure holds too\n");
    std::printf("%-6s %10s %8s %8s %10s %8s   %s\n", "run", "program", "core", "window", "floor",
                "rest", "load average (program run / floor run)");
    QList<double> programCpu, coreCpu, windowCpu, floorCpu, restCpu;
    for (int run = 0; run < closedBursts.size(); ++run) {
        const Burst& b = closedBursts.at(run);
        const Burst f = floors.value(run);
        programCpu << b.cpu;
        coreCpu << b.coreCpu;
        windowCpu << b.windowCpu;
        floorCpu << f.floorCpu;
        restCpu << f.cpu - f.floorCpu;
        std::printf("%-6d %10.2f %8.2f %8.2f %10.2f %8.2f   %s / %s%s\n", run + 1, b.cpu, b.coreCpu,
                    b.windowCpu, f.floorCpu, f.cpu - f.floorCpu, b.load.constData(),
                    f.load.constData(), b.cpu <= kClosedGoal ? "" : "  [ABOVE THE GOAL]");
    }
    const double floorMedian = medianOf(floorCpu);
    std::printf("%-6s %10.2f %8.2f %8.2f %10.2f %8.2f   program/floor %.2fx, core/floor %.2fx\n",
                "median", medianOf(programCpu), medianOf(coreCpu), medianOf(windowCpu), floorMedian,
                medianOf(restCpu), floorMedian > 0 ? medianOf(programCpu) / floorMedian : 0.0,
                floorMedian > 0 ? medianOf(coreCpu) / floorMedian : 0.0);
    QMetaObject::invokeMethod(
        plain,
        [plain] {
            plain->disconnectFromServer();
            delete plain;
        },
        Qt::BlockingQueuedConnection);
    floorThread.quit();
    floorThread.wait();
    printLoadAverage("end");
    return 0;
}
