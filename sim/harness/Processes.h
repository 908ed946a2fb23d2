#pragma once

// Child processes of the harness: the tool under test and the short X
// helpers (xdotool, import). Every child dies with the harness, even when
// the harness itself is killed (parent death signal), so none is ever left
// running on its own.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace harness {

// This process's environment with `changes` ("NAME=VALUE") put in.
std::vector<std::string> environmentWith(const std::vector<std::string>& changes);

// Full path of `program`: as given when it holds a '/', else looked up in
// PATH. Empty when there is no such executable.
std::string findExecutable(const std::string& program);

class ChildProcess {
public:
    // Starts argv[0] (see findExecutable) with `environment` and standard
    // input on /dev/null; standard output is captured when asked, else
    // shared with the harness. Throws std::runtime_error when it cannot start.
    ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                 bool captureOutput = false);
    // Terminates it when it still runs.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return m_pid; }
    // Does not block. Also collects captured output that has arrived.
    bool finished();
    // Exit code, or 128 + signal number when a signal ended it.
    int exitCode() const { return m_exitCode; }
    const std::string& output() const { return m_output; }
    // SIGTERM, then SIGKILL when it is still there after `grace`.
    void terminate(std::chrono::milliseconds grace = std::chrono::milliseconds(3000));

private:
    void collectOutput();

    pid_t m_pid = -1;
    int m_outputFd = -1;
    bool m_finished = false;
    int m_exitCode = -1;
    std::string m_output;
};

struct HelperResult {
    bool completed = false;  // false: timed out or cancelled
    int exitCode = -1;
    std::string output;
};

// Runs a short helper to its end and returns what it printed; kills it when
// `timeout` passes or `cancel` becomes true first.
HelperResult runHelper(const std::vector<std::string>& argv, std::chrono::milliseconds timeout,
                       const std::atomic<bool>* cancel = nullptr,
                       const std::vector<std::string>& environment = environmentWith({}));

}  // namespace harness
