/*
 * Executes instructions directly on a shared MachineState. FetchInstruction reads the low byte and
 * then the high byte at PC into IR. Execute decodes the high byte as the opcode and the low byte
 * as register fields or a signed displacement, fetching any operand bytes itself, so Step and Run
 * always fetch before executing. Register writes set change marks, each memory write is reported
 * to the observer as a listing row to rebuild, and IoChannel carries input and output. Run stops
 * at the first Halt or after maxSteps and records which of the two happened.
 */
#pragma once

// The machine as it was before its run loop kept registers in locals and dispatched through a
// table: every instruction read from and written to MachineState directly. Kept, for the tests
// and the fuzzer only, as the reference the current core must agree with.

#include <cstdint>

#include "core/instruction_set.h"
#include "core/io_channel.h"
#include "core/machine.h"
#include "core/machine_state.h"

namespace tarvix {

class ReferenceMachine {
public:
    // Only references are held, so the state, channel and observer must outlive the machine.
    ReferenceMachine(MachineState& state, IoChannel& io, MachineObserver& observer)
        : m_state(state), m_io(io), m_observer(observer) {}

    // PC advances through IncrementPC, so any wrap at the top of memory follows MachineState's
    // rule, for example FFFE then 0000.
    void FetchInstruction() {
        m_state.IR = m_state.Memory[m_state.PC];
        m_state.IncrementPC();
        m_state.IR = static_cast<std::uint16_t>(m_state.IR | m_state.Memory[m_state.PC] << 8);
        m_state.IncrementPC();
    }

    // A narrow operand is one byte, zero-extended into OperandWord. A wide one adds a high byte
    // from the next address.
    void FetchOperand(bool wide) {
        m_state.OperandWord = m_state.Memory[m_state.PC];
        m_state.IncrementPC();
        if (wide) {
            m_state.OperandWord =
                static_cast<std::uint16_t>(m_state.OperandWord | m_state.Memory[m_state.PC] << 8);
            m_state.IncrementPC();
        }
    }

    // Runs whatever IR already holds without fetching, and drops the Halt result.
    void ExecuteInstruction() { Execute(); }

    void Step() {
        FetchInstruction();
        Execute();
    }

    // The halting instruction counts as executed, and m_halted is cleared first so RunHalted
    // describes only this run. With maxSteps 0 the loop body never runs, so the result is 0 and
    // not halted.
    std::uint64_t Run(std::uint64_t maxSteps) {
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

    bool RunHalted() const { return m_halted; }

private:
    static bool Sign(unsigned value) { return (value & 0x8000) != 0; }

    // The change mark is set on every write, even when the value is unchanged.
    void WriteRegister(unsigned index, std::uint16_t value) {
        m_state.R[index] = value;
        m_state.ChangeMarks[index] = true;
    }

    // The stack grows upward: the byte goes at SP and then SP increments. PopByte does the
    // reverse, decrementing first.
    void PushByte(std::uint8_t value) {
        m_state.Memory[m_state.SP] = value;
        m_observer.RebuildListingRow(m_state.SP);
        m_state.IncrementSP();
    }

    std::uint8_t PopByte() {
        m_state.DecrementSP();
        return m_state.Memory[m_state.SP];
    }

    // The low byte lands at the lower address. PopWord therefore takes the high byte first.
    void PushWord(std::uint16_t value) {
        PushByte(static_cast<std::uint8_t>(value));
        PushByte(static_cast<std::uint8_t>(value >> 8));
    }

    std::uint16_t PopWord() {
        const unsigned high = PopByte();
        const unsigned low = PopByte();
        return static_cast<std::uint16_t>(high << 8 | low);
    }

    // address + 1 is cut to 16 bits, so a word at FFFF reports row 0000, where its high byte was
    // written.
    void StoreWordAt(std::uint16_t address, std::uint16_t value) {
        m_state.WriteWord(address, value);
        m_observer.RebuildListingRow(address);
        m_observer.RebuildListingRow(static_cast<std::uint16_t>(address + 1));
    }

    // Only the low byte of value is stored.
    void StoreByteAt(std::uint16_t address, std::uint16_t value) {
        m_state.Memory[address] = static_cast<std::uint8_t>(value);
        m_observer.RebuildListingRow(address);
    }

    // Logic results clear C and V and set Z and N from the result.
    void Logic(unsigned target, std::uint16_t result) {
        m_state.C = false;
        m_state.V = false;
        WriteRegister(target, result);
        m_state.SetZN(result);
    }

    void BranchIf(bool condition) {
        if (!condition) {
            return;
        }
        // The IR low byte is read as a signed displacement from the PC after the fetch.
        int target = m_state.PC + static_cast<std::int8_t>(m_state.IR & 0xFF);
        // Out-of-range targets are folded by FFFF. PC 0002 with displacement −128 gives −126, and
        // adding FFFF gives FF81.
        if (target < 0) {
            target += 0xFFFF;
        } else if (target > 0xFFFF) {
            target -= 0xFFFF;
        }
        m_state.PC = static_cast<std::uint16_t>(target);
    }

    // Returns whether the instruction was a Halt.
    bool Execute() {
        MachineState& s = m_state;
        // Both register values are read before any write, so an instruction whose target is also a
        // source works from the old value.
        const unsigned a = (s.IR >> 4) & 0xF;
        const unsigned b = s.IR & 0xF;
        const unsigned ra = s.R[a];
        const unsigned rb = s.R[b];

        // An opcode byte that matches no case runs nothing beyond the fetch and returns false.
        switch (static_cast<Opcode>(s.IR >> 8)) {
            case Opcode::MoveRegister:
                // MoveRegister copies register a into register b.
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
                // Changes SP only, with no flags and no change mark.
                s.SP = static_cast<std::uint16_t>(ra);
                break;

            case Opcode::LoadImmediateWord:
                FetchOperand(true);
                WriteRegister(a, s.OperandWord);
                s.SetZN(s.OperandWord);
                break;
            // The byte forms of load set only Z and leave N as it was.
            case Opcode::LoadImmediateByte:
                FetchOperand(false);
                WriteRegister(a, s.OperandWord);
                s.Z = s.OperandWord == 0;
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
                // The sum is taken in unsigned int, so a carry out of bit 15 shows as a value
                // above FFFF. V is set when both operands differ in sign from the result: 7FFF +
                // 0001 gives 8000 with V set and C clear.
                const unsigned sum = rb + ra;
                const auto result = static_cast<std::uint16_t>(sum);
                s.C = sum > 0xFFFF;
                s.V = Sign((ra ^ result) & (rb ^ result));
                WriteRegister(b, result);
                s.SetZN(result);
                break;
            }
            case Opcode::Subtract: {
                // The result is rb − ra into register b, and C records a borrow when ra exceeds
                // rb.
                const auto result = static_cast<std::uint16_t>(rb - ra);
                s.C = rb < ra;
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
            // C and V are set only at the wrap points: FFFF + 1 sets C and 7FFF + 1 sets V.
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
            // C receives bit 15, the bit shifted out.
            case Opcode::ShiftLeft: {
                const auto result = static_cast<std::uint16_t>(ra << 1);
                s.C = Sign(ra);
                s.V = false;
                WriteRegister(a, result);
                s.SetZN(result);
                break;
            }
            // Zero enters bit 15, so N is cleared, and the bit shifted out is not kept in C.
            case Opcode::ShiftRight: {
                const auto result = static_cast<std::uint16_t>(ra >> 1);
                s.C = false;
                s.V = false;
                WriteRegister(a, result);
                s.Z = result == 0;
                s.N = false;
                break;
            }

            // Both input opcodes share this case, which reads a word only when the opcode byte is
            // 0x80. The fetched operand is not used.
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
                // Z takes InputAvailable, and TestOutput below always sets Z.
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
                // The operand is fetched before the push, so the return address is the next
                // instruction: a Call at 0100 pushes 0104.
                FetchOperand(true);
                PushWord(s.PC);
                s.PC = s.OperandWord;
                break;
            case Opcode::Return:
                s.PC = PopWord();
                break;
            case Opcode::Halt:
                // PC moves back over the two fetched bytes, so the next fetch reads the Halt
                // again. When PC is 0 or 1 it is folded by FFFF: after a Halt at FFFE, PC 0001
                // becomes FFFE.
                s.PC = s.PC >= 2 ? static_cast<std::uint16_t>(s.PC - 2)
                                 : static_cast<std::uint16_t>(s.PC + 0xFFFF - 2);
                m_observer.HaltExecuted();
                return true;
        }
        return false;
    }

    MachineState& m_state;
    IoChannel& m_io;
    MachineObserver& m_observer;
    bool m_halted = false;
};

}  // namespace tarvix
