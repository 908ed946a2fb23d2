#include "ExitSwitchOff.h"

#include "BlockingWaiting.h"
#include "CableProtocol.h"
#include "CommandChannel.h"
#include "MainWindow.h"
#include "ModelProgress.h"
#include "SerialPort.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <utility>

namespace exit_switch_off {
namespace {
MainWindow* armedWindow = nullptr;

void atExit()
{
    if (MainWindow* form = std::exchange(armedWindow, nullptr))
        form->switchOffAtExit();
}
}  // namespace

void arm(MainWindow& form)
{
    static const bool registered = std::atexit(atExit) == 0;
    if (registered)
        armedWindow = &form;
}

void disarm()
{
    armedWindow = nullptr;
}

}  // namespace exit_switch_off

namespace {
// Nothing is drawn at exit; why a port did not open goes to standard error.
struct ExitView : window::ProgressView {
    void draw() override {}
    void tellOpenFailure(const std::string& message) override { std::fprintf(stderr, "%s\n", message.c_str()); }
    void beep() override {}
};
}  // namespace

void MainWindow::switchOffAtExit()
{
    // The run under way (exit() came from inside one of its waits) holds the port: it
    // ends here, cut short, and the close check follows as for a termination signal.
    if (m_channel->isOpen())
        m_channel->close();
    window::Requests next = m_model.closeRequested(window::CloseCause::Signal);
    if (m_running) {
        // How far it got is not known: one that may switch a supply on counts as having
        // sent its command, and no read-back counts after it.
        core::CableRun cutShort = *m_runningFound;
        if (m_running->operation != window::Operation::PowerOff) {
            cutShort.supplyCommandSent = true;
            cutShort.detected = false;
        }
        next = m_model.operationFinished(*m_running, cutShort, true);
    }
    else if (!next.run && m_model.state().closeRetryPort)
        next = m_model.closeRetryChosen(true);  // the display went while the user was asked

    ExitView view;
    window::ModelProgress progress(m_model, view);
    core::BlockingWaiting waiting;
    serial::SerialPort comm(waiting.dispatcher());
    waiting.watch(comm);
    core::CommandChannel channel(comm, waiting, progress);
    if (m_running)
        channel.pause(CableProtocol::Pause::afterSwitching);  // the cut run's last command gets its pause
    for (;;) {
        if (!next.stillOnReport.empty())
            std::fprintf(stderr, "%s\n", next.stillOnReport.c_str());
        if (!next.run)
            return;
        const window::OperationRequest request = *next.run;
        if (request.delayMs > 0)
            channel.pause(request.delayMs);
        core::CableRun found;
        bool failed = false;
        try {
            runOnCable(channel, request, found);
        } catch (const std::exception& failure) {
            std::fprintf(stderr, "%s\n", failure.what());
            failed = true;
        } catch (...) {
            failed = true;
        }
        next = m_model.operationFinished(request, found, failed);
    }
}
