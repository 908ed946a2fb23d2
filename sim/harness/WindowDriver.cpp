#include "WindowDriver.h"

#include "Processes.h"

#include <algorithm>
#include <utility>

namespace harness {

namespace {

using namespace std::chrono_literals;

// Part of the tool's window title, which is all that tells its window apart.
constexpr const char* kWindowTitle = "Tarvo Rv60";
constexpr auto kWindowTimeout = 30s;
// The tool lists the ports when its window shows and then once a second.
constexpr auto kListingSettles = 2000ms;
constexpr auto kFirstCommandTimeout = 10s;
// An operation is over when the line has been quiet this long.
constexpr auto kQuietAfterLastCommand = 1500ms;
constexpr auto kLongestOperation = 60s;
constexpr auto kHelperTimeout = 10s;

std::string firstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

}  // namespace

WindowDriver::WindowDriver(const Bench& bench, EventLog& log, std::function<void(int)> finished)
    : m_bench(bench), m_log(log), m_finished(std::move(finished)), m_thread([this] { run(); })
{
}

WindowDriver::~WindowDriver()
{
    {
        std::lock_guard lock(m_mutex);
        m_cancel = true;
        m_steps.clear();
    }
    m_wake.notify_all();
    m_thread.join();
}

void WindowDriver::queue(std::function<void()> step)
{
    {
        std::lock_guard lock(m_mutex);
        m_steps.push_back(std::move(step));
    }
    m_wake.notify_all();
}

void WindowDriver::run()
{
    for (;;) {
        std::function<void()> step;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_cancel || !m_steps.empty(); });
            if (m_cancel)
                return;
            step = std::move(m_steps.front());
            m_steps.pop_front();
        }
        step();
    }
}

bool WindowDriver::pause(std::chrono::milliseconds duration)
{
    std::unique_lock lock(m_mutex);
    return !m_wake.wait_for(lock, duration, [this] { return m_cancel.load(); });
}

std::string WindowDriver::window()
{
    if (!m_window.empty() || m_cancel)
        return m_window;
    const HelperResult found = runHelper({"xdotool", "search", "--sync", "--onlyvisible", "--name", kWindowTitle},
                                         kWindowTimeout, &m_cancel);
    m_window = found.completed && found.exitCode == 0 ? firstLine(found.output) : std::string();
    if (m_window.empty()) {
        if (!m_cancel)
            m_log.note("the tool's window did not show up (is there a display?)");
        return {};
    }
    m_log.note("the tool's window is up (X window " + m_window + ")");
    m_windowSeen = std::chrono::steady_clock::now();
    return m_window;
}

void WindowDriver::activate()
{
    queue([this] {
        if (window().empty())
            return;
        // Give the tool time to list the cable and select it by itself, also after a replug.
        const auto plugged = m_bench.activity().lastPlugged.value_or(m_windowSeen);
        const auto settled = std::max(m_windowSeen, plugged) + kListingSettles;
        const auto now = std::chrono::steady_clock::now();
        if (now < settled && !pause(std::chrono::duration_cast<std::chrono::milliseconds>(settled - now)))
            return;
        m_commandsBeforeClick = m_bench.activity().commands;
        // Alt+A, the button's accelerator.
        if (pressKeys("alt+a"))
            m_log.note("clicked Activate");
        else
            m_log.note("could not click Activate");
    });
}

void WindowDriver::revealExpertControls()
{
    queue([this] {
        if (window().empty())
            return;
        if (pressKeys("ctrl+shift+v"))
            m_log.note("pressed the expert keys");
        else
            m_log.note("could not press the expert keys");
    });
}

bool WindowDriver::pressKeys(const std::string& keys)
{
    // Typed into the tool's window, focused first.
    const HelperResult focus = runHelper({"xdotool", "windowfocus", "--sync", m_window}, kHelperTimeout, &m_cancel);
    if (!focus.completed || focus.exitCode != 0)
        return false;
    const HelperResult key = runHelper({"xdotool", "key", "--clearmodifiers", keys}, kHelperTimeout, &m_cancel);
    return key.completed && key.exitCode == 0;
}

void WindowDriver::waitUntilQuiet()
{
    const auto start = std::chrono::steady_clock::now();
    const auto before = std::exchange(m_commandsBeforeClick, std::nullopt);
    if (before) {
        while (m_bench.activity().commands == *before) {
            if (std::chrono::steady_clock::now() - start > kFirstCommandTimeout) {
                m_log.note("Activate brought no command to the cable");
                break;
            }
            if (!pause(20ms))
                return;
        }
    }
    for (;;) {
        const auto last = std::max(m_bench.activity().last.value_or(m_windowSeen), m_windowSeen);
        const auto now = std::chrono::steady_clock::now();
        if (now - last >= kQuietAfterLastCommand || now - start > kLongestOperation)
            return;
        if (!pause(std::chrono::duration_cast<std::chrono::milliseconds>(kQuietAfterLastCommand - (now - last))))
            return;
    }
}

bool WindowDriver::saveWindow(const std::string& file)
{
    const HelperResult saved = runHelper({"import", "-window", m_window, file}, kHelperTimeout, &m_cancel);
    return saved.completed && saved.exitCode == 0;
}

void WindowDriver::screenshot(const std::string& file, bool exitAfter)
{
    queue([this, file, exitAfter] {
        bool saved = false;
        if (!window().empty()) {
            waitUntilQuiet();
            if (m_cancel)
                return;
            saved = saveWindow(file);
            m_log.note(saved ? "window saved to " + file : "could not save the window to " + file);
        }
        if (exitAfter && !m_cancel)
            m_finished(saved ? 0 : 1);
    });
}

}  // namespace harness
