// Automatic downloads turned on in the settings screen: the open
// conversation starts the downloads the new settings allow for what it shows,
// and nothing else; a covered conversation and one never opened start
// nothing. The files come from the local service's file host over HTTPS on
// loopback, which counts every request for a file.
#include "Managers/Chat/chatrecipient.h"
#include "chat/chatwidget.h"
#include "chat/chatwindow.h"
#include "fakefilehost.h"
#include "fakewebservice.h"
#include "model/filemessage.h"
#include "model/globalconstants.h"
#include "model/message.h"
#include "model/messagereply.h"
#include "model/messagerequest.h"
#include "shell/chattab.h"
#include "shell/contentpanel.h"
#include "shell/menuitem.h"
#include "shell/messengermainwindow.h"
#include "shell/setting.h"
#include "shell/sidepanel.h"
#include "shell/slidingmenu.h"
#include "shell/topmenu.h"
#include "shellclicks.h"
#include "testcertificates.h"
#include "widgets/iconbutton.h"
#include "widgets/iconbuttonunreadcount.h"

#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QtTest>

using namespace ShellClicks;

namespace {

QByteArray png(const QColor& color)
{
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

ChatRecipient chat(const QString& number, const QString& name)
{
    Contact c;
    c.setNumber(number);
    c.setNickName(name);
    ChatRecipient r;
    r.setContact(c);
    return r;
}

// A picture or video message from the peer, its file on the host (an
// uploaded file's id, which has no dot) and not yet downloaded here, with a
// preview of its own.
Message fileMessage(FakeFileHost* host, const QString& chatId, const QString& name,
                    FileMessage::MsgFileType type, qint64 time)
{
    const QByteArray content = png(Qt::red);
    host->addFile(name, content);
    host->addFile(name + "-th", png(Qt::green));
    FileMessage file;
    file.setFileType(type);
    file.setFileId(name);
    file.setFileName(name + (type == FileMessage::MsgFileType_Video ? ".mp4" : ".png"));
    file.setFileUrl(host->fileUrl(name));
    file.setFileThumbnailUrl(host->fileUrl(name + "-th"));
    file.setFileHasThumbnail(true);
    file.setFileSize(content.size());
    file.setImageSize(QSize(40, 40));
    Message m(MessageBase::MsgMajorType_SimpleChat, chatId, chatId, " ");
    m.setMessageId(name + "-msg");
    m.setSendTimeInGMT(time);
    m.setMinorType(MessageBase::MsgMinorType_File);
    m.setFileMessage(file);
    return m;
}

QVariant page(const QString& chatId, const QList<Message>& messages)
{
    MessageRequest request;
    request.setChatId(chatId);
    MessageReply reply;
    reply.setRequest(request);
    reply.setMsgs(messages);
    return QVariant::fromValue(reply);
}

} // namespace

class TestDownloadSettings : public QObject
{
    Q_OBJECT

    FakeWebService service;
    FakeFileHost* host = nullptr;

    // Opens the settings screen from the menu, ticks the box and closes the
    // screen with its button, as a person does.
    void tick(MessengerMainWindow& window, QCheckBox* (Setting::*box)() const)
    {
        clickButton(window.getTopMenu()->getMenuButton());
        QVERIFY(window.getSlidingMenu()->isVisible());
        QTest::mousePress(menuRow(window, "Settings"), Qt::LeftButton);
        Setting* setting = window.getSetting();
        QTRY_VERIFY(setting->isVisible());
        QCheckBox* checkBox = (setting->*box)();
        QVERIFY(!checkBox->isChecked());
        clickBox(checkBox);
        QVERIFY(checkBox->isChecked());
        clickButton(setting->closeButton());
        QVERIFY(!setting->isVisible());
        QTRY_VERIFY(!window.getSlidingMenu()->isVisible());
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<FileMessage>();
        QVERIFY(!TestCertificates::trustSharedCa().isEmpty());
        QVERIFY(service.start());
        host = new FakeFileHost(&service);
        qputenv("QUORVEL_FILE_HOST_URL", service.baseUrl().toUtf8());
        GlobalConstants::setUserName("989120000001");
        GlobalConstants::setToken("token-1");
        GlobalConstants::setHashMethod("SHA256");
        GlobalConstants::setLanguage("en");
        service.setHandler("authentication/", [](const FakeRequest&) {
            return FakeReply::json({{"ResultCode", 200}, {"SessionKey", "key-1"}});
        });
    }

    void cleanupTestCase() { delete host; }

    void turningOnDownloadsWhatTheOpenConversationShows()
    {
        MainSettings settings = GlobalConstants::getMainSettings();
        settings.setAutoDownloadImages(false);
        settings.setAutoDownloadVideos(false);
        settings.setAutoDownloadFiles(false);
        GlobalConstants::setMainSettings(settings);

        MessengerMainWindow window;
        window.resize(1000, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.commandResponse(CMD_GetChatRecipients,
                               QVariant::fromValue(QList<ChatRecipient>{
                                   chat("100", "Ann"), chat("200", "Bob"), chat("300", "Cy")}));
        SidePanel* panel = window.getSidePanel();
        QTest::mouseClick(panel->getChatButton(), Qt::LeftButton);
        const auto open = [&](const QString& id) {
            QTest::mouseClick(panel->getChatTab()->row(id), Qt::LeftButton);
            ChatWindow* shown = window.getContentPanel()->currentWidget();
            return shown && shown->getChatId() == id ? shown : nullptr;
        };

        // Bob's conversation is opened first and then covered by Ann's,
        // which shows a picture and a video; Cy's is never opened.
        QPointer<ChatWindow> bob = open("200");
        QVERIFY(bob);
        window.commandResponse(CMD_GetChatMessages,
                               page("200", {fileMessage(host, "200", "bob-picture",
                                                        FileMessage::MsgFileType_Image, 100)}));
        QPointer<ChatWindow> ann = open("100");
        QVERIFY(ann);
        window.commandResponse(
            CMD_GetChatMessages,
            page("100",
                 {fileMessage(host, "100", "ann-picture", FileMessage::MsgFileType_Image, 200),
                  fileMessage(host, "100", "ann-video", FileMessage::MsgFileType_Video, 300)}));
        window.commandResponse(
            CMD_MessageAdded, QVariant::fromValue(fileMessage(
                                  host, "300", "cy-picture", FileMessage::MsgFileType_Image, 400)));
        QCOMPARE(ann->boardMessageIds(), QStringList({"ann-picture-msg", "ann-video-msg"}));
        // The previews come; the files wait for a click.
        QTRY_COMPARE_WITH_TIMEOUT(host->getCount("ann-picture-th"), 1, 10000);
        QTest::qWait(200);
        QCOMPARE(host->getCount("ann-picture"), 0);

        // Files other than pictures and videos: nothing shown is of them.
        tick(window, &Setting::fileBox);
        QVERIFY(GlobalConstants::getMainSettings().getAutoDownloadFiles());
        // Pictures: the shown picture is asked for, the video is not.
        tick(window, &Setting::photoBox);
        QVERIFY(GlobalConstants::getMainSettings().getAutoDownloadImages());
        QTRY_COMPARE_WITH_TIMEOUT(host->getCount("ann-picture"), 1, 10000);
        QTest::qWait(300);
        QCOMPARE(host->getCount("ann-video"), 0);
        QCOMPARE(host->getCount("bob-picture"), 0);
        QCOMPARE(host->getCount("cy-picture"), 0);
        // Videos: now the shown video comes, and the picture is not asked
        // for again.
        tick(window, &Setting::videoBox);
        QTRY_COMPARE_WITH_TIMEOUT(host->getCount("ann-video"), 1, 10000);
        QTest::qWait(300);
        QCOMPARE(host->getCount("ann-picture"), 1);
        QCOMPARE(host->getCount("bob-picture"), 0);
        QCOMPARE(host->getCount("cy-picture"), 0);
    }
};

QTEST_MAIN(TestDownloadSettings)
#include "tst_downloadsettings.moc"
