/*
 * Tests the student check against a small assembled program and a suite with one visible test for
 * each outcome, plus one hidden test. They check the outcomes, counts and points RunStudentCheck
 * gives and the HTML report built from them. They also cover the side-by-side marking of the first
 * difference, the window shown for long outputs, and the parsing of "prova:" links. The rest
 * covers a broken image, a stop flag set before the run, and StartTestInSession resetting a
 * session that an earlier run left behind.
 */
#include <gtest/gtest.h>

#include <memory>

#include "assembler/assembler.h"
#include "assembler/image_writer.h"
#include "suite/result_text.h"
#include "suite/student_check.h"

namespace tarvix {
namespace {

// Echoes the input up to a full stop, then R3 := R1 + R2 with its low byte at 2100 and Z from
// the sum. A line "!" makes it loop for ever and a line "*" write without end.
constexpr char kProgram[] =
    "CICLO:  INB R4\n"
    "        TSTI\n"
    "        BNZ SOMMA\n"
    "        LDIB #33, R5\n"
    "        MOV R4, R6\n"
    "        SUB R5, R6\n"
    "        BZ GIRA\n"
    "        LDIB #42, R5\n"
    "        MOV R4, R6\n"
    "        SUB R5, R6\n"
    "        BZ FIUME\n"
    "        OUTB R4\n"
    "        BR CICLO\n"
    "GIRA:   BR GIRA\n"
    "FIUME:  OUTB R4\n"
    "        BR FIUME\n"
    "SOMMA:  MOV R1, R3\n"
    "        ADD R2, R3\n"
    "        STB R3, 2100\n"
    "        HALT\n";

std::string ImageOf(const char* source) {
    // EXPECT rather than ASSERT: a failed assembly is reported, yet an image is still formatted
    // and returned.
    const AssemblyResult assembled = AssembleSource(source);
    EXPECT_TRUE(assembled.Ok());
    return FormatImage(assembled);
}

Suite SuiteOf(const std::string& toml) {
    std::string error;
    std::optional<Suite> suite = ParseSuite(toml, "prove.toml", error);
    EXPECT_TRUE(suite.has_value()) << error;
    // On a parse failure an empty suite is returned, so the calling test goes on and fails on its
    // own checks.
    return suite.value_or(Suite{});
}

// The last test is hidden, and points default to 1: the eight visible tests give 2 + 7 = 9 points.
// In "flag", 1 + 0xFFFF wraps to 0 and sets Z.
constexpr char kSuite[] = R"(
title = "Eco e somma"

[[test]]
name = "eco"
input = "ciao\n"
output = "ciao\n"
points = 2

[[test]]
name = "eco sbagliata"
input = "ciao\n"
output = "Risultato: ciao\n"
feedback = "Scrivi solo la parola letta."

[[test]]
name = "somma"
registers = { R1 = 2, R2 = 3 }
expect_registers = { R3 = 5 }
expect_memory = { "2100" = [5] }

[[test]]
name = "registro"
registers = { R1 = 2, R2 = 3 }
expect_registers = { R3 = 6 }

[[test]]
name = "flag"
registers = { R1 = 1, R2 = 0xFFFF }
expect_flags = { Z = 0 }

[[test]]
name = "memoria"
registers = { R1 = 1 }
memory = { "2100" = [0xAA] }
expect_memory = { "2100" = [2] }

[[test]]
name = "ciclo"
input = "!\n"
max_steps = 1000
output = ""

[[test]]
name = "fiume"
input = "*\n"
max_output = 100
output = ""

[[test]]
name = "segreta"
input = "segreto\n"
output = "segreto\n"
hidden = true
)";

TEST(StudentCheck, RunsTheVisibleTestsAsTheGraderDoes) {
    const Suite suite = SuiteOf(kSuite);
    std::string error;
    const std::optional<MachineState> loaded = LoadForCheck(ImageOf(kProgram), error);
    ASSERT_TRUE(loaded) << error;
    std::vector<std::pair<std::size_t, std::size_t>> progress;
    // The callback is called once per visible test with (done, total).
    const StudentCheck check = RunStudentCheck(
        *loaded, suite,
        [&](std::size_t done, std::size_t total) { progress.emplace_back(done, total); });

    const std::pair<const char*, TestOutcome> expected[] = {
        {"eco", TestOutcome::Passed},      {"eco sbagliata", TestOutcome::WrongOutput},
        {"somma", TestOutcome::Passed},    {"registro", TestOutcome::WrongRegisters},
        {"flag", TestOutcome::WrongFlags}, {"memoria", TestOutcome::WrongMemory},
        {"ciclo", TestOutcome::StepLimit}, {"fiume", TestOutcome::OutputLimit},
    };
    ASSERT_EQ(check.tests.size(), std::size(expected));
    for (std::size_t i = 0; i < check.tests.size(); ++i) {
        // Each result's index points back into suite.tests, which still includes the hidden test.
        EXPECT_EQ(suite.tests[check.tests[i].index].name, expected[i].first);
        EXPECT_EQ(check.tests[i].result.outcome, expected[i].second) << expected[i].first;
    }
    EXPECT_EQ(check.hidden, 1u);
    EXPECT_EQ(check.Passed(), 2u);
    // Only "eco" (2 points) and "somma" (1 point) pass.
    EXPECT_EQ(check.points, 3);
    EXPECT_EQ(check.maxPoints, 9);
    ASSERT_EQ(progress.size(), 8u);
    EXPECT_EQ(progress.back(), std::make_pair(std::size_t{8}, std::size_t{8}));
}

TEST(StudentCheck, HtmlTellsEachFailureAndNothingOfTheHiddenTests) {
    const Suite suite = SuiteOf(kSuite);
    std::string error;
    const StudentCheck check = RunStudentCheck(*LoadForCheck(ImageOf(kProgram), error), suite);
    const std::string html = StudentCheckHtml(suite, check);

    // "prova:1" is the link of the failing test at index 1. The values come from the program: R3 =
    // 2 + 3, Z set by 1 + 0xFFFF, and 1 + 0 stored at 2100.
    for (const char* part : {
             "Prove superate: 2 su 8 &#8212; punti: 3 su 9",
             "Una prova nascosta non è eseguita qui",
             "<b>eco sbagliata</b>: <span class=\"keyword\">uscita diversa</span>, 0 su 1 punto",
             "<a href=\"prova:1\">Prova nel simulatore</a>",
             "uscita attesa",
             "Risultato: ciao",
             "Scrivi solo la parola letta.",
             "R3: atteso 0006 (6), ottenuto 0005 (5)",
             "flag Z: atteso 0, ottenuto 1",
             "memoria 2100: atteso 02 (2), ottenuto 01 (1)",
             "nessun HALT entro 1000 istruzioni",
             "più di 100 caratteri",
             "<b>eco</b>: <span class=\"ok\">superata</span>, 2 su 2 punti",
         }) {
        EXPECT_NE(html.find(part), std::string::npos) << part;
    }
    // Neither the hidden test's name nor its input may appear anywhere in the report.
    for (const char* secret : {"segreta", "segreto"}) {
        EXPECT_EQ(html.find(secret), std::string::npos) << secret;
    }
    // A passed test has nothing to try.
    EXPECT_EQ(html.find("prova:0\""), std::string::npos);
}

// The side-by-side table marks the rest of both lines from the first character that differs.
TEST(StudentCheck, TheFirstDifferenceIsMarkedInTheLine) {
    struct Case {
        const char* expected;
        const char* actual;
        Comparison compare;
        const char* expectedHtml;
        const char* actualHtml;
    };
    // With Regex neither line is marked, and when the actual line simply ends early only the
    // expected line gets a mark.
    const Case cases[] = {
        {"somma: 12",
         "somma: 13",
         {},
         "somma: 1<span class=\"diff\">2</span>",
         "somma: 1<span class=\"diff\">3</span>"},
        {"ciao!", "ciao", {}, "ciao<span class=\"diff\">!</span>", ">ciao</td>"},
        {"CIAO mondo",
         "ciao Mondi",
         {CompareMode::Lines, true, false},
         "CIAO mond<span class=\"diff\">o</span>",
         "ciao Mond<span class=\"diff\">i</span>"},
        {"som+a", "somma", {CompareMode::Regex, false, false}, ">som+a</td>", ">somma</td>"},
        // Accented capitals fold as the comparison folds them.
        {"PERCH\xC9 no",
         "perch\xE9 s\xEC",
         {CompareMode::Lines, true, false},
         "PERCH\u00C9 <span class=\"diff\">no</span>",
         "perch\u00E9 <span class=\"diff\">s\u00EC</span>"},
    };
    for (const Case& c : cases) {
        SuiteTest test;
        // The expected text ends in LF and the actual text in CR LF, so the line-end difference
        // must not move any mark.
        test.output = std::string(c.expected) + "\n";
        test.compare = c.compare;
        TestResult result;
        result.outcome = TestOutcome::WrongOutput;
        result.output = std::string(c.actual) + "\r\n";
        result.outputDifference = LineDifference{1, c.expected, c.actual};
        const std::string html = SideBySide(test, result);
        EXPECT_NE(html.find(c.expectedHtml), std::string::npos) << html;
        EXPECT_NE(html.find(c.actualHtml), std::string::npos) << html;
    }
}

// A flood of lines shows as a window around the first difference, the rest counted: the window
// lays out every row of the table at once.
TEST(StudentCheck, AFloodShowsAWindowOfItsLines) {
    SuiteTest test;
    test.output = "";
    TestResult result;
    for (int i = 1; i <= 1000; ++i) {
        test.output->append("riga " + std::to_string(i) + "\n");
        result.output.append((i == 500 ? "RIGA " : "riga ") + std::to_string(i) + "\r\n");
    }
    result.outputDifference = LineDifference{500, "riga 500", "RIGA 500"};
    const std::string html = SideBySide(test, result, 60);
    std::size_t rows = 0;
    for (std::size_t at = html.find("<tr"); at != std::string::npos;
         at = html.find("<tr", at + 1)) {
        ++rows;
    }
    EXPECT_EQ(rows, 1u + 60u + 2u);  // the heading, the window, a count before and after
    EXPECT_NE(html.find("484 righe non mostrate"), std::string::npos) << html;
    EXPECT_NE(html.find("456 righe non mostrate"), std::string::npos) << html;
    EXPECT_NE(html.find("<tr class=\"first-difference\"><td class=\"line\">500</td>"),
              std::string::npos);
    // With the default window the same 1000 lines show in full, with nothing counted out.
    EXPECT_EQ(SideBySide(test, result).find("non mostrate"), std::string::npos);
}

TEST(StudentCheck, LinksLeadToTestsOnly) {
    EXPECT_EQ(CheckLinkTest("prova:7"), std::optional<std::size_t>(7));
    // An empty number, trailing characters, a sign, another scheme and a number too large for
    // size_t are all rejected.
    for (const char* link :
         {"prova:", "prova:7x", "prova:-1", "http://x", "prova:99999999999999999999"}) {
        EXPECT_FALSE(CheckLinkTest(link)) << link;
    }
}

TEST(StudentCheck, ABrokenImageSaysWhere) {
    std::string error;
    // The second line of the image is not valid, and the error must name it.
    EXPECT_FALSE(LoadForCheck("0000\nZZ\n", error));
    EXPECT_NE(error.find("riga 2"), std::string::npos) << error;
}

TEST(StudentCheck, AStopLeavesTheUnfinishedTestsOut) {
    const Suite suite = SuiteOf(R"(
[[test]]
name = "ciclo"
input = "!\n"
output = ""
)");
    std::string error;
    // The flag is set before the run, so no test finishes.
    std::atomic<bool> stop{true};
    const StudentCheck check =
        RunStudentCheck(*LoadForCheck(ImageOf(kProgram), error), suite, {}, &stop);
    EXPECT_TRUE(check.stopped);
    EXPECT_TRUE(check.tests.empty());
    EXPECT_NE(StudentCheckHtml(suite, check).find("Verifica interrotta"), std::string::npos);
}

TEST(StudentCheck, ATestStartsInTheSessionAsInTheGrader) {
    const Suite suite = SuiteOf(kSuite);
    // Index 5 counts from the start of the suite, the hidden test included.
    const SuiteTest& test = suite.tests[5];  // "memoria": R1 = 1, 2100 = AA
    auto state = std::make_unique<MachineState>();
    MachineSession session(*state);
    const std::string image = ImageOf(kProgram);
    ASSERT_TRUE(session.LoadText(image).Ok());
    // What an earlier run left behind.
    state->R[7] = 0x1234;
    state->C = true;
    session.Buffers().SetInput("vecchio");
    session.Buffers().AppendOutput('x');

    ASSERT_TRUE(StartTestInSession(session, image, test).Ok());
    EXPECT_EQ(state->R[1], 1);
    EXPECT_EQ(state->R[7], 0);
    EXPECT_FALSE(state->C);
    EXPECT_EQ(state->Memory[0x2100], 0xAA);
    EXPECT_EQ(state->PC, state->StartAddress);
    EXPECT_TRUE(session.Buffers().Output().empty());

    // Stepped to its HALT it fails as the check said.
    while (!session.Halted()) {
        session.Step();
    }
    // R1 = 1 plus R2 = 0 stores 1 over the test's AA, the wrong value the check reported.
    EXPECT_EQ(state->Memory[0x2100], 1);

    const SuiteTest& echo = suite.tests[0];
    ASSERT_TRUE(StartTestInSession(session, image, echo).Ok());
    while (!session.Halted()) {
        session.Step();
    }
    // The output is read after FlushOutput; the echoed line end comes out as CR LF.
    session.Buffers().FlushOutput();
    EXPECT_EQ(session.Buffers().Output(), "ciao\r\n");
}

}  // namespace
}  // namespace tarvix
