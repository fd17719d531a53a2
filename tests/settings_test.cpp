// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file: its bytes, damaged records, where it lives, and what a
// start brings back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "Programs.h"
#include "shell/Settings.h"

namespace test {
namespace {

using shell::DecodeSettings;
using shell::EncodeSettings;
using shell::SettingsRecord;

// Builds the input from the string's whole size, so records written with an explicit length keep
// their embedded zero bytes.
std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(SettingsRecordBytes, FolderThenNameEachWithItsZeroByte) {
    // Layout traced here: the three settings take bytes 0 to 2. The seven-byte folder fills bytes
    // 3 to 9, and its zero byte is byte 10. The eight-byte name fills bytes 11 to 18, and its zero
    // byte is byte 19. The record is 255 bytes whatever the strings' length.
    const auto bytes = EncodeSettings({7, 0x0B, 2, "/a/b/c/", "blink.hx"});
    EXPECT_EQ(bytes.size(), 255u);
    EXPECT_EQ(bytes[0], 7);
    EXPECT_EQ(bytes[1], 0x0B);
    EXPECT_EQ(bytes[2], 2);
    EXPECT_EQ(std::string(bytes.begin() + 3, bytes.begin() + 10), "/a/b/c/");
    EXPECT_EQ(bytes[10], 0);
    EXPECT_EQ(std::string(bytes.begin() + 11, bytes.begin() + 19), "blink.hx");
    EXPECT_EQ(bytes[19], 0);
}

TEST(SettingsRecordBytes, NoCurrentFileGivesTwoZeroBytesAfterTheFolder) {
    // With an empty name, the folder's zero at byte 6 is followed at once by the name's own zero
    // at byte 7, and decoding gives back an empty fileName.
    const auto bytes = EncodeSettings({0, 0, 1, "/w/", ""});
    EXPECT_EQ(std::string(bytes.begin() + 3, bytes.begin() + 6), "/w/");
    EXPECT_EQ(bytes[6], 0);
    EXPECT_EQ(bytes[7], 0);
    const auto back = DecodeSettings(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->folder, "/w/");
    EXPECT_EQ(back->fileName, "");
}

// Bytes 3 to 254 leave 252 for folder, zero, name and zero. 200+1+50+1 = 252 keeps both.
// 200+1+51+1 = 253 drops only the name. 250+1+0+1 = 252 keeps the folder. 251+1+1 = 253 drops the
// folder, and the name goes with it.
TEST(SettingsRecordBytes, PathsTooLongAreLeftOutNeverCut) {
    struct Case {
        size_t folder, name;
        bool keepsFolder, keepsName;
    };
    for (const Case& c : {Case{200, 50, true, true}, Case{200, 51, true, false}, Case{250, 0, true, false},
                          Case{251, 3, false, false}}) {
        // A folder exactly c.folder bytes long: a slash, c.folder - 2 letters, and a closing
        // slash.
        const std::string folder = "/" + std::string(c.folder - 2, 'f') + "/";
        const std::string name(c.name, 'n');
        const auto back = DecodeSettings(EncodeSettings({1, 2, 3, folder, name}));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->folder, c.keepsFolder ? folder : "") << c.folder << "+" << c.name;
        EXPECT_EQ(back->fileName, c.keepsName ? name : "") << c.folder << "+" << c.name;
    }
}

// Inputs shorter than the three setting bytes give no record. Longer ones give a record, but a
// string counts only when its zero byte lies inside the input, else it comes back empty.
TEST(SettingsRecordBytes, DamagedRecordsAreNeverReadPastTheirEnd) {
    EXPECT_FALSE(DecodeSettings(Bytes("")));
    EXPECT_FALSE(DecodeSettings(Bytes("\x01\x02")));
    struct Case {
        std::string bytes;
        const char* folder;
        const char* name;
    };
    // The explicit lengths keep the embedded zero bytes. The last case appends its letters
    // separately because "\x03a" in one literal would be read as a single hex escape.
    const Case cases[] = {
        {std::string("\x01\x02\x03", 3), "", ""},
        {std::string("\x01\x02\x03/a/", 6), "", ""},                 // folder without its zero byte
        {std::string("\x01\x02\x03/a/\0x.h", 10), "/a/", ""},        // name without its zero byte
        {std::string("\x01\x02\x03/a/\0x.hex\0", 13), "/a/", "x.hex"}, // short, but whole
        {std::string("\x01\x02\x03") + std::string(300, 'a'), "", ""},  // no zero byte in the record
    };
    for (const Case& c : cases) {
        const auto record = DecodeSettings(Bytes(c.bytes));
        // The input's size is streamed so a failure names which case it was.
        ASSERT_TRUE(record) << c.bytes.size();
        EXPECT_EQ(record->folder, c.folder) << c.bytes.size();
        EXPECT_EQ(record->fileName, c.name) << c.bytes.size();
    }
}

// The first folder lies below a plain file, so it can never be made. Nothing is there to load at
// first, Save falls through to the user folder, and Load then finds the file there.
TEST(SettingsLocation, ReadsTheFirstFolderThatHoldsOneAndSavesWhereItCan) {
    TempFolder root;
    const std::string blocked = root.Write("plain-file", "");  // a folder cannot be made below a file
    std::filesystem::create_directory(root.path() / "user");
    const shell::SettingsLocation location("X.set", {blocked + "/beside", root.path() / "user"});
    EXPECT_FALSE(location.Load());
    const std::vector<uint8_t> bytes(255, 7);
    EXPECT_TRUE(location.Save(bytes));
    EXPECT_EQ(TempFolder::Read(root / "user/X.set"), std::string(255, 7));
    EXPECT_EQ(location.Load(), bytes);

    // When no folder can be made, Save reports failure rather than writing anywhere else.
    const shell::SettingsLocation nowhere("X.set", {blocked + "/a", blocked + "/b"});
    EXPECT_FALSE(nowhere.Save(bytes));
}

TEST(SettingsLocation, ABuildTreeSavesBesideTheProgramAnInstalledOneInTheUsersFolderOnly) {
    TempFolder root;
    std::filesystem::create_directories(root.path() / "build/programs");
    std::filesystem::create_directories(root.path() / "usr/bin");
    // The user folder is never created by the test, so a save there must make it first.
    const std::filesystem::path user = root.path() / "config/corvina";
    using Folders = std::vector<std::filesystem::path>;
    struct Case {
        std::string exeFolder;  // below root; writable when it exists, as even root cannot write a missing one
        bool withUser;
        Folders reads, saves;   // below root
    };
    // Traced cases: an existing build/programs is read first and saved to first. A missing one is
    // read and saved after the user folder. A bin folder, existing or not, is read after the user
    // folder but never saved to. Without a user folder nothing is saved.
    const std::vector<Case> cases{
        {"build/programs", true, {"build/programs", "config/corvina"}, {"build/programs", "config/corvina"}},
        {"gone/programs", true, {"config/corvina", "gone/programs"}, {"config/corvina", "gone/programs"}},
        {"usr/bin", true, {"config/corvina", "usr/bin"}, {"config/corvina"}},  // writable, but installed
        {"gone/bin", true, {"config/corvina", "gone/bin"}, {"config/corvina"}},
        {"usr/bin", false, {"usr/bin"}, {}},  // no home: nowhere to save rather than into bin
    };
    // Turns the relative names into full paths below root, keeping their order, so they compare
    // with what the location reports.
    const auto below = [&](const Folders& folders) {
        Folders paths;
        for (const auto& folder : folders) paths.push_back(root.path() / folder);
        return paths;
    };
    for (const Case& c : cases) {
        const auto location = shell::SettingsLocation::ForExecutableIn("Corvina.set", root.path() / c.exeFolder,
                                                                       c.withUser ? user : std::filesystem::path());
        EXPECT_EQ(location.Folders(), below(c.reads)) << c.exeFolder << " " << c.withUser;
        EXPECT_EQ(location.SaveFolders(), below(c.saves)) << c.exeFolder << " " << c.withUser;
    }

    // An installed program reads an old file beside it, and saves the new one to the user's folder.
    root.Write("usr/bin/Corvina.set", std::string(255, 1));
    // No file exists yet in the user folder, so Load reaches the old one beside the program.
    const auto installed = shell::SettingsLocation::ForExecutableIn("Corvina.set", root.path() / "usr/bin", user);
    EXPECT_EQ(installed.Load(), std::vector<uint8_t>(255, 1));
    // The save lands in the user folder and leaves the old file beside the program untouched. The
    // next Load prefers it because the user folder comes first.
    EXPECT_TRUE(installed.Save(std::vector<uint8_t>(255, 2)));
    EXPECT_EQ(TempFolder::Read(user / "Corvina.set"), std::string(255, 2));
    EXPECT_EQ(TempFolder::Read(root / "usr/bin/Corvina.set"), std::string(255, 1));
    EXPECT_EQ(installed.Load(), std::vector<uint8_t>(255, 2));
    // Without a user folder an installed program has no save folder at all, so the save fails and
    // the old file keeps its bytes.
    EXPECT_FALSE(shell::SettingsLocation::ForExecutableIn("Corvina.set", root.path() / "usr/bin", {})
                     .Save(std::vector<uint8_t>(255, 3)));
    EXPECT_EQ(TempFolder::Read(root / "usr/bin/Corvina.set"), std::string(255, 1));
}

// The file in the first folder is the one Load takes: a save that cannot
// replace it must not go to the second folder, where it would never be read.
// What Load skips (a FIFO, a link to nothing) leaves the second folder free.
TEST(SettingsLocation, ASettingsFileThatCannotBeReplacedKeepsTheSettingsWhereTheyAreRead) {
    namespace fs = std::filesystem;
    const std::vector<uint8_t> old(255, 1), saved(255, 2);
    const std::string oldText(255, 1), savedText(255, 2);
    struct Case {
        const char* what;
        // make receives the path of the file in the first folder, a path outside both folders, and
        // the old bytes to put there.
        void (*make)(const std::string& first, const std::string& elsewhere, const std::string& oldText);
        bool saves;
        const char* holder;  // the file below the test's folder that holds the saved bytes; none when not saved
    } cases[] = {
        {"a write-protected file", [](const std::string& first, const std::string&, const std::string& text) {
             std::ofstream(first, std::ios::binary) << text;
             // A read-only file that Load would still read: the save must fail rather than move to
             // the second folder, so Load keeps returning the old bytes.
             chmod(first.c_str(), 0444);
         }, false, nullptr},
        {"a FIFO", [](const std::string& first, const std::string&, const std::string&) {
             // Load passes over a FIFO, so the save goes to the second folder, where the next Load
             // finds it.
             mkfifo(first.c_str(), 0644);
         }, true, "second/X.set"},
        {"a link to a shared file", [](const std::string& first, const std::string& elsewhere, const std::string& text) {
             std::ofstream(elsewhere, std::ios::binary) << text;
             // The save writes through the link into shared.set; the link itself stays a link.
             fs::create_symlink(elsewhere, first);
         }, true, "shared.set"},
        {"a link to nothing yet", [](const std::string& first, const std::string& elsewhere, const std::string&) {
             // A link to nothing yet: the save makes shared.set through it.
             fs::create_symlink(elsewhere, first);
         }, true, "shared.set"},
    };
    for (const Case& c : cases) {
        TempFolder root;
        fs::create_directories(root.path() / "first");
        fs::create_directories(root.path() / "second");
        const std::string first = root / "first/X.set";
        c.make(first, root / "shared.set", oldText);
        // The file's kind is taken before the save, so a save that swapped a link or FIFO for a
        // plain file would show.
        const fs::file_type kind = fs::symlink_status(first).type();
        const shell::SettingsLocation location("X.set", {root.path() / "first", root.path() / "second"});

        EXPECT_EQ(location.Save(saved), c.saves) << c.what;
        EXPECT_EQ(fs::symlink_status(first).type(), kind) << c.what << " stays what it was";
        if (c.holder) {
            EXPECT_EQ(TempFolder::Read(root / c.holder), savedText) << c.what;
        }
        // Except where the case expects the bytes there, the second folder must stay empty.
        if (!c.holder || std::string(c.holder) != "second/X.set") {
            EXPECT_FALSE(fs::exists(root / "second/X.set")) << c.what << ": nothing in the second folder";
        }
        // After a refused save Load still gets the old bytes; after a successful one it gets the
        // new bytes.
        EXPECT_EQ(location.Load(), c.saves ? saved : old) << c.what << ": the next start finds what is there";
    }
}

// A start with a settings file written beforehand.
template <class P>
void StartWith(P& program, const std::vector<uint8_t>& bytes) {
    // The temporary stream is flushed and closed at the end of this statement, so the whole file
    // is on disk before FormCreate reads the settings.
    std::ofstream(program.folder / "Program.set", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    program.logic.FormCreate();
}

// Copies the encoded bytes into a plain byte vector for StartWith.
std::vector<uint8_t> Record(const SettingsRecord& record) {
    const auto bytes = EncodeSettings(record);
    return {bytes.begin(), bytes.end()};
}

TEST(StartUp, FirstRunKeepsTheDefaults) {
    Corvina c;
    EXPECT_EQ(c.state.DeviceType, 0);
    EXPECT_EQ(c.state.PortBase, 0x378);
    EXPECT_EQ(c.state.HexFileName, "");
    EXPECT_EQ(c.state.LastFolder, "");
    EXPECT_EQ(c.view.panels[0], " Hex File :  NONE");
    c.logic.cmdOpenFileClick();
    // With no stored folder, the open dialog is handed an empty folder.
    EXPECT_EQ(c.view.dialogFolders, std::vector<std::string>{""});  // the dialog's own default folder
}

// Traced: byte 0 = 8 selects combo item 8. Byte 1 = 0x0B checks chkISP. Byte 2 = 3 gives port
// 0x3BC with LPT3 checked. The stored folder and name join into HexFileName, and the file's one
// data record puts 0x42 at address 0x10. The status panel shows the name in capitals.
TEST(StartUp, BringsBackEverySettingAndTheLastFile) {
    Corvina c(false);
    const std::string folder = c.folder.path().string() + "/";
    c.folder.Write("last.hex", ":0100100042AD\r\n:00000001FF\r\n");
    StartWith(c, Record({8, 0x0B, 3, folder, "last.hex"}));
    EXPECT_EQ(c.state.DeviceType, 8);
    EXPECT_EQ(c.view.ItemIndex(Ctl::cboType), 8);
    EXPECT_EQ(c.state.ProgramBits, 0x0B);
    EXPECT_TRUE(c.view.Checked(Ctl::chkISP));
    EXPECT_EQ(c.state.PortBase, 0x3BC);
    EXPECT_TRUE(c.view.Checked(Ctl::mnuPortLpt3));
    EXPECT_EQ(c.state.HexFileName, folder + "last.hex");
    EXPECT_EQ(c.state.LastFolder, folder);
    EXPECT_EQ(c.state.DataBuffer[0x10], 0x42);
    EXPECT_EQ(c.view.Cell(1, 2), "42");
    EXPECT_EQ(c.view.panels[0], " Hex File :  LAST.HEX");
}

// Type 10 has no combo item (index -1), yet it is taken and sets a size of 0x8000, shown in
// stxCkSum.
TEST(StartUp, The89C51RCComesFromTheSettingsOnly) {
    Corvina c(false);
    StartWith(c, Record({10, 0, 1, "", ""}));
    EXPECT_EQ(c.state.DeviceType, 10);
    EXPECT_EQ(c.state.DeviceSize, 0x8000);
    EXPECT_EQ(c.view.ItemIndex(Ctl::cboType), -1);
    EXPECT_EQ(c.view.Text(Ctl::stxCkSum), "8000");
}

// Type 11 and port byte 4 fall back to 0 and 0x378. Of 0xF3 only the low four bits stay, giving
// 0x03. For the second program, type 8 and delay 6 fall back to its defaults 2 and 4.
TEST(StartUp, ValuesOutOfRangeKeepTheDefaults) {
    Corvina c(false);
    StartWith(c, Record({11, 0xF3, 4, "", ""}));
    EXPECT_EQ(c.state.DeviceType, 0);
    EXPECT_EQ(c.state.ProgramBits, 0x03);  // only the four program bits
    EXPECT_EQ(c.state.PortBase, 0x378);

    Quillon q(false);
    StartWith(q, Record({8, 6, 0, "", ""}));
    EXPECT_EQ(q.state.DeviceType, 2);
    EXPECT_EQ(q.state.WriteDelayIndex, 4);
    EXPECT_EQ(q.view.ItemIndex(Ctl::cboWriteDelay), 4);
}

// Type 5 keeps delay item 0, which sets 1193 ticks. Port byte 2 gives 0x278.
TEST(StartUp, ARestoredTypeKeepsTheRestoredDelay) {
    Quillon q(false);
    StartWith(q, Record({5, 0, 2, "", ""}));  // a 2816 with "   1  msec"
    EXPECT_EQ(q.state.DeviceType, 5);
    EXPECT_EQ(q.view.ItemIndex(Ctl::cboWriteDelay), 0);
    EXPECT_EQ(q.state.WriteDelayTicks, 1193);
    EXPECT_EQ(q.state.PortBase, 0x278);
}

// A missing name, or one naming a folder, leaves no file and address 0 at 0xFF. A file broken
// after its first record keeps its name and its 0x42. A name with no stored folder is not opened.
// No case shows a message box at start.
TEST(StartUp, AFileThatIsGoneOrBrokenOrNotAWholePath) {
    struct Case {
        const char* what;
        const char* name;
        bool useFolder;
        const char* hexFileName;  // relative to the folder; "" for none
        uint16_t entry0;
    };
    const Case cases[] = {
        {"gone", "gone.hex", true, "", 0xFF},
        {"a folder", "sub", true, "", 0xFF},
        {"broken part-way", "broken.hex", true, "broken.hex", 0x42},
        {"no folder", "broken.hex", false, "", 0xFF},
    };
    for (const Case& c : cases) {
        Corvina corvina(false);
        std::filesystem::create_directory(corvina.folder.path() / "sub");
        corvina.folder.Write("broken.hex", ":0100000042BD\r\n:01001000");
        const std::string folder = corvina.folder.path().string() + "/";
        StartWith(corvina, Record({0, 0, 1, c.useFolder ? folder : "", c.name}));
        // An empty hexFileName means no file is expected.
        EXPECT_EQ(corvina.state.HexFileName, *c.hexFileName ? folder + c.hexFileName : "") << c.what;
        EXPECT_EQ(corvina.state.DataBuffer[0], c.entry0) << c.what;
        EXPECT_TRUE(corvina.view.boxes.empty()) << c.what;
    }
}

// Type item 3, delay item 1 and LPT2 become the first three bytes 3, 1 and 2. Only the file's name
// is stored with LastFolder, not the folder of HexFileName.
TEST(Closing, SavesTheSettingsAndExitClosesTheWindow) {
    Quillon q;
    q.view.items[Ctl::cboType] = 3;
    q.logic.cboTypeChange();
    q.view.items[Ctl::cboWriteDelay] = 1;
    q.logic.cboWriteDelayChange();
    q.logic.mnuPortLpt2Click();
    q.state.HexFileName = "/x/y/file.hex";
    q.state.LastFolder = "/else/";
    q.logic.mnuFileExitClick();
    EXPECT_TRUE(q.view.closed);
    const std::string bytes = TempFolder::Read(q.folder / "Program.set");
    ASSERT_EQ(bytes.size(), 255u);
    EXPECT_EQ(bytes.substr(0, 3), std::string("\x03\x01\x02", 3));
    // Sixteen bytes: "/else/" with its zero byte, then "file.hex" with its zero byte.
    EXPECT_EQ(bytes.substr(3, 16), std::string("/else/\0file.hex\0", 16));
    // Next time the file is looked for in the folder that was stored.
    Quillon next(false);
    next.folder.Write("file.hex", ":00000001FF\r\n");
    const std::string folder = next.folder.path().string() + "/";
    StartWith(next, Record({3, 1, 2, folder, "file.hex"}));
    EXPECT_EQ(next.state.HexFileName, folder + "file.hex");
}

}  // namespace
}  // namespace test
