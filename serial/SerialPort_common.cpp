// The platform-free half of the serial-port component: settings, messages, and the read
// that waits.
#include "SerialPort.h"

namespace serial {

std::string serialErrorMessage(const std::string& text, int errorCode)
{
    return text + " (Error: " + std::to_string(errorCode) + ") ";
}

void raiseSerialError(SerialFault cause, const char* text, int errorCode)
{
    throw SerialError(cause, serialErrorMessage(text, errorCode), errorCode,
                      errorCode > 0 ? systemErrorText(errorCode) : std::string());
}

SerialPort::SerialPort() = default;

SerialPort::~SerialPort()
{
    close();
}

bool SerialPort::isOpen() const
{
    return m_impl != nullptr;
}

void SerialPort::requireClosed() const
{
    if (isOpen())
        raiseSerialError(SerialFault::AlreadyOpen, "Port already assigned (open)", -1);
}

void SerialPort::requireOpen() const
{
    if (!isOpen())
        raiseSerialError(SerialFault::NotOpen, "Port not open, unable to complete operation", -1);
}

void SerialPort::close()
{
    m_impl.reset();  // the platform's Impl lets the device go
}

void SerialPort::setDeviceName(const std::string& name)
{
    if (name == m_deviceName)
        return;
    requireClosed();
    m_deviceName = name;
}

void SerialPort::setBaudRate(int rate)
{
    if (rate == m_baudRate)
        return;
    requireClosed();
    m_baudRate = rate;
}

int SerialPort::read(char* buffer, int count, Clock::time_point deadline)
{
    requireOpen();
    waitForInput(count, deadline);
    return read(buffer, count);
}

}  // namespace serial
