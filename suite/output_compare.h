#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "suite/suite.h"

namespace tarvix {

// A line and the line end after it ("" for a last line that has none). A text is the
// concatenation of its lines, so comparing lines with their ends is comparing bytes.
struct TextLine {
    std::string_view content;
    std::string_view end;
};

// CR LF, a lone CR and LF each end a line; an empty text has no lines.
std::vector<TextLine> SplitLines(std::string_view text);

// Where the program's output and the expected text part: the 1-based line of the output (or the
// line after its last one), and each side's line (with its line end in exact mode), or nullopt on
// a side that has no such line. In contains mode line is 0, expected the text looked for.
struct LineDifference {
    std::size_t line = 0;
    std::optional<std::string> expected;
    std::optional<std::string> actual;
    bool notContained = false;
};

// Nullopt when the two match as compare says. Both texts are 8-bit; expected as the suite gave it.
std::optional<LineDifference> FindOutputDifference(std::string_view expected,
                                                   std::string_view actual,
                                                   const Comparison& compare);

// A regex mode line longer than this never matches: std::regex backtracks, and a bounded line
// keeps both its time and its stack within reach.
inline constexpr std::size_t kRegexMaxLine = 1000;

// A Latin-1 letter in lower case (A-Z and À-Þ but the multiplication sign), as ignore_case
// compares.
char FoldedLatin1(char c);

// Why pattern (8-bit, ECMAScript syntax) is no regular expression, in words; empty when it is one.
std::string PatternError(std::string_view pattern, bool ignoreCase);

}  // namespace tarvix
