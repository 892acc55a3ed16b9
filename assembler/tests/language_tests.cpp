// Numbers, expressions, labels, constants and directives, each checked by the bytes they give.
#include <gtest/gtest.h>

#include "assembler/tests/assembly_test_support.h"

namespace tarvix::test {
namespace {

// One row of the table: a label that names the case, the source text, and the exact bytes
// AssembleSource must give for it.
struct SourceCase {
    const char* what;
    const char* source;
    std::vector<std::uint8_t> bytes;
};

// googletest finds this overload by argument-dependent lookup, so a failing case is shown by its
// label rather than as a dump of the struct's bytes.
void PrintTo(const SourceCase& c, std::ostream* os) {
    *os << c.what;
}

class Assembles : public testing::TestWithParam<SourceCase> {};

TEST_P(Assembles, ToTheseBytes) {
    // The whole vector is compared, so a missing trailing byte or extra padding fails just as a
    // wrong value does.
    EXPECT_EQ(BytesOf(GetParam().source), GetParam().bytes);
}

// A number is hex when it starts with a digit, so 0FF gives FF. Inside quotes a doubled quote is
// one quote: '''' gives 27. WORD 0FFFF + 1 wraps to 00 00. With ORG 2, $ is 2, so the output is
// two zero pad bytes, then 02 00 and 03 00.
INSTANTIATE_TEST_SUITE_P(
    Values, Assembles,
    testing::Values(
        SourceCase{"hex numbers start with a digit", "BYTE 0, 41, 0FF, 0E8, 7",
                   Hex({0, 0x41, 0xFF, 0xE8, 7})},
        SourceCase{"leading zeros", "WORD 0000041, 1A2B", Hex({0x41, 0, 0x2B, 0x1A})},
        SourceCase{"decimal after #", "BYTE #65, #255\nWORD #65535", Hex({65, 255, 0xFF, 0xFF})},
        SourceCase{"characters", "BYTE 'A', ';', ' ', '''', ''''",
                   Hex({0x41, 0x3B, 0x20, 0x27, 0x27})},
        SourceCase{"an 8-bit character", "BYTE '\xE8'", Hex({0xE8})},
        SourceCase{"sums and differences", "BYTE 5 - 3 + 1, 'a' - 'A', 1 - -2", Hex({3, 0x20, 3})},
        SourceCase{"negative bytes down to -128", "BYTE -1, -80, -#128", Hex({0xFF, 0x80, 0x80})},
        SourceCase{"words wrap", "WORD 0FFFF + 1, -1, 0 - 0FFFF", Hex({0, 0, 0xFF, 0xFF, 1, 0})},
        SourceCase{"$ is the statement's address", "ORG 2\nWORD $, $ + 1", Hex({0, 0, 2, 0, 3, 0})},
        SourceCase{"the string insertion's lines", "\t\tBYTE\t041\r\n\t\tBYTE\t00\r\n",
                   Hex({0x41, 0})}));

// In "A: WORD B, A" A is 0 and B is 4, because it comes after two words. R16 and R01 are not
// registers R0 to R15, so they act as labels. The chained EQU works out as A 1, B 2, C 3. SIZE is
// END 4 minus DATA 1, so 3.
INSTANTIATE_TEST_SUITE_P(
    LabelsAndConstants, Assembles,
    testing::Values(
        SourceCase{"backward and forward labels", "A: WORD B, A\nB: BYTE 1", Hex({4, 0, 0, 0, 1})},
        SourceCase{"case-insensitive names", "Loop: BR LOOP\nJMP loop",
                   Hex({0xFE, 0xC1, 0, 0xC0, 0, 0})},
        SourceCase{"label alone on its line", "BYTE 1\nHERE:\n\nBYTE 2\nWORD HERE",
                   Hex({1, 2, 1, 0})},
        SourceCase{"underscores and digits", "_a1_: WORD _A1_", Hex({0, 0})},
        SourceCase{"names like registers that are not", "R16: WORD R16\nR01: WORD r01",
                   Hex({0, 0, 2, 0})},
        SourceCase{"EQU before use", "N EQU 5\nBYTE N, N + 1", Hex({5, 6})},
        SourceCase{"EQU after use", "BYTE N\nN EQU 7", Hex({7})},
        SourceCase{"EQU of labels further down",
                   "SIZE EQU END - DATA\nBYTE SIZE\nDATA: SPACE 3\nEND:", Hex({3, 0, 0, 0})},
        SourceCase{"chained EQU in any order", "BYTE C\nC EQU B + 1\nB EQU A + 1\nA EQU 1",
                   Hex({3})},
        SourceCase{"EQU with $", "BYTE 0\nHERE EQU $\nBYTE HERE", Hex({0, 1})},
        SourceCase{"negative constant as a byte", "M EQU -2\nBYTE M", Hex({0xFE})}));

// A label on ORG takes the address ORG starts from: L is 1, not 3. SPACE 0 and an ORG to the
// current address add no bytes.
INSTANTIATE_TEST_SUITE_P(
    Directives, Assembles,
    testing::Values(
        SourceCase{"WORD is little-endian", "WORD 1234, 5", Hex({0x34, 0x12, 5, 0})},
        SourceCase{"STRING with doubled quotes", "STRING \"A\"\"B\"", Hex({0x41, 0x22, 0x42})},
        SourceCase{"STRING keeps blanks, ';' and 8-bit bytes", "STRING \" ;\t\xE8\"",
                   Hex({0x20, 0x3B, 0x09, 0xE8})},
        SourceCase{"empty STRING", "STRING \"\"\nBYTE 1", Hex({1})},
        SourceCase{"SPACE", "SPACE 3\nBYTE 1", Hex({0, 0, 0, 1})},
        SourceCase{"SPACE 0", "SPACE 0\nBYTE 1", Hex({1})},
        SourceCase{"ORG pads with zeros", "BYTE 1\nORG 4\nBYTE 2", Hex({1, 0, 0, 0, 2})},
        SourceCase{"ORG to where it is", "BYTE 1\nORG 1\nBYTE 2", Hex({1, 2})},
        SourceCase{"ORG with a label above", "A: BYTE 1\nORG A + 3\nBYTE 2", Hex({1, 0, 0, 2})},
        SourceCase{"a label on ORG is where ORG starts", "BYTE 1\nL: ORG 3\nBYTE L",
                   Hex({1, 0, 0, 1})},
        SourceCase{"START makes no bytes", "START 0\nBYTE 1", Hex({1})}));

// CR LF, LF and a lone CR each end a line. A UTF-8 byte order mark at the very start is not read
// as source.
INSTANTIATE_TEST_SUITE_P(
    LineEnds, Assembles,
    testing::Values(SourceCase{"CR LF, LF and lone CR", "BYTE 1\r\nBYTE 2\nBYTE 3\rBYTE 4",
                               Hex({1, 2, 3, 4})},
                    SourceCase{"no line end at the end", "BYTE 1", Hex({1})},
                    SourceCase{"empty source", "", {}},
                    SourceCase{"comments and blank lines only", "; nothing\r\n\r\n   \t\r\n", {}},
                    SourceCase{"a byte order mark is skipped",
                               "\xEF\xBB\xBF"
                               "BYTE 1",
                               Hex({1})}));

TEST(StartAddress, ZeroByDefaultElseTheValueOfStart) {
    // With no START the start address is 0. START MAIN, with MAIN after three data bytes, gives 3.
    // START -1 keeps the low 16 bits, FFFF.
    EXPECT_EQ(AssembleSource("HALT").startAddress, 0);
    EXPECT_EQ(AssembleSource("START MAIN\nBYTE 1, 2, 3\nMAIN: HALT").startAddress, 3);
    EXPECT_EQ(AssembleSource("START -1").startAddress, 0xFFFF);
}

TEST(ProgramSize, FullMemoryFitsExactly) {
    // SPACE 0FFFF plus one BYTE fills addresses 0 to FFFF, exactly 65536 bytes, so the WORD after
    // them has nowhere to go.
    const AssemblyResult full = AssembleSource("SPACE 0FFFF\nBYTE 7\nEND:\nWORD END");
    EXPECT_FALSE(full.Ok());  // the WORD is past the end
    // LAST is 0FFFF, and 0FFFF - 0FF00 is 0FF, so the value of the last byte also shows that the
    // label got the top address.
    const AssemblyResult exact = AssembleSource("SPACE 0FFFF\nLAST: BYTE LAST - 0FF00");
    ASSERT_TRUE(exact.Ok());
    EXPECT_EQ(exact.bytes.size(), 0x10000u);
    EXPECT_EQ(exact.bytes.back(), 0xFF);
}

// The listing text of a statement's first byte is its line; other bytes have none; a line with
// labels and no bytes hands its labels to the next line with bytes.
TEST(ListingText, FirstByteOfEachStatementCarriesItsLine) {
    // Traced by byte: STRING "Hi" is bytes 0-1 and carries START and MSG. LDI is bytes 2-5 and
    // carries LOOP and TOP, without LOOP's comment; the EQU line hands on nothing. HALT is bytes
    // 6-7 and carries END. TAIL has no later line with bytes, so it appears nowhere.
    const AssemblyResult r = AssembleSource(
        "START:\r\n"  // directives may name labels
        "MSG:\tSTRING \"Hi\"\t; greeting\r\n"
        "LOOP: ; the loop\r\n"
        "TOP:\r\n"
        "N EQU 3\r\n"
        "\tLDI MSG, R1\r\n"
        "END:\r\n"
        "HALT\r\n"
        "TAIL:\r\n");
    ASSERT_TRUE(r.Ok());
    // 2 string bytes, 4 for LDI and 2 for HALT make 8. texts[4] sits inside LDI like 3 and 5.
    ASSERT_EQ(r.texts.size(), 8u);
    EXPECT_EQ(r.texts[0], "START: MSG:\tSTRING \"Hi\"\t; greeting");
    EXPECT_EQ(r.texts[1], "");
    EXPECT_EQ(r.texts[2], "LOOP: TOP:\tLDI MSG, R1");
    EXPECT_EQ(r.texts[3], "");
    EXPECT_EQ(r.texts[5], "");
    EXPECT_EQ(r.texts[6], "END: HALT");
    EXPECT_EQ(r.texts[7], "");
}

TEST(ListingText, CutTo100CharactersAndNoNul) {
    const std::string longComment(200, 'x');
    // "HALT ; " plus 200 characters is 207 long; only the first 100 are kept.
    AssemblyResult r = AssembleSource("HALT ; " + longComment);
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(r.texts[0], ("HALT ; " + longComment).substr(0, 100));

    // The length 10 is passed so that the NUL stays inside the string instead of ending it. The
    // NUL comes back as a space.
    r = AssembleSource(std::string("HALT ; a\0b", 10));
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(r.texts[0], "HALT ; a b");
}

}  // namespace
}  // namespace tarvix::test
