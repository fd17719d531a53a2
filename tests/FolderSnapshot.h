// SPDX-License-Identifier: GPL-3.0-or-later
// What a folder holds, as lstat sees each entry below it, so that a test can
// tell that a refused save changed nothing: no entry's kind, mode, owner or
// contents, no link's text, and no file left beside them.
#pragma once

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>

#include "TempFolder.h"

namespace test {

struct FolderEntry {
    mode_t mode = 0;  // with the kind of file
    uid_t uid = 0;
    gid_t gid = 0;
    std::string holds;  // a file's bytes, a link's text, a device's numbers

    bool operator==(const FolderEntry&) const = default;
};

inline void PrintTo(const FolderEntry& entry, std::ostream* out) {
    *out << "mode " << std::oct << entry.mode << std::dec << ", owner " << entry.uid << ":" << entry.gid << ", holds '"
         << entry.holds.substr(0, 60) << (entry.holds.size() > 60 ? "...'" : "'") << " (" << entry.holds.size()
         << " bytes)";
}

// Keyed by the path below `folder`, e.g. "here/out.hex".
inline std::map<std::string, FolderEntry> Snapshot(const std::filesystem::path& folder) {
    std::map<std::string, FolderEntry> entries;
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string path = item.path().string();
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0) continue;
        FolderEntry entry{info.st_mode, info.st_uid, info.st_gid, {}};
        if (S_ISREG(info.st_mode)) entry.holds = TempFolder::Read(path);  // never a FIFO: it would wait
        if (S_ISLNK(info.st_mode)) entry.holds = std::filesystem::read_symlink(item.path()).string();
        if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
            entry.holds = std::to_string(major(info.st_rdev)) + ":" + std::to_string(minor(info.st_rdev));
        entries[item.path().lexically_relative(folder).string()] = entry;
    }
    return entries;
}

}  // namespace test
