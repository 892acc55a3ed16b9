#pragma once

#include <cstdint>

#include "core/io_channel.h"
#include "core/machine_state.h"

namespace tarvix {

// How the machine tells its surroundings what happened during an instruction.
class MachineObserver {
public:
    virtual ~MachineObserver() = default;
    // A memory byte was written; called once per byte, after the byte is in memory.
    virtual void RebuildListingRow(std::uint16_t address) = 0;
    // A Halt was executed: a running program stops.
    virtual void HaltExecuted() = 0;
};

// Fetches and executes instructions on a MachineState. Has no state of its own and allocates
// nothing.
class Machine {
public:
    Machine(MachineState& state, IoChannel& io, MachineObserver& observer)
        : m_state(state), m_io(io), m_observer(observer) {}

    void FetchInstruction();
    void FetchOperand(bool wide);
    void ExecuteInstruction();
    // One instruction: the part of a step that changes the machine. The window adds its refresh.
    void Step();
    // Runs until a Halt has executed or maxSteps instructions have; returns how many executed,
    // the halt included.
    std::uint64_t Run(std::uint64_t maxSteps);
    // Whether the last instruction that Run executed was a Halt.
    bool RunHalted() const { return m_halted; }

private:
    // Returns whether the instruction was a Halt.
    bool Execute();
    void PushByte(std::uint8_t value);
    std::uint8_t PopByte();
    void PushWord(std::uint16_t value);
    std::uint16_t PopWord();
    void StoreWordAt(std::uint16_t address, std::uint16_t value);
    void StoreByteAt(std::uint16_t address, std::uint16_t value);
    void WriteRegister(unsigned index, std::uint16_t value);
    void Logic(unsigned target, std::uint16_t result);
    void BranchIf(bool condition);

    MachineState& m_state;
    IoChannel& m_io;
    MachineObserver& m_observer;
    bool m_halted = false;
};

}  // namespace tarvix
