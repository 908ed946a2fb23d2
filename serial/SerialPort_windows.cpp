// The serial-port component on the Win32 communications API, with overlapped I/O so that
// reads and writes are bounded by readTimeoutMs and writeTimeoutMs, and a watcher thread that
// waits for the comm events it monitors.
#include "SerialPort.h"

#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0601  // CancelIoEx
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

namespace serial {

namespace {

// The driver's queues, and the flow-control limits (a quarter of the input queue) that
// go with them.
constexpr DWORD kInputQueueBytes = 4096;
constexpr DWORD kOutputQueueBytes = 8192;
constexpr WORD kFlowLimitBytes = kInputQueueBytes / 4;
// The comm events the component tells of.
constexpr DWORD kWatchedEvents = EV_RXCHAR | EV_TXEMPTY | EV_CTS | EV_DSR;

// Why the device could not be opened, by the system's code.
SerialFault openFault(DWORD code)
{
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return SerialFault::NotFound;
    case ERROR_ACCESS_DENIED:  // Windows does not tell a forbidden port from a busy one
    case ERROR_SHARING_VIOLATION:
        return SerialFault::InUse;
    default:
        return SerialFault::IoError;
    }
}

// A value called invalid (the rate) is refused; a device gone or taken keeps its own
// cause; any other failure means the device takes no comm settings at all.
SerialFault settingFault(DWORD code)
{
    switch (code) {
    case ERROR_INVALID_PARAMETER:
        return SerialFault::RateRefused;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_ACCESS_DENIED:
        return openFault(code);
    default:
        return SerialFault::SettingsRefused;
    }
}

// Raises `text` with the thread's last error, as `classify` reads it.
[[noreturn]] void raiseLastError(const char* text, SerialFault (*classify)(DWORD))
{
    const DWORD code = GetLastError();
    raiseSerialError(classify(code), text, static_cast<int>(code));
}

SerialFault ioFault(DWORD)
{
    return SerialFault::IoError;
}

// The driver's queue counts (and the line errors, which it clears).
bool readCommStatus(HANDLE handle, COMSTAT& status)
{
    DWORD errors = 0;
    return ClearCommError(handle, &errors, &status) != FALSE;
}

DWORD waitLimit(int ms)
{
    return static_cast<DWORD>(std::max(ms, 0));
}

// A manual-reset event for one overlapped operation.
class OverlappedEvent {
public:
    OverlappedEvent()
    {
        m_overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    }
    ~OverlappedEvent()
    {
        if (m_overlapped.hEvent)
            CloseHandle(m_overlapped.hEvent);
    }
    OverlappedEvent(const OverlappedEvent&) = delete;
    OverlappedEvent& operator=(const OverlappedEvent&) = delete;

    bool valid() const { return m_overlapped.hEvent != nullptr; }
    OVERLAPPED* get() { return &m_overlapped; }
    HANDLE event() const { return m_overlapped.hEvent; }

private:
    OVERLAPPED m_overlapped{};
};

// Runs one overlapped transfer and waits up to `limitMs` for it. Returns the bytes moved,
// or -1 when the time ran out (the transfer is cancelled then); raises `failureText` when
// the driver refuses it.
template <class Start>
int transfer(HANDLE handle, int limitMs, const char* failureText, Start start)
{
    OverlappedEvent io;
    if (!io.valid())
        raiseLastError(failureText, ioFault);
    DWORD moved = 0;
    if (start(io.get(), &moved))
        return static_cast<int>(moved);
    if (GetLastError() != ERROR_IO_PENDING)
        raiseLastError(failureText, ioFault);
    if (WaitForSingleObject(io.event(), waitLimit(limitMs)) != WAIT_OBJECT_0) {
        // The buffer and the OVERLAPPED must outlive the transfer: wait for the cancel.
        CancelIoEx(handle, io.get());
        GetOverlappedResult(handle, io.get(), &moved, TRUE);
        return -1;
    }
    if (!GetOverlappedResult(handle, io.get(), &moved, FALSE))
        raiseLastError(failureText, ioFault);
    return static_cast<int>(moved);
}

}  // namespace

struct SerialPort::Impl {
    HANDLE handle = INVALID_HANDLE_VALUE;
    HANDLE stopEvent = nullptr;  // tells the watcher to stop
    std::thread watcher;
    // Lives exactly as long as this open port; events hold a weak copy.
    std::shared_ptr<const void> session = std::make_shared<int>(0);

    ~Impl()
    {
        if (watcher.joinable()) {
            SetEvent(stopEvent);
            SetCommMask(handle, 0);  // ends a pending WaitCommEvent
            watcher.join();
        }
        if (stopEvent)
            CloseHandle(stopEvent);
        if (handle != INVALID_HANDLE_VALUE) {
            // Unsent output is dropped, not drained: a stalled adapter must not hold up
            // the close.
            PurgeComm(handle, PURGE_TXABORT | PURGE_TXCLEAR);
            CloseHandle(handle);
        }
    }
};

void SerialPort::ImplDeleter::operator()(Impl* impl) const
{
    delete impl;
}

// The open shares the port with nobody (CreateFile without sharing): there is no look for
// other holders, before the open or beside it, and no pass is ever made.
void SerialPort::HolderPassDeleter::operator()(HolderPass*) const {}

bool SerialPort::holderLookPending() const
{
    return false;
}

void SerialPort::continueHolderLook(std::chrono::steady_clock::time_point) {}

std::optional<SerialError> SerialPort::finishHolderLook()
{
    return std::nullopt;
}

std::string SerialPort::devicePathFor(const std::string& portName)
{
    return "\\\\.\\" + portName;
}

namespace {

// Body of the watcher thread: waits for comm events until the stop event is set or the
// device is gone.
void watchLine(SerialPort::Impl& port, const SerialPort::EventSink& post)
{
    OverlappedEvent wait;
    if (!wait.valid())
        return;
    for (;;) {
        DWORD mask = 0;
        ResetEvent(wait.event());
        if (!WaitCommEvent(port.handle, &mask, wait.get())) {
            if (GetLastError() != ERROR_IO_PENDING)
                return;
            HANDLE waits[2] = {wait.event(), port.stopEvent};
            DWORD ignored = 0;
            if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
                CancelIoEx(port.handle, wait.get());
                // A wait begun after the close cleared the mask is not ended by it, and
                // Wine cannot cancel one: clear the mask again until the wait is over.
                while (WaitForSingleObject(wait.event(), 50) == WAIT_TIMEOUT)
                    SetCommMask(port.handle, 0);
                GetOverlappedResult(port.handle, wait.get(), &ignored, TRUE);
                return;
            }
            if (!GetOverlappedResult(port.handle, wait.get(), &ignored, FALSE))
                return;
        }
        if (WaitForSingleObject(port.stopEvent, 0) == WAIT_OBJECT_0)
            return;
        if (mask & EV_CTS)
            post(SerialPort::LineEvent::CtsChanged, 0);
        if (mask & EV_DSR)
            post(SerialPort::LineEvent::DsrChanged, 0);
        if (mask & EV_RXCHAR) {
            COMSTAT status{};
            if (readCommStatus(port.handle, status) && status.cbInQue > 0)
                post(SerialPort::LineEvent::BytesReceived, static_cast<int>(status.cbInQue));
        }
        if (mask & EV_TXEMPTY)
            post(SerialPort::LineEvent::OutputEmpty, 0);
    }
}

}  // namespace

void SerialPort::open()
{
    requireClosed();
    const HANDLE handle = CreateFileA(m_deviceName.c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        raiseLastError("Error accessing specified device", openFault);
    if (GetFileType(handle) != FILE_TYPE_CHAR) {
        CloseHandle(handle);
        raiseSerialError(SerialFault::NotADevice, "Invalid device handle, access denied", -1);
    }

    std::unique_ptr<Impl, ImplDeleter> impl(new Impl);
    impl->handle = handle;
    impl->stopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!impl->stopEvent)
        raiseLastError("Error accessing specified device", ioFault);  // impl closes the handle
    // A character device without comm events (NUL, a printer) is no serial port.
    if (!SetCommMask(handle, kWatchedEvents))
        raiseLastError("Error accessing specified device", settingFault);
    Impl& port = *impl;
    impl->watcher = startWatcher(impl->session, [&port](const auto& sink) { watchLine(port, sink); });
    m_impl = std::move(impl);

    // A device that refuses its settings is no port to send on: the open fails and the
    // port is closed again.
    try {
        COMMTIMEOUTS timeouts{};
        timeouts.ReadIntervalTimeout = MAXDWORD;  // a read returns at once with what has arrived
        if (!SetCommTimeouts(handle, &timeouts))
            raiseLastError("Error updating CommTimeouts", settingFault);
        applyLineSettings();
        if (!SetupComm(handle, kInputQueueBytes, kOutputQueueBytes))
            raiseLastError("Error initializing Read/Write Buffers", settingFault);
    } catch (const SerialError&) {
        close();
        throw;
    }
    // Bytes left over from before this open (an earlier reply longer than expected) would
    // be read as the start of the first reply: every open starts with an empty input queue.
    PurgeComm(handle, PURGE_RXCLEAR);
}

void SerialPort::applyLineSettings()
{
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(m_impl->handle, &dcb))
        raiseLastError("Error updating DataControlBlock", settingFault);
    dcb.BaudRate = static_cast<DWORD>(m_baudRate);
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_DISABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fTXContinueOnXoff = TRUE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fRtsControl = RTS_CONTROL_DISABLE;
    dcb.fAbortOnError = FALSE;
    dcb.XonLim = kFlowLimitBytes;
    dcb.XoffLim = kFlowLimitBytes;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.XonChar = 17;
    dcb.XoffChar = 19;
    dcb.ErrorChar = 0;
    dcb.EofChar = 0;
    dcb.EvtChar = 0;
    if (!SetCommState(m_impl->handle, &dcb))
        raiseLastError("Error updating DataControlBlock", settingFault);
}

int SerialPort::write(const char* buffer, int count)
{
    requireOpen();
    if (count <= 0)
        return 0;
    const HANDLE handle = m_impl->handle;
    return transfer(handle, writeTimeoutMs, "Write error", [&](OVERLAPPED* io, DWORD* moved) {
        return WriteFile(handle, buffer, static_cast<DWORD>(count), moved, io) != FALSE;
    });
}

int SerialPort::read(char* buffer, int count)
{
    requireOpen();
    if (count <= 0)
        return 0;
    // The driver fills a buffer of its own, so that the caller's bytes beyond what
    // arrived stay as they were.
    std::vector<char> received(static_cast<size_t>(count));
    const HANDLE handle = m_impl->handle;
    const int n = transfer(handle, readTimeoutMs, "Read error", [&](OVERLAPPED* io, DWORD* moved) {
        return ReadFile(handle, received.data(), static_cast<DWORD>(count), moved, io) != FALSE;
    });
    if (n > 0)
        std::memcpy(buffer, received.data(), static_cast<size_t>(n));
    return n;
}

int SerialPort::inputQueueCount() const
{
    COMSTAT status{};
    if (!isOpen() || !readCommStatus(m_impl->handle, status))
        return -1;
    return static_cast<int>(status.cbInQue);
}

int SerialPort::outputQueueCount() const
{
    COMSTAT status{};
    if (!isOpen() || !readCommStatus(m_impl->handle, status))
        return -1;
    return static_cast<int>(status.cbOutQue);
}

bool SerialPort::isDsrOn() const
{
    if (!isOpen())
        return false;
    DWORD status = 0;
    if (!GetCommModemStatus(m_impl->handle, &status))
        raiseLastError("Error reading the DSR line", ioFault);
    return (status & MS_DSR_ON) != 0;
}

bool SerialPort::isCtsOn() const
{
    if (!isOpen())
        return false;
    DWORD status = 0;
    if (!GetCommModemStatus(m_impl->handle, &status))
        raiseLastError("Error reading the CTS line", ioFault);
    return (status & MS_CTS_ON) != 0;
}

void SerialPort::setDtr(bool on)
{
    requireOpen();
    if (!EscapeCommFunction(m_impl->handle, on ? SETDTR : CLRDTR))
        raiseLastError("EscapeCommFunction failure", ioFault);
}

}  // namespace serial
