// The sticker market's values as set and copied by hand: what a setter stores
// is what its getter and the JSON form give back, and a copy keeps every field.
#include "Managers/Sticker/stickerapi.h"
#include "Managers/Sticker/stickerapirequest.h"
#include "Managers/Sticker/stickerbanner.h"
#include "Managers/Sticker/stickercategory.h"
#include "Managers/Sticker/stickerpackageinfo.h"
#include "Managers/Sticker/stickerurl.h"
#include "foundation/datetime.h"

#include <QtTest>

class TestStickerValues : public QObject
{
    Q_OBJECT

private slots:
    void resolutionHoldsItsDensity();
    void urlForResolution_data();
    void urlForResolution();
    void urlCopiesMessageAndAddresses();
    void packageSettersReachJson();
    void packageInfoSettersAndCopies();
    void starLevels_data();
    void starLevels();
    void bannerAndCategory();
    void apiRequestFields();
    void timestampIsNowInMilliseconds();
};

void TestStickerValues::resolutionHoldsItsDensity()
{
    StickerResolution resolution;
    QCOMPARE(resolution.getResolution(), StickerResolution::None);
    resolution.setResolution(StickerResolution::xhdpi);
    QCOMPARE(resolution.getResolution(), StickerResolution::xhdpi);
    const StickerResolution copy = resolution;
    QCOMPARE(copy.getResolution(), StickerResolution::xhdpi);
}

void TestStickerValues::urlForResolution_data()
{
    QTest::addColumn<int>("resolution");
    QTest::addColumn<QString>("url");
    QTest::newRow("stored") << int(StickerResolution::mdpi) << "m";
    QTest::newRow("stored empty") << int(StickerResolution::xxxhdpi) << "";
    QTest::newRow("not offered") << int(StickerResolution::hdpi) << "";
    QTest::newRow("none") << int(StickerResolution::None) << "";
}

void TestStickerValues::urlForResolution()
{
    QFETCH(int, resolution);
    QFETCH(QString, url);
    StickerUrl sticker;
    sticker.insertUrl(StickerResolution::mdpi, "m");
    sticker.insertUrl(StickerResolution::xxxhdpi, "");
    QCOMPARE(sticker.getUrlForResolution(StickerResolution::Resolution(resolution)), url);
}

void TestStickerValues::urlCopiesMessageAndAddresses()
{
    StickerMessage message;
    message.setStickerId("s");
    message.setStickerPackageId("p");
    StickerUrl source;
    source.setStickerMessage(message);
    source.insertUrl(StickerResolution::hdpi, "h");

    StickerUrl target;
    target.insertUrl(StickerResolution::ldpi, "old");
    target.setDataFromStickerUrl(source);
    QCOMPARE(target, source);
    QCOMPARE(target.getUrlForResolution(StickerResolution::ldpi), QString());
    const StickerUrl copied(source);
    QCOMPARE(copied.getStickerMessage().getStickerPackageId(), QString("p"));

    // Setting the map replaces it; the JSON form only adds.
    target.setUrls(StickerUrl::Urls{{StickerResolution::xxhdpi, "xx"}});
    QCOMPARE(target.getResolutions(),
             QList<StickerResolution::Resolution>{StickerResolution::xxhdpi});
    target.setUrls(QJsonObject{{"ldpi", "l"}});
    QCOMPARE(target.getUrls().size(), 2);
}

void TestStickerValues::packageSettersReachJson()
{
    StickerPackage package;
    package.setId("p1");
    package.setPrice(1.5);
    package.setThUrl("https://t");
    package.setTitle("Cats");
    package.setDownloads("12");
    const QJsonObject json = package.toJsonObject();
    QCOMPARE(json.value("Price").toString(), QString("1.5"));
    StickerPackage read;
    QVERIFY(read.setDataFromJson(json));
    QCOMPARE(read, package);

    StickerPackage copy;
    copy.fromStickerPackage(package);
    QCOMPARE(copy, package);
}

void TestStickerValues::packageInfoSettersAndCopies()
{
    StickerPackageInfo info;
    info.setId("p");
    info.setAuthor("me");
    info.setCatId("c");
    info.setDateAdded(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
    info.setDescription("d");
    info.setStarMean(4.25);
    info.setStickersThumbnailUrl("st");
    info.insertStarCount(2, 9);
    info.insertStarCount(2, 3); // a level's count is replaced, not added
    QCOMPARE(info.getStars(), (QHash<int, int>{{2, 3}}));

    const QJsonObject json = info.toJsonObject();
    QCOMPARE(json.value("Author").toString(), QString("me"));
    QCOMPARE(json.value("DateAdded").toString(), QString("2026-03-04 05:06:07"));
    QCOMPARE(json.value("StarMean").toString(), QString("4.25"));
    QCOMPARE(json.value("Stars").toObject().value("Two").toString(), QString("3"));
    QCOMPARE(json.value("Stars").toObject().value("Five").toString(), QString("0"));
    QCOMPARE(json.value("StickersThumbnail").toString(), QString("st"));

    StickerPackageInfo copy;
    copy.fromStickerPackageInfo(info);
    QCOMPARE(copy.getAuthor(), QString("me"));
    QCOMPARE(copy.getCatId(), QString("c"));
    QCOMPARE(copy.getStarMean(), 4.25);
    QCOMPARE(copy.getStickersThumbnailUrl(), QString("st"));
    QCOMPARE(copy.getStars(), info.getStars());
    QCOMPARE(copy.getId(), QString("p"));

    // The details copied onto a plain package keep only the package's part.
    StickerPackage plain;
    plain.fromStickerPackage(info);
    QCOMPARE(plain.getId(), QString("p"));
}

void TestStickerValues::starLevels_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("text");
    QTest::newRow("one") << 1 << "One";
    QTest::newRow("five") << 5 << "Five";
    QTest::newRow("zero") << 0 << "";
    QTest::newRow("six") << 6 << "";
}

void TestStickerValues::starLevels()
{
    QFETCH(int, level);
    QFETCH(QString, text);
    QCOMPARE(StickerPackageInfo::toString(level), text);
    if (!text.isEmpty()) {
        QCOMPARE(StickerPackageInfo::toInt(text), level);
        QCOMPARE(StickerPackageInfo::toInt(text.toUpper()), 0);
    }
}

void TestStickerValues::bannerAndCategory()
{
    StickerBanner banner;
    banner.setId("b");
    banner.setShowTime(7);
    QVERIFY(banner.isEmpty());
    banner.setUrl("https://u");
    QVERIFY(banner.isValid());
    StickerBanner read;
    QVERIFY(read.setDataFromJson(banner.toJsonObject()));
    QCOMPARE(read.getShowTime(), 7);
    QCOMPARE(read.getUrl(), QString("https://u"));
    banner.clear();
    QVERIFY(banner.isEmpty());
    QCOMPARE(banner.getShowTime(), 7);

    StickerCategory category;
    category.setId("c");
    category.setName("Animals");
    category.setThumbnailUrl("https://th");
    QVERIFY(category.isValid());
    QCOMPARE(category.getThumbnailUrl(), QString("https://th"));
    category.clear();
    QVERIFY(category.isEmpty());
    QCOMPARE(category.getName(), QString("Animals"));
}

void TestStickerValues::apiRequestFields()
{
    StickerApiRequest request;
    QVERIFY(request.isEmpty());
    request.setType(StickerApiRequest::BrowseCategoryIndex);
    request.setIndex("7");
    QVERIFY(!request.isEmpty());
    QCOMPARE(request.getIndex(), QString("7"));
    request.clear();
    QVERIFY(request.isEmpty());
    QCOMPARE(request.getIndex(), QString());
}

void TestStickerValues::timestampIsNowInMilliseconds()
{
    const qint64 before = DateTime::getDateTimeInMSecs();
    bool ok = false;
    const qint64 stamp = StickerApi::getTimestamp().toLongLong(&ok);
    QVERIFY(ok);
    QVERIFY(stamp >= before);
    QVERIFY(stamp <= DateTime::getDateTimeInMSecs());
}

QTEST_GUILESS_MAIN(TestStickerValues)
#include "tst_stickervalues.moc"
