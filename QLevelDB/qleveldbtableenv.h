#ifndef QLEVELDBTABLEENV_H
#define QLEVELDBTABLEENV_H

#include <leveldb/env.h>

#include <atomic>

// LevelDB's environment with logs synced as they close, and table files read with pread into the
// shared block cache instead of being mapped: mapped tables stay resident after compaction has read
// them, so a process that wrote a long history would hold every table it ever compacted. A table
// keeps its descriptor while the process-wide budget (a fifth of the descriptor limit, as LevelDB's
// own) allows, and is otherwise opened for each read.
class QLevelDBTableEnv : public leveldb::EnvWrapper
{
public:
    // The environment every database of the process is opened with.
    static leveldb::Env* instance();
    // Each open database holds a lock file, its write-ahead log and its
    // manifest open. With one store per conversation a process can hold many
    // hundreds of databases, so the soft descriptor limit is raised to the
    // hard one once.
    static void raiseDescriptorLimit();

    leveldb::Status NewRandomAccessFile(const std::string& name,
                                        leveldb::RandomAccessFile** result) override;
    // A write-ahead log is synced when it closes: LevelDB closes a full log
    // without syncing it and starts the next, and a synced write to the
    // next covers only that one, so the records of the full log would wait
    // for its table to be written before they last.
    leveldb::Status NewWritableFile(const std::string& name,
                                    leveldb::WritableFile** result) override;

private:
    QLevelDBTableEnv();
    std::atomic<int> budget{0};
};

#endif // QLEVELDBTABLEENV_H
