// The strip that tells which conversation (or which part of the data) cannot
// be opened, or was found damaged and repaired: shown in words, in Persian,
// once for each store, under the top bar with the panels below it, and put
// away with a click. A picture of it is saved under the build folder.
#include "Managers/Contact/contact.h"
#include "Managers/command.h"
#include "shell/contentpanel.h"
#include "shell/messengermainwindow.h"
#include "shell/sidepanel.h"
#include "shell/storenotice.h"
#include "shell/topmenu.h"
#include "widgets/addressbook.h"
#include "widgets/catalogues.h"
#include "widgets/flatbutton.h"
#include "widgets/fonts.h"
#include "widgets/phonetext.h"

#include <QApplication>
#include <QDir>
#include <QSignalSpy>
#include <QtTest>

namespace {

QVariantMap notice(const QString& kind, const QString& conversation, const QString& part,
                   const QString& reason)
{
    return QVariantMap{
        {"kind", kind}, {"conversation", conversation}, {"part", part}, {"reason", reason}};
}

QString translated(const char* key)
{
    return QCoreApplication::translate("StoreNotice", key);
}

} // namespace

class TestStoreNotice : public QObject
{
    Q_OBJECT

    const QString folder = QStringLiteral(QUORVEL_BINARY_DIR "/screenshots");

private slots:
    void initTestCase()
    {
        QVERIFY(Catalogues::install());
        QApplication::setFont(Fonts::getFont(20));
        QVERIFY(QDir().mkpath(folder));
    }

    void tellsWhichStoreOnceInWords()
    {
        MessengerMainWindow window;
        window.resize(1100, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        StoreNotice* strip = window.getStoreNotice();
        QVERIFY(!strip->isVisible());

        const QString reason = QStringLiteral("IO error: <b>lock</b> held");
        window.commandResponse(CMD_StoreTrouble, notice("cannotOpen", "989120000007",
                                                        "Data/chat/989120000007", reason));
        QVERIFY(strip->isVisible());
        // Someone who is no contact is named by his number, written the one way.
        const QString first = translated("_storeConversationCannotOpen")
                                  .arg(PhoneText::number(QStringLiteral("989120000007")), reason);
        QVERIFY(!translated("_storeConversationCannotOpen").startsWith('_'));
        QCOMPARE(strip->text(), first);
        // Store names and reasons are plain text, never markup.
        QCOMPARE(strip->textFormat(), Qt::PlainText);

        // Told again: nothing more. Another store: a line of its own.
        window.commandResponse(CMD_StoreTrouble, notice("cannotOpen", "989120000007",
                                                        "Data/chat/989120000007", reason));
        window.commandResponse(CMD_StoreTrouble,
                               notice("repaired", "", "chatManagerDB", "Corruption: checksum"));
        const QString second =
            translated("_storePartRepaired").arg(translated("_storePartChatList"));
        QCOMPARE(strip->text(), first + QLatin1Char('\n') + second);

        // Whole, under the top bar, the panels below it.
        QTRY_COMPARE(strip->width(), window.width());
        QCOMPARE(strip->y(), window.getTopMenu()->height());
        QVERIFY(strip->height() >= strip->heightForWidth(strip->width()));
        QCOMPARE(window.getContentPanel()->y(), strip->geometry().bottom() + 1);
        QCOMPARE(window.getSidePanel()->y(), strip->geometry().bottom() + 1);

        QApplication::processEvents();
        const QImage image = window.grab().toImage();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(folder + QStringLiteral("/shell-store-notice.png")));

        // Its close button, named, inside the strip at the end of a
        // right-to-left line, puts it away, and the panels move up again.
        FlatButton* close = strip->closeButton();
        QVERIFY(close->isVisible());
        QCOMPARE(close->accessibleName(), translated("_storeNoticeClose"));
        QVERIFY(!close->accessibleName().startsWith('_'));
        QVERIFY(strip->rect().contains(close->geometry()));
        QVERIFY(close->geometry().center().x() < strip->width() / 2);
        // The words keep clear of it.
        QVERIFY(!strip->contentsRect().intersects(close->geometry()));
        QTest::mouseClick(close, Qt::LeftButton);
        QVERIFY(!strip->isVisible());
        QCOMPARE(window.getContentPanel()->y(), window.getTopMenu()->height());

        // By keys: Tab reaches the button of a new notice, Space closes it.
        window.commandResponse(CMD_StoreTrouble,
                               notice("repaired", "", "groupsDatabase", "Corruption: checksum"));
        QVERIFY(strip->isVisible());
        window.activateWindow();
        QTRY_VERIFY(window.isActiveWindow());
        for (int step = 0; step < 60 && QApplication::focusWidget() != close; ++step)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window,
                            Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), close);
        QTest::keyClick(close, Qt::Key_Space);
        QVERIFY(!strip->isVisible());
        QVERIFY(QApplication::focusWidget() != close);

        // A click on the strip itself puts it away as well.
        window.commandResponse(CMD_StoreTrouble,
                               notice("repaired", "", "contactsDB", "Corruption: checksum"));
        QVERIFY(strip->isVisible());
        QTest::mouseClick(strip, Qt::LeftButton, Qt::NoModifier, strip->rect().center());
        QVERIFY(!strip->isVisible());
    }

    // A contact's conversation is named as its row names him.
    void namesAContactAsItsRowDoes()
    {
        Contact sara;
        sara.setNumber(QStringLiteral("989120000008"));
        sara.setNickName(QStringLiteral("Sara"));
        MessengerMainWindow window;
        AddressBook::getInstance()->addContact(sara);
        window.commandResponse(CMD_StoreTrouble,
                               notice("repaired", "989120000008", "Data/chat/989120000008", ""));
        QCOMPARE(
            window.getStoreNotice()->text(),
            translated("_storeConversationRepaired").arg(AddressBook::getInstance()->nameOf(sara)));
        QVERIFY(window.getStoreNotice()->text().contains(QStringLiteral("Sara")));
        AddressBook::getInstance()->removeContact(sara.getNumber());
    }

    // A store kept closed for lack of descriptors or room says so in words;
    // a repair once shown is not told again at the next start.
    void saysTheCauseAndWhenARepairWasShown()
    {
        MessengerMainWindow window;
        QSignalSpy commands(&window, &MessengerMainWindow::command);
        QVariantMap files = notice("cannotOpen", "", "contactsDB", "IO error: Too many open files");
        files.insert("cause", "files");
        window.commandResponse(CMD_StoreTrouble, files);
        QVERIFY(!translated("_storeCauseFiles").startsWith('_'));
        QCOMPARE(window.getStoreNotice()->text(),
                 translated("_storePartCannotOpen")
                     .arg(translated("_storePartContacts"), translated("_storeCauseFiles")));
        QVariantMap space = notice("cannotOpen", "", "groupsDatabase", "IO error: No space left");
        space.insert("cause", "space");
        window.commandResponse(CMD_StoreTrouble, space);
        QVERIFY(!translated("_storeCauseSpace").startsWith('_'));
        QVERIFY(window.getStoreNotice()->text().endsWith(
            translated("_storePartCannotOpen")
                .arg(translated("_storePartGroups"), translated("_storeCauseSpace"))));
        QVERIFY(commands.isEmpty());

        QVariantMap repaired = notice("repaired", "", "chatManagerDB", "Corruption");
        repaired.insert("path", "/data/Data/95f2");
        window.commandResponse(CMD_StoreTrouble, repaired);
        QCOMPARE(commands.count(), 1);
        QCOMPARE(commands.first().at(0).toInt(), int(CMD_StoreTroubleSeen));
        QCOMPARE(commands.first().at(1).toString(), QStringLiteral("/data/Data/95f2"));
    }
};

QTEST_MAIN(TestStoreNotice)
#include "tst_storenotice.moc"
