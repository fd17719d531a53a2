// SPDX-License-Identifier: GPL-3.0-or-later
// Replaces a file as a whole: the bytes go to a temporary file in the same
// folder, which is then renamed over the old one, so a failed save leaves the
// old file as it was.
//
// A symbolic link stays a link: the file it leads to is what gets replaced, or
// made when it is missing. What is not a regular file (a device, a FIFO, a
// socket, a folder) and a file whose mode has no write permission at all are
// refused and left as they are.
#pragma once

#include <string>
#include <string_view>

namespace shell {

// Empty when `path` holds `contents`, else why not, for the user: it names the
// path or folder and the system's reason.
std::string ReplaceFile(const std::string& path, std::string_view contents);

}  // namespace shell
