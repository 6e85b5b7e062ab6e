// A program whose session another sign-in of the same number replaced, against
// the local service over real HTTPS: within seconds it says why in words, in
// Persian, once; it asks the service nothing more; continuing signs it out
// (settings wiped, program restarted) and the restarted program shows the
// sign-up. The second device goes on. A picture of the notice is saved under
// the build folder.
#include "Managers/XMPP/xmppmanager.h"
#include "Managers/manager.h"
#include "Managers/quorveldesktopcore.h"
#include "servicetestclient.h"
#include "shell/messengermainwindow.h"
#include "shell/quorveldesktop.h"
#include "shell/register.h"
#include "signedinsettings.h"
#include "signupstack.h"
#include "webapi/GeneralApi/applicationcontrol.h"
#include "webapi/GeneralApi/procedurehandler.h"
#include "webapi/quorvelwebapi.h"
#include "widgets/catalogues.h"
#include "widgets/flatbutton.h"
#include "widgets/fonts.h"
#include "widgets/popupwarning.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

const QString kCode = QStringLiteral("24680");
const QString kPhone = QStringLiteral("989121110031");

// Log-out's restart and quit, counted instead of done.
class CountingControl : public ApplicationControl
{
public:
    explicit CountingControl(std::atomic<int>* restarts, std::atomic<int>* quits)
        : restarts(restarts), quits(quits)
    {
    }
    bool startDetached(const QString&, const QStringList&) override
    {
        ++*restarts;
        return true;
    }
    void quit() override { ++*quits; }

private:
    std::atomic<int>* restarts;
    std::atomic<int>* quits;
};

} // namespace

class TestSessionReplaced : public QObject
{
    Q_OBJECT

    const QString folder = QStringLiteral(QUORVEL_BINARY_DIR "/screenshots");
    SignUpStack stack;

private slots:
    void initTestCase()
    {
        QVERIFY(Catalogues::install());
        QApplication::setFont(Fonts::getFont(20));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(stack.start(kCode));
    }

    void replacedSessionIsToldOnceAndSignedOut()
    {
        // The first device: signed in, its main window up and the service
        // answering it.
        ServiceTestClient client(stack.http->baseUrl());
        const ServiceTestClient::Account first = client.signUp(kPhone, kCode);
        QVERIFY(!first.token.isEmpty());
        QCOMPARE(first.username, kPhone);
        QVERIFY(storeSignedInSettings(first.username, first.token));
        QList<int> codes;
        connect(stack.http.get(), &HttpsService::requestAnswered, this,
                [&codes](const ServiceRequest&, const ServiceReply& reply) {
                    codes << reply.resultCode();
                });

        auto desktop = std::make_unique<QuorvelDesktop>();
        QTRY_VERIFY_WITH_TIMEOUT(desktop->getMainWindow(), 30000);
        MessengerMainWindow* main = desktop->getMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        QTRY_VERIFY_WITH_TIMEOUT(codes.contains(200), 30000);
        QVERIFY(!codes.contains(311));

        std::atomic<int> restarts{0};
        std::atomic<int> quits{0};
        ProcedureHandler* handler = desktop->getCore()->getWebApi()->getProcedureHandler();
        QVERIFY(QMetaObject::invokeMethod(
            handler,
            [&] { handler->setApplicationControl(new CountingControl(&restarts, &quits)); },
            Qt::BlockingQueuedConnection));
        XMPPManager* chat = desktop->getCore()->getManager()->getXmppManager();
        QSignalSpy chatRetries(chat, &XMPPManager::retryingServers);
        QSignalSpy chatRequests(chat, &XMPPManager::start);

        // The same number signs in on a second device.
        const ServiceTestClient::Account second = client.signUp(kPhone, kCode);
        QVERIFY(!second.token.isEmpty() && second.token != first.token);

        // Within seconds the first program says why, in words.
        PopUpWarning* notice = PopUpWarning::getInstance();
        QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible(), 15000);
        QCOMPARE(notice->getApplicator(), QStringLiteral("Logout"));
        const QString words = notice->messageLabel()->text();
        QCOMPARE(words, QCoreApplication::translate("MessengerMainWindow", "_UserIsDeactive"));
        QVERIFY(words.contains(QString::fromUtf8("دستگاه دیگری")));
        // And what «ادامه» erases on this computer.
        QVERIFY(words.contains(QString::fromUtf8("گفتگوهای این رایانه")));
        QVERIFY(words.contains(QStringLiteral("«Quorvel Downloads»")));
        QVERIFY(notice->continueButton()->isVisible());
        QVERIFY(!notice->noButton()->isVisible());
        QTest::qWait(400); // the fade-in
        const QImage picture = main->grab().toImage();
        QVERIFY(!picture.isNull());
        QVERIFY(picture.save(folder + QStringLiteral("/shell-session-replaced.png")));

        // Told once: no connection trouble is shown, nothing is asked again.
        QVERIFY(codes.contains(311));
        const int askedBefore = codes.size();
        const int retriesBefore = chatRetries.count();
        const int chatAskedBefore = chatRequests.count();
        QTest::qWait(2500);
        QCOMPARE(chatRetries.count(), retriesBefore);
        QCOMPARE(chatRequests.count(), chatAskedBefore);
        QVERIFY2(codes.size() <= askedBefore + 1, qPrintable(QString::number(codes.size())));
        QVERIFY(notice->isVisible());

        // Continuing signs out: the settings go and the program restarts.
        QTest::mouseClick(notice->continueButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(quits.load(), 1, 10000);
        QCOMPARE(restarts.load(), 1);
        desktop->aboutToQuit();
        desktop.reset();

        // The restarted program shows the sign-up.
        auto restarted = std::make_unique<QuorvelDesktop>();
        QTRY_VERIFY_WITH_TIMEOUT(
            restarted->getRegisterWindow() && restarted->getRegisterWindow()->isVisible(), 30000);
        QVERIFY(!restarted->getMainWindow());
        restarted->aboutToQuit();
        restarted.reset();

        // The second device goes on.
        QCOMPARE(client.call(second, "salam/").code(), 200);
        QCOMPARE(client.call(first, "salam/").code(), 311);
    }
};

QTEST_MAIN(TestSessionReplaced)
#include "tst_sessionreplaced.moc"
