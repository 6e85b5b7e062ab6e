#ifndef STORESEED_H
#define STORESEED_H

#include "foundation/quorvelcore_export.h"

#include <QByteArray>
#include <QString>

// The key seed of a store is kept three ways, so that a repair that drops
// one never leaves a store without its key: the record "index", a second
// record "!index" (sorted before every other key, so it lies in another part
// of the tables), and a file SEED in the store's folder holding the seed
// with its SHA-256.
class QUORVELCORE_EXPORT StoreSeed
{
public:
    static const int kSize = 32;
    static const char* const kRecord;
    static const char* const kSecondRecord;

    static QByteArray draw();
    // The seed a record holds (its Base64), empty when it holds none.
    static QByteArray fromRecord(const QByteArray& base64);

    enum FileState
    {
        Missing,
        // There with no bytes: what a power cut leaves of a file whose
        // content had not reached the disk.
        Empty,
        Damaged,
        Unreadable,
        Found
    };
    // The seed kept in the file of the store's folder.
    static FileState readFile(const QString& folder, QByteArray* seed);
    static bool writeFile(const QString& folder, const QByteArray& seed);
    static void removeFile(const QString& folder);
};

#endif // STORESEED_H
