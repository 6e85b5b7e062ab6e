#include "servicestore.h"

#include "foundation/simpleqtlogger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>

#include <leveldb/db.h>
#include <leveldb/write_batch.h>

namespace {

const QString kAreaSuffix = QStringLiteral(".json");
const QString kRecords = QStringLiteral("records");
const QString kImported = QStringLiteral("imported");
// The posts of the channels and where each post id and poll id stands: they
// grow with every post, so they stay on disk.
const QStringList kDiskAreas{QStringLiteral("posts"), QStringLiteral("postplaces"),
                             QStringLiteral("pollplaces")};

bool writeAtomically(const QString& path, const QByteArray& data)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
}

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

ServiceStore::ServiceStore(const QString& folder) : dir(folder) {}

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
    db.reset();
    if (dir.isEmpty())
        return true;
    if (!QDir().mkpath(dir) || !QDir().mkpath(QDir(dir).filePath(QStringLiteral("blobs")))) {
        error = QStringLiteral("cannot create %1").arg(dir);
        return false;
    }
    // The files of an older service are read whole before anything is
    // written, so an unreadable one is left as it was.
    QHash<QString, QMap<QString, QJsonValue>> found;
    QStringList files;
    if (!readAreaFiles(&found, &files) || !openRecords())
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

bool ServiceStore::openRecords()
{
    leveldb::Options options;
    options.create_if_missing = true;
    leveldb::DB* opened = nullptr;
    const QString path = QDir(dir).filePath(kRecords);
    const leveldb::Status status =
        leveldb::DB::Open(options, QFile::encodeName(path).toStdString(), &opened);
    if (!status.ok()) {
        error = QStringLiteral("cannot open %1: %2").arg(path, statusText(status));
        return false;
    }
    db.reset(opened);
    std::unique_ptr<leveldb::Iterator> it(db->NewIterator(leveldb::ReadOptions()));
    it->SeekToFirst();
    while (it->Valid()) {
        const QString name = QString::fromStdString(it->key().ToString());
        const int slash = name.indexOf(QLatin1Char('/'));
        if (slash > 0 && isDiskArea(name.left(slash))) {
            // Past the area: '0' follows '/'.
            it->Seek((name.left(slash) + QLatin1Char('0')).toStdString());
            continue;
        }
        const QJsonValue value = parseRecord(it->value());
        if (slash <= 0 || value.isUndefined()) {
            error = QStringLiteral("%1 holds an unreadable record: %2").arg(path, name);
            db.reset();
            return false;
        }
        areas[name.left(slash)].insert(name.mid(slash + 1), value);
        it->Next();
    }
    if (!it->status().ok()) {
        error = QStringLiteral("cannot read %1: %2").arg(path, statusText(it->status()));
        db.reset();
        return false;
    }
    return true;
}

// An older service's areas replace whatever records of theirs there are (a
// start that ended between writing them and moving the files away leaves the
// same records), in one write; the files then move away, so the next start
// does not take them again over later changes.
bool ServiceStore::importAreas(const QHash<QString, QMap<QString, QJsonValue>>& found,
                               const QStringList& files)
{
    leveldb::WriteBatch batch;
    for (auto area = found.constBegin(); area != found.constEnd(); ++area) {
        for (const QString& key : keys(area.key()))
            batch.Delete(recordKey(area.key(), key));
        for (auto it = area.value().constBegin(); it != area.value().constEnd(); ++it)
            batch.Put(recordKey(area.key(), it.key()), recordValue(it.value()));
    }
    if (!write(&batch))
        return false;
    for (auto area = found.constBegin(); area != found.constEnd(); ++area) {
        if (!onDisk(area.key()))
            areas.insert(area.key(), area.value());
    }
    const QDir root(dir);
    if (!root.mkpath(kImported)) {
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
    return true;
}

bool ServiceStore::write(leveldb::WriteBatch* batch)
{
    if (dir.isEmpty())
        return true;
    if (reopenBeforeWrite || !db) {
        db.reset();
        leveldb::DB* opened = nullptr;
        const leveldb::Status status = leveldb::DB::Open(
            leveldb::Options(), QFile::encodeName(QDir(dir).filePath(kRecords)).toStdString(),
            &opened);
        if (!status.ok()) {
            error = QStringLiteral("cannot open the records again: %1").arg(statusText(status));
            return false;
        }
        db.reset(opened);
        reopenBeforeWrite = false;
    }
    const leveldb::Status status = db->Write(leveldb::WriteOptions(), batch);
    if (status.ok())
        return true;
    error =
        QStringLiteral("cannot write %1: %2").arg(QDir(dir).filePath(kRecords), statusText(status));
    reopenBeforeWrite = true;
    return false;
}

QJsonValue ServiceStore::diskValue(const QString& area, const QString& key) const
{
    std::string data;
    if (!db || !db->Get(leveldb::ReadOptions(), recordKey(area, key), &data).ok())
        return QJsonValue(QJsonValue::Undefined);
    return parseRecord(data);
}

QJsonValue ServiceStore::value(const QString& area, const QString& key) const
{
    if (onDisk(area))
        return diskValue(area, key);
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
    if (!write(&batch))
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
        if (change.value.isUndefined())
            batch.Delete(recordKey(change.area, change.key));
        else
            batch.Put(recordKey(change.area, change.key), recordValue(change.value));
    }
    if (!write(&batch))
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
    if (!onDisk(area)) {
        const auto held = areas.constFind(area);
        if (held == areas.constEnd())
            return found;
        for (auto it = held->lowerBound(prefix);
             it != held->constEnd() && it.key().startsWith(prefix); ++it)
            found.append({it.key(), it.value()});
        return found;
    }
    if (!db)
        return found;
    const std::string start = recordKey(area, prefix);
    const int areaLength = int(recordKey(area, QString()).size());
    std::unique_ptr<leveldb::Iterator> it(db->NewIterator(leveldb::ReadOptions()));
    for (it->Seek(start); it->Valid() && it->key().starts_with(start); it->Next()) {
        const QJsonValue value = parseRecord(it->value());
        const QString key =
            QString::fromUtf8(it->key().data() + areaLength, int(it->key().size()) - areaLength);
        // Read when asked for, not at open: an unreadable one is passed over.
        if (value.isUndefined())
            L_WARN(QStringLiteral("ServiceStore | an unreadable record in %1: %2").arg(area, key));
        else
            found.append({key, value});
    }
    return found;
}

bool ServiceStore::remove(const QString& area, const QString& key)
{
    if (!contains(area, key))
        return true;
    leveldb::WriteBatch batch;
    batch.Delete(recordKey(area, key));
    if (!write(&batch))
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
    return writeAtomically(blobPath(name), content);
}
