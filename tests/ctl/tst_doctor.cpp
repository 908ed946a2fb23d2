// tarvo_k7_ctl doctor and the diagnosis behind it, on umockdev sysfs trees with processes
// of this test run standing in for the programs that get in the way (brltty, ModemManager,
// a terminal program): each cause is named with its fix, and nothing reaches a port unless
// --probe asks.
#include "CtlRig.h"
#include "DeviceRule.h"
#include "Findings.h"
#include "MachineFacts.h"
#include "PortLock.h"
#include "UnprivilegedRow.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/prctl.h>
#include <unistd.h>

namespace {

// A process of this test run under a command name of our choosing, holding a file open.
class NamedHolder {
public:
    NamedHolder(const QString& path, const QString& name)
    {
        m_program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_program.start(QStringLiteral(TARVO_PORT_HOLDER_PROGRAM), {path, name});
    }
    ~NamedHolder()
    {
        m_program.closeWriteChannel();
        if (!m_program.waitForFinished(5000)) {
            m_program.kill();
            m_program.waitForFinished();
        }
    }
    bool waitUntilHeld()
    {
        while (!m_output.contains('\n')) {
            if (!m_program.waitForReadyRead(10000))
                return false;
            m_output += m_program.readAllStandardOutput();
        }
        return m_output == "held\n";
    }
    qint64 pid() const { return m_program.processId(); }

private:
    QProcess m_program;
    QByteArray m_output;
};

QJsonObject jsonOf(const CtlResult& result)
{
    return QJsonDocument::fromJson(result.out.toUtf8()).object();
}

// The findings of the one device doctor reported, as "blocks: text / fix" lines.
QStringList findingsOf(const QJsonObject& report)
{
    QStringList lines;
    const QJsonArray devices = report["devices"].toArray();
    if (devices.size() != 1)
        return {QStringLiteral("%1 devices").arg(devices.size())};
    for (const QJsonValue& finding : devices[0]["findings"].toArray())
        lines << (finding["blocks"].toBool() ? "blocks: " : "") + finding["text"].toString() + " / " +
                     finding["fix"].toString();
    return lines;
}

bool anyContains(const QStringList& lines, const QString& text)
{
    return std::any_of(lines.begin(), lines.end(), [&](const QString& line) { return line.contains(text); });
}

const sim::UsbIds ftdiWithoutDriver{"0403", "6001", "FTDI", ""};

// Two cables, ttyUSB0 and ttyUSB1; `marked` carries ModemManager's ignore mark.
void plugTwoCables(CtlRig& rig, const std::string& marked)
{
    rig.plugCable("ttyUSB0");
    rig.plugCable("ttyUSB1");
    rig.testbed.setPortProperty(marked, "ID_MM_DEVICE_IGNORE", "1");
}


// Who holds the cable's port in a case of the device-text table.
enum class Holder { Nobody, OtherProgram, ThisTest };

// This test process under another command name while the object lives (as ps shows it).
class CommandName {
public:
    explicit CommandName(const char* name)
    {
        prctl(PR_GET_NAME, m_saved);
        prctl(PR_SET_NAME, name);
    }
    ~CommandName() { prctl(PR_SET_NAME, m_saved); }

private:
    char m_saved[17] = {};
};

}  // namespace

class DoctorTest : public QObject {
    Q_OBJECT

private slots:
    void readyPortAndNothingSent();
    void deviceWithoutDriver();
    void interfaceClaimedByBrltty();
    void portHeldByAnotherProgram();
    void ruleDoesNotMatchTheAdapter();
    void modemManagerWithoutIgnoreMark();
    void nodeThisUserMayNotOpen_data();
    void nodeThisUserMayNotOpen();
    void probeIdentifiesTheCable();
    void portOption();
    void windowsFindings();
    void ruleMatching_data();
    void ruleMatching();
    void outsideTextShownSafely_data();
    void outsideTextShownSafely();
    void outsideLinesAndReorderingShownAsEscapes_data();
    void outsideLinesAndReorderingShownAsEscapes();
};

// A TARVO K7 on its port, free, with nothing in the way: ready, exit 0, and the cable
// received not one byte.
void DoctorTest::readyPortAndNothingSent()
{
    CtlRig rig;
    rig.plugCable();
    rig.testbed.setPortProperty("ttyUSB0", "ID_MM_DEVICE_IGNORE", "1");

    const CtlResult text = rig.run({"doctor"});
    QCOMPARE(text.exitCode, 0);
    QVERIFY2(text.out.startsWith("ttyUSB0: TARVO K7 (0403:6001, FTDI, driver ftdi_sio)\n"), qPrintable(text.out));
    QVERIFY2(text.out.endsWith("\nReady to use: ttyUSB0.\n"), qPrintable(text.out));

    const QJsonObject json = jsonOf(rig.run({"doctor", "--json"}));
    QCOMPARE(json["exit_status"].toInt(), 0);
    QCOMPARE(json["outcome"].toString(), QStringLiteral("ready"));
    const QJsonObject device = json["devices"].toArray()[0].toObject();
    QCOMPARE(device["port"].toString(), QStringLiteral("ttyUSB0"));
    QCOMPARE(device["driver"].toString(), QStringLiteral("ftdi_sio"));
    QVERIFY(device["ready"].toBool());
    const QStringList findings = findingsOf(json);
    QVERIFY2(!anyContains(findings, "blocks: "), qPrintable(findings.join('\n')));
    QVERIFY2(anyContains(findings, "You may open /dev/ttyUSB0"), qPrintable(findings.join('\n')));
    QVERIFY(rig.commands().isEmpty());
    // The window's look while it lists no port leaves an adapter with a port out.
    QVERIFY(diagnosis::lookAtMachine(diagnosis::Look::AdaptersWithoutPort).devices.empty());
}

// The cable's USB device is there, its interface has no driver: no port, told with the
// driver to load; the window's one line names the same cause.
void DoctorTest::deviceWithoutDriver()
{
    CtlRig rig;
    rig.testbed.addUsbDeviceWithoutPort("TARVO K7", ftdiWithoutDriver);

    const CtlResult result = rig.run({"doctor"});
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.out.startsWith("USB device 1-1: TARVO K7 (0403:6001, FTDI), no serial port\n"
                                   "  blocks  No serial driver is bound to it, so it has no serial port.\n"
                                   "          Plug it in again; if it stays without a port, load the driver with "
                                   "\"sudo modprobe ftdi_sio\".\n"),
             qPrintable(result.out));
    QVERIFY(result.out.endsWith("\nSomething stands in the way of every USB serial port: see the fixes above.\n"));

    QCOMPARE(QString::fromStdString(diagnosis::noPortCause(diagnosis::lookAtMachine(diagnosis::Look::AdaptersWithoutPort))),
             QStringLiteral("A USB serial adapter (0403:6001) is plugged in without a port: No serial driver is bound "
                            "to it, so it has no serial port. Plug it in again; if it stays without a port, load the "
                            "driver with \"sudo modprobe ftdi_sio\"."));
    // The window's guidance has room for a short line only; it keeps the fix.
    QCOMPARE(QString::fromStdString(
                 diagnosis::noPortCauseLine(diagnosis::lookAtMachine(diagnosis::Look::AdaptersWithoutPort))),
             QStringLiteral("USB adapter 0403:6001 has no serial driver: \"sudo modprobe ftdi_sio\"."));
}

// brltty took the adapter's interface through usbfs and holds the USB device's node: it
// is named as the braille display service, with its process id and the fix.
void DoctorTest::interfaceClaimedByBrltty()
{
    CtlRig rig;
    const std::string usbNode =
        rig.testbed.addUsbDeviceWithoutPort("USB Serial", {"1a86", "7523", "QinHeng Electronics", "usbfs"});
    NamedHolder brltty(QString::fromStdString(usbNode), QStringLiteral("brltty"));
    QVERIFY(brltty.waitUntilHeld());

    const CtlResult result = rig.run({"doctor", "--json"});
    QCOMPARE(result.exitCode, 1);
    const QJsonObject json = jsonOf(result);
    QVERIFY(json["devices"].toArray()[0].toObject()["claimed_through_usbfs"].toBool());
    const QString expected = QStringLiteral(
        "blocks: The braille display service brltty (process %1) took its interface through usbfs, so it has no "
        "serial port. / If no braille display is used here, stop it for good with \"sudo systemctl mask --now "
        "brltty-udev.service brltty.service\" (or \"sudo apt remove brltty\"), then plug the cable in again.")
                                 .arg(brltty.pid());
    QCOMPARE(findingsOf(json).value(0), expected);

    const std::string line = diagnosis::noPortCause(diagnosis::lookAtMachine(diagnosis::Look::AdaptersWithoutPort));
    QVERIFY2(QString::fromStdString(line).contains(QStringLiteral("brltty (process %1)").arg(brltty.pid())),
             line.c_str());
    QCOMPARE(QString::fromStdString(
                 diagnosis::noPortCauseLine(diagnosis::lookAtMachine(diagnosis::Look::AdaptersWithoutPort))),
             QStringLiteral("USB adapter 1a86:7523 is taken by the braille service brltty: tarvo_k7_ctl doctor tells "
                            "the fix."));
}

// Another program has the port open: named with its process id, and the port is not
// ready; the sentence for the "(maybe in used)" message names it the same way.
void DoctorTest::portHeldByAnotherProgram()
{
    CtlRig rig;
    rig.plugCable();
    NamedHolder minicom(QStringLiteral("/dev/ttyUSB0"), QStringLiteral("minicom"));
    QVERIFY(minicom.waitUntilHeld());

    const CtlResult result = rig.run({"doctor"});
    QCOMPARE(result.exitCode, 1);
    const QString held = QStringLiteral("Held open by minicom (process %1).").arg(minicom.pid());
    QVERIFY2(result.out.contains("  blocks  " + held + "\n          Close that program, or end it: kill " +
                                 QString::number(minicom.pid()) + ".\n"),
             qPrintable(result.out));

    const std::vector<diagnosis::Process> holders = diagnosis::portHolders("/dev/ttyUSB0");
    QCOMPARE(QString::fromStdString(diagnosis::holdersSentence(holders)),
             QStringLiteral("Held by minicom (process %1).").arg(minicom.pid()));
}

// An adapter the rule does not know (no "TARVO K7" product string): the exact line that
// would match it, by vendor and product ID, in the rule's own form.
void DoctorTest::ruleDoesNotMatchTheAdapter()
{
    CtlRig rig;
    rig.testbed.addUsbSerialAdapter("ttyUSB0", "USB <-> Serial", {}, {"1a86", "7523", "", "ch341"});
    rig.plugCable("ttyUSB1");

    const QStringList findings = findingsOf(jsonOf(rig.run({"doctor", "--json", "--port", "ttyUSB0"})));
    const QString line = QStringLiteral("SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"1a86\", ATTRS{idProduct}==\"7523\", "
                                        "TAG+=\"uaccess\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"");
    QVERIFY2(anyContains(findings, "udevadm trigger\": " + line), qPrintable(findings.join('\n')));

    // The cable itself is matched by the rule as shipped.
    const QStringList cable = findingsOf(jsonOf(rig.run({"doctor", "--json", "--port", "ttyUSB1"})));
    QVERIFY2(!anyContains(cable, "ATTRS{idVendor}"), qPrintable(cable.join('\n')));
}

// ModemManager runs: a port without the ignore mark is in its way; one with it is not.
void DoctorTest::modemManagerWithoutIgnoreMark()
{
    CtlRig rig;
    plugTwoCables(rig, "ttyUSB1");
    NamedHolder modemManager(QStringLiteral("/dev/null"), QStringLiteral("ModemManager"));
    QVERIFY(modemManager.waitUntilHeld());

    const QStringList unmarked = findingsOf(jsonOf(rig.run({"doctor", "--json", "--port", "ttyUSB0"})));
    QVERIFY2(anyContains(unmarked, "blocks: ModemManager (process "), qPrintable(unmarked.join('\n')));
    QVERIFY(anyContains(unmarked, "stop ModemManager with \"sudo systemctl stop ModemManager\"."));
    const CtlResult marked = rig.run({"doctor", "--json", "--port", "ttyUSB1"});
    QVERIFY2(!anyContains(findingsOf(jsonOf(marked)), "ModemManager"), qPrintable(marked.out));
    QCOMPARE(marked.exitCode, 0);
}

void DoctorTest::nodeThisUserMayNotOpen_data()
{
    QTest::addColumn<unsigned>("mode");
    QTest::addColumn<bool>("dialoutGroup");
    QTest::addColumn<QString>("fix");
    QTest::newRow("0600, root's") << 0600u << false
                                  << "Ask the administrator to install the device rule 60-tarvo-k7.rules (it comes "
                                     "with the package), then plug the cable in again.";
    QTest::newRow("0660, group dialout") << 0660u << true
                                         << "Add yourself to the group dialout (\"sudo usermod -aG dialout $USER\"), "
                                            "then log in again; or install the device rule 60-tarvo-k7.rules (it "
                                            "comes with the package), then plug the cable in again.";
}

// Run as nobody: the node's mode and group keep this user out, and the fix fits the node.
void DoctorTest::nodeThisUserMayNotOpen()
{
    QFETCH(unsigned, mode);
    QFETCH(bool, dialoutGroup);
    QFETCH(QString, fix);
    if (geteuid() != 0)
        QSKIP("needs root, to run the doctor as nobody");
    CtlRig rig;
    rig.plugCable();
    QVERIFY(unprivileged::setPortMode(rig.testbed.rootDir(), "ttyUSB0", mode));
    const std::string node = rig.testbed.rootDir() + "/dev/ttyUSB0";
    QCOMPARE(chown(node.c_str(), 0, dialoutGroup ? 20 : 0), 0);

    const CtlResult result = rig.run({"doctor", "--json"}, {}, [] { unprivileged::becomeNobody(); });
    QCOMPARE(result.exitCode, 1);
    const QStringList findings = findingsOf(jsonOf(result));
    QVERIFY2(findings.contains("blocks: You may not open /dev/ttyUSB0. / " + fix), qPrintable(findings.join('\n')));
    QVERIFY(rig.commands().isEmpty());
}

// --probe asks the cable on a free port who it is, with "mI" and "mV" only; a held port
// is not probed.
void DoctorTest::probeIdentifiesTheCable()
{
    CtlRig rig;
    plugTwoCables(rig, "ttyUSB0");
    NamedHolder terminal(QStringLiteral("/dev/ttyUSB1"), QStringLiteral("picocom"));
    QVERIFY(terminal.waitUntilHeld());

    const CtlResult result = rig.run({"doctor", "--probe"});
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.out.contains("  cable   USBRV60 V1.02 answered on ttyUSB0.\n"), qPrintable(result.out));
    QCOMPARE(rig.commands("ttyUSB0").join(' '), QStringLiteral("mI mV"));
    QVERIFY(cablerecord::dtrOffForEveryCommand(*rig.ports.at("ttyUSB0")));
    QVERIFY(rig.commands("ttyUSB1").isEmpty());
}

// --port looks at that port alone; a port that is not there is said so, exit 1.
void DoctorTest::portOption()
{
    CtlRig rig;
    rig.plugCable("ttyUSB0");
    rig.testbed.addUsbDeviceWithoutPort("TARVO K7", ftdiWithoutDriver);

    const QJsonObject one = jsonOf(rig.run({"doctor", "--json", "--port", "/dev/ttyUSB0"}));
    QCOMPARE(one["port"].toString(), QStringLiteral("ttyUSB0"));
    QCOMPARE(one["devices"].toArray().size(), 1);
    const CtlResult all = rig.run({"doctor", "--json"});
    QCOMPARE(jsonOf(all)["devices"].toArray().size(), 2);

    const CtlResult missing = rig.run({"doctor", "--port", "ttyUSB7"});
    QCOMPARE(missing.exitCode, 1);
    QCOMPARE(missing.out, QStringLiteral("No USB serial port ttyUSB7 is present.\n"));

    // A built-in port is there, but it is not where the cable shows up.
    rig.testbed.addPnpSerialPort("ttyS0");
    const QString notUsb = "ttyS0 is a serial port, but not on USB: the TARVO K7 cable shows up as a USB serial "
                           "port (see tarvo_k7_ctl list).";
    for (const QString& name : {QStringLiteral("ttyS0"), QStringLiteral("/dev/ttyS0")}) {
        const CtlResult builtIn = rig.run({"doctor", "--port", name});
        QCOMPARE(builtIn.exitCode, 1);
        QCOMPARE(builtIn.out, notUsb + "\n");
        const QJsonObject json = jsonOf(rig.run({"doctor", "--json", "--port", name}));
        QCOMPARE(json["verdict"].toString(), notUsb);
        QCOMPARE(json["devices"].toArray().size(), 0);
    }
    QVERIFY(rig.commands().isEmpty());
}

// Windows: the cable's USB device without a COM port names the missing driver, in the
// window's line too; a port that would not open is held by another program.
void DoctorTest::windowsFindings()
{
    diagnosis::MachineFacts windows;
    diagnosis::UsbSerialDevice noPort;
    noPort.location = "USB\\VID_0403&PID_6001\\K7TEST";
    noPort.vendorId = "0403";
    noPort.productId = "6001";
    noPort.product = "TARVO K7";
    diagnosis::UsbSerialDevice busy = noPort;
    busy.port = "COM5";
    busy.busy = true;
    windows.devices = {noPort, busy};

    QCOMPARE(QString::fromStdString(diagnosis::noPortCause(windows)),
             QStringLiteral("A USB serial adapter (0403:6001) is plugged in without a port: Windows has no driver for "
                            "it, so it has no COM port. Install the virtual COM port driver of the cable's chip maker "
                            "(FTDI), then plug the cable in again."));
    QCOMPARE(QString::fromStdString(diagnosis::noPortCauseLine(windows)),
             QStringLiteral("USB adapter 0403:6001 has no driver: install the COM port driver of FTDI."));
    const std::vector<diagnosis::Finding> busyFindings = diagnosis::findingsFor(busy, windows);
    QCOMPARE(busyFindings.size(), std::size_t(1));
    QVERIFY(busyFindings[0].blocks);
    QCOMPARE(QString::fromStdString(busyFindings[0].text), QStringLiteral("Another program has COM5 open."));
    QVERIFY(!diagnosis::portReady(busy, busyFindings));
    busy.busy = false;
    QVERIFY(diagnosis::portReady(busy, diagnosis::findingsFor(busy, windows)));
}

void DoctorTest::ruleMatching_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<bool>("matches");
    const QString line = QStringLiteral("SUBSYSTEM==\"tty\", %1, TAG+=\"uaccess\"");
    QTest::newRow("product") << line.arg("ATTRS{product}==\"TARVO K7\"") << true;
    QTest::newRow("other product") << line.arg("ATTRS{product}==\"TARVO K8\"") << false;
    QTest::newRow("vendor and product IDs") << line.arg("ATTRS{idVendor}==\"0403\", ATTRS{idProduct}==\"6001\"") << true;
    QTest::newRow("one ID of two differs") << line.arg("ATTRS{idVendor}==\"0403\", ATTRS{idProduct}==\"6015\"") << false;
    QTest::newRow("pattern") << line.arg("ATTRS{product}==\"TARVO*\"") << true;
    QTest::newRow("alternatives") << line.arg("ATTRS{idProduct}==\"6015|60[01]1\"") << true;
    QTest::newRow("attribute the device lacks") << line.arg("ATTRS{serial}==\"A1\"") << false;
    QTest::newRow("a comment") << "# " + line.arg("ATTRS{product}==\"TARVO K7\"") << false;
}

// The rule in force is read as udev reads its ATTRS{} matches.
void DoctorTest::ruleMatching()
{
    QFETCH(QString, rule);
    QFETCH(bool, matches);
    const diagnosis::UsbAttributes cable = {{"product", "TARVO K7"}, {"idVendor", "0403"}, {"idProduct", "6001"}};
    QCOMPARE(diagnosis::ruleMatches(rule.toStdString(), cable), matches);
}

// A command name with an escape sequence and a bell in it.
const char* const hostileName = "mc\x1b[31m\a";
const QString hostileNameShown = QStringLiteral("mc\\x1B[31m\\x07");

void DoctorTest::outsideTextShownSafely_data()
{
    QTest::addColumn<QStringList>("arguments");  // none: the sentence the window's box shows
    QTest::addColumn<Holder>("holder");
    QTest::addColumn<QString>("shown");          // %1: the holder's process ID
    QTest::addColumn<bool>("rawInJson");         // JSON has a field for the text as it came
    const QString heading = "TARVO\\x1B[2J\\u009B K7";
    QTest::newRow("list") << QStringList{"list"} << Holder::Nobody << "ttyUSB0 " + heading + " on bus USB\n" << true;
    QTest::newRow("doctor: the product string")
        << QStringList{"doctor"} << Holder::Nobody << "ttyUSB0: " + heading + " (0403:6001, FTDI, driver ftdi_sio)\n" << true;
    QTest::newRow("doctor --probe: the version reply")
        << QStringList{"doctor", "--probe"} << Holder::Nobody
        << QStringLiteral("  cable   USBRV60 V1.\\x1B[ answered on ttyUSB0.\n") << true;
    QTest::newRow("doctor: a holder's name")
        << QStringList{"doctor"} << Holder::OtherProgram << "  blocks  Held open by " + hostileNameShown + " (process %1).\n" << true;
    QTest::newRow("activate: the failure message naming a holder")
        << QStringList{"activate"} << Holder::ThisTest << "Held by " + hostileNameShown + " (process %1)." << false;
    QTest::newRow("the window's box: the holders' sentence")
        << QStringList{} << Holder::OtherProgram << "Held by " + hostileNameShown + " (process %1)." << false;
}

// Everything that came from a device (product string, version reply) or from another
// process (its command name) reaches every text output as visible escapes, never as raw
// control characters; JSON carries it as it came, escaped by JSON itself.
void DoctorTest::outsideTextShownSafely()
{
    QFETCH(QStringList, arguments);
    QFETCH(Holder, holder);
    QFETCH(QString, shown);
    QFETCH(bool, rawInJson);
    CtlRig rig;
    rig.testbed.addUsbSerialAdapter("ttyUSB0", "TARVO\x1b[2J\u009b K7");
    rig.ports["ttyUSB0"] = std::make_unique<sim::CableOnPort>(rig.testbed, "ttyUSB0");
    rig.testbed.setPortProperty("ttyUSB0", "ID_MM_DEVICE_IGNORE", "1");
    rig.cable().setVersionReply("V1.\x1b[\r");

    std::unique_ptr<NamedHolder> otherProgram;
    std::unique_ptr<CommandName> renamed;
    std::unique_ptr<PortLock> lock;
    qint64 holderPid = 0;
    if (holder == Holder::OtherProgram) {
        otherProgram = std::make_unique<NamedHolder>(QStringLiteral("/dev/ttyUSB0"), QString::fromLatin1(hostileName));
        QVERIFY(otherProgram->waitUntilHeld());
        holderPid = otherProgram->pid();
    } else if (holder == Holder::ThisTest) {
        renamed = std::make_unique<CommandName>(hostileName);
        lock = std::make_unique<PortLock>("/dev/ttyUSB0");
        QVERIFY(lock->held());
        holderPid = ::getpid();
    }
    const QString expected = shown.arg(holderPid);

    if (arguments.isEmpty()) {
        const std::string sentence = diagnosis::holdersSentence(diagnosis::portHolders("/dev/ttyUSB0"));
        QCOMPARE(QString::fromStdString(sentence), expected);
        return;
    }
    const CtlResult result = rig.run(arguments);
    renamed.reset();
    const QString output = result.out + result.err;
    QVERIFY2(output.contains(expected), qPrintable(output));
    QVERIFY2(!output.contains(QChar(0x1b)) && !output.contains(QChar(0x07)) && !output.contains(QChar(0x9b)),
             qPrintable(output));

    // JSON keeps what came, with its own escapes.
    if (!rawInJson)
        return;
    const CtlResult json = rig.run(arguments + QStringList{"--json"});
    QVERIFY2(!json.out.contains(QChar(0x1b)), qPrintable(json.out));
    QVERIFY2(json.out.contains("\\u001b"), qPrintable(json.out));
}

void DoctorTest::outsideLinesAndReorderingShownAsEscapes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("shown");  // the line the product string stands in
    const QString product = "Other\\x0AttyUSB7 TARVO K7 on bus USB \\u202Esu no 7K";
    QTest::newRow("list") << QStringList{"list"} << "ttyUSB0 " + product + " on bus USB\n";
    QTest::newRow("doctor") << QStringList{"doctor"} << "ttyUSB0: " + product + " (0403:6001, FTDI, driver ftdi_sio)\n";
    QTest::newRow("activate: the ports to choose from")
        << QStringList{"activate"} << "\n  ttyUSB0 " + product + " on bus USB\n";
}

// A product string with a line feed and a right-to-left override in it prints no port line
// of its own and turns no text around: both show as escapes, in every text output. JSON
// carries them as JSON escapes.
void DoctorTest::outsideLinesAndReorderingShownAsEscapes()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, shown);
    CtlRig rig;
    // The testbed's description reads "\\n" as a line feed in the attribute.
    rig.testbed.addUsbSerialAdapter("ttyUSB0", "Other\\nttyUSB7 TARVO K7 on bus USB \u202esu no 7K");
    rig.ports["ttyUSB0"] = std::make_unique<sim::CableOnPort>(rig.testbed, "ttyUSB0");
    if (arguments == QStringList{"activate"})
        rig.plugCable("ttyUSB1");  // two ports: the program lists them and opens none

    const CtlResult result = rig.run(arguments);
    const QString output = result.out + result.err;
    QVERIFY2(output.contains(shown), qPrintable(output));
    QVERIFY2(!output.contains("\nttyUSB7") && !output.contains(QChar(0x202e)), qPrintable(output));
    if (arguments == QStringList{"activate"})
        return;  // no JSON field holds the list of choices

    const CtlResult json = rig.run(arguments + QStringList{"--json"});
    QVERIFY2(json.out.contains("Other\\nttyUSB7") && json.out.contains("\\u202e"), qPrintable(json.out));
    QVERIFY2(!json.out.contains(QChar(0x202e)), qPrintable(json.out));
}

QTEST_GUILESS_MAIN(DoctorTest)
#include "tst_doctor.moc"
