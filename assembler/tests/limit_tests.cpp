// Every range the assembler checks, on both sides of each of its ends: the last value it takes
// and the first it refuses, so that a check that slips by one is caught.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/hex_text.h"
#include "core/instruction_set.h"
#include "core/io_channel.h"
#include "core/machine.h"
#include "core/machine_state.h"
#include "assembler/tests/assembly_test_support.h"

namespace tarvix::test {
namespace {

// Four hex digits with a 0 in front, so the assembler reads them as a number even when the first
// digit is a letter: 0x100 gives "00100".
std::string Hex4(unsigned value) {
    return "0" + HexDigits(value, 4);
}

// The exact out-of-reach message, with the target as written in the source and the signed distance
// in bytes from the branch's address.
std::string TooFar(const std::string& target, int distance) {
    return "destinazione '" + target + "' troppo lontana: dista " + std::to_string(distance) +
           " byte; un salto relativo arriva da -126 a +129 (per salti lunghi si usa JMP)";
}

// The relative branches, from the instruction table: each one's reach is 126 bytes back and 129
// ahead of its own address, the displacement -128 to +127 after the 2-byte word.
TEST(BranchReach, EveryRelativeFormAtBothEnds) {
    // At 0100 every tested target, from -127 to +130 bytes away, stays inside memory without
    // wrapping.
    constexpr unsigned kAt = 0x0100;
    struct Distance {
        int bytes;
        std::optional<std::uint8_t> displacement;  // none: refused
    };
    // The displacement counts from the end of the 2-byte word at 0102. +129 is target 0181, and
    // 0181 - 0102 = 7F. -126 is target 0082, and 0082 - 0102 = -80, stored as 80. One byte further
    // each way is refused.
    const Distance distances[] = {{129, 0x7F}, {130, {}}, {-126, 0x80}, {-127, {}}};
    int forms = 0;
    // Every instruction whose first operand is a Displacement is tested. The count of 7 at the end
    // fails if the table gains or loses a relative form.
    for (const InstructionInfo& info : kInstructions) {
        if (info.operands[0] != OperandKind::Displacement) {
            continue;
        }
        ++forms;
        for (const Distance& d : distances) {
            const std::string target = Hex4(kAt + d.bytes);
            const std::string source =
                "ORG " + Hex4(kAt) + "\n" + std::string(info.mnemonic) + " " + target;
            const AssemblyResult r = AssembleSource(source);
            if (d.displacement) {
                ASSERT_TRUE(r.Ok()) << source << "\n" << r.errors.at(0).message;
                // The word is little-endian: the displacement is its low byte at kAt and the
                // opcode its high byte at kAt + 1.
                EXPECT_EQ(r.bytes.at(kAt), *d.displacement) << source;
                EXPECT_EQ(r.bytes.at(kAt + 1), static_cast<std::uint8_t>(info.opcode)) << source;
            } else {
                // Exactly one error, so a branch out of reach must not set off further errors.
                ASSERT_EQ(r.errors.size(), 1u) << source;
                EXPECT_EQ(r.errors[0].message, TooFar(target, d.bytes)) << source;
            }
        }
    }
    EXPECT_EQ(forms, 7);
}

// What the assembler takes must be where the processor goes, up to the end of memory: a branch
// word that ends on FFFE, the end of the ring of fetches, goes on from 0000, and a branch there
// to FFFF was taken and went to 0000. (At FFFE no instruction runs as written: its second byte
// is fetched from 0000.)
TEST(BranchReach, LandsWhereTheProcessorGoes) {
    // Silent and NoCharacters are do-nothing implementations of the observer and buffer interfaces
    // that Machine and IoChannel take, enough to run one step.
    class Silent : public MachineObserver {
    public:
        void RebuildListingRow(std::uint16_t) override {}
        void HaltExecuted() override {}
    };
    class NoCharacters : public CharacterBuffers {
    public:
        std::size_t InputSize() const override { return 0; }
        std::uint8_t InputAt(std::size_t) const override { return 0; }
        std::size_t InputCaret() const override { return 0; }
        void TakeInput(std::size_t, std::size_t) override {}
        void AppendOutput(std::uint8_t) override {}
        void PutBackInput(const std::uint8_t*, std::size_t, std::size_t) override {}
        std::size_t OutputMark() const override { return 0; }
        void RestoreOutput(std::size_t) override {}
    };
    auto state = std::make_unique<MachineState>();
    Silent observer;
    NoCharacters buffers;
    IoChannel io(*state, buffers);
    Machine machine(*state, io, observer);
    // Two ordinary addresses and three whose word ends at FFFD, FFFE or FFFF. Distances from -140
    // to 140 go past both ends of the reach. Every target the assembler accepts must be where PC
    // is after one Step; refused ones are skipped.
    for (const unsigned at : {0x0000u, 0x1234u, 0xFFFBu, 0xFFFCu, 0xFFFDu}) {
        for (int distance = -140; distance <= 140; ++distance) {
            // Adding 10000 first keeps the sum non-negative before the mask: at 0 with distance -2
            // the target is FFFE.
            const unsigned target = (at + 0x10000 + distance) & 0xFFFF;
            const std::string source = "ORG " + Hex4(at) + "\nBR " + Hex4(target);
            const AssemblyResult r = AssembleSource(source);
            if (!r.Ok()) {
                continue;
            }
            // Memory is cleared first, so nothing from the previous case can be fetched. r.bytes
            // starts at address 0, with ORG's zero padding, so it is copied to the start of
            // memory.
            state->Memory.fill(0);
            std::copy(r.bytes.begin(), r.bytes.end(), state->Memory.begin());
            state->PC = static_cast<std::uint16_t>(at);
            machine.Step();
            EXPECT_EQ(state->PC, target) << source;
        }
    }
}

// The other ranges: the last value taken, with the bytes it gives, and the first refused, with
// the message.
struct LimitCase {
    // LimitName turns the name into the test's name, so it may hold only letters, digits and
    // underscores. A null message means the source must assemble.
    const char* name;
    const char* source;
    std::size_t at;                   // where the bytes start
    std::vector<std::uint8_t> bytes;  // when it assembles
    const char* message;              // when it does not
};

void PrintTo(const LimitCase& c, std::ostream* os) {
    *os << c.source;
}

std::string LimitName(const testing::TestParamInfo<LimitCase>& info) {
    return info.param.name;
}

class Limits : public testing::TestWithParam<LimitCase> {};

// When the source assembles, only the bytes from at onward are compared, so long ORG or SPACE
// padding need not be listed. When it does not, the first error's text must match exactly.
TEST_P(Limits, TakenUpToTheEndAndRefusedPastIt) {
    const LimitCase& c = GetParam();
    const AssemblyResult r = AssembleSource(c.source);
    if (c.message == nullptr) {
        ASSERT_TRUE(r.Ok()) << r.errors.at(0).message;
        // This guard keeps the slice below inside the output before the iterators are formed.
        ASSERT_GE(r.bytes.size(), c.at + c.bytes.size());
        EXPECT_EQ(std::vector<std::uint8_t>(
                      r.bytes.begin() + static_cast<std::ptrdiff_t>(c.at),
                      r.bytes.begin() + static_cast<std::ptrdiff_t>(c.at + c.bytes.size())),
                  c.bytes);
    } else {
        ASSERT_FALSE(r.Ok());
        EXPECT_EQ(r.errors.at(0).message, c.message);
    }
}

// A byte takes -80 to 0FF, both signed and unsigned forms. A number as written goes up to 0FFFF or
// #65535, and a constant from -0FFFF to 0FFFF. As a WORD, -0FFFF keeps its low 16 bits, 10000 -
// FFFF = 1, so it gives 01 00. LDIB 0FF, R1 gives 10 11 FF.
INSTANTIATE_TEST_SUITE_P(
    Values, Limits,
    testing::Values(
        LimitCase{"ByteUpTo0FF", "BYTE 0FF", 0, Hex({0xFF}), nullptr},
        LimitCase{"ByteNot100",
                  "BYTE 0FF + 1",
                  0,
                  {},
                  "il valore 100 (#256) non sta in un byte: un byte va da -80 a 0FF (da #-128 a "
                  "#255)"},
        LimitCase{"ByteDownToMinus80", "BYTE -80", 0, Hex({0x80}), nullptr},
        LimitCase{"ByteNotMinus81",
                  "BYTE -80 - 1",
                  0,
                  {},
                  "il valore -81 (#-129) non sta in un byte: un byte va da -80 a 0FF (da #-128 a "
                  "#255)"},
        LimitCase{"ImmediateByteUpTo0FF", "LDIB 0FF, R1", 0, Hex({0x10, 0x11, 0xFF}), nullptr},
        LimitCase{"ImmediateByteNot100",
                  "LDIB 100, R1",
                  0,
                  {},
                  "il valore 100 (#256) non sta in un byte: un byte va da -80 a 0FF (da #-128 a "
                  "#255)"},
        LimitCase{"ImmediateByteDownToMinus80", "LDIB -80, R1", 0, Hex({0x10, 0x11, 0x80}),
                  nullptr},
        LimitCase{"ImmediateByteNotMinus81",
                  "LDIB -81, R1",
                  0,
                  {},
                  "il valore -81 (#-129) non sta in un byte: un byte va da -80 a 0FF (da #-128 a "
                  "#255)"},
        LimitCase{"HexNumberUpTo0FFFF", "WORD 0FFFF", 0, Hex({0xFF, 0xFF}), nullptr},
        LimitCase{"HexNumberNot10000",
                  "WORD 10000",
                  0,
                  {},
                  "numero '10000' troppo grande: al massimo 0FFFF"},
        LimitCase{"DecimalNumberUpTo65535", "WORD #65535", 0, Hex({0xFF, 0xFF}), nullptr},
        LimitCase{"DecimalNumberNot65536",
                  "WORD #65536",
                  0,
                  {},
                  "numero '#65536' troppo grande: al massimo #65535"},
        LimitCase{"ConstantUpTo0FFFF", "C EQU 0FFFF\nWORD C", 0, Hex({0xFF, 0xFF}), nullptr},
        LimitCase{"ConstantNot10000",
                  "C EQU 0FFFF + 1",
                  0,
                  {},
                  "costante 'C' fuori dai limiti: vale 10000, ma una costante va da -0FFFF a "
                  "0FFFF"},
        LimitCase{"ConstantDownToMinus0FFFF", "C EQU -0FFFF\nWORD C", 0, Hex({0x01, 0x00}),
                  nullptr},
        LimitCase{"ConstantNotMinus10000",
                  "C EQU -0FFFF - 1",
                  0,
                  {},
                  "costante 'C' fuori dai limiti: vale -10000, ma una costante va da -0FFFF a "
                  "0FFFF"}),
    LimitName);

// Words, immediate words and addresses take any sum and keep its low 16 bits.
INSTANTIATE_TEST_SUITE_P(Words, Limits,
                         testing::Values(LimitCase{"ImmediateWordWraps", "LDI 0FFFF + 1, R2", 0,
                                                   Hex({0x20, 0x10, 0x00, 0x00}), nullptr},
                                         LimitCase{"ImmediateWordBelowZero", "LDI -1, R2", 0,
                                                   Hex({0x20, 0x10, 0xFF, 0xFF}), nullptr},
                                         LimitCase{"AddressUpTo0FFFF", "LD 0FFFF, R3", 0,
                                                   Hex({0x30, 0x20, 0xFF, 0xFF}), nullptr},
                                         LimitCase{"AddressWraps", "JMP 0FFFF + 2", 0,
                                                   Hex({0x00, 0xC0, 0x01, 0x00}), nullptr},
                                         LimitCase{"StartWraps", "START -1\nHALT", 0,
                                                   Hex({0x00, 0xCF}), nullptr}),
                         LimitName);

// After BYTE 1, 2 the address is 2, so ORG 1 would go back and is refused. ORG 0FFFE plus a WORD
// ends exactly at 65536 bytes, while one more BYTE, or a 4-byte LDI at 0FFFE, goes past. R15 is
// the last register taken.
INSTANTIATE_TEST_SUITE_P(
    Placement, Limits,
    testing::Values(
        LimitCase{"SpaceUpTo0FFFF", "SPACE 0FFFF\nBYTE 7", 0xFFFF, Hex({7}), nullptr},
        LimitCase{"SpaceNot10000",
                  "SPACE 0FFFF + 1",
                  0,
                  {},
                  "SPACE richiede un numero di byte da 0 a 0FFFF, trovato 10000"},
        LimitCase{"SpaceDownTo0", "SPACE 0\nBYTE 7", 0, Hex({7}), nullptr},
        LimitCase{"SpaceNotMinus1",
                  "SPACE -1",
                  0,
                  {},
                  "SPACE richiede un numero di byte da 0 a 0FFFF, trovato -1"},
        LimitCase{"OrgUpTo0FFFF", "ORG 0FFFF\nBYTE 7", 0xFFFF, Hex({7}), nullptr},
        LimitCase{"OrgNot10000",
                  "ORG 0FFFF + 1",
                  0,
                  {},
                  "ORG richiede un indirizzo da 0 a 0FFFF, trovato 10000"},
        LimitCase{"OrgDownTo0", "ORG 0\nBYTE 7", 0, Hex({7}), nullptr},
        LimitCase{
            "OrgNotMinus1", "ORG -1", 0, {}, "ORG richiede un indirizzo da 0 a 0FFFF, trovato -1"},
        LimitCase{"OrgNotBackByOne",
                  "BYTE 1, 2\nORG 1",
                  0,
                  {},
                  "ORG 0001 tornerebbe indietro: il programma ha raggiunto l'indirizzo 0002"},
        LimitCase{"ProgramUpTo65536Bytes", "ORG 0FFFE\nWORD 1234", 0xFFFE, Hex({0x34, 0x12}),
                  nullptr},
        LimitCase{"ProgramNot65537Bytes",
                  "ORG 0FFFE\nWORD 1234\nBYTE 0",
                  0,
                  {},
                  "il programma supera i 65536 byte: questa riga va oltre l'indirizzo 0FFFF"},
        LimitCase{"InstructionNotPastTheEnd",
                  "ORG 0FFFE\nLDI 1, R1",
                  0,
                  {},
                  "il programma supera i 65536 byte: questa riga va oltre l'indirizzo 0FFFF"},
        LimitCase{"RegisterUpToR15", "INC R15", 0, Hex({0xF0, 0x48}), nullptr},
        LimitCase{"RegisterNotR16",
                  "INC R16",
                  0,
                  {},
                  "atteso un registro R0-R15, trovato 'R16'; si scrive INC Ra"}),
    LimitName);

// A branch whose word ends on FFFE, the end of the ring of fetches, goes on from 0000: FFFE is the
// farthest it reaches back.
INSTANTIATE_TEST_SUITE_P(
    RingEnd, Limits,
    testing::Values(
        LimitCase{"BranchAtFFFDUpToFFFE", "ORG 0FFFD\nBR 0FFFE", 0xFFFD, Hex({0xFF, 0xC1}),
                  nullptr},
        LimitCase{"BranchAtFFFDNotToFFFF",
                  "ORG 0FFFD\nBR 0FFFF",
                  0,
                  {},
                  "destinazione '0FFFF' irraggiungibile: un salto in FFFD prosegue da 0000, da "
                  "dove un salto relativo non arriva a FFFF (si usa JMP)"},
        LimitCase{"BranchAtFFFCToFFFF", "ORG 0FFFC\nBR 0FFFF", 0xFFFC, Hex({0x01, 0xC1}), nullptr}),
    LimitName);

}  // namespace
}  // namespace tarvix::test
