#include <gtest/gtest.h>

#include "grading/tests/grade_test_support.h"

namespace tarvix {
namespace {

using test::SuiteOf;

TEST(SuiteTest, DefaultsOverridesAndValues) {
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
    EXPECT_EQ(suite.MaxPoints(), 4);

    const SuiteTest& eco = suite.tests[0];
    EXPECT_EQ(eco.input, "caff\xE8");
    EXPECT_EQ(eco.output, "abc.");
    EXPECT_EQ(eco.points, 1);
    EXPECT_EQ(eco.maxSteps, 500u);
    EXPECT_EQ(eco.maxOutput, 10u);
    EXPECT_EQ(eco.compare, CompareMode::Exact);

    const SuiteTest& somma = suite.tests[1];
    EXPECT_FALSE(somma.output.has_value());
    EXPECT_EQ(somma.maxSteps, 5000u);
    EXPECT_EQ(somma.maxOutput, 0u);
    EXPECT_EQ(somma.compare, CompareMode::Lines);
    ASSERT_EQ(somma.registers.size(), 3u);  // in register order, whatever the key order
    EXPECT_EQ(somma.registers[0].index, 2);
    EXPECT_EQ(somma.registers[1].index, 10);
    EXPECT_EQ(somma.registers[1].value, 0xFFFF);
    EXPECT_EQ(somma.registers[2].index, kRegisterSP);
    EXPECT_EQ(somma.registers[2].value, 0x2000);
    ASSERT_EQ(somma.memory.size(), 2u);  // in address order
    EXPECT_EQ(somma.memory[0].address, 0x20);
    EXPECT_EQ(somma.memory[1].address, 0x21);
    EXPECT_EQ(somma.memory[1].bytes, (std::vector<std::uint8_t>{0x01, 0x80}));
    ASSERT_EQ(somma.expectMemory.size(), 1u);
    EXPECT_EQ(somma.expectMemory[0].address, 0xFFFF);
}

TEST(SuiteTest, TitleDefaultsToTheFileName) {
    const std::string path = test::TestFile("senza_titolo.toml", "[[test]]\nname = \"a\"\n");
    std::string error;
    const std::optional<Suite> suite = ReadSuite(path, error);
    ASSERT_TRUE(suite) << error;
    EXPECT_EQ(suite->title, "senza_titolo");
}

// Every fault names the line and the field at fault.
TEST(SuiteTest, ErrorsNameLineAndField) {
    struct Case {
        const char* toml;
        int line;
        const char* field;
    };
    const Case cases[] = {
        {"titel = \"x\"\n[[test]]\nname = \"a\"\n", 1, "titel"},
        {"[[test]]\nname = \"a\"\npoint = 2\n", 3, "test[1].point"},
        {"[[test]]\nname = \"a\"\npoints = \"2\"\n", 3, "test[1].points"},
        {"[[test]]\nname = \"a\"\npoints = 1.5\n", 3, "test[1].points"},
        {"[[test]]\nname = \"a\"\npoints = -1\n", 3, "test[1].points"},
        {"[[test]]\nname = \"a\"\n\n[[test]]\nname = \"b\"\nregisters = { R16 = 1 }\n", 6,
         "test[2].registers.R16"},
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
        {"[[test]]\nname = \"a\"\n\n[[test]]\nname = \"a\"\n", 5, "test[2].name"},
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
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseSuite(c.toml, "s.toml", error)) << c.toml;
        const std::string where = "s.toml:" + std::to_string(c.line) + ": campo " + c.field;
        EXPECT_EQ(error.rfind(where, 0), 0u) << "expected " << where << "\ngot " << error;
    }
}

TEST(SuiteTest, TomlSyntaxErrorNamesItsLine) {
    std::string error;
    EXPECT_FALSE(ParseSuite("[[test]]\nname = \"a\"\nname = \"b\"\n", "s.toml", error));
    EXPECT_EQ(error.rfind("s.toml:3: ", 0), 0u) << error;
    EXPECT_FALSE(ParseSuite("[[test]]\nname = \"a\n", "s.toml", error));
    EXPECT_EQ(error.rfind("s.toml:2: ", 0), 0u) << error;
}

TEST(SuiteTest, UnreadableFileIsAnError) {
    std::string error;
    EXPECT_FALSE(ReadSuite(std::string(TARVIX_TEST_DIR) + "/nessuna.toml", error));
    EXPECT_NE(error.find("nessuna.toml"), std::string::npos);
}

}  // namespace
}  // namespace tarvix
