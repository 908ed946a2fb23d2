#include "CommandChannel.h"

#include "OpenFailure.h"
#include "PortAccess.h"

#include <algorithm>

namespace core {

CommandChannel::CommandChannel(TComm& comm, Waiting& waiting, Progress& progress)
    : m_comm(comm), m_waiting(waiting), m_progress(progress)
{
}

bool CommandChannel::open(const std::string& portName, int baudRate)
{
    m_comm.setDeviceName(TComm::devicePathFor(portName));
    m_comm.setWriteBufSize(8192);
    m_comm.WriteTimeout = baudRate < 1000 ? 2000 : 50;
    m_comm.setBaudRate(baudRate);
    try {
        m_comm.Open();
        return true;
    } catch (const ECommError& failure) {
        m_progress.openFailed(openFailureMessage(failure, portName, m_comm.DeviceName(), baudRate),
                              isPermissionDenied(failure));
        return false;
    }
}

void CommandChannel::close()
{
    if (m_comm.IsOpen())
        m_comm.Close();
}

bool CommandChannel::isOpen() const
{
    return m_comm.IsOpen();
}

void CommandChannel::clearDtr()
{
    m_comm.SetDtr(false);
}

bool CommandChannel::dsr() const
{
    return m_comm.IsDsrOn();
}

void CommandChannel::send(const std::string& text, int count)
{
    const int length = std::min<int>(count, int(text.size()));
    if (m_waiting.forTxEmpty(500) && m_comm.Write(text.data(), length) == count)
        return;
    m_progress.sendFailed();
    throw ECommError(" Error while sending byte on serial port", 0);
}

void CommandChannel::pause(int budgetMs)
{
    m_waiting.forInput(budgetMs, 1);
}

int CommandChannel::receive(int budgetMs, std::string& reply)
{
    m_waiting.forInput(budgetMs, int(reply.size()));
    return m_comm.Read(reply.data(), int(reply.size()));
}

int CommandChannel::ask(const std::string& command, int budgetMs, std::string& reply)
{
    send(command);
    return receive(budgetMs, reply);
}

}  // namespace core
