// SPDX-License-Identifier: GPL-3.0-or-later
#include "programs/cli/CommandLine.h"

#include <getopt.h>
#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <vector>

#include "device/HexText.h"
#include "io/PortTable.h"
#include "programs/ChipFiles.h"
#include "programs/cli/ImageFiles.h"

namespace cli {
namespace {

std::string Upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// The chip's name as typed: either case, with or without the maker's "AT".
uint16_t ChipOrRefuse(const Program& program, std::string_view typed) {
    std::string name = Upper(typed);
    if (name.starts_with("AT")) name.erase(0, 2);
    for (size_t i = 0; i < program.chips.size(); ++i)
        if (Upper(program.chips[i].name) == name) return static_cast<uint16_t>(i);
    std::string known;
    for (const Chip& chip : program.chips) (known += ' ') += chip.name;
    throw UsageError{"unknown device '" + std::string(typed) + "'; the known devices are:" + known};
}

uint16_t PortOrRefuse(std::string_view typed, const io::ParportPaths& paths) {
    if (const auto base = ChosenPort(typed, paths)) return *base;
    std::string known = "lpt1, lpt2, lpt3, 0x378, 0x278, 0x3BC";
    for (const io::Parport& port : io::ListParports(paths))
        known += ", " + port.device + ", " + io::PortAddressText(port.base);
    throw UsageError{"unknown port '" + std::string(typed) + "'; choose " + known};
}

// Both programs' board tests: no entry of the device layer, and no chip needed.
const Command kSelfTest{"self-test", "Testing Board", nullptr, FileUse::None, nullptr};
const Command kLineTest{"line-test", "Testing Socket Lines", nullptr, FileUse::None, nullptr, true};

const Command& CommandOrRefuse(const Program& program, std::string_view typed) {
    for (const Command& command : program.commands)
        if (command.name == typed) return command;
    for (const Command* board : {&kSelfTest, &kLineTest})
        if (typed == board->name) return *board;
    std::string known;
    for (const Command& command : program.commands) (known += ' ') += command.name;
    ((known += ' ') += kSelfTest.name) += ' ';
    known += kLineTest.name;
    throw UsageError{"unknown command '" + std::string(typed) + "'; the commands are:" + known};
}

struct Spec {
    std::string name;
    char letter;
    bool takesValue;
    bool own;  // the program's, taken by its takeOption
};

const Spec kCommonSpecs[] = {
    {"device", 'd', true, false},   {"port", 'p', true, false},      {"bench", 0, false, false},
    {"chip-dir", 0, true, false},   {"bench-chip", 0, true, false},  {"real-time", 0, false, false},
    {"vcd", 0, true, false},        {"vcd-range", 0, true, false},   {"quiet", 'q', false, false},
    {"help", 'h', false, false},    {"version", 'V', false, false},
};

// getopt_long's value for the long option at `index`, above every letter.
constexpr int kLongValue = 0x100;

// What the user typed for the option getopt_long reports by `value`.
std::string Typed(int value, const std::vector<Spec>& specs) {
    if (value >= kLongValue && value < kLongValue + static_cast<int>(specs.size()))
        return "--" + specs[static_cast<size_t>(value - kLongValue)].name;
    return std::string("-") + static_cast<char>(value);
}

// Two names of one file: the dump must never overwrite the image or the output.
bool SameFile(const std::string& a, const std::string& b) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (fs::equivalent(a, b, error)) return true;
    const fs::path canonicalA = fs::weakly_canonical(a, error);
    if (error) return false;
    const fs::path canonicalB = fs::weakly_canonical(b, error);
    return !error && canonicalA == canonicalB;
}

// The words after the options: the command, then its file.
void TakeWords(const Program& program, const std::vector<std::string>& words, Choice& choice) {
    if (words.empty()) throw UsageError{"no command"};
    choice.command = &CommandOrRefuse(program, words[0]);
    const size_t wanted = choice.command->file == FileUse::None ? 1 : 2;
    if (words.size() < wanted) throw UsageError{"'" + words[0] + "' needs a FILE"};
    if (words.size() > wanted) throw UsageError{"too many words: '" + words[wanted] + "'"};
    if (wanted == 2) choice.file = words[1];
    if (choice.command->file != FileUse::Out || choice.file == "-") return;
    // Said before the chip is read, not after: the file would not be replaced anyway.
    struct stat info {};
    if (stat(choice.file.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) throw UsageError{choice.file + " is not a regular file; name a file to write"};
        if (!(info.st_mode & 0222)) throw UsageError{choice.file + " is write-protected"};
    }
    if (FormatOf(choice.file) == ImageFormat::Unknown)
        throw UsageError{choice.file + ": not a format this program writes; name the file .hex, .ihx or .bin, "
                                       "or - for standard output"};
}

}  // namespace

std::optional<uint32_t> HexValue(std::string_view text) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
    return device::ParseHex(text);
}

std::optional<uint16_t> ChosenPort(std::string_view typed, const io::ParportPaths& paths) {
    const std::string name = Upper(typed);
    constexpr uint32_t kNoAddress = 0x10000;  // none that a port can have
    const uint32_t base = name.starts_with("0X") ? device::ParseHex(name.substr(2)).value_or(kNoAddress) : kNoAddress;
    for (const io::LptPort& port : io::kLptPorts)
        if (name == "LPT" + std::to_string(port.number) || base == port.base) return port.base;
    for (const io::Parport& port : io::ListParports(paths))
        if (typed == port.device || base == port.base) return port.base;
    return std::nullopt;
}

std::string CommonUsage(const Program& program) {
    return "      --bench              run on the virtual bench (" + std::string(program.simProgram) + "'s chips)\n" +
           R"(      --chip-dir DIR       the bench's chip files in DIR
      --bench-chip NAME    another chip in the bench's socket, or none
      --real-time          with --bench: take as long as on a board
      --vcd FILE           with --bench: the socket's lines as a value-change dump
      --vcd-range A-B      dump only while the address is within A-B (hex)
  -q, --quiet              print nothing but failures
  -h, --help               this text
  -V, --version            the version

FILE is Intel HEX (.hex, .ihx; "-" is standard input or output) or a raw image
(.bin, exactly the chip's size). A file to program must hold data, end with its end
record, and hold nothing beyond the chip. Hexadecimal values may carry 0x.
Exit status: 0 done, 1 the chip failed the command or is not the one chosen, 2 wrong
command line, address window or file, or output that could not be written, 3 the port
could not be had, is busy or stopped answering. self-test: 0 the board answers, 1 it
does not or gives wrong bits, 3 no access to the port. line-test: 0 every step
answered, 1 stopped with q or a step left two minutes, 2 no terminal, 3 no access to
the port. Ctrl-C, kill, SIGHUP or SIGQUIT stop the command at the next byte or step
with the board at rest, say what the chip is left as, and end with 128 + the signal's
number.
)";
}

Parsed TakeCommandLine(const Program& program, int argc, char** argv) {
    std::vector<Spec> specs(std::begin(kCommonSpecs), std::end(kCommonSpecs));
    for (const Option& option : program.options)
        specs.push_back({std::string(option.name), option.letter, option.takesValue, true});
    std::vector<option> longs;
    std::string shorts = ":";  // ':' for a missing value, '?' for anything unknown
    for (size_t i = 0; i < specs.size(); ++i) {
        longs.push_back({specs[i].name.c_str(), specs[i].takesValue ? required_argument : no_argument, nullptr,
                         kLongValue + static_cast<int>(i)});
        if (specs[i].letter) shorts += std::string(1, specs[i].letter) + (specs[i].takesValue ? ":" : "");
    }
    longs.push_back({nullptr, 0, nullptr, 0});

    Parsed parsed;
    Choice& choice = parsed.choice;
    std::optional<std::string> device, chipDir, benchChip, vcd, vcdRange;
    optind = 0;  // from the start, whatever an earlier parse left
    opterr = 0;  // the messages are ours
    for (int value; (value = getopt_long(argc, argv, shorts.c_str(), longs.data(), nullptr)) != -1;) {
        if (value == ':') throw UsageError{"option '" + Typed(optopt, specs) + "' needs a value"};
        if (value == '?') {
            if (optopt >= kLongValue) throw UsageError{"option '" + Typed(optopt, specs) + "' takes no value"};
            if (optopt) throw UsageError{"unknown option '" + Typed(optopt, specs) + "'"};
            throw UsageError{"unknown option '" + std::string(argv[optind - 1]) + "'"};
        }
        const Spec* spec = nullptr;
        if (value >= kLongValue) {
            spec = &specs[static_cast<size_t>(value - kLongValue)];
        } else {
            for (const Spec& s : specs)
                if (s.letter == value) spec = &s;
        }
        if (!spec) throw UsageError{"unknown option '" + Typed(value, specs) + "'"};
        const std::string text = optarg ? optarg : "";
        const std::string& name = spec->name;
        if (spec->own) {
            if (std::string refused = program.takeOption(name, text); !refused.empty()) throw UsageError{refused};
        } else if (name == "device") {
            device = text;
        } else if (name == "port") {
            choice.portBase = PortOrRefuse(text, program.parports);
        } else if (name == "bench") {
            choice.bench = true;
        } else if (name == "chip-dir") {
            chipDir = text;
        } else if (name == "bench-chip") {
            benchChip = text;
        } else if (name == "real-time") {
            choice.realTime = true;
        } else if (name == "vcd") {
            vcd = text;
        } else if (name == "vcd-range") {
            vcdRange = text;
        } else if (name == "quiet") {
            choice.quiet = true;
        } else if (name == "help") {
            parsed.stop = Stop::Help;
        } else if (name == "version") {
            parsed.stop = Stop::Version;
        }
    }
    if (parsed.stop != Stop::None) return parsed;

    TakeWords(program, std::vector<std::string>(argv + optind, argv + argc), choice);
    if (!device && choice.command->entry)
        throw UsageError{"no device: name the chip with -d, e.g. -d " + std::string(program.chips.at(1).name)};
    if (device) choice.deviceType = ChipOrRefuse(program, *device);
    if ((chipDir || benchChip) && !choice.bench)
        throw UsageError{std::string(chipDir ? "--chip-dir" : "--bench-chip") + " is for the bench: add --bench"};
    if (choice.realTime && !choice.bench) throw UsageError{"--real-time is for the bench: add --bench"};
    if (chipDir) {
        if (chipDir->empty()) throw UsageError{"--chip-dir needs a folder"};
        std::error_code error;
        choice.chipFolder = std::filesystem::absolute(*chipDir, error);
        if (error) throw UsageError{"--chip-dir " + *chipDir + ": " + error.message()};
    } else if (choice.bench) {
        choice.chipFolder = programs::ChipFolder(std::string(program.simProgram));
    }
    if (benchChip) choice.socketType = Upper(*benchChip) == "NONE" ? -2 : ChipOrRefuse(program, *benchChip);
    if ((vcd || vcdRange) && !choice.bench)
        throw UsageError{std::string(vcd ? "--vcd" : "--vcd-range") + " is for the bench: add --bench"};
    if (vcdRange && !vcd) throw UsageError{"--vcd-range needs --vcd FILE"};
    if (vcd) {
        if (vcd->empty()) throw UsageError{"--vcd needs a file"};
        if (choice.command->file != FileUse::None && choice.file != "-" && SameFile(*vcd, choice.file))
            throw UsageError{"--vcd " + *vcd + " names the command's FILE; the dump would overwrite it"};
        choice.vcdFile = *vcd;
    }
    if (vcdRange) {
        const size_t dash = vcdRange->find('-');
        const auto first = dash == std::string::npos ? std::nullopt : HexValue(vcdRange->substr(0, dash));
        const auto last = dash == std::string::npos ? std::nullopt : HexValue(vcdRange->substr(dash + 1));
        if (!first || !last || *first > *last || *last > 0x7FFF)
            throw UsageError{"--vcd-range takes FIRST-LAST, two hexadecimal addresses up to 7FFF, e.g. 100-10F"};
        choice.vcdFirst = *first;
        choice.vcdLast = *last;
    }
    if (program.settle)
        if (std::string refused = program.settle(choice); !refused.empty()) throw UsageError{refused};
    return parsed;
}

}  // namespace cli
