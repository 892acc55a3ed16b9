#include "core/machine.h"

#include <bit>
#include <cstring>

#include "core/opcodes.h"

namespace tarvix {

namespace {

constexpr bool Sign(unsigned value) {
    return (value & 0x8000) != 0;
}

// Two bytes of memory as a word, in one load where the host is little-endian too.
std::uint16_t LittleEndianWord(const std::uint8_t* bytes) {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint16_t word;
        std::memcpy(&word, bytes, sizeof word);
        return word;
    } else {
        return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
    }
}

}  // namespace

#if defined(__GNUC__)
#define TARVIX_ALWAYS_INLINE [[gnu::always_inline]] inline
#elif defined(_MSC_VER)
#define TARVIX_ALWAYS_INLINE __forceinline
#else
#define TARVIX_ALWAYS_INLINE inline
#endif

void Machine::FetchInstruction() {
    MachineState& s = m_state;
    const unsigned pc = s.PC;
    // Away from the end of the ring the two bytes are simply the next two.
    if (pc < 0xFFFD) [[likely]] {
        s.IR = LittleEndianWord(&s.Memory[pc]);
        s.PC = static_cast<std::uint16_t>(pc + 2);
        return;
    }
    s.IR = s.Memory[s.PC];
    s.IncrementPC();
    s.IR = static_cast<std::uint16_t>(s.IR | s.Memory[s.PC] << 8);
    s.IncrementPC();
}

void Machine::FetchOperand(bool wide) {
    MachineState& s = m_state;
    const unsigned pc = s.PC;
    if (wide && pc < 0xFFFD) [[likely]] {
        s.OperandWord = LittleEndianWord(&s.Memory[pc]);
        s.PC = static_cast<std::uint16_t>(pc + 2);
        return;
    }
    s.OperandWord = s.Memory[s.PC];
    s.IncrementPC();
    if (wide) {
        s.OperandWord = static_cast<std::uint16_t>(s.OperandWord | s.Memory[s.PC] << 8);
        s.IncrementPC();
    }
}

void Machine::WriteRegister(unsigned index, std::uint16_t value) {
    m_state.R[index] = value;
    m_state.ChangeMarks[index] = true;
}

void Machine::PushByte(std::uint8_t value) {
    m_state.Memory[m_state.SP] = value;
    m_observer.RebuildListingRow(m_state.SP);
    m_state.IncrementSP();
}

std::uint8_t Machine::PopByte() {
    m_state.DecrementSP();
    return m_state.Memory[m_state.SP];
}

void Machine::PushWord(std::uint16_t value) {
    PushByte(static_cast<std::uint8_t>(value));
    PushByte(static_cast<std::uint8_t>(value >> 8));
}

std::uint16_t Machine::PopWord() {
    const unsigned high = PopByte();
    const unsigned low = PopByte();
    return static_cast<std::uint16_t>(high << 8 | low);
}

void Machine::StoreWordAt(std::uint16_t address, std::uint16_t value) {
    m_state.WriteWord(address, value);
    m_observer.RebuildListingRow(address);
    m_observer.RebuildListingRow(static_cast<std::uint16_t>(address + 1));
}

void Machine::StoreByteAt(std::uint16_t address, std::uint16_t value) {
    m_state.Memory[address] = static_cast<std::uint8_t>(value);
    m_observer.RebuildListingRow(address);
}

// The logical operations clear C and V and set Z and N from their result.
void Machine::Logic(unsigned target, std::uint16_t result) {
    m_state.C = false;
    m_state.V = false;
    WriteRegister(target, result);
    m_state.SetZN(result);
}

void Machine::BranchIf(bool condition) {
    if (!condition) {
        return;
    }
    // Targets outside 0..0xFFFF come back round the ring of 0xFFFF sequential addresses.
    int target = m_state.PC + static_cast<std::int8_t>(m_state.IR & 0xFF);
    if (target < 0) {
        target += 0xFFFF;
    } else if (target > 0xFFFF) {
        target -= 0xFFFF;
    }
    m_state.PC = static_cast<std::uint16_t>(target);
}

TARVIX_ALWAYS_INLINE bool Machine::Execute() {
    MachineState& s = m_state;
    const unsigned a = (s.IR >> 4) & 0xF;
    const unsigned b = s.IR & 0xF;
    const unsigned ra = s.R[a];
    const unsigned rb = s.R[b];

    switch (static_cast<Opcode>(s.IR >> 8)) {
        case Opcode::MoveRegister:
            WriteRegister(b, static_cast<std::uint16_t>(ra));
            s.SetZN(static_cast<std::uint16_t>(ra));
            break;
        case Opcode::PushRegister:
            PushWord(static_cast<std::uint16_t>(ra));
            break;
        case Opcode::PopRegister: {
            const std::uint16_t value = PopWord();
            WriteRegister(a, value);
            s.SetZN(value);
            break;
        }
        case Opcode::CopySpToRegister:
            WriteRegister(a, s.SP);
            s.SetZN(s.SP);
            break;
        case Opcode::SetSpFromRegister:
            s.SP = static_cast<std::uint16_t>(ra);
            break;

        case Opcode::LoadImmediateWord:
            FetchOperand(true);
            WriteRegister(a, s.OperandWord);
            s.SetZN(s.OperandWord);
            break;
        case Opcode::LoadImmediateByte:
            FetchOperand(false);
            WriteRegister(a, s.OperandWord);
            s.Z = s.OperandWord == 0;  // byte loads leave N alone
            break;

        case Opcode::LoadWord:
            FetchOperand(true);
            WriteRegister(a, s.ReadWord(s.OperandWord));
            s.SetZN(s.R[a]);
            break;
        case Opcode::LoadByte:
            FetchOperand(true);
            WriteRegister(a, s.Memory[s.OperandWord]);
            s.Z = s.R[a] == 0;
            break;
        case Opcode::StoreWord:
            FetchOperand(true);
            StoreWordAt(s.OperandWord, static_cast<std::uint16_t>(ra));
            break;
        case Opcode::StoreByte:
            FetchOperand(true);
            StoreByteAt(s.OperandWord, static_cast<std::uint16_t>(ra));
            break;

        case Opcode::LoadWordIndirect:
            WriteRegister(a, s.ReadWord(static_cast<std::uint16_t>(rb)));
            s.SetZN(s.R[a]);
            break;
        case Opcode::LoadByteIndirect:
            WriteRegister(a, s.Memory[rb]);
            s.Z = s.R[a] == 0;
            break;
        case Opcode::StoreWordIndirect:
            StoreWordAt(static_cast<std::uint16_t>(rb), static_cast<std::uint16_t>(ra));
            break;
        case Opcode::StoreByteIndirect:
            StoreByteAt(static_cast<std::uint16_t>(rb), static_cast<std::uint16_t>(ra));
            break;

        case Opcode::Add: {
            const unsigned sum = rb + ra;
            const auto result = static_cast<std::uint16_t>(sum);
            s.C = sum > 0xFFFF;
            // Both operands of one sign, the sum of the other.
            s.V = Sign((ra ^ result) & (rb ^ result));
            WriteRegister(b, result);
            s.SetZN(result);
            break;
        }
        case Opcode::Subtract: {
            const auto result = static_cast<std::uint16_t>(rb - ra);
            s.C = rb < ra;
            // This machine sets V when the signs differ and the result keeps the sign of RB.
            s.V = Sign((ra ^ rb) & ~(rb ^ result));
            WriteRegister(b, result);
            s.SetZN(result);
            break;
        }
        case Opcode::Complement:
            Logic(a, static_cast<std::uint16_t>(~ra));
            break;
        case Opcode::And:
            Logic(b, static_cast<std::uint16_t>(rb & ra));
            break;
        case Opcode::Or:
            Logic(b, static_cast<std::uint16_t>(rb | ra));
            break;
        case Opcode::Xor:
            Logic(b, static_cast<std::uint16_t>(rb ^ ra));
            break;
        case Opcode::Increment: {
            const auto result = static_cast<std::uint16_t>(ra + 1);
            s.C = ra == 0xFFFF;
            s.V = ra == 0x7FFF;
            WriteRegister(a, result);
            s.SetZN(result);
            break;
        }
        case Opcode::Decrement: {
            const auto result = static_cast<std::uint16_t>(ra - 1);
            s.C = ra == 0x0000;
            s.V = ra == 0x8000;
            WriteRegister(a, result);
            s.SetZN(result);
            break;
        }
        case Opcode::ShiftLeft: {
            const auto result = static_cast<std::uint16_t>(ra << 1);
            s.C = Sign(ra);
            s.V = false;
            WriteRegister(a, result);
            s.SetZN(result);
            break;
        }
        case Opcode::ShiftRight: {
            // The bit shifted out is dropped, not moved into C.
            const auto result = static_cast<std::uint16_t>(ra >> 1);
            s.C = false;
            s.V = false;
            WriteRegister(a, result);
            s.Z = result == 0;
            s.N = false;
            break;
        }

        case Opcode::InputWord:
        case Opcode::InputByte: {
            FetchOperand(true);
            const std::uint16_t value = m_io.ReadInput(s.IR >> 8 == 0x80);
            WriteRegister(a, value);
            s.SetZN(value);
            break;
        }
        case Opcode::OutputWord:
            FetchOperand(true);
            m_io.WriteOutput(static_cast<std::uint16_t>(ra), true);
            break;
        case Opcode::OutputByte:
            FetchOperand(true);
            m_io.WriteOutput(static_cast<std::uint16_t>(ra), false);
            break;
        case Opcode::TestInput:
            FetchOperand(true);
            s.Z = s.InputAvailable;
            break;
        case Opcode::TestOutput:
            FetchOperand(true);
            s.Z = true;
            break;

        case Opcode::Jump:
            FetchOperand(true);
            s.PC = s.OperandWord;
            break;
        case Opcode::Branch:
            BranchIf(true);
            break;
        case Opcode::BranchIfZero:
            BranchIf(s.Z);
            break;
        case Opcode::BranchIfNotZero:
            BranchIf(!s.Z);
            break;
        case Opcode::BranchIfNegative:
            BranchIf(s.N);
            break;
        case Opcode::BranchIfNotNegative:
            BranchIf(!s.N);
            break;
        case Opcode::BranchIfCarry:
            BranchIf(s.C);
            break;
        case Opcode::BranchIfOverflow:
            BranchIf(s.V);
            break;
        case Opcode::Call:
            FetchOperand(true);
            PushWord(s.PC);
            s.PC = s.OperandWord;
            break;
        case Opcode::Return:
            s.PC = PopWord();
            break;
        case Opcode::Halt:
            // Back onto the halt itself, round the ring when the word straddled its end.
            s.PC = s.PC >= 2 ? static_cast<std::uint16_t>(s.PC - 2)
                             : static_cast<std::uint16_t>(s.PC + 0xFFFF - 2);
            m_observer.HaltExecuted();
            return true;
    }
    return false;
}

void Machine::ExecuteInstruction() {
    Execute();
}

void Machine::Step() {
    FetchInstruction();
    Execute();
}

std::uint64_t Machine::Run(std::uint64_t maxSteps) {
    m_halted = false;
    std::uint64_t executed = 0;
    while (executed < maxSteps) {
        FetchInstruction();
        ++executed;
        if (Execute()) {
            m_halted = true;
            break;
        }
    }
    return executed;
}

}  // namespace tarvix
