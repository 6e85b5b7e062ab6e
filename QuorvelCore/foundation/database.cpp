#include "foundation/database.h"

#include "foundation/cryptoapi.h"
#include "foundation/simpleqtlogger.h"
#include "foundation/storeseed.h"

#include <algorithm>

#include <QDir>
#include <QHash>
#include <QJsonDocument>
#include <QLocale>
#include <QMutex>
#include <QStandardPaths>

#include <openssl/evp.h>
#include <openssl/sha.h>

namespace {

// SHA-512 with the digest fetched once and a context kept per thread: the
// one-call SHA512() looks the algorithm up again for every key.
void sha512(const QByteArray& bytes, unsigned char* digest)
{
#if OPENSSL_VERSION_NUMBER >= 0x30000000L
    static EVP_MD* const md = EVP_MD_fetch(nullptr, "SHA512", nullptr);
    struct Context
    {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        ~Context() { EVP_MD_CTX_free(ctx); }
    };
    thread_local Context context;
    unsigned int size = 0;
    if (md && context.ctx && EVP_DigestInit_ex2(context.ctx, md, nullptr) == 1 &&
        EVP_DigestUpdate(context.ctx, bytes.constData(), size_t(bytes.size())) == 1 &&
        EVP_DigestFinal_ex(context.ctx, digest, &size) == 1 && size == SHA512_DIGEST_LENGTH)
        return;
#endif
    SHA512(reinterpret_cast<const unsigned char*>(bytes.constData()), size_t(bytes.size()), digest);
}

struct StoreNames
{
    QMutex mutex;
    QHash<QString, QString> byPath;
};

StoreNames& storeNames()
{
    static StoreNames names;
    return names;
}

QString appDataFolder()
{
    const QStringList locations =
        QStandardPaths::standardLocations(QStandardPaths::AppDataLocation);
    return locations.isEmpty() ? QDir::homePath() : locations.first();
}

} // namespace

DataBase::DataBase() : QLevelDB(nullptr) {}

DataBase::DataBase(const QString& name) : QLevelDB(nullptr)
{
    setDBName(name);
}

QString DataBase::pathForName(const QString& name)
{
    const QByteArray digest = CryptoApi::hash(name.toUtf8(), CryptoApi::SHA1);
    return folder() + QLatin1Char('/') + QString::fromLatin1(digest.toHex());
}

QString DataBase::folder()
{
    return appDataFolder() + QStringLiteral("/Data");
}

QString DataBase::nameForPath(const QString& path)
{
    StoreNames& names = storeNames();
    QMutexLocker lock(&names.mutex);
    return names.byPath.value(path);
}

void DataBase::rememberName(const QString& path, const QString& name)
{
    StoreNames& names = storeNames();
    QMutexLocker lock(&names.mutex);
    names.byPath.insert(path, name);
}

void DataBase::setDBName(const QString& name)
{
    QLevelDB::close();
    cipher.clear();
    m_seed.clear();
    m_name = name;
    setFilename(pathForName(name));
    setLabel(name);
    rememberName(filename(), name);
    const Status status = open();
    if (status != Ok) {
        L_ERROR(QStringLiteral("DataBase::setDBName | cannot open store '%1' at %2: %3")
                    .arg(name, filename(), lastError()));
    }
}

QLevelDB::Status DataBase::afterOpen(QString* reason)
{
    // Opened again after an idle close: the seed read at the first open
    // stands. After a repair it is read back from disk and written back
    // where the repair dropped it.
    if (cipher.isReady() && !repairedAtOpen())
        return Ok;
    return readSeed(reason);
}

QLevelDB::Status DataBase::readSeed(QString* reason)
{
    // Each copy of the seed as it is found: the records first.
    const QByteArray keys[] = {QByteArray(StoreSeed::kRecord),
                               QByteArray(StoreSeed::kSecondRecord)};
    QByteArray found[2];
    bool damaged = false;
    for (int i = 0; i < 2; ++i) {
        const QVariant stored = QLevelDB::get(QString::fromLatin1(keys[i]));
        const Status status = lastReadStatus();
        if (status == Ok) {
            found[i] = StoreSeed::fromRecord(stored.toByteArray());
            damaged = damaged || found[i].isEmpty();
        } else if (status == Corruption) {
            damaged = true;
        } else if (status != NotFound) {
            // Cannot be read now: never taken for "no seed".
            *reason = QStringLiteral("cannot read the seed: ") + lastError();
            return IOError;
        }
    }
    QByteArray fromFile;
    const StoreSeed::FileState fileState = StoreSeed::readFile(filename(), &fromFile);
    // The file is needed only where the records do not agree on a seed.
    const bool recordsAgree = !found[0].isEmpty() && found[0] == found[1];
    if (fileState == StoreSeed::Unreadable && !recordsAgree) {
        *reason = QStringLiteral("cannot read the seed's file");
        return IOError;
    }
    damaged = damaged || fileState == StoreSeed::Damaged;

    // The seed in memory (the store was repaired while in use) stands;
    // otherwise the seed that most copies hold. Copies that disagree with
    // none to settle it leave the store as it is: writing one over the
    // others could throw away the only right one.
    QByteArray seed = cipher.isReady() ? m_seed : QByteArray();
    if (seed.isEmpty()) {
        const QByteArray copies[] = {found[0], found[1], fromFile};
        int best = 0;
        bool tied = false;
        for (const QByteArray& copy : copies) {
            if (copy.isEmpty())
                continue;
            const int votes = int(std::count(std::begin(copies), std::end(copies), copy));
            if (votes > best) {
                best = votes;
                seed = copy;
                tied = false;
            } else if (votes == best && copy != seed) {
                tied = true;
            }
        }
        if (tied) {
            *reason = QStringLiteral("the copies of the seed differ; the store is left as it is");
            return Corruption;
        }
    }
    if (seed.isEmpty()) {
        // A store that holds records but no seed is damaged: a new seed
        // would leave every value unreadable for good. Kept as it is.
        if (damaged) {
            *reason = QStringLiteral("the seed record is damaged; the store is left as it is");
            return Corruption;
        }
        if (holdsRecordsBesides({keys[0], keys[1]})) {
            *reason = QStringLiteral("the store holds records but no seed; it is left as it is");
            return Corruption;
        }
        // Only a store that never had a seed gets one. An empty seed file
        // beside no record at all is what a power cut leaves of a store made
        // just before it: nothing was kept in it, and it is made anew, told
        // as a repair, since what it was about to keep is gone.
        seed = StoreSeed::draw();
        if (fileState == StoreSeed::Empty) {
            L_WARN(QStringLiteral("DataBase | %1 was cut off as it was made; made anew")
                       .arg(filename()));
            events()->tellRepaired(filename(), QString(),
                                   QStringLiteral("the store was cut off as it was made"));
        }
    }
    // Every copy that is missing or differs is written back before
    // anything else is. A new seed must be stored; a copy of a seed that
    // is stored elsewhere is written again at the next open if it cannot
    // be now (a full disk).
    const bool drawn =
        found[0].isEmpty() && found[1].isEmpty() && fromFile.isEmpty() && !cipher.isReady();
    for (int i = 0; i < 2; ++i) {
        if (found[i] == seed ||
            QLevelDB::put(QString::fromLatin1(keys[i]), QVariant(seed.toBase64())))
            continue;
        if (drawn && i == 0) {
            *reason = QStringLiteral("cannot store the seed: ") + lastError();
            return IOError;
        }
        L_WARN(QStringLiteral("DataBase | cannot write a copy of the seed of %1: %2")
                   .arg(filename(), lastError()));
    }
    if (fromFile != seed && !StoreSeed::writeFile(filename(), seed))
        L_WARN(QStringLiteral("DataBase | cannot write the seed's file of %1").arg(filename()));
    if (!cipher.isReady() && !cipher.setKey(CryptoApi::hash(seed, CryptoApi::SHA256).left(16),
                                            CryptoApi::hash(seed, CryptoApi::SHA512).left(16))) {
        *reason = QStringLiteral("cannot set up the cipher");
        return IOError;
    }
    m_seed = seed;
    return Ok;
}

bool DataBase::isOpen() const
{
    return opened();
}

void DataBase::close()
{
    QLevelDB::close();
}

void DataBase::remove()
{
    const QString path = filename();
    QLevelDB::close();
    cipher.clear();
    m_seed.clear();
    if (!path.isEmpty())
        StoreSeed::removeFile(path);
    if (!path.isEmpty() && destroyDB(path) != Ok)
        L_ERROR(QStringLiteral("DataBase::remove | cannot delete %1").arg(path));
}

QByteArray DataBase::hashedKey(const QString& key) const
{
    HashedKey* oldest = &recentKeys[0];
    for (HashedKey& recent : recentKeys) {
        if (!recent.hashed.isEmpty() && recent.key == key) {
            recent.used = ++keyUses;
            return recent.hashed;
        }
        if (recent.used < oldest->used)
            oldest = &recent;
    }
    unsigned char digest[SHA512_DIGEST_LENGTH];
    sha512(key.toUtf8(), digest);
    oldest->key = key;
    oldest->hashed =
        QByteArray::fromRawData(reinterpret_cast<const char*>(digest), sizeof digest).toBase64();
    oldest->used = ++keyUses;
    return oldest->hashed;
}

bool DataBase::contains(const QString& key) const
{
    return exists(hashedKey(key));
}

bool DataBase::del(const QString& key)
{
    return QLevelDB::del(hashedKey(key));
}

bool DataBase::putUtf8(const QString& key, const QByteArray& utf8)
{
    if (!cipher.isReady())
        return false;
    const QByteArray encrypted = cipher.encrypt(utf8);
    if (encrypted.isEmpty())
        return false;
    return putText(hashedKey(key), encrypted.toBase64());
}

bool DataBase::getUtf8(const QString& key, QByteArray* utf8) const
{
    if (!cipher.isReady())
        return false;
    QByteArray stored;
    if (!getText(hashedKey(key), &stored))
        return false;
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        stored, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    // A record that does not decrypt is one that cannot be read, never a
    // value; it stays on disk as it is.
    if (!decoded || decoded.decoded.isEmpty() || decoded.decoded.size() % CryptoApi::kBlockSize ||
        !cipher.decrypt(decoded.decoded, utf8)) {
        L_ERROR(QStringLiteral("DataBase::get | damaged record in %1").arg(filename()));
        setReadStatus(Corruption, QStringLiteral("a record does not decrypt"));
        return false;
    }
    return true;
}

bool DataBase::put(const QString& key, const QString& value)
{
    return putUtf8(key, value.toUtf8());
}

bool DataBase::get(const QString& key, QString* out) const
{
    QByteArray plain;
    if (!getUtf8(key, &plain))
        return false;
    // Decoded whole: a value may contain zero characters.
    *out = QString::fromUtf8(plain.constData(), plain.size());
    return true;
}

bool DataBase::put(const QString& key, int value)
{
    return put(key, QString::number(value));
}
bool DataBase::put(const QString& key, long value)
{
    return put(key, QString::number(value));
}
bool DataBase::put(const QString& key, qint64 value)
{
    return put(key, QString::number(value));
}

bool DataBase::put(const QString& key, float value)
{
    // Shortest text that reads back as the same float.
    return put(key, QString::number(double(value), 'g', QLocale::FloatingPointShortest));
}

bool DataBase::put(const QString& key, double value)
{
    return put(key, QString::number(value, 'g', QLocale::FloatingPointShortest));
}

bool DataBase::put(const QString& key, bool value)
{
    return put(key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

bool DataBase::put(const QString& key, const QByteArray& value)
{
    return put(key, QString::fromLatin1(value.toHex()));
}

bool DataBase::put(const QString& key, const QJsonArray& value)
{
    return putUtf8(key, QJsonDocument(value).toJson(QJsonDocument::Compact));
}

bool DataBase::put(const QString& key, const QJsonObject& value)
{
    return putUtf8(key, QJsonDocument(value).toJson(QJsonDocument::Compact));
}

bool DataBase::get(const QString& key, int* out) const
{
    return getConverted(key, out, [](const QString& text) { return text.toInt(); });
}

bool DataBase::get(const QString& key, long* out) const
{
    return getConverted(key, out, [](const QString& text) { return text.toLong(); });
}

bool DataBase::get(const QString& key, qint64* out) const
{
    return getConverted(key, out, [](const QString& text) { return text.toLongLong(); });
}

bool DataBase::get(const QString& key, float* out) const
{
    return getConverted(key, out, [](const QString& text) { return text.toFloat(); });
}

bool DataBase::get(const QString& key, double* out) const
{
    return getConverted(key, out, [](const QString& text) { return text.toDouble(); });
}

bool DataBase::get(const QString& key, bool* out) const
{
    return getConverted(key, out,
                        [](const QString& text) { return text == QLatin1String("true"); });
}

bool DataBase::get(const QString& key, QByteArray* out) const
{
    return getConverted(key, out,
                        [](const QString& text) { return QByteArray::fromHex(text.toLatin1()); });
}

bool DataBase::lastReadFailed() const
{
    const Status status = lastReadStatus();
    return !isOpen() || status == IOError || status == Corruption;
}

bool DataBase::get(const QString& key, QJsonArray* out) const
{
    QJsonDocument doc;
    if (!getDocument(key, &doc, true))
        return false;
    *out = doc.array();
    return true;
}

bool DataBase::get(const QString& key, QJsonObject* out) const
{
    QJsonDocument doc;
    if (!getDocument(key, &doc, false))
        return false;
    *out = doc.object();
    return true;
}

bool DataBase::getDocument(const QString& key, QJsonDocument* out, bool array) const
{
    QByteArray text;
    if (!getUtf8(key, &text))
        return false;
    QJsonParseError error;
    *out = QJsonDocument::fromJson(text, &error);
    // A record that is there but is not the JSON asked for is a failed
    // read, never an empty list or object.
    if (error.error != QJsonParseError::NoError || (array ? !out->isArray() : !out->isObject())) {
        L_ERROR(QStringLiteral("DataBase::get | a record of %1 is not the JSON asked for")
                    .arg(filename()));
        setReadStatus(Corruption, QStringLiteral("a record is not the JSON asked for"));
        return false;
    }
    return true;
}
