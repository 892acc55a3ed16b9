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
    WrongMemory,
    StepLimit,
    OutputLimit,
    NotAssembled,
};

// The fixed keyword the reports use: "passed", "wrong output", ...
const char* OutcomeKeyword(TestOutcome outcome);

// A register (its index, as RegisterValue) or a memory byte (its address) that did not hold the
// value the test expects.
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
    std::vector<ValueDifference> memoryDifferences;
};

struct SubmissionResult {
    std::string name;
    std::string program;            // the file graded; empty when there was none
    std::string problem;            // why no test ran: no program, or it does not assemble or load
    std::vector<TestResult> tests;  // in the suite's order
    std::int64_t points = 0;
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
};

// Every test of suite on every submission (arguments as FindSubmission takes them). Each program
// is loaded once; tests run on the threads as they come, and the results are in the order of the
// arguments and of the suite, whatever the number of threads.
std::vector<SubmissionResult> GradeClass(const Suite& suite,
                                         const std::vector<std::string>& submissions,
                                         const GradeOptions& options);

}  // namespace tarvix
