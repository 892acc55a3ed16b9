#pragma once

#include <string>

namespace tarvix {

// Sixteen "0"/"1" characters for bits 15 down to 0, no grouping.
std::string FormatBinary16(unsigned value);

// The character of the high byte, a blank, the character of the low byte; a byte outside
// 0x20-0x7E shows as ".".
std::string FormatWordChars(unsigned value);

// One register line of the panel, computed from the low 16 bits of value: four upper-case hex
// digits, two blanks, the binary, two blanks, the decimal right-aligned in five characters, and
// with withChars a blank and FormatWordChars. 29 characters, or 33 with the characters. A signed
// decimal (-32768..32767) takes six characters after one blank, so the line keeps its length.
std::string RegisterText(unsigned value, bool withChars, bool signedDecimal = false);

}  // namespace tarvix
