#include "OperationWorker.h"

#include "CableOperation.h"

#include <system_error>
#include <utility>

namespace window {

void runOnCable(core::CommandChannel& channel, const OperationRequest& request, core::CableRun& found)
{
    core::runOperation(channel, request.operation, request.port, found, request.supplyItem,
                       request.identifyFirst ? core::FirstIdentify::Yes : core::FirstIdentify::No);
}

core::RunFacts factsOf(const OperationRequest& request, const core::CableRun& found)
{
    return {found, request.operation, request.supplyItem, request.identifyFirst};
}

OperationWorker::OperationWorker(std::function<void()> reportsWaiting) : m_reportsWaiting(std::move(reportsWaiting))
{
    // Asked before each command until the first supply command went out in the run.
    m_channel.setStopRequest(
        [this](const std::string&, core::SupplyEffect) { return m_stopAsked && m_current && !m_current->forClose; });
}

OperationWorker::~OperationWorker()
{
    m_stopAsked = true;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_ending = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void OperationWorker::run(const OperationRequest& request, bool stopAsked,
                          std::shared_ptr<serial::DeviceNodeWatch> nodeWatch)
{
    m_stopAsked = stopAsked;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_next = request;
        m_nextWatch = std::move(nodeWatch);
        m_running = true;
    }
    // Started here rather than with the window: a process that forks before its first
    // operation (the sanitized tests do) carries no thread into the child.
    if (!m_thread.joinable()) {
        try {
            m_thread = std::thread([this] { serve(); });
        } catch (const std::system_error&) {
            RunOutcome outcome;
            outcome.request = request;
            outcome.failure = std::current_exception();
            core::RunFacts facts = factsOf(request, outcome.found);
            facts.raised = outcome.failure;
            outcome.meaning = core::meaningOf(facts);
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                m_next.reset();
            }
            queue(std::move(outcome));
            return;
        }
    }
    m_changed.notify_all();
}

void OperationWorker::askStop()
{
    m_stopAsked = true;
}

std::deque<WorkerReport> OperationWorker::takeReports()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return std::exchange(m_reports, {});
}

bool OperationWorker::waitForReport(Clock::time_point deadline)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_until(lock, deadline, [this] { return !m_reports.empty(); });
}

bool OperationWorker::waitUntilIdle(Clock::time_point deadline)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_until(lock, deadline, [this] { return !m_running; });
}

// The outcome's report ends the run: the window's thread may hand over the next one as
// soon as it has taken it.
void OperationWorker::queue(WorkerReport report)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (std::holds_alternative<RunOutcome>(report))
            m_running = false;
        m_reports.push_back(std::move(report));
    }
    m_changed.notify_all();
    m_reportsWaiting();
}

void OperationWorker::serve()
{
    for (;;) {
        OperationRequest request;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [this] { return m_next || m_ending; });
            if (m_ending)
                return;
            request = *std::exchange(m_next, std::nullopt);
            m_port.nodeWatch = std::exchange(m_nextWatch, nullptr);
        }
        queue(runOne(request));
    }
}

// The core has closed the port by the time runOperation returns, however the run ended.
RunOutcome OperationWorker::runOne(const OperationRequest& request)
{
    core::CommandChannel& channel = m_channel;
    RunOutcome outcome;
    outcome.request = request;
    m_current = &request;
    try {
        if (request.delayMs > 0)
            channel.pause(request.delayMs);  // the port is closed: nothing ends it early
        runOnCable(channel, request, outcome.found);
    } catch (const core::Interrupted&) {
        outcome.stopped = true;
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    m_current = nullptr;
    if (!outcome.stopped) {
        core::RunFacts facts = factsOf(request, outcome.found);
        facts.raised = outcome.failure;
        outcome.meaning = core::meaningOf(core::withChannelFacts(facts, channel));
    }
    return outcome;
}

// The look comes as the wait for a reply begins, while the command's bytes and the reply
// are still on the wire: it holds up no command.
void OperationWorker::LineWatchingWaiting::forInput(int timeMs, int count)
{
    lookAtTheLine();
    m_waiting.forInput(timeMs, count);
}

bool OperationWorker::LineWatchingWaiting::forTxEmpty(int timeMs)
{
    return m_waiting.forTxEmpty(timeMs);
}

// A line that cannot be read (the cable pulled out) changes nothing here: the run's own
// reads tell of it.
void OperationWorker::LineWatchingWaiting::lookAtTheLine()
{
    if (!m_port.isOpen()) {
        m_lines.reset();
        return;
    }
    try {
        const std::pair<bool, bool> lines{m_port.isDsrOn(), m_port.isCtsOn()};
        if (m_lines && *m_lines != lines)
            m_worker.queue(LinesChanged{});
        m_lines = lines;
    } catch (const serial::SerialError&) {
    }
}

void OperationWorker::QueuedProgress::guidance(const std::string& text)
{
    m_worker.queue([text](core::Progress& progress) { progress.guidance(text); });
}

void OperationWorker::QueuedProgress::step(core::Step step)
{
    m_worker.queue([step](core::Progress& progress) { progress.step(step); });
}

void OperationWorker::QueuedProgress::concluded(core::Verdict verdict)
{
    m_worker.queue([verdict](core::Progress& progress) { progress.concluded(verdict); });
}

void OperationWorker::QueuedProgress::openFailed(const std::string& message, bool permissionDenied)
{
    m_worker.queue([message, permissionDenied](core::Progress& progress) { progress.openFailed(message, permissionDenied); });
}

void OperationWorker::QueuedProgress::sendFailed()
{
    m_worker.queue([](core::Progress& progress) { progress.sendFailed(); });
}

void OperationWorker::QueuedProgress::identified(const std::string& identity, const std::optional<std::string>& version)
{
    m_worker.queue([identity, version](core::Progress& progress) { progress.identified(identity, version); });
}

void OperationWorker::QueuedProgress::supplyMeasured(core::SupplyState state, double measured)
{
    m_worker.queue([state, measured](core::Progress& progress) { progress.supplyMeasured(state, measured); });
}

void OperationWorker::QueuedProgress::supplyFound(const core::SupplyReading& reading)
{
    m_worker.queue([reading](core::Progress& progress) { progress.supplyFound(reading); });
}

void OperationWorker::QueuedProgress::switchingSupplyOn()
{
    m_worker.queue([](core::Progress& progress) { progress.switchingSupplyOn(); });
}

void OperationWorker::QueuedProgress::linkFound(bool dsrOn)
{
    m_worker.queue([dsrOn](core::Progress& progress) { progress.linkFound(dsrOn); });
}

void OperationWorker::QueuedProgress::beep()
{
    m_worker.queue([](core::Progress& progress) { progress.beep(); });
}

void OperationWorker::QueuedProgress::switchingOffAgain()
{
    m_worker.queue([](core::Progress& progress) { progress.switchingOffAgain(); });
}

}  // namespace window
