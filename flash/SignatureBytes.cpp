// SPDX-License-Identifier: GPL-3.0-or-later
#include "flash/SignatureBytes.h"

#include <algorithm>
#include <string>

#include "device/HexText.h"
#include "flash/FlashCatalogue.h"

namespace flash {
namespace {

struct Expected {
    std::string_view chip;
    IdentityBytes bytes;
};

constexpr std::array<Expected, 11> kSignatures{{
    {"89C51", {0x1E, 0x51}},   {"89C52", {0x1E, 0x52}},   {"89C55", {0x1E, 0x55}},    {"89C1051", {0x1E, 0x11}},
    {"89C1051U", {0x1E, 0x12}}, {"89C2051", {0x1E, 0x21}}, {"89C4051", {0x1E, 0x41}}, {"89S53", {0x1E, 0x53}},
    {"89S8252", {0x1E, 0x72}}, {"89C55WD", {0x1E, 0x55}}, {"89C51RC", {0x1E, 0x51}},
}};

// The two hex digits that end the report's line starting with `label`.
std::optional<uint8_t> ByteAfter(std::string_view report, std::string_view label) {
    std::string line = "\n";
    line += label;
    const size_t at = report.find(line);
    if (at == std::string_view::npos) return std::nullopt;
    const size_t end = std::min(report.find('\n', at + 1), report.size());
    if (end < at + 3) return std::nullopt;
    const auto value = device::ParseHex(report.substr(end - 2, 2));
    if (!value) return std::nullopt;
    return static_cast<uint8_t>(*value);
}

// The signature reads tried on a chip that did not answer its own device's:
// the 89C51/52/55 family's with A12 low (the 89C51's sets it, and only the
// 89C51 ignores it) and the 89C55WD/89C51RC family's. Neither applies the
// programming voltage, and their mode pins select a read, or nothing, on the
// other 40-pin chips. The 89S53 and 89S8252's read holds EA/VPP at 12 V with
// the mode pins of a lock-bit write on the 89C51/52/55 and the WD chips: it
// runs only when chosen.
constexpr std::string_view kTriedReads[] = {"89C52", "89C55WD"};
constexpr Family kOnlyNamed = Family::Isp;

std::optional<uint16_t> DeviceTypeOf(std::string_view chip) {
    const auto devices = Catalogue();
    for (uint16_t type = 0; type < devices.size(); ++type)
        if (devices[type].chip == chip) return type;
    return std::nullopt;
}

bool SameRead(const DeviceEntry& a, const DeviceEntry& b) {
    return a.family == b.family && a.addressBit12Set == b.addressBit12Set;
}

}  // namespace

std::optional<IdentityBytes> ExpectedSignature(uint16_t deviceType) {
    const DeviceEntry* device = FindDevice(deviceType);
    if (!device) return std::nullopt;
    for (const Expected& e : kSignatures)
        if (e.chip == device->chip) return e.bytes;
    return std::nullopt;
}

std::vector<std::string_view> ChipsAnswering(const IdentityBytes& bytes) {
    std::vector<std::string_view> chips;
    for (const Expected& e : kSignatures)
        if (e.bytes == bytes) chips.push_back(e.chip);
    return chips;
}

std::optional<IdentityBytes> SignatureOfReport(std::string_view report) {
    const auto first = ByteAfter(report, "Byte-1"), second = ByteAfter(report, "Byte-2");
    if (!first || !second) return std::nullopt;
    return IdentityBytes{*first, *second};
}

std::vector<uint16_t> SignatureReadsToTry(uint16_t deviceType) {
    const DeviceEntry* chosen = FindDevice(deviceType);
    std::vector<uint16_t> types;
    if (!chosen || chosen->family == Family::TwentyPin) return types;
    for (const std::string_view chip : kTriedReads) {
        const auto type = DeviceTypeOf(chip);
        if (type && !SameRead(*FindDevice(*type), *chosen)) types.push_back(*type);
    }
    return types;
}

std::vector<std::string_view> ChipsOnlyNamed(uint16_t deviceType) {
    const DeviceEntry* chosen = FindDevice(deviceType);
    std::vector<std::string_view> chips;
    if (!chosen || chosen->family == Family::TwentyPin || chosen->family == kOnlyNamed) return chips;
    for (const DeviceEntry& device : Catalogue())
        if (device.family == kOnlyNamed) chips.push_back(device.chip);
    return chips;
}

std::vector<std::string_view> ChipsAnsweringTheReadOf(uint16_t deviceType, const IdentityBytes& bytes) {
    const DeviceEntry* reader = FindDevice(deviceType);
    std::vector<std::string_view> chips;
    for (const std::string_view chip : ChipsAnswering(bytes)) {
        const auto type = DeviceTypeOf(chip);
        if (reader && type && FindDevice(*type)->family == reader->family) chips.push_back(chip);
    }
    return chips;
}

}  // namespace flash
