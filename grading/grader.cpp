#include "grading/grader.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include <map>

#include "assembler/driver.h"
#include "core/text.h"
#include "grading/fingerprint.h"
#include "grading/submission.h"
#include "image/image_loader.h"
#include "runner/runner.h"

namespace tarvix {

namespace {

// The output is looked at between runs of at least this many instructions, so that a program
// that writes little costs few calls. An instruction writes at most two characters.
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
    const std::optional<bool> flags[] = {test.expectFlags.Z, test.expectFlags.N, test.expectFlags.C,
                                         test.expectFlags.V};
    const bool actualFlags[] = {state.Z, state.N, state.C, state.V};
    for (std::uint32_t i = 0; i < 4; ++i) {
        if (flags[i] && *flags[i] != actualFlags[i]) {
            result.flagDifferences.push_back({i, *flags[i], actualFlags[i]});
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
    if (HasSourceExtension(result.program)) {
        std::string source;
        if (ReadFileBytes(PathFromUtf8(result.program), source)) {
            result.sourceFingerprint = SourceFingerprint(source);
            // Assembled, an empty source would run into whatever memory holds.
            if (result.sourceFingerprint == 0) {
                result.problem = result.program + ": il sorgente è vuoto (nessuna istruzione)";
                return nullptr;
            }
        }
    }
    auto machine = std::make_unique<HeadlessMachine>(std::string());
    if (!LoadProgram(result.program, *machine, result.problem)) {
        return nullptr;
    }
    result.imageFingerprint = ImageFingerprint(machine->State());
    return std::make_unique<const MachineState>(machine->State());
}

void StartTest(HeadlessMachine& machine, const MachineState& loaded, const SuiteTest& test) {
    machine.Restart(loaded, test.input);
    MachineState& state = machine.State();
    for (const RegisterValue& value : test.registers) {
        Register(state, value.index) = value.value;
    }
    for (const MemoryBlock& block : test.memory) {
        std::copy(block.bytes.begin(), block.bytes.end(), state.Memory.begin() + block.address);
    }
}

// Runs in slices of at most (room left) / 2 + 1 instructions: two characters an instruction, so
// only a slice's last instruction can pass the limit, and the run stops right after it.
void RunCarefully(HeadlessMachine& machine, const SuiteTest& test) {
    const SessionBuffers& buffers = machine.Buffers();
    while (buffers.Output().size() <= test.maxOutput && !machine.Halted() &&
           machine.Steps() < test.maxSteps) {
        const std::uint64_t slice = (test.maxOutput - buffers.Output().size()) / 2 + 1;
        machine.Run(machine.Steps() + std::min(slice, test.maxSteps - machine.Steps()));
    }
}

// The names as the reports show them: two submissions of one name (and number) are named by as
// many of their last folders as tell them apart; the very same path given twice gets "(2)".
void DistinctNames(std::vector<SubmissionResult>& results,
                   const std::vector<SubmissionSource>& sources) {
    std::vector<std::size_t> depth(results.size(), 0);
    const auto nameAt = [&](std::size_t s) {
        const std::vector<std::string>& folders = sources[s].folders;
        std::string name = sources[s].name;
        for (std::size_t d = 0; d < depth[s] && d < folders.size(); ++d) {
            name = folders[folders.size() - 1 - d] + "/" + name;
        }
        return name;
    };
    for (bool changed = true; changed;) {
        changed = false;
        std::map<std::pair<std::string, std::string>, std::vector<std::size_t>> same;
        for (std::size_t s = 0; s < results.size(); ++s) {
            same[{nameAt(s), sources[s].id}].push_back(s);
        }
        for (const auto& [key, members] : same) {
            for (const std::size_t s : members) {
                // Only a folder that differs somewhere up the path can tell s apart.
                const bool helps = std::any_of(members.begin(), members.end(), [&](std::size_t t) {
                    return sources[t].folders != sources[s].folders;
                });
                if (helps && depth[s] < sources[s].folders.size()) {
                    ++depth[s];
                    changed = true;
                }
            }
        }
    }
    std::map<std::pair<std::string, std::string>, int> seen;
    for (std::size_t s = 0; s < results.size(); ++s) {
        results[s].name = nameAt(s);
        const int count = ++seen[{results[s].name, results[s].id}];
        if (count > 1) {
            results[s].name += " (" + std::to_string(count) + ")";
        }
    }
}

// A platform can hand one student in more than once: a file folder beside an online text one,
// or a flat export's NAME.axx beside NAME.exx. One submission a number, its program chosen as a
// folder's is: the one source, else the one image; two of the kind that counts are a problem.
std::vector<SubmissionSource> OnePerStudent(const std::vector<std::string>& arguments,
                                            const std::vector<std::string>& shownAs) {
    std::vector<SubmissionSource> sources;
    std::map<std::string, std::size_t> byId;  // a number, the index of its submission
    std::map<std::size_t, std::vector<SubmissionSource>> entries;
    for (std::size_t a = 0; a < arguments.size(); ++a) {
        SubmissionSource found =
            FindSubmission(arguments[a], a < shownAs.size() ? shownAs[a] : std::string());
        if (found.id.empty()) {
            sources.push_back(std::move(found));
            continue;
        }
        const auto [at, added] = byId.emplace(found.id, sources.size());
        if (added) {
            sources.push_back(found);
        }
        entries[at->second].push_back(std::move(found));
    }
    for (auto& [s, all] : entries) {
        if (all.size() < 2) {
            continue;
        }
        std::vector<const SubmissionSource*> programs[2];  // sources, images
        for (const SubmissionSource& entry : all) {
            if (!entry.program.empty()) {
                programs[HasSourceExtension(entry.program) ? 0 : 1].push_back(&entry);
            }
        }
        for (const std::vector<const SubmissionSource*>& kind : programs) {
            if (kind.size() == 1) {
                sources[s] = *kind.front();
            } else if (kind.size() > 1) {
                std::string names;
                for (const SubmissionSource* entry : kind) {
                    names += (names.empty() ? "" : ", ") + entry->program;
                }
                sources[s].program.clear();
                sources[s].problem = "lo studente ha consegnato più programmi (" + names +
                                     "): non si sa quale correggere";
            }
            if (!kind.empty()) {
                break;
            }
        }
    }
    return sources;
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
    return index < 4 ? kNames[index] : "";
}

TestResult RunTest(const MachineState& loaded, const SuiteTest& test) {
    auto machine = std::make_unique<HeadlessMachine>(std::string());
    return RunTest(*machine, loaded, test);
}

TestResult RunTest(HeadlessMachine& machine, const MachineState& loaded, const SuiteTest& test) {
    StartTest(machine, loaded, test);
    MachineState& state = machine.State();
    const SessionBuffers& buffers = machine.Buffers();
    std::uint64_t sliceStart = 0;
    while (buffers.Output().size() <= test.maxOutput && !machine.Halted() &&
           machine.Steps() < test.maxSteps) {
        sliceStart = machine.Steps();
        const std::uint64_t slice =
            std::max((test.maxOutput - buffers.Output().size()) / 2 + 1, kMinSlice);
        machine.Run(machine.Steps() + std::min(slice, test.maxSteps - machine.Steps()));
    }
    // A long slice may have run past the limit: the run again, as far as that slice's start at
    // once, then in slices short enough to stop on the very instruction that passed it.
    if (buffers.Output().size() > test.maxOutput) {
        StartTest(machine, loaded, test);
        machine.Run(sliceStart);
        RunCarefully(machine, test);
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
    } else if (!result.flagDifferences.empty()) {
        result.outcome = TestOutcome::WrongFlags;
    } else if (!result.memoryDifferences.empty()) {
        result.outcome = TestOutcome::WrongMemory;
    } else {
        result.outcome = TestOutcome::Passed;
        result.points = test.points;
    }
    return result;
}

std::vector<SubmissionResult> GradeClass(const Suite& suite,
                                         const std::vector<std::string>& arguments,
                                         const GradeOptions& options) {
    const std::size_t testCount = suite.tests.size();
    const std::vector<SubmissionSource> sources = OnePerStudent(arguments, options.shownAs);
    const std::size_t total = sources.size() * testCount;
    std::vector<SubmissionResult> results(sources.size());
    for (std::size_t s = 0; s < sources.size(); ++s) {
        const SubmissionSource& source = sources[s];
        results[s].program = source.program;
        results[s].problem = source.problem;
        results[s].id = source.id;
        results[s].tests.resize(testCount);
    }
    DistinctNames(results, sources);

    // The loaded program of each submission, dropped after its last test: a class is never held
    // in memory all at once.
    struct Slot {
        std::once_flag loaded;
        std::unique_ptr<const MachineState> state;
        std::atomic<std::size_t> testsLeft{0};
    };
    const auto slots = std::make_unique<Slot[]>(sources.size());
    for (std::size_t s = 0; s < sources.size(); ++s) {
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

std::vector<std::vector<std::size_t>> CopyGroups(const std::vector<SubmissionResult>& results) {
    // Union of the two kinds of sameness: each submission joins the group of the first one that
    // shares a fingerprint with it.
    std::vector<std::size_t> group(results.size());
    std::map<std::uint64_t, std::size_t> firstSource;
    std::map<std::uint64_t, std::size_t> firstImage;
    const auto root = [&](std::size_t s) {
        while (group[s] != s) {
            s = group[s];
        }
        return s;
    };
    for (std::size_t s = 0; s < results.size(); ++s) {
        group[s] = s;
        for (const auto& [fingerprint, first] :
             {std::pair{results[s].sourceFingerprint, &firstSource},
              std::pair{results[s].imageFingerprint, &firstImage}}) {
            if (fingerprint == 0) {
                continue;
            }
            const auto [at, added] = first->emplace(fingerprint, s);
            if (!added) {
                const std::size_t a = root(at->second);
                const std::size_t b = root(s);
                group[std::max(a, b)] = std::min(a, b);
            }
        }
    }
    std::map<std::size_t, std::vector<std::size_t>> members;
    for (std::size_t s = 0; s < results.size(); ++s) {
        members[root(s)].push_back(s);
    }
    std::vector<std::vector<std::size_t>> groups;
    for (auto& [first, list] : members) {
        if (list.size() > 1) {
            groups.push_back(std::move(list));
        }
    }
    return groups;
}

}  // namespace tarvix
