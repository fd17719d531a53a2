// SPDX-License-Identifier: GPL-3.0-or-later
// quillon-cli's commands, chips and options: what its main runs, and what the
// command line's fuzz target takes apart.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "programs/cli/Program.h"
#include "shell/AppState.h"

namespace programs {

class QuillonCli {
public:
    QuillonCli();
    QuillonCli(const QuillonCli&) = delete;
    QuillonCli& operator=(const QuillonCli&) = delete;

    shell::QuillonState state;
    cli::Program program;

private:
    // The address window's options, taken as typed or refused.
    struct Field {
        std::string_view option;
        uint16_t shell::QuillonState::*value;
        std::optional<uint32_t> typed;
        std::string text;  // as typed
    };

    std::string TakeOption(std::string_view name, std::string_view value);
    std::string Settle(const cli::Choice& choice);
    std::optional<std::pair<uint16_t, uint16_t>> Window() const;

    std::array<Field, 3> fields_{{{"buffer-start", &shell::QuillonState::BufferStart, {}, {}},
                                  {"buffer-end", &shell::QuillonState::BufferEnd, {}, {}},
                                  {"device-start", &shell::QuillonState::DeviceStart, {}, {}}}};
};

}  // namespace programs
