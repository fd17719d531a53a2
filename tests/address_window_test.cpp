// SPDX-License-Identifier: GPL-3.0-or-later
// Quillon's device list, write delay and address fields.
#include <gtest/gtest.h>

#include "Programs.h"
#include "shell/QuillonMain.h"

namespace test {
namespace {

// The item indexes of the type list that these tests pick; index 1 is not chosen anywhere in this
// file.
enum Type : int { AT28C16 = 0, AT28C64 = 2, AT28C256 = 3, AT29C256 = 4, AT2816 = 5, AT2817 = 6, AT2864 = 7 };

// Each test gets a freshly created Quillon program with its settings in a folder of its own; the
// references below only alias its parts.
struct QuillonTest : ::testing::Test {
    Quillon program;
    shell::QuillonState& state = program.state;
    FakeMainView& view = program.view;
    shell::QuillonMain& logic = program.logic;

    // Stands in for a user's choice: the fake view's selected item is set first, then the change
    // handler the real list would fire is called.
    void Choose(int type) {
        view.items[Ctl::cboType] = type;
        logic.cboTypeChange();
    }
    void ChooseDelay(int index) {
        view.items[Ctl::cboWriteDelay] = index;
        logic.cboWriteDelayChange();
    }
};

// Typed text is taken as plain hex, shown in upper case with four digits, and kept in the state.
// Text that does not parse or lies outside the device falls back: a start to 0000, an end to the
// device's top address.
TEST_F(QuillonTest, AddressFieldsCorrectWhatWasTyped) {
    enum Field { BufStart, BufEnd, E2Start };
    struct Case {
        int type;
        Field field;
        const char* typed;
        const char* shown;
    };
    // For the AT28C16, the top address is 07FF. So "0800" in the start field falls back to 0000,
    // while in the end field it becomes 07FF. The device start falls back to 7FFF for the two 256
    // types and to 0000 for the others.
    const Case cases[] = {
        {AT28C16, BufStart, "FFFF", "0000"},  {AT28C64, BufStart, "FFFF", "0000"},
        {AT28C256, BufStart, "FFFF", "0000"}, {AT28C16, BufEnd, "FFFF", "07FF"},
        {AT28C64, BufEnd, "FFFF", "1FFF"},    {AT29C256, BufEnd, "FFFF", "7FFF"},
        {AT28C256, E2Start, "ZZ", "7FFF"},    {AT29C256, E2Start, "ZZ", "7FFF"},
        {AT28C16, E2Start, "ZZ", "0000"},     {AT28C64, E2Start, "ZZ", "0000"},
        {AT28C64, BufStart, "", "0000"},      {AT28C64, BufEnd, "", "1FFF"},
        {AT28C256, BufEnd, "", "7FFF"},       {AT28C256, BufStart, "7ff", "07FF"},
        {AT28C16, BufStart, "07FF", "07FF"},  {AT28C16, BufStart, "0800", "0000"},
        {AT28C64, BufStart, "1FFF", "1FFF"},  {AT28C64, BufStart, "2000", "0000"},
        {AT28C16, BufEnd, "0800", "07FF"},    {AT28C16, BufEnd, "12", "0012"},
        {AT28C16, E2Start, "100", "0100"},    {AT2864, E2Start, "2000", "0000"},
        {AT28C256, E2Start, "8000", "7FFF"},  {AT28C256, BufStart, "8000", "0000"},
        {AT28C16, BufStart, "0x12", "0000"},  {AT28C16, BufEnd, "-1", "07FF"},
        {AT28C256, BufStart, "7FFF", "7FFF"},  // the top address itself is in range
        {AT28C256, BufStart, "18000", "0000"}, {AT28C16, BufEnd, "10005", "07FF"},  // above 16 bits: not cut to them
    };
    // Both arrays are indexed by Field, so their order must follow the enum's.
    const Ctl ctls[] = {Ctl::edtBufStart, Ctl::edtBufEnd, Ctl::edtE2Start};
    const std::function<uint16_t()> values[] = {[&] { return state.BufferStart; }, [&] { return state.BufferEnd; },
                                                [&] { return state.DeviceStart; }};
    // The cases share one fixture and run in sequence. Each Choose puts the window back over the
    // whole device, as the next test shows, so one case's text does not carry into the next.
    for (const Case& c : cases) {
        Choose(c.type);
        view.texts[ctls[c.field]] = c.typed;
        switch (c.field) {
            case BufStart: logic.edtBufStartExit(); break;
            case BufEnd: logic.edtBufEndExit(); break;
            case E2Start: logic.edtE2StartExit(); break;
        }
        EXPECT_EQ(view.Text(ctls[c.field]), c.shown) << c.type << " " << c.field << " '" << c.typed << "'";
        // The state must hold exactly what the field shows, read back as hex.
        EXPECT_EQ(values[c.field](), std::stoi(c.shown, nullptr, 16)) << c.type << " '" << c.typed << "'";
    }
}

TEST_F(QuillonTest, ATypeChangeResetsTheWindowToTheWholeDevice) {
    view.texts[Ctl::edtBufStart] = "0100";
    logic.edtBufStartExit();
    view.texts[Ctl::edtE2Start] = "0200";
    logic.edtE2StartExit();
    Choose(AT28C16);
    EXPECT_EQ(view.Text(Ctl::edtBufStart), "0000");
    EXPECT_EQ(view.Text(Ctl::edtBufEnd), "07FF");
    EXPECT_EQ(view.Text(Ctl::edtE2Start), "0000");
    EXPECT_EQ(state.BufferStart, 0);
    EXPECT_EQ(state.BufferEnd, 0x7FF);
    EXPECT_EQ(state.DeviceStart, 0);
    // The size is one more than the buffer's end, 0x7FF + 1.
    EXPECT_EQ(state.DeviceSize, 0x800);
    EXPECT_EQ(view.Text(Ctl::stxCkSum), "F800");
}

// Each list index is stored as itself and as the tick count at the same position in this table.
TEST_F(QuillonTest, WriteDelayTicksFollowTheList) {
    const uint16_t ticks[] = {1193, 2387, 3579, 5965, 11932};
    for (int index = 0; index < 5; ++index) {
        ChooseDelay(index);
        EXPECT_EQ(state.WriteDelayIndex, index);
        EXPECT_EQ(state.WriteDelayTicks, ticks[index]);
    }
}

// Choosing any of the three old types forces index 4 even after the shortest delay was picked.
TEST_F(QuillonTest, OldEepromsForceTheLongDelayOnlyWhenChosen) {
    for (int type : {AT2816, AT2817, AT2864}) {
        ChooseDelay(0);
        Choose(type);
        EXPECT_EQ(view.ItemIndex(Ctl::cboWriteDelay), 4) << type;
        EXPECT_EQ(state.WriteDelayIndex, 4) << type;
        EXPECT_EQ(state.WriteDelayTicks, 11932) << type;
    }
    Choose(AT2816);
    // Leaving an old type for another one does not undo the forced delay.
    Choose(AT28C64);  // stays at 10 msec
    EXPECT_EQ(view.ItemIndex(Ctl::cboWriteDelay), 4);
    ChooseDelay(1);   // the user may still choose a shorter one
    // A later type change keeps whatever delay the user picked last.
    Choose(AT28C16);
    EXPECT_EQ(view.ItemIndex(Ctl::cboWriteDelay), 1);
    EXPECT_EQ(state.WriteDelayTicks, 2387);
}

}  // namespace
}  // namespace test
