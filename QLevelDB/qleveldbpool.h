#ifndef QLEVELDBPOOL_H
#define QLEVELDBPOOL_H

#include <vector>

class QLevelDB;

// The databases of the process that are open, and among them those that
// close when idle, the most recently used first, each with the thread that
// opened it: a process with a store for each of thousands of conversations
// holds the files of only a few.
class QLevelDBPool
{
public:
    // A database that opened; one that closes when idle is the most recent.
    static void opened(QLevelDB* database, bool closesWhenIdle);
    // A database that closed for good.
    static void closed(QLevelDB* database);
    // A database whose files closed while idle.
    static void rested(const QLevelDB* database);
    // A database that is used: it becomes the most recent.
    static void used(const QLevelDB* database);
    // The databases of the calling thread beyond the limit, least recently
    // used first, that are not writing a batch: they close while idle.
    static std::vector<QLevelDB*> beyondLimit();
    static std::vector<QLevelDB*> all();
    static void setLimit(int limit);
    static int limit();
};

#endif // QLEVELDBPOOL_H
