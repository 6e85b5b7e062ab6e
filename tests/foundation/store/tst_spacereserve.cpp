// The program's reserve of disk space on a small tmpfs: taken only from room
// to spare, given back when a write of what the person wrote finds the disk
// full (the write then goes in, and reads back after the store opens again),
// left alone by other writes, and taken again once room returns. A store
// that cannot open on the full disk (its log still to be turned into a
// table) opens with the reserve's room, says so, and reads as written. The
// reserve's bytes take room even where the disk compresses.
// Mounts the tmpfs itself: needs root, skipped otherwise.

#include "foundation/spacereserve.h"
#include "smalldisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <qleveldb.h>

class TestSpaceReserve : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void takenOnlyFromRoomToSpare();
    void fullDiskWrite_data();
    void fullDiskWrite();
    void takenAgainWhenRoomReturns();
    void aStartOnAFullDiskOpensWithTheReserve();
    void itsBytesTakeRoomOnAnyDisk();
    void aNewStoreOnAFullDiskLeavesItAlone();

private:
    QString filler() const { return disk + QStringLiteral("/filler"); }
    QString store() const { return disk + QStringLiteral("/store"); }

    QTemporaryDir root;
    QString disk;
    SmallDisk small;
};

void TestSpaceReserve::initTestCase()
{
    QVERIFY(root.isValid());
    disk = root.filePath("disk");
    QString why;
    if (!small.mount(disk, "24m", &why))
        QSKIP(qPrintable(why));
}

void TestSpaceReserve::cleanupTestCase()
{
    small.unmount();
}

void TestSpaceReserve::init()
{
    QLevelDB::destroyDB(store());
    QFile::remove(filler());
    QFile::remove(disk + "/" + SpaceReserve::kFileName);
}

void TestSpaceReserve::takenOnlyFromRoomToSpare()
{
    SpaceReserve reserve(disk);
    QVERIFY(reserve.take());
    QVERIFY(reserve.isHeld());
    QCOMPARE(QFileInfo(reserve.path()).size(), qint64(SpaceReserve::kDefaultSize));
    // Real blocks, not a hole a full disk could not fill.
    QCOMPARE(QFileInfo(reserve.path()).size(), reserve.size());
    QVERIFY(reserve.giveBack());
    QVERIFY(!QFileInfo::exists(reserve.path()));
    QVERIFY(!reserve.giveBack()); // nothing left to give

    // Less than the reserve and as much again is free: not taken.
    {
        QFile file(filler());
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray block(1024 * 1024, 'f');
        for (int i = 0; i < 10; ++i)
            QCOMPARE(file.write(block), qint64(block.size()));
    }
    QVERIFY(!reserve.take());
    QVERIFY(!QFileInfo::exists(reserve.path()));
}

void TestSpaceReserve::fullDiskWrite_data()
{
    QTest::addColumn<bool>("persons");
    QTest::newRow("what the person wrote") << true;
    QTest::newRow("another write") << false;
}

void TestSpaceReserve::fullDiskWrite()
{
    QFETCH(bool, persons);
    SpaceReserve reserve(disk);
    QVERIFY(reserve.take());
    reserve.install();
    QSignalSpy givenBack(&reserve, &SpaceReserve::givenBack);
    const QByteArray value(4000, 'm');
    {
        QLevelDB db;
        db.setFilename(store());
        QCOMPARE(db.open(), QLevelDB::Ok);
        QVERIFY(db.putText("before", value));
        QVERIFY(SmallDisk::fill(filler()));
        // The disk refuses the write itself (a filled tmpfs may keep a little
        // slack in the store's files): a few writes make sure.
        bool refusedOnce = false;
        const QLevelDB::WriteOutcome outcome = QLevelDB::outcomeOf([&] {
            for (int i = 0; i < 50 && !refusedOnce; ++i) {
                const QByteArray key = "written " + QByteArray::number(i);
                bool ok;
                if (persons) {
                    const SpaceReserve::PersonsWrite write;
                    ok = db.putText(key, value);
                } else {
                    ok = db.putText(key, value);
                }
                refusedOnce = !ok || givenBack.size() > 0;
                if (persons)
                    QVERIFY2(ok, qPrintable(db.lastError()));
            }
        });
        QVERIFY2(refusedOnce, "the disk never refused a write: nothing was tested");
        if (persons) {
            QCOMPARE(givenBack.size(), 1);
            QVERIFY(outcome.written);
            QVERIFY(!reserve.isHeld());
        } else {
            QCOMPARE(givenBack.size(), 0);
            QVERIFY(!outcome.written);
            QVERIFY(reserve.isHeld());
        }
    }
    // What was stored with the reserve's room is on disk.
    QFile::remove(filler());
    QLevelDB db;
    db.setFilename(store());
    QCOMPARE(db.open(), QLevelDB::Ok);
    QByteArray read;
    QVERIFY(db.getText("before", &read));
    if (persons) {
        int found = 0;
        for (int i = 0; i < 50; ++i)
            found += db.getText("written " + QByteArray::number(i), &read) ? 1 : 0;
        QVERIFY(found > 0);
        QCOMPARE(read, value);
    }
    reserve.uninstall();
}

void TestSpaceReserve::takenAgainWhenRoomReturns()
{
    SpaceReserve reserve(disk);
    reserve.setWatchInterval(100);
    QVERIFY(reserve.take());
    QVERIFY(SmallDisk::fill(filler()));
    QVERIFY(reserve.giveBack());
    // The room it gave back is not enough to take it again.
    QTest::qWait(500);
    QVERIFY(!reserve.isHeld());
    QSignalSpy taken(&reserve, &SpaceReserve::taken);
    QFile::remove(filler());
    QTRY_COMPARE_WITH_TIMEOUT(taken.size(), 1, 5000);
    QVERIFY(reserve.isHeld());
}

void TestSpaceReserve::aStartOnAFullDiskOpensWithTheReserve()
{
    // A store whose records are still in its log (a core killed while the
    // disk was full): opening it turns the log into a table, which takes
    // room the full disk does not have.
    const QByteArray value(4000, 'r');
    {
        QLevelDB db;
        db.setFilename(store());
        QCOMPARE(db.open(), QLevelDB::Ok);
        for (int i = 0; i < 300; ++i)
            QVERIFY(db.putText("kept " + QByteArray::number(i), value));
    }
    SpaceReserve reserve(disk);
    QVERIFY(reserve.take());
    QVERIFY(SmallDisk::fill(filler()));
    {
        // Without the reserve it cannot open: the case is real.
        QLevelDB db;
        db.setRetriesOpen(false);
        db.setFilename(store());
        QCOMPARE(db.open(), QLevelDB::IOError);
    }
    reserve.install();
    QSignalSpy told(QLevelDB::events(), &QLevelDBEvents::storeOpenedWithReserve);
    QSignalSpy givenBack(&reserve, &SpaceReserve::givenBack);
    {
        QLevelDB db;
        db.setRetriesOpen(false);
        db.setFilename(store());
        QCOMPARE(db.open(), QLevelDB::Ok);
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.first().at(0).toString(), store());
        QCOMPARE(givenBack.size(), 1);
        QVERIFY(!reserve.isHeld());
        QCOMPARE(SpaceReserve::owed(), reserve.size());
        int read = 0;
        for (int i = 0; i < 300; ++i) {
            QByteArray got;
            read += db.getText("kept " + QByteArray::number(i), &got) && got == value ? 1 : 0;
        }
        QCOMPARE(read, 300);
    }
    reserve.uninstall();
    // Room again: the reserve is taken back and owed no more.
    QFile::remove(filler());
    QVERIFY(reserve.take());
    QCOMPARE(SpaceReserve::owed(), qint64(0));
}

void TestSpaceReserve::itsBytesTakeRoomOnAnyDisk()
{
    // Zeros take no room where the disk compresses or drops them: the
    // reserve's bytes are not to be squeezed.
    SpaceReserve reserve(disk);
    QVERIFY(reserve.take());
    QFile file(reserve.path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QCOMPARE(qint64(bytes.size()), reserve.size());
    QVERIFY(qCompress(bytes.left(1024 * 1024), 9).size() > 1000 * 1000);
    // Two of its 64 KiB pieces are not alike.
    QVERIFY(bytes.mid(0, 65536) != bytes.mid(65536, 65536));
}

void TestSpaceReserve::aNewStoreOnAFullDiskLeavesItAlone()
{
    // A store that holds nothing yet (one an arrival would make) is not
    // worth the room kept for what the person writes.
    SpaceReserve reserve(disk);
    QVERIFY(reserve.take());
    reserve.install();
    QVERIFY(SmallDisk::fill(filler()));
    QSignalSpy givenBack(&reserve, &SpaceReserve::givenBack);
    {
        QLevelDB db;
        db.setRetriesOpen(false);
        db.setFilename(store());
        QCOMPARE(db.open(), QLevelDB::IOError);
    }
    QCOMPARE(givenBack.size(), 0);
    QVERIFY(reserve.isHeld());
    reserve.uninstall();
}

QTEST_GUILESS_MAIN(TestSpaceReserve)
#include "tst_spacereserve.moc"
