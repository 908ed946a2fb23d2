#pragma once

// What the Windows suites share: one Wine prefix for the whole run (booting one takes
// seconds), whose COM1 leads to a plain pty where each test plugs a simulated cable of
// its own, and whose COM2 leads to a path with no device behind it.
//
// The prefix's device setup holds the cable's device nodes as Windows makes them once the
// cable's driver is installed: its USB device and, below it, the COM port COM1. So the
// Windows port listing finds the cable there. The device fixture (sim/wine/windows) adds and
// removes device nodes; the prefix's cfgmgr32.dll is the fixture's, which gives its port
// its parent.

#include "CableOnPort.h"
#include "PtyPort.h"
#include "WineRig.h"

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class WineCable {
public:
    static constexpr int kRunLimitMs = 60'000;
    static inline const QString kMissingDevice = "/nonexistent/tarvo-no-cable";
    // The cable's USB device (as the bus reports it) and its port, registered by the constructor.
    static inline const QString kCableUsbDevice = "USB\\VID_0403&PID_6001\\K7TEST";
    static inline const QString kCableDescription = "TARVO K7";
    static inline const QString kCablePortDevice = "FTDIBUS\\VID_0403+PID_6001+K7TESTA\\0000";
    static inline const QString kPortDescription = "USB Serial Port";

    // Throws std::runtime_error when Wine cannot be booted or mapped as asked. `environment`
    // goes to every Wine process besides the rig's own (DISPLAY for a window).
    explicit WineCable(const QProcessEnvironment& environment = {});
    // The cable first, then every Wine process, then the pty.
    ~WineCable();

    // A fresh cable on COM1, replacing the one before.
    sim::CableOnPort& plug(std::shared_ptr<sim::SimulatedCable> cable,
                          sim::CableTiming timing = sim::CableTiming::instant());
    void unplug() { m_cable.reset(); }

    // A 64-bit Windows program of this build ("tarvo_k7_ctl.exe", or a test program such
    // as "serial_check.exe"), run to its end.
    WineRig::Run run(const QString& program, const QStringList& arguments);
    static QString windowsProgram(const QString& name);

    // Device nodes in the prefix's device setup; each is there until removed, for every
    // later run. False, with the fixture's account as a warning, when the fixture failed.
    //   a USB device node, its description as the bus reports it (or, without
    //   `busReportsName`, only as its driver's description); with no COM port below it, it
    //   is a device whose driver is missing:
    bool addUsbDevice(const QString& instanceId, const QString& description, bool busReportsName = true);
    //   a COM port whose parent is the USB device `parentId`:
    bool addComPort(const QString& instanceId, const QString& description, const QString& comName,
                    const QString& parentId);
    //   a device (with its port interface) gone, as when unplugged:
    bool removeDevice(const QString& instanceId);
    // The cable's two nodes, as the constructor registers them, and gone again.
    bool addCableDevices();
    bool removeCableDevices();

    WineRig& wine() { return *m_wine; }
    const sim::PtyPort& port() const { return *m_port; }

private:
    bool runFixture(const QStringList& arguments);

    QTemporaryDir m_socketDir;
    std::unique_ptr<sim::PtyPort> m_port;
    std::unique_ptr<WineRig> m_wine;
    std::unique_ptr<sim::CableOnPort> m_cable;
};
