// Stores under real file faults: the preload library makes opens and reads of
// a store's files fail in this very process, and damage is made in the files
// of a closed store. A seed is drawn only where none was ever stored, a store
// that cannot open is tried again by itself, and damage is found, repaired
// after a copy is kept, and told.

#include "Managers/Channel/channelmanager.h"
#include "Managers/Contact/contactmanager.h"
#include "Managers/Group/groupmanager.h"
#include "Managers/XMPP/xmppmanager.h"
#include "Managers/storetroublereporter.h"
#include "failfs.h"
#include "foundation/cryptoapi.h"
#include "foundation/database.h"
#include "foundation/storeseed.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <leveldb/db.h>
#include <qleveldbevents.h>

#include <dlfcn.h>
#include <unistd.h>

#include <memory>

namespace {

// Sets the faults of this process (the library is preloaded, see main).
void setFaults(const FailFs& faults)
{
    QVERIFY2(faults.applyHere(), "the failing-file library is not loaded");
}

void clearFaults()
{
    FailFs::clearHere();
}

// The key under which a store keeps a value's record.
std::string storedKey(const QString& key)
{
    return CryptoApi::hash(key.toUtf8(), CryptoApi::SHA512).toBase64().toStdString();
}

// The raw record of a key, read with LevelDB alone.
std::string readRaw(const QString& dir, const std::string& key)
{
    leveldb::DB* db = nullptr;
    if (!leveldb::DB::Open(leveldb::Options(), dir.toStdString(), &db).ok())
        return std::string("<cannot open>");
    std::unique_ptr<leveldb::DB> holder(db);
    std::string value;
    db->Get(leveldb::ReadOptions(), key, &value);
    return value;
}

void deleteRaw(const QString& dir, const std::string& key)
{
    leveldb::DB* db = nullptr;
    QVERIFY(leveldb::DB::Open(leveldb::Options(), dir.toStdString(), &db).ok());
    std::unique_ptr<leveldb::DB> holder(db);
    QVERIFY(db->Delete(leveldb::WriteOptions(), key).ok());
}

void writeRaw(const QString& dir, const std::string& key, const std::string& value)
{
    leveldb::DB* db = nullptr;
    leveldb::Options options;
    options.create_if_missing = true;
    QVERIFY(leveldb::DB::Open(options, dir.toStdString(), &db).ok());
    std::unique_ptr<leveldb::DB> holder(db);
    QVERIFY(db->Put(leveldb::WriteOptions(), key, value).ok());
}

// A store named name holding "k0".."k4" -> "value 0".."value 4", closed.
void fillStore(const QString& name)
{
    DataBase db(name);
    QVERIFY(db.isOpen());
    for (int i = 0; i < 5; ++i)
        QVERIFY(db.put(QStringLiteral("k%1").arg(i), QStringLiteral("value %1").arg(i)));
}

// Opening a closed store again moves its log into a table file.
void settleIntoTable(const QString& name)
{
    DataBase db(name);
    QVERIFY(db.isOpen());
}

int readable(DataBase& db)
{
    int found = 0;
    for (int i = 0; i < 5; ++i) {
        QString value;
        if (db.get(QStringLiteral("k%1").arg(i), &value) &&
            value == QStringLiteral("value %1").arg(i))
            ++found;
    }
    return found;
}

QString onlyFile(const QString& dir, const QString& pattern)
{
    const QStringList files = QDir(dir).entryList({pattern}, QDir::Files);
    return files.size() == 1 ? dir + QLatin1Char('/') + files.first() : QString();
}

// Flips one byte in the middle of the payload of the log's record number n
// (records: 7-byte headers, the length at bytes 4-5, little-endian).
bool flipLogRecord(const QString& log, int n)
{
    QFile file(log);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    int offset = 0;
    for (int i = 0; offset + 7 <= bytes.size(); ++i) {
        const int length = (uchar(bytes[offset + 4])) | (uchar(bytes[offset + 5]) << 8);
        if (i == n) {
            bytes[offset + 7 + length / 2] = char(bytes[offset + 7 + length / 2] ^ 0x5a);
            file.seek(0);
            return file.write(bytes) == bytes.size();
        }
        offset += 7 + length;
    }
    return false;
}

// Flips one byte of a file, in the data of a table at that offset.
void flipByte(const QString& path, int offset)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    QVERIFY(offset < bytes.size());
    bytes[offset] = char(bytes[offset] ^ 0x5a);
    QVERIFY(file.seek(0));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// Flips one byte of the data of the newest table of the store.
void damageNewestTable(const QString& dir)
{
    const QStringList tables =
        QDir(dir).entryList({QStringLiteral("*.ldb")}, QDir::Files, QDir::Name);
    QVERIFY(!tables.isEmpty());
    flipByte(dir + QLatin1Char('/') + tables.last(), 20);
}

// A store holding only its seed, in a table of its own: what is written
// next settles into a newer table.
void seedInItsOwnTable(const QString& name)
{
    QDir(DataBase::pathForName(name)).removeRecursively();
    {
        DataBase db(name);
        QVERIFY(db.isOpen());
    }
    settleIntoTable(name);
}

// The record of key alone in the newest table of a store, whose opens fail
// with EIO (too many open files does the same): that record cannot be read
// while the store is open and every other record can.
void failTableOf(const QString& name, const QString& key)
{
    {
        DataBase db(name);
        QByteArray value;
        QVERIFY(db.getUtf8(key, &value));
        QVERIFY(db.putUtf8(key, value));
    }
    const QString dir = DataBase::pathForName(name);
    const int before = QDir(dir).entryList({QStringLiteral("*.ldb")}, QDir::Files).size();
    settleIntoTable(name);
    const QStringList tables =
        QDir(dir).entryList({QStringLiteral("*.ldb")}, QDir::Files, QDir::Name);
    QCOMPARE(tables.size(), before + 1);
    setFaults(FailFs(dir)
                  .operations(QStringLiteral("open"))
                  .error(QStringLiteral("EIO"))
                  .matching(tables.last())
                  .readOpensOnly());
}

} // namespace

class TestStoreFaults : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup() { clearFaults(); }
    void seedIsDrawnOnlyWhereNoneWasStored_data();
    void seedIsDrawnOnlyWhereNoneWasStored();
    void aDamagedSeedIsKept_data();
    void aDamagedSeedIsKept();
    void aSeedFileThatCannotBeReadIsNotNeededWhereTheRecordsAgree();
    void aRecordThatDoesNotDecryptIsAFailedRead();
    void damageIsFoundRepairedAndTold_data();
    void damageIsFoundRepairedAndTold();
    void aDamagedTableIsAFailedReadRepairedAndToldOnce();
    void twoDamagedStoresAreToldOnceEach();
    void aRepairWhileOpenNeverLosesTheSeed();
    void aRecordOfAnotherShapeIsAFailedRead_data();
    void aRecordOfAnotherShapeIsAFailedRead();
    void aRepairIsToldUntilSeenAndEachDamageKeepsItsCopy();
    void aStoreThatCannotOpenAgainIsToldWhyAndTriedAgain();
    void damageACompactionMeetsIsRepairedAndWritesGoOn();
    void anAddressBookThatCannotBeReadIsNeverWrittenOver_data();
    void anAddressBookThatCannotBeReadIsNeverWrittenOver();
    void aGroupListThatCannotBeReadIsNeverWrittenOver();
    void aChannelListThatCannotBeReadIsNeverWrittenOver();
    void anOutboxWhosePlaceCannotBeReadIsNeverWrittenOver_data();
    void anOutboxWhosePlaceCannotBeReadIsNeverWrittenOver();
};

void TestStoreFaults::initTestCase()
{
    QCoreApplication::setOrganizationName("Quorvel");
    QCoreApplication::setApplicationName("Quorvel Desktop");
    QVERIFY(dlsym(RTLD_DEFAULT, "quorvel_failfs_reload"));
}

void TestStoreFaults::seedIsDrawnOnlyWhereNoneWasStored_data()
{
    QTest::addColumn<QString>("ops");
    QTest::addColumn<QString>("match");
    QTest::addColumn<bool>("readOpensOnly");
    QTest::addColumn<bool>("settled");

    // The seed in a table file whose open fails once: the store opens but
    // its seed cannot be read.
    QTest::newRow("the seed's table cannot be read once") << "open"
                                                          << ".ldb" << true << true;
    // The log holding the seed cannot be read once: LevelDB's open fails.
    QTest::newRow("the log cannot be read once") << "read"
                                                 << ".log" << false << false;
}

void TestStoreFaults::seedIsDrawnOnlyWhereNoneWasStored()
{
    QFETCH(QString, ops);
    QFETCH(QString, match);
    QFETCH(bool, readOpensOnly);
    QFETCH(bool, settled);

    const QString name = QStringLiteral("seed ") + QTest::currentDataTag();
    fillStore(name);
    if (settled)
        settleIntoTable(name);
    const QString dir = DataBase::pathForName(name);
    const std::string seedBefore = readRaw(dir, "index");
    QVERIFY(!seedBefore.empty());

    FailFs faults(dir);
    faults.operations(ops).error(QStringLiteral("EIO")).matching(match).atMost(1);
    if (readOpensOnly)
        faults.readOpensOnly();
    setFaults(faults);
    QSignalSpy again(QLevelDB::events(), &QLevelDBEvents::storeOpenedAgain);
    DataBase db(name);
    // The failed read is an error of the open, never "no seed yet".
    QVERIFY(!db.isOpen());
    QCOMPARE(db.openStatus(), QLevelDB::IOError);
    QString value;
    QVERIFY(!db.get(QStringLiteral("k0"), &value));
    QVERIFY(!db.put(QStringLiteral("k0"), QStringLiteral("written while closed")));

    // Tried again by itself; the stored values read back intact.
    QTRY_VERIFY_WITH_TIMEOUT(db.isOpen(), 5000);
    QCOMPARE(db.openStatus(), QLevelDB::Ok);
    QCOMPARE(again.count(), 1);
    QCOMPARE(readable(db), 5);
    db.close();
    QCOMPARE(readRaw(dir, "index"), seedBefore);
}

void TestStoreFaults::aDamagedSeedIsKept_data()
{
    QTest::addColumn<QStringList>("damaged");
    QTest::addColumn<bool>("opens");

    // One copy damaged: written back from the others.
    QTest::newRow("the record") << QStringList{"index"} << true;
    QTest::newRow("both records") << QStringList{"index", "!index"} << true;
    QTest::newRow("the second record and the file") << QStringList{"!index", "SEED"} << true;
    // One copy holds a well-formed seed that is not this store's: the two
    // that agree stand, and the odd one is written over, never the others.
    QTest::newRow("the record holds another seed") << QStringList{"~index"} << true;
    QTest::newRow("the second record holds another seed") << QStringList{"~!index"} << true;
    // Every copy damaged or gone: kept as it is, and refused.
    QTest::newRow("every copy") << QStringList{"index", "!index", "SEED"} << false;
    QTest::newRow("every copy gone") << QStringList{"-index", "-!index", "-SEED"} << false;
}

void TestStoreFaults::aDamagedSeedIsKept()
{
    QFETCH(QStringList, damaged);
    QFETCH(bool, opens);

    const QString name = QStringLiteral("damaged seed ") + QTest::currentDataTag();
    const QString dir = DataBase::pathForName(name);
    QDir(dir).removeRecursively();
    fillStore(name);
    const std::string seed = readRaw(dir, "index");
    QCOMPARE(readRaw(dir, "!index"), seed);
    const std::string bad = "Bnot a seed at all";
    for (const QString& copy : damaged) {
        if (copy == QLatin1String("SEED")) {
            QFile file(dir + QStringLiteral("/SEED"));
            QVERIFY(file.open(QIODevice::ReadWrite));
            QByteArray bytes = file.readAll();
            bytes[10] = char(bytes[10] ^ 0x01);
            QVERIFY(file.seek(0));
            QCOMPARE(file.write(bytes), qint64(bytes.size()));
        } else if (copy == QLatin1String("-SEED")) {
            QVERIFY(QFile::remove(dir + QStringLiteral("/SEED")));
        } else if (copy.startsWith(QLatin1Char('-'))) {
            deleteRaw(dir, copy.mid(1).toStdString());
        } else if (copy.startsWith(QLatin1Char('~'))) {
            writeRaw(dir, copy.mid(1).toStdString(),
                     (QByteArray("B") + StoreSeed::draw().toBase64()).toStdString());
        } else {
            writeRaw(dir, copy.toStdString(), bad);
        }
    }

    QSignalSpy cannotOpen(QLevelDB::events(), &QLevelDBEvents::storeCannotOpen);
    DataBase db(name);
    QCOMPARE(db.isOpen(), opens);
    if (opens) {
        QCOMPARE(readable(db), 5);
        db.close();
        // Every copy is the seed again.
        QCOMPARE(readRaw(dir, "index"), seed);
        QCOMPARE(readRaw(dir, "!index"), seed);
        DataBase again(name);
        QCOMPARE(readable(again), 5);
        return;
    }
    QCOMPARE(db.openStatus(), QLevelDB::Corruption);
    QVERIFY2(db.lastError().contains(QStringLiteral("seed")), qPrintable(db.lastError()));
    QCOMPARE(cannotOpen.count(), 1);
    QVERIFY(!db.put(QStringLiteral("k9"), QStringLiteral("new")));
    db.close();
    // Nothing was overwritten and no new seed drawn: the store is as it was.
    const bool gone = damaged.first().startsWith(QLatin1Char('-'));
    QCOMPARE(readRaw(dir, "index"), gone ? std::string() : bad);
    QCOMPARE(readRaw(dir, "!index"), gone ? std::string() : bad);
    QCOMPARE(readRaw(dir, storedKey(QStringLiteral("k9"))), std::string());
    QCOMPARE(QFileInfo::exists(dir + QStringLiteral("/SEED")), !gone);
}

void TestStoreFaults::aSeedFileThatCannotBeReadIsNotNeededWhereTheRecordsAgree()
{
    // The file of the seed cannot be opened, for good (its permissions):
    // both records hold the seed, so the store opens and reads; a read of
    // the file that fails is never taken for a damaged store.
    const QString name = QStringLiteral("seed file unreadable");
    const QString dir = DataBase::pathForName(name);
    QDir(dir).removeRecursively();
    fillStore(name);
    FailFs faults(dir);
    faults.operations(QStringLiteral("open,read"))
        .error(QStringLiteral("EACCES"))
        .matching(QStringLiteral("/SEED"));
    setFaults(faults);
    QSignalSpy cannotOpen(QLevelDB::events(), &QLevelDBEvents::storeCannotOpen);
    DataBase db(name);
    QVERIFY2(db.isOpen(), qPrintable(db.lastError()));
    QCOMPARE(readable(db), 5);
    QCOMPARE(cannotOpen.count(), 0);
    db.close();
    clearFaults();
    QVERIFY(QFileInfo::exists(dir + QStringLiteral("/SEED")));
    DataBase again(name);
    QCOMPARE(readable(again), 5);
}

void TestStoreFaults::aRecordThatDoesNotDecryptIsAFailedRead()
{
    // A record enciphered under another store's key: valid Base64 whole
    // blocks that do not decrypt to well-formed padding.
    const QString other = QStringLiteral("other key");
    fillStore(other);
    const QString name = QStringLiteral("foreign record");
    fillStore(name);
    const std::string k0 = storedKey(QStringLiteral("k0"));
    const std::string foreign = readRaw(DataBase::pathForName(other), k0);
    QVERIFY(!foreign.empty());
    writeRaw(DataBase::pathForName(name), k0, foreign);

    DataBase db(name);
    QVERIFY(db.isOpen());
    QString value = QStringLiteral("unchanged");
    QVERIFY(!db.get(QStringLiteral("k0"), &value));
    QCOMPARE(value, QStringLiteral("unchanged"));
    QCOMPARE(db.lastReadStatus(), QLevelDB::Corruption);
    QVERIFY(db.get(QStringLiteral("k1"), &value));
    QCOMPARE(db.lastReadStatus(), QLevelDB::Ok);
    QVERIFY(!db.get(QStringLiteral("never written"), &value));
    QCOMPARE(db.lastReadStatus(), QLevelDB::NotFound);
    db.close();
    // Kept on disk as it is.
    QCOMPARE(readRaw(DataBase::pathForName(name), k0), foreign);
}

void TestStoreFaults::damageIsFoundRepairedAndTold_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("told");
    QTest::addColumn<int>("atLeastReadable");

    QTest::newRow("one flipped byte in the log") << "flip" << true << 4;
    QTest::newRow("CURRENT names a missing manifest") << "manifest" << true << 5;
    // A power cut in the middle of the last write: its record is lost, and
    // that is told as any repair is.
    QTest::newRow("a torn last record") << "torn" << true << 4;
}

void TestStoreFaults::damageIsFoundRepairedAndTold()
{
    QFETCH(QString, damage);
    QFETCH(bool, told);
    QFETCH(int, atLeastReadable);

    const QString name = QStringLiteral("damage ") + damage;
    const QString dir = DataBase::pathForName(name);
    fillStore(name);
    const QString log = onlyFile(dir, QStringLiteral("*.log"));
    QVERIFY(!log.isEmpty());
    if (damage == QLatin1String("flip")) {
        // Record 0 is the seed; record 3 holds "k2".
        QVERIFY(flipLogRecord(log, 3));
    } else if (damage == QLatin1String("manifest")) {
        QFile current(dir + QStringLiteral("/CURRENT"));
        QVERIFY(current.open(QIODevice::WriteOnly | QIODevice::Truncate));
        current.write("MANIFEST-999999\n");
    } else {
        QVERIFY(QFile::resize(log, QFileInfo(log).size() - 3));
    }

    QSignalSpy repaired(QLevelDB::events(), &QLevelDBEvents::storeRepaired);
    DataBase db(name);
    QVERIFY2(db.isOpen(), qPrintable(db.lastError()));
    QCOMPARE(repaired.count(), told ? 1 : 0);
    const int found = readable(db);
    QVERIFY2(found >= atLeastReadable && found <= 5, qPrintable(QString::number(found)));
    if (told) {
        QCOMPARE(repaired.first().at(0).toString(), dir);
        // The files as they were are kept beside the store.
        const QString copy = repaired.first().at(1).toString();
        QVERIFY(copy.startsWith(dir));
        QVERIFY(QFileInfo::exists(copy + QStringLiteral("/CURRENT")));
        QVERIFY(!onlyFile(copy, QStringLiteral("*.log")).isEmpty() ||
                damage == QLatin1String("manifest"));
    }
    // Opened again, nothing more is told: the damage was mended once.
    db.close();
    DataBase again(name);
    QVERIFY(again.isOpen());
    QCOMPARE(repaired.count(), told ? 1 : 0);
    QCOMPARE(readable(again), found);
}

void TestStoreFaults::aDamagedTableIsAFailedReadRepairedAndToldOnce()
{
    // The seed in one table, the values in another, whose data is damaged:
    // only reads meet the damage.
    const QString name = QStringLiteral("damaged table");
    const QString dir = DataBase::pathForName(name);
    {
        DataBase db(name);
        QVERIFY(db.isOpen());
    }
    settleIntoTable(name);
    fillStore(name);
    settleIntoTable(name);
    QStringList tables = QDir(dir).entryList({QStringLiteral("*.ldb")}, QDir::Files, QDir::Name);
    QCOMPARE(tables.size(), 2);
    damageNewestTable(dir);

    StoreTroubleReporter reporter;
    QSignalSpy told(&reporter, &StoreTroubleReporter::trouble);
    reporter.start(DataBase::folder());
    QSignalSpy repaired(QLevelDB::events(), &QLevelDBEvents::storeRepaired);
    {
        DataBase db(name);
        QVERIFY2(db.isOpen(), qPrintable(db.lastError()));
        QString value = QStringLiteral("unchanged");
        QVERIFY(!db.get(QStringLiteral("k0"), &value));
        QCOMPARE(db.lastReadStatus(), QLevelDB::Corruption);
        QVERIFY(db.lastReadFailed());
        QCOMPARE(value, QStringLiteral("unchanged"));
        QCOMPARE(repaired.count(), 1);
        // The repair dropped the block it could not read: never another
        // value, and told once however often it is read.
        for (int round = 0; round < 3; ++round) {
            for (int i = 0; i < 5; ++i) {
                QString v;
                if (db.get(QStringLiteral("k%1").arg(i), &v))
                    QCOMPARE(v, QStringLiteral("value %1").arg(i));
            }
        }
        QVERIFY(db.put(QStringLiteral("after"), QStringLiteral("written")));
    }
    QCOMPARE(repaired.count(), 1);
    QTRY_VERIFY(!told.isEmpty());
    QTest::qWait(50);
    // One notice, the repair, naming the store.
    int notices = 0;
    for (const QList<QVariant>& notice : qAsConst(told)) {
        const QVariantMap map = notice.first().toMap();
        if (map.value(QStringLiteral("path")) == dir) {
            ++notices;
            QCOMPARE(map.value(QStringLiteral("kind")).toString(), QStringLiteral("repaired"));
            QCOMPARE(map.value(QStringLiteral("part")).toString(), name);
        }
    }
    QCOMPARE(notices, 1);
    // The next start reads what was written after the repair.
    DataBase again(name);
    QString value;
    QVERIFY(again.get(QStringLiteral("after"), &value));
    QCOMPARE(value, QStringLiteral("written"));
}

void TestStoreFaults::twoDamagedStoresAreToldOnceEach()
{
    // Two stores whose value tables are damaged, read again and again in
    // one session: each is repaired and told once, by its own name.
    const QStringList names{QStringLiteral("damaged first"), QStringLiteral("damaged second")};
    for (const QString& name : names) {
        seedInItsOwnTable(name);
        fillStore(name);
        settleIntoTable(name);
        damageNewestTable(DataBase::pathForName(name));
    }
    StoreTroubleReporter reporter;
    QSignalSpy told(&reporter, &StoreTroubleReporter::trouble);
    reporter.start(DataBase::folder());
    QSignalSpy repaired(QLevelDB::events(), &QLevelDBEvents::storeRepaired);
    {
        DataBase first(names.at(0));
        DataBase second(names.at(1));
        for (int round = 0; round < 3; ++round) {
            for (DataBase* db : {&first, &second}) {
                for (int i = 0; i < 5; ++i) {
                    QString v;
                    if (db->get(QStringLiteral("k%1").arg(i), &v))
                        QCOMPARE(v, QStringLiteral("value %1").arg(i));
                }
            }
        }
    }
    QCOMPARE(repaired.count(), 2);
    // Notices of stores left unseen by earlier cases are told as well:
    // only these two stores' are counted.
    QStringList parts;
    auto collect = [&] {
        parts.clear();
        for (const QList<QVariant>& notice : qAsConst(told)) {
            const QVariantMap map = notice.at(0).toMap();
            const QString part = map.value(QStringLiteral("part")).toString();
            if (names.contains(part))
                parts << map.value(QStringLiteral("kind")).toString() + QLatin1Char(' ') + part;
        }
        return parts.size();
    };
    QTRY_COMPARE(collect(), 2);
    QTest::qWait(50);
    QCOMPARE(collect(), 2);
    parts.sort();
    QCOMPARE(parts, (QStringList{QStringLiteral("repaired damaged first"),
                                 QStringLiteral("repaired damaged second")}));
}

void TestStoreFaults::aRepairWhileOpenNeverLosesTheSeed()
{
    // The seed alone in the oldest table, 200 messages after it; while the
    // store is open (its seed read long ago) that table goes bad on disk,
    // its seed file is lost as well, and a compaction meets the damage: the
    // repair drops the seed's block.
    const QString name = QStringLiteral("seed goes bad while open");
    const QString dir = DataBase::pathForName(name);
    seedInItsOwnTable(name);
    const QStringList seedTables =
        QDir(dir).entryList({QStringLiteral("*.ldb")}, QDir::Files, QDir::Name);
    QCOMPARE(seedTables.size(), 1);
    QSignalSpy repaired(QLevelDB::events(), &QLevelDBEvents::storeRepaired);
    QStringList readAfterRepair;
    {
        DataBase db;
        db.setClosesWhenIdle(true);
        db.setDBName(name);
        QVERIFY(db.isOpen());
        for (int i = 0; i < 200; ++i)
            QVERIFY(db.put(QStringLiteral("m%1").arg(i), QStringLiteral("message %1").arg(i)));
        // Closed while idle and opened again at its next use: nothing of
        // the seed's table is in memory any more.
        const int limit = QLevelDB::idleOpenLimit();
        QLevelDB::setIdleOpenLimit(1);
        {
            DataBase other;
            other.setClosesWhenIdle(true);
            other.setDBName(QStringLiteral("pushes the seed's store out"));
            QVERIFY(!db.resident());
        }
        QLevelDB::setIdleOpenLimit(limit);
        flipByte(dir + QLatin1Char('/') + seedTables.first(), 10);
        QVERIFY(QFile::remove(dir + QStringLiteral("/SEED")));

        // Written until a compaction reaches down to the seed's table.
        const QString big(100 * 1024, QLatin1Char('x'));
        for (int round = 0; round < 400 && repaired.isEmpty(); ++round) {
            for (int i = 0; i < 5; ++i)
                QVERIFY(db.put(QStringLiteral("big%1 %2").arg(round).arg(i), big));
        }
        QCOMPARE(repaired.count(), 1);
        for (int i = 0; i < 20; ++i)
            QVERIFY(db.put(QStringLiteral("n%1").arg(i), QStringLiteral("after %1").arg(i)));
        for (int i = 0; i < 200; ++i) {
            QString value;
            if (db.get(QStringLiteral("m%1").arg(i), &value)) {
                QCOMPARE(value, QStringLiteral("message %1").arg(i));
                readAfterRepair.append(QStringLiteral("m%1").arg(i));
            }
        }
        QCOMPARE(readAfterRepair.size(), 200);
    }
    // The next start: the same seed, everything that read still reads.
    DataBase db(name);
    QVERIFY2(db.isOpen(), qPrintable(db.lastError()));
    for (const QString& key : qAsConst(readAfterRepair)) {
        QString value;
        QVERIFY2(db.get(key, &value), qPrintable(key));
    }
    for (int i = 0; i < 20; ++i) {
        QString value;
        QVERIFY(db.get(QStringLiteral("n%1").arg(i), &value));
        QCOMPARE(value, QStringLiteral("after %1").arg(i));
    }
    QVERIFY(QFileInfo::exists(dir + QStringLiteral("/SEED")));
}

void TestStoreFaults::aRecordOfAnotherShapeIsAFailedRead_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("asList");

    QTest::newRow("an object read as a list") << "{\"a\":1}" << true;
    QTest::newRow("a list read as an object") << "[1,2]" << false;
    QTest::newRow("text read as a list") << "not json" << true;
    QTest::newRow("cut JSON read as an object") << "{\"a\":" << false;
}

void TestStoreFaults::aRecordOfAnotherShapeIsAFailedRead()
{
    QFETCH(QString, stored);
    QFETCH(bool, asList);

    DataBase db(QStringLiteral("shapes"));
    QVERIFY(db.put(QStringLiteral("numbers"), stored));
    bool got = false;
    if (asList) {
        QJsonArray list{QStringLiteral("kept")};
        got = db.get(QStringLiteral("numbers"), &list);
        QCOMPARE(list, QJsonArray{QStringLiteral("kept")});
    } else {
        QJsonObject object{{QStringLiteral("kept"), true}};
        got = db.get(QStringLiteral("numbers"), &object);
        QCOMPARE(object, (QJsonObject{{QStringLiteral("kept"), true}}));
    }
    QVERIFY(!got);
    // Never taken for a list or object that is missing and written over.
    QVERIFY(db.lastReadFailed());
    QCOMPARE(db.lastReadStatus(), QLevelDB::Corruption);
}

void TestStoreFaults::aRepairIsToldUntilSeenAndEachDamageKeepsItsCopy()
{
    const QString name = QStringLiteral("told until seen");
    const QString dir = DataBase::pathForName(name);
    QSet<QString> copies;
    for (int episode = 0; episode < 2; ++episode) {
        fillStore(name);
        const QString log = onlyFile(dir, QStringLiteral("*.log"));
        QVERIFY(flipLogRecord(log, 3 + episode));
        QSignalSpy repaired(QLevelDB::events(), &QLevelDBEvents::storeRepaired);
        DataBase db(name);
        QVERIFY(db.isOpen());
        QCOMPARE(repaired.count(), 1);
        copies.insert(repaired.first().at(1).toString());
    }
    // A copy for each damage, never two damages mixed in one.
    const QStringList beside =
        QDir(QFileInfo(dir).absolutePath())
            .entryList({QFileInfo(dir).fileName() + QStringLiteral(".damaged*")},
                       QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(beside.size(), 2);
    QCOMPARE(copies.size(), 2);

    // A later start (the process that repaired it killed before the notice
    // was shown) tells it again, by the store's name, until it is seen.
    for (int start = 0; start < 3; ++start) {
        StoreTroubleReporter reporter;
        QSignalSpy told(&reporter, &StoreTroubleReporter::trouble);
        reporter.start(DataBase::folder());
        int repairs = 0;
        for (const QList<QVariant>& notice : qAsConst(told)) {
            const QVariantMap map = notice.first().toMap();
            if (map.value(QStringLiteral("path")) == dir) {
                QCOMPARE(map.value(QStringLiteral("kind")).toString(), QStringLiteral("repaired"));
                QCOMPARE(map.value(QStringLiteral("part")).toString(), name);
                ++repairs;
            }
        }
        QCOMPARE(repairs, start < 2 ? 1 : 0);
        if (start == 1)
            StoreTroubleReporter::repairSeen(dir);
    }
}

void TestStoreFaults::damageACompactionMeetsIsRepairedAndWritesGoOn()
{
    // The values' table is damaged; rewriting the same keys until tables
    // are merged makes a compaction read it, which refuses every later
    // write until the store is repaired.
    const QString name = QStringLiteral("damaged while open");
    const QString dir = DataBase::pathForName(name);
    {
        DataBase db(name);
        QVERIFY(db.isOpen());
    }
    settleIntoTable(name);
    fillStore(name);
    settleIntoTable(name);
    damageNewestTable(dir);

    QSignalSpy repaired(QLevelDB::events(), &QLevelDBEvents::storeRepaired);
    DataBase db(name);
    QVERIFY(db.isOpen());
    const QString big(100 * 1024, QLatin1Char('x'));
    int failed = 0;
    for (int round = 0; round < 100 && repaired.isEmpty(); ++round) {
        for (int i = 0; i < 5; ++i) {
            if (!db.put(QStringLiteral("k%1").arg(i), big + QString::number(round)))
                ++failed;
        }
    }
    QCOMPARE(repaired.count(), 1);
    QCOMPARE(failed, 0);
    QVERIFY(db.put(QStringLiteral("after"), QStringLiteral("written")));
    QString value;
    QVERIFY(db.get(QStringLiteral("after"), &value));
    QCOMPARE(value, QStringLiteral("written"));
    QVERIFY(QDir(repaired.first().at(1).toString()).exists());
}

void TestStoreFaults::aStoreThatCannotOpenAgainIsToldWhyAndTriedAgain()
{
    // A store closed while idle whose files cannot be opened again: no
    // descriptor left.
    const QString name = QStringLiteral("resting without descriptors");
    const QString dir = DataBase::pathForName(name);
    fillStore(name);
    StoreTroubleReporter reporter;
    QSignalSpy told(&reporter, &StoreTroubleReporter::trouble);
    reporter.start(DataBase::folder());
    QSignalSpy again(QLevelDB::events(), &QLevelDBEvents::storeOpenedAgain);
    const int limit = QLevelDB::idleOpenLimit();
    QLevelDB::setIdleOpenLimit(1);
    DataBase db;
    db.setClosesWhenIdle(true);
    db.setDBName(name);
    QVERIFY(db.isOpen());
    {
        DataBase other;
        other.setClosesWhenIdle(true);
        other.setDBName(QStringLiteral("pushes the resting store out"));
    }
    QLevelDB::setIdleOpenLimit(limit);
    QVERIFY(!db.resident());
    setFaults(FailFs(dir).operations(QStringLiteral("open")).error(QStringLiteral("EMFILE")));
    QString value;
    QVERIFY(!db.get(QStringLiteral("k0"), &value));
    QVERIFY(db.lastReadFailed());
    // Told, with the cause in words, not only "not open".
    QTRY_VERIFY(std::any_of(told.begin(), told.end(), [&](const QList<QVariant>& notice) {
        const QVariantMap map = notice.first().toMap();
        return map.value(QStringLiteral("path")) == dir &&
               map.value(QStringLiteral("kind")) == QLatin1String("cannotOpen") &&
               map.value(QStringLiteral("cause")) == QLatin1String("files");
    }));
    // Tried again by itself once descriptors are there again.
    clearFaults();
    QTRY_VERIFY_WITH_TIMEOUT(again.count() == 1, 5000);
    QVERIFY(db.resident());
    QCOMPARE(readable(db), 5);
}

void TestStoreFaults::anAddressBookThatCannotBeReadIsNeverWrittenOver_data()
{
    QTest::addColumn<bool>("removes");

    // The number list cannot be read for a while as the address book changes.
    QTest::newRow("contacts arrive from a sync") << false;
    QTest::newRow("a contact is removed") << true;
}

void TestStoreFaults::anAddressBookThatCannotBeReadIsNeverWrittenOver()
{
    QFETCH(bool, removes);
    const QString name = QStringLiteral("contactsDB");
    const QString a = QStringLiteral("989120000001");
    const QString b = QStringLiteral("989120000002");
    const QString c = QStringLiteral("989120000003");
    seedInItsOwnTable(name);
    {
        ContactManager manager;
        manager.startLoading();
        manager.addInitialContact(a, QStringLiteral("Sara"), QString(), false);
        manager.addInitialContact(b, QStringLiteral("Ali"), QString(), false);
    }
    failTableOf(name, QStringLiteral("contactNumbers"));
    {
        ContactManager manager;
        manager.startLoading();
        QVERIFY(manager.getContactNumbers().isEmpty());
        const QJsonArray contacts{
            QJsonObject{{"Name", "Reza"}, {"Number", c}, {"IsRegistered", "1"}}};
        manager.processReply(PROC_SyncGet, QJsonObject{{"Contacts", contacts}});
        if (removes)
            manager.removeContact(c);
    }
    clearFaults();

    // Nothing stored before is lost; a contact that arrived meanwhile comes
    // again with the next sync.
    QStringList expected{a, b};
    {
        ContactManager reloaded;
        reloaded.startLoading();
        QStringList numbers = reloaded.getContactNumbers();
        numbers.sort();
        QCOMPARE(numbers, expected);
        if (removes)
            return;
        const QJsonArray contacts{
            QJsonObject{{"Name", "Reza"}, {"Number", c}, {"IsRegistered", "1"}}};
        reloaded.processReply(PROC_SyncGet, QJsonObject{{"Contacts", contacts}});
    }
    ContactManager synced;
    synced.startLoading();
    QStringList numbers = synced.getContactNumbers();
    numbers.sort();
    expected.append(c);
    QCOMPARE(numbers, expected);
}

void TestStoreFaults::aGroupListThatCannotBeReadIsNeverWrittenOver()
{
    const QString name = QStringLiteral("groupsDatabase");
    const QStringList ids{QStringLiteral("pri_me_1"), QStringLiteral("pri_me_2"),
                          QStringLiteral("pri_me_3")};
    const auto groupJson = [](const QString& id) {
        return QJsonObject{{"GroupAvatarThumbnailURL", "https://files.test/t/" + id},
                           {"GroupAvatarURL", "https://files.test/a/" + id},
                           {"CreationDate", "1500"},
                           {"Description", "about " + id},
                           {"GroupJID", id},
                           {"MembersCount", 2},
                           {"MyRole", "ADMIN"},
                           {"GroupName", "group " + id}};
    };
    const auto userList = [&](GroupManager* manager, const QStringList& named) {
        QJsonArray groups;
        for (const QString& id : named)
            groups.append(groupJson(id));
        manager->processReply(PROC_UserList,
                              QJsonObject{{"ResultCode", 200}, {"PrivateGroups", groups}});
        manager->result(PROC_UserList, 200);
    };
    const auto listed = [](GroupManager* manager) {
        QStringList jids;
        for (const GroupInfo& info : manager->getGroupListSorted())
            jids.append(info.getJid());
        jids.sort();
        return jids;
    };
    const UserIdentityPtr me = UserIdentityPtr::create(QStringLiteral("989120000000"));

    seedInItsOwnTable(name);
    {
        GroupManager manager;
        manager.setUserIdentity(me);
        manager.startLoading();
        userList(&manager, ids.mid(0, 2));
        QCOMPARE(listed(&manager), ids.mid(0, 2));
    }
    failTableOf(name, QStringLiteral("PrivateGroups"));
    {
        // The service names the two groups and a new one.
        GroupManager manager;
        manager.setUserIdentity(me);
        manager.startLoading();
        userList(&manager, ids);
    }
    clearFaults();

    // Both groups are still listed; the new one comes with the next list.
    {
        GroupManager manager;
        manager.setUserIdentity(me);
        manager.startLoading();
        QCOMPARE(listed(&manager), ids.mid(0, 2));
        userList(&manager, ids);
    }
    GroupManager manager;
    manager.setUserIdentity(me);
    manager.startLoading();
    QCOMPARE(listed(&manager), ids);
}

void TestStoreFaults::aChannelListThatCannotBeReadIsNeverWrittenOver()
{
    const QString name = QStringLiteral("channelDataBase");
    const QStringList ids{QStringLiteral("news"), QStringLiteral("daily"), QStringLiteral("sport")};
    const auto follow = [](ChannelManager* manager, const QString& id) {
        const QJsonObject data{
            {"ChannelID", id},     {"Name", "channel " + id}, {"Followed", "1"},
            {"MyRole", "MEMBER"},  {"AvatarURL", ""},         {"AvatarThumbnailURL", ""},
            {"Description", ""},   {"MembersCount", "2"},     {"CreationDate", "1500"},
            {"ReplyAllowed", "0"}, {"CategoryId", "1"},       {"ResultCode", 200}};
        manager->processReply(PROC_ChannelDataAndAdd, data);
    };
    const auto listed = [](ChannelManager* manager) {
        QStringList listedIds;
        for (const ChannelInfo& info : manager->getChannelsSorted())
            listedIds.append(info.getId());
        listedIds.sort();
        return listedIds;
    };
    const UserIdentityPtr me = UserIdentityPtr::create(QStringLiteral("989120000000"));
    QStringList expected = ids.mid(0, 2);
    expected.sort();

    seedInItsOwnTable(name);
    {
        ChannelManager manager;
        manager.setUserIdentity(me);
        manager.startLoading();
        follow(&manager, ids.at(0));
        follow(&manager, ids.at(1));
        QCOMPARE(listed(&manager), expected);
    }
    failTableOf(name, QStringLiteral("channelIds"));
    {
        ChannelManager manager;
        manager.setUserIdentity(me);
        manager.startLoading();
        follow(&manager, ids.at(2));
    }
    clearFaults();

    ChannelManager manager;
    manager.setUserIdentity(me);
    manager.startLoading();
    QCOMPARE(listed(&manager), expected);
}

void TestStoreFaults::anOutboxWhosePlaceCannotBeReadIsNeverWrittenOver_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("waiting");
    // One message in flight and one queued, or only the one in flight.
    QTest::newRow("queue's end") << QStringLiteral("_queueTail") << 2;
    QTest::newRow("queue's start") << QStringLiteral("_queueHead") << 2;
    QTest::newRow("message in flight") << QStringLiteral("_currentMessageId") << 1;
}

void TestStoreFaults::anOutboxWhosePlaceCannotBeReadIsNeverWrittenOver()
{
    QFETCH(QString, key);
    QFETCH(int, waiting);
    const QString name = QStringLiteral("xmppManagerDBname");
    const UserIdentityPtr me = UserIdentityPtr::create(QStringLiteral("alice"));
    const auto text = [](const QString& body) {
        return Message(MessageBase::MsgMajorType_SimpleChat, QString(), QStringLiteral("bob"),
                       body);
    };
    QStringList ids;

    QDir(DataBase::pathForName(name)).removeRecursively();
    {
        // No server: what is sent waits in the outbox.
        XMPPManager manager;
        manager.setUserIdentity(me);
        manager.startLoading();
        for (int i = 0; i < waiting; ++i) {
            Message message = text(QStringLiteral("waiting %1").arg(i));
            QVERIFY(manager.sendMessage(&message));
            ids.append(message.getMessageId());
        }
        QCOMPARE(manager.outboxIds(), ids);
    }
    {
        // As a run that was killed leaves it: no copy of the queue in the
        // earlier single record, and a start position written once.
        DataBase db(name);
        QVERIFY(db.del(QStringLiteral("_queueMessageIds")));
        QVERIFY(db.put(QStringLiteral("_queueHead"), qint64(0)));
    }
    failTableOf(name, key);
    Message late = text(QStringLiteral("late"));
    bool kept = false;
    {
        XMPPManager manager;
        manager.setUserIdentity(me);
        manager.startLoading();
        kept = manager.sendMessage(&late);
    }
    clearFaults();

    // Every waiting message is still there, and the late one was answered
    // "not stored" (its sender keeps it) and is taken when sent again.
    XMPPManager manager;
    manager.setUserIdentity(me);
    manager.startLoading();
    QCOMPARE(manager.outboxIds(), kept ? ids + QStringList{late.getMessageId()} : ids);
    QVERIFY(!kept);
    QVERIFY(manager.sendMessage(&late));
    QCOMPARE(manager.outboxIds(), ids + QStringList{late.getMessageId()});
}

// The faults are made by the preload library, which must be loaded before
// anything opens a file: the program starts itself again with it.
int main(int argc, char** argv)
{
    FailFs::preloadIntoSelf(argv);
    // A data folder of its own: stores, copies and markers of other runs
    // never meet this one's.
    QTemporaryDir data(QStringLiteral("/dev/shm/quorvel-store-faults-XXXXXX"));
    if (data.isValid())
        qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    QCoreApplication app(argc, argv);
    TestStoreFaults test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_storefaults.moc"
