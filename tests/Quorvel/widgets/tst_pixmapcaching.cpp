// Pictures kept in the process's pixmap cache under a key: found when the
// image is there (also after the cache lost it), refused when it is missing.
#include "widgets/pixmapcaching.h"

#include <QPixmapCache>
#include <QTemporaryDir>
#include <QtTest>

class TestPixmapCaching : public QObject
{
    Q_OBJECT

private slots:
    void findCachedPixmap_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<bool>("cacheCleared");
        QTest::newRow("loaded") << true << false;
        QTest::newRow("loaded again after the cache lost it") << true << true;
        QTest::newRow("missing image") << false << false;
    }

    void findCachedPixmap()
    {
        QFETCH(bool, present);
        QFETCH(bool, cacheCleared);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("icon.png"));
        if (present) {
            QImage image(64, 32, QImage::Format_ARGB32);
            image.fill(Qt::red);
            QVERIFY(image.save(path));
        }
        const QString key = QStringLiteral("testIcon%1%2").arg(present).arg(cacheCleared);
        QPixmap first;
        QCOMPARE(::findCachedPixmap(key, &first, path, QSize(16, 16)), present);
        if (cacheCleared)
            QPixmapCache::clear();
        QPixmap second(3, 3);
        QCOMPARE(::findCachedPixmap(key, &second, path, QSize(16, 16)), present);
        QCOMPARE(second.isNull(), !present);
        if (present) {
            // Scaled into the size, its proportions kept.
            QCOMPARE(second.size(), QSize(16, 8));
            QCOMPARE(first.size(), second.size());
        }
    }
};

QTEST_MAIN(TestPixmapCaching)
#include "tst_pixmapcaching.moc"
