/*
 * Checks the hexadecimal text helpers against fixed tables: digit values for every byte,
 * fixed-width and minimum-width upper-case formatting, fields that accept hex digits only, and
 * typed addresses that skip '&' and quote failures after a '$'. Each loop streams the case's text
 * so that a failure names its case.
 */
#include "core/hex_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvix {
namespace {

// Every byte, the high ones too: a char that is negative must not index outside the table.
TEST(HexTextTest, DigitValueOfEveryByte) {
    const std::string_view digits = "0123456789abcdef";
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        // Only 'A' to 'F' are folded to lower case, so the expected value is the position in the
        // lowercase digits: 'C' becomes 'c' at index 12, while 'G' or a high byte is not found and
        // expects -1.
        const char lower = c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c;
        const std::size_t expected = digits.find(lower);
        EXPECT_EQ(HexDigitValue(c),
                  expected == std::string_view::npos ? -1 : static_cast<int>(expected))
            << b;
    }
}

TEST(HexTextTest, Formatting) {
    struct Case {
        std::uint64_t value;
        std::size_t count;
        const char* digits;     // HexDigits: exactly count, the high ones dropped
        const char* formatted;  // FormatHex: at least count
    };
    // HexDigits keeps the low count digits, while FormatHex widens past count: 0x12345 with count
    // 4 gives 2345 and 12345. Output is upper case whatever the literal's case.
    const Case cases[] = {
        {0x0, 1, "0", "0"},
        {0x5, 4, "0005", "0005"},
        {0x1A2B, 4, "1A2B", "1A2B"},
        {0xab, 2, "AB", "AB"},
        {0x12345, 4, "2345", "12345"},
        {0xFFFFFFFF, 4, "FFFF", "FFFFFFFF"},
        {0xFFFFFFFFFFFFFFFF, 1, "F", "FFFFFFFFFFFFFFFF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HexDigits(c.value, c.count), c.digits) << c.formatted;
        EXPECT_EQ(FormatHex(c.value, c.count), c.formatted) << c.digits;
    }
    std::string text = "at ";
    // The digits go after the text already there, which stays.
    AppendHexDigits(text, 0xBEEF, 4);
    EXPECT_EQ(text, "at BEEF");
}

std::optional<std::uint32_t> ParseField(std::string_view text, std::size_t maxDigits) {
    // The cases use only 2, 4 and 8; any other width falls to 8.
    switch (maxDigits) {
        case 2:
            return ParseHexField<2>(text);
        case 4:
            return ParseHexField<4>(text);
        default:
            return ParseHexField<8>(text);
    }
}

TEST(HexTextTest, FieldsAreDigitsOnly) {
    struct Case {
        const char* text;
        std::size_t maxDigits;
        std::optional<std::uint32_t> value;
    };
    // A field is one to maxDigits hex digits and nothing else. Too many digits, a sign, a '$' or
    // 0x prefix, a space on either side and a high byte all give nullopt.
    const Case cases[] = {
        {"0", 2, 0},
        {"fF", 2, 0xFF},
        {"a", 4, 0xA},
        {"FFFFFFFF", 8, ~0u},
        {"", 2, std::nullopt},
        {"123", 2, std::nullopt},
        {"1G", 2, std::nullopt},
        {"-1", 4, std::nullopt},
        {"+1", 4, std::nullopt},
        {"$1", 4, std::nullopt},
        {" 1", 4, std::nullopt},
        {"1 ", 4, std::nullopt},
        {"0x1", 4, std::nullopt},
        {"\xFF", 2, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseField(c.text, c.maxDigits), c.value) << c.text;
    }
    // Every 16-bit value makes the round trip through four-digit formatting; ASSERT stops at the
    // first mismatch.
    for (std::uint32_t v = 0; v <= 0xFFFF; ++v) {
        ASSERT_EQ(ParseHexField<4>(HexDigits(v, 4)), v);
    }
}

TEST(HexTextTest, TypedAddresses) {
    struct Case {
        const char* text;
        std::optional<int> value;
    };
    // '&' is skipped wherever it stands, so "&1&0" is 0x10, but '&' alone has no digits. Nine
    // digits are too many, and eight F digits come back as -1.
    for (Case c :
         {Case{"1a2b", 0x1A2B}, Case{"FFFF", 0xFFFF}, Case{"&1&0", 0x10}, Case{"FFFFFFFF", -1},
          Case{"", std::nullopt}, Case{"12G4", std::nullopt}, Case{" 12", std::nullopt},
          Case{"&", std::nullopt}, Case{"123456789", std::nullopt}}) {
        EXPECT_EQ(ParseHexInteger(c.text), c.value) << c.text;
    }
    // The text is quoted after a '$', so the empty text still yields '$'.
    EXPECT_EQ(HexConversionError("12G4"), "'$12G4' is not a valid integer value");
    EXPECT_EQ(HexConversionError(""), "'$' is not a valid integer value");
    // The navigation drops '&' from what it quotes; an image field is quoted as it stands.
    EXPECT_EQ(HexConversionError("1&G"), "'$1G' is not a valid integer value");
    EXPECT_EQ(InvalidIntegerMessage("1&G"), "'$1&G' is not a valid integer value");
}

}  // namespace
}  // namespace tarvix
