// What a repair leaves of the versions a store's log holds, on real LevelDB
// files. The older versions lie in a table; the log holds newer writes (new
// values, removals, batches of both). A record of the log is damaged (one
// flipped bit at each byte of its last records, its header included, or a
// run of damaged bytes): after the repair no key the damaged record wrote
// reads its older value (a removed one never reads again), every key it did
// not write reads as written (no intact record is lost), the store takes new
// writes of those keys, and what cannot be known is told. The same for a
// durable queue whose entry was taken out: it never comes back.

#include "foundation/database.h"
#include "foundation/durablequeue.h"
#include "storefiles.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <leveldb/db.h>
#include <leveldb/write_batch.h>

#include <qleveldb.h>
#include <qleveldbevents.h>
#include <qleveldblogfile.h>

#include <memory>

namespace {

const int kKeys = 40;

QByteArray keyOf(int i)
{
    return "key " + QByteArray::number(i).rightJustified(2, '0');
}
QByteArray oldValue(int i)
{
    return "old value " + QByteArray::number(i) + QByteArray(60, char('a' + i % 26));
}
QByteArray newValue(int i)
{
    return "new " + QByteArray::number(i);
}

// A key's newest state: its value, or absent when removed.
struct Newest
{
    bool present = true;
    QByteArray value;
};

// Where each record of a log lies: its header's start and its end.
QList<QPair<qint64, qint64>> recordsOf(const QString& log)
{
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    QList<QPair<qint64, qint64>> found;
    int pos = 0;
    while (pos + QLevelDBLogFile::kHeaderSize <= bytes.size()) {
        const int length = uchar(bytes.at(pos + 4)) | (uchar(bytes.at(pos + 5)) << 8);
        found.append({pos, pos + QLevelDBLogFile::kHeaderSize + length});
        pos += QLevelDBLogFile::kHeaderSize + length;
    }
    return found;
}

QString logOf(const QString& dir)
{
    const QStringList logs = QDir(dir).entryList({QStringLiteral("*.log")}, QDir::Files);
    return logs.size() == 1 ? dir + QLatin1Char('/') + logs.first() : QString();
}

} // namespace

class TestStoreLogSalvage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void aDamagedLogRecordNeverBringsBackAnOlderValue_data();
    void aDamagedLogRecordNeverBringsBackAnOlderValue();
    void aQueueEntryTakenOutNeverComesBack();

private:
    // The store: every key's old value in a table, then in the log the
    // writes below, one batch each; *keysOf gets each log record's keys.
    QString makeStore(QHash<QByteArray, Newest>* newest, QList<QList<int>>* keysOf, bool large);
};

void TestStoreLogSalvage::initTestCase()
{
    QCoreApplication::setOrganizationName("Quorvel");
    QCoreApplication::setApplicationName("Quorvel Desktop");
}

QString TestStoreLogSalvage::makeStore(QHash<QByteArray, Newest>* newest, QList<QList<int>>* keysOf,
                                       bool large)
{
    const QString dir = QDir::temp().filePath(QStringLiteral("log-salvage-source"));
    QDir(dir).removeRecursively();
    const std::string path = QFile::encodeName(dir).toStdString();
    leveldb::DB* raw = nullptr;
    if (!leveldb::DB::Open(QLevelDB::options(), path, &raw).ok())
        return QString();
    {
        std::unique_ptr<leveldb::DB> db(raw);
        for (int i = 0; i < kKeys; ++i) {
            db->Put(leveldb::WriteOptions(), keyOf(i).toStdString(),
                    ("S" + oldValue(i)).toStdString());
            newest->insert(keyOf(i), {true, oldValue(i)});
        }
        db->CompactRange(nullptr, nullptr);
    }
    if (!leveldb::DB::Open(QLevelDB::options(), path, &raw).ok())
        return QString();
    std::unique_ptr<leveldb::DB> db(raw);
    // Removals and new values, alone and together; the last records are
    // the ones damaged, earlier ones hold versions of the same keys too.
    QList<QList<int>> batches{{0},      {1, 2}, {3},     {4, 5, 6}, {7},
                              {8, 9},   {3},    {10},    {11, 12},  {13},
                              {14, 15}, {16},   {2, 17}, {18},      {19, 20, 21}};
    // A batch longer than a block of the log: a record in fragments.
    if (large)
        batches.append({22, 23, 24, 25});
    for (const QList<int>& keys : qAsConst(batches)) {
        leveldb::WriteBatch batch;
        for (int i : keys) {
            if (large && i >= 22) {
                const QByteArray value = newValue(i) + QByteArray(15000, char('k' + i % 8));
                batch.Put(keyOf(i).toStdString(), ("S" + value).toStdString());
                (*newest)[keyOf(i)] = {true, value};
                continue;
            }
            // Every third key is removed, the others given new values.
            if (i % 3 == 0) {
                batch.Delete(keyOf(i).toStdString());
                (*newest)[keyOf(i)] = {false, QByteArray()};
            } else {
                batch.Put(keyOf(i).toStdString(), ("S" + newValue(i)).toStdString());
                (*newest)[keyOf(i)] = {true, newValue(i)};
            }
        }
        if (!db->Write(leveldb::WriteOptions(), &batch).ok())
            return QString();
        keysOf->append(keys);
    }
    return dir;
}

void TestStoreLogSalvage::aDamagedLogRecordNeverBringsBackAnOlderValue_data()
{
    QTest::addColumn<QString>("damage");
    // Whether the damaged record's keys can be known.
    QTest::addColumn<bool>("knowable");
    QTest::newRow("one bit at each byte of the last records") << "bit" << true;
    QTest::newRow("a run of bytes of each of the last records") << "run" << false;
    QTest::newRow("one bit of each fragment of a record longer than a block") << "large" << true;
}

void TestStoreLogSalvage::aDamagedLogRecordNeverBringsBackAnOlderValue()
{
    QFETCH(QString, damage);
    QFETCH(bool, knowable);
    QHash<QByteArray, Newest> newest;
    QList<QList<int>> keysOf;
    const bool large = damage == QLatin1String("large");
    const QString source = makeStore(&newest, &keysOf, large);
    QVERIFY(!source.isEmpty());
    QList<QPair<qint64, qint64>> records = recordsOf(logOf(source));
    if (large) {
        // The last record starts after the small ones and runs over the
        // first block into the second.
        const qint64 size = QFileInfo(logOf(source)).size();
        QVERIFY(size > QLevelDBLogFile::kBlockSize);
        records = records.mid(0, keysOf.size() - 1);
        records.append({records.last().second, size});
    }
    QCOMPARE(records.size(), keysOf.size());

    int repairs = 0;
    int lostIntact = 0;
    int told = 0;
    for (int r = large ? records.size() - 1 : records.size() - 6; r < records.size(); ++r) {
        QList<qint64> offsets;
        if (large) {
            // Each fragment's header and a few bytes of its payload.
            for (qint64 at : {qint64(0), qint64(4), qint64(6), qint64(9), qint64(20000)})
                offsets.append(records.at(r).first + at);
            for (qint64 at : {0, 2, 5, 6, 300, 12000})
                offsets.append(QLevelDBLogFile::kBlockSize + at);
            offsets.append(records.at(r).second - 1);
        } else if (damage == QLatin1String("bit")) {
            for (qint64 at = records.at(r).first; at < records.at(r).second; ++at)
                offsets.append(at);
        } else {
            offsets.append(records.at(r).first + QLevelDBLogFile::kHeaderSize + 1);
        }
        for (qint64 at : qAsConst(offsets)) {
            const QString where = QStringLiteral("record %1 @%2").arg(r).arg(at);
            const QString dir = QDir::temp().filePath(QStringLiteral("log-salvage-store"));
            removeStore(dir);
            copyStoreFiles(source, dir);
            if (damage != QLatin1String("run"))
                flipBit(logOf(dir), at, int(at % 8));
            else
                damageRun(logOf(dir), at, 3);

            QSignalSpy repaired(QLevelDB::events(), &QLevelDBEvents::storeRepaired);
            QLevelDB db;
            db.setFilename(dir);
            QCOMPARE(db.open(), QLevelDB::Ok);
            QVERIFY2(repaired.count() == 1, qPrintable(where + QStringLiteral(": not repaired")));
            ++repairs;
            const QString reason = repaired.first().at(2).toString();
            const bool uncertain = reason.contains(QLatin1String("could not be read"));
            told += uncertain ? 1 : 0;
            if (knowable)
                QVERIFY2(!uncertain, qPrintable(where + QStringLiteral(": ") + reason));
            for (int i = 0; i < kKeys; ++i) {
                QByteArray value;
                const bool read = db.getText(keyOf(i), &value);
                const Newest& expected = newest.value(keyOf(i));
                const QString key = where + QStringLiteral(" key %1: ").arg(i);
                const bool written = keysOf.at(r).contains(i);
                if (read && value == oldValue(i) && !(expected.present && expected.value == value))
                    QVERIFY2(written && uncertain,
                             qPrintable(key + QStringLiteral("reads its older value")));
                if (read == expected.present && (!read || value == expected.value))
                    continue;
                // Only a key the damaged record wrote may read otherwise: as
                // absent, or older where its keys could not be known (told).
                if (written && (!read || uncertain))
                    continue;
                ++lostIntact;
                QVERIFY2(!knowable, qPrintable(key + QStringLiteral("intact, reads otherwise")));
                QVERIFY2(uncertain, qPrintable(key + QStringLiteral("lost, not told")));
            }
            // The store takes new writes of the damaged record's keys, above
            // the sequences the lost record had.
            for (int i : keysOf.at(r))
                QVERIFY(db.putText(keyOf(i), "after " + QByteArray::number(i)));
            db.close();
            QCOMPARE(db.open(), QLevelDB::Ok);
            for (int i : keysOf.at(r)) {
                QByteArray value;
                QVERIFY(db.getText(keyOf(i), &value));
                QCOMPARE(value, "after " + QByteArray::number(i));
            }
            db.close();
            removeStore(dir);
        }
    }
    qInfo("%s: %d repairs, %d intact records lost, %d told as not known", qPrintable(damage),
          repairs, lostIntact, told);
    if (!knowable)
        QVERIFY(told > 0);
    QDir(source).removeRecursively();
}

void TestStoreLogSalvage::aQueueEntryTakenOutNeverComesBack()
{
    // The entries in a table; the removals (one from the middle, one from
    // the front) and one more entry in the log, whose every byte is damaged
    // in turn.
    const QString source = QStringLiteral("log salvage queue source");
    const QString sourceDir = DataBase::pathForName(source);
    removeStore(sourceDir);
    const auto entry = [](int n) { return "entry " + QByteArray::number(n); };
    {
        DataBase db(source);
        DurableQueue queue(&db, QStringLiteral("head"), QStringLiteral("tail"),
                           QStringLiteral("e"));
        QVERIFY(queue.load());
        for (int n = 0; n < 6; ++n)
            QCOMPARE(queue.append(entry(n)), qint64(n));
    }
    {
        DataBase settled(source);
    }
    const QString log = logOf(sourceDir);
    QVERIFY(!log.isEmpty());
    const qint64 start = QFileInfo(log).size();
    {
        DataBase db(source);
        DurableQueue queue(&db, QStringLiteral("head"), QStringLiteral("tail"),
                           QStringLiteral("e"));
        QVERIFY(queue.load());
        QVERIFY(queue.remove({3}));
        QVERIFY(queue.removeFirst(1));
        QCOMPARE(queue.append(entry(6)), qint64(6));
    }
    const QString pristine =
        QFileInfo(sourceDir).absolutePath() + QStringLiteral("/log-salvage-queue-pristine");
    QDir(pristine).removeRecursively();
    copyStoreFiles(sourceDir, pristine);
    const QString pristineLog = logOf(pristine);
    QVERIFY(QFileInfo(pristineLog).size() > start);

    int repairs = 0;
    for (qint64 at = start; at < QFileInfo(pristineLog).size(); ++at) {
        const QString where = QStringLiteral("@%1").arg(at);
        const QString name = QStringLiteral("log salvage queue");
        const QString dir = DataBase::pathForName(name);
        removeStore(dir);
        copyStoreFiles(pristine, dir);
        flipBit(dir + QLatin1Char('/') + QFileInfo(pristineLog).fileName(), at, int(at % 8));
        QSignalSpy repaired(QLevelDB::events(), &QLevelDBEvents::storeRepaired);
        DataBase db(name);
        DurableQueue queue(&db, QStringLiteral("head"), QStringLiteral("tail"),
                           QStringLiteral("e"));
        QVERIFY2(queue.load(), qPrintable(where));
        repairs += repaired.count();
        QStringList listed;
        for (const DurableQueue::Entry& kept : queue.entries()) {
            QCOMPARE(kept.value, entry(int(kept.position)));
            listed.append(QString::number(kept.position));
        }
        const QString said = where + QStringLiteral(": ") + listed.join(QLatin1Char(' '));
        // Taken out: never back. Never in the log: kept. Appended in the
        // damaged record: kept or lost, never another value.
        QVERIFY2(!listed.contains(QStringLiteral("0")) && !listed.contains(QStringLiteral("3")),
                 qPrintable(said));
        for (const char* kept : {"1", "2", "4", "5"})
            QVERIFY2(listed.contains(QLatin1String(kept)), qPrintable(said));
        // Appended after the repair: nothing written over.
        const qint64 next = queue.append(entry(100));
        QVERIFY(next >= 6);
        QCOMPARE(queue.entries().last().value, entry(100));
        removeStore(dir);
    }
    QVERIFY(repairs > 0);
    QDir(pristine).removeRecursively();
    removeStore(sourceDir);
}

int main(int argc, char** argv)
{
    QTemporaryDir memory(QStringLiteral("/dev/shm/quorvel-store-log-salvage-XXXXXX"));
    if (memory.isValid()) {
        qputenv("XDG_DATA_HOME", QFile::encodeName(memory.path()));
        qputenv("TMPDIR", QFile::encodeName(memory.path()));
    }
    QCoreApplication app(argc, argv);
    TestStoreLogSalvage test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_storelogsalvage.moc"
