// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/CorvinaMain.h"

#include <array>

#include "flash/FlashCatalogue.h"

namespace shell {
namespace {

// Index i is the box for program bit i. ProgramBitClick and SetBox index this array by bit number,
// so a bit must lie in 0 to 3.
constexpr std::array<Ctl, 4> kBitBoxes{Ctl::chkLB1, Ctl::chkLB2, Ctl::chkLB3, Ctl::chkISP};
constexpr int kLockBit3 = 2;
constexpr int kIspFuse = 3;

// For example, bits 0b0101 and bit 2 give true, and bit 1 gives false.
bool BitSet(uint16_t bits, int bit) { return (bits >> bit) & 1; }

}  // namespace

// The defaults are set before LoadSettings runs, and PrepareBoard runs only after it.
void CorvinaMain::StartUp() {
    state_.EraseBuffer();
    state_.DeviceType = 0;
    state_.PortBase = io::kDefaultPortBase;
    LoadSettings();
    PrepareBoard();
}

// The frame reads the program bits after the write: the text says whether lock bits were programmed.
std::string CorvinaMain::WriteSuccessText() const {
    return state_.ProgramBits ? "Programming/Verify OK\nLock Bits Programmed" : "Programming/Verify OK";
}

// The program bits are stored as the second setting. They fit in a byte because ProgramBitClick
// sets only bits 0 to 3 and TakeSecondSetting masks to those four.
uint8_t CorvinaMain::SecondSetting() const { return static_cast<uint8_t>(state_.ProgramBits); }

// Only the four program bits exist; anything above them is damage.
void CorvinaMain::TakeSecondSetting(uint8_t value) { state_.ProgramBits = value & 0x0F; }

// This counts the whole catalogue, which can be more than ListedDeviceCount, the devices the list
// shows.
uint16_t CorvinaMain::DeviceTypeCount() const { return static_cast<uint16_t>(flash::Catalogue().size()); }

void CorvinaMain::InitialRefresh() {
    RefreshFileLabel();
    SetDeviceSize();
    RefreshPortMenu();
    RefreshGrid();
    RefreshProgramBits();
    view_.SetVisible(Ctl::stxCmd, false);
    view_.SetVisible(Ctl::stxAdres, false);
    // The 89C51RC is not in the list: the list then shows no selection.
    view_.SetItemIndex(Ctl::cboType, state_.DeviceType < flash::ListedDeviceCount() ? state_.DeviceType : -1);
    ShowChecksum();
}

void CorvinaMain::cboTypeChange() {
    if (Refused()) return;
    // The type is stored first because SetDeviceSize, RefreshProgramBits and ShowChecksum all read
    // it.
    state_.DeviceType = static_cast<uint16_t>(view_.ItemIndex(Ctl::cboType));
    SetDeviceSize();
    RefreshProgramBits();
    ShowChecksum();
}

std::string CorvinaMain::WholeDeviceName() const {
    const flash::DeviceEntry* device = flash::FindDevice(state_.DeviceType);
    // A device type missing from the catalogue gives an empty name.
    return device ? std::string(device->chip) : std::string();
}

void CorvinaMain::mnuDeviceEraseClick() {
    // The question is only asked when a command may run and a device is selected.
    if (Refused() || !HasDevice()) return;
    if (view_.MessageBox("Erase the uController? Its program memory and lock bits will be cleared.", "ERASE",
                         Box::Question) != Answer::Yes)
        return;
    RunCommand({"Erasing", "ERASE", &DeviceLayer::EraseDevice, Outcome::Checked, "Erasing OK", Box::Warning, true});
}

void CorvinaMain::SetDeviceSize() {
    // A device type missing from the catalogue leaves DeviceSize as it was.
    if (const flash::DeviceEntry* device = flash::FindDevice(state_.DeviceType)) state_.DeviceSize = device->size;
}

// Lock bits 1 and 2 are shown for every device. Lock bit 3 and the ISP fuse are enabled only where
// the entry has them, and their boxes are unchecked where it does not. An unknown device stops
// after the first two.
void CorvinaMain::RefreshProgramBits() {
    SetBox(0, BitSet(state_.ProgramBits, 0));
    SetBox(1, BitSet(state_.ProgramBits, 1));
    const flash::DeviceEntry* device = flash::FindDevice(state_.DeviceType);
    if (!device) return;
    view_.SetEnabled(Ctl::chkLB3, device->lockBit3);
    SetBox(kLockBit3, device->lockBit3 && BitSet(state_.ProgramBits, kLockBit3));
    view_.SetEnabled(Ctl::chkISP, device->ispFuse);
    SetBox(kIspFuse, device->ispFuse && BitSet(state_.ProgramBits, kIspFuse));
}

void CorvinaMain::ProgramBitClick(int bit) {
    if (Refused()) return;
    const uint16_t mask = static_cast<uint16_t>(1u << bit);
    // The box's checked state decides the bit. For example, checking chkLB3 with bits 0b0001 gives
    // 0b0101, and unchecking it gives 0b0001 again.
    if (view_.Checked(kBitBoxes[static_cast<size_t>(bit)]))
        state_.ProgramBits |= mask;
    else
        state_.ProgramBits &= static_cast<uint16_t>(~mask);
    // This resyncs all boxes, which can call SetBox and then this method again. The recursion ends
    // because SetBox returns once a box already matches.
    RefreshProgramBits();
}

void CorvinaMain::SetBox(int bit, bool checked) {
    const Ctl box = kBitBoxes[static_cast<size_t>(bit)];
    // Returning when nothing changes is what stops the SetBox, ProgramBitClick and
    // RefreshProgramBits cycle from repeating.
    if (view_.Checked(box) == checked) return;
    view_.SetChecked(box, checked);
    ProgramBitClick(bit);
}

}  // namespace shell
