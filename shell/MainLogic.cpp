// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/MainLogic.h"

#include <algorithm>
#include <array>

#include <filesystem>

#include "device/HexText.h"
#include "shell/ImageFile.h"
#include "shell/PathText.h"

namespace shell {

using device::Hex2;
using device::Hex4;
namespace {

// Menu items for the three standard ports, in the order of io::kLptPorts: SelectPort and
// RefreshPortMenu use one index for both arrays, so the static_assert keeps their lengths equal.
constexpr std::array<Ctl, 3> kPortItems{Ctl::mnuPortLpt1, Ctl::mnuPortLpt2, Ctl::mnuPortLpt3};
static_assert(kPortItems.size() == io::kLptPorts.size());

}  // namespace

// The card items are added before StartUp and InitialRefresh run, so check marks set on them later
// have items to land on. A card numbered 1 is captioned "parport1 at " followed by its base as
// PortAddressText gives it.
void MainLogic::FormCreate() {
    if (!hardware_.cards.empty()) {
        std::vector<std::string> captions;
        for (const io::Parport& card : hardware_.cards)
            captions.push_back("parport" + std::to_string(card.number) + " at " + io::PortAddressText(card.base));
        view_.SetPortCards(captions);
    }
    StartUp();
    SetUpGridHeaders();
    InitialRefresh();
}

void MainLogic::mnuFileExitClick() {
    if (Refused()) return;
    SaveSettings();
    view_.CloseMain();  // closing saves once more
}

// Cancel, or a dialog that returns an empty name, changes nothing: the buffer and its file name
// stay as they were.
void MainLogic::mnuFileOpenClick() {
    if (Refused()) return;
    const auto chosen = view_.OpenFileDialog(state_.LastFolder);
    if (!chosen || chosen->empty()) return;
    OpenHexFile(*chosen);
}

// A relative path is made absolute against the working folder, so that RememberFolder can keep a
// folder. For example, "./roms/../a.hex" becomes the working folder followed by "a.hex". If
// absolute() fails, the path is used as given.
void MainLogic::OpenAtStart(const std::string& path) {
    std::error_code error;
    const std::filesystem::path whole = std::filesystem::absolute(path, error);  // the folder is remembered
    OpenHexFile(error ? path : whole.lexically_normal().string());
}

// The first read uses the current FileOffset. A retry happens only when the read stopped out of
// range at offset 0. The data's lowest address must then be at or above kBufferEntries, and its
// highest less its lowest must stay below kBufferEntries. The buffer is erased before the second
// read, so nothing stored by the first survives. The kept FileOffset is what Reload reads at
// later.
void MainLogic::ReadFileOrOffset(const std::function<bool(uint32_t first)>& take) {
    ReadImageFile(state_);
    if (state_.ResultText != kOutOfRange || state_.FileOffset != 0) return;
    // A ROM linked where the processor sees it, above the buffer's range.
    const auto span = DataSpan(state_.HexFileName);
    if (!span || span->first < kBufferEntries || span->second - span->first >= kBufferEntries) return;
    if (!take(span->first)) return;
    state_.FileOffset = span->first;
    state_.EraseBuffer();
    ReadImageFile(state_);
}

// The offset is reset and the buffer erased first, so the previous file's offset and bytes cannot
// mix into this one. RememberFolder runs before the name is cleared, so the next dialog opens in
// the folder of even a failed file.
void MainLogic::OpenHexFile(const std::string& path) {
    state_.HexFileName = path;
    state_.FileOffset = 0;
    state_.EraseBuffer();
    ReadFileOrOffset([this](uint32_t first) {
        return view_.MessageBox("The file's data starts at " + AddressText(first) + ". Load it at 0000?", "OPEN FILE",
                                Box::Question) == Answer::Yes;
    });
    RememberFolder();
    if (state_.ResultText == "OK") {
        RefreshGrid();
        RefreshFileLabel();
        ShowChecksum();
        return;
    }
    // What was read before the failure stays in the buffer, for the user to see.
    state_.HexFileName.clear();
    state_.FileOffset = 0;
    RefreshFileLabel();
    RefreshGrid();
    ShowChecksum();
    view_.MessageBox(state_.ResultText, "OPEN FILE", Box::Warning);
}

// A dot is looked for only in the name part, so "/home/x.y/rom" becomes "/home/x.y/rom.hex". An
// error while checking existence counts as no file, and no question is asked.
void MainLogic::mnuFileSaveClick() {
    if (Refused()) return;
    const auto chosen = view_.SaveFileDialog(state_.LastFolder);
    if (!chosen || chosen->empty()) return;
    std::string name = *chosen;
    if (NamePart(name).find('.') == std::string::npos) name += ".hex";
    std::error_code ignored;
    if (std::filesystem::exists(name, ignored) &&
        view_.MessageBox("Over-write exiting file", "SAVE FILE", Box::WarningYesNo) != Answer::Yes)
        return;  // the buffer still stands for the file it stood for
    state_.HexFileName = name;
    state_.FileOffset = 0;  // the file is written from 0000
    WriteImageFile(state_, ProgramName());
    RememberFolder();
    if (state_.ResultText == "OK") {
        RefreshFileLabel();
        return;
    }
    // The folder is taken before the name is cleared, as in Open.
    state_.HexFileName.clear();
    RefreshFileLabel();
    view_.MessageBox(state_.ResultText, "SAVE FILE", Box::Error);
}

// Unlike Open, nothing of a failed reload is kept, and no offset question is asked: FileOffset
// stays as the file was opened.
void MainLogic::cmdReloadFileClick() {
    if (Refused()) return;
    if (state_.HexFileName.empty()) return;
    state_.EraseBuffer();
    ReadImageFile(state_);  // at the address it was opened at
    if (state_.ResultText == "OK") {
        RefreshGrid();
        ShowChecksum();
        view_.MessageBox("File Reload OK", "RELOAD HEX FILE", Box::Plain);
        return;
    }
    state_.EraseBuffer();  // nothing of the failed file stays
    RememberFolder();
    state_.HexFileName.clear();
    state_.FileOffset = 0;
    RefreshFileLabel();
    RefreshGrid();
    ShowChecksum();
    view_.MessageBox(state_.ResultText, "RELOAD FILE", Box::Warning);
}

// The device's part of the buffer is copied before the dialog. A change beyond DeviceSize, or one
// later undone, keeps the file name.
void MainLogic::mnuEditEditClick() {
    if (Refused()) return;
    const auto before = DeviceRange();
    editDialog_.Open();
    view_.ShowModal(Window::EditBuffer);
    RefreshGrid();
    if (editDialog_.BufferChanged()) FollowUpBufferChange(before);
}

void MainLogic::mnuEditFillClick() {
    if (Refused()) return;
    const auto before = DeviceRange();
    fillDialog_.Open();
    view_.ShowModal(Window::FillBuffer);
    RefreshGrid();
    if (!fillDialog_.BufferChanged()) return;
    FollowUpBufferChange(before);
    view_.MessageBox("Data Buffer Filled", "FILL BUFFER", Box::Plain);
}

// The copy is bounded by the buffer's size, so a DeviceSize larger than the buffer never reads
// past its end.
std::vector<uint16_t> MainLogic::DeviceRange() const {
    const size_t size = std::min<size_t>(state_.DeviceSize, state_.DataBuffer.size());
    return {state_.DataBuffer.begin(), state_.DataBuffer.begin() + static_cast<std::ptrdiff_t>(size)};
}

void MainLogic::FollowUpBufferChange(const std::vector<uint16_t>& before) {
    if (DeviceRange() == before) return;
    RememberFolder();
    state_.HexFileName.clear();
    ShowChecksum();
    RefreshFileLabel();
}

// Missing or undecodable settings leave the start-up defaults, and an unknown device type is
// ignored. A port card whose code matches is checked after the standard ports, so its base wins.
void MainLogic::LoadSettings() {
    const auto bytes = settings_.Load();
    if (!bytes) return;
    const auto record = DecodeSettings(*bytes);
    if (!record) return;
    if (record->deviceType < DeviceTypeCount()) state_.DeviceType = record->deviceType;
    TakeSecondSetting(record->second);
    for (const io::LptPort& port : io::kLptPorts)
        if (port.settingsCode == record->portCode) state_.PortBase = port.base;
    // A port card is kept by its number, as /dev/parportN; one the kernel no longer lists leaves LPT-1.
    for (const io::Parport& card : hardware_.cards)
        if (card.number + kPortCardCode == record->portCode) state_.PortBase = card.base;
    state_.LastFolder = record->folder;
    state_.HexFileName = record->folder + record->fileName;
    // Only a file named by a whole path comes back; the working folder plays no part.
    std::error_code ignored;
    if (!record->folder.starts_with('/') || record->fileName.empty() ||
        !std::filesystem::is_regular_file(state_.HexFileName, ignored)) {
        state_.HexFileName.clear();
        return;
    }
    // As far as it reads; nobody is told at start-up. A file whose data lie
    // above the buffer was loaded at its first address when it was opened.
    state_.FileOffset = 0;
    ReadFileOrOffset([](uint32_t) { return true; });
}

// The standard port's code is written first. A card on the same base replaces it, unless the
// card's number plus kPortCardCode would not fit in a byte.
void MainLogic::SaveSettings() {
    SettingsRecord record;
    record.deviceType = static_cast<uint8_t>(state_.DeviceType);
    record.second = SecondSetting();
    if (const auto port = io::PortByBase(state_.PortBase)) record.portCode = port->settingsCode;
    for (const io::Parport& card : hardware_.cards)
        if (card.base == state_.PortBase && card.number + kPortCardCode <= 0xFF)
            record.portCode = static_cast<uint8_t>(card.number + kPortCardCode);
    record.folder = state_.LastFolder;
    // Only the name is saved; LoadSettings rebuilds the path as folder plus name.
    record.fileName = NamePart(state_.HexFileName);
    settings_.Save(EncodeSettings(record));  // a failed save is silent
}

void MainLogic::strGridTopLeftChanged() {
    if (!Refused()) RefreshGrid();
}

void MainLogic::mnuHelpAboutClick() {
    if (!Refused()) view_.ShowModal(Window::About);
}

void MainLogic::mnuEditClearClick() {
    if (Refused()) return;
    if (view_.MessageBox("Clear Data Buffer", "CLEAR BUFFER", Box::Question) != Answer::Yes) return;
    state_.EraseBuffer();
    RememberFolder();
    state_.HexFileName.clear();
    ShowChecksum();
    RefreshGrid();
    RefreshFileLabel();
    view_.MessageBox("Data Buffer Cleared", "CLEAR BUFFER", Box::Information);
}

// With no file the label says "NONE". Otherwise it shows the uppercased name, so "/x/rom.hex"
// shows as "ROM.HEX".
void MainLogic::RefreshFileLabel() {
    const std::string name = state_.HexFileName.empty() ? "NONE" : UpperAscii(NamePart(state_.HexFileName));
    view_.SetStatusPanel(0, " Hex File :  " + name);
}

// FolderPart keeps the trailing '/', which LoadSettings needs both for folder plus name and for
// its starts_with('/') test.
void MainLogic::RememberFolder() {
    if (!state_.HexFileName.empty()) state_.LastFolder = FolderPart(state_.HexFileName);
}

// Each item is checked exactly when its base is the selected one. A card sharing a standard port's
// base is checked together with that port's item.
void MainLogic::RefreshPortMenu() {
    for (size_t i = 0; i < kPortItems.size(); ++i)
        view_.SetChecked(kPortItems[i], io::kLptPorts[i].base == state_.PortBase);
    for (size_t i = 0; i < hardware_.cards.size(); ++i)
        view_.SetPortCardChecked(i, hardware_.cards[i].base == state_.PortBase);
}

// Choosing the item already checked returns early. The index comes from the three Lpt handlers, so
// it is 0 to 2.
void MainLogic::SelectPort(size_t index) {
    if (Refused()) return;
    if (view_.Checked(kPortItems[index])) return;
    state_.PortBase = io::kLptPorts[index].base;
    RefreshPortMenu();
}

void MainLogic::mnuPortCardClick(size_t index) {
    if (Refused() || index >= hardware_.cards.size()) return;
    state_.PortBase = hardware_.cards[index].base;
    RefreshPortMenu();
}

// Column headers read 00 to 0F. Row r shows (r-1)*16 in four digits after a space, so row 2 is "
// 0010" and the last row, 2048, is " 7FF0".
void MainLogic::SetUpGridHeaders() {
    view_.SetColumn0Width(2 * view_.DefaultColumnWidth());
    for (int col = 1; col < kGridColumns; ++col) view_.SetCell(col, 0, Hex2(static_cast<unsigned>(col - 1)));
    for (int row = 1; row < kGridRows; ++row)
        view_.SetCell(0, row, std::string(" ") += Hex4(static_cast<unsigned>((row - 1) * kGridEntriesPerRow)));
}

// The top row is clamped to 1..2041 so that the eight visible rows stay within the 2048 data rows.
// The first entry is (top-1)*16; top row 3 starts at entry 32. Only the visible cells are written.
void MainLogic::RefreshGrid() {
    const int top = std::clamp(view_.GridTopRow(), 1, kGridRows - kGridVisibleRows);
    size_t entry = static_cast<size_t>(top - 1) * kGridEntriesPerRow;
    view_.SetEnabled(Ctl::strGrid, false);
    for (int row = top; row < top + kGridVisibleRows; ++row)
        for (int col = 1; col < kGridColumns; ++col) view_.SetCell(col, row, Hex2(state_.DataBuffer[entry++]));
    view_.SetEnabled(Ctl::strGrid, true);
}

// Entries up to DeviceSize, and never past the buffer, are added with wraparound at 16 bits. For
// example, 0x200 entries of 0xFF sum to 0x1FE00, which is shown as FE00.
uint16_t MainLogic::BufferChecksum() const {
    uint16_t sum = 0;
    for (size_t i = 0; i < state_.DeviceSize && i < state_.DataBuffer.size(); ++i)
        sum = static_cast<uint16_t>(sum + state_.DataBuffer[i]);
    return sum;
}

void MainLogic::ShowChecksum() { view_.SetText(Ctl::stxCkSum, Hex4(BufferChecksum())); }

}  // namespace shell
