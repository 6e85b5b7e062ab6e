// The sign-up window driven through its real widgets: number and code typed
// in ASCII and Persian digits, the requests it sends, the error texts, the
// page flow, and what it removes of an earlier user's data.
#include "inkbounds.h"
#include "shell/enteractivationcode.h"
#include "shell/entermobilenumber.h"
#include "shell/intro.h"
#include "shell/localdatawiper.h"
#include "shell/register.h"
#include "signedinsettings.h"
#include "webapi/GeneralApi/procedurehandler.h"
#include "widgets/checkbox.h"
#include "widgets/flatbutton.h"
#include "widgets/label.h"
#include "widgets/phonenumber.h"

#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

namespace {

void typeText(QWidget* target, const QString& text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::KeyAction::Click, target, Qt::Key_unknown, c, Qt::NoModifier);
}

FlatButton* buttonNamed(QWidget* page, const QString& text)
{
    for (FlatButton* button : page->findChildren<FlatButton*>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

QLabel* errorLabel(QWidget* page)
{
    return page->findChild<QLabel*>(QStringLiteral("ErrorMess"));
}

} // namespace

class TestRegistration : public QObject
{
    Q_OBJECT

private:
    // A window on its mobile number page with the terms accepted.
    Register* openOnNumberPage()
    {
        auto* window = new Register;
        window->show();
        QTest::mouseClick(buttonNamed(window->introPage(), QStringLiteral("_IntroButton")),
                          Qt::LeftButton);
        EnterMobileNumber* page = window->mobileNumberPage();
        if (!page->isVisible())
            return window;
        QTest::mouseClick(page->findChild<CheckBox*>()->findChild<Label*>(), Qt::LeftButton);
        return window;
    }

private slots:
    void normalizePhoneNumber_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        QTest::newRow("leading zero") << "09123456789"
                                      << "989123456789";
        QTest::newRow("no leading zero keeps its first digit") << "9123456789"
                                                               << "989123456789";
        QTest::newRow("Persian digits") << QString::fromUtf8("۰۹۱۲۳۴۵۶۷۸۹") << "989123456789";
        QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("٩١٢٣٤٥٦٧٨٩") << "989123456789";
        QTest::newRow("mixed scripts") << QString::fromUtf8("09۱2٣456789") << "989123456789";
        QTest::newRow("country code with plus") << "+98 912 345 6789"
                                                << "989123456789";
        QTest::newRow("country code without plus") << "989123456789"
                                                   << "989123456789";
        QTest::newRow("country code with two zeros") << "0098-912-345-6789"
                                                     << "989123456789";
        QTest::newRow("Persian digits with plus and spaces")
            << QString::fromUtf8("+۹۸ ۹۱۲ ۳۴۵ ۶۷۸۹") << "989123456789";
        QTest::newRow("too short") << "0912345678"
                                   << "";
        QTest::newRow("a letter") << "0912345678a"
                                  << "";
        QTest::newRow("another country") << "+49 1701234567"
                                         << "";
    }
    void normalizePhoneNumber()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        QCOMPARE(PhoneNumber::normalized(typed), sent);
    }

    void numberRange_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("valid");
        QTest::newRow("ten digits") << "9123456789" << true;
        QTest::newRow("with zero") << "09123456789" << true;
        QTest::newRow("Persian") << QString::fromUtf8("۰۹۱۲۳۴۵۶۷۸۹") << true;
        QTest::newRow("lowest refused") << "9000000000" << false;
        QTest::newRow("highest refused") << "9999999999" << false;
        QTest::newRow("lowest accepted") << "9000000001" << true;
        QTest::newRow("highest accepted") << "9999999998" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("too short") << "912345678" << false;
    }
    void numberRange()
    {
        QFETCH(QString, typed);
        QFETCH(bool, valid);
        QCOMPARE(EnterMobileNumber::isValidNumber(typed), valid);
    }

    // The number field takes a number as people write it (other digits,
    // the country code with or without its plus, spaces and dashes), and
    // the code page heads with it, the plus on its left.
    void typedNumberIsSentNormalised_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("heading");
        QTest::newRow("ASCII") << "09123456789"
                               << "09123456789"
                               << "09123456789";
        QTest::newRow("Persian") << QString::fromUtf8("۰۹۱۲۳۴۵۶۷۸۹") << "09123456789"
                                 << "09123456789";
        QTest::newRow("country code") << "989123456789"
                                      << "989123456789"
                                      << "989123456789";
        QTest::newRow("country code with plus and spaces")
            << "+98 912 345 6789"
            << "+98 912 345 6789" << QString::fromUtf8("\u202A+989123456789\u202C");
        QTest::newRow("Persian with dashes")
            << QString::fromUtf8("۰۹۱۲-۳۴۵-۶۷۸۹") << "0912-345-6789"
            << "09123456789";
    }
    void typedNumberIsSentNormalised()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, heading);
        QScopedPointer<Register> window(openOnNumberPage());
        EnterMobileNumber* page = window->mobileNumberPage();
        QVERIFY(page->isVisible());
        QSignalSpy requests(window.data(), &Register::startRegistration);
        auto* field = page->findChild<QLineEdit*>(QStringLiteral("MobileNumberInput"));
        typeText(field, typed + QStringLiteral("x"));
        // Letters are refused; the digits are shown as the interface writes
        // them, Latin in this one.
        QCOMPARE(field->text(), shown);
        QTest::mouseClick(buttonNamed(page, QStringLiteral("into_nextbutton")), Qt::LeftButton);
        QCOMPARE(requests.count(), 1);
        QCOMPARE(requests.at(0).at(0).toString(), QStringLiteral("989123456789"));
        // Nothing says the code was sent before the service has said so,
        // and a second press meanwhile asks nothing more.
        QVERIFY(!window->activationCodePage()->isVisible());
        QVERIFY(page->isVisible());
        QTest::mouseClick(buttonNamed(page, QStringLiteral("into_nextbutton")), Qt::LeftButton);
        QCOMPARE(requests.count(), 1);
        // The number changed while the answer was on its way: the page
        // names the number the code went to.
        typeText(field, QStringLiteral("1"));
        window->apiResult(PROC_Register, 200);
        QVERIFY(window->activationCodePage()->isVisible());
        QVERIFY(!page->isVisible());
        QStringList headings;
        for (QLabel* label : window->activationCodePage()->findChildren<QLabel*>())
            headings << label->text();
        QVERIFY2(headings.contains(heading), qPrintable(headings.join('|')));
    }

    // Digits written anew in the interface's digits stay in the field's
    // undo history: a number pasted over another in other digits is taken
    // back with Ctrl+Z, and typing in other digits is undone as typing.
    void rewrittenDigitsAreUndone_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("pasted");
        QTest::newRow("Persian over Latin") << "09121111111" << QString::fromUtf8("۰۹۱۲۲۲۲۲۲۲۲");
        QTest::newRow("Arabic-Indic over Persian")
            << QString::fromUtf8("۰۹۱۲۱۱۱۱۱۱۱") << QString::fromUtf8("٠٩١٢٢٢٢٢٢٢٢");
    }
    void rewrittenDigitsAreUndone()
    {
        QFETCH(QString, typed);
        QFETCH(QString, pasted);
        QScopedPointer<Register> window(openOnNumberPage());
        auto* field =
            window->mobileNumberPage()->findChild<QLineEdit*>(QStringLiteral("MobileNumberInput"));
        QVERIFY(field->isVisible());
        typeText(field, typed);
        QCOMPARE(field->text(), QStringLiteral("09121111111"));
        QGuiApplication::clipboard()->setText(pasted);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(field->text(), QStringLiteral("09122222222"));
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(field->text(), QStringLiteral("09121111111"));
        // A digit typed in the middle: the caret stays after it, and Ctrl+Z
        // takes back that key alone.
        QTest::keyClick(field, Qt::Key_End);
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClick(field, Qt::Key_Home);
        QTest::keyClick(field, Qt::Key_Right);
        typeText(field, QString::fromUtf8("۵"));
        QCOMPARE(field->text(), QStringLiteral("05912111111"));
        QCOMPARE(field->cursorPosition(), 2);
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(field->text(), QStringLiteral("0912111111"));
    }

    void termsMustBeAccepted()
    {
        auto* window = new Register;
        QScopedPointer<Register> owner(window);
        window->show();
        QTest::mouseClick(buttonNamed(window->introPage(), QStringLiteral("_IntroButton")),
                          Qt::LeftButton);
        EnterMobileNumber* page = window->mobileNumberPage();
        QSignalSpy requests(window, &Register::startRegistration);
        typeText(page->findChild<QLineEdit*>(), QStringLiteral("09123456789"));
        FlatButton* next = buttonNamed(page, QStringLiteral("into_nextbutton"));
        QCOMPARE(next->objectName(), QStringLiteral("InvisibleNextButton"));
        QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(requests.count(), 0);
        QTest::mouseClick(page->findChild<CheckBox*>()->findChild<Label*>(), Qt::LeftButton);
        QCOMPARE(next->objectName(), QStringLiteral("NextButton"));
    }

    void invalidNumberShowsErrorAndSendsNothing()
    {
        QScopedPointer<Register> window(openOnNumberPage());
        EnterMobileNumber* page = window->mobileNumberPage();
        QSignalSpy requests(window.data(), &Register::startRegistration);
        typeText(page->findChild<QLineEdit*>(), QStringLiteral("9999999999"));
        QTest::mouseClick(buttonNamed(page, QStringLiteral("into_nextbutton")), Qt::LeftButton);
        QCOMPARE(requests.count(), 0);
        QVERIFY(errorLabel(page)->isVisible());
        QCOMPARE(errorLabel(page)->text(), QStringLiteral("_ErrorMobileNumberNotValid"));
    }

    void resultCodesShowTheirTexts_data()
    {
        QTest::addColumn<bool>("onCodePage");
        QTest::addColumn<int>("procedure");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("text");
        QTest::newRow("number refused")
            << false << int(PROC_Register) << 330 << "_ErrorMobileNumberNotValid";
        QTest::newRow("number network") << false << int(PROC_Register) << 500 << "_ErrorNetwork";
        QTest::newRow("code refused") << true << int(PROC_Activation) << 311 << "_ErrorCodeInvalid";
        QTest::newRow("code network") << true << int(PROC_Activation) << 100 << "_ErrorNetwork";
        // A failed voice-call request is told by the failure toast, not by
        // the code page's error line (tst_failuretoast).
    }
    void resultCodesShowTheirTexts()
    {
        QFETCH(bool, onCodePage);
        QFETCH(int, procedure);
        QFETCH(int, result);
        QFETCH(QString, text);
        QScopedPointer<Register> window(openOnNumberPage());
        if (onCodePage) {
            typeText(window->mobileNumberPage()->findChild<QLineEdit*>(),
                     QStringLiteral("9123456789"));
            QTest::mouseClick(
                buttonNamed(window->mobileNumberPage(), QStringLiteral("into_nextbutton")),
                Qt::LeftButton);
            window->apiResult(PROC_Register, 200);
        }
        QWidget* page = onCodePage ? static_cast<QWidget*>(window->activationCodePage())
                                   : window->mobileNumberPage();
        QVERIFY(page->isVisible());
        window->apiResult(Procedure(procedure), result);
        QVERIFY(errorLabel(page)->isVisible());
        QCOMPARE(errorLabel(page)->text(), text);
    }

    // The number page puts the caret into the empty field at once: the hint
    // must still show there, in grey, above the fields' coloured underline;
    // the code page's field has the same underline.
    void emptyFieldsShowHintAndUnderline()
    {
        QScopedPointer<Register> window(openOnNumberPage());
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.data()));
        EnterMobileNumber* page = window->mobileNumberPage();
        auto* field = page->findChild<QLineEdit*>(QStringLiteral("MobileNumberInput"));
        QTRY_VERIFY(field->hasFocus());
        QVERIFY(field->text().isEmpty());
        const QImage empty = field->grab().toImage();
        const QRect hint = InkBounds::darkerThan(empty, 230);
        QVERIFY2(hint.width() > field->width() / 4, "the hint is not drawn");
        QVERIFY(qAbs(hint.center().x() - empty.width() / 2) < 10); // centred like the text
        // Grey, not as dark as typed text: only the caret (one thin line,
        // blinking) may be that dark.
        QVERIFY(InkBounds::countDarkerThan(empty, 100) <= 2 * field->height());
        typeText(field, QStringLiteral("0912"));
        QVERIFY(InkBounds::countDarkerThan(field->grab().toImage(), 100) > 4 * field->height());

        const QColor underline(0x1e, 0x88, 0xe5);
        auto* numberFrame = page->findChild<QFrame*>(QStringLiteral("mobileNumberFrame"));
        QVERIFY(numberFrame);
        const QImage numberLine = numberFrame->grab().toImage();
        QCOMPARE(QColor(numberLine.pixel(numberLine.width() / 2, numberLine.height() - 1)),
                 underline);
        typeText(field, QStringLiteral("3456789"));
        QTest::mouseClick(buttonNamed(page, QStringLiteral("into_nextbutton")), Qt::LeftButton);
        window->apiResult(PROC_Register, 200);
        auto* codeFrame =
            window->activationCodePage()->findChild<QFrame*>(QStringLiteral("activationFrame"));
        QVERIFY(codeFrame && codeFrame->isVisible());
        const QImage codeLine = codeFrame->grab().toImage();
        QCOMPARE(QColor(codeLine.pixel(codeLine.width() / 2, codeLine.height() - 1)), underline);
    }

    // Answers come late: each goes to the request it answers. A number
    // changed while its code was on its way does not change where the code
    // went, nor where a resend goes; a resend pressed again and again asks
    // once; a resend answered after the person went back to the number page
    // does not take that page's new number to the code page.
    void answersGoToWhatWasAsked()
    {
        QScopedPointer<Register> window(openOnNumberPage());
        EnterMobileNumber* numberPage = window->mobileNumberPage();
        EnterActivationCode* codePage = window->activationCodePage();
        auto* field = numberPage->findChild<QLineEdit*>(QStringLiteral("MobileNumberInput"));
        QSignalSpy requests(window.data(), &Register::startRegistration);
        typeText(field, QStringLiteral("09123456789"));
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(requests.count(), 1);
        // Changed while waiting: the answer is the first number's.
        field->selectAll();
        typeText(field, QStringLiteral("09121111111"));
        window->apiResult(PROC_Register, 200);
        QVERIFY(codePage->isVisible());

        FlatButton* resend = buttonNamed(codePage, QStringLiteral("ResendActivationCode"));
        for (int i = 0; i < 5; ++i)
            QTest::mouseClick(resend, Qt::LeftButton);
        QCOMPARE(requests.count(), 2);
        QCOMPARE(requests.at(1).at(0).toString(), QStringLiteral("989123456789"));
        // The voice call, pressed again while asked, is asked once.
        QSignalSpy calls(window.data(), &Register::startIVRRequest);
        FlatButton* voice = buttonNamed(codePage, QStringLiteral("SendActivationCodebyIVR"));
        QTRY_VERIFY_WITH_TIMEOUT(voice->isVisible(), 15000);
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(voice, Qt::LeftButton);
        QCOMPARE(calls.count(), 1);
        window->apiResult(PROC_IVRRequest, 200);
        QTest::mouseClick(voice, Qt::LeftButton);
        QCOMPARE(calls.count(), 2);
        window->apiResult(PROC_IVRRequest, 403);

        // Back to the number page while the resend is out, and a new number
        // asked: the resend's answer leaves the number page where it is.
        // The way back is a link, untranslated here: its activation as a
        // click on it gives it.
        for (QLabel* label : codePage->findChildren<QLabel*>()) {
            if (label->text() == QLatin1String("EditMobileNumber"))
                emit label->linkActivated(QString());
        }
        QVERIFY(numberPage->isVisible());
        field->selectAll();
        typeText(field, QStringLiteral("09122222222"));
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(requests.count(), 3);
        QCOMPARE(requests.at(2).at(0).toString(), QStringLiteral("989122222222"));
        window->apiResult(PROC_Register, 200);
        QVERIFY(numberPage->isVisible());
        QVERIFY(codePage->isHidden());
        window->apiResult(PROC_Register, 200);
        QVERIFY(codePage->isVisible());
        QTest::mouseClick(resend, Qt::LeftButton);
        QCOMPARE(requests.count(), 4);
        QCOMPARE(requests.at(3).at(0).toString(), QStringLiteral("989122222222"));
    }

    void codeIsSentAsAsciiAndActivationCompletes()
    {
        QScopedPointer<Register> window(openOnNumberPage());
        typeText(window->mobileNumberPage()->findChild<QLineEdit*>(),
                 QStringLiteral("09123456789"));
        QTest::mouseClick(
            buttonNamed(window->mobileNumberPage(), QStringLiteral("into_nextbutton")),
            Qt::LeftButton);
        EnterActivationCode* page = window->activationCodePage();
        QSignalSpy activations(window.data(), &Register::startActivation);
        QSignalSpy completed(window.data(), &Register::activationCompleted);
        auto* code = page->findChild<QLineEdit*>(QStringLiteral("activationCodeLineEdit"));
        typeText(code, QString::fromUtf8("۲۴6۸٠9x"));
        QCOMPARE(code->text().size(), 6);
        QTest::mouseClick(buttonNamed(page, QStringLiteral("_submit")), Qt::LeftButton);
        QCOMPARE(activations.count(), 1);
        QCOMPARE(activations.at(0).at(0).toString(), QStringLiteral("246809"));

        window->apiResult(PROC_Register, 200); // a resend confirmed: nothing changes
        QVERIFY(page->isVisible());
        window->apiResult(PROC_Activation, 200);
        QCOMPARE(completed.count(), 1);
        QVERIFY(window->isHidden());
    }

    void wipeTouchesOnlyOwnFolders()
    {
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        const QString downloads =
            QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        const QString home = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
        QVERIFY(QDir().mkpath(data) && QDir().mkpath(downloads + "/Quorvel Downloads"));
        QFile stale(data + "/stale.db");
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
        QFile keep(downloads + "/keep.txt");
        QVERIFY(keep.open(QIODevice::WriteOnly));
        keep.close();
        QScopedPointer<Register> window(new Register);
        QVERIFY(!QFile::exists(data + "/stale.db"));
        QVERIFY(!QDir(downloads + "/Quorvel Downloads").exists());
        QVERIFY(QFile::exists(downloads + "/keep.txt"));

        QVERIFY(!LocalDataWiper::isOwnFolder(QString()));
        QVERIFY(!LocalDataWiper::isOwnFolder(QStringLiteral("relative/folder")));
        QVERIFY(!LocalDataWiper::isOwnFolder(QStringLiteral("/")));
        QVERIFY(!LocalDataWiper::isOwnFolder(home));
        QVERIFY(!LocalDataWiper::isOwnFolder(downloads));
        for (const QString& folder : LocalDataWiper::ownFolders())
            QVERIFY(folder.startsWith(home) || QDir::isAbsolutePath(folder));
    }

    // Data kept for a sign-in again (settings lost to damage) is one
    // person's: nothing is wiped, and another number is refused by the page
    // and by the core's procedure queue; his own number goes on.
    void keptDataTakesOnlyItsOwner()
    {
        const QString owner = QStringLiteral("989121230001");
        QVERIFY(storeSignedInSettings(owner, QStringLiteral("token")));
        SettingStorage* settings = SettingStorage::getInstance();
        QVERIFY(settings->removeAllSettings());
        settings->addSetting(QStringLiteral("KeepData"), QStringLiteral("true"));
        QVERIFY(settings->writeSettings());
        QVERIFY(settings->keepsData());
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QFile kept(data + "/kept.db");
        QVERIFY(kept.open(QIODevice::WriteOnly));
        kept.close();

        ProcedureHandler handler;
        QSignalSpy results(&handler, &ProcedureHandler::result);
        handler.start(PROC_Register, {{QStringLiteral("PhoneNo"), QStringLiteral("989121230002")}});
        QCOMPARE(results.count(), 1);
        QCOMPARE(results.at(0).at(1).toInt(), ProcedureHandler::DataOfAnotherNumber);

        QScopedPointer<Register> window(openOnNumberPage());
        QVERIFY(QFile::exists(data + "/kept.db"));
        EnterMobileNumber* page = window->mobileNumberPage();
        QSignalSpy requests(window.data(), &Register::startRegistration);
        auto* field = page->findChild<QLineEdit*>(QStringLiteral("MobileNumberInput"));
        typeText(field, QStringLiteral("09121230002"));
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(requests.count(), 0);
        QVERIFY(page->isVisible());
        QVERIFY(errorLabel(page)->isVisible());
        QCOMPARE(errorLabel(page)->text(), EnterMobileNumber::tr("_ErrorDataOfAnotherNumber"));
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        typeText(field, QString::fromUtf8("۰۹۱۲۱۲۳۰۰۰۱"));
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(requests.count(), 1);
        QCOMPARE(requests.at(0).at(0).toString(), owner);
        QVERIFY(settings->removeAllSettings());
    }
};

QTEST_MAIN(TestRegistration)
#include "tst_registration.moc"
