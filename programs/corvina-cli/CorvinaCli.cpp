// SPDX-License-Identifier: GPL-3.0-or-later
#include "programs/corvina-cli/CorvinaCli.h"

#include "device/HexText.h"
#include "flash/FlashCatalogue.h"
#include "flash/SignatureBytes.h"
#include "programs/FlashChipKind.h"
#include "programs/VirtualChips.h"
#include "shell/CorvinaDevice.h"

namespace programs {
namespace {

// The --help text up to the options that every command-line program shares.
constexpr std::string_view kUsage = R"(Usage: corvina-cli -d DEVICE [options] COMMAND [FILE]
       corvina-cli [-p PORT] self-test
       corvina-cli [-p PORT] [-d DEVICE] line-test
Programs Atmel 89-series flash microcontrollers.

Commands:
  blank-check       check that the chip is erased
  read FILE         read the chip into FILE; a chip whose every byte reads one value
                    (other than FF) is most likely locked: no FILE then, unless --force
  write FILE        erase the chip and program FILE into it
  verify FILE       compare the chip with FILE
  erase             erase the chip, its lock bits too, and check that it reads blank
  signature         show the signature bytes (and program bits) and the chip they name
  self-test         test the board and its cable, with the socket's supply off
  line-test         hold the socket's lines one at a time for a meter (on a terminal):
                    the 40-pin socket, or the 20-pin one with a 20-pin DEVICE

Every command but self-test and line-test reads the chip's signature first and refuses
an empty socket or another chip than the device chosen. A 40-pin socket that does not
answer is read as the other 40-pin chips are, where that applies no programming
voltage, to name the chip there.

Options:
  -d, --device DEVICE      89C51 89C52 89C55 89C1051 89C1051U 89C2051 89C4051
                           89S53 89S8252 89C55WD 89C51RC (AT prefix optional)
  -p, --port PORT          lpt1 (default), lpt2, lpt3, or 0x378, 0x278, 0x3BC; a port
                           card by its device, /dev/parportN, or its address
      --lock 1,2,3         lock bits to program after a good write
      --isp                program the ISP fuse after a good write (89S53, 89S8252)
      --force              run the command even when the signature is not the device's,
                           and let read write FILE when every byte reads one value
)";

// Formats the two signature bytes as two-digit hexadecimal numbers separated by a space.
std::string Bytes(const flash::IdentityBytes& b) { return device::Hex2(b[0]) + " " + device::Hex2(b[1]); }

// A family as --list names it: by how the chip is programmed in its socket.
std::string_view FamilyName(flash::Family family) {
    switch (family) {
        case flash::Family::Standard: return "40-pin";
        case flash::Family::TwentyPin: return "20-pin";
        case flash::Family::Isp: return "40-pin-isp";
        case flash::Family::Wd: return "40-pin-wd";
    }
    // Reached only for a value outside the four families: such a chip's --list line names no
    // family.
    return "";
}

std::string Names(const std::vector<std::string_view>& chips) {
    std::string names;
    // Joins the names with " or ", so {"89C51", "89C52"} gives "89C51 or 89C52". An empty list
    // gives an empty string, which callers read as no chip known.
    for (const std::string_view name : chips) names += (names.empty() ? "" : " or ") + std::string(name);
    return names;
}

// Both all-ones and all-zeros count as no answer from the socket, not as a signature to look up.
bool Silent(const flash::IdentityBytes& bytes) {
    return bytes == flash::IdentityBytes{0xFF, 0xFF} || bytes == flash::IdentityBytes{0x00, 0x00};
}

// A socket that does not answer the chosen device's read may hold a chip
// whose own read is another: the reads safe on any chip there are tried, and
// the first that answers names it; the chips whose read is never tried on
// another chip are named as what the socket may hold.
cli::ChipFound NoAnswer(const flash::IdentityBytes& silent, uint16_t deviceType, const cli::SignatureAs& readAs) {
    // deviceType must be in the catalogue, because the found entry is dereferenced without a
    // check.
    const std::string chosen(flash::FindDevice(deviceType)->chip);
    std::string text = "The socket does not answer: its signature reads " + Bytes(silent) + ". Is an " + chosen +
                       " seated in its socket, the right way round?";
    // Without readAs, the default in JudgeFlashChip, no other read is tried, and the text falls
    // through to the closing hints below.
    const std::vector<uint16_t> tried = readAs ? flash::SignatureReadsToTry(deviceType) : std::vector<uint16_t>{};
    for (const uint16_t type : tried) {
        const auto answer = flash::SignatureOfReport(readAs(type));
        // A read with no signature in its report, or one that is silent too, is passed over for
        // the next read in the list.
        if (!answer || Silent(*answer)) continue;
        const std::string reader(flash::FindDevice(type)->chip);
        const std::vector<std::string_view> chips = flash::ChipsAnsweringTheReadOf(type, *answer);
        const std::string does = ": it answers " + Bytes(silent) + " to the " + chosen + "'s signature read and " +
                                 Bytes(*answer) + " to ";
        // The read answered, but with bytes that no catalogue chip gives to that read. So the text
        // names the read that answered rather than a chip.
        if (chips.empty())
            return {cli::ChipFound::Other,
                    "The chip in the socket is not an " + chosen + does + "the " + reader + "'s."};
        // The first chip that matches is the one suggested for -d.
        return {cli::ChipFound::Other, "The chip in the socket is an " + Names(chips) + ", not an " + chosen + does +
                                           "its own (-d " + std::string(chips.front()) + ")."};
    }
    // Reached only when no tried read answered: this suggests the chips whose own signature read
    // is never tried on a chip that has not been chosen.
    const std::vector<std::string_view> named = flash::ChipsOnlyNamed(deviceType);
    if (!named.empty())
        return {cli::ChipFound::None, text + " Or an " + Names(named) +
                                          " is in the socket, whose signature read applies the programming voltage "
                                          "and runs only when chosen: read its signature with -d " +
                                          std::string(named.front()) + "."};
    // This separates a socket that stayed silent to other reads from one where no other reads were
    // tried.
    if (!tried.empty())
        return {cli::ChipFound::None, text + " It does not answer the other 40-pin chips' signature reads either."};
    return {cli::ChipFound::None, text + " A chip of another family answers nothing to its signature read."};
}

}  // namespace

// The checks run in order: no signature in the report means the command did not run, then an exact
// match with the chosen device, then a silent socket, then whichever catalogue chips give the
// bytes found.
cli::ChipFound JudgeFlashChip(const std::string& report, uint16_t deviceType, const cli::SignatureAs& readAs) {
    const std::string chosen(flash::FindDevice(deviceType)->chip);
    const auto found = flash::SignatureOfReport(report);
    if (!found) return {cli::ChipFound::NoReport, report};  // the command did not run: its text says why
    // Both sides are optionals. A device with no expected signature never compares equal to a
    // found one, so it is never judged the chosen chip.
    if (found == flash::ExpectedSignature(deviceType))
        return {cli::ChipFound::Chosen, "The chip in the socket is an " + chosen + ", the device chosen."};
    if (Silent(*found)) return NoAnswer(*found, deviceType, readAs);
    // A signature that no catalogue chip gives leaves names empty, and the text then quotes the
    // raw bytes.
    const std::string names = Names(flash::ChipsAnswering(*found));
    if (names.empty())
        return {cli::ChipFound::Other,
                "The chip in the socket is not an " + chosen + ": its signature reads " + Bytes(*found) + "."};
    return {cli::ChipFound::Other, "The chip in the socket is an " + names + ", not an " + chosen + "."};
}

// The lambdas below capture this, which is why the class cannot be copied. A copy's program would
// still call back into the original object.
CorvinaCli::CorvinaCli() {
    program.name = "corvina-cli";
    program.usage = kUsage;
    program.simProgram = "corvina-sim";
    using cli::FileUse;
    using shell::DeviceLayer;
    program.commands = {
        {"blank-check", "Blank Checking", &DeviceLayer::BlankCheckDevice, FileUse::None, cli::Says("Blank Check O.K")},
        {"read", "Reading", &DeviceLayer::ReadDevice, FileUse::Out, cli::Says("Data Reading Complete")},
        {"write", "Programming", &DeviceLayer::WriteDevice, FileUse::In,
         [this] {
             // This text is built when the command succeeds, after Settle has set ProgramBits. It
             // mentions lock bits whenever ProgramBits is nonzero, whether from --lock or from
             // --isp.
             return std::string(state.ProgramBits ? "Programming/Verify OK\nLock Bits Programmed"
                                                  : "Programming/Verify OK");
         }},
        {"verify", "Verifying", &DeviceLayer::VerifyDevice, FileUse::In, cli::Says("Verify OK")},
        {"erase", "Erasing", &DeviceLayer::EraseDevice, FileUse::None, cli::Says("Erase OK")},
        {"signature", "Signature", &DeviceLayer::ReadSignature, FileUse::None, nullptr},
    };
    // Chips are pushed in catalogue order, so a chip's index in program.chips is its device type.
    for (uint16_t type = 0; type < flash::Catalogue().size(); ++type) {
        const flash::DeviceEntry& chip = flash::Catalogue()[type];
        const auto signature = flash::ExpectedSignature(type);
        // The --list facts are the family, a tab, and then the expected signature, or nothing for
        // a chip without one.
        program.chips.push_back(
            {chip.chip, chip.size, std::string(FamilyName(chip.family)) + "\t" + (signature ? Bytes(*signature) : "")});
    }
    // Each option is long-only (letter 0), and only --lock takes a value.
    program.options = {{"lock", 0, true}, {"isp", 0, false}, {"force", 0, false}};
    program.takeOption = [this](std::string_view name, std::string_view value) { return TakeOption(name, value); };
    program.settle = [this](const cli::Choice& choice) { return Settle(choice); };
    program.judgeChip = JudgeFlashChip;
    program.signature = &DeviceLayer::ReadSignature;
    // The shared command line reads force_ through this pointer, after TakeOption has seen every
    // option.
    program.force = &force_;
    program.device = [this](io::Board& board) { return std::make_unique<shell::CorvinaDevice>(state, board); };
    program.virtualChips = [](const shell::AppState& socket, sim::Bench& bench, shell::DeviceLayer& device,
                              std::filesystem::path folder) -> std::unique_ptr<shell::DeviceLayer> {
        return std::make_unique<VirtualChips<FlashChipKind>>(socket, bench, device, std::move(folder));
    };
}

std::string CorvinaCli::TakeOption(std::string_view name, std::string_view value) {
    // These flags only ever turn on. Giving --force or --isp twice is the same as giving it once.
    if (name == "force") force_ = true;
    if (name == "isp") isp_ = true;
    if (name != "lock") return {};
    constexpr const char* kLockUsage = "--lock takes lock bit numbers 1, 2, 3, as 1,2";
    uint16_t bits = 0;  // a --lock given again replaces the one before
    // Digits 1 to 3 must sit at even positions and commas at odd ones. For example, "1,3" sets
    // bits 0 and 2 (value 5), "13" is refused at its second character, and "1,1" just sets bit 0
    // twice.
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        const bool digit = i % 2 == 0 && c >= '1' && c <= '3';
        if (!digit && !(i % 2 == 1 && c == ',')) return kLockUsage;
        if (digit) bits |= static_cast<uint16_t>(1u << (c - '1'));
    }
    // An empty value, or one ending in a comma such as "1,", passes the loop, so both are refused
    // here.
    if (value.empty() || value.back() == ',') return kLockUsage;
    // lockBits_ is stored only once the whole value has been checked, so a refused --lock leaves
    // the previous one in place.
    lockBits_ = bits;
    return {};
}

// Program bits the chip does not have are refused, not dropped.
std::string CorvinaCli::Settle(const cli::Choice& choice) {
    const flash::DeviceEntry& chip = *flash::FindDevice(choice.deviceType);
    // Lock Bit-3 and the ISP fuse are checked against the chosen chip's catalogue entry, which
    // only Settle knows once the device is settled.
    if ((lockBits_ & flash::kLockBit3) && !chip.lockBit3) return "the " + std::string(chip.chip) + " has no Lock Bit-3";
    if (isp_ && !chip.ispFuse) return "the " + std::string(chip.chip) + " has no ISP fuse";
    // ProgramBits joins the lock bits and the ISP fuse. It is set only here, so write's success
    // text reflects the options as settled.
    state.ProgramBits = static_cast<uint16_t>(lockBits_ | (isp_ ? flash::kIspFuse : 0));
    return {};
}

}  // namespace programs
