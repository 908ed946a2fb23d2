/*
 * Runs one open of a device in a second process and brings its outcome back as text through a
 * pipe. The parent forks, and the child drops root if it has it, then executes this same program
 * with a mode argument, which leads main() to the child's half. That half prints either "opened"
 * or an error number on a line of its own, followed by the message. The parent collects the output
 * until end of file or a deadline, reaps the child and parses the text.
 */
#include "UnprivilegedOpen.h"

#include "SerialPort.h"

#include <cerrno>
#include <fcntl.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <grp.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char* const kChildArgument = "--open-port-as-child";
const char* const kPlainOpenArgument = "--plain-open-as-child";
constexpr uid_t kNobody = 65534;
constexpr int kChildTimeoutMs = 10000;

}  // namespace

int runChildOpen(int argc, char** argv)
{
    if (argc != 3)
        return -1;
    if (std::strcmp(argv[1], kPlainOpenArgument) == 0) {
        const int fd = open(argv[2], O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            close(fd);
            std::printf("opened\n");
        } else {
            std::printf("%d\n", errno);
        }
        return 0;
    }
    if (std::strcmp(argv[1], kChildArgument) != 0)
        return -1;
    serial::SerialPort comm;
    comm.setDeviceName(argv[2]);
    try {
        comm.open();
        comm.close();
        std::printf("opened\n");
    } catch (const serial::SerialError& e) {
        // The message follows the first newline unaltered, so the parent gets it back byte for
        // byte.
        std::printf("%d\n%s", e.errorCode, e.what());
    }
    return 0;
}

ChildOpenResult openAsUnprivilegedUser(const std::string& devicePath, ChildOpener opener)
{
    ChildOpenResult result;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        result.message = "pipe failed";
        return result;
    }
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // The copy on stdout lacks the close-on-exec flag, so it outlives execv while both
        // original pipe ends close.
        dup2(out[1], STDOUT_FILENO);
        // Groups and gid go first: after setuid the process may no longer change them.
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
            _exit(97);
        const char* mode = opener == ChildOpener::Component ? kChildArgument : kPlainOpenArgument;
        const char* args[] = {"child", mode, devicePath.c_str(), nullptr};
        execv("/proc/self/exe", const_cast<char* const*>(args));
        _exit(98);
    }
    // With this write end left open, read() would never report end of file.
    close(out[1]);
    if (pid < 0) {
        close(out[0]);
        result.message = "fork failed";
        return result;
    }

    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kChildTimeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd pfd{out[0], POLLIN, 0};
        // The time left shrinks with each pass, so the limit covers the whole exchange, not each
        // read.
        if (left.count() <= 0 || poll(&pfd, 1, static_cast<int>(left.count())) <= 0) {
            kill(pid, SIGKILL);
            text = "child timed out";
            break;
        }
        char buffer[256];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);

    if (text == "opened\n") {
        result.opened = true;
        return result;
    }
    const auto newline = text.find('\n');
    // The status is the raw wait value: exit code 97 shows as 24832.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || newline == std::string::npos) {
        result.message = "child failed: status " + std::to_string(status) + ", output " + text;
        return result;
    }
    // "16\n" from a plain open gives code 16 and an empty message.
    result.errorCode = std::stoi(text.substr(0, newline));
    result.message = text.substr(newline + 1);
    return result;
}
