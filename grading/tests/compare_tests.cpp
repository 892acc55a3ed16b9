#include <gtest/gtest.h>

#include "grading/output_compare.h"

namespace tarvix {
namespace {

struct CompareCase {
    const char* expected;
    const char* actual;
    CompareMode mode;
    std::size_t line;  // the first differing line; 0 when the two match
    std::optional<std::string> expectedLine;
    std::optional<std::string> actualLine;
};

void Check(const CompareCase& c) {
    const std::optional<LineDifference> difference =
        FindOutputDifference(c.expected, c.actual, c.mode);
    const std::string which = std::string("expected '") + c.expected + "', actual '" + c.actual +
                              (c.mode == CompareMode::Exact ? "', exact" : "', lines");
    if (c.line == 0) {
        EXPECT_FALSE(difference) << which;
        return;
    }
    ASSERT_TRUE(difference) << which;
    EXPECT_EQ(difference->line, c.line) << which;
    EXPECT_EQ(difference->expected, c.expectedLine) << which;
    EXPECT_EQ(difference->actual, c.actualLine) << which;
}

constexpr auto kLines = CompareMode::Lines;
constexpr auto kExact = CompareMode::Exact;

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
