/*
 * Helpers that look at a system from outside through plain POSIX calls: some inspect symlinks,
 * text files and path existence, the others open a device node and move bytes over it. A
 * descriptor from openPort is non-blocking, so readFor and writeAll use poll to wait for
 * readiness. The caller owns that descriptor, as nothing here closes it.
 */
#include "HostSide.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <fstream>
#include <sstream>

namespace hostside {

std::string readLink(const std::string& path)
{
    char buffer[PATH_MAX];
    // readlink adds no terminator, so the returned length alone bounds the string.
    const ssize_t length = ::readlink(path.c_str(), buffer, sizeof buffer - 1);
    return length < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(length));
}

std::string linkBaseName(const std::string& path)
{
    const std::string target = readLink(path);
    const auto slash = target.rfind('/');
    // A target of "../../bus/usb" yields "usb"; an unreadable link yields an empty string.
    return slash == std::string::npos ? target : target.substr(slash + 1);
}

std::string readText(const std::string& path)
{
    std::ifstream file(path);
    if (!file)
        return "<missing>";
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

bool exists(const std::string& path)
{
    struct stat info {};
    // lstat does not follow links, so a dangling symlink still counts as existing.
    return ::lstat(path.c_str(), &info) == 0;
}

int openPort(const std::string& devNode)
{
    // O_NOCTTY keeps a tty from becoming the controlling terminal of the process.
    return ::open(devNode.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

bool isCharDevice(int fd)
{
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISCHR(info.st_mode);
}

std::string readFor(int fd, std::size_t count, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    // One deadline covers the whole call, so bytes trickling in do not extend it.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string received;
    while (received.size() < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            break;
        pollfd waiter{fd, POLLIN, 0};
        if (::poll(&waiter, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buffer[64];
        // The cap leaves surplus bytes for the next call: with count 100 and 64 received, at most
        // 36 are requested.
        const ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, count - received.size()));
        if (got > 0)
            received.append(buffer, static_cast<std::size_t>(got));
        else if (got == 0 || (errno != EAGAIN && errno != EINTR))
            break;  // hung up or failed
    }
    return received;
}

bool writeAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno == EAGAIN || errno == EINTR) {
                pollfd waiter{fd, POLLOUT, 0};
                ::poll(&waiter, 1, 100);
                continue;
            }
            return false;
        }
        // A write may be partial, so the next pass resumes after the bytes already accepted.
        done += static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace hostside
