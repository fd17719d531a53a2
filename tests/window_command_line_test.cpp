// SPDX-License-Identifier: GPL-3.0-or-later
// What the window programs take on their command line, before any window or
// the single-instance name.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "programs/ProgramText.h"

namespace test {
namespace {

using shell::Program;

// One case for TakeWindowArguments: the words after the program's name, which name to run under,
// and the result expected, either an exit status or the fields it takes.
struct Case {
    const char* what;
    std::vector<std::string> args;  // after the program's name
    // True runs the case as corvina-sim with bench set, the only way --real-time and --access-time
    // are accepted; false runs it as corvina.
    bool bench;
    std::optional<int> status;      // none: the window opens
    const char* out;                // the start of what goes to standard output
    // Matched with find, so an empty string here matches any standard error.
    const char* err;                // found in standard error
    const char* file;
    bool realTime;
    // Microseconds on the command line become nanoseconds here: "--access-time 0.5" gives 500;
    // cases without the option keep the 1000 default.
    uint64_t access = 1000;  // ns per port access on the bench
};

const Case kCases[] = {
    {"nothing", {}, false, std::nullopt, "", "", "", false},
    {"a file", {"blink.hex"}, false, std::nullopt, "", "", "blink.hex", false},
    {"a file after --", {"--", "--odd.hex"}, false, std::nullopt, "", "", "--odd.hex", false},
    {"--real-time on the bench", {"--real-time", "a.ihx"}, true, std::nullopt, "", "", "a.ihx", true},
    {"--access-time on the bench", {"--access-time", "0.5", "a.ihx"}, true, std::nullopt, "", "", "a.ihx", false, 500},
    {"--access-time, not a time", {"--access-time=fast"}, true, 2, "",
     "--access-time takes microseconds from 0.05 to 1000, such as 1 or 0.5, not 'fast'", "", false},
    {"--access-time on the board", {"--access-time", "2"}, false, 2, "", "unknown option '--access-time'", "", false},
    {"--help", {"--help", "blink.hex"}, true, 0, "Usage: corvina-sim [--real-time] [--access-time US] [FILE]\n", "", "",
     false},
    {"--help on the board", {"--help"}, false, 0, "Usage: corvina [FILE]\n", "", "", false},
    {"--version", {"--version"}, false, 0,
     "corvina (Corvina 2.0), corvina-quillon 1.0\nLicense GPLv3+: GNU GPL version 3 or later", "", "", false},
    {"an unknown option", {"--verbose"}, false, 2, "", "corvina: unknown option '--verbose'\nTry 'corvina --help'.", "", false},
    {"--real-time on the board", {"--real-time"}, false, 2, "", "unknown option '--real-time'", "", false},
    {"a short option", {"-x"}, true, 2, "", "unknown option '-x'", "", false},
    {"two files", {"a.hex", "b.hex"}, false, 2, "", "one file at most, not 'b.hex'", "", false},
};

TEST(WindowCommandLine, TakesAFileAndItsOptionsOrEndsWithTheirStatus) {
    for (const Case& c : kCases) {
        std::vector<std::string> words{c.bench ? "corvina-sim" : "corvina"};
        words.insert(words.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        // The pointers point into the strings of words, which is not resized afterwards; the
        // trailing nullptr ends argv as a C main expects.
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        programs::WindowArguments taken;
        std::ostringstream out, err;
        // argc leaves out the trailing null; words[0] is the name used in usage and error text, as
        // "corvina: unknown option" shows.
        const auto status = programs::TakeWindowArguments(static_cast<int>(words.size()), argv.data(), words[0],
                                                          Program::Corvina, c.bench, taken, out, err);
        EXPECT_EQ(status, c.status) << c.what;
        // starts_with with an empty c.out passes for any output.
        EXPECT_TRUE(out.str().starts_with(c.out)) << c.what << ": " << out.str();
        EXPECT_NE(err.str().find(c.err), std::string::npos) << c.what << ": " << err.str();
        // Only when the window would open are the taken fields compared, and then neither stream
        // may hold anything.
        if (!c.status) {
            EXPECT_EQ(taken.file, c.file) << c.what;
            EXPECT_EQ(taken.realTime, c.realTime) << c.what;
            EXPECT_EQ(taken.accessNanoseconds, c.access) << c.what;
            EXPECT_EQ(out.str() + err.str(), "") << c.what;
        }
    }
}

// Every program's --version: its windows' version and the package's.
TEST(WindowCommandLine, EachProgramsVersionIsItsWindowsAndThePackages) {
    // The text begins with the name given, then the product and version tied to the Program value,
    // then the package's.
    EXPECT_TRUE(programs::VersionText("quillon-sim", Program::Quillon).starts_with("quillon-sim (Quillon 1.0), corvina-quillon 1.0\n"));
    EXPECT_TRUE(programs::VersionText("corvina-cli", Program::Corvina).starts_with("corvina-cli (Corvina 2.0), corvina-quillon 1.0\n"));
}

}  // namespace
}  // namespace test
