// tarvo_k7_sim: starts the real tarvo_k7_power against a simulated TARVO K7
// cable. The harness owns a umockdev testbed (a USB serial adapter with the
// cable's product name beside a built-in serial port) and starts the tool
// with the umockdev preload, so the tool's own port listing and serial code
// find the simulated cable as they would find a real one. The harness stays
// until the tool ends: the tool's line requests are served from here. With
// --ctl it runs tarvo_k7_ctl the same way instead of the window.

#include "Bench.h"
#include "Console.h"
#include "EventLog.h"
#include "Options.h"
#include "Processes.h"
#include "WindowDriver.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>

namespace {

using namespace harness;
namespace fs = std::filesystem;

constexpr const char* kPreload = "libumockdev-preload.so.0";
constexpr const char* kToolName = "tarvo_k7_power";
constexpr const char* kCtlName = "tarvo_k7_ctl";

// Signals and the window driver's "done" reach the main loop through this pipe.
int g_wakeFds[2] = {-1, -1};
std::atomic<int> g_finishCode{-1};

void onSignal(int signal)
{
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const auto written = ::write(g_wakeFds[1], &byte, 1);
}

void installSignals()
{
    if (::pipe2(g_wakeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("pipe failed");
    struct sigaction action {};
    action.sa_handler = onSignal;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(signal, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
}

// A program of the project: given with --app, else beside the harness (an
// install), else where the build tree keeps it (found relative to the harness
// first, so a moved build tree still works).
fs::path locateProgram(const std::string& given, const char* name, const char* buildFolder, const char* buildPath)
{
    if (!given.empty()) {
        if (::access(given.c_str(), X_OK) != 0)
            throw std::runtime_error("--app " + given + ": no executable there");
        return fs::absolute(given);
    }
    const fs::path self = fs::read_symlink("/proc/self/exe").parent_path();
    const std::vector<fs::path> candidates{self / name, self / ".." / ".." / buildFolder / name, buildPath};
    for (const fs::path& candidate : candidates)
        if (::access(candidate.c_str(), X_OK) == 0)
            return fs::weakly_canonical(candidate);
    std::string looked;
    for (const fs::path& candidate : candidates)
        looked += "\n  " + candidate.string();
    throw std::runtime_error(std::string("cannot find ") + name + "; looked at:" + looked +
                             "\ngive its path with --app PATH");
}

std::string withPreload(const char* current)
{
    const std::string existing = current ? current : "";
    if (existing.find("libumockdev-preload") != std::string::npos)
        return existing;
    return existing.empty() ? kPreload : std::string(kPreload) + ":" + existing;
}

// Qt wants a private runtime directory and says so on standard error when the session
// has none (a root shell, a CI job): the window then gets one of its own for the run.
class RuntimeDirectory {
public:
    RuntimeDirectory()
    {
        const char* session = std::getenv("XDG_RUNTIME_DIR");
        if (session && *session)
            return;
        std::string pattern = (fs::temp_directory_path() / "tarvo_k7_sim-runtime-XXXXXX").string();
        if (::mkdtemp(pattern.data()))  // mode 0700, as the toolkit wants it
            m_path = pattern;
    }
    ~RuntimeDirectory()
    {
        std::error_code ignored;
        if (!m_path.empty())
            fs::remove_all(m_path, ignored);
    }
    RuntimeDirectory(const RuntimeDirectory&) = delete;
    RuntimeDirectory& operator=(const RuntimeDirectory&) = delete;

    // The variable to add to the window's environment; none when the session has one.
    std::vector<std::string> variables() const
    {
        if (m_path.empty())
            return {};
        return {"XDG_RUNTIME_DIR=" + m_path};
    }

private:
    std::string m_path;
};

// The tool's environment: this one (UMOCKDEV_DIR included) plus the preload,
// and on X whenever there is a display, so that the window shows and the
// console's activate can work it, whatever platform the caller had chosen.
std::vector<std::string> toolEnvironment(const Options& options, const std::vector<std::string>& extra = {})
{
    std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    if (asan.find("verify_asan_link_order") == std::string::npos)
        asan += (asan.empty() ? "" : ":") + std::string("verify_asan_link_order=0");
    std::vector<std::string> changes{"LD_PRELOAD=" + withPreload(std::getenv("LD_PRELOAD")),
                                     "ASAN_OPTIONS=" + asan};
    if (std::getenv("DISPLAY") || options.activate || options.expert || !options.screenshot.empty())
        changes.push_back("QT_QPA_PLATFORM=xcb");
    changes.insert(changes.end(), extra.begin(), extra.end());
    return environmentWith(changes);
}

// The program's name and the options the harness passes on to it.
std::vector<std::string> programArguments(const fs::path& program, const Options& options)
{
    std::vector<std::string> argv{program.string()};
    if (!options.trace.empty())
        argv.insert(argv.end(), {"--trace", fs::absolute(options.trace).string()});
    return argv;
}

// Without the preload the tool would see this machine's real ports: make
// sure the dynamic loader really takes it before the tool starts.
void checkPreload(const std::vector<std::string>& environment)
{
    const HelperResult maps = runHelper({"cat", "/proc/self/maps"}, std::chrono::seconds(10), nullptr, environment);
    if (!maps.completed || maps.output.find("libumockdev-preload") == std::string::npos)
        throw std::runtime_error(std::string(kPreload) + " does not load (is umockdev installed?)");
}

// tarvo_k7_ctl against the simulated cable: the harness serves the cable until the
// program ends, and ends with its exit status. Ctrl+C at the terminal reaches the
// program by itself (same process group); other signals are passed on to it.
int runCommandLine(const Options& options)
{
    installSignals();
    const fs::path program = locateProgram(options.appPath, kCtlName, "ctl", TARVO_CTL_BUILD_PATH);
    EventLog log(options.logFile, std::cerr);
    Bench bench(options, log);
    const std::vector<std::string> environment = toolEnvironment(options);
    checkPreload(environment);

    std::vector<std::string> argv = programArguments(program, options);
    argv.insert(argv.end(), options.ctlArguments->begin(), options.ctlArguments->end());
    ChildProcess ctl(argv, environment);
    for (;;) {
        pollfd waiter{g_wakeFds[0], POLLIN, 0};
        ::poll(&waiter, 1, 50);
        bench.checkPulledOut();
        if (ctl.finished())
            return ctl.exitCode();
        char signal = 0;
        if ((waiter.revents & POLLIN) && ::read(g_wakeFds[0], &signal, 1) == 1 && signal != SIGINT && signal != 0)
            ::kill(ctl.pid(), signal);
    }
}

int runHarness(const Options& options)
{
    installSignals();
    const fs::path tool = locateProgram(options.appPath, kToolName, "app", TARVO_TOOL_BUILD_PATH);
    EventLog log(options.logFile);
    Bench bench(options, log);
    const RuntimeDirectory runtime;
    const std::vector<std::string> environment = toolEnvironment(options, runtime.variables());
    checkPreload(environment);

    ChildProcess app(programArguments(tool, options), environment);
    log.note("started " + tool.string() + " (pid " + std::to_string(app.pid()) + ")");
    auto driver = std::make_unique<WindowDriver>(bench, log, [](int code) {
        g_finishCode = code;
        onSignal(0);
    });
    if (options.activate)
        driver->activate();
    if (options.expert)
        driver->revealExpertControls();
    if (!options.screenshot.empty())
        driver->screenshot(options.screenshot, options.exitAfterScreenshot);
    Console console(bench, *driver, log);
    if (options.console)
        log.say("tarvo_k7_sim: the tool runs against the simulated cable; type help for the commands");

    // End of input ends the harness, unless the run ends by itself after
    // its screenshot (then nobody need type anything).
    bool readInput = options.console;
    int result = 0;
    for (;;) {
        pollfd waiters[2] = {{g_wakeFds[0], POLLIN, 0}, {readInput ? STDIN_FILENO : -1, POLLIN, 0}};
        ::poll(waiters, 2, 50);
        bench.checkPulledOut();
        if (app.finished()) {
            log.note("the tool ended (exit code " + std::to_string(app.exitCode()) + ")");
            result = app.exitCode();
            // A run that was to end with its screenshot has failed without it.
            if (options.exitAfterScreenshot && result == 0)
                result = 1;
            break;
        }
        if (waiters[0].revents & POLLIN) {
            char signal = 0;
            [[maybe_unused]] const auto got = ::read(g_wakeFds[0], &signal, 1);
            if (signal != 0) {
                log.note(std::string("stopped by signal ") + ::strsignal(signal));
                result = 128 + signal;
                break;
            }
            if (g_finishCode >= 0) {
                result = g_finishCode;
                break;
            }
        }
        if (waiters[1].revents & (POLLIN | POLLHUP)) {
            char buffer[512];
            const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (got <= 0 && options.exitAfterScreenshot) {
                readInput = false;
            } else if (got <= 0 || !console.feed(std::string_view(buffer, static_cast<std::size_t>(got)))) {
                log.note(got <= 0 ? "end of input" : "quit");
                break;
            }
        }
    }

    // The tool needs the bench (its line requests are served here) until it
    // has gone; stop it first, then take the bench down.
    driver.reset();
    if (!app.finished()) {
        // Its switch-off retries for about three seconds while another program holds the port.
        app.terminate(std::chrono::seconds(10));
        log.note("the tool was stopped");
    }
    return result;
}

}  // namespace

int main(int argc, char* argv[])
{
    try {
        const Options options = parseOptions(argc, argv);
        if (options.help) {
            std::cout << usage();
            return 0;
        }
        return options.ctlArguments ? runCommandLine(options) : runHarness(options);
    } catch (const UsageError& error) {
        std::cerr << "tarvo_k7_sim: " << error.what() << "\n(--help lists the options)\n";
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "tarvo_k7_sim: " << error.what() << "\n";
        return 1;
    }
}
