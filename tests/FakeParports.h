// SPDX-License-Identifier: GPL-3.0-or-later
// A kernel's list of parallel ports in a folder of the test's own, as
// /proc/sys/dev/parport shows it: two standard ports, a port card at 0xD010,
// and entries that are not ports.
#pragma once

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>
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
    // The kernel's record of the device holding port `number`.
    std::string Record(int number) const { return root / ("proc/parport" + std::to_string(number) + "/devices/active"); }
    // The device the kernel names as holding port `number`.
    void Holder(int number, const std::string& name) const { std::ofstream(Record(number)) << name << "\n"; }
    // Port `number`'s device node, a character device as udev makes it (this
    // one does nothing when opened); false where this user may not make one.
    bool MakeNode(int number, mode_t mode = 0660) const {
        const std::string node = Device(number);
        return mknod(node.c_str(), S_IFCHR | mode, makedev(1, 3)) == 0 && chmod(node.c_str(), mode) == 0;
    }
};

}  // namespace test
