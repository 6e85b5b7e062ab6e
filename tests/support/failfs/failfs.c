/*
 * A library for LD_PRELOAD that makes file operations under one folder fail,
 * so tests can show what the program does when a store cannot be opened, read
 * or written for a reason other than a full disk.
 *
 * Set in the environment of the process under test:
 *   QUORVEL_FAILFS_DIR      the folder (absolute path) under which operations fail
 *   QUORVEL_FAILFS_OPS      comma list of "open", "read", "write" (default "open")
 *   QUORVEL_FAILFS_ERRNO    EIO (default), ENOSPC, EACCES, EAGAIN, ENOENT, EROFS or a number
 *   QUORVEL_FAILFS_MATCH    only paths containing this text (e.g. ".ldb", "/CURRENT")
 *   QUORVEL_FAILFS_RDONLY   "1": only opens for reading fail (writes and creation go on)
 *   QUORVEL_FAILFS_FOR_MS   only during the first N ms after the process started
 *   QUORVEL_FAILFS_COUNT    at most N failures in all
 *   QUORVEL_FAILFS_SWITCH   a file: failures happen only while it exists
 *   QUORVEL_FAILFS_LOG      a file to which each failure is appended as one line
 * Reads and writes fail only on descriptors opened under the folder while the
 * library was loaded. An in-process test may change the environment and call
 * quorvel_failfs_reload() (look it up with dlsym).
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#define MAX_FDS 65536

static char g_dir[PATH_MAX];
static size_t g_dirLen;
static char g_match[256];
static char g_switch[PATH_MAX];
static char g_log[PATH_MAX];
static int g_ops;
static int g_errno = EIO;
static int g_rdonly;
static long long g_forMs;
static long g_count = -1;
static long g_failed;
static struct timespec g_start;
static unsigned char g_tracked[MAX_FDS];
static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;

enum { OP_OPEN = 1, OP_READ = 2, OP_WRITE = 4 };

typedef int (*open_fn)(const char*, int, ...);
typedef int (*openat_fn)(int, const char*, int, ...);
typedef ssize_t (*read_fn)(int, void*, size_t);
typedef ssize_t (*pread_fn)(int, void*, size_t, off_t);
typedef ssize_t (*write_fn)(int, const void*, size_t);
typedef ssize_t (*pwrite_fn)(int, const void*, size_t, off_t);
typedef int (*close_fn)(int);

static void* real(const char* name)
{
    return dlsym(RTLD_NEXT, name);
}

static int parseErrno(const char* text)
{
    static const struct {
        const char* name;
        int value;
    } names[] = {{"EIO", EIO},       {"ENOSPC", ENOSPC}, {"EACCES", EACCES}, {"EAGAIN", EAGAIN},
                 {"ENOENT", ENOENT}, {"EROFS", EROFS},   {"EPERM", EPERM},   {"EMFILE", EMFILE}};
    if (!text || !*text)
        return EIO;
    for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i)
        if (strcmp(text, names[i].name) == 0)
            return names[i].value;
    const int n = atoi(text);
    return n > 0 ? n : EIO;
}

static void copyEnv(char* target, size_t size, const char* name)
{
    const char* value = getenv(name);
    target[0] = 0;
    if (value)
        snprintf(target, size, "%s", value);
}

void quorvel_failfs_reload(void)
{
    pthread_mutex_lock(&g_lock);
    copyEnv(g_dir, sizeof g_dir, "QUORVEL_FAILFS_DIR");
    while ((g_dirLen = strlen(g_dir)) > 1 && g_dir[g_dirLen - 1] == '/')
        g_dir[g_dirLen - 1] = 0;
    copyEnv(g_match, sizeof g_match, "QUORVEL_FAILFS_MATCH");
    copyEnv(g_switch, sizeof g_switch, "QUORVEL_FAILFS_SWITCH");
    copyEnv(g_log, sizeof g_log, "QUORVEL_FAILFS_LOG");
    const char* ops = getenv("QUORVEL_FAILFS_OPS");
    g_ops = 0;
    if (!ops || !*ops)
        g_ops = OP_OPEN;
    else {
        if (strstr(ops, "open"))
            g_ops |= OP_OPEN;
        if (strstr(ops, "read"))
            g_ops |= OP_READ;
        if (strstr(ops, "write"))
            g_ops |= OP_WRITE;
    }
    g_errno = parseErrno(getenv("QUORVEL_FAILFS_ERRNO"));
    const char* rdonly = getenv("QUORVEL_FAILFS_RDONLY");
    g_rdonly = rdonly && strcmp(rdonly, "1") == 0;
    const char* forMs = getenv("QUORVEL_FAILFS_FOR_MS");
    g_forMs = forMs ? atoll(forMs) : 0;
    const char* count = getenv("QUORVEL_FAILFS_COUNT");
    g_count = count && *count ? atol(count) : -1;
    g_failed = 0;
    pthread_mutex_unlock(&g_lock);
}

__attribute__((constructor)) static void failfsInit(void)
{
    clock_gettime(CLOCK_MONOTONIC, &g_start);
    quorvel_failfs_reload();
}

static int underDir(const char* path)
{
    if (!g_dirLen || !path)
        return 0;
    char absolute[PATH_MAX];
    if (path[0] != '/') {
        if (!getcwd(absolute, sizeof absolute))
            return 0;
        size_t n = strlen(absolute);
        snprintf(absolute + n, sizeof absolute - n, "/%s", path);
        path = absolute;
    }
    if (strncmp(path, g_dir, g_dirLen) != 0 || (path[g_dirLen] != '/' && path[g_dirLen] != 0))
        return 0;
    return !g_match[0] || strstr(path, g_match) != NULL;
}

static int active(void)
{
    if (g_forMs > 0) {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        long long ms = (now.tv_sec - g_start.tv_sec) * 1000LL + (now.tv_nsec - g_start.tv_nsec) / 1000000;
        if (ms >= g_forMs)
            return 0;
    }
    if (g_switch[0] && access(g_switch, F_OK) != 0)
        return 0;
    return 1;
}

/* Decides one failure and counts it; the caller sets errno. */
static int shouldFail(int op, const char* path)
{
    if (!(g_ops & op) || !active())
        return 0;
    pthread_mutex_lock(&g_lock);
    int fail = g_count < 0 || g_failed < g_count;
    if (fail)
        ++g_failed;
    pthread_mutex_unlock(&g_lock);
    if (fail && g_log[0]) {
        open_fn realOpen = (open_fn)real("open");
        write_fn realWrite = (write_fn)real("write");
        close_fn realClose = (close_fn)real("close");
        int fd = realOpen(g_log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd >= 0) {
            char line[PATH_MAX + 32];
            int n = snprintf(line, sizeof line, "%s %s\n",
                             op == OP_OPEN ? "open" : op == OP_READ ? "read" : "write",
                             path ? path : "(descriptor)");
            if (n > 0)
                realWrite(fd, line, (size_t)(n < (int)sizeof line ? n : (int)sizeof line - 1));
            realClose(fd);
        }
    }
    return fail;
}

static int openFails(const char* path, int flags)
{
    if (!underDir(path))
        return 0;
    if (g_rdonly && (flags & O_ACCMODE) != O_RDONLY)
        return 0;
    return shouldFail(OP_OPEN, path);
}

static void track(int fd, const char* path)
{
    if (fd >= 0 && fd < MAX_FDS)
        g_tracked[fd] = underDir(path) ? 1 : 0;
}

static int fdFails(int fd, int op)
{
    return fd >= 0 && fd < MAX_FDS && g_tracked[fd] && shouldFail(op, NULL);
}

static mode_t modeOf(int flags, va_list args)
{
    return (flags & (O_CREAT | O_TMPFILE)) ? (mode_t)va_arg(args, int) : 0;
}

#define DEFINE_OPEN(name)                                                                          \
    int name(const char* path, int flags, ...)                                                     \
    {                                                                                              \
        va_list args;                                                                              \
        va_start(args, flags);                                                                     \
        mode_t mode = modeOf(flags, args);                                                         \
        va_end(args);                                                                              \
        if (openFails(path, flags)) {                                                              \
            errno = g_errno;                                                                       \
            return -1;                                                                             \
        }                                                                                          \
        static open_fn next;                                                                       \
        if (!next)                                                                                 \
            next = (open_fn)real(#name);                                                           \
        int fd = next(path, flags, mode);                                                          \
        track(fd, path);                                                                           \
        return fd;                                                                                 \
    }

#define DEFINE_OPENAT(name)                                                                        \
    int name(int dirfd, const char* path, int flags, ...)                                          \
    {                                                                                              \
        va_list args;                                                                              \
        va_start(args, flags);                                                                     \
        mode_t mode = modeOf(flags, args);                                                         \
        va_end(args);                                                                              \
        const int plain = dirfd == AT_FDCWD || (path && path[0] == '/');                           \
        if (plain && openFails(path, flags)) {                                                     \
            errno = g_errno;                                                                       \
            return -1;                                                                             \
        }                                                                                          \
        static openat_fn next;                                                                     \
        if (!next)                                                                                 \
            next = (openat_fn)real(#name);                                                         \
        int fd = next(dirfd, path, flags, mode);                                                   \
        if (plain)                                                                                 \
            track(fd, path);                                                                       \
        return fd;                                                                                 \
    }

DEFINE_OPEN(open)
DEFINE_OPEN(open64)
DEFINE_OPENAT(openat)
DEFINE_OPENAT(openat64)

int close(int fd)
{
    static close_fn next;
    if (!next)
        next = (close_fn)real("close");
    if (fd >= 0 && fd < MAX_FDS)
        g_tracked[fd] = 0;
    return next(fd);
}

/* A copy of a descriptor is watched as the original was. */
static int copied(int from, int to)
{
    if (to >= 0 && to < MAX_FDS)
        g_tracked[to] = from >= 0 && from < MAX_FDS ? g_tracked[from] : 0;
    return to;
}

typedef int (*dup_fn)(int);
typedef int (*dup2_fn)(int, int);
typedef int (*dup3_fn)(int, int, int);
typedef int (*fcntl_fn)(int, int, ...);

int dup(int fd)
{
    static dup_fn next;
    if (!next)
        next = (dup_fn)real("dup");
    return copied(fd, next(fd));
}

int dup2(int fd, int to)
{
    static dup2_fn next;
    if (!next)
        next = (dup2_fn)real("dup2");
    return copied(fd, next(fd, to));
}

int dup3(int fd, int to, int flags)
{
    static dup3_fn next;
    if (!next)
        next = (dup3_fn)real("dup3");
    return copied(fd, next(fd, to, flags));
}

#define DEFINE_FCNTL(name)                                                                         \
    int name(int fd, int cmd, ...)                                                                 \
    {                                                                                              \
        va_list args;                                                                              \
        va_start(args, cmd);                                                                       \
        void* arg = va_arg(args, void*);                                                           \
        va_end(args);                                                                              \
        static fcntl_fn next;                                                                      \
        if (!next)                                                                                 \
            next = (fcntl_fn)real(#name);                                                          \
        int result = next(fd, cmd, arg);                                                           \
        if (cmd == F_DUPFD || cmd == F_DUPFD_CLOEXEC)                                              \
            copied(fd, result);                                                                    \
        return result;                                                                             \
    }

DEFINE_FCNTL(fcntl)
DEFINE_FCNTL(fcntl64)

ssize_t read(int fd, void* buffer, size_t size)
{
    static read_fn next;
    if (!next)
        next = (read_fn)real("read");
    if (fdFails(fd, OP_READ)) {
        errno = g_errno;
        return -1;
    }
    return next(fd, buffer, size);
}

#define DEFINE_PREAD(name)                                                                         \
    ssize_t name(int fd, void* buffer, size_t size, off_t offset)                                  \
    {                                                                                              \
        static pread_fn next;                                                                      \
        if (!next)                                                                                 \
            next = (pread_fn)real(#name);                                                          \
        if (fdFails(fd, OP_READ)) {                                                                \
            errno = g_errno;                                                                       \
            return -1;                                                                             \
        }                                                                                          \
        return next(fd, buffer, size, offset);                                                     \
    }

DEFINE_PREAD(pread)
DEFINE_PREAD(pread64)

ssize_t write(int fd, const void* buffer, size_t size)
{
    static write_fn next;
    if (!next)
        next = (write_fn)real("write");
    if (fdFails(fd, OP_WRITE)) {
        errno = g_errno;
        return -1;
    }
    return next(fd, buffer, size);
}

#define DEFINE_PWRITE(name)                                                                        \
    ssize_t name(int fd, const void* buffer, size_t size, off_t offset)                            \
    {                                                                                              \
        static pwrite_fn next;                                                                     \
        if (!next)                                                                                 \
            next = (pwrite_fn)real(#name);                                                         \
        if (fdFails(fd, OP_WRITE)) {                                                               \
            errno = g_errno;                                                                       \
            return -1;                                                                             \
        }                                                                                          \
        return next(fd, buffer, size, offset);                                                     \
    }

DEFINE_PWRITE(pwrite)
DEFINE_PWRITE(pwrite64)
