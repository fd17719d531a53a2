// SPDX-License-Identifier: GPL-3.0-or-later
#include "programs/EepromChipKind.h"

#include "eeprom/EepromCatalogue.h"

namespace programs {

// Empty when the catalogue has no entry for the type, which leaves the socket empty.
std::string_view EepromChipKind::ChipOf(uint16_t deviceType) {
    const eeprom::DeviceEntry* device = eeprom::FindDevice(deviceType);
    return device ? device->chip : std::string_view{};
}

std::string EepromChipKind::RestText(const State& state) {
    return std::string("protection ") + (state.protectionOn ? "on" : "off") + "\n";
}

bool EepromChipKind::TakeRestText(const std::string& text, const Chip& chip, State& state) {
    // -1 until the line is seen; a second protection line fails the lambda.
    int on = -1;
    const bool taken = TakeSettings(text, [&on](const std::string& key, const std::string& value) {
        if (key != "protection" || on >= 0 || (value != "on" && value != "off")) return false;
        on = value == "on";
        return true;
    });
    if (!taken) return false;
    // A missing line, or "on" for a part without software protection, is refused before state is
    // touched.
    if (on < 0 || (on && !chip.Facts().softwareProtection)) return false;
    state.protectionOn = on;
    return true;
}

}  // namespace programs
