#include "CommandChannel.h"

#include "OpenFailure.h"
#include "PortAccess.h"
#include "SupplyTable.h"
#include "Trace.h"

#include <algorithm>

namespace core {

CommandChannel::CommandChannel(SerialPort& comm, Waiting& waiting, Progress& progress)
    : m_comm(comm), m_waiting(waiting), m_progress(progress)
{
}

bool CommandChannel::open(const std::string& portName, int baudRate)
{
    m_comm.setDeviceName(SerialPort::devicePathFor(portName));
    m_comm.setWriteBufferSize(8192);
    m_comm.writeTimeoutMs = baudRate < 1000 ? 2000 : 50;
    m_comm.setBaudRate(baudRate);
    m_lastDsr.reset();
    m_openFailure.reset();
    m_openFailureText.clear();
    m_supplyTouched = false;
    m_portLost = false;
    try {
        m_comm.open();
        traceEvent("open", portName + " at " + std::to_string(baudRate) + " baud");
        return true;
    } catch (const SerialError& failure) {
        const std::string message = openFailureMessage(failure, portName, m_comm.deviceName(), baudRate);
        traceEvent(m_comm.isOpen() ? "open" : "open failed", portName + ": " + message);
        m_openFailure = failure;
        m_openFailureText = message;
        m_progress.openFailed(message, isPermissionDenied(failure));
        return false;
    }
}

void CommandChannel::close()
{
    if (!m_comm.isOpen())
        return;
    m_comm.close();
    traceEvent("close", m_comm.deviceName());
}

bool CommandChannel::isOpen() const
{
    return m_comm.isOpen();
}

void CommandChannel::clearDtr()
{
    m_comm.setDtr(false);
    traceEvent("line", "DTR off");
}

bool CommandChannel::dsr() const
{
    const bool on = m_comm.isDsrOn();
    if (m_comm.isOpen() && m_lastDsr != on) {
        traceEvent("line", on ? "DSR on" : "DSR off");
        m_lastDsr = on;
    }
    return on;
}

bool CommandChannel::portGone() const
{
    const bool gone = m_comm.isOpen() && m_comm.inputQueueCount() < 0;
    m_portLost = m_portLost || gone;
    return gone;
}

void CommandChannel::send(const std::string& text, int count)
{
    const int length = std::min<int>(count, int(text.size()));
    const std::string command = text.substr(0, std::size_t(length));
    if (!m_supplyTouched && m_stopRequested && m_stopRequested()) {
        traceEvent("stopped", "before " + traceBytes(command));
        throw Interrupted();
    }
    m_supplyTouched = m_supplyTouched || changesTheSupply(command);
    try {
        if (m_waiting.forTxEmpty(500) && m_comm.write(text.data(), length) == count) {
            traceEvent("send", traceBytes(command));
            return;
        }
    } catch (const SerialError&) {
        portGone();  // noted for the caller: a write error of a port that went away
        throw;
    }
    portGone();
    traceEvent("send failed", traceBytes(command));
    m_progress.sendFailed();
    throw SerialError(SerialFault::TimedOut, " Error while sending byte on serial port", 0);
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
        got = m_comm.read(reply.data(), int(reply.size()));
    } catch (const SerialError&) {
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
    send(command);
    return receive(budgetMs, reply);
}

}  // namespace core
