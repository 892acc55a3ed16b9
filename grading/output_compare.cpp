/*
 * Splits text into lines and finds the first line where a program's output and the expected text
 * differ. In Lines mode, only each line's content counts, with trailing spaces and tabs dropped,
 * so the line-end style is ignored. In Exact mode, the expected text is first turned into CR LF,
 * and each line is compared together with its end, which amounts to comparing bytes. Both modes
 * hand their line lists to FirstDifference.
 */
#include "grading/output_compare.h"

#include <algorithm>

#include "core/text.h"

namespace tarvix {

namespace {

std::string_view DropTrailingBlanks(std::string_view text) {
    const std::size_t last = text.find_last_not_of(" \t");
    return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

// Lines mode: only the contents count, without their trailing blanks; blanks after the last line
// end are not a line of their own.
std::vector<std::string_view> ComparableLines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (const TextLine& line : SplitLines(text)) {
        lines.push_back(DropTrailingBlanks(line.content));
    }
    // For "5\n  " the last line is "  ", which becomes empty here; dropping it lets the text match
    // "5\n". With "5\n\n" the empty line has an end and stays.
    if (!lines.empty() && lines.back().empty() && !text.empty() && text.back() != '\n' &&
        text.back() != '\r') {
        lines.pop_back();
    }
    return lines;
}

std::vector<std::string_view> ExactLines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (const TextLine& line : SplitLines(text)) {
        // Content and end lie next to each other in text, so one view spans both.
        lines.emplace_back(line.content.data(), line.content.size() + line.end.size());
    }
    return lines;
}

std::optional<LineDifference> FirstDifference(const std::vector<std::string_view>& expected,
                                              const std::vector<std::string_view>& actual) {
    const std::size_t common = std::min(expected.size(), actual.size());
    std::size_t i = 0;
    while (i < common && expected[i] == actual[i]) {
        ++i;
    }
    // Both sides ran out together, so they match.
    if (i == expected.size() && i == actual.size()) {
        return std::nullopt;
    }
    LineDifference difference;
    difference.line = i + 1;
    if (i < expected.size()) {
        difference.expected = std::string(expected[i]);
    }
    if (i < actual.size()) {
        difference.actual = std::string(actual[i]);
    }
    return difference;
}

}  // namespace

std::vector<TextLine> SplitLines(std::string_view text) {
    std::vector<TextLine> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.push_back({text.substr(start), {}});
            break;
        }
        // CR LF is one line end: "a\r\nb" gives "a" with "\r\n", then "b" with "".
        const std::size_t endLength = text.compare(end, 2, "\r\n") == 0 ? 2 : 1;
        lines.push_back({text.substr(start, end - start), text.substr(end, endLength)});
        start = end + endLength;
    }
    return lines;
}

std::optional<LineDifference> FindOutputDifference(std::string_view expected,
                                                   std::string_view actual, CompareMode mode) {
    switch (mode) {
        case CompareMode::Lines:
            return FirstDifference(ComparableLines(expected), ComparableLines(actual));
        case CompareMode::Exact: {
            // Only the expected text is converted to CR LF; the output is compared as the program
            // wrote it.
            const std::string crLf = ToCrLf(std::string(expected));
            return FirstDifference(ExactLines(crLf), ExactLines(actual));
        }
    }
    return std::nullopt;
}

}  // namespace tarvix
