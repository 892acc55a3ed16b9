#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvix {

enum class CompareMode {
    Lines,     // line ends of any kind, blanks at line ends and a final line end do not count
    Exact,     // byte for byte, the expected text's line ends taken as CR LF
    Contains,  // the expected lines, as in Lines, somewhere in the output one after the other
    Regex,     // as Lines, each expected line a pattern the whole output line must match
};

// How the output is compared: the mode and the options that go with any mode.
struct Comparison {
    CompareMode mode = CompareMode::Lines;
    bool ignoreCase = false;        // Latin-1 letters in either case
    bool ignoreBlankLines = false;  // lines empty or of blanks only do not count
};

// The flags a test expects; unset ones are not checked.
struct FlagValues {
    std::optional<bool> Z, N, C, V;
    bool Any() const { return Z || N || C || V; }
};

// Registers 0-15 are R0-R15; then PC and SP.
inline constexpr int kRegisterPC = 16;
inline constexpr int kRegisterSP = 17;
std::string RegisterName(int index);

struct RegisterValue {
    int index = 0;
    std::uint16_t value = 0;
};

struct MemoryBlock {
    std::uint16_t address = 0;
    std::vector<std::uint8_t> bytes;
};

// One test of a suite, with the suite's defaults already applied. Texts the machine reads or
// writes are 8-bit (Latin-1); names are UTF-8, as the suite gave them.
struct SuiteTest {
    std::string name;
    std::string input;
    std::optional<std::string> output;
    std::int64_t points = 1;
    std::vector<RegisterValue> registers;  // ordered by index
    std::vector<MemoryBlock> memory;       // ordered by address, never overlapping
    std::vector<RegisterValue> expectRegisters;
    std::vector<MemoryBlock> expectMemory;
    FlagValues expectFlags;
    std::uint64_t maxSteps = 0;
    std::uint64_t maxOutput = 0;
    Comparison compare;
    std::string feedback;  // UTF-8, shown to the student when the test fails
    bool hidden = false;   // the student sees its result, never its input or output
};

struct Suite {
    std::string title;
    std::vector<SuiteTest> tests;
    std::int64_t scale = 0;  // the grade's maximum; 0: no grade, only points

    std::int64_t MaxPoints() const;
    // points scaled to scale, in hundredths, rounded half up; 0 without a scale.
    std::int64_t GradeHundredths(std::int64_t points) const;
};

// "27.50" for 2750 hundredths.
std::string FormatHundredths(std::int64_t hundredths, char decimalPoint = '.');

inline constexpr std::uint64_t kDefaultMaxSteps = 1'000'000;
inline constexpr std::uint64_t kDefaultMaxOutput = 65'536;
inline constexpr std::int64_t kMaxTestPoints = 1'000'000;
// Beyond these a mistake in a suite would grade for days or write gigabytes of reports.
inline constexpr std::int64_t kMaxStepsLimit = 1'000'000'000;
inline constexpr std::int64_t kMaxOutputLimit = 16 * 1024 * 1024;
inline constexpr std::int64_t kMaxScale = 1'000;

// Reads a suite; on any fault returns nullopt and puts in error "NAME:LINE: campo FIELD: why"
// (the field left out for a TOML syntax error), where NAME is sourceName.
std::optional<Suite> ParseSuite(std::string_view text, const std::string& sourceName,
                                std::string& error);
std::optional<Suite> ReadSuite(const std::filesystem::path& path, std::string& error);

// The suite's text for students: the same document without its hidden tests (comments and layout
// are the TOML library's). Nullopt with error set as ParseSuite does when the suite does not read.
std::optional<std::string> PublicSuiteText(std::string_view text, const std::string& sourceName,
                                           std::string& error);

}  // namespace tarvix
