#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarvix {

constexpr std::size_t kByteColumnsWidth = 26;
constexpr std::size_t kLabelFieldWidth = 13;
constexpr std::size_t kMaxListingText = 100;

// "AAAA  HH  BBBBBBBB  DDD  C": address, hex, binary, decimal and character of one memory byte.
void FormatByteColumnsInto(std::uint16_t address, std::uint8_t byte, char* out);
std::string FormatByteColumns(std::uint16_t address, std::uint8_t byte);

std::string ByteToBinary(std::uint8_t byte);
char ByteToAsciiChar(std::uint8_t byte);

// Collapses runs of blanks and tabs and puts the text after a 13-character label field.
std::string NormalizeListingText(std::string_view raw);
// The same, appended to out without a temporary; raw is at most 100 characters.
void AppendNormalizedListingText(std::string_view raw, std::string& out);

}  // namespace tarvix
