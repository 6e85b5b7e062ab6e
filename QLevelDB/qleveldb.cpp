#include "qleveldb.h"

#include "durablefile.h"
#include "qleveldbbatch.h"
#include "qleveldbevents.h"
#include "qleveldbpool.h"
#include "qleveldbrecord.h"
#include "qleveldbrepair.h"
#include "qleveldbretry.h"
#include "qleveldbtableenv.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <vector>

#include <leveldb/cache.h>
#include <leveldb/db.h>
#include <leveldb/env.h>
#include <leveldb/filter_policy.h>
#include <leveldb/options.h>
#include <leveldb/status.h>
#include <leveldb/write_batch.h>

namespace {

QLevelDB::Status toStatus(const leveldb::Status& s)
{
    if (s.ok())
        return QLevelDB::Ok;
    if (s.IsNotFound())
        return QLevelDB::NotFound;
    if (s.IsCorruption())
        return QLevelDB::Corruption;
    if (s.IsNotSupportedError())
        return QLevelDB::NotSupported;
    if (s.IsInvalidArgument())
        return QLevelDB::InvalidArgument;
    if (s.IsIOError())
        return QLevelDB::IOError;
    return QLevelDB::Undefined;
}

leveldb::Slice toSlice(const QByteArray& bytes)
{
    return leveldb::Slice(bytes.constData(), size_t(bytes.size()));
}

std::string toPath(const QString& filename)
{
    return QFile::encodeName(filename).toStdString();
}

std::atomic<quint64> openedAgainTimes{0};

// Reads check every block's checksum: damage is an error, never a value.
leveldb::ReadOptions checkedReads()
{
    leveldb::ReadOptions options;
    options.verify_checksums = true;
    return options;
}

// LevelDB's own diagnostics would cost one open file per database; they are
// dropped, and failures are reported through the returned statuses instead.
class SilentLogger : public leveldb::Logger
{
public:
    void Logv(const char*, std::va_list) override {}
};

QLevelDB::WriteObserver& writeObserver()
{
    static QLevelDB::WriteObserver observer;
    return observer;
}

QLevelDB::RoomMaker& roomMaker()
{
    static QLevelDB::RoomMaker maker;
    return maker;
}

bool isNoSpace(const leveldb::Status& s)
{
    return s.IsIOError() && s.ToString().find(std::strerror(ENOSPC)) != std::string::npos;
}

// Asks the owner of the process's reserve of disk space to give it back;
// true when it did, and the failed step may be tried once more.
bool makeRoom(QLevelDB::RoomNeed need = QLevelDB::RoomToWrite)
{
    return roomMaker() && roomMaker()(need);
}

// The databases of this thread with writes not synced yet. Never
// destroyed: a database may close after the thread's own objects are gone
// (one held by a static object closes at exit).
std::vector<QLevelDB*>& unsyncedDatabases()
{
    thread_local std::vector<QLevelDB*>* const databases = new std::vector<QLevelDB*>;
    return *databases;
}

} // namespace

void QLevelDB::setRoomMaker(RoomMaker maker)
{
    roomMaker() = std::move(maker);
}

void QLevelDB::setWriteObserver(WriteObserver observer)
{
    writeObserver() = std::move(observer);
}

// Shared by every database of the process: one block cache, so that many
// open stores do not each hold one of their own, and a Bloom filter in every
// table written, so that looking up an absent key (the duplicate check of
// every arriving message) rarely reads a data block. Tables written without
// a filter stay readable.
leveldb::Options QLevelDB::options()
{
    static SilentLogger silentLogger;
    static leveldb::Cache* const blockCache = leveldb::NewLRUCache(kBlockCacheBytes);
    static const leveldb::FilterPolicy* const bloom = leveldb::NewBloomFilterPolicy(10);
    leveldb::Options options;
    options.env = QLevelDBTableEnv::instance();
    options.create_if_missing = true;
    options.max_open_files = QLevelDB::kMaxOpenFiles;
    options.info_log = &silentLogger;
    options.block_cache = blockCache;
    options.filter_policy = bloom;
    // Damage found while opening (a damaged log record, a missing or damaged
    // manifest) fails the open instead of being skipped; a record torn by
    // a kill at the very end of the log is not damage and is dropped.
    options.paranoid_checks = true;
    return options;
}

QLevelDBEvents* QLevelDB::events()
{
    static QLevelDBEvents* const notices = new QLevelDBEvents;
    return notices;
}

quint64 QLevelDB::openedAgainCount()
{
    return openedAgainTimes.load();
}

bool QLevelDB::existsOnDisk(const QString& filename)
{
    return !filename.isEmpty() && QFileInfo(filename + QStringLiteral("/CURRENT")).exists();
}

QLevelDB::WriteOutcome QLevelDB::outcomeOf(const std::function<void()>& work)
{
    return QLevelDBBatch::outcomeOf(work);
}

bool QLevelDB::hasRoomToWrite(const QString& filename)
{
    return QLevelDBRepair::hasRoomToReopen(filename);
}

QList<QLevelDBEvents::Notice> QLevelDB::unseenRepairs(const QString& folder)
{
    QList<QLevelDBEvents::Notice> notices;
    const QList<QLevelDBRepair::Mark> marks = QLevelDBRepair::marks(folder);
    for (const QLevelDBRepair::Mark& mark : marks)
        notices.append({QLevelDBEvents::Repaired, mark.filename, mark.reason, mark.label});
    return notices;
}

bool QLevelDB::wasRepaired() const
{
    return m_repairedAtOpen || QLevelDBRepair::repairedOrMarked(m_filename);
}

void QLevelDB::repairSeen(const QString& filename)
{
    QLevelDBRepair::unmark(filename);
    events()->forgetRepaired(filename);
}

QLevelDB::QLevelDB(QObject* parent)
    : QObject(parent), m_batch(std::make_unique<QLevelDBBatch>()),
      m_retry(std::make_unique<QLevelDBRetry>([this] { retryOpenNow(); }))
{
}

QLevelDB::~QLevelDB()
{
    close();
}

void QLevelDB::setFilename(const QString& filename)
{
    m_filename = filename;
}

QString QLevelDB::filename() const
{
    return m_filename;
}

bool QLevelDB::batching() const
{
    return m_batch->active();
}

QLevelDB::Status QLevelDB::open()
{
    if (m_db)
        return AlreadyOpen;
    if (m_filename.isEmpty()) {
        m_lastError = QStringLiteral("no file name");
        return NoFilename;
    }
    const bool wasResting = m_resting;
    const bool retried = m_retry->active();
    if (!wasResting)
        m_readRepairs = 0;
    m_opening = true;
    m_damageWhileOpening.clear();
    Status status = openFiles();
    QString refusal;
    if (status == Ok) {
        m_resting = false;
        status = afterOpen(&refusal);
        if (status != Ok) {
            m_db.reset();
            m_lastError = refusal;
        }
    }
    m_opening = false;
    m_openStatus = status;
    if (status != Ok) {
        // A database closed while idle stays so, to be tried at its next use.
        m_resting = wasResting;
        // Also one closed while idle that cannot open again (no descriptor
        // left, say): told, and tried again by itself.
        events()->tellCannotOpen(m_filename, m_lastError);
        // Damage that a repair could not mend does not pass by itself.
        if (status != Corruption && m_retriesOpen && (!wasResting || !retried || m_retryingNow))
            scheduleRetry();
        return status;
    }
    m_lastError.clear();
    stopRetrying();
    QLevelDBPool::opened(this, m_closesWhenIdle);
    // Damage the owner's first reads met (a copy of what it relies on was
    // read instead) is repaired now that it is open.
    if (!m_damageWhileOpening.isEmpty())
        repairAfterRead(m_damageWhileOpening);
    if (!m_db)
        return m_openStatus;
    // Told once the database is fully open: a listener may use it at once.
    if (retried) {
        ++openedAgainTimes;
        emit openedAgain();
        events()->tellOpenedAgain(m_filename);
    }
    if (!m_closesWhenIdle)
        return Ok;
    // The least recently used databases of this thread beyond the limit
    // close; one that is batching writes is passed over.
    for (QLevelDB* database : QLevelDBPool::beyondLimit())
        database->rest();
    return Ok;
}

QLevelDB::Status QLevelDB::openFiles()
{
    const QString parent = QFileInfo(m_filename).absolutePath();
    DurableFile::makeFolder(parent);
    const bool made = !existsOnDisk(m_filename);
    QLevelDBTableEnv::raiseDescriptorLimit();
    m_repairedAtOpen = false;
    QString readError;
    // After a write this process saw fail, the log may end in the half
    // record of that write, which was never taken: not damage.
    QString damage = QLevelDBRepair::findDamageWhileClosed(m_filename, options().env, &readError,
                                                           !m_reopenBeforeWrite);
    if (!readError.isEmpty()) {
        // Its files cannot be read now: an error of the open, tried again.
        m_lastError = readError;
        return IOError;
    }
    leveldb::DB* db = nullptr;
    leveldb::Status s;
    if (damage.isEmpty()) {
        // Only a store that holds records may open with the reserve's room;
        // a new one takes it only for what the person writes.
        const RoomNeed need = existsOnDisk(m_filename) ? RoomToOpen : RoomToWrite;
        s = leveldb::DB::Open(options(), toPath(m_filename), &db);
        if (isNoSpace(s) && makeRoom(need)) {
            // Opened with the reserve's room: nothing written is lost, and
            // the person is told the disk is full.
            const QString full = QString::fromStdString(s.ToString());
            delete db;
            db = nullptr;
            s = leveldb::DB::Open(options(), toPath(m_filename), &db);
            if (s.ok())
                events()->tellOpenedWithReserve(m_filename, full);
        }
        if (s.IsCorruption()) {
            damage = QString::fromStdString(s.ToString());
            delete db;
            db = nullptr;
        }
    }
    if (!damage.isEmpty()) {
        // One whose copy cannot be kept for lack of room is tried again.
        if (!repairClosed(damage))
            return m_repairWaiting.isEmpty() ? Corruption : IOError;
        s = leveldb::DB::Open(options(), toPath(m_filename), &db);
        m_repairedAtOpen = s.ok();
    }
    if (!s.ok()) {
        m_lastError = QString::fromStdString(s.ToString());
        delete db;
        return toStatus(s);
    }
    // A new database's own folder and its entry in the folder above last
    // before anything is kept in it (LevelDB syncs its files, not these).
    if (made && !(DurableFile::syncFolder(m_filename) && DurableFile::syncFolder(parent))) {
        m_lastError = QStringLiteral("cannot sync the folder of a new database");
        delete db;
        return IOError;
    }
    m_db.reset(db);
    return Ok;
}

bool QLevelDB::repairClosed(const QString& damage)
{
    const QLevelDBRepair::Outcome outcome =
        QLevelDBRepair::repair(m_filename, damage, m_label, options());
    if (!outcome.repaired) {
        m_lastError = outcome.error;
        // Its copy could not be kept: tried again once there is room.
        m_repairWaiting = outcome.noRoom ? damage : QString();
        return false;
    }
    m_repairWaiting.clear();
    events()->tellRepaired(m_filename, outcome.copy,
                           outcome.note.isEmpty() ? damage
                                                  : damage + QStringLiteral("; ") + outcome.note);
    return true;
}

bool QLevelDB::repairWhileOpen(const QString& damage)
{
    m_db.reset();
    const bool repaired = repairClosed(damage);
    leveldb::DB* db = nullptr;
    const leveldb::Status s = leveldb::DB::Open(options(), toPath(m_filename), &db);
    if (!s.ok()) {
        delete db;
        // Closed, as one closed while idle: the next use tries again.
        m_resting = true;
        m_lastError = QString::fromStdString(s.ToString());
        return false;
    }
    m_db.reset(db);
    if (!repaired) {
        if (!m_repairWaiting.isEmpty())
            scheduleRetry();
        return false;
    }
    // What the owner relies on is checked again on disk, before anything
    // else uses the repaired database.
    m_repairedAtOpen = true;
    const bool wasOpening = m_opening;
    m_opening = true;
    QString refusal;
    const Status status = afterOpen(&refusal);
    m_opening = wasOpening;
    if (status != Ok) {
        m_db.reset();
        m_resting = false;
        m_openStatus = status;
        m_lastError = refusal;
        events()->tellCannotOpen(m_filename, refusal);
        return false;
    }
    return true;
}

void QLevelDB::repairAfterRead(const QString& damage) const
{
    // A repair writes every table it finds damaged anew without what it
    // cannot read, so damage a read meets after it is new damage, repaired
    // and told as the first was; a store that keeps finding damage (a
    // failing disk) stops being repaired until it is opened again.
    if (m_readRepairs >= kReadRepairsPerOpen)
        return;
    ++m_readRepairs;
    auto* self = const_cast<QLevelDB*>(this);
    self->flushBatch();
    self->repairWhileOpen(damage);
}

void QLevelDB::scheduleRetry()
{
    m_retry->schedule();
}

void QLevelDB::stopRetrying()
{
    if (m_repairWaiting.isEmpty())
        m_retry->stop();
}

bool QLevelDB::retryOpenNow()
{
    if (m_db) {
        // A repair put off for lack of room for its copy.
        if (m_repairWaiting.isEmpty())
            return true;
        if (!hasRoomToWrite(m_filename)) {
            m_retry->schedule();
            return true;
        }
        const QString damage = m_repairWaiting;
        if (!repairWhileOpen(damage) && !m_repairWaiting.isEmpty())
            return m_db != nullptr;
        m_retry->stop();
        return m_db != nullptr;
    }
    if (!m_retry->active())
        return false;
    m_retryingNow = true;
    const bool reopened = open() == Ok;
    m_retryingNow = false;
    return reopened;
}

bool QLevelDB::opened() const
{
    return m_db != nullptr || m_resting;
}

bool QLevelDB::resident() const
{
    return m_db != nullptr;
}

void QLevelDB::setClosesWhenIdle(bool closes)
{
    m_closesWhenIdle = closes;
}

void QLevelDB::setIdleOpenLimit(int limit)
{
    QLevelDBPool::setLimit(limit);
}

int QLevelDB::idleOpenLimit()
{
    return QLevelDBPool::limit();
}

int QLevelDB::residentCount()
{
    int count = 0;
    for (const QLevelDB* database : QLevelDBPool::all())
        count += database->resident() ? 1 : 0;
    return count;
}

bool QLevelDB::available() const
{
    if (m_db) {
        if (m_closesWhenIdle)
            QLevelDBPool::used(this);
        return true;
    }
    if (!m_resting)
        return false;
    // Opened again where it was; a failure (no descriptor left, say) leaves
    // it closed while idle, told and tried again.
    if (const_cast<QLevelDB*>(this)->open() == Ok)
        return true;
    m_resting = true;
    return false;
}

void QLevelDB::rest()
{
    // What it wrote lasts before its files close (closing its log syncs it
    // too, but could not tell a failure).
    if (m_unsynced && m_db && !m_reopenBeforeWrite)
        sync();
    forgetUnsynced();
    QLevelDBPool::rested(this);
    m_db.reset();
    m_resting = true;
}

QString QLevelDB::lastError() const
{
    return m_lastError;
}

leveldb::ReadOptions QLevelDB::existenceReadOptions()
{
    leveldb::ReadOptions options = checkedReads();
    options.fill_cache = false;
    return options;
}

void QLevelDB::setReadStatus(Status status, const QString& reason) const
{
    m_readStatus = status;
    if (status == Ok || status == NotFound)
        return;
    m_lastError = reason;
    events()->tellUnreadable(m_filename, reason);
}

bool QLevelDB::readRecord(const QByteArray& key, std::string* data,
                          const leveldb::ReadOptions* options) const
{
    if (!available()) {
        // Said once, where the open failed.
        m_readStatus = IOError;
        return false;
    }
    flushBatch();
    static const leveldb::ReadOptions checked = checkedReads();
    const leveldb::Status s = m_db->Get(options ? *options : checked, toSlice(key), data);
    if (s.ok() || s.IsNotFound()) {
        setReadStatus(s.ok() ? Ok : NotFound);
        return s.ok();
    }
    const QString reason = QString::fromStdString(s.ToString());
    setReadStatus(toStatus(s), reason);
    if (s.IsCorruption()) {
        // Repaired and told as damage met at open; this read stays failed.
        if (m_opening)
            m_damageWhileOpening = reason;
        else
            repairAfterRead(reason);
        m_readStatus = Corruption;
        m_lastError = reason;
    }
    return false;
}

bool QLevelDB::holdsRecordsBesides(const QList<QByteArray>& keys) const
{
    if (!m_db)
        return true;
    std::unique_ptr<leveldb::Iterator> it(m_db->NewIterator(checkedReads()));
    for (it->SeekToFirst(); it->Valid(); it->Next()) {
        const leveldb::Slice key = it->key();
        if (!keys.contains(QByteArray(key.data(), int(key.size()))))
            return true;
    }
    return !it->status().ok();
}

QVariant QLevelDB::get(const QString& key, const QVariant& defaultValue) const
{
    std::string data;
    QVariant value;
    if (!readRecord(key.toUtf8(), &data) || !decodeRecord(data, &value))
        return defaultValue;
    return value;
}

bool QLevelDB::decodeRecord(const std::string& data, QVariant* value) const
{
    if (QLevelDBRecord::decode(data, value))
        return true;
    setReadStatus(Corruption, QStringLiteral("undecodable record"));
    return false;
}

bool QLevelDB::getText(const QByteArray& key, QByteArray* utf8) const
{
    std::string data;
    if (!readRecord(key, &data))
        return false;
    if (QLevelDBRecord::holdsBytes(data)) {
        *utf8 = QLevelDBRecord::payload(data);
        return true;
    }
    QVariant value;
    if (!decodeRecord(data, &value))
        return false;
    *utf8 = value.toString().toUtf8();
    return true;
}

bool QLevelDB::exists(const QByteArray& key) const
{
    std::string data;
    static const leveldb::ReadOptions existence = existenceReadOptions();
    if (!readRecord(key, &data, &existence))
        return false;
    QVariant value;
    return QLevelDBRecord::holdsBytes(data) || QLevelDBRecord::decode(data, &value);
}

bool QLevelDB::writeFailed(const QString& reason) const
{
    m_lastError = reason;
    QLevelDBBatch::noteFailure(m_filename, !m_db, reason);
    return false;
}

bool QLevelDB::unavailableForWrite() const
{
    // A store that was open and cannot open again, or one whose open
    // failed, is a write that failed; one never opened writes nothing by
    // design.
    if (m_resting)
        return writeFailed(QStringLiteral("cannot open again: ") + m_lastError);
    if (m_openStatus != Ok && m_openStatus != NotFound)
        return writeFailed(QStringLiteral("cannot open: ") + m_lastError);
    return false;
}

bool QLevelDB::reopenAfterFailure()
{
    if (!hasRoomToWrite(m_filename) && !(makeRoom() && hasRoomToWrite(m_filename)))
        return writeFailed(QStringLiteral("no room on the disk to write again"));
    rest();
    const Status status = open();
    if (status != Ok) {
        // Closed, as one closed while idle: the next use tries again.
        m_resting = true;
        return writeFailed(QStringLiteral("cannot open again after a failed write: ") +
                           m_lastError);
    }
    m_reopenBeforeWrite = false;
    return true;
}

bool QLevelDB::write(leveldb::WriteBatch* batch)
{
    if (m_reopenBeforeWrite && !reopenAfterFailure())
        return false;
    if (!m_db)
        return writeFailed(QStringLiteral("not open"));
    leveldb::Status s = m_db->Write(leveldb::WriteOptions(), batch);
    // Damage found by a compaction refuses every write: the database is
    // repaired (its files kept beside it) and the write goes in.
    if (s.IsCorruption() && repairWhileOpen(QString::fromStdString(s.ToString())))
        s = m_db->Write(leveldb::WriteOptions(), batch);
    // A full disk: the reserve is given back and the write goes in once
    // more, after the database is opened again (the failed write may have
    // left half a record at the end of its log).
    if (isNoSpace(s) && makeRoom()) {
        m_reopenBeforeWrite = true;
        if (!reopenAfterFailure())
            return false;
        s = m_db->Write(leveldb::WriteOptions(), batch);
    }
    if (!s.ok()) {
        m_reopenBeforeWrite = true;
        return writeFailed(QString::fromStdString(s.ToString()));
    }
    if (!m_unsynced) {
        m_unsynced = true;
        unsyncedDatabases().push_back(this);
    }
    if (writeObserver())
        writeObserver()(*this);
    return true;
}

bool QLevelDB::sync()
{
    flushBatch();
    if (!m_unsynced)
        return true;
    bool synced = false;
    if (m_reopenBeforeWrite) {
        // Opening again writes what the log holds into a table, synced.
        synced = reopenAfterFailure();
    } else if (m_db) {
        leveldb::WriteOptions durable;
        durable.sync = true;
        leveldb::WriteBatch nothing;
        const leveldb::Status s = m_db->Write(durable, &nothing);
        synced = s.ok();
        if (!synced) {
            // LevelDB refuses every later write after a failed sync.
            m_reopenBeforeWrite = true;
            writeFailed(QStringLiteral("cannot sync: ") + QString::fromStdString(s.ToString()));
        }
    }
    if (synced)
        forgetUnsynced();
    return synced;
}

void QLevelDB::forgetUnsynced()
{
    if (!m_unsynced)
        return;
    m_unsynced = false;
    std::vector<QLevelDB*>& databases = unsyncedDatabases();
    databases.erase(std::remove(databases.begin(), databases.end(), this), databases.end());
}

bool QLevelDB::syncPending()
{
    bool synced = true;
    // A copy: a sync that opens a database again may change the list.
    const std::vector<QLevelDB*> databases = unsyncedDatabases();
    for (QLevelDB* database : databases)
        synced = database->sync() && synced;
    return synced;
}

bool QLevelDB::put(const QString& key, const QVariant& value)
{
    if (!available())
        return unavailableForWrite();
    leveldb::WriteBatch one;
    m_batch->target(&one)->Put(toSlice(key.toUtf8()), QLevelDBRecord::encode(value));
    return writeUnlessBatched(&one);
}

bool QLevelDB::putText(const QByteArray& key, const QByteArray& utf8)
{
    if (!available())
        return unavailableForWrite();
    leveldb::WriteBatch one;
    m_batch->target(&one)->Put(toSlice(key), QLevelDBRecord::encodeText(utf8));
    return writeUnlessBatched(&one);
}

bool QLevelDB::del(const QByteArray& key)
{
    if (!available())
        return unavailableForWrite();
    leveldb::WriteBatch one;
    m_batch->target(&one)->Delete(toSlice(key));
    return writeUnlessBatched(&one);
}

bool QLevelDB::writeUnlessBatched(leveldb::WriteBatch* single)
{
    return m_batch->active() ? true : write(single);
}

void QLevelDB::beginBatch()
{
    if (m_batch->active())
        return;
    // A database that is not open, or one closed while idle that cannot open
    // again, writes nothing: the batch's commit says so.
    if (!available()) {
        unavailableForWrite();
        m_batch->setFailed();
        return;
    }
    m_batch->begin();
}

bool QLevelDB::flushBatch() const
{
    leveldb::WriteBatch* pending = m_batch->pending();
    if (!pending)
        return true;
    const bool ok = const_cast<QLevelDB*>(this)->write(pending);
    m_batch->written(ok);
    return ok;
}

bool QLevelDB::commitBatch()
{
    const bool flushed = flushBatch();
    return m_batch->end() && flushed;
}

void QLevelDB::close()
{
    commitBatch();
    m_repairWaiting.clear();
    stopRetrying();
    m_openStatus = NotFound;
    if (!m_db && !m_resting)
        return;
    rest();
    m_resting = false;
    QLevelDBPool::closed(this);
}

int QLevelDB::closeAll()
{
    const std::vector<QLevelDB*> open = QLevelDBPool::all();
    for (QLevelDB* database : open)
        database->close();
    return int(open.size());
}

QLevelDB::Status QLevelDB::destroyDB(const QString& filename)
{
    if (filename.isEmpty())
        return NoFilename;
    const leveldb::Status s = leveldb::DestroyDB(toPath(filename), leveldb::Options());
    QLevelDBRepair::unmark(filename);
    // LevelDB leaves the emptied directory behind.
    QDir().rmdir(filename);
    return toStatus(s);
}
