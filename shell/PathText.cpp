// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/PathText.h"

namespace shell {

// "/a/b.hex" gives "b.hex"; a path ending in '/' gives an empty name.
std::string NamePart(std::string_view path) {
    const size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// "/a/b.hex" gives "/a/"; "b.hex" gives an empty folder.
std::string FolderPart(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

// Bytes outside a to z, including those of UTF-8 characters, pass through unchanged.
std::string UpperAscii(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

}  // namespace shell
