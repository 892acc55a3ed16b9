// Random machines run by the reference (the core as it was, one instruction a call on the state
// itself) and by the current core, which must leave the same machine, tell the observer the same
// things with the state as it was at each, and read and write the same characters.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/address_set.h"
#include "core/machine.h"
#include "core/string_buffers.h"
#include "core/tests/machine_maker.h"
#include "core/tests/reference_machine.h"

namespace tarvix {
namespace {

// What the surroundings saw at one notice or one buffer call: which, with what, and the
// registers and flags of the machine at that moment.
struct Event {
    char kind;  // 'w' byte written, 'h' halt, 's' input size, 'a' input read, 't' input taken,
                // 'o' output
    unsigned value;
    unsigned memoryByte;
    std::uint16_t pc, sp, ir, operand;
    bool z, n, c, v, inputAvailable;

    bool operator==(const Event&) const = default;
};

void PrintTo(const Event& e, std::ostream* os) {
    *os << e.kind << " " << std::hex << e.value << " mem " << e.memoryByte << " pc " << e.pc
        << " sp " << e.sp << " ir " << e.ir << " op " << e.operand << " " << e.z << e.n << e.c
        << e.v << e.inputAvailable;
}

class Recorder {
public:
    explicit Recorder(const MachineState& state) : m_state(state) {}

    void Note(char kind, unsigned value, unsigned memoryByte = 0) {
        const MachineState& s = m_state;
        events.push_back(Event{kind, value, memoryByte, s.PC, s.SP, s.IR, s.OperandWord, s.Z, s.N,
                               s.C, s.V, s.InputAvailable});
    }

    std::vector<Event> events;

private:
    const MachineState& m_state;
};

class RecordingObserver : public MachineObserver {
public:
    explicit RecordingObserver(Recorder& recorder, const MachineState& state)
        : m_recorder(recorder), m_state(state) {}
    void RebuildListingRow(std::uint16_t address) override {
        m_recorder.Note('w', address, m_state.Memory[address]);
    }
    void HaltExecuted() override { m_recorder.Note('h', 0); }

private:
    Recorder& m_recorder;
    const MachineState& m_state;
};

class RecordingBuffers : public StringBuffers {
public:
    RecordingBuffers(std::string input, Recorder& recorder)
        : StringBuffers(std::move(input)), m_recorder(recorder) {}
    std::size_t InputSize() const override {
        m_recorder.Note('s', 0);
        return StringBuffers::InputSize();
    }
    std::uint8_t InputAt(std::size_t index) const override {
        m_recorder.Note('a', static_cast<unsigned>(index));
        return StringBuffers::InputAt(index);
    }
    void TakeInput(std::size_t count, std::size_t caret) override {
        m_recorder.Note('t', static_cast<unsigned>(count));
        StringBuffers::TakeInput(count, caret);
    }
    void AppendOutput(std::uint8_t character) override {
        m_recorder.Note('o', character);
        StringBuffers::AppendOutput(character);
    }

private:
    Recorder& m_recorder;
};

// One machine with its surroundings, every part recorded.
template <typename Core>
struct Bench {
    Bench(const MachineState& start, const std::string& input)
        : state(std::make_unique<MachineState>(start)),
          recorder(*state),
          buffers(input, recorder),
          io(*state, buffers),
          observer(recorder, *state),
          core(*state, io, observer) {}

    std::unique_ptr<MachineState> state;
    Recorder recorder;
    RecordingBuffers buffers;
    IoChannel io;
    RecordingObserver observer;
    Core core;
};

// The first event where two records part, rather than thousands of them printed.
::testing::AssertionResult SameEvents(const std::vector<Event>& expected,
                                      const std::vector<Event>& actual) {
    const auto [e, a] =
        std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
    if (e == expected.end() && a == actual.end()) {
        return ::testing::AssertionSuccess();
    }
    auto failure = ::testing::AssertionFailure()
                   << "event " << (e - expected.begin()) << " of " << expected.size() << " and "
                   << actual.size() << ": expected ";
    if (e != expected.end()) {
        failure << ::testing::PrintToString(*e);
    }
    failure << ", actual ";
    if (a != actual.end()) {
        failure << ::testing::PrintToString(*a);
    }
    return failure;
}

template <typename A, typename B>
void ExpectSame(const Bench<A>& expected, const Bench<B>& actual, const std::string& what) {
    const MachineState& e = *expected.state;
    const MachineState& a = *actual.state;
    ASSERT_EQ(e.PC, a.PC) << what;
    ASSERT_EQ(e.SP, a.SP) << what;
    ASSERT_EQ(e.IR, a.IR) << what;
    ASSERT_EQ(e.OperandWord, a.OperandWord) << what;
    ASSERT_EQ(e.R, a.R) << what;
    ASSERT_EQ((std::array{e.Z, e.N, e.C, e.V}), (std::array{a.Z, a.N, a.C, a.V})) << what;
    ASSERT_EQ(e.ChangeMarks, a.ChangeMarks) << what;
    ASSERT_EQ(e.InputAvailable, a.InputAvailable) << what;
    ASSERT_EQ(e.StartAddress, a.StartAddress) << what;
    ASSERT_TRUE(e.Memory == a.Memory) << what;
    ASSERT_TRUE(SameEvents(expected.recorder.events, actual.recorder.events)) << what;
    ASSERT_EQ(expected.buffers.Output(), actual.buffers.Output()) << what;
    ASSERT_EQ(expected.buffers.RemainingInput(), actual.buffers.RemainingInput()) << what;
}

constexpr int kMachines = 3000;
constexpr std::uint64_t kMaxSteps = 3000;

// The next random machine, a quarter of them random bytes, and both cores on copies of it.
struct Trial {
    Trial(MachineMaker& maker, int index, std::uint64_t maxSteps)
        : code(index % 4 != 0),
          start(maker.Make(code)),
          input(maker.Input()),
          steps(maker.Below(maxSteps + 1)),
          what("machine " + std::to_string(index) + (code ? " (code), " : " (random), ") +
               std::to_string(steps) + " steps"),
          reference(*start, input),
          current(*start, input) {}

    bool code;
    std::unique_ptr<MachineState> start;
    std::string input;
    std::uint64_t steps;
    std::string what;
    Bench<ReferenceMachine> reference;
    Bench<Machine> current;
};

TEST(DifferentialTest, RunAgreesWithTheReference) {
    MachineMaker maker(1);
    for (int m = 0; m < kMachines; ++m) {
        Trial t(maker, m, kMaxSteps);
        const std::uint64_t expected = t.reference.core.Run(t.steps);
        ASSERT_EQ(t.current.core.Run(t.steps), expected) << t.what;
        ASSERT_EQ(t.current.core.RunHalted(), t.reference.core.RunHalted()) << t.what;
        ASSERT_EQ(t.current.core.LastRunEnd(),
                  t.reference.core.RunHalted() ? RunEnd::Halted : RunEnd::StepLimit)
            << t.what;
        ASSERT_NO_FATAL_FAILURE(ExpectSame(t.reference, t.current, t.what));
    }
}

// One step a call, as the window steps; every fourth machine through the fetch and the execution
// called apart.
TEST(DifferentialTest, StepAgreesWithTheReference) {
    MachineMaker maker(2);
    for (int m = 0; m < kMachines; ++m) {
        Trial t(maker, m, kMaxSteps / 4);
        for (std::uint64_t i = 0; i < t.steps; ++i) {
            if (m % 4 == 1) {
                t.reference.core.FetchInstruction();
                t.reference.core.ExecuteInstruction();
                t.current.core.FetchInstruction();
                t.current.core.ExecuteInstruction();
            } else {
                t.reference.core.Step();
                t.current.core.Step();
            }
        }
        ASSERT_NO_FATAL_FAILURE(ExpectSame(t.reference, t.current, t.what));
    }
}

// Short runs one after another, as the window runs in slices, stopping before marked addresses:
// the reference steps until PC is on one of them, a halt has executed or the steps are used up.
TEST(DifferentialTest, SlicedRunsWithStopsAgreeWithTheReference) {
    MachineMaker maker(3);
    for (int m = 0; m < kMachines; ++m) {
        Trial t(maker, m, kMaxSteps);
        AddressSet stops;
        for (std::uint64_t i = maker.Below(4); i > 0; --i) {
            stops.Insert(maker.Chance(2) ? maker.Address() : maker.Word());
        }

        std::uint64_t expected = 0;
        bool halted = false;
        const MachineState& reference = *t.reference.state;
        while (expected < t.steps && !stops.Contains(reference.PC) && !halted) {
            halted = t.reference.core.Run(1) == 1 && t.reference.core.RunHalted();
            ++expected;
        }
        const RunEnd expectedEnd = halted                         ? RunEnd::Halted
                                   : stops.Contains(reference.PC) ? RunEnd::StopAddress
                                                                  : RunEnd::StepLimit;

        std::uint64_t executed = 0;
        RunEnd end = RunEnd::StepLimit;
        do {
            const std::uint64_t slice = std::min(t.steps - executed, 1 + maker.Below(64));
            executed += t.current.core.Run(slice, &stops);
            end = t.current.core.LastRunEnd();
        } while (end == RunEnd::StepLimit && executed < t.steps);

        ASSERT_EQ(executed, expected) << t.what;
        ASSERT_EQ(end, expectedEnd) << t.what;
        ASSERT_EQ(t.current.core.RunHalted(), halted) << t.what;
        ASSERT_NO_FATAL_FAILURE(ExpectSame(t.reference, t.current, t.what));
    }
}

}  // namespace
}  // namespace tarvix
