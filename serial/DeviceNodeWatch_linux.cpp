// The watch on a device node, with inotify. The kernel queues IN_OPEN and IN_CLOSE_* for every
// open file of the node as the open() or the last close() happens, so once this program's own
// open() has returned its event is in the queue: counts read after it match what was noted.
#include "DeviceNodeWatch.h"

#include <cerrno>
#include <mutex>
#include <optional>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace serial {

namespace {
constexpr std::uint32_t kOpens = IN_OPEN;
constexpr std::uint32_t kCloses = IN_CLOSE_WRITE | IN_CLOSE_NOWRITE;
// The node going: deleted, moved away, or the watch dropped by the kernel (IN_IGNORED, also
// when its file system is unmounted). IN_ATTRIB tells of its last link going, and also of a
// new owner or mode, which the look at the node after every read tells apart.
constexpr std::uint32_t kNodeChanges = IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr std::uint32_t kNodeGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;

bool sameNode(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_rdev == b.st_rdev && S_ISCHR(b.st_mode);
}
}  // namespace

struct DeviceNodeWatch::State {
    std::mutex mutex;
    int inotifyFd = -1;
    struct stat node {};  // as the watch began on it
    bool lost = false;
    // Events read so far, and this program's own share of them.
    std::int64_t opens = 0;
    std::int64_t closes = 0;
    std::int64_t ownOpens = 0;
    std::int64_t ownCloses = 0;
    std::uint64_t overflows = 0;
    // Where the watch stood as the last look that found nobody began.
    std::optional<LookMark> clean;

    // Takes every queued event; needs the lock.
    void readEvents(const std::string& path)
    {
        alignas(inotify_event) char buffer[4096];
        while (!lost) {
            const ssize_t length = ::read(inotifyFd, buffer, sizeof buffer);
            if (length < 0 && errno == EINTR)
                continue;
            if (length <= 0)
                break;  // EAGAIN: nothing more queued
            for (const char* at = buffer; at < buffer + length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                at += sizeof(inotify_event) + event->len;
                if (event->mask & IN_Q_OVERFLOW) {
                    ++overflows;
                    clean.reset();  // what was dropped may have been anybody's open
                }
                if (event->mask & kOpens)
                    ++opens;
                if (event->mask & kCloses)
                    ++closes;
                lost = lost || (event->mask & kNodeGone);
            }
        }
        // The path may lead elsewhere without any event on the watched node (a link in /dev
        // changed, the node removed while another link keeps it): looked at every time.
        struct stat now {};
        if (!lost && (::stat(path.c_str(), &now) != 0 || !sameNode(node, now)))
            lost = true;
    }

    LookMark mark() const { return {true, opens - ownOpens, closes - ownCloses, overflows}; }
};

DeviceNodeWatch::DeviceNodeWatch(std::string devicePath)
    : m_devicePath(std::move(devicePath)), m_state(std::make_unique<State>())
{
    State& state = *m_state;
    // The node first: a node that appears between the watch and the stat is no node the
    // watch began on, and the stat at every read finds it out.
    state.lost = ::stat(m_devicePath.c_str(), &state.node) != 0 || !S_ISCHR(state.node.st_mode);
    if (state.lost)
        return;
    state.inotifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    state.lost = state.inotifyFd < 0 ||
                 inotify_add_watch(state.inotifyFd, m_devicePath.c_str(), kOpens | kCloses | kNodeChanges) < 0;
}

DeviceNodeWatch::~DeviceNodeWatch()
{
    if (m_state->inotifyFd >= 0)
        ::close(m_state->inotifyFd);
}

bool DeviceNodeWatch::vouches()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    State& state = *m_state;
    state.readEvents(m_devicePath);
    if (state.lost || !state.clean)
        return false;
    const LookMark now = state.mark();
    return now.otherOpens == state.clean->otherOpens && now.otherCloses == state.clean->otherCloses &&
           now.overflows == state.clean->overflows;
}

bool DeviceNodeWatch::lost()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->readEvents(m_devicePath);
    return m_state->lost;
}

DeviceNodeWatch::LookMark DeviceNodeWatch::lookBegins()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    State& state = *m_state;
    state.readEvents(m_devicePath);
    if (state.lost)
        return {};
    return state.mark();
}

void DeviceNodeWatch::lookFoundNobody(const LookMark& mark)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    State& state = *m_state;
    state.readEvents(m_devicePath);
    // An overflow since the mark may have dropped an open made during the look.
    if (mark.valid && !state.lost && mark.overflows == state.overflows)
        state.clean = mark;
}

void DeviceNodeWatch::ownOpen()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    ++m_state->ownOpens;
}

void DeviceNodeWatch::ownClose()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    ++m_state->ownCloses;
}

}  // namespace serial
