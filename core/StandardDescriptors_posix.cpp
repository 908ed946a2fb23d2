#include "StandardDescriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace core {

namespace {

constexpr int kStandardCount = 3;

bool isClosed(int descriptor)
{
    return ::fcntl(descriptor, F_GETFD) == -1 && errno == EBADF;
}

// Holds every free standard number with a pipe's end (a pipe takes the lowest free
// numbers); the ends above them are closed again.
bool holdFreeNumbers()
{
    for (int round = 0; round < kStandardCount; ++round) {
        bool anyFree = false;
        for (int descriptor = 0; descriptor < kStandardCount; ++descriptor)
            anyFree = anyFree || isClosed(descriptor);
        if (!anyFree)
            return true;
        int ends[2];
        if (::pipe(ends) != 0)
            return false;
        for (const int end : ends)
            if (end >= kStandardCount)
                ::close(end);
    }
    return false;
}

}  // namespace

void openClosedStandardDescriptors()
{
    bool closed[kStandardCount];
    bool anyClosed = false;
    for (int descriptor = 0; descriptor < kStandardCount; ++descriptor)
        anyClosed = (closed[descriptor] = isClosed(descriptor)) || anyClosed;
    if (!anyClosed)
        return;
    // The numbers are held before the null device is opened, so that nothing its open
    // brings along (a preloaded library that watches device opens adds a socket of its
    // own, as umockdev's does) can take one of them; then the null device replaces them.
    const int null = holdFreeNumbers() ? ::open("/dev/null", O_RDWR) : -1;
    if (null < 0)
        ::_exit(127);
    for (int descriptor = 0; descriptor < kStandardCount; ++descriptor)
        if (closed[descriptor] && ::dup2(null, descriptor) != descriptor)
            ::_exit(127);
    ::close(null);
}

}  // namespace core
