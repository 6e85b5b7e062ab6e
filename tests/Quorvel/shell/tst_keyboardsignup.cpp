// Sign-up by the keyboard alone, against the local service over real HTTPS,
// in the real sign-up window of the program's controller: Enter starts, Tab
// reaches every control of each page, Space ticks the terms box, Enter with
// the terms unticked says why and sends nothing, Enter submits the number,
// the code and the profile, and the main window takes over.
#include "servicetestclient.h"
#include "shell/enteractivationcode.h"
#include "shell/entermobilenumber.h"
#include "shell/intro.h"
#include "shell/messengermainwindow.h"
#include "shell/quorveldesktop.h"
#include "shell/register.h"
#include "shell/sidepanel.h"
#include "shell/userprofile.h"
#include "signupstack.h"
#include "widgets/catalogues.h"
#include "widgets/checkbox.h"
#include "widgets/flatbutton.h"
#include "widgets/searchbar.h"

#include <QAccessible>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

const QString kCode = QStringLiteral("24680");

// Keys as the keyboard gives them: to the widget with the focus.
void press(Qt::Key key)
{
    QWidget* target = QApplication::focusWidget();
    QVERIFY2(target, "nothing has the keyboard");
    QTest::keyClick(target, key);
}

void typeText(const QString& text)
{
    for (const QChar c : text) {
        QWidget* target = QApplication::focusWidget();
        QVERIFY2(target, "nothing has the keyboard");
        QTest::sendKeyEvent(QTest::KeyAction::Click, target, Qt::Key_unknown, c, Qt::NoModifier);
    }
}

// The widgets Tab visits, from the one with the focus round to it again.
QList<QWidget*> tabRound(Qt::Key key = Qt::Key_Tab)
{
    QList<QWidget*> seen;
    QWidget* start = QApplication::focusWidget();
    for (int i = 0; i < 30 && start; ++i) {
        seen << QApplication::focusWidget();
        press(key);
        if (QApplication::focusWidget() == start)
            break;
    }
    return seen;
}

void tabTo(QWidget* target)
{
    for (int i = 0; i < 30 && QApplication::focusWidget() != target; ++i)
        press(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), target);
}

// A text as the Persian program shows it.
QString shown(const char* context, const char* key)
{
    return QCoreApplication::translate(context, key);
}

FlatButton* button(QWidget* page, const QString& text)
{
    for (FlatButton* b : page->findChildren<FlatButton*>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

QLabel* linkIn(QWidget* page, const QString& text)
{
    for (QLabel* label : page->findChildren<QLabel*>()) {
        if (label->text() == text)
            return label;
    }
    return nullptr;
}

// Takes the addresses the program asks the desktop to open.
class LinkCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened << url; }
};

} // namespace

class TestKeyboardSignUp : public QObject
{
    Q_OBJECT

    SignUpStack stack;
    std::unique_ptr<QuorvelDesktop> desktop;

private slots:
    void initTestCase()
    {
        QVERIFY(stack.start(kCode));
        // In Persian, as the program starts: the terms and the way back to
        // the number are links only in the catalogue's texts.
        QVERIFY(Catalogues::install());
    }

    void signUpByKeyboardAlone()
    {
        desktop = std::make_unique<QuorvelDesktop>();
        Register* window = desktop->getRegisterWindow();
        QVERIFY(window);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));

        // The start button has the keyboard; Enter starts.
        FlatButton* start = button(window->introPage(), shown("Intro", "_IntroButton"));
        QTRY_COMPARE(QApplication::focusWidget(), start);
        press(Qt::Key_Return);
        EnterMobileNumber* numberPage = window->mobileNumberPage();
        QVERIFY(numberPage->isVisible());
        QSignalSpy registrations(window, &Register::startRegistration);

        // The number field has the keyboard, and Tab reaches every control.
        auto* number = numberPage->findChild<QLineEdit*>(QStringLiteral("MobileNumberInput"));
        auto* terms = numberPage->findChild<CheckBox*>();
        FlatButton* next = button(numberPage, shown("EnterMobileNumber", "into_nextbutton"));
        QCOMPARE(QApplication::focusWidget(), number);
        const QList<QWidget*> numberControls = tabRound();
        for (QWidget* control :
             {static_cast<QWidget*>(number), static_cast<QWidget*>(terms),
              static_cast<QWidget*>(terms->textLabel()), static_cast<QWidget*>(next)})
            QVERIFY2(numberControls.contains(control), control->metaObject()->className());
        // And nothing else: every stop of the round does something.
        QCOMPARE(numberControls.size(), 4);

        // Tab lands on the terms link itself, not on the words around it.
        tabTo(terms->textLabel());
        QVERIFY(terms->textLabel()->hasSelectedText());

        // Space on it opens the service's page of terms, which the service
        // answers with a page a browser shows.
        auto* error = numberPage->findChild<QLabel*>(QStringLiteral("ErrorMess"));
        {
            LinkCatcher browser;
            QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
            press(Qt::Key_Space);
            QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
            QCOMPARE(browser.opened, QList<QUrl>{QUrl(stack.http->baseUrl() + "terms")});
            QVERIFY(!error->isVisible());
            const ServiceTestClient::Answer page =
                ServiceTestClient(stack.http->baseUrl()).get(QStringLiteral("terms"));
            QCOMPARE(page.httpStatus, 200);
            QVERIFY(page.header("Content-Type").startsWith("text/html"));
            QVERIFY(QString::fromUtf8(page.body).contains(QStringLiteral("شرایط استفاده")));
        }
        // With nothing on the computer to open it, the page says so and
        // names the address, rather than doing nothing.
        if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
            press(Qt::Key_Space);
            QVERIFY(error->isVisible());
            QVERIFY(error->text().contains(stack.http->baseUrl() + "terms"));
            QVERIFY(!error->text().contains(QLatin1String("_ErrorOpenLink")));
            error->hide();
        }
        tabTo(number);

        // Digits as the Persian interface writes them, the hint's and the
        // typed ones alike, whichever digits the keyboard gives.
        QCOMPARE(number->placeholderText(), QStringLiteral("۰۹۱۲ ۳۴۵ ۶۷ ۸۹"));
        typeText(QStringLiteral("0912١١"));
        QCOMPARE(number->text(), QStringLiteral("۰۹۱۲۱۱"));
        QTest::keyClick(number, Qt::Key_A, Qt::ControlModifier);
        press(Qt::Key_Backspace);
        QCOMPARE(number->text(), QString());

        // Enter with the terms unticked: the page says why, nothing goes out.
        typeText(QStringLiteral("09121110031"));
        QCOMPARE(number->text(), QStringLiteral("۰۹۱۲۱۱۱۰۰۳۱"));
        press(Qt::Key_Return);
        const QString why = shown("EnterMobileNumber", "_AcceptTermsFirst");
        QVERIFY(why != QLatin1String("_AcceptTermsFirst"));
        QVERIFY(error->isVisible());
        QCOMPARE(error->text(), why);
        QVERIFY(numberPage->isVisible());
        QCOMPARE(registrations.count(), 0);
        // The button says the same.
        error->hide();
        tabTo(next);
        press(Qt::Key_Space);
        QVERIFY(error->isVisible());
        QCOMPARE(error->text(), why);
        QCOMPARE(registrations.count(), 0);

        // A screen reader reads the box as a check box, named, with its state.
        QAccessibleInterface* box = QAccessible::queryAccessibleInterface(terms);
        QVERIFY(box);
        QCOMPARE(box->role(), QAccessible::CheckBox);
        QVERIFY(!box->text(QAccessible::Name).trimmed().isEmpty());
        QVERIFY(box->state().checkable);
        QVERIFY(!box->state().checked);

        // Space ticks the box, and the reason goes; Enter on the box goes on.
        tabTo(terms);
        press(Qt::Key_Space);
        QVERIFY(terms->isChecked());
        QVERIFY(box->state().checked);
        QVERIFY(!error->isVisible());
        press(Qt::Key_Return);
        EnterActivationCode* codePage = window->activationCodePage();
        QTRY_VERIFY_WITH_TIMEOUT(codePage->isVisible(), 30000);
        QCOMPARE(registrations.count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(stack.store->keys("registrations").contains("989121110031"),
                                 30000);

        // The code field has the keyboard; Tab reaches submit, resend, the
        // voice call and the way back to the number.
        auto* code = codePage->findChild<QLineEdit*>(QStringLiteral("activationCodeLineEdit"));
        QCOMPARE(QApplication::focusWidget(), code);
        const QList<QWidget*> codeControls = tabRound();
        for (QWidget* control :
             {static_cast<QWidget*>(code),
              static_cast<QWidget*>(button(codePage, shown("EnterActivationCode", "_submit"))),
              static_cast<QWidget*>(
                  button(codePage, shown("EnterActivationCode", "ResendActivationCode"))),
              static_cast<QWidget*>(
                  button(codePage, shown("EnterActivationCode", "SendActivationCodebyIVR"))),
              static_cast<QWidget*>(
                  linkIn(codePage, shown("EnterActivationCode", "EditMobileNumber")))})
            QVERIFY2(control && codeControls.contains(control),
                     qPrintable(control ? control->objectName() : QStringLiteral("missing")));

        // The way back to the number and the terms read to a screen reader
        // as links named by their words, each with a press.
        for (QLabel* link : {linkIn(codePage, shown("EnterActivationCode", "EditMobileNumber")),
                             terms->textLabel()}) {
            QAccessibleInterface* read = QAccessible::queryAccessibleInterface(link);
            QVERIFY(read);
            QCOMPARE(read->role(), QAccessible::Link);
            QVERIFY(read->actionInterface());
            QVERIFY(read->actionInterface()->actionNames().contains(
                QAccessibleActionInterface::pressAction()));
        }
        QCOMPARE(QAccessible::queryAccessibleInterface(
                     linkIn(codePage, shown("EnterActivationCode", "EditMobileNumber")))
                     ->text(QAccessible::Name),
                 QStringLiteral("ویرایش شماره"));
        QCOMPARE(QAccessible::queryAccessibleInterface(terms->textLabel())->text(QAccessible::Name),
                 QStringLiteral("شرایط استفاده"));

        // The number the code went to, in the digits the number page showed.
        QVERIFY(linkIn(codePage, QStringLiteral("۰۹۱۲۱۱۱۰۰۳۱")));

        // The code typed, and Enter on the submit button.
        QCOMPARE(QApplication::focusWidget(), code);
        typeText(kCode);
        QCOMPARE(code->text(), QStringLiteral("۲۴۶۸۰"));
        // Written in the middle of its field, as the number on the page
        // before, not against one end of the right-to-left page.
        const QImage field = code->grab().toImage();
        int inkFrom = field.width(), inkTo = -1;
        for (int y = 0; y < field.height(); ++y) {
            for (int x = 0; x < field.width(); ++x) {
                const QRgb dot = field.pixel(x, y);
                if (qAlpha(dot) > 200 && qGray(dot) < 100) {
                    inkFrom = qMin(inkFrom, x);
                    inkTo = qMax(inkTo, x);
                }
            }
        }
        QVERIFY(inkTo >= 0);
        QVERIFY2(
            qAbs((inkFrom + inkTo) / 2 - field.width() / 2) <= field.width() / 10,
            qPrintable(
                QStringLiteral("ink %1..%2 in %3").arg(inkFrom).arg(inkTo).arg(field.width())));
        tabTo(button(codePage, shown("EnterActivationCode", "_submit")));
        press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(desktop->getMainWindow(), 30000);
        MessengerMainWindow* main = desktop->getMainWindow();
        QVERIFY(window->isHidden());
        // The main window has the keyboard, also on a display where no
        // window manager hands it on from the sign-up window.
        QTRY_VERIFY(main->isActiveWindow());

        // The profile page has the keyboard; Enter in the name saves it.
        UserProfile* profile = main->getUserProfile();
        QTRY_VERIFY_WITH_TIMEOUT(profile->isVisible(), 60000);
        QTRY_COMPARE(QApplication::focusWidget(), profile->nameField());
        profile->nameField()->clear();
        typeText(QStringLiteral("Kay"));
        press(Qt::Key_Return);
        const QString kay = stack.service->usernameOfPhone("989121110031");
        QVERIFY(!kay.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(stack.service->memberOf(kay).value("Nickname").toString(),
                                  QStringLiteral("Kay"), 30000);
        QTRY_VERIFY(!profile->isVisible());
        // Signed up, the keyboard is in the chat list's search.
        QTRY_COMPARE(QApplication::focusWidget(),
                     static_cast<QWidget*>(main->getSidePanel()->getSearchBar()->getInput()));
    }

    // The way back from the code to the number, by Space on the link and
    // by a screen reader's press, in a sign-up window of its own (no core:
    // the number goes nowhere).
    void editNumberLinkByKeysAndScreenReader()
    {
        Register window;
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_VERIFY(QApplication::focusWidget());
        press(Qt::Key_Return);
        EnterMobileNumber* numberPage = window.mobileNumberPage();
        QVERIFY(numberPage->isVisible());
        typeText(QStringLiteral("09121110032"));
        tabTo(numberPage->findChild<CheckBox*>());
        press(Qt::Key_Space);
        press(Qt::Key_Return);
        // The code page shows once the service said it sent the code.
        EnterActivationCode* codePage = window.activationCodePage();
        QVERIFY(codePage->isHidden());
        window.apiResult(PROC_Register, 200);
        QVERIFY(codePage->isVisible());
        QLabel* edit = linkIn(codePage, shown("EnterActivationCode", "EditMobileNumber"));
        QVERIFY(edit);

        // Tab goes down the page as drawn, from the code: the resend under
        // it, submit, then round to the voice call and the way back above;
        // Shift+Tab walks the same round backwards, through the link too.
        auto* code = codePage->findChild<QLineEdit*>(QStringLiteral("activationCodeLineEdit"));
        QTRY_COMPARE(QApplication::focusWidget(), code);
        QWidget* ivr = button(codePage, shown("EnterActivationCode", "SendActivationCodebyIVR"));
        QTRY_VERIFY_WITH_TIMEOUT(ivr->isVisible(), 15000);
        const QList<QWidget*> drawn{
            code, button(codePage, shown("EnterActivationCode", "ResendActivationCode")),
            button(codePage, shown("EnterActivationCode", "_submit")), ivr, edit};
        QCOMPARE(tabRound(), drawn);
        QList<QWidget*> back{code};
        for (int i = drawn.size() - 1; i > 0; --i)
            back << drawn.at(i);
        QCOMPARE(tabRound(Qt::Key_Backtab), back);

        // Enter in the empty field asks nothing of the service (each wrong
        // code spends a try) and says why.
        QSignalSpy activations(&window, &Register::startActivation);
        auto* error = codePage->findChild<QLabel*>(QStringLiteral("ErrorMess"));
        press(Qt::Key_Return);
        QCOMPARE(activations.count(), 0);
        QVERIFY(error->isVisible());
        QCOMPARE(QApplication::focusWidget(), code);
        // A wrong code refused, then the number page and a new code: the
        // page for the new code starts empty, without the old error.
        typeText(QStringLiteral("11111"));
        press(Qt::Key_Return);
        QCOMPARE(activations.count(), 1);
        window.apiResult(PROC_Activation, 311);
        QVERIFY(error->isVisible());
        tabTo(edit);
        press(Qt::Key_Space);
        QTRY_VERIFY(numberPage->isVisible());
        press(Qt::Key_Return);
        window.apiResult(PROC_Register, 200);
        QVERIFY(codePage->isVisible());
        QVERIFY(!error->isVisible());
        QVERIFY(code->text().isEmpty());
        QAccessibleInterface* link = QAccessible::queryAccessibleInterface(edit);
        link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(numberPage->isVisible());
        QVERIFY(codePage->isHidden());
    }

    void cleanupTestCase()
    {
        if (desktop)
            desktop->aboutToQuit();
        desktop.reset();
    }
};

QTEST_MAIN(TestKeyboardSignUp)
#include "tst_keyboardsignup.moc"
