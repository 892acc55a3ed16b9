// Runs that stop before marked addresses, each compared with the same machine stepped one
// instruction at a time to the same point.
#include <memory>

#include "core/tests/machine_fixture.h"

namespace tarvix {
namespace {

// At 0x0100: three INC R1, a PUSH R1 (two notices), HALT, then INC R1 again.
constexpr std::uint16_t kProgram = 0x0100;
constexpr std::uint16_t kPush = 0x0106;
constexpr std::uint16_t kHalt = 0x0108;
constexpr std::uint16_t kAfterHalt = 0x010A;

struct StopCase {
    const char* name;
    std::vector<std::uint16_t> stops;
    bool withSet;  // false: Run(maxSteps, nullptr)
    std::uint64_t maxSteps;
    std::uint64_t executed;
    RunEnd end;
    std::uint16_t pcAfter;
};

void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.name;
}

class RunStopTest : public MachineFixture, public ::testing::WithParamInterface<StopCase> {
protected:
    static void Load(MachineState& s) {
        s.PC = kProgram;
        s.SP = 0xF000;
        const std::uint8_t code[] = {0x10, 0x48, 0x10, 0x48, 0x10, 0x48,
                                     0x10, 0x08, 0x00, 0xCF, 0x10, 0x48};
        for (std::size_t i = 0; i < sizeof code; ++i) {
            s.Memory[kProgram + i] = code[i];
        }
    }
};

TEST_P(RunStopTest, StopsWhereSteppingWould) {
    const StopCase& c = GetParam();
    Load(state);
    AddressSet stops;
    for (std::uint16_t address : c.stops) {
        stops.Insert(address);
    }

    EXPECT_EQ(machine.Run(c.maxSteps, c.withSet ? &stops : nullptr), c.executed);
    EXPECT_EQ(machine.LastRunEnd(), c.end);
    EXPECT_EQ(machine.RunHalted(), c.end == RunEnd::Halted);
    EXPECT_EQ(state.PC, c.pcAfter);

    // The same machine stepped as often, with its own observer.
    auto stepped = std::make_unique<MachineState>();
    Load(*stepped);
    StringBuffers stepBuffers;
    IoChannel stepIo(*stepped, stepBuffers);
    struct : MachineObserver {
        void RebuildListingRow(std::uint16_t address) override { rebuilt.push_back(address); }
        void HaltExecuted() override { ++halts; }
        std::vector<std::uint16_t> rebuilt;
        int halts = 0;
    } stepObserver;
    Machine stepper(*stepped, stepIo, stepObserver);
    for (std::uint64_t i = 0; i < c.executed; ++i) {
        stepper.Step();
    }
    EXPECT_EQ(state.PC, stepped->PC);
    EXPECT_EQ(state.IR, stepped->IR);
    EXPECT_EQ(state.SP, stepped->SP);
    EXPECT_EQ(state.R, stepped->R);
    EXPECT_EQ(Flags(state), Flags(*stepped));
    EXPECT_EQ(state.ChangeMarks, stepped->ChangeMarks);
    EXPECT_TRUE(state.Memory == stepped->Memory);
    EXPECT_EQ(rebuilt, stepObserver.rebuilt);
    EXPECT_EQ(halts, stepObserver.halts);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Stops, RunStopTest, ::testing::Values(
    StopCase{"AtTheFirstInstruction", {kProgram}, true, 100, 0, RunEnd::StopAddress, kProgram},
    StopCase{"InTheMiddle", {0x0104}, true, 100, 2, RunEnd::StopAddress, 0x0104},
    StopCase{"BeforeAPushItsNoticesNotSent", {kPush}, true, 100, 3, RunEnd::StopAddress, kPush},
    StopCase{"BeforeTheHalt", {kHalt}, true, 100, 4, RunEnd::StopAddress, kHalt},
    StopCase{"AfterAHaltBeforeTheAddress", {kAfterHalt}, true, 100, 5, RunEnd::Halted, kHalt},
    StopCase{"StepLimitFirst", {0x0104}, true, 1, 1, RunEnd::StepLimit, 0x0102},
    StopCase{"StepLimitOnTheAddress", {0x0104}, true, 2, 2, RunEnd::StopAddress, 0x0104},
    StopCase{"NoStepsOnTheAddress", {kProgram}, true, 0, 0, RunEnd::StopAddress, kProgram},
    StopCase{"NoSteps", {0x0104}, true, 0, 0, RunEnd::StepLimit, kProgram},
    StopCase{"AddressesElsewhere", {0x0000, 0x0101, 0xFFFF}, true, 100, 5, RunEnd::Halted, kHalt},
    StopCase{"EmptySet", {}, true, 100, 5, RunEnd::Halted, kHalt},
    StopCase{"NoSet", {kProgram}, false, 100, 5, RunEnd::Halted, kHalt},
    StopCase{"NoSetStepLimit", {}, false, 3, 3, RunEnd::StepLimit, kPush}));
// clang-format on

using RunTest = MachineFixture;

// The window's slices: a run resumed on its stop address returns at once; a step takes it past.
TEST_F(RunTest, ResumingFromAStopAddressNeedsAStep) {
    Poke(0, {0x10, 0x48, 0xFC, 0xC1});  // INC R1; BR back to the INC
    AddressSet stops;
    stops.Insert(0);
    EXPECT_EQ(machine.Run(4096, &stops), 0u);
    EXPECT_EQ(machine.LastRunEnd(), RunEnd::StopAddress);
    EXPECT_EQ(machine.Run(4096, &stops), 0u);
    machine.Step();
    EXPECT_EQ(machine.Run(4096, &stops), 1u);
    EXPECT_EQ(machine.LastRunEnd(), RunEnd::StopAddress);
    EXPECT_EQ(state.R[1], 1);
    stops.Erase(0);
    EXPECT_EQ(machine.Run(4096, &stops), 4096u);
    EXPECT_EQ(machine.LastRunEnd(), RunEnd::StepLimit);
    EXPECT_EQ(state.R[1], 2049);
}

// Before any run, and after a halt the next run that does not halt clears it.
TEST_F(RunTest, LastRunEndFollowsEachRun) {
    EXPECT_EQ(machine.LastRunEnd(), RunEnd::StepLimit);
    Poke(0, {0x00, 0xCF});
    EXPECT_EQ(machine.Run(10), 1u);
    EXPECT_TRUE(machine.RunHalted());
    machine.Step();  // a step leaves the last run's end alone
    EXPECT_TRUE(machine.RunHalted());
    state.PC = 2;
    EXPECT_EQ(machine.Run(3), 3u);
    EXPECT_FALSE(machine.RunHalted());
    EXPECT_EQ(machine.LastRunEnd(), RunEnd::StepLimit);
}

}  // namespace
}  // namespace tarvix
