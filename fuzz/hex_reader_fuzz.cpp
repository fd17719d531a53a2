// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a hex or S-record file, read as the windows and as the command
// lines read it: the reader must stop cleanly with one of its messages, and
// every entry it stores must stay a byte.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "shell/ImageFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const shell::ImageFormat format : {shell::ImageFormat::IntelHex, shell::ImageFormat::SRecord})
        for (const bool strict : {false, true}) {
            shell::Buffer buffer;
            buffer.fill(shell::kErasedEntry);
            std::istringstream in(text);
            shell::ReadRules rules;
            rules.strict = strict;
            const std::string result = shell::ReadImageStream(format, in, buffer, rules);
            const bool known = result == "OK" || result.ends_with(" . . .") ||
                               (result.starts_with("'0x") && result.ends_with("' is not a valid integer value"));
            if (!known) std::abort();
            for (uint16_t entry : buffer)
                if (entry > 0xFF) std::abort();
        }
    return 0;
}
