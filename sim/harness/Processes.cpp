#include "Processes.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace harness {

namespace {

constexpr std::chrono::milliseconds kPollStep{20};

std::vector<char*> pointers(const std::vector<std::string>& strings)
{
    std::vector<char*> result;
    for (const std::string& text : strings)
        result.push_back(const_cast<char*>(text.c_str()));
    result.push_back(nullptr);
    return result;
}

// Runs in the forked child: only async-signal-safe calls until exec.
[[noreturn]] void becomeChild(const char* path, char* const* argv, char* const* envp, pid_t parent,
                              int outputFd)
{
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent)  // the harness ended before the line above
        ::_exit(127);
    // As from a terminal: a shell's background job (this harness, often) ignores SIGINT and
    // SIGQUIT, and the tool would inherit that.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    for (const int signal : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP})
        ::sigaction(signal, &standard, nullptr);
    const int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0)
        ::dup2(null, STDIN_FILENO);
    if (outputFd >= 0)
        ::dup2(outputFd, STDOUT_FILENO);
    ::execve(path, argv, envp);
    ::_exit(127);
}

}  // namespace

std::vector<std::string> environmentWith(const std::vector<std::string>& changes)
{
    std::vector<std::string> result;
    for (char** entry = environ; *entry; ++entry)
        result.emplace_back(*entry);
    for (const std::string& change : changes) {
        const std::string name = change.substr(0, change.find('=') + 1);
        std::erase_if(result, [&](const std::string& entry) { return entry.starts_with(name); });
        result.push_back(change);
    }
    return result;
}

std::string findExecutable(const std::string& program)
{
    if (program.find('/') != std::string::npos)
        return ::access(program.c_str(), X_OK) == 0 ? program : std::string();
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "/usr/bin:/bin";
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const std::string_view dir = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        const std::string candidate = std::string(dir.empty() ? "." : dir) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::vector<std::string>& environment, bool captureOutput)
{
    const std::string path = findExecutable(argv.at(0));
    if (path.empty())
        throw std::runtime_error("cannot find the program " + argv.at(0));
    int pipeFds[2] = {-1, -1};
    if (captureOutput && ::pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));

    // Everything the child needs is prepared before the fork.
    const std::vector<char*> args = pointers(argv);
    const std::vector<char*> envp = pointers(environment);
    const pid_t parent = ::getpid();
    m_pid = ::fork();
    if (m_pid == 0)
        becomeChild(path.c_str(), args.data(), envp.data(), parent, pipeFds[1]);
    if (captureOutput) {
        ::close(pipeFds[1]);
        m_outputFd = pipeFds[0];
    }
    if (m_pid < 0) {
        const int error = errno;
        if (m_outputFd >= 0)
            ::close(m_outputFd);
        throw std::runtime_error("cannot start " + path + ": " + std::strerror(error));
    }
}

ChildProcess::~ChildProcess()
{
    if (!finished())
        terminate(std::chrono::milliseconds(1000));
    if (m_outputFd >= 0)
        ::close(m_outputFd);
}

void ChildProcess::collectOutput()
{
    if (m_outputFd < 0)
        return;
    char buffer[4096];
    for (;;) {
        pollfd ready{m_outputFd, POLLIN, 0};
        if (::poll(&ready, 1, 0) <= 0 || !(ready.revents & (POLLIN | POLLHUP)))
            return;
        const ssize_t got = ::read(m_outputFd, buffer, sizeof buffer);
        if (got <= 0)
            return;
        m_output.append(buffer, static_cast<std::size_t>(got));
    }
}

bool ChildProcess::finished()
{
    collectOutput();
    if (m_finished)
        return true;
    int status = 0;
    const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
    if (done == 0)
        return false;
    m_finished = true;
    if (done < 0)
        m_exitCode = 127;
    else if (WIFEXITED(status))
        m_exitCode = WEXITSTATUS(status);
    else
        m_exitCode = 128 + WTERMSIG(status);
    collectOutput();
    return true;
}

void ChildProcess::terminate(std::chrono::milliseconds grace)
{
    if (finished())
        return;
    ::kill(m_pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + grace;
    while (!finished()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(m_pid, SIGKILL);
            while (!finished())
                std::this_thread::sleep_for(kPollStep);
            return;
        }
        std::this_thread::sleep_for(kPollStep);
    }
}

HelperResult runHelper(const std::vector<std::string>& argv, std::chrono::milliseconds timeout,
                       const std::atomic<bool>* cancel, const std::vector<std::string>& environment)
{
    ChildProcess helper(argv, environment, true);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!helper.finished()) {
        if (std::chrono::steady_clock::now() >= deadline || (cancel && *cancel)) {
            helper.terminate(std::chrono::milliseconds(500));
            return {false, helper.exitCode(), helper.output()};
        }
        std::this_thread::sleep_for(kPollStep);
    }
    return {true, helper.exitCode(), helper.output()};
}

}  // namespace harness
