/*
 * Runs one suite test on a headless machine and classifies how it ended. StartTest restarts the
 * machine from the loaded state with the test's input, then lays the test's registers and memory
 * over it. RunTest runs in long slices, checking the output size, the step limit and the stop flag
 * between slices. If the output passed its limit, the run is replayed to the start of the last
 * slice and then continued by RunCarefully, so it ends on the instruction that passed the limit.
 * The outcome is then chosen: output limit first, then step limit, then output, register, flag and
 * memory differences.
 */
#include "suite/test_run.h"

#include <algorithm>
#include <functional>
#include <memory>

#include "session/headless_machine.h"

namespace tarvix {

namespace {

// The output is looked at between runs of at least this many instructions, so that a program
// that writes little costs few calls. An instruction writes at most two characters.
constexpr std::uint64_t kMinSlice = 1 << 18;

// A MachineState or a const one: the registers a test names, to set or to check.
template <typename State>
auto& Register(State& state, int index) {
    // The index is expected to be in 0-17, as RegisterName numbers registers; 16 and 17 go to PC
    // and SP, and the rest index R.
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
    // Index i here is the flag's index in ValueDifference and FlagName: 0 Z, 1 N, 2 C, 3 V.
    const std::optional<bool> flags[] = {test.expectFlags.Z, test.expectFlags.N, test.expectFlags.C,
                                         test.expectFlags.V};
    const bool actualFlags[] = {state.Z, state.N, state.C, state.V};
    for (std::uint32_t i = 0; i < 4; ++i) {
        // A flag the test leaves unset is never reported, whatever the machine holds.
        if (flags[i] && *flags[i] != actualFlags[i]) {
            result.flagDifferences.push_back({i, *flags[i], actualFlags[i]});
        }
    }
    // Every differing byte is its own entry, in block order, so a block of n wrong bytes yields n
    // differences.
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

void StartTest(HeadlessMachine& machine, const MachineState& loaded, const SuiteTest& test) {
    machine.Restart(loaded, test.input);
    MachineState& state = machine.State();
    // The test's values go in after Restart, so they override whatever the loaded state held
    // there.
    for (const RegisterValue& value : test.registers) {
        Register(state, value.index) = value.value;
    }
    for (const MemoryBlock& block : test.memory) {
        std::copy(block.bytes.begin(), block.bytes.end(), state.Memory.begin() + block.address);
    }
}

// Runs in slices of at most (room left) / 2 + 1 instructions: two characters an instruction, so
// only a slice's last instruction can pass the limit, and the run stops right after it.
void RunCarefully(HeadlessMachine& machine, const SuiteTest& test,
                  const std::function<bool()>& stopped) {
    const SessionBuffers& buffers = machine.Buffers();
    while (buffers.Output().size() <= test.maxOutput && !machine.Halted() &&
           machine.Steps() < test.maxSteps && !stopped()) {
        // The loop condition keeps the output within maxOutput, so this cannot underflow. For
        // example, with maxOutput 100 and 90 written, room 10 gives slice 6: the first 5
        // instructions write at most 10 characters, so only the sixth can pass 100.
        const std::uint64_t slice = (test.maxOutput - buffers.Output().size()) / 2 + 1;
        // The target is the current step count plus the slice, capped so the run never goes past
        // maxSteps.
        machine.Run(machine.Steps() + std::min(slice, test.maxSteps - machine.Steps()));
    }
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
        case TestOutcome::WrongFlags:
            return "wrong flags";
        case TestOutcome::WrongMemory:
            return "wrong memory";
        case TestOutcome::StepLimit:
            return "step limit";
        case TestOutcome::OutputLimit:
            return "output limit";
        case TestOutcome::NotAssembled:
            return "not assembled";
    }
    // Reached only for a value outside the enum.
    return "";
}

const char* OutcomeName(TestOutcome outcome) {
    switch (outcome) {
        case TestOutcome::Passed:
            return "superata";
        case TestOutcome::WrongOutput:
            return "uscita diversa";
        case TestOutcome::WrongRegisters:
            return "registri diversi";
        case TestOutcome::WrongFlags:
            return "flag diversi";
        case TestOutcome::WrongMemory:
            return "memoria diversa";
        case TestOutcome::StepLimit:
            return "limite di passi";
        case TestOutcome::OutputLimit:
            return "limite di uscita";
        case TestOutcome::NotAssembled:
            return "non assemblato";
    }
    return "";
}

const char* FlagName(std::uint32_t index) {
    constexpr const char* kNames[] = {"Z", "N", "C", "V"};
    // Any index from 4 up gives an empty name.
    return index < 4 ? kNames[index] : "";
}

TestResult RunTest(const MachineState& loaded, const SuiteTest& test) {
    // A fresh machine for each call, with no stop flag.
    auto machine = std::make_unique<HeadlessMachine>(std::string());
    return RunTest(*machine, loaded, test);
}

TestResult RunTest(HeadlessMachine& machine, const MachineState& loaded, const SuiteTest& test,
                   const std::atomic<bool>* stop) {
    const std::function<bool()> stopped = [stop] {
        // A null pointer means the run is never stopped; a relaxed load is enough for a flag read
        // between slices.
        return stop != nullptr && stop->load(std::memory_order_relaxed);
    };
    StartTest(machine, loaded, test);
    MachineState& state = machine.State();
    const SessionBuffers& buffers = machine.Buffers();
    // Where the last slice began; while the output stayed within the limit up to here, the replay
    // can run to this point without checking it.
    std::uint64_t sliceStart = 0;
    while (buffers.Output().size() <= test.maxOutput && !machine.Halted() &&
           machine.Steps() < test.maxSteps && !stopped()) {
        sliceStart = machine.Steps();
        // With much room, room/2+1 is used; otherwise kMinSlice is. With maxOutput 65536 and no
        // output yet, 32769 is raised to 262144, so a slice may overshoot the limit.
        const std::uint64_t slice =
            std::max((test.maxOutput - buffers.Output().size()) / 2 + 1, kMinSlice);
        machine.Run(machine.Steps() + std::min(slice, test.maxSteps - machine.Steps()));
    }
    // A long slice may have run past the limit: the run again, as far as that slice's start at
    // once, then in slices short enough to stop on the very instruction that passed it.
    if (buffers.Output().size() > test.maxOutput && !stopped()) {
        // The replay relies on a restart with the same input reaching the same state at
        // sliceStart.
        StartTest(machine, loaded, test);
        while (machine.Steps() < sliceStart && !machine.Halted() && !stopped()) {
            // Runs in kMinSlice chunks so the stop flag and a halt are still noticed during the
            // replay.
            machine.Run(std::min(machine.Steps() + kMinSlice, sliceStart));
        }
        RunCarefully(machine, test, stopped);
    }

    // The output as the run left it: a view of the buffer, which nothing changes any more.
    const std::string_view output = buffers.Output();
    TestResult result;
    result.steps = machine.Steps();
    // Output beyond maxOutput is dropped from the result; outputCut alone records that there was
    // more.
    result.outputCut = output.size() > test.maxOutput;
    result.output = output.substr(0, test.maxOutput);
    if (result.outputCut) {
        result.outcome = TestOutcome::OutputLimit;
        return result;
    }
    // Not halted and within the output limit: the steps ran out, or a stop ended the run and the
    // result is dropped.
    if (!machine.Halted()) {
        result.outcome = TestOutcome::StepLimit;
        return result;
    }
    // Without an expected output, any output passes.
    if (test.output) {
        result.outputDifference = FindOutputDifference(*test.output, output, test.compare);
    }
    // Runs even when the output differs, so every list of differences is filled for the report.
    CompareFinalState(state, test, result);
    // The first failing check, in this order, names the outcome; the other differences stay in the
    // result.
    if (result.outputDifference) {
        result.outcome = TestOutcome::WrongOutput;
    } else if (!result.registerDifferences.empty()) {
        result.outcome = TestOutcome::WrongRegisters;
    } else if (!result.flagDifferences.empty()) {
        result.outcome = TestOutcome::WrongFlags;
    } else if (!result.memoryDifferences.empty()) {
        result.outcome = TestOutcome::WrongMemory;
    } else {
        result.outcome = TestOutcome::Passed;
        // Points are given only on a pass; every other outcome keeps 0.
        result.points = test.points;
    }
    return result;
}

}  // namespace tarvix
