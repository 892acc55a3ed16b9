/*
 * Tests LoadImageText and LoadExecutableImage against a MachineState and a MemoryListing. An image
 * is a four-digit hexadecimal start address on the first line, then one byte per line, optionally
 * followed by " | " and listing text. The fixture's SetUp fills the machine with traces of a
 * previous program, and table-driven tests call it again before each case. A good load is checked
 * byte by byte and by row kind. A failed load is checked for its status, message and line, and for
 * leaving the machine as an invalid file does.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "core/hex_text.h"
#include "image/image_loader.h"
#include "image/listing_text.h"

namespace tarvix {
namespace {

// A text with the NUL bytes of its literal.
template <std::size_t N>
std::string Bytes(const char (&text)[N]) {
    // N - 1 drops the literal's final NUL but keeps any NULs inside it, which a plain const char*
    // constructor would cut off at.
    return std::string(text, N - 1);
}

class ImageLoaderTest : public ::testing::Test {
protected:
    // Leaves traces of an earlier program, to check that a load replaces all of it.
    void SetUp() override {
        // A non-zero fill lets the count of zero bytes show that a load cleared all of memory.
        state.Memory.fill(0x77);
        state.PC = 0x4444;
        state.StartAddress = 0x4444;
        state.InputAvailable = true;
        state.R[3] = 0x3333;
        state.SP = 0xF000;
        state.Z = true;
    }
    LoadResult Load(std::string_view text) { return LoadImageText(text, state, listing); }
    // After a failure: every byte zero, PC and start address 0, and 65536 listing rows whose first
    // is Empty.
    void ExpectClearedLikeAnInvalidFile() {
        EXPECT_EQ(state.PC, 0);
        EXPECT_EQ(state.StartAddress, 0);
        EXPECT_EQ(std::count(state.Memory.begin(), state.Memory.end(), 0), 0x10000);
        EXPECT_EQ(listing.RowCount(), 0x10000);
        EXPECT_EQ(listing.Kind(0), RowKind::Empty);
        EXPECT_FALSE(state.InputAvailable);
    }

    MachineState state;
    MemoryListing listing;
};

TEST_F(ImageLoaderTest, ValidImagesLoadFromAddressZero) {
    struct Case {
        std::string text;
        std::uint16_t start;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"0000", 0, {}},
        {"00ff\r\n", 0x00FF, {}},
        {"0100\r\n3A |\r\nff | x\r\n0a", 0x0100, {0x3A, 0xFF, 0x0A}},
        {"0100\n01\r02\r\n03\n", 0x0100, {1, 2, 3}},  // any line end, the last one optional
        {"FFFE\r\n0", 0xFFFE, {0}},                   // a one-digit field is a number too
        {std::string("0001\r\n05\r\n\0garbage", 17), 1, {5}},  // NUL ends the text
    };
    for (const Case& c : cases) {
        // Each case starts again from the same leftovers.
        SetUp();
        const LoadResult result = Load(c.text);
        ASSERT_TRUE(result.Ok()) << c.text << ": " << result.message;
        EXPECT_EQ(state.PC, c.start);
        EXPECT_EQ(state.StartAddress, c.start);
        EXPECT_FALSE(state.InputAvailable);
        for (std::size_t i = 0; i < c.bytes.size(); ++i) {
            EXPECT_EQ(state.Memory[i], c.bytes[i]) << c.text << " at " << i;
            EXPECT_EQ(listing.Kind(static_cast<std::uint16_t>(i)), RowKind::Image);
        }
        // Past the loaded bytes all memory is zero: 3 bytes loaded leave 65533 zeros.
        EXPECT_EQ(std::count(state.Memory.begin() + c.bytes.size(), state.Memory.end(), 0),
                  static_cast<long>(0x10000 - c.bytes.size()))
            << c.text;
        EXPECT_EQ(listing.Kind(static_cast<std::uint16_t>(c.bytes.size())), RowKind::Empty);
        // The loader leaves registers, SP and flags to its caller.
        EXPECT_EQ(state.R[3], 0x3333);
        EXPECT_EQ(state.SP, 0xF000);
        EXPECT_TRUE(state.Z);
    }
}

TEST_F(ImageLoaderTest, ListingTextIsColumnsSixToHundredFive) {
    // Row 0 has no text and shows only the 13 blanks of the label field. Row 1 keeps just the
    // first 100 characters, so TAIL is dropped.
    ASSERT_TRUE(Load("0000\r\n3A |\r\n41 | " + std::string(100, 'a') + "TAIL").Ok());
    EXPECT_EQ(listing.ListingText(0), std::string(13, ' '));
    EXPECT_EQ(listing.ListingText(1), std::string(13, ' ') + std::string(100, 'a'));
}

// Every line length up to 40 after each kind of line end: the ends fall at every place of the
// blocks the reader scans at a time, a CR LF also astride two blocks.
TEST_F(ImageLoaderTest, LineEndsAtEveryDistance) {
    for (const std::string end : {"\r\n", "\n", "\r"}) {
        SCOPED_TRACE(testing::PrintToString(end));
        SetUp();
        std::string text = "0000" + end;
        for (int length = 0; length < 40; ++length) {
            text += HexDigits(static_cast<unsigned>(length), 2) + " | " +
                    std::string(static_cast<std::size_t>(length), 'x') + end;
        }
        // The last line has no line end.
        text += "FF | last";
        ASSERT_TRUE(Load(text).Ok());
        for (int length = 0; length < 40; ++length) {
            const auto address = static_cast<std::uint16_t>(length);
            EXPECT_EQ(state.Memory[address], length);
            EXPECT_EQ(listing.ListingText(address),
                      NormalizeListingText(std::string(static_cast<std::size_t>(length), 'x')));
        }
        EXPECT_EQ(state.Memory[40], 0xFF);
        EXPECT_EQ(listing.ListingText(40), NormalizeListingText("last"));
        EXPECT_EQ(listing.Kind(41), RowKind::Empty);
    }
}

TEST_F(ImageLoaderTest, BrokenFilesClearTheMachine) {
    struct Case {
        std::string text;
        LoadStatus status;
        std::string message;
        int line;
    };
    const Case cases[] = {
        {"", LoadStatus::InvalidFile, "File non valido", 0},
        {"\r\n", LoadStatus::InvalidFile, "File non valido", 0},
        {"01000\r\n00", LoadStatus::InvalidFile, "File non valido", 0},
        {"010\r\n00", LoadStatus::InvalidFile, "File non valido", 0},
        {"00G0\r\n00", LoadStatus::BadNumber, "'$00G0' is not a valid integer value", 1},
        {"0000\r\n41 | a\r\nZZ | b\r\n", LoadStatus::BadNumber,
         "'$ZZ' is not a valid integer value", 3},
        {"0000\r\n41\r\n\r\n", LoadStatus::BadNumber, "'$' is not a valid integer value", 3},
        {"0000\r\n4 | x", LoadStatus::BadNumber, "'$4 ' is not a valid integer value", 2},
    };
    for (const Case& c : cases) {
        SetUp();
        const LoadResult result = Load(c.text);
        EXPECT_EQ(result.status, c.status) << c.text;
        EXPECT_EQ(result.message, c.message) << c.text;
        EXPECT_EQ(result.line, c.line) << c.text;
        ExpectClearedLikeAnInvalidFile();
    }
}

TEST_F(ImageLoaderTest, AtMostAFullMemoryOfBytes) {
    // 65536 byte lines fill memory exactly, the last one landing at 0xFFFF.
    std::string text = "0000\r\n";
    for (int i = 0; i < 0x10000; ++i) {
        text += "AB | x\r\n";
    }
    ASSERT_TRUE(Load(text).Ok());
    EXPECT_EQ(state.Memory[0xFFFF], 0xAB);
    EXPECT_EQ(listing.Kind(0xFFFF), RowKind::Image);

    const LoadResult result = Load(text + "CD\r\n");
    EXPECT_EQ(result.status, LoadStatus::InvalidFile);
    EXPECT_EQ(result.line, 0x10000 + 2);
    ExpectClearedLikeAnInvalidFile();
}

// Files that are not images, or images stretched past sense: each loads, or fails with the line
// that stopped it and leaves the machine as an invalid file does.
TEST_F(ImageLoaderTest, HostileFiles) {
    // 10 << 20 is 10 MiB of 'x'.
    const std::string tenMegabytes(10 << 20, 'x');
    // Every byte but NUL and the line ends, high ones first: no four-character first line.
    std::string binary;
    // 253 bytes, from 255 down to 1 without CR and LF, so the text starts 0xFF 0xFE and has no
    // four-digit first line.
    for (int b = 255; b > 0; --b) {
        if (b != '\r' && b != '\n') {
            binary.push_back(static_cast<char>(b));
        }
    }
    struct Case {
        const char* name;
        std::string text;
        LoadStatus status;
        int line;
        std::vector<std::uint8_t> bytes;  // when loaded
    };
    const Case cases[] = {
        {"a byte line of 10 MB",
         "0000\r\n41 | " + tenMegabytes + "\r\n42 |\r\n",
         LoadStatus::Loaded,
         0,
         {0x41, 0x42}},
        {"a header of 10 MB", tenMegabytes + "\r\n41 |\r\n", LoadStatus::InvalidFile, 0, {}},
        {"a byte field of 10 MB", "0000\r\n41 |\r\n" + tenMegabytes, LoadStatus::BadNumber, 3, {}},
        {"binary garbage", binary + binary, LoadStatus::InvalidFile, 0, {}},
        {"binary garbage after a header", "0000\r\n" + binary, LoadStatus::BadNumber, 2, {}},
        {"a NUL inside a byte line",
         Bytes("0000\r\n41 | ab\0cd\r\nZZ |\r\n"),
         LoadStatus::Loaded,
         0,
         {0x41}},
        {"a NUL inside a byte field",
         Bytes("0000\r\n4\0"
               "1 |\r\n"),
         LoadStatus::Loaded,
         0,
         {0x04}},
        {"a NUL inside the header",
         Bytes("00\0"
               "00\r\n41 |\r\n"),
         LoadStatus::InvalidFile,
         0,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const LoadResult result = Load(c.text);
        EXPECT_EQ(result.status, c.status) << result.message.substr(0, 200);
        EXPECT_EQ(result.line, c.line);
        if (c.status != LoadStatus::Loaded) {
            EXPECT_FALSE(result.message.empty());
            // Even a 10 MiB input gives a short message.
            EXPECT_LT(result.message.size(), 300u);
            ExpectClearedLikeAnInvalidFile();
            continue;
        }
        for (std::size_t i = 0; i < c.bytes.size(); ++i) {
            EXPECT_EQ(state.Memory[i], c.bytes[i]) << i;
        }
        EXPECT_EQ(listing.Kind(static_cast<std::uint16_t>(c.bytes.size())), RowKind::Empty);
        // However long the image line, a row's text is at most the label field plus
        // kMaxListingText characters.
        EXPECT_LE(listing.ListingText(0).size(), kLabelFieldWidth + kMaxListingText);
    }
    // The conversion error quotes a long field only as far as its first two characters.
    EXPECT_EQ(Load("0000\r\n" + binary).message, "'$\xFF\xFE' is not a valid integer value");
}

// Random bytes, weighted towards what images are made of: never a crash, never memory beyond
// 0xFFFF, and a failure always leaves the machine as an invalid file does.
TEST_F(ImageLoaderTest, RandomBytesLoadOrFailCleanly) {
    // A fixed seed makes every run see the same texts.
    std::mt19937 random(7);
    const std::string alphabet = Bytes("0123456789abcdefABCDEFxyz |\r\n\r\n\t\0\xE8\xFF");
    for (int round = 0; round < 2000; ++round) {
        SetUp();
        // Even rounds start with a valid header, so that the byte lines get exercised too.
        std::string text = round % 2 == 0 ? "0100\r\n" : "";
        const std::size_t size = random() % 200;
        for (std::size_t i = 0; i < size; ++i) {
            // Every fifth round draws from all byte values instead of the alphabet.
            text.push_back(round % 5 == 0 ? static_cast<char>(random())
                                          : alphabet[random() % alphabet.size()]);
        }
        const LoadResult result = Load(text);
        if (result.Ok()) {
            EXPECT_EQ(state.PC, state.StartAddress);
            continue;
        }
        EXPECT_FALSE(result.message.empty());
        // The reported line can be at most one more than the number of characters in the text.
        EXPECT_LE(result.line, static_cast<int>(text.size()) + 1);
        ExpectClearedLikeAnInvalidFile();
    }
}

TEST_F(ImageLoaderTest, Files) {
    const auto dir = std::filesystem::temp_directory_path() / "tarvix-loader-test";
    std::filesystem::create_directories(dir);
    const auto good = dir / "good.exx";
    // Binary mode writes the CR LF as given.
    std::ofstream(good, std::ios::binary) << "0002\r\n41 | a\r\n";

    ASSERT_TRUE(LoadExecutableImage(good, state, listing).Ok());
    // The header 0002 sets PC; the byte line fills address 0.
    EXPECT_EQ(state.PC, 2);
    EXPECT_EQ(state.Memory[0], 0x41);

    SetUp();
    EXPECT_EQ(LoadExecutableImage(dir / "missing.exx", state, listing).status,
              LoadStatus::InvalidFile);
    ExpectClearedLikeAnInvalidFile();

    SetUp();
    // A directory given as the file reports CannotOpen, whereas a missing file reported
    // InvalidFile.
    const LoadResult unreadable = LoadExecutableImage(dir, state, listing);
    EXPECT_EQ(unreadable.status, LoadStatus::CannotOpen);
    EXPECT_EQ(unreadable.message.rfind("Cannot open file ", 0), 0u);
    ExpectClearedLikeAnInvalidFile();
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tarvix
