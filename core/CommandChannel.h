// The command channel: opens a port with the cable's fixed line settings, sends the
// two-character commands and reads the fixed-length replies. It waits the caller's way
// (Waiting) and tells the caller what happens (Progress).
#pragma once

#include "SerialPort.h"
#include "Progress.h"
#include "Waiting.h"

#include <optional>
#include <string>

namespace core {

class CommandChannel {
public:
    CommandChannel(SerialPort& comm, Waiting& waiting, Progress& progress);

    // Opens `portName` with the fixed settings at `baudRate`. When the open fails the
    // progress hears why, the result is false and the port is closed (also when the device
    // opened but refused a setting). Callers decide by isOpen().
    bool open(const std::string& portName, int baudRate);
    void close();  // when open
    bool isOpen() const;
    void clearDtr();
    bool dsr() const;  // false while closed
    // Why the last open failed, for a caller that tells the causes apart; empty after an
    // open that succeeded.
    const std::optional<SerialError>& openFailure() const { return m_openFailure; }
    // The same as the user reads it (core::openFailureMessage).
    const std::string& openFailureText() const { return m_openFailureText; }

    // Sends the first `count` bytes of `text` once the output queue has drained. A send
    // that does not go out in full raises " Error while sending byte on serial port"
    // (after telling the progress); a write error of the port passes through as it is.
    void send(const std::string& text, int count = 2);
    // The pause after a command without reply: up to `budgetMs`, over when a byte arrives.
    void pause(int budgetMs);
    // Waits up to `budgetMs` for reply.size() bytes and reads what came over the blanks
    // of `reply`; returns how many bytes were read.
    int receive(int budgetMs, std::string& reply);
    // send() then receive().
    int ask(const std::string& command, int budgetMs, std::string& reply);

    SerialPort& comm() { return m_comm; }
    Waiting& waiting() { return m_waiting; }
    Progress& progress() { return m_progress; }

private:
    SerialPort& m_comm;
    Waiting& m_waiting;
    Progress& m_progress;
    mutable std::optional<bool> m_lastDsr;  // the DSR level last traced in this open
    std::optional<SerialError> m_openFailure;
    std::string m_openFailureText;
};

}  // namespace core
