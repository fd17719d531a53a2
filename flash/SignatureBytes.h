// SPDX-License-Identifier: GPL-3.0-or-later
// The identity bytes each chip's signature gives: the maker's code and the
// part's. The third byte some parts have is left out: it tells the
// programming voltage, or is not known for sure, and never another part.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace flash {

using IdentityBytes = std::array<uint8_t, 2>;

// What the device at `deviceType` should answer; none outside the catalogue.
std::optional<IdentityBytes> ExpectedSignature(uint16_t deviceType);

// The chips of the catalogue that answer `bytes` (the 89C51 and 89C51RC
// answer alike, as do the 89C55 and 89C55WD); none for an unknown answer.
std::vector<std::string_view> ChipsAnswering(const IdentityBytes& bytes);

// Byte-1 and Byte-2 as a signature report (ReadSignature's text) gives them;
// none when the text is not such a report.
std::optional<IdentityBytes> SignatureOfReport(std::string_view report);

// Where the socket does not answer the signature read of `deviceType`: the
// devices whose reads may be tried on whatever chip sits there instead, one
// for each read unlike its own, and the chips whose read is never tried on
// another chip, only named. Both empty for the 20-pin socket, whose chips
// share one read.
std::vector<uint16_t> SignatureReadsToTry(uint16_t deviceType);
std::vector<std::string_view> ChipsOnlyNamed(uint16_t deviceType);

// The chips answering `bytes` that the read of `deviceType` finds: those of its family.
std::vector<std::string_view> ChipsAnsweringTheReadOf(uint16_t deviceType, const IdentityBytes& bytes);

}  // namespace flash
