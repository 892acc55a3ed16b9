#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "grading/suite.h"

namespace tarvix {

// A line and the line end after it ("" for a last line that has none). A text is the
// concatenation of its lines, so comparing lines with their ends is comparing bytes.
struct TextLine {
    std::string_view content;
    std::string_view end;
};

// CR LF, a lone CR and LF each end a line; an empty text has no lines.
std::vector<TextLine> SplitLines(std::string_view text);

// The first line where the program's output and the expected text part: 1-based, and each side's
// line (with its line end in exact mode), or nullopt on a side that has no such line.
struct LineDifference {
    std::size_t line = 0;
    std::optional<std::string> expected;
    std::optional<std::string> actual;
};

// Nullopt when the two match under mode. Both texts are 8-bit; expected as the suite gave it.
std::optional<LineDifference> FindOutputDifference(std::string_view expected,
                                                   std::string_view actual, CompareMode mode);

}  // namespace tarvix
