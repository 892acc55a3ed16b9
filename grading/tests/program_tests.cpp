#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "testing/run_command.h"
#include "grading/tests/grade_test_support.h"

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

}  // namespace
}  // namespace tarvix
