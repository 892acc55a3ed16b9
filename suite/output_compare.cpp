#include "suite/output_compare.h"

#include <algorithm>
#include <regex>

#include "core/text.h"

namespace tarvix {

namespace {

// A line as it is compared, with its number in the text it comes from.
struct Line {
    std::size_t number = 0;
    std::string text;   // as compared
    std::string shown;  // as written, for the reports
};

std::string_view DropTrailingBlanks(std::string_view text) {
    const std::size_t last = text.find_last_not_of(" \t");
    return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

std::string Folded(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) {
        c = FoldedLatin1(c);
    }
    return folded;
}

bool Blank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// Lines mode: only the contents count, without their trailing blanks; blanks after the last line
// end are not a line of their own. Exact mode keeps every byte, line ends included.
std::vector<Line> ComparableLines(std::string_view text, const Comparison& compare) {
    std::vector<Line> lines;
    const std::vector<TextLine> split = SplitLines(text);
    for (std::size_t i = 0; i < split.size(); ++i) {
        const TextLine& line = split[i];
        std::string_view kept =
            compare.mode == CompareMode::Exact
                ? std::string_view(line.content.data(), line.content.size() + line.end.size())
                : DropTrailingBlanks(line.content);
        if (compare.ignoreBlankLines && Blank(kept)) {
            continue;
        }
        lines.push_back({i + 1,
                         compare.ignoreCase && compare.mode != CompareMode::Regex
                             ? Folded(kept)
                             : std::string(kept),
                         std::string(kept)});
    }
    if (compare.mode != CompareMode::Exact && !lines.empty() && lines.back().text.empty() &&
        lines.back().number == split.size() && split.back().end.empty()) {
        lines.pop_back();
    }
    return lines;
}

std::regex Pattern(std::string_view pattern, bool ignoreCase) {
    auto flags = std::regex::ECMAScript;
    if (ignoreCase) {
        flags |= std::regex::icase;
    }
#ifdef __GLIBCXX__
    // libstdc++ backtracks by default: "(\\w+\\s?)+\\." against a long line would never end. This
    // matcher takes time proportional to the line, and refuses back-references.
    flags |= std::regex_constants::__polynomial;
#endif
    return std::regex(pattern.begin(), pattern.end(), flags);
}

// A line matched against a pattern. libc++ (the page's library) gives up on a match that takes
// too many steps by throwing: that line does not match, as a line too long for a pattern does not.
bool Matches(const std::string& line, std::string_view pattern, bool ignoreCase) {
    try {
        return line.size() <= kRegexMaxLine && std::regex_match(line, Pattern(pattern, ignoreCase));
    } catch (const std::regex_error&) {
        return false;
    }
}

// "\1" and the like, outside the escapes of a backslash itself: a back-reference, which every
// library's matcher would have to backtrack for.
bool HasBackReference(std::string_view pattern) {
    for (std::size_t i = 0; i + 1 < pattern.size(); ++i) {
        if (pattern[i] == '\\') {
            if (pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
                return true;
            }
            ++i;
        }
    }
    return false;
}

std::optional<LineDifference> FirstDifference(const std::vector<Line>& expected,
                                              const std::vector<Line>& actual,
                                              const Comparison& compare) {
    const std::size_t common = std::min(expected.size(), actual.size());
    std::size_t i = 0;
    if (compare.mode == CompareMode::Regex) {
        while (i < common && Matches(actual[i].text, expected[i].text, compare.ignoreCase)) {
            ++i;
        }
    } else {
        while (i < common && expected[i].text == actual[i].text) {
            ++i;
        }
    }
    if (i == expected.size() && i == actual.size()) {
        return std::nullopt;
    }
    LineDifference difference;
    difference.line = i < actual.size() ? actual[i].number
                      : actual.empty()  ? 1
                                        : actual.back().number + 1;
    if (i < expected.size()) {
        difference.expected = expected[i].shown;
    }
    if (i < actual.size()) {
        difference.actual = actual[i].shown;
    }
    return difference;
}

std::string Joined(const std::vector<Line>& lines, bool shown = false) {
    std::string text;
    for (const Line& line : lines) {
        text += (shown ? line.shown : line.text) + "\n";
    }
    return text;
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
        const std::size_t endLength = text.compare(end, 2, "\r\n") == 0 ? 2 : 1;
        lines.push_back({text.substr(start, end - start), text.substr(end, endLength)});
        start = end + endLength;
    }
    return lines;
}

std::optional<LineDifference> FindOutputDifference(std::string_view expected,
                                                   std::string_view actual,
                                                   const Comparison& compare) {
    const std::vector<Line> actualLines = ComparableLines(actual, compare);
    switch (compare.mode) {
        case CompareMode::Lines:
        case CompareMode::Regex:
            return FirstDifference(ComparableLines(expected, compare), actualLines, compare);
        case CompareMode::Exact: {
            const std::string crLf = ToCrLf(std::string(expected));
            return FirstDifference(ComparableLines(crLf, compare), actualLines, compare);
        }
        case CompareMode::Contains: {
            // Both sides as lines joined by LF, so that "a\nb" is found across a CR LF too.
            const std::vector<Line> expectedLines = ComparableLines(expected, compare);
            std::string wanted = Joined(expectedLines);
            if (!wanted.empty()) {
                wanted.pop_back();  // the expected text may end in the middle of a line
            }
            if (("\n" + Joined(actualLines)).find(wanted) != std::string::npos) {
                return std::nullopt;
            }
            LineDifference difference;
            difference.expected = Joined(expectedLines, true);
            difference.expected->pop_back();
            difference.notContained = true;
            return difference;
        }
    }
    return std::nullopt;
}

char FoldedLatin1(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7)) {
        return static_cast<char>(byte + 0x20);
    }
    return c;
}

std::string PatternError(std::string_view pattern, bool ignoreCase) {
    // Refused here rather than by one library's matcher, so that the grader and the page agree.
    if (HasBackReference(pattern)) {
        return "i riferimenti all'indietro come \\1 non sono ammessi";
    }
    try {
        Pattern(pattern, ignoreCase);
    } catch (const std::regex_error& e) {
        switch (e.code()) {
            case std::regex_constants::error_paren:
                return "una parentesi tonda non è chiusa o non è aperta";
            case std::regex_constants::error_brack:
                return "una parentesi quadra non è chiusa";
            case std::regex_constants::error_brace:
                return "una parentesi graffa non è chiusa";
            case std::regex_constants::error_badbrace:
                return "una ripetizione {n,m} non è valida";
            case std::regex_constants::error_badrepeat:
                return "*, + o ? senza niente da ripetere";
            case std::regex_constants::error_escape:
                return "una sequenza con \\ non è valida";
            case std::regex_constants::error_range:
                return "un intervallo tra parentesi quadre non è valido";
            case std::regex_constants::error_backref:
                return "un riferimento all'indietro non esiste";
            case std::regex_constants::error_complexity:
                return "i riferimenti all'indietro come \\1 non sono ammessi";
            default:
                return "non è un'espressione regolare";
        }
    }
    return {};
}

}  // namespace tarvix
