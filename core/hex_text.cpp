/*
 * Turns numbers into fixed-width or shortest upper-case hexadecimal text and reads addresses typed
 * by the user, dropping every '&' before ParseHexField<8> checks the rest; the message for a
 * refused address quotes that same stripped text.
 */
#include "core/hex_text.h"

#include <algorithm>

namespace tarvix {

namespace {

std::string WithoutAmpersands(std::string_view text) {
    std::string kept(text);
    kept.erase(std::remove(kept.begin(), kept.end(), '&'), kept.end());
    return kept;
}

}  // namespace

void AppendHexDigits(std::string& text, std::uint64_t value, std::size_t count) {
    const std::size_t at = text.size();
    // Grown first, so that WriteHexDigits fills the new tail in place.
    text.resize(at + count);
    WriteHexDigits(value, count, text.data() + at);
}

std::string HexDigits(std::uint64_t value, std::size_t count) {
    std::string text;
    AppendHexDigits(text, value, count);
    return text;
}

std::string FormatHex(std::uint64_t value, std::size_t minCount) {
    std::size_t count = 1;
    // Stops at 16 digits, since a shift by 64 would be undefined; for example, 0x1A3 gives 3, so a
    // minCount of 4 yields "01A3".
    while (count < 16 && value >> (4 * count) != 0) {
        ++count;
    }
    return HexDigits(value, std::max(count, minCount));
}

std::optional<int> ParseHexInteger(std::string_view text) {
    const std::optional<std::uint32_t> value = ParseHexField<8>(WithoutAmpersands(text));
    if (!value) {
        return std::nullopt;
    }
    // Eight digits such as FFFFFFFF wrap to -1.
    return static_cast<int>(*value);
}

std::string HexConversionError(std::string_view text) {
    return InvalidIntegerMessage(WithoutAmpersands(text));
}

std::string InvalidIntegerMessage(std::string_view text) {
    return "'$" + std::string(text) + "' is not a valid integer value";
}

}  // namespace tarvix
