// A hostile peer's file messages against the program: the main window with a
// real core in this process and a line-driven core in another that sends
// whatever addresses, sizes and names it likes. The window's file host is a
// server of the test's own on loopback; a second one stands for a stranger's
// server. The stranger never hears from the program, a thumbnail that never
// ends stops at its cap with the program's memory bounded, a file longer than
// its message says stops at that size, a file larger than the disk is not
// started and says so, and a name with direction controls is saved without
// them.
#include "chat/chatmessagewidget.h"
#include "chat/chatwindow.h"
#include "chat/content/downloadwatch.h"
#include "chat/content/otherfilewidget.h"
#include "chat/content/pttwidget.h"
#include "chat/content/thumbnail.h"
#include "chatserver.h"
#include "corematches.h"
#include "fakefilehost.h"
#include "fakewebservice.h"
#include "model/globalconstants.h"
#include "model/message.h"
#include "shell/messengermainwindow.h"
#include "testcertificates.h"
#include "webapi/FileApi/localfiles.h"
#include "webapi/FileApi/staticfile.h"
#include "widgets/customscrollarea.h"
#include "widgets/progresscircle.h"
#include "windowpeerstack.h"

#include "residentmemory.h"

#include <QLabel>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QtTest>

#include <memory>

using namespace corematch;

namespace {

const QString kPhoneA = QStringLiteral("491700000051");
const QString kPhoneB = QStringLiteral("491700000052");

void click(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

} // namespace

class TestHostilePeerFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void strangersAddressIsNeverAsked_data();
    void strangersAddressIsNeverAsked();
    void endlessThumbnailStopsAtItsCap();
    void fileLongerThanItsMessageStops_data();
    void fileLongerThanItsMessageStops();
    void fileLargerThanTheDiskIsNotStarted();
    void disguisedNameIsSavedPlain();

private:
    // The peer sends a file message with these fields; its bubble on the
    // window's board, or null when it did not come.
    ChatMessageWidget* peerSendsFile(const QJsonObject& fields);
    static QString shownText(ChatMessageWidget* bubble);
    static ProgressCircle* button(ChatMessageWidget* bubble);
    static QStringList downloadsNamed(const QString& pattern);
    // The bubble scrolled into view and the window's picture saved.
    void showAndShoot(ChatMessageWidget* bubble, const QString& name);

    std::unique_ptr<WindowPeerStack> stack;
    FakeWebService own;
    FakeFileHost* ownHost = nullptr;
    FakeWebService stranger;
    FakeFileHost* strangeHost = nullptr;
    int sent = 0;
};

void TestHostilePeerFiles::initTestCase()
{
    if (!ChatServer::isAvailable())
        QSKIP("prosody is not installed");
    qRegisterMetaType<FileMessage>();
    QVERIFY(own.start());
    QVERIFY(stranger.start());
    ownHost = new FakeFileHost(&own);
    strangeHost = new FakeFileHost(&stranger);
    for (const char* name : {"peek", "peek.png", "peek.mp4", "peek.ogg"})
        strangeHost->addFile(name, QByteArray(2000, 's'));

    stack = std::make_unique<WindowPeerStack>(kPhoneA, kPhoneB);
    QVERIFY2(stack->start(), qPrintable(stack->failure("the stack did not start")));
    // The window's files come from the test's own host, whose certificate
    // this process trusts besides the service's; the stranger's certificate
    // is as good.
    qputenv("QUORVEL_FILE_HOST_URL", own.baseUrl().toUtf8());
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(QSslCertificate::fromData(TestCertificates::shared().caPem()));
    QSslConfiguration::setDefaultConfiguration(tls);
    // Shown as the person sees it, in the program's catalogue.
    QVERIFY(stack->installCatalogue());
    QVERIFY2(stack->loadAndBefriend(), qPrintable(stack->failure("the two users did not meet")));

    // Files are fetched when clicked; thumbnails come by themselves.
    MainSettings settings = GlobalConstants::getMainSettings();
    settings.setAutoDownloadImages(false);
    settings.setAutoDownloadVideos(false);
    settings.setAutoDownloadFiles(false);
    GlobalConstants::setMainSettings(settings);
    Contact b;
    b.setNumber(kPhoneB);
    stack->window()->startMessaging(b);
    QTRY_VERIFY(stack->chatWindow() != nullptr);
}

void TestHostilePeerFiles::cleanupTestCase()
{
    stack.reset();
}

ChatMessageWidget* TestHostilePeerFiles::peerSendsFile(const QJsonObject& fields)
{
    QJsonObject message = fields;
    const QString marker = QStringLiteral("hostile-%1").arg(++sent);
    message.insert("MAJOR_TYPE", "SIMPLE_CHAT");
    message.insert("MINOR_TYPE", "FILE");
    message.insert("FROM", kPhoneA);
    message.insert("MESSAGE_BODY", "");
    if (!message.contains("FILE_ID"))
        message.insert("FILE_ID", marker);
    stack->peer()->send(kCmdSendMessage, message);
    const QString id = message.value("FILE_ID").toString();
    ChatMessageWidget* found = nullptr;
    QTest::qWaitFor(
        [&] {
            ChatWindow* chat = stack->chatWindow();
            if (!chat)
                return false;
            for (const QString& messageId : chat->boardMessageIds()) {
                ChatMessageWidget* bubble = chat->bubble(messageId);
                if (bubble && bubble->getMessage().getFileMessage().getFileId() == id) {
                    found = bubble;
                    return true;
                }
            }
            return false;
        },
        60000);
    if (found)
        stack->chatWindow()->scrollArea()->ensureWidgetVisible(found);
    return found;
}

QString TestHostilePeerFiles::shownText(ChatMessageWidget* bubble)
{
    if (OtherFileWidget* other = bubble->otherFileWidget())
        return other->sizeLabel()->text();
    if (Thumbnail* thumbnail = bubble->thumbnailWidget())
        return thumbnail->statusText();
    if (auto* voice = bubble->findChild<PTTWidget*>())
        return voice->durationLabel()->text();
    return QString();
}

ProgressCircle* TestHostilePeerFiles::button(ChatMessageWidget* bubble)
{
    if (OtherFileWidget* other = bubble->otherFileWidget())
        return other->progressCircle();
    if (Thumbnail* thumbnail = bubble->thumbnailWidget())
        return thumbnail->progressCircle();
    if (auto* voice = bubble->findChild<PTTWidget*>())
        return voice->progressCircle();
    return nullptr;
}

QStringList TestHostilePeerFiles::downloadsNamed(const QString& pattern)
{
    return StaticFile::getDownloadDir(StaticFile::Downloads)
        .entryList({pattern}, QDir::Files | QDir::Hidden);
}

void TestHostilePeerFiles::showAndShoot(ChatMessageWidget* bubble, const QString& name)
{
    stack->chatWindow()->scrollArea()->ensureWidgetVisible(bubble);
    QTest::qWait(100);
    QVERIFY(stack->saveShot(name));
}

void TestHostilePeerFiles::strangersAddressIsNeverAsked_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("name");
    QTest::newRow("picture and its thumbnail") << "FILE_TYPE_IMAGE"
                                               << "peek.png";
    QTest::newRow("video and its thumbnail") << "FILE_TYPE_VIDEO"
                                             << "peek.mp4";
    QTest::newRow("file") << "FILE_TYPE_OTHER"
                          << "peek";
    QTest::newRow("voice clip") << "FILE_TYPE_PUSH_TO_TALK"
                                << "peek.ogg";
}

void TestHostilePeerFiles::strangersAddressIsNeverAsked()
{
    QFETCH(QString, type);
    QFETCH(QString, name);
    stranger.clearRequests();
    ChatMessageWidget* bubble = peerSendsFile({{"FILE_TYPE", type},
                                               {"FILE_NAME", name},
                                               {"FILE_SIZE", 2000},
                                               {"FILE_URL", strangeHost->fileUrl(name)},
                                               {"FILE_THUMBNAIL_URL", strangeHost->fileUrl(name)},
                                               {"FILE_TYPE_PUSH_TO_TALK_DURATION", 3}});
    QVERIFY2(bubble, qPrintable(stack->failure("the file message did not arrive")));
    ProgressCircle* circle = button(bubble);
    QVERIFY(circle);
    // The person clicks to download it.
    click(type == "FILE_TYPE_IMAGE" || type == "FILE_TYPE_VIDEO"
              ? static_cast<QWidget*>(bubble->thumbnailWidget())
              : circle);
    QTRY_COMPARE(shownText(bubble), DownloadWatch::unavailableText());
    QTest::qWait(500);
    QCOMPARE(circle->value(), 0);
    QCOMPARE(stranger.requests().size(), 0);
    if (type == "FILE_TYPE_OTHER")
        showAndShoot(bubble, QStringLiteral("hostile-peer-stranger-file.png"));
}

void TestHostilePeerFiles::endlessThumbnailStopsAtItsCap()
{
    ownHost->addEndlessFile("endless-thumbnail");
    ownHost->addFile("endless-full", QByteArray(100, 'f'));
    const qint64 before = residentBytes();
    // Far above what the cap and the buffers under it take.
    const qint64 bound = 4 * StaticFile::kPictureCap + 96 * 1024 * 1024;
    qint64 peak = before;
    bool overran = false;
    QTimer sampler;
    connect(&sampler, &QTimer::timeout, this, [&] {
        peak = qMax(peak, residentBytes());
        // Past the bound the server is told to stop sending, so a program
        // that keeps taking does not take the machine with it.
        if (peak - before > bound && !overran) {
            overran = true;
            ownHost->haltEndless();
        }
    });
    sampler.start(20);
    ChatMessageWidget* bubble =
        peerSendsFile({{"FILE_TYPE", "FILE_TYPE_IMAGE"},
                       {"FILE_NAME", "endless.png"},
                       {"FILE_SIZE", 100},
                       {"FILE_IMAGE_WIDTH", 64},
                       {"FILE_IMAGE_HEIGHT", 64},
                       {"FILE_URL", ownHost->fileUrl("endless-full")},
                       {"FILE_THUMBNAIL_URL", ownHost->fileUrl("endless-thumbnail")}});
    QVERIFY2(bubble, qPrintable(stack->failure("the file message did not arrive")));
    Thumbnail* thumbnail = bubble->thumbnailWidget();
    QVERIFY(thumbnail);
    QTRY_VERIFY_WITH_TIMEOUT(ownHost->getCount("endless-thumbnail") == 1 || overran, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!thumbnail->downloader()->isDownloading() || overran, 30000);
    const qint64 sentThen = ownHost->sentBytes("endless-thumbnail");
    QTest::qWait(300);
    sampler.stop();
    qInfo("the program's resident memory grew by %lld KiB at most (bound %lld KiB); the server "
          "sent %lld KiB before the program hung up",
          (peak - before) / 1024, bound / 1024, sentThen / 1024);
    QVERIFY2(!overran, "the thumbnail was taken past the bound");
    QVERIFY(peak - before <= bound);
    // The program hung up: nothing more is sent.
    QCOMPARE(ownHost->sentBytes("endless-thumbnail"), sentThen);
    QVERIFY(!thumbnail->hasFullImage());
}

void TestHostilePeerFiles::fileLongerThanItsMessageStops_data()
{
    QTest::addColumn<bool>("announced");
    QTest::newRow("announced longer") << true;
    QTest::newRow("without length or end") << false;
}

void TestHostilePeerFiles::fileLongerThanItsMessageStops()
{
    QFETCH(bool, announced);
    const qint64 declared = 64 * 1024;
    const QString name = announced ? "long-announced" : "long-endless";
    if (announced)
        ownHost->addGeneratedFile(name, 4 * 1024 * 1024);
    else
        ownHost->addEndlessFile(name);
    ChatMessageWidget* bubble = peerSendsFile({{"FILE_TYPE", "FILE_TYPE_OTHER"},
                                               {"FILE_NAME", name + ".bin"},
                                               {"FILE_SIZE", double(declared)},
                                               {"FILE_URL", ownHost->fileUrl(name)}});
    QVERIFY2(bubble, qPrintable(stack->failure("the file message did not arrive")));
    OtherFileWidget* widget = bubble->otherFileWidget();
    QVERIFY(widget);
    click(widget->progressCircle());
    QTRY_VERIFY_WITH_TIMEOUT(ownHost->getCount(name) == 1, 10000);
    // Ends failed, the button back at its start; nothing kept.
    QTRY_COMPARE_WITH_TIMEOUT(widget->sizeLabel()->text(), OtherFileWidget::tr("_transferFailed"),
                              30000);
    QCOMPARE(widget->progressCircle()->value(), 0);
    QCOMPARE(downloadsNamed(name + "*"), QStringList());
    QCOMPARE(downloadsNamed(QString(LocalFiles::kPartialPrefix) + "*"), QStringList());
    if (!announced)
        QVERIFY2(ownHost->sentBytes(name) < 64 * 1024 * 1024,
                 qPrintable(QString::number(ownHost->sentBytes(name))));
}

void TestHostilePeerFiles::fileLargerThanTheDiskIsNotStarted()
{
    ownHost->addFile("vast", QByteArray(100, 'v'));
    ChatMessageWidget* bubble = peerSendsFile({{"FILE_TYPE", "FILE_TYPE_OTHER"},
                                               {"FILE_NAME", "vast.iso"},
                                               {"FILE_SIZE", 1e15},
                                               {"FILE_URL", ownHost->fileUrl("vast")}});
    QVERIFY2(bubble, qPrintable(stack->failure("the file message did not arrive")));
    OtherFileWidget* widget = bubble->otherFileWidget();
    QVERIFY(widget);
    click(widget->progressCircle());
    QTRY_COMPARE(widget->sizeLabel()->text(), DownloadWatch::tr("_notEnoughDiskSpace"));
    QCOMPARE(widget->progressCircle()->value(), 0);
    QTest::qWait(300);
    QCOMPARE(ownHost->getCount("vast"), 0);
    showAndShoot(bubble, QStringLiteral("hostile-peer-file-larger-than-disk.png"));
}

void TestHostilePeerFiles::disguisedNameIsSavedPlain()
{
    const QString disguised = QStringLiteral("invoice") + QChar(0x202E) + QStringLiteral("gnp.exe");
    ownHost->addFile("disguised", QByteArray("MZ not a picture"));
    ChatMessageWidget* bubble = peerSendsFile({{"FILE_TYPE", "FILE_TYPE_OTHER"},
                                               {"FILE_NAME", disguised},
                                               {"FILE_SIZE", 16},
                                               {"FILE_URL", ownHost->fileUrl("disguised")}});
    QVERIFY2(bubble, qPrintable(stack->failure("the file message did not arrive")));
    OtherFileWidget* widget = bubble->otherFileWidget();
    QVERIFY(widget);
    click(widget->progressCircle());
    QTRY_COMPARE_WITH_TIMEOUT(widget->progressCircle()->value(), 100, 30000);
    const QString saved = widget->getFileMessage().getFilePath();
    QCOMPARE(QFileInfo(saved).fileName(), QStringLiteral("invoicegnp.exe"));
    QVERIFY(QFileInfo::exists(saved));
    QCOMPARE(downloadsNamed("*" + QString(QChar(0x202E)) + "*"), QStringList());
    // The bubble still shows the name as written, its control made visible.
    QVERIFY(widget->nameLabel()->text().contains(QStringLiteral("[RLO]")));
}

QTEST_MAIN(TestHostilePeerFiles)
#include "tst_hostilepeerfiles.moc"
