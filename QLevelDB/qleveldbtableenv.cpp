#include "qleveldbtableenv.h"

#include <QtGlobal>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

namespace {

#if defined(Q_OS_UNIX)
class TableFile : public leveldb::RandomAccessFile
{
public:
    TableFile(std::string path, int fd, std::atomic<int>* budget)
        : path(std::move(path)), fd(fd), budget(budget)
    {
    }
    ~TableFile() override
    {
        if (fd >= 0) {
            ::close(fd);
            budget->fetch_add(1);
        }
    }

    leveldb::Status Read(uint64_t offset, size_t n, leveldb::Slice* result,
                         char* scratch) const override
    {
        int readFd = fd;
        if (readFd < 0) {
            readFd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (readFd < 0)
                return leveldb::Status::IOError(path, std::strerror(errno));
        }
        size_t done = 0;
        leveldb::Status status;
        while (done < n) {
            const ssize_t got = ::pread(readFd, scratch + done, n - done, off_t(offset + done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                status = leveldb::Status::IOError(path, std::strerror(errno));
                break;
            }
            if (got == 0)
                break;
            done += size_t(got);
        }
        if (readFd != fd)
            ::close(readFd);
        *result = leveldb::Slice(scratch, status.ok() ? done : 0);
        return status;
    }

private:
    const std::string path;
    const int fd;
    std::atomic<int>* const budget;
};
#endif

// A log that is synced as it closes, when anything was appended since its
// last sync.
class SyncedLog : public leveldb::WritableFile
{
public:
    explicit SyncedLog(leveldb::WritableFile* file) : file(file) {}
    ~SyncedLog() override
    {
        if (unsynced)
            file->Sync();
    }

    leveldb::Status Append(const leveldb::Slice& data) override
    {
        unsynced = true;
        return file->Append(data);
    }
    leveldb::Status Close() override
    {
        if (unsynced) {
            const leveldb::Status synced = file->Sync();
            if (!synced.ok())
                return synced;
            unsynced = false;
        }
        return file->Close();
    }
    leveldb::Status Flush() override { return file->Flush(); }
    leveldb::Status Sync() override
    {
        const leveldb::Status synced = file->Sync();
        if (synced.ok())
            unsynced = false;
        return synced;
    }

private:
    std::unique_ptr<leveldb::WritableFile> file;
    bool unsynced = false;
};

bool endsWith(const std::string& name, const char* suffix)
{
    const size_t length = std::strlen(suffix);
    return name.size() >= length && name.compare(name.size() - length, length, suffix) == 0;
}

} // namespace

QLevelDBTableEnv::QLevelDBTableEnv() : leveldb::EnvWrapper(leveldb::Env::Default())
{
#if defined(Q_OS_UNIX)
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        budget = int(limit.rlim_cur / 5);
    else
        budget = 1 << 20;
#endif
}

leveldb::Env* QLevelDBTableEnv::instance()
{
#if defined(Q_OS_UNIX)
    static QLevelDBTableEnv* const env = new QLevelDBTableEnv;
    return env;
#else
    // Elsewhere LevelDB's own environment reads the tables.
    return leveldb::Env::Default();
#endif
}

leveldb::Status QLevelDBTableEnv::NewRandomAccessFile(const std::string& name,
                                                      leveldb::RandomAccessFile** result)
{
#if defined(Q_OS_UNIX)
    *result = nullptr;
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return leveldb::Status::IOError(name, std::strerror(errno));
    if (budget.fetch_sub(1) <= 0) {
        budget.fetch_add(1);
        ::close(fd);
        fd = -1;
    }
    *result = new TableFile(name, fd, &budget);
    return leveldb::Status::OK();
#else
    return target()->NewRandomAccessFile(name, result);
#endif
}

leveldb::Status QLevelDBTableEnv::NewWritableFile(const std::string& name,
                                                  leveldb::WritableFile** result)
{
    const leveldb::Status made = target()->NewWritableFile(name, result);
    if (made.ok() && endsWith(name, ".log"))
        *result = new SyncedLog(*result);
    return made;
}

void QLevelDBTableEnv::raiseDescriptorLimit()
{
#if defined(Q_OS_UNIX)
    static std::once_flag once;
    std::call_once(once, [] {
        struct rlimit limit;
        if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
            return;
        const rlim_t wanted = limit.rlim_max == RLIM_INFINITY ? rlim_t(65536) : limit.rlim_max;
        if (limit.rlim_cur < wanted) {
            limit.rlim_cur = wanted;
            setrlimit(RLIMIT_NOFILE, &limit);
        }
    });
#endif
}
