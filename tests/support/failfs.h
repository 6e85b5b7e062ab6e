#ifndef FAILFS_H
#define FAILFS_H

#include <QProcessEnvironment>
#include <QString>

#include <QByteArray>

#include <dlfcn.h>
#include <unistd.h>

// What a child process's file operations under one folder should suffer: the
// environment of the preload library built with the tests (failfs/failfs.c).
// A child started with apply()'s environment fails the chosen operations with
// the chosen error; everything outside the folder works as usual.
class FailFs
{
public:
    explicit FailFs(const QString& folder) : dir(folder) {}

    // Any of "open", "read", "write", comma separated.
    FailFs& operations(const QString& list)
    {
        ops = list;
        return *this;
    }
    // EIO, ENOSPC, EACCES, EAGAIN, ENOENT, EROFS, EPERM or a number.
    FailFs& error(const QString& name)
    {
        errorName = name;
        return *this;
    }
    // Only paths containing this text.
    FailFs& matching(const QString& text)
    {
        match = text;
        return *this;
    }
    // Only opens for reading fail.
    FailFs& readOpensOnly()
    {
        rdonly = true;
        return *this;
    }
    // Only during the first milliseconds after the child started.
    FailFs& forFirst(int milliseconds)
    {
        forMs = milliseconds;
        return *this;
    }
    // At most this many failures in all.
    FailFs& atMost(int failures)
    {
        count = failures;
        return *this;
    }
    // Only while this file exists, so a test can end the fault at a moment of
    // its choice.
    FailFs& whileExists(const QString& path)
    {
        switchFile = path;
        return *this;
    }
    // Each failure is appended to this file as a line ("open PATH", "read ...").
    FailFs& logTo(const QString& path)
    {
        logFile = path;
        return *this;
    }

    static QString library() { return QStringLiteral(QUORVEL_FAILFS_LIBRARY); }

    QProcessEnvironment apply(QProcessEnvironment env) const
    {
        const QString preload = env.value(QStringLiteral("LD_PRELOAD"));
        env.insert(QStringLiteral("LD_PRELOAD"),
                   preload.isEmpty() ? library() : library() + QLatin1Char(':') + preload);
        // A sanitizer runtime loaded as a library wants to come first; the
        // preload only wraps calls, so the order does not matter here.
        env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) +
                                                       QStringLiteral(":verify_asan_link_order=0"));
        env.insert(QStringLiteral("QUORVEL_FAILFS_DIR"), dir);
        set(env, "QUORVEL_FAILFS_OPS", ops);
        set(env, "QUORVEL_FAILFS_ERRNO", errorName);
        set(env, "QUORVEL_FAILFS_MATCH", match);
        set(env, "QUORVEL_FAILFS_RDONLY", rdonly ? QStringLiteral("1") : QString());
        set(env, "QUORVEL_FAILFS_FOR_MS", forMs > 0 ? QString::number(forMs) : QString());
        set(env, "QUORVEL_FAILFS_COUNT", count >= 0 ? QString::number(count) : QString());
        set(env, "QUORVEL_FAILFS_SWITCH", switchFile);
        set(env, "QUORVEL_FAILFS_LOG", logFile);
        return env;
    }

    // Starts this program again with the library preloaded, unless it is
    // already (called first thing in main, for tests that set their faults
    // with applyHere). Returns only when the library is loaded.
    static void preloadIntoSelf(char** argv)
    {
        const QByteArray library = QByteArrayLiteral(QUORVEL_FAILFS_LIBRARY);
        if (qgetenv("LD_PRELOAD").contains(library))
            return;
        const QByteArray preload = qgetenv("LD_PRELOAD");
        qputenv("LD_PRELOAD", preload.isEmpty() ? library : library + ':' + preload);
        qputenv("ASAN_OPTIONS", qgetenv("ASAN_OPTIONS") + ":verify_asan_link_order=0");
        execv("/proc/self/exe", argv);
        _exit(1);
    }

    // For a test that preloads the library into itself: these faults hold
    // for this very process from now on (files opened before are followed
    // only when they lie under the folder named then). False when the
    // library is not loaded.
    bool applyHere() const
    {
        const QProcessEnvironment env = apply(QProcessEnvironment());
        for (const char* name :
             {"QUORVEL_FAILFS_DIR", "QUORVEL_FAILFS_OPS", "QUORVEL_FAILFS_ERRNO",
              "QUORVEL_FAILFS_MATCH", "QUORVEL_FAILFS_RDONLY", "QUORVEL_FAILFS_FOR_MS",
              "QUORVEL_FAILFS_COUNT", "QUORVEL_FAILFS_SWITCH", "QUORVEL_FAILFS_LOG"}) {
            const QString value = env.value(QLatin1String(name));
            if (value.isEmpty())
                qunsetenv(name);
            else
                qputenv(name, value.toLocal8Bit());
        }
        return reloadHere();
    }
    // Ends the faults of this process.
    static void clearHere()
    {
        qunsetenv("QUORVEL_FAILFS_DIR");
        reloadHere();
    }

private:
    static bool reloadHere()
    {
        auto reload = reinterpret_cast<void (*)()>(dlsym(RTLD_DEFAULT, "quorvel_failfs_reload"));
        if (reload)
            reload();
        return reload != nullptr;
    }

    static void set(QProcessEnvironment& env, const char* name, const QString& value)
    {
        if (value.isEmpty())
            env.remove(QLatin1String(name));
        else
            env.insert(QLatin1String(name), value);
    }

    QString dir;
    QString ops;
    QString errorName;
    QString match;
    bool rdonly = false;
    int forMs = 0;
    int count = -1;
    QString switchFile;
    QString logFile;
};

#endif
