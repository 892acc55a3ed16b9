#include "display/register_text.h"

#include <cstdint>

#include "core/hex_text.h"

namespace tarvix {

namespace {

char ShownChar(unsigned byte) {
    return byte >= 0x20 && byte <= 0x7E ? static_cast<char>(byte) : '.';
}

}  // namespace

std::string FormatBinary16(unsigned value) {
    std::string text(16, '0');
    for (int bit = 0; bit < 16; ++bit) {
        if (value & (1u << bit)) {
            text[15 - bit] = '1';
        }
    }
    return text;
}

std::string FormatWordChars(unsigned value) {
    return {ShownChar((value >> 8) & 0xFF), ' ', ShownChar(value & 0xFF)};
}

std::string RegisterText(unsigned value, bool withChars, bool signedDecimal) {
    const unsigned word = value & 0xFFFF;

    std::string text;
    text.reserve(33);
    AppendHexDigits(text, word, 4);
    text += "  ";
    text += FormatBinary16(word);
    // The decimal right-aligned in five characters after two blanks; zero still shows its digit.
    // A signed one takes six after one blank, so that the line keeps its length down to -32768.
    const std::string decimal =
        signedDecimal ? std::to_string(static_cast<std::int16_t>(word)) : std::to_string(word);
    text.append(7 - decimal.size(), ' ');
    text += decimal;
    if (withChars) {
        text += ' ';
        text += FormatWordChars(word);
    }
    return text;
}

}  // namespace tarvix
