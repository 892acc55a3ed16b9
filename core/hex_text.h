#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvix {

// Every hexadecimal text the program reads or writes goes through here: the listing, the image,
// the assembler's numbers and messages, the register panel, the runner and the navigation.

inline constexpr char kHexDigits[] = "0123456789ABCDEF";

namespace hex_detail {

constexpr std::array<std::int8_t, 256> DigitValues() {
    std::array<std::int8_t, 256> values{};
    values.fill(-1);
    for (int i = 0; i < 16; ++i) {
        values[static_cast<unsigned char>(kHexDigits[i])] = static_cast<std::int8_t>(i);
    }
    for (int i = 10; i < 16; ++i) {
        values['a' + i - 10] = static_cast<std::int8_t>(i);
    }
    return values;
}

// A table, so that the loader's byte fields cost two loads instead of a chain of comparisons.
inline constexpr std::array<std::int8_t, 256> kDigitValues = DigitValues();

}  // namespace hex_detail

// 0-15 for a digit of either case, -1 for any other character.
constexpr int HexDigitValue(char c) {
    return hex_detail::kDigitValues[static_cast<unsigned char>(c)];
}

// The low count digits of value, upper case, most significant first, into out[0, count).
constexpr void WriteHexDigits(std::uint64_t value, std::size_t count, char* out) {
    for (std::size_t i = count; i-- > 0;) {
        out[i] = kHexDigits[value & 0xF];
        value >>= 4;
    }
}

// The same, added to the end of text, or as a string of its own.
void AppendHexDigits(std::string& text, std::uint64_t value, std::size_t count);
std::string HexDigits(std::uint64_t value, std::size_t count);

// As many digits as value needs and at least minCount, as "%0*X" writes it.
std::string FormatHex(std::uint64_t value, std::size_t minCount);

// One to MaxDigits hexadecimal digits and nothing else (no sign, no '$'); nullopt otherwise. The
// loader reads a field on every line of an image: inline, and with the bound known the loop
// unrolls.
template <std::size_t MaxDigits>
constexpr std::optional<std::uint32_t> ParseHexField(std::string_view text) {
    static_assert(MaxDigits >= 1 && MaxDigits <= 8, "a field fits in 32 bits");
    if (text.empty() || text.size() > MaxDigits) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    int digits = 0;  // negative once a character is not a digit
    for (std::size_t i = 0; i < MaxDigits && i < text.size(); ++i) {
        const int digit = HexDigitValue(text[i]);
        digits |= digit;
        value = value << 4 | static_cast<std::uint32_t>(digit & 0xF);
    }
    if (digits < 0) {
        return std::nullopt;
    }
    return value;
}

// An address typed by the user: every "&" is dropped, then one to eight hexadecimal digits of
// either case and nothing else; eight digits wrap to a negative value as a 32-bit int does.
// Nullopt when it is not a number.
std::optional<int> ParseHexInteger(std::string_view text);
// "'$text' is not a valid integer value", the message for text that ParseHexInteger refused.
std::string HexConversionError(std::string_view text);
// The same message quoting text exactly as it is, for a field read without dropping '&'.
std::string InvalidIntegerMessage(std::string_view text);

}  // namespace tarvix
