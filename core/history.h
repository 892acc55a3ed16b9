#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "core/always_inline.h"
#include "core/machine_state.h"

namespace tarvix {

// What executed instructions changed, newest last, so that each can be undone exactly. Bounded:
// the oldest instructions go first once it holds kMaxInstructions instructions or kMaxBytes bytes,
// whatever the runs were like.
//
// Each recorded instruction has a fixed record of what nearly every instruction changes (PC, IR,
// the operand, the flags and at most one register), written by the run loop in a few stores; the
// rarer changes (SP, memory bytes, a read, a write) follow as tagged items in a second ring of
// bytes. The run loop may go past the instruction bound by up to a batch during a Run, so that it
// drops the oldest records a batch at a time; the bound holds again when the Run returns.
//
// Writing those records costs a run at full speed more than half its speed, so where the bounds
// leave room for copies of the machine, the run loop writes none: it runs as fast as without a
// history and logs only what came from outside (each read's result and the output mark before
// each write), in segments of at most a few tens of thousands of instructions, each starting from
// a copy of the machine. A run that does not start where the last one ended (registers changed
// between runs, as a reset does) notes only its registers; the owner clears the history when it
// loads memory and says when it changed a byte by hand, which starts a new copy. Stepping back
// replays the newest segment only, this time writing the records, so its cost does not grow with
// the run's length.
//
// The public part below the first block is for the run loop (core/machine.cpp): the recording
// modes as policy types with the same small members, and what stepping back needs.
class ExecutionHistory {
public:
    static constexpr std::size_t kMaxInstructions = 1'000'000;
    static constexpr std::size_t kMaxBytes = 64u << 20;

    ExecutionHistory(std::size_t maxInstructions = kMaxInstructions,
                     std::size_t maxBytes = kMaxBytes);

    bool Empty() const { return Size() == 0; }
    // The owner changed memory between two runs and keeps the history (an edit by hand): the
    // next run starts from a copy of its own, since a replay must find memory as it left it.
    void MemoryChangedBetweenRuns() { m_memoryChanged = true; }
    // Instructions that can be undone.
    std::size_t Size() const;
    // What the history holds: records, items, copies of the machine and logs, as allocated.
    std::size_t MemoryBytes() const;
    void Clear();

    // What a logged instruction took from outside: a read's caret before it, what it took and
    // the characters; or a write's output mark before it.
    struct Outside {
        std::uint64_t caretOrMark;
        std::uint16_t characters;
        std::uint8_t taken;
    };

    // What one instruction found before it ran. Z and N as the run loop keeps them (see
    // machine.cpp); register is 0 when the instruction wrote none, else kRegisterSaved | index.
    struct Entry {
        std::uint32_t zn;
        std::uint16_t pc;
        std::uint16_t ir;
        std::uint16_t operand;
        std::uint16_t value;
        bool c;
        bool v;
        std::uint8_t register_;
        std::uint8_t extras;  // bytes of items in the extras ring
    };
    static_assert(sizeof(Entry) == 16);
    static constexpr std::uint8_t kRegisterSaved = 0x10;

    // Everything one instruction changed, as StepBack applies it.
    struct Undo {
        Entry entry;
        bool spSaved = false;
        std::uint16_t sp = 0;
        // Newest write first.
        int bytes = 0;
        std::array<std::uint16_t, 2> addresses{};
        std::array<std::uint8_t, 2> oldBytes{};
        bool inputSaved = false;
        bool inputAvailable = false;
        std::uint8_t taken = 0;
        std::array<std::uint8_t, 2> characters{};
        std::size_t caret = 0;
        bool outputSaved = false;
        std::size_t outputMark = 0;
    };

    // Whether runs log rather than record; fixed by the bounds.
    bool LogsRuns() const { return m_loggedPerCopy > 0; }
    // Whether the newest instructions are logged: they are replayed before one is undone.
    bool NewestIsLogged() const;
    // The newest instruction's record, taken off the history. Not Empty(), not NewestIsLogged().
    Undo PopNewest();

    class Recorder;
    class Logger;
    class Replay;
    class Replayer;

private:
    // The registers a run leaves; a run that starts from others does not follow on.
    struct Registers {
        std::array<std::uint16_t, 16> r{};
        std::uint16_t pc = 0, sp = 0, ir = 0, operand = 0;
        bool z = false, n = false, c = false, v = false, inputAvailable = false;
        Registers() = default;
        explicit Registers(const MachineState& s);
        void ApplyTo(MachineState& s) const;
        bool operator==(const Registers&) const = default;
    };
    // A run that did not start where the one before it ended: after `at` instructions of the
    // segment, the machine went on from these registers.
    struct Restart {
        std::uint64_t at;
        Registers registers;
    };
    // Instructions run without records from a copy of the machine. The records with a smaller
    // index than position are older than it, the others newer.
    struct Segment {
        std::uint64_t position = 0;
        std::unique_ptr<MachineState> start;
        std::uint64_t instructions = 0;
        std::vector<Outside> outside;
        std::vector<Restart> restarts;
        Registers end;  // where its last run ended
    };

    // Around a logged run: where it logs, then what it did.
    std::vector<Outside>& BeginLogged(const MachineState& s);
    std::uint64_t LoggedRoom() const;
    void EndLogged(std::uint64_t executed, const MachineState& s);
    static std::size_t SegmentBytes(const Segment& segment);

    // For the run loop: the entries from m_tail up to m_limit may be written one after another;
    // at m_limit it calls MakeRoom with where it got to, and sets m_tail before anything outside
    // the core can look.
    Entry* MakeRoom(Entry* next);
    // Items of the instruction whose entry is e, which the run loop is executing.
    void SaveSp(Entry& e, std::uint16_t sp);
    void SaveByte(Entry& e, std::uint16_t address, std::uint8_t old);
    void SaveInput(Entry& e, bool available, std::size_t caret, std::size_t taken,
                   std::uint16_t characters);
    void SaveOutput(Entry& e, std::size_t mark);
    // Back within both bounds, oldest first; at the end of every Run.
    void Trim();

    std::size_t RingSize() const;
    std::size_t RingBytes() const;
    std::size_t TailIndex() const;
    std::uint64_t TailPosition() const { return m_headPosition + RingSize(); }
    // Records older than every segment.
    std::size_t OldestRecords() const;
    // The oldest records, or the oldest segment when it is older than every record; count is how
    // many records at most.
    void DropOldest(std::size_t count);
    void DropRecords(std::size_t count);
    void Grow();
    void GrowTo(std::size_t entries);
    void SaveItem(Entry& e, const std::uint8_t* bytes, std::size_t count);
    void PopExtras(std::uint8_t* bytes, std::size_t count);

    // Instructions kept, from both bounds.
    std::size_t m_maxInstructions;
    std::size_t m_maxBytes;
    // How far a Run may go past m_maxInstructions before it drops that many.
    std::size_t m_batch;
    // Rings whose sizes are powers of 2, so that an index wraps with a mask. The ring of entries
    // keeps one slot free, so that a full ring and an empty one differ; it grows while the
    // history fills up, up to m_largest entries.
    std::size_t m_largest;
    std::vector<Entry> m_entries;
    std::size_t m_head = 0;
    Entry* m_tail = nullptr;
    Entry* m_limit = nullptr;
    // Where the oldest record stands among all records written since the last Clear.
    std::uint64_t m_headPosition = 0;
    // The items, in the order of their entries; the ring grows as needed.
    std::vector<std::uint8_t> m_extras;
    std::size_t m_extrasHead = 0;
    std::size_t m_extrasSize = 0;

    // The logged segments, oldest first, and how many instructions they hold together.
    std::deque<Segment> m_segments;
    std::uint64_t m_logged = 0;
    // The oldest instructions of the oldest segment that are past the instruction bound: a segment
    // is dropped whole, and until then they are not counted.
    std::uint64_t m_pastBound = 0;
    // A segment ends once it holds this many instructions (0: runs record instead of logging),
    // so that a replay runs at most that many, or this many bytes.
    std::uint64_t m_loggedPerCopy = 0;
    std::size_t m_segmentBytes = 0;
    // Memory changed since the last run: the next logged run needs a copy of its own.
    bool m_memoryChanged = false;
    // While replaying: the next thing that came from outside.
    const Outside* m_replayed = nullptr;
};

// Writes a record for every instruction: the run loop's locals for the next free entry and the
// end of the free run of entries, written back before anything outside the core can look.
class ExecutionHistory::Recorder {
public:
    // Reads and writes go to the buffers; the caret before a read and the output mark before a
    // write are kept.
    static constexpr bool kReplays = false;
    static constexpr bool kKeepsOutside = true;

    explicit Recorder(ExecutionHistory& history) : m_history(&history) {}

    TARVIX_ALWAYS_INLINE void Load() {
        m_next = m_history->m_tail;
        m_limit = m_history->m_limit;
    }
    TARVIX_ALWAYS_INLINE void Store() { m_history->m_tail = m_next; }
    // Before each instruction, with the machine as the run loop keeps it.
    TARVIX_ALWAYS_INLINE void Record(const MachineState& s, unsigned zn, std::size_t pc,
                                     unsigned ir) {
        if (m_next == m_limit) [[unlikely]] {
            m_next = m_history->MakeRoom(m_next);
            m_limit = m_history->m_limit;
        }
        Entry& entry = *m_next++;
        entry.zn = zn;
        entry.pc = static_cast<std::uint16_t>(pc);
        entry.ir = static_cast<std::uint16_t>(ir);
        entry.operand = s.OperandWord;
        entry.c = s.C;
        entry.v = s.V;
        entry.register_ = 0;
        entry.extras = 0;
    }
    TARVIX_ALWAYS_INLINE void SaveRegister(unsigned index, std::uint16_t old) {
        m_next[-1].register_ = static_cast<std::uint8_t>(kRegisterSaved | index);
        m_next[-1].value = old;
    }
    TARVIX_ALWAYS_INLINE void SaveSp(std::uint16_t sp) { m_history->SaveSp(m_next[-1], sp); }
    TARVIX_ALWAYS_INLINE void SaveByte(std::uint16_t address, std::uint8_t old) {
        m_history->SaveByte(m_next[-1], address, old);
    }
    // After a read: InputAvailable before it, the caret before it, what it took.
    TARVIX_ALWAYS_INLINE void SaveRead(bool available, std::size_t caret, std::size_t taken,
                                       std::uint16_t characters) {
        m_history->SaveInput(m_next[-1], available, caret, taken, characters);
    }
    // Before a write: the output mark.
    TARVIX_ALWAYS_INLINE void SaveWrite(std::size_t mark) {
        m_history->SaveOutput(m_next[-1], mark);
    }
    // When the run returns.
    void Finish() { m_history->Trim(); }

protected:
    ExecutionHistory* m_history;
    Entry* m_next = nullptr;
    Entry* m_limit = nullptr;
};

// Logs only what came from outside, into the newest segment; everything else costs nothing.
class ExecutionHistory::Logger {
public:
    static constexpr bool kReplays = false;
    static constexpr bool kKeepsOutside = true;

    // Starts logging a run of the machine s: on in the newest segment, or in a new one from a
    // copy of the machine.
    Logger(ExecutionHistory& history, const MachineState& s)
        : m_history(&history), m_outside(&history.BeginLogged(s)) {}
    // How many instructions the run may log before the segment is full; at least 1.
    std::uint64_t Room() const { return m_history->LoggedRoom(); }
    // What the run did, executed instructions leaving the machine as s.
    void End(std::uint64_t executed, const MachineState& s) { m_history->EndLogged(executed, s); }

    TARVIX_ALWAYS_INLINE void Load() {}
    TARVIX_ALWAYS_INLINE void Store() {}
    TARVIX_ALWAYS_INLINE void Record(const MachineState&, unsigned, std::size_t, unsigned) {}
    TARVIX_ALWAYS_INLINE void SaveRegister(unsigned, std::uint16_t) {}
    TARVIX_ALWAYS_INLINE void SaveSp(std::uint16_t) {}
    TARVIX_ALWAYS_INLINE void SaveByte(std::uint16_t, std::uint8_t) {}
    TARVIX_ALWAYS_INLINE void SaveRead(bool, std::size_t caret, std::size_t taken,
                                       std::uint16_t characters) {
        m_outside->push_back({caret, characters, static_cast<std::uint8_t>(taken)});
    }
    TARVIX_ALWAYS_INLINE void SaveWrite(std::size_t mark) { m_outside->push_back({mark, 0, 0}); }
    void Finish() {}

private:
    ExecutionHistory* m_history;
    std::vector<Outside>* m_outside;
};

// The newest segment, taken off the history to be run again from its copy of the machine with a
// Replayer, in stretches between the points where its runs restarted.
class ExecutionHistory::Replay {
public:
    explicit Replay(ExecutionHistory& history);
    Replay(const Replay&) = delete;
    Replay& operator=(const Replay&) = delete;

    // The machine to run it on.
    MachineState& State() { return *m_segment.start; }
    // How many instructions to run next, the registers of a restart applied first; 0 at the end.
    std::uint64_t NextStretch();
    // At the end: the records within the bounds again. A debug build checks that the replay ended
    // where the logged run ended, with memory as machine's (the machine the segment was run on).
    void Finish(const MachineState& machine);

private:
    ExecutionHistory& m_history;
    Segment m_segment;
    std::size_t m_keep;
    std::size_t m_nextRestart = 0;
    std::uint64_t m_done = 0;
};

// Records the instructions of a Replay again, taking what came from outside from its log.
class ExecutionHistory::Replayer : public Recorder {
public:
    static constexpr bool kReplays = true;

    explicit Replayer(ExecutionHistory& history) : Recorder(history) {}

    // What the next read or write took from outside.
    TARVIX_ALWAYS_INLINE const Outside& Replayed() { return *m_history->m_replayed++; }
};

}  // namespace tarvix
