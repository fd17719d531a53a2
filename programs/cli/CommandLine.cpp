// SPDX-License-Identifier: GPL-3.0-or-later
#include "programs/cli/CommandLine.h"

#include <getopt.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "device/HexText.h"
#include "io/PortTable.h"
#include "programs/ChipFiles.h"
#include "programs/ProgramText.h"
#include "programs/cli/ImageFiles.h"

namespace cli {
namespace {

// Upper-cases byte by byte; each char is cast to unsigned char first, because std::toupper is
// undefined for negative values other than EOF.
std::string Upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// The chip's name as typed: either case, with or without the maker's "AT".
std::optional<uint16_t> ChipNamed(const Program& program, std::string_view typed) {
    // Only the typed text loses a leading "AT": "at" + X becomes X, which is then compared with
    // each listed name in upper case, whole.
    std::string name = Upper(typed);
    if (name.starts_with("AT")) name.erase(0, 2);
    // A chip's number is its index in program.chips, and the first name that matches wins.
    for (size_t i = 0; i < program.chips.size(); ++i)
        if (Upper(program.chips[i].name) == name) return static_cast<uint16_t>(i);
    return std::nullopt;
}

// On no match, the message lists every chip name, each after a space.
uint16_t ChipOrRefuse(const Program& program, std::string_view typed) {
    if (const auto chip = ChipNamed(program, typed)) return *chip;
    std::string known;
    for (const Chip& chip : program.chips) (known += ' ') += chip.name;
    throw UsageError{"unknown device '" + std::string(typed) + "'; the known devices are:" + known};
}

// ChosenPort is tried first; only when it fails does the text decide which message the user gets.
uint16_t PortOrRefuse(std::string_view typed, const Program& program) {
    const io::ParportPaths& paths = program.parports;
    if (const auto base = ChosenPort(typed, paths)) return *base;
    // As minipro and avrdude take it: there -p names the part.
    if (ChipNamed(program, typed))
        throw UsageError{"unknown port '" + std::string(typed) + "': -p is the port; the chip goes with -d"};
    // The fixed LPT names and addresses come first, then each port the kernel lists, by its device
    // and its address.
    std::string known = "lpt1, lpt2, lpt3, 0x378, 0x278, 0x3BC";
    for (const io::Parport& port : io::ListParports(paths))
        known += ", " + port.device + ", " + io::PortAddressText(port.base);
    throw UsageError{"unknown port '" + std::string(typed) + "'; choose " + known};
}

// Both programs' board tests: no entry of the device layer, and no chip needed.
const Command kSelfTest{"self-test", "Testing Board", nullptr, FileUse::None, nullptr};
const Command kLineTest{"line-test", "Testing Socket Lines", nullptr, FileUse::None, nullptr, true};

// The program's own commands are searched before the two board tests, so a program command with
// the same name shadows them.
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

// One option as getopt_long is told about it; a letter of 0 means the option has only its long
// form.
struct Spec {
    std::string name;
    char letter;
    bool takesValue;
    bool own;  // the program's, taken by its takeOption
};

// Order matters: the spec at index i comes back from getopt_long as kLongValue + i, and the
// program's own options are appended after these.
const Spec kCommonSpecs[] = {
    {"device", 'd', true, false},   {"port", 'p', true, false},      {"bench", 0, false, false},
    {"chip-dir", 0, true, false},   {"bench-chip", 0, true, false},  {"real-time", 0, false, false},
    {"access-time", 0, true, false},
    {"vcd", 0, true, false},        {"vcd-range", 0, true, false},   {"quiet", 'q', false, false},
    {"help", 'h', false, false},    {"version", 'V', false, false},  {"format", 'f', true, false},
    {"offset", 'o', true, false},   {"list", 'l', false, false},
};

// The highest offset that leaves the buffer's every address within 32 bits.
constexpr uint32_t kHighestOffset = 0xFFFFFFFFu - (shell::kBufferEntries - 1);

// getopt_long's value for the long option at `index`, above every letter.
constexpr int kLongValue = 0x100;

// What the user typed for the option getopt_long reports by `value`.
std::string Typed(int value, const std::vector<Spec>& specs) {
    // Values in the long range map back to their spec, e.g. 0x101 gives specs[1], "--port";
    // anything below is a short option's letter.
    if (value >= kLongValue && value < kLongValue + static_cast<int>(specs.size()))
        return "--" + specs[static_cast<size_t>(value - kLongValue)].name;
    return std::string("-") + static_cast<char>(value);
}

// Two names of one file: the dump must never overwrite the image or the output.
bool SameFile(const std::string& a, const std::string& b) {
    namespace fs = std::filesystem;
    // fs::equivalent answers for two names that both exist, including links to one file; when
    // either is missing it reports an error and returns false.
    std::error_code error;
    if (fs::equivalent(a, b, error)) return true;
    // weakly_canonical resolves the part that exists and normalises the rest, so "out.vcd" and
    // "./out.vcd" compare equal before either file exists.
    const fs::path canonicalA = fs::weakly_canonical(a, error);
    if (error) return false;
    const fs::path canonicalB = fs::weakly_canonical(b, error);
    // The error_code is cleared on success, so this error is canonicalB's alone.
    return !error && canonicalA == canonicalB;
}

// Where `read` will write, looked at before the chip is read, not after: a
// file that could not be replaced, a folder that is missing or closed to the
// user, a name too long for it.
void CheckTarget(const std::string& file) {
    namespace fs = std::filesystem;
    // stat follows a link, so these checks apply to the file it leads to.
    struct stat info {};
    const bool exists = stat(file.c_str(), &info) == 0;
    if (exists) {
        if (!S_ISREG(info.st_mode)) throw UsageError{file + " is not a regular file; name a file to write"};
        // This looks only at whether any write bit (owner, group or other) is set, not at this
        // user's own access.
        if (!(info.st_mode & 0222)) throw UsageError{file + " is write-protected"};
    }
    // PATH_MAX counts the terminating NUL, so a path of PATH_MAX bytes or more is refused.
    if (file.size() >= PATH_MAX)
        throw UsageError{file.substr(0, 40) + "...: the path is " + std::to_string(file.size()) +
                         " bytes, more than the system takes (" + std::to_string(PATH_MAX - 1) + ")"};
    // A link is followed: the file it leads to is what gets replaced, in its own folder.
    std::error_code error;
    // Only an existing file can be made canonical; if that fails, the name as typed is used.
    fs::path target = exists ? fs::canonical(file, error) : fs::path(file);
    if (error) target = file;
    const std::string name = target.filename().string();
    // A name such as "out/" has an empty filename, and "." or ".." name folders.
    if (name.empty() || name == "." || name == "..") throw UsageError{file + " names a folder, not a file"};
    // A bare name lives in the current folder.
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    struct stat folderInfo {};
    if (stat(folder.c_str(), &folderInfo) != 0) {
        // errno here is still the one set by the failed stat.
        if (errno == ENOENT) throw UsageError{file + ": the folder " + folder.string() + " does not exist"};
        throw UsageError{file + ": the folder " + folder.string() + " cannot be reached: " + std::strerror(errno)};
    }
    if (!S_ISDIR(folderInfo.st_mode)) throw UsageError{file + ": " + folder.string() + " is not a folder"};
    // Creating or replacing an entry needs both write and search permission on the folder.
    if (access(folder.c_str(), W_OK | X_OK) != 0)
        throw UsageError{file + ": the folder " + folder.string() + " cannot be written: " + std::strerror(errno)};
    // pathconf returns -1 when the folder has no limit or cannot say, and then NAME_MAX is the
    // limit.
    const long nameMax = pathconf(folder.c_str(), _PC_NAME_MAX);
    const size_t limit = nameMax > 0 ? static_cast<size_t>(nameMax) : NAME_MAX;
    if (name.size() > limit)
        throw UsageError{name.substr(0, 40) + "...: the name is " + std::to_string(name.size()) +
                         " bytes, more than its folder takes (" + std::to_string(limit) + ")"};
}

// FILE's format: -f's, its name's, or for standard input and output Intel HEX.
shell::ImageFormat FormatOrRefuse(const std::string& file, std::optional<shell::ImageFormat> typed) {
    // -f always wins; "-" defaults to Intel HEX; otherwise the extension must tell the format.
    if (typed) return *typed;
    if (file == "-") return shell::ImageFormat::IntelHex;
    if (const auto format = shell::FormatOfName(file)) return *format;
    throw UsageError{file + ": the name does not say the format (.hex, .ihx, .s19, .s28, .s37, .srec, .mot or .bin); "
                            "give it with -f ihex, srec or bin"};
}

// The words after the options: the command, then its file.
void TakeWords(const Program& program, const std::vector<std::string>& words, Choice& choice,
               std::optional<shell::ImageFormat> format) {
    // The first word must be a command, and it alone decides whether exactly one more word, the
    // FILE, must follow.
    if (words.empty()) throw UsageError{"no command"};
    choice.command = &CommandOrRefuse(program, words[0]);
    // For example "read out.hex" wants 2 words; "self-test" wants 1, and "self-test x" is refused
    // as too many.
    const size_t wanted = choice.command->file == FileUse::None ? 1 : 2;
    if (words.size() < wanted) throw UsageError{"'" + words[0] + "' needs a FILE"};
    if (words.size() > wanted) throw UsageError{"too many words: '" + words[wanted] + "'"};
    if (wanted == 1) return;
    choice.file = words[1];
    // Only a file the command writes is checked, and before the chip is touched; standard output
    // is never checked.
    if (choice.command->file == FileUse::Out && choice.file != "-") CheckTarget(choice.file);
    choice.format = FormatOrRefuse(choice.file, format);
}

}  // namespace

std::optional<uint32_t> HexValue(std::string_view text) {
    // The prefix is stripped only when digits follow, so "0x" alone reaches ParseHex unchanged.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
    return device::ParseHex(text);
}

std::optional<uint16_t> ChosenPort(std::string_view typed, const io::ParportPaths& paths) {
    // The LPT names are matched in upper case ("lpt2" as "LPT2"), but kernel device paths below
    // are compared exactly as typed.
    const std::string name = Upper(typed);
    constexpr uint32_t kNoAddress = 0x10000;  // none that a port can have
    // Only text in the "0x..." form yields an address; anything else gets kNoAddress, which no
    // 16-bit base equals, so it can match only by name.
    const uint32_t base = name.starts_with("0X") ? device::ParseHex(name.substr(2)).value_or(kNoAddress) : kNoAddress;
    for (const io::LptPort& port : io::kLptPorts)
        if (name == "LPT" + std::to_string(port.number) || base == port.base) return port.base;
    for (const io::Parport& port : io::ListParports(paths))
        if (typed == port.device || base == port.base) return port.base;
    return std::nullopt;
}

std::string CommonUsage(const Program& program) {
    // The first line names the bench's program, so it is built rather than written into the raw
    // string.
    return "      --bench              run on the virtual bench (" + std::string(program.simProgram) + "'s chips)\n" +
           R"(      --chip-dir DIR       the bench's chip files in DIR
      --bench-chip NAME    another chip in the bench's socket, or none
      --real-time          with --bench: take as long as on a board
      --access-time US     with --bench: one port access takes US microseconds (1)
      --vcd FILE           with --bench: the socket's lines as a value-change dump
      --vcd-range A-B      dump only while the address is within A-B (hex)
  -f, --format FORMAT      FILE's format where its name does not say it: ihex, srec or bin
  -o, --offset ADDR        FILE's address at the buffer's 0000 (hex): 8000 for a ROM
                           linked at 8000; read writes its file from that address on
  -l, --list               the chips this program knows, one a line: name, size in
                           bytes and the rest, separated by tabs
  -q, --quiet              print nothing but failures
  -h, --help               this text
  -V, --version            the version

FILE's name gives its format, in either case: Intel HEX (.hex, .ihx), Motorola
S-records (.s19, .s28, .s37, .srec, .mot) or a raw image (.bin, exactly the chip's
size); "-" is standard input or output, Intel HEX unless -f says otherwise. A file to
program must hold data and nothing beyond the chip, and is read strictly: every
record's checksum, the end record last, no line ended by a carriage return alone, no
address given two different bytes, no record type the format does not define; a
failure names its line. Hexadecimal values may carry 0x.
Exit status: 0 done, 1 the chip failed the command or is not the one chosen, 2 wrong
command line, address window or file, 3 the port could not be had, is busy or stopped
answering, 4 standard output could not be written (closed or full). self-test: 0 the
board answers, 1 it does not or gives wrong bits, 3 no access to the port. line-test:
0 every step answered, 1 stopped with q or a step left two minutes, 2 no terminal, 3 no
access to the port. Ctrl-C, kill, SIGHUP or SIGQUIT stop the command at the next byte
or step with the board at rest, say what the chip is left as, and end with 128 + the
signal's number.
)";
}

Parsed TakeCommandLine(const Program& program, int argc, char** argv) {
    // Every common option is offered to every program, with the program's own options after them.
    std::vector<Spec> specs(std::begin(kCommonSpecs), std::end(kCommonSpecs));
    for (const Option& option : program.options)
        specs.push_back({std::string(option.name), option.letter, option.takesValue, true});
    std::vector<option> longs;
    // A leading ':' makes getopt_long return ':' for a missing value instead of '?', and not print
    // anything.
    std::string shorts = ":";  // ':' for a missing value, '?' for anything unknown
    for (size_t i = 0; i < specs.size(); ++i) {
        // With a null flag pointer, getopt_long returns this value for the long form, while a
        // short letter returns the letter itself, so one spec can arrive either way.
        longs.push_back({specs[i].name.c_str(), specs[i].takesValue ? required_argument : no_argument, nullptr,
                         kLongValue + static_cast<int>(i)});
        if (specs[i].letter) shorts += std::string(1, specs[i].letter) + (specs[i].takesValue ? ":" : "");
    }
    // getopt_long needs an all-zero entry to end the table.
    longs.push_back({nullptr, 0, nullptr, 0});

    Parsed parsed;
    Choice& choice = parsed.choice;
    // These are kept as text and checked only after every option has been seen, so checks that
    // depend on other options work in any order, and a repeated option keeps its last value.
    std::optional<std::string> device, chipDir, benchChip, vcd, vcdRange, offset;
    bool accessTime = false;
    std::optional<shell::ImageFormat> format;
    // With glibc, 0 also resets the parser's internal state, which 1 would not.
    optind = 0;  // from the start, whatever an earlier parse left
    opterr = 0;  // the messages are ours
    for (int value; (value = getopt_long(argc, argv, shorts.c_str(), longs.data(), nullptr)) != -1;) {
        // optopt holds the letter, or the long option's value, that lacked its value.
        if (value == ':') throw UsageError{"option '" + Typed(optopt, specs) + "' needs a value"};
        if (value == '?') {
            // A no-value long option given "=value" reports its value in optopt; an unknown long
            // option leaves optopt 0, so its text is taken from argv.
            if (optopt >= kLongValue) throw UsageError{"option '" + Typed(optopt, specs) + "' takes no value"};
            if (optopt) throw UsageError{"unknown option '" + Typed(optopt, specs) + "'"};
            throw UsageError{"unknown option '" + std::string(argv[optind - 1]) + "'"};
        }
        const Spec* spec = nullptr;
        // A long value indexes specs directly; a letter is searched for, and the last spec with
        // that letter wins.
        if (value >= kLongValue) {
            spec = &specs[static_cast<size_t>(value - kLongValue)];
        } else {
            for (const Spec& s : specs)
                if (s.letter == value) spec = &s;
        }
        if (!spec) throw UsageError{"unknown option '" + Typed(value, specs) + "'"};
        // optarg is null for options without a value, and those get an empty string.
        const std::string text = optarg ? optarg : "";
        const std::string& name = spec->name;
        if (spec->own) {
            // takeOption returns an empty string when it accepts the option, otherwise the reason
            // to refuse it.
            if (std::string refused = program.takeOption(name, text); !refused.empty()) throw UsageError{refused};
        } else if (name == "device") {
            device = text;
        } else if (name == "port") {
            // -p is resolved at once, so an unknown port fails even if a later word is wrong.
            choice.portBase = PortOrRefuse(text, program);
        } else if (name == "bench") {
            choice.bench = true;
        } else if (name == "chip-dir") {
            chipDir = text;
        } else if (name == "bench-chip") {
            benchChip = text;
        } else if (name == "real-time") {
            choice.realTime = true;
        } else if (name == "access-time") {
            const auto ns = programs::AccessTimeOf(text);
            if (!ns) throw UsageError{"--access-time takes microseconds from 0.05 to 1000, such as 1 or 0.5, not '" + text + "'"};
            choice.accessNanoseconds = *ns;
            // Remembers that the option was given, since accessNanoseconds alone cannot say so for
            // the bench check below.
            accessTime = true;
        } else if (name == "vcd") {
            vcd = text;
        } else if (name == "vcd-range") {
            vcdRange = text;
        } else if (name == "quiet") {
            choice.quiet = true;
        } else if (name == "help") {
            // Help, version and list end the parse, and the last one given wins.
            parsed.stop = Stop::Help;
        } else if (name == "version") {
            parsed.stop = Stop::Version;
        } else if (name == "list") {
            parsed.stop = Stop::List;
        } else if (name == "format") {
            format = shell::FormatNamed(text);
            if (!format) throw UsageError{"--format takes ihex, srec or bin, not '" + text + "'"};
        } else if (name == "offset") {
            offset = text;
        }
    }
    // Returning here lets "-h" or "-V" work without a command or device.
    if (parsed.stop != Stop::None) return parsed;

    // GNU getopt_long moves the non-option words to the end, so everything from optind on is the
    // command and its FILE.
    TakeWords(program, std::vector<std::string>(argv + optind, argv + argc), choice, format);
    if ((format || offset) && choice.command->file == FileUse::None)
        throw UsageError{std::string(format ? "--format" : "--offset") + " is for a command's FILE; '" +
                         std::string(choice.command->name) + "' has none"};
    if (offset) {
        const auto value = HexValue(*offset);
        // E.g. "0x8000" and "8000" both give 0x8000; a value above kHighestOffset would push
        // buffer addresses beyond 32 bits.
        if (!value || *value > kHighestOffset)
            throw UsageError{"--offset takes a hexadecimal address up to " + device::Hex4(kHighestOffset >> 16) +
                             device::Hex4(kHighestOffset) + ", not '" + *offset + "'"};
        // choice.format is known only after TakeWords, so this check must follow it.
        if (choice.format == shell::ImageFormat::Raw && *value != 0)
            throw UsageError{"--offset is for Intel HEX and S-record files; a raw image has no addresses"};
        choice.offset = *value;
    }
    // Commands with an entry in the device layer need a chip; the two board tests have none, and
    // the example needs at least two chips listed, since .at(1) throws otherwise.
    if (!device && choice.command->entry)
        throw UsageError{"no device: name the chip with -d, e.g. -d " + std::string(program.chips.at(1).name)};
    if (device) choice.deviceType = ChipOrRefuse(program, *device);
    if ((chipDir || benchChip) && !choice.bench)
        throw UsageError{std::string(chipDir ? "--chip-dir" : "--bench-chip") + " is for the bench: add --bench"};
    if (choice.realTime && !choice.bench) throw UsageError{"--real-time is for the bench: add --bench"};
    if (accessTime && !choice.bench) throw UsageError{"--access-time is for the bench: add --bench"};
    if (chipDir) {
        if (chipDir->empty()) throw UsageError{"--chip-dir needs a folder"};
        std::error_code error;
        choice.chipFolder = std::filesystem::absolute(*chipDir, error);
        if (error) throw UsageError{"--chip-dir " + *chipDir + ": " + error.message()};
    } else if (choice.bench) {
        choice.chipFolder = programs::ChipFolder(std::string(program.simProgram));
    }
    // "none" in any case stores -2 rather than a chip index.
    if (benchChip) choice.socketType = Upper(*benchChip) == "NONE" ? -2 : ChipOrRefuse(program, *benchChip);
    if ((vcd || vcdRange) && !choice.bench)
        throw UsageError{std::string(vcd ? "--vcd" : "--vcd-range") + " is for the bench: add --bench"};
    if (vcdRange && !vcd) throw UsageError{"--vcd-range needs --vcd FILE"};
    if (vcd) {
        if (vcd->empty()) throw UsageError{"--vcd needs a file"};
        // Standard output and commands without a FILE cannot collide with the dump.
        if (choice.command->file != FileUse::None && choice.file != "-" && SameFile(*vcd, choice.file))
            throw UsageError{"--vcd " + *vcd + " names the command's FILE; the dump would overwrite it"};
        choice.vcdFile = *vcd;
    }
    if (vcdRange) {
        // E.g. "100-10F" gives 0x100 to 0x10F; without a dash, reversed, or beyond 7FFF it is
        // refused.
        const size_t dash = vcdRange->find('-');
        const auto first = dash == std::string::npos ? std::nullopt : HexValue(vcdRange->substr(0, dash));
        const auto last = dash == std::string::npos ? std::nullopt : HexValue(vcdRange->substr(dash + 1));
        if (!first || !last || *first > *last || *last > 0x7FFF)
            throw UsageError{"--vcd-range takes FIRST-LAST, two hexadecimal addresses up to 7FFF, e.g. 100-10F"};
        choice.vcdFirst = *first;
        choice.vcdLast = *last;
    }
    // The program's settle runs last, seeing every choice already made, and may still refuse the
    // whole line.
    if (program.settle)
        if (std::string refused = program.settle(choice); !refused.empty()) throw UsageError{refused};
    return parsed;
}

}  // namespace cli
