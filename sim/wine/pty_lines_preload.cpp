// Preloaded into every process of a Wine run against a PtyPort (LD_PRELOAD):
//
// - Modem lines: TIOCMGET, TIOCMBIS, TIOCMBIC and TIOCMSET on a descriptor of the
//   simulated cable's pty (TARVO_SIM_PTY) read and change the word that the port shares
//   (TARVO_SIM_LINES_FILE, see PtyLinesWire.h), so that the Windows serial calls see the
//   cable's DSR and CTS and set its DTR and RTS. TIOCMIWAIT fails with EINVAL: lines are
//   polled.
// - Guard: no process of the run may open a serial port of the machine (ttyS, ttyUSB,
//   ttyACM...). Wine maps the machine's ports to COM names of its own; an open that
//   would end on one of them is refused with EACCES, before the device is reached, and
//   reported on standard error.
//
// Every other call passes through unchanged.
#include "../PtyLinesWire.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

template <class Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// ---- modem lines of the simulated pty ----

bool isSimulatedPty(int fd)
{
    static const dev_t simulated = [] {
        const char* path = std::getenv(sim::wire::kPtyPathVariable);
        struct stat info{};
        return path && ::stat(path, &info) == 0 ? info.st_rdev : dev_t(0);
    }();
    struct stat info{};
    return simulated != 0 && ::fstat(fd, &info) == 0 && S_ISCHR(info.st_mode) &&
           info.st_rdev == simulated;
}

// The port's shared word, mapped at the first request; nullptr when it cannot be had.
std::uint32_t* sharedWord()
{
    static std::uint32_t* const word = []() -> std::uint32_t* {
        const char* file = std::getenv(sim::wire::kLinesFileVariable);
        const int fd = file ? ::open(file, O_RDWR | O_CLOEXEC) : -1;
        if (fd < 0)
            return nullptr;
        void* mapped = ::mmap(nullptr, sizeof(std::uint32_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        ::close(fd);
        return mapped == MAP_FAILED ? nullptr : static_cast<std::uint32_t*>(mapped);
    }();
    return word;
}

// Applies one request to the shared word; returns the errno of the request.
int applyToLines(unsigned long request, int bits, int& word)
{
    std::uint32_t* shared = sharedWord();
    if (!shared)
        return EIO;
    std::atomic_ref<std::uint32_t> lines(*shared);
    const std::uint32_t programBits = static_cast<std::uint32_t>(bits) & (TIOCM_DTR | TIOCM_RTS);
    std::uint32_t now = lines.load();
    for (;;) {
        if (now & sim::wire::kHungUp)
            return EIO;
        std::uint32_t next = now;
        if (request == TIOCMBIS)
            next |= programBits;
        else if (request == TIOCMBIC)
            next &= ~programBits;
        else if (request == TIOCMSET)
            next = (now & ~std::uint32_t(TIOCM_DTR | TIOCM_RTS)) | programBits;
        if (next == now || lines.compare_exchange_weak(now, next)) {
            word = static_cast<int>(next);
            return 0;
        }
    }
}

int lineRequest(unsigned long request, void* argument)
{
    int* value = static_cast<int*>(argument);
    if (request == TIOCMIWAIT) {
        errno = EINVAL;
        return -1;
    }
    if (!value) {
        errno = EFAULT;
        return -1;
    }
    int word = 0;
    const int error = applyToLines(request, request == TIOCMGET ? 0 : *value, word);
    if (error) {
        errno = error;
        return -1;
    }
    if (request == TIOCMGET)
        *value = word;
    return 0;
}

bool isLineRequest(unsigned long request)
{
    return request == TIOCMGET || request == TIOCMBIS || request == TIOCMBIC ||
           request == TIOCMSET || request == TIOCMIWAIT;
}

// ---- guard against the machine's serial ports ----

// Looked at before the open (following links, as the open would), so that the device
// itself is never opened.
bool isHostSerialPort(int directory, const char* path)
{
    struct stat info{};
    if (!path || ::fstatat(directory, path, &info, 0) != 0 || !S_ISCHR(info.st_mode))
        return false;
    const unsigned major = ::major(info.st_rdev);
    const unsigned minor = ::minor(info.st_rdev);
    // 4: ttyS from minor 64 (below are the consoles); 188: ttyUSB; 166: ttyACM;
    // 204: low-density serial ports (ttyAMA...).
    return (major == 4 && minor >= 64) || major == 188 || major == 166 || major == 204;
}

bool refused(int directory, const char* path)
{
    if (!isHostSerialPort(directory, path))
        return false;
    std::fprintf(stderr, "tarvo Wine rig: refused to open %s, a serial port of this machine\n", path);
    errno = EACCES;
    return true;
}

mode_t modeArgument(int flags, va_list arguments)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(arguments, mode_t) : 0;
}

// Every open, whatever its flavour, is an openat (the same call on a 64-bit system).
int guardedOpen(int directory, const char* path, int flags, mode_t mode)
{
    static const auto real = next<int (*)(int, const char*, int, ...)>("openat");
    return refused(directory, path) ? -1 : real(directory, path, flags, mode);
}

}  // namespace

extern "C" {

int ioctl(int fd, unsigned long request, ...) noexcept
{
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    if (isLineRequest(request) && isSimulatedPty(fd))
        return lineRequest(request, argument);
    static const auto real = next<int (*)(int, unsigned long, void*)>("ioctl");
    return real(fd, request, argument);
}

int open(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return guardedOpen(AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return guardedOpen(AT_FDCWD, path, flags, mode);
}

int openat(int directory, const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return guardedOpen(directory, path, flags, mode);
}

int openat64(int directory, const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return guardedOpen(directory, path, flags, mode);
}

}  // extern "C"
