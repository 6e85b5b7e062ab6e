// The real program started on a signed-in user's data that it cannot read at
// first: the settings store held by another holder for a while, every open
// under the data folder failing with EIO for a while, a full disk,
// a settings record that does not read back, 64 bytes of the settings
// store flipped, and a second copy of the program
// started from another path. It never signs up again and never removes the
// data or the downloads; it signs in once the settings can be read; SIGTERM
// ends it as its own Quit does. Also the "cannot read your data" window
// itself, driven with the mouse.
#include "failfs.h"
#include "shell/dataunreadable.h"
#include "signedinsettings.h"
#include "smalldisk.h"
#include "storefiles.h"
#include "widgets/catalogues.h"
#include "widgets/flatbutton.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <qleveldb.h>
#include <signal.h>

namespace {

const QString kUser = QStringLiteral("491700000081");
const QByteArray kSentinel = "a file the person kept";

// One person's folders, as the program finds them from its environment.
struct Person
{
    QString root;
    QString data() const { return root + QStringLiteral("/data/Quorvel/Quorvel Desktop"); }
    QString downloads() const { return root + QStringLiteral("/home/Downloads/Quorvel Downloads"); }
    QStringList sentinels() const
    {
        return {data() + QStringLiteral("/Files/photo.jpg"),
                downloads() + QStringLiteral("/saved.pdf")};
    }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }
};

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestDataUnreadable : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void settingsUnreadableAtStart_data();
    void settingsUnreadableAtStart();
    void secondCopyFromAnotherPathOnlyRaisesTheFirst();
    void windowShowsPlainTextAndAnswersTheMouse();
    void reasonSaidInWords_data();
    void reasonSaidInWords();
    void persianWindowsLookedAt();

private:
    // Points this process at the person's folders, as the program will be.
    void usePerson(const Person& person);
    // Signed-in settings and a file in each folder the sign-up would wipe.
    bool prepare(const Person& person);
    // Whether the settings still say the user is signed in.
    bool stillSignedIn(const Person& person);
    QProcess* startProgram(const Person& person, const QString& program = QString(),
                           const QProcessEnvironment& environment = QProcessEnvironment());
    // Whether the program signed in: the core loaded and made its stores.
    bool signedIn(const Person& person);
    bool waitSignedIn(const Person& person, int ms);
    // SIGTERM, and an end as the program's own Quit gives.
    static bool terminate(QProcess* program);

    QTemporaryDir work;
    int people = 0;
};

void TestDataUnreadable::initTestCase()
{
    QVERIFY(work.isValid());
    QVERIFY(QFileInfo::exists(QStringLiteral(QUORVEL_PROGRAM)));
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvel"));
    QCoreApplication::setApplicationName(QStringLiteral("Quorvel Desktop"));
}

void TestDataUnreadable::usePerson(const Person& person)
{
    SettingStorage::deleteInstance();
    qputenv("HOME", (person.root + QStringLiteral("/home")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (person.root + QStringLiteral("/data")).toLocal8Bit());
}

bool TestDataUnreadable::prepare(const Person& person)
{
    usePerson(person);
    const bool stored = storeSignedInSettings(kUser, QStringLiteral("token-81"));
    SettingStorage::deleteInstance();
    bool written = stored;
    for (const QString& path : person.sentinels())
        written = writeFile(path, kSentinel) && written;
    return written;
}

bool TestDataUnreadable::stillSignedIn(const Person& person)
{
    usePerson(person);
    QString user;
    const bool read = SettingStorage::getInstance()->getSetting(QStringLiteral("Username"), &user);
    SettingStorage::deleteInstance();
    return read && user == kUser;
}

QProcess* TestDataUnreadable::startProgram(const Person& person, const QString& program,
                                           const QProcessEnvironment& environment)
{
    auto* process = new QProcess(this);
    process->setProgram(program.isEmpty() ? QStringLiteral(QUORVEL_PROGRAM) : program);
    process->setProcessEnvironment(environment.isEmpty() ? person.environment() : environment);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start();
    process->waitForStarted(10000);
    return process;
}

bool TestDataUnreadable::signedIn(const Person& person)
{
    usePerson(person);
    return QFileInfo::exists(DataBase::pathForName(QStringLiteral("chatManagerDB")) +
                             QStringLiteral("/CURRENT"));
}

bool TestDataUnreadable::waitSignedIn(const Person& person, int ms)
{
    QElapsedTimer waited;
    waited.start();
    while (!signedIn(person)) {
        if (waited.elapsed() > ms)
            return false;
        QTest::qWait(100);
    }
    return true;
}

bool TestDataUnreadable::terminate(QProcess* program)
{
    ::kill(pid_t(program->processId()), SIGTERM);
    if (!program->waitForFinished(20000)) {
        program->kill();
        program->waitForFinished(5000);
        return false;
    }
    return program->exitStatus() == QProcess::NormalExit && program->exitCode() == 0;
}

void TestDataUnreadable::settingsUnreadableAtStart_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("held by another holder for 3 s") << QStringLiteral("held");
    QTest::newRow("every open failing with EIO for 3 s") << QStringLiteral("eio");
    QTest::newRow("full disk") << QStringLiteral("full");
    QTest::newRow("settings record does not read back") << QStringLiteral("damaged");
    QTest::newRow("64 flipped bytes in the settings store") << QStringLiteral("flipped");
}

void TestDataUnreadable::settingsUnreadableAtStart()
{
    QFETCH(QString, fault);
    const Person person{work.filePath(QStringLiteral("person%1").arg(++people))};
    SmallDisk small;
    if (fault == QLatin1String("full")) {
        QString why;
        if (!small.mount(person.root, QStringLiteral("8m"), &why))
            QSKIP(qPrintable(why));
    }
    QVERIFY(prepare(person));
    const QString settingsPath = DataBase::pathForName(SettingStorage::storeName);

    std::unique_ptr<QLevelDB> holder;
    const QString filler = person.root + QStringLiteral("/filler");
    if (fault == QLatin1String("held")) {
        holder.reset(new QLevelDB);
        holder->setFilename(settingsPath);
        QCOMPARE(holder->open(), QLevelDB::Ok);
    } else if (fault == QLatin1String("full")) {
        QVERIFY(SmallDisk::fill(filler));
    } else if (fault == QLatin1String("damaged")) {
        // The record's key as the store hashes it, holding what no key
        // deciphers.
        QLevelDB raw;
        raw.setFilename(settingsPath);
        QCOMPARE(raw.open(), QLevelDB::Ok);
        const QByteArray key =
            QCryptographicHash::hash("settingsObject", QCryptographicHash::Sha512).toBase64();
        QVERIFY(raw.putText(key, "bm90IGNpcGhlcmVkIGF0IGFsbA=="));
        raw.close();
    } else if (fault == QLatin1String("flipped")) {
        QVERIFY(flipBytes(settingsPath, 64));
    }
    // Settings that stay unreadable keep the window up; the others pass.
    const bool passes = fault != QLatin1String("damaged") && fault != QLatin1String("flipped");

    // The data folder's opens fail while the switch file exists.
    const QString faultSwitch = person.root + QStringLiteral("/opens-fail");
    QProcessEnvironment environment;
    if (fault == QLatin1String("eio")) {
        QVERIFY(writeFile(faultSwitch, "on"));
        environment = FailFs(person.data() + QStringLiteral("/Data"))
                          .operations(QStringLiteral("open"))
                          .error(QStringLiteral("EIO"))
                          .whileExists(faultSwitch)
                          .apply(person.environment());
    }
    QProcess* program = startProgram(person, QString(), environment);
    QTest::qWait(3000);
    QCOMPARE(program->state(), QProcess::Running);
    // Sign-up would have removed these.
    for (const QString& path : person.sentinels())
        QVERIFY2(readAll(path) == kSentinel, qPrintable(path + " was removed"));
    QVERIFY2(!signedIn(person), "signed in on settings it could not read");

    // The cause passes: the program signs in by itself.
    holder.reset();
    QFile::remove(filler);
    QFile::remove(faultSwitch);
    if (passes)
        QVERIFY2(waitSignedIn(person, 20000), "the program did not sign in once it could read");
    QVERIFY2(terminate(program), "SIGTERM did not end the program as Quit does");
    for (const QString& path : person.sentinels())
        QCOMPARE(readAll(path), kSentinel);
    if (passes)
        QVERIFY2(stillSignedIn(person), "the stored settings were changed");
    else
        QVERIFY(!signedIn(person));
}

void TestDataUnreadable::secondCopyFromAnotherPathOnlyRaisesTheFirst()
{
    const Person person{work.filePath(QStringLiteral("person%1").arg(++people))};
    QVERIFY(prepare(person));
    QProcess* first = startProgram(person);
    QVERIFY2(waitSignedIn(person, 20000), "the first copy did not sign in");

    // Another install of the program: the same file under another path.
    const QString other = work.filePath(QStringLiteral("other-install/Quorvel"));
    QVERIFY(QDir().mkpath(QFileInfo(other).absolutePath()));
    QVERIFY(QFile::copy(QStringLiteral(QUORVEL_PROGRAM), other));
    QFile::setPermissions(other, QFile::permissions(other) | QFile::ExeOwner);
    QProcess* second = startProgram(person, other);
    QVERIFY2(second->waitForFinished(20000), "the second copy ran on beside the first");
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);

    QCOMPARE(first->state(), QProcess::Running);
    for (const QString& path : person.sentinels())
        QCOMPARE(readAll(path), kSentinel);
    QVERIFY(terminate(first));
    QVERIFY(stillSignedIn(person));
}

void TestDataUnreadable::windowShowsPlainTextAndAnswersTheMouse()
{
    DataUnreadable window;
    window.setProblem(QStringLiteral("/home/someone/.local/share/Quorvel/Quorvel Desktop"),
                      QStringLiteral("<b>IO error</b>: lock held"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The reason in the interface's words, the store's own words as a detail.
    QCOMPARE(window.reasonLabel()->textFormat(), Qt::PlainText);
    QCOMPARE(window.reasonLabel()->text(), QStringLiteral("_DataReasonHeld"));
    QCOMPARE(window.detailLabel()->textFormat(), Qt::PlainText);
    QCOMPARE(window.detailLabel()->text(), QStringLiteral("<b>IO error</b>: lock held"));
    QVERIFY(window.detailLabel()->isVisible());
    // Read in the kit's body size, not in a small print.
    for (QLabel* label : {window.reasonLabel(), window.folderLabel()})
        QVERIFY2(QFontMetrics(label->font()).height() >= 18, qPrintable(label->text()));
    QVERIFY(!window.signInAgainButton()->isVisible());
    QVERIFY(window.folderLabel()
                ->text()
                .remove(QChar(0x200B))
                .endsWith(QStringLiteral("/Quorvel Desktop")));
    QSignalSpy retried(&window, &DataUnreadable::retryRequested);
    QSignalSpy quitted(&window, &DataUnreadable::quitRequested);
    QTest::mouseClick(window.retryButton(), Qt::LeftButton, Qt::NoModifier,
                      window.retryButton()->rect().center());
    QCOMPARE(retried.count(), 1);
    QCOMPARE(quitted.count(), 0);
    QTest::mouseClick(window.quitButton(), Qt::LeftButton, Qt::NoModifier,
                      window.quitButton()->rect().center());
    QCOMPARE(quitted.count(), 1);
}

void TestDataUnreadable::reasonSaidInWords_data()
{
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("words");
    QTest::newRow("lock refused") << "IO error: /home/a/Data/5f3/LOCK: Permission denied"
                                  << "_DataReasonNoPermission";
    QTest::newRow("lock held") << "IO error: lock /home/a/Data/5f3/LOCK: Resource temporarily "
                                  "unavailable"
                               << "_DataReasonHeld";
    QTest::newRow("full disk") << "IO error: /home/a/Data/5f3/000012.log: No space left on device"
                               << "_DataReasonDiskFull";
    QTest::newRow("failing disk") << "IO error: /home/a/Data/5f3/000012.ldb: Input/output error"
                                  << "_DataReasonDiskError";
    QTest::newRow("damage") << "Corruption: bad block handle"
                            << "_DataReasonDamaged";
    QTest::newRow("no descriptors") << "IO error: /home/a/Data/5f3/CURRENT: Too many open files"
                                    << "_DataReasonTooManyFiles";
    QTest::newRow("none") << ""
                          << "_DataUnreadableNoReason";
    QTest::newRow("unknown") << "something else"
                             << "_DataReasonOther";
}

void TestDataUnreadable::reasonSaidInWords()
{
    QFETCH(QString, reason);
    QFETCH(QString, words);
    DataUnreadable window;
    window.setProblem(QStringLiteral("/home/a/.local/share/Quorvel/Quorvel Desktop"), reason);
    window.show();
    QCOMPARE(window.reasonLabel()->text(), words);
    QCOMPARE(window.detailLabel()->text(), reason);
    QCOMPARE(window.detailLabel()->isVisible(), !reason.isEmpty());
}

// The window in the program's language, saved for looking at: a held store
// and settings lost to damage.
void TestDataUnreadable::persianWindowsLookedAt()
{
    QVERIFY(Catalogues::install());
    const QString folder = QStringLiteral(QUORVEL_BINARY_DIR "/screenshots");
    QVERIFY(QDir().mkpath(folder));
    DataUnreadable held;
    held.setProblem(QStringLiteral("/home/someone/.local/share/Quorvel/Quorvel Desktop"),
                    QStringLiteral("IO error: /home/someone/.local/share/Quorvel/Quorvel "
                                   "Desktop/Data/5f3/LOCK: Permission denied"));
    held.show();
    QVERIFY(QTest::qWaitForWindowExposed(&held));
    QCOMPARE(held.layoutDirection(), Qt::RightToLeft);
    QVERIFY(held.reasonLabel()->text().isRightToLeft());
    QVERIFY(held.grab().save(folder + QStringLiteral("/data-unreadable.png")));
    DataUnreadable lost;
    lost.setSettingsLost(QStringLiteral("/home/someone/.local/share/Quorvel/Quorvel Desktop"),
                         QStringLiteral("/home/someone/.local/share/Quorvel/Quorvel Desktop/Data/"
                                        "5f3a.damaged-20261213-085500"));
    lost.show();
    QVERIFY(QTest::qWaitForWindowExposed(&lost));
    QVERIFY(lost.signInAgainButton()->isVisible());
    QVERIFY(lost.grab().save(folder + QStringLiteral("/data-settings-lost.png")));
    Catalogues::uninstall();
}

QTEST_MAIN(TestDataUnreadable)
#include "tst_dataunreadable.moc"
