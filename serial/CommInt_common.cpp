// The platform-free half of the serial-port component: settings, messages and the hand-off
// of line events to the user-interface thread.
#include "CommInt.h"

#include <system_error>
#include <utility>

std::string commErrorMessage(const std::string& text, int errorCode)
{
    return text + " (Error: " + std::to_string(errorCode) + ") ";
}

TComm::TComm(Dispatch dispatch) : m_dispatch(std::move(dispatch)) {}

TComm::~TComm()
{
    Close();
}

bool TComm::IsOpen() const
{
    return m_impl != nullptr;
}

namespace {

[[noreturn]] void raiseAlreadyOpen()
{
    throw ECommError(commErrorMessage("Port already assigned (open)", -1), -1);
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

void TComm::requireClosed() const
{
    if (IsOpen())
        raiseAlreadyOpen();
}

void TComm::requireOpen() const
{
    if (!IsOpen())
        throw ECommError(commErrorMessage("Port not open, unable to complete operation", -1), -1);
}

void TComm::Close()
{
    m_impl.reset();  // the platform's Impl stops the watcher and closes the device
}

void TComm::setDeviceName(const std::string& name)
{
    assignWhileClosed(IsOpen(), m_deviceName, name);
}

void TComm::setReadBufSize(int size)
{
    assignWhileClosed(IsOpen(), m_readBufSize, size);
}

void TComm::setWriteBufSize(int size)
{
    assignWhileClosed(IsOpen(), m_writeBufSize, size);
}

void TComm::setMonitorEvents(unsigned events)
{
    assignWhileClosed(IsOpen(), m_monitorEvents, events);
}

void TComm::setBaudRate(int rate)
{
    if (rate == m_baudRate)
        return;
    m_baudRate = rate;
    if (IsOpen())
        applyLineSettings();
}

std::thread TComm::startWatcher(const std::weak_ptr<const void>& session,
                               std::function<void(const EventSink&)> watch)
{
    try {
        return std::thread([this, session, watch = std::move(watch)] {
            watch([this, &session](unsigned event, int count) { postEvent(session, event, count); });
        });
    } catch (const std::system_error& e) {
        const int code = e.code().value();
        throw ECommError(commErrorMessage("Error accessing specified device", code), code);
    }
}

void TComm::postEvent(const std::weak_ptr<const void>& session, unsigned event, int count)
{
    if (!m_dispatch || !(m_monitorEvents & event))
        return;
    // Runs on the user-interface thread, where Close and the destructor run too: a live
    // session there means this object and its port are still the ones that saw the event.
    m_dispatch([this, session, event, count] {
        if (session.expired())
            return;
        switch (event) {
        case evRxChar:
            if (OnRxChar && count > 0)
                OnRxChar(this, count);
            break;
        case evTxEmpty:
            if (OnTxEmpty)
                OnTxEmpty(this);
            break;
        case evCts:
            if (OnCts)
                OnCts(this);
            break;
        case evDsr:
            if (OnDsr)
                OnDsr(this);
            break;
        default:
            break;
        }
    });
}
