// What a repair leaves of the versions a store's tables hold, on real LevelDB
// files. An older table holds every key; a newer one (a table of its own,
// with a higher number) holds new values of some keys and the removal of
// others, and never held the rest. A block of the newer table is damaged at
// one place after another (a flipped bit, a run of damaged bytes, its index
// or its footer too), with and without Bloom filters in the tables: after the repair a key
// the newer table held never reads its older value (a removed one never reads
// again) and every key it never held still reads (nothing intact is lost),
// except where the damaged block's keys cannot be known, which is told. A
// table with a higher number that holds older versions (what a compaction can
// leave) never reads over a newer one after a repair either, and a table the
// repair writes again keeps Bloom filters.

#include "storefiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <leveldb/db.h>
#include <leveldb/write_batch.h>

#include <qleveldb.h>
#include <qleveldbevents.h>
#include <qleveldbtableformat.h>
#include <qleveldbtablewriter.h>

namespace {

const int kKeys = 300;

QByteArray keyOf(int i)
{
    return "key " + QByteArray::number(i).rightJustified(3, '0');
}
// Values that do not compress, as the store's enciphered ones.
QByteArray noise(const QByteArray& seed)
{
    QByteArray bytes;
    for (int round = 0; bytes.size() < 150; ++round)
        bytes +=
            QCryptographicHash::hash(seed + QByteArray::number(round), QCryptographicHash::Sha256)
                .toBase64();
    return bytes;
}
QByteArray oldValue(int i)
{
    return "old " + QByteArray::number(i) + ' ' + noise("old" + QByteArray::number(i));
}
QByteArray newValue(int i)
{
    return "new " + QByteArray::number(i) + ' ' + noise("new" + QByteArray::number(i));
}
// The newer table writes the even keys again and removes every sixth odd
// one; the other odd keys it never held.
bool rewritten(int i)
{
    return i % 2 == 0;
}
bool removed(int i)
{
    return i % 6 == 3;
}

QStringList tablesOf(const QString& dir)
{
    return QDir(dir).entryList({QStringLiteral("*.ldb")}, QDir::Files, QDir::Name);
}

leveldb::DB* openRaw(const QString& dir, bool filters)
{
    leveldb::Options options = QLevelDB::options();
    if (!filters)
        options.filter_policy = nullptr;
    leveldb::DB* db = nullptr;
    const leveldb::Status status =
        leveldb::DB::Open(options, QFile::encodeName(dir).toStdString(), &db);
    return status.ok() ? db : nullptr;
}

// A text record as the store keeps one.
leveldb::Slice record(const QByteArray& text, std::string* holder)
{
    *holder = "S" + text.toStdString();
    return *holder;
}

} // namespace

class TestStoreSalvage : public QObject
{
    Q_OBJECT
private slots:
    void olderVersionsGoOnlyForKeysTheLostBlockHeld_data();
    void olderVersionsGoOnlyForKeysTheLostBlockHeld();
    void aHigherNumberedTableNeverReadsOverANewerVersion();
    void aTableWrittenAgainKeepsItsFilters();

private:
    QString makeStore(bool filters);
};

QString TestStoreSalvage::makeStore(bool filters)
{
    const QString dir = QDir::temp().filePath(QStringLiteral("salvage-source-%1").arg(filters));
    QDir(dir).removeRecursively();
    std::string holder;
    {
        std::unique_ptr<leveldb::DB> db(openRaw(dir, filters));
        if (!db)
            return QString();
        for (int i = 0; i < kKeys; ++i)
            db->Put(leveldb::WriteOptions(), keyOf(i).toStdString(), record(oldValue(i), &holder));
        db->CompactRange(nullptr, nullptr);
    }
    {
        std::unique_ptr<leveldb::DB> db(openRaw(dir, filters));
        if (!db)
            return QString();
        for (int i = 0; i < kKeys; ++i) {
            if (rewritten(i))
                db->Put(leveldb::WriteOptions(), keyOf(i).toStdString(),
                        record(newValue(i), &holder));
            else if (removed(i))
                db->Delete(leveldb::WriteOptions(), keyOf(i).toStdString());
        }
    }
    // Opened again: the log becomes the newer table.
    std::unique_ptr<leveldb::DB> settled(openRaw(dir, filters));
    return settled ? dir : QString();
}

void TestStoreSalvage::olderVersionsGoOnlyForKeysTheLostBlockHeld_data()
{
    QTest::addColumn<bool>("filters");
    QTest::addColumn<QString>("damage");
    // Whether the keys of the lost block can be known.
    QTest::addColumn<bool>("knowable");
    for (bool filters : {true, false}) {
        const char* with = filters ? "with filters" : "without filters";
        QTest::addRow("a bit of a data block, %s", with) << filters << "bit" << true;
        QTest::addRow("a bit of the index and of a data block, %s", with)
            << filters << "index bit" << true;
        QTest::addRow("a run of the index, a bit of a data block, %s", with)
            << filters << "index run" << true;
        QTest::addRow("a bit of the footer and of a data block, %s", with)
            << filters << "footer bit" << true;
        QTest::addRow("a run of bytes of a data block, %s", with) << filters << "run" << false;
    }
}

void TestStoreSalvage::olderVersionsGoOnlyForKeysTheLostBlockHeld()
{
    QFETCH(bool, filters);
    QFETCH(QString, damage);
    QFETCH(bool, knowable);
    const QString source = makeStore(filters);
    QVERIFY(!source.isEmpty());
    const QStringList tables = tablesOf(source);
    QCOMPARE(tables.size(), 2);
    const QString newest = tables.last();
    const QPair<qint64, qint64> index = indexBlockOf(source + QLatin1Char('/') + newest);
    QVERIFY2(index.first > 4 * 4096, "the newer table has a few data blocks");

    int repairs = 0;
    int lostIntact = 0;
    int told = 0;
    for (qint64 at = 700; at < index.first - 200; at += 1900) {
        const QString where = QStringLiteral("@%1").arg(at);
        const QString dir = QDir::temp().filePath(QStringLiteral("salvage-store"));
        removeStore(dir);
        copyStoreFiles(source, dir);
        const QString table = dir + QLatin1Char('/') + newest;
        if (damage == QLatin1String("run"))
            damageRun(table, at, 40);
        else
            flipBit(table, at, int(at % 8));
        if (damage == QLatin1String("index bit"))
            flipBit(table, index.first + index.second / 2, 3);
        if (damage == QLatin1String("index run"))
            damageRun(table, index.first + index.second / 3, 12);
        // The footer's magic number or the handles before it.
        if (damage == QLatin1String("footer bit"))
            flipBit(table, QFileInfo(table).size() - 48 + (at / 1900) * 7 % 48, 4);

        QSignalSpy repaired(QLevelDB::events(), &QLevelDBEvents::storeRepaired);
        QLevelDB db;
        db.setFilename(dir);
        QCOMPARE(db.open(), QLevelDB::Ok);
        QByteArray value;
        // The first reads meet the damage and the repair follows.
        for (int pass = 0; pass < 2; ++pass) {
            for (int i = 0; i < kKeys; ++i)
                db.getText(keyOf(i), &value);
        }
        QCOMPARE(repaired.count(), 1);
        ++repairs;
        const QString reason = repaired.first().at(2).toString();
        const bool uncertain = reason.contains(QLatin1String("could not be read"));
        told += uncertain ? 1 : 0;
        if (knowable)
            QVERIFY2(!uncertain, qPrintable(where + QStringLiteral(": ") + reason));
        for (int i = 0; i < kKeys; ++i) {
            const bool read = db.getText(keyOf(i), &value);
            const QString key = where + QStringLiteral(" key %1").arg(i);
            if (removed(i)) {
                QVERIFY2(!read, qPrintable(key + QStringLiteral(": removed, reads again")));
            } else if (rewritten(i)) {
                QVERIFY2(!read || value == newValue(i),
                         qPrintable(key + QStringLiteral(": reads ") + QString::fromUtf8(value)));
            } else if (!read) {
                // Never in the newer table: lost only where that is told.
                ++lostIntact;
                QVERIFY2(!knowable, qPrintable(key + QStringLiteral(": intact, lost")));
                QVERIFY2(uncertain, qPrintable(key + QStringLiteral(": lost, not told")));
            } else {
                QCOMPARE(value, oldValue(i));
            }
        }
        db.close();
        removeStore(dir);
    }
    qInfo("%s: %d repairs, %d intact older records left out, %d told as not known",
          qPrintable(damage), repairs, lostIntact, told);
    QVERIFY(repairs >= 4);
    if (!knowable)
        QVERIFY(told > 0);
    QDir(source).removeRecursively();
}

void TestStoreSalvage::aHigherNumberedTableNeverReadsOverANewerVersion()
{
    // A compaction can leave older versions in a table whose number is
    // higher than a table holding newer ones; a repair puts every table on
    // the first level, where the higher number is read first. Made here by
    // giving the older table the higher number, with the manifest lost (a
    // damage the repair mends).
    const QString dir = makeStore(true);
    QVERIFY(!dir.isEmpty());
    const QStringList tables = tablesOf(dir);
    QCOMPARE(tables.size(), 2);
    const QString older = dir + QLatin1Char('/') + tables.first();
    const QString newer = dir + QLatin1Char('/') + tables.last();
    QVERIFY(QFile::rename(older, older + QStringLiteral(".swap")));
    QVERIFY(QFile::rename(newer, older));
    QVERIFY(QFile::rename(older + QStringLiteral(".swap"), newer));
    {
        QFile current(dir + QStringLiteral("/CURRENT"));
        QVERIFY(current.open(QIODevice::WriteOnly | QIODevice::Truncate));
        current.write("MANIFEST-900000\n");
    }
    QSignalSpy repaired(QLevelDB::events(), &QLevelDBEvents::storeRepaired);
    {
        QLevelDB db;
        db.setFilename(dir);
        QCOMPARE(db.open(), QLevelDB::Ok);
        QCOMPARE(repaired.count(), 1);
        for (int i = 0; i < kKeys; ++i) {
            QByteArray value;
            const bool read = db.getText(keyOf(i), &value);
            if (removed(i))
                QVERIFY2(!read, qPrintable(QStringLiteral("key %1 removed, reads again").arg(i)));
            else
                QCOMPARE(value, rewritten(i) ? newValue(i) : oldValue(i));
        }
    }
    removeStore(dir);
}

void TestStoreSalvage::aTableWrittenAgainKeepsItsFilters()
{
    // A table the repair writes again answers an absent key from its filters,
    // as LevelDB's own tables do, without reading a block.
    using Format = QLevelDBTableFormat;
    const leveldb::FilterPolicy* policy = QLevelDB::options().filter_policy;
    QList<Format::Entry> records;
    for (int i = 0; i < kKeys; i += 2) {
        QByteArray key = keyOf(i);
        Format::appendFixed(&key, (quint64(1000 + i) << 8) | 1, 8);
        records.append({key, oldValue(i)});
    }
    const QByteArray table = QLevelDBTableWriter::table(records, policy);
    Format::Handle meta;
    Format::Handle index;
    QByteArray indexBlock;
    QVERIFY(Format::footer(table, &meta, &index));
    QVERIFY(Format::checkedBlock(table, index, &indexBlock));
    const QList<Format::Entry> blocks = Format::entries(indexBlock, false);
    QVERIFY(blocks.size() > 4);
    int next = 0;
    int passed = 0;
    for (const Format::Entry& entry : blocks) {
        Format::Handle at;
        QByteArray data;
        QByteArray filter;
        QVERIFY(Format::handleOf(entry.value, &at));
        QVERIFY(Format::checkedBlock(table, at, &data));
        QVERIFY(Format::filterFor(table, meta, policy, at.offset, &filter));
        for (const Format::Entry& record : Format::entries(data, false)) {
            QCOMPARE(Format::userKeyOf(record.key), keyOf(next));
            QVERIFY(Format::mayMatch(policy, filter, keyOf(next)));
            passed += Format::mayMatch(policy, filter, keyOf(next + 1)) ? 1 : 0;
            next += 2;
        }
    }
    QCOMPARE(next, kKeys);
    // Ten bits a key: about one absent key in a hundred passes.
    QVERIFY2(passed < 8, qPrintable(QString::number(passed)));
}

int main(int argc, char** argv)
{
    QTemporaryDir memory(QStringLiteral("/dev/shm/quorvel-store-salvage-XXXXXX"));
    if (memory.isValid())
        qputenv("TMPDIR", QFile::encodeName(memory.path()));
    QCoreApplication app(argc, argv);
    TestStoreSalvage test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_storesalvage.moc"
