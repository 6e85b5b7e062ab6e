// Settings lost to damage under a signed-in person's conversations, met by
// the program's own controller: the window says the settings were lost and
// where their damaged copy is kept; «sign in again» leads to the sign-up
// pages, which refuse another number (two accounts' data would mix) and,
// with his own number typed in Persian digits, sign him in on the same data:
// every conversation is there, and new messages arrive in it.
#include "chat/chatmessagewidget.h"
#include "chat/chatwidget.h"
#include "chat/chatwindow.h"
#include "chat/customtextedit.h"
#include "chatserver.h"
#include "corematches.h"
#include "shell/chattab.h"
#include "shell/dataunreadable.h"
#include "shell/enteractivationcode.h"
#include "shell/entermobilenumber.h"
#include "shell/intro.h"
#include "shell/messengermainwindow.h"
#include "shell/quorveldesktop.h"
#include "shell/register.h"
#include "shell/sidepanel.h"
#include "webapi/GeneralApi/settingstorage.h"
#include "widgets/catalogues.h"
#include "widgets/checkbox.h"
#include "widgets/flatbutton.h"
#include "widgets/iconbutton.h"
#include "widgets/iconbuttonunreadcount.h"
#include "widgets/label.h"
#include "windowpeerstack.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include <memory>
#include <qleveldb.h>

using namespace corematch;

namespace {
const QString kPhoneA = QStringLiteral("989121110051");
const QString kPhoneB = QStringLiteral("989121110052");
const QString kCode = QStringLiteral("97531");

void click(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

void saveShot(QWidget* widget, const QString& name)
{
    const QString folder = QStringLiteral(QUORVEL_BINARY_DIR "/screenshots");
    QApplication::processEvents();
    QDir().mkpath(folder);
    widget->grab().save(folder + QLatin1Char('/') + name);
}

// The texts of the open chat's bubbles.
QStringList boardTexts(ChatWindow* chat)
{
    QStringList texts;
    for (const QString& id : chat->boardMessageIds())
        texts << chat->bubble(id)->bodyPlainText();
    return texts;
}

// The store's files as a repair leaves them when it dropped the settings'
// record: the files as they were kept beside the store, the record gone.
bool loseSettingsToDamage(QString* copy)
{
    SettingStorage::deleteInstance();
    const QString path = DataBase::pathForName(SettingStorage::storeName);
    *copy = path + QStringLiteral(".damaged-20261213-085500");
    if (!QDir().mkpath(*copy))
        return false;
    for (const QFileInfo& file : QDir(path).entryInfoList(QDir::Files)) {
        if (!QFile::copy(file.absoluteFilePath(), *copy + QLatin1Char('/') + file.fileName()))
            return false;
    }
    QLevelDB raw;
    raw.setFilename(path);
    if (raw.open() != QLevelDB::Ok)
        return false;
    const QByteArray key =
        QCryptographicHash::hash("settingsObject", QCryptographicHash::Sha512).toBase64();
    const bool removed = raw.del(key);
    raw.close();
    return removed;
}
} // namespace

class TestSettingsLost : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void signInAgainKeepsEveryConversation();

private:
    QString failure(const QString& what) const { return stack->failure(what); }

    std::unique_ptr<WindowPeerStack> stack;
    std::unique_ptr<QuorvelDesktop> desktop;
};

void TestSettingsLost::initTestCase()
{
    if (!ChatServer::isAvailable())
        QSKIP("prosody is not installed");
    QVERIFY(Catalogues::install());
    stack = std::make_unique<WindowPeerStack>(kPhoneA, kPhoneB);
    QVERIFY2(stack->start(), qPrintable(failure("the stack did not start")));
    QVERIFY2(stack->loadAndBefriend(), qPrintable(failure("the two users did not meet")));
}

void TestSettingsLost::cleanupTestCase()
{
    if (desktop)
        desktop->aboutToQuit();
    desktop.reset();
    stack.reset();
    Catalogues::uninstall();
}

void TestSettingsLost::signInAgainKeepsEveryConversation()
{
    // A conversation: three messages from the peer, one answer.
    CoreProcess* peer = stack->peer();
    const QStringList theirs{QStringLiteral("first of theirs"), QStringLiteral("second of theirs"),
                             QString::fromUtf8("سومی از آن‌ها")};
    for (const QString& text : theirs)
        peer->send(kCmdSendMessage, textMessage(kPhoneA, text));
    QVERIFY2(stack->openConversation(kPhoneB), qPrintable(failure("the chat did not open")));
    QTRY_VERIFY_WITH_TIMEOUT(stack->bubbleWithText(theirs.last()) != nullptr, 60000);
    const QString mine = QStringLiteral("mine, before the damage");
    click(stack->chatWindow()->input());
    WindowPeerStack::typeText(stack->chatWindow()->input(), mine);
    QTest::keyClick(stack->chatWindow()->input(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(stack->bubbleWithText(mine) != nullptr, 30000);
    QVERIFY2(peer->waitFor(pairWithBody(mine), 30000) >= 0,
             qPrintable(failure("the answer did not reach the peer")));
    const QStringList before = boardTexts(stack->chatWindow());
    QCOMPARE(before.size(), 4);

    // The program ends; a repair drops the settings' record.
    stack->stopWindow();
    QString copy;
    QVERIFY(loseSettingsToDamage(&copy));

    // The next start says what happened and where the damaged copy is.
    desktop = std::make_unique<QuorvelDesktop>();
    QVERIFY(!desktop->getRegisterWindow());
    QVERIFY(!desktop->getMainWindow());
    DataUnreadable* lost = desktop->getDataUnreadableWindow();
    QVERIFY(lost);
    QVERIFY(QTest::qWaitForWindowExposed(lost));
    QVERIFY(lost->settingsLostShown());
    QCOMPARE(lost->copyLabel()->text().remove(QChar(0x200B)), QDir::cleanPath(copy));
    QVERIFY(lost->signInAgainButton()->isVisible());
    QVERIFY(!lost->retryButton()->isVisible());
    QCOMPARE(lost->signInAgainButton()->text(), QString::fromUtf8("ورود دوباره"));
    saveShot(lost, QStringLiteral("settings-lost.png"));
    // Trying by itself changes nothing: the window stays as it is.
    QTest::qWait(2500);
    QVERIFY(lost->isVisible() && lost->settingsLostShown());

    // Sign in again: the sign-up pages, nothing removed.
    click(lost->signInAgainButton());
    QTRY_VERIFY(desktop->getRegisterWindow() != nullptr);
    Register* signIn = desktop->getRegisterWindow();
    QVERIFY(QTest::qWaitForWindowExposed(signIn));
    QVERIFY(QFileInfo::exists(DataBase::pathForName(QStringLiteral("chatManagerDB"))));
    click(signIn->introPage()->findChild<FlatButton*>(QStringLiteral("NextButton")));
    EnterMobileNumber* numberPage = signIn->mobileNumberPage();
    QTRY_VERIFY(numberPage->isVisible());
    QTest::mouseClick(numberPage->findChild<CheckBox*>()->findChild<Label*>(), Qt::LeftButton);
    auto* number = numberPage->findChild<QLineEdit*>(QStringLiteral("MobileNumberInput"));
    auto* numberError = numberPage->findChild<QLabel*>(QStringLiteral("ErrorMess"));

    // Another person's number is refused: his account would mix with this
    // data.
    click(number);
    WindowPeerStack::typeText(number, QStringLiteral("09121110059"));
    QTest::keyClick(number, Qt::Key_Return);
    QTRY_VERIFY(numberError->isVisible());
    QCOMPARE(numberError->text(), EnterMobileNumber::tr("_ErrorDataOfAnotherNumber"));
    QVERIFY(numberPage->isVisible());
    QVERIFY(signIn->activationCodePage()->isHidden());
    saveShot(signIn, QStringLiteral("settings-lost-another-number.png"));

    // His own number, in Persian digits.
    number->selectAll();
    QTest::keyClick(number, Qt::Key_Backspace);
    WindowPeerStack::typeText(number, QString::fromUtf8("۰۹۱۲۱۱۱۰۰۵۱"));
    QTest::keyClick(number, Qt::Key_Return);
    EnterActivationCode* codePage = signIn->activationCodePage();
    QTRY_VERIFY(codePage->isVisible());
    auto* code = codePage->findChild<QLineEdit*>(QStringLiteral("activationCodeLineEdit"));
    click(code);
    WindowPeerStack::typeText(code, kCode);
    QTest::keyClick(code, Qt::Key_Return);
    QTRY_VERIFY2_WITH_TIMEOUT(
        desktop->getMainWindow() != nullptr,
        qPrintable(failure(
            "not signed in; the code page says: " +
            codePage->findChild<QLabel*>(QStringLiteral("ErrorMess"))->text() +
            (numberPage->isVisible() ? " number page: " + numberError->text() : QString()))),
        60000);

    // Every conversation is there, as it was.
    ChatWidget* row = nullptr;
    MessengerMainWindow* again = desktop->getMainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(again));
    click(again->getSidePanel()->getChatButton());
    QTRY_VERIFY_WITH_TIMEOUT((row = again->getSidePanel()->getChatTab()->row(kPhoneB)) != nullptr,
                             60000);
    QTRY_VERIFY(row->isVisible());
    click(row);
    ChatWindow* chat = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((chat = row->getChatWindow()) != nullptr && chat->isVisible(), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(boardTexts(chat), before, 30000);

    // And the conversation goes on in it.
    const QString after = QStringLiteral("after the sign-in again");
    peer->send(kCmdSendMessage, textMessage(kPhoneA, after));
    QTRY_VERIFY_WITH_TIMEOUT(boardTexts(chat).contains(after), 60000);
    QCOMPARE(boardTexts(chat).mid(0, 4), before);
    saveShot(again, QStringLiteral("settings-lost-signed-in-again.png"));
}

QTEST_MAIN(TestSettingsLost)
#include "tst_settingslost.moc"
