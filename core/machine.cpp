#include "core/machine.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <memory>

#include "core/instruction_set.h"

// Computed goto where the compiler has it, a switch elsewhere. TARVIX_SWITCH_DISPATCH builds the
// switch on any compiler, so that the tests run both.
#if defined(__GNUC__) && !defined(TARVIX_SWITCH_DISPATCH)
#define TARVIX_COMPUTED_GOTO 1
#else
#define TARVIX_COMPUTED_GOTO 0
#endif

#if defined(__GNUC__)
#define TARVIX_ALWAYS_INLINE [[gnu::always_inline]] inline
#elif defined(_MSC_VER)
#define TARVIX_ALWAYS_INLINE __forceinline
#else
#define TARVIX_ALWAYS_INLINE inline
#endif

// pc never leaves 0..0xFFFF; told so, the compiler drops the truncation before a stop check.
#if defined(__GNUC__)
#define TARVIX_ASSUME(condition)     \
    do {                             \
        if (!(condition)) {          \
            __builtin_unreachable(); \
        }                            \
    } while (false)
#else
#define TARVIX_ASSUME(condition) \
    do {                         \
    } while (false)
#endif

namespace tarvix {

namespace {

constexpr bool Sign(unsigned value) {
    return (value & 0x8000) != 0;
}

constexpr unsigned FieldA(unsigned ir) {
    return ir >> 4 & 0xF;
}

constexpr unsigned FieldB(unsigned ir) {
    return ir & 0xF;
}

// Two bytes of memory as a word, in one load where the host is little-endian too.
TARVIX_ALWAYS_INLINE unsigned LittleEndianWord(const std::uint8_t* bytes) {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint16_t word;
        std::memcpy(&word, bytes, sizeof word);
        return word;
    } else {
        return static_cast<unsigned>(bytes[0] | bytes[1] << 8);
    }
}

// The word at pc, low byte first, and pc moved past it along the ring of sequential fetches.
TARVIX_ALWAYS_INLINE unsigned FetchWord(const std::uint8_t* memory, std::size_t& pc) {
    // Away from the end of the ring the two bytes are simply the next two.
    if (pc < 0xFFFD) [[likely]] {
        const unsigned word = LittleEndianWord(memory + pc);
        pc += 2;
        return word;
    }
    const unsigned low = memory[pc];
    pc = MachineState::NextPC(pc);
    const unsigned high = memory[pc];
    pc = MachineState::NextPC(pc);
    return low | high << 8;
}

// The operand word that follows an instruction, stored in the state at once (see Interpret).
TARVIX_ALWAYS_INLINE std::size_t TakeOperand(MachineState& s, std::size_t& pc) {
    const unsigned operand = FetchWord(s.Memory.data(), pc);
    s.OperandWord = static_cast<std::uint16_t>(operand);
    return operand;
}

// A data word; one at 0xFFFF takes its high byte from 0x0000.
TARVIX_ALWAYS_INLINE unsigned ReadWordAt(const std::uint8_t* memory, std::size_t address) {
    if (address != 0xFFFF) [[likely]] {
        return LittleEndianWord(memory + address);
    }
    return static_cast<unsigned>(memory[0xFFFF] | memory[0] << 8);
}

// Targets outside 0..0xFFFF come back round the ring of 0xFFFF sequential addresses.
TARVIX_ALWAYS_INLINE unsigned BranchTarget(unsigned pc, unsigned ir) {
    int target = static_cast<int>(pc) + static_cast<std::int8_t>(ir & 0xFF);
    if (target < 0) {
        target += 0xFFFF;
    } else if (target > 0xFFFF) {
        target -= 0xFFFF;
    }
    return static_cast<unsigned>(target);
}

// Z and N in one word, most often the 16-bit result they were set from: Z is set when its low 16
// bits are 0, N when bit 15 or bit 16 is. Bit 16 holds the N that an instruction setting only Z
// kept.
constexpr unsigned kKeptN = 0x10000;

TARVIX_ALWAYS_INLINE bool ZeroOf(unsigned zn) {
    return (zn & 0xFFFF) == 0;
}

TARVIX_ALWAYS_INLINE bool NegativeOf(unsigned zn) {
    return (zn & (kKeptN | 0x8000)) != 0;
}

// The state's Z and N as a zn word: N into bit 16 and, for a clear Z, a 1 into bit 8.
TARVIX_ALWAYS_INLINE unsigned LoadZn(const MachineState& s) {
    static_assert(offsetof(MachineState, N) == offsetof(MachineState, Z) + 1);
    if constexpr (std::endian::native == std::endian::little) {
        std::uint16_t zAndN;
        std::memcpy(&zAndN, &s.Z, sizeof zAndN);
        return (zAndN ^ 1U) << 8;
    } else {
        return (s.Z ? 0 : 0x100) | (s.N ? kKeptN : 0);
    }
}

// Z from value (below 0x8000), N as it was.
TARVIX_ALWAYS_INLINE unsigned KeepN(unsigned zn, unsigned value) {
    return (NegativeOf(zn) ? kKeptN : 0) | value;
}

// The writes that the observer hears about; the caller has brought the state up to date.
// A push writes the low byte at SP and the high byte after it; at each notice SP still points at
// the byte just written, as two one-byte pushes leave it. SP is read once, not after each notice.
TARVIX_ALWAYS_INLINE void PushWord(MachineState& s, MachineObserver& observer, unsigned value) {
    const std::uint16_t low = s.SP;
    const auto high = static_cast<std::uint16_t>(MachineState::NextSP(low));
    s.Memory[low] = static_cast<std::uint8_t>(value);
    observer.RebuildListingRow(low);
    s.SP = high;
    s.Memory[high] = static_cast<std::uint8_t>(value >> 8);
    observer.RebuildListingRow(high);
    s.SP = static_cast<std::uint16_t>(MachineState::NextSP(high));
}

TARVIX_ALWAYS_INLINE unsigned PopWord(MachineState& s) {
    s.DecrementSP();
    const unsigned high = s.Memory[s.SP];
    s.DecrementSP();
    return high << 8 | s.Memory[s.SP];
}

TARVIX_ALWAYS_INLINE void StoreWordAt(MachineState& s, MachineObserver& observer, unsigned address,
                                      unsigned value) {
    const auto next = static_cast<std::uint16_t>(address + 1);
    s.Memory[address] = static_cast<std::uint8_t>(value);
    s.Memory[next] = static_cast<std::uint8_t>(value >> 8);
    observer.RebuildListingRow(static_cast<std::uint16_t>(address));
    observer.RebuildListingRow(next);
}

TARVIX_ALWAYS_INLINE void StoreByteAt(MachineState& s, MachineObserver& observer, unsigned address,
                                      unsigned value) {
    s.Memory[address] = static_cast<std::uint8_t>(value);
    observer.RebuildListingRow(static_cast<std::uint16_t>(address));
}

#if TARVIX_COMPUTED_GOTO
// Index into the list of labels: 0 for an undefined encoding, then the instructions in order.
constexpr std::array<std::uint8_t, 256> kHandlerIndex = [] {
    std::array<std::uint8_t, 256> table{};
    std::uint8_t next = 1;
#define TARVIX_INDEX(name, ...) table[static_cast<std::uint8_t>(Opcode::name)] = next++;
    TARVIX_INSTRUCTIONS(TARVIX_INDEX)
#undef TARVIX_INDEX
    return table;
}();

std::array<void*, 256> ExpandLabels(void* const* labels) {
    std::array<void*, 256> targets{};
    for (std::size_t i = 0; i < targets.size(); ++i) {
        targets[i] = labels[kHandlerIndex[i]];
    }
    return targets;
}
#endif

}  // namespace

void Machine::FetchInstruction() {
    std::size_t pc = m_state.PC;
    m_state.IR = static_cast<std::uint16_t>(FetchWord(m_state.Memory.data(), pc));
    m_state.PC = static_cast<std::uint16_t>(pc);
}

void Machine::FetchOperand(bool wide) {
    std::size_t pc = m_state.PC;
    if (wide) {
        m_state.OperandWord = static_cast<std::uint16_t>(FetchWord(m_state.Memory.data(), pc));
    } else {
        m_state.OperandWord = m_state.Memory[pc];
        pc = MachineState::NextPC(pc);
    }
    m_state.PC = static_cast<std::uint16_t>(pc);
}

// PC, IR, Z and N live in locals, which the compiler keeps in host registers; they are written
// back before anything outside the core can look (a notice to the observer, an input or output
// call) and when the interpreter returns. The operand, C and V are written straight into the
// state: each is one store or one flag set, in memory as in a register, and there it needs no
// writing back. Kept in locals, the operand cost 1 more host instruction per simulated
// instruction on the memory and input/output loops of bench/, and C and V 2 more on the register
// loop and 7 more on the other two, spilled around every call out of the core.
//
// Recording (Full) adds one entry per instruction, written before the fetch from the locals as
// they are, and the old value of the register the instruction writes; the rarer changes are
// saved through calls to the history before they happen. The next free entry and the end of the
// free run of entries are locals too, written back with the rest. Logging (Log) runs as fast as
// no history and notes only what reads and writes got from outside; replaying (Replay) records
// logged instructions again, taking what came from outside from the log instead of the buffers.
template <bool kCheckStops, Machine::Recording kMode>
Machine::Outcome Machine::Loop(std::uint64_t maxSteps, const AddressSet* stopBefore,
                               bool fetchFirst) {
    constexpr bool kRecord = kMode == Recording::Full || kMode == Recording::Replay;
    // Memory, registers and change marks are reached through one base pointer, which leaves the
    // host registers to the locals.
    MachineState& s = m_state;
    std::size_t pc;  // as wide as a pointer, to index memory without a conversion
    unsigned ir;
    unsigned zn;
    std::uint64_t remaining = maxSteps;
    RunEnd end = RunEnd::StepLimit;
    ExecutionHistory* const history = m_history;
    ExecutionHistory::Entry* next = nullptr;
    ExecutionHistory::Entry* limit = nullptr;

#define TARVIX_LOAD()                 \
    do {                              \
        pc = s.PC;                    \
        ir = s.IR;                    \
        zn = LoadZn(s);               \
        if constexpr (kRecord) {      \
            next = history->m_tail;   \
            limit = history->m_limit; \
        }                             \
    } while (false)

#define TARVIX_SYNC()                          \
    do {                                       \
        s.PC = static_cast<std::uint16_t>(pc); \
        s.IR = static_cast<std::uint16_t>(ir); \
        s.Z = ZeroOf(zn);                      \
        s.N = NegativeOf(zn);                  \
        if constexpr (kRecord) {               \
            history->m_tail = next;            \
        }                                      \
    } while (false)
    // A call out of the core sees the machine up to date; the locals are read back afterwards
    // rather than kept across it, which would cost as much and take host registers.
#define TARVIX_OUTSIDE(call) \
    do {                     \
        TARVIX_SYNC();       \
        call;                \
        TARVIX_LOAD();       \
    } while (false)
#define TARVIX_WRITE_REGISTER(index, written)                                          \
    do {                                                                               \
        if constexpr (kRecord) {                                                       \
            next[-1].register_ =                                                       \
                static_cast<std::uint8_t>(ExecutionHistory::kRegisterSaved | (index)); \
            next[-1].value = s.R[index];                                               \
        }                                                                              \
        s.R[index] = static_cast<std::uint16_t>(written);                              \
        s.ChangeMarks[index] = true;                                                   \
    } while (false)
    // The instruction about to be fetched (or the one in IR) gets its entry.
#define TARVIX_RECORD()                                \
    do {                                               \
        if constexpr (kRecord) {                       \
            if (next == limit) [[unlikely]] {          \
                next = history->MakeRoom(next);        \
                limit = history->m_limit;              \
            }                                          \
            ExecutionHistory::Entry& entry = *next++;  \
            entry.zn = zn;                             \
            entry.pc = static_cast<std::uint16_t>(pc); \
            entry.ir = static_cast<std::uint16_t>(ir); \
            entry.operand = s.OperandWord;             \
            entry.c = s.C;                             \
            entry.v = s.V;                             \
            entry.register_ = 0;                       \
            entry.extras = 0;                          \
        }                                              \
    } while (false)
#define TARVIX_SAVE_SP()                     \
    do {                                     \
        if constexpr (kRecord) {             \
            history->SaveSp(next[-1], s.SP); \
        }                                    \
    } while (false)
#define TARVIX_SAVE_BYTE(address)                                   \
    do {                                                            \
        if constexpr (kRecord) {                                    \
            const auto saved = static_cast<std::uint16_t>(address); \
            history->SaveByte(next[-1], saved, s.Memory[saved]);    \
        }                                                           \
    } while (false)
#define TARVIX_SAVE_WORD(address)                                    \
    do {                                                             \
        TARVIX_SAVE_BYTE(address);                                   \
        TARVIX_SAVE_BYTE(static_cast<std::uint16_t>((address) + 1)); \
    } while (false)
    // A push saves SP and the two bytes it writes, in the order PushWord writes them.
#define TARVIX_SAVE_PUSH()                            \
    do {                                              \
        TARVIX_SAVE_SP();                             \
        TARVIX_SAVE_BYTE(s.SP);                       \
        TARVIX_SAVE_BYTE(MachineState::NextSP(s.SP)); \
    } while (false)
    // A read saves what it took and the caret before it, or only InputAvailable when it took
    // nothing; the caret is asked for only when recording or logging.
#define TARVIX_READ(value, two)                                                \
    do {                                                                       \
        const std::size_t wanted = (two) ? 2 : 1;                              \
        [[maybe_unused]] std::size_t caret = 0;                                \
        [[maybe_unused]] const bool available = s.InputAvailable;              \
        if constexpr (kMode == Recording::Replay) {                            \
            const ExecutionHistory::Outside& read = history->Replayed();       \
            caret = read.caretOrMark;                                          \
            value = read.characters;                                           \
            s.InputAvailable = read.taken != 0;                                \
        } else {                                                               \
            if constexpr (kMode != Recording::Off) {                           \
                caret = m_io.Buffers().InputCaret();                           \
            }                                                                  \
            TARVIX_OUTSIDE(value = m_io.ReadInput(two));                       \
        }                                                                      \
        const std::size_t taken = s.InputAvailable ? wanted : 0;               \
        if constexpr (kRecord) {                                               \
            history->SaveInput(next[-1], available, caret, taken,              \
                               static_cast<std::uint16_t>(value));             \
        } else if constexpr (kMode == Recording::Log) {                        \
            history->LogRead(caret, taken, static_cast<std::uint16_t>(value)); \
        }                                                                      \
    } while (false)
    // A write saves the output mark before it.
#define TARVIX_WRITE(value, two)                                            \
    do {                                                                    \
        if constexpr (kMode == Recording::Replay) {                         \
            history->SaveOutput(next[-1], history->Replayed().caretOrMark); \
        } else {                                                            \
            if constexpr (kMode == Recording::Full) {                       \
                history->SaveOutput(next[-1], m_io.Buffers().OutputMark()); \
            } else if constexpr (kMode == Recording::Log) {                 \
                history->LogWrite(m_io.Buffers().OutputMark());             \
            }                                                               \
            TARVIX_OUTSIDE(m_io.WriteOutput(value, two));                   \
        }                                                                   \
    } while (false)
    // Before every instruction: the stop addresses, the step limit, then the fetch.
#define TARVIX_FETCH_NEXT()                                             \
    do {                                                                \
        if constexpr (kCheckStops) {                                    \
            TARVIX_ASSUME(pc <= 0xFFFF);                                \
            if (stopBefore->Contains(static_cast<std::uint16_t>(pc))) { \
                end = RunEnd::StopAddress;                              \
                goto done;                                              \
            }                                                           \
        }                                                               \
        if (remaining == 0) {                                           \
            goto done;                                                  \
        }                                                               \
        --remaining;                                                    \
        TARVIX_RECORD();                                                \
        ir = FetchWord(s.Memory.data(), pc);                            \
    } while (false)

    TARVIX_LOAD();

#if TARVIX_COMPUTED_GOTO
#define TARVIX_LABEL(name, ...) &&op_##name,
    static void* const kLabels[] = {&&op_Undefined, TARVIX_INSTRUCTIONS(TARVIX_LABEL)};
#undef TARVIX_LABEL
    // One label per opcode byte, so that a dispatch is one load and one jump.
    static const std::array<void*, 256> kTargets = ExpandLabels(kLabels);
    // The switch below is never entered: each operation is reached through its label, and ends
    // with its own copy of the fetch and the jump, which the host predicts better than one
    // shared jump.
#define TARVIX_CASE(name) \
    case Opcode::name:    \
        op_##name:
#define TARVIX_UNDEFINED \
    default:             \
    op_Undefined:
#define TARVIX_DISPATCH() goto* kTargets[ir >> 8]
#define TARVIX_NEXT()        \
    do {                     \
        TARVIX_FETCH_NEXT(); \
        TARVIX_DISPATCH();   \
    } while (false)
#else
#define TARVIX_CASE(name) case Opcode::name:
#define TARVIX_UNDEFINED default:
#define TARVIX_DISPATCH()
#define TARVIX_NEXT() goto next
#endif

    if (fetchFirst) {
        goto next;
    }
    --remaining;  // maxSteps is 1: the instruction in IR
    TARVIX_RECORD();
    goto execute;
next:
    TARVIX_FETCH_NEXT();
execute:
    TARVIX_DISPATCH();
    switch (static_cast<Opcode>(ir >> 8)) {
        TARVIX_CASE(MoveRegister) {
            const unsigned value = s.R[FieldA(ir)];
            TARVIX_WRITE_REGISTER(FieldB(ir), value);
            zn = value;
            TARVIX_NEXT();
        }
        TARVIX_CASE(PushRegister) {
            TARVIX_SAVE_PUSH();
            TARVIX_OUTSIDE(PushWord(s, m_observer, s.R[FieldA(ir)]));
            TARVIX_NEXT();
        }
        TARVIX_CASE(PopRegister) {
            TARVIX_SAVE_SP();
            const unsigned value = PopWord(s);
            TARVIX_WRITE_REGISTER(FieldA(ir), value);
            zn = value;
            TARVIX_NEXT();
        }
        TARVIX_CASE(CopySpToRegister) {
            const unsigned value = s.SP;
            TARVIX_WRITE_REGISTER(FieldA(ir), value);
            zn = value;
            TARVIX_NEXT();
        }
        TARVIX_CASE(SetSpFromRegister) {
            TARVIX_SAVE_SP();
            s.SP = s.R[FieldA(ir)];
            TARVIX_NEXT();
        }

        TARVIX_CASE(LoadImmediateWord) {
            const std::size_t operand = TakeOperand(s, pc);
            TARVIX_WRITE_REGISTER(FieldA(ir), operand);
            zn = operand;
            TARVIX_NEXT();
        }
        TARVIX_CASE(LoadImmediateByte) {
            const unsigned operand = s.Memory[pc];
            s.OperandWord = static_cast<std::uint16_t>(operand);
            pc = MachineState::NextPC(pc);
            TARVIX_WRITE_REGISTER(FieldA(ir), operand);
            zn = KeepN(zn, operand);  // byte loads leave N alone
            TARVIX_NEXT();
        }

        TARVIX_CASE(LoadWord) {
            const std::size_t operand = TakeOperand(s, pc);
            const unsigned value = ReadWordAt(s.Memory.data(), operand);
            TARVIX_WRITE_REGISTER(FieldA(ir), value);
            zn = value;
            TARVIX_NEXT();
        }
        TARVIX_CASE(LoadByte) {
            const std::size_t operand = TakeOperand(s, pc);
            const unsigned value = s.Memory[operand];
            TARVIX_WRITE_REGISTER(FieldA(ir), value);
            zn = KeepN(zn, value);
            TARVIX_NEXT();
        }
        TARVIX_CASE(StoreWord) {
            const std::size_t operand = TakeOperand(s, pc);
            TARVIX_SAVE_WORD(operand);
            TARVIX_OUTSIDE(StoreWordAt(s, m_observer, operand, s.R[FieldA(ir)]));
            TARVIX_NEXT();
        }
        TARVIX_CASE(StoreByte) {
            const std::size_t operand = TakeOperand(s, pc);
            TARVIX_SAVE_BYTE(operand);
            TARVIX_OUTSIDE(StoreByteAt(s, m_observer, operand, s.R[FieldA(ir)]));
            TARVIX_NEXT();
        }

        TARVIX_CASE(LoadWordIndirect) {
            const unsigned value = ReadWordAt(s.Memory.data(), s.R[FieldB(ir)]);
            TARVIX_WRITE_REGISTER(FieldA(ir), value);
            zn = value;
            TARVIX_NEXT();
        }
        TARVIX_CASE(LoadByteIndirect) {
            const unsigned value = s.Memory[s.R[FieldB(ir)]];
            TARVIX_WRITE_REGISTER(FieldA(ir), value);
            zn = KeepN(zn, value);
            TARVIX_NEXT();
        }
        TARVIX_CASE(StoreWordIndirect) {
            TARVIX_SAVE_WORD(s.R[FieldB(ir)]);
            TARVIX_OUTSIDE(StoreWordAt(s, m_observer, s.R[FieldB(ir)], s.R[FieldA(ir)]));
            TARVIX_NEXT();
        }
        TARVIX_CASE(StoreByteIndirect) {
            TARVIX_SAVE_BYTE(s.R[FieldB(ir)]);
            TARVIX_OUTSIDE(StoreByteAt(s, m_observer, s.R[FieldB(ir)], s.R[FieldA(ir)]));
            TARVIX_NEXT();
        }

        TARVIX_CASE(Add) {
            const unsigned ra = s.R[FieldA(ir)];
            const unsigned rb = s.R[FieldB(ir)];
            const unsigned sum = rb + ra;
            const unsigned result = sum & 0xFFFF;
            s.C = sum > 0xFFFF;
            // Both operands of one sign, the sum of the other.
            s.V = Sign((ra ^ result) & (rb ^ result));
            TARVIX_WRITE_REGISTER(FieldB(ir), result);
            zn = result;
            TARVIX_NEXT();
        }
        TARVIX_CASE(Subtract) {
            const unsigned ra = s.R[FieldA(ir)];
            const unsigned rb = s.R[FieldB(ir)];
            const unsigned result = (rb - ra) & 0xFFFF;
            s.C = rb < ra;
            // This machine sets V when the signs differ and the result keeps the sign of RB.
            s.V = Sign((ra ^ rb) & ~(rb ^ result));
            TARVIX_WRITE_REGISTER(FieldB(ir), result);
            zn = result;
            TARVIX_NEXT();
        }
        // The logical operations clear C and V and set Z and N from their result.
        TARVIX_CASE(Complement) {
            const unsigned result = ~s.R[FieldA(ir)] & 0xFFFFU;
            s.C = s.V = false;
            TARVIX_WRITE_REGISTER(FieldA(ir), result);
            zn = result;
            TARVIX_NEXT();
        }
        TARVIX_CASE(And) {
            const unsigned result = s.R[FieldB(ir)] & s.R[FieldA(ir)];
            s.C = s.V = false;
            TARVIX_WRITE_REGISTER(FieldB(ir), result);
            zn = result;
            TARVIX_NEXT();
        }
        TARVIX_CASE(Or) {
            const unsigned result = s.R[FieldB(ir)] | s.R[FieldA(ir)];
            s.C = s.V = false;
            TARVIX_WRITE_REGISTER(FieldB(ir), result);
            zn = result;
            TARVIX_NEXT();
        }
        TARVIX_CASE(Xor) {
            const unsigned result = s.R[FieldB(ir)] ^ s.R[FieldA(ir)];
            s.C = s.V = false;
            TARVIX_WRITE_REGISTER(FieldB(ir), result);
            zn = result;
            TARVIX_NEXT();
        }
        TARVIX_CASE(Increment) {
            const unsigned ra = s.R[FieldA(ir)];
            const unsigned result = (ra + 1) & 0xFFFF;
            s.C = ra == 0xFFFF;
            s.V = ra == 0x7FFF;
            TARVIX_WRITE_REGISTER(FieldA(ir), result);
            zn = result;
            TARVIX_NEXT();
        }
        TARVIX_CASE(Decrement) {
            const unsigned ra = s.R[FieldA(ir)];
            const unsigned result = (ra - 1) & 0xFFFF;
            s.C = ra == 0x0000;
            s.V = ra == 0x8000;
            TARVIX_WRITE_REGISTER(FieldA(ir), result);
            zn = result;
            TARVIX_NEXT();
        }
        TARVIX_CASE(ShiftLeft) {
            const unsigned ra = s.R[FieldA(ir)];
            const unsigned result = (ra << 1) & 0xFFFF;
            s.C = Sign(ra);
            s.V = false;
            TARVIX_WRITE_REGISTER(FieldA(ir), result);
            zn = result;
            TARVIX_NEXT();
        }
        TARVIX_CASE(ShiftRight) {
            // The bit shifted out is dropped, not moved into C.
            const unsigned result = s.R[FieldA(ir)] >> 1;
            s.C = s.V = false;
            TARVIX_WRITE_REGISTER(FieldA(ir), result);
            zn = result;  // N clear
            TARVIX_NEXT();
        }

        // A handler each for words and bytes: one for both, choosing at run time, costs the echo
        // loop of bench/ 1.8 more host instructions per instruction.
        TARVIX_CASE(InputWord) {
            TakeOperand(s, pc);
            unsigned value;
            TARVIX_READ(value, true);
            TARVIX_WRITE_REGISTER(FieldA(ir), value);
            zn = value;
            TARVIX_NEXT();
        }
        TARVIX_CASE(InputByte) {
            TakeOperand(s, pc);
            unsigned value;
            TARVIX_READ(value, false);
            TARVIX_WRITE_REGISTER(FieldA(ir), value);
            zn = value;
            TARVIX_NEXT();
        }
        TARVIX_CASE(OutputWord) {
            TakeOperand(s, pc);
            TARVIX_WRITE(s.R[FieldA(ir)], true);
            TARVIX_NEXT();
        }
        TARVIX_CASE(OutputByte) {
            TakeOperand(s, pc);
            TARVIX_WRITE(s.R[FieldA(ir)], false);
            TARVIX_NEXT();
        }
        TARVIX_CASE(TestInput) {
            TakeOperand(s, pc);
            zn = KeepN(zn, s.InputAvailable ? 0 : 1);
            TARVIX_NEXT();
        }
        TARVIX_CASE(TestOutput) {
            TakeOperand(s, pc);
            zn = KeepN(zn, 0);
            TARVIX_NEXT();
        }

        TARVIX_CASE(Jump) {
            const std::size_t operand = TakeOperand(s, pc);
            pc = operand;
            TARVIX_NEXT();
        }
        TARVIX_CASE(Branch) {
            pc = BranchTarget(pc, ir);
            TARVIX_NEXT();
        }
#define TARVIX_BRANCH_IF(condition)    \
    do {                               \
        if (condition) {               \
            pc = BranchTarget(pc, ir); \
        }                              \
        TARVIX_NEXT();                 \
    } while (false)
        TARVIX_CASE(BranchIfZero) {
            TARVIX_BRANCH_IF(ZeroOf(zn));
        }
        TARVIX_CASE(BranchIfNotZero) {
            TARVIX_BRANCH_IF(!ZeroOf(zn));
        }
        TARVIX_CASE(BranchIfNegative) {
            TARVIX_BRANCH_IF(NegativeOf(zn));
        }
        TARVIX_CASE(BranchIfNotNegative) {
            TARVIX_BRANCH_IF(!NegativeOf(zn));
        }
        TARVIX_CASE(BranchIfCarry) {
            TARVIX_BRANCH_IF(s.C);
        }
        TARVIX_CASE(BranchIfOverflow) {
            TARVIX_BRANCH_IF(s.V);
        }
        TARVIX_CASE(Call) {
            const std::size_t operand = TakeOperand(s, pc);
            TARVIX_SAVE_PUSH();
            TARVIX_OUTSIDE(PushWord(s, m_observer, pc));
            pc = operand;
            TARVIX_NEXT();
        }
        TARVIX_CASE(Return) {
            TARVIX_SAVE_SP();
            pc = PopWord(s);
            TARVIX_NEXT();
        }
        TARVIX_CASE(Halt) {
            // Back onto the halt itself, round the ring when the word straddled its end.
            pc = pc >= 2 ? pc - 2 : pc + 0xFFFF - 2;
            TARVIX_OUTSIDE(m_observer.HaltExecuted());
            end = RunEnd::Halted;
            goto done;
        }
        TARVIX_UNDEFINED {
            TARVIX_NEXT();
        }
    }

done:
    TARVIX_SYNC();
    if constexpr (kRecord) {
        history->Trim();
    }
    return {maxSteps - remaining, end};

#undef TARVIX_LOAD
#undef TARVIX_SYNC
#undef TARVIX_OUTSIDE
#undef TARVIX_WRITE_REGISTER
#undef TARVIX_RECORD
#undef TARVIX_SAVE_SP
#undef TARVIX_SAVE_BYTE
#undef TARVIX_SAVE_WORD
#undef TARVIX_SAVE_PUSH
#undef TARVIX_READ
#undef TARVIX_WRITE
#undef TARVIX_FETCH_NEXT
#undef TARVIX_CASE
#undef TARVIX_UNDEFINED
#undef TARVIX_DISPATCH
#undef TARVIX_NEXT
#undef TARVIX_BRANCH_IF
}

template <bool kCheckStops>
Machine::Outcome Machine::Interpret(std::uint64_t maxSteps, const AddressSet* stopBefore,
                                    bool fetchFirst) {
    if (m_history == nullptr) {
        return Loop<kCheckStops, Recording::Off>(maxSteps, stopBefore, fetchFirst);
    }
    if (m_history->Logs() && fetchFirst) {
        m_history->BeginLogged(m_state, m_io.Buffers().OutputMark());
        const Outcome outcome = Loop<kCheckStops, Recording::Log>(maxSteps, stopBefore, true);
        m_history->EndLogged(outcome.executed, m_state, m_io.Buffers().OutputMark());
        return outcome;
    }
    ReplayLogged();
    return Loop<kCheckStops, Recording::Full>(maxSteps, stopBefore, fetchFirst);
}

namespace {

// A replay's surroundings: the machine it runs on is a copy, and what came from outside comes
// from the log.
class Unobserved : public MachineObserver {
public:
    void RebuildListingRow(std::uint16_t) override {}
    void HaltExecuted() override {}
};

class NoBuffers : public CharacterBuffers {
public:
    std::size_t InputSize() const override { return 0; }
    std::uint8_t InputAt(std::size_t) const override { return 0; }
    std::size_t InputCaret() const override { return 0; }
    void TakeInput(std::size_t, std::size_t) override {}
    void AppendOutput(std::uint8_t) override {}
    void PutBackInput(const std::uint8_t*, std::size_t, std::size_t) override {}
    std::size_t OutputMark() const override { return 0; }
    void RestoreOutput(std::size_t) override {}
};

}  // namespace

void Machine::ReplayLogged() {
    ExecutionHistory& history = *m_history;
    if (!history.Pending()) {
        return;
    }
    auto copy = std::make_unique<MachineState>();
    Unobserved observer;
    NoBuffers buffers;
    IoChannel io(*copy, buffers);
    Machine replay(*copy, io, observer);
    replay.m_history = &history;
    for (const ExecutionHistory::Logged& logged : *history.m_logged) {
        *copy = *logged.start;
        history.m_replayed = logged.outside.data();
        // A halt ends a Loop; the run that went on after it went on from the halt again.
        for (std::uint64_t left = logged.instructions; left > 0;) {
            left -= replay.Loop<false, Recording::Replay>(left, nullptr, true).executed;
        }
    }
    history.m_logged->clear();
    history.m_pending = 0;
    history.m_replayed = nullptr;
}

bool Machine::StepBack() {
    if (m_history == nullptr || m_history->Empty()) {
        return false;
    }
    ReplayLogged();
    const ExecutionHistory::Undo undo = m_history->PopNewest();
    const ExecutionHistory::Entry& e = undo.entry;
    MachineState& s = m_state;
    s.PC = e.pc;
    s.IR = e.ir;
    s.OperandWord = e.operand;
    s.Z = ZeroOf(e.zn);
    s.N = NegativeOf(e.zn);
    s.C = e.c;
    s.V = e.v;
    if (e.register_ != 0) {
        const unsigned index = e.register_ & 0xF;
        s.R[index] = e.value;
        s.ChangeMarks[index] = true;  // the panel shows what the undo changed as after a step
    }
    if (undo.spSaved) {
        s.SP = undo.sp;
    }
    CharacterBuffers& buffers = m_io.Buffers();
    if (undo.inputSaved) {
        s.InputAvailable = undo.inputAvailable;
        if (undo.taken > 0) {
            buffers.PutBackInput(undo.characters.data(), undo.taken, undo.caret);
        }
    }
    if (undo.outputSaved) {
        buffers.RestoreOutput(undo.outputMark);
    }
    // Last, so that the observer finds the rest of the machine as it was.
    for (int i = 0; i < undo.bytes; ++i) {
        s.Memory[undo.addresses[i]] = undo.oldBytes[i];
        m_observer.ListingRowRestored(undo.addresses[i]);
    }
    return true;
}

void Machine::ExecuteInstruction() {
    Interpret<false>(1, nullptr, false);
}

void Machine::Step() {
    Interpret<false>(1, nullptr, true);
}

std::uint64_t Machine::Run(std::uint64_t maxSteps, const AddressSet* stopBefore) {
    m_lastRunEnd = RunEnd::StepLimit;  // as the observer sees it during the run
    const Outcome outcome = stopBefore != nullptr ? Interpret<true>(maxSteps, stopBefore, true)
                                                  : Interpret<false>(maxSteps, nullptr, true);
    m_lastRunEnd = outcome.end;
    return outcome.executed;
}

}  // namespace tarvix
