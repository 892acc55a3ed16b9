#include "grading/grader.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "grading/submission.h"
#include "runner/runner.h"

namespace tarvix {

namespace {

// The output is looked at between runs of at least this many instructions: few calls, and a
// flood goes at most two characters an instruction past the output limit before it is seen.
constexpr std::uint64_t kMinSlice = 1 << 18;

// A MachineState or a const one: the registers a test names, to set or to check.
template <typename State>
auto& Register(State& state, int index) {
    if (index == kRegisterPC) {
        return state.PC;
    }
    if (index == kRegisterSP) {
        return state.SP;
    }
    return state.R[static_cast<std::size_t>(index)];
}

void CompareFinalState(const MachineState& state, const SuiteTest& test, TestResult& result) {
    for (const RegisterValue& expected : test.expectRegisters) {
        const std::uint16_t actual = Register(state, expected.index);
        if (actual != expected.value) {
            result.registerDifferences.push_back(
                {static_cast<std::uint32_t>(expected.index), expected.value, actual});
        }
    }
    for (const MemoryBlock& block : test.expectMemory) {
        for (std::size_t i = 0; i < block.bytes.size(); ++i) {
            const std::size_t address = block.address + i;
            if (state.Memory[address] != block.bytes[i]) {
                result.memoryDifferences.push_back(
                    {static_cast<std::uint32_t>(address), block.bytes[i], state.Memory[address]});
            }
        }
    }
}

// The program's file found and loaded once, for all of its tests; null when there is none.
std::unique_ptr<const MachineState> LoadOnce(SubmissionResult& result) {
    if (result.program.empty()) {
        return nullptr;
    }
    auto machine = std::make_unique<HeadlessMachine>(std::string());
    if (!LoadProgram(result.program, *machine, result.problem)) {
        return nullptr;
    }
    return std::make_unique<const MachineState>(machine->State());
}

}  // namespace

const char* OutcomeKeyword(TestOutcome outcome) {
    switch (outcome) {
        case TestOutcome::Passed:
            return "passed";
        case TestOutcome::WrongOutput:
            return "wrong output";
        case TestOutcome::WrongRegisters:
            return "wrong registers";
        case TestOutcome::WrongMemory:
            return "wrong memory";
        case TestOutcome::StepLimit:
            return "step limit";
        case TestOutcome::OutputLimit:
            return "output limit";
        case TestOutcome::NotAssembled:
            return "not assembled";
    }
    return "";
}

TestResult RunTest(const MachineState& loaded, const SuiteTest& test) {
    auto machine = std::make_unique<HeadlessMachine>(std::string());
    return RunTest(*machine, loaded, test);
}

TestResult RunTest(HeadlessMachine& machine, const MachineState& loaded, const SuiteTest& test) {
    machine.Restart(loaded, test.input);
    MachineState& state = machine.State();
    for (const RegisterValue& value : test.registers) {
        Register(state, value.index) = value.value;
    }
    for (const MemoryBlock& block : test.memory) {
        std::copy(block.bytes.begin(), block.bytes.end(), state.Memory.begin() + block.address);
    }

    const SessionBuffers& buffers = machine.Buffers();
    while (buffers.Output().size() <= test.maxOutput && !machine.Halted() &&
           machine.Steps() < test.maxSteps) {
        const std::uint64_t slice =
            std::max((test.maxOutput - buffers.Output().size()) / 2 + 1, kMinSlice);
        machine.Run(machine.Steps() + std::min(slice, test.maxSteps - machine.Steps()));
    }

    // The output as the run left it: a view of the buffer, which nothing changes any more.
    const std::string_view output = buffers.Output();
    TestResult result;
    result.steps = machine.Steps();
    result.outputCut = output.size() > test.maxOutput;
    result.output = output.substr(0, test.maxOutput);
    if (result.outputCut) {
        result.outcome = TestOutcome::OutputLimit;
        return result;
    }
    if (!machine.Halted()) {
        result.outcome = TestOutcome::StepLimit;
        return result;
    }
    if (test.output) {
        result.outputDifference = FindOutputDifference(*test.output, output, test.compare);
    }
    CompareFinalState(state, test, result);
    if (result.outputDifference) {
        result.outcome = TestOutcome::WrongOutput;
    } else if (!result.registerDifferences.empty()) {
        result.outcome = TestOutcome::WrongRegisters;
    } else if (!result.memoryDifferences.empty()) {
        result.outcome = TestOutcome::WrongMemory;
    } else {
        result.outcome = TestOutcome::Passed;
        result.points = test.points;
    }
    return result;
}

std::vector<SubmissionResult> GradeClass(const Suite& suite,
                                         const std::vector<std::string>& submissions,
                                         const GradeOptions& options) {
    const std::size_t testCount = suite.tests.size();
    const std::size_t total = submissions.size() * testCount;
    std::vector<SubmissionResult> results(submissions.size());
    for (std::size_t s = 0; s < submissions.size(); ++s) {
        const SubmissionSource source = FindSubmission(submissions[s]);
        results[s] = {source.name, source.program, source.problem,
                      std::vector<TestResult>(testCount), 0};
    }

    // The loaded program of each submission, dropped after its last test: a class is never held
    // in memory all at once.
    struct Slot {
        std::once_flag loaded;
        std::unique_ptr<const MachineState> state;
        std::atomic<std::size_t> testsLeft{0};
    };
    const auto slots = std::make_unique<Slot[]>(submissions.size());
    for (std::size_t s = 0; s < submissions.size(); ++s) {
        slots[s].testsLeft = testCount;
    }

    std::atomic<std::size_t> next{0};
    std::mutex progressMutex;
    std::size_t done = 0;
    const auto work = [&] {
        // One machine a worker, started again for each test.
        const auto machine = std::make_unique<HeadlessMachine>(std::string());
        for (std::size_t item = next++; item < total; item = next++) {
            const std::size_t s = item / testCount;
            Slot& slot = slots[s];
            std::call_once(slot.loaded, [&] { slot.state = LoadOnce(results[s]); });
            if (slot.state) {
                results[s].tests[item % testCount] =
                    RunTest(*machine, *slot.state, suite.tests[item % testCount]);
            }
            if (--slot.testsLeft == 0) {
                slot.state.reset();
            }
            if (options.progress) {
                const std::lock_guard lock(progressMutex);
                options.progress(++done, total);
            }
        }
    };
    unsigned threads = options.threads ? options.threads : std::thread::hardware_concurrency();
    threads =
        static_cast<unsigned>(std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(total, 1)));
    {
        std::vector<std::jthread> helpers;
        for (unsigned i = 1; i < threads; ++i) {
            helpers.emplace_back(work);
        }
        work();
    }

    for (SubmissionResult& result : results) {
        for (const TestResult& test : result.tests) {
            result.points += test.points;
        }
    }
    return results;
}

}  // namespace tarvix
