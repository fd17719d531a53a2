// SPDX-License-Identifier: GPL-3.0-or-later
// The lock file that a bench on a chip folder leaves in the machine's lock
// folder: a test removes it with its folder, once nothing holds it.
#pragma once

#include <filesystem>

#include "device/CommandLock.h"
#include "programs/VirtualChips.h"

namespace test {

struct ChipsLockRemoved {
    std::filesystem::path folder;
    ~ChipsLockRemoved() {
        std::error_code ignored;
        std::filesystem::remove(device::CommandLockPath(programs::ChipsLockName(folder)), ignored);
    }
};

}  // namespace test
