#include "foundation/storeseed.h"

#include "foundation/cryptoapi.h"

#include <QFile>
#include <QRandomGenerator>

#include <durablefile.h>

namespace {
const QString kFileName = QStringLiteral("/SEED");
const QByteArray kFileForm = QByteArrayLiteral("seed 1");

QByteArray check(const QByteArray& seed)
{
    return CryptoApi::hash(seed, CryptoApi::SHA256).toHex();
}
} // namespace

const char* const StoreSeed::kRecord = "index";
const char* const StoreSeed::kSecondRecord = "!index";

QByteArray StoreSeed::draw()
{
    QByteArray seed(kSize, '\0');
    QRandomGenerator* random = QRandomGenerator::system();
    for (int i = 0; i < kSize; ++i)
        seed[i] = char(((random->generate() % 256) + 128) % 256);
    return seed;
}

QByteArray StoreSeed::fromRecord(const QByteArray& base64)
{
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        base64, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != kSize)
        return QByteArray();
    return decoded.decoded;
}

StoreSeed::FileState StoreSeed::readFile(const QString& folder, QByteArray* seed)
{
    QFile file(folder + kFileName);
    if (!file.exists())
        return Missing;
    if (!file.open(QIODevice::ReadOnly))
        return Unreadable;
    const QByteArray bytes = file.read(1024);
    if (file.error() != QFileDevice::NoError)
        return Unreadable;
    if (bytes.isEmpty())
        return Empty;
    const QList<QByteArray> lines = bytes.split('\n');
    if (lines.size() < 3 || lines.at(0) != kFileForm)
        return Damaged;
    const QByteArray found = fromRecord(lines.at(1));
    if (found.isEmpty() || check(found) != lines.at(2))
        return Damaged;
    *seed = found;
    return Found;
}

bool StoreSeed::writeFile(const QString& folder, const QByteArray& seed)
{
    // On the disk before the store's first record is: a seed lost to a power
    // cut would leave every record unreadable.
    const QByteArray bytes = kFileForm + '\n' + seed.toBase64() + '\n' + check(seed) + '\n';
    return DurableFile::write(folder + kFileName, bytes);
}

void StoreSeed::removeFile(const QString& folder)
{
    DurableFile::remove(folder + kFileName);
}
