#ifndef DURABLEFILE_H
#define DURABLEFILE_H

#include <QByteArray>
#include <QString>

// Files that survive a power cut once written: the content reaches the disk
// before the name points at it, and the name reaches the disk before the
// caller goes on. A file is written beside its place, synced, renamed over
// the old one and its folder synced, in that order, so that after a cut the
// name holds either the old content or the new one, whole.
class DurableFile
{
public:
    // Replaces (or creates) the file at path with bytes. False, with the
    // reason in *error, when any step failed; the old file then stands.
    static bool write(const QString& path, const QByteArray& bytes, QString* error = nullptr);
    // Makes the folder's entries (files made, renamed or removed in it) last.
    static bool syncFolder(const QString& folder);
    // Makes the content written to an open file last.
    static bool syncFile(int fd);
    // Creates the folder and those above it that are missing, each new entry
    // made to last in the folder that holds it.
    static bool makeFolder(const QString& folder);
    // Removes the file, and the removal lasts; true also when it was not there.
    static bool remove(const QString& path);
};

#endif // DURABLEFILE_H
