// The platform-free half of the serial-port component: settings, messages and the hand-off
// of line events to the user-interface thread.
#include "SerialPort.h"

#include <system_error>
#include <utility>

namespace serial {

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
    m_impl.reset();  // the platform's Impl stops the watcher and closes the device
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
    m_baudRate = rate;
    if (isOpen())
        applyLineSettings();
}

std::thread SerialPort::startWatcher(const std::weak_ptr<const void>& session,
                                     std::function<void(const EventSink&)> watch)
{
    try {
        return std::thread([this, session, watch = std::move(watch)] {
            watch([this, &session](LineEvent event, int queued) { postEvent(session, event, queued); });
        });
    } catch (const std::system_error& e) {
        const int code = e.code().value();
        raiseSerialError(SerialFault::NoResources, "Error accessing specified device", code);
    }
}

void SerialPort::postEvent(const std::weak_ptr<const void>& session, LineEvent event, int queued)
{
    if (!m_dispatch)
        return;
    // Runs on the user-interface thread, where close(), the destructor and the handlers'
    // assignments run too: a live session there means this object and its port are still
    // the ones that saw the event.
    m_dispatch([this, session, event, queued] {
        if (session.expired())
            return;
        switch (event) {
        case LineEvent::BytesReceived:
            if (onBytesReceived && queued > 0)
                onBytesReceived(queued);
            break;
        case LineEvent::OutputEmpty:
            if (onOutputEmpty)
                onOutputEmpty();
            break;
        case LineEvent::CtsChanged:
            if (onCtsChanged)
                onCtsChanged();
            break;
        case LineEvent::DsrChanged:
            if (onDsrChanged)
                onDsrChanged();
            break;
        }
    });
}

}  // namespace serial
