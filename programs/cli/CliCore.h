// SPDX-License-Identifier: GPL-3.0-or-later
// What corvina-cli and quillon-cli share: the command line, the file in and
// out, the progress bar, and one device command run through the port session
// on the parallel port or the bench, ending in an exit status. Each program
// describes its commands, chips and own options; this runs them.
#pragma once

#include <iosfwd>

#include "programs/cli/CommandLine.h"
#include "programs/cli/Program.h"

namespace cli {

// The whole program: parses `argv`, runs the command, returns the exit status.
int Main(const Program& program, shell::AppState& state, int argc, char** argv);

// The command of `choice` on `board`, the options already taken: for Main, and for tests with a board of their own.
int Execute(const Program& program, const Choice& choice, shell::AppState& state, Board board, std::ostream& out,
            std::ostream& err);

}  // namespace cli
