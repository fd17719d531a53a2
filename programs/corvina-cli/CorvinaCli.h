// SPDX-License-Identifier: GPL-3.0-or-later
// corvina-cli's commands, chips and options: what its main runs, and what the
// command line's fuzz target takes apart.
#pragma once

#include <string>
#include <string_view>

#include "programs/cli/Program.h"
#include "shell/AppState.h"

namespace programs {

class CorvinaCli {
public:
    CorvinaCli();
    CorvinaCli(const CorvinaCli&) = delete;
    CorvinaCli& operator=(const CorvinaCli&) = delete;

    shell::CorvinaState state;
    cli::Program program;

private:
    std::string TakeOption(std::string_view name, std::string_view value);
    std::string Settle(const cli::Choice& choice);

    bool force_ = false;
    bool isp_ = false;
    uint16_t lockBits_ = 0;
};

// What a signature report says of the chip in the socket, beside the chip
// chosen. Where the socket does not answer, the reads of the other 40-pin
// devices that are safe on any chip there are tried with `readAs`, where given.
cli::ChipFound JudgeFlashChip(const std::string& report, uint16_t deviceType, const cli::SignatureAs& readAs = {});

}  // namespace programs
