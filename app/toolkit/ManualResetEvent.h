// A manual-reset event: stays signalled until reset; a wait blocks up to a time limit.
#pragma once

#include <condition_variable>
#include <mutex>

class ManualResetEvent {
public:
    explicit ManualResetEvent(bool signalled = false) : m_signalled(signalled) {}

    void set();
    void reset();
    // Blocks until the event is signalled or timeoutMs has passed (0: just tests it).
    // Returns whether the event is signalled.
    bool waitFor(int timeoutMs);

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_signalled;
};
