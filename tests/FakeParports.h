// SPDX-License-Identifier: GPL-3.0-or-later
// A kernel's list of parallel ports in a folder of the test's own, as
// /proc/sys/dev/parport shows it: two standard ports, a port card at 0xD010,
// and entries that are not ports.
#pragma once

#include <filesystem>
#include <string>
#include <utility>

#include "TempFolder.h"
#include "io/Parports.h"

namespace test {

struct FakeParports {
    TempFolder root;
    io::ParportPaths paths{root / "proc", root / "dev"};
    FakeParports() {
        for (auto [name, base] : {std::pair{"parport0", "888\t1912\n"}, std::pair{"parport1", "632\t1656\n"},
                                  std::pair{"parport2", "nonsense\n"}, std::pair{"parport3", "53264\t53256\n"}}) {
            std::filesystem::create_directories(root.path() / "proc" / name / "devices");
            root.Write(std::string("proc/") + name + "/base-addr", base);
        }
        std::filesystem::create_directories(root.path() / "proc/default");  // not a port
        std::filesystem::create_directories(root.path() / "dev");
    }
    std::string Device(int number) const { return paths.dev + "/parport" + std::to_string(number); }
    // The device the kernel names as holding port `number`.
    void Holder(int number, const std::string& name) const {
        root.Write("proc/parport" + std::to_string(number) + "/devices/active", name + "\n");
    }
};

}  // namespace test
