// The plain state of the web-service classes: a queue entry's inputs and
// tries, the client's nonce and methods, the handler's base address, an
// upload's mode, a download's local address and picture flag, the download
// queues' names.
#include "webapi/FileApi/downloadmanager.h"
#include "webapi/FileApi/staticfile.h"
#include "webapi/FileApi/uploadrequest.h"
#include "webapi/GeneralApi/clientinfoprovider.h"
#include "webapi/GeneralApi/networkhandler.h"
#include "webapi/GeneralApi/procedureinputpair.h"

#include <QtTest>

class TestWebApiValues : public QObject
{
    Q_OBJECT

private slots:
    void procedureInputPair();
    void clientInfoSettersAndFreshValues();
    void handlerBaseAddress_data();
    void handlerBaseAddress();
    void uploadMode();
    void staticFileAddressAndPictureFlag();
    void downloadQueueNames();
};

void TestWebApiValues::procedureInputPair()
{
    ProcedureInputPair pair(PROC_Report, {{"ReportTitle", "a"}});
    QVERIFY(!pair.isEmpty());
    QVERIFY(!pair.isTimedOut());
    pair.setInputs({{"ReportTitle", "b"}, {"ReportType", "info"}});
    QCOMPARE(pair.getInputs().value("ReportTitle").toString(), QString("b"));
    QCOMPARE(pair.getInputs().size(), 2);
    pair.setTries(3);
    pair.setTimedOut(true);
    QVERIFY(pair.isTimedOut());
    // Only the count goes back; the rest of the entry stays.
    pair.resetTries();
    QCOMPARE(pair.getTries(), 0);
    QVERIFY(pair.isTimedOut());
    QCOMPARE(pair.getProcedure(), PROC_Report);
    pair.clear();
    QVERIFY(pair.isEmpty());
    QVERIFY(!pair.isTimedOut());
    QVERIFY(pair.getInputs().isEmpty());
}

void TestWebApiValues::clientInfoSettersAndFreshValues()
{
    ClientInfoProvider info;
    QCOMPARE(info.getEncryptionMethod(), QString("AES128CBC"));
    QCOMPARE(info.getHashMethod(), QString("SHA1"));
    QVERIFY(info.getServerNonce().isEmpty());
    info.setEncryptionMethod("AES256CBC");
    info.setHashMethod("SHA256");
    info.setPhoneNo("989121234567");
    info.setServerNonce("server-nonce");
    info.setTimeStamp("12345");
    QCOMPARE(info.getEncryptionMethod(), QString("AES256CBC"));
    QCOMPARE(info.getHashMethod(), QString("SHA256"));
    QCOMPARE(info.getPhoneNo(), QString("989121234567"));
    QCOMPARE(info.getServerNonce(), QString("server-nonce"));
    QCOMPARE(info.getTimeStamp(), QString("12345"));

    // A fresh time stamp replaces the one set and is kept.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const QString stamp = info.genTimestampAndSetIt();
    bool ok = false;
    const qint64 value = stamp.toLongLong(&ok);
    QVERIFY(ok);
    QVERIFY(!stamp.startsWith('+') && !stamp.startsWith('0'));
    QVERIFY(qAbs(value - before) < 60 * 60 * 1000);
    QCOMPARE(info.getTimeStamp(), stamp);
}

void TestWebApiValues::handlerBaseAddress_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("subDir");
    QTest::addColumn<QString>("url");
    QTest::newRow("root with slash") << "https://api.test/"
                                     << "report/"
                                     << "https://api.test/report/";
    QTest::newRow("nothing inserted between") << "https://api.test/v1"
                                              << "salam/"
                                              << "https://api.test/v1salam/";
    QTest::newRow("empty base") << ""
                                << "x/"
                                << "x/";
}

void TestWebApiValues::handlerBaseAddress()
{
    QFETCH(QString, base);
    QFETCH(QString, subDir);
    QFETCH(QString, url);
    NetworkHandler handler;
    handler.setApiURL(base);
    QCOMPARE(handler.getApiURL(), base);
    QCOMPARE(handler.getRequestURL(subDir).toString(), url);
}

void TestWebApiValues::uploadMode()
{
    UploadRequest request("/tmp/a.png", UploadMode_File, FileMessage::MsgFileType_Image);
    QCOMPARE(request.getMode(), UploadMode_File);
    request.setMode(UploadMode_Static);
    QCOMPARE(request.getMode(), UploadMode_Static);
    // A copy carries the mode.
    UploadRequest copy;
    copy.fromUploadRequest(request);
    QCOMPARE(copy.getMode(), UploadMode_Static);
}

void TestWebApiValues::staticFileAddressAndPictureFlag()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("clip.mp4");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not really a video");
    file.close();

    StaticFile staticFile;
    QVERIFY(staticFile.getFileAddress().isEmpty());
    QVERIFY(!staticFile.getIsImage());
    staticFile.setIsImage(true);
    QVERIFY(staticFile.getIsImage());
    staticFile.setFileAddress(path);
    QCOMPARE(staticFile.getFileAddress(), path);
    staticFile.setIsImage(false);
    QVERIFY(!staticFile.getIsImage());
}

void TestWebApiValues::downloadQueueNames()
{
    DownloadManager* sticker = DownloadManager::getStickerInstance();
    QCOMPARE(sticker->getDmName(), QString("Sticker DM"));
    sticker->setDmName("Renamed DM");
    QCOMPARE(sticker->getDmName(), QString("Renamed DM"));
    sticker->setDmName("Sticker DM");
    QCOMPARE(DownloadManager::getAvatarThumbnailInstance()->getDmName(),
             QString("AvatarThumbnail DM"));
}

QTEST_GUILESS_MAIN(TestWebApiValues)
#include "tst_webapivalues.moc"
