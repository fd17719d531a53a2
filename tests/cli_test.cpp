// SPDX-License-Identifier: GPL-3.0-or-later
// corvina-cli and quillon-cli run as a script would run them, on the bench
// with the chip files in a folder of the test's own.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "CliBench.h"
#include "FolderSnapshot.h"
#include "Processes.h"
#include "VcdDump.h"
#include "device/CommandLock.h"
#include "programs/VirtualChips.h"
#include "TempFolder.h"
#include "device/HexText.h"

namespace test {
namespace {

// One chip's round trip: the program, the device as typed, the chip's size, the window options,
// and how many bytes that window writes from 0000.
struct RoundTrip {
    const char* exe;
    const char* device;
    size_t size;
    std::vector<std::string> window;  // options for write and verify
    size_t written;                   // how many bytes the window writes from 0
};

class CliRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(CliRoundTrip, WriteVerifyReadAndBlankCheck) {
    const RoundTrip& c = GetParam();
    Bench bench;
    // Only the bytes the window takes; the Intel HEX file holds them from 0000.
    const std::string image = Pattern(c.written);
    const std::string hex = bench.folder.Write("image.hex", HexOf(image));
    // Puts the window options before the last two words, the command and its FILE. For the 28C16
    // row, -d 28C16 write image.hex becomes -d 28C16 --delay 1 --buffer-end FF write image.hex.
    const auto with = [&](std::vector<std::string> args) {
        args.insert(args.end() - 2, c.window.begin(), c.window.end());
        return args;
    };

    // A fresh bench starts with a blank chip, so the first blank check passes and prints the time
    // estimate.
    auto r = bench.Run(c.exe, {"-d", c.device, "blank-check"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Blank Check O.K"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Time on real hardware"), std::string::npos) << r.out;

    // ASSERT, because verify, read and the second blank check mean nothing if the write failed.
    r = bench.Run(c.exe, with({"-d", c.device, "write", hex}));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Programming/Verify OK"), std::string::npos) << r.out;

    r = bench.Run(c.exe, with({"-d", c.device, "verify", hex}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Verify OK"), std::string::npos) << r.out;

    const std::string bin = bench.folder / "back.bin";
    // read takes no window, so the whole chip comes back as a raw image.
    r = bench.Run(c.exe, {"-d", c.device, "read", bin});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string back = TempFolder::Read(bin);
    ASSERT_EQ(back.size(), c.size) << "a raw image of exactly the chip's size";
    EXPECT_EQ(back.substr(0, c.written), image);
    // Beyond the window the chip stays erased: for the 28C16, 0x100 bytes of image, then 0x700
    // bytes of FF.
    EXPECT_EQ(back.substr(c.written), std::string(c.size - c.written, '\xFF'));

    // The written chip now fails its blank check with 1 at the first address, 0000, where the
    // image begins.
    r = bench.Run(c.exe, {"-d", c.device, "blank-check"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Blank Check Error @"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Address  0000\nData Read  =  03"), std::string::npos) << r.err;
}

// Devices are typed in several forms (lower case, an AT prefix, 2864), and each must be found. The
// test names are the device strings, which are all distinct.
INSTANTIATE_TEST_SUITE_P(
    EveryFamilyAndScheme, CliRoundTrip,
    testing::Values(RoundTrip{CORVINA_CLI_EXE, "89C51", 0x1000, {}, 0x1000},
                    RoundTrip{CORVINA_CLI_EXE, "at89c2051", 0x0800, {}, 0x0800},
                    RoundTrip{CORVINA_CLI_EXE, "89S53", 0x3000, {}, 0x3000},
                    RoundTrip{CORVINA_CLI_EXE, "AT89C51RC", 0x8000, {}, 0x8000},
                    RoundTrip{QUILLON_CLI_EXE, "28C16", 0x0800, {"--delay", "1", "--buffer-end", "FF"}, 0x100},
                    RoundTrip{QUILLON_CLI_EXE, "28c64", 0x2000, {"--delay", "1", "--buffer-end", "3F"}, 0x40},
                    // Without window options the window is the whole chip, its last byte included.
                    RoundTrip{QUILLON_CLI_EXE, "2864", 0x2000, {"--delay", "1"}, 0x2000},
                    // Auto: pages on the 28C256, whole sectors on the 29C256.
                    RoundTrip{QUILLON_CLI_EXE, "28C256", 0x8000, {"--delay", "auto", "--buffer-end", "FFF"}, 0x1000},
                    RoundTrip{QUILLON_CLI_EXE, "29C256", 0x8000, {"--delay", "auto", "--buffer-end", "7F"}, 0x80}),
    [](const auto& p) { return std::string(p.param.device); });

TEST(Cli, AVerifyFailureSaysWhereAsTheWindowDoes) {
    Bench bench;
    const std::string good = Pattern(0x800);
    std::string bad = good;
    // The verify file differs from the chip only at 0x123, where it holds 5A.
    bad[0x123] = '\x5A';
    ASSERT_EQ(bench.Run(CORVINA_CLI_EXE, {"-d", "89C2051", "write", bench.folder.Write("a.bin", good)}).status, 0);
    const auto r = bench.Run(CORVINA_CLI_EXE, {"-d", "89C2051", "verify", bench.folder.Write("b.bin", bad)});
    EXPECT_EQ(r.status, 1);
    // verify must name that address, the chip's byte there as two hex digits, and 5A, and end with
    // 1.
    EXPECT_NE(r.err.find("Buffer Verify Error @ Address  0123\nData Read  =  " + device::Hex2(good[0x123]) +
                         "\nProg Data   =  5A"),
              std::string::npos)
        << r.err;
}

// A wrong chip in the socket, or none, is refused before it is erased; the
// table of every command's case is in cli_mistakes_test.
TEST(Cli, AWrongChipInTheSocketIsNotWritten) {
    // The 89C2051 is written with a pattern first, so an erase of the wrong chip would show as a
    // changed file.
    Bench bench;
    ASSERT_EQ(bench.Run(CORVINA_CLI_EXE, {"-d", "89C2051", "write", bench.folder.Write("a.bin", Pattern(0x800))}).status, 0);
    const std::string chipFile = bench.chips + "/89C2051.bin";
    const std::string before = TempFolder::Read(chipFile);
    ASSERT_EQ(before.size(), 0x800u);

    // -d 89C4051 while the socket holds an 89C2051; the options come in a different order than
    // elsewhere.
    auto r = bench.Run(CORVINA_CLI_EXE,
                       {"-d", "89C4051", "--bench-chip", "89C2051", "write", bench.folder.Write("b.bin", Pattern(0x1000))});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("The chip in the socket is an 89C2051, not an 89C4051."), std::string::npos) << r.err;
    // The refused write left the chip file byte for byte as it was.
    EXPECT_EQ(TempFolder::Read(chipFile), before) << "the wrong chip was not erased";
}

// A protected 28C256 on the bench, as the user meets it: a plain write stops
// at once and says why; unprotect lifts it; write --protect writes it and puts
// it back; its state file says which. An empty socket is refused.
TEST(Cli, AProtectedPartIsNamedAndUnprotected) {
    // The state file says protection on before any chip file exists.
    Bench bench;
    std::filesystem::create_directories(bench.chips);
    bench.folder.Write("chips/28C256.state", "protection on\n");
    const std::string image = bench.folder.Write("rom.bin", Pattern(0x8000));
    // Kept for reuse: the same words run the failing write and, with --protect added, the final
    // one.
    const std::vector<std::string> write{"-d", "28C256", "--delay", "auto", "write", image};

    // A plain write on the protected chip stops at its first byte, 0000, with 1.
    auto r = bench.Run(QUILLON_CLI_EXE, write);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("The 28C256 took no byte at 0000: it is write-protected (software data protection). "
                         "Remove Protection, or `--unprotect`, lifts it."),
              std::string::npos)
        << r.err;
    // The refused write did not even make a chip file.
    EXPECT_FALSE(std::filesystem::exists(bench.chips + "/28C256.bin")) << "nothing was written";

    // unprotect rewrites the state file to protection off.
    r = bench.Run(QUILLON_CLI_EXE, {"-d", "28C256", "unprotect"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(TempFolder::Read(bench.chips + "/28C256.state"), "protection off\n");
    std::vector<std::string> protect = write;
    // Index 4 is the word write, so --protect goes just before it: -d 28C256 --delay auto
    // --protect write rom.bin.
    protect.insert(protect.begin() + 4, "--protect");
    r = bench.Run(QUILLON_CLI_EXE, protect);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(TempFolder::Read(bench.chips + "/28C256.bin"), Pattern(0x8000));
    // The write leaves the image in the chip and the protection back on.
    EXPECT_EQ(TempFolder::Read(bench.chips + "/28C256.state"), "protection on\n");

    // An EEPROM erase in an empty socket: the write cycle never began, and the status is 1.
    r = bench.Run(QUILLON_CLI_EXE, {"-d", "28C64", "--bench-chip", "none", "erase"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("No part answers in the socket: its write cycle never began."), std::string::npos) << r.err;
}

// One usage mistake: program, words as typed, and a piece of the expected standard error.
struct UsageCase {
    const char* exe;
    std::vector<std::string> args;
    const char* says;
};

TEST(Cli, UsageErrorsEndWithStatus2AndSayWhat) {
    // Each row is a mistake in the words alone. The offset limit FFFF8000 keeps a 0x8000-byte
    // buffer inside 32 bits: FFFF8000 + 7FFF = FFFFFFFF, so FFFF8001 is refused.
    const std::vector<UsageCase> cases{
        {CORVINA_CLI_EXE, {"blank-check"}, "no device"},
        {CORVINA_CLI_EXE, {"-d", "89C99", "blank-check"}, "unknown device '89C99'; the known devices are: 89C51 89C52"},
        {CORVINA_CLI_EXE, {"-d", "89C51", "burn"}, "unknown command 'burn'"},
        {CORVINA_CLI_EXE, {"-d", "89C51", "write"}, "'write' needs a FILE"},
        {CORVINA_CLI_EXE, {"-d", "89C51", "blank-check", "extra"}, "too many words"},
        {CORVINA_CLI_EXE, {"-d", "89C51", "-p", "0x300", "blank-check"}, "unknown port '0x300'"},
        {CORVINA_CLI_EXE, {"-d", "89C51", "--lock", "1,4", "blank-check"}, "--lock takes"},
        {CORVINA_CLI_EXE, {"-d", "89C2051", "--lock", "3", "blank-check"}, "the 89C2051 has no Lock Bit-3"},
        {CORVINA_CLI_EXE, {"-d", "89C51", "--isp", "blank-check"}, "the 89C51 has no ISP fuse"},
        {CORVINA_CLI_EXE, {"-d", "89C51", "--chip-dir", "/tmp", "blank-check"}, "--chip-dir is for the bench"},
        {CORVINA_CLI_EXE, {"-d", "89C51", "--frobnicate", "blank-check"}, "unknown option '--frobnicate'"},
        {CORVINA_CLI_EXE, {"-d", "89C51", "--vcd", "x.vcd", "blank-check"}, "--vcd is for the bench"},
        {CORVINA_CLI_EXE, {"-d", "89C51", "--access-time", "2", "blank-check"}, "--access-time is for the bench"},
        {QUILLON_CLI_EXE, {"--bench", "-d", "28C64", "--access-time", "0.0001", "blank-check"},
         "--access-time takes microseconds from 0.05 to 1000, such as 1 or 0.5, not '0.0001'"},
        {QUILLON_CLI_EXE, {"-d", "28C64", "--force", "erase"}, "unknown option '--force'"},
        {QUILLON_CLI_EXE, {"-d", "28C64", "--delay", "4", "erase"}, "--delay takes 1, 2, 3, 5 or 10 (milliseconds per byte) or auto"},
        {QUILLON_CLI_EXE, {"-d", "28C64", "--buffer-start", "12G", "erase"}, "--buffer-start takes a hexadecimal address"},
        {QUILLON_CLI_EXE, {"-d", "28C64", "--buffer-start", "20", "--buffer-end", "1F", "verify", "x.hex"},
         "Buffer Start Address > End Address"},
        {QUILLON_CLI_EXE, {"-d", "28C64", "--device-start", "1FF0", "--buffer-end", "1F", "write", "x.hex"},
         "Buffer Address Range > Device Address Range"},
        // As minipro and avrdude users type it.
        {CORVINA_CLI_EXE, {"-p", "AT89C2051", "blank-check"},
         "unknown port 'AT89C2051': -p is the port; the chip goes with -d"},
        {QUILLON_CLI_EXE, {"-p", "28c256", "-d", "28C256", "blank-check"}, "-p is the port; the chip goes with -d"},
        {CORVINA_CLI_EXE, {"-d", "89C51", "-f", "hex", "write", "x.hex"}, "--format takes ihex, srec or bin, not 'hex'"},
        {CORVINA_CLI_EXE, {"-d", "89C51", "write", "firmware"},
         "firmware: the name does not say the format (.hex, .ihx, .s19, .s28, .s37, .srec, .mot or .bin); give it "
         "with -f ihex, srec or bin"},
        {CORVINA_CLI_EXE, {"-d", "89C51", "-f", "srec", "blank-check"},
         "--format is for a command's FILE; 'blank-check' has none"},
        {QUILLON_CLI_EXE, {"-d", "28C64", "-o", "8000", "erase"}, "--offset is for a command's FILE; 'erase' has none"},
        {QUILLON_CLI_EXE, {"-d", "28C64", "--offset", "8000", "write", "rom.bin"},
         "--offset is for Intel HEX and S-record files; a raw image has no addresses"},
        {QUILLON_CLI_EXE, {"-d", "28C64", "--offset", "FFFF8001", "write", "rom.hex"},
         "--offset takes a hexadecimal address up to FFFF8000, not 'FFFF8001'"},
        {QUILLON_CLI_EXE, {"-d", "28C64", "--offset", "80G0", "write", "rom.hex"},
         "--offset takes a hexadecimal address up to FFFF8000, not '80G0'"},
        {QUILLON_CLI_EXE, {"-d", "28C16", "protect"}, "The 28C16 has no software data protection."},
        {QUILLON_CLI_EXE, {"-d", "2864", "--unprotect", "erase"}, "The 2864 has no software data protection."},
        {QUILLON_CLI_EXE, {"-d", "28C256", "--protect", "verify", "x.hex"}, "--protect is for write and erase"},
        {QUILLON_CLI_EXE, {"-d", "28C256", "--unprotect", "unprotect"}, "--unprotect is for write and erase"},
    };
    // One bench for all rows; no row may make the chip folder, as the last check proves.
    Bench bench;
    for (const UsageCase& c : cases) {
        std::vector<std::string> args = c.args;
        // RunCli passes the words as written, without the --bench and chip folder that bench.Run
        // adds. Bench-only options are therefore refused, and the one row that wants the bench
        // names --bench itself.
        const auto r = RunCli(bench.folder, c.exe, args);
        // Every usage mistake ends with 2 and prints nothing on standard output.
        EXPECT_EQ(r.status, 2) << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << c.says;
    }
    // No row got far enough to touch a chip.
    EXPECT_FALSE(std::filesystem::exists(bench.chips));
}

// The bench's estimate of a board's time names the port access it assumes; a
// slower port takes longer, as a board's would.
TEST(Cli, TheBenchsEstimateNamesThePortAccessItAssumes) {
    Bench bench;
    // Runs one blank check with the access options first and keeps the output from the estimate
    // line on.
    const auto estimate = [&](const std::vector<std::string>& access) {
        std::vector<std::string> args{"-d", "28C64", "blank-check"};
        args.insert(args.begin(), access.begin(), access.end());
        const CliResult r = bench.Run(QUILLON_CLI_EXE, args);
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out.substr(r.out.find("Time on real hardware"));
    };
    // The default, then 2 µs, then 0.25 µs per port access.
    const std::string usual = estimate({}), slow = estimate({"--access-time", "2"}), fast = estimate({"--access-time", "0.25"});
    EXPECT_NE(usual.find("as the bench estimates it at 1 µs per port access: "), std::string::npos) << usual;
    EXPECT_NE(slow.find("at 2 µs per port access: "), std::string::npos) << slow;
    EXPECT_NE(fast.find("at 0.25 µs per port access: "), std::string::npos) << fast;
    // The number after ": " in the estimate line, in seconds.
    const auto seconds = [](const std::string& line) { return std::stod(line.substr(line.find(": ") + 2)); };
    // Half a million accesses, and the power-up's 500 ms that no port speeds up.
    EXPECT_GT(seconds(slow), seconds(usual) + 0.3);
    // A faster port is quicker, but the fixed 500 ms and the settling ticks keep it above half the
    // usual time.
    EXPECT_LT(seconds(fast), seconds(usual));
    EXPECT_GT(seconds(fast), 0.5 * seconds(usual)) << "the settling ticks still count on a faster port";
}

// --version names the program, its windows' version and the package's, then the licence, as GNU programs do.
TEST(Cli, HelpAndVersion) {
    // Help and version need no bench, only a folder to run in.
    TempFolder folder;
    const std::string licence =
        "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>\n"
        "This is free software: you are free to change and redistribute it.\n"
        "There is NO WARRANTY, to the extent permitted by law.\n";
    const struct {
        const char* exe;
        const char* name;
        const char* windows;
    } cases[] = {{CORVINA_CLI_EXE, "corvina-cli", "Corvina 2.0"}, {QUILLON_CLI_EXE, "quillon-cli", "Quillon 1.0"}};
    for (const auto& c : cases) {
        auto r = RunCli(folder, c.exe, {"--help"});
        EXPECT_EQ(r.status, 0);
        // --help ends with 0, and its output starts with the usage line.
        EXPECT_TRUE(r.out.starts_with("Usage: ")) << r.out;
        for (const char* option : {"--version", "-V"}) {
            r = RunCli(folder, c.exe, {option});
            EXPECT_EQ(r.status, 0) << c.name << " " << option;
            // The exact text: name, windows version in parentheses, the package name and
            // CQ_VERSION, then the licence, with nothing on standard error.
            EXPECT_EQ(r.out, std::string(c.name) + " (" + c.windows + "), corvina-quillon " + CQ_VERSION + "\n" + licence)
                << option;
            EXPECT_EQ(r.err, "") << c.name << " " << option;
        }
    }
}

// The board self-test needs no device and leaves the chips as they were.
TEST(Cli, SelfTestOnTheBench) {
    // Both programs, each on its own bench.
    for (const char* exe : {CORVINA_CLI_EXE, QUILLON_CLI_EXE}) {
        Bench bench;
        auto r = bench.Run(exe, {"self-test"});
        EXPECT_EQ(r.status, 0) << r.err;
        // The bench's board is at 0x378, where every pattern must come back, and no chip file is
        // written.
        EXPECT_TRUE(r.out.starts_with("The board answers at 0x378: every pattern came back")) << r.out;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(bench.ChipFiles(), std::set<std::string>{}) << "no chip file was written";
        // lpt2 is 0x278, where the bench has no board: status 1, and -q leaves standard output
        // empty.
        r = bench.Run(exe, {"-q", "-p", "lpt2", "self-test"});  // the bench's board sits at 0x378
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.err.starts_with("Nothing answers at 0x278")) << r.err;
        EXPECT_EQ(r.out, "");
        // self-test takes no FILE, so an extra word is a usage error.
        r = bench.Run(exe, {"self-test", "extra"});
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("too many words: 'extra'"), std::string::npos) << r.err;
    }
}

TEST(Cli, AnInputFileThatCannotBeTakenTouchesNoChip) {
    // Pairs of file text and message. An empty text stands for a file never written, named
    // missing.hex.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", "File Opening Error . . ."},  // no such file
        {"hello\r\n", "Invalid Hex File Format . . ."},
        {":0100000042BE\r\n:00000001FF\r\n", "Data Checksum Error . . ."},
        {":01800000427D\r\n", "Address out of range . . ."},
        {":01000000ZZ00\r\n", "'0xZZ' is not a valid integer value"},
    };
    Bench bench;
    for (const auto& [text, says] : cases) {
        const std::string file = text.empty() ? bench.folder / "missing.hex" : bench.folder.Write("in.hex", text);
        const auto r = bench.Run(CORVINA_CLI_EXE, {"-d", "89C2051", "write", file});
        EXPECT_EQ(r.status, 2) << says;
        EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
    }
    // 0x8001 bytes, one more than the 0x8000-byte buffer, whatever the chip.
    const auto r = bench.Run(CORVINA_CLI_EXE, {"-d", "89C2051", "write", bench.folder.Write("big.bin", Pattern(0x8001))});
    EXPECT_EQ(r.status, 2) << "a raw image larger than the buffer";
    // None of these writes made a chip file.
    EXPECT_FALSE(std::filesystem::exists(bench.chips + "/89C2051.bin"));
}

// `read` looks at where it will write before it reads the chip: a folder
// that does not exist, a name too long for its folder, a file in the place of
// the folder. Nothing is read, and no chip file is even made.
TEST(Cli, ReadChecksItsTargetBeforeTheChip) {
    Bench bench;
    // 300 characters plus .hex is 304 bytes, above the 255 a folder entry takes. The message shows
    // the first 40 characters and an ellipsis.
    const std::string longName(300, 'n');
    // A plain file, used below as if it were a folder.
    const std::string notAFolder = bench.folder.Write("plain.bin", "x");
    const std::pair<std::string, std::string> cases[] = {
        {bench.folder / "no/such/folder/out.hex",
         bench.folder / "no/such/folder/out.hex" + ": the folder " + bench.folder / "no/such/folder" + " does not exist"},
        {bench.folder / (longName + ".hex"),
         longName.substr(0, 40) + "...: the name is 304 bytes, more than its folder takes (255)"},
        {notAFolder + "/out.hex", notAFolder + "/out.hex: " + notAFolder + " is not a folder"},
    };
    for (const auto& [file, says] : cases) {
        const auto r = bench.Run(CORVINA_CLI_EXE, {"-d", "89C2051", "read", file});
        EXPECT_EQ(r.status, 2) << file;
        // The whole of standard error: program name, reason, and the hint to --help.
        EXPECT_EQ(r.err, "corvina-cli: " + says + "\nTry 'corvina-cli --help'.\n");
        EXPECT_EQ(r.out, "");
    }
    // read stopped before any chip was read, so the chip folder was never created.
    EXPECT_FALSE(std::filesystem::exists(bench.chips)) << "no chip was read";
}

// --list: the chips a program knows, one a line, tab-separated, for scripts.
TEST(Cli, ListsTheChipsItKnows) {
    TempFolder folder;
    // Columns: name, size in bytes, socket or scheme, and for Corvina the two signature bytes.
    auto r = RunCli(folder, CORVINA_CLI_EXE, {"--list"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "89C51\t4096\t40-pin\t1E 51\n89C52\t8192\t40-pin\t1E 52\n89C55\t20480\t40-pin\t1E 55\n"
              "89C1051\t1024\t20-pin\t1E 11\n89C1051U\t1024\t20-pin\t1E 12\n89C2051\t2048\t20-pin\t1E 21\n"
              "89C4051\t4096\t20-pin\t1E 41\n89S53\t12288\t40-pin-isp\t1E 53\n89S8252\t10240\t40-pin-isp\t1E 72\n"
              "89C55WD\t20480\t40-pin-wd\t1E 55\n89C51RC\t32768\t40-pin-wd\t1E 51\n");
    // -l is the short form; Quillon lists no signature.
    r = RunCli(folder, QUILLON_CLI_EXE, {"-l"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "28C16\t2048\tWE-on-A11\n28C17\t2048\tWE-on-strobe\n28C64\t8192\tWE-on-strobe\n"
              "28C256\t32768\tWE-on-strobe\n29C256\t32768\tWE-on-A14\n2816\t2048\tWE-on-A11\n"
              "2817\t2048\tWE-on-strobe\n2864\t8192\tWE-on-strobe\n");
    // A list that cannot reach standard output ends with 4.
    EXPECT_EQ(RunCli(folder, CORVINA_CLI_EXE, {"--list"}, {"", false, "/dev/full"}).status, 4);
}

// A ROM linked at 8000 for a 6502 or Z80 board with the 28C256 in the top
// half: --offset 8000 puts its address 8000 at the chip's 0000, and read
// writes the file from 8000 on again.
TEST(Cli, AnOffsetPlacesARomLinkedAt8000) {
    Bench bench;
    const std::string image = Pattern(0x8000, 11);
    // The image as a ROM linked at 8000: the hex file's addresses run from 8000 to FFFF.
    const std::string rom = bench.folder.Write("rom.hex", HexOf(image, 0x8000));
    // --offset 8000 takes 8000 from every file address, so 8000 lands on the chip's 0000 and FFFF
    // on 7FFF.
    auto r = bench.Run(QUILLON_CLI_EXE, {"-d", "28C256", "--delay", "auto", "--offset", "8000", "write", rom});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(TempFolder::Read(bench.chips + "/28C256.bin"), image);

    const std::string back = bench.folder / "back.hex";
    // read with the offset adds it back, so the file written is the same hex that went in; 0x8000
    // and 8000 are one value.
    r = bench.Run(QUILLON_CLI_EXE, {"-d", "28C256", "-o", "0x8000", "read", back});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(TempFolder::Read(back), HexOf(image, 0x8000));
    r = bench.Run(QUILLON_CLI_EXE, {"-d", "28C256", "--delay", "auto", "-o", "8000", "verify", back});
    EXPECT_EQ(r.status, 0) << r.err;

    // Without the offset, the file's first address, 8000, lies past the buffer's 7FFF.
    r = bench.Run(QUILLON_CLI_EXE, {"-d", "28C256", "--delay", "auto", "verify", rom});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("rom.hex: Address out of range . . . (line 1)"), std::string::npos) << r.err;
    r = bench.Run(QUILLON_CLI_EXE, {"-d", "28C256", "--delay", "auto", "--offset", "8010", "verify", rom});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("rom.hex: Address 8000 below the offset 8010 . . . (line 1)"), std::string::npos) << r.err;
    // On the 28C64 the file's A000-FFFF lands at 2000-7FFF, inside the buffer but beyond the
    // chip's 1FFF.
    r = bench.Run(QUILLON_CLI_EXE, {"-d", "28C64", "--offset", "8000", "verify", rom});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("holds data at 2000-7FFF (A000-FFFF in the file), beyond the 28C64's 0000-1FFF"),
              std::string::npos)
        << r.err;
}

// -f names the format where the name cannot: standard input and output, a name without an extension.
TEST(Cli, FormatNamesWhatTheNameCannot) {
    Bench bench;
    const std::string image = Pattern(0x400, 5);
    // Raw bytes on standard input, read as a raw image only because of -f bin; 0x400 bytes is the
    // 89C1051's 1024.
    auto r = bench.Run(CORVINA_CLI_EXE, {"-q", "-d", "89C1051", "-f", "bin", "write", "-"}, {image, false, ""});
    ASSERT_EQ(r.status, 0) << r.err;
    // --format=srec in its long form, read to standard output.
    r = bench.Run(CORVINA_CLI_EXE, {"-d", "89C1051", "--format=srec", "read", "-"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The S0 header comes first.
    EXPECT_TRUE(r.out.starts_with("S00E0000636F7276696E612D636C69")) << "a header naming corvina-cli: " << r.out;
    EXPECT_NE(r.out.find("\r\nS1130000050C131A21282F363D444B525960676E"), std::string::npos) << r.out;
    EXPECT_TRUE(r.out.ends_with("\r\nS9030000FC\r\n")) << r.out;
    // 0x400 / 16 = 64 data records, plus the S0 and S9 lines: 66 line ends.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 0x400 / 16 + 2);

    // The same text saved under a name with no extension, so only -f says it is S-records.
    const std::string noExtension = bench.folder.Write("image", r.out);
    r = bench.Run(CORVINA_CLI_EXE, {"-d", "89C1051", "-f", "srec", "verify", noExtension});
    EXPECT_EQ(r.status, 0) << r.err;
    // A raw read to a name with no extension gives back exactly the image.
    r = bench.Run(CORVINA_CLI_EXE, {"-d", "89C1051", "-f", "bin", "read", bench.folder / "raw"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(TempFolder::Read(bench.folder / "raw"), image);
    r = bench.Run(CORVINA_CLI_EXE, {"-d", "89C1051", "write", "-"}, {image, false, ""});
    EXPECT_EQ(r.status, 2) << "standard input is Intel HEX unless -f says otherwise";
    EXPECT_NE(r.err.find("-: Invalid Hex File Format . . . (line 1)"), std::string::npos) << r.err;
}

// erase: the chip erase alone, lock bits and all, after the signature check,
// and a blank check of the whole chip.
TEST(Cli, EraseClearsTheChipAndItsLockBits) {
    Bench bench;
    const std::string image = bench.folder.Write("a.bin", Pattern(0x800));
    // --lock 1,2 leaves lock-bits 3 in the state file, as the next line requires.
    ASSERT_EQ(bench.Run(CORVINA_CLI_EXE, {"-d", "89C2051", "--lock", "1,2", "write", image}).status, 0);
    const std::string chip = bench.chips + "/89C2051.bin", state = bench.chips + "/89C2051.state";
    ASSERT_TRUE(TempFolder::Read(state).starts_with("lock-bits 3\n"));

    // Another chip in the socket is not erased.
    auto r = bench.Run(CORVINA_CLI_EXE, {"--bench-chip", "89C2051", "-d", "89C4051", "erase"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("The chip in the socket is an 89C2051, not an 89C4051."), std::string::npos) << r.err;
    EXPECT_EQ(TempFolder::Read(chip), Pattern(0x800));

    // erase leaves 0x800 bytes of FF and lock-bits 0, and a blank check then passes with 0.
    r = bench.Run(CORVINA_CLI_EXE, {"-d", "89C2051", "erase"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Erase OK"), std::string::npos) << r.out;
    EXPECT_EQ(TempFolder::Read(chip), std::string(0x800, '\xFF'));
    EXPECT_TRUE(TempFolder::Read(state).starts_with("lock-bits 0\n"));
    EXPECT_EQ(bench.Run(CORVINA_CLI_EXE, {"-d", "89C2051", "blank-check"}).status, 0);

    // Every family's erase, on the bench.
    for (const auto& [device, size] : {std::pair{"89C52", 0x2000}, std::pair{"89S8252", 0x2800},
                                       std::pair{"89C55WD", 0x5000}}) {
        // Each family's chip is written whole with Lock Bit-1 first. The sizes are those --list
        // gives: 8192, 10240 and 20480.
        ASSERT_EQ(bench.Run(CORVINA_CLI_EXE, {"-d", device, "--lock", "1", "write",
                                              bench.folder.Write("b.bin", Pattern(size, 1))}).status, 0) << device;
        r = bench.Run(CORVINA_CLI_EXE, {"-d", device, "erase"});
        EXPECT_EQ(r.status, 0) << device << r.err;
        EXPECT_EQ(TempFolder::Read(bench.chips + "/" + device + ".bin"), std::string(size, '\xFF')) << device;
    }
}

// Files of one random image made by srec_cat (raw, Intel HEX, S19, S28, S37)
// write to the chip byte for byte, and verify.
TEST(Cli, FilesMadeBySrecCatWriteByteForByte) {
    // srec_cat is an outside tool; without it the test is skipped rather than failed.
    if (std::system("command -v srec_cat >/dev/null 2>&1") != 0) GTEST_SKIP() << "srec_cat (srecord) is not installed";
    Bench bench;
    // 0x5000 bytes, the 89C55's 20480.
    const std::string image = Pattern(0x5000, 77);
    bench.folder.Write("image.dat", image);
    for (const auto& [name, format] : {std::pair{"image.bin", "-binary"}, std::pair{"image.hex", "-intel"},
                                       std::pair{"image.s19", "-motorola"},
                                       std::pair{"image.s28", "-motorola -address-length=3"},
                                       std::pair{"image.S37", "-motorola -address-length=4"}}) {
        // Runs in the test folder, so srec_cat reads image.dat and writes name there. The last
        // words pick the output format and the address length.
        const std::string made = "cd '" + bench.folder.path().string() + "' && srec_cat image.dat -binary -o " + name +
                                 " " + format;
        ASSERT_EQ(std::system(made.c_str()), 0) << name;
        // Each format starts from no chip file, so a pass cannot come from the one before.
        std::filesystem::remove(bench.chips + "/89C55.bin");
        auto r = bench.Run(CORVINA_CLI_EXE, {"-q", "-d", "89C55", "write", bench.folder / name});
        EXPECT_EQ(r.status, 0) << name << ": " << r.err;
        EXPECT_EQ(TempFolder::Read(bench.chips + "/89C55.bin"), image) << name;
        r = bench.Run(CORVINA_CLI_EXE, {"-q", "-d", "89C55", "verify", bench.folder / name});
        EXPECT_EQ(r.status, 0) << name << ": " << r.err;
    }
}

// Quillon's window options that take none of the file: refused, naming the
// window and where the data is, before the chip is touched.
TEST(Cli, AWindowHoldingNoneOfTheFilesDataIsRefused) {
    Bench bench;
    // One byte at 0000.
    const std::string one = bench.folder.Write("one.hex", HexOf("\x42"));
    // The window 1000-1FFF holds none of the file's data, which sits at 0000-0000. The write is
    // refused with 2, and no chip file appears.
    const auto r = bench.Run(QUILLON_CLI_EXE, {"-d", "28C64", "--delay", "1", "--buffer-start", "1000", "--buffer-end",
                                               "1FFF", "write", one});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("one.hex: holds no data in the window 1000-1FFF: its data is at 0000-0000"), std::string::npos)
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(bench.chips + "/28C64.bin"));
}

// `read FILE` onto something that is not a file it may replace: the chip is
// read, the file is refused and left as it was, and the reason is given.
TEST(Cli, ReadToATargetThatCannotBeReplacedSaysWhyAndLeavesIt) {
    namespace fs = std::filesystem;
    // A name that read may not replace, and the reason given for it.
    struct Case {
        const char* name;
        const char* why;
    } cases[] = {
        {"fifo.hex", " is not a regular file; name a file to write"},
        {"folder.hex", " is not a regular file; name a file to write"},
        {"protected.hex", " is write-protected"},
    };
    Bench bench;
    const fs::path out = bench.folder.path() / "out";
    fs::create_directory(out);
    // A FIFO, a folder with a file inside, and a read-only file: none of them a regular file that
    // read may replace.
    mkfifo((out / "fifo.hex").c_str(), 0644);
    fs::create_directory(out / "folder.hex");
    bench.folder.Write("out/folder.hex/inside", "kept");
    chmod(bench.folder.Write("out/protected.hex", "old").c_str(), 0444);
    // Snapshot of the whole out folder, contents and all, to compare after every refusal.
    const auto before = Snapshot(out);
    for (const Case& c : cases) {
        const std::string file = (out / c.name).string();
        const auto r = bench.Run(CORVINA_CLI_EXE, {"-d", "89C2051", "read", file});
        EXPECT_EQ(r.status, 2) << c.name;
        EXPECT_NE(r.err.find(file + c.why), std::string::npos) << r.err;  // said before the chip is read
    }
    // Every refused target, and the file inside the folder, is as it was.
    EXPECT_EQ(Snapshot(out), before);
}

// A command on chips another program is busy with (here: this test, as
// corvina-sim would be) waits, then says who holds them and touches nothing.
TEST(Cli, ACommandOnChipsInUseElsewhereSaysWhoAndTouchesNothing) {
    Bench bench;
    TempFolder runtime;
    // Set before the lock is taken, so the test and the program it starts, which inherits the
    // environment, see the same XDG_RUNTIME_DIR.
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    device::CommandLock held;
    std::filesystem::create_directories(bench.chips);
    // The test itself holds the chip folder's lock, as another program would.
    ASSERT_EQ(held.Take(programs::ChipsLockPath(bench.chips)), "");
    // Status 3 means the chips were busy. The message names the holder by program and pid, here
    // this test's own.
    const auto r = bench.Run(CORVINA_CLI_EXE, {"-d", "89C4051", "write", bench.folder.Write("a.bin", Pattern(0x1000))});
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("program_tests (pid " + std::to_string(getpid()) + ")"), std::string::npos) << r.err;
    // The refused write made no chip file.
    EXPECT_FALSE(std::filesystem::exists(bench.chips + "/89C4051.bin"));
    // Once the lock is released, the same chips take a command again.
    held.Release();
    EXPECT_EQ(bench.Run(CORVINA_CLI_EXE, {"-d", "89C4051", "blank-check"}).status, 0);
    // Restored so that later tests do not see this test's runtime folder.
    unsetenv("XDG_RUNTIME_DIR");
}

// The socket's lines of a command, as a value-change dump, whole or for a range.
TEST(Cli, ADumpOfTheSocketLines) {
    Bench bench;
    // One byte at 0000 of an 89C1051.
    const std::string image = bench.folder.Write("one.hex", HexOf(std::string(1, '\x5A')));
    const std::string whole = bench.folder / "whole.vcd", part = bench.folder / "part.vcd";
    auto r = bench.Run(CORVINA_CLI_EXE, {"-d", "89C1051", "--vcd", whole, "write", image});
    ASSERT_EQ(r.status, 0) << r.err;
    // The dump's path is reported on standard output.
    EXPECT_NE(r.out.find("Socket dump: " + whole), std::string::npos) << r.out;
    const std::string dump = TempFolder::Read(whole);
    // A VCD header begins with $date; the socket's line names must appear in it.
    EXPECT_TRUE(dump.starts_with("$date")) << dump.substr(0, 80);
    for (const char* name : {"P3.2/PROG", "XTAL1", "VPP_12V", "P1 [7:0]"})
        EXPECT_NE(dump.find(name), std::string::npos) << name;
    r = bench.Run(CORVINA_CLI_EXE, {"-d", "89C1051", "--vcd", part, "--vcd-range", "0-0", "verify", image});
    ASSERT_EQ(r.status, 0) << r.err;
    // With --vcd-range 0-0, only one address of the 1024 is dumped, so the file is under a tenth
    // of the whole.
    EXPECT_LT(TempFolder::Read(part).size() * 10, dump.size()) << "one address of 1024";
    // 10-0 puts the first address after the last, a usage error.
    r = bench.Run(CORVINA_CLI_EXE, {"-d", "89C1051", "--vcd", part, "--vcd-range", "10-0", "verify", image});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--vcd-range takes FIRST-LAST"), std::string::npos) << r.err;
}

TEST(Cli, StandardInputAndOutputCarryIntelHex) {
    Bench bench;
    const std::string image = Pattern(0x400, 9);
    // Intel HEX on standard input with no -f, the default for "-".
    auto r = bench.Run(CORVINA_CLI_EXE, {"-q", "-d", "89C1051", "write", "-"}, {HexOf(image), false, ""});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "") << "quiet";
    r = bench.Run(CORVINA_CLI_EXE, {"-d", "89C1051", "read", "-"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Standard output carries exactly the hex, while the messages go to standard error.
    EXPECT_EQ(r.out, HexOf(image)) << "the data alone on standard output";
    EXPECT_NE(r.err.find("Data Reading Complete"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\r'), std::string::npos) << "no progress bar where standard error is no terminal";
}

TEST(Cli, AProgressBarOnATerminal) {
    Bench bench;
    int terminal = -1;
    // forkpty gives the child a terminal as its standard streams, so the progress bar shows; the
    // parent reads what the terminal shows through terminal.
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const std::string out = bench.folder / "out.hex";
        // The child calls execl directly, so the bench options are written out here: --bench and
        // the chip folder.
        execl(CORVINA_CLI_EXE, CORVINA_CLI_EXE, "--bench", "--chip-dir", bench.chips.c_str(), "-d", "89C2051", "read",
              out.c_str(), static_cast<char*>(nullptr));
        // Reached only if execl fails; _exit skips the copied process's atexit handlers and stdio
        // buffers.
        _exit(127);
    }
    std::string shown;
    char chunk[4096];
    // Read until the terminal gives no more, which happens once the child has ended.
    for (ssize_t got; (got = read(terminal, chunk, sizeof chunk)) > 0;) shown.append(chunk, static_cast<size_t>(got));
    close(terminal);
    int status = 0;
    // Reap the child and take its exit status.
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;
    // 0x100 of 0x800 bytes is 12.5%, shown as 12% at address 00FF. The line starts with \r so it
    // redraws in place.
    EXPECT_NE(shown.find("\rReading        00FF  12%"), std::string::npos) << shown;
    // The bar ends at the chip's last address, 07FF, at 100%.
    EXPECT_NE(shown.find("07FF 100%"), std::string::npos) << shown;
}

TEST(Cli, AWindowMovedUpTheChip) {
    Bench bench;
    // The file holds 0x800 bytes from 0000, more than the window takes.
    const std::string image = bench.folder.Write("a.hex", HexOf(Pattern(0x800)));
    // Buffer 10..1F lands at 100..10F; the rest of the chip stays erased.
    auto r = bench.Run(QUILLON_CLI_EXE, {"-d", "28C16", "--delay", "1", "--buffer-start", "10", "--buffer-end", "0x1f",
                                         "--device-start", "100", "write", image});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string chip = TempFolder::Read(bench.chips + "/28C16.bin");
    ASSERT_EQ(chip.size(), 0x800u);
    // Buffer 10-1F, 16 bytes, sits in the chip at 100-10F.
    EXPECT_EQ(chip.substr(0x100, 0x10), Pattern(0x800).substr(0x10, 0x10));
    // Below the window's target the chip is still erased.
    EXPECT_EQ(chip.substr(0, 0x100), std::string(0x100, '\xFF'));
}

// Ctrl-C, kill or a closed terminal in the middle of a write: the routine
// stops at its next byte, the socket ends at rest, the lock is free, the chip
// (file) holds what a real one would, and the status is 128 + the signal.
struct StopCase {
    const char* exe;
    const char* device;
    // Bytes in the chip, and so in the image.
    uint32_t size;
    // The signal sent; the status must be 128 + it.
    int signal;
    std::chrono::milliseconds wait;  // after the command takes the lock: into the program pass
    const char* vpp;                 // the dump's programming-voltage line; none for an EEPROM
    const char* data;                // its data lines
};

class CliStop : public testing::TestWithParam<StopCase> {};

TEST_P(CliStop, ASignalStopsTheWriteAtTheNextByteWithTheSocketAtRest) {
    const StopCase& c = GetParam();
    Bench bench;
    const std::string image = Pattern(c.size);
    const std::string vcd = bench.folder / "socket.vcd";
    // --real-time paces the write, so the signal, sent after wait, lands while the write is still
    // running.
    std::vector<std::string> args{"--bench", "--real-time", "--chip-dir", bench.chips, "--vcd", vcd, "-d", c.device,
                                  "write", bench.folder.Write("image.bin", image)};
    // Quillon writes only its window; --buffer-end size - 1, such as 7FFF for the 28C256, makes
    // the window the whole chip.
    if (std::string(c.exe) == QUILLON_CLI_EXE) args.insert(args.end() - 2, {"--buffer-end", device::Hex4(c.size - 1)});
    const pid_t pid = StartCli(bench.folder, c.exe, args);
    const std::string lock = programs::ChipsLockPath(bench.chips);
    // The command takes the lock once it begins; up to 30 s is allowed for that.
    ASSERT_TRUE(HoldsLockWithin(pid, lock, std::chrono::seconds(30))) << "the command began";
    std::this_thread::sleep_for(c.wait);
    kill(pid, c.signal);
    const CliResult r = FinishCli(bench.folder, pid);
    // 128 + the signal: 130 for SIGINT, 143 for SIGTERM.
    EXPECT_EQ(r.status, 128 + c.signal) << r.err;

    // The stop address is the four hex digits after "Stopped at ", which is 11 characters long.
    const size_t at = r.err.find("Stopped at ");
    ASSERT_NE(at, std::string::npos) << r.err;
    const auto stopped = device::ParseHex(r.err.substr(at + 11, 4));
    ASSERT_TRUE(stopped) << r.err;
    EXPECT_NE(r.err.find(": the chip is partly written."), std::string::npos) << r.err;
    // A zero-wait Take succeeds, so the stopped command let the lock go.
    EXPECT_EQ(device::CommandLock().Take(lock, std::chrono::milliseconds(0)), "") << "the lock is free";

    // The last value of each line in the dump: supply off, programming voltage off where there is
    // one, and the data bus released to z.
    const Dump dump(TempFolder::Read(vcd));
    EXPECT_EQ(dump.At("VCC"), "0") << "supply off";
    // An empty vpp, as for the EEPROMs, skips that line.
    if (*c.vpp) {
        EXPECT_EQ(dump.At(c.vpp), "0") << "programming voltage off";
    }
    EXPECT_EQ(dump.At(c.data), "z") << "bus released";

    // Bytes before the stop address hold the image; from it on, FF, never written.
    const std::string chip = TempFolder::Read(bench.chips + "/" + c.device + ".bin");
    ASSERT_EQ(chip.size(), c.size);
    EXPECT_EQ(chip.substr(0, *stopped), image.substr(0, *stopped)) << "written up to the stop";
    EXPECT_EQ(chip.substr(*stopped), std::string(c.size - *stopped, '\xFF')) << "and nothing after it";
}

using std::chrono_literals::operator""ms;

// Four signals across the microcontroller families and two EEPROMs. The 89C55WD waits 4000 ms, the
// EEPROMs 1000 ms.
INSTANTIATE_TEST_SUITE_P(
    EveryFamilyAndAnEeprom, CliStop,
    testing::Values(StopCase{CORVINA_CLI_EXE, "89C52", 0x2000, SIGINT, 1500ms, "EA/VPP_12V", "P0[7:0]"},
                    StopCase{CORVINA_CLI_EXE, "89C2051", 0x800, SIGTERM, 1500ms, "VPP_12V", "P1[7:0]"},
                    StopCase{CORVINA_CLI_EXE, "89S53", 0x3000, SIGHUP, 1500ms, "EA/VPP_12V", "P0[7:0]"},
                    StopCase{CORVINA_CLI_EXE, "89C55WD", 0x5000, SIGINT, 4000ms, "EA/VPP_12V", "P0[7:0]"},
                    StopCase{QUILLON_CLI_EXE, "28C256", 0x8000, SIGTERM, 1000ms, "", "D[7:0]"},
                    StopCase{QUILLON_CLI_EXE, "28C64", 0x2000, SIGQUIT, 1000ms, "", "D[7:0]"}),
    [](const auto& p) { return std::string(p.param.device); });

}  // namespace
}  // namespace test
