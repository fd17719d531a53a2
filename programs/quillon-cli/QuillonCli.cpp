// SPDX-License-Identifier: GPL-3.0-or-later
#include "programs/quillon-cli/QuillonCli.h"

#include "device/HexText.h"
#include "eeprom/AddressField.h"
#include "eeprom/EepromCatalogue.h"
#include "eeprom/EepromEntries.h"
#include "programs/EepromChipKind.h"
#include "programs/VirtualChips.h"
#include "programs/cli/CommandLine.h"
#include "shell/QuillonDevice.h"

namespace programs {
namespace {

// The --help text up to the options that every command-line program shares.
constexpr std::string_view kUsage = R"(Usage: quillon-cli -d DEVICE [options] COMMAND [FILE]
       quillon-cli [-p PORT] self-test | line-test
Programs parallel EEPROMs.

Commands:
  blank-check       check that the chip is erased
  read FILE         read the chip into FILE
  write FILE        program the buffer window of FILE into the chip
  verify FILE       compare the chip with the buffer window of FILE
  erase             erase the chip
  protect           switch the chip's software data protection on (28C64, 28C256, 29C256)
  unprotect         switch it off, so that the chip takes plain writes again
  self-test         test the board and its cable, with the socket's supply off
  line-test         hold the socket's lines one at a time for a meter (on a terminal)

Options:
  -d, --device DEVICE      28C16 28C17 28C64 28C256 29C256 2816 2817 2864
                           (AT prefix optional)
  -p, --port PORT          lpt1 (default), lpt2, lpt3, or 0x378, 0x278, 0x3BC; a port
                           card by its device, /dev/parportN, or its address
      --delay MS           write delay per byte: 1, 2, 3, 5 or 10 (default), or auto:
                           each write cycle ended when the part says it is done,
                           a 64-byte page per cycle on the 28C256
      --buffer-start HEX   first buffer address of the window (default 0)
      --buffer-end HEX     last buffer address of the window (default the device's last)
      --device-start HEX   the chip address that takes the buffer start (default 0)
      --unprotect          write, erase: switch the software data protection off first
      --protect            write, erase: keep the chip protected (each write cycle opens
                           with the protection's sequence), as after protect
Without the window options write and verify take the whole chip, and FILE must hold
nothing beyond it; with them, FILE's data outside the window is left out.
)";

// The line that carries the write strobe, as --list names it.
std::string_view SchemeName(eeprom::Scheme scheme) {
    switch (scheme) {
        case eeprom::Scheme::WeOnA11: return "WE-on-A11";
        case eeprom::Scheme::WeOnStrobe: return "WE-on-strobe";
        case eeprom::Scheme::WeOnA14: return "WE-on-A14";
    }
    // Reached only for a value outside the three schemes: such a chip's --list line then names no
    // scheme.
    return "";
}

}  // namespace

// Unlike corvina-cli, this program sets no judgeChip and no signature, so its commands run without
// a signature check first.
QuillonCli::QuillonCli() {
    program.name = "quillon-cli";
    program.usage = kUsage;
    program.simProgram = "quillon-sim";
    program.windows = shell::Program::Quillon;
    using cli::FileUse;
    using shell::DeviceLayer;
    program.commands = {
        {"blank-check", "Blank Checking", &DeviceLayer::BlankCheckDevice, FileUse::None, cli::Says("Blank Check O.K")},
        {"read", "Reading", &DeviceLayer::ReadDevice, FileUse::Out, cli::Says("Data Reading Complete")},
        {"write", "Programming", &DeviceLayer::WriteDevice, FileUse::In, cli::Says("Programming/Verify OK")},
        {"verify", "Verifying", &DeviceLayer::VerifyDevice, FileUse::In, cli::Says("Verify OK")},
        {"erase", "Erasing", &DeviceLayer::EraseDevice, FileUse::None, cli::Says("Erase OK")},
        {"protect", "Protecting", &DeviceLayer::ProtectDevice, FileUse::None, cli::Says("Protection On")},
        {"unprotect", "Unprotecting", &DeviceLayer::UnprotectDevice, FileUse::None, cli::Says("Protection Off")},
    };
    // Chips are pushed in catalogue order, so a chip's index in program.chips is its device type.
    for (const eeprom::DeviceEntry& chip : eeprom::Catalogue())
        program.chips.push_back({chip.chip, chip.size, std::string(SchemeName(chip.scheme))});
    // Each option is long-only (letter 0). Whether --protect and --unprotect fit the command is
    // left to Settle.
    program.options = {{"delay", 0, true},        {"buffer-start", 0, true}, {"buffer-end", 0, true},
                       {"device-start", 0, true}, {"protect", 0, false},     {"unprotect", 0, false}};
    program.takeOption = [this](std::string_view name, std::string_view value) { return TakeOption(name, value); };
    program.settle = [this](const cli::Choice& choice) { return Settle(choice); };
    program.window = [this] { return Window(); };
    program.device = [this](io::Board& board) { return std::make_unique<shell::QuillonDevice>(state, board); };
    program.virtualChips = [](const shell::AppState& socket, sim::Bench& bench, shell::DeviceLayer& device,
                              std::filesystem::path folder) -> std::unique_ptr<shell::DeviceLayer> {
        return std::make_unique<VirtualChips<EepromChipKind>>(socket, bench, device, std::move(folder));
    };
}

std::string QuillonCli::TakeOption(std::string_view name, std::string_view value) {
    if (name == "protect" || name == "unprotect") {
        (name == "protect" ? state.KeepProtected : state.UnprotectFirst) = true;
        return {};
    }
    if (name == "delay") {
        // The write delay list's milliseconds, in its order, then Auto.
        constexpr std::array<std::string_view, 6> kDelays{"1", "2", "3", "5", "10", "auto"};
        // Keeps "auto" at the index eeprom::kAutoDelayIndex names. Adding a delay to this list
        // without changing that constant fails to compile.
        static_assert(kDelays.size() - 1 == eeprom::kAutoDelayIndex);
        for (size_t i = 0; i < kDelays.size(); ++i)
            if (kDelays[i] == value) {
                // Only the list index is stored here. Settle turns it into ticks once the device
                // is known.
                state.WriteDelayIndex = static_cast<uint16_t>(i);
                return {};
            }
        return "--delay takes 1, 2, 3, 5 or 10 (milliseconds per byte) or auto";
    }
    for (Field& field : fields_)
        if (field.option == name) {
            // A bad value is still recorded, but the error returned ends the command line before
            // Settle sees it.
            field.typed = cli::HexValue(value);
            field.text = value;
            if (!field.typed)
                return "--" + std::string(name) + " takes a hexadecimal address, not '" + std::string(value) + "'";
        }
    // A name not handled above, and not one of the window fields, is taken without effect.
    return {};
}

// The window as typed, or refused with the reason: never moved elsewhere on
// the chip than the user said.
std::string QuillonCli::Settle(const cli::Choice& choice) {
    const eeprom::DeviceEntry& chip = *eeprom::FindDevice(choice.deviceType);
    // The index always comes from the delay list above or its default, and FindWriteDelay's result
    // is dereferenced unchecked.
    state.WriteDelayTicks = eeprom::FindWriteDelay(state.WriteDelayIndex)->ticks;
    // The window is reset to the whole chip before typed fields override it. A chip of size 2000
    // hex gives buffer 0000-1FFF at device address 0000.
    state.BufferStart = 0;
    state.BufferEnd = static_cast<uint16_t>(chip.size - 1);
    state.DeviceStart = 0;
    const std::string_view command = choice.command->name;
    const bool windowed = command == "write" || command == "verify";
    const bool protection = command == "protect" || command == "unprotect";
    // --protect and --unprotect are refused outside write and erase. When both are given, the
    // message names --protect.
    if (state.KeepProtected || state.UnprotectFirst) {
        const char* option = state.KeepProtected ? "--protect" : "--unprotect";
        if (command != "write" && command != "erase") return std::string(option) + " is for write and erase";
    }
    // The protect commands, and either protection option, are refused on a chip that
    // ProtectionError rejects.
    if (protection || state.KeepProtected || state.UnprotectFirst)
        if (std::string refused = eeprom::ProtectionError(chip); !refused.empty()) return refused;
    for (const Field& field : fields_) {
        if (!field.typed) continue;
        const std::string typed = "--" + std::string(field.option) + " " + field.text;
        // Any typed window option with a command other than write or verify is refused, not
        // ignored.
        if (!windowed) return typed + ": the window is for write and verify";
        // Only the device start is bounded by the chip's size. The buffer addresses are bounded by
        // the buffer's own range on the next line.
        if (field.value == &shell::QuillonState::DeviceStart && *field.typed >= chip.size)
            return typed + " is beyond the " + std::string(chip.chip) + "'s 0000-" + device::Hex4(chip.size - 1u);
        if (*field.typed > eeprom::kHighestBufferAddress) return typed + " is beyond the buffer's 0000-7FFF";
        // Each field points at the state member it sets, so a typed value replaces the default set
        // above.
        state.*field.value = static_cast<uint16_t>(*field.typed);
    }
    if (!windowed) return {};
    // Each value has passed its own range check, and WindowError judges the three together against
    // the chip.
    return eeprom::WindowError(chip, {state.BufferStart, state.BufferEnd, state.DeviceStart});
}

// Reads the values Settle stored, so it gives the window as settled only after Settle has run.
std::optional<std::pair<uint16_t, uint16_t>> QuillonCli::Window() const {
    for (const Field& field : fields_)
        if (field.typed) return std::pair{state.BufferStart, state.BufferEnd};
    // No window option typed: LoadImage then takes the whole device and refuses data beyond it.
    return std::nullopt;
}

}  // namespace programs
