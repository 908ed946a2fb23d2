// The chips USB serial adapters are built on, known by their USB vendor ID: they show no
// serial interface class of their own, so a device without a port is recognised by them.
#pragma once

#include <string>

namespace diagnosis {

struct SerialChip {
    const char* vendorId;     // "0403"
    const char* maker;        // "FTDI"
    const char* linuxDriver;  // "ftdi_sio"
};

// The chip maker's entry for a vendor ID; nullptr for any other vendor.
const SerialChip* serialChipOf(const std::string& vendorId);

}  // namespace diagnosis
