// SPDX-License-Identifier: GPL-3.0-or-later
// A folder of the fuzz target's own for the files each input becomes, made
// once per process.
#pragma once

#include <cstdlib>
#include <string>

inline const std::string& FuzzFolder() {
    static const std::string folder = [] {
        char pattern[] = "/tmp/cq-fuzz-XXXXXX";
        return std::string(mkdtemp(pattern));
    }();
    return folder;
}
