#ifndef HELDBODY_H
#define HELDBODY_H

#include <QByteArray>
#include <QString>

#include <memory>

class QTemporaryFile;

// The body of a request that is handed whole to its handler, held while it
// arrives: in memory up to a small allowance per body, taken from a budget
// that all bodies in progress share, and in a temporary file beyond it, whose
// bytes come from a disk budget all bodies share too. So bodies that are sent
// but never finished cost a bounded amount of memory and of disk however many
// of them there are.
class HeldBody
{
public:
    // The memory, and the disk, all held bodies of a server may use together.
    class Budget
    {
    public:
        explicit Budget(qint64 bytes, qint64 diskBytes = 256ll * 1024 * 1024)
            : limit(bytes), diskLimit(diskBytes)
        {
        }
        // Takes bytes from the budget; false (taking nothing) when they do not fit.
        bool reserve(qint64 bytes);
        void release(qint64 bytes) { used -= bytes; }
        qint64 inUse() const { return used; }
        qint64 size() const { return limit; }
        // The same for the disk the bodies' files hold.
        bool reserveDisk(qint64 bytes);
        void releaseDisk(qint64 bytes) { diskUsed -= bytes; }
        bool diskFits(qint64 bytes) const { return diskUsed + bytes <= diskLimit; }
        qint64 diskInUse() const { return diskUsed; }
        qint64 diskSize() const { return diskLimit; }
        void setDiskSize(qint64 bytes) { diskLimit = bytes; }

    private:
        qint64 limit;
        qint64 used = 0;
        qint64 diskLimit;
        qint64 diskUsed = 0;
    };

    // What one body keeps in memory at most before it goes to a file.
    static const qint64 kInMemory = 64 * 1024;

    // budget: shared with the other bodies (none: only the allowance applies).
    explicit HeldBody(Budget* budget = nullptr);
    ~HeldBody();
    HeldBody(const HeldBody&) = delete;
    HeldBody& operator=(const HeldBody&) = delete;

    // False when the temporary file cannot be made or written, or the disk
    // budget has no room for it (overBudget()); errorString says why.
    bool append(const char* data, qint64 size);
    // The whole body, read back from its file when it went there; false when
    // the file cannot be read back.
    bool take(QByteArray* body);
    bool overBudget() const { return refusedForDisk; }
    QString errorString() const { return error; }

private:
    bool spill();
    // Takes disk for bytes about to be written to the file.
    bool reserveDisk(qint64 bytes);

    Budget* budget;
    QByteArray memory;
    qint64 reserved = 0;
    qint64 reservedDisk = 0;
    bool refusedForDisk = false;
    qint64 total = 0;
    std::unique_ptr<QTemporaryFile> file;
    QString error;
};

#endif // HELDBODY_H
