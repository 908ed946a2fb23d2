// A port as the listing finds it, and the pieces of an entry that do not depend on how
// the ports are found.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace ports {

// The only enumerator (bus) whose ports are listed.
inline constexpr const char* kUsbEnumerator = "USB";

// A present serial port on the USB bus.
struct PortEntry {
    std::string name;         // what it is opened by: "ttyUSB0", "COM5"
    std::string description;  // what a user recognises the device by; may be empty
    bool operator==(const PortEntry&) const = default;
};

// The entry as the port list shows it: "COM5 USB Serial Port on bus USB".
std::string entryLine(const PortEntry& port);

// Whether an enumerator is the USB bus's: the exact text, letter case included.
bool isUsbEnumerator(const std::string& enumerator);

// The entry of a serial port whose device node's parent was enumerated by `enumerator`;
// nothing when that is not the USB bus or the port has no name to be opened by.
std::optional<PortEntry> usbPortEntry(const std::string& portName, const std::string& description,
                                      const std::string& enumerator);

// The part of a device instance ID before its first backslash ("USB" for
// "USB\VID_0403&PID_6001\A12345"); empty when there is no backslash or the ID starts with one.
std::string enumeratorOf(const std::string& instanceId);

// The text a fixed-size buffer holds: up to its first NUL, or all of it when it has none.
std::string textUpToNul(const char* buffer, std::size_t size);

}  // namespace ports
