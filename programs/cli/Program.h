// SPDX-License-Identifier: GPL-3.0-or-later
// What a command-line program is made of: its commands, chips and options,
// the device layer it drives, and what the command line chose.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "device/Progress.h"
#include "io/Parports.h"
#include "io/PortIo.h"
#include "io/Timer.h"
#include "io/Unitio.h"
#include "programs/ProgramText.h"
#include "shell/AboutCredits.h"
#include "shell/AppState.h"
#include "shell/DeviceLayer.h"
#include "shell/ImageFile.h"
#include "sim/Bench.h"

namespace cli {

enum ExitStatus : int {
    kDone = 0,     // the command ran and its outcome was good
    kFailed = 1,   // the chip failed it, or the chip in the socket was not the one chosen
    kUsage = 2,    // the command line, the address window or a file was wrong
    kNoPort = 3,   // the port could not be had, was busy or stopped answering
    kOutput = 4,   // standard output could not be written: closed (a pipe whose reader ended) or full
};

enum class FileUse { None, In, Out };

using Entry = std::string (shell::DeviceLayer::*)(device::ProgressSink&);

struct Command {
    std::string_view name;      // as typed: "blank-check"
    std::string_view activity;  // the progress bar's word: "Blank Checking"
    Entry entry;
    FileUse file;
    // The window's text for a good outcome; none for a command whose outcome is its report.
    std::function<std::string()> success;
    // The socket line test, on a terminal; a command without an entry that does not walk the lines is the self-test.
    bool walksLines = false;
};

// A command's fixed text for a good outcome.
inline std::function<std::string()> Says(const char* text) {
    return [text] { return std::string(text); };
}

struct Chip {
    std::string_view name;  // the catalogue's, without the maker's prefix
    uint16_t size;
    // The rest of its --list line after the name and size: its family or
    // signal scheme, and its signature bytes where it has them.
    std::string facts = {};
};

// One of the program's own options, --name or -c.
struct Option {
    std::string_view name;
    char letter = 0;
    bool takesValue = false;
};

// What the command line chose.
struct Choice {
    uint16_t deviceType = 0;
    uint16_t portBase = 0x378;
    bool bench = false;
    std::filesystem::path chipFolder;
    int socketType = -1;  // the chip seated on the bench: -1 for the chosen device, -2 for none
    bool realTime = false;  // the bench keeps pace with real time
    uint64_t accessNanoseconds = programs::kBenchAccessNanoseconds;  // one port access on the bench
    bool quiet = false;
    std::string vcdFile;                 // with the bench: the socket's lines as a value-change dump
    uint32_t vcdFirst = 0, vcdLast = 0x7FFF;  // only while the address is in this range
    const Command* command = nullptr;
    std::string file;
    shell::ImageFormat format = shell::ImageFormat::IntelHex;  // FILE's: its name's, or -f's
    uint32_t offset = 0;  // --offset: FILE's address at the buffer's 0000
};

// Reads the chip's signature as another device type's read does, in the same hold of the board.
using SignatureAs = std::function<std::string(uint16_t deviceType)>;

// The chip a signature report found, beside the one chosen.
struct ChipFound {
    enum Kind { Chosen, Other, None, NoReport } kind;  // NoReport: the command did not run
    std::string text;  // "The chip in the socket is an 89C51, not an 89C52."
};

struct Program {
    std::string_view name;   // "corvina-cli"
    std::string_view usage;  // the --help text up to its own options; the shared ones follow
    std::string_view simProgram;  // whose chip files the bench uses: "corvina-sim"
    shell::Program windows = shell::Program::Corvina;  // whose windows' version it carries
    std::vector<Command> commands;
    std::vector<Chip> chips;  // by device type
    std::vector<Option> options;
    // Takes one of `options` with its value: empty when taken, else why not.
    // An option given again takes its new value.
    std::function<std::string(std::string_view name, std::string_view value)> takeOption;
    // Settles the program's options for the chosen device and command, once all
    // are known: empty when they hold, else why not.
    std::function<std::string(const Choice&)> settle;
    // The part of the buffer the user chose to program, where the program
    // has such options (Quillon's window); none for the whole device.
    std::function<std::optional<std::pair<uint16_t, uint16_t>>()> window;
    // What the signature report says of the chip in the socket, for a program
    // that reads one: before each of its commands, in the same hold of the
    // board, unless `force`. Where the socket does not answer, the judge may
    // read again as other devices do (`readAs`) to name the chip there.
    std::function<ChipFound(const std::string& report, uint16_t deviceType, const SignatureAs& readAs)> judgeChip;
    Entry signature = nullptr;
    const bool* force = nullptr;  // set by the program's --force
    // The device layer over a board, and the bench's persisted chips around it.
    std::function<std::unique_ptr<shell::DeviceLayer>(io::Board&)> device;
    std::function<std::unique_ptr<shell::DeviceLayer>(const shell::AppState& socket, sim::Bench&, shell::DeviceLayer&,
                                                      std::filesystem::path folder)>
        virtualChips;
    // Where the kernel lists its parallel ports, for -p /dev/parportN and port cards.
    io::ParportPaths parports;
};

// The board a command runs on; `bench` when it is the virtual one.
struct Board {
    io::PortIo& port;
    io::Timer& timer;
    io::Board& board;
    shell::DeviceLayer& device;
    sim::Bench* bench = nullptr;
};

}  // namespace cli
