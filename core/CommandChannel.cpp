#include "CommandChannel.h"

#include "CableProtocol.h"
#include "OpenFailure.h"
#include "PortAccess.h"
#include "PortList.h"
#include "Trace.h"

#include <algorithm>

namespace core {

CommandChannel::CommandChannel(serial::SerialPort& comm, Waiting& waiting, Progress& progress)
    : m_port(comm), m_waiting(waiting), m_progress(progress)
{
}

namespace {
// What the trace keeps of a failure: the user's message, then the system's words for its code.
std::string traced(const std::string& message, const serial::SerialError& failure)
{
    return failure.systemText.empty() ? message : message + " [" + failure.systemText + "]";
}

// Under Wine, a COM port whose device went away opens as a device object of Wine's own,
// which is no character device: that port is gone, as it is where the open fails outright.
serial::SerialError asSeenByTheUser(const serial::SerialError& failure, const std::string& portName)
{
#ifdef _WIN32
    if (failure.cause == serial::SerialFault::NotADevice && !serialPortPresent(portName))
        return serial::SerialError(serial::SerialFault::NotFound, failure.what(), failure.errorCode, failure.systemText);
#else
    (void)portName;
#endif
    return failure;
}
}  // namespace

bool CommandChannel::open(const std::string& portName, int baudRate)
{
    m_portName = portName;
    m_port.setDeviceName(serial::SerialPort::devicePathFor(portName));
    m_port.writeTimeoutMs = baudRate < 1000 ? 2000 : 50;
    m_port.setBaudRate(baudRate);
    m_lastDsr.reset();
    m_openFailure.reset();
    m_openFailureText.clear();
    m_supplyTouched = false;
    m_heldElsewhere = false;
    m_stopped = false;
    m_portLost = false;
    m_lastCommand.clear();
    m_strayBytes.clear();
    try {
        m_port.open();
        traceEvent("open", portName + " at " + std::to_string(baudRate) + " baud");
        return true;
    } catch (const serial::SerialError& raised) {
        const serial::SerialError failure = asSeenByTheUser(raised, portName);
        const std::string message = openFailureMessage(failure, portName, m_port.deviceName(), baudRate);
        traceEvent(m_port.isOpen() ? "open" : "open failed", portName + ": " + traced(message, failure));
        m_openFailure = failure;
        m_openFailureText = message;
        m_progress.openFailed(message, isPermissionDenied(failure));
        return false;
    }
}

void CommandChannel::ruleOutOtherHolders()
{
    const std::optional<serial::SerialError> held = m_port.finishHolderLook();
    if (!held)
        return;
    const std::string message = openFailureMessage(*held, m_portName, m_port.deviceName(), m_port.baudRate());
    traceEvent("held", m_portName + ": " + traced(message, *held));
    m_openFailure = *held;
    m_openFailureText = message;
    m_heldElsewhere = true;
    m_progress.openFailed(message, false);
    throw *held;
}

void CommandChannel::close()
{
    if (!m_port.isOpen())
        return;
    // A run stopped as asked ends without a verdict, and a port that went away is told as
    // unplugged (what is left of its device may still count as held): the look is not made
    // to its end for them.
    if (!m_heldElsewhere && !m_stopped && !portGone()) {
        try {
            ruleOutOtherHolders();
        } catch (const serial::SerialError&) {
            // Noted for the caller, who reports the held port in place of the run.
        }
    }
    m_port.close();
    traceEvent("close", m_port.deviceName());
}

bool CommandChannel::isOpen() const
{
    return m_port.isOpen();
}

void CommandChannel::clearDtr()
{
    m_port.setDtr(false);
    traceEvent("line", "DTR off");
}

bool CommandChannel::dsr() const
{
    const bool on = m_port.isDsrOn();
    if (m_port.isOpen() && m_lastDsr != on) {
        traceEvent("line", on ? "DSR on" : "DSR off");
        m_lastDsr = on;
    }
    return on;
}

bool CommandChannel::portGone() const
{
    const bool gone = m_port.isOpen() && m_port.inputQueueCount() < 0;
    m_portLost = m_portLost || gone;
    return gone;
}

void CommandChannel::send(const std::string& text, int count, SupplyEffect effect)
{
    const int length = std::min<int>(count, int(text.size()));
    const std::string command = text.substr(0, std::size_t(length));
    const bool changes = effect == SupplyEffect::Changes;
    // Before the stop request hears of a supply command: a held port gets none.
    if (!m_supplyTouched && changes)
        ruleOutOtherHolders();
    if (!m_supplyTouched && m_stopRequested && m_stopRequested(command, effect)) {
        traceEvent("stopped", "before " + traceBytes(command));
        m_stopped = true;
        throw Interrupted();
    }
    m_supplyTouched = m_supplyTouched || changes;
    noteStrayBytes();
    m_lastCommand = command;
    try {
        if (m_waiting.forTxEmpty(500) && m_port.write(text.data(), length) == count) {
            traceEvent("send", traceBytes(command));
            return;
        }
    } catch (const serial::SerialError&) {
        portGone();  // noted for the caller: a write error of a port that went away
        throw;
    }
    portGone();
    traceEvent("send failed", traceBytes(command));
    m_progress.sendFailed();
    throw serial::SerialError(serial::SerialFault::TimedOut, " Error while sending byte on serial port", 0);
}

void CommandChannel::noteStrayBytes()
{
    const int waiting = m_port.isOpen() ? m_port.inputQueueCount() : 0;
    if (waiting <= 0) {
        m_strayBytes.clear();
        return;
    }
    m_strayBytes = std::to_string(waiting) + (waiting == 1 ? " byte came " : " bytes came ") +
                   (m_lastCommand.empty() ? "before the first command" : "after " + CableProtocol::replyName(m_lastCommand));
}

void CommandChannel::pause(int budgetMs)
{
    m_waiting.forInput(budgetMs, 1);
}

int CommandChannel::receive(int budgetMs, std::string& reply)
{
    m_waiting.forInput(budgetMs, int(reply.size()));
    int got = 0;
    try {
        got = m_port.read(reply.data(), int(reply.size()));
    } catch (const serial::SerialError&) {
        portGone();  // noted for the caller: a read error of a port that went away
        throw;
    }
    if (tracing())
        traceEvent("reply", traceBytes(reply.substr(0, std::size_t(std::max(got, 0)))) + " (" +
                                std::to_string(std::max(got, 0)) + " of " + std::to_string(reply.size()) + " bytes)");
    return got;
}

int CommandChannel::ask(const std::string& command, int budgetMs, std::string& reply)
{
    send(command, SupplyEffect::None);
    return receive(budgetMs, reply);
}

}  // namespace core
