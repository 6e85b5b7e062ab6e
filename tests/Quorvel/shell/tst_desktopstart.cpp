// The application controller of a signed-in person, started in this process
// with no service to reach: the window shows before the core begins to load,
// the core loads once the event loop runs, and the program's own close runs
// the quit's clean-up, which leaves the settings as written.
#include "Managers/quorveldesktopcore.h"
#include "shell/messengermainwindow.h"
#include "shell/quorveldesktop.h"
#include "signedinsettings.h"
#include "webapi/GeneralApi/settingstorage.h"
#include "widgets/catalogues.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
const QString kUser = QStringLiteral("989121110072");
} // namespace

class TestDesktopStart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(Catalogues::install());
        QVERIFY(root.isValid());
        qputenv("HOME", root.filePath(QStringLiteral("home")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", root.filePath(QStringLiteral("data")).toLocal8Bit());
        QCoreApplication::setOrganizationName(QStringLiteral("Quorvel"));
        QCoreApplication::setApplicationName(QStringLiteral("Quorvel Desktop"));
        qputenv("QUORVEL_WEB_BASE_URL", "https://127.0.0.1:1");
        qputenv("QUORVEL_FILE_HOST_URL", "https://127.0.0.1:1");
    }

    void windowFirstThenLoadingThenClose()
    {
        SettingStorage::deleteInstance();
        QVERIFY(storeSignedInSettings(kUser, QStringLiteral("token-72")));
        SettingStorage::deleteInstance();

        auto desktop = std::make_unique<QuorvelDesktop>();
        QSignalSpy loaded(desktop->getCore(), &QuorvelDesktopCore::loadingFinished);
        // The window is there at once; the core waits for the event loop.
        QVERIFY(desktop->getMainWindow());
        QVERIFY(desktop->isLoadingPending());
        QCOMPARE(loaded.count(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(loaded.count() == 1, 20000);
        QVERIFY(!desktop->isLoadingPending());
        // Word that loading began changes nothing on the screen.
        desktop->loadingStarted();
        QVERIFY(desktop->getMainWindow()->isVisible());

        desktop->closeApp();
        // A second clean-up (the application's own quit after the close)
        // is harmless.
        desktop->aboutToQuit();
        desktop.reset();
        SettingStorage::deleteInstance();
        QString user;
        QVERIFY(SettingStorage::getInstance()->getSetting(QStringLiteral("Username"), &user));
        QCOMPARE(user, kUser);
        SettingStorage::deleteInstance();
    }

    void cleanupTestCase() { Catalogues::uninstall(); }

private:
    QTemporaryDir root;
};

QTEST_MAIN(TestDesktopStart)
#include "tst_desktopstart.moc"
