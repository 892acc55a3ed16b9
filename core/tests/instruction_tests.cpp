// Each row: code placed at 0x0100, registers and flags before, then PC, registers, flags and
// change marks after one step.
#include <utility>

#include "core/tests/machine_fixture.h"

namespace tarvix {
namespace {

using Regs = std::vector<std::pair<int, std::uint16_t>>;

// One row of a table: the bytes placed at 0x0100, the state before, and what one step must leave.
struct InstructionCase {
    const char* name;
    // In the rows the second byte selects the operation, as the flag test places the opcode there,
    // and the first names registers: with 0x12, Move and Add read R1 and write R2.
    std::vector<std::uint8_t> code;
    // Only the listed registers are set; the others keep what the fixture gave them.
    Regs before;
    // Four characters in Z, N, C, V order, each the letter when set and '.' when clear.
    const char* flagsBefore;
    std::uint16_t pcAfter;
    // Only the listed registers are checked, so an empty list checks none.
    Regs after;
    const char* flagsAfter;
    // Registers whose change mark is set after the step, ascending because they are gathered by
    // scanning 0 to 15. MoveSameValueStillMarks shows that a write of an unchanged value still
    // marks, and SetSpMarksNothing shows that writing SP marks no register.
    std::vector<int> marks;
};

// Lets gtest print a failing parameter by its row name rather than as raw fields.
void PrintTo(const InstructionCase& c, std::ostream* os) {
    *os << c.name;
}

class InstructionTest : public MachineFixture,
                        public ::testing::WithParamInterface<InstructionCase> {};

TEST_P(InstructionTest, OneStep) {
    const InstructionCase& c = GetParam();
    state.PC = 0x0100;
    // Only the row's bytes are written, and their count decides nothing by itself:
    // LoadImmediateByteIsThreeBytes must leave PC at 0x0103, and UndefinedIoIsTwoBytes at 0x0102
    // although four bytes follow.
    for (std::size_t i = 0; i < c.code.size(); ++i) {
        state.Memory[0x0100 + i] = c.code[i];
    }
    for (auto [reg, value] : c.before) {
        state.R[reg] = value;
    }
    SetFlags(state, c.flagsBefore);

    // Exactly one instruction runs, so every expectation below describes that single step.
    machine.Step();

    EXPECT_EQ(state.PC, c.pcAfter);
    for (auto [reg, value] : c.after) {
        EXPECT_EQ(state.R[reg], value) << "R" << reg;
    }
    // Flags gives the same four-character form as the row's strings.
    EXPECT_EQ(Flags(state), c.flagsAfter);
    std::vector<int> marks;
    for (int i = 0; i < 16; ++i) {
        if (state.ChangeMarks[i]) {
            marks.push_back(i);
        }
    }
    EXPECT_EQ(marks, c.marks);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Transfer, InstructionTest, ::testing::Values(
    InstructionCase{"MoveSetsZN", {0x12, 0x04}, {{1, 0x8000}}, "Z...", 0x0102, {{2, 0x8000}}, ".N..", {2}},
    InstructionCase{"MoveSameValueStillMarks", {0x33, 0x04}, {{3, 0}}, "....", 0x0102, {{3, 0}}, "Z...", {3}},
    InstructionCase{"LoadImmediateWordHighBit", {0x50, 0x10, 0x00, 0x80}, {}, "Z..V", 0x0104, {{5, 0x8000}}, ".N.V", {5}},
    InstructionCase{"LoadImmediateByteIsThreeBytes", {0x50, 0x11, 0xE8}, {}, ".N..", 0x0103, {{5, 0x00E8}}, ".N..", {5}},
    InstructionCase{"LoadImmediateByteZeroKeepsN", {0x50, 0x11, 0x00}, {{5, 7}}, ".NC.", 0x0103, {{5, 0}}, "ZNC.", {5}},
    InstructionCase{"CopySpToRegister", {0x70, 0x0D}, {}, "....", 0x0102, {{7, 0}}, "Z...", {7}},
    InstructionCase{"SetSpMarksNothing", {0x70, 0x0E}, {{7, 0x1234}}, "....", 0x0102, {}, "....", {}}));

// For example, in AddSignedOverflow 0x7FFF + 1 = 0x8000: two positive values give a negative
// result, so N and V are set and C stays clear. In SubtractBorrow, 0 - 1 = 0xFFFF sets C as the
// borrow.
INSTANTIATE_TEST_SUITE_P(Arithmetic, InstructionTest, ::testing::Values(
    InstructionCase{"AddSignedOverflow", {0x12, 0x40}, {{1, 0x0001}, {2, 0x7FFF}}, "....", 0x0102, {{2, 0x8000}}, ".N.V", {2}},
    InstructionCase{"AddCarryToZero", {0x12, 0x40}, {{1, 0x0001}, {2, 0xFFFF}}, "....", 0x0102, {{2, 0x0000}}, "Z.C.", {2}},
    InstructionCase{"AddSameRegisterDoubles", {0x11, 0x40}, {{1, 0x0003}}, "....", 0x0102, {{1, 6}}, "....", {1}},
    InstructionCase{"SubtractBorrow", {0x12, 0x41}, {{1, 1}, {2, 0x0000}}, "....", 0x0102, {{2, 0xFFFF}}, ".NC.", {2}},
    InstructionCase{"SubtractOverflowKeepsMinuendSign", {0x12, 0x41}, {{1, 1}, {2, 0xFFFF}}, "....", 0x0102, {{2, 0xFFFE}}, ".N.V", {2}},
    InstructionCase{"SubtractFrom8000NoOverflow", {0x12, 0x41}, {{1, 1}, {2, 0x8000}}, "...V", 0x0102, {{2, 0x7FFF}}, "....", {2}},
    InstructionCase{"SubtractSignChangeNoOverflow", {0x12, 0x41}, {{1, 0x8000}, {2, 0x0001}}, "....", 0x0102, {{2, 0x8001}}, ".NC.", {2}},
    InstructionCase{"SubtractSameRegisterClears", {0x44, 0x41}, {{4, 0x9999}}, ".NCV", 0x0102, {{4, 0}}, "Z...", {4}},
    InstructionCase{"ComplementClearsCV", {0x30, 0x42}, {{3, 0x00FF}}, "..CV", 0x0102, {{3, 0xFF00}}, ".N..", {3}},
    InstructionCase{"And", {0x12, 0x43}, {{1, 0x0F0F}, {2, 0xF0F0}}, "..CV", 0x0102, {{2, 0}}, "Z...", {2}},
    InstructionCase{"Or", {0x12, 0x44}, {{1, 0x8001}, {2, 0x0100}}, "....", 0x0102, {{2, 0x8101}}, ".N..", {2}},
    InstructionCase{"Xor", {0x12, 0x45}, {{1, 0xFFFF}, {2, 0xFFFF}}, "..C.", 0x0102, {{2, 0}}, "Z...", {2}},
    InstructionCase{"IncrementWraps", {0x60, 0x48}, {{6, 0xFFFF}}, "....", 0x0102, {{6, 0}}, "Z.C.", {6}},
    InstructionCase{"IncrementOverflow", {0x60, 0x48}, {{6, 0x7FFF}}, "....", 0x0102, {{6, 0x8000}}, ".N.V", {6}},
    InstructionCase{"DecrementWraps", {0x60, 0x49}, {{6, 0x0000}}, "....", 0x0102, {{6, 0xFFFF}}, ".NC.", {6}},
    InstructionCase{"DecrementOverflow", {0x60, 0x49}, {{6, 0x8000}}, "....", 0x0102, {{6, 0x7FFF}}, "...V", {6}},
    InstructionCase{"ShiftLeftCarriesBit15", {0x60, 0x4A}, {{6, 0x8001}}, "...V", 0x0102, {{6, 0x0002}}, "..C.", {6}},
    InstructionCase{"ShiftRightDropsBit0", {0x60, 0x4B}, {{6, 0x0001}}, ".NCV", 0x0102, {{6, 0}}, "Z...", {6}},
    InstructionCase{"ShiftRightClearsN", {0x60, 0x4B}, {{6, 0x8000}}, "....", 0x0102, {{6, 0x4000}}, "....", {6}}));

// A branch adds its signed byte to the address after its two bytes: 0x7F gives 0x0102 + 0x7F =
// 0x0181, 0x80 gives 0x0102 - 0x80 = 0x0082, and 0xFE lands back on 0x0100. A branch that is not
// taken just moves on to 0x0102. In every row here the flags stay as they were and no register is
// marked.
INSTANTIATE_TEST_SUITE_P(Control, InstructionTest, ::testing::Values(
    InstructionCase{"Jump", {0x00, 0xC0, 0x34, 0x12}, {}, "....", 0x1234, {}, "....", {}},
    InstructionCase{"BranchForwardMost", {0x7F, 0xC1}, {}, "....", 0x0181, {}, "....", {}},
    InstructionCase{"BranchBackMost", {0x80, 0xC1}, {}, "....", 0x0082, {}, "....", {}},
    InstructionCase{"BranchIfZeroToItself", {0xFE, 0xC2}, {}, "Z...", 0x0100, {}, "Z...", {}},
    InstructionCase{"BranchIfZeroNotTaken", {0xFE, 0xC2}, {}, "....", 0x0102, {}, "....", {}},
    InstructionCase{"BranchIfNotZero", {0x10, 0xC3}, {}, "....", 0x0112, {}, "....", {}},
    InstructionCase{"BranchIfNegative", {0x10, 0xC4}, {}, ".N..", 0x0112, {}, ".N..", {}},
    InstructionCase{"BranchIfNotNegativeNotTaken", {0x10, 0xC5}, {}, ".N..", 0x0102, {}, ".N..", {}},
    InstructionCase{"BranchIfCarry", {0x10, 0xC6}, {}, "..C.", 0x0112, {}, "..C.", {}},
    InstructionCase{"BranchIfOverflow", {0x10, 0xC7}, {}, "...V", 0x0112, {}, "...V", {}}));

// In every row here an undefined encoding only advances PC by two, with registers, flags and marks
// unchanged.
INSTANTIATE_TEST_SUITE_P(Undefined, InstructionTest, ::testing::Values(
    InstructionCase{"ZeroWord", {0x00, 0x00}, {}, "ZNCV", 0x0102, {}, "ZNCV", {}},
    InstructionCase{"UndefinedArithmetic", {0x12, 0x46, 0x01, 0x02}, {{1, 1}}, "....", 0x0102, {{1, 1}}, "....", {}},
    InstructionCase{"ArithmeticSubgroupOne", {0x12, 0x50}, {{1, 1}}, "....", 0x0102, {{1, 1}}, "....", {}},
    InstructionCase{"UndefinedIoIsTwoBytes", {0x10, 0x86, 0xAA, 0xBB}, {}, "....", 0x0102, {}, "....", {}},
    InstructionCase{"UndefinedControl", {0x00, 0xCA}, {}, "....", 0x0102, {}, "....", {}},
    InstructionCase{"UndefinedTransfer", {0x12, 0x05}, {{1, 5}}, "....", 0x0102, {{2, 0}}, "....", {}}));
// clang-format on

}  // namespace
}  // namespace tarvix
