// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/QuillonMain.h"

#include "eeprom/AddressField.h"
#include "eeprom/EepromCatalogue.h"
#include "eeprom/EepromEntries.h"
#include "device/HexText.h"

namespace shell {

using device::Hex4;

// An address field: its control, the state it sets and how it corrects what was typed.
struct QuillonMain::FieldRule {
    Ctl field;
    // A pointer to member, so one AddressFieldExit can serve all three fields by writing
    // state_.*value.
    uint16_t QuillonState::*value;
    eeprom::AddressRule rule;
};

// The defaults come before LoadSettings, so any value it sets replaces them. PrepareBoard runs
// after both, with the port base as loaded.
void QuillonMain::StartUp() {
    state_.EraseBuffer();
    state_.DeviceType = 2;
    state_.WriteDelayIndex = eeprom::kLongDelayIndex;
    state_.PortBase = io::kDefaultPortBase;
    LoadSettings();
    PrepareBoard();
}

// Refused by name for a part without protection; asked before, No the default.
void QuillonMain::ProtectionCommand(bool on) {
    // A device type with no catalogue entry ends the command without a message, just as a refused
    // command or a missing device does.
    const eeprom::DeviceEntry* found = eeprom::FindDevice(state_.DeviceType);
    if (Refused() || !HasDevice() || !found) return;
    const eeprom::DeviceEntry& device = *found;
    // A nonempty text from ProtectionError means the part cannot take the command. The text is
    // shown as a warning and nothing runs.
    if (std::string refused = eeprom::ProtectionError(device); !refused.empty()) {
        view_.MessageBox(refused, "PROTECTION", Box::Warning);
        return;
    }
    const std::string chip(device.chip);
    const std::string question =
        on ? "Switch on the software data protection of the " + chip +
                 "? It then takes only writes that open with its sequence: Write and Erase with Keep Protected."
           : "Switch off the software data protection of the " + chip + "? It then takes every write.";
    // Any answer other than Yes cancels the command.
    if (view_.MessageBox(question, "PROTECTION", Box::Question) != Answer::Yes) return;
    if (on)
        RunCommand({"Protecting", "PROTECTION", &DeviceLayer::ProtectDevice, Outcome::Checked, "Protection On",
                    Box::Warning, true});
    else
        RunCommand({"Unprotecting", "PROTECTION", &DeviceLayer::UnprotectDevice, Outcome::Checked, "Protection Off",
                    Box::Warning, true});
}

uint8_t QuillonMain::SecondSetting() const { return static_cast<uint8_t>(state_.WriteDelayIndex); }

// A loaded value is taken only when it names a known write delay; otherwise the index set in
// StartUp stays.
void QuillonMain::TakeSecondSetting(uint8_t value) {
    if (eeprom::FindWriteDelay(value)) state_.WriteDelayIndex = value;
}

uint16_t QuillonMain::DeviceTypeCount() const { return static_cast<uint16_t>(eeprom::Catalogue().size()); }

MainLogic::Span QuillonMain::CommandSpan(bool windowed) const {
    // The base span is used when the command is not windowed or when the buffer end lies before
    // its start. The +1 comes after widening to 32 bits, so a 0000 to FFFF window gives 0x10000
    // and does not wrap to 0. Example: start 0x0100 and end 0x01FF give 0x100 addresses at
    // DeviceStart.
    if (!windowed || state_.BufferEnd < state_.BufferStart) return MainLogic::CommandSpan(windowed);
    return {state_.DeviceStart, static_cast<uint32_t>(state_.BufferEnd - state_.BufferStart) + 1u};
}

void QuillonMain::InitialRefresh() {
    RefreshFileLabel();
    SetAddressLimits();
    RefreshPortMenu();
    RefreshGrid();
    SetWriteDelayTicks();
    view_.SetVisible(Ctl::stxCmd, false);
    view_.SetVisible(Ctl::stxAdres, false);
    // An unknown device type or write delay index selects nothing (-1) rather than showing a wrong
    // item.
    view_.SetItemIndex(Ctl::cboType, eeprom::FindDevice(state_.DeviceType) ? state_.DeviceType : -1);
    view_.SetItemIndex(Ctl::cboWriteDelay, eeprom::FindWriteDelay(state_.WriteDelayIndex) ? state_.WriteDelayIndex : -1);
    ShowChecksum();
}

void QuillonMain::cboTypeChange() {
    if (Refused()) return;
    // The list's item index is stored directly as the device type that FindDevice looks up.
    state_.DeviceType = static_cast<uint16_t>(view_.ItemIndex(Ctl::cboType));
    SetAddressLimits();
    ShowChecksum();
    const eeprom::DeviceEntry* device = eeprom::FindDevice(state_.DeviceType);
    // A part that needs the long delay overrides the user's choice in the state, in the list and
    // in the ticks together.
    if (device && device->forcesLongDelay) {
        state_.WriteDelayIndex = eeprom::kLongDelayIndex;
        view_.SetItemIndex(Ctl::cboWriteDelay, eeprom::kLongDelayIndex);
        SetWriteDelayTicks();
    }
}

void QuillonMain::cboWriteDelayChange() {
    if (Refused()) return;
    state_.WriteDelayIndex = static_cast<uint16_t>(view_.ItemIndex(Ctl::cboWriteDelay));
    SetWriteDelayTicks();
}

// Both start fields go back to 0000 on each device change. With no catalogue entry, the end field
// and DeviceSize keep their old values. Example: size 0x2000 gives BufferEnd 0x1FFF, shown as
// "1FFF".
void QuillonMain::SetAddressLimits() {
    view_.SetText(Ctl::edtBufStart, "0000");
    view_.SetText(Ctl::edtE2Start, "0000");
    state_.DeviceStart = 0;
    state_.BufferStart = 0;
    const eeprom::DeviceEntry* device = eeprom::FindDevice(state_.DeviceType);
    if (!device) return;
    state_.DeviceSize = device->size;
    state_.BufferEnd = static_cast<uint16_t>(device->size - 1);
    view_.SetText(Ctl::edtBufEnd, Hex4(state_.BufferEnd));
}

void QuillonMain::SetWriteDelayTicks() {
    // An index with no write delay leaves the ticks as they were.
    if (const eeprom::WriteDelay* delay = eeprom::FindWriteDelay(state_.WriteDelayIndex))
        state_.WriteDelayTicks = delay->ticks;
}

void QuillonMain::edtBufStartExit() {
    AddressFieldExit({Ctl::edtBufStart, &QuillonState::BufferStart, eeprom::kBufferStartRule});
}

void QuillonMain::edtBufEndExit() {
    AddressFieldExit({Ctl::edtBufEnd, &QuillonState::BufferEnd, eeprom::kBufferEndRule});
}

void QuillonMain::edtE2StartExit() {
    AddressFieldExit({Ctl::edtE2Start, &QuillonState::DeviceStart, eeprom::kDeviceStartRule});
}

void QuillonMain::AddressFieldExit(const FieldRule& rule) {
    if (Refused()) return;
    // The device is null when its type is unknown. The corrected value is both stored and written
    // back as four hex digits, so the field always shows what the state holds.
    const uint16_t value =
        eeprom::AddressFieldValue(view_.Text(rule.field), rule.rule, eeprom::FindDevice(state_.DeviceType));
    state_.*rule.value = value;
    view_.SetText(rule.field, Hex4(value));
}

}  // namespace shell
