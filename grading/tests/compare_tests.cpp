/*
 * Table-driven tests of FindOutputDifference in its four modes, with and without the ignore-case
 * and ignore-blank-lines options, plus tests of PatternError and SplitLines. Each CompareCase
 * holds an expected text, an actual output, a Comparison and the difference wanted. Check runs the
 * comparison and tests either that no difference was found or the reported line number and both
 * sides of that line. In contains mode, only notContained and the expected text are checked, since
 * no single line is at fault. A failing expectation prints the row's texts, mode and options so
 * the row can be found.
 */
#include <gtest/gtest.h>

#include "suite/output_compare.h"

namespace tarvix {
namespace {

struct CompareCase {
    const char* expected;
    const char* actual;
    Comparison mode;
    std::size_t line;  // the first differing line (any in contains mode); 0 when the two match
    std::optional<std::string> expectedLine;
    std::optional<std::string> actualLine;
};

void Check(const CompareCase& c) {
    const std::optional<LineDifference> difference =
        FindOutputDifference(c.expected, c.actual, c.mode);
    // The mode is printed as its enum's integer value.
    const std::string which = std::string("expected '") + c.expected + "', actual '" + c.actual +
                              "', mode " + std::to_string(static_cast<int>(c.mode.mode)) +
                              (c.mode.ignoreCase ? ", ignore case" : "") +
                              (c.mode.ignoreBlankLines ? ", ignore blank lines" : "");
    // A wanted line of 0 means the texts must match, so any difference found fails the case.
    if (c.line == 0) {
        EXPECT_FALSE(difference) << which;
        return;
    }
    // The ASSERT ends this check before a missing difference would be dereferenced.
    ASSERT_TRUE(difference) << which;
    // A contains failure names no line, so neither the line number nor the actual text is checked.
    if (c.mode.mode == CompareMode::Contains) {
        EXPECT_TRUE(difference->notContained) << which;
        EXPECT_EQ(difference->expected, c.expectedLine) << which;
        return;
    }
    EXPECT_EQ(difference->line, c.line) << which;
    EXPECT_EQ(difference->expected, c.expectedLine) << which;
    EXPECT_EQ(difference->actual, c.actualLine) << which;
}

constexpr Comparison kLines{CompareMode::Lines};
constexpr Comparison kExact{CompareMode::Exact};
constexpr Comparison kContains{CompareMode::Contains};
constexpr Comparison kRegex{CompareMode::Regex};
constexpr Comparison kLinesNoCase{CompareMode::Lines, true};
constexpr Comparison kLinesNoBlank{CompareMode::Lines, false, true};
constexpr Comparison kExactNoCase{CompareMode::Exact, true};
constexpr Comparison kContainsNoCase{CompareMode::Contains, true};
constexpr Comparison kRegexNoCase{CompareMode::Regex, true};

TEST(OutputCompareTest, Lines) {
    const CompareCase cases[] = {
        {"abc", "abc", kLines, 0, {}, {}},
        {"", "", kLines, 0, {}, {}},
        {"a\nb", "a\r\nb", kLines, 0, {}, {}},
        {"a\r\nb", "a\rb", kLines, 0, {}, {}},
        {"abc", "abc\r\n", kLines, 0, {}, {}},  // a final line end is optional
        {"abc\n", "abc", kLines, 0, {}, {}},
        {"abc  \t\n", "abc", kLines, 0, {}, {}},  // blanks at line ends do not count
        {"abc\n", "abc\r\n   ", kLines, 0, {}, {}},
        {"", "  ", kLines, 0, {}, {}},
        {"abc", " abc", kLines, 1, "abc", " abc"},  // at the start they do
        {"a\nb", "a\nc", kLines, 2, "b", "c"},
        {"a\n\n", "a", kLines, 2, "", std::nullopt},  // an empty line is a line
        {"", "\r\n", kLines, 1, std::nullopt, ""},
        {"a\nb\n", "a\r\nb\r\nc", kLines, 3, std::nullopt, "c"},
        {"ABC", "abc", kLines, 1, "ABC", "abc"},
    };
    for (const CompareCase& c : cases) {
        Check(c);
    }
}

TEST(OutputCompareTest, Exact) {
    const CompareCase cases[] = {
        {"abc", "abc", kExact, 0, {}, {}},
        {"a\nb", "a\r\nb", kExact, 0, {}, {}},  // the expected text's line ends are CR LF
        {"a\r\nb\r", "a\r\nb\r\n", kExact, 0, {}, {}},
        {"a\nb", "a\nb", kExact, 1, "a\r\n", "a\n"},
        {"abc\n", "abc", kExact, 1, "abc\r\n", "abc"},
        {"abc", "abc ", kExact, 1, "abc", "abc "},
        {"x", "", kExact, 1, "x", std::nullopt},
        {"a\n", "a\r\n\r\n", kExact, 2, std::nullopt, "\r\n"},
    };
    for (const CompareCase& c : cases) {
        Check(c);
    }
}

TEST(OutputCompareTest, ContainsAndRegex) {
    // One byte past kRegexMaxLine, so even "a*", which would match any run of a, must fail.
    const std::string longLine(kRegexMaxLine + 1, 'a');
    const CompareCase cases[] = {
        {"42", "Risultato: 42\r\n", kContains, 0, {}, {}},
        {"a\nb", "x\r\na\r\nb\r\ny", kContains, 0, {}, {}},  // across CR LF
        {"a  \nb", "a\nb", kContains, 0, {}, {}},            // blanks at line ends as in lines
        {"", "qualunque", kContains, 0, {}, {}},
        {"43", "Risultato: 42", kContains, 1, "43", {}},
        {"a\nb", "a\nxb", kContains, 1, "a\nb", {}},
        {"Citt\xE0", "CITT\xC0", kContainsNoCase, 0, {}, {}},  // Latin-1 letters fold too
        {"[0-9]+ euro\nfine", "12 euro\r\nfine", kRegex, 0, {}, {}},
        {"[0-9]+ euro", "12 euro  ", kRegex, 0, {}, {}},  // trailing blanks as in lines
        {"[0-9]+", "12a", kRegex, 1, "[0-9]+", "12a"},    // the whole line must match
        {"a.*", "a\nb", kRegex, 2, std::nullopt, "b"},
        {"ok", "OK", kRegex, 1, "ok", "OK"},
        {"ok", "OK", kRegexNoCase, 0, {}, {}},
        {"a*", longLine.c_str(), kRegex, 1, "a*", longLine},  // past the bound: no match
        // Nested repetition without the final dot: a backtracking matcher would never finish.
        {"(\\w+\\s?)+\\.", "aaaa bbbb cccc dddd eeee ffff gggg hhhh ii", kRegex, 1,
         "(\\w+\\s?)+\\.", "aaaa bbbb cccc dddd eeee ffff gggg hhhh ii"},
    };
    for (const CompareCase& c : cases) {
        Check(c);
    }
}

TEST(OutputCompareTest, IgnoreCaseAndBlankLines) {
    const CompareCase cases[] = {
        {"Ciao \xC8", "cIAO \xE8", kLinesNoCase, 0, {}, {}},
        {"\xD7", "\xF7", kLinesNoCase, 1, "\xD7", "\xF7"},  // a sign and a letter
        {"a\nb", "A\r\nB", kExactNoCase, 0, {}, {}},
        {"a\nb", "A\nB", kExactNoCase, 1, "a\r\n", "A\n"},  // line ends still count
        {"Ciao", "ciao", kLines, 1, "Ciao", "ciao"},
        {"a\nb", "\r\na\r\n  \r\n\r\nb\r\n\r\n", kLinesNoBlank, 0, {}, {}},
        // The line named is the output's own, blank lines counted.
        {"a\nb", "a\r\n\r\nc", kLinesNoBlank, 3, "b", "c"},
        {"a\nb", "a\r\n\r\n", kLinesNoBlank, 2, "b", std::nullopt},
    };
    for (const CompareCase& c : cases) {
        Check(c);
    }
}

// An empty string means the pattern is accepted. Each malformed pattern gets a non-empty message,
// with either value of the second argument.
TEST(OutputCompareTest, BadPatternsAreNamed) {
    EXPECT_EQ(PatternError("[0-9]+ (euro|dollari)", false), "");
    EXPECT_NE(PatternError("(abc", false), "");
    EXPECT_NE(PatternError("[abc", true), "");
    EXPECT_NE(PatternError("*a", false), "");
#ifdef __GLIBCXX__
    EXPECT_EQ(PatternError("(a)\\1", false),
              "i riferimenti all'indietro come \\1 non sono ammessi");
#endif
}

// Each line keeps its content and its line end apart, so joining them gives back every byte.
// "a\r\nb\rc\n\nd" splits into a, b, c, an empty line and d, five lines in all, and an empty text
// splits into none.
TEST(OutputCompareTest, SplitLinesKeepsEveryByte) {
    const std::string text = "a\r\nb\rc\n\nd";
    std::string joined;
    for (const TextLine& line : SplitLines(text)) {
        joined += std::string(line.content) + std::string(line.end);
    }
    EXPECT_EQ(joined, text);
    EXPECT_EQ(SplitLines(text).size(), 5u);
    EXPECT_TRUE(SplitLines("").empty());
}

}  // namespace
}  // namespace tarvix
