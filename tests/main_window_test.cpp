// SPDX-License-Identifier: GPL-3.0-or-later
// The main-window logic shared by both programs, run against the fake view.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "Programs.h"

namespace test {
namespace {

// A fresh Corvina shows an erased 4096-byte device: 4096 × 0xFF = 0xFF000, whose low 16 bits give
// the checksum F000.
TEST(FreshStart, CorvinaShowsAnErased89C51) {
    Corvina c;
    EXPECT_EQ(c.view.Text(Ctl::stxCkSum), "F000");
    EXPECT_EQ(c.state.DeviceSize, 4096);
    EXPECT_EQ(c.view.ItemIndex(Ctl::cboType), 0);
    EXPECT_EQ(c.view.panels[0], " Hex File :  NONE");
    EXPECT_FALSE(c.view.Visible(Ctl::stxCmd));
    EXPECT_FALSE(c.view.Visible(Ctl::stxAdres));
    EXPECT_TRUE(c.view.Checked(Ctl::mnuPortLpt1));
    EXPECT_FALSE(c.view.Checked(Ctl::mnuPortLpt2));
    EXPECT_FALSE(c.view.Checked(Ctl::mnuPortLpt3));
    EXPECT_EQ(c.view.Cell(1, 1), "FF");
}

// The 28C64's 8192 erased bytes sum to 0x1FE000, shown as E000; the buffer window starts out
// spanning the whole part, 0000 to 1FFF.
TEST(FreshStart, QuillonShowsAnErased28C64With10msec) {
    Quillon q;
    EXPECT_EQ(q.view.Text(Ctl::stxCkSum), "E000");
    EXPECT_EQ(q.state.DeviceSize, 8192);
    EXPECT_EQ(q.view.ItemIndex(Ctl::cboType), 2);
    EXPECT_EQ(q.view.ItemIndex(Ctl::cboWriteDelay), 4);
    EXPECT_EQ(q.state.WriteDelayTicks, 11932);
    EXPECT_EQ(q.view.Text(Ctl::edtBufStart), "0000");
    EXPECT_EQ(q.view.Text(Ctl::edtBufEnd), "1FFF");
    EXPECT_EQ(q.view.Text(Ctl::edtE2Start), "0000");
}

TEST(Checksum, IsTheLow16BitsOfTheDeviceBytes) {
    struct Case {
        uint16_t deviceSize;
        const char* digits;
    };
    // With every entry at FF, the sum is deviceSize × 0xFF cut to 16 bits: 2048 gives 0x7F800 →
    // F800, 32768 gives 0x7F8000 → 8000, and 0 entries give 0000.
    for (const Case& c : {Case{4096, "F000"}, Case{2048, "F800"}, Case{8192, "E000"}, Case{32768, "8000"},
                          Case{0, "0000"}}) {
        Corvina corvina;
        corvina.state.DeviceSize = c.deviceSize;
        corvina.logic.ShowChecksum();
        EXPECT_EQ(corvina.view.Text(Ctl::stxCkSum), c.digits) << c.deviceSize;
    }
}

TEST(Checksum, ShowsFourDigitsWithLeadingZeros) {
    Corvina c;
    // Only entry 4095, the last one inside the device, is nonzero, so the sum is just A5, padded
    // to four digits.
    c.state.DataBuffer.fill(0);
    c.state.DataBuffer[4095] = 0xA5;
    c.logic.ShowChecksum();
    EXPECT_EQ(c.view.Text(Ctl::stxCkSum), "00A5");
}

TEST(Checksum, CountsOnlyEntriesBelowDeviceSize) {
    Quillon q;  // pick the 28C16, 2048 entries
    q.view.items[Ctl::cboType] = 0;
    q.logic.cboTypeChange();
    ASSERT_EQ(q.view.Text(Ctl::stxCkSum), "F800");
    // Entry 0x0800 lies just past the 28C16's 2048 entries, so changing it leaves the sum alone.
    q.state.DataBuffer[0x0800] = 0x00;
    q.logic.ShowChecksum();
    EXPECT_EQ(q.view.Text(Ctl::stxCkSum), "F800");
    // Dropping one counted entry from FF to 00 takes 0xFF off: 0xF800 − 0xFF = 0xF701.
    q.state.DataBuffer[0x07FF] = 0x00;
    q.logic.ShowChecksum();
    EXPECT_EQ(q.view.Text(Ctl::stxCkSum), "F701");
}

TEST(TypeChange, ChangesTheChecksumButNotTheGrid) {
    Corvina c;
    // Changing the type must not redraw the grid, so entry 3's new value stays unseen until a
    // refresh.
    c.state.DataBuffer[3] = 0x12;  // not shown yet: a refresh would show it
    const int writes = c.view.cellWrites;
    c.view.items[Ctl::cboType] = 1;  // 89C52
    c.logic.cboTypeChange();
    // The 89C52's 8192 entries sum to 0x1FE000 − 0xFF + 0x12 = 0x1FDF13, which is cut to DF13.
    EXPECT_EQ(c.view.Text(Ctl::stxCkSum), "DF13");
    EXPECT_EQ(c.view.cellWrites, writes);
    EXPECT_EQ(c.view.Cell(4, 1), "FF");
}

TEST(Grid, HeadersNameColumnsAndRowAddresses) {
    Corvina c;
    EXPECT_EQ(c.view.column0Width, 36);
    // Columns 1 to 16 carry the headers 00 to 0F; cell (0,0) is never written.
    EXPECT_EQ(c.view.Cell(1, 0), "00");
    EXPECT_EQ(c.view.Cell(11, 0), "0A");
    EXPECT_EQ(c.view.Cell(16, 0), "0F");
    EXPECT_EQ(c.view.cells.count({0, 0}), 0u);
    // Row r is labelled with address (r−1) × 16 after a leading space, so row 2048 reads 7FF0 and
    // the grid covers 32768 entries.
    EXPECT_EQ(c.view.Cell(0, 1), " 0000");
    EXPECT_EQ(c.view.Cell(0, 2), " 0010");
    EXPECT_EQ(c.view.Cell(0, 2048), " 7FF0");
}

TEST(Grid, ScrolledToTheEndShowsTheLastEntries) {
    Corvina c;
    for (size_t i = 0; i < c.state.DataBuffer.size(); ++i) c.state.DataBuffer[i] = i & 0xFF;
    // With row 2041 at the top, only the rows from there down to 2048 are written. Row 2041 starts
    // at (2041−1) × 16 = 0x7F80, and the entry at i holds i & 0xFF.
    c.view.topRow = 2041;
    c.logic.strGridTopLeftChanged();
    EXPECT_EQ(c.view.Cell(0, 2041), " 7F80");
    EXPECT_EQ(c.view.Cell(1, 2041), "80");  // entry 0x7F80
    EXPECT_EQ(c.view.Cell(11, 2041), "8A");
    EXPECT_EQ(c.view.Cell(16, 2048), "FF");  // entry 0x7FFF
    EXPECT_EQ(c.view.Cell(11, 2048), "FA");
    EXPECT_EQ(c.view.Cell(1, 2040), "");     // above the view: never written
    EXPECT_TRUE(c.view.Enabled(Ctl::strGrid));
}

TEST(Grid, ShowsEveryByteAsTwoUpperCaseDigits) {
    Corvina c;
    c.state.DataBuffer[0] = 0x0A;
    c.state.DataBuffer[1] = 0xBC;
    c.state.DataBuffer[127] = 0x00;
    c.logic.RefreshGrid();
    EXPECT_EQ(c.view.Cell(1, 1), "0A");
    EXPECT_EQ(c.view.Cell(2, 1), "BC");
    // Column 16 of row 8 is entry 7 × 16 + 15 = 127.
    EXPECT_EQ(c.view.Cell(16, 8), "00");
}

// The fixture shows a named file, a folder other than the file's and a changed first entry, so
// each test can see which of these clearing resets.
struct ClearBuffer : ::testing::Test {
    Corvina c;
    void SetUp() override {
        c.state.HexFileName = "/home/ann/work/blink.hex";
        c.state.LastFolder = "/elsewhere/";
        c.state.DataBuffer[0] = 0x02;
        c.logic.RefreshGrid();
        c.logic.RefreshFileLabel();
    }
};

TEST_F(ClearBuffer, AnsweredNoChangesNothing) {
    c.view.answers = {Answer::No};
    c.logic.mnuEditClearClick();
    EXPECT_EQ(c.view.boxes, (std::vector<ShownBox>{{"Clear Data Buffer", "CLEAR BUFFER", Box::Question}}));
    EXPECT_EQ(c.state.DataBuffer[0], 0x02);
    EXPECT_EQ(c.state.HexFileName, "/home/ann/work/blink.hex");
    EXPECT_EQ(c.state.LastFolder, "/elsewhere/");
    EXPECT_EQ(c.view.panels[0], " Hex File :  BLINK.HEX");
}

// The folder comes from the file being forgotten and keeps its trailing slash. Every entry goes
// back to 0x00FF, and the checksum returns to F000.
TEST_F(ClearBuffer, AnsweredYesErasesAndForgetsTheFile) {
    c.view.answers = {Answer::Yes};
    c.logic.mnuEditClearClick();
    EXPECT_EQ(c.view.boxes, (std::vector<ShownBox>{{"Clear Data Buffer", "CLEAR BUFFER", Box::Question},
                                                   {"Data Buffer Cleared", "CLEAR BUFFER", Box::Information}}));
    for (uint16_t entry : c.state.DataBuffer) ASSERT_EQ(entry, 0x00FF);
    EXPECT_EQ(c.view.Cell(1, 1), "FF");
    EXPECT_EQ(c.view.Text(Ctl::stxCkSum), "F000");
    EXPECT_EQ(c.state.HexFileName, "");
    EXPECT_EQ(c.state.LastFolder, "/home/ann/work/");  // the next dialog starts there
    EXPECT_EQ(c.view.panels[0], " Hex File :  NONE");
}

TEST(FileLabel, ShowsTheNamePartInUpperCase) {
    struct Case {
        const char* hexFileName;
        const char* label;
    };
    // The label shows the text after the last '/'. Only ASCII a to z are raised to upper case, and
    // an empty name shows NONE.
    const Case cases[] = {
        {"", " Hex File :  NONE"},
        {"/home/ann/work/blink.hex", " Hex File :  BLINK.HEX"},
        {"blink.hex", " Hex File :  BLINK.HEX"},
        {"/home/ann/Übung/tür_1.hex", " Hex File :  TüR_1.HEX"},  // only a to z change
        {"/home/ann/a\\b.hex", " Hex File :  A\\B.HEX"},           // a backslash is part of a Linux name
    };
    for (const Case& c : cases) {
        Corvina corvina;
        corvina.state.HexFileName = c.hexFileName;
        corvina.logic.RefreshFileLabel();
        EXPECT_EQ(corvina.view.panels[0], c.label) << c.hexFileName;
    }
}

TEST(RememberFolder, KeepsTheFolderOfTheCurrentFile) {
    struct Case {
        const char* hexFileName;
        const char* lastFolder;
    };
    // The folder is everything up to and including the last '/'. A bare name gives an empty
    // folder, and an empty name leaves the folder as it was.
    const Case cases[] = {
        {"/home/ann/work/blink.hex", "/home/ann/work/"},
        {"/blink.hex", "/"},
        {"blink.hex", ""},
        {"", "/before/"},  // no file: the folder stays
    };
    for (const Case& c : cases) {
        Corvina corvina;
        corvina.state.LastFolder = "/before/";
        corvina.state.HexFileName = c.hexFileName;
        corvina.logic.RememberFolder();
        EXPECT_EQ(corvina.state.LastFolder, c.lastFolder) << c.hexFileName;
    }
}

TEST(PortMenu, MarksFollowPortBase) {
    struct Case {
        uint16_t portBase;
        bool lpt1, lpt2, lpt3;
    };
    // The marks start as 1 and 3 checked; another base (a port card's) checks none of the three.
    const Case cases[] = {
        {0x378, true, false, false},
        {0x278, false, true, false},
        {0x3BC, false, false, true},
        {0xD010, false, false, false},
    };
    for (const Case& c : cases) {
        Corvina corvina;
        // The marks start with LPT-1 and LPT-3 both checked, so the refresh must clear marks as
        // well as set them.
        corvina.view.checked = {{Ctl::mnuPortLpt1, true}, {Ctl::mnuPortLpt2, false}, {Ctl::mnuPortLpt3, true}};
        corvina.state.PortBase = c.portBase;
        corvina.logic.RefreshPortMenu();
        EXPECT_EQ(corvina.view.Checked(Ctl::mnuPortLpt1), c.lpt1) << std::hex << c.portBase;
        EXPECT_EQ(corvina.view.Checked(Ctl::mnuPortLpt2), c.lpt2) << std::hex << c.portBase;
        EXPECT_EQ(corvina.view.Checked(Ctl::mnuPortLpt3), c.lpt3) << std::hex << c.portBase;
    }
}

// Each of the three ports has its own base: LPT-3 is 0x3BC and LPT-2 is 0x278. Choosing one
// unchecks the other two.
TEST(PortMenu, ChoosingAPortChecksOnlyItAndSetsPortBase) {
    Quillon q;
    q.logic.mnuPortLpt3Click();
    EXPECT_EQ(q.state.PortBase, 0x3BC);
    EXPECT_FALSE(q.view.Checked(Ctl::mnuPortLpt1));
    EXPECT_FALSE(q.view.Checked(Ctl::mnuPortLpt2));
    EXPECT_TRUE(q.view.Checked(Ctl::mnuPortLpt3));
    q.logic.mnuPortLpt2Click();
    EXPECT_EQ(q.state.PortBase, 0x278);
    EXPECT_TRUE(q.view.Checked(Ctl::mnuPortLpt2));
    EXPECT_FALSE(q.view.Checked(Ctl::mnuPortLpt3));
}

TEST(PortMenu, ChoosingTheCheckedPortChangesNothing) {
    Corvina c;
    // LPT-1 is already checked at start, so the click returns early; 0x1234 surviving shows the
    // handler never set 0x378.
    c.state.PortBase = 0x1234;  // would be overwritten if the handler went on
    c.logic.mnuPortLpt1Click();
    EXPECT_EQ(c.state.PortBase, 0x1234);
    EXPECT_TRUE(c.view.Checked(Ctl::mnuPortLpt1));
}

TEST(Windows, AboutAndDeviceInfoOpenModally) {
    Quillon q;
    q.logic.sbtAboutClick();
    q.logic.mnuDeviceInfoClick();
    // The view records windows in the order they were opened.
    EXPECT_EQ(q.view.shown, (std::vector<Window>{Window::About, Window::DeviceInfo}));
}

// Port cards the kernel lists come after the three ports, by their device and
// address; the choice is kept in the settings as 4 + N for /dev/parportN, and
// falls back to LPT-1 where the card is gone.
TEST(PortMenu, PortCardsAreOfferedChosenAndKeptInTheSettings) {
    // Each card is given as its parport number, its base address and its device path; the menu
    // lists them in this order after the three fixed ports.
    const std::vector<io::Parport> cards{{1, 0xD010, "/dev/parport1"}, {4, 0xE000, "/dev/parport4"}};
    std::vector<uint8_t> saved;
    {
        Corvina c(true, nullptr, cards);
        EXPECT_EQ(c.view.portCards, (std::vector<std::string>{"parport1 at 0xD010", "parport4 at 0xE000"}));
        EXPECT_TRUE(c.view.Checked(Ctl::mnuPortLpt1));
        c.logic.mnuPortCardClick(1);
        EXPECT_EQ(c.state.PortBase, 0xE000);
        EXPECT_FALSE(c.view.Checked(Ctl::mnuPortLpt1));
        EXPECT_EQ(c.view.portCardChecked, (std::map<size_t, bool>{{0, false}, {1, true}}));
        c.logic.FormClose();
        const std::string bytes = TempFolder::Read(c.folder / "Program.set");
        // The settings file is 255 bytes long, and byte 2 holds the port choice.
        ASSERT_EQ(bytes.size(), 255u);
        EXPECT_EQ(bytes[2], 4 + 4) << "/dev/parport4";
        saved.assign(bytes.begin(), bytes.end());
        // Going back to a fixed port unchecks every card.
        c.logic.mnuPortLpt2Click();
        EXPECT_EQ(c.view.portCardChecked, (std::map<size_t, bool>{{0, false}, {1, false}}));
    }
    for (const bool cardThere : {true, false}) {
        Corvina c(false, nullptr, cardThere ? cards : std::vector<io::Parport>{});
        // The saved settings are put in place before FormCreate, so start-up reads the card
        // choice. Where the card is gone, it falls back to LPT-1 at 0x378.
        std::ofstream(c.folder / "Program.set", std::ios::binary).write(reinterpret_cast<const char*>(saved.data()), 255);
        c.logic.FormCreate();
        EXPECT_EQ(c.state.PortBase, cardThere ? 0xE000 : 0x378);
        EXPECT_EQ(c.view.Checked(Ctl::mnuPortLpt1), !cardThere);
        EXPECT_TRUE(c.view.portCards.empty() != cardThere);
    }
}

}  // namespace
}  // namespace test
