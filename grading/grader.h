#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/machine_state.h"
#include "grading/output_compare.h"
#include "grading/suite.h"

namespace tarvix {

class HeadlessMachine;

enum class TestOutcome {
    Passed,
    WrongOutput,
    WrongRegisters,
    WrongFlags,
    WrongMemory,
    StepLimit,
    OutputLimit,
    NotAssembled,
};

// The fixed keyword the machine-read reports use: "passed", "wrong output", ...
const char* OutcomeKeyword(TestOutcome outcome);
// The result's short name for people, in the HTML and the feedback: "superata", "uscita diversa"...
const char* OutcomeName(TestOutcome outcome);

// A register (its index, as RegisterValue), a flag (0-3: Z, N, C, V) or a memory byte (its
// address) that did not hold the value the test expects.
struct ValueDifference {
    std::uint32_t at = 0;
    std::uint32_t expected = 0;
    std::uint32_t actual = 0;
};

struct TestResult {
    TestOutcome outcome = TestOutcome::NotAssembled;
    std::int64_t points = 0;
    std::uint64_t steps = 0;
    std::string output;      // 8-bit, at most the test's max_output characters
    bool outputCut = false;  // the program wrote more than that
    // Filled in for a program that halted within its limits.
    std::optional<LineDifference> outputDifference;
    std::vector<ValueDifference> registerDifferences;
    std::vector<ValueDifference> flagDifferences;
    std::vector<ValueDifference> memoryDifferences;
};

const char* FlagName(std::uint32_t index);  // "Z", "N", "C", "V"

struct SubmissionResult {
    std::string name;               // as the reports show it, told apart from every other one
    std::string program;            // the file graded; empty when there was none
    std::string problem;            // why no test ran: no program, or it does not assemble or load
    std::vector<TestResult> tests;  // in the suite's order
    std::int64_t points = 0;
    std::string id;  // the course platform's number for the student, when its folder gave one
    // Equal for two programs that are the same but for comments, blanks and label names, or that
    // load the same image; 0 when there is nothing to compare.
    std::uint64_t sourceFingerprint = 0;
    std::uint64_t imageFingerprint = 0;
};

// One test on a machine started from loaded, as tarvix-run starts one, given the test's input,
// registers and memory. The run stops within a slice of instructions once the output passes the
// test's limit, so a flood costs neither memory nor time.
TestResult RunTest(const MachineState& loaded, const SuiteTest& test);
// The same on a machine that is reused, test after test.
TestResult RunTest(HeadlessMachine& machine, const MachineState& loaded, const SuiteTest& test);

struct GradeOptions {
    unsigned threads = 0;  // 0: as many as the machine has cores
    // Called after each test, from whichever thread ran it, never two calls at once.
    std::function<void(std::size_t done, std::size_t total)> progress;
    // For each argument, the path its name comes from when not its own (an archive's unpacked
    // copy); empty: every argument's own.
    std::vector<std::string> shownAs;
};

// Every test of suite on every submission (arguments as FindSubmission takes them). Arguments
// with the same platform number are one submission, in the place of the first. Each program
// is loaded once; tests run on the threads as they come, and the results are in the order of the
// arguments and of the suite, whatever the number of threads. Two submissions of the same name
// are named by as much of their paths as tells them apart ("a/esercizio4", "b/esercizio4").
std::vector<SubmissionResult> GradeClass(const Suite& suite,
                                         const std::vector<std::string>& submissions,
                                         const GradeOptions& options);

// Groups of two or more submissions, by index, that look like copies of each other (same source
// fingerprint or same image), each group in argument order and the groups by their first member.
std::vector<std::vector<std::size_t>> CopyGroups(const std::vector<SubmissionResult>& results);

}  // namespace tarvix
