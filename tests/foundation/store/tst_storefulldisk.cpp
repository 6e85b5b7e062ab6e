// A store on a small tmpfs that fills up: every write the disk refuses is
// reported as failed (and counted for the thread), a write once space is back
// succeeds without closing the store, and everything reported as written
// reads back after the store is opened again, nothing reported as failed does.
// Mounts the tmpfs itself: needs root, skipped otherwise.

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <qleveldbevents.h>

#include "smalldisk.h"

#include <qleveldb.h>

namespace {

// Twenty records in a store's log, one byte of the first record's payload
// flipped.
void damagedStore(const QString& folder)
{
    {
        QLevelDB db;
        db.setFilename(folder);
        QCOMPARE(db.open(), QLevelDB::Ok);
        for (int i = 0; i < 20; ++i)
            QVERIFY(db.putText(QByteArray::number(i), QByteArray(2000, 'v')));
    }
    const QStringList logs = QDir(folder).entryList({QStringLiteral("*.log")}, QDir::Files);
    QCOMPARE(logs.size(), 1);
    QFile log(folder + QLatin1Char('/') + logs.first());
    QVERIFY(log.open(QIODevice::ReadWrite));
    QVERIFY(log.seek(7 + 30));
    char byte = 0;
    QVERIFY(log.getChar(&byte));
    QVERIFY(log.seek(7 + 30));
    QVERIFY(log.putChar(char(byte ^ 0x10)));
}

} // namespace

class TestStoreFullDisk : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void refusedWritesFailAndTheStoreWritesAgain_data();
    void refusedWritesFailAndTheStoreWritesAgain();
    void aRepairWithNoRoomForItsCopyIsTriedAgainOnceThereIsRoom();
    void aRepairThatFillsTheDiskIsTriedAgainOnceThereIsRoom();

private:
    QTemporaryDir root;
    QString disk;
    SmallDisk small;
};

void TestStoreFullDisk::initTestCase()
{
    QVERIFY(root.isValid());
    disk = root.filePath("disk");
    QString why;
    if (!small.mount(disk, "4m", &why))
        QSKIP(qPrintable(why));
}

void TestStoreFullDisk::cleanupTestCase()
{
    small.unmount();
}

void TestStoreFullDisk::refusedWritesFailAndTheStoreWritesAgain_data()
{
    QTest::addColumn<int>("leftFree");
    QTest::addColumn<int>("valueBytes");
    // Nothing left, a few records' worth left (the disk fills in the middle
    // of one), and a page and a bit with records larger than a page.
    QTest::newRow("full") << 0 << 700;
    QTest::newRow("fills mid-record") << 5000 << 700;
    QTest::newRow("large records") << 6000 << 5000;
}

void TestStoreFullDisk::refusedWritesFailAndTheStoreWritesAgain()
{
    QFETCH(int, leftFree);
    QFETCH(int, valueBytes);
    const QString folder = disk + QStringLiteral("/store");
    QLevelDB::destroyDB(folder);
    const QString filler = disk + QStringLiteral("/filler");
    const QString room = disk + QStringLiteral("/room");
    QFile::remove(filler);
    QFile::remove(room);

    QStringList written;
    QStringList refused;
    {
        QLevelDB db;
        db.setFilename(folder);
        QCOMPARE(db.open(), QLevelDB::Ok);
        const auto write = [&](const QString& key) {
            bool ok = false;
            const QLevelDB::WriteOutcome outcome = QLevelDB::outcomeOf(
                [&] { ok = db.putText(key.toUtf8(), QByteArray(valueBytes, 'v') + key.toUtf8()); });
            // A refused write is always reported as such, to its caller and
            // to the piece of work it was part of.
            QCOMPARE(outcome.written, ok);
            if (!ok) {
                QCOMPARE(outcome.failure.filename, folder);
                QVERIFY(!outcome.failure.notOpen);
                QVERIFY(!outcome.failure.reason.isEmpty());
            }
            (ok ? written : refused) << key;
        };
        for (int i = 0; i < 5; ++i)
            write(QStringLiteral("before %1").arg(i));
        // Room for leftFree bytes: a file of that size, made first and
        // removed once the rest of the disk is full.
        if (leftFree > 0) {
            QFile reserve(room);
            QVERIFY(reserve.open(QIODevice::WriteOnly));
            QCOMPARE(reserve.write(QByteArray(leftFree, 'r')), qint64(leftFree));
        }
        QVERIFY(SmallDisk::fill(filler));
        QFile::remove(room);
        // The writes as one piece of work: it learns of those refused within.
        const QLevelDB::WriteOutcome whole = QLevelDB::outcomeOf([&] {
            for (int i = 0; i < 30; ++i)
                write(QStringLiteral("full %1").arg(i));
        });
        QVERIFY2(!refused.isEmpty(), "the full disk took every write");
        QVERIFY(!whole.written);
        // Space again: the store writes at once, without being reopened; a
        // piece of work after the refused ones knows nothing of them.
        QVERIFY(QFile::remove(filler));
        QVERIFY(QLevelDB::outcomeOf([&] { write(QStringLiteral("after")); }).written);
        for (int i = 0; i < 20; ++i) {
            write(QStringLiteral("after %1").arg(i));
            QVERIFY2(written.last() == QStringLiteral("after %1").arg(i),
                     qPrintable(db.lastError()));
        }
        for (const QString& key : qAsConst(written)) {
            QByteArray value;
            QVERIFY2(db.getText(key.toUtf8(), &value), qPrintable(key));
        }
    }
    QLevelDB again;
    again.setFilename(folder);
    QCOMPARE(again.open(), QLevelDB::Ok);
    for (const QString& key : qAsConst(written)) {
        QByteArray value;
        QVERIFY2(again.getText(key.toUtf8(), &value), qPrintable(key + " lost after reopening"));
        QCOMPARE(value, QByteArray(valueBytes, 'v') + key.toUtf8());
    }
    for (const QString& key : qAsConst(refused))
        QVERIFY2(!again.exists(key.toUtf8()), qPrintable(key + " was refused but is stored"));
}

void TestStoreFullDisk::aRepairWithNoRoomForItsCopyIsTriedAgainOnceThereIsRoom()
{
    const QString folder = disk + QStringLiteral("/damaged");
    QLevelDB::destroyDB(folder);
    const QString filler = disk + QStringLiteral("/filler");
    QFile::remove(filler);
    damagedStore(folder);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(SmallDisk::fill(filler));

    QLevelDBEvents* events = QLevelDB::events();
    QSignalSpy cannotOpen(events, &QLevelDBEvents::storeCannotOpen);
    QSignalSpy repaired(events, &QLevelDBEvents::storeRepaired);
    QLevelDB db;
    db.setFilename(folder);
    // Not repaired without its copy, and said why: tried again, never
    // refused for good.
    QCOMPARE(db.open(), QLevelDB::IOError);
    QCOMPARE(cannotOpen.count(), 1);
    QCOMPARE(QLevelDBEvents::causeOf(cannotOpen.first().at(1).toString()), QLevelDBEvents::NoSpace);
    QVERIFY(repaired.isEmpty());
    QVERIFY(QFile::remove(filler));
    QTRY_VERIFY_WITH_TIMEOUT(db.resident(), 10000);
    QCOMPARE(repaired.count(), 1);
    const QFileInfo store(folder);
    QCOMPARE(store.absoluteDir()
                 .entryList({store.fileName() + QStringLiteral(".damaged-*")},
                            QDir::Dirs | QDir::NoDotAndDotDot)
                 .size(),
             1);
    // The damaged record is dropped, every other reads as written.
    int readable = 0;
    for (int i = 0; i < 20; ++i) {
        QByteArray value;
        if (db.getText(QByteArray::number(i), &value)) {
            QCOMPARE(value, QByteArray(2000, 'v'));
            ++readable;
        }
    }
    QCOMPARE(readable, 19);
}

void TestStoreFullDisk::aRepairThatFillsTheDiskIsTriedAgainOnceThereIsRoom()
{
    // Room for the repair's copy and no more: the repair's own writes find
    // the disk full. The store is not refused as damage that cannot be
    // mended: it is tried again, and repaired and opened once there is room.
    const QString folder = disk + QStringLiteral("/filled by its repair");
    QLevelDB::destroyDB(folder);
    const QString filler = disk + QStringLiteral("/filler");
    QFile::remove(filler);
    damagedStore(folder);
    if (QTest::currentTestFailed())
        return;
    // The pages a copy of every file takes, and a little more.
    qint64 copyPages = 0;
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files))
        copyPages += (file.size() + 4095) / 4096;
    QVERIFY(SmallDisk::fill(filler));
    QVERIFY(QFile::resize(filler, QFileInfo(filler).size() - (copyPages + 2) * 4096));

    QLevelDBEvents* events = QLevelDB::events();
    QSignalSpy cannotOpen(events, &QLevelDBEvents::storeCannotOpen);
    QSignalSpy repaired(events, &QLevelDBEvents::storeRepaired);
    QLevelDB db;
    db.setFilename(folder);
    QCOMPARE(db.open(), QLevelDB::IOError);
    // Told as a full disk, which the person can mend.
    QCOMPARE(cannotOpen.count(), 1);
    QCOMPARE(QLevelDBEvents::causeOf(cannotOpen.first().at(1).toString()), QLevelDBEvents::NoSpace);
    QVERIFY(repaired.isEmpty());
    QVERIFY(QFile::remove(filler));
    QTRY_VERIFY_WITH_TIMEOUT(db.resident(), 10000);
    QCOMPARE(repaired.count(), 1);
    int readable = 0;
    for (int i = 0; i < 20; ++i) {
        QByteArray value;
        if (db.getText(QByteArray::number(i), &value)) {
            QCOMPARE(value, QByteArray(2000, 'v'));
            ++readable;
        }
    }
    QCOMPARE(readable, 19);
}

QTEST_GUILESS_MAIN(TestStoreFullDisk)
#include "tst_storefulldisk.moc"
