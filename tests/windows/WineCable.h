#pragma once

// What the Windows suites share: one Wine prefix for the whole run (booting one takes
// seconds), whose COM1 leads to a plain pty where each test plugs a simulated cable of
// its own, and whose COM2 leads to a path with no device behind it.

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

    // Throws std::runtime_error when Wine cannot be booted or mapped as asked. `environment`
    // goes to every Wine process besides the rig's own (DISPLAY for a window).
    explicit WineCable(const QProcessEnvironment& environment = {});
    // The cable first, then every Wine process, then the pty.
    ~WineCable();

    // A fresh cable on COM1, replacing the one before.
    sim::CableOnPort& plug(std::shared_ptr<sim::SimulatedCable> cable,
                          sim::CableTiming timing = sim::CableTiming::instant());
    void unplug() { m_cable.reset(); }

    // A 64-bit Windows program of this build ("serial_check.exe"), run to its end.
    WineRig::Run run(const QString& program, const QStringList& arguments);
    static QString windowsProgram(const QString& name);

    WineRig& wine() { return *m_wine; }
    const sim::PtyPort& port() const { return *m_port; }

private:
    QTemporaryDir m_socketDir;
    std::unique_ptr<sim::PtyPort> m_port;
    std::unique_ptr<WineRig> m_wine;
    std::unique_ptr<sim::CableOnPort> m_cable;
};
