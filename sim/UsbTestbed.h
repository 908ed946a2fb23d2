#pragma once

// A fake /sys and /dev for serial ports, built on one umockdev testbed.
//
// Every tty added here appears as /dev/<name> (a pty whose other end is
// masterFd()) and under /sys/class/tty with the parent chain a real driver
// would create, so the port listing and the serial layer run their real code
// against it. The process (or a child started with the preload) must run with
// LD_PRELOAD=libumockdev-preload.so.0 (umockdev-wrapper) to see it.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

typedef struct _UMockdevTestbed UMockdevTestbed;

namespace sim {

class ModemLines;

// Identity of a USB serial adapter as its USB device descriptor shows it.
struct UsbIds {
    std::string vendorId = "0403";       // idVendor, 4 hex digits
    std::string productId = "6001";      // idProduct, 4 hex digits
    std::string manufacturer = "FTDI";   // omitted when empty
    std::string driver = "ftdi_sio";     // usb-serial driver name
};

class UsbTestbed {
public:
    enum class Mode {
        // The testbed is used by this very process: refuse to run without the
        // preload, so that nothing can reach the host's real ports.
        InProcess,
        // Only children started with the preload use the testbed (a harness
        // that owns the testbed and launches the program under test).
        ForChildProcesses,
    };

    // Creates a fresh, empty testbed and points UMOCKDEV_DIR at it (in this
    // process's environment, so children started afterwards inherit it).
    // Only one testbed may exist per process at a time: umockdev keeps its
    // location in that single environment variable. Throws std::runtime_error
    // when another one is alive, or in InProcess mode without the preload.
    explicit UsbTestbed(Mode mode = Mode::InProcess);
    ~UsbTestbed();
    UsbTestbed(const UsbTestbed&) = delete;
    UsbTestbed& operator=(const UsbTestbed&) = delete;

    // Every add* returns the sysfs path of the new tty device
    // ("/sys/devices/.../tty/<ttyName>"). Names must be unique in the testbed,
    // also after removePort(): umockdev aborts when a /dev name comes back,
    // so a replugged cable gets a new name (ttyUSB1 after ttyUSB0).

    // USB device -> USB interface -> usb-serial port -> tty (FTDI-style).
    // `product` and `interfaceString` are left out of sysfs when empty.
    std::string addUsbSerialAdapter(const std::string& ttyName, const std::string& product,
                                    const std::string& interfaceString = {},
                                    const UsbIds& ids = {});
    // USB device -> USB interface (driver cdc_acm) -> tty.
    std::string addCdcAcmPort(const std::string& ttyName, const std::string& product,
                              const std::string& interfaceString = {});
    // A USB device that looks like a USB serial adapter but has no port: USB device ->
    // USB interface, bound to `ids.driver` (none when empty: its driver is missing;
    // "usbfs": a program claimed the interface). Returns the USB device's node
    // ("/dev/bus/usb/001/002"), which a program that claims the interface holds open.
    // It stays for the testbed's lifetime.
    std::string addUsbDeviceWithoutPort(const std::string& product, const UsbIds& ids = {});
    // Sets a udev property of the port's tty ("ID_MM_DEVICE_IGNORE" = "1"), as a rule would.
    void setPortProperty(const std::string& ttyName, const std::string& name, const std::string& value);
    // Built-in serial port on a pnp device (driver serial).
    std::string addPnpSerialPort(const std::string& ttyName);
    // Built-in serial port on the platform bus (serial8250).
    std::string addPlatformSerialPort(const std::string& ttyName);
    // A tty with no device behind it (no "device" link), like a console.
    std::string addVirtualTty(const std::string& ttyName);

    // Unplugs the port: removes its /dev node, its tty and every parent that
    // was added with it, and hangs up whoever still has it open (reads end,
    // writes and line requests fail with EIO). Throws std::out_of_range for
    // an unknown name.
    void removePort(const std::string& ttyName);

    // The modem lines of a port (see ModemLines.h); nullptr for an unknown
    // name.
    std::shared_ptr<ModemLines> modemLines(const std::string& ttyName) const;

    // Master (cable) end of /dev/<ttyName>, owned by umockdev: never close
    // it. -1 for an unknown name.
    int masterFd(const std::string& ttyName) const;
    // "/dev/<ttyName>".
    static std::string devNode(const std::string& ttyName);
    // Sysfs path of the tty device, as returned by the add* call.
    std::string sysPath(const std::string& ttyName) const;
    // Names of the ports currently plugged in, in the order they were added.
    std::vector<std::string> ports() const;
    // Directory of the testbed (the value of UMOCKDEV_DIR).
    std::string rootDir() const;

    UMockdevTestbed* raw() const { return m_testbed; }

    // True when this process runs with the umockdev preload.
    static bool preloadActive();

private:
    struct Port {
        std::string ttySysPath;
        std::vector<std::string> devicesChildFirst;  // what removePort removes
        std::shared_ptr<ModemLines> lines = {};
    };
    std::string addDescription(const std::string& ttyName, const std::string& description,
                               Port port);
    void hangUp(int masterFd);
    void claimName(const std::string& ttyName);  // throws when used before
    std::string nextUsbPath();

    UMockdevTestbed* m_testbed = nullptr;
    mutable std::mutex m_mutex;
    std::map<std::string, Port> m_ports;
    std::vector<std::string> m_order;
    std::vector<std::string> m_everUsed;
    std::vector<int> m_heldSlaves;  // see hangUp()
    int m_nextUsbPort = 1;
    int m_nextMinor = 0;
};

}  // namespace sim
