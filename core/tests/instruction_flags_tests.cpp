// The flags the instruction table promises (and the editor's tooltips and the reference card
// repeat), checked against what the machine does: every instruction runs from many states, and
// each flag must behave as its column says over all of them.
#include <array>
#include <random>
#include <string>

#include "core/instruction_set.h"
#include "core/tests/machine_fixture.h"

namespace tarvix {

// A failure names the form, not the bytes of its row.
void PrintTo(const InstructionInfo& info, std::ostream* os) {
    *os << info.syntax;
}

namespace {

class InstructionFlagsTest : public MachineFixture,
                             public ::testing::WithParamInterface<InstructionInfo> {
protected:
    // Values where carries, overflows, signs and zeros happen, and plain ones.
    std::uint16_t Value() {
        static constexpr std::array<std::uint16_t, 6> kEdges = {0x0000, 0x0001, 0x7FFF,
                                                                0x8000, 0xFFFF, 0x00FF};
        return m_random() % 2 == 0 ? kEdges[m_random() % kEdges.size()]
                                   : static_cast<std::uint16_t>(m_random());
    }

    // One run of the instruction at 0x0100 from a fresh random state; the flags before it.
    std::array<bool, 4> RunOnce(const InstructionInfo& info) {
        for (std::uint16_t& r : state.R) {
            r = Value();
        }
        // Addresses in registers and operands point at memory full of random bytes.
        state.SP = Value();
        SetFlags(state, std::string{m_random() % 2 ? 'Z' : '.', m_random() % 2 ? 'N' : '.',
                                    m_random() % 2 ? 'C' : '.', m_random() % 2 ? 'V' : '.'});
        state.InputAvailable = m_random() % 2 == 0;
        const std::uint16_t operand = Value();
        state.PC = 0x0100;
        Poke(0x0100, {static_cast<std::uint8_t>(m_random()), static_cast<std::uint8_t>(info.opcode),
                      static_cast<std::uint8_t>(operand), static_cast<std::uint8_t>(operand >> 8)});
        // No input, one character or two: zeros often, any byte else.
        std::string input(m_random() % 3, '\0');
        for (char& c : input) {
            c = static_cast<char>(m_random() % 3 == 0 ? 0 : m_random());
        }
        buffers = StringBuffers(input);
        const std::array<bool, 4> before = {state.Z, state.N, state.C, state.V};
        machine.Step();
        return before;
    }

    void SetUp() override {
        for (std::uint8_t& byte : state.Memory) {
            byte = static_cast<std::uint8_t>(m_random() % 3 == 0 ? 0 : m_random());
        }
    }

    std::mt19937 m_random{20261213};
};

TEST_P(InstructionFlagsTest, FlagsChangeAsTheTableSays) {
    const InstructionInfo& info = GetParam();
    constexpr int kRuns = 600;
    // For each flag: how often it came out set, and how often it came out changed.
    std::array<int, 4> set{};
    std::array<int, 4> changed{};
    for (int run = 0; run < kRuns; ++run) {
        const std::array<bool, 4> before = RunOnce(info);
        const std::array<bool, 4> after = {state.Z, state.N, state.C, state.V};
        for (std::size_t f = 0; f < 4; ++f) {
            set[f] += after[f] ? 1 : 0;
            changed[f] += after[f] != before[f] ? 1 : 0;
        }
    }
    for (std::size_t f = 0; f < 4; ++f) {
        const char promise = info.flags[f];
        const char letter = "ZNCV"[f];
        if (promise == '-') {
            EXPECT_EQ(changed[f], 0) << letter << " should stay as it was";
        } else if (promise == '0') {
            EXPECT_EQ(set[f], 0) << letter << " should always be 0";
        } else if (promise == '1') {
            EXPECT_EQ(set[f], kRuns) << letter << " should always be 1";
        } else {
            // Set from the result: both values come out, and not merely the old one kept.
            EXPECT_GT(set[f], 0) << letter << " never came out 1";
            EXPECT_LT(set[f], kRuns) << letter << " never came out 0";
            EXPECT_GT(changed[f], 0) << letter << " never changed";
        }
    }
}

// "LD (Rb), Ra" becomes LDRbRa: the form, as the test's name.
std::string NameOf(const ::testing::TestParamInfo<InstructionInfo>& param) {
    std::string name;
    for (char c : param.param.syntax) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            name += c;
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryInstruction, InstructionFlagsTest, ::testing::ValuesIn(kInstructions),
                         NameOf);

}  // namespace
}  // namespace tarvix
