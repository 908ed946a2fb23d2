#include "CommandChannel.h"

#include "OpenFailure.h"
#include "PortAccess.h"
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

void CommandChannel::send(const std::string& text, int count)
{
    const int length = std::min<int>(count, int(text.size()));
    if (m_waiting.forTxEmpty(500) && m_comm.write(text.data(), length) == count) {
        traceEvent("send", traceBytes(text.substr(0, std::size_t(length))));
        return;
    }
    traceEvent("send failed", traceBytes(text.substr(0, std::size_t(length))));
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
    const int got = m_comm.read(reply.data(), int(reply.size()));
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
