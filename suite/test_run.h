#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/machine_state.h"
#include "suite/output_compare.h"
#include "suite/suite.h"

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

// One test on a machine started from loaded, as tarvix-run starts one, given the test's input,
// registers and memory. The run stops within a slice of instructions once the output passes the
// test's limit, so a flood costs neither memory nor time.
TestResult RunTest(const MachineState& loaded, const SuiteTest& test);
// The same on a machine that is reused, test after test. A stop flag, looked at between slices of
// instructions, ends the run early: what it returns then means nothing and is dropped.
TestResult RunTest(HeadlessMachine& machine, const MachineState& loaded, const SuiteTest& test,
                   const std::atomic<bool>* stop = nullptr);

}  // namespace tarvix
