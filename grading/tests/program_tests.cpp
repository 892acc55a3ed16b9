#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "cli/command_line.h"
#include "grading/arguments.h"
#include "grading/tests/grade_test_support.h"
#include "testing/run_command.h"

namespace tarvix {
namespace {

using Outcome = CommandOutcome;

// The program as a teacher runs it, from the example's folder; standard error kept apart.
Outcome RunGrade(const std::string& arguments) {
    const std::string errors = (test::TestDir() / "stderr.txt").string();
    const std::string command = "cd \"" TARVIX_GRADING_EXAMPLE "\" && \"" TARVIX_GRADE_PATH "\" " +
                                arguments + " 2>\"" + errors + "\"";
    return RunCommand(command);
}

std::string ReportFolder() {
    return (test::TestDir() / "example-report").string();
}

TEST(ProgramTest, GradesTheExampleClass) {
    std::filesystem::remove_all(ReportFolder());
    const Outcome outcome = RunGrade(
        "esercitazione.toml consegne/rossi consegne/bianchi "
        "consegne/verdi -j 2 -o \"" +
        ReportFolder() + "\"");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out,
              "consegna  punti  massimo\n"
              "rossi         8        8\n"
              "bianchi       6        8\n"
              "verdi         0        8\n");
    for (const char* report : {"report.csv", "report.json", "report.xml", "report.html"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(ReportFolder() + "/" + report)) << report;
    }
}

TEST(ProgramTest, ExitStatuses) {
    struct Case {
        std::string arguments;
        int status;
    };
    const Case cases[] = {
        {"--help", 0},
        {"--version", 0},
        {"", 1},
        {"esercitazione.toml", 1},
        {"esercitazione.toml consegne/rossi -x", 1},
        {"esercitazione.toml consegne/rossi -j 0", 1},
        {"esercitazione.toml consegne/rossi -o", 1},
        {"nessuna.toml consegne/rossi", 2},
        {"consegne/rossi/esercizio3.axx consegne/rossi", 2},
        // A report folder under a file cannot be made.
        // (stderr.txt is written by the runs before this one)
        {"esercitazione.toml consegne/rossi -o \"" +
             (test::TestDir() / "stderr.txt" / "report").string() + "\"",
         3},
    };
    for (const Case& c : cases) {
        // The folder first, so that a run that grades by mistake writes nothing in the sources.
        EXPECT_EQ(RunGrade("-o \"" + ReportFolder() + "\" " + c.arguments).status, c.status)
            << c.arguments;
    }
}

// The command line as users of command-line tools write it; the last -o or -j counts.
TEST(GradeArgumentsTest, Table) {
    struct Case {
        std::vector<std::string> args;
        CommandLineEnd end;
        std::string folderOrError;
        unsigned threads;
        std::vector<std::string> submissions;
    };
    constexpr CommandLineEnd kRead = CommandLineEnd::Read;
    constexpr CommandLineEnd kWrong = CommandLineEnd::Wrong;
    const std::string threads = "numero di prove insieme non valido: ";
    const Case cases[] = {
        {{"s.toml", "a", "b"}, kRead, "tarvix-report", 0, {"a", "b"}},
        {{"-j2", "s.toml", "a"}, kRead, "tarvix-report", 2, {"a"}},
        {{"--jobs=2", "--output=R", "s.toml", "a"}, kRead, "R", 2, {"a"}},
        {{"s.toml", "a", "-j", "3", "-o", "R"}, kRead, "R", 3, {"a"}},
        {{"-oR", "-o", "S", "-j1", "-j4", "s.toml", "a"}, kRead, "S", 4, {"a"}},
        {{"s.toml", "--", "-a", "--help"}, kRead, "tarvix-report", 0, {"-a", "--help"}},
        {{"s.toml", "-"}, kRead, "tarvix-report", 0, {"-"}},
        {{"s.toml", "a", "--help"}, CommandLineEnd::Help, "", 0, {}},
        {{"--bogus", "-h"}, CommandLineEnd::Help, "", 0, {}},
        {{"--version", "s.toml"}, CommandLineEnd::Version, "", 0, {}},
        {{}, kWrong, "mancano la suite e le consegne", 0, {}},
        {{"s.toml"}, kWrong, "manca almeno una consegna", 0, {}},
        {{"-x", "s.toml", "a"}, kWrong, "opzione sconosciuta -x", 0, {}},
        {{"s.toml", "a", "-o"}, kWrong, "l'opzione -o richiede un valore", 0, {}},
        {{"s.toml", "a", "--jobs"}, kWrong, "l'opzione --jobs richiede un valore", 0, {}},
        {{"-j0", "s.toml", "a"}, kWrong, threads + "'0' (da 1 a 1024)", 0, {}},
        {{"--jobs=1025", "s.toml", "a"}, kWrong, threads + "'1025' (da 1 a 1024)", 0, {}},
        {{"-j", "-1", "s.toml", "a"}, kWrong, threads + "'-1' (da 1 a 1024)", 0, {}},
    };
    for (const Case& c : cases) {
        std::string error;
        CommandLineEnd end{};
        const std::optional<GradeArguments> parsed = ParseGradeArguments(c.args, error, end);
        const std::string line = c.args.empty() ? "" : c.args.front();
        EXPECT_EQ(end, c.end) << line;
        EXPECT_EQ(parsed.has_value(), c.end == kRead) << line;
        if (parsed) {
            EXPECT_EQ(parsed->suitePath, "s.toml");
            EXPECT_EQ(parsed->reportFolder, c.folderOrError) << line;
            EXPECT_EQ(parsed->threads, c.threads) << line;
            EXPECT_EQ(parsed->submissions, c.submissions) << line;
        } else if (c.end == kWrong) {
            EXPECT_EQ(error, c.folderOrError) << line;
        }
    }
}

}  // namespace
}  // namespace tarvix
