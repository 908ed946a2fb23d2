#pragma once

// Works the tool's window from outside, as a user at the screen would: finds
// it (xdotool), clicks Activate, shows the expert controls and saves a picture
// of it (ImageMagick's import). The steps run one after the other on a thread of their own, so
// the cable's log and the console go on meanwhile.

#include "Bench.h"
#include "EventLog.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace harness {

class WindowDriver {
public:
    // `finished(code)` is called (on the driver's thread) when a step asks
    // the harness to end: after the screenshot with exitAfterScreenshot.
    WindowDriver(const Bench& bench, EventLog& log, std::function<void(int)> finished);
    // Abandons the steps still due and waits for the thread.
    ~WindowDriver();
    WindowDriver(const WindowDriver&) = delete;
    WindowDriver& operator=(const WindowDriver&) = delete;

    // Clicks Activate once the window is up and the tool has listed the
    // port; returns when the click is queued.
    void activate();
    // Shows the expert controls with their keys (Ctrl+Shift+V) once the window is up.
    void revealExpertControls();
    // Saves the window once the line has been quiet for a while; then
    // ends the harness when asked.
    void screenshot(const std::string& file, bool exitAfter);

private:
    void run();
    void queue(std::function<void()> step);
    // Sleeps unless cancelled; false when cancelled.
    bool pause(std::chrono::milliseconds duration);
    // The tool's window id, looked up once; empty when it never came.
    std::string window();
    // Types a key combination (xdotool's words) into the tool's window.
    bool pressKeys(const std::string& keys);
    void waitUntilQuiet();
    bool saveWindow(const std::string& file);

    const Bench& m_bench;
    EventLog& m_log;
    const std::function<void(int)> m_finished;
    std::string m_window;
    std::chrono::steady_clock::time_point m_windowSeen;
    // Commands counted before the last click, so the wait knows whether
    // the click has reached the cable yet.
    std::optional<std::size_t> m_commandsBeforeClick;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_steps;
    std::atomic<bool> m_cancel{false};
    std::thread m_thread;
};

}  // namespace harness
