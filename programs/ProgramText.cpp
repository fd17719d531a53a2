// SPDX-License-Identifier: GPL-3.0-or-later
#include "programs/ProgramText.h"

#include <getopt.h>

#include <vector>

namespace programs {
namespace {

// Exit status for a command-line mistake, and for --help or --version text that could not be
// written.
constexpr int kUsage = 2;

std::string_view TitleOf(shell::Program program) { return program == shell::Program::Corvina ? "Corvina" : "Quillon"; }

// As the main window's status bar and the About box show it.
std::string_view WindowVersionOf(shell::Program program) { return program == shell::Program::Corvina ? "2.0" : "1.0"; }

// The --real-time and --access-time lines appear only when bench is set, as do the options
// TakeWindowArguments accepts.
std::string WindowUsage(std::string_view command, shell::Program program, bool bench) {
    const std::string what = program == shell::Program::Corvina ? "89-series flash microcontrollers" : "parallel EEPROMs";
    std::string text = "Usage: " + std::string(command) + (bench ? " [--real-time] [--access-time US]" : "") + " [FILE]\n" +
                       "Opens " + std::string(TitleOf(program)) + "'s window, which programs " + what +
                       (bench ? " on the virtual bench" : " through the parallel port") + ".\n\n" +
                       "  FILE          an Intel HEX file to open instead of the one opened last\n";
    if (bench)
        text += "  --real-time   commands take as long as on a real board\n"
                "  --access-time US\n"
                "                one port access takes US microseconds (1: an ISA-speed port)\n";
    text += "  --help        this text\n"
            "  --version     the version\n";
    return text;
}

}  // namespace

std::optional<uint64_t> AccessTimeOf(std::string_view microseconds) {
    // Digits before the point build whole microseconds and those after it build the fraction, at
    // most three places, later scaled to nanoseconds.
    uint64_t whole = 0, fraction = 0;
    int digits = 0, decimals = -1;
    for (const char c : microseconds) {
        if (c == '.' && decimals < 0) {
            decimals = 0;
            continue;
        }
        // A second point, a non-digit, a fourth decimal or too long a run of digits ends the parse
        // with none.
        if (c < '0' || c > '9' || digits > 6 || decimals >= 3) return std::nullopt;
        ++digits;
        if (decimals < 0)
            whole = whole * 10 + static_cast<uint64_t>(c - '0');
        else
            fraction = fraction * 10 + static_cast<uint64_t>(c - '0'), ++decimals;
    }
    if (digits == 0) return std::nullopt;
    // Scales the fraction to thousandths: "0.5" gives fraction 5 with one decimal, times 100 is
    // 500, so 500 ns; "1." and "1" both give 1000.
    for (int d = decimals < 0 ? 0 : decimals; d < 3; ++d) fraction *= 10;
    const uint64_t ns = whole * 1000 + fraction;
    // Outside 0.05 to 1000 µs: "0.04" gives 40 ns and is refused.
    if (ns < 50 || ns > 1'000'000) return std::nullopt;
    return ns;
}

std::string VersionText(std::string_view command, shell::Program program) {
    // CQ_VERSION is pasted between the literals at compile time, so it must expand to a string
    // literal.
    return std::string(command) + " (" + std::string(TitleOf(program)) + " " + std::string(WindowVersionOf(program)) +
           "), corvina-quillon " CQ_VERSION "\n"
           "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

std::optional<int> TakeWindowArguments(int argc, char** argv, std::string_view command, shell::Program program,
                                       bool bench, WindowArguments& taken, std::ostream& out, std::ostream& err) {
    enum : int { kHelp = 1, kVersion, kRealTime, kAccessTime };
    std::vector<option> options{{"help", no_argument, nullptr, kHelp}, {"version", no_argument, nullptr, kVersion}};
    if (bench) {
        options.push_back({"real-time", no_argument, nullptr, kRealTime});
        options.push_back({"access-time", required_argument, nullptr, kAccessTime});
    }
    options.push_back({nullptr, 0, nullptr, 0});
    const auto mistake = [&](const std::string& what) {
        err << command << ": " << what << "\nTry '" << command << " --help'.\n";
        return kUsage;
    };
    // getopt_long prints nothing itself; unknown options are reported through mistake, in the
    // program's own wording.
    opterr = 0;
    optind = 0;  // from the start, whoever parsed before
    for (;;) {
        // The argument getopt_long is about to read, for naming an unknown option; optind 0 means
        // the first call, which starts at argv[1].
        const int at = optind ? optind : 1;
        // The leading "+" stops at the first non-option, so anything after the file is left as
        // operands.
        const int c = getopt_long(argc, argv, "+", options.data(), nullptr);
        if (c == -1) break;
        switch (c) {
            // A failed flush of the usage text ends with kUsage rather than success.
            case kHelp: out << WindowUsage(command, program, bench); return out.flush() ? 0 : kUsage;
            case kVersion: out << VersionText(command, program); return out.flush() ? 0 : kUsage;
            case kRealTime: taken.realTime = true; break;
            case kAccessTime:
                if (const auto ns = AccessTimeOf(optarg)) {
                    taken.accessNanoseconds = *ns;
                    break;
                }
                return mistake("--access-time takes microseconds from 0.05 to 1000, such as 1 or 0.5, not '" +
                               std::string(optarg) + "'");
            default: return mistake("unknown option '" + std::string(at < argc ? argv[at] : "") + "'");
        }
    }
    // More than one operand is a mistake, and the message names the second.
    if (argc - optind > 1) return mistake("one file at most, not '" + std::string(argv[optind + 1]) + "'");
    if (optind < argc) taken.file = argv[optind];
    return std::nullopt;
}

}  // namespace programs
