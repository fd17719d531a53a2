// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/CorvinaDevice.h"

#include "flash/FlashEntries.h"
#include "flash/FlashSocketWalks.h"

namespace shell {
namespace {

// Each entry builds its request from the shared state at the moment it is called. A device type,
// buffer or program-bit change made in the window before a command is therefore what that command
// uses.
flash::Request RequestOf(CorvinaState& state, device::ProgressSink& progress) {
    return {state.DeviceType, state.DataBuffer, progress, state.ProgramBits};
}

}  // namespace

std::string CorvinaDevice::BlankCheckDevice(device::ProgressSink& progress) {
    return flash::BlankCheckDevice(socket_, RequestOf(state_, progress));
}

std::string CorvinaDevice::ReadDevice(device::ProgressSink& progress) {
    return flash::ReadDevice(socket_, RequestOf(state_, progress));
}

std::string CorvinaDevice::WriteDevice(device::ProgressSink& progress) {
    return flash::WriteDevice(socket_, RequestOf(state_, progress));
}

std::string CorvinaDevice::VerifyDevice(device::ProgressSink& progress) {
    return flash::VerifyDevice(socket_, RequestOf(state_, progress));
}

std::string CorvinaDevice::ReadSignature(device::ProgressSink& progress) {
    return flash::ReadSignature(socket_, RequestOf(state_, progress));
}

std::string CorvinaDevice::EraseDevice(device::ProgressSink& progress) {
    return flash::EraseDevice(socket_, RequestOf(state_, progress));
}

// The decision belongs to the flash layer; the window only learns whether a read's text leaves the
// buffer's bytes standing.
bool CorvinaDevice::ReadInDoubt(const std::string& result) const { return flash::ReadInDoubt(result); }

void CorvinaDevice::StartUpBoard() { flash::StartUpBoard(board_); }

// The socket's rest state depends on the selected device type, so it is looked up each time rather
// than fixed at construction.
void CorvinaDevice::BoardIdle() { flash::BoardIdle(socket_, state_.DeviceType); }

// This takes the address of the walk SocketWalkFor gives, so it never returns nullptr, unlike the
// DeviceLayer default.
const device::SocketWalk* CorvinaDevice::LinesOfSocket() const { return &flash::SocketWalkFor(state_.DeviceType); }

}  // namespace shell
