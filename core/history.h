#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "core/machine_state.h"

namespace tarvix {

// What executed instructions changed, newest last, so that each can be undone exactly. Bounded:
// the oldest records go first once it holds kMaxInstructions instructions or kMaxBytes bytes.
//
// Each instruction has a fixed record of what nearly every instruction changes (PC, IR, the
// operand, the flags and at most one register), written by the run loop in a few stores; the
// rarer changes (SP, memory bytes, a read, a write) follow as tagged items in a second ring of
// bytes. The run loop may go past the instruction bound by up to a batch during a Run, so that it
// drops the oldest records a batch at a time; the bound holds again when the Run returns.
//
// Writing those records costs a run at full speed more than half its speed, so where the bounds
// leave room for copies of the machine, the run loop writes none: it runs as fast as without a
// history and logs only what came from outside (each read's result and the output mark before
// each write), against a copy of the machine taken when a run does not follow on from the last
// one or the newest copy has seen enough instructions. The first step back replays the logged
// instructions from those copies, this time writing the records. The owner clears the history
// when it changes the machine's memory itself (a load); registers changed between runs are seen.
class ExecutionHistory {
public:
    static constexpr std::size_t kMaxInstructions = 1'000'000;
    static constexpr std::size_t kMaxBytes = 64u << 20;

    ExecutionHistory(std::size_t maxInstructions = kMaxInstructions,
                     std::size_t maxBytes = kMaxBytes);

    bool Empty() const { return Size() == 0; }
    // Instructions that can be undone.
    std::size_t Size() const;
    std::size_t MemoryBytes() const;
    void Clear();

private:
    friend class Machine;

    // What a logged instruction took from outside: a read's caret before it, what it took and
    // the characters; or a write's output mark before it.
    struct Outside {
        std::uint64_t caretOrMark;
        std::uint16_t characters;
        std::uint8_t taken;
    };
    // The registers a run leaves; a run that starts from others does not follow on.
    struct Registers {
        std::array<std::uint16_t, 16> r{};
        std::uint16_t pc = 0, sp = 0, ir = 0, operand = 0;
        bool z = false, n = false, c = false, v = false, inputAvailable = false;
        Registers() = default;
        explicit Registers(const MachineState& s);
        bool operator==(const Registers&) const = default;
    };
    // Instructions run without records from a copy of the machine, oldest first.
    struct Logged {
        std::unique_ptr<MachineState> start;
        std::uint64_t instructions = 0;
        std::vector<Outside> outside;
        Registers end;
        std::size_t endOutputMark = 0;
    };

    // Whether runs log rather than record; fixed by the bounds.
    bool Logs() const { return m_logged != nullptr; }
    // Around a logged run: the copy to log against, then what the run did.
    void BeginLogged(const MachineState& s, std::size_t outputMark);
    void EndLogged(std::uint64_t executed, const MachineState& s, std::size_t outputMark);
    void LogRead(std::size_t caret, std::size_t taken, std::uint16_t characters) {
        m_logged->back().outside.push_back({caret, characters, static_cast<std::uint8_t>(taken)});
    }
    void LogWrite(std::size_t mark) { m_logged->back().outside.push_back({mark, 0, 0}); }
    // While replaying: what the next read or write took from outside.
    const Outside& Replayed() { return *m_replayed++; }
    // Logged instructions not yet replayed into records.
    bool Pending() const { return m_pending > 0; }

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
    // Back within both bounds, at the end of a Run.
    void Trim();
    // The newest instruction's record, taken off the history. Not Empty().
    Undo PopNewest();

    std::size_t RingSize() const;
    std::size_t RingBytes() const;
    std::size_t TailIndex() const;
    void DropOldest(std::size_t count);
    void Grow();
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
    // The items, in the order of their entries; the ring grows as needed.
    std::vector<std::uint8_t> m_extras;
    std::size_t m_extrasHead = 0;
    std::size_t m_extrasSize = 0;
    // The logged runs, newer than every record; null when the bounds leave no room for copies.
    std::unique_ptr<std::deque<Logged>> m_logged;
    std::uint64_t m_pending = 0;
    // A copy of the machine is taken at least every m_loggedPerCopy instructions, so that a replay
    // runs at most that many more than the bound.
    std::uint64_t m_loggedPerCopy = 0;
    const Outside* m_replayed = nullptr;
};

}  // namespace tarvix
