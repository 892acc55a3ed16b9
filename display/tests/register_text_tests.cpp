/*
 * Pins down the text of a register label. It is four upper-case hex digits, two blanks, sixteen
 * binary digits and the decimal right-aligned in seven columns. The general form then adds a blank
 * and the high and low bytes as characters, 33 characters in all, while the special form stops at
 * 29. Only the low 16 bits of the value are used, and the signed view changes only the decimal
 * field.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <utility>

#include "display/register_text.h"

namespace tarvix {
namespace {

struct LineCase {
    unsigned value;
    const char* line;  // the general register line; a special register line is its first 29
};

// Lets gtest print a failing case as its value in hex rather than as raw bytes.
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << std::hex << c.value;
}

class RegisterLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(RegisterLine, GeneralAndSpecialForms) {
    const LineCase& c = GetParam();
    const std::string general = RegisterText(c.value, true);
    EXPECT_EQ(general, c.line);
    EXPECT_EQ(general.size(), 33u);
    // The special register form is the general line without its four character columns.
    EXPECT_EQ(RegisterText(c.value, false), general.substr(0, 29));
}

INSTANTIATE_TEST_SUITE_P(Values, RegisterLine,
                         ::testing::Values(
                             // zero keeps its digit at the right of the decimal field
                             LineCase{0x0000, "0000  0000000000000000      0 . ."},
                             LineCase{0x4142, "4142  0100000101000010  16706 A B"},
                             LineCase{0x0041, "0041  0000000001000001     65 . A"},
                             LineCase{0x7E20, "7E20  0111111000100000  32288 ~  "},
                             LineCase{0x8000, "8000  1000000000000000  32768 . ."},
                             LineCase{0xF000, "F000  1111000000000000  61440 . ."},
                             LineCase{0xFFFF, "FFFF  1111111111111111  65535 . ."},
                             // upper-case hex digits
                             LineCase{0xABCD, "ABCD  1010101111001101  43981 . ."},
                             // an instruction word with the high bit set is shown unsigned
                             LineCase{0x8001, "8001  1000000000000001  32769 . ."},
                             // 0x7F and 0x1F are not printable, 0x20 is a blank
                             LineCase{0x7F1F, "7F1F  0111111100011111  32543 . ."},
                             LineCase{0x207E, "207E  0010000001111110   8318   ~"},
                             // only the low 16 bits count, in every column
                             LineCase{0x1ABCD, "ABCD  1010101111001101  43981 . ."},
                             LineCase{0xFFFF0001u, "0001  0000000000000001      1 . ."}),
                         [](const ::testing::TestParamInfo<LineCase>& info) {
                             char name[16];
                             // Names each case after its full value, so 0x1ABCD gives x1ABCD and
                             // stays apart from xABCD; the widest name, xFFFF0001, fits the
                             // buffer.
                             std::snprintf(name, sizeof name, "x%X", info.param.value);
                             return std::string(name);
                         });

// The signed view keeps every line 33 characters long, down to -32768.
TEST(RegisterLine, SignedDecimals) {
    // From 8000 up the value reads as negative: FFFF is -1, and 8000, the most negative, is
    // -32768, which fills all seven decimal columns.
    const std::pair<unsigned, const char*> cases[] = {
        {0x0000, "0000  0000000000000000      0 . ."},
        {0x7FFF, "7FFF  0111111111111111  32767 . ."},
        {0xFFFF, "FFFF  1111111111111111     -1 . ."},
        {0x8000, "8000  1000000000000000 -32768 . ."},
        {0xD8F0, "D8F0  1101100011110000 -10000 . ."},
        {0xD8F1, "D8F1  1101100011110001  -9999 . ."},
    };
    for (const auto& [value, line] : cases) {
        EXPECT_EQ(RegisterText(value, true, true), line) << std::hex << value;
    }
}

TEST(FormatWordChars, ByteBoundaries) {
    struct {
        unsigned value;
        const char* chars;
    } const cases[] = {
        {0x1F20, ".  "}, {0x7E7F, "~ ."}, {0x80FF, ". ."}, {0x2121, "! !"}, {0x5A61, "Z a"},
    };
    // Each byte is printed only from 20 to 7E, with the high byte first: 1F, 7F, 80 and FF become
    // dots, and 20 becomes a blank.
    for (const auto& c : cases) {
        EXPECT_EQ(FormatWordChars(c.value), c.chars) << std::hex << c.value;
    }
}

TEST(FormatBinary16, MostSignificantBitFirst) {
    // Bit 15 is the first character, so 0x0001 ends in its only 1.
    EXPECT_EQ(FormatBinary16(0x0001), "0000000000000001");
    EXPECT_EQ(FormatBinary16(0x8000), "1000000000000000");
    EXPECT_EQ(FormatBinary16(0x1234), "0001001000110100");
}

}  // namespace
}  // namespace tarvix
