#ifndef SERVICESTORE_H
#define SERVICESTORE_H

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

namespace leveldb {
class DB;
class WriteBatch;
} // namespace leveldb

// The local service's own state: per area (accounts, contacts, files, and any
// area a procedure file adds) a key space of JSON values, plus named blobs
// (file contents). With a folder, every value is one record of a LevelDB
// database ("records"), written at once, so a change costs the same however
// much the area holds and the state survives the service being killed at any
// moment; without a folder it lives in memory. Every value is also kept in
// memory, so reads never touch the disk, except in the areas that grow with
// every post (isDiskArea()): those are kept in a LevelDB database of their
// own ("postrecords"), opened when one of them is first asked for and read
// from there, so opening the store meets none of their tables and costs the
// same however many posts there are. A store whose posts are still among
// the records (as an older service kept them) has them moved at open, once.
// A store of an older service (one "<area>.json" file per area) is taken
// over at open: its areas become records and the files move to "imported/".
// Area names are plain words; keys and blob names may hold any text (they
// are encoded before they touch the file system).
class ServiceStore
{
public:
    explicit ServiceStore(const QString& folder = QString());
    ~ServiceStore();
    ServiceStore(const ServiceStore&) = delete;
    ServiceStore& operator=(const ServiceStore&) = delete;

    // Loads every area but the disk areas from the folder; false (with
    // errorString) when one is unreadable: the service then refuses to start
    // rather than lose it.
    bool open();
    QString errorString() const { return error; }
    QString folder() const { return dir; }

    QJsonValue value(const QString& area, const QString& key) const;
    QJsonObject object(const QString& area, const QString& key) const;
    bool contains(const QString& area, const QString& key) const;
    // In the order of the keys' text.
    QStringList keys(const QString& area) const;
    // How many keys an area held in memory holds (0 for the disk areas,
    // which are not counted).
    int count(const QString& area) const;
    // False when the change could not be written; memory then keeps the old value.
    bool setValue(const QString& area, const QString& key, const QJsonValue& value);
    bool remove(const QString& area, const QString& key);

    // One change of a batch: value undefined removes the key.
    struct Change
    {
        QString area;
        QString key;
        QJsonValue value;
    };
    // Every change written at once, or none (false).
    bool apply(const QVector<Change>& changes);
    // The values of the area whose keys start with prefix, in the order of
    // the keys' text.
    QVector<QPair<QString, QJsonValue>> range(const QString& area, const QString& prefix) const;
    // The same, each given to visit in turn, without holding them all; a
    // record of the posts' areas that does not read as a value is given as
    // undefined. False (with errorString) when the posts' database does not
    // open or cannot be read to the end: what was given is then only part.
    bool
    forEach(const QString& area, const QString& prefix,
            const std::function<void(const QString& key, const QJsonValue& value)>& visit) const;
    // The values of the area whose keys start with prefix, from the key from
    // on (forward) or from the last key below it back (not forward), each
    // given to visit in turn until it returns false: a range read from where
    // it starts, whatever the area holds before it. An unreadable record is
    // given as undefined; false (with errorString) as forEach.
    bool walk(const QString& area, const QString& prefix, const QString& from, bool forward,
              const std::function<bool(const QString& key, const QJsonValue& value)>& visit) const;
    // How many values of the disk areas were read so far (each value asked
    // for, each record visited).
    qint64 diskReads() const { return readCount; }

    // The areas read from the records only when asked for.
    static bool isDiskArea(const QString& area);

    bool hasBlob(const QString& name) const;
    QByteArray blob(const QString& name) const;
    // The file that holds a blob, to be read a slice at a time; empty for a
    // store in memory or a blob that does not exist.
    QString blobFile(const QString& name) const;
    bool setBlob(const QString& name, const QByteArray& content);

    static bool isAreaName(const QString& area);

private:
    // One LevelDB database of the folder.
    struct Database
    {
        QString name;
        std::unique_ptr<leveldb::DB> db;
        // A failed write may leave the database refusing every later one: it
        // is opened again before the next.
        bool reopenBeforeWrite = false;
    };

    bool readAreaFiles(QHash<QString, QMap<QString, QJsonValue>>* found, QStringList* files);
    bool openRecords(bool* postsAmong);
    bool movePosts();
    bool dropMovedPosts();
    bool importAreas(const QHash<QString, QMap<QString, QJsonValue>>& found,
                     const QStringList& files);
    bool openDatabase(Database* base, bool create) const;
    // The posts' database, opened the first time (null, with errorString, when
    // it does not open).
    leveldb::DB* postsDatabase() const;
    Database* databaseOf(const QString& area);
    bool write(Database* base, leveldb::WriteBatch* batch);
    bool onDisk(const QString& area) const;
    QJsonValue diskValue(const QString& area, const QString& key) const;
    QString blobPath(const QString& name) const;

    QString dir;
    QHash<QString, QMap<QString, QJsonValue>> areas;
    QHash<QString, QByteArray> memoryBlobs;
    Database records;
    mutable Database posts;
    mutable QString error;
    mutable qint64 readCount = 0;
};

#endif // SERVICESTORE_H
