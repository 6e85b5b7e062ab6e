// A bubble's debugging aid: its message's JSON written to the debug log, the
// text as given (markup and all) escaped by the JSON, nothing else changed.
#include "chat/chatmessagewidget.h"
#include "signallogger.h"

#include <QJsonDocument>
#include <QtTest>

class TestBubbleDetails : public QObject
{
    Q_OBJECT

private slots:
    void detailsGoToTheDebugLog()
    {
        QStringList lines;
        auto* logger = createSignalOnlyLogger(this, true);
        connect(logger, &simpleqtlogger::SimpleQtLogger::signalLog, this,
                [&lines](const QString&, const QString&, const QString& text,
                         simpleqtlogger::LogLevel, const QString&, const QString&,
                         unsigned int) { lines << text; });
        Message message(MessageBase::MsgMajorType_SimpleChat, "982100000001", "982100000001",
                        "<b>hi</b>\\n\"quoted\"");
        message.setMessageId("m-1");
        message.setSendTimeInGMT(1700000000000);
        QWidget host;
        auto* bubble = new ChatMessageWidget(message, 1, false, Message(), &host);
        lines.clear();
        bubble->getMessageDetails();
        QStringList details;
        for (const QString& line : qAsConst(lines))
            if (line.contains(QStringLiteral("getMessageDetails")))
                details << line;
        QCOMPARE(details.size(), 1);
        const QString json = details.first().section(QStringLiteral("| "), 1);
        Message read;
        QVERIFY(read.fromJson(QJsonDocument::fromJson(json.toUtf8()).object()));
        QCOMPARE(read.getMessageId(), QStringLiteral("m-1"));
        QCOMPARE(read.getMessageBody(), bubble->getMessage().getMessageBody());
    }
};

QTEST_MAIN(TestBubbleDetails)
#include "tst_bubbledetails.moc"
