// What a student is told: each error with its line, in source order, and the output contract
// the window relies on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

#include "tools/assembler/image_writer.h"
#include "tools/assembler/tests/assembly_test_support.h"

namespace tarvix::test {
namespace {

using testing::HasSubstr;

// A source with exactly one error: line is the 1-based line that error must name, and message is
// matched as a substring.
struct ErrorCase {
    const char* source;
    std::size_t line;
    const char* message;  // a part of the message
};

// Failing parameters are printed as their source text, so a failure shows the input that caused
// it.
void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.source;
}

class Rejects : public testing::TestWithParam<ErrorCase> {};

// Each case must give exactly one error and no bytes, and its report must be long enough to count
// as a failure and carry the line number.
TEST_P(Rejects, WithItsLineAndMessage) {
    const AssemblyResult r = AssembleSource(GetParam().source);
    ASSERT_FALSE(r.Ok());
    ASSERT_EQ(r.errors.size(), 1u) << r.errors[1].message;
    EXPECT_EQ(r.errors[0].line, GetParam().line);
    EXPECT_THAT(r.errors[0].message, HasSubstr(GetParam().message));
    EXPECT_TRUE(r.bytes.empty());

    const std::string report = FormatErrorReport(r);
    EXPECT_GT(ReadBackLength(report), 36u) << report;
    EXPECT_EQ(WindowLineNumber(report), static_cast<long>(GetParam().line)) << report;
}

// Statement shapes: unknown or misplaced names, wrong operand counts, missing commas or operands,
// registers where values go and the reverse, and misuse of quotes and EQU.
INSTANTIATE_TEST_SUITE_P(
    Statements, Rejects,
    testing::Values(
        ErrorCase{"; first\n\tMOVE R1, R2", 2, "unknown operation 'MOVE'"},
        ErrorCase{"LOOP ADD R1, R2", 1,
                  "unknown operation 'LOOP'; a label is written with ':' after it, like LOOP:"},
        ErrorCase{"12 HALT", 1, "expected a label or an operation, found '12'"},
        ErrorCase{"MOV R1", 1, "MOV needs 2 operands, found 1; write MOV Ra, Rb"},
        ErrorCase{"HALT R1", 1, "HALT takes no operands"},
        ErrorCase{"PUSH R1, R2", 1, "too many operands for PUSH (found 2); write PUSH Ra"},
        ErrorCase{"MOV R1,, R2", 1, "missing operand before ','"},
        ErrorCase{"BYTE 1,", 1, "missing operand after the last ','"},
        ErrorCase{"PUSH 5", 1, "expected a register R0-R15, found '5'; write PUSH Ra"},
        ErrorCase{"INC R16", 1, "expected a register R0-R15, found 'R16'"},
        ErrorCase{"LDI R1, 5", 1,
                  "expected a value, found register R1; write LDI value, Ra (source first, "
                  "destination last)"},
        ErrorCase{"WORD 1 + r2", 1, "expected a value, found register r2; write WORD value, ..."},
        ErrorCase{"LD (R1, R2", 1, "expected a register in parentheses, like (R1), found '(R1'"},
        ErrorCase{"LDI (5), R1", 1, "parentheses only hold a register"},
        ErrorCase{"LDI 5 R1", 1, "missing ',' between '5' and 'R1'; write LDI value, Ra"},
        ErrorCase{"BYTE 1 2", 1, "expected '+', '-' or ',' after '1', found '2'"},
        ErrorCase{"STRING Hello", 1, "expected one text in double quotes, found 'Hello'"},
        ErrorCase{"BYTE \"AB\"", 1, "a text in double quotes is not a value; texts go in a STRING"},
        ErrorCase{"BYTE \"A\"", 1, "a single character is written in single quotes, like 'A'"},
        ErrorCase{"X: EQU 5", 1, "a constant is written NAME EQU value"},
        ErrorCase{"EQU 5", 1, "EQU needs the constant's name before it"},
        ErrorCase{"N EQU", 1, "EQU needs 1 operand, found 0; write NAME EQU value"}));

// Token errors: plain numbers are hexadecimal, '#' marks a decimal one, and both stop at 16 bits,
// so 10000 and #65536 are both too large.
INSTANTIATE_TEST_SUITE_P(
    Tokens, Rejects,
    testing::Values(
        ErrorCase{"BYTE 12G", 1, "'12G' is not a number"},
        ErrorCase{"BYTE 0x41", 1, "'0x41' is not a number"},
        ErrorCase{"BYTE $41", 1, "'$41' is not a number: numbers are hexadecimal without '$'"},
        ErrorCase{"WORD 10000", 1, "number '10000' is too large: the largest is 0FFFF"},
        ErrorCase{"WORD #65536", 1, "number '#65536' is too large: the largest is #65535"},
        ErrorCase{"BYTE #", 1, "'#' must be followed by decimal digits"},
        ErrorCase{"BYTE #1A", 1, "'#1A' is not a decimal number"},
        ErrorCase{"BYTE ''", 1, "empty character ''"},
        ErrorCase{"BYTE 'AB'", 1, "only one character goes between single quotes"},
        ErrorCase{"BYTE 'A", 1, "a character in quotes is not closed"},
        ErrorCase{"STRING \"abc", 1, "the text in quotes is not closed"},
        ErrorCase{"BYTE 1 @ 2", 1, "unexpected character '@'"},
        ErrorCase{"BYTE 1\x01", 1, "unexpected character with code 01"}));

// Name and range errors. Names compare without regard to case, so 'a' clashes with 'A'. Branch
// distance is counted from the branch's own address: BR at 0 with SPACE 8A (138 bytes) after its 2
// bytes puts LOOP at 140. BNZ sits at 7F (127) after SPACE 7F, so LOOP at 0 is -127 away. BYTE
// accepts neither 100 hex (#256) nor -81 hex (#-129). SPACE 0FFFF plus a 2-byte HALT goes past
// 65536 bytes.
INSTANTIATE_TEST_SUITE_P(
    NamesAndRanges, Rejects,
    testing::Values(
        ErrorCase{"A: HALT\nB: HALT\na: HALT", 3, "'a' is already defined on line 1"},
        ErrorCase{"N EQU 1\nN: HALT", 2, "'N' is already defined on line 1"},
        ErrorCase{"R1: HALT", 1, "'R1' is a register and cannot be a label"},
        ErrorCase{"add: HALT", 1, "'add' is an operation and cannot be a label"},
        ErrorCase{"HALT EQU 1", 1, "'HALT' is an operation and cannot be a constant"},
        ErrorCase{"JMP NOWHERE", 1, "unknown name 'NOWHERE'"},
        ErrorCase{"BYTE R16", 1, "unknown name 'R16' (the registers are R0-R15)"},
        ErrorCase{"LDI FF, R1", 1,
                  "unknown name 'FF' (a hexadecimal number starts with a digit: 0FF)"},
        ErrorCase{"BR LOOP\nSPACE 8A\nLOOP: HALT", 1,
                  "branch target 'LOOP' is 140 bytes away; a branch reaches -126..+129"},
        ErrorCase{"LOOP: SPACE 7F\nBNZ LOOP", 2, "branch target 'LOOP' is -127 bytes away"},
        ErrorCase{"BYTE 100", 1, "value 100 (#256) does not fit in a byte"},
        ErrorCase{"BYTE -81", 1, "value -81 (#-129) does not fit in a byte"},
        ErrorCase{"LDIB 'A' + 0FF, R1", 1, "does not fit in a byte"},
        ErrorCase{"BIG EQU 0FFFF + 1", 1, "constant 'BIG' is 10000, out of range"},
        ErrorCase{"BYTE 1\nORG 0", 2,
                  "ORG 0000 would go backwards: the program has already reached 0001"},
        ErrorCase{"ORG -1", 1, "ORG needs an address from 0 to 0FFFF, found -1"},
        ErrorCase{"SPACE 0 - 1", 1, "SPACE needs a count from 0 to 0FFFF, found -1"},
        ErrorCase{"ORG L\nL: HALT", 1, "'L' is defined further down, but ORG needs a value known"},
        ErrorCase{"N EQU L\nSPACE N\nL: HALT", 2, "'N' depends on a label further down"},
        ErrorCase{"SPACE MISSING", 1, "unknown name 'MISSING'"},
        ErrorCase{"START 0\nSTART 1", 2, "START is given twice; the first is on line 1"},
        ErrorCase{"SPACE 0FFFF\nHALT", 2, "the program is larger than 65536 bytes"}));

TEST(Constants, CirclesAndMissingNamesAreReportedOnTheirOwnLines) {
    // A and B form a circle, so both are reported. C names an unknown NONE. D and the BYTE depend
    // only on C.
    const AssemblyResult r = AssembleSource("A EQU B + 1\nB EQU A\nC EQU NONE\nD EQU C\nBYTE D");
    ASSERT_EQ(r.errorCount, 3u);  // D and the BYTE only repeat C's fault
    EXPECT_EQ(r.errors[0].line, 1u);
    EXPECT_THAT(r.errors[0].message, HasSubstr("go round in a circle"));
    EXPECT_EQ(r.errors[1].line, 2u);
    EXPECT_EQ(r.errors[2].line, 3u);
    EXPECT_EQ(r.errors[2].message, "unknown name 'NONE'");
}

TEST(Report, EveryErrorInSourceOrderWithItsLineAtMostTwenty) {
    // The error for Y is found after the first pass, yet it comes first, so errors are ordered by
    // line and not by when they were found.
    std::string source = "X EQU Y\n";  // found only after the first pass
    for (int i = 0; i < 30; ++i) {
        source += i % 2 == 0 ? "MOVE R1, R2\n" : "JMP NOWHERE\n";
    }
    source += "HALT\n";
    const AssemblyResult r = AssembleSource(source);
    // There are 15 MOVE errors, 15 NOWHERE errors and 1 for Y; only the first 20 by line are kept.
    EXPECT_EQ(r.errorCount, 31u);
    ASSERT_EQ(r.errors.size(), 20u);
    EXPECT_EQ(r.errors[0].line, 1u);
    for (std::size_t i = 1; i < r.errors.size(); ++i) {
        EXPECT_EQ(r.errors[i].line, i + 1);
    }
    EXPECT_EQ(r.errors[1].sourceText, "MOVE R1, R2");

    const std::string report = FormatErrorReport(r);
    EXPECT_EQ(report.substr(0, report.find('\n')), "ERROR AT LINE 1: unknown name 'Y'");
    EXPECT_THAT(report, HasSubstr("ERROR AT LINE 2: unknown operation 'MOVE'\nMOVE R1, R2\n"
                                  "ERROR AT LINE 3: unknown name 'NOWHERE'\nJMP NOWHERE\n"));
    EXPECT_THAT(report, HasSubstr("ERROR AT LINE 20:"));
    EXPECT_THAT(report, testing::Not(HasSubstr("ERROR AT LINE 21:")));
    EXPECT_THAT(report, HasSubstr("31 errors (the first 20 shown), no image written."));
}

TEST(Report, LineNumbersCountEveryKindOfLineEnd) {
    // The lines are HALT, an empty line ended by a lone CR, HALT ended by LF, an empty line ended
    // by CRLF, and BAD, so CR, LF and CRLF each end one line.
    const AssemblyResult r = AssembleSource("HALT\r\n\rHALT\n\r\nBAD\r\n");
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0].line, 5u);
}

TEST(Report, ShowsControlBytesOfTheLineAsBlanks) {
    // The explicit length keeps the NUL byte inside the string; the report shows it as a blank.
    const AssemblyResult r = AssembleSource(std::string("BAD ; \0x", 8));
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0].sourceText, "BAD ;  x");
}

TEST(SuccessLine, FitsThe36CharacterLimitAtItsLongest) {
    // START FFFF gives the widest address, and SPACE 0FFFF plus one BYTE fills all 65536 bytes,
    // which gives the longest success line.
    const AssemblyResult r = AssembleSource("START 0FFFF\nSPACE 0FFFF\nBYTE 0");
    ASSERT_TRUE(r.Ok());
    const std::string line = FormatSuccessLine(r) + "\n";
    EXPECT_EQ(line, "OK: 65536 bytes, start FFFF\n");
    EXPECT_LE(ReadBackLength(line), 36u);
}

// Any bytes give an image or errors, never a crash or a hang; checked on random lines and on
// damaged copies of a real program.
TEST(Robustness, RandomAndDamagedSources) {
    // The program uses each kind of statement, directive, comment, label, quoted text and
    // expression, so random damage reaches varied syntax.
    const std::string program =
        "START MAIN\nMSG: STRING \"Ciao\"\"!\"\nN EQU END - MSG\nMAIN: LDI MSG, R1\n"
        "LOOP: LDB (R1), R2\n BZ END ; done\n OUTB R2\n INC R1\n BR LOOP\nEND: HALT\n"
        "BYTE 'A', #10, -1\nWORD $, N\nSPACE 2\nORG 40\n";
    // The fixed seed makes every round, and so any failure, repeat the same way from run to run.
    std::mt19937 random(12345);
    const std::string alphabet = "RrLDIBSTAXJMP0123456789#$'\",;:()+- \t\r\nEQUORG\x00\xE8\xFF";
    for (int round = 0; round < 3000; ++round) {
        std::string source = program;
        // Each round makes between 1 and 8 edits.
        const int edits = 1 + static_cast<int>(random() % 8);
        for (int e = 0; e < edits; ++e) {
            // at may equal size, so an insert can also append at the end.
            const std::size_t at = random() % (source.size() + 1);
            const char c = alphabet[random() % alphabet.size()];
            switch (random() % 3) {
                case 0:
                    source.insert(at, 1, c);
                    break;
                case 1:
                    // Replacing and erasing apply only to a position inside the string; erase
                    // removes 1 to 5 characters.
                    if (at < source.size())
                        source[at] = c;
                    break;
                default:
                    if (at < source.size())
                        source.erase(at, 1 + random() % 5);
                    break;
            }
        }
        // One round in three replaces the source with up to 63 fully random bytes.
        if (round % 3 == 0) {
            source.resize(random() % 64);
            for (char& c : source) {
                c = static_cast<char>(random());
            }
        }
        const AssemblyResult r = AssembleSource(source);
        // Whatever the input, a success must fit in 64 KiB with one text per byte, and a failure
        // must keep at most 20 errors and a report long enough to count as a failure.
        if (r.Ok()) {
            EXPECT_LE(r.bytes.size(), 0x10000u);
            EXPECT_EQ(r.texts.size(), r.bytes.size());
            EXPECT_LE(ReadBackLength(FormatSuccessLine(r)), 36u);
        } else {
            EXPECT_LE(r.errors.size(), 20u);
            EXPECT_GT(ReadBackLength(FormatErrorReport(r)), 36u);
        }
    }
}

TEST(Robustness, LongLinesAndLongChainsOfConstants) {
    std::string sum = "WORD 0";
    // This builds a single line with 100000 terms, to check that long expressions are handled.
    for (int i = 0; i < 100000; ++i) {
        sum += "+1";
    }
    EXPECT_EQ(BytesOf(sum), Hex({0xA0, 0x86}));  // 100000 = 0x186A0, wrapped

    // Each constant uses the next: resolved after the first pass without deep recursion.
    std::string chain = "BYTE C0\n";
    // This makes 20001 constants, where each Ci takes the value of C(i+1).
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        chain += "C" + std::to_string(i) + " EQU C" + std::to_string(i + 1) + "\n";
    }
    // The last constant ends the chain with 2A, so every earlier one, and the BYTE that uses C0,
    // resolves to 2A.
    chain += "C" + std::to_string(n) + " EQU 2A\n";
    EXPECT_EQ(BytesOf(chain), Hex({0x2A}));
}

}  // namespace
}  // namespace tarvix::test
