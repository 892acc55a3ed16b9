#include "core/machine.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <limits>

#include "core/always_inline.h"
#include "core/instruction_set.h"

// Computed goto where the compiler has it, a switch elsewhere. TARVIX_SWITCH_DISPATCH builds the
// switch on any compiler, so that the tests run both. WebAssembly has no indirect jump: computed
// goto is emulated there, and the switch's jump table runs 1.5-1.7 times as fast.
#if defined(__GNUC__) && !defined(TARVIX_SWITCH_DISPATCH) && !defined(__wasm__)
#define TARVIX_COMPUTED_GOTO 1
#else
#define TARVIX_COMPUTED_GOTO 0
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

// pc plus the displacement in the first byte. Targets outside 0..0xFFFF come back round the ring
// of 0xFFFF sequential addresses; below 0 the sum wraps to a huge number, so one comparison finds
// both.
TARVIX_ALWAYS_INLINE std::size_t BranchTarget(std::size_t pc, unsigned ir) {
    const std::size_t target =
        pc + static_cast<std::size_t>(static_cast<std::ptrdiff_t>(static_cast<std::int8_t>(ir)));
    if (target <= 0xFFFF) [[likely]] {
        return target;
    }
    return static_cast<std::ptrdiff_t>(target) < 0 ? target + 0xFFFF : target - 0xFFFF;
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

// The high byte below SP, then the low byte below that; away from 0 that is one word load.
TARVIX_ALWAYS_INLINE unsigned PopWord(MachineState& s) {
    if (s.SP >= 2) [[likely]] {
        s.SP = static_cast<std::uint16_t>(s.SP - 2);
        return LittleEndianWord(s.Memory.data() + s.SP);
    }
    s.DecrementSP();
    const unsigned high = s.Memory[s.SP];
    s.DecrementSP();
    return high << 8 | s.Memory[s.SP];
}

// Stands in for a history when there is none: keeps nothing.
struct NoHistory {
    static constexpr bool kReplays = false;
    static constexpr bool kKeepsOutside = false;
    TARVIX_ALWAYS_INLINE void Load() {}
    TARVIX_ALWAYS_INLINE void Store() {}
    TARVIX_ALWAYS_INLINE void Record(const MachineState&, unsigned, std::size_t, unsigned) {}
    TARVIX_ALWAYS_INLINE void SaveRegister(unsigned, std::uint16_t) {}
    TARVIX_ALWAYS_INLINE void SaveSp(std::uint16_t) {}
    TARVIX_ALWAYS_INLINE void SaveByte(std::uint16_t, std::uint8_t) {}
    TARVIX_ALWAYS_INLINE void SaveRead(bool, std::size_t, std::size_t, std::uint16_t) {}
    TARVIX_ALWAYS_INLINE void SaveWrite(std::size_t) {}
    void Finish() {}
};

// What the run loop calls out to, behind one pointer: kept in a host register, or reloaded
// once, where two references would take a second register or spill the dispatch table's base.
struct Surroundings {
    IoChannel& io;
    MachineObserver& observer;
};

struct LoopOutcome {
    std::uint64_t executed;
    RunEnd end;
};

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

// Each operation is reached through its label and ends with its own copy of the fetch and the
// jump, which the host predicts better than one shared jump; the switch around them is never
// entered.
#define TARVIX_CASE(name) \
    case Opcode::name:    \
        op_##name:
#define TARVIX_UNDEFINED \
    default:             \
    op_Undefined:
#define TARVIX_DISPATCH() goto* kTargets[ir >> 8]
#else
#define TARVIX_CASE(name) case Opcode::name:
#define TARVIX_UNDEFINED default:
#define TARVIX_DISPATCH() goto execute
#endif
// After an operation: on to the next instruction, or out of the run.
#define TARVIX_NEXT()      \
    do {                   \
        if (ends()) {      \
            goto done;     \
        }                  \
        fetch();           \
        TARVIX_DISPATCH(); \
    } while (false)

// The run loop, once for each way a history takes a run (NoHistory, or ExecutionHistory's
// Recorder, Logger and Replayer): History's members are where it keeps what it needs, each a
// few instructions or nothing once inlined.
//
// PC, IR, Z and N live in locals, which the compiler keeps in host registers; they are written
// back before anything outside the core can look (a notice to the observer, an input or output
// call) and when the loop returns. The operand, C and V are written straight into the state: each
// is one store or one flag set, in memory as in a register, and there it needs no writing back.
// Kept in locals, the operand cost 1 more host instruction per simulated instruction on the
// memory and input/output loops of bench/, and C and V 2 more on the register loop and 7 more on
// the other two, spilled around every call out of the core.
//
// The replay calls nothing outside: no notices, and what reads and writes got comes from the log.
template <bool kCheckStops, class History>
LoopOutcome Loop(MachineState& s, const Surroundings& out, History& kept, std::uint64_t maxSteps,
                 const AddressSet* stopBefore, bool fetchFirst) {
    constexpr bool kCallsOut = !History::kReplays;
    // Memory, registers and change marks are reached through one base pointer, s, which leaves
    // the host registers to the locals.
    std::size_t pc;  // as wide as a pointer, to index memory without a conversion
    unsigned ir;
    unsigned zn;
    // Steps left, counted down before each instruction: a subtraction and a jump on its sign,
    // where an unsigned count takes a test as well, one host instruction more an instruction.
    // 2^63 steps would take centuries.
    const auto limit = static_cast<std::int64_t>(
        std::min<std::uint64_t>(maxSteps, std::numeric_limits<std::int64_t>::max()));
    std::int64_t left = limit;
    RunEnd end = RunEnd::StepLimit;
    History history = kept;

    const auto load = [&]() TARVIX_INLINE_LAMBDA {
        pc = s.PC;
        ir = s.IR;
        zn = LoadZn(s);
        history.Load();
    };
    const auto store = [&]() TARVIX_INLINE_LAMBDA {
        s.PC = static_cast<std::uint16_t>(pc);
        s.IR = static_cast<std::uint16_t>(ir);
        s.Z = ZeroOf(zn);
        s.N = NegativeOf(zn);
        history.Store();
    };
    // A call out of the core sees the machine up to date, and changes none of PC, IR, Z and N.
    // PC and IR are read back afterwards rather than kept across it, which would cost as much and
    // take host registers; Z and N are kept, where reading them back took four host instructions
    // (the memory loop of bench/ 0.4 more an instruction).
    const auto outside = [&](auto call) TARVIX_INLINE_LAMBDA {
        if constexpr (kCallsOut) {
            store();
            call();
            pc = s.PC;
            ir = s.IR;
            history.Load();
        } else {
            call();
        }
    };
    const auto notify = [&](std::uint16_t address) TARVIX_INLINE_LAMBDA {
        if constexpr (kCallsOut) {
            out.observer.RebuildListingRow(address);
        }
    };
    const auto writeRegister = [&](unsigned index, unsigned value) TARVIX_INLINE_LAMBDA {
        history.SaveRegister(index, s.R[index]);
        s.R[index] = static_cast<std::uint16_t>(value);
        s.ChangeMarks[index] = true;
    };
    const auto storeByte = [&](std::size_t address, unsigned value) TARVIX_INLINE_LAMBDA {
        const auto at = static_cast<std::uint16_t>(address);
        history.SaveByte(at, s.Memory[at]);
        outside([&] {
            s.Memory[at] = static_cast<std::uint8_t>(value);
            notify(at);
        });
    };
    const auto storeWord = [&](std::size_t address, unsigned value) TARVIX_INLINE_LAMBDA {
        const auto low = static_cast<std::uint16_t>(address);
        const auto high = static_cast<std::uint16_t>(address + 1);
        history.SaveByte(low, s.Memory[low]);
        history.SaveByte(high, s.Memory[high]);
        outside([&] {
            s.Memory[low] = static_cast<std::uint8_t>(value);
            s.Memory[high] = static_cast<std::uint8_t>(value >> 8);
            notify(low);
            notify(high);
        });
    };
    // The low byte at SP and the high byte after it; at each notice SP still points at the byte
    // just written, as two one-byte pushes leave it. SP is read once, not after each notice.
    const auto push = [&](unsigned value) TARVIX_INLINE_LAMBDA {
        const std::uint16_t low = s.SP;
        std::uint16_t high = static_cast<std::uint16_t>(low + 1);
        std::uint16_t after = static_cast<std::uint16_t>(low + 2);
        if (low >= 0xFFFD) [[unlikely]] {  // round the end of the ring
            high = static_cast<std::uint16_t>(MachineState::NextSP(low));
            after = static_cast<std::uint16_t>(MachineState::NextSP(high));
        }
        history.SaveSp(low);
        history.SaveByte(low, s.Memory[low]);
        history.SaveByte(high, s.Memory[high]);
        outside([&] {
            s.Memory[low] = static_cast<std::uint8_t>(value);
            notify(low);
            s.SP = high;
            s.Memory[high] = static_cast<std::uint8_t>(value >> 8);
            notify(high);
        });
        s.SP = after;
    };
    const auto pop = [&]() TARVIX_INLINE_LAMBDA {
        history.SaveSp(s.SP);
        return PopWord(s);
    };
    // A read; the history keeps what it took and the caret before it, or only InputAvailable
    // when it took nothing. The caret is asked for only when the history keeps it.
    const auto read = [&](bool two) TARVIX_INLINE_LAMBDA {
        const bool available = s.InputAvailable;
        std::size_t caret = 0;
        unsigned value;
        if constexpr (History::kReplays) {
            const ExecutionHistory::Outside& logged = history.Replayed();
            caret = logged.caretOrMark;
            value = logged.characters;
            s.InputAvailable = logged.taken != 0;
        } else {
            if constexpr (History::kKeepsOutside) {
                caret = out.io.Buffers().InputCaret();
            }
            outside([&] { value = out.io.ReadInput(two); });
        }
        const std::size_t taken = !s.InputAvailable ? 0 : two ? 2 : 1;
        history.SaveRead(available, caret, taken, static_cast<std::uint16_t>(value));
        return value;
    };
    // A write; the history keeps the output mark before it.
    const auto write = [&](unsigned value, bool two) TARVIX_INLINE_LAMBDA {
        if constexpr (History::kReplays) {
            history.SaveWrite(history.Replayed().caretOrMark);
        } else {
            if constexpr (History::kKeepsOutside) {
                history.SaveWrite(out.io.Buffers().OutputMark());
            }
            outside([&] { out.io.WriteOutput(value, two); });
        }
    };
    // Before every instruction: the stop addresses and the step limit, then the history and
    // the fetch.
    const auto ends = [&]() TARVIX_INLINE_LAMBDA {
        if constexpr (kCheckStops) {
            TARVIX_ASSUME(pc <= 0xFFFF);
            if (stopBefore->Contains(static_cast<std::uint16_t>(pc))) {
                end = RunEnd::StopAddress;
                return true;
            }
        }
        return --left < 0;
    };
    const auto fetch = [&]() TARVIX_INLINE_LAMBDA {
        history.Record(s, zn, pc, ir);
        ir = FetchWord(s.Memory.data(), pc);
    };
    const auto operand = [&]() TARVIX_INLINE_LAMBDA { return TakeOperand(s, pc); };
    const auto a = [&]() TARVIX_INLINE_LAMBDA -> unsigned { return s.R[FieldA(ir)]; };
    const auto b = [&]() TARVIX_INLINE_LAMBDA -> unsigned { return s.R[FieldB(ir)]; };
    load();

#if TARVIX_COMPUTED_GOTO
#define TARVIX_LABEL(name, ...) &&op_##name,
    static void* const kLabels[] = {&&op_Undefined, TARVIX_INSTRUCTIONS(TARVIX_LABEL)};
#undef TARVIX_LABEL
    // One label per opcode byte, so that a dispatch is one load and one jump.
    static const std::array<void*, 256> kTargets = ExpandLabels(kLabels);
#endif

    if (fetchFirst) {
        TARVIX_NEXT();
    }
    --left;  // maxSteps is 1: the instruction in IR
    history.Record(s, zn, pc, ir);
    TARVIX_DISPATCH();
#if !TARVIX_COMPUTED_GOTO
execute:
#endif
    switch (static_cast<Opcode>(ir >> 8)) {
        TARVIX_CASE(MoveRegister) {
            const unsigned value = a();
            writeRegister(FieldB(ir), value);
            zn = value;
            TARVIX_NEXT();
        }
        TARVIX_CASE(PushRegister) {
            push(a());
            TARVIX_NEXT();
        }
        TARVIX_CASE(PopRegister) {
            const unsigned value = pop();
            writeRegister(FieldA(ir), value);
            zn = value;
            TARVIX_NEXT();
        }
        TARVIX_CASE(CopySpToRegister) {
            const unsigned value = s.SP;
            writeRegister(FieldA(ir), value);
            zn = value;
            TARVIX_NEXT();
        }
        TARVIX_CASE(SetSpFromRegister) {
            history.SaveSp(s.SP);
            s.SP = static_cast<std::uint16_t>(a());
            TARVIX_NEXT();
        }

        TARVIX_CASE(LoadImmediateWord) {
            const unsigned value = operand();
            writeRegister(FieldA(ir), value);
            zn = value;
            TARVIX_NEXT();
        }
        TARVIX_CASE(LoadImmediateByte) {
            const unsigned value = s.Memory[pc];
            s.OperandWord = static_cast<std::uint16_t>(value);
            pc = MachineState::NextPC(pc);
            writeRegister(FieldA(ir), value);
            zn = KeepN(zn, value);  // byte loads leave N alone
            TARVIX_NEXT();
        }

        TARVIX_CASE(LoadWord) {
            const unsigned value = ReadWordAt(s.Memory.data(), operand());
            writeRegister(FieldA(ir), value);
            zn = value;
            TARVIX_NEXT();
        }
        TARVIX_CASE(LoadByte) {
            const unsigned value = s.Memory[operand()];
            writeRegister(FieldA(ir), value);
            zn = KeepN(zn, value);
            TARVIX_NEXT();
        }
        TARVIX_CASE(StoreWord) {
            storeWord(operand(), a());
            TARVIX_NEXT();
        }
        TARVIX_CASE(StoreByte) {
            storeByte(operand(), a());
            TARVIX_NEXT();
        }

        TARVIX_CASE(LoadWordIndirect) {
            const unsigned value = ReadWordAt(s.Memory.data(), b());
            writeRegister(FieldA(ir), value);
            zn = value;
            TARVIX_NEXT();
        }
        TARVIX_CASE(LoadByteIndirect) {
            const unsigned value = s.Memory[b()];
            writeRegister(FieldA(ir), value);
            zn = KeepN(zn, value);
            TARVIX_NEXT();
        }
        TARVIX_CASE(StoreWordIndirect) {
            storeWord(b(), a());
            TARVIX_NEXT();
        }
        TARVIX_CASE(StoreByteIndirect) {
            storeByte(b(), a());
            TARVIX_NEXT();
        }

        TARVIX_CASE(Add) {
            const unsigned sum = b() + a();
            const unsigned result = sum & 0xFFFF;
            s.C = sum > 0xFFFF;
            s.V = Sign((a() ^ result) & (b() ^ result));  // both of one sign, the sum of the other
            writeRegister(FieldB(ir), result);
            zn = result;
            TARVIX_NEXT();
        }
        TARVIX_CASE(Subtract) {
            const unsigned result = (b() - a()) & 0xFFFF;
            s.C = b() < a();
            // This machine sets V when the signs differ and the result keeps the sign of RB.
            s.V = Sign((a() ^ b()) & ~(b() ^ result));
            writeRegister(FieldB(ir), result);
            zn = result;
            TARVIX_NEXT();
        }
        // The logical operations clear C and V and set Z and N from their result.
        TARVIX_CASE(Complement) {
            const unsigned result = ~a() & 0xFFFFU;
            s.C = s.V = false;
            writeRegister(FieldA(ir), result);
            zn = result;
            TARVIX_NEXT();
        }
        TARVIX_CASE(And) {
            const unsigned result = b() & a();
            s.C = s.V = false;
            writeRegister(FieldB(ir), result);
            zn = result;
            TARVIX_NEXT();
        }
        TARVIX_CASE(Or) {
            const unsigned result = b() | a();
            s.C = s.V = false;
            writeRegister(FieldB(ir), result);
            zn = result;
            TARVIX_NEXT();
        }
        TARVIX_CASE(Xor) {
            const unsigned result = b() ^ a();
            s.C = s.V = false;
            writeRegister(FieldB(ir), result);
            zn = result;
            TARVIX_NEXT();
        }
        TARVIX_CASE(Increment) {
            const unsigned result = (a() + 1) & 0xFFFF;
            s.C = a() == 0xFFFF;
            s.V = a() == 0x7FFF;
            writeRegister(FieldA(ir), result);
            zn = result;
            TARVIX_NEXT();
        }
        TARVIX_CASE(Decrement) {
            const unsigned result = (a() - 1) & 0xFFFF;
            s.C = a() == 0x0000;
            s.V = a() == 0x8000;
            writeRegister(FieldA(ir), result);
            zn = result;
            TARVIX_NEXT();
        }
        TARVIX_CASE(ShiftLeft) {
            const unsigned result = (a() << 1) & 0xFFFF;
            s.C = Sign(a());
            s.V = false;
            writeRegister(FieldA(ir), result);
            zn = result;
            TARVIX_NEXT();
        }
        TARVIX_CASE(ShiftRight) {
            const unsigned result = a() >> 1;  // the bit shifted out is dropped, not moved into C
            s.C = s.V = false;
            writeRegister(FieldA(ir), result);
            zn = result;  // N clear
            TARVIX_NEXT();
        }

        // A handler each for words and bytes: one for both, choosing at run time, costs the echo
        // loop of bench/ 1.8 more host instructions per instruction.
        TARVIX_CASE(InputWord) {
            operand();
            const unsigned value = read(true);
            writeRegister(FieldA(ir), value);
            zn = value;
            TARVIX_NEXT();
        }
        TARVIX_CASE(InputByte) {
            operand();
            const unsigned value = read(false);
            writeRegister(FieldA(ir), value);
            zn = value;
            TARVIX_NEXT();
        }
        TARVIX_CASE(OutputWord) {
            operand();
            write(a(), true);
            TARVIX_NEXT();
        }
        TARVIX_CASE(OutputByte) {
            operand();
            write(a(), false);
            TARVIX_NEXT();
        }
        TARVIX_CASE(TestInput) {
            operand();
            zn = KeepN(zn, s.InputAvailable ? 0 : 1);
            TARVIX_NEXT();
        }
        TARVIX_CASE(TestOutput) {
            operand();
            zn = KeepN(zn, 0);
            TARVIX_NEXT();
        }

        TARVIX_CASE(Jump) {
            pc = operand();
            TARVIX_NEXT();
        }
        TARVIX_CASE(Branch) {
            pc = BranchTarget(pc, ir);
            TARVIX_NEXT();
        }
        TARVIX_CASE(BranchIfZero) {
            if (ZeroOf(zn)) {
                pc = BranchTarget(pc, ir);
            }
            TARVIX_NEXT();
        }
        TARVIX_CASE(BranchIfNotZero) {
            if (!ZeroOf(zn)) {
                pc = BranchTarget(pc, ir);
            }
            TARVIX_NEXT();
        }
        TARVIX_CASE(BranchIfNegative) {
            if (NegativeOf(zn)) {
                pc = BranchTarget(pc, ir);
            }
            TARVIX_NEXT();
        }
        TARVIX_CASE(BranchIfNotNegative) {
            if (!NegativeOf(zn)) {
                pc = BranchTarget(pc, ir);
            }
            TARVIX_NEXT();
        }
        TARVIX_CASE(BranchIfCarry) {
            if (s.C) {
                pc = BranchTarget(pc, ir);
            }
            TARVIX_NEXT();
        }
        TARVIX_CASE(BranchIfOverflow) {
            if (s.V) {
                pc = BranchTarget(pc, ir);
            }
            TARVIX_NEXT();
        }
        TARVIX_CASE(Call) {
            const std::size_t target = operand();
            push(static_cast<unsigned>(pc));
            pc = target;
            TARVIX_NEXT();
        }
        TARVIX_CASE(Return) {
            pc = pop();
            TARVIX_NEXT();
        }
        TARVIX_CASE(Halt) {
            // Back onto the halt itself, round the ring when the word straddled its end.
            pc = pc >= 2 ? pc - 2 : pc + 0xFFFF - 2;
            outside([&] {
                if constexpr (kCallsOut) {
                    out.observer.HaltExecuted();
                }
            });
            end = RunEnd::Halted;
            goto done;
        }
        TARVIX_UNDEFINED {
            TARVIX_NEXT();
        }
    }

done:
    store();
    kept = history;
    history.Finish();
    return {static_cast<std::uint64_t>(limit - std::max<std::int64_t>(left, 0)), end};
}

#undef TARVIX_CASE
#undef TARVIX_UNDEFINED
#undef TARVIX_DISPATCH
#undef TARVIX_NEXT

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

template <bool kCheckStops>
Machine::Outcome Machine::Interpret(std::uint64_t maxSteps, const AddressSet* stopBefore,
                                    bool fetchFirst) {
    const Surroundings out{m_io, m_observer};
    const auto run = [&](auto& history, std::uint64_t steps) {
        const LoopOutcome outcome =
            Loop<kCheckStops>(m_state, out, history, steps, stopBefore, fetchFirst);
        return Outcome{outcome.executed, outcome.end};
    };
    if (m_history == nullptr || maxSteps == 0) {
        NoHistory none;
        return run(none, maxSteps);
    }
    if (!m_history->LogsRuns() || !fetchFirst) {
        ExecutionHistory::Recorder recorder(*m_history);
        return run(recorder, maxSteps);
    }
    // In stretches that each fit in a segment, so that a replay stays short whatever the run.
    Outcome total{0, RunEnd::StepLimit};
    do {
        ExecutionHistory::Logger logger(*m_history, m_state);
        const Outcome part = run(logger, std::min(maxSteps - total.executed, logger.Room()));
        logger.End(part.executed, m_state);
        total = {total.executed + part.executed, part.end};
    } while (total.end == RunEnd::StepLimit && total.executed < maxSteps);
    return total;
}

void Machine::ReplayNewest() {
    ExecutionHistory::Replay replay(*m_history);
    ExecutionHistory::Replayer replayer(*m_history);
    MachineState& copy = replay.State();
    const Surroundings out{m_io, m_observer};  // called by nothing in a replay
    for (std::uint64_t stretch; (stretch = replay.NextStretch()) > 0;) {
        // A halt ends a Loop; the run that went on after it went on from the halt again.
        for (std::uint64_t left = stretch; left > 0;) {
            left -= Loop<false>(copy, out, replayer, left, nullptr, true).executed;
        }
    }
    replay.Finish(m_state);
}

bool Machine::StepBack() {
    if (m_history == nullptr || m_history->Empty()) {
        return false;
    }
    if (m_history->NewestIsLogged()) {
        ReplayNewest();
    }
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
