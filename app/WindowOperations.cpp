// Activate and the supply operations: the model takes the busy gate and names the
// operation, the core runs it on the cable, the model decides what follows from its result.
#include "Activation.h"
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
    finish({.run = request, .close = false});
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
    while (next.run) {
        const window::OperationRequest request = *next.run;
        core::CableRun found;
        std::exception_ptr failure;
        try {
            runOnCable(request, found);
        } catch (...) {
            failure = std::current_exception();
        }
        const bool unattended = m_model.unattended();
        next = m_model.operationFinished(request, found, failure != nullptr);
        draw();
        if (failure)
            reportFailure(failure, unattended);
    }
    return next.close;
}

// The core has closed the port by the time it returns, however the run ended.
void MainWindow::runOnCable(const window::OperationRequest& request, core::CableRun& found)
{
    const core::FirstIdentify first = request.identifyFirst ? core::FirstIdentify::Yes : core::FirstIdentify::No;
    switch (request.operation) {
    case window::Operation::Activate:
        core::activate(*m_channel, request.port, found);
        break;
    case window::Operation::SupplyChoice:
        core::runSupplyCommand(*m_channel, request.port, core::supplyChoice(request.supplyItem), found, first);
        break;
    case window::Operation::Reset:
        core::runSupplyCommand(*m_channel, request.port, core::resetSupply, found, first);
        break;
    case window::Operation::StoreDefault:
        core::runSupplyCommand(*m_channel, request.port, core::storeDefault, found, first);
        break;
    case window::Operation::PowerOff:
        core::runSupplyCommand(*m_channel, request.port, core::powerOff, found, first);
        break;
    }
}

// As the default error box would say it; with nobody at the screen (a signal, the end of
// the session) on standard error instead, so that the program still ends.
void MainWindow::reportFailure(const std::exception_ptr& failure, bool unattended)
{
    QString message = QStringLiteral("Unexpected failure");
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& raised) {
        message = QString::fromLocal8Bit(raised.what());
    } catch (...) {
    }
    if (unattended)
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    else
        applicationServices().showErrorBox(message);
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
