#include "ProcessCrowd.h"

#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

namespace {

// The child's whole life, in plain system calls: the parent may run under a preload whose
// wrappers hold locks that a forked child would find taken.
[[noreturn]] void holdAndSleep(int descriptors, int ready)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // no crowd outlives a benchmark that crashed
    // Only the descriptors asked for: none of the parent's.
    syscall(SYS_close_range, 0u, static_cast<unsigned>(ready - 1), 0u);
    syscall(SYS_close_range, static_cast<unsigned>(ready + 1), ~0u, 0u);
    for (int i = 0; i < descriptors; ++i)
        syscall(SYS_openat, AT_FDCWD, "/dev/null", O_RDONLY);
    const char one = 1;
    syscall(SYS_write, ready, &one, 1);
    syscall(SYS_close, ready);
    for (;;)
        syscall(SYS_pause);
}

}  // namespace

ProcessCrowd::ProcessCrowd(int processes, int descriptorsEach)
{
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0)
        throw std::runtime_error("no pipe for the crowd");
    for (int i = 0; i < processes; ++i) {
        const pid_t child = fork();
        if (child == 0)
            holdAndSleep(descriptorsEach, ready[1]);
        if (child < 0) {
            close(ready[0]);
            close(ready[1]);
            end();
            throw std::runtime_error("the crowd could not be made (fork)");
        }
        m_children.push_back(child);
    }
    close(ready[1]);
    char one = 0;
    std::size_t readyCount = 0;
    while (readyCount < m_children.size() && read(ready[0], &one, 1) == 1)
        ++readyCount;
    close(ready[0]);
    if (readyCount < m_children.size()) {
        end();
        throw std::runtime_error("the crowd did not get ready");
    }
}

ProcessCrowd::~ProcessCrowd()
{
    end();
}

void ProcessCrowd::end()
{
    for (const pid_t child : m_children)
        kill(child, SIGKILL);
    for (const pid_t child : m_children)
        waitpid(child, nullptr, 0);
    m_children.clear();
}

}  // namespace bench
