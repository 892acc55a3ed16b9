// One student's machine driven as a front end drives it: load, steps, slices at full speed,
// breakpoints, step back and close, on the examples' real images.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assembler/assembler.h"
#include "assembler/image_writer.h"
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
    // A reset counts from 0 again; stepping back past it stays at 0.
    s.session.ResetToStart();
    EXPECT_EQ(s.session.Executed(), 0u);
    s.session.Step();
    EXPECT_EQ(s.session.Executed(), 1u);
    ASSERT_TRUE(s.session.StepBack());
    ASSERT_TRUE(s.session.StepBack());
    EXPECT_EQ(s.session.Executed(), 0u);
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
    EXPECT_TRUE(
        std::equal(s.state->Memory.begin(), s.state->Memory.end(), fromFile.state->Memory.begin()));
    EXPECT_EQ(s.state->PC, fromFile.state->PC);
    EXPECT_EQ(s.session.Listing().ListingText(0), fromFile.session.Listing().ListingText(0));
    EXPECT_FALSE(s.session.LoadText("not an image").Ok());
}

// A program of the tests' own, assembled and loaded as the page loads one.
struct Assembled {
    explicit Assembled(std::string_view source) {
        const AssemblyResult result = AssembleSource(source);
        EXPECT_TRUE(result.Ok()) << (result.errors.empty() ? "" : result.errors[0].message);
        EXPECT_TRUE(session.LoadText(FormatImage(result)).Ok());
    }
    // The address of the row whose source text starts with the label.
    std::uint16_t Address(std::string_view label) const {
        const std::string defined = std::string(label) + ":";
        for (int a = 0; a < session.Listing().RowCount(); ++a) {
            if (session.Listing().ListingText(static_cast<std::uint16_t>(a)).rfind(defined, 0) ==
                0) {
                return static_cast<std::uint16_t>(a);
            }
        }
        ADD_FAILURE() << label;
        return 0;
    }
    void StepTo(std::string_view label) {
        const std::uint16_t address = Address(label);
        for (int i = 0; i < 1000 && state->PC != address; ++i) {
            session.Step();
        }
        ASSERT_EQ(state->PC, address) << label;
    }
    // A command with a goal as a front end runs it: the first step, then slices.
    MachineSession::SliceEnd RunToward(MachineSession::RunGoal goal) {
        session.SetGoal(goal);
        session.Step();
        if (session.Halted()) {
            return MachineSession::SliceEnd::Halted;
        }
        if (session.AtGoal()) {
            return MachineSession::SliceEnd::AtGoal;
        }
        MachineSession::SliceEnd end = MachineSession::SliceEnd::GoOn;
        for (int slice = 0; slice < 20 && end == MachineSession::SliceEnd::GoOn; ++slice) {
            end = session.RunSlice(1ms);
        }
        return end;
    }
    std::unique_ptr<MachineState> state = std::make_unique<MachineState>();
    MachineSession session{*state};
};

// Factorial-like recursion, nested calls and a call that never returns.
constexpr std::string_view kCalls =
    "        START   MAIN\n"
    "MAIN:   LDI     3, R1\n"
    "        CALL    FACT\n"
    "DOPO:   CALL    A\n"
    "FINE:   HALT\n"
    "FACT:   DEC     R1\n"
    "        BZ      BASE\n"
    "INNER:  CALL    FACT\n"
    "BASE:   INC     R2\n"
    "        RET\n"
    "A:      CALL    B\n"
    "A_RET:  RET\n"
    "B:      INC     R3\n"
    "        RET\n"
    "MAI:    CALL    GIRA\n"
    "GIRA:   BR      GIRA\n";

TEST(MachineSessionGoals, StepOverRunsACallToItsReturnThroughARecursion) {
    Assembled a(kCalls);
    a.StepTo("INNER");  // R1 = 2, one level down
    const std::uint16_t sp = a.state->SP;
    const MachineSession::RunGoal goal = a.session.StepOverGoal();
    ASSERT_EQ(goal.kind, MachineSession::RunGoal::Kind::ReturnFromCall);
    EXPECT_EQ(goal.address, a.Address("BASE"));
    // The deeper call returns to BASE first, with the stack higher: the run goes on.
    EXPECT_EQ(a.RunToward(goal), MachineSession::SliceEnd::AtGoal);
    EXPECT_EQ(a.state->PC, a.Address("BASE"));
    EXPECT_EQ(a.state->SP, sp);
    EXPECT_EQ(a.state->R[2], 2);

    // Elsewhere than on a CALL, step over is a step.
    EXPECT_EQ(a.session.StepOverGoal().kind, MachineSession::RunGoal::Kind::None);
}

TEST(MachineSessionGoals, StepOutLeavesTheSubroutineNotTheCallsItMakes) {
    Assembled a(kCalls);
    a.StepTo("A");
    // A calls B first: B's RET is matched by that CALL, A's own RET leaves A.
    EXPECT_EQ(a.RunToward(a.session.StepOutGoal()), MachineSession::SliceEnd::AtGoal);
    EXPECT_EQ(a.state->PC, a.Address("FINE"));
    EXPECT_EQ(a.state->R[3], 1);

    Assembled b(kCalls);
    b.StepTo("B");
    EXPECT_EQ(b.RunToward(b.session.StepOutGoal()), MachineSession::SliceEnd::AtGoal);
    EXPECT_EQ(b.state->PC, b.Address("A_RET"));
}

TEST(MachineSessionGoals, ACallThatNeverReturnsStopsAtABreakpointOrRunsOn) {
    Assembled a(kCalls);
    a.state->PC = a.Address("MAI");
    const MachineSession::RunGoal goal = a.session.StepOverGoal();
    EXPECT_EQ(a.RunToward(goal), MachineSession::SliceEnd::GoOn);  // a front end's pause ends it
    a.state->PC = a.Address("MAI");
    a.session.Breakpoints().Toggle(a.Address("GIRA"));
    EXPECT_EQ(a.RunToward(goal), MachineSession::SliceEnd::Breakpoint);
    EXPECT_EQ(a.state->PC, a.Address("GIRA"));
}

TEST(MachineSessionGoals, RunToAnAddressStopsThereOrAtABreakpointBefore) {
    Assembled a(kCalls);
    EXPECT_EQ(a.RunToward(MachineSession::AddressGoal(a.Address("B"))),
              MachineSession::SliceEnd::AtGoal);
    EXPECT_EQ(a.state->PC, a.Address("B"));
    EXPECT_EQ(a.state->R[2], 3);  // the recursion ran on the way

    Assembled b(kCalls);
    b.session.Breakpoints().Toggle(b.Address("DOPO"));
    EXPECT_EQ(b.RunToward(MachineSession::AddressGoal(b.Address("B"))),
              MachineSession::SliceEnd::Breakpoint);
    EXPECT_EQ(b.state->PC, b.Address("DOPO"));
}

// A run at full speed that stops by itself shows what its last instruction changed, as a step
// does: the marks of the slice's other instructions are forgotten.
TEST(MachineSessionGoals, AStopShowsTheLastInstructionsChangesOnly) {
    for (const bool halt : {false, true}) {
        Assembled a(
            "        LDI     5, R1\n"
            "GIRO:   INC     R2\n"
            "        DEC     R1\n"
            "        BNZ     GIRO\n"
            "        INC     R4\n"
            "FINE:   HALT\n");
        if (!halt) {
            a.session.Breakpoints().Toggle(a.Address("FINE"));
        }
        a.session.Step();
        a.state->ChangeMarks.fill(false);
        const auto forget = [&a] { a.state->ChangeMarks.fill(false); };
        MachineSession::SliceEnd end = MachineSession::SliceEnd::GoOn;
        for (int slice = 0; slice < 20 && end == MachineSession::SliceEnd::GoOn; ++slice) {
            end = a.session.RunSlice(1ms, forget);
        }
        EXPECT_EQ(end,
                  halt ? MachineSession::SliceEnd::Halted : MachineSession::SliceEnd::Breakpoint);
        EXPECT_EQ(a.state->PC, a.Address("FINE"));
        EXPECT_EQ(a.state->R[2], 5);
        EXPECT_FALSE(a.state->ChangeMarks[1]);
        EXPECT_FALSE(a.state->ChangeMarks[2]);
        EXPECT_EQ(a.state->ChangeMarks[4], !halt);  // HALT itself changes nothing
        EXPECT_EQ(a.session.Executed(), halt ? 18u : 17u);
    }
}

// A run toward a goal is undone by step back, an instruction at a time, like any run.
TEST(MachineSessionGoals, StepBackUndoesARunTowardAGoal) {
    Assembled a(kCalls);
    a.StepTo("MAIN");
    a.session.Step();  // LDI: PC on CALL FACT
    const std::uint64_t before = a.session.Executed();
    const MachineState saved = *a.state;
    ASSERT_EQ(a.RunToward(a.session.StepOverGoal()), MachineSession::SliceEnd::AtGoal);
    const std::uint64_t ran = a.session.Executed() - before;
    EXPECT_GT(ran, 10u);
    for (std::uint64_t i = 0; i < ran; ++i) {
        ASSERT_TRUE(a.session.StepBack());
    }
    EXPECT_EQ(a.session.Executed(), before);
    EXPECT_EQ(a.state->PC, saved.PC);
    EXPECT_EQ(a.state->SP, saved.SP);
    EXPECT_EQ(a.state->R, saved.R);
    EXPECT_TRUE(std::equal(a.state->Memory.begin(), a.state->Memory.end(), saved.Memory.begin()));
}

// A loop that adds the byte at VAL to R2 a hundred times, writing the sum each time.
constexpr std::string_view kSum =
    "        START   MAIN\n"
    "MAIN:   LDI     0, R2\n"
    "        LDI     64, R4\n"
    "LOOP:   LDB     VAL, R1\n"
    "        ADD     R1, R2\n"
    "        ST      R2, SUM\n"
    "        DEC     R4\n"
    "        BNZ     LOOP\n"
    "        HALT\n"
    "VAL:    BYTE    1\n"
    "SUM:    WORD    0\n";

// Edits by hand between steps and runs: each is undone in its place among the instructions, the
// count of instructions untouched, and runs after an edit of memory replay from what it made.
TEST(MachineSessionEdits, StepBackUndoesEditsAndInstructionsInTheirOrder) {
    using Kind = MachineSession::EditTarget::Kind;
    Assembled a(kSum);
    const std::uint16_t val = a.Address("VAL");
    const std::uint16_t sum = a.Address("SUM");
    const std::uint16_t loop = a.Address("LOOP");
    std::vector<std::pair<MachineState, std::uint64_t>> seen;  // the state before each command
    const auto remember = [&] { seen.emplace_back(*a.state, a.session.Executed()); };

    remember();
    a.session.Edit({Kind::Register, 7}, 0x1234);
    EXPECT_EQ(a.state->R[7], 0x1234);
    EXPECT_TRUE(a.state->ChangeMarks[7]);
    EXPECT_EQ(a.session.Executed(), 0u);
    remember();
    a.session.Step();
    a.session.Step();
    remember();
    a.session.RunSteps(20);
    remember();
    a.session.Edit({Kind::Byte, val}, 0x103);  // a byte keeps its low 8 bits
    EXPECT_EQ(a.state->Memory[val], 0x03);
    remember();
    a.session.RunSteps(30);
    remember();
    a.session.Edit({Kind::Sp, 0}, 0xE000);
    remember();
    a.session.Edit({Kind::Pc, 0}, loop);
    EXPECT_EQ(a.session.Status(), RunStatus::Paused);
    ASSERT_EQ(a.session.RunSteps(100000), MachineSession::SliceEnd::Halted);
    EXPECT_EQ(a.state->ReadWord(sum), a.state->R[2]);

    // Back through the last run, then each edit and run in turn.
    while (!seen.empty()) {
        const auto [state, executed] = seen.back();
        seen.pop_back();
        while (a.state->PC != state.PC || a.state->R != state.R || a.state->SP != state.SP ||
               a.state->Memory != state.Memory) {
            ASSERT_TRUE(a.session.StepBack()) << seen.size();
        }
        EXPECT_EQ(a.session.Executed(), executed) << seen.size();
    }
    EXPECT_FALSE(a.session.CanStepBack());
    EXPECT_EQ(a.state->Memory[val], 1);
}

TEST(MachineSessionEdits, ATypedValueIsOneToFourHexDigitsOrTwoForAByte) {
    using Kind = MachineSession::EditTarget::Kind;
    const MachineSession::EditTarget reg{Kind::Register, 1};
    const MachineSession::EditTarget byte{Kind::Byte, 0x10};
    const struct {
        std::string_view text;
        MachineSession::EditTarget target;
        std::optional<std::uint16_t> value;
    } cases[] = {
        {"FFFF", reg, 0xFFFF}, {" 1a ", reg, 0x1A}, {"0", byte, 0},   {"ff", byte, 0xFF},
        {"100", byte, {}},     {"12345", reg, {}},  {"", reg, {}},    {"-1", reg, {}},
        {"0x10", reg, {}},     {"G", reg, {}},      {"1 2", reg, {}}, {"$10", reg, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MachineSession::ParseEditedValue(c.text, c.target), c.value) << c.text;
    }
    EXPECT_EQ((MachineSession::EditTarget{Kind::Register, 12}.Name()), "R12");
    EXPECT_EQ((MachineSession::EditTarget{Kind::Byte, 0x2A}.Name()), "il byte a 002A");
}

// The labels come from the rows' source text as loaded: a ':' in a string or a comment is not
// one, a label keeps its place when the program rewrites its row, a close forgets them.
TEST(MachineSessionLabels, TheListOfValuesNamesTheProgramsLabels) {
    Assembled a(
        "        START   VIA\n"
        "MSG:    STRING  \"a:b\"\n"
        "        BYTE    ':'        ; nota: non e' un'etichetta\n"
        "Conto_2:WORD    0FFFF\n"
        "SOLO:\n"
        "VIA:    LDI     41, R1\n"
        "        ST      R1, Conto_2\n"
        "        HALT\n");
    const std::vector<ProgramLabel> expected = {{"MSG", 0}, {"Conto_2", 4}, {"SOLO", 6}, {"VIA", 6}};
    EXPECT_EQ(a.session.Labels(), expected);
    using Texts = std::array<std::string, kValueColumns>;
    EXPECT_EQ(LabelValueTexts(*a.state, 4), (Texts{"FF", "255", ".", "FFFF", "65535"}));
    ASSERT_EQ(a.session.RunSteps(10), MachineSession::SliceEnd::Halted);
    EXPECT_EQ(LabelValueTexts(*a.state, 4), (Texts{"41", "65", "A", "0041", "65"}));
    EXPECT_EQ(a.session.Labels(), expected);
    a.session.Close();
    EXPECT_TRUE(a.session.Labels().empty());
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
