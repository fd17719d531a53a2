// SPDX-License-Identifier: GPL-3.0-or-later
// One flash chip on the bench with its datasheet model in the socket, the board
// rested as at start-up, and the routines' entries on a buffer of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "flash/FlashEntries.h"
#include "flash/Job.h"
#include "shell/AppState.h"
#include "sim/BenchBoard.h"
#include "sim/FlashChip.h"

namespace test {

// A chip of the type in the socket of a board at rest, and the buffer.
struct ChipBench {
    uint16_t type;
    const flash::DeviceEntry& device;
    std::unique_ptr<sim::FlashChip> chip;
    sim::BenchBoard b;
    flash::FlashSocket socket{b.board};
    shell::Buffer image;
    device::NoProgress progress;

    explicit ChipBench(uint16_t t, bool seated = true)
        : type(t), device(*flash::FindDevice(t)), chip(sim::FlashChip::Make(device.chip)) {
        image.fill(shell::kErasedEntry);
        if (seated) b.bench.Insert(chip.get());
        b.bench.Claim(0x378);
        flash::StartUpBoard(b.board);
        flash::BoardIdle(socket, type);
    }
    flash::Request Request(uint16_t programBits = 0) { return {type, image, progress, programBits}; }
    std::string Write(uint16_t bits = 0) { return flash::WriteDevice(socket, Request(bits)); }
    std::string Verify() { return flash::VerifyDevice(socket, Request()); }
    std::string BlankCheck() { return flash::BlankCheckDevice(socket, Request()); }
    std::string Signature() { return flash::ReadSignature(socket, Request()); }
    flash::Job Job() { return {socket, device, image, progress}; }
};

}  // namespace test
