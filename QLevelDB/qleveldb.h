#ifndef QLEVELDB_H
#define QLEVELDB_H

#include "qleveldbevents.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class QLevelDBBatch;
class QLevelDBRetry;

namespace leveldb {
class DB;
struct Options;
struct ReadOptions;
class WriteBatch;
} // namespace leveldb

// A thin Qt wrapper over one LevelDB database directory. Values are stored as
// the serialised form of a QVariant, so a value reads back with its type.
class QLevelDB : public QObject
{
    Q_OBJECT
public:
    enum Status
    {
        Ok = 0,
        NotFound,
        Corruption,
        NotSupported,
        InvalidArgument,
        IOError,
        AlreadyOpen,
        NoFilename,
        Undefined
    };
    Q_ENUM(Status)

    explicit QLevelDB(QObject* parent = nullptr);
    ~QLevelDB() override;

    void setFilename(const QString& filename);
    QString filename() const;
    // The name its notices give it (a store's name), kept with a repair's
    // marker so that a later process tells it by that name.
    void setLabel(const QString& label) { m_label = label; }

    // Opens (creating when missing) the database at filename(). Each database
    // keeps only a few files open, so many stores can be open at once.
    // Another holder of the same directory (this or another process) makes
    // the open fail with IOError; lastError() has LevelDB's reason. A
    // database found damaged (also where LevelDB's open passes over the
    // damage, or a read or a compaction meets it) is repaired after a copy
    // of its files is kept beside it, its logs salvaged with their
    // checksums checked, so that a damaged record is dropped, never read as
    // another value (events() tells). One whose copy cannot be kept for lack
    // of room is tried again once there is room. One that cannot
    // open is tried again by itself, 1, 2, 4 ... at most 30 seconds apart
    // (a timer on the calling thread; one closed while idle also at its
    // next use); openedAgain() tells when it opens.
    Status open();
    // The outcome of the last open: Ok; IOError when it cannot be opened or
    // read now (a full disk, a failing disk, another holder); Corruption
    // when it refuses to open because it is damaged; NotFound when it was
    // never opened or was closed since.
    Status openStatus() const { return m_openStatus; }
    // Whether the last open found the database damaged and repaired it, or
    // it was repaired while open since.
    bool repairedAtOpen() const { return m_repairedAtOpen; }
    // Whether the database was repaired by this process, or by an earlier
    // one whose repair the person has not seen yet: a record its owner
    // keeps count with may have come back older, or with holes.
    bool wasRepaired() const;
    // Repairs of the databases in folder the person has not seen yet, also
    // those of a process that ended before it told them (a kill just after
    // a repair), each with its store's label.
    static QList<QLevelDBEvents::Notice> unseenRepairs(const QString& folder);
    // The person has seen that the database was repaired.
    static void repairSeen(const QString& filename);
    // Whether a database is stored at the path (its CURRENT file is there):
    // asked before open(), which creates a missing one.
    static bool existsOnDisk(const QString& filename);
    // A database whose open failed is tried again now; true when it is open.
    bool retryOpenNow();
    // Off for a database whose owner tries the open again itself, at its
    // next use (on by default).
    void setRetriesOpen(bool retries) { m_retriesOpen = retries; }
    // How the last read of this object went: Ok, NotFound for a key that is
    // not stored, IOError or Corruption for a record that is there but
    // cannot be read (also one that does not decode). "Not there" is only
    // ever NotFound.
    Status lastReadStatus() const { return m_readStatus; }
    // Times any database of the process opened again after its open failed.
    static quint64 openedAgainCount();
    // The process-wide notices of all databases.
    static QLevelDBEvents* events();
    // True also for a database closed while idle: it opens again by itself.
    bool opened() const;
    // Whether its files are open now.
    bool resident() const;
    // Open now, or opened again after an idle close; false when it is not
    // open or cannot open again.
    bool available() const;

    // A database that closes when idle is closed again, least recently used
    // first, when more than idleOpenLimit() such databases of one thread are
    // open, and opens again by itself at its next read or write: a process
    // with a store for each of thousands of conversations holds the files of
    // only a few. One with writes pending in a batch stays open.
    void setClosesWhenIdle(bool closes);
    static void setIdleOpenLimit(int limit);
    static int idleOpenLimit();
    static const int kDefaultIdleOpenLimit = 64;
    // How many databases of the process have their files open now.
    static int residentCount();
    // LevelDB's own text for the last failed operation.
    QString lastError() const;
    // A failed write: which database, and whether it failed because the
    // database could not be opened.
    struct WriteFailure
    {
        QString filename;
        bool notOpen = false;
        QString reason;
    };
    // What became of the writes a piece of work made on the calling thread,
    // to any database (storing one message touches several).
    struct WriteOutcome
    {
        bool written = true;
        // The last write that failed, when not everything was written.
        WriteFailure failure;
    };
    // Runs work and returns what became of its writes. A write failed within
    // work run inside it counts for both.
    static WriteOutcome outcomeOf(const std::function<void()>& work);
    // Whether the disk holding the database has room for a write now, and
    // for opening it again after a failed one.
    static bool hasRoomToWrite(const QString& filename);

    // The stored value, or defaultValue when the key is absent, the store is
    // not open or the record cannot be read.
    QVariant get(const QString& key, const QVariant& defaultValue = QVariant()) const;
    bool put(const QString& key, const QVariant& value);

    // Byte-level access for callers that keep text: the key is used as it is,
    // and a text record's UTF-8 bytes are read and written without passing
    // through QString. Text written here reads back through get() as a
    // QString, and any record get() reads as text comes back as its UTF-8.
    bool getText(const QByteArray& key, QByteArray* utf8) const;
    bool putText(const QByteArray& key, const QByteArray& utf8);
    // Whether a readable record is stored under the key.
    bool exists(const QByteArray& key) const;
    bool del(const QByteArray& key);

    // Writes from here to commitBatch() reach the disk together, in one
    // write; a read in between first writes what is pending, so reads always
    // see every earlier write. False when the pending writes failed or the
    // database could not be written at all.
    void beginBatch();
    bool commitBatch();

    // Writes reach LevelDB's log at once but the disk only when synced: a
    // kill loses nothing written, a power cut loses what was not synced.
    // Whatever is acknowledged to someone else (a receipt, a count, a
    // message shown as kept) is synced first. Makes every write of this
    // database so far last (one synced write); false when the disk refused.
    bool sync();
    // Whether it holds writes that are not synced yet.
    bool hasUnsyncedWrites() const { return m_unsynced; }
    // Syncs every database of the calling thread that holds writes not
    // synced yet, each with one synced write; false when any failed (those
    // stay to be synced). Cheap when there are none. Called where something
    // is acknowledged, so that the writes of a burst's turns reach the disk
    // together, one sync per database, as their acknowledgement leaves.
    static bool syncPending();

    void close();
    // Closes every database of the process that is open, each as close()
    // does, so their directories can be deleted; a database closed this way
    // reads and writes nothing until it is opened again. Call it on the
    // thread that uses the databases. The number closed.
    static int closeAll();

    // Called on the writing thread after every write that reached a
    // database of the process (a single put or delete, or a whole batch),
    // with that database; for following writes as they land, such as taking
    // a copy of the files at each step. Set it while no database writes.
    using WriteObserver = std::function<void(const QLevelDB& database)>;
    static void setWriteObserver(WriteObserver observer);

    // Called when a write or an open of any database fails because the disk
    // is full: it frees space it holds in reserve and answers true, and the
    // write or open is tried once more; false when it had nothing to give.
    // Called on the failing thread with what the room is for; set it while
    // no database writes.
    enum RoomNeed
    {
        RoomToWrite,
        RoomToOpen
    };
    using RoomMaker = std::function<bool(RoomNeed need)>;
    static void setRoomMaker(RoomMaker maker);

    // Deletes the database at the given path with all its files.
    static Status destroyDB(const QString& filename);

    // Size of each database's table cache (LevelDB's max_open_files). An
    // entry exists only for a table that was read, and tables beyond
    // LevelDB's process-wide budget of mappings and descriptors are read
    // without holding a descriptor, so an open database costs three
    // descriptors: its lock, its write-ahead log and its manifest. The cache
    // is large enough for a long history never to reopen its tables.
    static const int kMaxOpenFiles = 1000;
    // The block cache all databases of the process share.
    static const int kBlockCacheBytes = 8 * 1024 * 1024;
    // The options every database is opened with (shared block cache, Bloom
    // filters, table files read without mapping them), for measuring LevelDB
    // directly under the same conditions.
    static leveldb::Options options();
    // How exists() reads: a key looked up to see whether it is new (the
    // duplicate check of every arriving message) is nearly always absent, so
    // the rare data block its Bloom filter lets through is not kept in the
    // shared block cache, where it would push out the blocks pages are read
    // from and grow the memory of a long write.
    static leveldb::ReadOptions existenceReadOptions();

signals:
    // A database whose open had failed is open now.
    void openedAgain();

protected:
    // Called once LevelDB has opened the database, before anything else
    // uses it: a subclass checks what it relies on and refuses the open with
    // a status other than Ok and the reason in *reason.
    virtual Status afterOpen(QString* reason)
    {
        Q_UNUSED(reason)
        return Ok;
    }
    // Records how a read went, for lastReadStatus() and lastError().
    void setReadStatus(Status status, const QString& reason = QString()) const;
    // Whether the database holds a record under a key other than these (or
    // cannot tell).
    bool holdsRecordsBesides(const QList<QByteArray>& keys) const;
    // Counts a failed write of this thread and returns false: also for what
    // a subclass could not write because its database would not open.
    bool writeFailed(const QString& reason) const;

private:
    friend class QLevelDBPool;
    // Whether writes are pending in a batch: it stays open.
    bool batching() const;
    // Closes the files of a database closed while idle.
    void rest();
    // Opens LevelDB's database, repairing a damaged one once its files are
    // copied aside; damage LevelDB's open passes over is looked for first.
    Status openFiles();
    // Copies, salvages and repairs the closed database; false (and
    // lastError()) when it was not repaired.
    bool repairClosed(const QString& damage);
    // Repairs a database that found damage while open and opens it again,
    // its owner checking what it relies on (afterOpen) before anything
    // else; true when it was repaired and is open.
    bool repairWhileOpen(const QString& damage);
    // Damage a read met: repaired, a few times at most for each open.
    void repairAfterRead(const QString& damage) const;
    void scheduleRetry();
    void stopRetrying();
    bool write(leveldb::WriteBatch* batch);
    // Takes it off the thread's list of databases with unsynced writes.
    void forgetUnsynced();
    // After a failed write LevelDB's log may end in half a record, and a
    // failed compaction refuses every later write: the database is opened
    // again (which replays the log into a table and starts a new one) before
    // it is written again, once the disk has room for that.
    bool reopenAfterFailure();
    // False for a write to a database that is not available, counted as
    // failed when it was open before.
    bool unavailableForWrite() const;
    bool writeUnlessBatched(leveldb::WriteBatch* single);
    bool decodeRecord(const std::string& data, QVariant* value) const;
    bool flushBatch() const;
    // Reads with the given options, or the default ones.
    bool readRecord(const QByteArray& key, std::string* data,
                    const leveldb::ReadOptions* options = nullptr) const;

    QString m_filename;
    QString m_label;
    std::unique_ptr<leveldb::DB> m_db;
    std::unique_ptr<QLevelDBBatch> m_batch;
    mutable QString m_lastError;
    bool m_closesWhenIdle = false;
    mutable bool m_resting = false;
    bool m_reopenBeforeWrite = false;
    Status m_openStatus = NotFound;
    bool m_repairedAtOpen = false;
    // Repairs of damage reads met since the database was opened.
    mutable int m_readRepairs = 0;
    static const int kReadRepairsPerOpen = 8;
    mutable Status m_readStatus = Ok;
    // While opening: damage a read meets is repaired once the open is done.
    bool m_opening = false;
    mutable QString m_damageWhileOpening;
    // Damage whose repair waits for room on the disk for the copy.
    QString m_repairWaiting;
    bool m_retriesOpen = true;
    // Writes since the last sync, and this database among the thread's
    // databases with such writes.
    bool m_unsynced = false;
    bool m_retryingNow = false;
    std::unique_ptr<QLevelDBRetry> m_retry;
};

#endif // QLEVELDB_H
