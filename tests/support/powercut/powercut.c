/*
 * A library for LD_PRELOAD that keeps, for one folder, what a power cut would
 * leave of it, so that a test can cut the power: kill the process and roll
 * the folder back to that.
 *
 * The model is a journalling file system that orders metadata and writes
 * file contents back only when asked:
 *   - a file's content lasts as it was at its last fsync/fdatasync (kept per
 *     inode); a file never synced comes back empty;
 *   - the folder's names (which name points at which inode, which folders
 *     exist) last as they were at the last fsync of anything under the
 *     folder (a sync commits the journal, with every rename and creation
 *     before it).
 * Inode numbers must not be reused while a run lasts: run the folder on a
 * tmpfs.
 *
 * Set in the environment of the process under test:
 *   QUORVEL_POWERCUT_DIR     the folder (absolute path)
 *   QUORVEL_POWERCUT_SHADOW  a folder outside it where what lasts is recorded
 *   QUORVEL_POWERCUT_KILL_AT the process kills itself (SIGKILL) as it is about
 *                            to make the n-th sync under the folder (1-based),
 *                            before that sync lasts
 *   QUORVEL_POWERCUT_COUNT   a file that holds how many syncs under the
 *                            folder were made so far (all processes together)
 * A test (not preloaded) calls quorvel_powercut_mark() before it starts the
 * process (what is there lasts: a running machine writes old data back) and
 * quorvel_powercut_rollback() after the kill (look them up with dlsym).
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

static char g_dir[PATH_MAX];
static size_t g_dirLen;
static char g_shadow[PATH_MAX];
static char g_countFile[PATH_MAX];
static long g_killAt;
static int g_active;
static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_once_t g_once = PTHREAD_ONCE_INIT;

typedef int (*sync_fd_fn)(int);
typedef void (*sync_fn)(void);

static void setup(void)
{
    const char* dir = getenv("QUORVEL_POWERCUT_DIR");
    const char* shadow = getenv("QUORVEL_POWERCUT_SHADOW");
    if (!dir || !*dir || !shadow || !*shadow)
        return;
    if (!realpath(dir, g_dir))
        return;
    g_dirLen = strlen(g_dir);
    snprintf(g_shadow, sizeof g_shadow, "%s", shadow);
    const char* count = getenv("QUORVEL_POWERCUT_COUNT");
    snprintf(g_countFile, sizeof g_countFile, "%s", count ? count : "");
    const char* killAt = getenv("QUORVEL_POWERCUT_KILL_AT");
    g_killAt = killAt ? atol(killAt) : 0;
    g_active = 1;
}

static int under(const char* path, const char* dir, size_t dirLen)
{
    return strncmp(path, dir, dirLen) == 0 && (path[dirLen] == '/' || path[dirLen] == '\0');
}

static int copyFile(int from, const char* to)
{
    const int out = open(to, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0)
        return -1;
    char buffer[65536];
    off_t at = 0;
    for (;;) {
        const ssize_t got = pread(from, buffer, sizeof buffer, at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        ssize_t done = 0;
        while (done < got) {
            const ssize_t wrote = write(out, buffer + done, (size_t)(got - done));
            if (wrote <= 0) {
                close(out);
                return -1;
            }
            done += wrote;
        }
        at += got;
    }
    close(out);
    return 0;
}

/* The content the inode has now lasts. */
static void keepContent(int readable, ino_t ino, const char* shadow)
{
    char target[PATH_MAX + 64];
    char partial[PATH_MAX + 80];
    snprintf(target, sizeof target, "%s/data/%llu", shadow, (unsigned long long)ino);
    snprintf(partial, sizeof partial, "%s.part", target);
    if (copyFile(readable, partial) == 0)
        rename(partial, target);
}

static FILE* g_names;
static const char* g_walkRoot;
static size_t g_walkRootLen;
static const char* g_walkShadow;
static int g_walkKeep;

static int noteName(const char* path, const struct stat* st, int type, struct FTW* ftw)
{
    (void)ftw;
    const char* relative = path + g_walkRootLen;
    if (*relative == '/')
        ++relative;
    if (type == FTW_D || type == FTW_DP) {
        if (*relative)
            fprintf(g_names, "d 0 %s\n", relative);
    } else if (type == FTW_F && S_ISREG(st->st_mode)) {
        fprintf(g_names, "f %llu %s\n", (unsigned long long)st->st_ino, relative);
        if (g_walkKeep) {
            const int fd = open(path, O_RDONLY | O_CLOEXEC);
            if (fd >= 0) {
                keepContent(fd, st->st_ino, g_walkShadow);
                close(fd);
            }
        }
    }
    return 0;
}

/* The names under dir as they are now last (and with keep, every file's
 * content too). */
static void keepNames(const char* dir, const char* shadow, int keep)
{
    char target[PATH_MAX + 16];
    char partial[PATH_MAX + 16];
    snprintf(target, sizeof target, "%s/names", shadow);
    snprintf(partial, sizeof partial, "%s/names.part", shadow);
    g_names = fopen(partial, "we");
    if (!g_names)
        return;
    g_walkRoot = dir;
    g_walkRootLen = strlen(dir);
    g_walkShadow = shadow;
    g_walkKeep = keep;
    nftw(dir, noteName, 32, FTW_PHYS);
    fclose(g_names);
    g_names = NULL;
    rename(partial, target);
}

static int lockShadow(const char* shadow)
{
    char path[PATH_MAX + 16];
    snprintf(path, sizeof path, "%s/lock", shadow);
    const int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0)
        flock(fd, LOCK_EX);
    return fd;
}

static void unlockShadow(int fd)
{
    if (fd >= 0)
        close(fd);
}

/* Counts a sync under the folder; true when the process is to die now. */
static int countSync(void)
{
    long count = 0;
    if (g_countFile[0]) {
        const int fd = open(g_countFile, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) {
            char text[32] = {0};
            if (pread(fd, text, sizeof text - 1, 0) > 0)
                count = atol(text);
            ++count;
            /* One write of a fixed width: a kill never leaves half of it. */
            const int length = snprintf(text, sizeof text, "%019ld\n", count);
            if (pwrite(fd, text, (size_t)length, 0) != length)
                count = 0;
            close(fd);
        }
    } else {
        static long seen;
        count = ++seen;
    }
    return g_killAt > 0 && count >= g_killAt;
}

static int lasting(int fd, const char* name)
{
    pthread_once(&g_once, setup);
    const sync_fd_fn real = (sync_fd_fn)dlsym(RTLD_NEXT, name);
    if (!g_active)
        return real(fd);
    char link[64];
    char path[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, path, sizeof path - 1);
    if (length <= 0)
        return real(fd);
    path[length] = '\0';
    if (!under(path, g_dir, g_dirLen))
        return real(fd);
    pthread_mutex_lock(&g_lock);
    const int shadowLock = lockShadow(g_shadow);
    if (countSync()) {
        /* The power goes before this sync lasts. */
        raise(SIGKILL);
    }
    const int result = real(fd);
    if (result == 0) {
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            const int readable = open(link, O_RDONLY | O_CLOEXEC);
            if (readable >= 0) {
                keepContent(readable, st.st_ino, g_shadow);
                close(readable);
            }
        }
        keepNames(g_dir, g_shadow, 0);
    }
    unlockShadow(shadowLock);
    pthread_mutex_unlock(&g_lock);
    return result;
}

int fsync(int fd)
{
    return lasting(fd, "fsync");
}

int fdatasync(int fd)
{
    return lasting(fd, "fdatasync");
}

static void everything(void)
{
    pthread_once(&g_once, setup);
    if (!g_active)
        return;
    pthread_mutex_lock(&g_lock);
    const int shadowLock = lockShadow(g_shadow);
    keepNames(g_dir, g_shadow, 1);
    unlockShadow(shadowLock);
    pthread_mutex_unlock(&g_lock);
}

void sync(void)
{
    const sync_fn real = (sync_fn)dlsym(RTLD_NEXT, "sync");
    real();
    everything();
}

int syncfs(int fd)
{
    const sync_fd_fn real = (sync_fd_fn)dlsym(RTLD_NEXT, "syncfs");
    const int result = real(fd);
    everything();
    return result;
}

/* ---- for the test ---- */

static int prepareShadow(const char* shadow)
{
    char data[PATH_MAX + 8];
    snprintf(data, sizeof data, "%s/data", shadow);
    mkdir(shadow, 0700);
    mkdir(data, 0700);
    return access(data, W_OK);
}

/* Everything under dir lasts as it is now. 0 on success. */
int quorvel_powercut_mark(const char* dir, const char* shadow)
{
    if (prepareShadow(shadow) != 0)
        return -1;
    const int shadowLock = lockShadow(shadow);
    keepNames(dir, shadow, 1);
    unlockShadow(shadowLock);
    return 0;
}

static int removeEntry(const char* path, const struct stat* st, int type, struct FTW* ftw)
{
    (void)st;
    (void)type;
    if (ftw->level == 0)
        return 0;
    return remove(path) == 0 || errno == ENOENT ? 0 : -1;
}

/* The folder as the power cut leaves it: only what lasted. 0 on success. */
int quorvel_powercut_rollback(const char* dir, const char* shadow)
{
    char namesPath[PATH_MAX + 16];
    snprintf(namesPath, sizeof namesPath, "%s/names", shadow);
    FILE* names = fopen(namesPath, "re");
    if (!names)
        return -1;
    if (nftw(dir, removeEntry, 32, FTW_DEPTH | FTW_PHYS) != 0) {
        fclose(names);
        return -1;
    }
    char line[PATH_MAX + 64];
    int failed = 0;
    while (fgets(line, sizeof line, names)) {
        char kind;
        unsigned long long ino;
        int consumed = 0;
        if (sscanf(line, "%c %llu %n", &kind, &ino, &consumed) < 2 || consumed <= 0)
            continue;
        char* relative = line + consumed;
        relative[strcspn(relative, "\n")] = '\0';
        char path[PATH_MAX * 2 + 2];
        snprintf(path, sizeof path, "%s/%s", dir, relative);
        if (kind == 'd') {
            if (mkdir(path, 0700) != 0 && errno != EEXIST)
                failed = 1;
            continue;
        }
        char content[PATH_MAX + 64];
        snprintf(content, sizeof content, "%s/data/%llu", shadow, ino);
        const int from = open(content, O_RDONLY | O_CLOEXEC);
        if (from < 0) {
            /* Named but never synced: there, with nothing in it. */
            const int empty = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (empty < 0)
                failed = 1;
            else
                close(empty);
            continue;
        }
        if (copyFile(from, path) != 0)
            failed = 1;
        close(from);
    }
    fclose(names);
    return failed ? -1 : 0;
}
