#include "servicestore.h"
#include "servicefile.h"

#include "servicelog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <leveldb/db.h>
#include <leveldb/write_batch.h>

#include <functional>

namespace {

const QString kAreaSuffix = QStringLiteral(".json");
const QString kRecords = QStringLiteral("records");
const QString kPostRecords = QStringLiteral("postrecords");
const QString kImported = QStringLiteral("imported");
// The posts of the channels, where each post id and poll id stands and where
// deleted posts stood: they grow with every post, so they stay on disk, in a
// database of their own.
const QStringList kDiskAreas{QStringLiteral("posts"),      QStringLiteral("postplaces"),
                             QStringLiteral("pollplaces"), QStringLiteral("goneposts"),
                             QStringLiteral("userchats"),  QStringLiteral("userchatplaces")};
// Set in the records while the posts moved out of them have yet to be
// compacted away.
const QString kForm = QStringLiteral("storeform");
const QString kPostsMoved = QStringLiteral("postsmoved");
const int kMoveBatch = 10000;

// "<area>/<key>": area names hold no slash, so the first one ends the area.
std::string recordKey(const QString& area, const QString& key)
{
    return (area + QLatin1Char('/') + key).toStdString();
}

// A value is kept as a one-element array, the smallest JSON document that
// holds any value.
std::string recordValue(const QJsonValue& value)
{
    return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString();
}

// Every block read is checked against its checksum first: a damaged block
// is then an error, never records parsed from flipped bits (which LevelDB
// may end the process over, or hand back as other values).
leveldb::ReadOptions checkedReads()
{
    leveldb::ReadOptions options;
    options.verify_checksums = true;
    return options;
}

QString statusText(const leveldb::Status& status)
{
    return QString::fromStdString(status.ToString());
}

// The value of a record (undefined when it is not one).
QJsonValue parseRecord(const leveldb::Slice& data)
{
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(data.data(), int(data.size())));
    return document.isArray() && document.array().size() == 1 ? document.array().first()
                                                              : QJsonValue(QJsonValue::Undefined);
}

} // namespace

ServiceStore::ServiceStore(const QString& folder) : dir(folder)
{
    records.name = kRecords;
    posts.name = kPostRecords;
}

ServiceStore::~ServiceStore() = default;

bool ServiceStore::isAreaName(const QString& area)
{
    static const QRegularExpression pattern(QStringLiteral("^[a-z][a-z0-9_]{0,39}$"));
    return pattern.match(area).hasMatch();
}

bool ServiceStore::isDiskArea(const QString& area)
{
    return kDiskAreas.contains(area);
}

bool ServiceStore::onDisk(const QString& area) const
{
    return !dir.isEmpty() && isDiskArea(area);
}

bool ServiceStore::open()
{
    areas.clear();
    records.db.reset();
    posts.db.reset();
    if (dir.isEmpty())
        return true;
    if (!ServiceFile::makeFolder(QDir(dir).filePath(QStringLiteral("blobs")))) {
        error = QStringLiteral("cannot create %1").arg(dir);
        return false;
    }
    // The files of an older service are read whole before anything is
    // written, so an unreadable one is left as it was.
    QHash<QString, QMap<QString, QJsonValue>> found;
    QStringList files;
    bool postsAmong = false;
    if (!readAreaFiles(&found, &files) || !openRecords(&postsAmong) ||
        (postsAmong && !movePosts()) || !dropMovedPosts())
        return false;
    return files.isEmpty() || importAreas(found, files);
}

bool ServiceStore::readAreaFiles(QHash<QString, QMap<QString, QJsonValue>>* found,
                                 QStringList* files)
{
    const QStringList names =
        QDir(dir).entryList({QLatin1Char('*') + kAreaSuffix}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        const QString area = name.left(name.size() - kAreaSuffix.size());
        if (!isAreaName(area))
            continue;
        QFile file(QDir(dir).filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("cannot read %1").arg(file.fileName());
            return false;
        }
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
        if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
            error = QStringLiteral("%1 is not a JSON object: %2")
                        .arg(file.fileName(), parseError.errorString());
            return false;
        }
        const QJsonObject content = document.object();
        QMap<QString, QJsonValue>& values = (*found)[area];
        for (auto it = content.constBegin(); it != content.constEnd(); ++it)
            values.insert(it.key(), it.value());
        *files << name;
    }
    return true;
}

bool ServiceStore::openDatabase(Database* base, bool create) const
{
    base->db.reset();
    leveldb::Options options;
    options.create_if_missing = create;
    leveldb::DB* opened = nullptr;
    const QString path = QDir(dir).filePath(base->name);
    const leveldb::Status status =
        leveldb::DB::Open(options, QFile::encodeName(path).toStdString(), &opened);
    if (!status.ok()) {
        error = QStringLiteral("cannot open %1: %2").arg(path, statusText(status));
        return false;
    }
    // A database made now: its folder's entry lasts before anything is
    // answered for what it keeps.
    if (create && !ServiceFile::syncFolder(dir)) {
        delete opened;
        error = QStringLiteral("cannot sync %1").arg(dir);
        return false;
    }
    base->db.reset(opened);
    base->reopenBeforeWrite = false;
    return true;
}

leveldb::DB* ServiceStore::postsDatabase() const
{
    if (!posts.db && !openDatabase(&posts, true))
        SERVICE_ERROR(QStringLiteral("ServiceStore | ") + error);
    return posts.db.get();
}

// Every record but the posts is read into memory; postsAmong tells whether
// there were posts among them (the form of an older store).
bool ServiceStore::openRecords(bool* postsAmong)
{
    if (!openDatabase(&records, true))
        return false;
    const QString path = QDir(dir).filePath(kRecords);
    std::unique_ptr<leveldb::Iterator> it(records.db->NewIterator(checkedReads()));
    it->SeekToFirst();
    while (it->Valid()) {
        const QString name = QString::fromStdString(it->key().ToString());
        const int slash = name.indexOf(QLatin1Char('/'));
        if (slash > 0 && isDiskArea(name.left(slash))) {
            *postsAmong = true;
            // Past the area: '0' follows '/'.
            it->Seek((name.left(slash) + QLatin1Char('0')).toStdString());
            continue;
        }
        const QJsonValue value = parseRecord(it->value());
        if (slash <= 0 || value.isUndefined()) {
            error = QStringLiteral("%1 holds an unreadable record: %2").arg(path, name);
            records.db.reset();
            return false;
        }
        areas[name.left(slash)].insert(name.mid(slash + 1), value);
        it->Next();
    }
    if (!it->status().ok()) {
        error = QStringLiteral("cannot read %1: %2").arg(path, statusText(it->status()));
        records.db.reset();
        return false;
    }
    return true;
}

// An older store kept the posts among the other records. They are copied
// whole, as they are, into their own database, each batch written through
// to the disk; only then are they removed from the records, again each batch
// written through (so that no removal can be lost while a later change of a
// post is kept). A start stopped at any moment leaves each post in the
// records, in its own database or in both (the same record), and the next
// start copies again whatever the records still hold: the move can be
// repeated until it is done. No post is served or written before it is.
bool ServiceStore::movePosts()
{
    leveldb::DB* target = postsDatabase();
    if (!target)
        return false;
    std::unique_ptr<leveldb::Iterator> it(records.db->NewIterator(checkedReads()));
    // Each record of the posts' areas among the records to add, and each
    // batch of them to flush; false when one failed.
    auto eachBatch = [&](const std::function<bool(leveldb::WriteBatch*, const leveldb::Slice&,
                                                  const leveldb::Slice&)>& add,
                         const std::function<bool(leveldb::WriteBatch*)>& flush) {
        leveldb::WriteBatch batch;
        int held = 0;
        for (const QString& area : kDiskAreas) {
            const std::string prefix = recordKey(area, QString());
            for (it->Seek(prefix); it->Valid() && it->key().starts_with(prefix); it->Next()) {
                if (!add(&batch, it->key(), it->value()))
                    return false;
                if (++held == kMoveBatch) {
                    if (!flush(&batch))
                        return false;
                    batch.Clear();
                    held = 0;
                }
            }
        }
        if (!it->status().ok()) {
            error = QStringLiteral("cannot read the posts among the records: ") +
                    statusText(it->status());
            return false;
        }
        return flush(&batch);
    };
    qint64 moved = 0;
    const bool copied = eachBatch(
        [&](leveldb::WriteBatch* batch, const leveldb::Slice& key, const leveldb::Slice& value) {
            batch->Put(key, value);
            ++moved;
            return true;
        },
        [&](leveldb::WriteBatch* batch) { return write(&posts, batch); });
    if (!copied || !setValue(kForm, kPostsMoved, true))
        return false;
    const bool removed = eachBatch(
        [&](leveldb::WriteBatch* batch, const leveldb::Slice& key, const leveldb::Slice&) {
            batch->Delete(key);
            return true;
        },
        [&](leveldb::WriteBatch* batch) { return write(&records, batch); });
    if (!removed)
        return false;
    SERVICE_INFO(
        QStringLiteral("ServiceStore | moved %1 post records to their own database").arg(moved));
    return true;
}

// The room the moved posts took in the records is given back, so that
// reading the records at open does not pass over what they left.
bool ServiceStore::dropMovedPosts()
{
    if (!contains(kForm, kPostsMoved))
        return true;
    for (const QString& area : kDiskAreas) {
        const std::string first = recordKey(area, QString());
        // Past the area: '0' follows '/'.
        const std::string last = (area + QLatin1Char('0')).toStdString();
        const leveldb::Slice from(first);
        const leveldb::Slice to(last);
        records.db->CompactRange(&from, &to);
    }
    return remove(kForm, kPostsMoved);
}

// An older service's areas replace whatever records of theirs there are (a
// start that ended between writing them and moving the files away leaves the
// same records), in one write; the files then move away, so the next start
// does not take them again over later changes.
bool ServiceStore::importAreas(const QHash<QString, QMap<QString, QJsonValue>>& found,
                               const QStringList& files)
{
    // The posts' areas to their own database, the others to the records.
    leveldb::WriteBatch batches[2];
    bool postsFound = false;
    for (auto area = found.constBegin(); area != found.constEnd(); ++area) {
        postsFound |= onDisk(area.key());
        leveldb::WriteBatch& batch = batches[onDisk(area.key()) ? 1 : 0];
        for (const QString& key : keys(area.key()))
            batch.Delete(recordKey(area.key(), key));
        for (auto it = area.value().constBegin(); it != area.value().constEnd(); ++it)
            batch.Put(recordKey(area.key(), it.key()), recordValue(it.value()));
    }
    if ((postsFound && !write(&posts, &batches[1])) || !write(&records, &batches[0]))
        return false;
    for (auto area = found.constBegin(); area != found.constEnd(); ++area) {
        if (!onDisk(area.key()))
            areas.insert(area.key(), area.value());
    }
    const QDir root(dir);
    if (!ServiceFile::makeFolder(root.filePath(kImported))) {
        error = QStringLiteral("cannot create %1").arg(root.filePath(kImported));
        return false;
    }
    for (const QString& name : files) {
        const QString target = root.filePath(kImported + QLatin1Char('/') + name);
        QFile::remove(target);
        if (!QFile::rename(root.filePath(name), target)) {
            error = QStringLiteral("cannot move %1 to %2").arg(root.filePath(name), target);
            return false;
        }
    }
    return ServiceFile::syncFolder(dir) && ServiceFile::syncFolder(root.filePath(kImported));
}

ServiceStore::Database* ServiceStore::databaseOf(const QString& area)
{
    return onDisk(area) ? &posts : &records;
}

bool ServiceStore::write(Database* base, leveldb::WriteBatch* batch)
{
    if (dir.isEmpty())
        return true;
    // The posts' database opens at its first write, as at its first read;
    // one that failed a write opens again (without being made anew).
    if ((base->reopenBeforeWrite || !base->db) &&
        !openDatabase(base, !base->reopenBeforeWrite && base == &posts))
        return false;
    // Every write is synced: the service answers for what it wrote.
    leveldb::WriteOptions options;
    options.sync = true;
    const leveldb::Status status = base->db->Write(options, batch);
    if (status.ok())
        return true;
    error = QStringLiteral("cannot write %1: %2")
                .arg(QDir(dir).filePath(base->name), statusText(status));
    base->reopenBeforeWrite = true;
    return false;
}

QJsonValue ServiceStore::diskValue(const QString& area, const QString& key) const
{
    std::string data;
    ++readCount;
    leveldb::DB* db = postsDatabase();
    if (!db || !db->Get(checkedReads(), recordKey(area, key), &data).ok())
        return QJsonValue(QJsonValue::Undefined);
    return parseRecord(data);
}

QJsonValue ServiceStore::value(const QString& area, const QString& key) const
{
    if (onDisk(area))
        return diskValue(area, key);
    if (isDiskArea(area))
        ++readCount;
    const auto found = areas.constFind(area);
    return found == areas.constEnd() ? QJsonValue(QJsonValue::Undefined)
                                     : found->value(key, QJsonValue(QJsonValue::Undefined));
}

QJsonObject ServiceStore::object(const QString& area, const QString& key) const
{
    return value(area, key).toObject();
}

bool ServiceStore::contains(const QString& area, const QString& key) const
{
    if (onDisk(area))
        return !diskValue(area, key).isUndefined();
    const auto found = areas.constFind(area);
    return found != areas.constEnd() && found->contains(key);
}

int ServiceStore::count(const QString& area) const
{
    if (onDisk(area))
        return 0;
    const auto found = areas.constFind(area);
    return found == areas.constEnd() ? 0 : int(found->size());
}

QStringList ServiceStore::keys(const QString& area) const
{
    if (onDisk(area)) {
        QStringList found;
        for (const auto& entry : range(area, QString()))
            found << entry.first;
        return found;
    }
    const auto found = areas.constFind(area);
    return found == areas.constEnd() ? QStringList() : found->keys();
}

bool ServiceStore::setValue(const QString& area, const QString& key, const QJsonValue& value)
{
    if (!isAreaName(area))
        return false;
    leveldb::WriteBatch batch;
    batch.Put(recordKey(area, key), recordValue(value));
    if (!write(databaseOf(area), &batch))
        return false;
    if (!onDisk(area))
        areas[area].insert(key, value);
    return true;
}

bool ServiceStore::apply(const QVector<Change>& changes)
{
    leveldb::WriteBatch batch;
    for (const Change& change : changes) {
        if (!isAreaName(change.area))
            return false;
        if (onDisk(change.area) != onDisk(changes.first().area)) {
            error = QStringLiteral("one batch cannot change both the posts and other records");
            return false;
        }
        if (change.value.isUndefined())
            batch.Delete(recordKey(change.area, change.key));
        else
            batch.Put(recordKey(change.area, change.key), recordValue(change.value));
    }
    if (!changes.isEmpty() && !write(databaseOf(changes.first().area), &batch))
        return false;
    for (const Change& change : changes) {
        if (onDisk(change.area))
            continue;
        if (change.value.isUndefined())
            areas[change.area].remove(change.key);
        else
            areas[change.area].insert(change.key, change.value);
    }
    return true;
}

QVector<QPair<QString, QJsonValue>> ServiceStore::range(const QString& area,
                                                        const QString& prefix) const
{
    QVector<QPair<QString, QJsonValue>> found;
    forEach(area, prefix, [&found](const QString& key, const QJsonValue& value) {
        if (!value.isUndefined())
            found.append({key, value});
    });
    return found;
}

bool ServiceStore::forEach(
    const QString& area, const QString& prefix,
    const std::function<void(const QString& key, const QJsonValue& value)>& visit) const
{
    return walk(area, prefix, prefix, true, [&visit](const QString& key, const QJsonValue& value) {
        visit(key, value);
        return true;
    });
}

bool ServiceStore::walk(
    const QString& area, const QString& prefix, const QString& from, bool forward,
    const std::function<bool(const QString& key, const QJsonValue& value)>& visit) const
{
    if (!onDisk(area)) {
        const auto held = areas.constFind(area);
        if (held == areas.constEnd())
            return true;
        auto it = held->lowerBound(from);
        if (forward) {
            for (; it != held->constEnd() && it.key().startsWith(prefix); ++it) {
                if (isDiskArea(area))
                    ++readCount;
                if (!visit(it.key(), it.value()))
                    return true;
            }
            return true;
        }
        while (it != held->constBegin()) {
            --it;
            if (!it.key().startsWith(prefix))
                return true;
            if (isDiskArea(area))
                ++readCount;
            if (!visit(it.key(), it.value()))
                return true;
        }
        return true;
    }
    leveldb::DB* db = postsDatabase();
    if (!db)
        return false;
    const std::string start = recordKey(area, prefix);
    const int areaLength = int(recordKey(area, QString()).size());
    std::unique_ptr<leveldb::Iterator> it(db->NewIterator(checkedReads()));
    it->Seek(recordKey(area, from));
    if (!forward) {
        if (it->Valid())
            it->Prev();
        else if (it->status().ok())
            it->SeekToLast();
    }
    for (; it->Valid() && it->key().starts_with(start); forward ? it->Next() : it->Prev()) {
        ++readCount;
        const QJsonValue value = parseRecord(it->value());
        const QString key =
            QString::fromUtf8(it->key().data() + areaLength, int(it->key().size()) - areaLength);
        // Read when asked for, not at open: an unreadable one is told of and
        // given as such (its key still stands).
        if (value.isUndefined())
            SERVICE_WARN(
                QStringLiteral("ServiceStore | an unreadable record in %1: %2").arg(area, key));
        if (!visit(key, value))
            return true;
    }
    // A read that stopped part-way is not the end of the range.
    if (!it->status().ok()) {
        error = QStringLiteral("cannot read %1: %2")
                    .arg(QDir(dir).filePath(posts.name), statusText(it->status()));
        SERVICE_ERROR(QStringLiteral("ServiceStore | ") + error);
        return false;
    }
    return true;
}

bool ServiceStore::remove(const QString& area, const QString& key)
{
    if (!contains(area, key))
        return true;
    leveldb::WriteBatch batch;
    batch.Delete(recordKey(area, key));
    if (!write(databaseOf(area), &batch))
        return false;
    if (!onDisk(area))
        areas[area].remove(key);
    return true;
}

QString ServiceStore::blobPath(const QString& name) const
{
    // Hex keeps every name, however it was spelled, inside the blob folder.
    return QDir(dir).filePath(QStringLiteral("blobs/") +
                              QString::fromLatin1(name.toUtf8().toHex()));
}

bool ServiceStore::hasBlob(const QString& name) const
{
    if (name.isEmpty() || name.size() > 512)
        return false;
    if (dir.isEmpty())
        return memoryBlobs.contains(name);
    return QFileInfo(blobPath(name)).isFile();
}

QByteArray ServiceStore::blob(const QString& name) const
{
    if (!hasBlob(name))
        return QByteArray();
    if (dir.isEmpty())
        return memoryBlobs.value(name);
    QFile file(blobPath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString ServiceStore::blobFile(const QString& name) const
{
    return dir.isEmpty() || !hasBlob(name) ? QString() : blobPath(name);
}

bool ServiceStore::setBlob(const QString& name, const QByteArray& content)
{
    if (name.isEmpty() || name.size() > 512)
        return false;
    if (dir.isEmpty()) {
        memoryBlobs.insert(name, content);
        return true;
    }
    return ServiceFile::write(blobPath(name), content);
}
