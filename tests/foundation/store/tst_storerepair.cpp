// What a repair leaves, and what is written after it. A repair drops what it
// cannot read; the records that count (a durable list's ends, a
// conversation's positions) may then read as an older version an older table
// still holds, or as holes. A bit is flipped at one offset of a store whose
// older tables are still on disk, the store opened and read, and then written
// to as the program does after a repair (entries appended, arrivals placed):
// nothing read before the writes is written over, nothing past a hole is
// hidden. Also: the log salvage takes exactly what checks, a damaged index
// block costs only the records of damaged data blocks, and a second damage in
// one run is repaired and told with a copy of its own.

#include "Managers/Chat/chat.h"
#include "foundation/database.h"
#include "foundation/durablequeue.h"
#include "storefiles.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <qleveldbevents.h>
#include <qleveldblogfile.h>

namespace {

QStringList tablesOf(const QString& dir)
{
    return QDir(dir).entryList({QStringLiteral("*.ldb")}, QDir::Files, QDir::Name);
}

// Offsets spread over each table and the log of a store.
QList<QPair<QString, qint64>> sweepOffsets(const QString& dir, int perFile)
{
    QList<QPair<QString, qint64>> offsets;
    QStringList files = tablesOf(dir);
    files += QDir(dir).entryList({QStringLiteral("*.log")}, QDir::Files);
    for (const QString& file : qAsConst(files)) {
        const qint64 size = QFileInfo(dir + QLatin1Char('/') + file).size();
        for (int i = 0; i < perFile && size > 0; ++i)
            offsets.append({file, (size * (2 * i + 1)) / (2 * perFile)});
    }
    return offsets;
}

QByteArray entryValue(int n)
{
    return "entry " + QByteArray::number(n) + ' ' + QByteArray(400 + n % 7, char('a' + n % 26));
}

Message arrival(const QString& id, qint64 time)
{
    Message message(MessageBase::MsgMajorType_SimpleChat, QStringLiteral("peer"),
                    QStringLiteral("peer"),
                    QStringLiteral("text of ") + id + QString(300, QLatin1Char('t')));
    message.setMessageId(id);
    message.setSendTimeInGMT(time);
    message.setState(MessageBase::MsgState_Delivered);
    return message;
}

// The one 300-record store whose table has many data blocks.
const int kRecords = 300;
QString recordKey(int i)
{
    return QStringLiteral("record %1").arg(i);
}
QString recordValue(int i)
{
    return QStringLiteral("value %1 ").arg(i) + QString(150, QLatin1Char('v'));
}

// The records' text in their given version, one version a table.
QString versionOf(int version, int i)
{
    return QStringLiteral("version %1 of %2 ").arg(version).arg(i) + QString(150, QLatin1Char('v'));
}

// Every record written in the version, then the store opened again, so
// that the version is a table of its own.
bool writeVersion(const QString& store, int version)
{
    {
        DataBase db(store);
        for (int i = 0; i < kRecords; ++i) {
            if (!db.put(recordKey(i), versionOf(version, i)))
                return false;
        }
    }
    DataBase settled(store);
    return settled.isOpen();
}

} // namespace

class TestStoreRepair : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void theLogSalvageTakesExactlyWhatChecks_data();
    void aFragmentHeldInADamagedRecordIsNeverTaken_data();
    void aFragmentHeldInADamagedRecordIsNeverTaken();
    void twoDamagedRecordsSideBySideAreBothMended();
    void theLogSalvageTakesExactlyWhatChecks();
    void aDamagedIndexBlockLosesOnlyItsDamagedBlocks_data();
    void aDamagedIndexBlockLosesOnlyItsDamagedBlocks();
    void aSecondDamageIsRepairedAndToldWithItsOwnCopy();
    void aQueueWrittenAfterARepairWritesOverNothing();
    void aLostRemovalBringsNoEntryBack();
    void aRepairCutShortLeavesNoOlderValue();
    void twoDamagesReadNothingOlder_data();
    void twoDamagesReadNothingOlder();
    void aStoreRepairedWrittenAndDamagedAgainReadsNothingOlder();
    void aConversationWrittenAfterARepairHidesNothing();
};

void TestStoreRepair::initTestCase()
{
    QCoreApplication::setOrganizationName("Quorvel");
    QCoreApplication::setApplicationName("Quorvel Desktop");
}

void TestStoreRepair::theLogSalvageTakesExactlyWhatChecks_data()
{
    // Every bit of the middle record's header and a few of its payload: the
    // record is dropped, never taken under a checksum one bit off, another
    // length or another type, and the records around it are kept.
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("bit");
    const int header = 7 + 40;
    for (int byte = 0; byte < 7; ++byte) {
        for (int bit = 0; bit < 8; ++bit)
            QTest::addRow("header byte %d bit %d", byte, bit) << header + byte << bit;
    }
    for (int byte : {7, 20, 7 + 39})
        QTest::addRow("payload byte %d", byte) << header + byte << 3;
}

void TestStoreRepair::theLogSalvageTakesExactlyWhatChecks()
{
    QFETCH(int, offset);
    QFETCH(int, bit);
    const QList<QByteArray> records{QByteArray(40, 'a'), QByteArray(40, 'b'), QByteArray(40, 'c')};
    QByteArray log = QLevelDBLogFile::format(records);
    QCOMPARE(QLevelDBLogFile::parse(log).records, records);
    log[offset] = char(log[offset] ^ (1 << bit));
    const QLevelDBLogFile::Contents contents = QLevelDBLogFile::parse(log);
    QVERIFY(!contents.records.contains(records.at(1)));
    QVERIFY(contents.damaged || contents.torn);
    // The records around it are kept whatever byte of its header is
    // damaged (its length too), and what it was is known by mending the one
    // damaged byte against its checksum, never taken as a record.
    QCOMPARE(contents.records, QList<QByteArray>({records.at(0), records.at(2)}));
    QCOMPARE(contents.mended.size(), 1);
    QCOMPARE(contents.mended.first().at, 1);
    QCOMPARE(contents.mended.first().record, records.at(1));
}

void TestStoreRepair::aFragmentHeldInADamagedRecordIsNeverTaken_data()
{
    // The middle record's payload holds whole log fragments that check (a
    // value may hold anything); its length is damaged, alone (it mends) or
    // with two bytes of its payload (it does not). Past a few held fragments
    // the rest of the block may go with it, never a held one taken.
    QTest::addColumn<int>("held");
    QTest::addColumn<bool>("payloadToo");
    QTest::addColumn<bool>("mends");
    for (int held : {1, 3, 40}) {
        QTest::addRow("%d held, length alone", held) << held << false << (held < 4);
        QTest::addRow("%d held, length and two payload bytes", held) << held << true << false;
    }
}

void TestStoreRepair::aFragmentHeldInADamagedRecordIsNeverTaken()
{
    QFETCH(int, held);
    QFETCH(bool, payloadToo);
    QFETCH(bool, mends);
    const QByteArray forged("forged record");
    QByteArray middle("value:");
    for (int i = 0; i < held; ++i)
        middle += QLevelDBLogFile::format({forged}) + "..";
    const QList<QByteArray> records{QByteArray(40, 'a'), middle, QByteArray(40, 'c')};
    QByteArray log = QLevelDBLogFile::format(records);
    QCOMPARE(QLevelDBLogFile::parse(log).records, records);
    const int header = 7 + 40;
    log[header + 4] = char(log[header + 4] ^ 0x01);
    for (int byte : payloadToo ? QList<int>{2, 3} : QList<int>{})
        log[header + 7 + byte] = char(log[header + 7 + byte] ^ 0x01);
    const QLevelDBLogFile::Contents contents = QLevelDBLogFile::parse(log);
    QVERIFY(!contents.records.contains(forged));
    QVERIFY(contents.damaged);
    QCOMPARE(contents.records.first(), records.at(0));
    if (mends) {
        QCOMPARE(contents.records, QList<QByteArray>({records.at(0), records.at(2)}));
        QCOMPARE(contents.mended.size(), 1);
        QCOMPARE(contents.mended.first().record, middle);
    } else {
        QVERIFY(contents.mended.isEmpty());
        QVERIFY(contents.unmended > 0);
    }
}

void TestStoreRepair::twoDamagedRecordsSideBySideAreBothMended()
{
    // One byte of the first record's payload and one of the second's, its
    // payload or its length: both are known and the record after them kept.
    const QList<QByteArray> records{QByteArray(40, 'a'), QByteArray(40, 'b'), QByteArray(40, 'c')};
    for (int second : {7 + 40 + 4, 7 + 40 + 7 + 5}) {
        QByteArray log = QLevelDBLogFile::format(records);
        log[7 + 5] = char(log[7 + 5] ^ 0x01);
        log[second] = char(log[second] ^ 0x01);
        const QLevelDBLogFile::Contents contents = QLevelDBLogFile::parse(log);
        QCOMPARE(contents.records, QList<QByteArray>({records.at(2)}));
        QCOMPARE(contents.mended.size(), 2);
        QCOMPARE(contents.mended.at(0).record, records.at(0));
        QCOMPARE(contents.mended.at(1).record, records.at(1));
        QCOMPARE(contents.unmended, 0);
    }
}

void TestStoreRepair::aDamagedIndexBlockLosesOnlyItsDamagedBlocks_data()
{
    QTest::addColumn<bool>("dataBlockToo");
    QTest::newRow("the index block alone") << false;
    QTest::newRow("the index block and the first data block") << true;
}

void TestStoreRepair::aDamagedIndexBlockLosesOnlyItsDamagedBlocks()
{
    QFETCH(bool, dataBlockToo);
    const QString name = QStringLiteral("index damage %1").arg(dataBlockToo);
    const QString dir = DataBase::pathForName(name);
    removeStore(dir);
    {
        DataBase db(name);
        QVERIFY(db.isOpen());
    }
    {
        // The seed in a table of its own, the records in the next.
        DataBase db(name);
        for (int i = 0; i < kRecords; ++i)
            QVERIFY(db.put(recordKey(i), recordValue(i)));
    }
    {
        DataBase db(name);
        QVERIFY(db.isOpen());
    }
    const QStringList tables = tablesOf(dir);
    QCOMPARE(tables.size(), 2);
    const QString table = dir + QLatin1Char('/') + tables.last();
    const QPair<qint64, qint64> index = indexBlockOf(table);
    QVERIFY(index.first > 4096 && index.second > 100);
    // The index names many blocks.
    flipBit(table, index.first + index.second / 2, 2);
    if (dataBlockToo)
        flipBit(table, 100, 5);

    QSignalSpy repaired(QLevelDB::events(), &QLevelDBEvents::storeRepaired);
    DataBase db(name);
    QVERIFY(db.isOpen());
    // The first read meets the damage and fails; the repair follows.
    for (int i = 0; i < kRecords; ++i) {
        QString value;
        db.get(recordKey(i), &value);
    }
    QCOMPARE(repaired.count(), 1);
    int exact = 0;
    for (int i = 0; i < kRecords; ++i) {
        QString value;
        if (db.get(recordKey(i), &value)) {
            QCOMPARE(value, recordValue(i));
            ++exact;
        }
    }
    if (dataBlockToo) {
        // One data block of about 4 KiB: a few records, never the table.
        QVERIFY2(exact >= kRecords - 40 && exact < kRecords, qPrintable(QString::number(exact)));
    } else {
        QCOMPARE(exact, kRecords);
    }
    QCOMPARE(repaired.count(), 1);
    db.close();
    DataBase again(name);
    int second = 0;
    for (int i = 0; i < kRecords; ++i) {
        QString value;
        second += again.get(recordKey(i), &value) && value == recordValue(i) ? 1 : 0;
    }
    QCOMPARE(second, exact);
    again.close();
    removeStore(dir);
}

void TestStoreRepair::aSecondDamageIsRepairedAndToldWithItsOwnCopy()
{
    const QString name = QStringLiteral("second damage");
    const QString dir = DataBase::pathForName(name);
    removeStore(dir);
    {
        DataBase db(name);
        QVERIFY(db.isOpen());
    }
    for (const QString& prefix : {QStringLiteral("first "), QStringLiteral("second ")}) {
        {
            DataBase db(name);
            for (int i = 0; i < 5; ++i)
                QVERIFY(db.put(prefix + QString::number(i), recordValue(i)));
        }
        DataBase settled(name);
        QVERIFY(settled.isOpen());
    }
    QStringList tables = tablesOf(dir);
    QCOMPARE(tables.size(), 3);
    const QString secondTable = tables.last();
    flipBit(dir + QLatin1Char('/') + tables.at(1), 20, 1);

    QSignalSpy repaired(QLevelDB::events(), &QLevelDBEvents::storeRepaired);
    DataBase db(name);
    QVERIFY(db.isOpen());
    QString value;
    QVERIFY(!db.get(QStringLiteral("first 0"), &value));
    QCOMPARE(repaired.count(), 1);

    // Later in the same run, another table (not read yet) is damaged.
    QVERIFY(tablesOf(dir).contains(secondTable));
    flipBit(dir + QLatin1Char('/') + secondTable, 20, 1);
    QVERIFY(!db.get(QStringLiteral("second 1"), &value));
    QCOMPARE(repaired.count(), 2);
    const QString firstCopy = repaired.at(0).at(1).toString();
    const QString secondCopy = repaired.at(1).at(1).toString();
    QVERIFY(firstCopy != secondCopy);
    QVERIFY(QFileInfo::exists(firstCopy + QStringLiteral("/CURRENT")));
    QVERIFY(QFileInfo::exists(secondCopy + QStringLiteral("/CURRENT")));
    // The second copy holds the store as the second damage found it.
    QVERIFY(!QFileInfo::exists(firstCopy + QLatin1Char('/') + secondTable) ||
            QFile(firstCopy + QLatin1Char('/') + secondTable).size() > 0);
    QVERIFY(db.put(QStringLiteral("after"), QStringLiteral("both")));
    QVERIFY(db.get(QStringLiteral("after"), &value));
    db.close();
    removeStore(dir);
}

void TestStoreRepair::aQueueWrittenAfterARepairWritesOverNothing()
{
    // Three runs of appends, each settled into a table of its own: the older
    // tables hold older versions of the tail.
    const QString source = QStringLiteral("queue sweep source");
    const QString sourceDir = DataBase::pathForName(source);
    removeStore(sourceDir);
    int appended = 0;
    for (int run = 0; run < 3; ++run) {
        {
            DataBase db(source);
            DurableQueue queue(&db, QStringLiteral("head"), QStringLiteral("tail"),
                               QStringLiteral("e"));
            QVERIFY(queue.load());
            for (int i = 0; i < 30; ++i)
                QVERIFY(queue.append(entryValue(appended++)) >= 0);
            if (run == 1)
                QVERIFY(queue.removeFirst(5));
        }
        DataBase settled(source);
    }
    const QString pristine =
        QFileInfo(sourceDir).absolutePath() + QStringLiteral("/queue-pristine");
    QDir(pristine).removeRecursively();
    copyStoreFiles(sourceDir, pristine);
    QVERIFY(tablesOf(pristine).size() >= 2);

    int repairs = 0;
    const QList<QPair<QString, qint64>> offsets = sweepOffsets(pristine, 40);
    for (const auto& at : offsets) {
        const QString name = QStringLiteral("queue sweep");
        const QString dir = DataBase::pathForName(name);
        removeStore(dir);
        copyStoreFiles(pristine, dir);
        flipBit(dir + QLatin1Char('/') + at.first, at.second, int(at.second % 8));
        QSignalSpy repaired(QLevelDB::events(), &QLevelDBEvents::storeRepaired);
        {
            DataBase db(name);
            DurableQueue queue(&db, QStringLiteral("head"), QStringLiteral("tail"),
                               QStringLiteral("e"));
            // Each entry as it reads after the repair (reads meet the damage
            // and the repair follows; then they read as the repair left them).
            QHash<qint64, QByteArray> before;
            for (int pass = 0; pass < 2; ++pass) {
                before.clear();
                for (qint64 p = 0; p < appended + 100; ++p) {
                    QByteArray value;
                    if (db.getUtf8(queue.entryKey(p), &value))
                        before.insert(p, value);
                }
            }
            for (auto it = before.constBegin(); it != before.constEnd(); ++it)
                QCOMPARE(it.value(), entryValue(int(it.key())));
            if (!queue.load())
                QVERIFY2(queue.load(), qPrintable(QStringLiteral("%1 @%2: %3")
                                                      .arg(at.first)
                                                      .arg(at.second)
                                                      .arg(db.lastError())));
            // Everything stored from the head on is in the list (an entry
            // taken out whose removal the repair dropped may read again
            // before it).
            for (auto it = before.constBegin(); it != before.constEnd(); ++it) {
                if (it.key() < queue.head())
                    continue;
                bool listed = false;
                for (const DurableQueue::Entry& entry : queue.entries())
                    listed = listed || entry.position == it.key();
                QVERIFY2(listed, qPrintable(QStringLiteral("%1 @%2: entry %3 not listed")
                                                .arg(at.first)
                                                .arg(at.second)
                                                .arg(it.key())));
            }
            QList<QByteArray> fresh;
            for (int i = 0; i < 12; ++i)
                fresh.append("after repair " + QByteArray::number(i));
            for (const QByteArray& value : qAsConst(fresh))
                QVERIFY(queue.append(value) >= 0);
            for (auto it = before.constBegin(); it != before.constEnd(); ++it) {
                QByteArray value;
                QVERIFY(db.getUtf8(queue.entryKey(it.key()), &value));
                QVERIFY2(value == it.value(),
                         qPrintable(QStringLiteral("%1 @%2: entry %3 written over")
                                        .arg(at.first)
                                        .arg(at.second)
                                        .arg(it.key())));
            }
        }
        // The next start reads every entry once.
        DataBase db(name);
        DurableQueue queue(&db, QStringLiteral("head"), QStringLiteral("tail"),
                           QStringLiteral("e"));
        QVERIFY(queue.load());
        int fresh = 0;
        for (const DurableQueue::Entry& entry : queue.entries())
            fresh += entry.value.startsWith("after repair ") ? 1 : 0;
        QCOMPARE(fresh, 12);
        repairs += repaired.isEmpty() ? 0 : 1;
        db.close();
        removeStore(dir);
    }
    qInfo("queue sweep: %d offsets, %d repaired", int(offsets.size()), repairs);
    QVERIFY(repairs > 0);
    QDir(pristine).removeRecursively();
    removeStore(sourceDir);
}

void TestStoreRepair::aLostRemovalBringsNoEntryBack()
{
    // An older table holds the entries and the head; the newest holds their
    // removal (the entries' deletions and the new head, one write) among
    // other records. Whichever block of the newest table is damaged, an
    // entry taken out never reads again and no key reads older than written:
    // a key the lost block held reads as absent, and the entries it never
    // held still read.
    const QString source = QStringLiteral("removal source");
    const QString sourceDir = DataBase::pathForName(source);
    removeStore(sourceDir);
    const auto queueOf = [](DataBase* db) {
        return new DurableQueue(db, QStringLiteral("head"), QStringLiteral("tail"),
                                QStringLiteral("e"));
    };
    const int kEntries = 20;
    const int kRemoved = 5;
    {
        DataBase db(source);
        QVERIFY(db.isOpen());
    }
    {
        DataBase db(source);
        QScopedPointer<DurableQueue> queue(queueOf(&db));
        QVERIFY(queue->load());
        for (int i = 0; i < kEntries; ++i)
            QVERIFY(queue->append(entryValue(i)) >= 0);
    }
    {
        DataBase settled(source);
    }
    QByteArray head;
    {
        DataBase db(source);
        QScopedPointer<DurableQueue> queue(queueOf(&db));
        QVERIFY(queue->load());
        QVERIFY(queue->removeFirst(kRemoved));
        for (int i = 0; i < kRecords; ++i)
            QVERIFY(db.put(recordKey(i), recordValue(i)));
        QVERIFY(db.get(QStringLiteral("head"), &head));
    }
    {
        DataBase settled(source);
    }
    const QString pristine =
        QFileInfo(sourceDir).absolutePath() + QStringLiteral("/removal-pristine");
    QDir(pristine).removeRecursively();
    copyStoreFiles(sourceDir, pristine);
    const QStringList tables = tablesOf(pristine);
    QVERIFY(tables.size() >= 3);
    const QString newest = tables.last();
    const qint64 size = QFileInfo(pristine + QLatin1Char('/') + newest).size();
    QVERIFY(size > 8 * 4096);

    int repairs = 0;
    int lost = 0;
    // Entries kept in the older table that the newest never held.
    int keptAbsent = 0;
    for (qint64 at = 1000; at < size - 2000; at += 2048) {
        const QString name = QStringLiteral("removal");
        const QString dir = DataBase::pathForName(name);
        removeStore(dir);
        copyStoreFiles(pristine, dir);
        flipBit(dir + QLatin1Char('/') + newest, at, int(at % 8));
        QSignalSpy repaired(QLevelDB::events(), &QLevelDBEvents::storeRepaired);
        const QString where = QStringLiteral("@%1").arg(at);
        DataBase db(name);
        QVERIFY(db.isOpen());
        for (int pass = 0; pass < 2; ++pass) {
            QByteArray value;
            db.get(QStringLiteral("head"), &value);
            for (int i = 0; i < kEntries; ++i)
                db.getUtf8(queueOf(&db)->entryKey(i), &value);
            for (int i = 0; i < kRecords; ++i)
                db.get(recordKey(i), &value);
        }
        QCOMPARE(repaired.count(), 1);
        ++repairs;
        QByteArray value;
        if (db.get(QStringLiteral("head"), &value))
            QVERIFY2(value == head, qPrintable(where + QStringLiteral(": the head reads older")));
        QScopedPointer<DurableQueue> queue(queueOf(&db));
        for (int i = 0; i < kEntries; ++i) {
            const bool read = db.getUtf8(queue->entryKey(i), &value);
            QVERIFY2(!read || i >= kRemoved,
                     qPrintable(where + QStringLiteral(": entry %1 reads again").arg(i)));
            QVERIFY(!read || value == entryValue(i));
            keptAbsent += !read && i >= kRemoved ? 1 : 0;
        }
        for (int i = 0; i < kRecords; ++i) {
            QString text;
            if (db.get(recordKey(i), &text))
                QCOMPARE(text, recordValue(i));
            else
                ++lost;
        }
        QVERIFY(queue->load());
        for (const DurableQueue::Entry& entry : queue->entries())
            QVERIFY2(entry.position >= kRemoved, qPrintable(where));
        db.close();
        removeStore(dir);
    }
    qInfo("removal sweep: %d damaged blocks repaired, %d records lost, %d kept entries absent",
          repairs, lost, keptAbsent);
    QVERIFY(repairs > 0);
    // A flipped bit leaves the damaged block's keys known: no entry it never
    // held is left out.
    QCOMPARE(keptAbsent, 0);
    QDir(pristine).removeRecursively();
    removeStore(sourceDir);
}

void TestStoreRepair::aRepairCutShortLeavesNoOlderValue()
{
    // An older table holds a key's first version, the newest table its
    // second among many other records. A bit flipped in the newest table's
    // block that holds the key, and the repair stopped after it has written
    // some tables and not others (here: the older tables cannot be written
    // again, as on a disk that fails or fills midway): the key never reads
    // as its first version, neither then nor after a repair that completes.
    const QString source = QStringLiteral("cut short source");
    const QString sourceDir = DataBase::pathForName(source);
    removeStore(sourceDir);
    const QString key = QStringLiteral("tail");
    const QByteArray first = "first version";
    const QByteArray second = "second version";
    {
        DataBase db(source);
        QVERIFY(db.isOpen());
        QVERIFY(db.put(key, first));
        for (int i = 0; i < 20; ++i)
            QVERIFY(db.put(recordKey(i), QStringLiteral("older")));
    }
    {
        DataBase settled(source);
    }
    {
        DataBase db(source);
        QVERIFY(db.put(key, second));
        for (int i = 0; i < kRecords; ++i)
            QVERIFY(db.put(recordKey(i), recordValue(i)));
    }
    {
        DataBase settled(source);
    }
    const QString pristine =
        QFileInfo(sourceDir).absolutePath() + QStringLiteral("/cut-short-pristine");
    QDir(pristine).removeRecursively();
    copyStoreFiles(sourceDir, pristine);
    const QStringList tables = tablesOf(pristine);
    QVERIFY(tables.size() >= 2);
    const QString newest = tables.last();
    const qint64 size = QFileInfo(pristine + QLatin1Char('/') + newest).size();
    QVERIFY(size > 8 * 4096);

    int keyLost = 0;
    for (qint64 at = 1000; at < size - 2000; at += 2048) {
        const QString name = QStringLiteral("cut short");
        const QString dir = DataBase::pathForName(name);
        removeStore(dir);
        copyStoreFiles(pristine, dir);
        flipBit(dir + QLatin1Char('/') + newest, at, int(at % 8));
        // A folder where a table's new version would be made: that table
        // cannot be written again.
        QStringList blocked;
        for (const QString& table : tables.mid(0, tables.size() - 1)) {
            blocked.append(dir + QLatin1Char('/') + table + QStringLiteral(".new"));
            QVERIFY(QDir().mkpath(blocked.last()));
        }
        const QString where = QStringLiteral("@%1").arg(at);
        {
            DataBase db(name);
            QByteArray value;
            for (int pass = 0; pass < 2; ++pass) {
                for (int i = 0; i < kRecords; ++i)
                    db.get(recordKey(i), &value);
                const bool read = db.get(key, &value);
                QVERIFY2(!read || value == second,
                         qPrintable(where + QStringLiteral(": read older while cut short")));
            }
        }
        for (const QString& folder : qAsConst(blocked))
            QVERIFY(QDir(folder).removeRecursively());
        {
            DataBase db(name);
            QVERIFY2(db.isOpen(), qPrintable(where));
            QByteArray value;
            for (int pass = 0; pass < 2; ++pass) {
                for (int i = 0; i < kRecords; ++i)
                    db.get(recordKey(i), &value);
                const bool read = db.get(key, &value);
                QVERIFY2(!read || value == second,
                         qPrintable(where + QStringLiteral(": read older after the repair")));
                keyLost += !read && pass == 1 ? 1 : 0;
            }
        }
        removeStore(dir);
    }
    // The key's own block was among those damaged.
    QVERIFY(keyLost > 0);
    QDir(pristine).removeRecursively();
    removeStore(sourceDir);
}

void TestStoreRepair::twoDamagesReadNothingOlder_data()
{
    QTest::addColumn<bool>("bothNewest");
    QTest::newRow("two blocks of the newest table") << true;
    QTest::newRow("the newest table and the one below") << false;
}

void TestStoreRepair::twoDamagesReadNothingOlder()
{
    // Three tables hold three versions of the same keys. Two bits flipped at
    // once (in two blocks of the newest table, or one in the newest and one
    // in the table below): every key reads as its newest version or not at
    // all, never as an older one.
    QFETCH(bool, bothNewest);
    const QString source = QStringLiteral("two damages source");
    const QString sourceDir = DataBase::pathForName(source);
    removeStore(sourceDir);
    for (int version = 1; version <= 3; ++version)
        QVERIFY(writeVersion(source, version));
    const QString pristine =
        QFileInfo(sourceDir).absolutePath() + QStringLiteral("/two-damages-pristine");
    QDir(pristine).removeRecursively();
    copyStoreFiles(sourceDir, pristine);
    const QStringList tables = tablesOf(pristine);
    QVERIFY(tables.size() >= 3);
    const QString newest = tables.last();
    const QString below = tables.at(tables.size() - 2);
    const qint64 size = QFileInfo(pristine + QLatin1Char('/') + newest).size();
    const qint64 belowSize = QFileInfo(pristine + QLatin1Char('/') + below).size();
    int lost = 0;
    int cases = 0;
    for (qint64 at = 1000; at < size - 2000; at += 4096) {
        const qint64 other =
            bothNewest ? (at + size / 2) % (size - 2000) : qMin(belowSize - 2000, at + 2048);
        const QString name = QStringLiteral("two damages");
        const QString dir = DataBase::pathForName(name);
        removeStore(dir);
        copyStoreFiles(pristine, dir);
        flipBit(dir + QLatin1Char('/') + newest, at, int(at % 8));
        flipBit(dir + QLatin1Char('/') + (bothNewest ? newest : below), other, int(other % 8));
        const QString where = QStringLiteral("@%1 and %2").arg(at).arg(other);
        {
            DataBase db(name);
            QVERIFY2(db.isOpen(), qPrintable(where));
            for (int pass = 0; pass < 3; ++pass) {
                for (int i = 0; i < kRecords; ++i) {
                    QString value;
                    if (db.get(recordKey(i), &value))
                        QVERIFY2(value == versionOf(3, i),
                                 qPrintable(where + QStringLiteral(": %1 reads older").arg(i)));
                    else if (pass == 2)
                        ++lost;
                }
            }
        }
        {
            DataBase db(name);
            QVERIFY2(db.isOpen(), qPrintable(where));
            for (int i = 0; i < kRecords; ++i) {
                QString value;
                if (db.get(recordKey(i), &value))
                    QVERIFY2(value == versionOf(3, i),
                             qPrintable(where + QStringLiteral(": %1 reads older").arg(i)));
            }
        }
        removeStore(dir);
        ++cases;
    }
    qInfo("%d double damages, %d records lost", cases, lost);
    QVERIFY(cases > 0);
    QDir(pristine).removeRecursively();
    removeStore(sourceDir);
}

void TestStoreRepair::aStoreRepairedWrittenAndDamagedAgainReadsNothingOlder()
{
    // Damaged, repaired, written (a newer version of every key), damaged
    // again in the newest table: every key reads as its newest version or
    // not at all.
    const QString source = QStringLiteral("again source");
    const QString sourceDir = DataBase::pathForName(source);
    removeStore(sourceDir);
    for (int version = 1; version <= 2; ++version)
        QVERIFY(writeVersion(source, version));
    const QString pristine =
        QFileInfo(sourceDir).absolutePath() + QStringLiteral("/again-pristine");
    QDir(pristine).removeRecursively();
    copyStoreFiles(sourceDir, pristine);
    const QString first = tablesOf(pristine).last();
    const qint64 size = QFileInfo(pristine + QLatin1Char('/') + first).size();
    const auto readAll = [](DataBase* db, int newest, const QString& where) {
        for (int pass = 0; pass < 2; ++pass) {
            for (int i = 0; i < kRecords; ++i) {
                QString value;
                if (db->get(recordKey(i), &value) && value != versionOf(newest, i))
                    return where + QStringLiteral(": %1 reads older").arg(i);
            }
        }
        return QString();
    };
    int cases = 0;
    int repairsAgain = 0;
    for (qint64 at = 1000; at < size - 2000; at += 8192) {
        const QString name = QStringLiteral("again");
        const QString dir = DataBase::pathForName(name);
        removeStore(dir);
        copyStoreFiles(pristine, dir);
        flipBit(dir + QLatin1Char('/') + first, at, int(at % 8));
        const QString where = QStringLiteral("@%1").arg(at);
        {
            DataBase db(name);
            QVERIFY2(db.isOpen(), qPrintable(where));
            const QString older = readAll(&db, 2, where);
            QVERIFY2(older.isEmpty(), qPrintable(older));
            for (int i = 0; i < kRecords; i += 2)
                QVERIFY(db.put(recordKey(i), versionOf(3, i)));
        }
        {
            DataBase settled(name);
        }
        const QString again = tablesOf(dir).last();
        QVERIFY(again != first);
        const qint64 againSize = QFileInfo(dir + QLatin1Char('/') + again).size();
        flipBit(dir + QLatin1Char('/') + again, at % (againSize - 100), int(at % 8));
        QSignalSpy repaired(QLevelDB::events(), &QLevelDBEvents::storeRepaired);
        {
            DataBase db(name);
            QVERIFY2(db.isOpen(), qPrintable(where));
            for (int pass = 0; pass < 2; ++pass) {
                for (int i = 0; i < kRecords; ++i) {
                    QString value;
                    if (db.get(recordKey(i), &value))
                        QVERIFY2(value == versionOf(i % 2 == 0 ? 3 : 2, i),
                                 qPrintable(where + QStringLiteral(": %1 reads older").arg(i)));
                }
            }
        }
        repairsAgain += repaired.count();
        removeStore(dir);
        ++cases;
    }
    qInfo("%d stores damaged, repaired, written and damaged again", cases);
    QVERIFY(cases > 0);
    QCOMPARE(repairsAgain, cases);
    QDir(pristine).removeRecursively();
    removeStore(sourceDir);
}

void TestStoreRepair::aConversationWrittenAfterARepairHidesNothing()
{
    const QString peer = QStringLiteral("peer");
    const QString sourceDir = DataBase::pathForName(Chat::storeName(peer));
    removeStore(sourceDir);
    int placed = 0;
    for (int run = 0; run < 3; ++run) {
        {
            Chat chat;
            chat.setChatId(peer, Chat::ChatMode_Stored);
            QList<Message> batch;
            for (int i = 0; i < 25; ++i, ++placed)
                batch.append(arrival(QStringLiteral("m%1").arg(placed), 1000 + placed));
            chat.addMessages(batch);
            QCOMPARE(chat.getNumberOfMessages(), placed);
        }
        Chat settled;
        settled.setChatId(peer, Chat::ChatMode_Stored);
    }
    const QString pristine = QFileInfo(sourceDir).absolutePath() + QStringLiteral("/chat-pristine");
    QDir(pristine).removeRecursively();
    copyStoreFiles(sourceDir, pristine);
    QVERIFY(tablesOf(pristine).size() >= 2);

    int repairs = 0;
    const QList<QPair<QString, qint64>> offsets = sweepOffsets(pristine, 40);
    for (const auto& at : offsets) {
        const QString where = QStringLiteral("%1 @%2").arg(at.first).arg(at.second);
        removeStore(sourceDir);
        copyStoreFiles(pristine, sourceDir);
        flipBit(sourceDir + QLatin1Char('/') + at.first, at.second, int(at.second % 8));
        QSignalSpy repaired(QLevelDB::events(), &QLevelDBEvents::storeRepaired);
        // Each position as it reads after the repair: the first reads meet
        // the damage and the repair follows, as at a start.
        QHash<int, QString> stored;
        for (int pass = 0; pass < 2; ++pass) {
            stored.clear();
            DataBase raw(Chat::storeName(peer));
            for (int counter = -5; counter < placed + 300; ++counter) {
                QString id;
                if (raw.get(QString::number(counter), &id) && !id.isEmpty())
                    stored.insert(counter, id);
            }
        }
        {
            // Arrivals placed after the repair, newer than all.
            Chat chat;
            chat.setChatId(peer, Chat::ChatMode_Stored);
            QList<Message> batch;
            for (int i = 0; i < 8; ++i)
                batch.append(arrival(QStringLiteral("new%1").arg(i), 5000 + i));
            chat.addMessages(batch);
            chat.addMessage(arrival(QStringLiteral("single"), 6000));
        }
        Chat chat;
        chat.setChatId(peer, Chat::ChatMode_Stored);
        QStringList atPositions;
        for (int counter = chat.getMinCounter(); counter <= chat.getMaxCounter(); ++counter) {
            Message message;
            atPositions.append(chat.getMessage(counter, &message) ? message.getMessageId()
                                                                  : QString());
        }
        // Every position that read is still there, holding the same message,
        // within the history's ends; each arrival once.
        for (auto it = stored.constBegin(); it != stored.constEnd(); ++it) {
            const int index = it.key() - chat.getMinCounter();
            QVERIFY2(index >= 0 && index < atPositions.size(),
                     qPrintable(QStringLiteral("%1: position %2 (%3) hidden past %4..%5")
                                    .arg(where)
                                    .arg(it.key())
                                    .arg(it.value())
                                    .arg(chat.getMinCounter())
                                    .arg(chat.getMaxCounter())));
            QVERIFY2(atPositions.at(index) == it.value() || atPositions.at(index).isEmpty(),
                     qPrintable(QStringLiteral("%1: position %2 held %3, now %4")
                                    .arg(where)
                                    .arg(it.key())
                                    .arg(it.value(), atPositions.at(index))));
        }
        for (int i = 0; i < 8; ++i)
            QVERIFY2(
                atPositions.count(QStringLiteral("new%1").arg(i)) == 1,
                qPrintable(where + QStringLiteral(": arrival %1 placed %2 times")
                                       .arg(i)
                                       .arg(atPositions.count(QStringLiteral("new%1").arg(i)))));
        QCOMPARE(atPositions.count(QStringLiteral("single")), 1);
        repairs += repaired.isEmpty() ? 0 : 1;
        chat.close();
    }
    qInfo("conversation sweep: %d offsets, %d repaired", int(offsets.size()), repairs);
    QVERIFY(repairs > 0);
    QDir(pristine).removeRecursively();
    removeStore(sourceDir);
}

int main(int argc, char** argv)
{
    QTemporaryDir memory(QStringLiteral("/dev/shm/quorvel-store-repair-XXXXXX"));
    if (memory.isValid())
        qputenv("XDG_DATA_HOME", QFile::encodeName(memory.path()));
    QCoreApplication app(argc, argv);
    TestStoreRepair test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_storerepair.moc"
