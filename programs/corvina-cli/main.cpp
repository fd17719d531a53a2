// SPDX-License-Identifier: GPL-3.0-or-later
// corvina-cli: Corvina's commands for scripts, on the parallel port or the bench.
#include "programs/cli/CliCore.h"
#include "programs/corvina-cli/CorvinaCli.h"

int main(int argc, char** argv) {
    programs::CorvinaCli corvina;
    return cli::Main(corvina.program, corvina.state, argc, argv);
}
