// SPDX-License-Identifier: GPL-3.0-or-later
// The socket line test: one line of a socket at a time, held at a level a
// multimeter can read, for the faults the board self-test cannot see (the
// supply switch, the programming voltage, a broken trace from a register to a
// pin). Each socket's walk is a table of steps; one stepper runs them all,
// with the port held for the whole walk, the board at rest between steps and
// on every way out, and each step held until the user answers, at most
// kLineHoldLimit.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "device/PortSession.h"
#include "device/Stop.h"
#include "io/Unitio.h"

namespace device {

// Where a line comes from on the board.
enum class Source : uint8_t {
    ControlPort,      // the parallel port's control bits 0-2
    ControlRegister,  // the board's control register; its bit 7 switches the socket's supply (0 = on)
    AddressHigh,      // the high-address register
    AddressLow,       // the low-address latch
    DataLines,        // the bus register, driving the data lines
};

// A register bit at the level a step holds it; all else stays at rest.
struct RegisterBit {
    Source source;
    uint8_t bit;
    bool level;
};

// What a meter reads on a pin.
enum class Level : uint8_t { Open, Zero, Five, Twelve };

// "about 5 V"; "open" for a line nothing drives.
std::string_view LevelText(Level level);

// A pin to put the probe on, and the level it shows.
struct PinLevel {
    int pin;
    std::string_view name;  // "EA/VPP"
    Level level;
    bool onPort = false;    // a pin of the port's 25-pin connector, not of the socket
};

struct LineStep {
    PinLevel shows;      // the line the step is for, at its level in the step
    Level atRest;        // the same pin with the board at rest
    RegisterBit drives;
    std::optional<RegisterBit> needs = std::nullopt;  // a bit the line needs set first
    std::optional<PinLevel> follows = std::nullopt;  // a pin that comes along on the board (EA/VPP with VCC)
};

// Every bit a table names is one the board has: the port's control bits
// 0-2 reach the sockets, the registers have eight.
constexpr bool BitsOnTheBoard(std::span<const LineStep> steps) {
    const auto valid = [](const RegisterBit& b) { return b.bit < (b.source == Source::ControlPort ? 3 : 8); };
    for (const LineStep& step : steps)
        if (!valid(step.drives) || (step.needs && !valid(*step.needs))) return false;
    return true;
}

struct SocketWalk {
    std::string_view socket;                 // "the 40-pin socket"
    std::span<const std::string_view> pins;  // the chip's pin names, pin 1 first, for the drawing
    int ground;                              // the pin the meter's other probe goes on
    std::span<const LineStep> steps;
    std::string_view otherSocket = {};       // where the board's other socket is walked, if it has one
};

// A step is held this long at most; then the board rests and the test ends.
inline constexpr std::chrono::seconds kLineHoldLimit{120};

// The texts every front end shows: the opening screen's, asking for an empty
// socket; a step's heading, "Step 3 of 33"; its line, "Pin 31 (EA/VPP):
// about 12 V against pin 20 (GND)."; and what else holds in it.
std::string OpeningText(const SocketWalk& walk);
std::string StepHeading(const SocketWalk& walk, size_t step);
std::string StepText(const SocketWalk& walk, const LineStep& step);
std::string StepNote(const LineStep& step);

enum class LineAnswer : uint8_t { Next, Back, Stop };

// Where the user's answers come from.
class LineAnswers {
public:
    virtual ~LineAnswers() = default;
    // The next answer; none when `deadline` passed, or as soon as `stop` is requested.
    virtual std::optional<LineAnswer> Await(std::chrono::steady_clock::time_point deadline,
                                            const StopRequest& stop) = 0;
};

// The window's: the dialog's buttons put answers in from the window's
// thread, the walk takes them on its own.
class AnswerQueue : public LineAnswers {
public:
    void Put(LineAnswer answer);
    void Clear();
    std::optional<LineAnswer> Await(std::chrono::steady_clock::time_point deadline, const StopRequest& stop) override;

private:
    std::mutex mutex_;
    std::condition_variable put_;
    std::deque<LineAnswer> answers_;
};

// Where the walk is: the opening screen (no step), or a step held on the board.
struct LineScreen {
    const SocketWalk* walk = nullptr;
    std::optional<size_t> step;
    bool Last() const { return step && *step + 1 == walk->steps.size(); }
};

// Who shows the screens; called on the walk's thread, with the step's lines
// already held.
class LineView {
public:
    virtual ~LineView() = default;
    virtual void Show(const LineScreen& screen) = 0;
};

struct LineTestReport {
    enum class End : uint8_t {
        Walked,    // every step was shown and answered
        Stopped,   // the user or a signal stopped it
        TimedOut,  // a step was held longer than the limit without an answer
        NoPort,    // the port could not be had, or stopped answering: the text says why
    } end;
    std::string text;
};

// The walk itself, with the port claimed and the board at rest; `rest` puts
// the board at rest, between steps and at the end.
LineTestReport WalkLines(io::Board& board, const SocketWalk& walk, const std::function<void()>& rest,
                         LineAnswers& answers, LineView& view, const StopRequest& stop,
                         std::chrono::steady_clock::duration holdLimit = kLineHoldLimit);

// The whole command: the port held through `session` for the whole walk,
// the board at rest before it and on every way out, the session's stop heard.
LineTestReport RunLineTest(PortSession& session, io::Board& board, uint16_t portBase,
                           const std::function<void()>& rest, const SocketWalk& walk, LineAnswers& answers,
                           LineView& view, std::chrono::steady_clock::duration holdLimit = kLineHoldLimit);

}  // namespace device
