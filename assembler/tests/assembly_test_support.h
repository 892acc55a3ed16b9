#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "assembler/assembler.h"

namespace tarvix::test {

inline std::vector<std::uint8_t> Hex(std::initializer_list<int> bytes) {
    std::vector<std::uint8_t> out;
    for (int b : bytes) {
        out.push_back(static_cast<std::uint8_t>(b));
    }
    return out;
}

// The bytes of a source that must assemble; a failure names the first error.
inline std::vector<std::uint8_t> BytesOf(std::string_view source) {
    const AssemblyResult result = AssembleSource(source);
    EXPECT_TRUE(result.Ok()) << "source: " << source << "\nfirst error: "
                             << (result.errors.empty() ? std::string("-")
                                                       : result.errors[0].message);
    return result.bytes;
}

// How long the window finds an output: every line, however it ended, counts with CR LF.
inline std::size_t ReadBackLength(std::string_view output) {
    std::size_t length = 0;
    std::size_t i = 0;
    while (i < output.size()) {
        std::size_t end = i;
        while (end < output.size() && output[end] != '\r' && output[end] != '\n') {
            ++end;
        }
        length += end - i + 2;
        if (end + 1 < output.size() && output[end] == '\r' && output[end + 1] == '\n') {
            ++end;
        }
        i = end + 1;
    }
    return length;
}

// The line number as the window reads it: up to six characters after "ERROR AT LINE" and one more
// character, cut at the first colon; 1 when that is not a number.
inline long WindowLineNumber(std::string_view output) {
    const std::size_t marker = output.find("ERROR AT LINE");
    const std::size_t from = marker == std::string_view::npos ? 13 : marker + 14;
    std::string digits(output.substr(std::min(from, output.size()), 6));
    digits = digits.substr(0, digits.find(':'));
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) {
        return 1;
    }
    return std::stol(digits);
}

}  // namespace tarvix::test
