// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a settings file: the loader must keep every setting within the
// range the rest of the program relies on, and never name a file by a
// relative path.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "FakeMainView.h"
#include "eeprom/EepromCatalogue.h"
#include "shell/CorvinaMain.h"
#include "shell/QuillonMain.h"
#include "sim/BenchBoard.h"

namespace {

// A folder under the system's temporary directory, made once per process; mkdtemp fills in the
// XXXXXX in place, which is why the pattern is a writable string.
const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "cq-fuzz-XXXXXX").string();
        return std::filesystem::path(mkdtemp(pattern.data()));
    }();
    return folder;
}

// A failed check aborts, which the fuzzer records as a crash together with the input that caused
// it.
void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Each input replaces the previous file in full, so no bytes of an earlier input remain behind
    // it.
    std::ofstream(Folder() / "Fuzz.set", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const shell::SettingsLocation location("Fuzz.set", {Folder()});
    {
        shell::CorvinaState state;
        test::FakeMainView view;
        sim::BenchBoard board;
        shell::CorvinaMain corvina(state, view, {board.bench, board.timer, board.board}, location);
        corvina.FormCreate();
        Check(state.DeviceType <= 10 && state.ProgramBits <= 0x0F);
        Check(state.PortBase == 0x378 || state.PortBase == 0x278 || state.PortBase == 0x3BC);
        Check(state.HexFileName.empty() || state.HexFileName.starts_with('/'));
        Check(state.DeviceSize > 0 && state.DeviceSize <= 0x8000);
    }
    {
        shell::QuillonState state;
        test::FakeMainView view;
        sim::BenchBoard board;
        shell::QuillonMain quillon(state, view, {board.bench, board.timer, board.board}, location);
        quillon.FormCreate();
        Check(state.DeviceType <= 7 && state.WriteDelayIndex <= eeprom::kAutoDelayIndex);
        // The buffer must end on the chip's last address: for a size of 0x8000, BufferEnd is
        // 0x7FFF.
        Check(state.BufferEnd == state.DeviceSize - 1);
    }
    return 0;
}
