// The serial-port component on POSIX termios (Linux).
//
// Failures carry a SerialFault and the errno of the failed call (-1 where the component
// found the fault itself), with the system's words for it.
//
// Waiting without a thread: a wait for input blocks in poll() on the port. Bytes that have
// arrived are taken from the driver into the port's own queue before each poll, so that
// the poll sleeps until the next byte comes rather than waking at once for bytes still
// unread. Nothing wakes a wait when the output queue runs empty (poll tells of room, not of
// an empty queue) and tcdrain() has no deadline, so a drain looks at the queue (TIOCOUTQ)
// between short sleeps. The CTS and DSR lines are read when asked.
#include "SerialPort.h"
#include "DeviceHolders.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace serial {

namespace {

using Clock = SerialPort::Clock;

// How long a drain sleeps between its looks at the output queue: at 300 baud a byte takes
// 33 ms to go out.
constexpr std::chrono::milliseconds kDrainLook{2};

// A fault the component finds itself carries no system code.
constexpr int kOwnFinding = -1;

const char* const kLineSettingsFailure = "Error applying the termios line settings";

struct Failure {
    SerialFault cause;
    int code;  // errno, or kOwnFinding
};

[[noreturn]] void raise(const char* text, Failure failure)
{
    raiseSerialError(failure.cause, text, failure.code);
}

// Forbidden (EACCES) is not busy: the user can be told the fix.
Failure openFailure(int err)
{
    switch (err) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case EIO:  // the device went away while it was being opened
        return {SerialFault::NotFound, err};
    case EBUSY:
    case EPERM:
    case EWOULDBLOCK:
        return {SerialFault::InUse, err};
    case EACCES:
        return {SerialFault::PermissionDenied, err};
    default:
        return {SerialFault::IoError, err};
    }
}

// A value the driver calls invalid (the rate), or one the component knows no speed for or
// found not taken, is refused; any other failure means the device takes no line settings
// at all (no tty, or it fails).
Failure settingFailure(int err)
{
    if (err == EINVAL || err == kOwnFinding)
        return {SerialFault::RateRefused, err};
    return {SerialFault::SettingsRefused, err};
}

// Only "/dev/<kernel name>" reaches open(): no other directory, no "..", no empty name.
bool isPlainDevicePath(const std::string& path)
{
    const std::string prefix = "/dev/";
    if (path.compare(0, prefix.size(), prefix) != 0)
        return false;
    const std::string name = path.substr(prefix.size());
    if (name.empty() || name == "." || name == "..")
        return false;
    for (char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
        if (!plain)
            return false;
    }
    return true;
}

bool speedFor(int rate, speed_t& speed)
{
    static const struct {
        int rate;
        speed_t speed;
    } table[] = {
        {50, B50},           {75, B75},           {110, B110},         {134, B134},
        {150, B150},         {200, B200},         {300, B300},         {600, B600},
        {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
        {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
        {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
        {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
        {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
        {3500000, B3500000}, {4000000, B4000000},
    };
    for (const auto& entry : table) {
        if (entry.rate == rate) {
            speed = entry.speed;
            return true;
        }
    }
    return false;
}

// The cable's line: raw 8N1 at the rate, no handshake, and a read that returns at once
// with what has arrived. Returns 0, the errno of the failed step, or kOwnFinding for a rate
// without a speed or one the driver did not keep.
int applyLine(int fd, int baudRate)
{
    speed_t speed;
    if (!speedFor(baudRate, speed))
        return kOwnFinding;
    termios tio{};
    if (tcgetattr(fd, &tio) != 0)
        return errno;
    cfmakeraw(&tio);
    tio.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | ISTRIP | PARMRK);
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS | HUPCL);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (cfsetispeed(&tio, speed) != 0 || cfsetospeed(&tio, speed) != 0)
        return errno;
    if (tcsetattr(fd, TCSANOW, &tio) != 0)
        return errno;
    // tcsetattr succeeds when any part was taken: check that the rate and frame stuck.
    termios now{};
    if (tcgetattr(fd, &now) != 0)
        return errno;
    if (cfgetospeed(&now) != speed || (now.c_cflag & (CSIZE | PARENB | CSTOPB)) != CS8)
        return kOwnFinding;
    return 0;
}

// Milliseconds until `deadline` for poll(), rounded up so that a wait never ends early;
// 0 once it has passed.
int msUntil(Clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return int(std::clamp<long long>(left, 0, 24 * 60 * 60 * 1000));
}

}  // namespace

std::string systemErrorText(int errorCode)
{
    char words[256] = {};
    // The GNU strerror_r returns its text, which may not be the buffer.
    return strerror_r(errorCode, words, sizeof words);
}

struct SerialPort::Impl {
    int fd = -1;
    // Bytes taken from the driver by a wait and not yet read: the head of the input queue.
    std::string received;
    std::shared_ptr<DeviceNodeWatch> nodeWatch;  // told of the close

    // Moves what the driver holds into `received` (a queue's worth at most, so that a device
    // that never stops sending cannot hold the caller); how many bytes it moved, or -1 when
    // the device has failed (its other end gone): nothing more will come.
    int takeArrived()
    {
        constexpr int kMostAtOnce = 4096;
        char chunk[256];
        int moved = 0;
        while (moved < kMostAtOnce) {
            // With VMIN and VTIME 0 a read of an empty queue returns 0 (or EAGAIN).
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n > 0) {
                received.append(chunk, std::size_t(n));
                moved += int(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            return n == 0 || errno == EAGAIN ? moved : -1;
        }
        return moved;
    }

    ~Impl()
    {
        if (fd >= 0) {
            // close() waits for unsent output to drain (up to the port's closing_wait,
            // 30 s by default), forever on an adapter that takes nothing: drop it.
            tcflush(fd, TCOFLUSH);
            // A pseudo-terminal keeps its exclusive mark while its other end is open.
            ioctl(fd, TIOCNXCL);
            flock(fd, LOCK_UN);
            ::close(fd);
            if (nodeWatch)
                nodeWatch->ownClose();
        }
    }
};

void SerialPort::ImplDeleter::operator()(Impl* impl) const
{
    delete impl;
}

std::string SerialPort::devicePathFor(const std::string& portName)
{
    return "/dev/" + portName;
}

namespace {

// The device node to look for other holders of; false when there is none to look for
// (the open that follows tells what is wrong).
bool deviceNode(const std::string& path, struct stat& node)
{
    return stat(path.c_str(), &node) == 0 && S_ISCHR(node.st_mode);
}

// Exclusive use (flock, TIOCEXCL) keeps out later opens only: a program that has the port
// open already (a terminal program, a modem manager's probe) would share every command and
// reply. Looked for before the device is opened, so that such a program's port is not
// touched at all (opening alone raises its DTR and RTS). `runLook` runs it, where given; with
// no look to make (no `node`) it gets one that is over at once.
bool heldElsewhere(const struct stat* node, const std::function<void(const SerialPort::HolderLookStep&)>& runLook)
{
    std::optional<HolderPass> pass;
    if (node)
        pass.emplace(*node, -1);
    if (runLook)
        runLook([&pass](std::chrono::steady_clock::time_point until) { return !pass || pass->step(until); });
    if (!pass)
        return false;
    pass->step(HolderPass::Clock::time_point::max());  // what the runner left
    return pass->held();
}

// The port is in use: the failure names the programs that hold it, where this user may see
// them. `code` is the errno of the open that found it busy, or kOwnFinding for the look.
SerialError heldElsewhereFailure(const std::string& path, int code)
{
    SerialError failure(SerialFault::InUse, serialErrorMessage("Error accessing specified device", code), code,
                        code > 0 ? systemErrorText(code) : std::string());
    struct stat node {};
    const std::vector<DeviceHolder> holders =
        stat(path.c_str(), &node) == 0 ? deviceHolders(node) : std::vector<DeviceHolder>{};
    failure.holders = holdersSentence(holders);
    return failure;
}

}  // namespace

void SerialPort::HolderPassDeleter::operator()(HolderPass* pass) const
{
    delete pass;
}

bool SerialPort::holderLookPending() const
{
    return m_holderPass && !m_holderPass->over();
}

void SerialPort::continueHolderLook(Clock::time_point until)
{
    if (m_holderPass)
        m_holderPass->step(until);
}

std::optional<SerialError> SerialPort::finishHolderLook()
{
    if (!m_holderPass)
        return std::nullopt;
    m_holderPass->step(HolderPass::Clock::time_point::max());
    const bool held = m_holderPass->held();
    m_holderPass.reset();
    const std::shared_ptr<DeviceNodeWatch> watch = std::move(m_lookWatch);
    if (!held) {
        if (watch)
            watch->lookFoundNobody(m_lookMark);
        return std::nullopt;
    }
    return heldElsewhereFailure(m_lookedForPath, kOwnFinding);
}

void SerialPort::open()
{
    requireClosed();
    if (!isPlainDevicePath(m_deviceName))
        raise("Error accessing specified device", {SerialFault::NotFound, kOwnFinding});

    m_holderPass.reset();
    m_lookWatch.reset();
    const std::shared_ptr<DeviceNodeWatch> watch =
        nodeWatch && nodeWatch->devicePath() == m_deviceName ? nodeWatch : nullptr;
    bool vouched = watch && watch->vouches();
    DeviceNodeWatch::LookMark mark = watch && !vouched ? watch->lookBegins() : DeviceNodeWatch::LookMark{};
    struct stat node {};
    const bool lookBeside = !vouched && holderLook == HolderLook::BesideTheOpen && deviceNode(m_deviceName, node);
    while (holderLook == HolderLook::BeforeOpen) {
        const bool lookFor = !vouched && deviceNode(m_deviceName, node);
        if (heldElsewhere(lookFor ? &node : nullptr, runHolderLook))
            throw heldElsewhereFailure(m_deviceName, kOwnFinding);
        if (lookFor && watch)
            watch->lookFoundNobody(mark);
        // The look took its time: the vouch is asked again right before the open, and a
        // program that opened the node since is looked for after all.
        if (!vouched || watch->vouches())
            break;
        vouched = false;
        mark = watch->lookBegins();
    }

    // Linux raises DTR and RTS inside open() itself; from here to TIOCMBIC below the cable
    // sees them raised, so nothing slow goes in between.
    // Without a look before the open, the programs that keep it busy are named as that look
    // names them.
    auto raiseOpenFailure = [this, nameHolders = lookBeside || vouched](Failure failure) {
        if (nameHolders && failure.cause == SerialFault::InUse)
            throw heldElsewhereFailure(m_deviceName, failure.code);
        raise("Error accessing specified device", failure);
    };
    const int fd = ::open(m_deviceName.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        raiseOpenFailure(openFailure(errno));
    if (watch)
        watch->ownOpen();

    // Until the port is ours, a failure leaves the device as it was found.
    bool markedExclusive = false;
    auto failOpen = [fd, &watch, &markedExclusive, &raiseOpenFailure](const char* text, Failure failure) {
        if (markedExclusive)
            ioctl(fd, TIOCNXCL);  // the mark would outlive this descriptor while others hold the port
        ::close(fd);
        if (watch)
            watch->ownClose();
        if (failure.cause == SerialFault::InUse)
            raiseOpenFailure(failure);
        raise(text, failure);
    };

    struct stat st {};
    if (fstat(fd, &st) != 0)
        failOpen("Error accessing specified device", openFailure(errno));
    if (!S_ISCHR(st.st_mode))
        failOpen("Invalid device handle, access denied", {SerialFault::NotADevice, kOwnFinding});

    // Shared with nobody: flock keeps out every program that locks too (root included),
    // TIOCEXCL keeps out other unprivileged opens. Lock first so that a busy port's
    // owner is left as it was.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        failOpen("Error accessing specified device", openFailure(errno));
    if (ioctl(fd, TIOCEXCL) == 0)
        markedExclusive = true;
    else if (errno != ENOTTY)
        failOpen("Error accessing specified device", openFailure(errno));
    // The cable wants DTR and RTS held off. A tty without modem lines (a pseudo-terminal)
    // answers ENOTTY: it has nothing to clear.
    const int outputLines = TIOCM_DTR | TIOCM_RTS;
    if (ioctl(fd, TIOCMBIC, &outputLines) != 0 && errno != ENOTTY)
        failOpen("Error accessing specified device", openFailure(errno));

    // From here the Impl lets the device go on any failure.
    std::unique_ptr<Impl, ImplDeleter> impl(new Impl);
    impl->fd = fd;
    impl->nodeWatch = watch;
    // A device that refuses its settings is no port to send on: the open fails.
    if (const int err = applyLine(fd, m_baudRate))
        raise(kLineSettingsFailure, settingFailure(err));
    // Bytes left over from before this open (an earlier reply longer than expected) would
    // be read as the start of the first reply: every open starts with an empty input queue.
    tcflush(fd, TCIFLUSH);
    m_impl = std::move(impl);
    if (lookBeside) {
        // The port's own descriptor is no other holder; its node was taken before the open,
        // as the look before an open takes it.
        m_holderPass.reset(new HolderPass(node, fd));
        m_lookedForPath = m_deviceName;
        m_lookWatch = watch;
        m_lookMark = mark;
    }
}

int SerialPort::write(const char* buffer, int count)
{
    requireOpen();
    if (count <= 0)
        return 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(writeTimeoutMs);
    int written = 0;
    while (written < count) {
        const ssize_t n = ::write(m_impl->fd, buffer + written, count - written);
        if (n > 0) {
            written += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            raise("Write error", {SerialFault::IoError, errno});
        // The driver takes no more for now: wait for room until the time is spent.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return -1;
        pollfd pfd{m_impl->fd, POLLOUT, 0};
        if (poll(&pfd, 1, static_cast<int>(left.count())) == 0)
            return -1;
    }
    return written;
}

int SerialPort::read(char* buffer, int count)
{
    requireOpen();
    if (count <= 0)
        return 0;
    // What a wait has taken from the driver comes first.
    std::string& received = m_impl->received;
    const int taken = std::min<int>(count, int(received.size()));
    std::memcpy(buffer, received.data(), std::size_t(taken));
    received.erase(0, std::size_t(taken));
    if (taken == count)
        return taken;
    for (;;) {
        const ssize_t n = ::read(m_impl->fd, buffer + taken, std::size_t(count - taken));
        if (n >= 0)
            return taken + static_cast<int>(n);
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || taken > 0)
            return taken;  // a failure shows at the next read
        raise("Read error", {SerialFault::IoError, errno});
    }
}

int SerialPort::waitForInput(int count, Clock::time_point deadline)
{
    if (!isOpen())
        return -1;
    Impl& port = *m_impl;
    bool pollSaidInput = false;
    for (;;) {
        const int moved = port.takeArrived();
        const int queued = int(port.received.size());
        if (moved < 0 || queued >= count)
            return moved < 0 && queued < count ? -1 : queued;
        // Input told of and none to take is a hung-up tty: another poll would not sleep.
        if (pollSaidInput && moved == 0)
            return -1;
        if (Clock::now() >= deadline)
            return queued;
        pollfd pfd{port.fd, POLLIN, 0};
        const int ready = poll(&pfd, 1, msUntil(deadline));
        if (ready < 0 && errno != EINTR)
            return -1;
        if (ready > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL))) {
            // The device is gone; what it sent before that still counts.
            port.takeArrived();
            const int last = int(port.received.size());
            return last >= count ? last : -1;
        }
        pollSaidInput = ready > 0;
    }
}

bool SerialPort::drainOutput(Clock::time_point deadline)
{
    for (;;) {
        const int queued = outputQueueCount();
        if (queued <= 0)
            return queued == 0;
        const auto now = Clock::now();
        if (now >= deadline)
            return false;
        std::this_thread::sleep_for(std::min<Clock::duration>(kDrainLook, deadline - now));
    }
}

int SerialPort::inputQueueCount() const
{
    int count = 0;
    if (!isOpen() || ioctl(m_impl->fd, FIONREAD, &count) != 0)
        return -1;
    return int(m_impl->received.size()) + count;
}

int SerialPort::outputQueueCount() const
{
    int count = 0;
    if (!isOpen() || ioctl(m_impl->fd, TIOCOUTQ, &count) != 0)
        return -1;
    return count;
}

namespace {
// Whether the modem line `bit` is on; raises `failureText` with the errno when it cannot be read.
bool modemLineOn(int fd, int bit, const char* failureText)
{
    int lines = 0;
    if (ioctl(fd, TIOCMGET, &lines) != 0)
        raise(failureText, {SerialFault::IoError, errno});
    return (lines & bit) != 0;
}
}  // namespace

bool SerialPort::isDsrOn() const
{
    return isOpen() && modemLineOn(m_impl->fd, TIOCM_DSR, "Error reading the DSR line");
}

bool SerialPort::isCtsOn() const
{
    return isOpen() && modemLineOn(m_impl->fd, TIOCM_CTS, "Error reading the CTS line");
}

void SerialPort::setDtr(bool on)
{
    requireOpen();
    const int dtr = TIOCM_DTR;
    if (ioctl(m_impl->fd, on ? TIOCMBIS : TIOCMBIC, &dtr) != 0)
        raise("Error setting the DTR line", {SerialFault::IoError, errno});
}

}  // namespace serial
