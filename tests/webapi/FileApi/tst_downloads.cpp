// Downloads from the fake file host over HTTPS on loopback: the named queues,
// stalls and error statuses, files kept whole and only when complete, names
// from headers and peers that stay in their folder, the static-file address
// form, blurred message thumbnails and certificates that are checked. A
// peer's addresses on a stranger's host are never asked for; pictures stop at
// their cap, files at the size their message gave, a trickle at its deadline,
// and a file that would leave the disk short is not started.

#include "../capturedlog.h"
#include "fakefilehost.h"
#include "fakewebservice.h"
#include "foundation/spacereserve.h"
#include "model/globalconstants.h"
#include "testcertificates.h"
#include "webapi/FileApi/downloader.h"
#include "webapi/FileApi/downloadmanager.h"
#include "webapi/FileApi/filehost.h"
#include "webapi/FileApi/localfiles.h"
#include "webapi/FileApi/staticfile.h"
#include "webapi/GeneralApi/deviceinfoprovider.h"
#include "webapi/GeneralApi/packetgenerator.h"

#include "residentmemory.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// A reserve larger than any disk has free, given back: whatever other
// programs free meanwhile, the room it gave back is not there beside it. A
// reserve gives back what its file holds: here a file of that size with no
// blocks behind it.
const qint64 kHugeReserve = qint64(1) << 43;
std::unique_ptr<SpaceReserve> givenBackReserve(const QString& folder)
{
    auto reserve = std::make_unique<SpaceReserve>(folder, kHugeReserve);
    QFile held(reserve->path());
    if (!held.open(QIODevice::WriteOnly) || !held.resize(kHugeReserve))
        return nullptr;
    held.close();
    return reserve->giveBack() ? std::move(reserve) : nullptr;
}

// Makes another server one of the service's own for a while (as the
// sticker service).
class ServiceHost
{
public:
    explicit ServiceHost(const QString& root) : before(qgetenv("QUORVEL_STICKER_BASE_URL"))
    {
        qputenv("QUORVEL_STICKER_BASE_URL", root.toUtf8());
    }
    ~ServiceHost()
    {
        if (before.isEmpty())
            qunsetenv("QUORVEL_STICKER_BASE_URL");
        else
            qputenv("QUORVEL_STICKER_BASE_URL", before);
    }

private:
    QByteArray before;
};

} // namespace

class TestDownloads : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void duplicateUrlIsFetchedOnce();
    void stalledTransferIsCanceledAndNextStarts();
    void errorStatusIsNeverKept_data();
    void errorStatusIsNeverKept();
    void keptFileIsServedWithoutRequest();
    void largeFileAppearsOnlyWhenComplete();
    void staticFileUrlCarriesFourSegments();
    void staticFileNeedsCredentials();
    void messageThumbnailArrivesBlurred();
    void contentDisposition_data();
    void contentDisposition();
    void attachmentNeverOverwritesAnotherFile();
    void finishedDownloadReadsAsDownloaded_data();
    void finishedDownloadReadsAsDownloaded();
    void sameFileAskedAgainJoinsItsDownload();
    void untrustedCertificateFails();
    void cancelCurrentAndQueued();
    void deadAddressFailsAndQueueMovesOn();
    void onlyHttpsAddressesAreFetched_data();
    void onlyHttpsAddressesAreFetched();
    void strangersHostIsNeverAsked_data();
    void strangersHostIsNeverAsked();
    void endlessPictureStopsAtItsCap_data();
    void endlessPictureStopsAtItsCap();
    void heldUpDownloaderStillStopsAtItsCap_data();
    void heldUpDownloaderStillStopsAtItsCap();
    void fileStopsAtItsDeclaredSize_data();
    void fileStopsAtItsDeclaredSize();
    void trickleEndsAtItsDeadline_data();
    void trickleEndsAtItsDeadline();
    void downloadShortOfDiskIsNotStarted_data();
    void downloadShortOfDiskIsNotStarted();
    void downloadWaitsWhileTheReserveIsGivenBack();
    void downloadCutWhileWaitingStartsAgainWhole();
    void disguisedNameIsSavedPlain();
    void compressedAnswerIsNeverInflated_data();
    void compressedAnswerIsNeverInflated();
    void addressFormsOffTheHosts_data();
    void addressFormsOffTheHosts();
    void trickyAddressesNeverReachAStranger_data();
    void trickyAddressesNeverReachAStranger();
    void redirectsEndOnTheServiceHosts_data();
    void redirectsEndOnTheServiceHosts();
    void cutDownloadLeavesNothing_data();
    void cutDownloadLeavesNothing();
    void cutDownloadIsTriedAgain_data();
    void cutDownloadIsTriedAgain();

private:
    // Starts the download of a file of the kind at the address.
    static void startKind(StaticFile* file, const QString& kind, const QString& url,
                          qint64 declaredSize = 0);
    static QByteArray png(int size, bool checkered);
    static QByteArray readFile(const QString& path);
    static QStringList partialFiles(StaticFile::StoragePath path);

    FakeWebService service;
    FakeFileHost* host = nullptr;
};

void TestDownloads::initTestCase()
{
    QVERIFY(!TestCertificates::trustSharedCa().isEmpty());
    QVERIFY(service.start());
    host = new FakeFileHost(&service);
    // The test's service is the program's file host and web service.
    qputenv("QUORVEL_FILE_HOST_URL", service.baseUrl().toUtf8());
    qputenv("QUORVEL_WEB_BASE_URL", service.baseUrl().toUtf8());
    qunsetenv("QUORVEL_STICKER_BASE_URL");
    GlobalConstants::setUserName("alice");
    GlobalConstants::setToken("token-1");
    GlobalConstants::setHashMethod("SHA256");
    Downloader::setRetryInterval(20);
    DownloadManager::setNetworkRetryInterval(60000);
}

void TestDownloads::init()
{
    service.clearRequests();
    Downloader::setStallTimeout(3000);
    Downloader::setDeadline(120000);
    Downloader::setDiskReserve(256 * 1024 * 1024);
}

void TestDownloads::cleanup()
{
    // Every test leaves the queues idle.
    for (DownloadManager* manager :
         {DownloadManager::getInstance(), DownloadManager::getStickerInstance(),
          DownloadManager::getAvatarThumbnailInstance(),
          DownloadManager::getMessageThumbnailInstance()}) {
        QTRY_VERIFY_WITH_TIMEOUT(manager->getCurrentRequest().url().isEmpty(), 5000);
        QCOMPARE(manager->queuedCount(), 0);
    }
}

QByteArray TestDownloads::png(int size, bool checkered)
{
    QImage image(size, size, QImage::Format_RGB32);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            image.setPixel(
                x, y, checkered && ((x / 4 + y / 4) % 2) ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray TestDownloads::readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList TestDownloads::partialFiles(StaticFile::StoragePath path)
{
    return StaticFile::getDownloadDir(path).entryList(
        {QString(LocalFiles::kPartialPrefix) + "*", "qt_temp.*"}, QDir::Files | QDir::Hidden);
}

void TestDownloads::duplicateUrlIsFetchedOnce()
{
    host->addFile("dup-a.bin", "first");
    host->addFile("dup-b.bin", "second");
    service.enqueueReply("files/slow.bin", FakeReply::raw("slow", 200).delayed(300));
    DownloadManager* manager = DownloadManager::getInstance();
    QSignalSpy finished(manager, &DownloadManager::downloadFinished);
    // dup-a twice while it is being fetched, dup-b twice while it waits.
    manager->startDownload(host->fileUrl("dup-a.bin"));
    manager->startDownload(host->fileUrl("dup-a.bin"));
    manager->startDownload(host->fileUrl("slow.bin"));
    manager->startDownload(host->fileUrl("dup-b.bin"));
    manager->startDownload(host->fileUrl("dup-b.bin"));
    QCOMPARE(manager->queuedCount(), 2);
    QTRY_COMPARE(finished.size(), 3);
    QCOMPARE(finished.at(0).at(0).toString(), host->fileUrl("dup-a.bin"));
    QCOMPARE(finished.at(0).at(2).toByteArray(), QByteArray("first"));
    QCOMPARE(finished.at(1).at(2).toByteArray(), QByteArray("slow"));
    QCOMPARE(finished.at(2).at(2).toByteArray(), QByteArray("second"));
    QCOMPARE(host->getCount("dup-a.bin"), 1);
    QCOMPARE(host->getCount("dup-b.bin"), 1);
}

void TestDownloads::stalledTransferIsCanceledAndNextStarts()
{
    Downloader::setStallTimeout(400);
    host->addStalledFile("stall.bin", 1000000, 2000);
    host->addFile("after.bin", "after");
    host->addFile("sticker.png", png(8, false));
    DownloadManager* main = DownloadManager::getInstance();
    DownloadManager* stickers = DownloadManager::getStickerInstance();
    QSignalSpy canceled(main, &DownloadManager::downloadCanceled);
    QSignalSpy finished(main, &DownloadManager::downloadFinished);
    QSignalSpy stickerDone(stickers, &DownloadManager::downloadFinished);
    QElapsedTimer clock;
    clock.start();
    main->startDownload(host->fileUrl("stall.bin"));
    main->startDownload(host->fileUrl("after.bin"));
    // A sticker does not wait behind the stalled attachment.
    stickers->startDownload(host->fileUrl("sticker.png"));
    QVERIFY(stickerDone.wait(3000));
    QVERIFY(finished.isEmpty());

    QTRY_COMPARE(canceled.size(), 1);
    // Not at once: a coarse timer may fire up to 5 % early, so allow a little under 400 ms.
    QVERIFY(clock.elapsed() >= 360);
    QCOMPARE(canceled.first().first().toString(), host->fileUrl("stall.bin"));
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished.first().at(2).toByteArray(), QByteArray("after"));

    // Asked again, the stalled file is fetched anew.
    main->startDownload(host->fileUrl("stall.bin"));
    QTRY_COMPARE(canceled.size(), 2);
    QCOMPARE(host->getCount("stall.bin"), 2);
    QCOMPARE(partialFiles(StaticFile::Others), QStringList());
}

void TestDownloads::errorStatusIsNeverKept_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("mode");
    QTest::newRow("404 kept mode") << 404 << 1;
    QTest::newRow("500 kept mode") << 500 << 1;
    QTest::newRow("503 plain mode") << 503 << 0;
    QTest::newRow("404 plain mode") << 404 << 0;
}

void TestDownloads::errorStatusIsNeverKept()
{
    QFETCH(int, status);
    QFETCH(int, mode);
    const QString name = QStringLiteral("error-%1-%2.txt").arg(status).arg(mode);
    host->addErrorFile(name, status, "<html>error page</html>");
    // The service failing (5xx) is an error, tried again in rounds; a
    // missing file is an error at once. Neither is taken for a cancel.
    const bool serviceFailed = status >= 500;
    DownloadManager::setNetworkRetryInterval(100);
    StaticFile file;
    QSignalSpy content(&file, &StaticFile::fileContentReady);
    QSignalSpy canceled(&file, &StaticFile::downloadCanceled);
    QSignalSpy errors(&file, &StaticFile::downloadError);
    QVERIFY(!file.setUrl(host->fileUrl(name), StaticFile::StaticFileMode(mode), StaticFile::Others,
                         false));
    QVERIFY(errors.wait(10000));
    QCOMPARE(errors.first().first().toString(),
             serviceFailed ? QString("ERROR IN Network.") : QString("Download failed."));
    DownloadManager::setNetworkRetryInterval(60000);
    QCOMPARE(content.size(), 0);
    QCOMPARE(canceled.size(), 0);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(host->getCount(name), (serviceFailed ? 1 + DownloadManager::kNetworkRetries : 1) *
                                       (1 + Downloader::kMaxRestarts));
    QVERIFY(!QFile::exists(file.getFileAddress()));
    QCOMPARE(partialFiles(StaticFile::Others), QStringList());

    // Nothing was kept, so the next request goes to the network again.
    StaticFile again;
    QVERIFY(!again.setUrl(host->fileUrl(name), StaticFile::LocalFirst, StaticFile::Others, false));
    again.cancelDownload();
}

void TestDownloads::keptFileIsServedWithoutRequest()
{
    const QByteArray bytes = "kept content";
    host->addFile("kept.txt", bytes);
    StaticFile first;
    QSignalSpy firstContent(&first, &StaticFile::fileContentReady);
    QVERIFY(!first.setUrl(host->fileUrl("kept.txt"), StaticFile::LocalFirst, StaticFile::Others,
                          false));
    QVERIFY(firstContent.wait(5000));
    QCOMPARE(firstContent.first().first().toByteArray(), bytes);
    QCOMPARE(readFile(first.getFileAddress()), bytes);

    service.clearRequests();
    StaticFile second;
    QSignalSpy secondContent(&second, &StaticFile::fileContentReady);
    QVERIFY(second.setUrl(host->fileUrl("kept.txt"), StaticFile::LocalFirst, StaticFile::Others,
                          false));
    QVERIFY(secondContent.wait(5000));
    QCOMPARE(secondContent.first().first().toByteArray(), bytes);
    QCOMPARE(service.requests().size(), 0);
    QCOMPARE(host->getCount("kept.txt"), 1);
}

void TestDownloads::largeFileAppearsOnlyWhenComplete()
{
    const qint64 size = 8 * 1024 * 1024;
    // Paced, so that the transfer is seen in progress: Qt reports progress at
    // most every 20 ms.
    host->addGeneratedFile("large.bin", size, 15);
    StaticFile file;
    QSignalSpy content(&file, &StaticFile::fileContentReady);
    bool checkedDuringTransfer = false;
    connect(&file, &StaticFile::downloadingProgress, this, [&](qlonglong received, qlonglong) {
        if (checkedDuringTransfer || received <= 0 || received >= size)
            return;
        checkedDuringTransfer = true;
        // The body goes to a hidden (or, where the system allows, unnamed)
        // file; the file itself appears only when complete.
        QVERIFY(!QFile::exists(file.getFileAddress()));
        QVERIFY(
            !QFile::exists(StaticFile::getDownloadDir(StaticFile::Others).filePath("large.bin")));
    });
    file.setUrl(host->fileUrl("large.bin"), StaticFile::LocalFirst, StaticFile::Others, false);
    QVERIFY(content.wait(10000));
    QVERIFY(checkedDuringTransfer);
    const QByteArray bytes = content.first().first().toByteArray();
    QCOMPARE(bytes.size(), int(size));
    for (qint64 offset : {qint64(0), qint64(4095), size / 2 + 17, size - 1})
        QCOMPARE(bytes.at(int(offset)), FakeFileHost::generatedByte(offset));
    QCOMPARE(QFileInfo(file.getFileAddress()).size(), size);
    QCOMPARE(partialFiles(StaticFile::Others), QStringList());
}

void TestDownloads::staticFileUrlCarriesFourSegments()
{
    host->addStaticFile("avatar.png", png(16, false));
    CapturedLog log;
    StaticFile file;
    QSignalSpy image(&file, &StaticFile::imageReady);
    const QString url = service.baseUrl() + "static_file/avatar.png";
    QVERIFY(!file.setUrlAndID(url, QString(), StaticFile::LocalFirst, StaticFile::AvatarThumbnails,
                              false));
    QVERIFY(image.wait(5000));
    QCOMPARE(image.first().first().value<QImage>().size(), QSize(16, 16));

    QCOMPARE(host->staticSegments().size(), 1);
    const QStringList segments = host->staticSegments().first();
    QCOMPARE(segments.at(0), QString("alice"));
    QCOMPARE(segments.at(1), QString("SHA256"));
    const QString requestId = segments.at(3);
    QCOMPARE(requestId.size(), 64);
    QCOMPARE(segments.at(2), PacketGenerator::getAuthValue(
                                 QByteArray("alice") + requestId.toLatin1(), "token-1", "SHA256"));
    QCOMPARE(QString::fromUtf8(service.requests().first().header("User-Agent")),
             DeviceInfoProvider().getUserAgent());
    // The client logged the address, but never with its proof of the token
    // (the test's own file host logs what it was asked, so its lines are left out).
    bool logged = false;
    for (const QString& line : CapturedLog::lines()) {
        if (line.startsWith(QLatin1String("LocalService")))
            continue;
        logged = logged || line.contains(QLatin1String("static_file/"));
        QVERIFY2(!line.contains(segments.at(2)) && !line.contains(requestId), qPrintable(line));
    }
    QVERIFY(logged);

    // Kept under its own name: the next one is read from disk.
    StaticFile again;
    QVERIFY(again.setUrlAndID(url, QString(), StaticFile::LocalFirst, StaticFile::AvatarThumbnails,
                              false));

    // A static attachment (its id carries an extension) uses the same form.
    host->addStaticFile("pic.png", png(8, false));
    FileMessage message;
    message.setFileType(FileMessage::MsgFileType_Image);
    message.setFileId("pic.png");
    message.setFileUrl(service.baseUrl() + "static_file/pic.png");
    StaticFile attachment;
    QSignalSpy attachmentImage(&attachment, &StaticFile::imageReady);
    QVERIFY(
        !attachment.setFileMessage(message, StaticFile::LocalFirst, StaticFile::Downloads, true));
    QVERIFY(attachmentImage.wait(5000));
    QCOMPARE(host->staticSegments().size(), 2);
    QCOMPARE(host->staticSegments().last().at(0), QString("alice"));
    QVERIFY(attachment.getFileAddress().endsWith(".png"));
}

void TestDownloads::staticFileNeedsCredentials()
{
    GlobalConstants::setToken(QString());
    StaticFile file;
    QSignalSpy errors(&file, &StaticFile::downloadError);
    file.setUrlAndID(service.baseUrl() + "static_file/other.png", QString(), StaticFile::LocalFirst,
                     StaticFile::AvatarThumbnails, false);
    GlobalConstants::setToken("token-1");
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.first().first().toString(), QString("Please set user name and token."));
    QTest::qWait(50);
    QCOMPARE(service.requests().size(), 0);
}

void TestDownloads::messageThumbnailArrivesBlurred()
{
    const QByteArray sharp = png(32, true);
    host->addFile("m1thumbnail", sharp);
    FileMessage message;
    message.setFileType(FileMessage::MsgFileType_Image);
    message.setFileId("m1");
    message.setFileThumbnailUrl(host->fileUrl("m1thumbnail"));
    StaticFile file;
    QSignalSpy image(&file, &StaticFile::imageReady);
    QVERIFY(!file.setFileMessage(message, StaticFile::LocalFirst, StaticFile::MessageThumbnails,
                                 false));
    QVERIFY(image.wait(5000));
    const QImage blurred = image.first().first().value<QImage>();
    QCOMPARE(blurred.size(), QSize(32, 32));
    const int middle = qRed(blurred.pixel(12, 13));
    QVERIFY2(middle > 30 && middle < 225, qPrintable(QString::number(middle)));

    const QString kept =
        StaticFile::getDownloadDir(StaticFile::MessageThumbnails).filePath("m1thumbnail");
    QCOMPARE(file.getFileAddress(), kept);
    QVERIFY(readFile(kept).startsWith("\x89PNG"));
    QVERIFY(StaticFile().isThumbnailDownloaded(message));
}

void TestDownloads::contentDisposition_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QString>("keptName");
    QTest::newRow("without a file name") << QByteArray("inline") << "cd1";
    QTest::newRow("climbing name")
        << QByteArray("attachment; filename=\"../../evil.sh\"") << "cd2.sh";
    QTest::newRow("odd extension") << QByteArray("attachment; filename=\"x./../y\"") << "cd3";
    // A cache name at the longest is kept as it is: with the server's
    // extension it would be over what a name may take.
    QTest::newRow("cache name at the longest")
        << QByteArray("attachment; filename=\"a.pdf\"") << "cd4" + QString(252, QLatin1Char('x'));
}

void TestDownloads::contentDisposition()
{
    QFETCH(QByteArray, header);
    QFETCH(QString, keptName);
    const QString id = keptName.section('.', 0, 0);
    host->addFile(id, "disposition body", header);
    StaticFile file;
    QSignalSpy content(&file, &StaticFile::fileContentReady);
    QSignalSpy errors(&file, &StaticFile::downloadError);
    file.setUrlAndID(host->fileUrl(id), id, StaticFile::LocalFirst, StaticFile::Others, false);
    QVERIFY(content.wait(5000));
    QCOMPARE(errors.size(), 0);
    const QDir dir = StaticFile::getDownloadDir(StaticFile::Others);
    QCOMPARE(file.getFileAddress(), dir.filePath(keptName));
    QCOMPARE(readFile(dir.filePath(keptName)), QByteArray("disposition body"));
    QVERIFY(StaticFile().fileExists(host->fileUrl(id), id, StaticFile::Others));
}

void TestDownloads::attachmentNeverOverwritesAnotherFile()
{
    const QDir dir = StaticFile::getDownloadDir(StaticFile::Downloads);
    QFile mine(dir.filePath("notes.txt"));
    QVERIFY(mine.open(QIODevice::WriteOnly));
    mine.write("my own notes");
    mine.close();
    host->addFile("att1", "peer's notes");

    FileMessage message;
    message.setFileType(FileMessage::MsgFileType_Other);
    message.setFileId("att1");
    message.setFileName("../notes.txt");
    message.setFileUrl(host->fileUrl("att1"));
    StaticFile file;
    QSignalSpy content(&file, &StaticFile::fileContentReady);
    QVERIFY(!file.setFileMessage(message, StaticFile::LocalFirst, StaticFile::Downloads, false));
    QVERIFY(content.wait(5000));
    QCOMPARE(file.getFileAddress(), dir.filePath("notes (1).txt"));
    QCOMPARE(file.getFileMessage().getFilePath(), file.getFileAddress());
    QCOMPARE(readFile(dir.filePath("notes (1).txt")), QByteArray("peer's notes"));
    QCOMPARE(readFile(dir.filePath("notes.txt")), QByteArray("my own notes"));
}

void TestDownloads::finishedDownloadReadsAsDownloaded_data()
{
    QTest::addColumn<qint64>("size");
    QTest::newRow("small") << qint64(2000);
    QTest::newRow("big, written as it arrives") << qint64(9 * 1024 * 1024);
}

void TestDownloads::finishedDownloadReadsAsDownloaded()
{
    // Once a peer's file is downloaded whole, the bubble's own copy of the
    // message (which does not carry the new path) reads as downloaded, and
    // a bubble made again for it is served from disk under the same name:
    // no second download, no "big (1).bin".
    QFETCH(qint64, size);
    const QString id = QStringLiteral("whole-%1").arg(size);
    const QString name = id + ".bin";
    host->addGeneratedFile(id, size);
    FileMessage message;
    message.setFileType(FileMessage::MsgFileType_Other);
    message.setFileId(id);
    message.setFileName(name);
    message.setFileSize(size);
    message.setFileUrl(host->fileUrl(id));
    const QDir dir = StaticFile::getDownloadDir(StaticFile::Downloads);
    {
        StaticFile file;
        QVERIFY(!file.isFileDownloaded(message, StaticFile::Downloads));
        QSignalSpy content(&file, &StaticFile::fileContentReady);
        QVERIFY(
            !file.setFileMessage(message, StaticFile::LocalFirst, StaticFile::Downloads, false));
        QVERIFY(content.wait(20000));
        QCOMPARE(file.getFileAddress(), dir.filePath(name));
        QVERIFY(file.isFileDownloaded(message, StaticFile::Downloads));
    }
    StaticFile again;
    QVERIFY(again.isFileDownloaded(message, StaticFile::Downloads));
    QSignalSpy content(&again, &StaticFile::fileContentReady);
    QVERIFY(again.setFileMessage(message, StaticFile::LocalFirst, StaticFile::Downloads, false));
    QCOMPARE(again.getFileAddress(), dir.filePath(name));
    QVERIFY(content.wait(5000));
    QCOMPARE(content.first().first().toByteArray().size(), int(size));
    QCOMPARE(host->getCount(id), 1);
    QVERIFY(!QFileInfo::exists(dir.filePath(id + " (1).bin")));
}

void TestDownloads::sameFileAskedAgainJoinsItsDownload()
{
    // Sent slowly, so the second and third requests come while it is under
    // way: one file asked for twice, and another bubble's file of the same
    // address. One transfer, each file kept once and told once.
    const qint64 size = 1024 * 1024;
    host->addGeneratedFile("shared", size, 100);
    FileMessage message;
    message.setFileType(FileMessage::MsgFileType_Other);
    message.setFileId("shared");
    message.setFileName("shared.bin");
    message.setFileUrl(host->fileUrl("shared"));
    StaticFile first;
    StaticFile second;
    QSignalSpy firstContent(&first, &StaticFile::fileContentReady);
    QSignalSpy secondContent(&second, &StaticFile::fileContentReady);
    first.setFileMessage(message, StaticFile::LocalFirst, StaticFile::Downloads, false);
    const QString firstPath = first.getFileAddress();
    first.setFileMessage(message, StaticFile::LocalFirst, StaticFile::Downloads, false);
    QCOMPARE(first.getFileAddress(), firstPath);
    second.setFileMessage(message, StaticFile::LocalFirst, StaticFile::Downloads, false);
    QTRY_COMPARE_WITH_TIMEOUT(firstContent.size() + secondContent.size(), 2, 30000);
    QCOMPARE(firstContent.size(), 1);
    QCOMPARE(secondContent.size(), 1);
    QCOMPARE(host->getCount("shared"), 1);

    // Later bubbles of the same message find the file downloaded: served
    // from disk, not fetched and kept again; the files kept before are not
    // told again.
    for (int round = 0; round < 2; ++round) {
        StaticFile later;
        QSignalSpy laterContent(&later, &StaticFile::fileContentReady);
        QVERIFY(
            later.setFileMessage(message, StaticFile::LocalFirst, StaticFile::Downloads, false));
        QVERIFY(laterContent.wait(30000));
    }
    QCOMPARE(host->getCount("shared"), 1);
    QCOMPARE(firstContent.size(), 1);
    QCOMPARE(secondContent.size(), 1);
    const QDir dir = StaticFile::getDownloadDir(StaticFile::Downloads);
    const QStringList kept = dir.entryList({"shared*"}, QDir::Files, QDir::Name);
    QCOMPARE(kept, QStringList({"shared (1).bin", "shared.bin"}));
    for (const QString& name : kept)
        QCOMPARE(QFileInfo(dir.filePath(name)).size(), size);
    QCOMPARE(first.getFileAddress(), firstPath);
}

void TestDownloads::untrustedCertificateFails()
{
    FakeWebService stranger(TestCertificates::create("stranger"));
    QVERIFY(stranger.start());
    FakeFileHost strangeHost(&stranger);
    strangeHost.addFile("x.bin", "x");
    // Named as one of the service's hosts, yet its certificate is not trusted.
    ServiceHost named(stranger.baseUrl());
    Downloader downloader;
    QSignalSpy networkError(&downloader, &Downloader::networkError);
    QSignalSpy finished(&downloader, &Downloader::finished);
    QVERIFY(downloader.start(QNetworkRequest(QUrl(strangeHost.fileUrl("x.bin")))));
    QVERIFY(networkError.wait(5000));
    QCOMPARE(finished.size(), 0);
    QCOMPARE(stranger.requests().size(), 0);
    QTRY_VERIFY(stranger.failedHandshakes() > Downloader::kMaxRestarts);
}

void TestDownloads::cancelCurrentAndQueued()
{
    host->addStalledFile("held.bin", 100000, 10);
    host->addFile("queued.bin", "queued");
    host->addFile("third.bin", "third");
    DownloadManager* manager = DownloadManager::getInstance();
    QSignalSpy canceled(manager, &DownloadManager::downloadCanceled);
    QSignalSpy finished(manager, &DownloadManager::downloadFinished);
    manager->startDownload(host->fileUrl("held.bin"));
    manager->startDownload(host->fileUrl("queued.bin"));
    manager->startDownload(host->fileUrl("third.bin"));
    QVERIFY(service.waitForRequests(1));

    manager->cancelDownload(host->fileUrl("queued.bin"));
    QCOMPARE(canceled.size(), 0);
    QCOMPARE(manager->queuedCount(), 1);
    manager->cancelDownload(host->fileUrl("held.bin"));
    QCOMPARE(canceled.size(), 1);
    QCOMPARE(canceled.first().first().toString(), host->fileUrl("held.bin"));
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toString(), host->fileUrl("third.bin"));
    QCOMPARE(host->getCount("queued.bin"), 0);
}

void TestDownloads::deadAddressFailsAndQueueMovesOn()
{
    FakeWebService stranger(TestCertificates::create("stranger"));
    QVERIFY(stranger.start());
    FakeFileHost strangeHost(&stranger);
    ServiceHost named(stranger.baseUrl());
    host->addFile("after-dead.bin", "next in line");
    DownloadManager::setNetworkRetryInterval(200);
    DownloadManager* manager = DownloadManager::getAvatarThumbnailInstance();
    QSignalSpy failed(manager, &DownloadManager::downloadError);
    QSignalSpy finished(manager, &DownloadManager::downloadFinished);
    QSignalSpy check(manager, &DownloadManager::startCheckingConnectivity);
    const QString dead = strangeHost.fileUrl("avatar.png");
    manager->startDownload(dead);
    manager->startDownload(host->fileUrl("after-dead.bin"));
    // Six attempts, a pause, six more: the request stays current meanwhile.
    QTRY_VERIFY_WITH_TIMEOUT(stranger.failedHandshakes() > 2 * (1 + Downloader::kMaxRestarts) - 1,
                             5000);
    QCOMPARE(failed.size(), 0);
    // After its last round it fails, and the queue goes on.
    QVERIFY(failed.wait(10000));
    QCOMPARE(failed.first().first().toString(), dead);
    // Its host is worth a reach check, once.
    QCOMPARE(check.size(), 1);
    QCOMPARE(check.first().at(0).toString(), QUrl(dead).host());
    QCOMPARE(check.first().at(1).toLongLong(), qlonglong(QUrl(dead).port(443)));
    QTRY_COMPARE_WITH_TIMEOUT(
        stranger.failedHandshakes(),
        (1 + DownloadManager::kNetworkRetries) * (1 + Downloader::kMaxRestarts), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 5000);
    QCOMPARE(finished.first().at(2).toByteArray(), QByteArray("next in line"));
    DownloadManager::setNetworkRetryInterval(60000);
}

void TestDownloads::onlyHttpsAddressesAreFetched_data()
{
    QTest::addColumn<QString>("address");
    const QString secret = QDir::temp().filePath("quorvel-secret.txt");
    QTest::newRow("local file") << QUrl::fromLocalFile(secret).toString();
    QTest::newRow("plain http") << host->fileUrl("plain.bin").replace("https://", "http://");
    QTest::newRow("upper-case file scheme") << "FILE://" + secret;
    QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1/x.bin");
    QTest::newRow("data") << QStringLiteral("data:text/plain,hello");
    QTest::newRow("no scheme") << QStringLiteral("//127.0.0.1/x.bin");
}

void TestDownloads::onlyHttpsAddressesAreFetched()
{
    QFETCH(QString, address);
    const QString secret = QDir::temp().filePath("quorvel-secret.txt");
    {
        QFile file(secret);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("private");
    }
    host->addFile("plain.bin", "over plain http");

    // A peer's file message pointing at the address.
    FileMessage message;
    message.setFileUrl(address);
    message.setFileId("peer-file-1");
    message.setFileName("innocent.txt");
    StaticFile file;
    QSignalSpy errors(&file, &StaticFile::downloadError);
    QSignalSpy content(&file, &StaticFile::fileContentReady);
    file.setFileMessage(message, StaticFile::DownloadOnly, StaticFile::Others, false);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(content.size(), 0);

    // The same through a queue directly.
    DownloadManager* manager = DownloadManager::getStickerInstance();
    QSignalSpy failed(manager, &DownloadManager::downloadError);
    manager->startDownload(address);
    QCOMPARE(failed.size(), 1);
    QVERIFY(manager->getCurrentRequest().url().isEmpty());
    QTest::qWait(50);
    QCOMPARE(service.requests().size(), 0);
    QVERIFY(!QFileInfo::exists(file.getFileAddress()) ||
            readFile(file.getFileAddress()) != QByteArray("private"));
    QFile::remove(secret);
}

void TestDownloads::startKind(StaticFile* file, const QString& kind, const QString& url,
                              qint64 declaredSize)
{
    if (kind == "thumbnail") {
        FileMessage message;
        message.setFileType(FileMessage::MsgFileType_Image);
        message.setFileId(QFileInfo(QUrl(url).path()).fileName() + "-t");
        message.setFileUrl(url + "-file");
        message.setFileThumbnailUrl(url);
        message.setFileSize(declaredSize);
        file->setFileMessage(message, StaticFile::LocalFirst, StaticFile::MessageThumbnails, false);
    } else if (kind == "sticker") {
        file->setUrl(url, StaticFile::LocalFirst, StaticFile::Stickers, false);
    } else if (kind == "avatar") {
        file->setUrl(url, StaticFile::LocalFirst, StaticFile::AvatarThumbnails, false);
    } else if (kind == "static file") {
        file->setUrlAndID(url, QString(), StaticFile::LocalFirst, StaticFile::AvatarThumbnails,
                          false);
    } else {
        FileMessage message;
        message.setFileType(FileMessage::MsgFileType_Other);
        message.setFileId(QFileInfo(QUrl(url).path()).fileName());
        message.setFileName(QFileInfo(QUrl(url).path()).fileName() + ".bin");
        message.setFileUrl(url);
        message.setFileSize(declaredSize);
        file->setFileMessage(message, StaticFile::LocalFirst, StaticFile::Downloads, false);
    }
}

void TestDownloads::strangersHostIsNeverAsked_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("redirected");
    for (const char* kind : {"thumbnail", "sticker", "avatar", "file", "static file"})
        QTest::addRow("%s on a stranger's host", kind) << QString(kind) << false;
    for (const char* kind : {"thumbnail", "sticker", "avatar", "file"})
        QTest::addRow("%s redirected to a stranger", kind) << QString(kind) << true;
}

void TestDownloads::strangersHostIsNeverAsked()
{
    QFETCH(QString, kind);
    QFETCH(bool, redirected);
    // The stranger's certificate is as good as the service's: only the
    // address keeps the program away.
    FakeWebService stranger;
    QVERIFY(stranger.start());
    FakeFileHost strangeHost(&stranger);
    const QString name = QString(kind).replace(' ', '-') + (redirected ? "-r" : "-s");
    const QByteArray picture = png(16, false);
    strangeHost.addFile(name, picture);
    strangeHost.addStaticFile(name, picture);
    QString url = kind == "static file" ? stranger.baseUrl() + "static_file/" + name
                                        : strangeHost.fileUrl(name);
    if (redirected) {
        host->addRedirect(name, url);
        url = host->fileUrl(name);
    }

    StaticFile file;
    QSignalSpy errors(&file, &StaticFile::downloadError);
    QSignalSpy image(&file, &StaticFile::imageReady);
    QSignalSpy content(&file, &StaticFile::fileContentReady);
    startKind(&file, kind, url);
    QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, 10000);
    QTest::qWait(200);
    QCOMPARE(image.size() + content.size(), 0);
    QCOMPARE(stranger.requests().size(), 0);
    QCOMPARE(strangeHost.getCount(name), 0);
    QCOMPARE(host->getCount(name), redirected ? 1 : 0);
    QVERIFY(!QFileInfo::exists(file.getFileAddress()));
}

void TestDownloads::endlessPictureStopsAtItsCap_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("thumbnail") << "thumbnail";
    QTest::newRow("sticker") << "sticker";
    QTest::newRow("avatar") << "avatar";
}

void TestDownloads::endlessPictureStopsAtItsCap()
{
    QFETCH(QString, kind);
    const QString name = "endless-" + kind;
    host->addEndlessFile(name);
    // Far above what the cap and the buffers under it take; a download that
    // is still held past it is stopped here.
    const qint64 bound = 4 * StaticFile::kPictureCap + 64 * 1024 * 1024;
    const qint64 before = residentBytes();
    qint64 peak = before;
    StaticFile file;
    QSignalSpy errors(&file, &StaticFile::downloadError);
    QSignalSpy image(&file, &StaticFile::imageReady);
    QTimer sampler;
    connect(&sampler, &QTimer::timeout, this, [&] {
        peak = qMax(peak, residentBytes());
        if (peak - before > bound)
            file.cancelDownload();
    });
    sampler.start(20);
    startKind(&file, kind, host->fileUrl(name));
    QTRY_VERIFY_WITH_TIMEOUT(errors.size() == 1 || peak - before > bound, 30000);
    sampler.stop();
    qInfo("%s: resident memory grew by %lld KiB at most (bound %lld KiB); the server sent "
          "%lld KiB before the program hung up",
          qPrintable(kind), (peak - before) / 1024, bound / 1024, host->sentBytes(name) / 1024);
    QVERIFY2(peak - before <= bound, "the download was held past the bound");
    QCOMPARE(errors.size(), 1);
    QCOMPARE(image.size(), 0);
    QVERIFY(!QFileInfo::exists(file.getFileAddress()));
    QCOMPARE(partialFiles(file.getStoragePath()), QStringList());
}

void TestDownloads::heldUpDownloaderStillStopsAtItsCap_data()
{
    QTest::addColumn<bool>("redirected");
    QTest::newRow("asked directly") << false;
    QTest::newRow("redirected on the same host") << true;
}

void TestDownloads::heldUpDownloaderStillStopsAtItsCap()
{
    QFETCH(bool, redirected);
    // The downloader on a thread of its own, as on the program's core
    // thread, and that thread busy for a while once the picture streams in:
    // what the network layer reads meanwhile must wait for it, not pile up.
    const QString name = redirected ? "endless-held-target" : "endless-held";
    host->addEndlessFile(name);
    const QString asked = redirected ? QStringLiteral("endless-held-redirect") : name;
    if (redirected)
        host->addRedirect(asked, host->fileUrl(name));
    const qint64 bound = 4 * StaticFile::kPictureCap + 64 * 1024 * 1024;
    QThread worker;
    worker.start();
    QObject home;
    home.moveToThread(&worker);
    Downloader* downloader = nullptr;
    int ended = 0;
    QNetworkRequest request = FileHost::request(QUrl(host->fileUrl(asked)));
    request.setAttribute(Downloader::MaxBytesAttribute, StaticFile::kPictureCap);
    QMetaObject::invokeMethod(
        &home,
        [&] {
            downloader = new Downloader;
            for (auto end :
                 {&Downloader::refused, &Downloader::networkError, &Downloader::canceled})
                connect(
                    downloader, end, this, [&ended] { ++ended; }, Qt::QueuedConnection);
            downloader->start(request);
        },
        Qt::BlockingQueuedConnection);
    const qint64 before = residentBytes();
    qint64 peak = before;
    bool held = false;
    QTimer sampler;
    connect(&sampler, &QTimer::timeout, this, [&] {
        if (!held && host->sentBytes(name) > 1024 * 1024) {
            held = true;
            QMetaObject::invokeMethod(downloader, [] { QThread::msleep(3000); });
        }
        peak = qMax(peak, residentBytes());
        if (peak - before > bound)
            QMetaObject::invokeMethod(downloader, [downloader] { downloader->cancel(true); });
    });
    sampler.start(5);
    QTRY_VERIFY_WITH_TIMEOUT(ended > 0 || peak - before > bound, 30000);
    sampler.stop();
    QMetaObject::invokeMethod(
        downloader, [downloader] { delete downloader; }, Qt::BlockingQueuedConnection);
    worker.quit();
    worker.wait();
    qInfo("resident memory grew by %lld KiB at most (bound %lld KiB); the server sent %lld KiB",
          (peak - before) / 1024, bound / 1024, host->sentBytes(name) / 1024);
    QVERIFY(held);
    QVERIFY2(peak - before <= bound, "the download was held past the bound");
}

void TestDownloads::fileStopsAtItsDeclaredSize_data()
{
    QTest::addColumn<bool>("announced");
    QTest::newRow("longer than announced") << true;
    QTest::newRow("without length or end") << false;
}

void TestDownloads::fileStopsAtItsDeclaredSize()
{
    QFETCH(bool, announced);
    const qint64 declared = 1024 * 1024;
    const QString name = announced ? "longer-announced" : "longer-endless";
    if (announced)
        host->addGeneratedFile(name, 3 * declared);
    else
        host->addEndlessFile(name);
    StaticFile file;
    QSignalSpy errors(&file, &StaticFile::downloadError);
    QSignalSpy content(&file, &StaticFile::fileContentReady);
    qint64 most = 0;
    connect(&file, &StaticFile::downloadingProgress, this,
            [&](qlonglong received, qlonglong) { most = qMax<qint64>(most, received); });
    startKind(&file, "file", host->fileUrl(name), declared);
    QTRY_COMPARE_WITH_TIMEOUT(errors.size() + content.size(), 1, 30000);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(most <= declared, qPrintable(QString::number(most)));
    QVERIFY(!QFileInfo::exists(file.getFileAddress()));
    QCOMPARE(partialFiles(StaticFile::Downloads), QStringList());
    // Once: more of it would be as long.
    QCOMPARE(host->getCount(name), 1);
}

void TestDownloads::trickleEndsAtItsDeadline_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint64>("declared");
    QTest::addColumn<int>("deadline");
    QTest::newRow("sticker") << "sticker" << qint64(0) << 1500;
    QTest::newRow("thumbnail") << "thumbnail" << qint64(0) << 1500;
    QTest::newRow("small file") << "file" << Downloader::kSlowestRate << 1500;
    // A large file has the time its size above a picture's takes at the
    // slowest rate on top.
    QTest::newRow("large file") << "file" << Downloader::kMemoryCap + Downloader::kSlowestRate
                                << 2500;
}

void TestDownloads::trickleEndsAtItsDeadline()
{
    QFETCH(QString, kind);
    QFETCH(qint64, declared);
    QFETCH(int, deadline);
    // A few bytes every 100 ms: the stall timer (3 s) never fires, and only
    // the deadline ends the download.
    Downloader::setDeadline(1500);
    const QString name = "trickle-" + QString(QTest::currentDataTag()).replace(' ', '-');
    host->addEndlessFile(name, 50, 100);
    StaticFile file;
    QSignalSpy errors(&file, &StaticFile::downloadError);
    QSignalSpy canceled(&file, &StaticFile::downloadCanceled);
    QElapsedTimer clock;
    clock.start();
    startKind(&file, kind, host->fileUrl(name), declared);
    QTRY_VERIFY_WITH_TIMEOUT(errors.size() + canceled.size() > 0, 10000);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(clock.elapsed() >= deadline * 95 / 100, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(host->sentBytes(name) > 0);
    QVERIFY(!QFileInfo::exists(file.getFileAddress()));
    QCOMPARE(host->getCount(name), 1);
}

void TestDownloads::downloadShortOfDiskIsNotStarted_data()
{
    QTest::addColumn<qint64>("declared");
    QTest::addColumn<bool>("reserveAboveFree");
    QTest::newRow("larger than the disk") << (qint64(1) << 50) << false;
    QTest::newRow("would eat the reserve") << qint64(1024) << true;
}

void TestDownloads::downloadShortOfDiskIsNotStarted()
{
    QFETCH(qint64, declared);
    QFETCH(bool, reserveAboveFree);
    const QDir dir = StaticFile::getDownloadDir(StaticFile::Downloads);
    if (reserveAboveFree)
        // Well above what is free: other programs freeing a little space
        // meanwhile must not make room for it.
        Downloader::setDiskReserve(QStorageInfo(dir.absolutePath()).bytesAvailable() +
                                   (qint64(1) << 30));
    host->addFile("roomy.bin", QByteArray(1024, 'r'));
    StaticFile file;
    QSignalSpy space(&file, &StaticFile::notEnoughSpace);
    QSignalSpy errors(&file, &StaticFile::downloadError);
    QSignalSpy content(&file, &StaticFile::fileContentReady);
    startKind(&file, "file", host->fileUrl("roomy.bin"), declared);
    QCOMPARE(space.size(), 1);
    QCOMPARE(errors.size(), 1);
    QVERIFY(!file.isDownloading());
    QTest::qWait(100);
    QCOMPARE(content.size(), 0);
    QCOMPARE(host->getCount("roomy.bin"), 0);
}

void TestDownloads::downloadWaitsWhileTheReserveIsGivenBack()
{
    // The program's reserve of space was given back for what the person
    // writes: a download takes none of that room. It waits, holding little,
    // and goes on where it stopped once the reserve is owed no more.
    const qint64 size = 6 * 1024 * 1024;
    host->addGeneratedFile("waits.bin", size);
    Downloader::setRoomCheckInterval(20);
    Downloader::setStallTimeout(1000);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    auto reserve = givenBackReserve(folder.path());
    QVERIFY(reserve);
    QCOMPARE(SpaceReserve::owed(), kHugeReserve);

    CapturedLog log;
    StaticFile file;
    QSignalSpy content(&file, &StaticFile::fileContentReady);
    QSignalSpy errors(&file, &StaticFile::downloadError);
    file.setUrl(host->fileUrl("waits.bin"), StaticFile::LocalFirst, StaticFile::Others, false);
    QTRY_VERIFY_WITH_TIMEOUT(log.contains("Downloader::waitForRoom"), 10000);
    // Longer than its stall timeout would allow a silent transfer.
    QTest::qWait(Downloader::stallTimeout() + 500);
    QCOMPARE(content.size(), 0);
    QCOMPARE(errors.size(), 0);
    QVERIFY(!QFileInfo::exists(file.getFileAddress()));
    QVERIFY(file.isDownloading());

    // Taken again (or gone with its process): the download ends whole, in
    // the one transfer.
    reserve.reset();
    QCOMPARE(SpaceReserve::owed(), qint64(0));
    QVERIFY(content.wait(20000));
    QCOMPARE(errors.size(), 0);
    const QByteArray bytes = content.first().first().toByteArray();
    QCOMPARE(bytes.size(), int(size));
    for (qint64 offset : {qint64(0), size / 2 + 17, size - 1})
        QCOMPARE(bytes.at(int(offset)), FakeFileHost::generatedByte(offset));
    QCOMPARE(QFileInfo(file.getFileAddress()).size(), size);
    QCOMPARE(host->getCount("waits.bin"), 1);
    QCOMPARE(partialFiles(StaticFile::Others), QStringList());
}

void TestDownloads::downloadCutWhileWaitingStartsAgainWhole()
{
    // The connection ends while a download waits for room (the server gave
    // up on a reader that stopped): the transfer tried again starts from the
    // first byte, and what the first one held back is not written into it.
    const qint64 size = 3 * 1024 * 1024;
    const qint64 firstPart = 100 * 1024;
    host->addCutFile("cutwaiting.bin", size, firstPart);
    Downloader::setRoomCheckInterval(20);
    Downloader::setStallTimeout(10000);
    const int retry = Downloader::retryInterval();
    Downloader::setRetryInterval(300);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    auto reserve = givenBackReserve(folder.path());
    QVERIFY(reserve);

    CapturedLog log;
    log.clear(); // the log is kept across tests
    StaticFile file;
    QSignalSpy content(&file, &StaticFile::fileContentReady);
    QSignalSpy errors(&file, &StaticFile::downloadError);
    file.setUrl(host->fileUrl("cutwaiting.bin"), StaticFile::LocalFirst, StaticFile::Others, false);
    QTRY_VERIFY_WITH_TIMEOUT(log.contains("Downloader::waitForRoom"), 10000);
    QCOMPARE(host->getCount("cutwaiting.bin"), 1);
    // The next try is answered whole.
    host->addGeneratedFile("cutwaiting.bin", size);
    QTRY_COMPARE_WITH_TIMEOUT(host->getCount("cutwaiting.bin"), 2, 10000);
    QTest::qWait(200);
    reserve.reset();
    QVERIFY(content.wait(20000));
    Downloader::setRetryInterval(retry);
    QCOMPARE(errors.size(), 0);
    const QByteArray bytes = content.first().first().toByteArray();
    QCOMPARE(bytes.size(), int(size));
    for (qint64 offset : {qint64(0), firstPart, firstPart + 1, size / 2 + 17, size - 1})
        QCOMPARE(bytes.at(int(offset)), FakeFileHost::generatedByte(offset));
    QCOMPARE(QFileInfo(file.getFileAddress()).size(), size);
    QCOMPARE(partialFiles(StaticFile::Others), QStringList());
}

void TestDownloads::disguisedNameIsSavedPlain()
{
    const QString disguised = QString("invoice") + QChar(0x202E) + QString("gnp.exe");
    host->addFile("disguised", "not a picture");
    FileMessage message;
    message.setFileType(FileMessage::MsgFileType_Other);
    message.setFileId("disguised");
    message.setFileName(disguised);
    message.setFileUrl(host->fileUrl("disguised"));
    StaticFile file;
    QSignalSpy content(&file, &StaticFile::fileContentReady);
    file.setFileMessage(message, StaticFile::LocalFirst, StaticFile::Downloads, false);
    QVERIFY(content.wait(5000));
    const QDir dir = StaticFile::getDownloadDir(StaticFile::Downloads);
    QCOMPARE(file.getFileAddress(), dir.filePath("invoicegnp.exe"));
    QCOMPARE(readFile(dir.filePath("invoicegnp.exe")), QByteArray("not a picture"));
    const QStringList disguisedOnDisk =
        dir.entryList({"*" + QString(QChar(0x202E)) + "*"}, QDir::Files | QDir::Hidden);
    QCOMPARE(disguisedOnDisk, QStringList());
}

void TestDownloads::compressedAnswerIsNeverInflated_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("encoding");
    for (const char* kind : {"thumbnail", "sticker", "avatar", "file"}) {
        QTest::addRow("%s, deflate", kind) << QString(kind) << QByteArray("deflate");
        QTest::addRow("%s, gzip", kind) << QString(kind) << QByteArray("gzip");
    }
}

void TestDownloads::compressedAnswerIsNeverInflated()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, encoding);
    // About 1 MiB on the wire that inflates to 1 GiB. The program asks for
    // the bytes as they are and takes them as sent: what it holds stays near
    // what the server sent.
    static const QByteArray bomb = FakeFileHost::deflatedZeros(qint64(1) << 30);
    QByteArray body = bomb;
    if (encoding == "gzip") {
        // The same deflate data in a gzip wrapper: header, raw stream, and a
        // trailer (its check sum is never reached).
        body = QByteArray::fromHex("1f8b0800000000000003") + bomb.mid(2, bomb.size() - 6) +
               QByteArray(8, '\0');
    }
    const QString name = "bomb-" + QString(QTest::currentDataTag()).replace(", ", "-");
    host->addCompressedFile(name, body, encoding);
    const qint64 bound = 4 * StaticFile::kPictureCap + 64 * 1024 * 1024;
    const qint64 before = residentBytes();
    qint64 peak = before;
    StaticFile file;
    QSignalSpy errors(&file, &StaticFile::downloadError);
    QSignalSpy image(&file, &StaticFile::imageReady);
    QSignalSpy content(&file, &StaticFile::fileContentReady);
    QTimer sampler;
    connect(&sampler, &QTimer::timeout, this, [&] {
        peak = qMax(peak, residentBytes());
        if (peak - before > bound)
            file.cancelDownload();
    });
    sampler.start(5);
    startKind(&file, kind, host->fileUrl(name), 4 * 1024 * 1024);
    QTRY_VERIFY_WITH_TIMEOUT(
        errors.size() + content.size() + image.size() > 0 || peak - before > bound, 30000);
    QTest::qWait(100);
    peak = qMax(peak, residentBytes());
    sampler.stop();
    qInfo("%s: resident memory grew by %lld KiB at most (bound %lld KiB)", QTest::currentDataTag(),
          (peak - before) / 1024, bound / 1024);
    QVERIFY2(peak - before <= bound, "the answer was inflated in memory");
    const QList<ServiceRequest> asked = service.requestsFor("files/" + name);
    QVERIFY(!asked.isEmpty());
    QCOMPARE(asked.first().headers.value("accept-encoding"), QByteArray("identity"));
    // Bytes in an encoding the program did not ask for are no file of its
    // kind: nothing is kept of them.
    QCOMPARE(errors.size(), 1);
    QCOMPARE(image.size() + content.size(), 0);
    QVERIFY(!QFileInfo::exists(file.getFileAddress()));
    QCOMPARE(partialFiles(file.getStoragePath()), QStringList());
}

void TestDownloads::addressFormsOffTheHosts_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("fetchable");
    // The service's own host, however its name is written.
    QTest::newRow("own host") << "https://files.example.org/files/a" << true;
    QTest::newRow("own host, upper case") << "HTTPS://FILES.Example.ORG/files/a" << true;
    QTest::newRow("own host, its port written") << "https://files.example.org:443/files/a" << true;
    QTest::newRow("own host, a backslash in the user part")
        << "https://evil.example\\@files.example.org/files/a" << true;
    // Strangers dressed as the service.
    QTest::newRow("user part naming the host")
        << "https://files.example.org@evil.example/a" << false;
    QTest::newRow("user part with port") << "https://files.example.org:443@evil.example/a" << false;
    QTest::newRow("trailing dot") << "https://files.example.org./files/a" << false;
    QTest::newRow("longer name") << "https://files.example.org.evil.example/a" << false;
    QTest::newRow("name inside another") << "https://evilfiles.example.org/a" << false;
    QTest::newRow("sub-domain") << "https://x.files.example.org/a" << false;
    QTest::newRow("other port") << "https://files.example.org:8443/a" << false;
    QTest::newRow("IPv4 literal") << "https://93.184.216.34/a" << false;
    QTest::newRow("IPv4 as a number") << "https://1572395042/a" << false;
    QTest::newRow("IPv6 literal") << "https://[2001:db8::1]/a" << false;
    QTest::newRow("loopback IPv6") << "https://[::1]/a" << false;
    QTest::newRow("percent-encoded dot") << "https://files%2Eexample%2Eorg.evil.example/a" << false;
    QTest::newRow("look-alike letters")
        << QString::fromUtf8("https://fіles.example.org/a") << false;
    QTest::newRow("punycode") << "https://xn--fles-e2d.example.org/a" << false;
    QTest::newRow("backslashes for slashes")
        << "https:\\\\evil.example\\files.example.org" << false;
    QTest::newRow("scheme-relative") << "//evil.example/files/a" << false;
    QTest::newRow("path only") << "/files/a" << false;
    QTest::newRow("plain http") << "http://files.example.org/files/a" << false;
    QTest::newRow("ftp") << "ftp://files.example.org/files/a" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("file with the host") << "file://files.example.org/etc/passwd" << false;
    QTest::newRow("data") << "data:image/png;base64,AAAA" << false;
    QTest::newRow("websocket") << "wss://files.example.org/a" << false;
    QTest::newRow("no host") << "https:///files/a" << false;
    QTest::newRow("spaces around") << " https://evil.example/a " << false;
    QTest::newRow("empty") << "" << false;
}

void TestDownloads::addressFormsOffTheHosts()
{
    QFETCH(QString, address);
    QFETCH(bool, fetchable);
    const QByteArray fileHost = qgetenv("QUORVEL_FILE_HOST_URL");
    const QByteArray webHost = qgetenv("QUORVEL_WEB_BASE_URL");
    qputenv("QUORVEL_FILE_HOST_URL", "https://files.example.org/");
    qputenv("QUORVEL_WEB_BASE_URL", "https://api.example.org/");
    const bool answer = StaticFile::isFetchable(address);
    qputenv("QUORVEL_FILE_HOST_URL", fileHost);
    qputenv("QUORVEL_WEB_BASE_URL", webHost);
    QCOMPARE(answer, fetchable);
}

void TestDownloads::trickyAddressesNeverReachAStranger_data()
{
    QTest::addColumn<QString>("form");
    QTest::newRow("user part naming the service") << "https://%1@%2/files/%3";
    QTest::newRow("upper case") << "HTTPS://%2/FILES/%3";
    QTest::newRow("stranger by name") << "https://localhost:%4/files/%3";
    QTest::newRow("stranger as IPv4 number") << "https://2130706433:%4/files/%3";
    QTest::newRow("short IPv4") << "https://127.1:%4/files/%3";
    QTest::newRow("IPv6-mapped") << "https://[::ffff:127.0.0.1]:%4/files/%3";
    QTest::newRow("percent-encoded") << "https://127%2E0%2E0%2E1:%4/files/%3";
    QTest::newRow("plain http to the service") << "http://%1/files/%3";
}

void TestDownloads::trickyAddressesNeverReachAStranger()
{
    QFETCH(QString, form);
    // The stranger has a certificate as good as the service's, on another
    // port of the same address: only the address keeps the program away.
    FakeWebService stranger;
    QVERIFY(stranger.start());
    FakeFileHost strangeHost(&stranger);
    const QString name = "tricky-" + QString(QTest::currentDataTag()).replace(' ', '-');
    const QByteArray picture = png(16, false);
    strangeHost.addFile(name, picture);
    strangeHost.addFile(name.toUpper(), picture);
    const QString serviceAuthority = QUrl(service.baseUrl()).authority();
    const QString strangerAuthority = QUrl(stranger.baseUrl()).authority();
    const QString address = QString(form)
                                .replace("%1", serviceAuthority)
                                .replace("%2", strangerAuthority)
                                .replace("%3", name)
                                .replace("%4", QString::number(QUrl(stranger.baseUrl()).port()));
    for (const char* kind : {"thumbnail", "sticker", "avatar", "file"}) {
        StaticFile file;
        QSignalSpy errors(&file, &StaticFile::downloadError);
        QSignalSpy image(&file, &StaticFile::imageReady);
        QSignalSpy content(&file, &StaticFile::fileContentReady);
        startKind(&file, kind, address);
        QTRY_VERIFY_WITH_TIMEOUT(errors.size() + image.size() + content.size() > 0, 10000);
        QVERIFY2(image.size() + content.size() == 0,
                 qPrintable(QString(kind) + " taken from " + file.getFileAddress()));
    }
    QTest::qWait(200);
    QCOMPARE(stranger.requests().size(), 0);
    QCOMPARE(stranger.failedHandshakes(), 0);
}

void TestDownloads::redirectsEndOnTheServiceHosts_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("chain");
    for (const char* kind : {"thumbnail", "file"}) {
        QTest::addRow("%s to plain http", kind) << QString(kind) << "http";
        QTest::addRow("%s to a stranger dressed as the service", kind) << QString(kind) << "relay";
        QTest::addRow("%s in a loop", kind) << QString(kind) << "loop";
    }
}

void TestDownloads::redirectsEndOnTheServiceHosts()
{
    QFETCH(QString, kind);
    QFETCH(QString, chain);
    FakeWebService stranger;
    QVERIFY(stranger.start());
    FakeFileHost strangeHost(&stranger);
    const QString name = "moved-" + QString(QTest::currentDataTag()).replace(' ', '-');
    strangeHost.addFile(name, png(16, false));
    host->addFile(name + "-plain", png(16, false));
    if (chain == "http") {
        host->addRedirect(name, host->fileUrl(name + "-plain").replace("https://", "http://"));
    } else if (chain == "relay") {
        // The stranger's address dressed as the service's.
        const QString dressed = strangeHost.fileUrl(name).replace(
            "https://", "https://" + QUrl(service.baseUrl()).authority() + "@");
        host->addRedirect(name, dressed);
    } else {
        host->addRedirect(name, host->fileUrl(name + "-2"));
        host->addRedirect(name + "-2", host->fileUrl(name));
    }
    StaticFile file;
    QSignalSpy errors(&file, &StaticFile::downloadError);
    QSignalSpy canceled(&file, &StaticFile::downloadCanceled);
    QSignalSpy image(&file, &StaticFile::imageReady);
    QSignalSpy content(&file, &StaticFile::fileContentReady);
    startKind(&file, kind, host->fileUrl(name));
    QTRY_VERIFY_WITH_TIMEOUT(errors.size() + canceled.size() + image.size() + content.size() > 0,
                             20000);
    QTest::qWait(300);
    // Each ends as a failure of its own; none reaches the stranger or plain
    // http, and a loop is given up, not followed without end.
    QCOMPARE(errors.size() + canceled.size(), 1);
    QCOMPARE(image.size() + content.size(), 0);
    QCOMPARE(stranger.requests().size(), 0);
    QCOMPARE(stranger.failedHandshakes(), 0);
    QCOMPARE(host->getCount(name + "-plain"), 0);
    const int asked = host->getCount(name) + host->getCount(name + "-2");
    QVERIFY2(asked <= 64, qPrintable(QString::number(asked)));
    QVERIFY(!QFileInfo::exists(file.getFileAddress()));
}

void TestDownloads::cutDownloadLeavesNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint64>("size");
    for (const char* kind : {"thumbnail", "sticker", "avatar"})
        QTest::addRow("%s", kind) << QString(kind) << qint64(512 * 1024);
    QTest::newRow("small file") << "file" << qint64(512 * 1024);
    QTest::newRow("large file") << "file" << qint64(12 * 1024 * 1024);
}

void TestDownloads::cutDownloadLeavesNothing()
{
    QFETCH(QString, kind);
    QFETCH(qint64, size);
    // Every try is cut off half-way: the download ends as failed after its
    // tries and the queue's later rounds, and nothing of it stays on disk,
    // under its name or beside it.
    const QString name = "cut-" + QString(QTest::currentDataTag()).replace(' ', '-');
    host->addCutFile(name, size, size / 2);
    DownloadManager::setNetworkRetryInterval(100);
    StaticFile file;
    QSignalSpy errors(&file, &StaticFile::downloadError);
    QSignalSpy canceled(&file, &StaticFile::downloadCanceled);
    QSignalSpy image(&file, &StaticFile::imageReady);
    QSignalSpy content(&file, &StaticFile::fileContentReady);
    startKind(&file, kind, host->fileUrl(name), size);
    QTRY_VERIFY_WITH_TIMEOUT(errors.size() + canceled.size() + image.size() + content.size() > 0,
                             30000);
    DownloadManager::setNetworkRetryInterval(60000);
    QTest::qWait(200);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(canceled.size() + image.size() + content.size(), 0);
    QCOMPARE(host->getCount(name),
             (DownloadManager::kNetworkRetries + 1) * (Downloader::kMaxRestarts + 1));
    QVERIFY(!QFileInfo::exists(file.getFileAddress()));
    QCOMPARE(partialFiles(file.getStoragePath()), QStringList());
}

void TestDownloads::cutDownloadIsTriedAgain_data()
{
    QTest::addColumn<bool>("stalled");
    // The file host is away (the service restarts), or the transfer stops
    // half-way (the service went away mid-answer).
    QTest::newRow("host away") << false;
    QTest::newRow("stalled half-way") << true;
}

void TestDownloads::cutDownloadIsTriedAgain()
{
    // The download ends as an error the bubble shows once, not as
    // cancelled, and the file arrives and is kept once the service answers
    // again, without the person asking again.
    QFETCH(bool, stalled);
    FakeWebService later;
    QVERIFY(later.start());
    const quint16 port = quint16(QUrl(later.baseUrl()).port());
    FakeFileHost laterHost(&later);
    ServiceHost named(later.baseUrl());
    const QString address = laterHost.fileUrl("back");
    if (stalled) {
        Downloader::setStallTimeout(400);
        laterHost.addStalledFile("back", 100000, 2000);
    } else {
        laterHost.addFile("back", "here at last");
        later.close();
    }
    DownloadManager::setNetworkRetryInterval(100);
    StaticFile::setTryAgainInterval(300);
    FileMessage message;
    message.setFileType(FileMessage::MsgFileType_Other);
    message.setFileId("back");
    message.setFileName("back.txt");
    message.setFileUrl(address);
    StaticFile file;
    QSignalSpy errors(&file, &StaticFile::downloadError);
    QSignalSpy canceled(&file, &StaticFile::downloadCanceled);
    QSignalSpy content(&file, &StaticFile::fileContentReady);
    QVERIFY(!file.setFileMessage(message, StaticFile::LocalFirst, StaticFile::Downloads, false));
    QVERIFY(errors.wait(15000));
    QCOMPARE(errors.first().first().toString(), QString("ERROR IN Network."));
    // Still away for a while: tried again, told once.
    QTest::qWait(800);
    if (stalled)
        laterHost.addFile("back", "here at last");
    else
        QVERIFY(later.start(port));
    QVERIFY(content.wait(15000));
    DownloadManager::setNetworkRetryInterval(60000);
    StaticFile::setTryAgainInterval(30000);
    QCOMPARE(content.first().first().toByteArray(), QByteArray("here at last"));
    QCOMPARE(errors.size(), 1);
    QCOMPARE(canceled.size(), 0);
    QCOMPARE(readFile(file.getFileAddress()), QByteArray("here at last"));
    QVERIFY(file.isFileDownloaded(message, StaticFile::Downloads));
}

QTEST_MAIN(TestDownloads)
#include "tst_downloads.moc"
