// Numbers and names set into a sentence are kept in their own direction by
// marks that must draw as nothing in the shaper the program draws with: a
// group notice's pill and a label with a number are no wider than their
// words, the name and one space.
#include "chat/chatmessagewidget.h"
#include "chat/messagebody.h"
#include "chatviewfixture.h"
#include "model/messagekeys.h"
#include "shell/stylesheetloader.h"
#include "widgets/catalogues.h"
#include "widgets/counttext.h"
#include "widgets/fonts.h"
#include "widgets/groupnotice.h"
#include "widgets/interfacescale.h"
#include "widgets/phonetext.h"

#include <QApplication>
#include <QLabel>
#include <QTextDocument>
#include <QtTest>

namespace {
const QString kNumber = QStringLiteral("491700000033");

// The width a pill needs for the text, laid out as a notice in a host.
qreal pillWidth(const QString& text)
{
    QWidget host;
    loadStyleSheet(&host);
    host.resize(520, 200);
    Message control =
        textMessage("c", peer, text, at(20, 9), MessageBase::MsgMajorType_ControlMessage);
    auto* notice = new ChatMessageWidget(control, 1, false, Message(), &host);
    host.show();
    if (!QTest::qWaitForWindowExposed(&host))
        return -1;
    return notice->bodyWidget()->document()->idealWidth();
}
} // namespace

class TestChatNoticeGaps : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initInterfaceMetrics(); }
    void cleanup() { Catalogues::uninstall(); }

    void noticeHasNoGapsAroundTheName_data()
    {
        QTest::addColumn<QString>("catalogue");
        QTest::addColumn<QString>("nickname");
        QTest::addColumn<QString>("plainName");
        const QString persian = QStringLiteral(":/Lng/quorvel_persian.qm");
        const QString english = QStringLiteral(":/Lng/quorvel_english.qm");
        const QString maryam = QString::fromUtf8("مریم مریمی");
        QTest::newRow("persian, number") << persian << QString() << '+' + kNumber;
        QTest::newRow("persian, persian name") << persian << maryam << maryam;
        QTest::newRow("persian, latin name") << persian << "Cy Young"
                                             << "Cy Young";
        QTest::newRow("english, number") << english << QString() << '+' + kNumber;
        QTest::newRow("english, persian name") << english << maryam << maryam;
    }

    void noticeHasNoGapsAroundTheName()
    {
        QFETCH(QString, catalogue);
        QFETCH(QString, nickname);
        QFETCH(QString, plainName);
        QVERIFY(Catalogues::install(catalogue, catalogue.contains("persian") ? "fa" : "en"));
        // A number in the catalogue's digits, as every number is written.
        if (plainName.startsWith(QLatin1Char('+')))
            plainName = CountText::digits(plainName);
        Message join(MessageBase::MsgMajorType_ControlMessage, QStringLiteral("keeper"), peer,
                     QString());
        join.setMinorType(MessageBase::MsgMinorType_GroupJoin);
        join.addToOtherFields({{MessageKeys::ChangeUserId, kNumber}});
        const QString notice =
            GroupNotice::text(join, [&nickname](const QString&) { return nickname; });
        QVERIFY(notice.contains(plainName));
        const QString words = QCoreApplication::translate("GroupNotice", "_NoticeAdded");
        const qreal shown = pillWidth(notice);
        const qreal plain = pillWidth(words.arg(plainName));
        QVERIFY(plain > 0);
        QVERIFY2(shown <= plain + 1, qPrintable(QStringLiteral("%1 > %2").arg(shown).arg(plain)));
    }

    // The notice of a member who left names that member (the service tells
    // it and names the member in the notice), in the words for leaving.
    void leaveNoticeNamesWhoLeft()
    {
        QVERIFY(Catalogues::install());
        Message left(MessageBase::MsgMajorType_ControlMessage, QStringLiteral("keeper"), peer,
                     QStringLiteral("body"));
        left.setMinorType(MessageBase::MsgMinorType_GroupLeave);
        left.addToOtherFields({{MessageKeys::ChangeUserId, kNumber}});
        const QString notice = GroupNotice::text(left, [](const QString& id) {
            return id == kNumber ? QStringLiteral("Cy") : QStringLiteral("Keeper");
        });
        QVERIFY2(notice.contains("Cy"), qPrintable(notice));
        QVERIFY(!notice.contains("Keeper"));
        const QString words = QCoreApplication::translate("GroupNotice", "_NoticeLeft");
        QVERIFY(words.contains(QString::fromUtf8("ترک")));
        QVERIFY(notice.contains(words.section("%1", 1).trimmed()));
        const QString removed = QCoreApplication::translate("GroupNotice", "_NoticeRemoved");
        QVERIFY(!notice.contains(removed.section("%1", 1).trimmed()));
    }

    // A number on a label, in the program's own fonts, is as wide as its
    // digits and its plus.
    void numberLabelIsAsWideAsItsDigits()
    {
        for (const QFont& font : {Fonts::getInstance()->regular, Fonts::getInstance()->bold,
                                  Fonts::getInstance()->persianDigits}) {
            QLabel shown(PhoneText::number(kNumber));
            QLabel plain('+' + kNumber);
            shown.setFont(font);
            plain.setFont(font);
            QCOMPARE(shown.sizeHint().width(), plain.sizeHint().width());
        }
    }
};

int main(int argc, char** argv)
{
    // The shaper the program itself draws with.
    qputenv("QT_HARFBUZZ", "old");
    QApplication app(argc, argv);
    TestChatNoticeGaps test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_chatnoticegaps.moc"
