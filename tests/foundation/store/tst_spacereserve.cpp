// The program's reserve of disk space on a small tmpfs: taken only from room
// to spare, given back when a write of what the person wrote finds the disk
// full (the write then goes in, and reads back after the store opens again),
// left alone by other writes, and taken again once room returns. A store
// that cannot open on the full disk (its log still to be turned into a
// table) opens with the reserve's room, says so, and reads as written. The
// reserve's bytes take room even where the disk compresses.
// Mounts the tmpfs itself: needs root, skipped otherwise.

#include "failfs.h"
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
    void aFailedWriteHoldsOnlyWhatWasHeld_data();
    void aFailedWriteHoldsOnlyWhatWasHeld();
    void aShortReserveGivesBackWhatItHolds_data();
    void aShortReserveGivesBackWhatItHolds();
    void roomFreedMidSessionServesTheNextFullDisk();

private:
    QString filler() const { return disk + QStringLiteral("/filler"); }
    QString store() const { return disk + QStringLiteral("/store"); }
    // A store whose records are still in its log: opening it needs room.
    void storeInLog(int records, const QByteArray& value);
    // A write of what the person wrote, tried until the disk refuses one
    // (a filled tmpfs keeps a little slack); false when none was refused.
    static bool personsWritesUntilRefused(QLevelDB* db, const QByteArray& prefix,
                                          const QByteArray& value, QSignalSpy* givenBack);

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

void TestSpaceReserve::storeInLog(int records, const QByteArray& value)
{
    QLevelDB db;
    db.setFilename(store());
    QCOMPARE(db.open(), QLevelDB::Ok);
    for (int i = 0; i < records; ++i)
        QVERIFY(db.putText("kept " + QByteArray::number(i), value));
}

bool TestSpaceReserve::personsWritesUntilRefused(QLevelDB* db, const QByteArray& prefix,
                                                 const QByteArray& value, QSignalSpy* givenBack)
{
    const int before = givenBack->size();
    for (int i = 0; i < 200 && givenBack->size() == before; ++i) {
        const SpaceReserve::PersonsWrite write;
        if (!db->putText(prefix + QByteArray::number(i), value))
            return false;
    }
    return givenBack->size() == before + 1;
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

void TestSpaceReserve::aFailedWriteHoldsOnlyWhatWasHeld_data()
{
    QTest::addColumn<QString>("error");
    QTest::addColumn<qint64>("held");
    for (const char* error : {"EIO", "ENOSPC"}) {
        QTest::addRow("%s, nothing held", error) << error << qint64(0);
        QTest::addRow("%s, part held", error) << error << qint64(3 * 1024 * 1024);
    }
}

void TestSpaceReserve::aFailedWriteHoldsOnlyWhatWasHeld()
{
    QFETCH(QString, error);
    QFETCH(qint64, held);
    SpaceReserve reserve(disk);
    if (held > 0) {
        QFile part(reserve.path());
        QVERIFY(part.open(QIODevice::WriteOnly));
        QVERIFY(part.resize(held));
    }
    const qint64 owedBefore = SpaceReserve::owed();
    QVERIFY2(FailFs(disk)
                 .operations(QStringLiteral("write"))
                 .error(error)
                 .matching(QLatin1String(SpaceReserve::kFileName))
                 .applyHere(),
             "the failing-file library is not loaded");
    QSignalSpy taken(&reserve, &SpaceReserve::taken);
    QVERIFY(!reserve.take());
    FailFs::clearHere();
    QVERIFY(!reserve.isHeld());
    QCOMPARE(taken.size(), 0);
    QCOMPARE(QFileInfo(reserve.path()).size(), held);
    QCOMPARE(QFileInfo::exists(reserve.path()), held > 0);
    QCOMPARE(SpaceReserve::owed(), owedBefore);
    // The disk writes again: the reserve is made whole.
    QVERIFY(reserve.take());
    QCOMPARE(taken.size(), 1);
    QCOMPARE(QFileInfo(reserve.path()).size(), reserve.size());
}

void TestSpaceReserve::aShortReserveGivesBackWhatItHolds_data()
{
    QTest::addColumn<qint64>("held");
    QTest::newRow("left short") << qint64(1024 * 1024);
    QTest::newRow("left empty") << qint64(0);
}

void TestSpaceReserve::aShortReserveGivesBackWhatItHolds()
{
    // A start on a full disk with the reserve file of an earlier run left
    // short: it gives back what it holds and owes no more than that.
    QFETCH(qint64, held);
    storeInLog(60, QByteArray(4000, 's'));
    {
        QFile part(disk + QLatin1Char('/') + QLatin1String(SpaceReserve::kFileName));
        QVERIFY(part.open(QIODevice::WriteOnly));
        QByteArray bytes(int(held), Qt::Uninitialized);
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 7919 % 251);
        QCOMPARE(part.write(bytes), held);
    }
    QVERIFY(SmallDisk::fill(filler()));
    SpaceReserve reserve(disk);
    QVERIFY(!reserve.take()); // no room to make it whole
    QCOMPARE(QFileInfo(reserve.path()).size(), held);
    reserve.install();
    QSignalSpy givenBack(&reserve, &SpaceReserve::givenBack);
    QSignalSpy told(QLevelDB::events(), &QLevelDBEvents::storeOpenedWithReserve);
    {
        QLevelDB db;
        db.setRetriesOpen(false);
        db.setFilename(store());
        const QLevelDB::Status opened = db.open();
        QCOMPARE(SpaceReserve::owed(), held);
        QVERIFY(!QFileInfo::exists(reserve.path()));
        if (held > 0) {
            QCOMPARE(givenBack.size(), 1);
            QCOMPARE(opened, QLevelDB::Ok);
            QCOMPARE(told.size(), 1);
            QByteArray got;
            QVERIFY(db.getText("kept 59", &got));
        } else {
            // Nothing to give: the open is not told it has room.
            QCOMPARE(givenBack.size(), 0);
            QCOMPARE(opened, QLevelDB::IOError);
            QCOMPARE(told.size(), 0);
        }
    }
    reserve.uninstall();
    QFile::remove(filler());
    QVERIFY(reserve.take());
    QCOMPARE(SpaceReserve::owed(), qint64(0));
}

void TestSpaceReserve::roomFreedMidSessionServesTheNextFullDisk()
{
    SpaceReserve reserve(disk);
    reserve.setWatchInterval(50);
    QVERIFY(reserve.take());
    reserve.install();
    QSignalSpy givenBack(&reserve, &SpaceReserve::givenBack);
    QSignalSpy taken(&reserve, &SpaceReserve::taken);
    const QByteArray value(4000, 'p');
    QLevelDB db;
    db.setFilename(store());
    QCOMPARE(db.open(), QLevelDB::Ok);
    QVERIFY(SmallDisk::fill(filler()));
    QVERIFY2(personsWritesUntilRefused(&db, "first ", value, &givenBack),
             qPrintable(db.lastError()));
    QCOMPARE(SpaceReserve::owed(), reserve.size());
    // The person frees room: the reserve is taken again while the session
    // goes on, and owed no more.
    QFile::remove(filler());
    QTRY_COMPARE_WITH_TIMEOUT(taken.size(), 1, 10000);
    QVERIFY(reserve.isHeld());
    QCOMPARE(SpaceReserve::owed(), qint64(0));
    // The disk runs full again: the reserve serves it again.
    QVERIFY(SmallDisk::fill(filler()));
    QVERIFY2(personsWritesUntilRefused(&db, "second ", value, &givenBack),
             qPrintable(db.lastError()));
    QCOMPARE(givenBack.size(), 2);
    db.close();
    reserve.uninstall();
    QFile::remove(filler());
    QLevelDB again;
    again.setFilename(store());
    QCOMPARE(again.open(), QLevelDB::Ok);
    QByteArray got;
    QVERIFY(again.getText("first 0", &got));
    QVERIFY(again.getText("second 0", &got));
    QCOMPARE(got, value);
}

int main(int argc, char** argv)
{
    FailFs::preloadIntoSelf(argv);
    QCoreApplication app(argc, argv);
    TestSpaceReserve test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_spacereserve.moc"
