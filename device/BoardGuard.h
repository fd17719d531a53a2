// SPDX-License-Identifier: GPL-3.0-or-later
// One guard for the board over the whole process. While a command holds the
// board, every way the process can end except SIGKILL puts the board at rest
// first:
// - a signal whose default action would end the process asks the command to
//   stop at its next byte or step instead (the program ends afterwards, as the
//   signal asked); one the program ignores or handles itself is left to it;
// - SIGPIPE is ignored: a write to a closed pipe is an error the program reports;
// Every disposition the programs set is set here (see EndOnSignals and
// IgnoreBrokenPipes below).
// - Ctrl-Z waits until the board is at rest;
// - exit() or quick_exit() called from a library (Qt's X connection gone, say)
//   stops a command on another thread and waits for its rest, or, on the
//   command's own thread, writes the rest at once;
// - std::terminate and the fatal signals (a fault in the program) write the
//   rest with async-signal-safe calls only, then end the process as they would.
// The port session holds the board; every program gets the guard through it.
#pragma once

#include <chrono>
#include <vector>

#include "device/Stop.h"
#include "io/LastResort.h"
#include "io/PortIo.h"

namespace device {

// The catchable signals whose default action ends the process, besides the
// fatal ones and SIGPIPE: the real-time signals among them.
const std::vector<int>& EndingSignals();

// The signals of a fault in the program, and abort()'s.
const std::vector<int>& FatalSignals();

// How long a process that is ending waits for a command on another thread to
// stop and rest the board, before it writes the rest itself.
inline constexpr std::chrono::milliseconds kEndingPatience{3000};

class BoardHold {
public:
    // A command on `port` holds the board from now on; `stop` hears the signals.
    BoardHold(StopRequest& stop, io::PortIo& port);
    ~BoardHold();
    BoardHold(const BoardHold&) = delete;
    BoardHold& operator=(const BoardHold&) = delete;

    // The rest sequence's writes, recorded when the command rested the board:
    // what the last resort writes.
    void RestIs(const io::RestWrites& rest);

private:
    int slot_ = -1;
};

// A program that ends on a signal its own way (the window, which closes
// itself and saves its settings first): every ending signal the program does
// not ignore stops the commands that hold the board, then calls `ended` from
// the handler, which may only make async-signal-safe calls. Taken for the
// whole process; the guard's own handling gives way to it.
void EndOnSignals(void (*ended)(int signal) noexcept);

// The signal's default action, now: the process ends as `signal` asked.
void TakeDefaultAction(int signal) noexcept;

// A write to a closed pipe is an error the program reports, for the whole
// process, never its death in the middle of a line.
void IgnoreBrokenPipes();

// exit() or quick_exit() has begun while a command held the board: the
// command's thread, once it has rested the board, touches nothing else.
bool ProcessIsEnding() noexcept;

}  // namespace device
