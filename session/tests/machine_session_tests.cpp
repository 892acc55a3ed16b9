// One student's machine driven as a front end drives it: load, steps, slices at full speed,
// breakpoints, step back and close, on the examples' real images.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "session/machine_session.h"

namespace tarvix {
namespace {

using namespace std::chrono_literals;

struct Session {
    Session() {
        LoadResult result = session.Load(std::string(TARVIX_EXAMPLE_IMAGES) + "/eco.exx");
        EXPECT_TRUE(result.Ok()) << result.message;
        session.SetHaltListener([this] { ++halts; });
    }
    // The address of the first row whose source text holds label.
    std::uint16_t Address(const std::string& label) const {
        for (int a = 0; a < session.Listing().RowCount(); ++a) {
            if (session.Listing().ListingText(static_cast<std::uint16_t>(a)).find(label) !=
                std::string::npos) {
                return static_cast<std::uint16_t>(a);
            }
        }
        ADD_FAILURE() << label;
        return 0;
    }
    MachineSession::SliceEnd RunToEnd() {
        MachineSession::SliceEnd end = MachineSession::SliceEnd::GoOn;
        for (int slice = 0; slice < 1000 && end == MachineSession::SliceEnd::GoOn; ++slice) {
            end = session.RunSlice(1ms);
        }
        return end;
    }
    std::unique_ptr<MachineState> state = std::make_unique<MachineState>();
    MachineSession session{*state};
    int halts = 0;
};

TEST(MachineSession, AFullSpeedRunEchoesTheInputAndHalts) {
    Session s;
    s.session.Buffers().SetTypedInput("ciao\nmondo", 0);
    const MachineSession::SliceEnd end = s.RunToEnd();
    EXPECT_EQ(end, MachineSession::SliceEnd::Halted);
    EXPECT_EQ(s.halts, 1);
    EXPECT_TRUE(s.session.Halted());
    EXPECT_EQ(s.session.Status(), RunStatus::Halted);
    EXPECT_EQ(s.session.StatusAddress(), s.Address("FINE:"));
    EXPECT_EQ(s.session.Buffers().Output(), "ciao\r\nmondo");
    const SessionBuffers::Changes changes = s.session.Buffers().TakeChanges();
    EXPECT_EQ(changes.outputAppended, "ciao\nmondo");
    EXPECT_EQ(changes.inputLinesTaken, 10u);
}

// A slice stops before the instruction of a breakpoint; the front end steps past it and runs on.
TEST(MachineSession, ASliceStopsAtABreakpointBeforeItsInstruction) {
    Session s;
    s.session.Buffers().SetTypedInput("ab", 0);
    const std::uint16_t echo = s.Address("OUTB");
    s.session.Breakpoints().Toggle(echo);
    EXPECT_EQ(s.session.RunSlice(100ms), MachineSession::SliceEnd::Breakpoint);
    EXPECT_EQ(s.state->PC, echo);
    EXPECT_EQ(s.session.Buffers().Output(), "");
    s.session.Step();
    EXPECT_EQ(s.session.Buffers().Output(), "a");
    EXPECT_EQ(s.session.RunSlice(100ms), MachineSession::SliceEnd::Breakpoint);
    s.session.Breakpoints().Toggle(echo);
    s.session.Step();
    EXPECT_EQ(s.RunToEnd(), MachineSession::SliceEnd::Halted);
    EXPECT_EQ(s.session.Buffers().Output(), "ab");
}

// The last instruction of a slice is a step of its own: the front end forgets the slice's
// changes just before it, so that its colours show what that instruction changed.
TEST(MachineSession, TheLastInstructionOfASliceIsAStep) {
    Session s;
    s.session.Buffers().SetTypedInput(std::string(100000, 'x'), 0);
    int calls = 0;
    std::uint16_t pcBefore = 0;
    ASSERT_EQ(s.session.RunSlice(1ms,
                                 [&] {
                                     ++calls;
                                     pcBefore = s.state->PC;
                                 }),
              MachineSession::SliceEnd::GoOn);
    EXPECT_EQ(calls, 1);
    EXPECT_NE(s.state->PC, pcBefore);
}

// Step back undoes a full-speed run back to the load, buffers included.
TEST(MachineSession, StepBackUndoesARunToTheLoad) {
    Session s;
    s.session.Buffers().SetTypedInput("ok", 1);
    const std::uint16_t start = s.state->PC;
    ASSERT_EQ(s.RunToEnd(), MachineSession::SliceEnd::Halted);
    s.session.Buffers().TakeChanges();
    int undone = 0;
    while (s.session.StepBack()) {
        ++undone;
    }
    EXPECT_GT(undone, 10);
    EXPECT_EQ(s.state->PC, start);
    EXPECT_EQ(s.session.Status(), RunStatus::SteppedBack);
    EXPECT_FALSE(s.session.Halted());
    EXPECT_EQ(s.session.Buffers().Input(), "ok");
    EXPECT_EQ(s.session.Buffers().InputCaret(), 1u);
    EXPECT_EQ(s.session.Buffers().Output(), "");
    const SessionBuffers::Changes changes = s.session.Buffers().TakeChanges();
    EXPECT_TRUE(changes.inputRewritten);
    EXPECT_TRUE(changes.outputRewritten);
}

// The count of instructions since the load: steps, runs of a number of them and slices add,
// step back takes away, a load starts again.
TEST(MachineSession, TheCountFollowsEveryCommand) {
    Session s;
    s.session.Buffers().SetInput(std::string(1000, 'x'));
    s.session.Step();
    s.session.Step();
    EXPECT_EQ(s.session.Executed(), 2u);
    EXPECT_EQ(s.session.RunSteps(100), MachineSession::SliceEnd::GoOn);
    EXPECT_EQ(s.session.Executed(), 102u);
    ASSERT_TRUE(s.session.StepBack());
    EXPECT_EQ(s.session.Executed(), 101u);
    const std::uint16_t echo = s.Address("OUTB");
    s.session.Breakpoints().Toggle(echo);
    EXPECT_EQ(s.session.RunSteps(1000), MachineSession::SliceEnd::Breakpoint);
    EXPECT_EQ(s.state->PC, echo);
    EXPECT_LT(s.session.Executed(), 101u + 5);
    ASSERT_TRUE(s.session.Load(std::string(TARVIX_EXAMPLE_IMAGES) + "/eco.exx").Ok());
    EXPECT_EQ(s.session.Executed(), 0u);
}

TEST(MachineSession, CloseEmptiesAllButMemoryAndFlags) {
    Session s;
    s.session.Buffers().SetTypedInput("z", 0);
    s.session.Breakpoints().Toggle(3);
    ASSERT_EQ(s.RunToEnd(), MachineSession::SliceEnd::Halted);
    const std::uint8_t firstByte = s.state->Memory[0];
    const bool z = s.state->Z;
    s.session.Close();
    EXPECT_FALSE(s.session.Listing().HasRows());
    EXPECT_TRUE(s.session.Breakpoints().Entries().empty());
    EXPECT_FALSE(s.session.CanStepBack());
    EXPECT_EQ(s.session.Buffers().Input(), "");
    EXPECT_EQ(s.session.Buffers().Output(), "");
    EXPECT_EQ(s.session.Status(), RunStatus::None);
    EXPECT_EQ(s.state->PC, 0);
    EXPECT_EQ(s.state->SP, 0xF000);
    EXPECT_EQ(s.state->R[1], 0);
    EXPECT_EQ(s.state->Memory[0], firstByte);
    EXPECT_EQ(s.state->Z, z);
}

// A front end that assembles in its own process loads the image's text: the same machine as from
// the file, started afresh (breakpoints, history and count gone).
TEST(MachineSession, AnImageLoadedFromItsTextIsTheImageLoadedFromItsFile) {
    Session s;
    s.session.Breakpoints().Toggle(3);
    s.session.Step();
    std::string text;
    ASSERT_TRUE(ReadFileBytes(std::string(TARVIX_EXAMPLE_IMAGES) + "/eco.exx", text));
    ASSERT_TRUE(s.session.LoadText(text).Ok());
    EXPECT_EQ(s.session.Executed(), 0u);
    EXPECT_FALSE(s.session.CanStepBack());
    EXPECT_TRUE(s.session.Breakpoints().Entries().empty());
    Session fromFile;
    EXPECT_TRUE(std::equal(s.state->Memory.begin(), s.state->Memory.end(),
                           fromFile.state->Memory.begin()));
    EXPECT_EQ(s.state->PC, fromFile.state->PC);
    EXPECT_EQ(s.session.Listing().ListingText(0), fromFile.session.Listing().ListingText(0));
    EXPECT_FALSE(s.session.LoadText("not an image").Ok());
}

TEST(MachineSession, AnImageThatCannotBeLoadedLeavesAnEmptyMachine) {
    Session s;
    const LoadResult result = s.session.Load("/nonexistent/x.exx");
    EXPECT_FALSE(result.Ok());
    EXPECT_FALSE(s.session.CanStepBack());
    EXPECT_EQ(s.state->PC, 0);
}

}  // namespace
}  // namespace tarvix
