#include "PtyPort.h"

#include "ModemLines.h"
#include "PtyLinesWire.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace sim {

namespace {

[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error("PtyPort: " + what + ": " + std::strerror(errno));
}

// A pty starts in canonical mode with echo; a serial line passes bytes as they are.
void makeRaw(const std::string& slavePath)
{
    const int slave = ::open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0)
        fail("cannot open " + slavePath);
    termios settings{};
    ::tcgetattr(slave, &settings);
    ::cfmakeraw(&settings);
    ::tcsetattr(slave, TCSANOW, &settings);
    ::close(slave);
}

wire::LineAnswer answer(ModemLines& lines, const wire::LineRequest& request)
{
    wire::LineAnswer reply{0, 0};
    if (request.request != TIOCMGET)
        reply.error = lines.change(request.request, request.bits);
    if (reply.error == 0) {
        int word = 0;
        reply.error = lines.get(word);
        reply.word = word;
    }
    return reply;
}

// One request per connection; a client that says nothing within a second is dropped.
void serveOne(int connection, ModemLines& lines)
{
    wire::LineRequest request{};
    pollfd waiter{connection, POLLIN, 0};
    if (::poll(&waiter, 1, 1000) <= 0 ||
        ::recv(connection, &request, sizeof request, MSG_WAITALL) != sizeof request)
        return;
    const wire::LineAnswer reply = answer(lines, request);
    [[maybe_unused]] const auto sent = ::send(connection, &reply, sizeof reply, MSG_NOSIGNAL);
}

}  // namespace

PtyPort::PtyPort(const std::string& socketDir)
    : m_socketPath(socketDir + "/lines"), m_lines(std::make_shared<ModemLines>())
{
    m_masterFd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[64];
    if (m_masterFd < 0 || ::grantpt(m_masterFd) != 0 || ::unlockpt(m_masterFd) != 0 ||
        ::ptsname_r(m_masterFd, name, sizeof name) != 0)
        fail("no pty");
    m_path = name;
    makeRaw(m_path);

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (m_socketPath.size() >= sizeof address.sun_path)
        throw std::runtime_error("PtyPort: socket path too long: " + m_socketPath);
    std::strcpy(address.sun_path, m_socketPath.c_str());
    ::unlink(m_socketPath.c_str());
    m_listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0 || ::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listenFd, 16) != 0)
        fail("cannot listen on " + m_socketPath);
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeFd < 0)
        fail("eventfd");
    m_thread = std::thread([this] { serveLines(); });
}

PtyPort::~PtyPort()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(m_wakeFd, &one, sizeof one);
    m_thread.join();
    ::close(m_wakeFd);
    ::close(m_listenFd);
    ::unlink(m_socketPath.c_str());
    if (m_heldSlave >= 0)
        ::close(m_heldSlave);
    ::close(m_masterFd);
}

std::vector<std::pair<std::string, std::string>> PtyPort::environment() const
{
    return {{wire::kLineSocketVariable, m_socketPath}, {wire::kPtyPathVariable, m_path}};
}

void PtyPort::unplug()
{
    m_lines->setHungUp(true);
    // Hang the program's end up: the slave stays held here so that nothing can open
    // the pty again, and the cable's end becomes /dev/null.
    m_heldSlave = ::open(m_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) {
        ::dup3(null, m_masterFd, O_CLOEXEC);
        ::close(null);
    }
}

void PtyPort::serveLines()
{
    for (;;) {
        pollfd waiters[2] = {{m_listenFd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        if (::poll(waiters, 2, -1) < 0 && errno != EINTR)
            return;
        if (waiters[1].revents)
            return;
        if (!(waiters[0].revents & POLLIN))
            continue;
        const int connection = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        serveOne(connection, *m_lines);
        ::close(connection);
    }
}

}  // namespace sim
