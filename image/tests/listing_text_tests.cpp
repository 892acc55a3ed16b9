/*
 * Checks the two halves of a listing row. FormatByteColumns gives the address in four hex digits,
 * then the byte in two hex digits and in eight binary digits. It follows them with the byte's
 * decimal value right-aligned in three places and the byte as a character, using '.' for anything
 * outside 0x20 to 0x7E. NormalizeListingText collapses runs of blanks and lays the source text out
 * behind a 13-column label field.
 */
#include <gtest/gtest.h>

#include "image/listing_text.h"

namespace tarvix {
namespace {

TEST(ListingTextTest, ByteColumns) {
    struct Case {
        std::uint16_t address;
        std::uint8_t byte;
        const char* columns;
    };
    const Case cases[] = {
        {0x0000, 0x00, "0000  00  00000000    0  ."}, {0x0010, 0x41, "0010  41  01000001   65  A"},
        {0xFFFF, 0xFF, "FFFF  FF  11111111  255  ."}, {0x0ABC, 0x20, "0ABC  20  00100000   32   "},
        {0x1000, 0x7E, "1000  7E  01111110  126  ~"}, {0x1000, 0x7F, "1000  7F  01111111  127  ."},
        {0x1000, 0x80, "1000  80  10000000  128  ."}, {0x1000, 0x09, "1000  09  00001001    9  ."},
        // Where the decimal field gains a digit.
        {0x1000, 0x0A, "1000  0A  00001010   10  ."}, {0x1000, 0x63, "1000  63  01100011   99  c"},
        {0x1000, 0x64, "1000  64  01100100  100  d"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatByteColumns(c.address, c.byte), c.columns);
    }
    EXPECT_EQ(ByteToBinary(0xA5), "10100101");
    // Only bytes 0x20 to 0x7E stand for themselves; 0xE8, above 0x7F, becomes '.'.
    EXPECT_EQ(ByteToAsciiChar('A'), 'A');
    EXPECT_EQ(ByteToAsciiChar(0xE8), '.');
}

TEST(ListingTextTest, NormalizeTable) {
    // Thirteen blanks make the label field of a row with no label, and unlabelled text follows
    // them.
    const std::string field(13, ' ');
    struct Case {
        std::string raw;
        std::string normalized;
    };
    const Case cases[] = {
        {"", field},
        {" \tx  y", field + " x y"},
        {"L1:x", "L1:" + std::string(10, ' ') + "x"},
        {"LOOP:   ADD R1, R2   ; sum", "LOOP:" + std::string(8, ' ') + " ADD R1, R2 ; sum"},
        {" L1: x", field + " L1: x"},                      // a leading blank: no label
        {"\tL1: x", " L1:" + std::string(10, ' ') + "x"},  // only a blank hides a label
        {"ABCDEFGHIJKL:x", "ABCDEFGHIJKL:x"},              // colon at 13: only collapsed
        {"ABCDEFGHIJK: x", "ABCDEFGHIJK:  x"},             // colon at 12: one space of padding
        {"MOV R1, R2", field + "MOV R1, R2"},              // no colon: no label
        {"A  B:c", "A B:c" + std::string(8, ' ')},  // collapsing shortens what precedes the colon
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NormalizeListingText(c.raw), c.normalized) << "'" << c.raw << "'";
    }
}

TEST(ListingTextTest, NormalizeKeepsAtMostAHundredAfterTheField) {
    const std::string raw = "L:" + std::string(200, 'x');
    const std::string text = NormalizeListingText(raw);
    // The label padded to its 13-column field, then only the first 100 of the 200 x's, gives 113.
    EXPECT_EQ(text.size(), 13u + 100u);
}

}  // namespace
}  // namespace tarvix
