#pragma once

// The modem lines of one simulated port, as the computer's side sees them
// through TIOCMGET/TIOCMBIS/TIOCMBIC/TIOCMSET on /dev/<name>.
//
// A pty has no modem lines, so UsbTestbed attaches an ioctl handler to every
// port it creates and answers these requests from here; every other request
// goes on to the real pty. The handler runs on umockdev's worker thread, so
// everything here is thread-safe.
//
// Like a real serial port, opening the port raises DTR and RTS and the last
// close drops them. DSR and CTS come from the cable connected to the port
// (setCable) or, without one, from setDeviceLines (both off at first).
// TIOCMIWAIT fails with EINVAL: a serial layer has to poll the lines. (A
// waiting ioctl would hold umockdev's per-descriptor lock and stall every
// other call the program makes on that port until a line changes.)

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

typedef struct _UMockdevTestbed UMockdevTestbed;
typedef struct _UMockdevIoctlClient UMockdevIoctlClient;

namespace sim {

class SimulatedCable;

class ModemLines {
public:
    // Attaches a fresh set of lines to `devNode` ("/dev/ttyUSB0") of the
    // testbed. Must happen before the port is first opened.
    static std::shared_ptr<ModemLines> attach(UMockdevTestbed* testbed, const char* devNode);
    ModemLines() = default;
    ~ModemLines();
    ModemLines(const ModemLines&) = delete;
    ModemLines& operator=(const ModemLines&) = delete;

    // TIOCM_* bits as TIOCMGET reports them.
    int word() const;
    bool dtr() const;
    bool rts() const;
    // How many descriptors of the port are open right now.
    int openCount() const;

    // Device side when no cable is connected.
    void setDeviceLines(bool dsrOn, bool ctsOn);
    // Connects the cable whose DSR and CTS the port shows and which learns
    // every change of DTR and RTS; nullptr disconnects it.
    void setCable(std::shared_ptr<SimulatedCable> cable);
    // After an unplug every line request fails with EIO, as on a vanished
    // USB device.
    void setHungUp(bool hungUp);
    bool hungUp() const;
    // TIOCMGET fails with EIO whenever `failsNow` returns true (nullptr: never), while
    // the port itself goes on working: a line that cannot be read on a port that answers.
    // Called on umockdev's thread with the lines locked.
    void setLineReadFailure(std::function<bool()> failsNow);
    // TIOCOUTQ answers what `count` returns (nullptr: the pty's own count, which is always
    // 0: a pseudo-terminal hands every byte on at once), as an adapter whose output queue
    // empties at the line's pace. Called on umockdev's thread with the lines locked.
    void setOutputQueue(std::function<int()> count);
    // The count that setOutputQueue gave; false when none was given.
    bool outputQueue(int& count) const;
    // Called on umockdev's thread each time a descriptor of the port is opened (for a
    // plain pty, on the thread that calls noticedOpen()), so that whoever serves the
    // port's other end can start reading at once; nullptr for none.
    // Once this returns with nullptr, the old listener is no longer running.
    void setOpenListener(std::function<void()> listener);

    // The requests, as the ioctl handler applies them; they return the
    // errno of the request (0 for success).
    int get(int& word) const;
    int change(unsigned long request, int bits);
    void opened(UMockdevIoctlClient* client);
    // An open that no ioctl handler saw (a plain pty's, noticed by polling): only tells
    // the open listener; the lines stay as the program sets them.
    void noticedOpen();

private:
    void setHostLinesLocked(bool dtrOn, bool rtsOn) const;
    // Forgets descriptors that have been closed; the last close drops DTR
    // and RTS. Runs before every look at the lines.
    void pruneClosedLocked() const;

    mutable std::mutex m_mutex;
    // Host lines and open descriptors are brought up to date lazily, from
    // const accessors too.
    mutable bool m_dtr = false;
    mutable bool m_rts = false;
    bool m_dsr = false;
    bool m_cts = false;
    bool m_hungUp = false;
    std::function<bool()> m_lineReadFails;
    std::function<int()> m_outputQueue;
    mutable std::vector<UMockdevIoctlClient*> m_clients;  // open descriptors, referenced
    std::shared_ptr<SimulatedCable> m_cable;
    std::function<void()> m_openListener;
};

}  // namespace sim
