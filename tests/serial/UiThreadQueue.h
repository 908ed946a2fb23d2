#pragma once

// The test's stand-in for the user-interface thread: the component's dispatch function
// queues calls here, and the test runs them on its own thread when it chooses.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

class UiThreadQueue {
public:
    std::function<void(std::function<void()>)> dispatch()
    {
        return [this](std::function<void()> call) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_calls.push_back(std::move(call));
            m_changed.notify_all();
        };
    }

    size_t pending()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls.size();
    }

    // Runs queued calls (also those queued meanwhile) until `done` holds or the time is
    // spent; returns whether `done` held.
    bool runUntil(const std::function<bool()>& done, int timeoutMs)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done()) {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (!m_changed.wait_until(lock, deadline, [this] { return !m_calls.empty(); }))
                return done();
            std::function<void()> call = std::move(m_calls.front());
            m_calls.pop_front();
            lock.unlock();
            call();
        }
        return true;
    }

    // Runs every call that arrives within the given time.
    void runFor(int ms)
    {
        runUntil([] { return false; }, ms);
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_calls;
};
