// The command channel: opens a port with the cable's fixed line settings, sends the
// two-character commands and reads the fixed-length replies. It waits the caller's way
// (Waiting) and tells the caller what happens (Progress).
#pragma once

#include "SerialPort.h"
#include "Progress.h"
#include "SupplyTable.h"
#include "Waiting.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace core {

// Raised in place of a command when the caller asked the run to stop before the supply
// was touched (a Ctrl+C while the cable is identified or read). Nothing more was sent.
class Interrupted : public std::runtime_error {
public:
    Interrupted() : std::runtime_error("stopped before the next command, as asked") {}
};

class CommandChannel {
public:
    CommandChannel(serial::SerialPort& comm, Waiting& waiting, Progress& progress);

    // Opens `portName` with the fixed settings at `baudRate`. When the open fails the
    // progress hears why, the result is false and the port is closed (also when the device
    // opened but refused a setting). Callers decide by isOpen().
    bool open(const std::string& portName, int baudRate);
    void close();  // when open
    bool isOpen() const;
    void clearDtr();
    bool dsr() const;  // false while closed; a line that cannot be read raises (serial::SerialPort::isDsrOn)
    // Asked before each command, with the command about to go out and what it does to the
    // supply, until the first one that changes the supply went out in this open: true
    // stops the run there (send() raises Interrupted). Once the supply may have changed,
    // the run goes on to its end, so that it reads back what it left.
    using StopRequest = std::function<bool(const std::string& command, SupplyEffect effect)>;
    void setStopRequest(StopRequest stopRequested)
    {
        m_stopRequested = std::move(stopRequested);
    }
    // The open port can no longer tell its input queue: the device went away (unplugged)
    // and what did not arrive never will.
    bool portGone() const;
    // The port of the last open was found gone while open: asked by portGone(), or as a
    // transfer failed. Stays after the close, for the caller that tells the causes apart.
    bool lostThePort() const { return m_portLost; }
    // Why the last open failed, for a caller that tells the causes apart; empty after an
    // open that succeeded.
    const std::optional<serial::SerialError>& openFailure() const { return m_openFailure; }
    // The same as the user reads it (core::openFailureMessage).
    const std::string& openFailureText() const { return m_openFailureText; }

    // With the look for other holders beside the open (serial::SerialPort::HolderLook::
    // BesideTheOpen): ends that look. When another program holds the port, the run fails
    // as at an open of a held port: openFailure() and the progress hear of it (holders
    // named), heldElsewhere() is set, and the failure is raised. send() calls it before the
    // first command that changes the supply, close() (unless the run was stopped as asked)
    // before the port is let go, so that no verdict is given on a held port.
    void ruleOutOtherHolders();
    // The last open's port was found held by another program after it opened.
    bool heldElsewhere() const { return m_heldElsewhere; }

    // Sends the first `count` bytes of `text` once the output queue has drained; `effect`
    // is what the command does to the supply (a command nobody described counts as
    // changing it). A send that does not go out in full raises " Error while sending byte
    // on serial port" (after telling the progress); a write error of the port passes
    // through as it is.
    void send(const std::string& text, int count = 2, SupplyEffect effect = SupplyEffect::Changes);
    void send(const std::string& text, SupplyEffect effect) { send(text, 2, effect); }
    // The pause after a command without reply: up to `budgetMs`, over when a byte arrives.
    void pause(int budgetMs);
    // Waits up to `budgetMs` for reply.size() bytes and reads what came over the blanks
    // of `reply`; returns how many bytes were read.
    int receive(int budgetMs, std::string& reply);
    // send() of a question, then receive().
    int ask(const std::string& command, int budgetMs, std::string& reply);
    // Bytes that were already waiting as the last command went out came after the one
    // before it (a reply longer than its length, a byte after a command that has none) and
    // begin the next reply: "2 bytes came after the state reply". Empty when none were.
    // For the caller that names the reply that was wrong.
    const std::string& strayBytes() const { return m_strayBytes; }

    serial::SerialPort& comm() { return m_port; }
    Progress& progress() { return m_progress; }

private:
    void noteStrayBytes();

    serial::SerialPort& m_port;
    Waiting& m_waiting;
    Progress& m_progress;
    std::string m_portName;  // of the last open
    mutable std::optional<bool> m_lastDsr;  // the DSR level last traced in this open
    std::optional<serial::SerialError> m_openFailure;
    std::string m_openFailureText;
    StopRequest m_stopRequested;
    bool m_supplyTouched = false;  // a command that changes the supply went out in this open
    std::string m_lastCommand;     // sent in this open
    std::string m_strayBytes;
    bool m_heldElsewhere = false;
    bool m_stopped = false;  // the stop request stopped this open's run
    mutable bool m_portLost = false;
};

}  // namespace core
