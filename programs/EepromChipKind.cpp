// SPDX-License-Identifier: GPL-3.0-or-later
#include "programs/EepromChipKind.h"

#include <sstream>

#include "eeprom/EepromCatalogue.h"

namespace programs {

std::string_view EepromChipKind::ChipOf(uint16_t deviceType) {
    const eeprom::DeviceEntry* device = eeprom::FindDevice(deviceType);
    return device ? device->chip : std::string_view{};
}

std::string EepromChipKind::RestText(const State& state) {
    return std::string("protection ") + (state.protectionOn ? "on" : "off") + "\n";
}

bool EepromChipKind::TakeRestText(const std::string& text, const Chip& chip, State& state) {
    std::istringstream lines(text);
    std::string line;
    int on = -1;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream fields(line);
        std::string key, value, extra;
        if (!(fields >> key)) continue;  // a blank line
        if (!(fields >> value) || fields >> extra) return false;
        if (key != "protection" || on >= 0 || (value != "on" && value != "off")) return false;
        on = value == "on";
    }
    if (on < 0 || (on && !chip.Facts().softwareProtection)) return false;
    state.protectionOn = on;
    return true;
}

}  // namespace programs
