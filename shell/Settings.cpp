// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/Settings.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

#include "shell/AtomicFile.h"

namespace shell {
namespace {

// 255 bytes less the three setting bytes and two zero bytes leaves 250 characters, shared by the
// folder and the name.
constexpr size_t kTextRoom = kSettingsSize - 3 - 2;  // both texts with their zero bytes

// The text from `at` to its zero byte, moving `at` past it; empty when the
// zero byte is missing, and then `at` goes to the end.
std::string TakeText(std::span<const uint8_t> bytes, size_t& at) {
    // Clamping `at` makes a position past the end an empty search that ends at the end.
    const auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(std::min(at, bytes.size()));
    const auto zero = std::find(begin, bytes.end(), uint8_t{0});
    if (zero == bytes.end()) {
        at = bytes.size();
        return {};
    }
    // Moving past the zero byte starts the next text right after it.
    at = static_cast<size_t>(zero - bytes.begin()) + 1;
    return std::string(begin, zero);
}

std::filesystem::path ExecutableFolder() {
    std::error_code error;
    // On Linux, /proc/self/exe links to the running executable. On failure the path is empty, and
    // the callers drop empty folders.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : exe.parent_path();
}

std::filesystem::path UserConfigFolder(const std::string& subfolder) {
    // The variable is used only when it holds an absolute path, with HOME/.config as the fallback.
    // With neither, the path is empty, which means no user folder.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        return std::filesystem::path(config) / subfolder;
    if (const char* home = std::getenv("HOME"); home && *home == '/')
        return std::filesystem::path(home) / ".config" / subfolder;
    return {};
}

// The bytes of a settings file Load takes: a regular file (through links)
// that can be read.
std::optional<std::vector<uint8_t>> ReadSettingsFile(const std::filesystem::path& path) {
    std::error_code error;
    // is_regular_file follows links. A missing file, a folder or an error gives none, so Load
    // moves on to the next folder.
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<uint8_t> bytes(kSettingsSize);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Reads at most kSettingsSize bytes: a shorter file gives a shorter vector, and bytes past 255
    // are never read.
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

}  // namespace

std::array<uint8_t, kSettingsSize> EncodeSettings(const SettingsRecord& record) {
    // Zero-filled, so each text's ending zero and the unused tail are already in place.
    std::array<uint8_t, kSettingsSize> bytes{};
    bytes[0] = record.deviceType;
    bytes[1] = record.second;
    bytes[2] = record.portCode;
    std::string folder = record.folder;
    std::string name = record.fileName;
    // Example: a 200-character folder and a 60-character name make 260, over 250, so the name is
    // dropped and the folder kept. A 251-character folder drops both.
    if (folder.size() + name.size() > kTextRoom) name.clear();  // never a cut, wrong path
    if (folder.size() > kTextRoom) folder.clear();
    size_t at = 3;
    // The folder starts at byte 3 and the name right after the folder's zero byte. An empty text
    // is only its zero byte.
    for (const std::string* text : {&folder, &name}) {
        std::copy(text->begin(), text->end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        at += text->size() + 1;  // the zero byte is already there
    }
    return bytes;
}

std::optional<SettingsRecord> DecodeSettings(std::span<const uint8_t> bytes) {
    if (bytes.size() < 3) return std::nullopt;
    // Fewer than three bytes give none. Bytes past kSettingsSize are ignored.
    bytes = bytes.first(std::min(bytes.size(), kSettingsSize));
    SettingsRecord record{bytes[0], bytes[1], bytes[2], {}, {}};
    size_t at = 3;
    record.folder = TakeText(bytes, at);
    record.fileName = TakeText(bytes, at);
    return record;
}

SettingsLocation SettingsLocation::ForProgram(const std::string& fileName, const std::string& configSubfolder) {
    return ForExecutableIn(fileName, ExecutableFolder(), UserConfigFolder(configSubfolder));
}

SettingsLocation SettingsLocation::ForBench(const std::string& fileName, const std::string& configSubfolder) {
    std::vector<std::filesystem::path> folders;
    if (auto folder = UserConfigFolder(configSubfolder); !folder.empty()) folders.push_back(folder);
    return SettingsLocation(fileName, folders);
}

SettingsLocation SettingsLocation::ForExecutableIn(const std::string& fileName, const std::filesystem::path& exeFolder,
                                                   const std::filesystem::path& userFolder) {
    const bool installed = exeFolder.filename() == "bin";
    // access checks with the real user ID, not the effective one.
    const bool besideWritable = !exeFolder.empty() && access(exeFolder.c_str(), W_OK) == 0;
    std::vector<std::filesystem::path> folders;
    // A writable folder outside a bin folder comes first; otherwise the user's folder comes first.
    // Empty paths are dropped.
    for (const auto& folder : besideWritable && !installed ? std::array{exeFolder, userFolder}
                                                           : std::array{userFolder, exeFolder})
        if (!folder.empty()) folders.push_back(folder);
    if (!installed) return SettingsLocation(fileName, folders);
    std::vector<std::filesystem::path> saveFolders;
    // With no user folder, there is no save folder at all, so Save returns false.
    if (!userFolder.empty()) saveFolders.push_back(userFolder);
    return SettingsLocation(fileName, folders, saveFolders);
}

std::optional<std::vector<uint8_t>> SettingsLocation::Load() const {
    for (const auto& folder : folders_)
        if (auto bytes = ReadSettingsFile(folder / fileName_)) return bytes;
    return std::nullopt;
}

bool SettingsLocation::Save(std::span<const uint8_t> bytes) const {
    const std::string_view contents(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    for (const auto& folder : saveFolders_) {
        std::error_code error;
        // Errors from creating the folder are ignored; ReplaceFile's result decides, with an empty
        // result meaning success.
        std::filesystem::create_directories(folder, error);
        const auto path = folder / fileName_;
        if (ReplaceFile(path.string(), contents).empty()) return true;
        // A file here that cannot be replaced (write-protected, say) is still
        // the one Load takes: settings saved further on would never come back.
        if (ReadSettingsFile(path)) return false;
    }
    return false;
}

}  // namespace shell
