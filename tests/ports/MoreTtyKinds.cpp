/*
 * Builds device descriptions in umockdev's text format and adds them to a testbed. Each builder
 * writes its parents before the children below them and passes the whole text to one helper, which
 * throws when umockdev rejects it.
 */
#include "MoreTtyKinds.h"

#include "UsbTestbed.h"

#include <stdexcept>
#include <umockdev.h>

namespace {

void addDevices(sim::UsbTestbed& testbed, const std::string& description)
{
    // Stays null unless the call fails; the message is copied out before g_clear_error frees it.
    GError* error = nullptr;
    if (!umockdev_testbed_add_from_string(testbed.raw(), description.c_str(), &error)) {
        const std::string message = error ? error->message : "unknown error";
        g_clear_error(&error);
        throw std::runtime_error("umockdev rejected a device description: " + message);
    }
}

std::string ttyDescription(const std::string& path, const std::string& ttyName,
                           const std::string& deviceLink)
{
    // The blank line ends the device's record, so descriptions can be concatenated. The link is
    // relative to the tty's own directory: from "00:05:0.0/tty/ttyS1", "../../../00:05:0.0" climbs
    // past the port and names it again.
    return "P: " + path + "\nN: " + ttyName + "\nE: DEVNAME=/dev/" + ttyName +
           "\nE: SUBSYSTEM=tty\nL: device=" + deviceLink + "\n\n";
}

}  // namespace

void addSerialBasePort(sim::UsbTestbed& testbed, const std::string& ttyName)
{
    const std::string port = "/devices/pnp0/00:05/00:05:0/00:05:0.0";
    addDevices(testbed, "P: /devices/pnp0/00:05\nE: SUBSYSTEM=pnp\n\n"
                        "P: /devices/pnp0/00:05/00:05:0\nE: SUBSYSTEM=serial-base\n"
                        "E: DEVTYPE=ctrl\n\n"
                        "P: " + port + "\nE: SUBSYSTEM=serial-base\nE: DEVTYPE=port\n\n" +
                            ttyDescription(port + "/tty/" + ttyName, ttyName, "../../../00:05:0.0"));
}

void addPciSerialPort(sim::UsbTestbed& testbed, const std::string& ttyName)
{
    const std::string card = "/devices/pci0000:00/0000:00:1c.0/0000:03:00.0";
    addDevices(testbed, "P: " + card + "\nE: SUBSYSTEM=pci\nE: DRIVER=serial\n\n" +
                            ttyDescription(card + "/tty/" + ttyName, ttyName, "../../../0000:03:00.0"));
}

void addUsbMouse(sim::UsbTestbed& testbed)
{
    const std::string device = "/devices/pci0000:00/0000:00:14.0/usb1/1-9";
    // The doubled backslash leaves an escaped newline inside the attribute's value; the real
    // newlines after it end the line and the record.
    addDevices(testbed, "P: " + device +
                            "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nA: product=USB Optical Mouse\\n\n\n"
                            "P: " + device + "/1-9:1.0\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\n"
                            "E: DRIVER=usbhid\n\n");
}
