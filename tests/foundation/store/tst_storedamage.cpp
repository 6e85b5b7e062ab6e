// Damage to a store's files, one bit at a time: a store the real DataBase
// wrote (texts and JSON records, some settled into tables, some in the log,
// one record longer than a log block) gets one bit flipped at one offset of
// one of its files, and is opened twice as two starts would, one record
// written in between. Every record reads back exactly, or as a failed read
// with the store's damage told (a repair that dropped what could not be read
// is told too); none reads as another value, none is "not there" untold, and
// nothing that read at the first start is lost at the second.

#include "foundation/database.h"
#include "storefiles.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <qleveldbevents.h>

namespace {

const int kTexts = 24;
const int kLists = 8;
const int kObjects = 8;
// Offsets sampled evenly over a file besides its first bytes and every log
// record's header.
const int kSampledOffsets = 900;
const int kLeadingBytes = 64;

QString textKey(int i)
{
    return QStringLiteral("text %1").arg(i);
}

QString textValue(int i)
{
    // One text longer than a log block, so that a record is cut into
    // fragments.
    if (i == kTexts - 1)
        return QString(40000, QLatin1Char('a' + i % 26)) + QString::number(i);
    return QStringLiteral("message %1 ").arg(i) + QString(20 + i * 7, QLatin1Char('x'));
}

QString listKey(int i)
{
    return QStringLiteral("list %1").arg(i);
}

QJsonArray listValue(int i)
{
    QJsonArray list;
    for (int n = 0; n < 3 + i; ++n)
        list.append(QStringLiteral("98912%1").arg(i * 1000 + n));
    return list;
}

QString objectKey(int i)
{
    return QStringLiteral("object %1").arg(i);
}

QJsonObject objectValue(int i)
{
    return QJsonObject{{QStringLiteral("id"), i},
                       {QStringLiteral("name"), QStringLiteral("group %1").arg(i)},
                       {QStringLiteral("members"), listValue(i)}};
}

// Half of each kind of record is written, the store closed and opened again
// (its log becomes a table), then the other half stays in the log.
void writeHalf(DataBase& db, int half)
{
    for (int i = half; i < kTexts; i += 2)
        QVERIFY(db.put(textKey(i), textValue(i)));
    for (int i = half; i < kLists; i += 2)
        QVERIFY(db.put(listKey(i), listValue(i)));
    for (int i = half; i < kObjects; i += 2)
        QVERIFY(db.put(objectKey(i), objectValue(i)));
}

enum Outcome
{
    Exact,
    Failed,
    Missing,
    Other
};

struct Reading
{
    QVector<Outcome> outcomes;
    int count(Outcome outcome) const { return outcomes.count(outcome); }
    // Each record's outcome: '=' exact, 'F' failed, '-' missing, '!' other.
    QByteArray text() const
    {
        QByteArray letters;
        for (Outcome outcome : outcomes)
            letters.append("=F-!"[outcome]);
        return letters;
    }
};

template <typename T> Outcome readOne(DataBase& db, const QString& key, const T& expected)
{
    T value;
    if (db.get(key, &value))
        return value == expected ? Exact : Other;
    return db.lastReadFailed() ? Failed : Missing;
}

Reading readAll(DataBase& db)
{
    Reading reading;
    for (int i = 0; i < kTexts; ++i)
        reading.outcomes.append(readOne(db, textKey(i), textValue(i)));
    for (int i = 0; i < kLists; ++i)
        reading.outcomes.append(readOne(db, listKey(i), listValue(i)));
    for (int i = 0; i < kObjects; ++i)
        reading.outcomes.append(readOne(db, objectKey(i), objectValue(i)));
    return reading;
}

// Where each record header of a log file starts.
QList<int> logHeaders(const QByteArray& bytes)
{
    QList<int> headers;
    int pos = 0;
    while (pos + 7 <= bytes.size()) {
        const int blockEnd = (pos / 32768 + 1) * 32768;
        if (blockEnd - pos < 7) {
            pos = blockEnd;
            continue;
        }
        headers.append(pos);
        const int length = uchar(bytes[pos + 4]) | (uchar(bytes[pos + 5]) << 8);
        pos += 7 + length;
    }
    return headers;
}

} // namespace

class TestStoreDamage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyRecordIsWhatWasWrittenOrAFailureThatIsTold_data();
    void everyRecordIsWhatWasWrittenOrAFailureThatIsTold();
    void aCutFileIsReadAsFarAsItHolds_data();
    void aCutFileIsReadAsFarAsItHolds();
    void damageToTheSeedFileAndARecordAtOnce_data();
    void damageToTheSeedFileAndARecordAtOnce();

private:
    // Opens the damaged store twice as two starts would, one record written
    // in between, and checks what each start reads.
    // A log cut short loses the records after the cut without a word, as a
    // crash before the log reached the disk does (writes are not synced):
    // those may be "not there", never another value.
    void twoStarts(const QString& name, bool tailMayBeLost = false);
    // The folder of a store of that name holding a copy of the pristine one.
    QString freshCopy(const QString& name);
    QString pristine;
    int tried = 0;
};

void TestStoreDamage::initTestCase()
{
    QCoreApplication::setOrganizationName("Quorvel");
    QCoreApplication::setApplicationName("Quorvel Desktop");
    const QString name = QStringLiteral("damage source");
    const QString dir = DataBase::pathForName(name);
    removeStore(dir);
    {
        DataBase db(name);
        QVERIFY(db.isOpen());
        writeHalf(db, 0);
    }
    {
        DataBase db(name);
        QVERIFY(db.isOpen());
        writeHalf(db, 1);
    }
    pristine = QFileInfo(dir).absolutePath() + QStringLiteral("/pristine");
    QDir(pristine).removeRecursively();
    copyStoreFiles(dir, pristine);
    const QStringList files = QDir(pristine).entryList(QDir::Files);
    QVERIFY2(files.filter(QStringLiteral(".ldb")).size() >= 1, qPrintable(files.join(' ')));
    QVERIFY(files.filter(QStringLiteral(".log")).size() == 1);
    QVERIFY(files.contains(QStringLiteral("CURRENT")));
    QVERIFY(files.contains(QStringLiteral("SEED")));
    // Every record reads back from the copy as it was written.
    removeStore(dir);
    copyStoreFiles(pristine, dir);
    DataBase db(name);
    QCOMPARE(readAll(db).count(Exact), kTexts + kLists + kObjects);
}

void TestStoreDamage::cleanupTestCase()
{
    QDir(pristine).removeRecursively();
    qInfo("bit flips tried: %d", tried);
}

void TestStoreDamage::everyRecordIsWhatWasWrittenOrAFailureThatIsTold_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("bit");
    const QStringList files = QDir(pristine).entryList(QDir::Files, QDir::Name);
    int rows = 0;
    for (const QString& file : files) {
        QFile f(pristine + QLatin1Char('/') + file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QSet<int> offsets;
        for (int i = 0; i < std::min<int>(kLeadingBytes, bytes.size()); ++i)
            offsets.insert(i);
        if (file.endsWith(QLatin1String(".log")) || file.startsWith(QLatin1String("MANIFEST"))) {
            for (int header : logHeaders(bytes)) {
                for (int i = 0; i < 7; ++i)
                    offsets.insert(header + i);
            }
        }
        const int step = std::max(1, bytes.size() / kSampledOffsets);
        for (int i = 0; i < bytes.size(); i += step)
            offsets.insert(i);
        QList<int> sorted = offsets.values();
        std::sort(sorted.begin(), sorted.end());
        for (int offset : qAsConst(sorted)) {
            if (offset >= bytes.size())
                continue;
            const int bit = (offset * 5 + 3) % 8;
            QTest::addRow("%s @%d bit %d", qPrintable(file), offset, bit) << file << offset << bit;
            ++rows;
        }
    }
    QVERIFY(rows > 1000);
}

void TestStoreDamage::everyRecordIsWhatWasWrittenOrAFailureThatIsTold()
{
    QFETCH(QString, file);
    QFETCH(int, offset);
    QFETCH(int, bit);
    ++tried;
    // A store of its own for each case: a read's damage is repaired once
    // for each store in a process.
    const QString name = QStringLiteral("damaged %1 %2").arg(file).arg(offset);
    const QString dir = DataBase::pathForName(name);
    removeStore(dir);
    copyStoreFiles(pristine, dir);
    flipBit(dir + QLatin1Char('/') + file, offset, bit);
    twoStarts(name);
}

void TestStoreDamage::aCutFileIsReadAsFarAsItHolds_data()
{
    // Every 512-byte boundary of the log, the manifest and the tables: what
    // a crash or a full disk leaves of a file being written. A table the
    // manifest names but that is gone (size -1) as well.
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("size");
    const QStringList files = QDir(pristine).entryList(QDir::Files, QDir::Name);
    for (const QString& file : files) {
        const bool table = file.endsWith(QLatin1String(".ldb"));
        if (!table && !file.endsWith(QLatin1String(".log")) &&
            !file.startsWith(QLatin1String("MANIFEST")))
            continue;
        const qint64 size = QFileInfo(pristine + QLatin1Char('/') + file).size();
        for (qint64 cut = 0; cut < size; cut += 512)
            QTest::addRow("%s cut at %d", qPrintable(file), int(cut)) << file << int(cut);
        if (table)
            QTest::addRow("%s gone", qPrintable(file)) << file << -1;
    }
}

void TestStoreDamage::aCutFileIsReadAsFarAsItHolds()
{
    QFETCH(QString, file);
    QFETCH(int, size);
    const QString name = QStringLiteral("cut %1 %2").arg(file).arg(size);
    const QString dir = freshCopy(name);
    if (size < 0)
        QVERIFY(QFile::remove(dir + QLatin1Char('/') + file));
    else
        QVERIFY(QFile::resize(dir + QLatin1Char('/') + file, size));
    twoStarts(name, file.endsWith(QLatin1String(".log")));
}

void TestStoreDamage::damageToTheSeedFileAndARecordAtOnce_data()
{
    // The seed's file damaged and one bit of the tables or the log flipped
    // as well: the records "index" and "!index" carry the key alone.
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("offset");
    const QStringList files = QDir(pristine).entryList(QDir::Files, QDir::Name);
    for (const QString& file : files) {
        if (!file.endsWith(QLatin1String(".log")) && !file.endsWith(QLatin1String(".ldb")))
            continue;
        const int size = int(QFileInfo(pristine + QLatin1Char('/') + file).size());
        const int step = std::max(1, size / 150);
        for (int offset = 0; offset < size; offset += step)
            QTest::addRow("SEED and %s @%d", qPrintable(file), offset) << file << offset;
    }
}

void TestStoreDamage::damageToTheSeedFileAndARecordAtOnce()
{
    QFETCH(QString, file);
    QFETCH(int, offset);
    const QString name = QStringLiteral("seed and %1 %2").arg(file).arg(offset);
    const QString dir = freshCopy(name);
    flipBit(dir + QStringLiteral("/SEED"), 12, offset % 8);
    flipBit(dir + QLatin1Char('/') + file, offset, (offset * 5 + 3) % 8);
    twoStarts(name);
}

QString TestStoreDamage::freshCopy(const QString& name)
{
    ++tried;
    const QString dir = DataBase::pathForName(name);
    removeStore(dir);
    copyStoreFiles(pristine, dir);
    return dir;
}

void TestStoreDamage::twoStarts(const QString& name, bool tailMayBeLost)
{
    const QString dir = DataBase::pathForName(name);
    QLevelDBEvents* events = QLevelDB::events();
    QSignalSpy repaired(events, &QLevelDBEvents::storeRepaired);
    QSignalSpy cannotOpen(events, &QLevelDBEvents::storeCannotOpen);
    QSignalSpy unreadable(events, &QLevelDBEvents::storeUnreadable);
    auto told = [&] {
        return !repaired.isEmpty() || !cannotOpen.isEmpty() || !unreadable.isEmpty();
    };

    Reading first;
    bool between = false;
    {
        DataBase db(name);
        first = readAll(db);
        between = db.put(QStringLiteral("between"), QStringLiteral("written between"));
    }
    QCOMPARE(first.count(Other), 0);
    if (first.count(Exact) + (tailMayBeLost ? first.count(Missing) : 0) < first.outcomes.size())
        QVERIFY2(told(), "a failure nothing told: " + first.text());
    QVERIFY(between || told());

    DataBase db(name);
    const Reading second = readAll(db);
    QCOMPARE(second.count(Other), 0);
    for (int i = 0; i < first.outcomes.size(); ++i) {
        if (first.outcomes.at(i) == Exact)
            QVERIFY2(
                second.outcomes.at(i) == Exact,
                qPrintable(
                    QStringLiteral("record %1 read at the first start, not at the second").arg(i)));
    }
    if (second.count(Exact) + (tailMayBeLost ? second.count(Missing) : 0) < second.outcomes.size())
        QVERIFY(told());
    if (between) {
        QString value;
        QVERIFY(db.get(QStringLiteral("between"), &value));
        QCOMPARE(value, QStringLiteral("written between"));
    }
    db.close();
    removeStore(dir);
}

int main(int argc, char** argv)
{
    // Thousands of stores are opened, each open syncing LevelDB's files:
    // they are kept in a memory-backed folder where the machine has one.
    QTemporaryDir memory(QStringLiteral("/dev/shm/quorvel-store-damage-XXXXXX"));
    if (memory.isValid())
        qputenv("XDG_DATA_HOME", QFile::encodeName(memory.path()));
    QCoreApplication app(argc, argv);
    TestStoreDamage test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_storedamage.moc"
