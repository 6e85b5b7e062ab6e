#include "failfs.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The preload library that the store-failure tests rely on: what it makes
// fail, and that it leaves the rest alone.
class TestFailFs : public QObject
{
    Q_OBJECT

private:
    // Runs a shell line under the given faults; returns its exit code and
    // standard error.
    static int run(const FailFs& faults, const QString& line, QString* err = nullptr)
    {
        QProcess shell;
        shell.setProcessEnvironment(faults.apply(QProcessEnvironment::systemEnvironment()));
        shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), line});
        if (!shell.waitForFinished(10000))
            return -1;
        if (err)
            *err = QString::fromLocal8Bit(shell.readAllStandardError());
        return shell.exitCode();
    }

private slots:
    void operationsFailOnlyAsChosen_data()
    {
        QTest::addColumn<QString>("ops");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("message");

        QTest::newRow("open of a file inside")
            << "open"
            << "EIO" << false << "cat in/a" << true << "Input/output error";
        QTest::newRow("a file outside is left alone")
            << "open"
            << "EIO" << false << "cat out/a" << false << "";
        QTest::newRow("chosen error")
            << "open"
            << "EACCES" << false << "cat in/a" << true << "Permission denied";
        QTest::newRow("read-only opens only: reading fails")
            << "open"
            << "EIO" << true << "cat in/a" << true << "Input/output error";
        QTest::newRow("read-only opens only: writing goes on")
            << "open"
            << "EIO" << true << "echo x > in/b" << false << "";
        QTest::newRow("writes fail on descriptors inside")
            << "write"
            << "ENOSPC" << false << "echo x > in/b" << true << "I/O error";
        QTest::newRow("reads fail on descriptors inside")
            << "read"
            << "EIO" << false << "cat in/a" << true << "Input/output error";
    }

    void operationsFailOnlyAsChosen()
    {
        QFETCH(QString, ops);
        QFETCH(QString, error);
        QFETCH(bool, readOnly);
        QFETCH(QString, line);
        QFETCH(bool, fails);
        QFETCH(QString, message);

        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("in")));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("out")));
        for (const char* name : {"in/a", "out/a"}) {
            QFile file(dir.filePath(QLatin1String(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("text\n");
        }
        FailFs faults(dir.filePath(QStringLiteral("in")));
        faults.operations(ops).error(error);
        if (readOnly)
            faults.readOpensOnly();
        QString err;
        const int code = run(faults, QStringLiteral("cd '%1' && %2").arg(dir.path(), line), &err);
        QCOMPARE(code != 0, fails);
        if (fails)
            QVERIFY2(err.contains(message), qPrintable(err));
    }

    void faultsEndWhenTold()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("a")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("text\n");
        file.close();
        const QString toggle = dir.filePath(QStringLiteral("fault-on"));
        QVERIFY(QFile(toggle).open(QIODevice::WriteOnly));
        const QString log = dir.filePath(QStringLiteral("failures.log"));

        // One failure at most, then the file reads again.
        FailFs once(dir.path());
        once.atMost(1).logTo(log);
        QVERIFY(run(once, QStringLiteral("cat '%1'").arg(file.fileName())) != 0);
        QFile logged(log);
        QVERIFY(logged.open(QIODevice::ReadOnly));
        QVERIFY(logged.readAll().startsWith("open " + QFile::encodeName(dir.path())));
        // The count is per process: the shell's second open of the file works.
        QString err;
        QCOMPARE(run(once, QStringLiteral("cat < '%1'; cat < '%1'").arg(file.fileName()), &err), 0);
        QCOMPARE(err.count(QStringLiteral("Input/output error")), 1);

        // Only while the switch file exists.
        FailFs switched(dir.path());
        switched.matching(QStringLiteral("/a")).whileExists(toggle);
        QVERIFY(run(switched, QStringLiteral("cat '%1'").arg(file.fileName())) != 0);
        QVERIFY(QFile::remove(toggle));
        QCOMPARE(run(switched, QStringLiteral("cat '%1'").arg(file.fileName())), 0);

        // Only during the first moments of the process.
        FailFs early(dir.path());
        early.forFirst(300);
        QVERIFY(run(early, QStringLiteral("cat '%1'").arg(file.fileName())) != 0);
        // The shell itself opens the file, half a second after it started.
        QCOMPARE(run(early, QStringLiteral("sleep 0.5; cat < '%1'").arg(file.fileName())), 0);
    }
};

QTEST_GUILESS_MAIN(TestFailFs)
#include "tst_failfs.moc"
