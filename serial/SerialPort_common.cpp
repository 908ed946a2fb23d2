// The platform-free half of the serial-port component: settings, messages and the hand-off
// of line events to the user-interface thread.
#include "SerialPort.h"

#include <system_error>
#include <utility>

std::string serialErrorMessage(const std::string& text, int errorCode)
{
    return text + " (Error: " + std::to_string(errorCode) + ") ";
}

void raiseSerialError(SerialFault cause, const char* text, int errorCode)
{
    throw SerialError(cause, serialErrorMessage(text, errorCode), errorCode);
}

SerialPort::SerialPort(Dispatch dispatch) : m_dispatch(std::move(dispatch)) {}

SerialPort::~SerialPort()
{
    close();
}

bool SerialPort::isOpen() const
{
    return m_impl != nullptr;
}

namespace {

[[noreturn]] void raiseAlreadyOpen()
{
    raiseSerialError(SerialFault::AlreadyOpen, "Port already assigned (open)", -1);
}

// A setting that the open port depends on: a new value only while the port is closed.
template <class T>
void assignWhileClosed(bool open, T& setting, const T& value)
{
    if (value == setting)
        return;
    if (open)
        raiseAlreadyOpen();
    setting = value;
}

}  // namespace

void SerialPort::requireClosed() const
{
    if (isOpen())
        raiseAlreadyOpen();
}

void SerialPort::requireOpen() const
{
    if (!isOpen())
        raiseSerialError(SerialFault::NotOpen, "Port not open, unable to complete operation", -1);
}

void SerialPort::close()
{
    m_impl.reset();  // the platform's Impl stops the watcher and closes the device
}

void SerialPort::setDeviceName(const std::string& name)
{
    assignWhileClosed(isOpen(), m_deviceName, name);
}

void SerialPort::setReadBufferSize(int size)
{
    assignWhileClosed(isOpen(), m_readBufSize, size);
}

void SerialPort::setWriteBufferSize(int size)
{
    assignWhileClosed(isOpen(), m_writeBufSize, size);
}

void SerialPort::setMonitoredEvents(unsigned events)
{
    assignWhileClosed(isOpen(), m_monitorEvents, events);
}

void SerialPort::setBaudRate(int rate)
{
    if (rate == m_baudRate)
        return;
    m_baudRate = rate;
    if (isOpen())
        applyLineSettings();
}

std::thread SerialPort::startWatcher(const std::weak_ptr<const void>& session,
                               std::function<void(const EventSink&)> watch)
{
    try {
        return std::thread([this, session, watch = std::move(watch)] {
            watch([this, &session](unsigned event, int count) { postEvent(session, event, count); });
        });
    } catch (const std::system_error& e) {
        const int code = e.code().value();
        raiseSerialError(SerialFault::NoResources, "Error accessing specified device", code);
    }
}

void SerialPort::postEvent(const std::weak_ptr<const void>& session, unsigned event, int count)
{
    if (!m_dispatch || !(m_monitorEvents & event))
        return;
    // Runs on the user-interface thread, where close() and the destructor run too: a live
    // session there means this object and its port are still the ones that saw the event.
    m_dispatch([this, session, event, count] {
        if (session.expired())
            return;
        switch (event) {
        case bytesReceivedEvent:
            if (onBytesReceived && count > 0)
                onBytesReceived(this, count);
            break;
        case outputEmptyEvent:
            if (onOutputEmpty)
                onOutputEmpty(this);
            break;
        case ctsChangedEvent:
            if (onCtsChanged)
                onCtsChanged(this);
            break;
        case dsrChangedEvent:
            if (onDsrChanged)
                onDsrChanged(this);
            break;
        default:
            break;
        }
    });
}
