// The serial-port component on the Win32 communications API, with overlapped I/O: reads
// and writes are bounded by readTimeoutMs and writeTimeoutMs, and a wait for input blocks
// in WaitCommEvent for the next byte, bounded by its deadline. Bytes that have arrived are
// taken from the driver into the port's own queue before each such wait, so that the wait
// sleeps until the next byte whether the driver tells of arrivals or of bytes waiting. A
// drain looks at the output queue between short sleeps.
#include "SerialPort.h"

#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0601  // CancelIoEx
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace serial {

namespace {

using Clock = SerialPort::Clock;

// The driver's queues, and the flow-control limits (a quarter of the input queue) that
// go with them.
constexpr DWORD kInputQueueBytes = 4096;
constexpr DWORD kOutputQueueBytes = 8192;
constexpr WORD kFlowLimitBytes = kInputQueueBytes / 4;
// The comm event that ends a wait for input.
constexpr DWORD kWaitEvents = EV_RXCHAR;
// How long a drain sleeps between its looks at the output queue, and a wait for input
// between its looks at the queue where the driver takes no event wait.
constexpr DWORD kLookMs = 2;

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

// Milliseconds until `deadline`, rounded up so that a wait never ends early; 0 once passed.
DWORD msUntil(Clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<DWORD>(std::clamp<long long>(left, 0, 24 * 60 * 60 * 1000));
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

// Ends a WaitCommEvent still pending on `wait`, whose OVERLAPPED must outlive it. Wine
// cannot cancel one, and a mask cleared while the wait was on its way does not end it: the
// mask is cleared until the wait is over.
void endCommWait(HANDLE handle, OverlappedEvent& wait)
{
    CancelIoEx(handle, wait.get());
    while (WaitForSingleObject(wait.event(), 0) == WAIT_TIMEOUT) {
        SetCommMask(handle, 0);
        WaitForSingleObject(wait.event(), 50);
    }
    DWORD ignored = 0;
    GetOverlappedResult(handle, wait.get(), &ignored, TRUE);
}

}  // namespace

std::string systemErrorText(int errorCode)
{
    char* words = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(errorCode), 0, reinterpret_cast<char*>(&words), 0, nullptr);
    std::string text = length && words ? std::string(words, length) : std::string();
    if (words)
        LocalFree(words);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    return text;
}

struct SerialPort::Impl {
    HANDLE handle = INVALID_HANDLE_VALUE;
    int readTimeoutMs = 500;
    // Bytes taken from the driver by a wait and not yet read: the head of the input queue.
    std::string received;
    // The wait for the next comm event. Once begun it stays pending, across waits for input,
    // until an event ends it or the port closes: no wait has to be cancelled on its way out.
    OverlappedEvent commWait;
    DWORD commEvents = 0;  // where that wait writes the events that end it, while it is pending
    bool commWaitPending = false;

    enum class CommWait { Pending, Came, Unavailable };
    // Begins the wait for the next comm event unless one is pending already.
    CommWait beginCommWait()
    {
        if (commWaitPending)
            return CommWait::Pending;
        if (!commWait.valid())
            return CommWait::Unavailable;
        ResetEvent(commWait.event());
        if (WaitCommEvent(handle, &commEvents, commWait.get()))
            return CommWait::Came;
        if (GetLastError() != ERROR_IO_PENDING)
            return CommWait::Unavailable;
        commWaitPending = true;
        return CommWait::Pending;
    }

    // Blocks until the pending comm event comes or `limitMs` is spent; whether it came.
    bool awaitCommEvent(DWORD limitMs)
    {
        if (WaitForSingleObject(commWait.event(), limitMs) != WAIT_OBJECT_0)
            return false;
        DWORD ignored = 0;
        GetOverlappedResult(handle, commWait.get(), &ignored, FALSE);
        commWaitPending = false;
        return true;
    }

    // Reads up to `count` bytes that have arrived into `buffer` (the driver returns at once
    // with what it has); raises "Read error" when the driver refuses.
    int readArrived(char* buffer, int count)
    {
        // The driver fills a buffer of its own, so that the caller's bytes beyond what
        // arrived stay as they were.
        std::vector<char> arrived(static_cast<size_t>(count));
        const int n = transfer(handle, readTimeoutMs, "Read error", [&](OVERLAPPED* io, DWORD* moved) {
            return ReadFile(handle, arrived.data(), static_cast<DWORD>(count), moved, io) != FALSE;
        });
        if (n > 0)
            std::memcpy(buffer, arrived.data(), static_cast<size_t>(n));
        return n;
    }

    // Moves what the driver holds into `received`; how many bytes it moved, or -1 when the
    // port cannot tell (its device gone).
    int takeArrived()
    {
        COMSTAT status{};
        if (!readCommStatus(handle, status))
            return -1;
        if (status.cbInQue == 0)
            return 0;
        std::vector<char> chunk(status.cbInQue);
        try {
            const int n = readArrived(chunk.data(), static_cast<int>(chunk.size()));
            if (n > 0)
                received.append(chunk.data(), static_cast<size_t>(n));
            return std::max(n, 0);
        } catch (const SerialError&) {
            return -1;  // the read that follows tells why
        }
    }

    ~Impl()
    {
        if (commWaitPending)
            endCommWait(handle, commWait);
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

void SerialPort::continueHolderLook(Clock::time_point) {}

std::optional<SerialError> SerialPort::finishHolderLook()
{
    return std::nullopt;
}

std::string SerialPort::devicePathFor(const std::string& portName)
{
    return "\\\\.\\" + portName;
}

namespace {

// The cable's line settings in one block, at `baudRate`.
void applyLineSettings(HANDLE handle, int baudRate)
{
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(handle, &dcb))
        raiseLastError("Error updating DataControlBlock", settingFault);
    dcb.BaudRate = static_cast<DWORD>(baudRate);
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
    if (!SetCommState(handle, &dcb))
        raiseLastError("Error updating DataControlBlock", settingFault);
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

    // From here the Impl closes the handle on any failure: a device that refuses its
    // settings is no port to send on.
    std::unique_ptr<Impl, ImplDeleter> impl(new Impl);
    impl->handle = handle;
    impl->readTimeoutMs = readTimeoutMs;
    // A character device without comm events (NUL, a printer) is no serial port.
    if (!SetCommMask(handle, kWaitEvents))
        raiseLastError("Error accessing specified device", settingFault);
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;  // a read returns at once with what has arrived
    if (!SetCommTimeouts(handle, &timeouts))
        raiseLastError("Error updating CommTimeouts", settingFault);
    applyLineSettings(handle, m_baudRate);
    if (!SetupComm(handle, kInputQueueBytes, kOutputQueueBytes))
        raiseLastError("Error initializing Read/Write Buffers", settingFault);
    // Bytes left over from before this open (an earlier reply longer than expected) would
    // be read as the start of the first reply: every open starts with an empty input queue.
    PurgeComm(handle, PURGE_RXCLEAR);
    m_impl = std::move(impl);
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
    // What a wait has taken from the driver comes first.
    std::string& received = m_impl->received;
    const int taken = std::min<int>(count, static_cast<int>(received.size()));
    std::memcpy(buffer, received.data(), static_cast<size_t>(taken));
    received.erase(0, static_cast<size_t>(taken));
    if (taken == count)
        return taken;
    try {
        const int n = m_impl->readArrived(buffer + taken, count - taken);
        return n < 0 && taken == 0 ? n : taken + std::max(n, 0);
    } catch (const SerialError&) {
        if (taken == 0)
            throw;
        return taken;  // the failure shows at the next read
    }
}

int SerialPort::waitForInput(int count, Clock::time_point deadline)
{
    if (!isOpen())
        return -1;
    Impl& port = *m_impl;
    bool eventCame = false;
    for (;;) {
        const int moved = port.takeArrived();
        const int queued = static_cast<int>(port.received.size());
        if (moved < 0)
            return queued >= count ? queued : -1;
        if (queued >= count || Clock::now() >= deadline)
            return queued;
        const DWORD left = msUntil(deadline);
        // An event with nothing to take would only come again at once: the next look waits.
        if (eventCame && moved == 0)
            Sleep(std::min(kLookMs, left));
        eventCame = false;
        switch (port.beginCommWait()) {
        case Impl::CommWait::Came:
            eventCame = true;
            continue;
        case Impl::CommWait::Unavailable:
            Sleep(std::min(kLookMs, left));  // no event wait to be had: look again shortly
            continue;
        case Impl::CommWait::Pending:
            break;
        }
        // A byte that came just before the wait began may wake nothing: then the wait
        // looks again shortly.
        COMSTAT status{};
        const bool arrivedMeanwhile = readCommStatus(port.handle, status) && status.cbInQue > 0;
        eventCame = port.awaitCommEvent(arrivedMeanwhile ? std::min(kLookMs, msUntil(deadline)) : msUntil(deadline));
    }
}

bool SerialPort::drainOutput(Clock::time_point deadline)
{
    for (;;) {
        const int queued = outputQueueCount();
        if (queued <= 0)
            return queued == 0;
        const DWORD left = msUntil(deadline);
        if (left == 0)
            return false;
        Sleep(std::min(kLookMs, left));
    }
}

int SerialPort::inputQueueCount() const
{
    COMSTAT status{};
    if (!isOpen() || !readCommStatus(m_impl->handle, status))
        return -1;
    return static_cast<int>(m_impl->received.size() + status.cbInQue);
}

int SerialPort::outputQueueCount() const
{
    COMSTAT status{};
    if (!isOpen() || !readCommStatus(m_impl->handle, status))
        return -1;
    return static_cast<int>(status.cbOutQue);
}

namespace {
// Whether the modem line `bit` (MS_DSR_ON, MS_CTS_ON) is on; raises `failureText` with the
// system's code when it cannot be read.
bool modemLineOn(HANDLE handle, DWORD bit, const char* failureText)
{
    DWORD status = 0;
    if (!GetCommModemStatus(handle, &status))
        raiseLastError(failureText, ioFault);
    return (status & bit) != 0;
}
}  // namespace

bool SerialPort::isDsrOn() const
{
    return isOpen() && modemLineOn(m_impl->handle, MS_DSR_ON, "Error reading the DSR line");
}

bool SerialPort::isCtsOn() const
{
    return isOpen() && modemLineOn(m_impl->handle, MS_CTS_ON, "Error reading the CTS line");
}

void SerialPort::setDtr(bool on)
{
    requireOpen();
    if (!EscapeCommFunction(m_impl->handle, on ? SETDTR : CLRDTR))
        raiseLastError("EscapeCommFunction failure", ioFault);
}

}  // namespace serial
