// SPDX-License-Identifier: GPL-3.0-or-later
#include "programs/ChipFiles.h"

#include <cstdlib>
#include <sstream>
#include <system_error>

#include "programs/RegularFile.h"
#include "shell/AtomicFile.h"

namespace programs {
namespace {

// Load refuses a rest file whose read size comes back above this limit, rather than taking only
// part of it.
constexpr uint64_t kStateLimit = 4096;  // far more than a rest file needs

// The path leads the message, so a failed read reads as "<path> cannot be read: <reason>."
// followed by the note that nothing ran.
std::string LeftAsItIs(const std::filesystem::path& path, const std::string& why) {
    return path.string() + " " + why + ".\nThe file was left as it is; the command did not run.";
}

std::string NotSaved(const std::string& chip, bool oneFile, const std::string& why) {
    return "The virtual " + chip + " could not be saved: " + why + ".\nIts change is lost: the next command finds the chip as " +
           (oneFile ? "its file holds it." : "its files hold it.");
}

}  // namespace

// Each variable counts only when it holds an absolute path; an unset, empty or relative value
// falls through. The empty path when neither counts is what Load refuses with its no-folder
// message.
std::filesystem::path ChipFolder(const std::string& program) {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
        return std::filesystem::path(data) / program;
    if (const char* home = std::getenv("HOME"); home && *home == '/')
        return std::filesystem::path(home) / ".local" / "share" / program;
    return {};
}

ChipFiles::ChipFiles(std::filesystem::path folder, std::string name, uint32_t size, RestFile rest)
    : folder_(std::move(folder)), name_(std::move(name)), size_(size), rest_(rest) {}

// An empty path when the chip keeps no rest file, that is, when its extension is empty.
std::filesystem::path ChipFiles::Rest() const {
    if (rest_.extension.empty()) return {};
    return folder_ / (name_ + std::string(rest_.extension));
}

// Both files are read and checked before `memory` or `rest` is touched, so any refusal leaves the
// caller's values as they were. A missing image keeps `memory`, while a missing rest file resets
// `rest`. For example, a chip of 65536 bytes whose image file holds 32768 is refused.
std::string ChipFiles::Load(std::vector<uint8_t>& memory, std::optional<std::string>& rest) const {
    // Never a file of that name in whatever folder the program was started from.
    if (folder_.empty())
        return "The virtual " + name_ + " has no folder to be kept in: neither XDG_DATA_HOME nor HOME names one.\n"
               "The command did not run.";
    const FileRead image = ReadRegularFile(Image(), size_);
    if (!image.error.empty()) return LeftAsItIs(Image(), "cannot be read: " + image.error);
    if (!image.missing && image.size != size_)
        return LeftAsItIs(Image(), "holds " + std::to_string(image.size) + " bytes, but the virtual " + name_ +
                                       " has " + std::to_string(size_));
    FileRead text;
    if (!rest_.extension.empty()) {
        text = ReadRegularFile(Rest(), kStateLimit);
        if (!text.error.empty()) return LeftAsItIs(Rest(), "cannot be read: " + text.error);
        if (!text.missing && text.size > kStateLimit) return RestNotTaken();
    }
    if (!image.missing) memory.assign(image.bytes.begin(), image.bytes.end());
    if (rest_.extension.empty() || text.missing)
        rest.reset();
    else
        rest = std::move(text.bytes);
    return {};
}

std::string ChipFiles::RestNotTaken() const {
    return LeftAsItIs(Rest(), "does not hold " + std::string(rest_.holds) + " of the virtual " + name_);
}

// Passing nullptr for both does nothing. The image is written first, and a failure there returns
// before the rest file is written. `rest` is ignored for a chip with one file.
std::string ChipFiles::Save(const std::vector<uint8_t>* memory, const std::string* rest) const {
    if (!memory && !rest) return {};
    const bool oneFile = rest_.extension.empty();
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    if (error)
        return NotSaved(name_, oneFile, "the folder " + folder_.string() + " cannot be made (" + error.message() + ")");
    if (memory) {
        const std::string_view bytes(reinterpret_cast<const char*>(memory->data()), memory->size());
        if (const std::string failure = shell::ReplaceFile(Image().string(), bytes); !failure.empty())
            return NotSaved(name_, oneFile, failure);
    }
    if (rest && !oneFile)
        if (const std::string failure = shell::ReplaceFile(Rest().string(), *rest); !failure.empty())
            return NotSaved(name_, oneFile, failure);
    return {};
}

// Each non-blank line must hold exactly two whitespace-separated fields, and a trailing CR is
// dropped for CRLF text. "speed 3" is passed to `take`, while "speed" or "speed 3 x" returns
// false. Lines before a failing one have already been taken by then.
bool TakeSettings(const std::string& text,
                  const std::function<bool(const std::string& key, const std::string& value)>& take) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream fields(line);
        std::string key, value, extra;
        if (!(fields >> key)) continue;  // a blank line
        if (!(fields >> value) || fields >> extra || !take(key, value)) return false;
    }
    return true;
}

}  // namespace programs
