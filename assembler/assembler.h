#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvix {

constexpr std::size_t kMaxReportedErrors = 20;
constexpr std::size_t kMaxProgramBytes = 0x10000;
// The image carries at most this much source text per byte.
constexpr std::size_t kMaxImageTextLength = 100;

struct AssemblyError {
    std::size_t line = 0;  // 1-based
    std::string message;
    std::string sourceText;  // the line, printable and cut to kMaxImageTextLength
};

struct AssemblyResult {
    std::vector<std::uint8_t> bytes;  // from address 0
    std::vector<std::string> texts;   // the listing text of each byte, often empty
    std::uint16_t startAddress = 0;
    std::vector<AssemblyError> errors;  // the first kMaxReportedErrors, in source order
    std::size_t errorCount = 0;         // all of them

    bool Ok() const { return errorCount == 0; }
};

// Assembles 8-bit source text; no I/O, and any byte sequence gives a result.
AssemblyResult AssembleSource(std::string_view source);

}  // namespace tarvix
