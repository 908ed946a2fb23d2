#include "UnprivilegedRow.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace unprivileged {

namespace {

const char* const childMark = "TARVO_UNPRIVILEGED_ROW";
constexpr uid_t nobody = 65534;
// Only there so that a hung child cannot hang the suite; a row takes a few seconds.
constexpr int childDeadlineMs = 120000;

}  // namespace

bool inChild()
{
    return std::getenv(childMark) != nullptr;
}

bool needsChild()
{
    return geteuid() == 0 && !inChild();
}

int runRowInChild(const QString& function, const QString& tag, QString& output)
{
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        output = QStringLiteral("pipe failed");
        return -1;
    }
    const std::string selector = (function + QLatin1Char(':') + tag).toStdString();
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        dup2(pipeFds[1], STDERR_FILENO);
        setenv(childMark, "1", 1);
        const char* args[] = {"tarvo_reliability_child", selector.c_str(), nullptr};
        execv("/proc/self/exe", const_cast<char* const*>(args));
        _exit(127);
    }
    close(pipeFds[1]);
    if (pid < 0) {
        close(pipeFds[0]);
        output = QStringLiteral("fork failed");
        return -1;
    }

    QByteArray text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(childDeadlineMs);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd pfd{pipeFds[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&pfd, 1, int(left.count())) <= 0) {
            kill(pid, SIGKILL);
            text += "\n(child killed: no end within the deadline)";
            break;
        }
        char buffer[4096];
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, n);
    }
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    output = QString::fromLocal8Bit(text);
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

bool becomeNobody()
{
    if (geteuid() != 0)
        return true;
    return setgroups(0, nullptr) == 0 && setresgid(nobody, nobody, 0) == 0 && setresuid(nobody, nobody, 0) == 0;
}

bool becomeRootAgain()
{
    uid_t real = 0, effective = 0, saved = 0;
    getresuid(&real, &effective, &saved);
    if (real == 0 && effective == 0)
        return true;
    if (saved != 0)
        return true;  // never was root: nothing to come back to
    return setresuid(0, 0, 0) == 0 && setresgid(0, 0, 0) == 0;
}

bool setPortMode(const std::string& testbedRoot, const std::string& tty, unsigned mode)
{
    chmod(testbedRoot.c_str(), 0755);
    chmod((testbedRoot + "/ioctl/_default").c_str(), 0777);
    chmod((testbedRoot + "/ioctl/dev/" + tty).c_str(), 0777);
    return chmod((testbedRoot + "/dev/" + tty).c_str(), mode) == 0;
}

}  // namespace unprivileged
