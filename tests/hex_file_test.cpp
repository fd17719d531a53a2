// SPDX-License-Identifier: GPL-3.0-or-later
// Intel HEX reading and writing, and the Open, Save and Reload commands.
#include <gtest/gtest.h>

#include <filesystem>
#include <streambuf>

#include <sstream>

#include "Programs.h"
#include "shell/HexFile.h"
#include "device/HexText.h"

namespace test {
namespace {

// Every comparison starts from a buffer filled with 0xFF, which is what the reader leaves wherever
// no record wrote.
shell::Buffer Erased() {
    shell::Buffer buffer;
    buffer.fill(0xFF);
    return buffer;
}

// A data record with its checksum.
std::string Record(unsigned address, std::initializer_list<unsigned> bytes, unsigned type = 0) {
    // The checksum covers the count, both address bytes, the type and the data. Record(0, {0x42})
    // sums 0x01 + 0x42 = 0x43 and appends 0x100 - 0x43 = 0xBD, giving ":0100000042BD".
    unsigned sum = static_cast<unsigned>(bytes.size()) + (address >> 8) + (address & 0xFF) + type;
    std::string line = ":" + device::Hex2(static_cast<unsigned>(bytes.size())) + device::Hex4(address) + device::Hex2(type);
    for (unsigned b : bytes) {
        line += device::Hex2(b);
        sum += b;
    }
    return line + device::Hex2(0x100 - (sum & 0xFF)) + "\r\n";
}

// The end record: count 00, address 0000, type 01 and checksum 0x100 - 0x01 = 0xFF.
const std::string kEnd = ":00000001FF\r\n";

struct ReaderCase {
    const char* what;
    std::string text;
    std::string result;
    // Pairs of buffer address and value the reading should leave; every other entry is compared as
    // 0xFF.
    std::vector<std::pair<unsigned, unsigned>> stored;  // address, value; all else stays FF
    // A run of count entries from the given address holding 00, 01, 02 and so on, for records too
    // long to list in stored.
    std::pair<unsigned, unsigned> run{0, 0};            // from address, count: holding 00, 01, 02 ...
};

// Each byte is two hex digits, starting from first and counting up.
std::string Bytes(unsigned count, unsigned first = 0) {
    std::string text;
    for (unsigned i = 0; i < count; ++i) text += device::Hex2(first + i);
    return text;
}

// A type-00 record of count bytes 00, 01, 02 and so on, with the same checksum as Record, built
// for any count.
std::string DataLine(unsigned address, unsigned count) {
    std::vector<unsigned> bytes;
    for (unsigned i = 0; i < count; ++i) bytes.push_back(i);
    unsigned sum = count + (address >> 8) + (address & 0xFF);
    for (unsigned b : bytes) sum += b;
    return ":" + device::Hex2(count) + device::Hex4(address) + "00" + Bytes(count) + device::Hex2(0x100 - (sum & 0xFF)) +
           "\r\n";
}

TEST(HexReader, AcceptsAndRejectsAsTheFormatSays) {
    // Records out of order, LF endings, lower-case digits and a missing final line end all read.
    // An empty line after the end record is refused while a record after it is taken.
    const ReaderCase cases[] = {
        {"records out of order", Record(0x20, {0x11}) + Record(0x00, {0x22, 0x33}) + kEnd, "OK",
         {{0x20, 0x11}, {0x00, 0x22}, {0x01, 0x33}}},
        {"LF line ends", ":0100000042BD\n:00000001FF\n", "OK", {{0, 0x42}}},
        {"lower-case digits", ":02001000abcd76\r\n" + kEnd, "OK", {{0x10, 0xAB}, {0x11, 0xCD}}},
        {"no line end at the very end", ":0100000042BD", "OK", {{0, 0x42}}},
        {"data after the end record", kEnd + Record(0x05, {0x66}), "OK", {{0x05, 0x66}}},
        {"an empty line after the end record", Record(0, {1}) + kEnd + "\r\n", "Invalid Hex File Format . . .",
         {{0, 1}}},
        {"a leading blank", " " + Record(0, {1}), "Invalid Hex File Format . . .", {}},
        {"a NUL at the start", std::string(1, '\0') + Record(0, {1}), "Invalid Hex File Format . . .", {}},
        {"another kind of text", "hello\r\n", "Invalid Hex File Format . . .", {}},
        {"an empty file", "", "OK", {}},
        {"checksum error keeps the record", Record(0x40, {7}) + ":0200500012340A\r\n", "Data Checksum Error . . .",
         {{0x40, 7}, {0x50, 0x12}, {0x51, 0x34}}},
        {"other records are skipped unchecked", ":020000030000ZZ\r\n:00000005FFFFFF\r\n" + Record(1, {9}), "OK",
         {{1, 9}}},
        {"0x7FF8 with 16 bytes", Record(0x7FF8, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}),
         "Address out of range . . .",
         {{0x7FF8, 0}, {0x7FF9, 1}, {0x7FFA, 2}, {0x7FFB, 3}, {0x7FFC, 4}, {0x7FFD, 5}, {0x7FFE, 6}, {0x7FFF, 7}}},
        {"57 data bytes fit a line", DataLine(0x100, 57), "OK", {}, {0x100, 57}},
        {"58 data bytes do not", DataLine(0x100, 58), "Invalid Hex File Format . . .", {}, {0x100, 58}},
        {"zero extended offsets change nothing", Record(0, {0, 0}, 4) + Record(0, {0, 0}, 2) + Record(0x10, {5}),
         "OK", {{0x10, 5}}},
        {"a segment offset moves later data", Record(0, {0x01, 0x00}, 2) + Record(0x0004, {5}), "OK", {{0x1004, 5}}},
        {"a linear offset replaces a segment offset", Record(0, {0x01, 0x00}, 2) + Record(0, {0x00, 0x00}, 4) +
         Record(0x0004, {5}), "OK", {{0x0004, 5}}},
        {"a second segment offset replaces the first", Record(0, {0x01, 0x00}, 2) + Record(0, {0x02, 0x00}, 2) +
         Record(0x0004, {5}), "OK", {{0x2004, 5}}},
        {"a linear offset puts data out of range", Record(0, {0x00, 0x01}, 4) + Record(0x0000, {5}),
         "Address out of range . . .", {}},
        {"a segment offset past the buffer", Record(0, {0x08, 0x00}, 2) + Record(0x0000, {5}),
         "Address out of range . . .", {}},
        {"a field that is not hex", Record(0, {1}) + ":01001000G1AE\r\n", "'0xG1' is not a valid integer value",
         {{0, 1}}},
        {"a line too short for its data", ":0300000001\r\n", "'0x' is not a valid integer value", {{0, 1}}},
        {"a line too short for its type", ":0100\r\n", "'0x' is not a valid integer value", {}},
        {"a type that is not hex", ":0100000G42BD\r\n", "'0x0G' is not a valid integer value", {}},
        {"a sign in a field", ":01-000000\r\n", "'0x-000' is not a valid integer value", {}},
    };
    for (const ReaderCase& c : cases) {
        shell::Buffer buffer = Erased();
        std::istringstream in(c.text);
        EXPECT_EQ(shell::ReadHexStream(in, buffer), c.result) << c.what;
        shell::Buffer expected = Erased();
        // Stored entries are set first and the run after, on a fresh erased buffer.
        for (auto [address, value] : c.stored) expected[address] = static_cast<uint16_t>(value);
        for (unsigned i = 0; i < c.run.second; ++i) expected[c.run.first + i] = static_cast<uint16_t>(i);
        EXPECT_EQ(buffer, expected) << c.what;
    }
}

// A record with its last checksum digit changed.
std::string Corrupted(std::string record) {
    // The record ends with two checksum digits and "\r\n", so size - 3 is the last digit; it is
    // set to '1' if it was '0' and to '0' otherwise, which always changes it.
    char& digit = record[record.size() - 3];
    digit = digit == '0' ? '1' : '0';
    return record;
}

// Read by the command lines' rules and by the windows'.
struct StrictCase {
    const char* name;
    std::string text;
    std::string strict;  // the command lines' result
    // The line number at which the strict reading stops, counted from 1, as the summary reports
    // it.
    size_t line;         // where they stop
    std::string window;  // the windows' result
};

class HexStrictness : public testing::TestWithParam<StrictCase> {};

// The same text is read twice, from fresh streams and buffers: strictly, with the stopping line
// checked, and by the default rules.
TEST_P(HexStrictness, TheCommandLinesRefuseWithTheLineWhatTheWindowsTolerate) {
    const StrictCase& c = GetParam();
    shell::Buffer buffer = Erased();
    std::istringstream in(c.text);
    shell::ImageSummary summary;
    shell::ReadRules strict;
    strict.strict = true;
    EXPECT_EQ(shell::ReadHexStream(in, buffer, strict, &summary), c.strict);
    EXPECT_EQ(summary.lines, c.line);
    buffer = Erased();
    std::istringstream again(c.text);
    EXPECT_EQ(shell::ReadHexStream(again, buffer), c.window);
}

const std::string kOld = Record(0x00, {0x11, 0x22}) + Record(0x10, {0x33}) + kEnd;

// Both readings refuse a bad checksum on an address record; the strict one also refuses text after
// the end record, a lone CR, one address given two values, unknown types, text after the checksum,
// an end record with data and bad checksums on end or start records, all of which the default
// rules accept.
INSTANTIATE_TEST_SUITE_P(
    Cases, HexStrictness,
    testing::Values(
        // A wrong address record would move the data elsewhere: both refuse it.
        StrictCase{"CorruptedSegmentAddress", Record(0, {0x01, 0x00}, 2) + Corrupted(Record(0, {0x02, 0x00}, 2)) +
                                                  Record(4, {5}) + kEnd,
                   "Record Checksum Error . . .", 2, "Record Checksum Error . . ."},
        StrictCase{"CorruptedLinearAddress", Record(0, {1}) + Corrupted(Record(0, {0x00, 0x00}, 4)) + kEnd,
                   "Record Checksum Error . . .", 2, "Record Checksum Error . . ."},
        // cat old.hex new.hex, the new one cut short: its records follow the old end record.
        StrictCase{"DataAfterTheEndRecord", kOld + Record(0x00, {0x44}), "Text after the end record . . .", 4, "OK"},
        StrictCase{"AnEmptyLineAfterTheEndRecord", kOld + "\r\n", "Text after the end record . . .", 4,
                   "Invalid Hex File Format . . ."},
        StrictCase{"ARecordAfterALoneCr", Record(0, {1}).substr(0, 13) + "\r" + Record(0x10, {2}) + kEnd,
                   "Carriage return without a line feed . . .", 1, "OK"},
        StrictCase{"OneAddressTwoBytes", Record(0x20, {1, 2}) + Record(0x21, {3}) + kEnd,
                   "Address 0021 given twice, as 02 and 03 . . .", 2, "OK"},
        StrictCase{"AnUnknownRecordType", Record(0, {1}) + Record(0, {}, 6) + kEnd, "Unknown record type 06 . . .", 2,
                   "OK"},
        StrictCase{"TextAfterTheChecksum", Record(0, {1}).substr(0, 13) + " ; start\r\n" + kEnd,
                   "Text after the checksum . . .", 1, "OK"},
        StrictCase{"AnEndRecordWithData", Record(0, {1}) + Record(0, {0}, 1), "Wrong byte count for record type 01 . . .",
                   2, "OK"},
        StrictCase{"AnEndRecordsChecksum", Record(0, {1}) + ":00000001FE\r\n", "Record Checksum Error . . .", 2, "OK"},
        StrictCase{"AStartAddressChecksum", Record(0, {1}) + Corrupted(Record(0, {0, 0, 0x12, 0x34}, 5)) + kEnd,
                   "Record Checksum Error . . .", 2, "OK"}),
    [](const auto& p) { return std::string(p.param.name); });

// What a strict reading takes: the same bytes given twice, the start address
// records, records of up to 255 bytes, LF line ends, and an offset.
TEST(HexStrictness, TakesWhatTheFormatAllows) {
    // A 255-byte record at 0x0100: the checksum's sum starts with the count 0xFF and the address's
    // high byte 0x01, then adds the bytes 00 to FE.
    std::vector<unsigned> bytes255;
    for (unsigned i = 0; i < 255; ++i) bytes255.push_back(i);
    std::string long255 = ":FF010000";
    unsigned sum = 0xFF + 0x01;
    for (unsigned b : bytes255) {
        long255 += device::Hex2(b);
        sum += b;
    }
    long255 += device::Hex2(0x100 - (sum & 0xFF)) + "\n";
    shell::ReadRules strict;
    strict.strict = true;
    // The same value given twice at 0x21, start address records of types 05 and 03, the long
    // record and an LF end record are all accepted.
    const std::string text = Record(0x20, {1, 2}) + Record(0x21, {2}) + Record(0, {0, 0, 0x12, 0x34}, 5) +
                             Record(0, {0, 0, 0, 0}, 3) + long255 + ":00000001FF\n";
    shell::Buffer buffer = Erased();
    std::istringstream in(text);
    EXPECT_EQ(shell::ReadHexStream(in, buffer, strict), "OK");
    EXPECT_EQ(buffer[0x21], 2);
    EXPECT_EQ(buffer[0x100], 0);
    // The long record's last byte, 0xFE, lands at 0x0100 + 0xFE = 0x01FE.
    EXPECT_EQ(buffer[0x1FE], 0xFE);

    // A ROM linked at 8000: its address 8000 goes to 0000, and nothing may lie below it.
    strict.offset = 0x8000;
    // With offset 0x8000, address 0x8000 goes to entry 0 and 0xFFFF to 0x7FFF; 0x7FFF lies below
    // the offset and is refused. The 0x8000 record comes first, so entry 0 holds 7 in both cases.
    for (const auto& [hex, result] : {std::pair{Record(0x8000, {7}) + Record(0xFFFF, {9}) + kEnd, "OK"},
                                      std::pair{Record(0x8000, {7}) + Record(0x7FFF, {9}) + kEnd,
                                                "Address 7FFF below the offset 8000 . . ."}}) {
        buffer = Erased();
        std::istringstream rom(hex);
        EXPECT_EQ(shell::ReadHexStream(rom, buffer, strict), result);
        EXPECT_EQ(buffer[0], 7);
    }
    // The buffer left by the refused case has no byte at 0x7FFF.
    EXPECT_EQ(buffer[0x7FFF], 0xFF);
}

TEST(HexWriter, AnAddressAbove64KGetsItsLinearAddressRecord) {
    shell::Buffer buffer = Erased();
    // 0x40 bytes written as if they began at 0xFFE0: two records reach 0xFFFF, a type-04 record
    // with upper address 0x0001 follows (checksum 0x100 - 0x07 = 0xF9), and the last two records
    // restart at 0000.
    const std::string text = shell::HexText(buffer, 0x40, 0xFFE0);
    EXPECT_EQ(text, ":10FFE000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF21\r\n"
                    ":10FFF000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF11\r\n"
                    ":020000040001F9\r\n"
                    ":10000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00\r\n"
                    ":10001000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF0\r\n"
                    ":00000001FF\r\n");
    shell::ReadRules at;
    at.strict = true;
    at.offset = 0xFFE0;
    // Buffer entry 0x25 sits at file address 0xFFE0 + 0x25 = 0x10005, past the type-04 record, so
    // the round trip tests that record too.
    buffer[0x25] = 0x5A;
    std::istringstream in(shell::HexText(buffer, 0x40, 0xFFE0));
    shell::Buffer back = Erased();
    // Reading with the same offset puts 0xFFE0 back at entry 0, so the buffer comes back
    // unchanged.
    EXPECT_EQ(shell::ReadHexStream(in, back, at), "OK");
    EXPECT_EQ(back, buffer);
}

TEST(HexWriter, WritesTheWholeDeviceInUpperCaseWithCrLf) {
    TempFolder folder;
    shell::AppState state;
    state.EraseBuffer();
    state.DeviceSize = 2048;
    // The last 16 entries zeroed make the last data record all 00; entry 0x10 gives 0xAB, written
    // in upper case.
    for (unsigned i = 0x7F0; i < 0x800; ++i) state.DataBuffer[i] = 0;
    state.DataBuffer[0x10] = 0xab;
    state.HexFileName = folder / "out.hex";
    shell::WriteHexFile(state);
    ASSERT_EQ(state.ResultText, "OK");
    const std::string text = TempFolder::Read(state.HexFileName);
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // 2048 bytes are 128 records of 16 bytes, then the end record.
    ASSERT_EQ(lines.size(), 129u);
    // getline strips only the LF, so each line keeps its CR.
    EXPECT_EQ(lines[0], ":10000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00\r");
    EXPECT_EQ(lines[1], ":10001000ABFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF44\r");
    EXPECT_EQ(lines[127], ":1007F00000000000000000000000000000000000F9\r");
    EXPECT_EQ(lines[128], ":00000001FF\r");
    // A data line is 43 characters and CRLF, 45 in all; the end record is 11 and CRLF, 13.
    EXPECT_EQ(text.size(), 128 * 45 + 13u);
}

TEST(HexWriter, A1024ByteDeviceGives64LinesAndTheEnd) {
    TempFolder folder;
    shell::AppState state;
    state.EraseBuffer();
    state.DeviceSize = 1024;
    state.HexFileName = folder / "small.hex";
    shell::WriteHexFile(state);
    const std::string text = TempFolder::Read(state.HexFileName);
    // 1024 bytes give 64 data lines and the end record, 65 line feeds.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 65);
    EXPECT_TRUE(text.ends_with("\r\n:00000001FF\r\n"));
}

TEST(HexWriter, AFailedSaveLeavesTheOldFileWhole) {
    TempFolder folder;
    shell::AppState state;
    state.DeviceSize = 1024;
    state.HexFileName = folder / "missing-folder/x.hex";
    shell::WriteHexFile(state);
    // The error names the folder that is missing, not the file.
    EXPECT_EQ(state.ResultText, "File Saving Error . . .\n" + folder / "missing-folder" + ": No such file or directory");

    // A folder standing where the file should be cannot be replaced.
    std::filesystem::create_directory(folder / "dir.hex");
    state.HexFileName = folder / "dir.hex";
    shell::WriteHexFile(state);
    EXPECT_EQ(state.ResultText, "File Saving Error . . .\n" + folder / "dir.hex" + " is not a regular file (a folder)");
    EXPECT_TRUE(std::filesystem::is_directory(folder / "dir.hex"));
    // The folder holds only dir.hex: the failed save left no temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1) << "no temporary left";
}

TEST(HexFile, RoundTripFileBufferFile) {
    TempFolder folder;
    shell::AppState state;
    state.EraseBuffer();
    state.DeviceSize = 8192;
    // (i * 7 + 3) & 0xFF gives a byte pattern that differs from its neighbours, so a shifted or
    // lost byte would show.
    for (size_t i = 0; i < 8192; ++i) state.DataBuffer[i] = static_cast<uint16_t>((i * 7 + 3) & 0xFF);
    const shell::Buffer original = state.DataBuffer;
    state.HexFileName = folder / "a.hex";
    shell::WriteHexFile(state);
    state.EraseBuffer();
    shell::ReadHexFile(state);
    ASSERT_EQ(state.ResultText, "OK");
    EXPECT_EQ(state.DataBuffer, original);
    const std::string first = TempFolder::Read(state.HexFileName);
    state.HexFileName = folder / "b.hex";
    shell::WriteHexFile(state);
    // Writing the buffer read back gives the same text byte for byte.
    EXPECT_EQ(TempFolder::Read(state.HexFileName), first);
}

// The commands, with files on disk and the fake view's dialogs.
struct FileCommands : ::testing::Test {
    Corvina c;
    std::string good, bad;
    void SetUp() override {
        // good holds 12 34 at 0000.
        good = c.folder.Write("good.hex", Record(0x000, {0x12, 0x34}) + kEnd);
        // bad's second record has checksum FF where 0x100 - (0x01 + 0x10 + 0x77) = 0x78 belongs,
        // so it gives a checksum error after its 0x77 is stored.
        bad = c.folder.Write("bad.hex", Record(0x000, {0x56}) + ":0100100077FF\r\n");
    }
};

TEST_F(FileCommands, OpenLoadsAndNamesTheFile) {
    c.view.chosenFile = good;
    c.state.LastFolder = "/start/here/";
    c.state.DataBuffer[0x100] = 0;  // cleared before reading
    c.logic.cmdOpenFileClick();
    // The dialog opens at LastFolder, which then becomes the chosen file's folder with a trailing
    // slash.
    EXPECT_EQ(c.view.dialogFolders, std::vector<std::string>{"/start/here/"});
    EXPECT_TRUE(c.view.boxes.empty());
    EXPECT_EQ(c.state.HexFileName, good);
    EXPECT_EQ(c.state.LastFolder, c.folder.path().string() + "/");
    EXPECT_EQ(c.state.DataBuffer[0x100], 0xFF);
    EXPECT_EQ(c.view.Cell(1, 1), "12");
    // The panel shows only the file's name, in upper case.
    EXPECT_EQ(c.view.panels[0], " Hex File :  GOOD.HEX");
    EXPECT_EQ(c.view.Text(shell::Ctl::stxCkSum), "EE48");
}

TEST_F(FileCommands, AFailedOpenShowsWhatWasReadAndDropsTheName) {
    c.view.chosenFile = bad;
    c.logic.sbtOpenFileClick();
    // A failed open drops the name but keeps the folder and shows the bytes read up to the
    // failure.
    EXPECT_EQ(c.view.boxes, (std::vector<ShownBox>{{"Data Checksum Error . . .", "OPEN FILE", Box::Warning}}));
    EXPECT_EQ(c.state.HexFileName, "");
    EXPECT_EQ(c.state.LastFolder, c.folder.path().string() + "/");
    EXPECT_EQ(c.view.Cell(1, 1), "56");
    EXPECT_EQ(c.view.Cell(1, 2), "77");  // the faulty record's own byte
    EXPECT_EQ(c.view.panels[0], " Hex File :  NONE");
}

TEST_F(FileCommands, OpenOfAMissingFileOrCancelled) {
    // A cancelled dialog shows no box; a file that does not exist gives an opening error.
    c.view.chosenFile = std::nullopt;
    c.logic.mnuFileOpenClick();
    EXPECT_TRUE(c.view.boxes.empty());
    c.view.chosenFile = c.folder / "gone.hex";
    c.logic.mnuFileOpenClick();
    EXPECT_EQ(c.view.boxes, (std::vector<ShownBox>{{"File Opening Error . . .", "OPEN FILE", Box::Warning}}));
}

// What cannot be read is no empty file: a folder, and a stream that fails part-way.
TEST_F(FileCommands, WhatCannotBeReadIsAnOpeningError) {
    std::filesystem::create_directory(c.folder / "firmware");
    c.view.chosenFile = c.folder / "firmware";
    c.logic.mnuFileOpenClick();
    EXPECT_EQ(c.view.boxes, (std::vector<ShownBox>{{"File Opening Error . . .", "OPEN FILE", Box::Warning}}));

    struct FailingBuffer : std::streambuf {
        // The first read throws, so the reader's failing stream gives the opening error, not an
        // empty file's "OK".
        int underflow() override { throw std::ios_base::failure("read error"); }
    } failing;
    std::istream in(&failing);
    shell::Buffer buffer;
    EXPECT_EQ(shell::ReadHexStream(in, buffer), "File Opening Error . . .");
}

TEST_F(FileCommands, ReloadAfterAFailureLeavesTheBufferErased) {
    c.state.HexFileName = bad;
    c.logic.cmdReloadFileClick();
    EXPECT_EQ(c.view.boxes, (std::vector<ShownBox>{{"Data Checksum Error . . .", "RELOAD FILE", Box::Warning}}));
    // Unlike a failed open, a failed reload keeps none of what was read: every entry is 0xFF.
    for (uint16_t entry : c.state.DataBuffer) ASSERT_EQ(entry, 0xFF);
    EXPECT_EQ(c.state.HexFileName, "");
    EXPECT_EQ(c.view.panels[0], " Hex File :  NONE");

    c.view.boxes.clear();
    // With the name dropped there is no file to reload, and no box is shown.
    c.logic.cmdReloadFileClick();  // no file: nothing at all
    EXPECT_TRUE(c.view.boxes.empty());
}

TEST_F(FileCommands, ReloadReadsTheFileAgain) {
    c.state.HexFileName = good;
    // The reload erases before reading, so this byte goes back to 0xFF while the file's 0x34
    // reaches entry 1.
    c.state.DataBuffer[5] = 0x00;
    c.logic.cmdReloadFileClick();
    EXPECT_EQ(c.view.boxes, (std::vector<ShownBox>{{"File Reload OK", "RELOAD HEX FILE", Box::Plain}}));
    EXPECT_EQ(c.state.DataBuffer[5], 0xFF);
    EXPECT_EQ(c.state.DataBuffer[1], 0x34);
}

TEST_F(FileCommands, SaveAddsTheExtensionAndAsksBeforeReplacing) {
    // Only the file's own name decides: a dot in a folder's name is no extension.
    std::filesystem::create_directory(c.folder / "v1.2");
    c.view.chosenFile = c.folder / "v1.2/image";
    c.logic.mnuFileSaveClick();
    EXPECT_EQ(c.state.HexFileName, c.folder / "v1.2/image.hex");
    EXPECT_TRUE(std::filesystem::is_regular_file(c.folder / "v1.2/image.hex"));

    c.view.chosenFile = c.folder / "image";
    c.logic.mnuFileSaveClick();
    EXPECT_TRUE(c.view.boxes.empty());
    EXPECT_EQ(c.state.HexFileName, c.folder / "image.hex");
    // 256 data lines of 45 characters and the 13-character end record, for this state's device
    // size.
    EXPECT_EQ(TempFolder::Read(c.folder / "image.hex").size(), 256 * 45 + 13u);
    EXPECT_EQ(c.view.panels[0], " Hex File :  IMAGE.HEX");

    // No at the question: nothing is written and the buffer still means image.hex.
    c.view.chosenFile = good;
    // The answers are given in order to the questions the view asks; No here leaves good.hex
    // unchanged and the name on image.hex.
    c.view.answers = {Answer::No};
    c.logic.cmdSaveFileClick();
    EXPECT_EQ(c.view.boxes, (std::vector<ShownBox>{{"Over-write exiting file", "SAVE FILE", Box::WarningYesNo}}));
    EXPECT_EQ(TempFolder::Read(good), Record(0x000, {0x12, 0x34}) + kEnd);
    EXPECT_EQ(c.state.HexFileName, c.folder / "image.hex");

    c.view.answers = {Answer::Yes};
    c.logic.sbtSaveFileClick();
    EXPECT_EQ(c.state.HexFileName, good);
    // After Yes, good.hex holds the same text as image.hex, since the buffer is unchanged.
    EXPECT_EQ(TempFolder::Read(good), TempFolder::Read(c.folder / "image.hex"));
}

TEST_F(FileCommands, AFailedSaveDropsTheName) {
    c.state.HexFileName = good;
    c.view.chosenFile = c.folder / "no-such-folder/x.hex";
    c.logic.mnuFileSaveClick();
    // A failed save drops the old name and shows an error box naming the missing folder.
    EXPECT_EQ(c.view.boxes, (std::vector<ShownBox>{{"File Saving Error . . .\n" + c.folder / "no-such-folder" +
                                                        ": No such file or directory", "SAVE FILE", Box::Error}}));
    EXPECT_EQ(c.state.HexFileName, "");
    EXPECT_EQ(c.view.panels[0], " Hex File :  NONE");
}

}  // namespace
}  // namespace test

namespace test {
namespace {

// Files from real toolchains load to the image the tool says they hold.
TEST(HexReader, LoadsWhatRealToolsWrite) {
    struct Case {
        const char* hex;
        const char* image;
        unsigned at;
    };
    // Each hex file must load to its binary image placed at at: blink at 0, the srec_cat file at
    // 0x2345.
    for (const Case& c : {Case{"blink.ihx", "blink.bin", 0}, Case{"srec_cat-offset-2345.hex", "srec_cat-offset-2345.bin", 0x2345}}) {
        const std::string folder = FIXTURES "/";
        shell::AppState state;
        state.EraseBuffer();
        state.HexFileName = folder + c.hex;
        shell::ReadHexFile(state);
        ASSERT_EQ(state.ResultText, "OK") << c.hex;
        const std::string image = TempFolder::Read(folder + c.image);
        ASSERT_FALSE(image.empty());
        shell::Buffer expected;
        expected.fill(0xFF);
        // Entries the image does not cover stay 0xFF.
        for (size_t i = 0; i < image.size(); ++i) expected[c.at + i] = static_cast<uint8_t>(image[i]);
        EXPECT_EQ(state.DataBuffer, expected) << c.hex;
    }
}

}  // namespace
}  // namespace test
