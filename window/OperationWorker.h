// The thread that runs the window's cable operations, so that the window's thread never
// waits for the cable. It owns the serial port, the blocking waits tarvo_k7_ctl uses and the
// command channel over them; the window's thread hands it one operation at a time and takes
// what the operation reports, in the order it reported it, as queued reports. Each report
// queued calls `reportsWaiting` on the worker's thread, which must return without waiting
// (the window posts a call to its own thread that takes the reports).
//
//   OperationWorker worker([&view] { view.postToWindowThread(takeReports); });
//   worker.run(request, false);   // later, on the window's thread: worker.takeReports()
//
// The thread starts with the first operation and lives as long as the worker. No toolkit.
#pragma once

#include "CableRun.h"
#include "CommandChannel.h"
#include "DeviceNodeWatch.h"
#include "PortWaiting.h"
#include "RunMeaning.h"
#include "WindowModel.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <variant>

namespace window {

// How an operation ended, with what the window needs to tell why, read on the worker's
// thread before the next operation can change it.
struct RunOutcome {
    OperationRequest request;
    core::CableRun found;
    std::exception_ptr failure;  // what the run raised; null when nothing
    bool stopped = false;        // the stop request stopped it before its first supply command
    // What the run means (made on the worker's thread, where its channel's facts are); for
    // a run that stopped as asked, its end is told otherwise.
    core::RunMeaning meaning;
};

// Runs the operation the model asked for on `channel` (the worker's, or the exit's own).
void runOnCable(core::CommandChannel& channel, const OperationRequest& request, core::CableRun& found);
// What the run asked of the cable, for the meaning of its end.
core::RunFacts factsOf(const OperationRequest& request, const core::CableRun& found);

// One call an operation made on its core::Progress, to be made again on the window's.
using ProgressCall = std::function<void(core::Progress&)>;
// The DSR or CTS line changed while the port was open (WindowModel::linesChanged).
struct LinesChanged {};
using WorkerReport = std::variant<ProgressCall, LinesChanged, RunOutcome>;

class OperationWorker {
public:
    using Clock = std::chrono::steady_clock;

    explicit OperationWorker(std::function<void()> reportsWaiting);
    // Asks a run under way to stop (as a termination signal does), waits for its end, and
    // ends the thread.
    ~OperationWorker();
    OperationWorker(const OperationWorker&) = delete;
    OperationWorker& operator=(const OperationWorker&) = delete;

    // Starts `request` (its pause first, where it has one) while no run is under way.
    // `stopAsked`: the run stops before its first supply command, unless it is part of the
    // close check. Where no thread can be had, the run ends at once with that failure.
    // `nodeWatch`: the watch on the port's node whose vouch may spare the open its look for
    // other holders (none: the look is made).
    void run(const OperationRequest& request, bool stopAsked,
             std::shared_ptr<serial::DeviceNodeWatch> nodeWatch = nullptr);
    // From now on the run under way stops before its first supply command (a run of the
    // close check never does). From any thread.
    void askStop();

    // The reports queued so far, oldest first; the window's thread takes them.
    std::deque<WorkerReport> takeReports();
    // Blocks until a report is queued or `deadline` passes; whether one is.
    bool waitForReport(Clock::time_point deadline);
    // Blocks until no run is under way or `deadline` passes; whether none is.
    bool waitUntilIdle(Clock::time_point deadline);

    // The worker's channel, for a caller on another thread while no run is under way.
    core::CommandChannel& channel() { return m_channel; }
    const core::CommandChannel& channel() const { return m_channel; }

private:
    // Queues each call of the running operation as a report.
    class QueuedProgress : public core::Progress {
    public:
        explicit QueuedProgress(OperationWorker& worker) : m_worker(worker) {}
        void guidance(const std::string& text) override;
        void step(core::Step step) override;
        void concluded(core::Verdict verdict) override;
        void openFailed(const std::string& message, bool permissionDenied) override;
        void sendFailed() override;
        void identified(const std::string& identity, const std::optional<std::string>& version) override;
        void supplyMeasured(core::SupplyState state, double measured) override;
        void supplyFound(const core::SupplyReading& reading) override;
        void switchingSupplyOn() override;
        void linkFound(bool dsrOn) override;
        void beep() override;
        void switchingOffAgain() override;

    private:
        OperationWorker& m_worker;
    };

    // The blocking waits, and as each wait for input begins a look at the open port's DSR
    // and CTS lines: a change is reported for the state rules.
    class LineWatchingWaiting : public core::Waiting {
    public:
        LineWatchingWaiting(core::Waiting& waiting, const serial::SerialPort& port, OperationWorker& worker)
            : m_waiting(waiting), m_port(port), m_worker(worker) {}
        void forInput(int timeMs, int count) override;
        bool forTxEmpty(int timeMs) override;

    private:
        void lookAtTheLine();

        core::Waiting& m_waiting;
        const serial::SerialPort& m_port;
        OperationWorker& m_worker;
        std::optional<std::pair<bool, bool>> m_lines;  // DSR and CTS as last seen in this open
    };

    void queue(WorkerReport report);
    void serve();  // the thread's loop
    RunOutcome runOne(const OperationRequest& request);

    std::function<void()> m_reportsWaiting;
    QueuedProgress m_progress{*this};
    serial::SerialPort m_port;
    core::PortWaiting m_portWaiting{m_port};
    LineWatchingWaiting m_waiting{m_portWaiting, m_port, *this};
    core::CommandChannel m_channel{m_port, m_waiting, m_progress};
    std::atomic<bool> m_stopAsked{false};
    const OperationRequest* m_current = nullptr;  // the worker's thread's own

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<OperationRequest> m_next;  // handed over, not yet taken
    std::shared_ptr<serial::DeviceNodeWatch> m_nextWatch;
    bool m_running = false;                  // from run() to the outcome's report
    bool m_ending = false;
    std::deque<WorkerReport> m_reports;
    std::thread m_thread;  // last: started lazily, joined first
};

}  // namespace window
