#include "CableOnPort.h"

#include "ModemLines.h"
#include "PtyHangUp.h"
#include "PtyPort.h"
#include "UsbTestbed.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace sim {

namespace {

// How often an idle runner looks again at a port that nobody has open.
constexpr std::chrono::milliseconds kIdlePoll{10};

}  // namespace

CableOnPort::CableOnPort(UsbTestbed& testbed, std::string ttyName, CableTiming timing)
    : CableOnPort(testbed, std::move(ttyName), std::make_shared<SimulatedCable>(), timing)
{
}

CableOnPort::CableOnPort(UsbTestbed& testbed, std::string ttyName,
                         std::shared_ptr<SimulatedCable> cable, CableTiming timing)
    : CableOnPort(ttyName, testbed.modemLines(ttyName), testbed.masterFd(ttyName),
                  [&testbed, ttyName] { testbed.removePort(ttyName); }, std::move(cable), timing)
{
}

CableOnPort::CableOnPort(PtyPort& port, std::shared_ptr<SimulatedCable> cable, CableTiming timing)
    : CableOnPort(port.path(), port.modemLines(), port.masterFd(), [&port] { port.unplug(); },
                  std::move(cable), timing)
{
}

CableOnPort::CableOnPort(std::string ttyName, std::shared_ptr<ModemLines> lines, int masterFd,
                         std::function<void()> removePort, std::shared_ptr<SimulatedCable> cable,
                         CableTiming timing)
    : m_ttyName(std::move(ttyName)), m_removePort(std::move(removePort)), m_cable(std::move(cable)),
      m_timing(timing), m_lines(std::move(lines)), m_masterFd(masterFd)
{
    if (!m_lines || m_masterFd < 0)
        throw std::invalid_argument("CableOnPort: no port " + m_ttyName + " in the testbed");
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeFd < 0)
        throw std::runtime_error("CableOnPort: eventfd failed");
    m_lines->setCable(m_cable);
    // The program's first command after an open is read (and its time taken) as soon as
    // it is written, not after the runner's next look at a closed port.
    m_lines->setOpenListener([wakeFd = m_wakeFd] {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wakeFd, &one, sizeof one);
    });
    m_thread = std::thread([this] { run(); });
}

CableOnPort::~CableOnPort()
{
    m_stop = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(m_wakeFd, &one, sizeof one);
    m_thread.join();
    m_lines->setOpenListener(nullptr);
    m_lines->setCable(nullptr);
    ::close(m_wakeFd);
}

void CableOnPort::drainWakeUps()
{
    std::uint64_t count = 0;
    [[maybe_unused]] const auto drained = ::read(m_wakeFd, &count, sizeof count);
}

void CableOnPort::waitForWake(std::chrono::milliseconds timeout)
{
    pollfd waiter{m_wakeFd, POLLIN, 0};
    if (::poll(&waiter, 1, static_cast<int>(timeout.count())) > 0)
        drainWakeUps();
}

bool CableOnPort::pause(std::chrono::milliseconds duration)
{
    // Other wake-ups (an open of the port) must not shorten a byte on the line.
    const auto deadline = std::chrono::steady_clock::now() + duration;
    while (!m_stop) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return true;
        waitForWake(left);
    }
    return false;
}

bool CableOnPort::slaveOpen() const
{
    return programHasPtyOpen(m_masterFd);
}

void CableOnPort::run()
{
    char buffer[256];
    while (!m_stop) {
        if (m_unplugged) {
            waitForWake(std::chrono::milliseconds(-1));
            continue;
        }
        pollfd waiters[2] = {{m_masterFd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        if (::poll(waiters, 2, -1) < 0 && errno != EINTR)
            break;
        if (m_stop)
            break;
        if (waiters[1].revents & POLLIN)
            drainWakeUps();  // an open while the runner was busy: it is looking already
        if (!(waiters[0].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        const ssize_t got = ::read(m_masterFd, buffer, sizeof buffer);
        if (got <= 0) {
            // EIO: nobody has the port open (or it was just unplugged);
            // not an error, the program may open it again.
            waitForWake(kIdlePoll);
            continue;
        }
        if (m_timing.realTime && !pause(m_timing.byteTime * got))
            break;
        const std::vector<Reply> replies = m_cable->receive(std::string_view(buffer, static_cast<std::size_t>(got)));
        {
            std::lock_guard lock(m_progressMutex);
        }
        m_progress.notify_all();
        for (const Reply& reply : replies) {
            if (m_stop || m_unplugged)
                break;
            answer(reply);
        }
    }
}

void CableOnPort::answer(const Reply& reply)
{
    if (reply.delay.count() > 0 && !pause(reply.delay))
        return;
    if (reply.dsrOn)
        m_cable->setDsrOverride(*reply.dsrOn);
    const std::size_t length = reply.unplugAfter ? *reply.unplugAfter : reply.bytes.size();
    // Bytes sent while the port is closed are lost, as on a real line; a
    // pty would keep them for the next program that opens it.
    if (length > 0 && slaveOpen()) {
        if (m_timing.realTime) {
            for (std::size_t i = 0; i < length; ++i) {
                if (!pause(m_timing.byteTime) || !putOnLine(&reply.bytes[i], 1))
                    return;
            }
        } else if (!putOnLine(reply.bytes.data(), length)) {
            return;
        }
    }
    {
        std::lock_guard lock(m_listenerMutex);
        if (m_answerListener)
            m_answerListener(reply, std::chrono::steady_clock::now());
    }
    if (reply.unplugAfter)
        unplug();
}

bool CableOnPort::putOnLine(const char* bytes, std::size_t length)
{
    // Non-blocking for this write only: the runner is the one reader of this end, and the
    // testbed keeps its own use of it.
    const int flags = ::fcntl(m_masterFd, F_GETFL);
    ::fcntl(m_masterFd, F_SETFL, flags | O_NONBLOCK);
    bool stopped = false;
    while (length > 0) {
        const ssize_t written = ::write(m_masterFd, bytes, length);
        if (written > 0) {
            bytes += written;
            length -= static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno != EAGAIN && errno != EINTR)
            break;  // the port went away
        // The line is full: wait for room, a stop, or the program's close (the rest is
        // then lost, as on a real line).
        pollfd waiters[2] = {{m_masterFd, POLLOUT, 0}, {m_wakeFd, POLLIN, 0}};
        ::poll(waiters, 2, 50);
        if (waiters[1].revents & POLLIN)
            drainWakeUps();
        if ((stopped = m_stop) || !slaveOpen())
            break;
    }
    ::fcntl(m_masterFd, F_SETFL, flags);
    return !stopped;
}

void CableOnPort::setAnswerListener(AnswerListener listener)
{
    std::lock_guard lock(m_listenerMutex);
    m_answerListener = std::move(listener);
}

void CableOnPort::unplug()
{
    if (m_unplugged.exchange(true))
        return;
    m_removePort();
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(m_wakeFd, &one, sizeof one);
}

std::vector<ReceivedCommand> CableOnPort::received() const
{
    return m_cable->received();
}

std::vector<std::string> CableOnPort::commands() const
{
    return m_cable->commands();
}

bool CableOnPort::waitForCommands(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_progressMutex);
    return m_progress.wait_for(lock, timeout, [&] { return m_cable->received().size() >= count; });
}

bool CableOnPort::dtr() const
{
    return m_lines->dtr();
}

bool CableOnPort::rts() const
{
    return m_lines->rts();
}

void CableOnPort::setDsr(std::optional<bool> on)
{
    m_cable->setDsrOverride(on);
}

void CableOnPort::setCts(bool on)
{
    m_cable->setCts(on);
}

}  // namespace sim
