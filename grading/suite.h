#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvix {

enum class CompareMode {
    Lines,  // line ends of any kind, blanks at line ends and a final line end do not count
    Exact,  // byte for byte, the expected text's line ends taken as CR LF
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
    std::uint64_t maxSteps = 0;
    std::uint64_t maxOutput = 0;
    CompareMode compare = CompareMode::Lines;
};

struct Suite {
    std::string title;
    std::vector<SuiteTest> tests;

    std::int64_t MaxPoints() const;
};

inline constexpr std::uint64_t kDefaultMaxSteps = 1'000'000;
inline constexpr std::uint64_t kDefaultMaxOutput = 65'536;
inline constexpr std::int64_t kMaxTestPoints = 1'000'000;

// Reads a suite; on any fault returns nullopt and puts in error "NAME:LINE: campo FIELD: why"
// (the field left out for a TOML syntax error), where NAME is sourceName.
std::optional<Suite> ParseSuite(std::string_view text, const std::string& sourceName,
                                std::string& error);
std::optional<Suite> ReadSuite(const std::filesystem::path& path, std::string& error);

}  // namespace tarvix
