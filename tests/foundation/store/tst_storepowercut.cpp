// Power cuts under a process that keeps records in stores and acknowledges
// each turn's records only once they are synced, as the program does before
// a receipt or a count leaves. The writer (this program started again as a
// child) writes into three long-lived stores (one of them with records large
// enough to fill LevelDB's log, so logs are switched under it) and makes a
// new store every few turns; after each turn it syncs and prints what it
// acknowledges. The child is cut at every n-th sync it makes (its folder
// rolled back to what the syncs made durable: what a power cut leaves), or
// killed plainly at a chosen acknowledgement: after either, every store
// opens, a store made seconds before included, and every acknowledged record
// reads back as written.
// The space reserve, once taken, is whole after a cut: the start after it
// may find the disk full and need its room to open the stores.
// Mounts a tmpfs (inode numbers must not be reused under the model): needs
// root, skipped otherwise.

#include "powercut.h"
#include "smalldisk.h"
#include "storefiles.h"

#include "foundation/database.h"
#include "foundation/spacereserve.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstdio>

namespace {

const char* const kRoleVariable = "QUORVEL_POWERCUT_WRITER";
const char* const kReserveVariable = "QUORVEL_POWERCUT_RESERVE";
const char* const kRepairVariable = "QUORVEL_POWERCUT_REPAIRER";
const int kRepairRecords = 300;

QString repairedStore()
{
    return QStringLiteral("cut repair");
}

QString repairKey(int i)
{
    return QStringLiteral("record %1").arg(i);
}

QByteArray repairValue(int i)
{
    return "value " + QByteArray::number(i) + ' ' + QByteArray(150, 'v');
}
const int kTurns = 48;
const int kNewStoreEvery = 6;
// Large enough that the first store's 48 turns pass LevelDB's 4 MiB log.
const int kLargeValueBytes = 120 * 1024;

QString storeOf(int turn)
{
    return QStringLiteral("cut conversation %1").arg(turn % 3);
}

QString newStoreOf(int turn)
{
    return QStringLiteral("cut new store %1").arg(turn);
}

QByteArray valueOf(int turn)
{
    const QByteArray mark = QByteArray::number(turn);
    return turn % 3 == 0 ? mark.repeated(kLargeValueBytes / mark.size()) : mark;
}

// The child: one turn of the event loop per turn of writes, each
// acknowledged (printed) after the stores are synced.
int writeTurns()
{
    QCoreApplication::setApplicationName(QStringLiteral("powercut"));
    std::vector<std::unique_ptr<DataBase>> stores;
    for (int i = 0; i < 3; ++i)
        stores.push_back(std::make_unique<DataBase>(storeOf(i)));
    int turn = 0;
    QTimer next;
    QObject::connect(&next, &QTimer::timeout, [&] {
        ++turn;
        DataBase* store = stores[size_t(turn % 3)].get();
        bool kept = store->put(QStringLiteral("turn %1").arg(turn), valueOf(turn));
        if (turn % kNewStoreEvery == 0) {
            auto made = std::make_unique<DataBase>(newStoreOf(turn));
            kept = made->put(QStringLiteral("made"), valueOf(turn)) && kept;
            stores.push_back(std::move(made));
        }
        if (kept && QLevelDB::syncPending()) {
            std::printf("acked %d\n", turn);
            std::fflush(stdout);
        }
        if (turn == kTurns)
            QCoreApplication::exit(0);
    });
    next.start(0);
    return QCoreApplication::exec();
}

// The child that opens the damaged store and reads every record of it (the
// reads meet the damage and repair it).
int readRepaired()
{
    QCoreApplication::setApplicationName(QStringLiteral("powercut"));
    DataBase store(repairedStore());
    QByteArray value;
    for (int pass = 0; pass < 2; ++pass) {
        store.get(QStringLiteral("tail"), &value);
        for (int i = 0; i < kRepairRecords; ++i)
            store.get(repairKey(i), &value);
    }
    std::printf("read\n");
    std::fflush(stdout);
    return 0;
}

// The child that takes the space reserve and says so, then waits for its end.
int takeReserve(const QString& folder)
{
    SpaceReserve reserve(folder);
    if (!reserve.take())
        return 1;
    std::printf("held\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}

} // namespace

class TestStorePowerCut : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void acknowledgedRecordsSurviveEveryCut();
    void acknowledgedRecordsSurvivePlainKills();
    void theReserveTakenLastsACut();
    void aRepairCutAtAnySyncLeavesNoOlderValue_data();
    void aRepairCutAtAnySyncLeavesNoOlderValue();

private:
    // Runs the writer on a fresh folder, killed by the model at its n-th
    // sync (0: never) or by the test after `killAfter` acknowledgements
    // (0: never); the turns it acknowledged.
    QList<int> runWriter(int cutAtSync, int killAfter);
    // Every store there opens and holds every acknowledged record; a
    // message naming what failed, empty when all holds.
    QString check(const QList<int>& acked) const;

    QTemporaryDir root;
    SmallDisk disk;
    QString folder;
    QString shadow;
};

void TestStorePowerCut::initTestCase()
{
    QVERIFY(root.isValid());
    folder = root.filePath("disk");
    shadow = root.filePath("shadow");
    QString why;
    if (!disk.mount(folder, "256m", &why))
        QSKIP(qPrintable(why));
}

void TestStorePowerCut::cleanupTestCase()
{
    QLevelDB::closeAll();
    disk.unmount();
}

QList<int> TestStorePowerCut::runWriter(int cutAtSync, int killAfter)
{
    QLevelDB::closeAll();
    QDir(folder).removeRecursively();
    QDir().mkpath(folder + "/data");
    QDir(shadow).removeRecursively();
    PowerCut cut(folder, shadow);
    cut.killAt(cutAtSync);
    if (!cut.markDurable())
        return {};
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kRoleVariable), "1");
    env.insert("XDG_DATA_HOME", folder + "/data");
    QProcess writer;
    writer.setProcessEnvironment(cutAtSync > 0 ? cut.apply(env) : env);
    writer.setProgram(QCoreApplication::applicationFilePath());
    writer.start();
    if (!writer.waitForStarted(10000))
        return {};
    QList<int> acked;
    QByteArray pending;
    while (writer.state() != QProcess::NotRunning || writer.bytesAvailable() > 0) {
        writer.waitForReadyRead(100);
        pending += writer.readAllStandardOutput();
        int end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            if (line.startsWith("acked "))
                acked << line.mid(6).toInt();
            if (killAfter > 0 && acked.size() == killAfter && writer.state() == QProcess::Running)
                writer.kill();
        }
    }
    writer.waitForFinished(10000);
    if (cutAtSync > 0 && !cut.rollBack())
        return {-1};
    return acked;
}

QString TestStorePowerCut::check(const QList<int>& acked) const
{
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder + "/data"));
    QCoreApplication::setApplicationName(QStringLiteral("powercut"));
    const int last = acked.isEmpty() ? 0 : acked.last();
    QString failure;
    // Every store the writer had begun by its last acknowledged turn, and the
    // one after (made seconds before the cut, maybe), opens.
    QStringList names{storeOf(0), storeOf(1), storeOf(2)};
    for (int turn = kNewStoreEvery; turn <= last + kNewStoreEvery; turn += kNewStoreEvery)
        names << newStoreOf(turn);
    for (const QString& name : qAsConst(names)) {
        if (!QLevelDB::existsOnDisk(DataBase::pathForName(name)))
            continue;
        DataBase store(name);
        if (store.openStatus() != QLevelDB::Ok)
            failure += QStringLiteral("'%1' does not open: %2; ").arg(name, store.lastError());
    }
    for (int turn : acked) {
        DataBase store(storeOf(turn % 3));
        QByteArray value;
        if (!store.get(QStringLiteral("turn %1").arg(turn), &value) || value != valueOf(turn))
            failure += QStringLiteral("turn %1 acknowledged but lost; ").arg(turn);
        if (turn % kNewStoreEvery == 0) {
            DataBase made(newStoreOf(turn));
            if (!made.get(QStringLiteral("made"), &value) || value != valueOf(turn))
                failure += QStringLiteral("store of turn %1 acknowledged but lost; ").arg(turn);
        }
    }
    QLevelDB::closeAll();
    return failure;
}

void TestStorePowerCut::acknowledgedRecordsSurviveEveryCut()
{
    // A run without a cut counts the syncs: every one is a cut point.
    const QList<int> whole = runWriter(0, 0);
    QCOMPARE(whole.size(), kTurns);
    PowerCut counted(folder, shadow);
    QVERIFY(check(whole).isEmpty());
    // The count of a run under the model (the same writes).
    runWriter(1 << 30, 0);
    const int syncs = counted.syncCount();
    QVERIFY2(syncs > kTurns, qPrintable(QStringLiteral("only %1 syncs").arg(syncs)));
    int cuts = 0;
    int withLoss = 0;
    for (int at = 1; at <= syncs; at += qMax(1, syncs / 40)) {
        const QList<int> acked = runWriter(at, 0);
        QVERIFY2(!acked.contains(-1), "the folder could not be rolled back");
        const QString failure = check(acked);
        QVERIFY2(
            failure.isEmpty(),
            qPrintable(QStringLiteral("cut at sync %1 of %2: %3").arg(at).arg(syncs).arg(failure)));
        ++cuts;
        withLoss += acked.size() < kTurns ? 1 : 0;
    }
    qInfo("%d cut points over %d syncs; %d cut before the last acknowledgement", cuts, syncs,
          withLoss);
    QVERIFY(withLoss > cuts / 2);
}

void TestStorePowerCut::acknowledgedRecordsSurvivePlainKills()
{
    int kills = 0;
    for (int after = 1; after < kTurns; after += 3) {
        const QList<int> acked = runWriter(0, after);
        QVERIFY(acked.size() >= after);
        const QString failure = check(acked);
        QVERIFY2(failure.isEmpty(),
                 qPrintable(QStringLiteral("killed after %1: %2").arg(after).arg(failure)));
        ++kills;
    }
    qInfo("%d kill points", kills);
}

void TestStorePowerCut::theReserveTakenLastsACut()
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder + "/data");
    QDir(shadow).removeRecursively();
    PowerCut cut(folder, shadow);
    QVERIFY(cut.markDurable());
    QProcessEnvironment env = cut.apply(QProcessEnvironment::systemEnvironment());
    env.insert(QLatin1String(kReserveVariable), folder + "/data");
    QProcess taker;
    taker.setProcessEnvironment(env);
    taker.setProgram(QCoreApplication::applicationFilePath());
    taker.start();
    QVERIFY(taker.waitForStarted(10000));
    QByteArray said;
    while (!said.contains("held") && taker.state() == QProcess::Running) {
        taker.waitForReadyRead(100);
        said += taker.readAllStandardOutput();
    }
    QVERIFY2(said.contains("held"), said.constData());
    taker.kill();
    taker.waitForFinished(10000);
    QVERIFY(cut.rollBack());
    const QFileInfo reserve(folder + "/data/" + SpaceReserve::kFileName);
    QVERIFY2(reserve.exists(), "the reserve's name did not last the cut");
    QCOMPARE(reserve.size(), qint64(SpaceReserve::kDefaultSize));
}

void TestStorePowerCut::aRepairCutAtAnySyncLeavesNoOlderValue_data()
{
    QTest::addColumn<bool>("powerCut");
    QTest::newRow("power cut") << true;
    QTest::newRow("plain kill") << false;
}

void TestStorePowerCut::aRepairCutAtAnySyncLeavesNoOlderValue()
{
    // A kill leaves what was written and not synced; a power cut does not.
    QFETCH(bool, powerCut);
    // A store whose newest table has a damaged block that held a key whose
    // first version an older table holds. The start that repairs it is cut
    // at one of its syncs (twice in a row: the next start is cut at the same
    // point of its own run), then started once more: the store opens, the key
    // never reads as its first version, every other record reads as written
    // or not at all, and the copy the repair says it kept is whole.
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder + "/data"));
    QCoreApplication::setApplicationName(QStringLiteral("powercut"));
    const QString dir = DataBase::pathForName(repairedStore());
    const QString pristine = root.filePath("repair-pristine");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder + "/data");
    {
        DataBase store(repairedStore());
        QVERIFY(store.put(QStringLiteral("tail"), QByteArray("first version")));
    }
    {
        DataBase settled(repairedStore());
    }
    {
        DataBase store(repairedStore());
        QVERIFY(store.put(QStringLiteral("tail"), QByteArray("second version")));
        for (int i = 0; i < kRepairRecords; ++i)
            QVERIFY(store.put(repairKey(i), repairValue(i)));
    }
    {
        DataBase settled(repairedStore());
    }
    QLevelDB::closeAll();
    const QStringList tables =
        QDir(dir).entryList({QStringLiteral("*.ldb")}, QDir::Files, QDir::Name);
    QVERIFY(tables.size() >= 2);
    QDir(pristine).removeRecursively();
    QVERIFY(QDir().mkpath(pristine));
    for (const QString& name : QDir(dir).entryList(QDir::Files))
        if (name != QLatin1String("LOCK"))
            QVERIFY(QFile::copy(dir + '/' + name, pristine + '/' + name));
    // The block that holds the key: the first offset whose flip makes it
    // unreadable after the repair.
    const auto restore = [&] {
        QLevelDB::closeAll();
        const QStringList kept =
            QDir(folder + "/data").entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        for (const QString& entry : kept)
            if (entry != QLatin1String("Data"))
                QDir(folder + "/data/" + entry).removeRecursively();
        QDir(folder + "/data/Data").removeRecursively();
        QDir().mkpath(dir);
        for (const QString& name : QDir(pristine).entryList(QDir::Files))
            QFile::copy(pristine + '/' + name, dir + '/' + name);
    };
    const QString newest = dir + '/' + tables.last();
    const qint64 size = QFileInfo(newest).size();
    qint64 at = -1;
    for (qint64 offset = 1000; offset < size - 2000 && at < 0; offset += 2048) {
        restore();
        flipBit(newest, offset, 3);
        DataBase store(repairedStore());
        QByteArray value;
        for (int pass = 0; pass < 2; ++pass) {
            store.get(QStringLiteral("tail"), &value);
            for (int i = 0; i < kRepairRecords; ++i)
                store.get(repairKey(i), &value);
        }
        if (!store.get(QStringLiteral("tail"), &value))
            at = offset;
    }
    QVERIFY(at > 0);
    const auto damaged = [&] {
        restore();
        flipBit(newest, at, 3);
        QLevelDB::closeAll();
    };
    const auto start = [&](int cutAt) {
        PowerCut cut(folder, shadow);
        cut.killAt(cutAt);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kRepairVariable), "1");
        env.insert("XDG_DATA_HOME", folder + "/data");
        QProcess reader;
        reader.setProcessEnvironment(cut.apply(env));
        reader.setProgram(QCoreApplication::applicationFilePath());
        reader.start();
        reader.waitForFinished(60000);
        return !powerCut || cut.rollBack();
    };
    // The copy the marker names (what a repair says it kept) is whole.
    const auto copyWhole = [&](const QString& where) {
        QFile marker(dir + QStringLiteral(".repair"));
        if (!marker.open(QIODevice::ReadOnly))
            return QString();
        const QString copy =
            QJsonDocument::fromJson(marker.readAll()).object().value("copy").toString();
        // The store names a manifest that holds something: a cut never
        // leaves the repair's own work to be taken for new damage.
        QFile current(dir + "/CURRENT");
        if (current.open(QIODevice::ReadOnly)) {
            const QString manifest = QString::fromLatin1(current.readAll().trimmed());
            const QFileInfo named(dir + '/' + manifest);
            if (named.exists() && named.size() == 0)
                return where + QStringLiteral(": the store names an empty manifest");
        }
        if (QFileInfo(copy + "/CURRENT").size() == 0)
            return where + QStringLiteral(": the kept copy has no CURRENT");
        for (const QFileInfo& file : QDir(copy).entryInfoList({"*.ldb"}, QDir::Files)) {
            if (file.size() == 0)
                return where + QStringLiteral(": an empty table in the kept copy");
        }
        return QString();
    };
    damaged();
    QDir(shadow).removeRecursively();
    PowerCut counted(folder, shadow);
    QVERIFY(counted.markDurable());
    QVERIFY(start(1 << 30));
    const int syncs = counted.syncCount();
    QVERIFY2(syncs > 3, qPrintable(QStringLiteral("only %1 syncs").arg(syncs)));
    int cuts = 0;
    for (int cutAt = 1; cutAt <= syncs; ++cutAt) {
        damaged();
        QDir(shadow).removeRecursively();
        PowerCut cut(folder, shadow);
        QVERIFY(cut.markDurable());
        QVERIFY(start(cutAt));
        const QString where = QStringLiteral("cut at sync %1 of %2").arg(cutAt).arg(syncs);
        QString broken = copyWhole(where);
        QVERIFY2(broken.isEmpty(), qPrintable(broken));
        QVERIFY(cut.markDurable());
        QVERIFY(start(cutAt));
        broken = copyWhole(where + QStringLiteral(", twice"));
        QVERIFY2(broken.isEmpty(), qPrintable(broken));
        {
            DataBase store(repairedStore());
            QVERIFY2(store.openStatus() == QLevelDB::Ok, qPrintable(where));
            QByteArray value;
            for (int pass = 0; pass < 2; ++pass) {
                for (int i = 0; i < kRepairRecords; ++i) {
                    if (store.get(repairKey(i), &value))
                        QVERIFY2(value == repairValue(i), qPrintable(where));
                }
                if (store.get(QStringLiteral("tail"), &value))
                    QVERIFY2(value == "second version", qPrintable(where + ": reads older"));
            }
        }
        QLevelDB::closeAll();
        ++cuts;
    }
    qInfo("%d cut points over %d syncs of a repairing start, each cut twice", cuts, syncs);
    QDir(pristine).removeRecursively();
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet(kRepairVariable)) {
        QCoreApplication app(argc, argv);
        return readRepaired();
    }
    if (qEnvironmentVariableIsSet(kReserveVariable)) {
        QCoreApplication app(argc, argv);
        return takeReserve(qEnvironmentVariable(kReserveVariable));
    }
    if (qEnvironmentVariableIsSet(kRoleVariable)) {
        QCoreApplication app(argc, argv);
        return writeTurns();
    }
    QCoreApplication app(argc, argv);
    TestStorePowerCut test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_storepowercut.moc"
