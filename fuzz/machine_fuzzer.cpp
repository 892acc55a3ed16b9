// The core running any memory from any state with any input, for a bounded number of steps. The
// runner's Run and the window's one Step at a time must leave the same machine, and so must the
// reference core of the tests, with the same notices in the same order; every byte that changed
// must have been reported to the listing; output never carries a 0; a halt, stepped again,
// stays where it is; and the window's steps, undone one by one, lead back to the start.
#include <fuzzer/FuzzedDataProvider.h>

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "core/history.h"
#include "core/machine.h"
#include "core/string_buffers.h"
#include "core/tests/reference_machine.h"
#include "core/text.h"
#include "fuzz/fuzz_check.h"
#include "image/memory_listing.h"

namespace {

using namespace tarvix;

constexpr std::uint32_t kMaxSteps = 4096;

// The runner's side: Run, with the listing kept in step as tarvix-run keeps it.
class RunnerObserver : public MachineObserver {
public:
    explicit RunnerObserver(MemoryListing& listing) : listing(listing) {}
    void RebuildListingRow(std::uint16_t address) override { listing.RebuildListingRow(address); }
    void HaltExecuted() override {}

    MemoryListing& listing;
};

// The window's side: one Step at a time, noting every byte reported as written, in order.
class SteppingObserver : public MachineObserver {
public:
    void RebuildListingRow(std::uint16_t address) override {
        reported.set(address);
        notices.push_back(address);
    }
    void HaltExecuted() override {
        halted = true;
        notices.push_back(-1);
    }

    std::bitset<MachineState::kMemorySize> reported;
    std::vector<int> notices;
    bool halted = false;
};

bool SameMachine(const MachineState& a, const MachineState& b) {
    return a.Memory == b.Memory && a.R == b.R && a.PC == b.PC && a.SP == b.SP && a.IR == b.IR &&
           a.OperandWord == b.OperandWord && a.Z == b.Z && a.N == b.N && a.C == b.C && a.V == b.V &&
           a.InputAvailable == b.InputAvailable;
}

// Whole-memory checks; kept out of the coverage the fuzzer steers by, which is the core's.
FUZZ_NO_COVERAGE void CheckWrites(const MachineState& start, const MachineState& end,
                                  const SteppingObserver& observer, const MemoryListing& listing,
                                  std::size_t imageRows) {
    for (std::size_t a = 0; a < MachineState::kMemorySize; ++a) {
        const bool reported = observer.reported.test(a);
        FUZZ_CHECK(reported || end.Memory[a] == start.Memory[a]);  // no silent write
        const RowKind kind = listing.Kind(static_cast<std::uint16_t>(a));
        if (reported) {
            FUZZ_CHECK(kind == RowKind::Rebuilt);
        } else {
            FUZZ_CHECK(kind == (a < imageRows ? RowKind::Image : RowKind::Empty));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const std::uint32_t maxSteps = in.ConsumeIntegralInRange<std::uint32_t>(0, kMaxSteps);
    const std::string input = ToCrLf(in.ConsumeRandomLengthString(1024));
    const std::size_t imageRows = in.ConsumeIntegralInRange<std::size_t>(0, 64);

    static auto* start = new MachineState;
    *start = MachineState{};
    start->PC = in.ConsumeIntegral<std::uint16_t>();
    start->SP = in.ConsumeIntegral<std::uint16_t>();
    for (std::uint16_t& r : start->R) {
        r = in.ConsumeIntegral<std::uint16_t>();
    }
    start->Z = in.ConsumeBool();
    start->N = in.ConsumeBool();
    start->C = in.ConsumeBool();
    start->V = in.ConsumeBool();
    start->InputAvailable = in.ConsumeBool();
    // The program from PC onward, round the end of memory; where it does not reach, zero words.
    const std::string program = in.ConsumeRemainingBytesAsString();
    for (std::size_t i = 0; i < program.size() && i < MachineState::kMemorySize; ++i) {
        start->Memory[static_cast<std::uint16_t>(start->PC + i)] =
            static_cast<std::uint8_t>(program[i]);
    }

    static auto* ran = new MachineState;
    static auto* listing = new MemoryListing;
    *ran = *start;
    listing->BeginReplace();
    for (std::size_t r = 0; r < imageRows; ++r) {
        listing->AddImageRow("ROW: DATA");
    }
    listing->FinishReplace();
    StringBuffers runBuffers(input);
    IoChannel runIo(*ran, runBuffers);
    RunnerObserver runObserver(*listing);
    Machine runner(*ran, runIo, runObserver);
    const std::uint64_t ranSteps = runner.Run(maxSteps);
    FUZZ_CHECK(ranSteps <= maxSteps);
    FUZZ_CHECK(runner.RunHalted() || ranSteps == maxSteps);

    static auto* stepped = new MachineState;
    *stepped = *start;
    StringBuffers buffers(input);
    IoChannel io(*stepped, buffers);
    static auto* observer = new SteppingObserver;
    *observer = SteppingObserver{};
    Machine machine(*stepped, io, *observer);
    static auto* history = new ExecutionHistory;
    history->Clear();
    machine.SetHistory(history);
    std::uint64_t steps = 0;
    while (steps < maxSteps && !observer->halted) {
        machine.Step();
        ++steps;
    }

    // The reference, stepped as often.
    static auto* referenced = new MachineState;
    *referenced = *start;
    StringBuffers referenceBuffers(input);
    IoChannel referenceIo(*referenced, referenceBuffers);
    static auto* referenceObserver = new SteppingObserver;
    *referenceObserver = SteppingObserver{};
    ReferenceMachine reference(*referenced, referenceIo, *referenceObserver);
    for (std::uint64_t i = 0; i < steps; ++i) {
        reference.Step();
    }
    FUZZ_CHECK(SameMachine(*stepped, *referenced));
    FUZZ_CHECK(stepped->ChangeMarks == referenced->ChangeMarks);
    FUZZ_CHECK(observer->notices == referenceObserver->notices);
    FUZZ_CHECK(buffers.Output() == referenceBuffers.Output());
    FUZZ_CHECK(buffers.RemainingInput() == referenceBuffers.RemainingInput());

    FUZZ_CHECK(observer->halted == runner.RunHalted());
    FUZZ_CHECK(steps == ranSteps);
    FUZZ_CHECK(SameMachine(*stepped, *ran));
    FUZZ_CHECK(buffers.Output() == runBuffers.Output());
    FUZZ_CHECK(buffers.RemainingInput() == runBuffers.RemainingInput());
    FUZZ_CHECK(buffers.Output().find('\0') == std::string::npos);
    FUZZ_CHECK(buffers.Output().size() <= 2 * steps);
    const std::string left = buffers.RemainingInput();
    FUZZ_CHECK(input.size() >= left.size() &&
               input.compare(input.size() - left.size(), std::string::npos, left) == 0);
    CheckWrites(*start, *stepped, *observer, *listing, imageRows);

    if (observer->halted) {
        const std::uint16_t pc = stepped->PC;
        observer->halted = false;
        machine.Step();
        FUZZ_CHECK(observer->halted && stepped->PC == pc);
        ++steps;
    }

    FUZZ_CHECK(history->Size() == steps);
    while (machine.StepBack()) {
    }
    FUZZ_CHECK(history->Empty());
    FUZZ_CHECK(SameMachine(*stepped, *start));
    FUZZ_CHECK(buffers.Output().empty());
    FUZZ_CHECK(buffers.RemainingInput() == input);
    return 0;
}
