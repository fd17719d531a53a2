// SPDX-License-Identifier: GPL-3.0-or-later
// The EEPROM board's socket line by line, for the line test: which register
// bit reaches which pin, the level a meter reads there in the step and at rest.
#pragma once

#include "device/LineTest.h"

namespace eeprom {

const device::SocketWalk& SocketWalk();

}  // namespace eeprom
