// Runs a clean-up step when the scope ends, whether normally or by a failure.
#pragma once

#include <exception>
#include <utility>

// Tells, inside a clean-up step, whether the scope it guards is being left by a failure.
// Made where the scope starts; counts failures on their way at that point.
class UnwindWatch {
public:
    bool failing() const { return std::uncaught_exceptions() > m_pending; }

private:
    int m_pending = std::uncaught_exceptions();
};

template <class Step>
class ScopeExit {
public:
    explicit ScopeExit(Step step) : m_step(std::move(step)) {}
    ~ScopeExit() noexcept(false)
    {
        // A clean-up that fails while a failure is already on its way must not end the
        // program; the first failure is the one the user sees.
        if (m_watch.failing()) {
            try {
                m_step();
            } catch (...) {
            }
        } else {
            m_step();
        }
    }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    Step m_step;
    UnwindWatch m_watch;
};
