/*
 * Builds a Wine prefix whose COM1 is a pty, and runs Windows programs against a simulated cable
 * plugged into that pty. The constructor creates the pty, boots Wine with its path and
 * environment, then registers the device nodes by running the fixture program inside that same
 * Wine. Device changes go through runFixture() and so through run(), which needs m_wine to be set.
 */
#include "WineCable.h"

#include <QFileInfo>
#include <QProcessEnvironment>

#include <stdexcept>

#include <termios.h>

namespace {

constexpr const char* kTestProgramsDir = TARVO_WINDOWS_DIR "/tests/win64/";

}  // namespace

WineCable::WineCable(const QProcessEnvironment& extra)
{
    m_port = std::make_unique<sim::PtyPort>(m_socketDir.path().toStdString());
    QProcessEnvironment environment = extra;
    // Inserted after the caller's variables, so the port's value wins where both set the same
    // name.
    for (const auto& [name, value] : m_port->environment())
        environment.insert(QString::fromStdString(name), QString::fromStdString(value));
    m_wine = std::make_unique<WineRig>(
        TARVO_WINE_PRELOAD,
        QList<WineRig::PortMapping>{{"COM1", QString::fromStdString(m_port->path())}, {"COM2", kMissingDevice}},
        environment, QStringList{kTestProgramsDir + QStringLiteral("cfgmgr32.dll")});
    // A throw here skips the destructor; the members are then destroyed in reverse order of
    // declaration, which is again cable, Wine, pty.
    if (!addCableDevices())
        throw std::runtime_error("the device fixture could not register the cable's device nodes");
}

WineCable::~WineCable()
{
    m_cable.reset();
    m_wine.reset();
    m_port.reset();
}

sim::CableOnPort& WineCable::plug(std::shared_ptr<sim::SimulatedCable> cable, sim::CableTiming timing)
{
    // Reset first, because plain assignment would build the new cable while the old one still held
    // the port.
    m_cable.reset();
    // A fresh cable hears nothing sent before it was plugged in: what a program wrote
    // after the last one was pulled out waits in the pty otherwise.
    ::tcflush(m_port->masterFd(), TCIFLUSH);
    m_cable = std::make_unique<sim::CableOnPort>(*m_port, std::move(cable), timing);
    return *m_cable;
}

QString WineCable::windowsProgram(const QString& name)
{
    const QString userProgram = QStringLiteral(TARVO_WINDOWS_DIR "/win64/") + name;
    // The fallback path is not checked, so a misspelt name comes back as a path under the test
    // programs.
    return QFileInfo::exists(userProgram) ? userProgram : kTestProgramsDir + name;
}

bool WineCable::runFixture(const QStringList& arguments)
{
    const WineRig::Run result = run("wine_device_fixture.exe", arguments);
    if (result.finished && result.exitCode == 0)
        return true;
    qWarning("wine_device_fixture %s: exit %d: %s", qPrintable(arguments.join(' ')), result.exitCode,
             result.err.constData());
    return false;
}

bool WineCable::addUsbDevice(const QString& instanceId, const QString& description, bool busReportsName)
{
    return runFixture({busReportsName ? "usb-device" : "usb-device-unnamed", instanceId, description});
}

bool WineCable::addComPort(const QString& instanceId, const QString& description, const QString& comName,
                           const QString& parentId)
{
    return runFixture({"com-port", instanceId, description, comName, parentId});
}

bool WineCable::removeDevice(const QString& instanceId)
{
    return runFixture({"remove", instanceId});
}

bool WineCable::addCableDevices()
{
    // Parent first: the port node names the USB device as its parent. Removal runs the other way
    // round, and either stops at the first failure.
    return addUsbDevice(kCableUsbDevice, kCableDescription) &&
           addComPort(kCablePortDevice, kPortDescription, "COM1", kCableUsbDevice);
}

bool WineCable::removeCableDevices()
{
    return removeDevice(kCablePortDevice) && removeDevice(kCableUsbDevice);
}

WineRig::Run WineCable::run(const QString& program, const QStringList& arguments)
{
    const WineRig::Run result = m_wine->run(windowsProgram(program), arguments, kRunLimitMs);
    if (!result.finished)
        qWarning("%s did not end within %d ms", qPrintable(program), kRunLimitMs);
    return result;
}
