// SPDX-License-Identifier: GPL-3.0-or-later
// Quillon: programs parallel EEPROMs. Built twice: on the parallel port, and
// on the virtual bench as quillon-sim.
#include <iostream>

#include "programs/Boards.h"
#include "programs/ProgramText.h"
#ifdef CQ_BENCH
#include "programs/ChipFiles.h"
#include "programs/EepromChipKind.h"
#include "programs/VirtualChips.h"
#endif
#include "shell/QuillonDevice.h"
#include "shell/qt/FormAbout.h"
#include "shell/qt/FormDeviceInfo.h"
#include "shell/qt/FormMainQuillon.h"
#include "shell/qt/RunProgram.h"

#ifdef CQ_BENCH
constexpr bool kBench = true;
constexpr const char* kCommand = "quillon-sim";
#else
constexpr bool kBench = false;
constexpr const char* kCommand = "quillon";
#endif

// Builds one of two programs from the same code: with CQ_BENCH defined, the window drives virtual
// chips on a simulated board, otherwise the parallel-port board. kBench and kCommand carry that
// choice into argument handling, the settings file's location and the window title.
int main(int argc, char** argv) {
    using namespace shell::qt;
    programs::WindowArguments arguments;
    // When TakeWindowArguments returns a status, main ends with it and no window is built.
    if (auto status = programs::TakeWindowArguments(argc, argv, kCommand, shell::Program::Quillon, kBench, arguments,
                                                    std::cout, std::cerr))
        return *status;
    // The state, board, device and settings are all locals of main. The window factory below
    // captures them by reference, so they outlive every window RunProgram makes.
    shell::QuillonState state;
#ifdef CQ_BENCH
    programs::VirtualBoard board;
    // The bench takes its access time and real-time pacing from the command line before any device
    // is built on it.
    board.bench.bench.AccessTakes(arguments.accessNanoseconds);
    board.bench.bench.RunInRealTime(arguments.realTime);
    const auto settings = shell::SettingsLocation::ForBench("Marrow.set", kCommand);
    shell::QuillonDevice eepromDevice(state, board.bench.board);
    // On the bench the real QuillonDevice is wrapped, and the wrapper takes the name `device`, so
    // the window factory reads the same in both builds and hands the wrapper to board.Parts.
    programs::VirtualChips<programs::EepromChipKind> device(state, board.bench.bench, eepromDevice,
                                                            programs::ChipFolder("quillon-sim"));
#else
    programs::RealBoard board;
    const auto settings = shell::SettingsLocation::ForProgram("Marrow.set", kCommand);
    shell::QuillonDevice device(state, board.board);
#endif
    return RunProgram(argc, argv, {shell::Program::Quillon, arguments.file, [&] {
                                       // The main window is made only when RunProgram calls this
                                       // factory.
                                       auto main = std::make_unique<TfrmMainQuillon>(state, board.Parts(&device), settings);
#ifdef CQ_BENCH
                                       // The bench build marks its title so it is not taken for
                                       // the real programmer.
                                       main->setWindowTitle(main->windowTitle() + programs::kBenchMarker);
#endif
                                       // Both modal windows get the main window as their parent.
                                       main->SetModalWindow(shell::Window::About,
                                                            new TfrmAbout(shell::Program::Quillon, main.get()));
                                       main->SetModalWindow(shell::Window::DeviceInfo, new TfrmDeviceInfo(main.get()));
                                       // Returned as the base type RunProgram works with.
                                       return std::unique_ptr<TfrmMain>(std::move(main));
                                   }});
}
