// tarvo_k7_ctl.exe (64-bit) under Wine against the simulated cable on COM1, side by side
// with the Linux tarvo_k7_ctl against the same cable set up the same way on a simulated
// USB serial port: the same commands reach the cable, with DTR off, and the programs say
// and return the same. The Windows port listing finds COM1 through the cable's device nodes
// that the rig registers in the prefix.
#include "ActivationScenarios.h"
#include "TestSuites.h"
#include "UsbTestbed.h"
#include "WineCable.h"

#include <QProcess>
#include <QtTest>

using scenarios::Scenario;

namespace {

// What one run did: the cable's record and the program's output, with the port's name
// and the line ends made alike.
struct Outcome {
    QString commands;  // "mI mV mA mU"
    bool dtrOnAtSomeCommand = false;
    int exitCode = -1;
    QString out;
    QString err;
};

QString alike(const QByteArray& output, const QString& portName)
{
    return QString::fromUtf8(output).replace("\r\n", "\n").replace(portName, "PORT");
}

Outcome recordOf(const sim::CableOnPort& cable, int exitCode, const QByteArray& out, const QByteArray& err,
                 const QString& portName)
{
    Outcome outcome;
    QStringList texts;
    for (const sim::ReceivedCommand& command : cable.received()) {
        texts << QString::fromStdString(command.text);
        outcome.dtrOnAtSomeCommand = outcome.dtrOnAtSomeCommand || command.dtrOn;
    }
    outcome.commands = texts.join(' ');
    outcome.exitCode = exitCode;
    outcome.out = alike(out, portName);
    outcome.err = alike(err, portName);
    return outcome;
}

std::shared_ptr<sim::SimulatedCable> cableFor(Scenario scenario)
{
    auto cable = std::make_shared<sim::SimulatedCable>();
    scenarios::setUp(*cable, scenario);
    return cable;
}

// The Linux program on a simulated USB serial port of a testbed of its own, with the
// umockdev preload for it alone.
Outcome runOnLinux(Scenario scenario, const QStringList& arguments)
{
    sim::UsbTestbed testbed(sim::UsbTestbed::Mode::ForChildProcesses);
    testbed.addUsbSerialAdapter("ttyUSB0", "TARVO K7");
    sim::CableOnPort cable(testbed, "ttyUSB0", cableFor(scenario));
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LD_PRELOAD", "libumockdev-preload.so.0");
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(TARVO_K7_CTL), QStringList{"--port", "ttyUSB0"} + arguments);
    if (!program.waitForFinished(WineCable::kRunLimitMs))
        program.kill();
    program.waitForFinished();
    const int exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    return recordOf(cable, exitCode, program.readAllStandardOutput(), program.readAllStandardError(), "ttyUSB0");
}

class TestWineCtl : public QObject {
    Q_OBJECT

public:
    explicit TestWineCtl(WineCable& wine) : m_wine(wine) {}

private slots:
    void cleanup() { m_wine.unplug(); }

    void activateAsOnLinux_data();
    void activateAsOnLinux();
    void statusAsOnLinux_data();
    void statusAsOnLinux();
    void jsonShowsDsrReadThroughTheComponent();
    void listShowsTheCablesPort();
    void activateWithoutPortTakesTheListedCable();
    void withoutDevicesNoPortIsListedOrOpened();
    void portNamesThatAreNoPort();
    void windowsHelpWordsAskForHelp_data();
    void windowsHelpWordsAskForHelp();
    void doctorFindsNoAdapterAndSendsNothing();
    void helpSpeaksOfWindows_data();
    void helpSpeaksOfWindows();
    // Last: the rig's pty stays hung up once the cable was pulled out of it.
    void unplugDuringTheVersionReplyMakesNoPrototype();

private:
    Outcome runUnderWine(Scenario scenario, const QStringList& arguments)
    {
        const sim::CableOnPort& cable = m_wine.plug(cableFor(scenario));
        const WineRig::Run run = m_wine.run("tarvo_k7_ctl.exe", QStringList{"--port", "COM1"} + arguments);
        return recordOf(cable, run.finished ? run.exitCode : -1, run.out, run.err, "COM1");
    }
    void compareWithLinux(const QStringList& arguments);

    WineCable& m_wine;
};

void TestWineCtl::compareWithLinux(const QStringList& arguments)
{
    QFETCH(Scenario, scenario);
    QFETCH(QString, expectedCommands);
    const Outcome windows = runUnderWine(scenario, arguments);
    const Outcome linux = runOnLinux(scenario, arguments);
    // Why a run under Wine sent nothing shows in its exit status and its words.
    QVERIFY2(windows.commands == expectedCommands,
             qPrintable(QStringLiteral("under Wine the cable got \"%1\", exit %2, out \"%3\", err \"%4\"")
                            .arg(windows.commands).arg(windows.exitCode).arg(windows.out, windows.err)));
    QCOMPARE(linux.commands, expectedCommands);
    QVERIFY2(!windows.dtrOnAtSomeCommand, "DTR was on when a command reached the cable");
    QCOMPARE(windows.exitCode, linux.exitCode);
    QCOMPARE(windows.out, linux.out);
    QCOMPARE(windows.err, linux.err);
}

void TestWineCtl::activateAsOnLinux_data()
{
    scenarios::addVerdictRows();
}

void TestWineCtl::activateAsOnLinux()
{
    compareWithLinux({"activate"});
}

void TestWineCtl::statusAsOnLinux_data()
{
    QTest::addColumn<Scenario>("scenario");
    QTest::addColumn<QString>("expectedCommands");
    QTest::newRow("supply already on") << Scenario::SupplyAlreadyOn << "mI mV mA mU";
    QTest::newRow("phase 2 relay with its own supply") << Scenario::Phase2OwnSupply << "mI mV mA mU";
    QTest::newRow("unpowered relay: nothing switched") << Scenario::Phase2Unpowered << "mI mV mA mU";
    QTest::newRow("no identity reply") << Scenario::SilentCable << "mI";
}

void TestWineCtl::statusAsOnLinux()
{
    compareWithLinux({"status"});
}

void TestWineCtl::jsonShowsDsrReadThroughTheComponent()
{
    for (const auto& [scenario, dsr] : {std::pair{Scenario::Phase1OwnSupply, "\"dsr\": true"},
                                        std::pair{Scenario::NothingConnected, "\"dsr\": false"}}) {
        const Outcome windows = runUnderWine(scenario, {"status", "--json"});
        QVERIFY2(windows.out.contains(dsr), qPrintable(windows.out));
        QCOMPARE(windows.out, runOnLinux(scenario, {"status", "--json"}).out);
    }
}

// The cable pulled out in the middle of the version reply: the Windows serial component
// notices the port gone, so no version is guessed from the reply that never came, nothing
// more is sent, and the program says so as on Linux, with the same exit status. (The
// device nodes stay registered here: the listing cannot tell.)
void TestWineCtl::unplugDuringTheVersionReplyMakesNoPrototype()
{
    std::shared_ptr<sim::SimulatedCable> cable = cableFor(Scenario::Phase2OwnSupply);
    cable->injectFault('V', sim::Fault::unplugAfter(2));
    const sim::CableOnPort& port = m_wine.plug(cable);
    const WineRig::Run run = m_wine.run("tarvo_k7_ctl.exe", {"--port", "COM1", "--json", "status"});
    QVERIFY2(run.finished, run.err);
    QCOMPARE(recordOf(port, run.exitCode, run.out, run.err, "COM1").commands, QStringLiteral("mI mV"));
    QVERIFY2(run.out.contains("\"prototype\": null"), run.out);
    QVERIFY2(run.out.contains("\"version\": null"), run.out);
    QVERIFY2(run.out.contains("\"error\": \"The cable on COM1 was unplugged while the command ran: plug it in "
                              "again, then run tarvo_k7_ctl status.\""),
             run.out);
    QCOMPARE(run.exitCode, 3);
}

// Each port by the name its USB device reports on the bus, as the Linux listing shows
// "TARVO K7": the cable on COM1 (a child of FTDI's bus driver, named by its USB device) and
// a second adapter on COM2 whose device the bus names not, which keeps its driver's words.
void TestWineCtl::listShowsTheCablesPort()
{
    // A USB device whose driver is missing has no COM port: it is no entry of the list.
    QVERIFY(m_wine.addUsbDevice("USB\\VID_0403&PID_6001\\K7NODRIVER", WineCable::kCableDescription));
    const QString otherDevice = "USB\\VID_0403&PID_6001\\OTHER", otherPort = "FTDIBUS\\VID_0403+PID_6001+OTHERA\\0000";
    QVERIFY(m_wine.addUsbDevice(otherDevice, "USB Serial Converter", false));
    QVERIFY(m_wine.addComPort(otherPort, WineCable::kPortDescription, "COM2", otherDevice));
    const WineRig::Run text = m_wine.run("tarvo_k7_ctl.exe", {"list"});
    const WineRig::Run json = m_wine.run("tarvo_k7_ctl.exe", {"list", "--json"});
    QVERIFY(m_wine.removeDevice(otherPort));
    QVERIFY(m_wine.removeDevice(otherDevice));
    QVERIFY(m_wine.removeDevice("USB\\VID_0403&PID_6001\\K7NODRIVER"));
    QVERIFY2(text.finished, text.err);
    QCOMPARE(text.exitCode, 0);
    QCOMPARE(text.out, QByteArray("COM1 TARVO K7 on bus USB\r\nCOM2 USB Serial Port on bus USB\r\n"));
    QVERIFY2(json.out.contains("\"port\": \"COM1\",\r\n      \"entry\": \"COM1 TARVO K7 on bus USB\""),
             json.out);
}

void TestWineCtl::activateWithoutPortTakesTheListedCable()
{
    const Scenario scenario = Scenario::Phase2Unpowered;
    const sim::CableOnPort& cable = m_wine.plug(cableFor(scenario));
    const WineRig::Run run = m_wine.run("tarvo_k7_ctl.exe", {"activate"});
    const Outcome picked = recordOf(cable, run.finished ? run.exitCode : -1, run.out, run.err, "COM1");
    const Outcome named = runUnderWine(scenario, {"activate"});
    QCOMPARE(picked.commands, QStringLiteral("mI mV mA mU m9 mA mU"));
    QCOMPARE(picked.exitCode, 0);
    QCOMPARE(picked.commands, named.commands);
    QCOMPARE(picked.out, named.out);
    QCOMPARE(picked.err, named.err);
}

void TestWineCtl::withoutDevicesNoPortIsListedOrOpened()
{
    // The cable's device nodes gone, as when it is unplugged, while COM1 still leads to the
    // simulated cable: nothing is listed, and nothing is sent to a port not listed.
    QVERIFY(m_wine.removeCableDevices());
    const sim::CableOnPort& cable = m_wine.plug(cableFor(Scenario::Phase2Unpowered));
    const WineRig::Run list = m_wine.run("tarvo_k7_ctl.exe", {"list"});
    const WineRig::Run activate = m_wine.run("tarvo_k7_ctl.exe", {"activate"});
    QVERIFY(m_wine.addCableDevices());
    QVERIFY2(list.finished, list.err);
    QCOMPARE(list.exitCode, 3);
    // The whole answer on standard output, as for every failure.
    const QByteArray nonePresent = "Please connect a TARVO K7 USB cable to an USB port...\r\n"
                                   "No USB serial port is present. A port that is not listed can be named with "
                                   "--port NAME.\r\n";
    QCOMPARE(list.out, nonePresent);
    QCOMPARE(list.err, QByteArray());
    QVERIFY2(activate.finished, activate.err);
    QCOMPARE(activate.exitCode, 3);
    QCOMPARE(activate.out, nonePresent);
    QVERIFY(cable.received().empty());
}

// An empty name, a path, a DOS device or a Linux name is no COM port: a usage error, nothing
// opened; the Linux program takes a Windows name the same way.
void TestWineCtl::portNamesThatAreNoPort()
{
    const sim::CableOnPort& cable = m_wine.plug(cableFor(Scenario::Phase2Unpowered));
    for (const QString& name : {QString(), QStringLiteral("NUL"), QStringLiteral("/dev/ttyUSB0"),
                                QStringLiteral("ttyUSB0"), QStringLiteral("ttyS0")}) {
        const WineRig::Run run = m_wine.run("tarvo_k7_ctl.exe", {"--port", name, "activate"});
        QVERIFY2(run.finished, run.err);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.startsWith("tarvo_k7_ctl: --port '" + name.toUtf8() + "': "), run.err);
        if (name.startsWith("tty"))
            QVERIFY2(run.err.contains("a Linux port name; name a port as COM5"), run.err);
    }
    QVERIFY(cable.received().empty());
    QProcess linux;
    linux.start(QStringLiteral(TARVO_K7_CTL), {"--port", "COM5", "status"});
    QVERIFY(linux.waitForFinished(WineCable::kRunLimitMs));
    QCOMPARE(linux.exitCode(), 2);
    QVERIFY2(linux.readAllStandardError().contains("a Windows port name"), "the Linux program took COM5");
}

// "/?" and "-?" ask for the help as --help does, also after a command.
void TestWineCtl::windowsHelpWordsAskForHelp_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("sameAs");
    QTest::newRow("/?") << QStringList{"/?"} << QStringList{"--help"};
    QTest::newRow("-?") << QStringList{"-?"} << QStringList{"--help"};
    QTest::newRow("status /?") << QStringList{"status", "/?"} << QStringList{"status", "--help"};
}

void TestWineCtl::windowsHelpWordsAskForHelp()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, sameAs);
    const WineRig::Run asked = m_wine.run("tarvo_k7_ctl.exe", arguments);
    const WineRig::Run help = m_wine.run("tarvo_k7_ctl.exe", sameAs);
    QVERIFY2(asked.finished && help.finished, asked.err);
    QCOMPARE(asked.exitCode, 0);
    QCOMPARE(asked.err, QByteArray());
    QVERIFY2(asked.out.startsWith("Usage: tarvo_k7_ctl"), asked.out);
    QCOMPARE(asked.out, help.out);
}

// Without the cable's device nodes doctor finds no adapter; with a USB device that has the
// cable's description but no COM port, it names the missing driver. Either way it ends with
// 1 and the cable on COM1 hears nothing.
void TestWineCtl::doctorFindsNoAdapterAndSendsNothing()
{
    const QString withoutDriver = QStringLiteral("USB\\VID_0403&PID_6001\\K7NODRIVER");
    QVERIFY(m_wine.removeCableDevices());
    const sim::CableOnPort& cable = m_wine.plug(cableFor(Scenario::Phase2Unpowered));
    const WineRig::Run none = m_wine.run("tarvo_k7_ctl.exe", {"doctor"});
    const bool added = m_wine.addUsbDevice(withoutDriver, WineCable::kCableDescription);
    const WineRig::Run noDriver = m_wine.run("tarvo_k7_ctl.exe", {"doctor"});
    QVERIFY(m_wine.removeDevice(withoutDriver));
    QVERIFY(m_wine.addCableDevices());
    QVERIFY(added);
    QVERIFY2(none.finished, none.err);
    QCOMPARE(none.exitCode, 1);
    QCOMPARE(none.out, QByteArray("No USB serial adapter is plugged in: plug the TARVO K7 cable into a USB port.\r\n"));
    QVERIFY2(noDriver.finished, noDriver.err);
    QCOMPARE(noDriver.exitCode, 1);
    QVERIFY2(noDriver.out.contains("Windows has no driver for it, so it has no COM port."), noDriver.out);
    QVERIFY(cable.received().empty());
}

void TestWineCtl::helpSpeaksOfWindows_data()
{
    QTest::addColumn<QString>("words");
    QTest::addColumn<bool>("said");
    QTest::newRow("a COM port for --port") << "the cable's port, such as COM5" << true;
    QTest::newRow("how to find the port") << "run tarvo_k7_ctl.exe list\n                    to find it" << true;
    QTest::newRow("the console's interruptions") << "interrupted by Ctrl+C or Ctrl+Break" << true;
    QTest::newRow("closing the console") << "closing the\n       console" << true;
    QTest::newRow("what doctor looks at") << "(a missing driver, a port that does not\n                    open)" << true;
    QTest::newRow("no Linux device name") << "ttyUSB" << false;
    QTest::newRow("no device path") << "/dev/" << false;
    QTest::newRow("no device rule") << "rule" << false;
    QTest::newRow("no man page") << "man tarvo_k7_ctl" << false;
    QTest::newRow("no signals") << "SIGTERM" << false;
    QTest::newRow("no hang-up") << "hang-up" << false;
}

// Every other part of the help is the Linux program's.
void TestWineCtl::helpSpeaksOfWindows()
{
    QFETCH(QString, words);
    QFETCH(bool, said);
    const WineRig::Run help = m_wine.run("tarvo_k7_ctl.exe", {"--help"});
    QVERIFY2(help.finished, help.err);
    QCOMPARE(help.exitCode, 0);
    const QString text = QString::fromUtf8(help.out).replace("\r\n", "\n");
    QVERIFY2(text.startsWith("Usage: tarvo_k7_ctl [--port NAME] [--json] COMMAND\n"), qPrintable(text));
    QVERIFY2(text.contains("\nExit status:\n"), qPrintable(text));
    QVERIFY2(text.contains(words) == said, qPrintable(text));
}

}  // namespace

int runTestWineCtl(WineCable& wine, int argc, char** argv)
{
    TestWineCtl suite(wine);
    return QTest::qExec(&suite, argc, argv);
}

#include "tst_wine_ctl.moc"
