// SPDX-License-Identifier: GPL-3.0-or-later
// corvina-sim's chips that keep their memory, lock bits and fuse in files:
// what a command finds, what it saves, and the files it will not overwrite.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <set>

#include "ChipImages.h"
#include "Programs.h"
#include "SocketProbe.h"
#include "flash/FlashCatalogue.h"
#include "programs/ChipFiles.h"
#include "device/CommandLock.h"
#include "programs/FlashChipKind.h"
#include "programs/VirtualChips.h"
#include "shell/CorvinaDevice.h"

namespace test {
namespace {

namespace fs = std::filesystem;
using Click = void (shell::CorvinaMain::*)();

// The values are the combo box item indices that Choose writes into cboType before cboTypeChange
// runs, one for each device type these tests use.
enum Type : int { AT89C1051 = 3, AT89C2051 = 5 };
// 2048 bytes, the memory of the 89C2051; the error texts below quote this size as "has 2048".
constexpr size_t k2051Size = 0x800;

// corvina-sim's window logic on a fake view, its chips kept in `folder`. A
// second one over the same folder is the program started again.
struct SimCorvina {
    // Members are built in the order they are declared, so program and flash exist by the time
    // chips takes references to their state, bench and board. FormCreate runs last, once the whole
    // window and its chips are set up.
    explicit SimCorvina(fs::path folder)
        : chips(program.state, program.board.bench, flash, std::move(folder)) {
        program.logic.FormCreate();
    }
    Corvina program{false, &chips};  // only the address of the chips is taken here
    shell::CorvinaDevice flash{program.state, program.board.board};
    // The window logic reaches its chips through this object. Going by the tests below, it loads
    // the chosen chip from its files, seats it in the bench while a command runs and saves only
    // what changed.
    programs::VirtualChips<programs::FlashChipKind> chips;
    shell::CorvinaState& state = program.state;
    FakeMainView& view = program.view;

    // Sets the combo box and then calls its change handler, as a user's choice would; later
    // commands act on the device chosen here.
    void Choose(int type) {
        view.items[Ctl::cboType] = type;
        program.logic.cboTypeChange();
    }
    // The boxes are cleared first so only this command's boxes count, and every command must show
    // exactly one. If none was shown, an empty ShownBox comes back, so the caller's comparison
    // fails instead of reading an empty vector.
    ShownBox Run(Click command) {
        view.boxes.clear();
        (program.logic.*command)();
        EXPECT_EQ(view.boxes.size(), 1u);
        return view.boxes.empty() ? ShownBox{} : view.boxes.back();
    }
    // Copies the first size bytes of DataBuffer so they can be compared as a string; for example,
    // Image(0x800) after a fresh chip is read gives 2048 '\xFF' bytes.
    std::string Image(size_t size) const {
        std::string bytes;
        for (size_t i = 0; i < size; ++i) bytes += static_cast<char>(state.DataBuffer[i]);
        return bytes;
    }
};

// Writes from index 0 for bytes.size() bytes only; the rest of the buffer keeps what it held.
void Fill(shell::CorvinaState& state, const std::string& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) state.DataBuffer[i] = static_cast<uint8_t>(bytes[i]);
}

// A chip's .bin file is measured against its model's size, so each catalogue entry must build a
// model of exactly the size the catalogue gives.
TEST(VirtualChips, EveryDeviceHasAChipModelOfItsSize) {
    for (const flash::DeviceEntry& device : flash::Catalogue()) {
        const auto chip = sim::FlashChip::Make(device.chip);
        ASSERT_TRUE(chip) << device.chip;
        EXPECT_EQ(chip->Size(), device.size) << device.chip << ": its file must be the device's size";
    }
}

// A chip sits in the bench's socket only while a command runs on it: the
// board tests, which ask for an empty socket, find it empty.
TEST(VirtualChips, TheChipLeavesTheSocketAfterEachCommand) {
    TempFolder data;
    SimCorvina sim(data.path() / "corvina-sim");
    sim.Choose(AT89C2051);
    // The bench is asked only the first time the window writes text during the command, which is
    // while the chip is seated; later texts do not overwrite what was seen.
    const sim::SocketChip* seated = nullptr;
    sim.view.onText = [&](Ctl, const std::string&) {
        if (!seated) seated = sim.program.board.bench.Inserted();
    };
    EXPECT_EQ(sim.Run(&shell::CorvinaMain::cmdReadClick), (ShownBox{"Data Reading Complete", "READ", Box::Information}));
    // The pointers are compared, so the seated chip must be the chips object's own 89C2051, not a
    // copy.
    EXPECT_EQ(seated, sim.chips.Chip("89C2051")) << "in the socket while the command ran";
    EXPECT_EQ(sim.program.board.bench.Inserted(), nullptr) << "out of it afterwards";
}

TEST(VirtualChips, WithoutFilesTheChipIsFreshAndNothingIsWritten) {
    TempFolder data;
    const fs::path folder = data.path() / "corvina-sim";
    SimCorvina sim(folder);
    sim.Choose(AT89C2051);
    // Zeroes the buffer so that the 0xFF bytes after the read can only come from the fresh chip.
    sim.state.DataBuffer.fill(0);
    EXPECT_EQ(sim.Run(&shell::CorvinaMain::cmdReadClick), (ShownBox{"Data Reading Complete", "READ", Box::Information}));
    EXPECT_EQ(sim.Image(k2051Size), std::string(k2051Size, '\xFF'));
    EXPECT_EQ(sim.Run(&shell::CorvinaMain::cmdBlankChkClick).text, "Blank Check O.K");
    // Neither the read nor the blank check changes the chip, so the folder is not even created.
    EXPECT_EQ(Names(folder), std::set<std::string>{}) << "a chip's files are made only when it has something to keep";
}

TEST(VirtualChips, AWriteIsSavedAndComesBackAfterARestart) {
    TempFolder data;
    const fs::path folder = data.path() / "corvina-sim";
    const std::string pattern = Pattern(k2051Size);
    {
        SimCorvina sim(folder);
        sim.Choose(AT89C2051);
        Fill(sim.state, pattern);
        // Checking the box and calling its click handler is how the window chooses lock bit 1; the
        // write then programs the lock bits as well, so a state file appears next to the memory
        // file.
        sim.view.checked[Ctl::chkLB1] = true;
        sim.program.logic.chkLB1Click();
        EXPECT_EQ(sim.Run(&shell::CorvinaMain::cmdWriteClick),
                  (ShownBox{"Programming/Verify OK\nLock Bits Programmed", "WRITE", Box::Information}));
    }
    // The block has ended and the first program is gone, so these files are what it left on disk.
    EXPECT_EQ(Names(folder), (std::set<std::string>{"89C2051.bin", "89C2051.state"})) << "no temporary file is left";
    EXPECT_EQ(TempFolder::Read(folder / "89C2051.bin"), pattern);
    // One "key value" line per setting, each ending in a plain LF.
    EXPECT_EQ(TempFolder::Read(folder / "89C2051.state"), "lock-bits 1\nserial-fuse enabled\n");

    // A second program over the same folder knows nothing of the first, so everything it reads
    // must come from the files.
    SimCorvina again(folder);
    again.Choose(AT89C2051);
    // Only the chip's 2048 bytes are zeroed, and those are the bytes the read must bring back.
    std::fill_n(again.state.DataBuffer.begin(), k2051Size, 0);  // what the read must replace
    EXPECT_EQ(again.Run(&shell::CorvinaMain::cmdReadClick).text, "Data Reading Complete");
    EXPECT_EQ(again.Image(k2051Size), pattern);
    EXPECT_EQ(again.Run(&shell::CorvinaMain::cmdVerifyClick).text, "Verify OK");
    // The 89C1051 has no files of its own in the folder, so it is still blank although the 89C2051
    // was written.
    again.Choose(AT89C1051);  // each device type has a chip of its own
    EXPECT_EQ(again.Run(&shell::CorvinaMain::cmdBlankChkClick).text, "Blank Check O.K");
}

// Another program (corvina-cli --bench, a second corvina-sim) on the same chips:
// the command waits, then says so, and the chip's files stay as they were.
TEST(VirtualChips, ACommandOnChipsInUseElsewhereWaitsAndTouchesNothing) {
    TempFolder data, runtime;
    // The variable points at a temporary folder for this test and is unset at its end.
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    const fs::path folder = data.path() / "corvina-sim";
    SimCorvina sim(folder);
    sim.Choose(AT89C2051);
    Fill(sim.state, Pattern(k2051Size));
    // This second lock stands for the other program holding the chips.
    device::CommandLock other;
    // Take returns an empty string when the lock is taken.
    ASSERT_EQ(other.Take(programs::ChipsLockPath(folder)), "");
    const ShownBox box = sim.Run(&shell::CorvinaMain::cmdWriteClick);
    EXPECT_EQ(box.title, "WRITE");
    // Only the word "busy" is checked; the rest of the message may vary.
    EXPECT_NE(box.text.find("busy"), std::string::npos) << box.text;
    // The refused write left the folder without any file at all.
    EXPECT_EQ(Names(folder), std::set<std::string>{}) << "nothing was written";
    other.Release();
    // Once the lock is released the same write succeeds, so the refusal came from the lock alone.
    EXPECT_EQ(sim.Run(&shell::CorvinaMain::cmdWriteClick).text, "Programming/Verify OK");
    unsetenv("XDG_RUNTIME_DIR");
}

TEST(VirtualChips, TheStateFileSeatsTheLockBits) {
    const std::string pattern = Pattern(k2051Size);
    struct Case {
        const char* state;  // nullptr: no state file
        // Going by the cases, a lock-bits value of 2 or 3 hides the memory and a value of 1 does
        // not.
        bool locked;        // Lock Bit-2 hides the memory from reads
    } cases[] = {
        {nullptr, false},
        {"lock-bits 1\nserial-fuse enabled\n", false},
        {"lock-bits 3\nserial-fuse enabled\n", true},
        {"\r\nserial-fuse disabled\r\nlock-bits 2\r\n", true},  // any order, blank lines, CRLF
    };
    for (const Case& c : cases) {
        TempFolder data;
        data.Write("89C2051.bin", pattern);
        if (c.state) data.Write("89C2051.state", c.state);
        // The chips are kept directly in data.path(), so the files written just above are the
        // chip's own.
        SimCorvina sim(data.path());
        sim.Choose(AT89C2051);
        EXPECT_EQ(sim.Run(&shell::CorvinaMain::cmdReadClick).text,
                  c.locked ? "Every byte of the 89C2051 reads 00: the chip is most likely locked (Lock Bit-2), and its "
                             "contents cannot be read back. An erase clears the lock and the contents."
                           : "Data Reading Complete")
            << c.state;
        // A locked chip reads all zeros into the buffer, replacing whatever the buffer held
        // before.
        EXPECT_EQ(sim.Image(k2051Size), c.locked ? std::string(k2051Size, '\0') : pattern) << c.state;
    }
}

TEST(VirtualChips, AFileThatCannotBeTakenIsReportedByEveryCommandAndLeftAsItIs) {
    // The tail every rejection ends with; each case adds its own reason in front of it.
    const std::string notTaken = ".\nThe file was left as it is; the command did not run.";
    const std::string notState = " does not hold the lock bits and fuse of the virtual 89C2051" + notTaken;
    struct Case {
        const char* file;
        std::string contents;  // empty for the directory case
        bool directory;
        std::string text;      // after the file's path
    } cases[] = {
        {"89C2051.bin", std::string(100, 'Z'), false, " holds 100 bytes, but the virtual 89C2051 has 2048" + notTaken},
        {"89C2051.bin", std::string(2049, 'Z'), false, " holds 2049 bytes, but the virtual 89C2051 has 2048" + notTaken},
        {"89C2051.bin", "", false, " holds 0 bytes, but the virtual 89C2051 has 2048" + notTaken},
        {"89C2051.bin", "", true, " cannot be read: not a regular file" + notTaken},
        {"89C2051.state", "lock-bits 8\nserial-fuse enabled\n", false, notState},
        {"89C2051.state", "lock-bits 4\nserial-fuse enabled\n", false, notState},  // the 20-pin chips have no LB3
        {"89C2051.state", "lock-bits 1\n", false, notState},
        {"89C2051.state", "lock-bits 1\nlock-bits 3\nserial-fuse enabled\n", false, notState},
        {"89C2051.state", "lock-bits 1\nserial-fuse on\n", false, notState},
        {"89C2051.state", "lock-bits 1 2\nserial-fuse enabled\n", false, notState},
        {"89C2051.state", "lock-bits 1\nserial-fuse enabled\n" + std::string(5000, '\n'), false, notState},
    };
    // Each command reports the bad file in its own box kind: the write as an error, the signature
    // as information, the others as warnings.
    struct Command {
        Click click;
        const char* title;
        Box kind;
    } commands[] = {
        {&shell::CorvinaMain::cmdReadClick, "READ", Box::Warning},
        {&shell::CorvinaMain::cmdWriteClick, "WRITE", Box::Error},
        {&shell::CorvinaMain::cmdVerifyClick, "VERIFY", Box::Warning},
        {&shell::CorvinaMain::cmdBlankChkClick, "BLANK CHECK", Box::Warning},
        {&shell::CorvinaMain::cmdSignatureClick, "SIGNATURE", Box::Information},
    };
    const std::string pattern = Pattern(k2051Size);
    for (const Case& c : cases) {
        TempFolder data;
        // The other file is good: it must be left alone too.
        const bool bad = std::string(c.file) == "89C2051.bin";
        const std::string other = bad ? "89C2051.state" : "89C2051.bin";
        // "lock-bits 0" with the fuse enabled is a state the 89C2051 can have.
        const std::string otherContents = bad ? "lock-bits 0\nserial-fuse enabled\n" : pattern;
        data.Write(other, otherContents);
        if (c.directory)
            fs::create_directory(data / c.file);
        else
            data.Write(c.file, c.contents);
        SimCorvina sim(data.path());
        sim.Choose(AT89C2051);
        // With every byte set to 0x11, any byte a command wrote into the buffer would show in the
        // comparison below.
        Fill(sim.state, std::string(k2051Size, '\x11'));
        const shell::Buffer buffer = sim.state.DataBuffer;
        SupplyWatch supply;
        // The watch records each power-up of the socket for as long as it is attached to the
        // bench.
        sim.program.board.bench.Watch(&supply);
        // Every command must show the same text, built as the bad file's path followed by the
        // case's reason.
        for (const Command& command : commands)
            EXPECT_EQ(sim.Run(command.click), (ShownBox{data / c.file + c.text, command.title, command.kind}))
                << c.file << " " << c.contents.size();
        sim.program.board.bench.Watch(nullptr);
        EXPECT_TRUE(supply.powerUps.empty()) << "the board was only rested, the socket never powered";
        // No command changed the buffer.
        EXPECT_EQ(sim.state.DataBuffer, buffer);
        // No temporary or extra file was made next to the two files.
        EXPECT_EQ(Names(data.path()), (std::set<std::string>{"89C2051.bin", "89C2051.state"}));
        // A directory cannot be read as a file, so only its name is checked, by the Names check
        // above.
        if (!c.directory) {
            EXPECT_EQ(TempFolder::Read(data / c.file), c.contents);
        }
        EXPECT_EQ(TempFolder::Read(data / other), otherContents);
    }
}

TEST(VirtualChips, ACommandThatChangesNothingWritesNothing) {
    TempFolder data;
    const std::string pattern = Pattern(k2051Size);
    SimCorvina sim(data.path());
    sim.Choose(AT89C2051);
    Fill(sim.state, pattern);
    ASSERT_EQ(sim.Run(&shell::CorvinaMain::cmdWriteClick).text, "Programming/Verify OK");
    // Only the memory file is written, because the lock bits and the fuse still have the values a
    // fresh chip has.
    ASSERT_EQ(Names(data.path()), std::set<std::string>{"89C2051.bin"}) << "the lock bits and fuse did not change";
    // A replaced file would have a new time.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
    fs::last_write_time(data.path() / "89C2051.bin", old);
    // The write comes last and puts the same bytes again, which also must not save anything.
    for (Click command : std::initializer_list<Click>{&shell::CorvinaMain::cmdReadClick, &shell::CorvinaMain::cmdVerifyClick,
                          &shell::CorvinaMain::cmdBlankChkClick, &shell::CorvinaMain::cmdSignatureClick,
                          &shell::CorvinaMain::cmdWriteClick})  // the same bytes again
        sim.Run(command);
    EXPECT_EQ(fs::last_write_time(data.path() / "89C2051.bin"), old);
    EXPECT_EQ(Names(data.path()), std::set<std::string>{"89C2051.bin"});
}

TEST(VirtualChips, AChipThatCannotBeSavedSaysSoAndKeepsNothing) {
    TempFolder data;
    // A plain file sits where the folder must go, so making the folder fails with "Not a
    // directory".
    data.Write("corvina-sim", "a file where the folder should be");
    const fs::path folder = data.path() / "corvina-sim";
    SimCorvina sim(folder);
    sim.Choose(AT89C2051);
    Fill(sim.state, Pattern(k2051Size));
    EXPECT_EQ(sim.Run(&shell::CorvinaMain::cmdWriteClick),
              (ShownBox{"The virtual 89C2051 could not be saved: the folder " + folder.string() +
                            " cannot be made (Not a directory).\n"
                            "Its change is lost: the next command finds the chip as its files hold it.",
                        "WRITE", Box::Error}));
    // The lost write leaves the chip as its files hold it, and since there are none, it is blank.
    EXPECT_EQ(sim.Run(&shell::CorvinaMain::cmdBlankChkClick).text, "Blank Check O.K") << "as the (missing) files hold it";
    // The file in the folder's place is left as it was.
    EXPECT_EQ(TempFolder::Read(folder.string()), "a file where the folder should be");
}

// The environment of one case, put back afterwards.
struct Environment {
    // The first value seen for each name; nullopt means the variable was unset.
    std::map<std::string, std::optional<std::string>> saved;
    void Set(const std::string& name, const char* value) {
        // Only the first Set of a name records it, so setting the same name twice in one case
        // still restores the value it had before the case.
        if (!saved.contains(name)) {
            const char* old = std::getenv(name.c_str());
            saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            setenv(name.c_str(), value, 1);
        else
            unsetenv(name.c_str());
    }
    // These calls to Set record nothing, since every name is already in saved; each one just puts
    // its variable back or unsets it.
    ~Environment() {
        for (const auto& [name, value] : saved) Set(name, value ? value->c_str() : nullptr);
    }
};

TEST(VirtualChips, TheFolderIsTheUsersDataFolder) {
    struct Case {
        const char* data;
        const char* home;
        const char* folder;
    } cases[] = {
        {"/d", "/h", "/d/corvina-sim"},
        {"", "/h", "/h/.local/share/corvina-sim"},
        {nullptr, "/h", "/h/.local/share/corvina-sim"},
        {"relative", "/h", "/h/.local/share/corvina-sim"},  // only an absolute path names a folder
        {nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        Environment environment;
        environment.Set("XDG_DATA_HOME", c.data);
        environment.Set("HOME", c.home);
        EXPECT_EQ(programs::ChipFolder("corvina-sim"), fs::path(c.folder)) << (c.data ? c.data : "unset");
    }
}

TEST(VirtualChips, WithoutAFolderNoCommandRuns) {
    // Nothing is left in the folder the program runs in, the lines file neither.
    TempFolder here;
    // The test runs inside a temporary folder so it can check that nothing was made in the current
    // directory.
    const fs::path before = fs::current_path();
    fs::current_path(here.path());
    // The destructor goes back to the old directory however the test ends.
    struct Back {
        fs::path to;
        ~Back() { fs::current_path(to); }
    } back{before};
    // An empty path is the folder ChipFolder gives when neither variable names one.
    SimCorvina sim(fs::path{});
    sim.Choose(AT89C2051);
    SupplyWatch supply;
    sim.program.board.bench.Watch(&supply);
    EXPECT_EQ(sim.Run(&shell::CorvinaMain::cmdWriteClick).text,
              "The virtual 89C2051 has no folder to be kept in: neither XDG_DATA_HOME nor HOME names one.\n"
              "The command did not run.");
    sim.program.board.bench.Watch(nullptr);
    // The command was refused before the socket was ever powered.
    EXPECT_TRUE(supply.powerUps.empty());
    EXPECT_TRUE(fs::is_empty(here.path())) << "nothing was made here";
}

}  // namespace
}  // namespace test
