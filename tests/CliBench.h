// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line programs on the bench as a script runs them, with the
// chip files in a folder of the test's own, and the images they are given.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "CliRun.h"
#include "TempFolder.h"
#include "device/HexText.h"
#include "programs/VirtualChips.h"

namespace test {

// A raw image whose bytes differ from their neighbours and from an erased chip.
inline std::string Pattern(size_t size, uint8_t seed = 3) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + seed) & 0xFF);
    return bytes;
}

// The same bytes as Intel HEX, 16 to a record, from address `at` on; with the
// end record unless the file is to end without it.
inline std::string HexOf(const std::string& bytes, uint32_t at = 0, bool endRecord = true) {
    std::string text;
    for (size_t offset = 0; offset < bytes.size(); offset += 16) {
        const size_t count = std::min<size_t>(16, bytes.size() - offset);
        const uint32_t block = at + static_cast<uint32_t>(offset);
        unsigned sum = static_cast<unsigned>(count) + (block >> 8) + (block & 0xFF);
        text += ":" + device::Hex2(static_cast<unsigned>(count)) + device::Hex4(block) + "00";
        for (size_t i = 0; i < count; ++i) {
            text += device::Hex2(static_cast<uint8_t>(bytes[offset + i]));
            sum += static_cast<uint8_t>(bytes[offset + i]);
        }
        text += device::Hex2(0x100 - (sum & 0xFF)) + "\r\n";
    }
    return endRecord ? text + ":00000001FF\r\n" : text;
}

struct Bench {
    TempFolder folder;
    std::string chips = folder / "chips";

    CliResult Run(const std::string& exe, std::vector<std::string> args, const Streams& streams = {}) const {
        args.insert(args.begin(), {"--bench", "--chip-dir", chips});
        return RunCli(folder, exe, args, streams);
    }
    // The files in the chip folder but the chips' lock, which comes with the folder.
    std::set<std::string> ChipFiles() const {
        std::set<std::string> names;
        std::error_code none;  // no folder: no files
        for (const auto& entry : std::filesystem::directory_iterator(chips, none))
            if (entry.path() != programs::ChipsLockPath(chips)) names.insert(entry.path().filename().string());
        return names;
    }
};

}  // namespace test
