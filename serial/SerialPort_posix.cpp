// The serial-port component on POSIX termios (Linux).
//
// Failures carry a SerialFault; the messages of open failures show the Windows codes the
// component has always shown there (2 missing or gone, 5 busy, 87 an invalid setting),
// everything else its errno.
//
// Line events come from a watcher thread that blocks on the port itself: epoll wakes it on
// every arrival of input (edge-triggered, so bytes left unread do not wake it again) and on
// an eventfd for a write or the stop. Two things wake no wait on a tty: the output queue
// running empty (poll tells of room, not of an empty queue) and the CTS and DSR lines
// (the kernel wakes only TIOCMIWAIT for those, which a signal alone can end, and umockdev's
// emulated lines reach no descriptor at all). So the watcher also looks: at the output
// queue every few milliseconds while written bytes are on their way, and at the lines at a
// slower pace, for as long as the port is open.
#include "SerialPort.h"
#include "DeviceHolders.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace serial {

namespace {

// How often the watcher looks at the output queue while written bytes are on their way,
// and at the CTS and DSR lines (the window's state rules follow those).
constexpr int kDrainLookMs = 5;
constexpr int kLineLookMs = 20;

// The codes an open failure's message shows, as the Windows component shows them.
constexpr int kCodeNotFound = 2;
constexpr int kCodeAccessDenied = 5;
constexpr int kCodeInvalidParameter = 87;

const char* const kLineSettingsFailure = "Error applying the termios line settings";

struct Failure {
    SerialFault cause;
    int code;  // for the message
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
        return {SerialFault::NotFound, kCodeNotFound};
    case EBUSY:
    case EPERM:
    case EWOULDBLOCK:
        return {SerialFault::InUse, kCodeAccessDenied};
    case EACCES:
        return {SerialFault::PermissionDenied, err};
    default:
        return {SerialFault::IoError, err};
    }
}

// A value the driver calls invalid (the rate) is refused; any other failure means the
// device takes no line settings at all (no tty, or it fails).
Failure settingFailure(int err)
{
    if (err == EINVAL)
        return {SerialFault::RateRefused, kCodeInvalidParameter};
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
// with what has arrived. Returns 0 or the errno of the failed step.
int applyLine(int fd, int baudRate)
{
    speed_t speed;
    if (!speedFor(baudRate, speed))
        return EINVAL;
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
        return EINVAL;
    return 0;
}

}  // namespace

struct SerialPort::Impl {
    int fd = -1;
    int wakeFd = -1;  // eventfd that wakes the watcher: a write to follow, or the stop
    std::thread watcher;
    std::atomic<bool> stopping{false};
    std::atomic<std::uint64_t> bytesRead{0};  // all bytes read() has taken so far
    std::atomic<std::uint64_t> bytesWritten{0};  // all bytes write() has handed the driver
    int linesAtOpen = 0;                      // modem lines as open() found them
    bool linesKnownAtOpen = false;
    // Lives exactly as long as this open port; events hold a weak copy.
    std::shared_ptr<const void> session = std::make_shared<int>(0);
    std::shared_ptr<DeviceNodeWatch> nodeWatch;  // told of the close

    // For a write whose output the watcher is to follow, or for the stop.
    void wakeWatcher() const
    {
        const std::uint64_t one = 1;
        ssize_t ignored = ::write(wakeFd, &one, sizeof one);
        (void)ignored;
    }

    ~Impl()
    {
        if (watcher.joinable()) {
            stopping = true;
            wakeWatcher();
            watcher.join();
        }
        if (wakeFd >= 0)
            ::close(wakeFd);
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

// The watcher's look at the port after a wake or a time-out.
class LineWatch {
public:
    LineWatch(SerialPort::Impl& port, const SerialPort::EventSink& post)
        : m_port(port), m_post(post), m_lastLines(port.linesAtOpen), m_haveLines(port.linesKnownAtOpen)
    {
    }

    // Bytes taken by read() are added back, so that new bytes count as new even when the
    // queue holds as many as it did at the last look.
    void lookAtInput()
    {
        const std::uint64_t taken = m_port.bytesRead.load();
        int queued = 0;
        if (ioctl(m_port.fd, FIONREAD, &queued) != 0)
            return;
        const std::uint64_t total = taken + static_cast<std::uint64_t>(queued);
        if (queued > 0 && total > m_reportedTotal)
            m_post(SerialPort::LineEvent::BytesReceived, queued);
        if (total > m_reportedTotal || queued == 0)
            m_reportedTotal = total;
    }

    // Compared with the lines as open() saw them, so a change between open() and the
    // first look is still reported.
    void lookAtLines()
    {
        int lines = 0;
        if (ioctl(m_port.fd, TIOCMGET, &lines) != 0) {
            m_haveLines = false;
            return;
        }
        if (m_haveLines) {
            const int changed = lines ^ m_lastLines;
            if (changed & TIOCM_CTS)
                m_post(SerialPort::LineEvent::CtsChanged, 0);
            if (changed & TIOCM_DSR)
                m_post(SerialPort::LineEvent::DsrChanged, 0);
        }
        m_lastLines = lines;
        m_haveLines = true;
    }

    // Whether written bytes are still on their way. A write after the count was taken is
    // followed at the next look.
    bool lookAtOutput()
    {
        const std::uint64_t written = m_port.bytesWritten.load();
        if (written == m_drainedUpTo)
            return false;
        int outgoing = 0;
        if (ioctl(m_port.fd, TIOCOUTQ, &outgoing) != 0 || outgoing != 0)
            return true;
        m_drainedUpTo = written;
        m_post(SerialPort::LineEvent::OutputEmpty, 0);
        return false;
    }

private:
    SerialPort::Impl& m_port;
    const SerialPort::EventSink& m_post;
    std::uint64_t m_reportedTotal = 0;  // bytes received up to the last BytesReceived
    std::uint64_t m_drainedUpTo = 0;    // bytes written up to the last OutputEmpty
    int m_lastLines;
    bool m_haveLines;
};

// Body of the watcher thread: turns changes of the queues and of the modem lines into
// events. Ends when `stopping` is set and the wake eventfd is written.
void watchLine(SerialPort::Impl& port, const SerialPort::EventSink& post)
{
    using Clock = std::chrono::steady_clock;
    LineWatch watch(port, post);
    // Without epoll on the port (refused, or no epoll at all) the line looks find the bytes.
    const int waits = epoll_create1(EPOLL_CLOEXEC);
    epoll_event wake{EPOLLIN, {}};
    wake.data.fd = port.wakeFd;
    epoll_event input{EPOLLIN | EPOLLET, {}};
    input.data.fd = port.fd;
    const bool arrivalsWake = waits >= 0 && epoll_ctl(waits, EPOLL_CTL_ADD, port.wakeFd, &wake) == 0 &&
                              epoll_ctl(waits, EPOLL_CTL_ADD, port.fd, &input) == 0;
    auto nextLineLook = Clock::now();
    bool arrived = true;  // the first look takes what came since open() emptied the queue

    while (!port.stopping) {
        const auto now = Clock::now();
        if (arrived || !arrivalsWake)
            watch.lookAtInput();
        if (now >= nextLineLook) {
            watch.lookAtLines();
            nextLineLook = now + std::chrono::milliseconds(kLineLookMs);
        }
        const bool draining = watch.lookAtOutput();

        const auto untilLines = std::chrono::ceil<std::chrono::milliseconds>(nextLineLook - Clock::now()).count();
        const int timeoutMs = std::max(0, draining ? std::min<int>(kDrainLookMs, int(untilLines)) : int(untilLines));
        arrived = false;
        epoll_event woken[2];
        int ready = 0;
        if (arrivalsWake) {
            ready = epoll_wait(waits, woken, 2, timeoutMs);
            if (ready < 0 && errno != EINTR)
                std::this_thread::sleep_for(std::chrono::milliseconds(kLineLookMs));  // no wait to be had
        } else {
            pollfd wakeOnly{port.wakeFd, POLLIN, 0};
            if (poll(&wakeOnly, 1, timeoutMs) > 0) {
                woken[0].data.fd = port.wakeFd;
                ready = 1;
            }
        }
        for (int i = 0; i < ready; ++i) {
            if (woken[i].data.fd == port.fd) {
                arrived = true;
            } else {
                std::uint64_t count = 0;
                ssize_t ignored = ::read(port.wakeFd, &count, sizeof count);  // a write, or the stop
                (void)ignored;
            }
        }
    }
    if (waits >= 0)
        ::close(waits);
}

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

// The port is in use: the failure names the programs that hold it, where this user may see them.
SerialError heldElsewhereFailure(const std::string& path)
{
    SerialError failure(SerialFault::InUse,
                        serialErrorMessage("Error accessing specified device", kCodeAccessDenied), kCodeAccessDenied);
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

void SerialPort::continueHolderLook(std::chrono::steady_clock::time_point until)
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
    return heldElsewhereFailure(m_lookedForPath);
}

void SerialPort::open()
{
    requireClosed();
    if (!isPlainDevicePath(m_deviceName))
        raise("Error accessing specified device", {SerialFault::NotFound, kCodeNotFound});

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
            throw heldElsewhereFailure(m_deviceName);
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
            throw heldElsewhereFailure(m_deviceName);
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
        failOpen("Invalid device handle, access denied", {SerialFault::NotADevice, -1});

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
    // be read as the start of the first reply: every open starts with an empty input queue,
    // before the watcher's first look at it.
    tcflush(fd, TCIFLUSH);

    impl->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (impl->wakeFd < 0)
        raise("Error accessing specified device", {SerialFault::NoResources, errno});
    impl->linesKnownAtOpen = ioctl(fd, TIOCMGET, &impl->linesAtOpen) == 0;
    Impl& port = *impl;
    impl->watcher = startWatcher(impl->session, [&port](const auto& sink) { watchLine(port, sink); });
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

void SerialPort::applyLineSettings()
{
    if (const int err = applyLine(m_impl->fd, m_baudRate))
        raise(kLineSettingsFailure, settingFailure(err));
}

int SerialPort::write(const char* buffer, int count)
{
    requireOpen();
    if (count <= 0)
        return 0;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(writeTimeoutMs);
    int written = 0;
    while (written < count) {
        const ssize_t n = ::write(m_impl->fd, buffer + written, count - written);
        if (n > 0) {
            written += static_cast<int>(n);
            m_impl->bytesWritten += static_cast<std::uint64_t>(n);
            m_impl->wakeWatcher();  // it follows the output queue until it is empty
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
    for (;;) {
        const ssize_t n = ::read(m_impl->fd, buffer, count);
        if (n >= 0) {
            m_impl->bytesRead += static_cast<std::uint64_t>(n);
            return static_cast<int>(n);
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN)
            return 0;
        raise("Read error", {SerialFault::IoError, errno});
    }
}

int SerialPort::inputQueueCount() const
{
    int count = 0;
    if (!isOpen() || ioctl(m_impl->fd, FIONREAD, &count) != 0)
        return -1;
    return count;
}

int SerialPort::outputQueueCount() const
{
    int count = 0;
    if (!isOpen() || ioctl(m_impl->fd, TIOCOUTQ, &count) != 0)
        return -1;
    return count;
}

bool SerialPort::isDsrOn() const
{
    if (!isOpen())
        return false;
    int lines = 0;
    if (ioctl(m_impl->fd, TIOCMGET, &lines) != 0)
        raise("Error reading the DSR line", {SerialFault::IoError, errno});
    return (lines & TIOCM_DSR) != 0;
}

bool SerialPort::isCtsOn() const
{
    if (!isOpen())
        return false;
    int lines = 0;
    if (ioctl(m_impl->fd, TIOCMGET, &lines) != 0)
        raise("Error reading the CTS line", {SerialFault::IoError, errno});
    return (lines & TIOCM_CTS) != 0;
}

void SerialPort::setDtr(bool on)
{
    requireOpen();
    const int dtr = TIOCM_DTR;
    if (ioctl(m_impl->fd, on ? TIOCMBIS : TIOCMBIC, &dtr) != 0)
        raise("Error setting the DTR line", {SerialFault::IoError, errno});
}

}  // namespace serial
