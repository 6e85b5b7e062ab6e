// The program started in this process on a full disk (a small tmpfs) by a
// signed-in person whose settings store still has its records in its log:
// opening it writes a table, for which the disk has no room. The reserve a
// session before took gives its room: the program signs in, the main window
// tells the person in words that the disk is full, the session's stores are
// made, and after the quit, with space back, the settings read as written.
// Mounts the tmpfs itself: needs root, skipped otherwise.
#include "Managers/quorveldesktopcore.h"
#include "foundation/database.h"
#include "foundation/spacereserve.h"
#include "shell/messengermainwindow.h"
#include "shell/quorveldesktop.h"
#include "shell/storenotice.h"
#include "signedinsettings.h"
#include "smalldisk.h"
#include "webapi/GeneralApi/settingstorage.h"
#include "widgets/catalogues.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
const QString kUser = QStringLiteral("989121110071");
} // namespace

class TestFullDiskStart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(Catalogues::install());
        // The person's folders under the test's own, as the program finds
        // them from its environment.
        QVERIFY(root.isValid());
        qputenv("HOME", root.filePath(QStringLiteral("home")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", root.filePath(QStringLiteral("data")).toLocal8Bit());
        QCoreApplication::setOrganizationName(QStringLiteral("Quorvel"));
        QCoreApplication::setApplicationName(QStringLiteral("Quorvel Desktop"));
        // Nothing answers there: the session stays on its own stores.
        qputenv("QUORVEL_WEB_BASE_URL", "https://127.0.0.1:1");
        qputenv("QUORVEL_FILE_HOST_URL", "https://127.0.0.1:1");
    }

    void startsOnTheReserveAndSaysTheDiskIsFull()
    {
        const QString data = SettingStorage::dataFolder();
        SmallDisk small;
        QString why;
        if (!small.mount(data, QStringLiteral("24m"), &why))
            QSKIP(qPrintable(why));
        SettingStorage::deleteInstance();
        QVERIFY(storeSignedInSettings(kUser, QStringLiteral("token-71")));
        SettingStorage::deleteInstance();
        // The reserve as an earlier session left it.
        {
            SpaceReserve earlier(data);
            QVERIFY(earlier.take());
        }
        const QString reserveFile = data + QLatin1Char('/') + SpaceReserve::kFileName;
        QVERIFY(QFileInfo::exists(reserveFile));
        const QString filler = data + QStringLiteral("/filler");
        QVERIFY(SmallDisk::fill(filler));

        auto desktop = std::make_unique<QuorvelDesktop>();
        QVERIFY2(!desktop->getDataUnreadableWindow(),
                 qPrintable(QStringLiteral("the settings were not read: ") +
                            QuorvelDesktopCore::settingsReadError()));
        QTRY_VERIFY_WITH_TIMEOUT(desktop->getMainWindow(), 20000);
        MessengerMainWindow* main = desktop->getMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        // The reserve gave its room: without it nothing could open.
        QVERIFY(!QFileInfo::exists(reserveFile));

        // Told once, in words, and read out as an alert.
        StoreNotice* strip = main->getStoreNotice();
        QTRY_VERIFY_WITH_TIMEOUT(strip->isVisible(), 20000);
        const QString words = QCoreApplication::translate("StoreNotice", "_storeOpenedWithReserve");
        QVERIFY(!words.startsWith(QLatin1Char('_')));
        QCOMPARE(strip->text(), words);
        QCOMPARE(strip->accessibleName(), words);
        // The session's stores open in that room.
        QTRY_VERIFY_WITH_TIMEOUT(
            QFileInfo::exists(DataBase::pathForName(QStringLiteral("chatManagerDB")) +
                              QStringLiteral("/CURRENT")),
            20000);
        QCOMPARE(strip->text(), words);

        // Quit as the program's own Quit does; space back, the person is
        // still signed in with what was stored.
        desktop->aboutToQuit();
        desktop.reset();
        SettingStorage::deleteInstance();
        QVERIFY(QFile::remove(filler));
        QString user;
        QVERIFY(SettingStorage::getInstance()->getSetting(QStringLiteral("Username"), &user));
        QCOMPARE(user, kUser);
        QString token;
        QVERIFY(SettingStorage::getInstance()->getSetting(QStringLiteral("Token"), &token));
        QCOMPARE(token, QStringLiteral("token-71"));
        SettingStorage::deleteInstance();
    }

    void cleanupTestCase() { Catalogues::uninstall(); }

private:
    QTemporaryDir root;
};

QTEST_MAIN(TestFullDiskStart)
#include "tst_fulldiskstart.moc"
