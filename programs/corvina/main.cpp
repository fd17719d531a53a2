// SPDX-License-Identifier: GPL-3.0-or-later
// Corvina: programs Atmel 89-series flash microcontrollers. Built twice: on the
// parallel port, and on the virtual bench as corvina-sim.
#include <iostream>

#include "programs/Boards.h"
#include "programs/ProgramText.h"
#ifdef CQ_BENCH
#include "programs/ChipFiles.h"
#include "programs/FlashChipKind.h"
#include "programs/VirtualChips.h"
#endif
#include "shell/CorvinaDevice.h"
#include "shell/qt/FormAbout.h"
#include "shell/qt/FormMainCorvina.h"
#include "shell/qt/RunProgram.h"

#ifdef CQ_BENCH
// kBench selects the bench's argument handling, and kCommand names the program in its arguments
// and its settings location.
constexpr bool kBench = true;
constexpr const char* kCommand = "corvina-sim";
#else
constexpr bool kBench = false;
constexpr const char* kCommand = "corvina";
#endif

int main(int argc, char** argv) {
    using namespace shell::qt;
    programs::WindowArguments arguments;
    // A status here means the program ends now, with that status. Otherwise arguments has been
    // filled in for the window.
    if (auto status = programs::TakeWindowArguments(argc, argv, kCommand, shell::Program::Corvina, kBench, arguments,
                                                    std::cout, std::cerr))
        return *status;
    shell::CorvinaState state;
#ifdef CQ_BENCH
    programs::VirtualBoard board;
    // Access timing and real-time pacing are set on the bench before any device drives it.
    board.bench.bench.AccessTakes(arguments.accessNanoseconds);
    board.bench.bench.RunInRealTime(arguments.realTime);
    const auto settings = shell::SettingsLocation::ForBench("Corvina.set", kCommand);
    shell::CorvinaDevice flashDevice(state, board.bench.board);
    // On the bench, the flash device drives the virtual board, and the VirtualChips wrapper is
    // what the window gets as device, so both builds pass the same name on.
    programs::VirtualChips<programs::FlashChipKind> device(state, board.bench.bench, flashDevice,
                                                           programs::ChipFolder("corvina-sim"));
#else
    programs::RealBoard board;
    const auto settings = shell::SettingsLocation::ForProgram("Corvina.set", kCommand);
    shell::CorvinaDevice device(state, board.board);
#endif
    // The window is built later through this lambda. state, board and device are locals of main,
    // so they outlive the window that refers to them.
    return RunProgram(argc, argv, {shell::Program::Corvina, arguments.file, [&] {
                                       auto main = std::make_unique<TfrmMainCorvina>(state, board.Parts(&device), settings);
#ifdef CQ_BENCH
                                       main->setWindowTitle(main->windowTitle() + programs::kBenchMarker);
#endif
                                       // The About window is created with the main window as its
                                       // Qt parent, so it is deleted along with the main window.
                                       main->SetModalWindow(shell::Window::About,
                                                            new TfrmAbout(shell::Program::Corvina, main.get()));
                                       // Converts the pointer to the base window type, which is
                                       // what RunProgram takes.
                                       return std::unique_ptr<TfrmMain>(std::move(main));
                                   }});
}
