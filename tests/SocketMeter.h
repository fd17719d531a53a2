// SPDX-License-Identifier: GPL-3.0-or-later
// A multimeter on the bench's socket: what each pin of a socket reads for the
// lines the board drives, from the board's wiring as the bench's chip models
// and waveform dump see it, written here apart from the line test's tables so
// that the test holds each table against it. Pins the board does not drive
// are not in the reading.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "device/LineTest.h"
#include "sim/FlashChipFacts.h"
#include "sim/LinesFile.h"
#include "sim/Socket.h"

namespace test {

enum class Socket { Forty, Twenty, Eeprom };

// A probe's place: a socket pin, or (true, 16) a pin of the port's connector.
using Place = std::pair<bool, int>;
using Reading = std::map<Place, device::Level>;

inline std::string PlaceText(const Place& place) {
    return (place.first ? "port pin " : "pin ") + std::to_string(place.second);
}

inline Reading Measure(Socket socket, const sim::SocketLines& l) {
    using device::Level;
    namespace pins = sim::flash_pins;
    const auto level = [](bool high) { return high ? Level::Five : Level::Zero; };
    const bool supply = l.SupplyOn(), vpp = !(l.controlPort & 0x02), progLow = l.controlPort & 0x01;
    const uint8_t c = l.controlRegister;
    const auto bus = [&](int bit) { return l.bus ? level(*l.bus >> bit & 1) : Level::Open; };
    Reading r;
    switch (socket) {
        case Socket::Forty: {
            r[{false, 40}] = level(supply);
            r[{false, 31}] = vpp ? Level::Twelve : level(supply);  // EA/VPP: high with the supply, 12 V on demand
            r[{false, 30}] = level(!progLow);
            r[{true, 16}] = level(l.controlPort & 0x04);
            for (int bit = 0; bit < 8; ++bit) r[{false, 1 + bit}] = level(l.addressLow >> bit & 1);  // P1
            for (int bit = 0; bit < 6; ++bit) r[{false, 21 + bit}] = level(l.addressHigh >> bit & 1);  // P2.0-P2.5
            r[{false, 10}] = level(l.addressHigh & 0x40);  // P3.0
            r[{false, 14}] = level(l.addressHigh & 0x80);  // P3.4
            for (int bit = 0; bit < 8; ++bit) r[{false, 39 - bit}] = bus(bit);  // P0
            r[{false, 27}] = level(c & pins::kP26);
            r[{false, 28}] = level(c & pins::kP27);
            r[{false, 13}] = level(c & pins::kP33);
            r[{false, 16}] = level(c & pins::kP36);
            r[{false, 17}] = level(c & pins::kP37);
            break;
        }
        case Socket::Twenty: {
            const bool resetHeld = l.addressHigh & 0x02;
            r[{false, 20}] = level(supply);
            r[{false, 1}] = resetHeld ? Level::Zero : vpp ? Level::Twelve : Level::Five;  // RST/VPP
            r[{false, 6}] = level(!progLow);
            r[{false, 5}] = level(l.addressHigh & 0x01);  // XTAL1
            r[{true, 16}] = level(l.controlPort & 0x04);
            for (int bit = 0; bit < 8; ++bit) r[{false, 19 - bit}] = bus(bit);  // mirrored: bus line 7 at P1.0, pin 12
            r[{false, 7}] = level(c & pins::kSmallP33);
            r[{false, 8}] = level(c & pins::kSmallP34);
            r[{false, 9}] = level(c & pins::kSmallP35);
            r[{false, 11}] = level(c & pins::kSmallP37);
            break;
        }
        case Socket::Eeprom: {
            constexpr int kLowPins[8] = {10, 9, 8, 7, 6, 5, 4, 3};       // A0-A7
            constexpr int kHighPins[7] = {25, 24, 21, 23, 2, 26, 1};     // A8-A14
            constexpr int kDataPins[8] = {11, 12, 13, 15, 16, 17, 18, 19};  // I/O0-I/O7
            r[{false, 28}] = level(supply);
            for (int bit = 0; bit < 8; ++bit) r[{false, kLowPins[bit]}] = level(l.addressLow >> bit & 1);
            for (int bit = 0; bit < 7; ++bit) r[{false, kHighPins[bit]}] = level(l.addressHigh >> bit & 1);
            for (int bit = 0; bit < 8; ++bit) r[{false, kDataPins[bit]}] = bus(bit);
            r[{false, 22}] = level(c & 0x02);  // /OE
            r[{false, 20}] = level(c & 0x04);  // /CE
            r[{false, 27}] = level(!progLow);  // /WE, held low by control bit 0
            break;
        }
    }
    return r;
}

// The lines as the bench's lines file keeps them.
inline sim::SocketLines LinesOf(const sim::LinesFile::State& state) {
    sim::SocketLines lines;
    lines.controlRegister = state.controlRegister;
    lines.addressHigh = state.addressHigh;
    lines.addressLow = state.addressLow;
    lines.controlPort = state.controlPort;
    lines.bus = state.bus;
    return lines;
}

// What a step of `walk` should show against the reading at rest: its pin and
// the pin that follows it at their levels, the other data lines low in a data
// step, everything else as at rest; and the step's own idea of the rest. Empty
// when the reading agrees, else what differs.
inline std::string StepDiffers(const device::SocketWalk& walk, size_t index, const Reading& rest, const Reading& step) {
    const device::LineStep& s = walk.steps[index];
    Reading expected = rest;
    std::string wrong;
    const Place shown{s.shows.onPort, s.shows.pin};
    if (!rest.count(shown)) return "the meter has no " + PlaceText(shown);
    if (rest.at(shown) != s.atRest) wrong += PlaceText(shown) + " at rest reads " +
                                             std::string(device::LevelText(rest.at(shown))) + "; ";
    const bool dataStep = s.drives.source == device::Source::DataLines;
    for (auto& [place, level] : expected)
        if (dataStep && level == device::Level::Open) level = device::Level::Zero;  // the rest of the bus
    expected[shown] = s.shows.level;
    if (s.follows) expected[{s.follows->onPort, s.follows->pin}] = s.follows->level;
    for (const auto& [place, level] : expected)
        if (step.at(place) != level)
            wrong += PlaceText(place) + " reads " + std::string(device::LevelText(step.at(place))) + ", not " +
                     std::string(device::LevelText(level)) + "; ";
    return wrong;
}

}  // namespace test
