// The serial-port component: opens one COM port with fixed line settings, moves bytes,
// reports queue counts and the DSR line, and watches the line on a thread of its own.
// Free of Qt: events reach the user-interface thread through the dispatch function
// that the application hands to the constructor.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

// Failure of the component and of the command channel above it. ErrorCode holds the
// operating system's code (mapped to 2, 5 and 87 where the open failed because the
// device is missing, busy or forbidden, or refused a setting), or -1 when the
// component found the fault itself. On POSIX a device the user may not open keeps
// EACCES: there, forbidden is not busy.
class ECommError : public std::runtime_error {
public:
    ECommError(const std::string& message, int errorCode)
        : std::runtime_error(message), ErrorCode(errorCode) {}
    int ErrorCode;
};

// Builds the component's usual message: its own text followed by " (Error: %d) ".
std::string commErrorMessage(const std::string& text, int errorCode);

enum CommEventFlag : unsigned {
    evBreak = 1u << 0,
    evCts = 1u << 1,
    evDsr = 1u << 2,
    evError = 1u << 3,
    evRing = 1u << 4,
    evRlsd = 1u << 5,
    evRxChar = 1u << 6,
    evRxFlag = 1u << 7,
    evTxEmpty = 1u << 8,
};
constexpr unsigned allCommEvents = 0x1FF;

enum class FlowControl { None };
enum class DataBits { da8 = 8 };
enum class Parity { paNone };
enum class StopBits { sb10 };

class TComm {
public:
    // Runs a call later on the user-interface thread. Must return without waiting for it.
    using Dispatch = std::function<void(std::function<void()>)>;

    explicit TComm(Dispatch dispatch);
    ~TComm();  // closes the port
    TComm(const TComm&) = delete;
    TComm& operator=(const TComm&) = delete;

    // Settings. DeviceName, ReadBufSize, WriteBufSize and MonitorEvents change only while
    // the port is closed: a new value while open raises "Port already assigned (open)", -1;
    // the value it already has does nothing. BaudRate applies at once when open.
    const std::string& DeviceName() const { return m_deviceName; }
    void setDeviceName(const std::string& name);
    int BaudRate() const { return m_baudRate; }
    void setBaudRate(int rate);
    int ReadBufSize() const { return m_readBufSize; }
    void setReadBufSize(int size);
    int WriteBufSize() const { return m_writeBufSize; }
    void setWriteBufSize(int size);
    unsigned MonitorEvents() const { return m_monitorEvents; }
    void setMonitorEvents(unsigned events);
    int ReadTimeout = 500;   // ms that Read may wait for the driver
    int WriteTimeout = 100;  // ms that Write may wait for the driver

    // The system path of a port as the port list names it ("\\.\COM5", "/dev/ttyUSB0").
    static std::string devicePathFor(const std::string& portName);

    void Open();
    void Close();
    bool IsOpen() const;
    // Write, Read and SetDtr on a closed port raise "Port not open, unable to complete
    // operation", -1.
    int Write(const char* buffer, int count);  // bytes written, -1 on time-out
    int Read(char* buffer, int count);         // bytes copied without waiting, -1 on time-out
    int InputQueueCount() const;               // -1 when closed or unreadable
    int OutputQueueCount() const;              // -1 when closed or unreadable
    bool IsDsrOn() const;
    void SetDtr(bool on);

    // Events, run on the user-interface thread through the dispatch function. Events of a
    // port that was closed (or reopened) in the meantime are dropped. Only the events in
    // MonitorEvents are raised.
    std::function<void(TComm* sender, int count)> OnRxChar;
    std::function<void(TComm* sender)> OnTxEmpty;
    std::function<void(TComm* sender)> OnCts;
    std::function<void(TComm* sender)> OnDsr;

    struct Impl;  // platform state of an open port
    struct ImplDeleter {
        void operator()(Impl* impl) const;  // defined beside Impl, in the platform file
    };

private:
    // Takes one event (evRxChar with its count, evTxEmpty, evCts, evDsr) on the watcher thread.
    using EventSink = std::function<void(unsigned event, int count)>;

    void requireClosed() const;  // raises "Port already assigned (open)" while open
    void requireOpen() const;    // raises "Port not open, unable to complete operation"
    void applyLineSettings();    // platform: sends BaudRate and 8N1 to the open port
    // Runs `watch` on a thread of its own with a sink that hands each event to the
    // user-interface thread, where it is dropped once `session` (the open port's) has
    // expired. Raises "Error accessing specified device" when no thread can be had.
    std::thread startWatcher(const std::weak_ptr<const void>& session,
                             std::function<void(const EventSink&)> watch);
    void postEvent(const std::weak_ptr<const void>& session, unsigned event, int count);

    Dispatch m_dispatch;
    std::string m_deviceName = "Com1";
    int m_baudRate = 300;
    int m_readBufSize = 4096;
    int m_writeBufSize = 2048;
    unsigned m_monitorEvents = allCommEvents;
    std::unique_ptr<Impl, ImplDeleter> m_impl;  // set from Open to Close
};
