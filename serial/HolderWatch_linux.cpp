// Device nodes followed with inotify between passes over /proc (see HolderWatch.h).
//
// The events only ever mark a node as changed; they are never counted. inotify merges an
// event with the one queued before it when both are alike, so two opens in a row may come
// as one, and this process's own open cannot be told from another's. A node counts as free
// only while no event has come since a pass that began after the watch was in place and
// found no holder: whatever is open then was open during the whole pass, and the pass would
// have seen it.
#include "HolderWatch.h"
#include "DeviceHolders.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

// Held for each pass over /proc, and by fork() until the child is made: under a preload that
// wraps the file calls (umockdev's, in the tests), a child forked during a pass would find
// the wrapper's lock taken by a thread it does not have.
std::mutex g_passes;

void holdPasses()
{
    g_passes.lock();
}

void releasePasses()
{
    g_passes.unlock();
}

constexpr std::uint32_t kFollowedEvents =
    IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE | IN_DELETE_SELF | IN_MOVE_SELF;

struct FollowedNode {
    std::string path;
    struct stat node {};
    std::uint64_t lastChange = 0;  // stamp of the last event seen on the node
    bool free = false;             // no event since a pass that found no holder
    bool passWanted = false;       // a close came: look again on the watch's thread
};

class NodeWatch {
public:
    // The process's one watch; null when inotify is not to be had.
    // Never destroyed: its thread may be in a pass until the process ends.
    static NodeWatch* instance()
    {
        static NodeWatch* const watch = [] {
            const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            if (fd < 0)
                return static_cast<NodeWatch*>(nullptr);
            pthread_atfork(holdPasses, releasePasses, releasePasses);
            return new NodeWatch(fd);
        }();
        return watch;
    }

    // 1 held, 0 free, -1 when the node cannot be followed.
    int held(const std::string& path, const struct stat& node)
    {
        // A child forked from this process has the watch's state but not its thread.
        if (getpid() != m_owner)
            return -1;
        std::unique_lock<std::mutex> lock(m_mutex);
        takeEventsLocked();
        const int watch = inotify_add_watch(m_inotify, path.c_str(), kFollowedEvents);
        if (watch < 0)
            return -1;
        // The watch must be on the node that was looked at, not on one that took its place.
        struct stat now {};
        if (stat(path.c_str(), &now) != 0 || now.st_dev != node.st_dev || now.st_ino != node.st_ino)
            return -1;
        // The path names another node than before (an adapter plugged in again): the old
        // node's watch goes.
        for (auto it = m_nodes.begin(); it != m_nodes.end();) {
            if (it->first != watch && it->second.path == path) {
                inotify_rm_watch(m_inotify, it->first);
                it = m_nodes.erase(it);
            } else {
                ++it;
            }
        }
        const auto [entry, added] = m_nodes.try_emplace(watch);
        FollowedNode& followed = entry->second;
        if (added)
            followed.lastChange = ++m_stamps;
        followed.path = path;
        followed.node = node;
        startFollowingLocked();
        if (m_passing) {
            // The thread's pass after a close is under way: its answer serves this look too.
            m_idle.wait(lock, [this] { return !m_passing; });
            takeEventsLocked();
        }
        const auto current = m_nodes.find(watch);
        if (current == m_nodes.end())
            return -1;
        if (current->second.free)
            return 0;
        return passAndRecord(watch, lock) ? 1 : 0;
    }

    // Until no pass of the thread's is under way or wanted, or `limit` has passed.
    void waitUntilIdle(std::chrono::milliseconds limit)
    {
        if (getpid() != m_owner)
            return;
        std::unique_lock<std::mutex> lock(m_mutex);
        takeEventsLocked();
        m_idle.wait_for(lock, limit, [this] {
            return !m_following || (!m_passing && std::none_of(m_nodes.begin(), m_nodes.end(), [](const auto& entry) {
                return entry.second.passWanted;
            }));
        });
    }

private:
    explicit NodeWatch(int inotifyFd) : m_inotify(inotifyFd), m_owner(getpid()) {}

    void startFollowingLocked()
    {
        if (m_following)
            return;
        try {
            std::thread([this] { follow(); }).detach();
            m_following = true;
        } catch (const std::system_error&) {
            // No thread: each look after a close makes its own pass.
        }
    }

    void markChanged(FollowedNode& followed, bool wantPass)
    {
        followed.lastChange = ++m_stamps;
        followed.free = false;
        followed.passWanted = followed.passWanted || wantPass;
    }

    // Reads every event queued so far. Only the thread's own reads ask for passes, since
    // only the thread looks for such wishes after reading: a close read by a look leaves
    // the next look its own pass.
    void takeEventsLocked(bool onThread = false)
    {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t length = read(m_inotify, buffer, sizeof buffer);
            if (length < 0 && errno == EINTR)
                continue;
            if (length <= 0)
                return;  // EAGAIN: nothing more
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                if (event->mask & IN_Q_OVERFLOW) {
                    for (auto& entry : m_nodes)
                        markChanged(entry.second, onThread);
                    continue;
                }
                const auto it = m_nodes.find(event->wd);
                if (it == m_nodes.end())
                    continue;
                if (event->mask & IN_IGNORED)
                    m_nodes.erase(it);  // the node went away, or its watch was removed
                else
                    markChanged(it->second, onThread && (event->mask & IN_OPEN) == 0);
            }
        }
    }

    // One pass over /proc for the node of `watch`, made without the lock; the node counts as
    // free afterwards only if the pass found no holder and no event came meanwhile.
    bool passAndRecord(int watch, std::unique_lock<std::mutex>& lock, bool onThread = false)
    {
        const FollowedNode& before = m_nodes.at(watch);
        const struct stat node = before.node;
        const std::uint64_t stamp = before.lastChange;
        lock.unlock();
        bool held = true;
        {
            const std::lock_guard<std::mutex> passing(g_passes);
            held = deviceHeldOpen(node);
        }
        lock.lock();
        takeEventsLocked(onThread);
        const auto after = m_nodes.find(watch);
        if (!held && after != m_nodes.end() && after->second.lastChange == stamp)
            after->second.free = true;
        return held;
    }

    // The watch's thread: after each close of a followed node, a pass finds out whether the
    // node is free again, so that the next look needs none.
    void follow()
    {
        for (;;) {
            pollfd events{m_inotify, POLLIN, 0};
            if (poll(&events, 1, -1) < 0 && errno != EINTR)
                return;
            std::unique_lock<std::mutex> lock(m_mutex);
            takeEventsLocked(true);
            for (;;) {
                const auto wanted = std::find_if(m_nodes.begin(), m_nodes.end(),
                                                 [](const auto& entry) { return entry.second.passWanted; });
                if (wanted == m_nodes.end())
                    break;
                wanted->second.passWanted = false;
                m_passing = true;
                passAndRecord(wanted->first, lock, true);
                m_passing = false;
            }
            m_idle.notify_all();
        }
    }

    std::mutex m_mutex;
    const int m_inotify;
    const pid_t m_owner;
    std::uint64_t m_stamps = 0;
    std::map<int, FollowedNode> m_nodes;  // by watch descriptor
    bool m_following = false;             // the thread runs
    bool m_passing = false;               // the thread is in a pass
    std::condition_variable m_idle;
};

// Made when the program starts rather than at its first open, so that the process holds the
// same descriptors before its first operation as after it.
[[maybe_unused]] NodeWatch* const g_watchMadeAtStart = NodeWatch::instance();

}  // namespace

void waitUntilHolderWatchIdle()
{
    if (NodeWatch* watch = NodeWatch::instance())
        watch->waitUntilIdle(std::chrono::seconds(10));
}

bool deviceHeldOpenAt(const std::string& path, const struct stat& node)
{
    if (NodeWatch* watch = NodeWatch::instance()) {
        const int held = watch->held(path, node);
        if (held >= 0)
            return held == 1;
    }
    return deviceHeldOpen(node);
}
