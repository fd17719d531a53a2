// SPDX-License-Identifier: GPL-3.0-or-later
#include "eeprom/AddressField.h"

#include "device/HexText.h"

namespace eeprom {

// The parse and range test come first, and the device test below also applies to a substituted
// fallback.
uint16_t AddressFieldValue(std::string_view typed, const AddressRule& rule, const DeviceEntry* device) {
    const auto number = device::ParseHex(typed);
    uint16_t value = number && *number <= kHighestBufferAddress ? static_cast<uint16_t>(*number) : rule.fallback;
    // With a 28C16 (size 0800), a typed 0900 becomes 07FF for an end field and 0 otherwise, so the
    // start rule's 7FFF fallback ends as 0 whenever a device is selected.
    if (device && value >= device->size) value = rule.clampToDeviceEnd ? static_cast<uint16_t>(device->size - 1) : 0;
    return value;
}

}  // namespace eeprom
