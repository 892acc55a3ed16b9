// Stepping back: random machines run forward with a history, by steps and by runs mixed, then
// undone instruction by instruction, must pass back through every state the reference core went
// through, memory, buffers and the notices of restored bytes included; and the history keeps to
// its bounds, in what it reports and in what it really holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "core/address_set.h"
#include "core/history.h"
#include "core/machine.h"
#include "core/tests/caret_buffers.h"
#include "core/tests/machine_maker.h"
#include "core/tests/reference_machine.h"

// The bytes allocated and not yet freed in this process, counted where they are allocated, so
// that a test sees what a history really holds and not only what it says it holds.
namespace {
std::size_t g_liveBytes = 0;
std::size_t g_peakBytes = 0;
constexpr std::size_t kSizeHeader = alignof(std::max_align_t);
}  // namespace

void* operator new(std::size_t size) {
    auto* block = static_cast<unsigned char*>(std::malloc(size + kSizeHeader));
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    *reinterpret_cast<std::size_t*>(block) = size;
    g_liveBytes += size;
    g_peakBytes = std::max(g_peakBytes, g_liveBytes);
    return block + kSizeHeader;
}

void operator delete(void* pointer) noexcept {
    if (pointer != nullptr) {
        auto* block = static_cast<unsigned char*>(pointer) - kSizeHeader;
        g_liveBytes -= *reinterpret_cast<std::size_t*>(block);
        std::free(block);
    }
}

void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete[](void* pointer) noexcept {
    operator delete(pointer);
}
void operator delete(void* pointer, std::size_t) noexcept {
    operator delete(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept {
    operator delete(pointer);
}

namespace tarvix {
namespace {

// Each byte written with the byte it replaced, from a copy of memory kept in step; and each byte
// restored, in order.
class WriteObserver : public MachineObserver {
public:
    WriteObserver(const MachineState& state) : m_state(state), m_shadow(state.Memory) {}

    void RebuildListingRow(std::uint16_t address) override {
        writes.emplace_back(address, m_shadow[address]);
        m_shadow[address] = m_state.Memory[address];
    }
    void HaltExecuted() override {}
    void ListingRowRestored(std::uint16_t address) override { restored.push_back(address); }

    std::vector<std::pair<std::uint16_t, std::uint8_t>> writes;
    std::vector<std::uint16_t> restored;

private:
    const MachineState& m_state;
    std::array<std::uint8_t, MachineState::kMemorySize> m_shadow;
};

// A machine with its surroundings.
template <typename Core>
struct Side {
    Side(const MachineState& start, const std::string& input, std::size_t caret)
        : state(std::make_unique<MachineState>(start)),
          buffers(input, caret),
          io(*state, buffers),
          observer(*state),
          core(*state, io, observer) {}

    std::unique_ptr<MachineState> state;
    CaretBuffers buffers;
    IoChannel io;
    WriteObserver observer;
    Core core;
};

// Everything an undo restores but memory, which is compared whole.
struct Snapshot {
    std::uint16_t pc, sp, ir, operand;
    std::array<std::uint16_t, 16> r;
    bool z, n, c, v, inputAvailable;
    std::string input;
    std::size_t caret;
    std::string output;

    bool operator==(const Snapshot&) const = default;
};

void PrintTo(const Snapshot& s, std::ostream* os) {
    *os << std::hex << "pc " << s.pc << " sp " << s.sp << " ir " << s.ir << " op " << s.operand
        << " r0 " << s.r[0] << " " << s.z << s.n << s.c << s.v << s.inputAvailable << " caret "
        << s.caret << " input " << s.input.size() << " output " << s.output.size();
}

template <typename Core>
Snapshot Take(const Side<Core>& side) {
    const MachineState& s = *side.state;
    return Snapshot{s.PC,
                    s.SP,
                    s.IR,
                    s.OperandWord,
                    s.R,
                    s.Z,
                    s.N,
                    s.C,
                    s.V,
                    s.InputAvailable,
                    side.buffers.text,
                    side.buffers.caret,
                    side.buffers.output};
}

// count instructions, as the window runs them: single steps, runs, and runs that stop before
// marked addresses, in random turns.
void Forward(Machine& core, std::uint64_t count, MachineMaker& maker) {
    std::uint64_t executed = 0;
    while (executed < count) {
        const std::uint64_t slice = std::min<std::uint64_t>(count - executed, 1 + maker.Below(16));
        switch (maker.Below(3)) {
            case 0:
                core.Step();
                ++executed;
                break;
            case 1:
                executed += core.Run(slice);
                break;
            default: {
                AddressSet stops;
                stops.Insert(maker.Address());
                stops.Insert(maker.Word());
                const std::uint64_t ran = core.Run(slice, &stops);
                executed += ran;
                if (ran == 0) {  // started on a stop address
                    core.Step();
                    ++executed;
                }
                break;
            }
        }
    }
}

constexpr int kMachines = 1500;
constexpr std::uint64_t kMaxSteps = 96;
// Bounds that leave no room for copies of the machine: every instruction writes its record.
constexpr std::size_t kRecordsOnlyBytes = 1u << 20;
// An instruction bound that cuts logged runs into segments of 16 instructions, so that a few
// steps back replay several of them and runs after a step back log between records.
constexpr std::size_t kShortSegments = 128;

ExecutionHistory HistoryOfKind(int kind) {
    switch (kind % 3) {
        case 0:
            return ExecutionHistory();
        case 1:
            return ExecutionHistory(ExecutionHistory::kMaxInstructions, kRecordsOnlyBytes);
        default:
            return ExecutionHistory(kShortSegments, ExecutionHistory::kMaxBytes);
    }
}

TEST(HistoryTest, SteppingBackPassesBackThroughEveryState) {
    MachineMaker maker(11);
    for (int m = 0; m < kMachines; ++m) {
        const std::unique_ptr<MachineState> start = maker.Make(m % 4 != 0);
        const std::string input = maker.Input();
        const std::size_t caret = maker.Below(input.size() + 1);
        const std::uint64_t steps = 1 + maker.Below(kMaxSteps);
        const std::string what = "machine " + std::to_string(m);

        // The reference, one instruction at a time: the state before each, the bytes each wrote
        // and the registers each marked.
        Side<ReferenceMachine> reference(*start, input, caret);
        std::vector<Snapshot> before;
        std::vector<std::vector<std::pair<std::uint16_t, std::uint8_t>>> writes;
        std::vector<std::array<bool, 16>> marks;
        for (std::uint64_t i = 0; i < steps; ++i) {
            before.push_back(Take(reference));
            reference.observer.writes.clear();
            reference.state->ChangeMarks.fill(false);
            reference.core.Step();
            writes.push_back(reference.observer.writes);
            marks.push_back(reference.state->ChangeMarks);
        }
        before.push_back(Take(reference));

        // Logged runs replayed when stepping back, in one segment or several, and records written
        // as the machine runs.
        ExecutionHistory history = HistoryOfKind(m);
        Side<Machine> current(*start, input, caret);
        current.core.SetHistory(&history);
        Forward(current.core, steps, maker);
        ASSERT_EQ(history.Size(), steps) << what;

        // Back k, on k again, then back to the start: each undo must land on the state before
        // its instruction, its bytes restored newest first.
        const std::uint64_t k = maker.Below(steps + 1);
        for (const bool again : {true, false}) {
            const std::uint64_t back = again ? k : steps;
            ASSERT_EQ(Take(current), before[steps]) << what;
            ASSERT_TRUE(current.state->Memory == reference.state->Memory) << what;
            auto expected = std::make_unique<MachineState>(*reference.state);
            for (std::uint64_t i = steps; i-- > steps - back;) {
                current.state->ChangeMarks.fill(false);
                current.observer.restored.clear();
                ASSERT_TRUE(current.core.StepBack()) << what << ", instruction " << i;
                std::vector<std::uint16_t> restored;
                for (auto w = writes[i].rbegin(); w != writes[i].rend(); ++w) {
                    expected->Memory[w->first] = w->second;
                    restored.push_back(w->first);
                }
                ASSERT_EQ(Take(current), before[i]) << what << ", instruction " << i;
                ASSERT_TRUE(current.state->Memory == expected->Memory)
                    << what << ", instruction " << i;
                ASSERT_EQ(current.observer.restored, restored) << what << ", instruction " << i;
                ASSERT_EQ(current.state->ChangeMarks, marks[i]) << what << ", instruction " << i;
            }
            ASSERT_EQ(history.Size(), steps - back) << what;
            if (again) {
                Forward(current.core, k, maker);
            }
        }
        EXPECT_TRUE(current.state->Memory == start->Memory) << what;
        EXPECT_FALSE(current.core.StepBack()) << what;
        EXPECT_EQ(Take(current), before[0]) << what;
    }
}

// Registers, PC and the output changed between runs: a history that logs undoes exactly as one
// that records, and neither undoes the change itself.
TEST(HistoryTest, LoggedRunsUndoAsRecordedOnesAcrossChangesBetweenRuns) {
    MachineMaker maker(13);
    for (int m = 0; m < 300; ++m) {
        const std::unique_ptr<MachineState> start = maker.Make(true);
        const std::string input = maker.Input();
        const std::uint16_t pc = maker.Address();
        const std::string what = "machine " + std::to_string(m);
        ExecutionHistory logs;
        ExecutionHistory records(ExecutionHistory::kMaxInstructions, kRecordsOnlyBytes);
        Side<Machine> logging(*start, input, 0);
        Side<Machine> recording(*start, input, 0);
        logging.core.SetHistory(&logs);
        recording.core.SetHistory(&records);
        std::uint64_t executed = 0;
        for (auto* side : {&logging, &recording}) {
            executed = side->core.Run(40);
            side->state->R[5] ^= 0x1234;
            side->state->PC = pc;
            side->buffers.output.clear();
            executed += side->core.Run(40);
            side->core.Step();
            ++executed;
        }
        ASSERT_EQ(logs.Size(), executed) << what;
        ASSERT_EQ(records.Size(), executed) << what;
        for (std::uint64_t i = 0; i < executed; ++i) {
            ASSERT_TRUE(logging.core.StepBack()) << what << ", back " << i;
            ASSERT_TRUE(recording.core.StepBack()) << what << ", back " << i;
            ASSERT_EQ(Take(logging), Take(recording)) << what << ", back " << i;
            ASSERT_TRUE(logging.state->Memory == recording.state->Memory) << what;
            ASSERT_EQ(logging.observer.restored, recording.observer.restored) << what;
        }
        EXPECT_FALSE(logging.core.StepBack()) << what;
    }
}

// Only the newest instructions within both bounds can be undone, and undoing them all leaves the
// machine as it was that many instructions ago; Clear forgets everything.
TEST(HistoryTest, KeepsOnlyTheNewestWithinItsBounds) {
    struct Case {
        const char* name;
        std::size_t maxInstructions;
        std::size_t maxBytes;
        std::uint64_t steps;
        bool stepped;
    };
    const Case cases[] = {
        {"by count, stepped", 7, ExecutionHistory::kMaxBytes, 50, true},
        {"by count, run", 7, ExecutionHistory::kMaxBytes, 50, false},
        {"by bytes", ExecutionHistory::kMaxInstructions, 900, 400, false},
        {"by bytes, stepped", ExecutionHistory::kMaxInstructions, 900, 400, true},
        {"ring grown and wrapped", 5000, kRecordsOnlyBytes, 30000, false},
        {"logged, many copies", 5000, ExecutionHistory::kMaxBytes, 30000, false},
    };
    MachineMaker maker(12);
    for (const Case& c : cases) {
        const std::unique_ptr<MachineState> start = maker.Make(true);
        const std::string input = maker.Input();
        ExecutionHistory history(c.maxInstructions, c.maxBytes);
        Side<Machine> current(*start, input, 0);
        current.core.SetHistory(&history);
        if (c.stepped) {
            for (std::uint64_t i = 0; i < c.steps; ++i) {
                current.core.Step();
                ASSERT_LE(history.Size(), c.maxInstructions) << c.name;
                ASSERT_LE(history.MemoryBytes(), c.maxBytes) << c.name;
            }
        } else {
            Forward(current.core, c.steps, maker);
        }
        const std::size_t kept = history.Size();
        ASSERT_LE(history.MemoryBytes(), c.maxBytes) << c.name;
        if (c.maxInstructions < c.steps) {
            ASSERT_EQ(kept, c.maxInstructions) << c.name;
        } else {
            ASSERT_GT(kept, 0U) << c.name;
            ASSERT_LT(kept, c.steps) << c.name;
        }

        Side<ReferenceMachine> reference(*start, input, 0);
        for (std::uint64_t i = 0; i < c.steps - kept; ++i) {
            reference.core.Step();
        }
        for (std::size_t i = 0; i < kept; ++i) {
            ASSERT_TRUE(current.core.StepBack()) << c.name;
        }
        EXPECT_FALSE(current.core.StepBack()) << c.name;
        EXPECT_EQ(Take(current), Take(reference)) << c.name;
        EXPECT_TRUE(current.state->Memory == reference.state->Memory) << c.name;

        current.core.Run(20);
        ASSERT_FALSE(history.Empty()) << c.name;
        const Snapshot now = Take(current);
        history.Clear();
        EXPECT_TRUE(history.Empty()) << c.name;
        EXPECT_EQ(history.Size(), 0U) << c.name;
        EXPECT_EQ(history.MemoryBytes(), 0U) << c.name;
        EXPECT_FALSE(current.core.StepBack()) << c.name;
        EXPECT_EQ(Take(current), now) << c.name;
        current.core.Step();
        EXPECT_EQ(history.Size(), 1U) << c.name;
    }
}

// A machine whose memory holds one instruction over and over, at every multiple of its length,
// with a history of the given bounds.
struct Repeating {
    Repeating(std::array<std::uint8_t, 4> instruction, std::size_t length,
              std::size_t maxInstructions, std::size_t maxBytes)
        : history(maxInstructions, maxBytes), side(*Memory(instruction, length), "", 0) {
        side.core.SetHistory(&history);
    }
    static std::unique_ptr<MachineState> Memory(std::array<std::uint8_t, 4> instruction,
                                                std::size_t length) {
        auto state = std::make_unique<MachineState>();
        for (std::size_t at = 0; at + length <= state->Memory.size(); at += length) {
            std::copy_n(instruction.begin(), length, state->Memory.begin() + at);
        }
        return state;
    }

    ExecutionHistory history;
    Side<Machine> side;
};

// A step and then a reset, again and again, made every run start away from where the last one
// ended, and each such run took a copy of the machine: 2000 of them held 131 MB against the
// 64 MiB bound, since logged runs went by their instruction count only. Whatever the runs, both
// bounds hold, in MemoryBytes and in the bytes the history really holds, and what is kept can be
// undone.
TEST(HistoryTest, RunsThatDoNotFollowOnStayWithinBothBounds) {
    // Enough for the copies of the machine that logging needs, and little more.
    constexpr std::size_t kTightBytes = 9u << 19;
    struct Case {
        const char* name;
        std::array<std::uint8_t, 4> instruction;
        std::size_t length;
        std::size_t maxBytes;
        int runs;
        std::uint64_t stepsPerRun;
    };
    const Case cases[] = {
        {"a step then a reset", {0, 0}, 2, ExecutionHistory::kMaxBytes, 2000, 1},
        {"a step then a reset, tight", {0, 0}, 2, kTightBytes, 40000, 1},
        // OUTB R0 with R0 0 writes nothing but logs the output mark of every instruction.
        {"writing runs then a reset, tight", {0x00, 0x83, 0, 0}, 4, kTightBytes, 300, 4096},
    };
    for (const Case& c : cases) {
        Repeating machine(c.instruction, c.length, ExecutionHistory::kMaxInstructions, c.maxBytes);
        ExecutionHistory& history = machine.history;
        MachineState& state = *machine.side.state;
        const std::size_t before = g_liveBytes;
        std::uint64_t executed = 0;
        for (int run = 0; run < c.runs; ++run) {
            executed += c.stepsPerRun == 1 ? (machine.side.core.Step(), 1)
                                           : machine.side.core.Run(c.stepsPerRun);
            state.PC = 0;
            const std::size_t held = g_liveBytes - before;
            ASSERT_LE(history.Size(), ExecutionHistory::kMaxInstructions) << c.name;
            ASSERT_LE(history.MemoryBytes(), c.maxBytes) << c.name << ", run " << run;
            ASSERT_LE(held, c.maxBytes) << c.name << ", run " << run;
            // Only the bookkeeping of the list of segments goes uncounted.
            ASSERT_LE(held, history.MemoryBytes() + (16u << 10)) << c.name << ", run " << run;
        }
        if (c.maxBytes == ExecutionHistory::kMaxBytes) {
            EXPECT_EQ(history.Size(), executed) << c.name;
        } else {
            EXPECT_LT(history.Size(), executed) << c.name;
        }
        for (std::size_t kept = history.Size(); kept > 0; --kept) {
            ASSERT_TRUE(machine.side.core.StepBack()) << c.name << ", " << kept << " kept";
        }
        EXPECT_FALSE(machine.side.core.StepBack()) << c.name;
        EXPECT_EQ(state.PC % c.length, 0U) << c.name;
    }
}

// The first step back after a long run once replayed every logged instruction, a million, into a
// ring of 32 MB it had to allocate and touch. It now replays the newest segment only, and the
// older ones as stepping back reaches them.
TEST(HistoryTest, StepBackAfterALongRunReplaysOnlyWhatItReaches) {
    constexpr std::uint64_t kRun = 1'500'000;
    constexpr std::uint64_t kBack = 150'000;
    Repeating machine({0, 0}, 2, ExecutionHistory::kMaxInstructions, ExecutionHistory::kMaxBytes);
    for (std::uint64_t executed = 0; executed < kRun;) {
        executed += machine.side.core.Run(std::min<std::uint64_t>(4096, kRun - executed));
    }
    ASSERT_EQ(machine.history.Size(), ExecutionHistory::kMaxInstructions);

    const std::size_t before = g_liveBytes;
    g_peakBytes = before;
    ASSERT_TRUE(machine.side.core.StepBack());
    EXPECT_LE(g_peakBytes - before, 4u << 20);
    for (std::uint64_t i = 1; i < kBack; ++i) {
        ASSERT_TRUE(machine.side.core.StepBack()) << i;
    }
    EXPECT_EQ(machine.history.Size(), ExecutionHistory::kMaxInstructions - kBack);

    Side<ReferenceMachine> reference(*Repeating::Memory({0, 0}, 2), "", 0);
    for (std::uint64_t i = 0; i < kRun - kBack; ++i) {
        reference.core.Step();
    }
    EXPECT_EQ(Take(machine.side), Take(reference));
}

}  // namespace
}  // namespace tarvix
