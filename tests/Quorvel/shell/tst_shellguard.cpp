// The single-instance guard across real processes, restarts that hand it on,
// its greeting bytes, and the log file at start-up.
#include "shell/logsetup.h"
#include "shell/singleapplication.h"
#include "shell/singleapplicationprivate.h"

#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>

class TestShellGuard : public QObject
{
    Q_OBJECT

private:
    QProcess* startProbe(const QStringList& arguments = {}, const QString& logPath = QString())
    {
        auto* probe = new QProcess(this);
        probe->setProgram(QStringLiteral(GUARD_PROBE));
        probe->setArguments(arguments);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("GUARD_PROBE_LOG"));
        if (!logPath.isEmpty())
            env.insert(QStringLiteral("GUARD_PROBE_LOG"), logPath);
        env.insert(QStringLiteral("GUARD_PROBE_PARENT"),
                   QString::number(QCoreApplication::applicationPid()));
        probe->setProcessEnvironment(env);
        probe->start();
        return probe;
    }
    static bool hasLine(const QByteArray& text, const QByteArray& line)
    {
        for (const QByteArray& l : text.split('\n')) {
            if (l == line || l.startsWith(line + ' '))
                return true;
        }
        return false;
    }
    // Waits for a line that is, or begins with, the given word, or the end.
    static bool waitForLine(QProcess* probe, const QByteArray& line)
    {
        QByteArray seen;
        for (int i = 0; i < 300; ++i) {
            seen += probe->readAllStandardOutput();
            if (hasLine(seen, line))
                return true;
            if (probe->state() == QProcess::NotRunning)
                return false;
            probe->waitForReadyRead(100);
        }
        return false;
    }
    static void stopProbe(QProcess* probe)
    {
        probe->closeWriteChannel();
        if (!probe->waitForFinished(15000))
            probe->kill();
        probe->waitForFinished(5000);
    }

    // The rest of the first line that begins with the word, or empty at the
    // end of the probe or its time.
    static QByteArray lineAfter(QProcess* probe, const QByteArray& word, QByteArray* seen)
    {
        for (int i = 0; i < 300; ++i) {
            *seen += probe->readAllStandardOutput();
            for (const QByteArray& l : seen->split('\n')) {
                if (l.startsWith(word + ' ') && seen->contains(l + '\n'))
                    return l.mid(word.size() + 1);
            }
            if (probe->state() == QProcess::NotRunning)
                return QByteArray();
            probe->waitForReadyRead(100);
        }
        return QByteArray();
    }

private slots:
    // What a greeted peer sends after its greeting reaches the running
    // program with the peer's number; one that does not greet properly is
    // dropped unheard.
    void greetedPeerMessageReachesTheFirst()
    {
        QProcess* first = startProbe();
        QByteArray seen;
        const QString key = QString::fromLatin1(lineAfter(first, "key", &seen));
        QCOMPARE(key.size(), 44);

        QLocalSocket stranger;
        stranger.connectToServer(key);
        QVERIFY(stranger.waitForConnected(5000));
        stranger.write(QByteArray(44, 'A') + "Nxxxx" + "unheard");
        stranger.flush();
        QTRY_VERIFY(stranger.state() == QLocalSocket::UnconnectedState);

        QLocalSocket peer;
        peer.connectToServer(key);
        QVERIFY(peer.waitForConnected(5000));
        peer.write(SingleApplicationPrivate::greeting(key, 'N', 7) + "hello");
        peer.flush();
        QCOMPARE(lineAfter(first, "message", &seen), QByteArray("7 hello"));
        QVERIFY(!seen.contains("unheard"));
        QVERIFY(hasLine(seen, "raised"));
        peer.disconnectFromServer();
        stopProbe(first);
    }

    void secondStartExitsAndRaisesTheFirst()
    {
        QProcess* first = startProbe();
        QVERIFY(waitForLine(first, "primary"));
        QProcess* second = startProbe();
        QVERIFY(second->waitForFinished(30000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QVERIFY(!second->readAllStandardOutput().contains("primary"));
        QVERIFY(waitForLine(first, "raised"));
        stopProbe(first);
        QCOMPARE(first->exitCode(), 0);

        // A clean end releases the guard: the next start is primary.
        QProcess* third = startProbe();
        QVERIFY(waitForLine(third, "primary"));
        stopProbe(third);
    }

    void startAfterKilledPrimaryTakesOver()
    {
        QProcess* first = startProbe();
        QVERIFY(waitForLine(first, "primary"));
        first->kill(); // SIGKILL: the shared block stays behind, marked alive
        QVERIFY(first->waitForFinished(15000));

        QProcess* next = startProbe();
        QVERIFY2(waitForLine(next, "primary"), "a stale guard kept the program from starting");
        // And the new primary guards in its turn.
        QProcess* later = startProbe();
        QVERIFY(later->waitForFinished(30000));
        QCOMPARE(later->exitCode(), 0);
        QVERIFY(waitForLine(next, "raised"));
        stopProbe(next);
    }

    // The probe's shared log: its lines as (word, pid, rest).
    static QList<QByteArrayList> logLines(const QString& path)
    {
        QFile file(path);
        QList<QByteArrayList> lines;
        if (!file.open(QIODevice::ReadOnly))
            return lines;
        for (const QByteArray& raw : file.readAll().split('\n')) {
            if (raw.isEmpty())
                continue;
            // "primary <args> <pid>" or "raised <pid>": the pid is last.
            const int firstSpace = raw.indexOf(' ');
            const int lastSpace = raw.lastIndexOf(' ');
            const QByteArray rest =
                lastSpace > firstSpace ? raw.mid(firstSpace + 1, lastSpace - firstSpace - 1) : "";
            lines.append({raw.left(firstSpace), raw.mid(lastSpace + 1), rest});
        }
        return lines;
    }
    static bool processGone(qint64 pid) { return ::kill(pid_t(pid), 0) != 0; }

    void restartHandsTheGuardToTheNewProcess()
    {
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("probe.log"));
        const QStringList arguments{QStringLiteral("--alpha"), QStringLiteral("two words")};
        QProcess* first = startProbe(arguments, log);
        QVERIFY(waitForLine(first, "primary"));
        const QByteArray firstPid = QByteArray::number(first->processId());

        first->write("restart\n");
        // The first process quits once the new one has started.
        QVERIFY(first->waitForFinished(30000));
        QCOMPARE(first->exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(logLines(log).size(), 2, 30000);
        const QByteArrayList restarted = logLines(log).at(1);
        QCOMPARE(restarted.at(0), QByteArray("primary"));
        QVERIFY(restarted.at(1) != firstPid);
        // The same arguments, each once, and not the program path again.
        QCOMPARE(restarted.at(2), QByteArray("--alpha|two words"));
        const qint64 newPid = restarted.at(1).toLongLong();

        // The new process holds the guard: a later start only greets it.
        QProcess* later = startProbe();
        QVERIFY(later->waitForFinished(30000));
        QCOMPARE(later->exitCode(), 0);
        QVERIFY(!later->readAllStandardOutput().contains("primary"));
        QTRY_COMPARE_WITH_TIMEOUT(logLines(log).size(), 3, 30000);
        QCOMPARE(logLines(log).at(2), (QByteArrayList{"raised", restarted.at(1), ""}));

        ::kill(pid_t(newPid), SIGKILL);
        QTRY_VERIFY_WITH_TIMEOUT(processGone(newPid), 30000);
    }

    void restartThatCannotStartKeepsTheGuard()
    {
        QProcess* first = startProbe();
        QVERIFY(waitForLine(first, "primary"));
        first->write("restart-missing\n");
        QVERIFY(waitForLine(first, "restart-failed"));
        QCOMPARE(first->state(), QProcess::Running);
        // The guard was taken back: a later start greets this process and ends.
        QProcess* later = startProbe();
        QVERIFY(later->waitForFinished(30000));
        QCOMPARE(later->exitCode(), 0);
        QVERIFY(waitForLine(first, "raised"));
        stopProbe(first);
        QCOMPARE(first->exitCode(), 0);
    }

    void logFileOpensWithoutDataFolder()
    {
        // A first start, or the one after a log-out removed the folder.
        QTemporaryDir home;
        const QByteArray previous = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
        const QString name = LogSetup::logFileName();
        QVERIFY(name.startsWith(home.path()));
        QVERIFY(!QFileInfo::exists(QFileInfo(name).absolutePath()));
        QVERIFY(LogSetup::setupLogSinks());
        QVERIFY(QFileInfo::exists(name));
        qputenv("XDG_DATA_HOME", previous);
    }

    void checksumText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("length");
        QTest::newRow("empty") << QByteArray() << 1;
        QTest::newRow("greeting") << QByteArray(44, 'k') + "N" + QByteArray(4, '\0') << -1;
    }
    void checksumText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, length);
        const quint16 sum = qChecksum(bytes.constData(), uint(bytes.size()));
        const QByteArray text = SingleApplicationPrivate::checksumText(bytes);
        QCOMPARE(text.size(), sum < 256 ? 1 : 2);
        if (length > 0)
            QCOMPARE(text.size(), length);
        const auto digit = [](int d) { return char(d < 10 ? d + 48 : (d + 87) % 256); };
        QCOMPARE(text.back(), digit(sum % 256));
        if (sum >= 256)
            QCOMPARE(text.front(), digit(sum / 256));
    }

    void greetingLayout()
    {
        const QString key(44, QLatin1Char('A'));
        const QByteArray bytes = SingleApplicationPrivate::greeting(key, 'N', 0x01020304);
        QCOMPARE(bytes.left(44), key.toLatin1());
        QCOMPARE(bytes.at(44), 'N');
        QCOMPARE(bytes.mid(45, 4), QByteArray("\x04\x03\x02\x01", 4));
        QCOMPARE(bytes.mid(49), SingleApplicationPrivate::checksumText(bytes.left(49)));
    }

    void keyIsBase64WithoutSlashesAndNamesTheDataFolder()
    {
        const int program = SingleApplication::ProgramOptions;
        const QString key = SingleApplicationPrivate::deriveInstanceKey(program);
        QCOMPARE(key.size(), 44);
        QVERIFY(!key.contains(QLatin1Char('/')));
        // Another data folder is another guard; the program's path is not
        // part of it.
        QTemporaryDir other;
        const QByteArray previous = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", other.path().toLocal8Bit());
        const QString elsewhere = SingleApplicationPrivate::deriveInstanceKey(program);
        qputenv("XDG_DATA_HOME", previous);
        QVERIFY(key != elsewhere);
        QCOMPARE(SingleApplicationPrivate::deriveInstanceKey(program), key);
    }

    // The version, the program's path and the user's account each make
    // another key unless left out; the program's own key ignores the first
    // two, so another version or copy finds the running one.
    void keyOptions()
    {
        using S = SingleApplication;
        const QString before = QCoreApplication::applicationVersion();
        const int all = S::PerUser;
        const QString withVersion = SingleApplicationPrivate::deriveInstanceKey(all);
        const QString program = SingleApplicationPrivate::deriveInstanceKey(S::ProgramOptions);
        const QString noPath = SingleApplicationPrivate::deriveInstanceKey(all | S::IgnorePath);
        QCoreApplication::setApplicationVersion(before + QStringLiteral(".1"));
        QVERIFY(SingleApplicationPrivate::deriveInstanceKey(all) != withVersion);
        QVERIFY(SingleApplicationPrivate::deriveInstanceKey(all | S::IgnorePath) != noPath);
        QCOMPARE(SingleApplicationPrivate::deriveInstanceKey(S::ProgramOptions), program);
        QCoreApplication::setApplicationVersion(before);
        QCOMPARE(SingleApplicationPrivate::deriveInstanceKey(all), withVersion);
        // Each option is one ingredient: no two sets give the same key.
        QCoreApplication::setApplicationVersion(QStringLiteral("9.9.9"));
        QSet<QString> keys;
        for (int options : {0, 1, 8, 16, 9, 17, 24, 25})
            keys.insert(SingleApplicationPrivate::deriveInstanceKey(options));
        QCoreApplication::setApplicationVersion(before);
        QCOMPARE(keys.size(), 8);
        // NotifyOnSecondary says how instances talk, not which they are.
        QCOMPARE(
            SingleApplicationPrivate::deriveInstanceKey(S::ProgramOptions | S::NotifyOnSecondary),
            program);
    }
};

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvel"));
    QCoreApplication::setApplicationName(QStringLiteral("Quorvel Desktop"));
    TestShellGuard test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_shellguard.moc"
