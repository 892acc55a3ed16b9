/*
 * Exercises the suite parser through TOML texts written into the tests themselves. It checks
 * suite-level keys acting as defaults that each test can override, and register and memory tables
 * turned into sorted lists. It also covers grades scaled to a teacher's maximum, the students'
 * copy without hidden tests, and error messages that begin with file, line and field. Each test
 * builds its suite with SuiteOf, ParseSuite, PublicSuiteText or ReadSuite and checks the fields
 * these fill; the tests share no state.
 */
#include <gtest/gtest.h>

#include "grading/tests/grade_test_support.h"

namespace tarvix {
namespace {

using test::SuiteOf;

// somma overrides every limit and the compare mode the suite sets, while eco takes all of them
// from the top of the file.
TEST(SuiteTest, DefaultsOverridesAndValues) {
    // The register and memory tables list their keys out of order and with mixed lengths and
    // cases, so the checks below show the parser sorting them and reading them as hexadecimal.
    const Suite suite = SuiteOf(R"(
title = "Esercitazione 3"
max_steps = 500
max_output = 10
compare = "exact"

[[test]]
name = "eco"
input = "caffè"
output = "abc."

[[test]]
name = "somma"
registers = { SP = 0x2000, R10 = -1, R2 = 7 }
memory = { "21" = [1, -128], "0020" = [0xFF] }
expect_registers = { R3 = 12 }
expect_memory = { "ffff" = [0x0C] }
max_steps = 5000
max_output = 0
compare = "lines"
points = 3
)");
    ASSERT_EQ(suite.tests.size(), 2u);
    EXPECT_EQ(suite.title, "Esercitazione 3");
    // Four points: eco has no points key and counts 1, and somma gives 3.
    EXPECT_EQ(suite.MaxPoints(), 4);

    const SuiteTest& eco = suite.tests[0];
    // The UTF-8 è in the TOML reaches the test as the single byte 0xE8.
    EXPECT_EQ(eco.input, "caff\xE8");
    EXPECT_EQ(eco.output, "abc.");
    EXPECT_EQ(eco.points, 1);
    // eco has no limits or compare of its own, so it takes the suite's 500 steps, 10 output and
    // exact comparison.
    EXPECT_EQ(eco.maxSteps, 500u);
    EXPECT_EQ(eco.maxOutput, 10u);
    EXPECT_EQ(eco.compare.mode, CompareMode::Exact);

    const SuiteTest& somma = suite.tests[1];
    EXPECT_FALSE(somma.output.has_value());
    EXPECT_EQ(somma.maxSteps, 5000u);
    EXPECT_EQ(somma.maxOutput, 0u);
    EXPECT_EQ(somma.compare.mode, CompareMode::Lines);
    ASSERT_EQ(somma.registers.size(), 3u);  // in register order, whatever the key order
    EXPECT_EQ(somma.registers[0].index, 2);
    EXPECT_EQ(somma.registers[1].index, 10);
    // R10 = -1 is kept as its 16-bit two's complement.
    EXPECT_EQ(somma.registers[1].value, 0xFFFF);
    // SP's index sorts after R2 and R10, so it comes last of the three.
    EXPECT_EQ(somma.registers[2].index, kRegisterSP);
    EXPECT_EQ(somma.registers[2].value, 0x2000);
    ASSERT_EQ(somma.memory.size(), 2u);  // in address order
    // Memory keys are hexadecimal with leading zeros allowed: "0020" is 0x20 and sorts before
    // "21", which is 0x21.
    EXPECT_EQ(somma.memory[0].address, 0x20);
    EXPECT_EQ(somma.memory[1].address, 0x21);
    // -128 is stored as 0x80, the byte's two's complement.
    EXPECT_EQ(somma.memory[1].bytes, (std::vector<std::uint8_t>{0x01, 0x80}));
    ASSERT_EQ(somma.expectMemory.size(), 1u);
    // Lower-case hex is accepted, and a one-byte block at 0xFFFF fits; the two-byte "FFFF" block
    // among the error cases does not.
    EXPECT_EQ(somma.expectMemory[0].address, 0xFFFF);
}

// The keys a course needs: the grade's scale, the ways to compare, flags, feedback, hidden tests.
TEST(SuiteTest, CourseKeys) {
    const Suite suite = SuiteOf(R"(
scale = 30
compare = "contains"
ignore_case = true

[[test]]
name = "saluto"
output = "ciao"
feedback = "Il saluto va scritto tutto in minuscolo."

[[test]]
name = "numeri"
compare = "regex"
ignore_case = false
ignore_blank_lines = true
output = "[0-9]+"
hidden = true

[[test]]
name = "zero"
expect_flags = { Z = 1, C = false, N = true }
)");
    ASSERT_EQ(suite.tests.size(), 3u);
    EXPECT_EQ(suite.scale, 30);
    const SuiteTest& saluto = suite.tests[0];
    // The suite-level contains and ignore_case reach saluto, which sets neither; numeri overrides
    // both.
    EXPECT_EQ(saluto.compare.mode, CompareMode::Contains);
    EXPECT_TRUE(saluto.compare.ignoreCase);
    EXPECT_FALSE(saluto.compare.ignoreBlankLines);
    EXPECT_EQ(saluto.feedback, "Il saluto va scritto tutto in minuscolo.");
    EXPECT_FALSE(saluto.hidden);
    const SuiteTest& numeri = suite.tests[1];
    EXPECT_EQ(numeri.compare.mode, CompareMode::Regex);
    EXPECT_FALSE(numeri.compare.ignoreCase);
    EXPECT_TRUE(numeri.compare.ignoreBlankLines);
    EXPECT_TRUE(numeri.hidden);
    const FlagValues& flags = suite.tests[2].expectFlags;
    // Z = 1 counts as true, the same as a boolean; V is absent, so it stays unset rather than
    // false.
    EXPECT_EQ(flags.Z, true);
    EXPECT_EQ(flags.C, false);
    EXPECT_EQ(flags.N, true);
    EXPECT_FALSE(flags.V.has_value());
}

// Points scaled to the teacher's maximum, in hundredths rounded half up.
TEST(SuiteTest, GradesScaleThePoints) {
    // With 7 points as the maximum and scale 30, a grade is points times 3000/7 hundredths: 1
    // point is 428.57, rounded to 429 and printed 4.29; 3 is 1285.71, giving 1286; 5 is 2142.86,
    // giving 2143.
    Suite suite = SuiteOf("scale = 30\n[[test]]\nname = \"a\"\noutput = \"\"\npoints = 7\n");
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0.00"}, {7, "30.00"}, {1, "4.29"}, {3, "12.86"}, {5, "21.43"}};
    for (const auto& [points, grade] : cases) {
        EXPECT_EQ(FormatHundredths(suite.GradeHundredths(points)), grade) << points;
    }
    // The separator is an argument, so the same hundredths can be printed with a decimal comma.
    EXPECT_EQ(FormatHundredths(429, ','), "4,29");
    // The parser refuses scale = 0 (see the error cases), but when it is set by hand every grade
    // is 0.
    suite.scale = 0;
    EXPECT_EQ(suite.GradeHundredths(7), 0);
}

// The students' copy: the same suite without its hidden tests, still a suite that reads.
TEST(SuiteTest, PublicSuiteLeavesOutHiddenTests) {
    const std::string text =
        "title = \"Es\"\n"
        "[[test]]\nname = \"visibile\"\noutput = \"ok\"\n"
        "[[test]]\nname = \"segreta\"\ninput = \"chiave segreta\"\noutput = \"risposta\"\n"
        "hidden = true\n"
        "[[test]]\nname = \"anche visibile\"\noutput = \"x\"\nhidden = false\n";
    std::string error;
    const std::optional<std::string> open = PublicSuiteText(text, "s.toml", error);
    ASSERT_TRUE(open) << error;
    // Neither the hidden test's name and input nor its expected output survives in the copy.
    EXPECT_EQ(open->find("segret"), std::string::npos) << *open;
    EXPECT_EQ(open->find("risposta"), std::string::npos) << *open;
    // The copy is parsed again to show it is still a valid suite, with the visible tests in their
    // original order.
    const std::optional<Suite> suite = ParseSuite(*open, "public.toml", error);
    ASSERT_TRUE(suite) << error << "\n" << *open;
    ASSERT_EQ(suite->tests.size(), 2u);
    EXPECT_EQ(suite->tests[0].name, "visibile");
    EXPECT_EQ(suite->tests[1].name, "anche visibile");
    // A suite that does not parse gives no copy.
    EXPECT_FALSE(PublicSuiteText("[[test]]\nname = 1\n", "s.toml", error));
    // A suite whose tests are all hidden gives no copy either, and the error says so.
    EXPECT_FALSE(
        PublicSuiteText("[[test]]\nname = \"a\"\noutput = \"\"\nhidden = true\n", "s.toml", error));
    EXPECT_NE(error.find("tutte le prove sono nascoste"), std::string::npos) << error;
}

TEST(SuiteTest, TitleDefaultsToTheFileName) {
    const std::string path =
        test::TestFile("senza_titolo.toml", "[[test]]\nname = \"a\"\noutput = \"\"\n");
    std::string error;
    const std::optional<Suite> suite = ReadSuite(path, error);
    ASSERT_TRUE(suite) << error;
    // The title is the file's name without its directory and its .toml extension.
    EXPECT_EQ(suite->title, "senza_titolo");
}

// Every fault names the line and the field at fault.
TEST(SuiteTest, ErrorsNameLineAndField) {
    struct Case {
        const char* toml;
        int line;
        const char* field;
    };
    // Fields are dotted paths with 1-based test numbers. A missing key is reported at its [[test]]
    // line, a bad value at its own line. Overlapping memory blocks ("20" covering 0x20 and 0x21,
    // then "021") are reported at the second key. "20" and "0020" are the same address, so only
    // the "test[1].memory." prefix is checked.
    const Case cases[] = {
        {"titel = \"x\"\n[[test]]\nname = \"a\"\n", 1, "titel"},
        {"[[test]]\nname = \"a\"\npoint = 2\n", 3, "test[1].point"},
        {"[[test]]\nname = \"a\"\npoints = \"2\"\n", 3, "test[1].points"},
        {"[[test]]\nname = \"a\"\npoints = 1.5\n", 3, "test[1].points"},
        {"[[test]]\nname = \"a\"\npoints = -1\n", 3, "test[1].points"},
        {"[[test]]\nname = \"a\"\noutput = \"\"\n\n[[test]]\nname = \"b\"\nregisters = { R16 = 1 "
         "}\n",
         7, "test[2].registers.R16"},
        {"[[test]]\nname = \"a\"\nregisters = { r1 = 1 }\n", 3, "test[1].registers.r1"},
        {"[[test]]\nname = \"a\"\nexpect_registers = { R1 = 0x10000 }\n", 3,
         "test[1].expect_registers.R1"},
        {"[[test]]\nname = \"a\"\nregisters = { PC = -32769 }\n", 3, "test[1].registers.PC"},
        {"[[test]]\nname = \"a\"\nregisters = 5\n", 3, "test[1].registers"},
        {"[[test]]\nname = \"a\"\nmemory = { \"2000\" = [1, 256] }\n", 3, "test[1].memory.2000[2]"},
        {"[[test]]\nname = \"a\"\nmemory = { \"12345\" = [1] }\n", 3, "test[1].memory.12345"},
        {"[[test]]\nname = \"a\"\nmemory = { \"0x20\" = [1] }\n", 3, "test[1].memory.0x20"},
        {"[[test]]\nname = \"a\"\nmemory = { \"FFFF\" = [1, 2] }\n", 3, "test[1].memory.FFFF"},
        {"[[test]]\nname = \"a\"\nmemory = { \"20\" = 1 }\n", 3, "test[1].memory.20"},
        {"[[test]]\nname = \"a\"\n\n[test.expect_memory]\n\"20\" = [1, 2]\n\"021\" = [3]\n", 6,
         "test[1].expect_memory.021"},
        {"[[test]]\nname = \"a\"\nmemory = { \"20\" = [1], \"0020\" = [2] }\n", 3,
         "test[1].memory."},
        {"[[test]]\nname = \"a\"\noutput = \"\"\n\n[[test]]\nname = \"a\"\noutput = \"\"\n", 6,
         "test[2].name"},
        {"[[test]]\ninput = \"x\"\n", 1, "test[1].name"},
        {"[[test]]\nname = \"\"\n", 2, "test[1].name"},
        {"compare = \"fuzzy\"\n[[test]]\nname = \"a\"\n", 1, "compare"},
        {"max_steps = 0\n[[test]]\nname = \"a\"\n", 1, "max_steps"},
        {"[[test]]\nname = \"a\"\nmax_output = -1\n", 3, "test[1].max_output"},
        {"[[test]]\nname = \"a\"\noutput = \"10 \u20AC\"\n", 3, "test[1].output"},
        {"[[test]]\nname = \"a\"\ninput = 5\n", 3, "test[1].input"},
        {"title = 3\n[[test]]\nname = \"a\"\n", 1, "title"},
        {"title = \"x\"\n", 1, "test"},
        {"test = 1\n", 1, "test"},
        {"test = [1]\n", 1, "test[1]"},
        // Bounds a teacher needs, not the 64 bits a number could hold.
        {"max_steps = 1_000_000_001\n[[test]]\nname = \"a\"\n", 1, "max_steps"},
        {"[[test]]\nname = \"a\"\nmax_steps = 99999999999999\n", 3, "test[1].max_steps"},
        {"[[test]]\nname = \"a\"\nmax_output = 999999999999\n", 3, "test[1].max_output"},
        {"max_output = 16777217\n[[test]]\nname = \"a\"\n", 1, "max_output"},
        // A test that checks nothing would give its points to anything that halts.
        {"[[test]]\nname = \"a\"\ninput = \"x\"\n", 1, "test[1].output"},
        {"compare = \"regex\"\n[[test]]\nname = \"a\"\noutput = \"ok\\n(abc\"\n", 4,
         "test[1].output"},
        {"compare = \"regex\"\n[[test]]\nname = \"a\"\noutput = \"(a)\\\\1\"\n", 4,
         "test[1].output"},  // a back-reference would need the backtracking matcher
        // Nor do an empty byte list and an empty text to look for.
        {"[[test]]\nname = \"a\"\nexpect_memory = { \"2000\" = [] }\n", 3,
         "test[1].expect_memory.2000"},
        {"[[test]]\nname = \"a\"\ncompare = \"contains\"\noutput = \" \\n\"\n", 4,
         "test[1].output"},
        {"[[test]]\nname = \"a\"\noutput = \"\"\nignore_case = 1\n", 4, "test[1].ignore_case"},
        {"[[test]]\nname = \"a\"\noutput = \"\"\nhidden = \"sì\"\n", 4, "test[1].hidden"},
        {"[[test]]\nname = \"a\"\nexpect_flags = { X = 1 }\n", 3, "test[1].expect_flags.X"},
        {"[[test]]\nname = \"a\"\nexpect_flags = { Z = 2 }\n", 3, "test[1].expect_flags.Z"},
        {"scale = 0\n[[test]]\nname = \"a\"\n", 1, "scale"},
        {"[[test]]\nname = \"a\"\noutput = \"\"\nfeedback = 3\n", 4, "test[1].feedback"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseSuite(c.toml, "s.toml", error)) << c.toml;
        // An error must begin with file, line and "campo" followed by the field; rfind from
        // position 0 tests only for that prefix.
        const std::string where = "s.toml:" + std::to_string(c.line) + ": campo " + c.field;
        EXPECT_EQ(error.rfind(where, 0), 0u) << "expected " << where << "\ngot " << error;
    }
}

TEST(SuiteTest, TomlSyntaxErrorNamesItsLine) {
    std::string error;
    // A key given twice is a TOML error on the line of its second use, and an unterminated string
    // is an error on the line where it opens.
    EXPECT_FALSE(ParseSuite("[[test]]\nname = \"a\"\nname = \"b\"\n", "s.toml", error));
    EXPECT_EQ(error.rfind("s.toml:3: ", 0), 0u) << error;
    EXPECT_FALSE(ParseSuite("[[test]]\nname = \"a\n", "s.toml", error));
    EXPECT_EQ(error.rfind("s.toml:2: ", 0), 0u) << error;
}

TEST(SuiteTest, UnreadableFileIsAnError) {
    std::string error;
    EXPECT_FALSE(ReadSuite(std::string(TARVIX_TEST_DIR) + "/nessuna.toml", error));
    // The message must include the name of the file that could not be read.
    EXPECT_NE(error.find("nessuna.toml"), std::string::npos);
}

}  // namespace
}  // namespace tarvix
