// The serial-port component: opens one port with the cable's fixed line settings (8N1, no
// handshake, DTR and RTS off), moves bytes, reports queue counts and the DSR and CTS lines, and
// waits for the line: a wait for input ends once the bytes asked for are in, a drain once
// the output queue is empty, each at its deadline at the latest.
// Synchronous and free of Qt: every call runs on the caller's thread and blocks that thread
// only; the component has no thread and no events of its own.
#pragma once

#include "DeviceNodeWatch.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace serial {

// Why the component (or the command channel above it) failed, as its callers tell the
// user. The operating system's own code stays in SerialError::errorCode for the message.
enum class SerialFault {
    NotFound,          // no such device, or it went away
    InUse,             // another program holds the port (Windows: or this user may not open it)
    PermissionDenied,  // this user may not open the device (POSIX only: Windows cannot tell)
    NotADevice,        // the name leads to something that is no character device
    RateRefused,       // a setting's value was refused as invalid: the baud rate
    SettingsRefused,   // the device would not take the line settings at all (no serial port,
                       // an I/O error): the open failed and the port is closed again
    AlreadyOpen,       // opened again, or given another device or rate, while open
    NotOpen,           // a transfer or line request on a closed port
    IoError,           // a read, write or line request failed on the open port
    TimedOut,          // a command did not go out in full in its time
};

// Failure of the component and of the command channel above it. errorCode holds the
// code the message shows: the operating system's (errno on POSIX, GetLastError() on
// Windows), -1 when the component found the fault itself, 0 for a command that did not go
// out. systemText holds the system's own words for that code ("Device or resource busy"),
// empty when there is no system code.
class SerialError : public std::runtime_error {
public:
    SerialError(SerialFault cause, const std::string& message, int code, std::string systemText = {})
        : std::runtime_error(message), cause(cause), errorCode(code), systemText(std::move(systemText))
    {
    }
    SerialFault cause;
    int errorCode;
    std::string systemText;
    // For a port in use: "Held by minicom (process 4242)." when this user may see the
    // programs that hold it; empty otherwise.
    std::string holders;
};

// Builds the component's usual message: its own text followed by " (Error: %d) ".
std::string serialErrorMessage(const std::string& text, int errorCode);
// Raises SerialError with that message and the system's words for the code (none for -1).
[[noreturn]] void raiseSerialError(SerialFault cause, const char* text, int errorCode);
// The system's words for one of its error codes (platform).
std::string systemErrorText(int errorCode);

class HolderPass;  // platform: the look for other holders, made in steps

class SerialPort {
public:
    using Clock = std::chrono::steady_clock;

    SerialPort();
    ~SerialPort();  // closes the port
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // The system path of the port (devicePathFor), and the rate the next open applies. Each
    // changes only while the port is closed: a new value while open raises "Port already
    // assigned (open)", -1; the value it already has does nothing.
    const std::string& deviceName() const { return m_deviceName; }
    void setDeviceName(const std::string& name);
    int baudRate() const { return m_baudRate; }
    void setBaudRate(int rate);
    int readTimeoutMs = 500;   // how long read() may wait for the driver (Windows)
    int writeTimeoutMs = 100;  // how long write() may wait for the driver
    // How open() makes the look for programs that hold the device already, before the open:
    // `look(until)` goes on with it until it is over (true) or `until` has passed. Made in
    // place when unset; a caller that wants to see it made gives a runner that calls it in
    // slices. With no look to make (nodeWatch vouches) the look it gets is over at once. The
    // look touches nothing of this component.
    using HolderLookStep = std::function<bool(std::chrono::steady_clock::time_point until)>;
    std::function<void(const HolderLookStep& look)> runHolderLook;
    // When that look is made (Linux; on Windows the open itself shares the port with nobody).
    // BeforeOpen: whole, before the device is opened, and a held port fails to open.
    // BesideTheOpen: open() opens the device and only starts the look; the caller goes on
    // with it in steps (continueHolderLook) while it waits for the cable, and ends it
    // (finishHolderLook) before anything that must not reach a port another program holds.
    enum class HolderLook { BeforeOpen, BesideTheOpen };
    HolderLook holderLook = HolderLook::BeforeOpen;
    // A look started by the last open is still going (it outlives the close).
    bool holderLookPending() const;
    // Goes on with that look until it is over or `until` has passed.
    void continueHolderLook(Clock::time_point until);
    // Makes the rest of that look in place. When another program holds the device: the
    // failure the open gives for it (InUse, its holders named); none when no look is left.
    std::optional<SerialError> finishHolderLook();
    // A watch on the node of the device, kept by the caller since the port was listed, or
    // none. While it vouches that no other program opened the node since a look found nobody,
    // open() makes no look at all; otherwise the look is made as holderLook says, and a look
    // that finds nobody renews the vouch. The component tells the watch of its own opens and
    // closes of the node. A watch on another device than the one opened is not used.
    std::shared_ptr<DeviceNodeWatch> nodeWatch;

    // The system path of a port as the port list names it ("\\.\COM5", "/dev/ttyUSB0").
    static std::string devicePathFor(const std::string& portName);

    // Opens the device and applies the settings. Any failure leaves the port closed: a
    // device that refuses its settings is no port to send on.
    void open();
    void close();
    bool isOpen() const;
    // write, read and setDtr on a closed port raise "Port not open, unable to complete
    // operation", -1.
    int write(const char* buffer, int count);  // bytes written, -1 on time-out
    // Copies up to `count` received bytes into `buffer` without waiting for more; the bytes
    // copied, or -1 when the driver did not complete the read in readTimeoutMs (Windows).
    // Bytes of the buffer beyond them keep what they held.
    int read(char* buffer, int count);
    // The same once `count` bytes are in or `deadline` has passed: what arrived by then.
    int read(char* buffer, int count, Clock::time_point deadline);
    // Blocks until `count` received bytes are queued or `deadline` passes, and takes none of
    // them: how many are queued then, fewer than `count` only once the deadline has passed.
    // -1 at once when the port cannot tell (closed, or its device gone).
    int waitForInput(int count, Clock::time_point deadline);
    // Blocks until everything written has gone out or `deadline` passes; whether the output
    // queue is empty. False at once when the port cannot tell (closed, or its device gone).
    bool drainOutput(Clock::time_point deadline);
    int inputQueueCount() const;   // -1 when closed or unreadable
    int outputQueueCount() const;  // -1 when closed or unreadable
    // Read from the device at each call. False while closed. On an open port a line that
    // cannot be read is no "off": it raises "Error reading the DSR line" with the system's
    // code.
    bool isDsrOn() const;
    bool isCtsOn() const;  // the same for the CTS line ("Error reading the CTS line")
    void setDtr(bool on);

    struct Impl;  // platform state of an open port
    struct ImplDeleter {
        void operator()(Impl* impl) const;  // defined beside Impl, in the platform file
    };

private:
    void requireClosed() const;  // raises "Port already assigned (open)" while open
    void requireOpen() const;    // raises "Port not open, unable to complete operation"

    std::string m_deviceName;
    int m_baudRate = 300;
    std::unique_ptr<Impl, ImplDeleter> m_impl;  // set from open() to close()
    struct HolderPassDeleter {
        void operator()(HolderPass* pass) const;  // in the platform file
    };
    // The look BesideTheOpen started, from that open to the next one; the device it looks for.
    std::unique_ptr<HolderPass, HolderPassDeleter> m_holderPass;
    std::string m_lookedForPath;
    // The node watch that look renews when it finds nobody, and where the watch stood as it began.
    std::shared_ptr<DeviceNodeWatch> m_lookWatch;
    DeviceNodeWatch::LookMark m_lookMark;
};

}  // namespace serial
