// SPDX-License-Identifier: GPL-3.0-or-later
// The built program on the bench, run from a folder of its own: what its
// settings file brings back, what it writes when it is closed, and the file
// named on its command line.
#include <gtest/gtest.h>

#include <fstream>

#include "Processes.h"
#include "TempFolder.h"
#include "shell/Settings.h"

namespace test {
namespace {

struct InstalledCorvina {
    RuntimeFolder runtime;
    TempFolder folder;
    std::string exe = folder / "corvina-sim";
    InstalledCorvina() {
        std::filesystem::copy_file(CORVINA_EXE, exe);
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    }
    ~InstalledCorvina() { unsetenv("XDG_CONFIG_HOME"); }

    std::string Folder() const { return folder.path().string() + "/"; }
    // The bench's own settings, apart from the board program's.
    std::filesystem::path SettingsFile() const { return folder.path() / "config" / "corvina-sim" / "Corvina.set"; }
    void WriteSettings(const shell::SettingsRecord& record) {
        const auto bytes = shell::EncodeSettings(record);
        std::filesystem::create_directories(SettingsFile().parent_path());
        std::ofstream(SettingsFile(), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    std::optional<shell::SettingsRecord> Settings() const {
        const std::string bytes = TempFolder::Read(SettingsFile());
        EXPECT_EQ(bytes.size(), 255u);
        return shell::DecodeSettings(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
    // Starts it, waits until it is up, and closes it as a logout would: it
    // saves its settings, then ends as the signal asked.
    void RunOnce(std::vector<std::string> args = {}) {
        const pid_t pid = Start(exe.c_str(), std::move(args));
        ASSERT_TRUE(CatchesWithin(pid, SIGTERM, 15s)) << "corvina did not come up";
        kill(pid, SIGTERM);
        const auto code = EndsWithin(pid, 10s);
        if (!code) Kill(pid);
        EXPECT_EQ(code, 128 + SIGTERM);
    }
};

TEST(ProgramRun, AFirstRunWritesTheDefaultsInTheBenchsOwnFolder) {
    InstalledCorvina corvina;
    corvina.RunOnce();
    EXPECT_FALSE(std::filesystem::exists(corvina.folder / "Corvina.set")) << "not beside the program";
    EXPECT_FALSE(std::filesystem::exists(corvina.folder.path() / "config" / "corvina" / "Corvina.set")) << "not the board's";
    const auto record = corvina.Settings();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->deviceType, 0);
    EXPECT_EQ(record->second, 0);
    EXPECT_EQ(record->portCode, 1);
    EXPECT_EQ(record->folder, "");
    EXPECT_EQ(record->fileName, "");
}

TEST(ProgramRun, TheLastFileComesBackAfterARestartUnlessItIsGone) {
    InstalledCorvina corvina;
    corvina.folder.Write("blink.hex", ":0100000042BD\r\n:00000001FF\r\n");
    corvina.WriteSettings({5, 0x03, 2, corvina.Folder(), "blink.hex"});
    corvina.RunOnce();
    auto record = corvina.Settings();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->deviceType, 5);
    EXPECT_EQ(record->second, 0x03);
    EXPECT_EQ(record->portCode, 2);
    EXPECT_EQ(record->folder, corvina.Folder());
    EXPECT_EQ(record->fileName, "blink.hex") << "the file was brought back and is still current";

    std::filesystem::remove(corvina.folder / "blink.hex");
    corvina.RunOnce();
    record = corvina.Settings();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->fileName, "") << "a file that is gone is not current any more";
    EXPECT_EQ(record->folder, corvina.Folder());
}

// A file named on the command line is opened instead of the remembered one, and
// is the one remembered afterwards; a file that cannot be read is not.
TEST(ProgramRun, TheFileOnTheCommandLineIsOpenedInsteadOfTheRememberedOne) {
    InstalledCorvina corvina;
    corvina.folder.Write("blink.hex", ":0100000042BD\r\n:00000001FF\r\n");
    corvina.folder.Write("other.ihx", ":0100000043BC\r\n:00000001FF\r\n");
    corvina.WriteSettings({1, 0x03, 1, corvina.Folder(), "blink.hex"});
    corvina.RunOnce({corvina.folder / "other.ihx"});
    auto record = corvina.Settings();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->folder, corvina.Folder());
    EXPECT_EQ(record->fileName, "other.ihx");
}

}  // namespace
}  // namespace test
