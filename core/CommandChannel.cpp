#include "CommandChannel.h"

#include "OpenFailure.h"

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
    try {
        m_comm.open();
        return true;
    } catch (const SerialError& failure) {
        m_progress.openFailed(openFailureMessage(failure, portName, m_comm.deviceName(), baudRate),
                              isPermissionDenied(failure));
        return false;
    }
}

void CommandChannel::close()
{
    if (m_comm.isOpen())
        m_comm.close();
}

bool CommandChannel::isOpen() const
{
    return m_comm.isOpen();
}

void CommandChannel::clearDtr()
{
    m_comm.setDtr(false);
}

bool CommandChannel::dsr() const
{
    return m_comm.isDsrOn();
}

void CommandChannel::send(const std::string& text, int count)
{
    const int length = std::min<int>(count, int(text.size()));
    if (m_waiting.forTxEmpty(500) && m_comm.write(text.data(), length) == count)
        return;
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
    return m_comm.read(reply.data(), int(reply.size()));
}

int CommandChannel::ask(const std::string& command, int budgetMs, std::string& reply)
{
    send(command);
    return receive(budgetMs, reply);
}

}  // namespace core
