// SPDX-License-Identifier: GPL-3.0-or-later
// The ordinary mistakes of a script, as processes on the bench: a file that is
// no image, an image that does not fit the chip, a window out of range, a
// dump in the wrong place, an empty socket or another chip. Each ends with
// its status and says why; none changes a chip it is not meant to change, and
// none ends with 0 when it did not do its job.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "CliBench.h"
#include "device/CommandLock.h"
#include "programs/VirtualChips.h"

namespace test {
namespace {

namespace fs = std::filesystem;

// Both programs with a chip written whole: an 89C2051 (0000-07FF) and a 28C64 (0000-1FFF).
struct Chips : Bench {
    // Images of exactly each chip's size: 0x800 bytes for the 89C2051 and 0x2000 for the 28C64.
    // They are members declared before the constructor body runs, so the constructor can write
    // them.
    const std::string flash = Pattern(0x800, 5), eeprom = Pattern(0x2000, 9);
    // Each row starts with both chips written, so a command that touched either one shows up as a
    // changed file. EXPECT records a failed setup, and the row still runs.
    Chips() {
        EXPECT_EQ(Run(CORVINA_CLI_EXE, {"-q", "-d", "89C2051", "write", folder.Write("flash.bin", flash)}).status, 0);
        // With no window option, Quillon writes the whole 28C64, 0000-1FFF, so its chip file holds
        // all of eeprom.
        EXPECT_EQ(
            Run(QUILLON_CLI_EXE, {"-q", "-d", "28C64", "--delay", "1", "write", folder.Write("eeprom.bin", eeprom)})
                .status,
            0);
    }
    // Every chip file, name and bytes; the board's lines file is the board's.
    std::map<std::string, std::string> Files() const {
        // Keyed by file name, so before and after compare name by name, each file read whole as
        // bytes.
        std::map<std::string, std::string> files;
        // Only the chip folder's top level is read. Any other file that appears there enters the
        // map and so the comparison, such as a chip's .state file.
        for (const auto& entry : fs::directory_iterator(chips))
            if (entry.path().filename() != programs::kLinesFile)
                files[entry.path().filename()] = TempFolder::Read(entry.path().string());
        return files;
    }
};

// One row of the table: a mistake and the program that meets it, then what must follow. That is
// the exit status, a piece of standard error, and the one chip file, if any, that may change.
struct Case {
    const char* what;
    const char* exe;
    // The arguments after --bench and the chip folder, with the test's files.
    std::function<std::vector<std::string>(Chips&)> args;
    // The exit status expected; the rows here use 0, 1, 2 and 4.
    int status;
    const char* says;                 // in standard error
    // Standard input and output for the run. The rows set an empty closed input, /dev/full as
    // output or a closed pipe, as their names say; empty braces keep the default.
    Streams streams = {};
    const char* changes = nullptr;    // the chip file the command is meant to change
    uint32_t window = 0;              // the image's bytes from 0000 on that reach the chip; 0: all of them
};

using Args = std::vector<std::string>;
// Short names for the two programs' paths, so a row's second field stays brief.
const char* const kCorvina = CORVINA_CLI_EXE;
const char* const kQuillon = QUILLON_CLI_EXE;

// Writes contents into the test's folder under name and returns the words for a plain write of
// that file.
Args Write(Chips& c, const char* device, const std::string& name, const std::string& contents) {
    return {"-d", device, "write", c.folder.Write(name, contents)};
}

// A 28C64 written from the buffer's 0000-0FFF.
Args WriteWindow(Chips& c, const std::string& name, const std::string& contents) {
    // --buffer-end 0FFF makes the window 0000-0FFF, 4096 bytes, half of the 28C64's 8192. The
    // three window rows give images of 0xFFF, 0x1000 and 0x1001 bytes to probe the window's last
    // byte.
    return {"-d", "28C64", "--delay", "1", "--buffer-end", "0FFF", "write", c.folder.Write(name, contents)};
}

const Case kCases[] = {
    // Files that are no image.
    {"a folder", kCorvina,
     [](Chips& c) {
         // A folder named like an Intel HEX file, so the name alone passes and opening it must
         // find it is not a regular file.
         fs::create_directory(c.folder / "firmware.hex");
         return Args{"-d", "89C2051", "write", c.folder / "firmware.hex"};
     },
     2, "File Opening Error . . . (not a regular file)"},
    {"a missing file", kCorvina,
     [](Chips& c) {
         // Nothing is written under this name, so the path does not exist and verify gives the
         // system's reason.
         return Args{"-d", "89C2051", "verify", c.folder / "missing.hex"};
     },
     2, "File Opening Error . . . (No such file or directory)"},
    {"standard input closed",
     kCorvina,
     [](Chips&) {
         // "-" is standard input; the row's streams give it no data and mark it closed.
         return Args{"-d", "89C2051", "write", "-"};
     },
     2,
     "standard input is closed",
     {"", true, ""}},
    {"an empty file", kCorvina, [](Chips& c) { return Write(c, "89C2051", "empty.hex", ""); }, 2, "holds no data"},
    {"a hex file without data", kCorvina, [](Chips& c) { return Write(c, "89C2051", "end.hex", ":00000001FF\r\n"); }, 2,
     "holds no data"},
    {"a hex file cut at a line end", kCorvina,
     [](Chips& c) { return Write(c, "89C2051", "cut.hex", HexOf(Pattern(0x800), 0, false).substr(0, 45 * 40)); }, 2,
     "has no end record (:00000001FF): it may be cut short"},
    {"a hex file cut inside a line", kCorvina,
     [](Chips& c) { return Write(c, "89C2051", "cut.hex", HexOf(Pattern(0x800)).substr(0, 45 * 40 + 20)); }, 2,
     "(line 41)"},
    {"a hex file without its end record", kQuillon,
     [](Chips& c) { return Write(c, "28C64", "noend.hex", HexOf(Pattern(0x2000), 0, false)); }, 2, "has no end record"},
    {"hex data beyond the chip", kCorvina,
     [](Chips& c) { return Write(c, "89C2051", "big.hex", HexOf(Pattern(0x1000))); }, 2,
     "holds data at 0800-0FFF, beyond the 89C2051's 0000-07FF"},
    {"hex data beyond the EEPROM", kQuillon,
     [](Chips& c) { return Write(c, "28C64", "big.hex", HexOf(Pattern(0x10), 0x7000)); }, 2,
     "holds data at 7000-700F, beyond the 28C64's 0000-1FFF"},
    {"a raw image beyond the chip", kCorvina, [](Chips& c) { return Write(c, "89C2051", "big.bin", Pattern(0x1000)); },
     2, "is 4096 bytes: a raw image for the 89C2051 must be 2048"},
    {"a raw image one byte short", kCorvina, [](Chips& c) { return Write(c, "89C2051", "short.bin", Pattern(0x7FF)); },
     2, "is 2047 bytes"},
    {"a raw image one byte long", kQuillon, [](Chips& c) { return Write(c, "28C64", "long.bin", Pattern(0x2001)); }, 2,
     "is 8193 bytes"},
    {"a raw image of the whole buffer, one byte short", kQuillon,
     [](Chips& c) { return Write(c, "28C256", "short.bin", Pattern(0x7FFF)); }, 2,
     "is 32767 bytes: a raw image for the 28C256 must be 32768"},
    {"a raw image of the whole buffer", kQuillon, [](Chips& c) { return Write(c, "28C256", "whole.bin", Pattern(0x8000)); },
     0, "", {}, "28C256.bin"},
    {"a raw image of the whole buffer, one byte long", kQuillon,
     [](Chips& c) { return Write(c, "28C256", "long.bin", Pattern(0x8001)); }, 2, "is 32769 bytes"},
    {"IMG.BIN is a raw image",
     kCorvina,
     [](Chips& c) { return Write(c, "89C2051", "IMG.BIN", Pattern(0x800, 77)); },
     0,
     "",
     {},
     "89C2051.bin"},
    {"read into a name that says no format", kCorvina,
     [](Chips& c) {
         // The format comes from the name's extension, and .txt says none, so read stops with 2.
         return Args{"-d", "89C2051", "read", c.folder / "x.txt"};
     },
     2, "x.txt: the name does not say the format"},
    // Intel HEX read strictly: each refused with its line.
    {"two hex files end to end, the second cut short", kCorvina,
     [](Chips& c) {
         return Write(c, "89C2051", "cat.hex", HexOf(Pattern(0x800)) + HexOf(Pattern(0x800, 8)).substr(0, 45 * 3));
     },
     2, "cat.hex: Text after the end record . . . (line 130)"},
    {"a corrupted linear address record", kCorvina,
     [](Chips& c) { return Write(c, "89C2051", "ela.hex", ":020000040000FB\r\n" + HexOf(Pattern(0x800))); }, 2,
     "ela.hex: Record Checksum Error . . . (line 1)"},
    {"a record after a lone CR", kCorvina,
     [](Chips& c) {
         // A whole, valid file, so the only fault is the one made next.
         std::string hex = HexOf(Pattern(0x800));
         hex.erase(45 * 2 - 1, 1);  // the second line's LF
         return Write(c, "89C2051", "cr.hex", hex);
     },
     2, "cr.hex: Carriage return without a line feed . . . (line 2)"},
    {"one address given two bytes", kCorvina,
     [](Chips& c) { return Write(c, "89C2051", "twice.hex", HexOf(Pattern(0x10, 1), 0, false) + HexOf(Pattern(0x800))); }, 2,
     "twice.hex: Address 0000 given twice, as 01 and 03 . . . (line 2)"},
    {"an unknown record type", kCorvina,
     [](Chips& c) { return Write(c, "89C2051", "type.hex", ":00000006FA\r\n" + HexOf(Pattern(0x800))); }, 2,
     "type.hex: Unknown record type 06 . . . (line 1)"},
    {"an S-record file cut short", kQuillon,
     [](Chips& c) {
         // Two S1 records of one data byte each, at 0000 and 0001, with no S5, S6, S7, S8 or S9
         // after them.
         return Write(c, "28C64", "cut.s19", "S1040000AA51\nS1040001AA50\n");
     },
     2, "cut.s19: has no end record (S7, S8 or S9) nor record count (S5, S6) after its data: it may be cut short"},

    // The window, as typed or refused.
    {"a device start beyond the chip", kQuillon,
     [](Chips& c) {
         // 2000 is one past the 28C64's last address, 1FFF; the message repeats the value as
         // typed.
         return Args{"-d", "28C64", "--device-start", "2000", "write", c.folder.Write("w.hex", HexOf("A"))};
     },
     2, "--device-start 2000 is beyond the 28C64's 0000-1FFF"},
    {"the same, quiet", kQuillon,
     [](Chips& c) {
         // With -q the refusal still goes to standard error, and the value is echoed with its 0x,
         // as typed.
         return Args{"-q", "-d", "28C64", "--device-start", "0x2000", "write", c.folder.Write("w.hex", HexOf("A"))};
     },
     2, "--device-start 0x2000 is beyond the 28C64's 0000-1FFF"},
    {"a buffer end beyond the buffer", kQuillon,
     [](Chips& c) {
         // 8000 is one past the buffer's last address, 7FFF, whatever the chip's size.
         return Args{"-d", "28C64", "--buffer-end", "8000", "verify", c.folder.Write("w.hex", HexOf("A"))};
     },
     2, "--buffer-end 8000 is beyond the buffer's 0000-7FFF"},
    {"a window wider than the chip", kQuillon,
     [](Chips& c) { return Args{"-d", "28C64", "--buffer-end", "7000", "write", c.folder.Write("w.hex", HexOf("A"))}; },
     2, "Buffer Address Range > Device Storage Capacity"},
    // A raw image reaches the window's last byte, or the byte would come from nowhere.
    {"a raw image ending a byte before the window does", kQuillon,
     [](Chips& c) { return WriteWindow(c, "short.bin", Pattern(0xFFF, 11)); }, 2,
     "is 4095 bytes: it ends before the window 0000-0FFF"},
    {"a raw image ending where the window does", kQuillon,
     [](Chips& c) { return WriteWindow(c, "end.bin", Pattern(0x1000, 11)); }, 0, "", {}, "28C64.bin", 0x1000},
    {"a raw image ending a byte beyond the window", kQuillon,
     [](Chips& c) { return WriteWindow(c, "beyond.bin", Pattern(0x1001, 11)); }, 0, "", {}, "28C64.bin", 0x1000},
    {"a window on a command without one", kQuillon,
     [](Chips&) {
         // erase takes no window, so --buffer-end is refused even though 10 lies inside the chip.
         return Args{"-d", "28C64", "--buffer-end", "10", "erase"};
     },
     2, "the window is for write and verify"},
    // The dump.
    {"a dump naming the input", kCorvina,
     [](Chips& c) {
         // The dump and the input share one path, so writing the dump would overwrite the image
         // being written. The command refuses with 2.
         const std::string image = c.folder.Write("in.bin", Pattern(0x800, 5));
         return Args{"--vcd", image, "-d", "89C2051", "write", image};
     },
     2, "names the command's FILE"},
    {"a dump that cannot be written", kCorvina,
     [](Chips& c) {
         // The dump's folder does not exist. verify still ends with 0, since flash.bin is what the
         // Chips constructor wrote; the failed dump is only reported on standard error.
         return Args{"--vcd", c.folder / "no/folder/x.vcd", "-d", "89C2051", "verify", c.folder / "flash.bin"};
     },
     0, "the socket dump could not be written"},
    // The chip in the socket.
    {"blank check of an empty socket", kCorvina,
     [](Chips&) {
         // --bench-chip none leaves the socket empty. The refusal is status 1, unlike the usage
         // errors' 2.
         return Args{"--bench-chip", "none", "-d", "89C2051", "blank-check"};
     },
     1, "The socket does not answer: its signature reads FF FF"},
    {"read of an empty socket", kCorvina,
     [](Chips& c) { return Args{"--bench-chip", "none", "-d", "89C2051", "read", c.folder / "r.bin"}; }, 1,
     "The socket does not answer"},
    {"verify of an empty socket", kCorvina,
     [](Chips& c) {
         // 0x2000 bytes, the 89C52's full size, so the image is no mistake and only the empty
         // socket is.
         return Args{"--bench-chip", "none", "-d", "89C52", "verify", c.folder.Write("v.bin", Pattern(0x2000))};
     },
     1, "The socket does not answer"},
    {"write into an empty socket", kCorvina,
     [](Chips& c) {
         // The write is refused, and with changes left null every chip file must stay as it was.
         return Args{"--bench-chip", "none", "-d", "89C52", "write", c.folder.Write("v.bin", Pattern(0x2000))};
     },
     1, "The socket does not answer"},
    {"signature of an empty socket", kCorvina,
     [](Chips&) {
         // An empty expected text matches any standard error, since find("") is 0, so only the
         // status 1 is checked.
         return Args{"--bench-chip", "none", "-d", "89C52", "signature"};
     },
     1, ""},
    {"blank check, forced, of an empty socket", kCorvina,
     [](Chips&) { return Args{"--force", "--bench-chip", "none", "-d", "89C2051", "blank-check"}; }, 0, ""},
    {"blank check of another chip", kCorvina,
     [](Chips&) {
         // One 20-pin chip chosen as another; the message names both.
         return Args{"--bench-chip", "89C2051", "-d", "89C4051", "blank-check"};
     },
     1, "The chip in the socket is an 89C2051, not an 89C4051."},
    {"read of another chip", kCorvina,
     [](Chips& c) { return Args{"--bench-chip", "89C2051", "-d", "89C1051", "read", c.folder / "r.bin"}; }, 1,
     "is an 89C2051, not an 89C1051"},
    {"verify of another chip", kCorvina,
     [](Chips& c) {
         // 0x1000 bytes, the 89C4051's 4096, so the file suits the chosen device.
         return Args{"--bench-chip", "89C2051", "-d", "89C4051", "verify", c.folder.Write("v.bin", Pattern(0x1000))};
     },
     1, "is an 89C2051, not an 89C4051"},
    {"write into another chip", kCorvina,
     [](Chips& c) {
         // The row's text promises that nothing was done; the unchanged chip files check it.
         return Args{"--bench-chip", "89C2051", "-d", "89C4051", "write", c.folder.Write("v.bin", Pattern(0x1000))};
     },
     1, "Nothing was done; --force runs the command all the same."},
    {"write, forced, into another chip",
     kCorvina,
     [](Chips& c) {
         // 0x1000 bytes for an 89C4051 while the socket holds a 2048-byte 89C2051. The second half
         // goes to addresses the smaller chip folds onto its first half, so the read-back differs
         // and the write ends with 1.
         const std::string image = Pattern(0x800) + Pattern(0x800, 99);  // the upper half wraps onto the lower
         // --force passes the signature check, so this is the one failing row where a chip file,
         // 89C2051.bin, must change.
         return Args{"--force", "--bench-chip", "89C2051", "-d", "89C4051", "write", c.folder.Write("v.bin", image)};
     },
     1,
     "Program Verify Error",
     {},
     "89C2051.bin"},
    // A larger chip, or one of another family, that does not answer the chosen device's signature read.
    {"blank check of an 89C52 as an 89C51", kCorvina,
     [](Chips&) {
         // The 89C52 answers FF FF to the 89C51's read. The message adds the signature it gives to
         // its own read and the hint -d 89C52.
         return Args{"--bench-chip", "89C52", "-d", "89C51", "blank-check"};
     },
     1,
     "The chip in the socket is an 89C52, not an 89C51: it answers FF FF to the 89C51's signature read and 1E 52 to "
     "its own (-d 89C52).\nNothing was done; --force runs the command all the same.\n"},
    {"read of an 89C55WD as an 89C51", kCorvina,
     [](Chips& c) { return Args{"--bench-chip", "89C55WD", "-d", "89C51", "read", c.folder / "r.bin"}; }, 1,
     "The chip in the socket is an 89C55WD, not an 89C51: it answers FF FF to the 89C51's signature read and 1E 55 "
     "to its own (-d 89C55WD)."},
    {"verify of an 89C51RC as an 89C52", kCorvina,
     [](Chips& c) {
         return Args{"--bench-chip", "89C51RC", "-d", "89C52", "verify", c.folder.Write("v.bin", Pattern(0x2000))};
     },
     1,
     "The chip in the socket is an 89C51RC, not an 89C52: it answers FF FF to the 89C52's signature read and 1E 51 "
     "to its own (-d 89C51RC)."},
    {"write into an 89C52 as an 89C55WD", kCorvina,
     [](Chips& c) {
         // 0x5000 bytes, the 89C55WD's 20480, for a socket holding a smaller 89C52.
         return Args{"--bench-chip", "89C52", "-d", "89C55WD", "write", c.folder.Write("v.bin", Pattern(0x5000))};
     },
     1,
     "The chip in the socket is an 89C52, not an 89C55WD: it answers FF FF to the 89C55WD's signature read and 1E 52 "
     "to its own (-d 89C52)."},
    {"blank check of an 89S53 as an 89C51", kCorvina,
     [](Chips&) {
         // An 89S53 gives no signature to the 89C51's read, so the socket looks empty. The message
         // names the 89S53 and 89S8252 as chips that could be there.
         return Args{"--bench-chip", "89S53", "-d", "89C51", "blank-check"};
     },
     1,
     "The socket does not answer: its signature reads FF FF. Is an 89C51 seated in its socket, the right way round? "
     "Or an 89S53 or 89S8252 is in the socket, whose signature read applies the programming voltage and runs only "
     "when chosen: read its signature with -d 89S53.\n"},
    {"blank check of an empty socket as an 89S53", kCorvina,
     [](Chips&) {
         // The reverse: an empty socket read as an 89S53 also gives FF FF, and the message adds
         // that this chip ignores the other 40-pin reads.
         return Args{"--bench-chip", "none", "-d", "89S53", "blank-check"};
     },
     1,
     "The socket does not answer: its signature reads FF FF. Is an 89S53 seated in its socket, the right way round? "
     "It does not answer the other 40-pin chips' signature reads either.\n"},
    // A locked chip: every byte reads 00.
    {"read of a locked chip", kCorvina,
     [](Chips& c) {
         // The lambda writes the state file, so the test's second snapshot takes it as the
         // starting state. The row expects every byte to read 00 under lock-bits 3.
         c.folder.Write("chips/89C52.state", "lock-bits 3\nserial-fuse enabled\n");
         // read ends with 1 and writes no file, as the message says; r.bin lies in the test
         // folder, outside the comparison.
         return Args{"-d", "89C52", "read", c.folder / "r.bin"};
     },
     1,
     "Every byte of the 89C52 reads 00: the chip is most likely locked (Lock Bit-2 or Lock Bit-3), and its contents "
     "cannot be read back. An erase clears the lock and the contents.\nNo file was written; --force writes it all the "
     "same.\n"},
    {"verify of a locked chip", kCorvina,
     [](Chips& c) {
         c.folder.Write("chips/89C52.state", "lock-bits 3\nserial-fuse enabled\n");
         // verify fails at the first address, where the 00 read differs from the image's byte, and
         // then names the lock.
         return Args{"-d", "89C52", "verify", c.folder.Write("v.bin", Pattern(0x2000))};
     },
     1,
     "Buffer Verify Error @ Address  0000\nData Read  =  00\nProg Data   =  03\nEvery byte of the 89C52 reads 00: the "
     "chip is most likely locked"},
    {"blank check of a locked chip", kCorvina,
     [](Chips& c) {
         c.folder.Write("chips/89C2051.state", "lock-bits 3\nserial-fuse enabled\n");
         // On the 89C2051 the same state file is named as Lock Bit-2 alone in the message.
         return Args{"-d", "89C2051", "blank-check"};
     },
     1,
     "Blank Check Error @ Address  0000\nData Read  =  00\nEvery byte of the 89C2051 reads 00: the chip is most likely "
     "locked (Lock Bit-2)"},
    {"a chip file refused under signature", kCorvina,
     [](Chips& c) {
         // A 5-byte chip file for a 4096-byte chip is refused even by signature, which reads no
         // data. The file stays as the lambda wrote it.
         c.folder.Write("chips/89C4051.bin", "short");
         return Args{"-d", "89C4051", "signature"};
     },
     1, "holds 5 bytes, but the virtual 89C4051 has 4096"},
    // Output that cannot be written.
    {"read into a device", kCorvina,
     [](Chips&) {
         // /dev/full exists but is a device, not a regular file, so read refuses it with 2.
         return Args{"-d", "89C2051", "read", "/dev/full"};
     },
     2, "/dev/full is not a regular file"},
    {"read to a full standard output",
     kCorvina,
     [](Chips&) {
         // Standard output goes to /dev/full, where every write fails. That is status 4, an output
         // error, not 2.
         return Args{"-d", "89C2051", "read", "-"};
     },
     4,
     "File Saving Error . . . (standard output cannot be written)",
     {"", false, "/dev/full"}},
    {"a signature report to a full standard output",
     kCorvina,
     [](Chips&) {
         // The signature itself works; only its report cannot reach standard output, and that too
         // ends with 4.
         return Args{"-d", "89C2051", "signature"};
     },
     4,
     "the outcome could not be written",
     {"", false, "/dev/full"}},
    // A closed pipe is an output error too, never a death by SIGPIPE.
    {"read to a closed pipe",
     kCorvina,
     [](Chips&) {
         // The reader of standard output has gone. The write must fail and give 4 rather than the
         // process dying of SIGPIPE.
         return Args{"-d", "89C2051", "read", "-"};
     },
     4,
     "File Saving Error . . . (standard output cannot be written)",
     {"", false, "", true}},
    {"a report to a closed pipe",
     kQuillon,
     [](Chips& c) {
         // c.eeprom is what the constructor wrote to the 28C64, so the verify itself matches; only
         // its report is lost to the closed pipe.
         return Args{"-d", "28C64", "verify", c.folder.Write("same.bin", c.eeprom)};
     },
     4,
     "the outcome could not be written",
     {"", false, "", true}},
};

// Each parameter is one row of kCases.
class Mistakes : public testing::TestWithParam<Case> {};

TEST_P(Mistakes, EndWithTheirStatusSayWhyAndChangeNoChip) {
    const Case& c = GetParam();
    // A fresh Chips per row: its own folder, with both chips written before the row's lambda runs.
    Chips chips;
    std::map<std::string, std::string> before = chips.Files();
    const Args args = c.args(chips);
    // Taken after the lambda, so state or chip files a row writes on purpose count as the starting
    // point.
    before = chips.Files();  // what the case put there itself stays out of the comparison
    // Run puts --bench and the chip folder before the row's words and feeds the row's streams.
    const CliResult r = chips.Run(c.exe, args, c.streams);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    // An empty says matches at position 0, so such rows check the status alone.
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    // A failed command must not print the success words the round trips look for, such as
    // Programming/Verify OK or Blank Check O.K.
    if (c.status != 0) {
        EXPECT_EQ(r.out.find(" OK"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("O.K"), std::string::npos) << r.out;
    }
    const std::map<std::string, std::string> after = chips.Files();
    for (const auto& [name, bytes] : after) {
        // A row names at most one chip file that may change, and then it must change.
        if (c.changes && name == c.changes) {
            // before[name] is an empty string when the command made the file, as with 28C256.bin,
            // which the constructor never writes. operator[] adds that empty entry, and any
            // written chip differs from it.
            EXPECT_NE(bytes, before[name]) << name << " was meant to change";
            if (c.status == 0) {
                // On success the FILE is the last word, so its bytes are what the chip should
                // hold.
                const std::string image = TempFolder::Read(args.back());
                // With a window of 0x1000 on the 28C64, the first 0x1000 bytes come from the image
                // and 1000-1FFF from the chip as the constructor wrote it. An image of 0x1001
                // bytes thus loses its last byte to the window.
                const std::string expected =
                    c.window ? image.substr(0, c.window) + before[name].substr(c.window) : image;
                EXPECT_EQ(bytes, expected) << name << " holds the image, its last byte too";
            }
            continue;
        }
        // Every other file, including any the command created (compared with an empty before),
        // must be byte for byte as it was.
        EXPECT_EQ(bytes, before[name]) << name << " changed";
    }
}

// Test names keep only the letters and digits of the row's what, so "a raw image one byte short"
// becomes arawimageonebyteshort.
INSTANTIATE_TEST_SUITE_P(OfAScript, Mistakes, testing::ValuesIn(kCases), [](const auto& p) {
    std::string name;
    // The cast keeps std::isalnum away from negative char values, which it does not accept.
    for (const char* at = p.param.what; *at; ++at)
        if (std::isalnum(static_cast<unsigned char>(*at))) name += *at;
    return name;
});

// A signature report names the chip found beside the chip chosen.
TEST(Signature, NamesTheChipFoundBesideTheChipChosen) {
    // The 89C2051 was just written by the Chips constructor, and with no --bench-chip the socket
    // holds the chosen chip.
    Chips chips;
    auto r = chips.Run(CORVINA_CLI_EXE, {"-d", "89C2051", "signature"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The report goes to standard output: the signature bytes first, then the verdict on the next
    // line.
    EXPECT_NE(r.out.find("Byte-1  = 1E\nByte-2  = 21\nThe chip in the socket is an 89C2051, the device chosen."),
              std::string::npos)
        << r.out;
    // The socket holds an 89C2051 while an 89C1051U is chosen. The signature is still shown, but
    // the mismatch ends with 1.
    r = chips.Run(CORVINA_CLI_EXE, {"--bench-chip", "89C2051", "-d", "89C1051U", "signature"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Byte-2  = 21\nThe chip in the socket is an 89C2051, not an 89C1051U."), std::string::npos)
        << r.out;
}

// A read of a locked chip (every byte reads 00) is no backup: it writes its
// file only under --force, for a chip that really holds one value.
TEST(LockedChip, ReadWritesItsFileOnlyWhenForced) {
    // One read of the locked 89C52: the words after the device, where the read goes, and what must
    // follow the lock message.
    struct ReadCase {
        std::vector<std::string> args;  // after the device
        const char* file;               // where the read goes: in the folder, or "-"
        int status;
        const char* says;  // in standard error, after the lock
    };
    const std::string locked = "Every byte of the 89C52 reads 00: the chip is most likely locked (Lock Bit-2 or Lock "
                               "Bit-3), and its contents cannot be read back. An erase clears the lock and the "
                               "contents.\n";
    // Both targets, a file and standard output, with and without --force.
    const ReadCase cases[] = {
        {{"read"}, "r.bin", 1, "No file was written; --force writes it all the same.\n"},
        {{"read"}, "-", 1, "No file was written; --force writes it all the same.\n"},
        {{"--force", "read"}, "r.bin", 0, "The file was written all the same, as --force asks.\n"},
        {{"--force", "read"}, "-", 0, "The file was written all the same, as --force asks.\n"},
    };
    // A new Bench per row and no Chips constructor, so the only chip is the 89C52 made just below.
    for (const ReadCase& k : cases) {
        Bench bench;
        // The chip folder must exist before files are written into it.
        fs::create_directories(bench.chips);
        bench.folder.Write("chips/89C52.bin", Pattern(0x2000));
        bench.folder.Write("chips/89C52.state", "lock-bits 3\nserial-fuse enabled\n");
        // "-" stays as standard output; any other name is joined to the test folder.
        const std::string file = k.file == std::string("-") ? "-" : bench.folder / k.file;
        // -f bin, since "-" has no name to say a format. It also makes the forced file exactly
        // 0x2000 bytes.
        std::vector<std::string> args{"-d", "89C52", "-f", "bin"};
        args.insert(args.end(), k.args.begin(), k.args.end());
        args.push_back(file);
        const CliResult r = bench.Run(CORVINA_CLI_EXE, args);
        // Label for failures, such as "--force r.bin" or "read -".
        const std::string what = k.args.front() + " " + k.file;
        EXPECT_EQ(r.status, k.status) << what << "\n" << r.err;
        // The lock message must be followed at once by the row's sentence.
        EXPECT_NE(r.err.find(locked + k.says), std::string::npos) << what << "\n" << r.err;
        // For "-" the written file is whatever reached standard output.
        const std::string written = file == "-" ? r.out : TempFolder::Read(file);
        // Forced, the file holds 0x2000 zero bytes, what the locked chip reads; refused, it holds
        // nothing.
        EXPECT_EQ(written, k.status == 0 ? std::string(0x2000, '\0') : "") << what;
        // A refused read leaves no file behind; a forced one does.
        if (file != "-") {
            EXPECT_EQ(fs::exists(file), k.status == 0) << what;
        }
        // Neither refusing nor forcing changes the chip file.
        EXPECT_EQ(TempFolder::Read(bench.chips + "/89C52.bin"), Pattern(0x2000)) << what << ": the chip is as it was";
    }
}

// Options by getopt_long's rules: grouped, with =, and the last of a repeated one.
TEST(Options, GroupedWithEqualsAndTheLastOneWins) {
    Chips chips;
    // -qq groups two -q, and --dev is taken as an abbreviation by getopt_long's prefix rule. The
    // chip is written, so blank check ends with 1, and no option is misread as taking a value.
    auto r = chips.Run(CORVINA_CLI_EXE, {"-qq", "--dev", "89C2051", "blank-check"});
    EXPECT_EQ(r.status, 1) << "a written chip is not blank: " << r.err;
    EXPECT_EQ(r.err.find("takes no value"), std::string::npos) << r.err;
    // -qd89C2051 is -q, then -d with its value attached. --lock=1 followed by --lock 2 keeps only
    // the last, so the state file records lock-bits 2.
    r = chips.Run(CORVINA_CLI_EXE, {"-qd89C2051", "--lock=1", "--lock", "2", "write", chips.folder / "flash.bin"});
    EXPECT_EQ(r.status, 0) << r.err;
    // -q inside the group still silences standard output.
    EXPECT_EQ(r.out, "") << "quiet";
    EXPECT_TRUE(TempFolder::Read(chips.chips + "/89C2051.state").starts_with("lock-bits 2\n")) << "Lock Bit-2 alone";
}

// Two spellings of one chip folder are one set of chips, with one lock.
TEST(Locks, TwoSpellingsOfAChipFolderAreOneLock) {
    // Two strings for one folder below: chips/./ and chips/../chips.
    Bench bench;
    fs::create_directories(bench.chips);
    device::CommandLock held;
    // Take returns an empty string once the lock is taken; the test holds it through the loop.
    ASSERT_EQ(held.Take(programs::ChipsLockPath(bench.chips)), "");
    for (const fs::path& spelling : {fs::path(bench.chips + "/./"), bench.folder.path() / "chips/../chips"}) {
        // A zero wait makes Take report at once. Its message must say the programmer is busy, so
        // both spellings reach the lock held above.
        const std::string busy = device::CommandLock().Take(programs::ChipsLockPath(spelling), std::chrono::milliseconds(0));
        EXPECT_NE(busy.find("The programmer is busy"), std::string::npos) << spelling << ": " << busy;
    }
}

// What each write's program bits leave on one 89S53, as its signature report
// reads them back. The routine gives the fuse its pulse whenever it programs
// anything: without --isp that pulse disables the fuse, with it enables it.
TEST(ProgramBits, AWriteProgramsTheLockBitsAndTheFuseChosen) {
    // One write's bits and what the signature report must then show.
    struct BitsCase {
        std::vector<std::string> bits;
        const char* lines;  // Lock Bit-1, -2, -3 and the ISP fuse as the report shows them
    };
    const BitsCase cases[] = {
        {{"--lock", "2"}, "Lock Bit-1    OFF\nLock Bit-2    ON\nLock Bit-3    OFF\nISP Bit         OFF"},
        {{"--isp"}, "Lock Bit-1    OFF\nLock Bit-2    OFF\nLock Bit-3    OFF\nISP Bit         ON"},
        {{"--isp", "--lock", "1,3"}, "Lock Bit-1    ON\nLock Bit-2    OFF\nLock Bit-3    ON\nISP Bit         ON"},
        {{"--lock", "3"}, "Lock Bit-1    OFF\nLock Bit-2    OFF\nLock Bit-3    ON\nISP Bit         OFF"},
    };
    // One bench and one chip for all four rows, in order. Each row expects only its own bits, so a
    // bit set by the row before, such as Lock Bit-2 from the first, reads OFF after the next
    // write.
    Bench bench;
    // 0x3000 bytes, the 89S53's 12288.
    const std::string image = bench.folder.Write("a.bin", Pattern(0x3000));
    for (const BitsCase& c : cases) {
        std::vector<std::string> args{"-d", "89S53"};
        args.insert(args.end(), c.bits.begin(), c.bits.end());
        // The bits go after the device and before the command.
        args.insert(args.end(), {"write", image});
        const CliResult written = bench.Run(CORVINA_CLI_EXE, args);
        EXPECT_EQ(written.status, 0) << written.err;
        // The signature report reads the bits back, on standard output.
        const CliResult r = bench.Run(CORVINA_CLI_EXE, {"-d", "89S53", "signature"});
        EXPECT_NE(r.out.find(c.lines), std::string::npos) << c.bits.front() << "\n" << r.out;
    }
}

}  // namespace
}  // namespace test
