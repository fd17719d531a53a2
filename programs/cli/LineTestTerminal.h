// SPDX-License-Identifier: GPL-3.0-or-later
// The socket line test on a terminal: each screen written out, each answer a
// key (Enter goes on, b goes back, q stops), read without the terminal's line
// editing and echo, which come back when the test ends.
#pragma once

#include <termios.h>

#include <ostream>

#include "device/LineTest.h"

namespace cli {

class TerminalKeys : public device::LineAnswers {
public:
    // Keys typed before the test began are dropped.
    explicit TerminalKeys(int fd);
    ~TerminalKeys() override;
    TerminalKeys(const TerminalKeys&) = delete;
    TerminalKeys& operator=(const TerminalKeys&) = delete;

    std::optional<device::LineAnswer> Await(std::chrono::steady_clock::time_point deadline,
                                            const device::StopRequest& stop) override;

private:
    int fd_;
    termios saved_{};
    bool taken_ = false;
};

class TerminalScreens : public device::LineView {
public:
    explicit TerminalScreens(std::ostream& out) : out_(out) {}
    void Show(const device::LineScreen& screen) override;

private:
    std::ostream& out_;
};

}  // namespace cli
