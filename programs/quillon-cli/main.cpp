// SPDX-License-Identifier: GPL-3.0-or-later
// quillon-cli: Quillon's commands for scripts, on the parallel port or the bench.
#include "programs/cli/CliCore.h"
#include "programs/quillon-cli/QuillonCli.h"

int main(int argc, char** argv) {
    programs::QuillonCli quillon;
    return cli::Main(quillon.program, quillon.state, argc, argv);
}
