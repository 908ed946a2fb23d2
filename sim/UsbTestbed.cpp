/*
 * Builds fake serial ports and USB devices in a umockdev testbed by writing their device records
 * as text. A method that adds a port takes the lock, checks the name, composes the records parent
 * first and passes them to addDescription(), which registers them, attaches the modem lines and
 * remembers the port; the counters for USB ports and minors move on only after that. removePort()
 * goes the other way: devices child first, then the lines, then the pty. Port names stay used up
 * for the testbed's lifetime, and a process can have one testbed at a time.
 */
#include "UsbTestbed.h"

#include "ModemLines.h"

#include <umockdev.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <stdexcept>

namespace sim {

namespace {

// Atomic so that, of two threads creating a testbed at once, exactly one sees false from
// exchange() and goes on.
std::atomic<bool> g_testbedAlive{false};

// Where every fake USB device hangs: one xHCI root hub.
constexpr const char* kUsbHub = "/devices/pci0000:00/0000:00:14.0/usb1";

// "../" repeated until a link placed in `sysPath` reaches /sys.
std::string dotsToSys(const std::string& sysPath)
{
    // The slash before "sys" does not count, hence the -1. "/sys/devices/pnp0/00:01" has four
    // slashes and gives three "../", which lead from inside that directory through pnp0 and
    // devices to /sys.
    const auto depth = std::count(sysPath.begin(), sysPath.end(), '/') - 1;
    std::string dots;
    for (long i = 0; i < depth; ++i)
        dots += "../";
    return dots;
}

// Sysfs attributes end with a newline, as the kernel writes them; the
// record format spells it "\n".
std::string attribute(const std::string& name, const std::string& value)
{
    return "A: " + name + "=" + value + "\\n\n";
}

// An empty value leaves the attribute out altogether, so a reader finds no such file instead of an
// empty one.
std::string optionalAttribute(const std::string& name, const std::string& value)
{
    return value.empty() ? std::string() : attribute(name, value);
}

std::string driverLink(const std::string& devPath, const std::string& bus, const std::string& driver)
{
    return "L: driver=" + dotsToSys("/sys" + devPath) + "bus/" + bus + "/drivers/" + driver + "\n";
}

// Gives the text of one tty record. `deviceLink` is relative to the tty's own directory and leads
// to the parent device; when empty, as for a virtual tty, the record has no device link. The
// closing blank line separates it from the next record.
std::string ttyDescription(const std::string& devPath, const std::string& ttyName, int major,
                           int minor, const std::string& deviceLink)
{
    const std::string number = std::to_string(major) + ":" + std::to_string(minor);
    std::string text = "P: " + devPath + "\n"
                       "N: " + ttyName + "\n"
                       "E: DEVNAME=/dev/" + ttyName + "\n"
                       "E: SUBSYSTEM=tty\n"
                       "E: MAJOR=" + std::to_string(major) + "\n"
                       "E: MINOR=" + std::to_string(minor) + "\n"
                       "A: dev=" + number + "\n";
    if (!deviceLink.empty())
        text += "L: device=" + deviceLink + "\n";
    return text + "\n";
}

// Gives the record of the USB device itself, always on bus 1. The ids appear twice in different
// forms: with their zeros in idVendor and idProduct, without leading zeros in PRODUCT.
std::string usbDeviceDescription(const std::string& devPath, int devnum, const std::string& product,
                                 const UsbIds& ids, const std::string& deviceClass)
{
    char busdev[16];
    std::snprintf(busdev, sizeof busdev, "%03d", devnum);
    std::string vendorNoZeros = ids.vendorId;
    // "0483" becomes "483". For "0000" nothing is found, and the min() with size() - 1 keeps the
    // last digit, so the result is "0" and not an empty string.
    vendorNoZeros.erase(0, std::min(vendorNoZeros.find_first_not_of('0'), vendorNoZeros.size() - 1));
    std::string productNoZeros = ids.productId;
    productNoZeros.erase(0, std::min(productNoZeros.find_first_not_of('0'), productNoZeros.size() - 1));
    return "P: " + devPath + "\n"
           "E: SUBSYSTEM=usb\n"
           "E: DEVTYPE=usb_device\n"
           "E: DRIVER=usb\n"
           "E: PRODUCT=" + vendorNoZeros + "/" + productNoZeros + "/600\n"
           "E: BUSNUM=001\n"
           "E: DEVNUM=" + busdev + "\n"
           + attribute("idVendor", ids.vendorId)
           + attribute("idProduct", ids.productId)
           + optionalAttribute("manufacturer", ids.manufacturer)
           + optionalAttribute("product", product)
           + attribute("bDeviceClass", deviceClass)
           + attribute("busnum", "1")
           + attribute("devnum", std::to_string(devnum))
           + driverLink(devPath, "usb", "usb") + "\n";
}

// The interface hangs below the USB device and is what the driver binds to, so the driver passed
// here is the serial one, while the device's own record names "usb".
std::string usbInterfaceDescription(const std::string& devPath, const std::string& driver,
                                    const std::string& interfaceClass,
                                    const std::string& interfaceString)
{
    // An interface that no driver took has neither.
    const std::string driverLines = driver.empty() ? std::string()
                                                   : "E: DRIVER=" + driver + "\n" + driverLink(devPath, "usb", driver);
    return "P: " + devPath + "\n"
           "E: SUBSYSTEM=usb\n"
           "E: DEVTYPE=usb_interface\n"
           + attribute("bInterfaceClass", interfaceClass)
           + attribute("bInterfaceNumber", "00")
           + optionalAttribute("interface", interfaceString)
           + driverLines + "\n";
}

}  // namespace

UsbTestbed::UsbTestbed(Mode mode)
{
    // Checked before the flag is taken: a throw here must not leave g_testbedAlive set, since no
    // destructor runs for an object whose constructor threw.
    if (mode == Mode::InProcess && !preloadActive())
        throw std::runtime_error("UsbTestbed: run under umockdev-wrapper "
                                 "(LD_PRELOAD=libumockdev-preload.so.0)");
    if (g_testbedAlive.exchange(true))
        throw std::runtime_error("UsbTestbed: only one testbed per process at a time");
    m_testbed = umockdev_testbed_new();
}

UsbTestbed::~UsbTestbed()
{
    // The testbed goes first, because the held slaves must keep their /dev/pts names taken until
    // umockdev has closed its descriptors. The flag is cleared last, so a new testbed cannot start
    // while this one is still being taken down.
    g_object_unref(m_testbed);
    for (const int slave : m_heldSlaves)
        ::close(slave);
    g_testbedAlive = false;
}

bool UsbTestbed::preloadActive()
{
    // umockdev_in_mock_environment() answers false here even under the
    // wrapper, so look for the library among this process's mappings.
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("libumockdev-preload") != std::string::npos)
            return true;
    return false;
}

std::string UsbTestbed::devNode(const std::string& ttyName)
{
    return "/dev/" + ttyName;
}

// Only checks; addDescription() enters the name once the port exists, so a name whose description
// umockdev refused can be tried again. Removed ports stay in m_everUsed. Call it with m_mutex
// held.
void UsbTestbed::claimName(const std::string& ttyName)
{
    if (std::find(m_everUsed.begin(), m_everUsed.end(), ttyName) != m_everUsed.end())
        throw std::invalid_argument("UsbTestbed: " + ttyName + " was already used in this testbed");
}

// Does not advance the counter: until the caller does so after success, the same path comes back.
// A counter of 3 gives ".../usb1/1-3".
std::string UsbTestbed::nextUsbPath()
{
    return std::string(kUsbHub) + "/1-" + std::to_string(m_nextUsbPort);
}

// Registers a finished description and makes the port known to the other methods. The caller holds
// m_mutex and has passed the name through claimName(). When umockdev refuses the text, nothing is
// entered here. Returns the tty's path below /sys.
std::string UsbTestbed::addDescription(const std::string& ttyName, const std::string& description,
                                       Port port)
{
    GError* error = nullptr;
    if (!umockdev_testbed_add_from_string(m_testbed, description.c_str(), &error)) {
        // The text is copied before g_clear_error() frees the error it belongs to.
        std::string message = "UsbTestbed: cannot add " + ttyName + ": " +
                              (error ? error->message : "unknown error");
        g_clear_error(&error);
        throw std::runtime_error(message);
    }
    // The device must have been added by now, since the modem lines are attached to its node in
    // the testbed.
    port.lines = ModemLines::attach(m_testbed, devNode(ttyName).c_str());
    // A child started against the testbed must not hold the cable's end too,
    // or pulling the cable out could not hang the port up.
    const int master = umockdev_testbed_get_dev_fd(m_testbed, devNode(ttyName).c_str());
    if (master >= 0)
        ::fcntl(master, F_SETFD, FD_CLOEXEC);
    m_ports.emplace(ttyName, port);
    m_order.push_back(ttyName);
    m_everUsed.push_back(ttyName);
    return port.ttySysPath;
}

// Lays out four nested devices: USB device, interface, usb-serial port and tty. For ttyUSB0 on USB
// port 1 the tty's path ends in "1-1/1-1:1.0/ttyUSB0/tty/ttyUSB0".
std::string UsbTestbed::addUsbSerialAdapter(const std::string& ttyName, const std::string& product,
                                            const std::string& interfaceString, const UsbIds& ids)
{
    std::lock_guard lock(m_mutex);
    claimName(ttyName);
    // One above the port number, so USB port 1 holds device 2. The other USB methods number the
    // same way from the same counter, which keeps device numbers distinct.
    const int devnum = m_nextUsbPort + 1;
    const std::string usbDevice = nextUsbPath();
    const std::string usbInterface = usbDevice + "/1-" + std::to_string(m_nextUsbPort) + ":1.0";
    const std::string serialPort = usbInterface + "/" + ttyName;
    const std::string tty = serialPort + "/tty/" + ttyName;
    const int minor = m_nextMinor;

    std::string text = usbDeviceDescription(usbDevice, devnum, product, ids, "00");
    text += usbInterfaceDescription(usbInterface, ids.driver, "ff", interfaceString);
    text += "P: " + serialPort + "\n"
            "E: SUBSYSTEM=usb-serial\n"
            "E: DRIVER=" + ids.driver + "\n"
            + attribute("port_number", "0")
            + driverLink(serialPort, "usb-serial", ids.driver) + "\n";
    // From the tty's directory, three steps up lead past "tty" and the serial port to the
    // interface; adding the name goes down again to the serial port, the tty's parent.
    text += ttyDescription(tty, ttyName, 188, minor, "../../../" + ttyName);

    // The Port lists its devices child first, the reverse of the order in the text, because
    // removePort() walks this list from the front.
    const std::string result =
        addDescription(ttyName, text, Port{"/sys" + tty, {tty, serialPort, usbInterface, usbDevice}});
    // Reached only if nothing threw, so a failed attempt uses up no port or minor number.
    ++m_nextUsbPort;
    ++m_nextMinor;
    return result;
}

// Adds a USB device and its interface but no tty, so there is no port name to claim and nothing
// for ports() or removePort() to find. Returns the path of the device's own node under
// /dev/bus/usb.
std::string UsbTestbed::addUsbDeviceWithoutPort(const std::string& product, const UsbIds& ids)
{
    std::lock_guard lock(m_mutex);
    const int devnum = m_nextUsbPort + 1;
    const std::string usbDevice = nextUsbPath();
    const std::string usbInterface = usbDevice + "/1-" + std::to_string(m_nextUsbPort) + ":1.0";
    char busdev[16];
    // Three digits with leading zeros, as Linux names these nodes: device 2 is "bus/usb/001/002".
    // Its minor is one less than the device number, here 1.
    std::snprintf(busdev, sizeof busdev, "%03d", devnum);
    const std::string node = std::string("bus/usb/001/") + busdev;

    std::string text = usbDeviceDescription(usbDevice, devnum, product, ids, "00");
    text.pop_back();  // the blank line that ends the device's record: its node follows
    text += "N: " + node + "\n"
            "E: DEVNAME=/dev/" + node + "\n"
            "A: dev=189:" + std::to_string(devnum - 1) + "\n\n";
    text += usbInterfaceDescription(usbInterface, ids.driver, "ff", {});
    GError* error = nullptr;
    if (!umockdev_testbed_add_from_string(m_testbed, text.c_str(), &error)) {
        std::string message = std::string("UsbTestbed: cannot add a USB device: ") + (error ? error->message : "unknown error");
        g_clear_error(&error);
        throw std::runtime_error(message);
    }
    ++m_nextUsbPort;
    return "/dev/" + node;
}

void UsbTestbed::setPortProperty(const std::string& ttyName, const std::string& name, const std::string& value)
{
    // sysPath() takes m_mutex and gives it back, so the lock is not taken here. Its empty answer
    // is what marks an unknown port.
    const std::string path = sysPath(ttyName);
    if (path.empty())
        throw std::out_of_range("UsbTestbed: no port " + ttyName);
    umockdev_testbed_set_property(m_testbed, path.c_str(), name.c_str(), value.c_str());
}

// Differs from the adapter above in having no usb-serial layer: the tty sits directly below the
// interface, so there are three devices to remove instead of four. The ids are fixed here.
std::string UsbTestbed::addCdcAcmPort(const std::string& ttyName, const std::string& product,
                                      const std::string& interfaceString)
{
    std::lock_guard lock(m_mutex);
    claimName(ttyName);
    const int devnum = m_nextUsbPort + 1;
    const std::string usbDevice = nextUsbPath();
    const std::string interfaceName = "1-" + std::to_string(m_nextUsbPort) + ":1.0";
    const std::string usbInterface = usbDevice + "/" + interfaceName;
    const std::string tty = usbInterface + "/tty/" + ttyName;
    const UsbIds ids{"0483", "5740", "STMicroelectronics", "cdc_acm"};

    std::string text = usbDeviceDescription(usbDevice, devnum, product, ids, "02");
    text += usbInterfaceDescription(usbInterface, ids.driver, "02", interfaceString);
    // With no serial port in between, three steps up from the tty reach the USB device, and the
    // interface's name leads down to the parent.
    text += ttyDescription(tty, ttyName, 166, m_nextMinor, "../../../" + interfaceName);

    const std::string result =
        addDescription(ttyName, text, Port{"/sys" + tty, {tty, usbInterface, usbDevice}});
    ++m_nextUsbPort;
    ++m_nextMinor;
    return result;
}

// A port outside USB: only the minor counter is used and moved on, and the device path comes from
// it. The tty hangs directly below the PNP device.
std::string UsbTestbed::addPnpSerialPort(const std::string& ttyName)
{
    std::lock_guard lock(m_mutex);
    claimName(ttyName);
    char pnpName[16];
    // Hexadecimal with at least two digits: a counter of 9 gives "00:0a".
    std::snprintf(pnpName, sizeof pnpName, "00:%02x", m_nextMinor + 1);
    const std::string pnpDevice = std::string("/devices/pnp0/") + pnpName;
    const std::string tty = pnpDevice + "/tty/" + ttyName;

    std::string text = "P: " + pnpDevice + "\n"
                       "E: SUBSYSTEM=pnp\n"
                       "E: DRIVER=serial\n"
                       + attribute("id", "PNP0501")
                       + driverLink(pnpDevice, "pnp", "serial") + "\n";
    text += ttyDescription(tty, ttyName, 4, 64 + m_nextMinor, std::string("../../../") + pnpName);

    const std::string result = addDescription(ttyName, text, Port{"/sys" + tty, {tty, pnpDevice}});
    ++m_nextMinor;
    return result;
}

// Shares the tty major and the minor counter with addPnpSerialPort(), so ports of both kinds can
// be mixed without two getting the same number. A counter of 3 gives serial8250.3 and device
// number 4:67.
std::string UsbTestbed::addPlatformSerialPort(const std::string& ttyName)
{
    std::lock_guard lock(m_mutex);
    claimName(ttyName);
    // One platform device per port (serial8250.N), so that each can be
    // removed on its own.
    const std::string platformName = "serial8250." + std::to_string(m_nextMinor);
    const std::string platformDevice = "/devices/platform/" + platformName;
    const std::string tty = platformDevice + "/tty/" + ttyName;

    std::string text = "P: " + platformDevice + "\n"
                       "E: SUBSYSTEM=platform\n"
                       "E: DRIVER=serial8250\n"
                       "E: MODALIAS=platform:serial8250\n"
                       + driverLink(platformDevice, "platform", "serial8250") + "\n";
    text += ttyDescription(tty, ttyName, 4, 64 + m_nextMinor, "../../../" + platformName);

    const std::string result =
        addDescription(ttyName, text, Port{"/sys" + tty, {tty, platformDevice}});
    ++m_nextMinor;
    return result;
}

// A tty with no hardware behind it: no parent device and no device link, so the tty itself is all
// there is to remove.
std::string UsbTestbed::addVirtualTty(const std::string& ttyName)
{
    std::lock_guard lock(m_mutex);
    claimName(ttyName);
    const std::string tty = "/devices/virtual/tty/" + ttyName;
    // Major 5 keeps these apart from the ttyS numbers above.
    const std::string text = ttyDescription(tty, ttyName, 5, 16 + m_nextMinor, {});
    const std::string result = addDescription(ttyName, text, Port{"/sys" + tty, {tty}});
    ++m_nextMinor;
    return result;
}

// Closes the master end of a pty, which hangs up its other end, while the
// descriptor number stays valid (on /dev/null) for umockdev, which closes it
// when the testbed goes. The pty's own number must stay taken until then as
// well: umockdev would abort on a new port that gets the same /dev/pts name,
// so a descriptor on the slave is kept for the testbed's lifetime.
void UsbTestbed::hangUp(int masterFd)
{
    if (masterFd < 0)
        return;
    // The slave has to be opened while the master is still the pty: once dup3() has replaced it,
    // neither its name nor its other end can be reached. O_NOCTTY keeps the slave from becoming
    // this process's controlling terminal.
    char slaveName[64];
    if (::ptsname_r(masterFd, slaveName, sizeof slaveName) == 0) {
        const int slave = ::open(slaveName, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (slave >= 0)
            m_heldSlaves.push_back(slave);
    }
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0)
        return;
    ::dup3(null, masterFd, O_CLOEXEC);
    ::close(null);
}

// Throws std::out_of_range for an unknown or already removed port. The device nodes disappear
// first, then the open port hangs up, and last the port is forgotten; its name is not released for
// another port.
void UsbTestbed::removePort(const std::string& ttyName)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_ports.find(ttyName);
    if (found == m_ports.end())
        throw std::out_of_range("UsbTestbed: no port " + ttyName);
    // Child first: umockdev drops the /dev node and the class link only of
    // the device it is asked to remove, not of those below it.
    for (const std::string& device : found->second.devicesChildFirst)
        umockdev_testbed_remove_device(m_testbed, ("/sys" + device).c_str());
    // The lines are marked before the pty hangs up, the same order as in PtyPort::unplug().
    found->second.lines->setHungUp(true);
    hangUp(umockdev_testbed_get_dev_fd(m_testbed, devNode(ttyName).c_str()));
    m_ports.erase(found);
    m_order.erase(std::find(m_order.begin(), m_order.end(), ttyName));
}

// Gives nullptr for a name that is not present. A caller that already holds the pointer keeps the
// ModemLines alive beyond removePort().
std::shared_ptr<ModemLines> UsbTestbed::modemLines(const std::string& ttyName) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_ports.find(ttyName);
    return found == m_ports.end() ? nullptr : found->second.lines;
}

int UsbTestbed::masterFd(const std::string& ttyName) const
{
    std::lock_guard lock(m_mutex);
    // After removePort() the old descriptor number still exists but points to /dev/null, so the
    // answer depends on m_ports and is -1 for a removed port.
    if (m_ports.find(ttyName) == m_ports.end())
        return -1;
    return umockdev_testbed_get_dev_fd(m_testbed, devNode(ttyName).c_str());
}

// An empty string means there is no such port; setPortProperty() relies on that.
std::string UsbTestbed::sysPath(const std::string& ttyName) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_ports.find(ttyName);
    return found == m_ports.end() ? std::string() : found->second.ttySysPath;
}

std::vector<std::string> UsbTestbed::ports() const
{
    std::lock_guard lock(m_mutex);
    // Returns a copy in the order the ports were added, which m_order keeps for this purpose.
    return m_order;
}

std::string UsbTestbed::rootDir() const
{
    // umockdev hands over a newly allocated string, so it is copied and then released with
    // g_free().
    gchar* dir = umockdev_testbed_get_root_dir(m_testbed);
    std::string result(dir);
    g_free(dir);
    return result;
}

}  // namespace sim
