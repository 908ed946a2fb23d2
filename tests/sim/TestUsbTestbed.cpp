#include "HostSide.h"
#include "TestSuites.h"
#include "UsbTestbed.h"

#include <QtTest>

#include <unistd.h>

#include <cerrno>
#include <functional>

using sim::UsbTestbed;

namespace {

using PortAdder = std::function<std::string(UsbTestbed&, const std::string&)>;

}  // namespace

Q_DECLARE_METATYPE(PortAdder)

class TestUsbTestbed : public QObject {
    Q_OBJECT

private slots:
    void portAppearsWithItsParents_data();
    void portAppearsWithItsParents();
    void emptyTestbedHasNoTtyClass();
    void productAndInterfaceStringsAreOptional();
    void removePortUnplugsOnlyThatPort();
    void replugNeedsANewName();
    void masterEndTalksToDevNode();
};

void TestUsbTestbed::portAppearsWithItsParents_data()
{
    QTest::addColumn<PortAdder>("add");
    QTest::addColumn<QString>("tty");
    QTest::addColumn<QString>("deviceSubsystem");  // subsystem of the tty's "device"
    QTest::addColumn<QString>("deviceDriver");
    QTest::addColumn<QString>("usbProduct");  // product of the USB device above, "" if none

    QTest::newRow("usb-serial adapter")
        << PortAdder([](UsbTestbed& bed, const std::string& name) {
               return bed.addUsbSerialAdapter(name, "TARVO K7");
           })
        << "ttyUSB0" << "usb-serial" << "ftdi_sio" << "TARVO K7\n";
    QTest::newRow("cdc acm")
        << PortAdder([](UsbTestbed& bed, const std::string& name) {
               return bed.addCdcAcmPort(name, "Virtual COM Port");
           })
        << "ttyACM0" << "usb" << "cdc_acm" << "Virtual COM Port\n";
    QTest::newRow("pnp")
        << PortAdder([](UsbTestbed& bed, const std::string& name) { return bed.addPnpSerialPort(name); })
        << "ttyS0" << "pnp" << "serial" << "";
    QTest::newRow("platform")
        << PortAdder([](UsbTestbed& bed, const std::string& name) { return bed.addPlatformSerialPort(name); })
        << "ttyS1" << "platform" << "serial8250" << "";
    QTest::newRow("virtual")
        << PortAdder([](UsbTestbed& bed, const std::string& name) { return bed.addVirtualTty(name); })
        << "ttyV0" << "" << "" << "";
}

void TestUsbTestbed::portAppearsWithItsParents()
{
    QFETCH(PortAdder, add);
    QFETCH(QString, tty);
    QFETCH(QString, deviceSubsystem);
    QFETCH(QString, deviceDriver);
    QFETCH(QString, usbProduct);

    UsbTestbed bed;
    const std::string name = tty.toStdString();
    const std::string sysPath = add(bed, name);
    QCOMPARE(bed.sysPath(name), sysPath);

    const std::string classEntry = "/sys/class/tty/" + name;
    QVERIFY(hostside::exists(classEntry));
    QCOMPARE(hostside::linkBaseName(classEntry + "/subsystem"), std::string("tty"));
    QVERIFY(hostside::readText(classEntry + "/uevent").find("DEVNAME=" + name) != std::string::npos);

    if (deviceSubsystem.isEmpty()) {
        QVERIFY(!hostside::exists(classEntry + "/device"));
    } else {
        QCOMPARE(QString::fromStdString(hostside::linkBaseName(classEntry + "/device/subsystem")),
                 deviceSubsystem);
        QCOMPARE(QString::fromStdString(hostside::linkBaseName(classEntry + "/device/driver")),
                 deviceDriver);
    }

    if (!usbProduct.isEmpty()) {
        // The USB device is the first parent of "device" with an idVendor;
        // for usb-serial it is two levels up, for CDC ACM one.
        const std::string up = deviceSubsystem == "usb-serial" ? "/device/../.." : "/device/..";
        QCOMPARE(QString::fromStdString(hostside::readText(classEntry + up + "/product")), usbProduct);
        QCOMPARE(hostside::readText(classEntry + up + "/uevent").find("DEVTYPE=usb_device") != std::string::npos,
                 true);
        QVERIFY(hostside::exists(classEntry + up + "/idVendor"));
    }

    // The node is the testbed's pty, never a port of this machine.
    QVERIFY(hostside::readLink(UsbTestbed::devNode(name)).starts_with("/dev/pts/"));
    const int fd = hostside::openPort(UsbTestbed::devNode(name));
    QVERIFY2(fd >= 0, strerror(errno));
    QVERIFY(hostside::isCharDevice(fd));
    QVERIFY(hostside::writeAll(bed.masterFd(name), "x"));
    QCOMPARE(hostside::readFor(fd, 1, 1000), std::string("x"));
    ::close(fd);
}

void TestUsbTestbed::emptyTestbedHasNoTtyClass()
{
    UsbTestbed bed;
    QVERIFY(!hostside::exists("/sys/class/tty"));

    bed.addUsbSerialAdapter("ttyUSB0", "TARVO K7");
    QVERIFY(hostside::exists("/sys/class/tty/ttyUSB0"));

    bed.removePort("ttyUSB0");
    QVERIFY(!hostside::exists("/sys/class/tty"));
}

void TestUsbTestbed::productAndInterfaceStringsAreOptional()
{
    UsbTestbed bed;
    bed.addUsbSerialAdapter("ttyUSB0", "", "TARVO K7 USB Cable");
    bed.addUsbSerialAdapter("ttyUSB1", "FT232R USB UART");

    const std::string first = "/sys/class/tty/ttyUSB0/device";
    QVERIFY(!hostside::exists(first + "/../../product"));
    QCOMPARE(hostside::readText(first + "/../interface"), std::string("TARVO K7 USB Cable\n"));
    QCOMPARE(hostside::readText(first + "/../../manufacturer"), std::string("FTDI\n"));

    const std::string second = "/sys/class/tty/ttyUSB1/device";
    QCOMPARE(hostside::readText(second + "/../../product"), std::string("FT232R USB UART\n"));
    QVERIFY(!hostside::exists(second + "/../interface"));
}

void TestUsbTestbed::removePortUnplugsOnlyThatPort()
{
    UsbTestbed bed;
    bed.addUsbSerialAdapter("ttyUSB0", "TARVO K7");
    bed.addUsbSerialAdapter("ttyUSB1", "Other adapter");
    QVERIFY(hostside::exists("/sys/bus/usb/devices/1-1"));

    bed.removePort("ttyUSB0");

    QVERIFY(!hostside::exists("/dev/ttyUSB0"));
    QVERIFY(!hostside::exists("/sys/class/tty/ttyUSB0"));
    QVERIFY(!hostside::exists("/sys/bus/usb/devices/1-1"));
    QCOMPARE(bed.masterFd("ttyUSB0"), -1);
    QCOMPARE(bed.ports(), std::vector<std::string>{"ttyUSB1"});

    QVERIFY(hostside::exists("/dev/ttyUSB1"));
    QCOMPARE(hostside::readText("/sys/class/tty/ttyUSB1/device/../../product"), std::string("Other adapter\n"));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, bed.removePort("ttyUSB0"));
}

void TestUsbTestbed::replugNeedsANewName()
{
    UsbTestbed bed;
    bed.addUsbSerialAdapter("ttyUSB0", "TARVO K7");
    bed.removePort("ttyUSB0");
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, bed.addUsbSerialAdapter("ttyUSB0", "TARVO K7"));

    bed.addUsbSerialAdapter("ttyUSB1", "TARVO K7");
    QVERIFY(hostside::exists("/dev/ttyUSB1"));
}

void TestUsbTestbed::masterEndTalksToDevNode()
{
    UsbTestbed bed;
    bed.addUsbSerialAdapter("ttyUSB0", "TARVO K7");
    const int port = hostside::openPort("/dev/ttyUSB0");
    QVERIFY(port >= 0);
    const int master = bed.masterFd("ttyUSB0");

    QVERIFY(hostside::writeAll(port, "mI"));
    QCOMPARE(hostside::readFor(master, 2, 1000), std::string("mI"));
    QVERIFY(hostside::writeAll(master, "USBRV60\r"));
    QCOMPARE(hostside::readFor(port, 8, 1000), std::string("USBRV60\r"));
    ::close(port);
}

int runTestUsbTestbed(int argc, char** argv)
{
    TestUsbTestbed test;
    return QTest::qExec(&test, argc, argv);
}

#include "TestUsbTestbed.moc"
