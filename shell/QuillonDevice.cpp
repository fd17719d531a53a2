// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/QuillonDevice.h"

#include "eeprom/EepromEntries.h"
#include "eeprom/EepromSocketWalk.h"

namespace shell {
namespace {

// Builds the request anew from the state for each command. Each command therefore sees the device
// type, buffer window, device start, write delay ticks and both protection flags as they stand
// when it begins, including any menu change made just before.
eeprom::Request RequestOf(QuillonState& state, device::ProgressSink& progress) {
    eeprom::Request request{state.DeviceType, state.DataBuffer, progress,
                            {state.BufferStart, state.BufferEnd, state.DeviceStart}, state.WriteDelayTicks};
    request.protect = state.KeepProtected;
    request.unprotectFirst = state.UnprotectFirst;
    return request;
}

}  // namespace

// Each command method only forwards to the eeprom entry of the same name, with the one socket this
// object owns. The entry's message comes back unchanged.
std::string QuillonDevice::BlankCheckDevice(device::ProgressSink& progress) {
    return eeprom::BlankCheckDevice(socket_, RequestOf(state_, progress));
}

std::string QuillonDevice::ReadDevice(device::ProgressSink& progress) {
    return eeprom::ReadDevice(socket_, RequestOf(state_, progress));
}

std::string QuillonDevice::WriteDevice(device::ProgressSink& progress) {
    return eeprom::WriteDevice(socket_, RequestOf(state_, progress));
}

std::string QuillonDevice::VerifyDevice(device::ProgressSink& progress) {
    return eeprom::VerifyDevice(socket_, RequestOf(state_, progress));
}

std::string QuillonDevice::EraseDevice(device::ProgressSink& progress) {
    return eeprom::EraseDevice(socket_, RequestOf(state_, progress));
}

std::string QuillonDevice::ProtectDevice(device::ProgressSink& progress) {
    return eeprom::ProtectDevice(socket_, RequestOf(state_, progress));
}

std::string QuillonDevice::UnprotectDevice(device::ProgressSink& progress) {
    return eeprom::UnprotectDevice(socket_, RequestOf(state_, progress));
}

// StartUpBoard works on the board directly, while BoardIdle and RestAtStart go through the socket
// that was built on the same board.
void QuillonDevice::StartUpBoard() { eeprom::StartUpBoard(board_); }

void QuillonDevice::BoardIdle() { eeprom::BoardIdle(socket_); }

void QuillonDevice::RestAtStart() { eeprom::RestAtStart(socket_); }

// The walk comes from the eeprom entries and not from this object's state, so it is the same for
// every device type.
const device::SocketWalk* QuillonDevice::LinesOfSocket() const { return &eeprom::SocketWalk(); }

}  // namespace shell
