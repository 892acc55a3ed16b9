/*
 * End-to-end tests of grading: programs are written to files under the running test's own folder,
 * assembled and loaded, then run against suites parsed from TOML text. GraderTest checks each
 * TestOutcome with its points, that a reused machine behaves like a fresh one, that all
 * differences are reported, and how the step and output limits stop a run. It also checks flags,
 * and how GradeClass names, merges and groups submissions. SubmissionTest covers ReadPlatformName
 * and FindSubmission on their own. ClassTest builds a class of good and hostile submissions and
 * checks that each one ends in a result and that the reports do not depend on the number of
 * threads.
 */
#include <gtest/gtest.h>

#include <memory>

#include "grading/grader.h"
#include "grading/report.h"
#include "grading/submission.h"
#include "grading/tests/grade_test_support.h"
#include "runner/runner.h"

namespace tarvix {
namespace {

using test::kEchoSumSource;
using test::SuiteOf;
using test::TestDir;
using test::TestFile;

// Each call writes its source to a new numbered file (run/p1.axx, run/p2.axx and so on), so loads
// within one test never overwrite one another. It assembles the file into a headless machine and
// returns a new MachineState built from that machine's state, which is the start every RunTest
// needs. A failed load fails the test with its error but still returns a state.
std::unique_ptr<MachineState> Loaded(const std::string& source) {
    static int count = 0;
    const std::string path = TestFile("run/p" + std::to_string(++count) + ".axx", source);
    auto machine = std::make_unique<HeadlessMachine>(std::string());
    std::string error;
    EXPECT_TRUE(LoadProgram(path, *machine, error)) << error;
    return std::make_unique<MachineState>(machine->State());
}

// Puts the test's TOML lines under a [[test]] named t. If the suite does not parse, SuiteOf has
// already failed the test, and an empty TestResult is returned instead of indexing an empty list.
TestResult RunOne(const std::string& source, const std::string& testToml) {
    const Suite suite = SuiteOf("[[test]]\nname = \"t\"\n" + testToml);
    return suite.tests.empty() ? TestResult{} : RunTest(*Loaded(source), suite.tests[0]);
}

// Loads 'x' into R1 once, then loops writing it forever, with OUTB and BR per character, and never
// halts.
constexpr char kFlood[] = "LDIB 'x', R1\nL: OUTB R1\nBR L\n";

// Points are the test's own when it passes: 3 in the first row, the default 1 elsewhere. Any
// failure scores 0.
TEST(GraderTest, EachResult) {
    struct Case {
        const char* what;
        const char* source;
        const char* test;
        TestOutcome outcome;
        std::int64_t points;
    };
    // The limit rows pin the bounds. Two instructions, counting the HALT, pass with max_steps = 2
    // and hit the limit with 1. Three characters written pass with max_output = 3 and fail with 2.
    const Case cases[] = {
        {"everything right", kEchoSumSource,
         "registers = { R1 = 5, R2 = 7 }\ninput = \"ciao\"\noutput = \"ciao\"\n"
         "expect_registers = { R3 = 12 }\nexpect_memory = { \"2100\" = [0x0C] }\npoints = 3\n",
         TestOutcome::Passed, 3},
        {"output", kEchoSumSource, "input = \"ciao\"\noutput = \"ciaO\"\n",
         TestOutcome::WrongOutput, 0},
        {"register", kEchoSumSource,
         "registers = { R1 = 5, R2 = 7 }\nexpect_registers = { R3 = 13 }\n",
         TestOutcome::WrongRegisters, 0},
        {"memory", kEchoSumSource, "expect_memory = { \"2100\" = [0, 1] }\n",
         TestOutcome::WrongMemory, 0},
        {"endless loop", "L: BR L\n", "max_steps = 1000\noutput = \"\"\n", TestOutcome::StepLimit,
         0},
        {"flood", kFlood, "max_output = 100\noutput = \"\"\n", TestOutcome::OutputLimit, 0},
        {"memory set first", "LDB 2000, R3\nHALT\n",
         "memory = { \"2000\" = [0x41] }\nexpect_registers = { R3 = 0x41 }\n", TestOutcome::Passed,
         1},
        {"PC set first", "LDI 1, R3\nHALT\nLDI 2, R3\nHALT\n",
         "registers = { PC = 6 }\nexpect_registers = { R3 = 2 }\n", TestOutcome::Passed, 1},
        {"halt on the last step allowed", "LDI 1, R3\nHALT\n", "max_steps = 2\noutput = \"\"\n",
         TestOutcome::Passed, 1},
        {"one step short", "LDI 1, R3\nHALT\n", "max_steps = 1\noutput = \"\"\n",
         TestOutcome::StepLimit, 0},
        {"output up to the limit", kEchoSumSource,
         "input = \"abc\"\nmax_output = 3\noutput = \"abc\"\n", TestOutcome::Passed, 1},
        {"one character over", kEchoSumSource,
         "input = \"abc\"\nmax_output = 2\noutput = \"abc\"\n", TestOutcome::OutputLimit, 0},
    };
    for (const Case& c : cases) {
        const TestResult result = RunOne(c.source, c.test);
        // One side is wrapped in std::string so that EXPECT_EQ compares the keyword texts, not two
        // pointers, and a failure prints readable names.
        EXPECT_EQ(OutcomeKeyword(result.outcome), std::string(OutcomeKeyword(c.outcome))) << c.what;
        EXPECT_EQ(result.points, c.points) << c.what;
    }
}

// A worker runs test after test on one machine: each must find it as a new machine, whatever the
// test before left (output, memory, a run cut off before its HALT, input not read).
TEST(GraderTest, AReusedMachineGivesEachTestAFreshStart) {
    const Suite suite = SuiteOf(
        "[[test]]\nname = \"echo\"\ninput = \"ciao\"\noutput = \"ciao\"\n"
        "[[test]]\nname = \"cut off\"\ninput = \"abcdefgh\"\nmax_steps = 7\noutput = \"\"\n"
        "[[test]]\nname = \"silent\"\noutput = \"\"\nexpect_memory = { \"2100\" = [0] }\n"
        "[[test]]\nname = \"flood\"\ninput = \"xyz\"\nmax_output = 1\noutput = \"\"\n"
        "[[test]]\nname = \"sum\"\nregisters = { R1 = 2, R2 = 3 }\n"
        "expect_registers = { R3 = 5 }\nexpect_memory = { \"2100\" = [5] }\n");
    ASSERT_EQ(suite.tests.size(), 5u);
    // One loaded state serves every test. The runs with the machine all reuse the same
    // HeadlessMachine, while the runs without it each start fresh and serve as the reference.
    const auto loaded = Loaded(kEchoSumSource);
    HeadlessMachine machine{std::string()};
    for (const SuiteTest& t : suite.tests) {
        const TestResult reused = RunTest(machine, *loaded, t);
        const TestResult fresh = RunTest(*loaded, t);
        EXPECT_EQ(OutcomeKeyword(reused.outcome), std::string(OutcomeKeyword(fresh.outcome)))
            << t.name;
        EXPECT_EQ(reused.output, fresh.output) << t.name;
        EXPECT_EQ(reused.steps, fresh.steps) << t.name;
        EXPECT_EQ(reused.points, fresh.points) << t.name;
        // Memory differences are compared by count only.
        EXPECT_EQ(reused.memoryDifferences.size(), fresh.memoryDifferences.size()) << t.name;
    }
}

TEST(GraderTest, DifferencesAreAllReported) {
    const TestResult result = RunOne(kEchoSumSource,
                                     "registers = { R1 = 5, R2 = 7 }\ninput = \"a\\nb\"\n"
                                     "output = \"a\\nc\"\nexpect_registers = { R3 = 12, R4 = 9 }\n"
                                     "expect_memory = { \"2100\" = [0x0C, 0x0D] }\n");
    // The registers and memory are still checked after the wrong output, so every difference is
    // listed below.
    EXPECT_EQ(result.outcome, TestOutcome::WrongOutput);  // the output is checked first
    ASSERT_TRUE(result.outputDifference);
    EXPECT_EQ(result.outputDifference->line, 2u);
    ASSERT_EQ(result.registerDifferences.size(), 1u);
    // R3 = 5 + 7 = 12 matches, so only R4 is listed; R4 holds whatever the last, dry INB left in
    // it, not 9.
    EXPECT_EQ(result.registerDifferences[0].at, 4u);
    EXPECT_EQ(result.registerDifferences[0].expected, 9u);
    ASSERT_EQ(result.memoryDifferences.size(), 1u);
    // The key "2100" is the address 0x2100: STB wrote R3's low byte 0x0C there, which matches, and
    // only the next byte at 0x2101 differs.
    EXPECT_EQ(result.memoryDifferences[0].at, 0x2101u);
    // The input's LF reaches the program as CR LF, so four characters are read and echoed: a, CR,
    // LF and b.
    EXPECT_EQ(result.output, "a\r\nb");
    // Each echoed character costs five instructions (INB, TSTI, BNZ, OUTB and BR). The dry read
    // costs three (INB, TSTI and BNZ), and the sum costs four (MOV, ADD, STB and HALT): 20 + 3 + 4
    // = 27.
    EXPECT_EQ(result.steps, 4u * 5 + 3 + 4);  // four characters echoed, the end, the sum
}

// The limit stops the run, not max_steps: memory and time stay bounded.
TEST(GraderTest, OutputFloodStopsEarly) {
    const TestResult result =
        RunOne(kFlood, "max_output = 1000\nmax_steps = 1_000_000_000\noutput = \"\"\n");
    EXPECT_EQ(result.outcome, TestOutcome::OutputLimit);
    EXPECT_EQ(result.output, std::string(1000, 'x'));
    // The kept output is exactly max_output characters long, and outputCut records that more was
    // written.
    EXPECT_TRUE(result.outputCut);
    // At two instructions per character, the run stops near 2002 steps. The bound only shows that
    // it did not run on toward max_steps.
    EXPECT_LT(result.steps, 10'000'000u);
}

// The run stops on the very instruction that writes past max_output, whatever the limit: steps
// and output in the reports are those of that moment.
TEST(GraderTest, OutputLimitStopsOnTheInstruction) {
    // kFlood writes its k-th character with its (2k)-th instruction.
    for (const std::uint64_t limit : {0u, 1u, 100u, 1'000'000u}) {
        const TestResult result =
            RunOne(kFlood, "max_output = " + std::to_string(limit) +
                               "\nmax_steps = 1_000_000_000\noutput = \"\"\n");
        EXPECT_EQ(result.outcome, TestOutcome::OutputLimit) << limit;
        // At a limit L, the character that goes over is number L + 1, written by instruction 2(L +
        // 1), and it is not kept. So a limit of 0 stops at step 2 with no output.
        EXPECT_EQ(result.steps, 2 * (limit + 1)) << limit;
        EXPECT_EQ(result.output, std::string(limit, 'x')) << limit;
    }
}

// A source with only blanks, line ends or comments is reported as empty, and its test gets
// NotAssembled instead of running.
TEST(GraderTest, EmptySourceIsSaid) {
    const Suite suite = SuiteOf("[[test]]\nname = \"t\"\noutput = \"\"\n");
    for (const char* source : {"", "\r\n  \n", "; solo un commento\n\t; e un altro\n"}) {
        // The same file name is rewritten on each pass, so each pass grades only its own source.
        const std::string path = TestFile("vuoto.axx", source);
        const std::vector<SubmissionResult> results = GradeClass(suite, {path}, {});
        ASSERT_EQ(results.size(), 1u);
        EXPECT_NE(results[0].problem.find("il sorgente è vuoto"), std::string::npos)
            << results[0].problem;
        EXPECT_EQ(results[0].tests[0].outcome, TestOutcome::NotAssembled);
    }
}

TEST(GraderTest, FlagsAreChecked) {
    constexpr char kEqual[] = "LDI 5, R1\nLDI 5, R2\nSUB R1, R2\nHALT\n";  // Z set, N clear
    // Flags accept 1/0 as well as true/false. The last two rows show that registers are checked
    // before flags: with R2 right the outcome is WrongFlags, with R2 wrong as well it is
    // WrongRegisters.
    const std::pair<const char*, TestOutcome> cases[] = {
        {"expect_flags = { Z = 1, N = 0 }", TestOutcome::Passed},
        {"expect_flags = { Z = true }", TestOutcome::Passed},
        {"expect_flags = { Z = 0 }", TestOutcome::WrongFlags},
        {"expect_flags = { N = 1 }\nexpect_registers = { R2 = 0 }", TestOutcome::WrongFlags},
        {"expect_flags = { N = 1 }\nexpect_registers = { R2 = 1 }", TestOutcome::WrongRegisters},
    };
    for (const auto& [test, outcome] : cases) {
        const TestResult result = RunOne(kEqual, test);
        EXPECT_EQ(OutcomeKeyword(result.outcome), std::string(OutcomeKeyword(outcome))) << test;
    }
    // V = 0 matches, so only Z is listed, and its actual value is 1 because subtracting equal
    // values sets Z.
    const TestResult wrong = RunOne(kEqual, "expect_flags = { Z = 0, V = 0 }");
    ASSERT_EQ(wrong.flagDifferences.size(), 1u);
    EXPECT_STREQ(FlagName(wrong.flagDifferences[0].at), "Z");
    EXPECT_EQ(wrong.flagDifferences[0].actual, 1u);
}

// Submissions of one name are named by as much of their path as tells them apart, the same in
// every report; a course platform's folder gives a name and a number.
TEST(GraderTest, NamesTellSubmissionsApart) {
    const Suite suite = SuiteOf("[[test]]\nname = \"t\"\noutput = \"\"\n");
    // Starts from an empty folder so that files left by an earlier run cannot join the scan of a
    // platform folder.
    std::filesystem::remove_all(TestDir() / "n");
    const auto file = [](const std::string& name) { return TestFile("n/" + name, "HALT\n"); };
    const std::vector<std::string> arguments = {
        file("a/esercizio4.axx"),
        file("b/esercizio4.axx"),
        file("c/x/esercizio4.axx"),
        file("d/x/esercizio4.axx"),
        file("rossi.axx"),
        file("rossi.axx"),
        std::filesystem::path(file("Mario Rossi_17_assignsubmission_file_/es.axx"))
            .parent_path()
            .string(),
        std::filesystem::path(file("Mario Rossi_18_assignsubmission_file_/es.axx"))
            .parent_path()
            .string(),
        file("Nicolò De Luca_19_assignsubmission_file_es4.axx"),
        // One student's entries are one submission: the source wins over an online text and an
        // image; two sources are a problem.
        std::filesystem::path(file("Mario Rossi_17_assignsubmission_onlinetext_/onlinetext.html"))
            .parent_path()
            .string(),
        file("Nicolò De Luca_19_assignsubmission_file_es4.exx"),
        file("Anna_20_assignsubmission_file_a.axx"),
        file("Anna_20_assignsubmission_file_b.axx"),
    };
    // Thirteen arguments give ten results. Entries sharing a platform number are merged into one
    // submission (17, 19 and 20 each appear twice), while the same file given twice stays two
    // results, "rossi" and "rossi (2)".
    const std::vector<SubmissionResult> results = GradeClass(suite, arguments, {});
    // Names whose last parts are equal get as many folders as tell them apart: esercizio4 under a
    // and b takes one folder, and under c/x and d/x takes two.
    const std::pair<const char*, const char*> expected[] = {
        {"a/esercizio4", ""},   {"b/esercizio4", ""},  {"c/x/esercizio4", ""},
        {"d/x/esercizio4", ""}, {"rossi", ""},         {"rossi (2)", ""},
        {"Mario Rossi", "17"},  {"Mario Rossi", "18"}, {"Nicolò De Luca", "19"},
        {"Anna", "20"},
    };
    ASSERT_EQ(results.size(), std::size(expected));
    for (std::size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(results[i].name, expected[i].first);
        EXPECT_EQ(results[i].id, expected[i].second) << expected[i].first;
    }
    // Number 17 is graded from its folder's es.axx, not from the online-text folder merged with
    // it.
    EXPECT_EQ(results[6].points, 1);
    EXPECT_TRUE(results[8].program.ends_with(".axx")) << results[8].program;
    EXPECT_EQ(results[8].points, 1);
    // Number 20 has two sources, so it is a problem instead of a grade.
    EXPECT_NE(results[9].problem.find("più programmi"), std::string::npos) << results[9].problem;
}

TEST(SubmissionTest, PlatformNames) {
    const struct {
        const char* folder;
        bool read;
        const char* name;
        const char* id;
    } cases[] = {
        {"Nome Cognome_12345_assignsubmission_file_", true, "Nome Cognome", "12345"},
        {"Anna_Maria Rossi_7_assignsubmission_onlinetext_", true, "Anna_Maria Rossi", "7"},
        {"Nome_12_assignsubmission_file_esercizio.axx", true, "Nome", "12"},
        {"rossi", false, "", ""},
        {"Nome_x12_assignsubmission_file_", false, "", ""},
        {"Nome__assignsubmission_file_", false, "", ""},
        {"_12_assignsubmission_file_", false, "", ""},
    };
    // The failing rows cover a missing mark, a non-digit in the number, an empty number and an
    // empty name. When a row fails, name and id are not checked.
    for (const auto& c : cases) {
        std::string name;
        std::string id;
        EXPECT_EQ(ReadPlatformName(c.folder, name, id), c.read) << c.folder;
        if (c.read) {
            EXPECT_EQ(name, c.name) << c.folder;
            EXPECT_EQ(id, c.id) << c.folder;
        }
    }
}

// The same program with other comments, blanks, case and label names is a copy; so is another
// program that loads the same image; a different program is not.
TEST(GraderTest, CopiesAreGrouped) {
    const Suite suite = SuiteOf("[[test]]\nname = \"t\"\ninput = \"ab\"\noutput = \"ab\"\n");
    std::filesystem::remove_all(TestDir() / "c");
    // Differs from kEchoSumSource only in comments, blanks, letter case, label names and an empty
    // line.
    const std::string renamed =
        "; la mia soluzione\nGIRO: inb r4 ; leggo\n  TSTI\nBNZ fine\nOUTB R4\nBR GIRO\n\n"
        "fine:\tMOV R1, R3\nADD R2,R3\nSTB R3, 2100\nHALT\n";
    const std::vector<std::string> arguments = {
        TestFile("c/uno.axx", kEchoSumSource), TestFile("c/altro.axx", "LDI 1, R3\nHALT\n"),
        TestFile("c/due.axx", renamed),        TestFile("c/vuoto.axx", ""),
        TestFile("c/niente.axx", ""),
    };
    const std::vector<SubmissionResult> results = GradeClass(suite, arguments, {});
    // The two empty sources are equal but form no group; only uno and due, at indexes 0 and 2, are
    // grouped.
    EXPECT_EQ(CopyGroups(results), (std::vector<std::vector<std::size_t>>{{0, 2}}));
    // The summary names the members of a group by their submission names.
    EXPECT_NE(SummaryTable(suite, results).find("consegne uguali: uno, due\n"), std::string::npos);
}

// A class with one of each kind of hostile submission beside good ones.
class ClassTest : public testing::Test {
protected:
    // Writes the class afresh for each test. It holds a folder with one source, a folder with two,
    // a folder with no program, a folder with a source beside an image file, a one-megabyte
    // source, a megabyte of non-text bytes, an endless loop, an endless writer and a path never
    // created.
    void SetUp() override {
        std::filesystem::remove_all(TestDir() / "class");
        std::string padding;
        // Comment lines are repeated until the text passes a million bytes, with the real program
        // after them, so the big source still passes.
        while (padding.size() < 1'000'000) {
            padding += "; una riga di commento lunga per fare un sorgente di un megabyte......\n";
        }
        std::string garbage;
        // A megabyte of bytes computed from their index.
        for (std::size_t i = 0; garbage.size() < 1'000'000; ++i) {
            garbage.push_back(static_cast<char>(i * 7919 % 251));
        }
        Add("class/rossi/esercizio.axx", kEchoSumSource);
        Add("class/due/a.axx", kEchoSumSource);
        Add("class/due/b.axx", kEchoSumSource);
        Add("class/vuota/leggimi.txt", "niente");
        Add("class/vecchio/esercizio.axx", kEchoSumSource);
        Add("class/vecchio/esercizio.exx", "non un'immagine");
        Add("class/grande.axx", padding + kEchoSumSource);
        Add("class/rumore.axx", garbage);
        Add("class/ciclo.axx", "L: BR L\n");
        Add("class/fiume.axx", kFlood);
        // Never created, so the submission is reported as missing.
        s_arguments.push_back((TestDir() / "class" / "manca").string());
    }

    // A name with two slashes lies in a student's folder, so the folder becomes the argument; a
    // name with one slash is a file directly under class/ and is given itself. Each argument is
    // added once, so due/ and vecchio/ become one folder argument each, in order of first
    // appearance.
    void Add(const std::string& name, const std::string& content) {
        const std::string path = TestFile(name, content);
        const std::string folder = std::filesystem::path(path).parent_path().string();
        const bool inFolder = name.find('/') != name.rfind('/');
        const std::string argument = inFolder ? folder : path;
        if (std::find(s_arguments.begin(), s_arguments.end(), argument) == s_arguments.end()) {
            s_arguments.push_back(argument);
        }
    }

    // Two tests worth 1 and 2 points, a full score of 3. The suite-wide limits are low enough that
    // ciclo and fiume stop quickly.
    static Suite ClassSuite() {
        return SuiteOf(
            "max_steps = 100000\nmax_output = 1000\n"
            "[[test]]\nname = \"eco\"\ninput = \"abc\"\noutput = \"abc\"\n"
            "[[test]]\nname = \"somma\"\nregisters = { R1 = 5, R2 = 7 }\n"
            "expect_registers = { R3 = 12 }\npoints = 2\n");
    }

    // Filled by SetUp in the order the results are expected, with one entry per submission.
    std::vector<std::string> s_arguments;
};

// A folder's program is named from the folder as typed, joined with "/", so that the reports
// name it alike on every system; the folder's own name is the submission's.
TEST(SubmissionTest, AFolderNamesItsProgramAsTyped) {
    const std::string folder =
        std::filesystem::path(TestFile("Nicolò De Luca/es 1.axx", kEchoSumSource))
            .parent_path()
            .string();
    // The same program name comes out with or without a trailing separator, with no doubled "/".
    for (const std::string& typed : {folder, folder + "/"}) {
        const SubmissionSource found = FindSubmission(typed);
        EXPECT_EQ(found.name, "Nicolò De Luca") << typed;
        EXPECT_EQ(found.program, folder + "/es 1.axx") << typed;
        EXPECT_EQ(found.problem, "") << typed;
    }
}

// Every submission ends in a result with two test results, whether it ran or failed before
// running. Those that could not be graded carry a problem and NotAssembled, while the loop and the
// flood run and fail by limit with no problem.
TEST_F(ClassTest, HostileSubmissionsAreReportedNotFatal) {
    const std::vector<SubmissionResult> results = GradeClass(ClassSuite(), s_arguments, {});
    struct Expected {
        const char* name;
        std::int64_t points;
        bool problem;
        TestOutcome first;
    };
    const Expected expected[] = {
        {"rossi", 3, false, TestOutcome::Passed},
        {"due", 0, true, TestOutcome::NotAssembled},
        {"vuota", 0, true, TestOutcome::NotAssembled},
        {"vecchio", 3, false, TestOutcome::Passed},  // the source, not the stale image
        {"grande", 3, false, TestOutcome::Passed},
        {"rumore", 0, true, TestOutcome::NotAssembled},
        {"ciclo", 0, false, TestOutcome::StepLimit},
        {"fiume", 0, false, TestOutcome::OutputLimit},
        {"manca", 0, true, TestOutcome::NotAssembled},
    };
    ASSERT_EQ(results.size(), std::size(expected));
    for (std::size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(results[i].name, expected[i].name);
        EXPECT_EQ(results[i].points, expected[i].points) << expected[i].name;
        EXPECT_EQ(!results[i].problem.empty(), expected[i].problem) << results[i].problem;
        ASSERT_EQ(results[i].tests.size(), 2u);
        EXPECT_EQ(results[i].tests[0].outcome, expected[i].first) << expected[i].name;
    }
    // The problem names both sources of due, sorted.
    EXPECT_NE(results[1].problem.find("a.axx, b.axx"), std::string::npos) << results[1].problem;
}

// The one-thread run must call progress once per test run, with done counting up from 1 and total
// equal to submissions times tests: 9 × 2 = 18 here. All four reports must then be byte-for-byte
// equal between one thread and five.
TEST_F(ClassTest, ReportsDoNotDependOnThreads) {
    const Suite suite = ClassSuite();
    std::size_t calls = 0;
    std::size_t last = 0;
    GradeOptions serial;
    serial.threads = 1;
    serial.progress = [&](std::size_t done, std::size_t total) {
        ++calls;
        EXPECT_EQ(done, last + 1);
        last = done;
        EXPECT_EQ(total, s_arguments.size() * 2);
    };
    GradeOptions parallel;
    parallel.threads = 5;
    const std::vector<SubmissionResult> one = GradeClass(suite, s_arguments, serial);
    const std::vector<SubmissionResult> many = GradeClass(suite, s_arguments, parallel);
    EXPECT_EQ(calls, s_arguments.size() * 2);
    EXPECT_EQ(CsvReport(suite, one), CsvReport(suite, many));
    EXPECT_EQ(JsonReport(suite, one), JsonReport(suite, many));
    EXPECT_EQ(JUnitReport(suite, one), JUnitReport(suite, many));
    EXPECT_EQ(HtmlReport(suite, one), HtmlReport(suite, many));
}

}  // namespace
}  // namespace tarvix
