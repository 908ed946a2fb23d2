#include "PtyPort.h"

#include "ModemLines.h"
#include "PtyHangUp.h"
#include "PtyLinesWire.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace sim {

namespace {

constexpr std::uint32_t kProgramLines = TIOCM_DTR | TIOCM_RTS;
constexpr std::uint32_t kCableLines = TIOCM_DSR | TIOCM_CTS;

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

std::uint32_t* mapWord(const std::string& file)
{
    // O_TRUNC followed by ftruncate leaves four zero bytes even over an older file, so the word
    // starts with all lines low and not hung up.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::ftruncate(fd, sizeof(std::uint32_t)) != 0)
        fail("cannot make " + file);
    void* mapped = ::mmap(nullptr, sizeof(std::uint32_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (mapped == MAP_FAILED)
        fail("cannot map " + file);
    return static_cast<std::uint32_t*>(mapped);
}

}  // namespace

PtyPort::PtyPort(const std::string& stateDir)
    : m_linesFile(stateDir + "/modem-lines"), m_lines(std::make_shared<ModemLines>())
{
    m_masterFd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[64];
    if (m_masterFd < 0 || ::grantpt(m_masterFd) != 0 || ::unlockpt(m_masterFd) != 0 ||
        ::ptsname_r(m_masterFd, name, sizeof name) != 0)
        fail("no pty");
    m_path = name;
    makeRaw(m_path);
    m_word = mapWord(m_linesFile);
    m_thread = std::thread([this] { keepInStep(); });
}

PtyPort::~PtyPort()
{
    // The thread reads and writes m_word, so it must have ended before the word is unmapped.
    m_stop = true;
    m_thread.join();
    ::munmap(m_word, sizeof(std::uint32_t));
    ::unlink(m_linesFile.c_str());
    if (m_heldSlave >= 0)
        ::close(m_heldSlave);
    ::close(m_masterFd);
}

std::vector<std::pair<std::string, std::string>> PtyPort::environment() const
{
    return {{wire::kLinesFileVariable, m_linesFile}, {wire::kPtyPathVariable, m_path}};
}

void PtyPort::unplug()
{
    m_lines->setHungUp(true);
    // Hang the program's end up: the slave stays held here so that nothing can open
    // the pty again, and the cable's end becomes /dev/null.
    m_heldSlave = ::open(m_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // dup3 puts /dev/null under the same descriptor number in one step, so a number handed out by
    // masterFd() stays valid while the pty's master closes.
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) {
        ::dup3(null, m_masterFd, O_CLOEXEC);
        ::close(null);
    }
}

void PtyPort::keepInStep()
{
    std::atomic_ref<std::uint32_t> word(*m_word);
    std::uint32_t handedOn = 0;  // DTR and RTS as the cable last learnt them
    bool wasOpen = false;
    while (!m_stop) {
        // Nothing reports an open of a plain pty: without this the cable's thread would
        // read the first command only at its next look at a closed port, up to 10 ms
        // after it was written, and the pause after that command would look shorter.
        const bool open = programHasPtyOpen(m_masterFd);
        if (open && !wasOpen)
            m_lines->noticedOpen();
        wasOpen = open;
        const std::uint32_t programLines = word.load() & kProgramLines;
        if (programLines != handedOn) {
            m_lines->change(TIOCMSET, static_cast<int>(programLines));
            handedOn = programLines;
        }
        int lines = 0;
        const std::uint32_t cableBits =
            m_lines->get(lines) == 0 ? static_cast<std::uint32_t>(lines) & kCableLines : wire::kHungUp;
        std::uint32_t expected = word.load();
        while (!word.compare_exchange_weak(expected, (expected & kProgramLines) | cableBits)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace sim
