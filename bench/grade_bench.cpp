// A class of 1000 submissions graded on a suite of 10 tests, as tarvix-grade does it: every
// source assembled once, 10000 runs, the four reports and the 2000 feedback files written. The
// class is left in TARVIX_GRADE_BENCH_DIR (default: a folder under the system's temporary folder)
// so that the program itself can be timed on the same files.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "grading/grader.h"
#include "grading/report.h"
#include "suite/suite.h"

namespace {

using namespace tarvix;
namespace fs = std::filesystem;

constexpr int kSubmissions = 1000;

// The example exercise: echo up to the first full stop, then R3 := R1 + R2 + [2000], its low byte
// at 2100.
constexpr char kRight[] =
    "CICLO:  INB R4\nTSTI\nBNZ SOMMA\nOUTB R4\nLDIB '.', R5\nSUB R4, R5\nBNZ CICLO\n"
    "SOMMA:  MOV R1, R3\nADD R2, R3\nLDB 2000, R6\nADD R6, R3\nSTB R3, 2100\nHALT\n";
// Echoes past the full stop and forgets the byte in memory.
constexpr char kPartly[] =
    "CICLO:  INB R4\nTSTI\nBNZ SOMMA\nOUTB R4\nBR CICLO\n"
    "SOMMA:  MOV R1, R3\nADD R2, R3\nSTB R3, 2100\nHALT\n";
// Waits for a full stop that the sum tests never give: runs to the step limit there.
constexpr char kEndless[] = "CICLO:  INB R4\nLDIB '.', R5\nSUB R4, R5\nBNZ CICLO\nHALT\n";
constexpr char kBroken[] = "CICLO:  INB R4\nMOVE R4, R5\nHALT\n";

std::string SuiteText() {
    std::string text = "title = \"Banco di prova\"\n";
    const std::string line = "La volpe veloce salta sopra il cane pigro, riga ";
    for (int t = 0; t < 6; ++t) {
        std::string input;
        for (int i = 0; i < 4 * (t + 1); ++i) {
            input += line + std::to_string(i) + "\\n";
        }
        text += "[[test]]\nname = \"eco " + std::to_string(t) + "\"\ninput = \"" + input +
                ".resto\"\noutput = \"" + input + ".\"\n";
    }
    for (int t = 0; t < 4; ++t) {
        text += "[[test]]\nname = \"somma " + std::to_string(t) +
                "\"\nregisters = { R1 = " + std::to_string(100 * t) +
                ", R2 = 7 }\nmemory = { \"2000\" = [" + std::to_string(t) +
                "] }\nexpect_registers = { R3 = " + std::to_string(100 * t + 7 + t) + " }\n";
    }
    return text;
}

fs::path ClassFolder() {
    const char* own = std::getenv("TARVIX_GRADE_BENCH_DIR");
    return own ? fs::path(own) : fs::temp_directory_path() / "tarvix-grade-bench";
}

// 85% right, 5% each of the other three, one folder a student.
std::vector<std::string> WriteClass(const fs::path& folder) {
    fs::remove_all(folder);
    fs::create_directories(folder / "consegne");
    std::ofstream(folder / "suite.toml", std::ios::binary) << SuiteText();
    std::vector<std::string> submissions;
    for (int i = 0; i < kSubmissions; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "s%04d", i);
        const fs::path student = folder / "consegne" / name;
        fs::create_directories(student);
        const int kind = i % 20;
        const char* source = kind == 1   ? kPartly
                             : kind == 2 ? kEndless
                             : kind == 3 ? kBroken
                                         : kRight;
        std::ofstream(student / "esercizio.axx", std::ios::binary) << source;
        submissions.push_back(student.string());
    }
    return submissions;
}

void BM_GradeClass(benchmark::State& bench) {
    const fs::path folder = ClassFolder();
    const std::vector<std::string> submissions = WriteClass(folder);
    std::string error;
    const std::optional<Suite> suite = ReadSuite(folder / "suite.toml", error);
    if (!suite) {
        bench.SkipWithError(error.c_str());
        return;
    }
    GradeOptions options;
    options.threads = static_cast<unsigned>(bench.range(0));
    std::uint64_t steps = 0;
    for (auto _ : bench) {
        const std::vector<SubmissionResult> results = GradeClass(*suite, submissions, options);
        if (!WriteReports(folder / "report", *suite, results, {}, error)) {
            bench.SkipWithError(error.c_str());
            return;
        }
        for (const SubmissionResult& result : results) {
            for (const TestResult& test : result.tests) {
                steps += test.steps;
            }
        }
    }
    bench.counters["tests"] = static_cast<double>(kSubmissions * suite->tests.size());
    bench.counters["sim_instr"] =
        benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_GradeClass)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
