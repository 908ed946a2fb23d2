// Activate and the supply operations: the model takes the busy gate and names the
// operation, the core runs it on the cable, the model decides what follows from its result.
#include "Activation.h"
#include "FailureLine.h"
#include "SupplyOperation.h"
#include "toolkit/ApplicationServices.h"
#include "MainWindow.h"
#include "ui_MainWindow.h"

#include <cstdio>
#include <exception>

void MainWindow::onActivateClicked()
{
    run(m_model.activateClicked());
}

// While an operation runs the click is turned away; the option shows it until the
// operation's next report is drawn.
void MainWindow::onSupplyChoiceClicked()
{
    if (!m_model.state().busy)
        run(m_model.supplyChoiceClicked(ui->supplyChoices->selectedIndex()));
}

void MainWindow::onResetClicked()
{
    run(m_model.resetClicked());
}

void MainWindow::onStoreDefaultClicked()
{
    run(m_model.storeDefaultClicked());
}

void MainWindow::onPowerOffClicked()
{
    run(m_model.powerOffClicked());
}

void MainWindow::run(const std::optional<window::OperationRequest>& request)
{
    draw();  // the gate turned it away, or the busy cursor
    finish(window::Requests::toRun(request));
}

// A close asked for during the operation is carried out once it ended.
void MainWindow::finish(const window::Requests& requests)
{
    if (!follow(requests))
        return;
    if (m_exitCode)
        emit endApproved(*m_exitCode);
    else
        close();
}

// Each operation runs to its end inside its own waits; the window keeps processing its
// messages meanwhile. A failure is reported once the model has taken the run's end.
// Whether the window may close now.
bool MainWindow::follow(const window::Requests& requests)
{
    window::Requests next = requests;
    for (;;) {
        if (!next.stillOnReport.empty())
            std::fprintf(stderr, "%s\n", next.stillOnReport.c_str());
        if (!next.askAboutPort.empty()) {
            const std::string question = window::supplyStillOnQuestion(next.askAboutPort);
            next = m_model.closeRetryChosen(applicationServices().askRetry(QString::fromLatin1(question)));
            draw();
            continue;
        }
        if (!next.run)
            return next.close;
        const window::OperationRequest request = *next.run;
        if (request.delayMs > 0)
            m_channel->pause(request.delayMs);  // the port is closed: a pause that keeps the window going
        core::CableRun found;
        std::exception_ptr failure;
        m_running = &request;
        m_runningFound = &found;
        try {
            runOnCable(*m_channel, request, found);
        } catch (...) {
            failure = std::current_exception();
        }
        m_running = nullptr;
        m_runningFound = nullptr;
        const bool unattended = m_model.unattended();
        const bool portGone = window::portGoneAfter(found, failure, m_channel->lostThePort());
        const window::RunEnd end =
            window::runEndOf({found, m_channel->openFailure(), m_channel->openFailureText(), failure, portGone});
        next = m_model.operationFinished(request, found, failure != nullptr, end.causeLine);
        draw();
        if (end.errorBoxText)
            reportFailure(*end.errorBoxText, unattended);
    }
}

// The core has closed the port by the time it returns, however the run ended.
void runOnCable(core::CommandChannel& channel, const window::OperationRequest& request, core::CableRun& found)
{
    const core::FirstIdentify first = request.identifyFirst ? core::FirstIdentify::Yes : core::FirstIdentify::No;
    switch (request.operation) {
    case window::Operation::Activate:
        core::activate(channel, request.port, found);
        break;
    case window::Operation::SupplyChoice:
        core::runSupplyCommand(channel, request.port, core::supplyChoice(request.supplyItem), found, first);
        break;
    case window::Operation::Reset:
        core::runSupplyCommand(channel, request.port, core::resetSupply, found, first);
        break;
    case window::Operation::StoreDefault:
        core::runSupplyCommand(channel, request.port, core::storeDefault, found, first);
        break;
    case window::Operation::PowerOff:
        core::runSupplyCommand(channel, request.port, core::powerOff, found, first);
        break;
    }
}

// As the default error box would say it; with nobody at the screen (a signal, the end of
// the session) on standard error instead, so that the program still ends.
void MainWindow::reportFailure(const std::string& text, bool unattended)
{
    if (unattended)
        std::fprintf(stderr, "%s\n", text.c_str());
    else
        applicationServices().showErrorBox(QString::fromLocal8Bit(text));
}

// The port name in the message is the one-byte form the port was opened by. With nobody
// at the screen the message goes to standard error: no box waits for a click.
void MainWindow::tellOpenFailure(const std::string& message)
{
    if (m_model.unattended())
        std::fprintf(stderr, "%s\n", message.c_str());
    else
        applicationServices().messageBox(QString::fromLatin1(message));
}

void MainWindow::beep()
{
    applicationServices().beep();
}
