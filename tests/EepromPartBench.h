// SPDX-License-Identifier: GPL-3.0-or-later
// One EEPROM on the bench with its datasheet model in the socket, the board
// rested as at start-up, and the routines' entries on a buffer of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "eeprom/EepromCatalogue.h"
#include "eeprom/EepromEntries.h"
#include "shell/AppState.h"
#include "sim/BenchBoard.h"
#include "sim/EepromChip.h"

namespace test {

enum Type : uint16_t { AT28C16, AT28C17, AT28C64, AT28C256, AT29C256, X2816, X2817, X2864 };
// The write delays: fixed ones in timer ticks, and Auto, which polls the part.
constexpr uint16_t k1ms = 1193, k5ms = 5965, k10ms = 11932, kAuto = eeprom::kPolledTicks;

struct PartBench {
    uint16_t type;
    const eeprom::DeviceEntry& device;
    std::unique_ptr<sim::EepromChip> chip;
    sim::BenchBoard b;
    eeprom::EepromSocket socket{b.board};
    shell::Buffer image;
    device::NoProgress progress;

    explicit PartBench(uint16_t t) : type(t), device(*eeprom::FindDevice(t)), chip(sim::EepromChip::Make(device.chip)) {
        image.fill(shell::kErasedEntry);
        b.bench.Insert(chip.get());
        b.bench.Claim(0x378);
        eeprom::StartUpBoard(b.board);
        eeprom::RestAtStart(socket);
    }
    eeprom::Window Whole() const { return {0, static_cast<uint16_t>(device.size - 1), 0}; }
    eeprom::Request Request(eeprom::Window w, uint16_t delay = k10ms) { return {type, image, progress, w, delay}; }
    std::string Write(eeprom::Window w, uint16_t delay = k10ms) { return eeprom::WriteDevice(socket, Request(w, delay)); }
    std::string Verify(eeprom::Window w) { return eeprom::VerifyDevice(socket, Request(w)); }
    std::string Erase(uint16_t delay = k10ms) { return eeprom::EraseDevice(socket, Request(Whole(), delay)); }
    std::string BlankCheck() { return eeprom::BlankCheckDevice(socket, Request(Whole())); }
    void Read() { eeprom::ReadDevice(socket, Request(Whole())); }
};

}  // namespace test
