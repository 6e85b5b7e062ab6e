#include "qleveldbpool.h"

#include "qleveldb.h"

#include <algorithm>
#include <list>
#include <mutex>
#include <set>
#include <thread>

namespace {

struct Pool
{
    struct Entry
    {
        QLevelDB* database;
        std::thread::id thread;
    };
    std::mutex mutex;
    std::set<QLevelDB*> open;
    std::list<Entry> recent;
    int limit = QLevelDB::kDefaultIdleOpenLimit;

    std::list<Entry>::iterator find(const QLevelDB* database)
    {
        return std::find_if(recent.begin(), recent.end(),
                            [database](const Entry& e) { return e.database == database; });
    }
};

Pool& pool()
{
    static Pool databases;
    return databases;
}

} // namespace

void QLevelDBPool::opened(QLevelDB* database, bool closesWhenIdle)
{
    Pool& p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    p.open.insert(database);
    if (closesWhenIdle && p.find(database) == p.recent.end())
        p.recent.push_front({database, std::this_thread::get_id()});
}

void QLevelDBPool::closed(QLevelDB* database)
{
    rested(database);
    Pool& p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    p.open.erase(database);
}

void QLevelDBPool::rested(const QLevelDB* database)
{
    Pool& p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    const auto it = p.find(database);
    if (it != p.recent.end())
        p.recent.erase(it);
}

void QLevelDBPool::used(const QLevelDB* database)
{
    Pool& p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    if (!p.recent.empty() && p.recent.front().database == database)
        return;
    const auto it = p.find(database);
    if (it != p.recent.end())
        p.recent.splice(p.recent.begin(), p.recent, it);
}

std::vector<QLevelDB*> QLevelDBPool::beyondLimit()
{
    std::vector<QLevelDB*> idle;
    Pool& p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    const std::thread::id thread = std::this_thread::get_id();
    int open = 0;
    for (const Pool::Entry& entry : p.recent) {
        if (entry.thread != thread)
            continue;
        if (++open > p.limit && !entry.database->batching())
            idle.push_back(entry.database);
    }
    return idle;
}

std::vector<QLevelDB*> QLevelDBPool::all()
{
    Pool& p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    return std::vector<QLevelDB*>(p.open.begin(), p.open.end());
}

void QLevelDBPool::setLimit(int limit)
{
    Pool& p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    p.limit = std::max(1, limit);
}

int QLevelDBPool::limit()
{
    Pool& p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    return p.limit;
}
