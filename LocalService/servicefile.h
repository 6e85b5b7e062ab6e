#ifndef SERVICEFILE_H
#define SERVICEFILE_H

#include <QByteArray>
#include <QString>

// The service's files as they must be after a power cut: a file it answered
// for holds all of its content, under its name. A file is written beside its
// place, synced, renamed over the old one, and its folder synced.
class ServiceFile
{
public:
    static bool write(const QString& path, const QByteArray& data);
    // Makes the entries of the folder (files made, renamed, removed) last.
    static bool syncFolder(const QString& folder);
    // Creates the folder and those above it that are missing, each new entry
    // lasting in the folder that holds it.
    static bool makeFolder(const QString& folder);
};

#endif // SERVICEFILE_H
