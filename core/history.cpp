#include "core/history.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>
#include <utility>

namespace tarvix {

namespace {

// Items in the extras ring are their payload followed by their tag, so that they are read back
// from the newest end.
enum Tag : std::uint8_t { kSpTag = 1, kByteTag, kInputTag, kOutputTag };

constexpr std::size_t kSpSize = 2;
constexpr std::size_t kByteSize = 3;
constexpr std::size_t kInputSize = 12;  // available, taken, two characters, the caret
constexpr std::size_t kOutputSize = 8;

// A ring grows from this many entries, so that a history that is set but little used stays small.
constexpr std::size_t kFirstEntries = 4096;
constexpr std::size_t kLargestBatch = 4096;

// Runs log rather than record when the bounds leave room for this many copies of the machine
// besides the records. A segment ends after an eighth of the instruction bound or a share of the
// byte bound, whichever comes first, and never holds more than kMostLoggedPerCopy: a step back
// replays at most that many instructions, about 2 ms on the loops of bench/. Shorter segments
// take more copies: one every 2^16 instructions added 4% to the host instructions of a run.
constexpr std::size_t kLoggedCopies = 32;
constexpr std::uint64_t kMostLoggedPerCopy = 1u << 17;

}  // namespace

ExecutionHistory::ExecutionHistory(std::size_t maxInstructions, std::size_t maxBytes)
    : m_maxInstructions(std::min(maxInstructions, maxBytes / sizeof(Entry))),
      m_maxBytes(maxBytes),
      m_batch(std::clamp<std::size_t>(m_maxInstructions, 1, kLargestBatch)) {
    if (maxBytes / 2 >= kLoggedCopies * sizeof(MachineState)) {
        m_loggedPerCopy = std::clamp<std::uint64_t>(m_maxInstructions / 8, 1, kMostLoggedPerCopy);
        m_segmentBytes = maxBytes / kLoggedCopies;
    }
    // A replay writes the records of a whole segment before the oldest beyond the bound go.
    m_largest =
        std::bit_ceil(m_maxInstructions + std::max<std::size_t>(m_batch, m_loggedPerCopy) + 1);
}

ExecutionHistory::Registers::Registers(const MachineState& s)
    : r(s.R),
      pc(s.PC),
      sp(s.SP),
      ir(s.IR),
      operand(s.OperandWord),
      z(s.Z),
      n(s.N),
      c(s.C),
      v(s.V),
      inputAvailable(s.InputAvailable) {}

void ExecutionHistory::Registers::ApplyTo(MachineState& s) const {
    s.R = r;
    s.PC = pc;
    s.SP = sp;
    s.IR = ir;
    s.OperandWord = operand;
    s.Z = z;
    s.N = n;
    s.C = c;
    s.V = v;
    s.InputAvailable = inputAvailable;
}

std::size_t ExecutionHistory::Size() const {
    return static_cast<std::size_t>(RingSize() + m_logged - m_pastBound);
}

std::size_t ExecutionHistory::SegmentBytes(const Segment& segment) {
    return sizeof(Segment) + sizeof(MachineState) + segment.outside.capacity() * sizeof(Outside) +
           segment.restarts.capacity() * sizeof(Restart);
}

std::size_t ExecutionHistory::MemoryBytes() const {
    std::size_t bytes = RingBytes();
    for (const Segment& segment : m_segments) {
        bytes += SegmentBytes(segment);
    }
    return bytes;
}

bool ExecutionHistory::NewestIsLogged() const {
    return !m_segments.empty() && m_segments.back().position == TailPosition();
}

std::vector<ExecutionHistory::Outside>& ExecutionHistory::BeginLogged(const MachineState& s) {
    const Registers now(s);
    const bool memoryChanged = std::exchange(m_memoryChanged, false);
    if (!memoryChanged && NewestIsLogged() && LoggedRoom() > 0) {
        Segment& last = m_segments.back();
        if (!(last.end == now)) {
            // Memory is as the last run left it: only the registers changed.
            last.restarts.push_back({last.instructions, now});
            last.end = now;
        }
        return last.outside;
    }
    Segment& segment = m_segments.emplace_back();
    segment.position = TailPosition();
    segment.start = std::make_unique<MachineState>(s);
    segment.end = now;
    return segment.outside;
}

std::uint64_t ExecutionHistory::LoggedRoom() const {
    const Segment& last = m_segments.back();
    if (last.instructions >= m_loggedPerCopy || SegmentBytes(last) >= m_segmentBytes) {
        return 0;
    }
    return m_loggedPerCopy - last.instructions;
}

void ExecutionHistory::EndLogged(std::uint64_t executed, const MachineState& s) {
    Segment& last = m_segments.back();
    if (last.instructions == 0 && executed == 0) {
        m_segments.pop_back();  // a copy with nothing to replay from it
        return;
    }
    last.instructions += executed;
    last.end = Registers(s);
    m_logged += executed;
    Trim();
}

std::size_t ExecutionHistory::TailIndex() const {
    const auto tail = static_cast<std::size_t>(m_tail - m_entries.data());
    return tail == m_entries.size() ? 0 : tail;
}

std::size_t ExecutionHistory::RingSize() const {
    if (m_entries.empty()) {
        return 0;
    }
    return (TailIndex() + m_entries.size() - m_head) & (m_entries.size() - 1);
}

std::size_t ExecutionHistory::RingBytes() const {
    return RingSize() * sizeof(Entry) + m_extrasSize;
}

std::size_t ExecutionHistory::OldestRecords() const {
    return m_segments.empty()
               ? RingSize()
               : static_cast<std::size_t>(m_segments.front().position - m_headPosition);
}

void ExecutionHistory::Clear() {
    // The memory goes back too: a history may have grown to tens of megabytes.
    std::vector<Entry>().swap(m_entries);
    std::vector<std::uint8_t>().swap(m_extras);
    m_head = 0;
    m_tail = m_limit = nullptr;
    m_headPosition = 0;
    m_extrasHead = m_extrasSize = 0;
    m_segments.clear();
    m_memoryChanged = false;
    m_logged = 0;
    m_pastBound = 0;
}

ExecutionHistory::Entry* ExecutionHistory::MakeRoom(Entry* next) {
    m_tail = next;
    if (m_entries.empty()) {
        m_entries.resize(std::min(kFirstEntries, m_largest));
        m_head = 0;
        m_tail = m_entries.data();
    }
    if (RingSize() + 1 == m_entries.size() && m_entries.size() < m_largest) {
        Grow();
    }
    while (RingSize() + 1 == m_entries.size()) {
        DropOldest(m_batch);
    }
    const std::size_t tail = TailIndex();
    m_tail = m_entries.data() + tail;
    const std::size_t free = m_entries.size() - 1 - RingSize();
    m_limit = m_tail + std::min(free, m_entries.size() - tail);
    return m_tail;
}

void ExecutionHistory::Grow() {
    GrowTo(std::min(m_entries.size() * 2, m_largest));
}

void ExecutionHistory::GrowTo(std::size_t entries) {
    const std::size_t size = RingSize();
    std::vector<Entry> grown(entries);
    for (std::size_t i = 0; i < size; ++i) {
        grown[i] = m_entries[(m_head + i) & (m_entries.size() - 1)];
    }
    m_entries.swap(grown);
    m_head = 0;
    m_tail = m_entries.data() + size;
    m_limit = m_tail;  // the run loop asks MakeRoom for the free run in the new ring
}

void ExecutionHistory::DropOldest(std::size_t count) {
    if (const std::size_t older = OldestRecords(); older > 0) {
        DropRecords(std::min(count, older));
        return;
    }
    // No record is older than this segment: it goes, whole; the newer records do not need it.
    m_logged -= m_segments.front().instructions;
    m_pastBound = 0;
    m_segments.pop_front();
}

void ExecutionHistory::DropRecords(std::size_t count) {
    // A run at full speed drops a batch every batch of instructions: no division per entry.
    m_headPosition += count;
    std::size_t extras = 0;
    while (count > 0) {
        const std::size_t run = std::min(count, m_entries.size() - m_head);
        for (std::size_t i = m_head; i < m_head + run; ++i) {
            extras += m_entries[i].extras;
        }
        m_head = (m_head + run) & (m_entries.size() - 1);
        count -= run;
    }
    if (extras > 0) {
        m_extrasHead = (m_extrasHead + extras) & (m_extras.size() - 1);
        m_extrasSize -= extras;
    }
}

void ExecutionHistory::Trim() {
    // The instruction bound: the oldest first. Of a segment that the newer instructions do not
    // hold the bound without, only the count goes.
    while (Size() > m_maxInstructions) {
        const std::size_t excess = Size() - m_maxInstructions;
        if (OldestRecords() == 0 && excess < m_segments.front().instructions - m_pastBound) {
            m_pastBound += excess;
        } else {
            DropOldest(excess);
        }
    }
    // The byte bound, in the same order.
    std::size_t logged = MemoryBytes() - RingBytes();
    while (RingBytes() + logged > m_maxBytes && (RingSize() > 0 || !m_segments.empty())) {
        if (OldestRecords() == 0) {
            logged -= SegmentBytes(m_segments.front());
        }
        DropOldest(1);
    }
}

void ExecutionHistory::SaveItem(Entry& e, const std::uint8_t* bytes, std::size_t count) {
    if (m_extrasSize + count > m_extras.size()) {
        std::vector<std::uint8_t> grown(std::max<std::size_t>(m_extras.size() * 2, 256));
        for (std::size_t i = 0; i < m_extrasSize; ++i) {
            grown[i] = m_extras[(m_extrasHead + i) & (m_extras.size() - 1)];
        }
        m_extras.swap(grown);
        m_extrasHead = 0;
    }
    const std::size_t at = (m_extrasHead + m_extrasSize) & (m_extras.size() - 1);
    if (at + count <= m_extras.size()) {
        std::memcpy(m_extras.data() + at, bytes, count);
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            m_extras[(at + i) & (m_extras.size() - 1)] = bytes[i];
        }
    }
    m_extrasSize += count;
    e.extras = static_cast<std::uint8_t>(e.extras + count);
    // The entry being written may not be counted yet, and is never dropped: the newest counted
    // one stays. Most of the time even a full ring of entries leaves room.
    if (m_entries.size() * sizeof(Entry) + m_extrasSize <= m_maxBytes) {
        return;
    }
    while (RingSize() > 1 && RingBytes() > m_maxBytes) {
        DropOldest(1);
    }
}

void ExecutionHistory::SaveSp(Entry& e, std::uint16_t sp) {
    const std::uint8_t item[] = {static_cast<std::uint8_t>(sp), static_cast<std::uint8_t>(sp >> 8),
                                 kSpTag};
    SaveItem(e, item, sizeof item);
}

void ExecutionHistory::SaveByte(Entry& e, std::uint16_t address, std::uint8_t old) {
    const std::uint8_t item[] = {static_cast<std::uint8_t>(address),
                                 static_cast<std::uint8_t>(address >> 8), old, kByteTag};
    SaveItem(e, item, sizeof item);
}

void ExecutionHistory::SaveInput(Entry& e, bool available, std::size_t caret, std::size_t taken,
                                 std::uint16_t characters) {
    std::uint8_t item[kInputSize + 1] = {available, static_cast<std::uint8_t>(taken),
                                         static_cast<std::uint8_t>(characters),
                                         static_cast<std::uint8_t>(characters >> 8)};
    const std::uint64_t wide = caret;
    std::memcpy(item + 4, &wide, sizeof wide);
    item[kInputSize] = kInputTag;
    SaveItem(e, item, sizeof item);
}

void ExecutionHistory::SaveOutput(Entry& e, std::size_t mark) {
    std::uint8_t item[kOutputSize + 1];
    const std::uint64_t wide = mark;
    std::memcpy(item, &wide, sizeof wide);
    item[kOutputSize] = kOutputTag;
    SaveItem(e, item, sizeof item);
}

void ExecutionHistory::PopExtras(std::uint8_t* bytes, std::size_t count) {
    m_extrasSize -= count;
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] = m_extras[(m_extrasHead + m_extrasSize + i) & (m_extras.size() - 1)];
    }
}

ExecutionHistory::Undo ExecutionHistory::PopNewest() {
    const std::size_t tail = TailIndex();
    m_tail = m_entries.data() + (tail == 0 ? m_entries.size() : tail) - 1;
    m_limit = m_tail;  // the next Run finds the free slots again
    Undo undo{.entry = *m_tail};
    std::size_t left = undo.entry.extras;
    while (left > 0) {
        std::uint8_t tag;
        PopExtras(&tag, 1);
        std::uint8_t item[kInputSize];
        switch (tag) {
            case kSpTag:
                PopExtras(item, kSpSize);
                undo.spSaved = true;
                undo.sp = static_cast<std::uint16_t>(item[0] | item[1] << 8);
                left -= kSpSize;
                break;
            case kByteTag:
                PopExtras(item, kByteSize);
                if (undo.bytes < static_cast<int>(undo.addresses.size())) {
                    undo.addresses[undo.bytes] = static_cast<std::uint16_t>(item[0] | item[1] << 8);
                    undo.oldBytes[undo.bytes] = item[2];
                    ++undo.bytes;
                }
                left -= kByteSize;
                break;
            case kInputTag: {
                PopExtras(item, kInputSize);
                undo.inputSaved = true;
                undo.inputAvailable = item[0] != 0;
                undo.taken = item[1];
                undo.characters = {item[2], item[3]};
                std::uint64_t wide;
                std::memcpy(&wide, item + 4, sizeof wide);
                undo.caret = static_cast<std::size_t>(wide);
                left -= kInputSize;
                break;
            }
            case kOutputTag: {
                PopExtras(item, kOutputSize);
                undo.outputSaved = true;
                std::uint64_t wide;
                std::memcpy(&wide, item, sizeof wide);
                undo.outputMark = static_cast<std::size_t>(wide);
                left -= kOutputSize;
                break;
            }
        }
        --left;  // the tag
    }
    return undo;
}

ExecutionHistory::Replay::Replay(ExecutionHistory& history)
    : m_history(history), m_segment(std::move(history.m_segments.back())), m_keep(history.Size()) {
    history.m_segments.pop_back();
    history.m_logged -= m_segment.instructions;
    if (history.m_segments.empty()) {
        history.m_pastBound = 0;  // were this segment's, now dropped as records in Finish
    }
    history.m_replayed = m_segment.outside.data();
    // The ring at the size the records need, at once: each size it grew through on the way was
    // memory the host had to hand over anew, a page fault every 4 KiB.
    const std::size_t needed = std::min(
        std::bit_ceil(history.RingSize() + static_cast<std::size_t>(m_segment.instructions) + 1),
        history.m_largest);
    if (history.m_entries.size() < needed) {
        history.GrowTo(needed);
    }
}

std::uint64_t ExecutionHistory::Replay::NextStretch() {
    const std::vector<Restart>& restarts = m_segment.restarts;
    while (m_nextRestart < restarts.size() && restarts[m_nextRestart].at == m_done) {
        restarts[m_nextRestart++].registers.ApplyTo(*m_segment.start);
    }
    const std::uint64_t until =
        m_nextRestart < restarts.size() ? restarts[m_nextRestart].at : m_segment.instructions;
    const std::uint64_t stretch = until - m_done;
    m_done = until;
    return stretch;
}

void ExecutionHistory::Replay::Finish([[maybe_unused]] const MachineState& machine) {
    // A replay that ends elsewhere would undo into states the machine never had.
    assert(Registers(*m_segment.start) == m_segment.end);
    assert(m_segment.start->Memory == machine.Memory);
    assert(m_history.m_replayed == m_segment.outside.data() + m_segment.outside.size());
    m_history.m_replayed = nullptr;
    // The oldest segment's instructions past the bound were replayed too; they go now.
    while (m_history.Size() > m_keep) {
        m_history.DropOldest(m_history.Size() - m_keep);
    }
    m_history.Trim();
}

}  // namespace tarvix
