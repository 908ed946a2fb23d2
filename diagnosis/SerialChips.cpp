#include "SerialChips.h"

#include <iterator>

namespace diagnosis {

namespace {
const SerialChip kChips[] = {
    {"0403", "FTDI", "ftdi_sio"},
    {"1a86", "WCH (CH340, CH341)", "ch341"},
    {"10c4", "Silicon Labs (CP210x)", "cp210x"},
    {"067b", "Prolific (PL2303)", "pl2303"},
};
}  // namespace

const SerialChip* serialChipOf(const std::string& vendorId)
{
    for (const SerialChip& chip : kChips) {
        if (vendorId == chip.vendorId)
            return &chip;
    }
    return nullptr;
}

}  // namespace diagnosis
