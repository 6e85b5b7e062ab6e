#ifndef POWERCUT_H
#define POWERCUT_H

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>

#include <dlfcn.h>

// A power cut for a child process's folder (the preload library built with
// the tests, powercut/powercut.c): the library records what the file system
// would keep (each file as at its last sync, the names as at the last sync
// of anything under the folder), and rollBack() leaves the folder as a cut
// would, once the child is killed. The folder must be on a tmpfs (inode
// numbers are not reused there).
class PowerCut
{
public:
    // The record is kept in shadow, a folder outside folder.
    PowerCut(const QString& folder, const QString& shadow) : dir(folder), record(shadow) {}

    static QString library() { return QStringLiteral(QUORVEL_POWERCUT_LIBRARY); }

    // The child dies (SIGKILL) as it is about to make its n-th sync under
    // the folder, before that sync lasts; 0: never.
    PowerCut& killAt(int n)
    {
        killAtSync = n;
        return *this;
    }

    QProcessEnvironment apply(QProcessEnvironment env) const
    {
        const QString preload = env.value(QStringLiteral("LD_PRELOAD"));
        env.insert(QStringLiteral("LD_PRELOAD"),
                   preload.isEmpty() ? library() : library() + QLatin1Char(':') + preload);
        env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) +
                                                       QStringLiteral(":verify_asan_link_order=0"));
        env.insert(QStringLiteral("QUORVEL_POWERCUT_DIR"), dir);
        env.insert(QStringLiteral("QUORVEL_POWERCUT_SHADOW"), record);
        env.insert(QStringLiteral("QUORVEL_POWERCUT_COUNT"), countFile());
        if (killAtSync > 0)
            env.insert(QStringLiteral("QUORVEL_POWERCUT_KILL_AT"), QString::number(killAtSync));
        else
            env.remove(QStringLiteral("QUORVEL_POWERCUT_KILL_AT"));
        return env;
    }

    // What the folder holds now lasts (a machine that runs a while writes
    // everything back), and the count of syncs starts again.
    bool markDurable() const
    {
        QFile::remove(countFile());
        return call("quorvel_powercut_mark");
    }
    // The folder as the cut leaves it; call it once the child is dead.
    bool rollBack() const { return call("quorvel_powercut_rollback"); }
    // The syncs under the folder since markDurable().
    int syncCount() const
    {
        QFile file(countFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toInt() : 0;
    }

private:
    QString countFile() const { return record + QStringLiteral("/count"); }

    bool call(const char* name) const
    {
        void* handle = dlopen(QUORVEL_POWERCUT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return false;
        auto function = reinterpret_cast<int (*)(const char*, const char*)>(dlsym(handle, name));
        QDir().mkpath(record);
        const bool done = function && function(QFile::encodeName(dir).constData(),
                                               QFile::encodeName(record).constData()) == 0;
        dlclose(handle);
        return done;
    }

    QString dir;
    QString record;
    int killAtSync = 0;
};

#endif
