// SPDX-License-Identifier: GPL-3.0-or-later
// The flash board's two sockets line by line, for the line test: which
// register bit reaches which pin, the level a meter reads there in the step
// and at rest.
#pragma once

#include <cstdint>

#include "device/LineTest.h"

namespace flash {

const device::SocketWalk& FortyPinWalk();
const device::SocketWalk& TwentyPinWalk();

// The walk of the socket the device sits in.
const device::SocketWalk& SocketWalkFor(uint16_t deviceType);

}  // namespace flash
