// SPDX-License-Identifier: GPL-3.0-or-later
#include "programs/cli/LineTestTerminal.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <sstream>

namespace cli {
namespace {

using Clock = std::chrono::steady_clock;

// A wait looks at the stop this often: a signal's handler only sets it.
constexpr std::chrono::milliseconds kStopLook{10};

// The width the terminal's text is wrapped to. A single word longer than this is not split; it is
// written whole on a line of its own.
constexpr size_t kColumns = 78;

// The text's paragraphs with their words wrapped at kColumns.
std::string Wrapped(const std::string& text) {
    std::string out, line;
    std::istringstream paragraphs(text);
    for (std::string paragraph; std::getline(paragraphs, paragraph);) {
        std::istringstream words(paragraph);
        line.clear();
        for (std::string word; words >> word;) {
            // A line is cut only once it already holds a word, so an overlong word never leaves an
            // empty line behind it. For example, a 70-character line followed by an 8-letter word
            // needs 70 + 1 + 8 = 79 columns, so the line is written out first.
            if (!line.empty() && line.size() + 1 + word.size() > kColumns) {
                out += line + "\n";
                line.clear();
            }
            line += (line.empty() ? "" : " ") + word;
        }
        // Each input line ends its own output line, so a blank line in the text stays a blank line
        // between paragraphs.
        out += line + "\n";
    }
    return out;
}

}  // namespace

TerminalKeys::TerminalKeys(int fd) : fd_(fd) {
    // When the fd's attributes cannot be read, as on a pipe, the keys stay in line mode. taken_
    // stays false, so the destructor restores nothing.
    if (tcgetattr(fd_, &saved_) != 0) return;
    termios keys = saved_;
    keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);  // ISIG stays: Ctrl-C stops the test
    // With VMIN 1 and VTIME 0, a read returns as soon as one key is typed.
    keys.c_cc[VMIN] = 1;
    keys.c_cc[VTIME] = 0;
    // TCSAFLUSH discards input not yet read, which is how keys typed before the test are dropped.
    // Only a successful set lets the destructor restore the saved settings.
    taken_ = tcsetattr(fd_, TCSAFLUSH, &keys) == 0;
}

TerminalKeys::~TerminalKeys() {
    if (taken_) tcsetattr(fd_, TCSANOW, &saved_);
}

std::optional<device::LineAnswer> TerminalKeys::Await(Clock::time_point deadline, const device::StopRequest& stop) {
    for (;;) {
        if (stop.Requested()) return std::nullopt;
        const Clock::time_point now = Clock::now();
        if (now >= deadline) return std::nullopt;
        // This waits for whatever is left before the deadline, but at most kStopLook. It is
        // rounded up to whole milliseconds, so 0.3 ms left becomes 1 ms rather than a zero-length
        // poll that would spin.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(std::min<Clock::duration>(deadline - now, kStopLook));
        pollfd key{fd_, POLLIN, 0};
        const int ready = poll(&key, 1, static_cast<int>(wait.count()));
        // A timeout or an interrupting signal loops back, so the stop request and the deadline are
        // checked again.
        if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
        char c = 0;
        // After a poll error other than EINTR, no read is tried. errno is still poll's, so the
        // checks below treat it like a failed read.
        const ssize_t got = ready < 0 ? -1 : read(fd_, &c, 1);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // A read of 0 is end of input. It and any other failure end the test rather than waiting
        // on a terminal that cannot answer.
        if (got <= 0) return device::LineAnswer::Stop;  // the terminal has gone
        switch (c) {
            case '\n':
            case '\r': return device::LineAnswer::Next;
            case 'b':
            case 'B': return device::LineAnswer::Back;
            case 'q':
            case 'Q': return device::LineAnswer::Stop;
            default: break;  // another key: still waiting
        }
    }
}

void TerminalScreens::Show(const device::LineScreen& screen) {
    const device::SocketWalk& walk = *screen.walk;
    // A screen with no step is the opening screen, shown before the first line is held.
    if (!screen.step) {
        out_ << "Test Socket Lines: " << walk.socket << "\n\n"
             << Wrapped(device::OpeningText(walk)) << "\nEnter: begin   q: stop\n";
    } else {
        const device::LineStep& step = walk.steps[*screen.step];
        out_ << "\n"
             << Wrapped(device::StepHeading(walk, *screen.step) + ": " + device::StepText(walk, step))
             << Wrapped(device::StepNote(step)) << "Enter: " << (screen.Last() ? "finish" : "next")
             << "   b: back   q: stop\n";
    }
    // This flush makes the whole screen visible before Await blocks for a key.
    out_.flush();
}

}  // namespace cli
