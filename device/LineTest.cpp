// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/LineTest.h"

#include <algorithm>
#include <cctype>

namespace device {
namespace {

using Clock = std::chrono::steady_clock;

// A wait looks at the stop this often: a signal handler cannot wake it.
constexpr std::chrono::milliseconds kStopLook{10};

// Bits 0 and 7: a ControlRegister bit inside this mask goes through the PowerFlags shadow, any
// other through ControlByte, and both go out in the one control-register write.
constexpr uint16_t kSupplyBits = 0x81;  // the control register's bits that travel in PowerFlags

// One register bit set to its level through the register operations; the
// rest of the register keeps what the rest left in it.
void Hold(io::Board& board, const RegisterBit& b) {
    const uint16_t mask = static_cast<uint16_t>(1u << b.bit);
    // The complement of the mask promotes to int, and the `& 0xFFFF` keeps it within the 16-bit
    // shadow.
    const auto set = [&](uint16_t& value) { value = b.level ? (value | mask) : (value & ~mask & 0xFFFF); };
    switch (b.source) {
        case Source::ControlPort:
            // A low control-port bit is cleared by mask; a high one needs one of three setters,
            // indexed by the bit, so only bits 0-2 may come here, as BitsOnTheBoard requires of a
            // table.
            if (!b.level) {
                board.ClearControlBits(mask);
            } else {
                constexpr void (io::Board::*kSet[])() = {&io::Board::SetControlBit0, &io::Board::SetControlBit1,
                                                          &io::Board::SetControlBit2};
                (board.*kSet[b.bit])();
            }
            break;
        // Only the shadow register is changed and resent, so the other bits keep the rest values
        // `rest` left in it.
        case Source::ControlRegister:
            set(mask & kSupplyBits ? board.PowerFlags : board.ControlByte);
            board.SendControlByte();
            break;
        case Source::AddressHigh:
            set(board.AddressHigh);
            board.SendAddressHigh();
            break;
        case Source::AddressLow:
            set(board.AddressLow);
            board.SendAddressLow();
            break;
        case Source::DataLines:
            // The line at its level, the others of the bus at the other.
            board.DataByte = b.level ? mask : (~mask & 0xFF);
            board.ShiftOutData();
            break;
    }
}

// The supply is on in a step that drives or needs ControlRegister bit 7 low, since that bit
// switches the supply on at 0.
bool SupplyOn(const LineStep& step) {
    const auto on = [](const RegisterBit& b) { return b.source == Source::ControlRegister && b.bit == 7 && !b.level; };
    return on(step.drives) || (step.needs && on(*step.needs));
}

// "Pin 31 (EA/VPP)" for a socket pin, "Pin 2 of the port's connector (D0)" for a port pin.
std::string PinText(const PinLevel& pin) {
    return (pin.onPort ? "Pin " + std::to_string(pin.pin) + " of the port's connector"
                       : "Pin " + std::to_string(pin.pin)) +
           " (" + std::string(pin.name) + ")";
}

// "step 5 of 33 (pin 21, A8)"
std::string WhereText(const SocketWalk& walk, std::optional<size_t> at) {
    // Dereferences `at` unchecked: callers pass it only when it holds a step.
    const PinLevel& pin = walk.steps[*at].shows;
    return "step " + std::to_string(*at + 1) + " of " + std::to_string(walk.steps.size()) + " (" +
           (pin.onPort ? "port pin " : "pin ") + std::to_string(pin.pin) + ", " + std::string(pin.name) + ")";
}

// Whole minutes when the limit is an exact count of them, else milliseconds: 120 s gives "2
// minutes", 60 s gives "1 minute", 90 s gives "90000 ms".
std::string HoldText(Clock::duration limit) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
    if (seconds >= 60 && seconds % 60 == 0) return std::to_string(seconds / 60) + (seconds == 60 ? " minute" : " minutes");
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(limit).count();
    return std::to_string(ms) + " ms";
}

constexpr const char* kAtRest = " The board is at rest, with the socket's supply off.";

// With no step, the stop came on the opening screen, before any line was held.
LineTestReport Stopped(const SocketWalk& walk, std::optional<size_t> at) {
    return {LineTestReport::End::Stopped, at ? "The line test was stopped at " + WhereText(walk, at) + "." + kAtRest
                                             : "The line test was stopped before its first step." + std::string(kAtRest)};
}

LineTestReport TimedOut(const SocketWalk& walk, std::optional<size_t> at, Clock::duration limit) {
    // The step text starts in lower case for use mid-sentence, so its first letter is raised when
    // it opens the report: "Step 5 of 33 (pin 21, A8)".
    std::string where = at ? WhereText(walk, at) : "The opening screen";
    where[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(where[0])));
    return {LineTestReport::End::TimedOut,
            where + " waited " + HoldText(limit) + " without an answer, and the test has ended." + kAtRest};
}

}  // namespace

std::string_view LevelText(Level level) {
    switch (level) {
        case Level::Open: return "open";
        case Level::Zero: return "about 0 V";
        case Level::Five: return "about 5 V";
        case Level::Twelve: return "about 12 V";
    }
    // Reached only for a value outside the enum's four; the caller then gets an empty view.
    return {};
}

std::string OpeningText(const SocketWalk& walk) {
    std::string text = "Take every chip out of the board's sockets first: the test holds the lines of " +
                       std::string(walk.socket) +
                       " one at a time, and a chip in a socket could hold a line down or be harmed.\n\n"
                       "Each step says which pin to measure, against which ground pin, and what the meter should "
                       "read. The board rests between steps, with the socket's supply off except in the step for "
                       "VCC. A step is held at most " +
                       HoldText(kLineHoldLimit) + ".";
    // The pointer to the other socket is a paragraph of its own, added only when the walk names
    // one.
    if (!walk.otherSocket.empty()) text += "\n\n" + std::string(walk.otherSocket);
    return text;
}

std::string StepHeading(const SocketWalk& walk, size_t step) {
    return "Step " + std::to_string(step + 1) + " of " + std::to_string(walk.steps.size());
}

std::string StepText(const SocketWalk& walk, const LineStep& step) {
    const PinLevel& pin = step.shows;
    std::string text = PinText(pin) + ": " + std::string(LevelText(pin.level)) + " against " +
                       (pin.onPort ? "pin 25 of the connector (GND)" : "pin " + std::to_string(walk.ground) + " (GND)") +
                       ".";
    // A pin that comes up along with the driven line is named in the same text, with its own
    // level.
    if (step.follows) {
        text += ' ';
        text += PinText(*step.follows);
        text += " comes up with it: ";
        text += LevelText(step.follows->level);
        text += '.';
    }
    return text;
}

std::string StepNote(const LineStep& step) {
    return (step.atRest == Level::Open ? std::string("At rest nothing drives it.")
                                       : "At rest it reads " + std::string(LevelText(step.atRest)) + ".") +
           (SupplyOn(step) ? " The socket's supply is on." : " The socket's supply is off.");
}

void AnswerQueue::Put(LineAnswer answer) {
    {
        std::lock_guard lock(mutex_);
        answers_.push_back(answer);
    }
    // Notified after the mutex is released, so the woken Await can take the lock at once.
    put_.notify_one();
}

void AnswerQueue::Clear() {
    std::lock_guard lock(mutex_);
    answers_.clear();
}

// A stop is checked before queued answers, so a pending answer is dropped once a stop is asked.
// Each wait lasts at most kStopLook, because a stop set from a signal handler cannot notify the
// condition variable; it is seen within about 10 ms.
std::optional<LineAnswer> AnswerQueue::Await(Clock::time_point deadline, const StopRequest& stop) {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (stop.Requested()) return std::nullopt;
        if (!answers_.empty()) {
            const LineAnswer answer = answers_.front();
            answers_.pop_front();
            return answer;
        }
        const Clock::time_point now = Clock::now();
        if (now >= deadline) return std::nullopt;
        put_.wait_until(lock, std::min(deadline, now + kStopLook));
    }
}

LineTestReport WalkLines(io::Board& board, const SocketWalk& walk, const std::function<void()>& rest,
                         LineAnswers& answers, LineView& view, const StopRequest& stop, Clock::duration holdLimit) {
    std::optional<size_t> at;  // none: the opening screen, with the board at rest
    for (;;) {
        // Every round starts from rest, so leaving a step drops its lines before the next is held;
        // `needs` is held before `drives`, as the line needs that bit set first.
        rest();
        if (at) {
            const LineStep& step = walk.steps[*at];
            if (step.needs) Hold(board, *step.needs);
            Hold(board, step.drives);
        }
        view.Show({&walk, at});
        const std::optional<LineAnswer> answer = answers.Await(Clock::now() + holdLimit, stop);
        // No answer means the deadline passed or a stop came; stop.Requested() tells them apart,
        // and an explicit Stop answer also reports as stopped. The board rests before the report
        // either way.
        if (!answer || *answer == LineAnswer::Stop) {
            rest();
            return answer || stop.Requested() ? Stopped(walk, at) : TimedOut(walk, at, holdLimit);
        }
        if (*answer == LineAnswer::Back) {
            // Back from step 0 returns to the opening screen; Back on the opening screen shows it
            // again.
            if (at) at = *at == 0 ? std::nullopt : std::optional<size_t>(*at - 1);
            continue;
        }
        // Next on the last step ends the walk; a walk with no steps never gets here and goes from
        // the opening screen to step 0 unchecked.
        if (at && *at + 1 == walk.steps.size()) {
            rest();
            return {LineTestReport::End::Walked,
                    "Every line of " + std::string(walk.socket) + " was held in turn." + kAtRest};
        }
        // Next from the opening screen goes to step 0, else to the following step.
        at = at ? *at + 1 : 0;
    }
}

LineTestReport RunLineTest(PortSession& session, io::Board& board, uint16_t portBase,
                           const std::function<void()>& rest, const SocketWalk& walk, LineAnswers& answers,
                           LineView& view, Clock::duration holdLimit) {
    // Overwritten by WalkLines when the session runs the command; kept only when the session
    // refuses before it.
    LineTestReport report{LineTestReport::End::NoPort, {}};
    const std::string refused = session.Run(
        portBase, [&] { report = WalkLines(board, walk, rest, answers, view, session.Stopping(), holdLimit); });
    // A refusal or a lost port gives the session's text; it counts as stopped only when the
    // session's stop was asked, else as no port.
    if (!refused.empty())
        report = {session.Stopping().Requested() ? LineTestReport::End::Stopped : LineTestReport::End::NoPort, refused};
    return report;
}

}  // namespace device
