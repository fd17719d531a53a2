// SPDX-License-Identifier: GPL-3.0-or-later
// The three formats of a chip image: the S-record reader and writer, raw
// images, the format a name gives, and the windows' Open, Save and Reload in
// each, with files made by a real tool (srec_cat) written to the bench's chips.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <sstream>

#include "FakeMainView.h"
#include "Programs.h"
#include "TempFolder.h"
#include "device/HexText.h"
#include "shell/CorvinaDevice.h"
#include "shell/ImageFile.h"
#include "shell/QuillonDevice.h"
#include "shell/SRecordFile.h"
#include "sim/EepromChip.h"
#include "sim/FlashChip.h"

namespace test {
namespace {

shell::Buffer Erased() {
    shell::Buffer buffer;
    buffer.fill(0xFF);
    return buffer;
}

// One S-record with its checksum: type, address of `width` bytes, data.
std::string SRec(char type, uint32_t address, uint32_t width, std::initializer_list<unsigned> bytes) {
    // The byte count covers the address bytes, the data bytes and one checksum byte. For example,
    // an S1 record at 0x0010 with data {1, 2} has count 2 + 2 + 1 = 5, which gives "S105". The
    // checksum sum starts from this count.
    const unsigned count = width + static_cast<unsigned>(bytes.size()) + 1;
    std::string line = std::string("S") + type + device::Hex2(count);
    unsigned sum = count;
    // Address bytes go out most significant first. `i-- > 0` runs `width` times, from width-1 down
    // to 0, so width 3 and address 0x20 emit 00 00 20.
    for (uint32_t i = width; i-- > 0;) {
        line += device::Hex2((address >> (8 * i)) & 0xFF);
        sum += (address >> (8 * i)) & 0xFF;
    }
    for (unsigned b : bytes) {
        line += device::Hex2(b);
        sum += b;
    }
    // The checksum is the ones' complement of the low byte of the sum. For an S1 at 0 with AA: 4 +
    // 0 + 0 + 0xAA = 0xAE, and ~0xAE gives 0x51, so the record is "S1040000AA51", as written out
    // in the cases below. For kS9 the sum is 3, which gives FC.
    return line + device::Hex2(~sum & 0xFF) + "\n";
}

std::string Corrupted(std::string record) {
    // The record ends in two checksum digits and "\n", so size-2 is the checksum's low digit. '0'
    // becomes '1' and any other digit becomes '0', so the digit always changes and the checksum no
    // longer fits. For example, kS9's "FC" becomes "F0".
    char& digit = record[record.size() - 2];
    digit = digit == '0' ? '1' : '0';
    return record;
}

// `window` is what a default read returns and `strict` is what a strict read returns. `line` is
// summary.lines after the strict read. `stored` lists the bytes the default read leaves in an
// erased buffer; every other address must still be 0xFF.
struct SRecordCase {
    const char* name;
    std::string text;
    std::string window, strict;  // each reading's result
    size_t line;                 // where the strict one stops
    std::vector<std::pair<unsigned, unsigned>> stored;  // by the window's reading
};

class SRecordReader : public testing::TestWithParam<SRecordCase> {};

// The same text is read twice. The first read uses default rules and checks both the result and
// every byte stored. The second uses strict rules with a summary and checks only the result and
// the line count, not the buffer.
TEST_P(SRecordReader, ChecksEveryRecordAndTheCount) {
    const SRecordCase& c = GetParam();
    shell::Buffer buffer = Erased();
    std::istringstream in(c.text);
    EXPECT_EQ(shell::ReadSRecordStream(in, buffer), c.window);
    shell::Buffer expected = Erased();
    for (auto [address, value] : c.stored) expected[address] = static_cast<uint16_t>(value);
    EXPECT_EQ(buffer, expected);

    shell::ReadRules strict;
    strict.strict = true;
    shell::ImageSummary summary;
    std::istringstream again(c.text);
    buffer = Erased();
    EXPECT_EQ(shell::ReadSRecordStream(again, buffer, strict, &summary), c.strict);
    EXPECT_EQ(summary.lines, c.line);
}

// The header carries the data bytes 'h' and 'i'; the summary test below expects them back as the
// text "hi".
const std::string kHeader = SRec('0', 0, 2, {'h', 'i'});
const std::string kS9 = SRec('9', 0, 2, {});

INSTANTIATE_TEST_SUITE_P(
    Cases, SRecordReader,
    testing::Values(
        SRecordCase{"S1S2S3", kHeader + SRec('1', 0x0010, 2, {1, 2}) + SRec('2', 0x000020, 3, {3}) +
                                  SRec('3', 0x00000030, 4, {4}) + SRec('5', 3, 2, {}) + kS9,
                    "OK", "OK", 6, {{0x10, 1}, {0x11, 2}, {0x20, 3}, {0x30, 4}}},
        SRecordCase{"S28AndS8", SRec('2', 0x007FFF, 3, {9}) + SRec('8', 0, 3, {}), "OK", "OK", 2, {{0x7FFF, 9}}},
        SRecordCase{"CrLfLineEnds", "S1040000AA51\r\nS9030000FC\r\n", "OK", "OK", 2, {{0, 0xAA}}},
        SRecordCase{"ADataChecksum", SRec('1', 0, 2, {1}) + Corrupted(SRec('1', 0x10, 2, {2})) + kS9,
                    "Data Checksum Error . . .", "Data Checksum Error . . .", 2, {{0, 1}, {0x10, 2}}},
        SRecordCase{"AHeaderChecksum", Corrupted(kHeader) + SRec('1', 0, 2, {1}) + kS9, "Record Checksum Error . . .",
                    "Record Checksum Error . . .", 1, {}},
        SRecordCase{"AnEndChecksum", SRec('1', 0, 2, {1}) + Corrupted(kS9), "Record Checksum Error . . .",
                    "Record Checksum Error . . .", 2, {{0, 1}}},
        SRecordCase{"ACountThatDoesNotMatch", SRec('1', 0, 2, {1}) + SRec('1', 1, 2, {2}) + SRec('5', 3, 2, {}) + kS9,
                    "Record count 0003 does not match the 2 data records before it . . .",
                    "Record count 0003 does not match the 2 data records before it . . .", 3, {{0, 1}, {1, 2}}},
        SRecordCase{"BeyondTheBuffer", SRec('1', 0x7FFF, 2, {1, 2}) + kS9, "Address out of range . . .",
                    "Address out of range . . .", 1, {{0x7FFF, 1}}},
        SRecordCase{"NotAnSRecord", "S1040000AA51\n:00000001FF\n", "Invalid S-Record File Format . . .",
                    "Invalid S-Record File Format . . .", 2, {{0, 0xAA}}},
        SRecordCase{"AReservedType", SRec('4', 0, 2, {}) + SRec('1', 0, 2, {1}) + kS9, "OK",
                    "Unknown record type S4 . . .", 1, {{0, 1}}},
        SRecordCase{"DataAfterTheEnd", SRec('1', 0, 2, {1}) + kS9 + SRec('1', 1, 2, {2}), "OK",
                    "Text after the end record . . .", 3, {{0, 1}, {1, 2}}},
        SRecordCase{"OneAddressTwoBytes", SRec('1', 0, 2, {1}) + SRec('1', 0, 2, {2}) + kS9, "OK",
                    "Address 0000 given twice, as 01 and 02 . . .", 2, {{0, 2}}},
        SRecordCase{"ALoneCr", "S1040000AA51\rS1040001AA50\nS9030000FC\n", "OK",
                    "Carriage return without a line feed . . .", 1, {{0, 0xAA}}},
        SRecordCase{"AnEndWithData", SRec('1', 0, 2, {1}) + SRec('9', 0, 2, {7}), "OK",
                    "Wrong byte count for record type S9 . . .", 2, {{0, 1}}},
        SRecordCase{"TooShortForItsAddress", "S1020000FD\n", "Wrong byte count for record type S1 . . .",
                    "Wrong byte count for record type S1 . . .", 1, {}},
        SRecordCase{"NotHex", "S1040000GA51\n", "'0xGA' is not a valid integer value",
                    "'0xGA' is not a valid integer value", 1, {}}),
    [](const auto& p) { return std::string(p.param.name); });

// A file is whole at its end record, or at a record count after its last data
// record, which is how srec_cat ends one; the header is kept as text.
TEST(SRecordReader, KnowsAFileIsWholeByItsEndOrItsCount) {
    // A text is whole if it ends with S9, or if an S5 count follows its last data record. A text
    // with no end and no count is not whole, and neither is one with data after the count. All of
    // these still read as "OK".
    const struct {
        std::string text;
        bool whole;
    } cases[] = {
        {kHeader + SRec('1', 0, 2, {1}) + kS9, true},
        {kHeader + SRec('1', 0, 2, {1}) + SRec('5', 1, 2, {}), true},
        {kHeader + SRec('1', 0, 2, {1}) + SRec('5', 1, 2, {}) + kS9, true},
        {kHeader + SRec('1', 0, 2, {1}), false},
        {kHeader + SRec('1', 0, 2, {1}) + SRec('5', 1, 2, {}) + SRec('1', 1, 2, {2}), false},
    };
    for (const auto& c : cases) {
        shell::Buffer buffer = Erased();
        shell::ImageSummary summary;
        std::istringstream in(c.text);
        // `{}` gives default ReadRules, so these are non-strict reads.
        ASSERT_EQ(shell::ReadSRecordStream(in, buffer, {}, &summary), "OK") << c.text;
        EXPECT_EQ(summary.endRecord, c.whole) << c.text;
        EXPECT_EQ(summary.header, "hi");
    }
}

TEST(SRecordWriter, WritesS1RecordsUnderAHeaderAndS2WhereAddressesNeed24Bits) {
    shell::Buffer buffer = Erased();
    // One byte at 0x10 makes the second record start with AB, while the first record is all FF.
    buffer[0x10] = 0xAB;
    EXPECT_EQ(shell::SRecordText(buffer, 0x20, 0, "Corvina"),
              "S00A0000436F7276696E6123\r\n"
              "S1130000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFC\r\n"
              "S1130010ABFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF40\r\n"
              "S9030000FC\r\n");
    // With base 0xFFF0, buffer byte 0x10 lands at file address 0x10000, which needs 24 bits. The
    // whole file then uses S2 records (count 0x14 = 3 + 16 + 1) and ends with S8.
    const std::string high = shell::SRecordText(buffer, 0x20, 0xFFF0, "x");
    EXPECT_TRUE(high.find("\r\nS21400FFF0FF") != std::string::npos) << high;
    EXPECT_TRUE(high.find("\r\nS214010000AB") != std::string::npos) << high;
    EXPECT_TRUE(high.ends_with("\r\nS804000000FB\r\n")) << high;
    // At base 0xFFFFFFF0, addresses need 32 bits, so the end record becomes S7.
    EXPECT_TRUE(shell::SRecordText(buffer, 0x10, 0xFFFFFFF0u, "x").ends_with("\r\nS70500000000FA\r\n"));

    // Back at the same addresses, strictly read.
    shell::ReadRules rules;
    // The offset takes 0xFFF0 off each file address. The record at 0x10000 returns to buffer 0x10,
    // and past 0x20 the buffer stays FF as in the original, so the two buffers are equal.
    rules.strict = true;
    rules.offset = 0xFFF0;
    shell::Buffer back = Erased();
    std::istringstream in(high);
    EXPECT_EQ(shell::ReadSRecordStream(in, back, rules), "OK");
    EXPECT_EQ(back, buffer);
}

TEST(ImageFormat, ByTheNamesExtensionInAnyCase) {
    using F = shell::ImageFormat;
    // A format comes only from the extension after the last dot of the final name part. A name
    // that is only an extension, like ".hex", or a dot in a folder part ("v1.2", "dir.bin") gives
    // no format.
    const std::pair<const char*, std::optional<F>> cases[] = {
        {"a.hex", F::IntelHex},  {"A.HEX", F::IntelHex}, {"blink.ihx", F::IntelHex}, {"rom.bin", F::Raw},
        {"ROM.Bin", F::Raw},     {"x.s19", F::SRecord},  {"x.S28", F::SRecord},      {"x.s37", F::SRecord},
        {"x.srec", F::SRecord},  {"x.MOT", F::SRecord},  {"x.txt", std::nullopt},    {"image", std::nullopt},
        {".hex", std::nullopt},  {"v1.2/image", std::nullopt}, {"dir.bin/x", std::nullopt},
    };
    for (const auto& [name, format] : cases) EXPECT_EQ(shell::FormatOfName(name), format) << name;
    // FormatNamed takes format names, not extensions, so "hex" is not one of them.
    EXPECT_EQ(shell::FormatNamed("IHEX"), F::IntelHex);
    EXPECT_EQ(shell::FormatNamed("srec"), F::SRecord);
    EXPECT_EQ(shell::FormatNamed("bin"), F::Raw);
    EXPECT_EQ(shell::FormatNamed("hex"), std::nullopt);
}

// The windows: Open, Save and Reload in the format the name gives.
struct WindowFiles : ::testing::Test {
    Quillon q;
    void SetUp() override {
        // The 2 KB device size set here is what the raw and S-record saves below must match.
        q.view.items[Ctl::cboType] = 0;  // 28C16, 2 KB
        q.logic.cboTypeChange();
    }
};

TEST_F(WindowFiles, ARawImageOpensFromZeroAndSavesAsTheDevicesSize) {
    // A raw image loads from address 0. Bytes 0 to 2 get the file's data and byte 3 keeps its
    // erased 0xFF.
    q.view.chosenFile = q.folder.Write("ROM.BIN", "\x01\x02\x03");
    q.logic.mnuFileOpenClick();
    EXPECT_TRUE(q.view.boxes.empty());
    EXPECT_EQ(q.state.DataBuffer[0], 1);
    EXPECT_EQ(q.state.DataBuffer[2], 3);
    EXPECT_EQ(q.state.DataBuffer[3], 0xFF);
    EXPECT_EQ(q.view.panels[0], " Hex File :  ROM.BIN");

    q.view.chosenFile = q.folder / "copy.bin";
    // The name's extension picks raw, and the file is padded with buffer bytes to 0x800, not cut
    // to the file that was opened.
    q.logic.mnuFileSaveClick();
    const std::string saved = TempFolder::Read(q.folder / "copy.bin");
    ASSERT_EQ(saved.size(), 0x800u) << "exactly the device's size";
    EXPECT_EQ(saved.substr(0, 4), std::string("\x01\x02\x03\xFF"));
    EXPECT_EQ(q.state.HexFileName, q.folder / "copy.bin");

    // Too large for the buffer: refused with its size, nothing read.
    q.view.chosenFile = q.folder.Write("big.bin", std::string(0x8001, '\0'));
    q.logic.mnuFileOpenClick();
    EXPECT_EQ(q.view.boxes, (std::vector<ShownBox>{
                                {"Raw image of 32769 bytes, larger than the buffer's 32768 . . .", "OPEN FILE",
                                 Box::Warning}}));
    EXPECT_EQ(q.state.DataBuffer[0], 0xFF);
    // The name was copy.bin after the save; a refused open clears it as well as leaving the buffer
    // alone.
    EXPECT_EQ(q.state.HexFileName, "");
}

TEST_F(WindowFiles, SRecordsOpenReloadAndSave) {
    const std::string file = q.folder.Write("prog.S19", SRec('1', 0x100, 2, {0x5A}) + kS9);
    q.view.chosenFile = file;
    // The Open button reads by extension just as the menu does, so ".S19" works in upper case.
    q.logic.cmdOpenFileClick();
    EXPECT_TRUE(q.view.boxes.empty());
    EXPECT_EQ(q.state.DataBuffer[0x100], 0x5A);
    // The buffer byte is cleared so that the reload shows it came from the file again.
    q.state.DataBuffer[0x100] = 0;
    q.logic.cmdReloadFileClick();
    EXPECT_EQ(q.state.DataBuffer[0x100], 0x5A);

    q.view.chosenFile = q.folder / "out.srec";
    q.view.boxes.clear();
    q.logic.mnuFileSaveClick();
    EXPECT_TRUE(q.view.boxes.empty());
    const std::string saved = TempFolder::Read(q.folder / "out.srec");
    EXPECT_TRUE(saved.starts_with("S00A0000517569")) << "a header naming Quillon: " << saved.substr(0, 30);
    // 0x800 / 16 = 128 data records, plus the header and S9, makes 130 lines.
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 0x800 / 16 + 2);
    EXPECT_NE(saved.find("\r\nS1130100" "5AFF"), std::string::npos);

    // The settings remember it, and the next start reads it again.
    q.logic.SaveSettings();
    Quillon next(false);
    // The new instance reads q's settings only because the file is copied into its folder before
    // FormCreate.
    std::filesystem::copy_file(q.folder / "Program.set", next.folder / "Program.set");
    next.logic.FormCreate();
    EXPECT_EQ(next.state.HexFileName, q.folder / "out.srec");
    EXPECT_EQ(next.state.DataBuffer[0x100], 0x5A);
}

TEST_F(WindowFiles, ANameThatSaysNoFormatIsIntelHex) {
    q.view.chosenFile = q.folder / "notes.txt";
    q.logic.mnuFileSaveClick();
    // ":10000000" is a 16-byte Intel HEX data record at address 0. Reloading that .txt name
    // succeeds too.
    EXPECT_TRUE(TempFolder::Read(q.folder / "notes.txt").starts_with(":10000000"));
    q.logic.cmdReloadFileClick();
    EXPECT_EQ(q.view.boxes.back().text, "File Reload OK");
}

// A ROM linked at 8000: the window offers to load it at 0000, remembers the
// choice for Reload and for the next start, and refuses as before on No.
TEST_F(WindowFiles, AFileWhoseDataLieAboveTheBufferIsOfferedAtZero) {
    // This file's data lie at 0x8000 and 0xFFFF, a span of exactly 0x8000 bytes, so it fits the
    // buffer once it is moved down by 0x8000.
    const std::string rom = q.folder.Write("rom.hex", ":01800000423D\r\n:01FFFF0024DD\r\n:00000001FF\r\n");
    q.view.chosenFile = rom;
    q.view.answers = {Answer::No};
    q.logic.mnuFileOpenClick();
    // On No, the question is followed by the plain out-of-range refusal, and no name is kept.
    EXPECT_EQ(q.view.boxes, (std::vector<ShownBox>{
                                {"The file's data starts at 8000. Load it at 0000?", "OPEN FILE", Box::Question},
                                {"Address out of range . . .", "OPEN FILE", Box::Warning}}));
    EXPECT_EQ(q.state.HexFileName, "");

    q.view.boxes.clear();
    q.view.answers = {Answer::Yes};
    q.logic.mnuFileOpenClick();
    // The only box is the question; the load itself adds none.
    EXPECT_EQ(q.view.boxes.size(), 1u);
    EXPECT_EQ(q.state.HexFileName, rom);
    EXPECT_EQ(q.state.DataBuffer[0], 0x42);
    EXPECT_EQ(q.state.DataBuffer[0x7FFF], 0x24);
    q.state.DataBuffer[0] = 0;
    q.logic.cmdReloadFileClick();
    EXPECT_EQ(q.view.boxes.back().text, "File Reload OK");
    EXPECT_EQ(q.state.DataBuffer[0], 0x42) << "reloaded at the same address";

    // The next start brings it back the same way, without a question.
    q.logic.SaveSettings();
    Quillon next(false);
    std::filesystem::copy_file(q.folder / "Program.set", next.folder / "Program.set");
    next.logic.FormCreate();
    EXPECT_EQ(next.state.HexFileName, rom);
    EXPECT_EQ(next.state.DataBuffer[0], 0x42);
    // The remembered shift is applied with no question box at startup.
    EXPECT_TRUE(next.view.boxes.empty());

    // Data that straddle the buffer's end, or span more than it holds, are not offered.
    for (const char* text : {":017FFF001170\r\n:01800000423D\r\n:00000001FF\r\n",
                             ":01800000423D\r\n:020000040001F9\r\n:0100000011EE\r\n:00000001FF\r\n"}) {
        q.view.chosenFile = q.folder.Write("other.hex", text);
        q.view.boxes.clear();
        q.logic.mnuFileOpenClick();
        EXPECT_EQ(q.view.boxes, (std::vector<ShownBox>{{"Address out of range . . .", "OPEN FILE", Box::Warning}}))
            << text;
    }
}

// Files of one random image made by srec_cat: raw, Intel HEX and S-records of
// each address length. Each opens in each window, writes to the bench's chip
// byte for byte, saves in its own format as srec_cat reads it back, and
// reopens to the same buffer.
struct MadeBySrecCat : ::testing::Test {
    TempFolder folder;
    std::string image;
    std::vector<std::string> files;

    void SetUp() override {
        // Without srec_cat the whole fixture is skipped rather than failed.
        if (std::system("command -v srec_cat >/dev/null 2>&1") != 0) GTEST_SKIP() << "srec_cat (srecord) is not installed";
        // A fixed seed makes the same 0x5000-byte image on every run.
        std::mt19937 random(2604);
        image.resize(0x5000);
        for (char& byte : image) byte = static_cast<char>(random() & 0xFF);
        folder.Write("image.dat", image);
        // Each option makes the same image as binary, Intel HEX, and Motorola with 2-, 3- and
        // 4-byte addresses. "IMAGE.S37" also checks that upper-case extensions are read.
        const std::pair<const char*, const char*> outputs[] = {
            {"image.bin", "-binary"},
            {"image.hex", "-intel"},
            {"image.s19", "-motorola"},
            {"image.s28", "-motorola -address-length=3"},
            {"IMAGE.S37", "-motorola -address-length=4"},
        };
        for (const auto& [name, format] : outputs) {
            ASSERT_EQ(SrecCat(std::string("image.dat -binary -o ") + name + " " + format), 0) << name;
            files.push_back(folder / name);
        }
    }
    int SrecCat(const std::string& arguments) const {
        // The command runs inside the temp folder, so bare file names resolve there. It returns
        // the system() status, with stderr sent into the same stream.
        return std::system(("cd '" + folder.path().string() + "' && srec_cat " + arguments + " 2>&1").c_str());
    }
    // The file as srec_cat reads it, as a raw image of `size` bytes.
    std::string ReadBack(const std::string& file, size_t size) const {
        const auto format = shell::FormatOfName(file);
        // Any name that is neither raw nor Intel HEX is given to srec_cat as Motorola.
        const char* option = format == shell::ImageFormat::Raw        ? "-binary"
                             : format == shell::ImageFormat::IntelHex ? "-intel"
                                                                      : "-motorola";
        // On failure this returns an empty string, which can never equal the image.
        if (SrecCat("'" + file + "' " + option + " -o back.dat -binary") != 0) return {};
        // Only the first `size` bytes are compared, so what the file holds past the device's part
        // is not checked.
        return TempFolder::Read(folder / "back.dat").substr(0, size);
    }
};

template <class State, class Logic, class Device, class Chip>
void OpenWriteAndSave(const MadeBySrecCat& made, const char* chipName, int listIndex, size_t size) {
    State state;
    FakeMainView view;
    TempFolder settings;
    sim::BenchBoard board;
    // The chip must be in the bench before the device and window are built on that board.
    auto chip = Chip::Make(chipName);
    board.bench.Insert(chip.get());
    Device device(state, board.board);
    // Settings go to their own temp folder, so runs of this template can't read each other's.
    Logic logic(state, view, {board.bench, board.timer, board.board, &device},
                shell::SettingsLocation("P.set", {settings.path()}));
    logic.FormCreate();
    view.items[Ctl::cboType] = listIndex;
    logic.cboTypeChange();
    // Corvina uses the whole 0x5000-byte image; Quillon checks only its first 0x2000 bytes, though
    // each file still holds all 0x5000.
    const std::string image = made.image.substr(0, size);
    for (const std::string& file : made.files) {
        SCOPED_TRACE(file + " in " + chipName);
        view.boxes.clear();
        // The buffer is erased before each file, so data left by the previous file can't make a
        // check pass.
        state.EraseBuffer();
        view.chosenFile = file;
        logic.mnuFileOpenClick();
        ASSERT_TRUE(view.boxes.empty()) << view.boxes.front().text;
        for (size_t a = 0; a < size; ++a) ASSERT_EQ(state.DataBuffer[a], static_cast<uint8_t>(image[a])) << a;

        logic.cmdWriteClick();
        ASSERT_EQ(view.boxes.back().title, "WRITE");
        // The last box must be the WRITE information box; its text is shown if it is anything
        // else.
        ASSERT_EQ(view.boxes.back().kind, Box::Information) << view.boxes.back().text;
        EXPECT_TRUE(std::equal(image.begin(), image.end(), chip->State().memory.begin(),
                               [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; }));

        // The saved name keeps the source's format. S-record files keep their own extension (.s19,
        // .s28, .S37), so each address length is written as well as read.
        const std::string name = shell::FormatOfName(file) == shell::ImageFormat::Raw ? "saved.bin"
                                 : shell::FormatOfName(file) == shell::ImageFormat::IntelHex
                                     ? "saved.hex"
                                     : "saved" + file.substr(file.rfind('.'));
        view.chosenFile = made.folder / name;
        logic.mnuFileSaveClick();
        ASSERT_EQ(state.HexFileName, made.folder / name);
        EXPECT_EQ(made.ReadBack(made.folder / name, size), image) << "srec_cat reads the saved file";
        // Reload reads the just-saved name, since HexFileName now points to it.
        state.EraseBuffer();
        logic.cmdReloadFileClick();
        EXPECT_EQ(view.boxes.back().text, "File Reload OK");
        // Past `size` the buffer must be back at 0xFF. This shows the save held only the device's
        // part.
        shell::Buffer expected = Erased();
        for (size_t a = 0; a < size; ++a) expected[a] = static_cast<uint8_t>(image[a]);
        EXPECT_EQ(state.DataBuffer, expected) << "the device's part, saved and read again";
    }
    // The chip records nothing as a violation over all the writes done here.
    EXPECT_EQ(chip->Violations(), std::vector<std::string>{});
}

TEST_F(MadeBySrecCat, EachOpensWritesAndRoundTripsInCorvina) {
    // This uses list item 2 with 0x5000 bytes, which covers the whole random image.
    OpenWriteAndSave<shell::CorvinaState, shell::CorvinaMain, shell::CorvinaDevice, sim::FlashChip>(*this, "89C55", 2,
                                                                                                      0x5000);
}

TEST_F(MadeBySrecCat, EachOpensWritesAndRoundTripsInQuillon) {
    // This uses list item 2 with 0x2000 bytes, so only the image's first 8 KB reach the chip.
    OpenWriteAndSave<shell::QuillonState, shell::QuillonMain, shell::QuillonDevice, sim::EepromChip>(*this, "28C64",
                                                                                                       2, 0x2000);
}

}  // namespace
}  // namespace test
