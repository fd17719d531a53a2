// SPDX-License-Identifier: GPL-3.0-or-later
// quillon-sim's parts that keep their memory in <chip>.bin: what a command
// finds, what it saves, the files it will not overwrite, and the device layer
// calls the socket passes on.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <vector>

#include "ChipImages.h"
#include "Programs.h"
#include "SocketProbe.h"
#include "eeprom/EepromCatalogue.h"
#include "programs/ChipFiles.h"
#include "programs/EepromChipKind.h"
#include "programs/FlashChipKind.h"
#include "programs/VirtualChips.h"
#include "shell/QuillonDevice.h"

namespace test {
namespace {

namespace fs = std::filesystem;
using Click = void (shell::QuillonMain::*)();

// The small parts, one of each strobe line.
struct Part {
    // type is the cboType index, chip is the part's name as used in its file name, and size is the
    // number of bytes its .bin file must hold.
    int type;
    const char* chip;
    size_t size;
};
constexpr Part k28C16{0, "28C16", 0x800};
constexpr Part k2817{6, "2817", 0x800};
// Both parts are 0x800 bytes, so one pattern and one size fit either of them.
constexpr Part kParts[] = {k28C16, k2817};

// quillon-sim's window logic on a fake view, its parts kept in `folder`. A
// second one over the same folder is the program started again. FormCreate
// chooses the 10 msec write delay, which costs virtual time only.
struct SimQuillon {
    // Members are built in the order they are declared, so program and eeprom exist by the time
    // chips takes references to them; FormCreate runs once everything is set up.
    explicit SimQuillon(fs::path folder)
        : chips(program.state, program.board.bench, eeprom, std::move(folder)) {
        program.logic.FormCreate();
    }
    Quillon program{false, &chips};  // only the address of the chips is taken here
    shell::QuillonDevice eeprom{program.state, program.board.board};
    programs::VirtualChips<programs::EepromChipKind> chips;
    shell::QuillonState& state = program.state;
    FakeMainView& view = program.view;

    // Sets the combo box and calls its change handler, as a user's choice would, so later commands
    // act on this part.
    void Choose(const Part& part) {
        view.items[Ctl::cboType] = part.type;
        program.logic.cboTypeChange();
    }
    // The boxes are cleared so only this command's boxes count, and exactly one is expected. If
    // none was shown, an empty box comes back so the comparison fails.
    ShownBox Run(Click command) {
        view.boxes.clear();
        (program.logic.*command)();
        EXPECT_EQ(view.boxes.size(), 1u);
        return view.boxes.empty() ? ShownBox{} : view.boxes.back();
    }
    // Copies the first size bytes of the buffer into a string so they can be compared with a
    // pattern or a filled string.
    std::string Image(size_t size) const {
        std::string bytes;
        for (size_t i = 0; i < size; ++i) bytes += static_cast<char>(state.DataBuffer[i]);
        return bytes;
    }
    // Writes from index 0 only, so bytes past bytes.size() keep their old values.
    void Fill(const std::string& bytes) {
        for (size_t i = 0; i < bytes.size(); ++i) state.DataBuffer[i] = static_cast<uint8_t>(bytes[i]);
    }
};

// Each part's .bin file is measured against its model's size, so every catalogue entry must build
// a model of exactly that size.
TEST(VirtualEepromChips, EveryDeviceHasAChipModelOfItsSize) {
    for (const eeprom::DeviceEntry& device : eeprom::Catalogue()) {
        const auto chip = sim::EepromChip::Make(device.chip);
        ASSERT_TRUE(chip) << device.chip;
        EXPECT_EQ(chip->Size(), device.size) << device.chip << ": its file must be the device's size";
    }
}

TEST(VirtualEepromChips, WithoutAFileThePartIsFreshAndNothingIsWritten) {
    // Each part gets a folder of its own, so neither part's result depends on the other.
    for (const Part& part : kParts) {
        TempFolder data;
        const fs::path folder = data.path() / "quillon-sim";
        SimQuillon sim(folder);
        sim.Choose(part);
        // Zeroing the buffer means the 0xFF bytes after the read can only come from the fresh
        // part.
        sim.state.DataBuffer.fill(0);
        EXPECT_EQ(sim.Run(&shell::QuillonMain::cmdBlankChkClick),
                  (ShownBox{"Blank Check O.K", "BLANK CHECK", Box::Information})) << part.chip;
        EXPECT_EQ(sim.Run(&shell::QuillonMain::cmdReadClick).text, "Data Reading Complete") << part.chip;
        EXPECT_EQ(sim.Image(part.size), std::string(part.size, '\xFF')) << part.chip;
        EXPECT_EQ(Names(folder), std::set<std::string>{}) << part.chip << ": its file is made only when it has something to keep";
    }
}

TEST(VirtualEepromChips, AWriteIsSavedAndComesBackAfterARestart) {
    // Both parts have 0x800 bytes, so a pattern sized for the 28C16 fits the 2817 too.
    const std::string pattern = Pattern(k28C16.size);
    for (const Part& part : kParts) {
        TempFolder data;
        const fs::path folder = data.path() / "quillon-sim";
        {
            SimQuillon sim(folder);
            sim.Choose(part);
            sim.Fill(pattern);
            EXPECT_EQ(sim.Run(&shell::QuillonMain::cmdWriteClick),
                      (ShownBox{"Programming/Verify OK", "WRITE", Box::Information})) << part.chip;
        }
        // A part keeps only its memory file, named after the chip.
        const std::string image = std::string(part.chip) + ".bin";
        EXPECT_EQ(Names(folder), std::set<std::string>{image}) << "no other file, and no temporary one left";
        EXPECT_EQ(TempFolder::Read(folder / image), pattern) << part.chip << ": exactly the part's bytes";

        SimQuillon again(folder);
        again.Choose(part);
        // The new program starts with a zeroed buffer, so the pattern it reads can only come from
        // the file.
        again.state.DataBuffer.fill(0);
        EXPECT_EQ(again.Run(&shell::QuillonMain::cmdReadClick).text, "Data Reading Complete") << part.chip;
        EXPECT_EQ(again.Image(part.size), pattern) << part.chip;
        EXPECT_EQ(again.Run(&shell::QuillonMain::cmdVerifyClick).text, "Verify OK") << part.chip;
        // The other part is found by comparing addresses within kParts, which has exactly two
        // entries.
        const Part& other = &part == &kParts[0] ? kParts[1] : kParts[0];
        again.Choose(other);  // each device type has a part of its own
        EXPECT_EQ(again.Run(&shell::QuillonMain::cmdBlankChkClick).text, "Blank Check O.K") << other.chip;

        // An erase is saved as all 0xFF bytes and read back as blank by a third program.
        again.Choose(part);  // an erase is kept as well
        EXPECT_EQ(again.Run(&shell::QuillonMain::cmdEraseClick).text, "Erasing OK") << part.chip;
        EXPECT_EQ(TempFolder::Read(folder / image), std::string(part.size, '\xFF')) << part.chip;
        SimQuillon third(folder);
        third.Choose(part);
        EXPECT_EQ(third.Run(&shell::QuillonMain::cmdBlankChkClick).text, "Blank Check O.K") << part.chip;
    }
}

TEST(VirtualEepromChips, AFileThatCannotBeTakenIsReportedByEveryCommandAndLeftAsItIs) {
    const std::string notTaken = ".\nThe file was left as it is; the command did not run.";
    struct Case {
        // A reference to one of the constexpr parts, which outlive the cases array.
        const Part& part;
        std::string contents;
        bool directory;
        std::string text;  // after the file's path
    } cases[] = {
        {k28C16, std::string(100, 'Z'), false, " holds 100 bytes, but the virtual 28C16 has 2048" + notTaken},
        {k28C16, std::string(2049, 'Z'), false, " holds 2049 bytes, but the virtual 28C16 has 2048" + notTaken},
        {k2817, std::string(0x2000, 'Z'), false, " holds 8192 bytes, but the virtual 2817 has 2048" + notTaken},
        {k2817, "", false, " holds 0 bytes, but the virtual 2817 has 2048" + notTaken},
        {k2817, "", true, " cannot be read: not a regular file" + notTaken},
    };
    // The erase also refuses a bad file here, since it would otherwise overwrite it.
    struct Command {
        Click click;
        const char* title;
        Box kind;
    } commands[] = {
        {&shell::QuillonMain::cmdReadClick, "READ", Box::Warning},
        {&shell::QuillonMain::cmdWriteClick, "WRITE", Box::Error},
        {&shell::QuillonMain::cmdVerifyClick, "VERIFY", Box::Warning},
        {&shell::QuillonMain::cmdBlankChkClick, "BLANK CHECK", Box::Warning},
        {&shell::QuillonMain::cmdEraseClick, "ERASE", Box::Warning},
    };
    for (const Case& c : cases) {
        TempFolder data;
        // The bad file is the only file in the folder; these parts keep no other file here.
        const std::string image = std::string(c.part.chip) + ".bin";
        if (c.directory)
            fs::create_directory(data / image);
        else
            data.Write(image, c.contents);
        SimQuillon sim(data.path());
        sim.Choose(c.part);
        // Filling every byte with 0x11 means any change a command made to the buffer would show in
        // the comparison below.
        sim.Fill(std::string(c.part.size, '\x11'));
        const shell::Buffer buffer = sim.state.DataBuffer;
        SupplyWatch supply;
        sim.program.board.bench.Watch(&supply);
        // Every command shows the same text: the file's path followed by the case's reason.
        for (const Command& command : commands)
            EXPECT_EQ(sim.Run(command.click), (ShownBox{data / image + c.text, command.title, command.kind}))
                << c.part.chip << " " << c.contents.size();
        sim.program.board.bench.Watch(nullptr);
        EXPECT_TRUE(supply.powerUps.empty()) << "the board was only rested, the socket never powered";
        EXPECT_EQ(sim.state.DataBuffer, buffer);
        // No temporary or extra file was made.
        EXPECT_EQ(Names(data.path()), std::set<std::string>{image});
        // A directory cannot be read as a file, so its contents are not compared.
        if (!c.directory) {
            EXPECT_EQ(TempFolder::Read(data / image), c.contents);
        }
    }
}

TEST(VirtualEepromChips, ACommandThatChangesNothingWritesNothing) {
    TempFolder data;
    SimQuillon sim(data.path());
    sim.Choose(k2817);
    sim.Fill(Pattern(k2817.size));
    ASSERT_EQ(sim.Run(&shell::QuillonMain::cmdWriteClick).text, "Programming/Verify OK");
    // A replaced file would have a new time.
    const fs::path image = data.path() / "2817.bin";
    // The file's time is set 24 hours back, so any command that rewrote the file would give it a
    // newer time.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
    fs::last_write_time(image, old);
    // No erase is in this list, because an erase changes the part's contents; the write last puts
    // the same bytes again.
    for (Click command : {&shell::QuillonMain::cmdReadClick, &shell::QuillonMain::cmdVerifyClick,
                          &shell::QuillonMain::cmdBlankChkClick,
                          &shell::QuillonMain::cmdWriteClick})  // the same bytes again
        sim.Run(command);
    EXPECT_EQ(fs::last_write_time(image), old);
    EXPECT_EQ(Names(data.path()), std::set<std::string>{"2817.bin"});
}

TEST(VirtualEepromChips, APartThatCannotBeSavedSaysSoAndKeepsNothing) {
    TempFolder data;
    // A plain file sits where the folder must go, so making the folder fails with "Not a
    // directory".
    data.Write("quillon-sim", "a file where the folder should be");
    const fs::path folder = data.path() / "quillon-sim";
    SimQuillon sim(folder);
    sim.Choose(k28C16);
    sim.Fill(Pattern(k28C16.size));
    EXPECT_EQ(sim.Run(&shell::QuillonMain::cmdWriteClick),
              (ShownBox{"The virtual 28C16 could not be saved: the folder " + folder.string() +
                            " cannot be made (Not a directory).\n"
                            "Its change is lost: the next command finds the chip as its files hold it.",
                        "WRITE", Box::Error}));
    // The lost write leaves the part as its files hold it, and since there are none, it is blank.
    EXPECT_EQ(sim.Run(&shell::QuillonMain::cmdBlankChkClick).text, "Blank Check O.K") << "as the (missing) file holds it";
    EXPECT_EQ(TempFolder::Read(folder.string()), "a file where the folder should be");
}

// A device layer that records what reaches it.
struct Recorder : shell::DeviceLayer {
    std::vector<std::string> calls;
    std::string Record(const char* call) {
        calls.push_back(call);
        return "OK";
    }
    std::string BlankCheckDevice(device::ProgressSink&) override { return Record("BlankCheckDevice"); }
    std::string ReadDevice(device::ProgressSink&) override { return Record("ReadDevice"); }
    std::string WriteDevice(device::ProgressSink&) override { return Record("WriteDevice"); }
    std::string VerifyDevice(device::ProgressSink&) override { return Record("VerifyDevice"); }
    std::string EraseDevice(device::ProgressSink&) override { return Record("EraseDevice"); }
    std::string ReadSignature(device::ProgressSink&) override { return Record("ReadSignature"); }
    void StartUpBoard() override { Record("StartUpBoard"); }
    void BoardIdle() override { Record("BoardIdle"); }
    void RestAtStart() override { Record("RestAtStart"); }
};

// Progress and activity reports are dropped, because only the device layer calls are checked.
struct NoProgress : device::ProgressSink {
    void ShowProgress(uint16_t) override {}
    void ShowActivity(std::string_view) override {}
};

// Each kind's socket passes every call on, once, and none in its place: a
// call it kept would leave the board as the program did not mean.
template <class Kind>
void EveryCallReachesTheDeviceLayer(uint16_t deviceType) {
    // The chips object is given a device type through state before any call is made.
    TempFolder data;
    shell::AppState state;
    state.DeviceType = deviceType;
    sim::Bench bench;
    Recorder device;
    programs::VirtualChips<Kind> chips(state, bench, device, data.path());
    NoProgress progress;
    using Call = void (*)(shell::DeviceLayer&, device::ProgressSink&);
    const std::pair<const char*, Call> calls[] = {
        {"BlankCheckDevice", [](shell::DeviceLayer& d, device::ProgressSink& p) { d.BlankCheckDevice(p); }},
        {"ReadDevice", [](shell::DeviceLayer& d, device::ProgressSink& p) { d.ReadDevice(p); }},
        {"WriteDevice", [](shell::DeviceLayer& d, device::ProgressSink& p) { d.WriteDevice(p); }},
        {"VerifyDevice", [](shell::DeviceLayer& d, device::ProgressSink& p) { d.VerifyDevice(p); }},
        {"EraseDevice", [](shell::DeviceLayer& d, device::ProgressSink& p) { d.EraseDevice(p); }},
        {"ReadSignature", [](shell::DeviceLayer& d, device::ProgressSink& p) { d.ReadSignature(p); }},
        {"StartUpBoard", [](shell::DeviceLayer& d, device::ProgressSink&) { d.StartUpBoard(); }},
        {"BoardIdle", [](shell::DeviceLayer& d, device::ProgressSink&) { d.BoardIdle(); }},
        {"RestAtStart", [](shell::DeviceLayer& d, device::ProgressSink&) { d.RestAtStart(); }},
    };
    // The record is cleared before each call, and afterwards it must hold exactly that call's
    // name: not missing, not repeated, and not swapped for another.
    for (const auto& [name, call] : calls) {
        device.calls.clear();
        call(chips, progress);
        // The kind's rest extension is printed on failure to show which kind broke the rule.
        EXPECT_EQ(device.calls, std::vector<std::string>{name}) << Kind::kRest.extension;
    }
}

TEST(VirtualChipKinds, EveryCallReachesTheDeviceLayer) {
    EveryCallReachesTheDeviceLayer<programs::EepromChipKind>(k28C16.type);
    // 5 is the cboType index the first test file uses for the AT89C2051.
    EveryCallReachesTheDeviceLayer<programs::FlashChipKind>(5);  // 89C2051
}

// A 28C256 whose state file says its protection is on, through the window: a
// plain write names the protection and changes nothing; Remove Protection (after
// its question) lifts it, and the file says so; Keep Protected writes it and
// puts it back on. A part without protection cannot have it on in its file.
TEST(VirtualEepromChips, ProtectionIsKeptInTheStateFile) {
    // Type index 3 with 0x8000 bytes, the one protected part this test uses.
    constexpr Part k28C256{3, "28C256", 0x8000};
    TempFolder data;
    const fs::path folder = data.path() / "quillon-sim";
    // The folder and a state file with protection on exist before the program starts, so the part
    // begins protected.
    fs::create_directories(folder);
    data.Write("quillon-sim/28C256.state", "protection on\n");
    SimQuillon sim(folder);
    sim.Choose(k28C256);
    // Only 0x100 bytes are filled, and a BufferEnd of 0xFF marks the same range, so each write
    // covers those bytes only.
    sim.Fill(Pattern(0x100));
    sim.state.BufferEnd = 0xFF;
    EXPECT_EQ(sim.Run(&shell::QuillonMain::cmdWriteClick).text,
              "The 28C256 took no byte at 0000: it is write-protected (software data protection). Remove Protection, "
              "or `--unprotect`, lifts it.");
    // The refused write made no memory file.
    EXPECT_EQ(Names(folder), std::set<std::string>{"28C256.state"}) << "nothing was written";

    // With no answer queued, the question is the only box shown; the trailing message says No is
    // the default, so nothing runs.
    EXPECT_TRUE(sim.Run(&shell::QuillonMain::mnuRemoveProtectionClick).text.starts_with("Switch off"))
        << "No, the default: nothing runs";
    EXPECT_EQ(TempFolder::Read(data / "quillon-sim/28C256.state"), "protection on\n");
    // A Yes is queued and the handler is called directly, because the question and the result make
    // two boxes, and Run demands exactly one.
    sim.view.answers.push_back(Answer::Yes);
    sim.view.boxes.clear();
    sim.program.logic.mnuRemoveProtectionClick();
    ASSERT_EQ(sim.view.boxes.size(), 2u);
    EXPECT_EQ(sim.view.boxes.back(), (ShownBox{"Protection Off", "PROTECTION", Box::Information}));
    EXPECT_EQ(TempFolder::Read(data / "quillon-sim/28C256.state"), "protection off\n");
    EXPECT_EQ(sim.Run(&shell::QuillonMain::cmdWriteClick).text, "Programming/Verify OK");

    // Keep Protected is switched on, so the next write puts the protection back, as the state file
    // then shows.
    sim.program.logic.mnuKeepProtectedClick(true);
    // Taking a substring from index 1 of a 0x101-byte pattern keeps the length at 0x100, shifted
    // by one byte from the bytes written before.
    sim.Fill(Pattern(0x101).substr(1));
    EXPECT_EQ(sim.Run(&shell::QuillonMain::cmdWriteClick).text, "Programming/Verify OK");
    EXPECT_EQ(TempFolder::Read(data / "quillon-sim/28C256.state"), "protection on\n");

    // The 28C16 has no software data protection, so the menu refuses to set it.
    sim.Choose(k28C16);
    EXPECT_EQ(sim.Run(&shell::QuillonMain::mnuSetProtectionClick),
              (ShownBox{"The 28C16 has no software data protection.", "PROTECTION", Box::Warning}));
    // This state file claims protection for the 28C16, a state it cannot have, so the blank check
    // must report the file rather than pass.
    data.Write("quillon-sim/28C16.state", "protection on\n");
    EXPECT_NE(sim.Run(&shell::QuillonMain::cmdBlankChkClick).text, "Blank Check O.K")
        << "a state a 28C16 cannot have is reported, not taken";
}

}  // namespace
}  // namespace test
