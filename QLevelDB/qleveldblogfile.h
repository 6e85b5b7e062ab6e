#ifndef QLEVELDBLOGFILE_H
#define QLEVELDBLOGFILE_H

#include <QByteArray>
#include <QList>
#include <QString>

// LevelDB's log form (write-ahead logs and manifests), read with every
// checksum checked: 32 KiB blocks of records, each with a 7-byte header (a
// masked CRC32C of its type and payload, its length and its type), a record
// longer than a block cut into a first, middle and last fragment.
// LevelDB's repair reads logs without their checksums, so a damaged record
// would come out of it as a record with another value: the logs are read
// here first and only the records whose checksums hold, exactly as stored
// (type, length and payload), are kept.
class QLevelDBLogFile
{
public:
    struct Contents
    {
        // The whole records whose checksums hold, in order.
        QList<QByteArray> records;
        // Records were dropped because they do not check.
        bool lost = false;
        // Records were lost: the file is not as it was written.
        bool damaged = false;
        // The file ends inside a record: a write cut short (what a power cut
        // or a failed write leaves), whose records are lost too.
        bool torn = false;
        // Dropped records whose every damaged fragment one damaged byte
        // explains, mended: where each stood (how many whole records came
        // before it) and its bytes. The bytes are not taken as the record:
        // they tell what it was about.
        struct Mended
        {
            int at = 0;
            QByteArray record;
        };
        QList<Mended> mended;
        // Records lost to damage that could not be mended (at least; counted
        // where records are kept).
        int unmended = 0;
        // What was found, in words.
        QString damage;
    };

    // Without keepRecords only whether and how the file is damaged is found.
    static Contents parse(const QByteArray& bytes, bool keepRecords = true);
    // False when the file cannot be read.
    static bool read(const QString& path, Contents* contents, QString* error,
                     bool keepRecords = true);
    // The log form of the records, as LevelDB writes it.
    static QByteArray format(const QList<QByteArray>& records);
    // Replaces the file with the log form of the records, whole or not at
    // all.
    static bool write(const QString& path, const QList<QByteArray>& records, QString* error);

    // CRC32C of bytes following a CRC32C of earlier bytes (0 for none).
    static quint32 crc32c(const char* data, int size, quint32 crc = 0);
    // The checksum as it is stored, changed so that the CRC of bytes that
    // contain CRCs stays meaningful.
    static quint32 mask(quint32 crc);
    // The ways (at most two are looked for) to mend exactly one byte of
    // bytes, or of the stored masked checksum, so that the checksum holds:
    // bytes whose checksum fails by one damaged byte have exactly one.
    static QList<QByteArray> mendOneByte(const QByteArray& bytes, quint32 stored);

    static const int kBlockSize = 32768;
    static const int kHeaderSize = 7;
};

#endif // QLEVELDBLOGFILE_H
