// SPDX-License-Identifier: GPL-3.0-or-later
#include "programs/FlashChipKind.h"

#include "flash/FlashCatalogue.h"

namespace programs {

std::string_view FlashChipKind::ChipOf(uint16_t deviceType) {
    const flash::DeviceEntry* device = flash::FindDevice(deviceType);
    return device ? device->chip : std::string_view{};
}

// Lock bits 3 with the fuse enabled gives "lock-bits 3\nserial-fuse enabled\n", the form
// TakeStateText reads back.
std::string StateText(const sim::FlashChipState& state) {
    return "lock-bits " + std::to_string(state.lockBits) + "\nserial-fuse " +
           (state.serialFuseEnabled ? "enabled" : "disabled") + "\n";
}

bool TakeStateText(const std::string& text, const sim::FlashChip& chip, sim::FlashChipState& state) {
    // -1 marks a setting not yet seen, so a repeated key or an out-of-range value such as
    // "lock-bits 8" fails the lambda.
    int lockBits = -1, fuse = -1;
    const bool taken = TakeSettings(text, [&](const std::string& key, const std::string& value) {
        if (key == "lock-bits" && lockBits < 0 && value.size() == 1 && value[0] >= '0' && value[0] <= '7')
            lockBits = value[0] - '0';
        else if (key == "serial-fuse" && fuse < 0 && (value == "enabled" || value == "disabled"))
            fuse = value == "enabled";
        else
            return false;
        return true;
    });
    if (!taken) return false;
    // Lock bits the part does not have cannot have been programmed.
    if (lockBits < 0 || fuse < 0 || (lockBits & ~chip.Family().lockBitsPresent)) return false;
    // The state is written only after every check has passed.
    state.lockBits = static_cast<uint8_t>(lockBits);
    state.serialFuseEnabled = fuse;
    return true;
}

}  // namespace programs

