// The USB serial port listing, run on umockdev sysfs trees (never the host's ports).
#include "MoreTtyKinds.h"
#include "PortEntry.h"
#include "PortName.h"
#include "UsbSerialPorts.h"
#include "UsbTestbed.h"

#include <QtTest>
#include <algorithm>
#include <functional>
#include <memory>

using namespace ports;
using TestbedSetup = std::function<void(sim::UsbTestbed&)>;
// The data tables keep each setup in a column of type TestbedSetup, and QTest::addColumn and
// QFETCH accept only types known to Qt's metatype system. The macro specialises a Qt template, so
// it stands at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(TestbedSetup)

namespace {


// Expected lists must be written in plain byte order of the whole line, upper case before lower
// case: "ttyACM0 ..." comes before "ttyUSB0 ..." because A sorts before U. Repeated entries are
// kept, so a port listed twice makes the comparison fail.
QStringList toQStringList(const std::vector<PortEntry>& ports)
{
    // The listing promises no order; the window sorts.
    std::vector<std::string> entries;
    for (const PortEntry& port : ports)
        entries.push_back(entryLine(port));
    std::sort(entries.begin(), entries.end());
    QStringList result;
    for (const std::string& entry : entries)
        result << QString::fromStdString(entry);
    return result;
}

QStringList listPorts()
{
    return toQStringList(listUsbSerialPorts());
}

// Each ttyS port hangs below a different kind of parent: pnp, serial-base, platform and PCI. The
// signature matches TestbedSetup, so a data row can also take this function itself as its setup.
void addBuiltInAndVirtualTtys(sim::UsbTestbed& testbed)
{
    testbed.addPnpSerialPort("ttyS0");
    addSerialBasePort(testbed, "ttyS1");
    testbed.addPlatformSerialPort("ttyS2");
    addPciSerialPort(testbed, "ttyS4");
    testbed.addVirtualTty("tty0");
    testbed.addVirtualTty("tty1");
}

}  // namespace

// QtTest runs the private slots: initTestCase once at the start, then init and cleanup around each
// test function and each of its data rows. A slot ending in _data fills the table for the slot of
// the same name. All tests share m_testbed, which exists only between init and cleanup.
class PortListingTest : public QObject {
    Q_OBJECT

    std::unique_ptr<sim::UsbTestbed> m_testbed;

private slots:
    // A failure here makes QtTest skip the test functions, so none of them runs against the real
    // machine.
    void initTestCase()
    {
        // Without the preload the listing would read the host's own sysfs.
        QVERIFY2(sim::UsbTestbed::preloadActive(), "run this suite under umockdev-wrapper");
    }

    // A new testbed for each row keeps ports added by one row out of the next row's listing.
    void init() { m_testbed = std::make_unique<sim::UsbTestbed>(); }
    // Destroying the testbed here ends it before init builds the next one. Assigning over a live
    // pointer would construct the new testbed first and only then destroy the old.
    void cleanup() { m_testbed.reset(); }

    // QtTest calls this before init, when m_testbed is null. The rows therefore store functions
    // that build the ports later, instead of adding them here.
    void listsTheUsbPortsOnly_data()
    {
        QTest::addColumn<TestbedSetup>("setup");
        QTest::addColumn<QStringList>("expected");

        // The adapter has both a product string and an interface string, and the expected line
        // shows that the product string wins.
        QTest::newRow("usb-serial and CDC ACM beside built-in and virtual ttys")
            << TestbedSetup([](sim::UsbTestbed& t) {
                   addBuiltInAndVirtualTtys(t);
                   t.addUsbSerialAdapter("ttyUSB0", "TARVO K7", "FT232R USB UART");
                   t.addCdcAcmPort("ttyACM0", "Pico");
               })
            << QStringList{"ttyACM0 Pico on bus USB", "ttyUSB0 TARVO K7 on bus USB"};
        // The adapters are added in reverse, ttyUSB1 first, yet the expected list starts with
        // ttyUSB0 because toQStringList sorts.
        QTest::newRow("two adapters")
            << TestbedSetup([](sim::UsbTestbed& t) {
                   t.addUsbSerialAdapter("ttyUSB1", "CP2102 USB to UART Bridge Controller");
                   t.addUsbSerialAdapter("ttyUSB0", "USB-Serial Controller");
               })
            << QStringList{"ttyUSB0 USB-Serial Controller on bus USB",
                           "ttyUSB1 CP2102 USB to UART Bridge Controller on bus USB"};
        QTest::newRow("no product string, no interface string: two blanks in a row")
            << TestbedSetup([](sim::UsbTestbed& t) { t.addUsbSerialAdapter("ttyUSB0", {}); })
            << QStringList{"ttyUSB0  on bus USB"};
        QTest::newRow("no product string: the interface string stands in")
            << TestbedSetup([](sim::UsbTestbed& t) {
                   t.addUsbSerialAdapter("ttyUSB0", {}, "FT232R USB UART");
               })
            << QStringList{"ttyUSB0 FT232R USB UART on bus USB"};
        QTest::newRow("CDC ACM without product string: its interface string")
            << TestbedSetup([](sim::UsbTestbed& t) {
                   t.addCdcAcmPort("ttyACM0", {}, "CDC Abstract Control Model (ACM)");
               })
            << QStringList{"ttyACM0 CDC Abstract Control Model (ACM) on bus USB"};
        QTest::newRow("only built-in and virtual ttys: emptied")
            << TestbedSetup(addBuiltInAndVirtualTtys) << QStringList{};
        // The virtual tty gives the listing a tty to look at and reject, unlike
        // listsNothingWithoutTtyClass, where the mouse is alone.
        QTest::newRow("a USB device that is no serial port: emptied")
            << TestbedSetup([](sim::UsbTestbed& t) {
                   t.addVirtualTty("tty1");
                   addUsbMouse(t);
               })
            << QStringList{};
    }

    void listsTheUsbPortsOnly()
    {
        QFETCH(TestbedSetup, setup);
        QFETCH(QStringList, expected);
        setup(*m_testbed);
        QCOMPARE(listPorts(), expected);
    }

    void listsNothingWithoutTtyClass()
    {
        addUsbMouse(*m_testbed);
        QCOMPARE(listPorts(), QStringList{});
    }

    void followsPlugAndUnplug()
    {
        m_testbed->addPnpSerialPort("ttyS0");
        m_testbed->addUsbSerialAdapter("ttyUSB0", "TARVO K7");
        m_testbed->addCdcAcmPort("ttyACM0", "Pico");
        // The extra parentheses keep the comma between the two strings from splitting the macro's
        // arguments.
        QCOMPARE(listPorts(),
                 (QStringList{"ttyACM0 Pico on bus USB", "ttyUSB0 TARVO K7 on bus USB"}));

        m_testbed->removePort("ttyUSB0");
        QCOMPARE(listPorts(), QStringList{"ttyACM0 Pico on bus USB"});

        m_testbed->removePort("ttyACM0");
        QCOMPARE(listPorts(), QStringList{});

        // A replugged cable comes back under a new name.
        m_testbed->addUsbSerialAdapter("ttyUSB1", "TARVO K7");
        QCOMPARE(listPorts(), QStringList{"ttyUSB1 TARVO K7 on bus USB"});
    }

    // The enumerator is the text before the first backslash, and empty if there is no backslash.
    // The bus test is an exact, case-sensitive match, so "usb" and "USB2" both fail it.
    void enumeratorOfInstanceId_data()
    {
        QTest::addColumn<QString>("instanceId");
        QTest::addColumn<QString>("enumerator");
        QTest::addColumn<bool>("onUsbBus");

        QTest::newRow("USB") << R"(USB\VID_0403&PID_6001\A50285BI)" << "USB" << true;
        QTest::newRow("lower case usb") << R"(usb\vid_0403&pid_6001\a50285bi)" << "usb" << false;
        QTest::newRow("USB2") << R"(USB2\VID_0403\1)" << "USB2" << false;
        QTest::newRow("main board") << R"(ACPI\PNP0501\1)" << "ACPI" << false;
        QTest::newRow("no backslash") << "USB" << "" << false;
        // The empty text before the first backslash counts as the enumerator; the search does not
        // move on to the USB that follows.
        QTest::newRow("leading backslash") << R"(\USB\VID_0403\1)" << "" << false;
        QTest::newRow("empty") << "" << "" << false;
    }

    void enumeratorOfInstanceId()
    {
        QFETCH(QString, instanceId);
        QFETCH(QString, enumerator);
        QFETCH(bool, onUsbBus);
        const std::string found = enumeratorOf(instanceId.toStdString());
        QCOMPARE(QString::fromStdString(found), enumerator);
        QCOMPARE(isUsbEnumerator(found), onUsbBus);
    }

    // A port is listed only with a name to open it by (the Windows listing reads it from
    // the device's "PortName", which a device may lack) and on the USB bus.
    void usbPortEntryNeedsANameOnTheUsbBus_data()
    {
        QTest::addColumn<QString>("portName");
        QTest::addColumn<QString>("enumerator");
        QTest::addColumn<QString>("entry");  // empty: not listed

        QTest::newRow("named, on USB") << "COM5" << "USB" << "COM5 USB Serial Port on bus USB";
        QTest::newRow("no port name") << "" << "USB" << "";
        QTest::newRow("main board") << "COM1" << "ACPI" << "";
    }

    void usbPortEntryNeedsANameOnTheUsbBus()
    {
        QFETCH(QString, portName);
        QFETCH(QString, enumerator);
        QFETCH(QString, entry);
        const std::optional<PortEntry> found =
            usbPortEntry(portName.toStdString(), "USB Serial Port", enumerator.toStdString());
        QCOMPARE(found.has_value(), !entry.isEmpty());
        // Rows that expect no entry leave the optional empty, so it must not be dereferenced for
        // them.
        if (found)
            QCOMPARE(QString::fromStdString(entryLine(*found)), entry);
    }

    // What --port may name on Linux, told from sysfs and /dev without opening anything.
    void serialPortNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("problem");  // empty: may be a port

        const QString notAPort = "not a serial port; name a port as ttyUSB0 or /dev/ttyUSB0";
        QTest::newRow("USB adapter") << "ttyUSB0" << "";
        QTest::newRow("its device path") << "/dev/ttyUSB0" << "";
        QTest::newRow("built-in port") << "ttyS0" << "";
        QTest::newRow("not present (unplugged): its open tells") << "ttyUSB7" << "";
        QTest::newRow("empty") << "" << "no port name given; name a port as ttyUSB0 or /dev/ttyUSB0";
        QTest::newRow("bare /dev/") << "/dev/" << notAPort;
        QTest::newRow("not a tty") << "/dev/null" << notAPort;
        QTest::newRow("bare name of no tty") << "null" << notAPort;
        QTest::newRow("outside /dev") << "/etc/passwd" << notAPort;
        // The path leads back to ttyUSB0, which the test does add, but it is still refused.
        QTest::newRow("escapes /dev") << "/dev/../dev/ttyUSB0" << notAPort;
        QTest::newRow("Windows name") << "COM5" << "a Windows port name; name a port as ttyUSB0 or /dev/ttyUSB0";
        QTest::newRow("virtual terminal") << "tty3" << "a virtual terminal, not a serial port";
    }

    void serialPortNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, problem);
        // These ttys are present for every row. ttyUSB7 is left out on purpose, so its row checks
        // a name with no device behind it.
        m_testbed->addUsbSerialAdapter("ttyUSB0", "TARVO K7");
        m_testbed->addPnpSerialPort("ttyS0");
        m_testbed->addVirtualTty("tty3");
        QCOMPARE(QString::fromStdString(serialPortNameProblem(name.toStdString())), problem);
    }

    void textUpToNul_data()
    {
        QTest::addColumn<QByteArray>("buffer");
        QTest::addColumn<QByteArray>("text");

        // The length is given because the constructor would otherwise stop at the first NUL: 4 + 2
        // + 5 = 11 bytes.
        QTest::newRow("ends at the first NUL") << QByteArray("COM5\0\0COM6x", 11) << QByteArray("COM5");
        QTest::newRow("NUL first") << QByteArray("\0COM5", 5) << QByteArray();
        QTest::newRow("no NUL: the whole buffer, no further")
            << QByteArray("COM12345") << QByteArray("COM12345");
    }

    void textUpToNul()
    {
        QFETCH(QByteArray, buffer);
        QFETCH(QByteArray, text);
        // Only the buffer's own bytes may be read: copy them to a block of exactly that size.
        const auto block = std::make_unique<char[]>(static_cast<std::size_t>(buffer.size()));
        // A QByteArray keeps a NUL after its data, which would hide a read past the end in the row
        // without a NUL. The copy has no such extra byte.
        std::copy(buffer.begin(), buffer.end(), block.get());
        // The ports:: prefix is needed because this slot has the same name and would hide the
        // function under test.
        const std::string found = ports::textUpToNul(block.get(), static_cast<std::size_t>(buffer.size()));
        QCOMPARE(QByteArray::fromStdString(found), text);
    }
};

// The guiless main creates a QCoreApplication, so the suite needs no display.
QTEST_GUILESS_MAIN(PortListingTest)
#include "tst_port_listing.moc"
