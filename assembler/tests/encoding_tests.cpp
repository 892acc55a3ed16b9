// Every statement of the instruction table, assembled alone at address 0: first byte the fields
// (A * 16 + B, or the displacement), second byte the operation, then any operand little-endian.
#include <gtest/gtest.h>

#include "assembler/tests/assembly_test_support.h"

namespace tarvix::test {
namespace {

// One statement assembled by itself at address 0, together with the exact bytes it must produce.
struct EncodingCase {
    const char* statement;
    std::vector<std::uint8_t> bytes;
};

// gtest calls this to describe a failing parameter, so the statement text appears in place of a
// raw byte dump.
void PrintTo(const EncodingCase& c, std::ostream* os) {
    *os << c.statement;
}

class Encoding : public testing::TestWithParam<EncodingCase> {};

// Branch examples traced with $ = 0. "BR $" gives 0 - 2 = -2, which is FE. "BN #10" is decimal 10,
// and 10 - 2 = 8. "BC $+81" gives 81 - 2 = 7F, the largest forward displacement.
TEST_P(Encoding, MatchesTheInstructionTable) {
    // Comparing whole vectors makes a mismatch print both byte sequences, including any extra or
    // missing operand bytes.
    EXPECT_EQ(BytesOf(GetParam().statement), GetParam().bytes);
}

// With two registers the first goes in the high nibble: "MOV R1, R2" gives 1 * 16 + 2 = 12. With
// one register B is 0, so "PUSH R3" gives 30.
INSTANTIATE_TEST_SUITE_P(RegistersAndStack, Encoding,
                         testing::Values(EncodingCase{"MOV R1, R2", Hex({0x12, 0x04})},
                                         EncodingCase{"MOV R15, R0", Hex({0xF0, 0x04})},
                                         EncodingCase{"PUSH R3", Hex({0x30, 0x08})},
                                         EncodingCase{"POP R4", Hex({0x40, 0x09})},
                                         EncodingCase{"GETSP R5", Hex({0x50, 0x0D})},
                                         EncodingCase{"SETSP R6", Hex({0x60, 0x0E})}));

// Numbers are hexadecimal by default, and a leading 0 lets 0ABCD start with a digit. Word operands
// are stored low byte first, so 1234 becomes 34 12 and -1 becomes FF FF. In the register forms the
// loaded or stored register is A and the parenthesised register is B: "LD (R1), R2" gives 21.
INSTANTIATE_TEST_SUITE_P(
    LoadsAndStores, Encoding,
    testing::Values(EncodingCase{"LDI 1234, R7", Hex({0x70, 0x10, 0x34, 0x12})},
                    EncodingCase{"LDI -1, R0", Hex({0x00, 0x10, 0xFF, 0xFF})},
                    EncodingCase{"LDIB 41, R8", Hex({0x80, 0x11, 0x41})},
                    EncodingCase{"LDIB -1, R1", Hex({0x10, 0x11, 0xFF})},
                    EncodingCase{"LD 0ABCD, R9", Hex({0x90, 0x20, 0xCD, 0xAB})},
                    EncodingCase{"LDB 10, R10", Hex({0xA0, 0x21, 0x10, 0x00})},
                    EncodingCase{"ST R11, 2000", Hex({0xB0, 0x22, 0x00, 0x20})},
                    EncodingCase{"STB R12, 3000", Hex({0xC0, 0x23, 0x00, 0x30})},
                    EncodingCase{"LD (R1), R2", Hex({0x21, 0x30})},
                    EncodingCase{"LDB (R3), R4", Hex({0x43, 0x31})},
                    EncodingCase{"ST R5, (R6)", Hex({0x56, 0x32})},
                    EncodingCase{"STB R7, (R8)", Hex({0x78, 0x33})}));

// All ten are two bytes long. The single-register forms leave B as 0, as NOT R1 shows with 10.
INSTANTIATE_TEST_SUITE_P(ArithmeticAndLogic, Encoding,
                         testing::Values(EncodingCase{"ADD R1, R2", Hex({0x12, 0x40})},
                                         EncodingCase{"SUB R3, R4", Hex({0x34, 0x41})},
                                         EncodingCase{"AND R5, R6", Hex({0x56, 0x43})},
                                         EncodingCase{"OR R7, R8", Hex({0x78, 0x44})},
                                         EncodingCase{"XOR R9, R10", Hex({0x9A, 0x45})},
                                         EncodingCase{"NOT R1", Hex({0x10, 0x42})},
                                         EncodingCase{"INC R2", Hex({0x20, 0x48})},
                                         EncodingCase{"DEC R3", Hex({0x30, 0x49})},
                                         EncodingCase{"SHL R4", Hex({0x40, 0x4A})},
                                         EncodingCase{"SHR R5", Hex({0x50, 0x4B})}));

// Each of these is four bytes, ending in two zero operand bytes. TSTI and TSTO take no register,
// so their first byte is also 0.
INSTANTIATE_TEST_SUITE_P(InputAndOutput, Encoding,
                         testing::Values(EncodingCase{"INW R2", Hex({0x20, 0x80, 0x00, 0x00})},
                                         EncodingCase{"INB R3", Hex({0x30, 0x81, 0x00, 0x00})},
                                         EncodingCase{"OUTW R4", Hex({0x40, 0x82, 0x00, 0x00})},
                                         EncodingCase{"OUTB R5", Hex({0x50, 0x83, 0x00, 0x00})},
                                         EncodingCase{"TSTI", Hex({0x00, 0x84, 0x00, 0x00})},
                                         EncodingCase{"TSTO", Hex({0x00, 0x85, 0x00, 0x00})}));

// A branch's displacement is target - ($ + 2): $ is 0 here.
INSTANTIATE_TEST_SUITE_P(Control, Encoding,
                         testing::Values(EncodingCase{"JMP 1234", Hex({0x00, 0xC0, 0x34, 0x12})},
                                         EncodingCase{"CALL 0F00", Hex({0x00, 0xC8, 0x00, 0x0F})},
                                         EncodingCase{"BR $", Hex({0xFE, 0xC1})},
                                         EncodingCase{"BZ $+2", Hex({0x00, 0xC2})},
                                         EncodingCase{"BNZ 4", Hex({0x02, 0xC3})},
                                         EncodingCase{"BN #10", Hex({0x08, 0xC4})},
                                         EncodingCase{"BNN 12", Hex({0x10, 0xC5})},
                                         EncodingCase{"BC $+81", Hex({0x7F, 0xC6})},
                                         EncodingCase{"BV $+3", Hex({0x01, 0xC7})},
                                         EncodingCase{"RET", Hex({0x00, 0xC9})},
                                         EncodingCase{"HALT", Hex({0x00, 0xCF})}));

// Mnemonics and registers in any case, blanks anywhere between tokens.
INSTANTIATE_TEST_SUITE_P(
    Spelling, Encoding,
    testing::Values(EncodingCase{"mov r1,r2", Hex({0x12, 0x04})},
                    EncodingCase{"\tLd\t( r14 ) ,\tR13 ; comment", Hex({0xDE, 0x30})},
                    EncodingCase{"sT r2,(R3)", Hex({0x23, 0x32})},
                    EncodingCase{"Halt;no blank before the comment", Hex({0x00, 0xCF})}));

}  // namespace
}  // namespace tarvix::test
