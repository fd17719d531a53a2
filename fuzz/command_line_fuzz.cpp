// SPDX-License-Identifier: GPL-3.0-or-later
// Any words as a command line of either program, taken apart as the programs
// do before they reach a port: options, command, file and the program's own
// options settled. Anything it cannot take must come back as a usage error
// with a message; nothing may throw anything else or crash.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "programs/cli/CommandLine.h"
#include "programs/corvina-cli/CorvinaCli.h"
#include "programs/quillon-cli/QuillonCli.h"

namespace {

// The first byte picks the program; the rest are the words, split at NUL or line ends.
std::vector<std::string> Words(const uint8_t* data, size_t size) {
    std::vector<std::string> words{""};
    for (size_t i = 1; i < size; ++i) {
        if (data[i] == 0 || data[i] == '\n') {
            words.emplace_back();
            continue;
        }
        words.back() += static_cast<char>(data[i]);
    }
    if (words.back().empty()) words.pop_back();
    return words;
}

template <class Cli>
void Take(const std::vector<std::string>& words) {
    Cli cli;
    std::vector<std::string> args{std::string(cli.program.name)};
    args.insert(args.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    try {
        const cli::Parsed parsed = cli::TakeCommandLine(cli.program, static_cast<int>(args.size()), argv.data());
        if (parsed.stop == cli::Stop::None && !parsed.choice.command) std::abort();
    } catch (const cli::UsageError& error) {
        if (error.message.empty()) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::vector<std::string> words = Words(data, size);
    if (data[0] & 1)
        Take<programs::QuillonCli>(words);
    else
        Take<programs::CorvinaCli>(words);
    return 0;
}
